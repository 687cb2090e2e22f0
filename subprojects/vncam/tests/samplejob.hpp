#pragma once

// The sheet that the laser tests build their jobs for: 3000 × 1500 × 2 mm of St37 on an
// L41, cut with the technology table ST020MD0-N2S0-30-2, three times; and tables of jobs.

#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vncamtest {

inline vncam::manufacturer::trumpf::LstJobInfo sampleJob()
{
    vncam::manufacturer::trumpf::LstJobInfo info;
    info.programNumber = "PART0";
    info.machine = "L41";
    info.material = "St37";
    info.sheetSizeX = 3000;
    info.sheetSizeY = 1500;
    info.sheetThickness = 2;
    info.lttIdentifier = "ST020MD0-N2S0-30-2";
    info.programRuns = 3;
    return info;
}

// A table of a job whose columns have the units given, one row per value set.
inline vncam::manufacturer::trumpf::program::Table
table(const std::vector<std::pair<std::uint32_t, std::string>> &columns,
      const std::vector<vncam::manufacturer::trumpf::program::Values> &rows)
{
    vncam::manufacturer::trumpf::program::Table t;
    for (const auto &[number, unit] : columns) {
        t.identifiers[number] = {number, "Spalte", unit, 'Z'};
    }
    for (const auto &values : rows) {
        t.data.push_back({values, {}, {}});
    }
    return t;
}

} // namespace vncamtest
