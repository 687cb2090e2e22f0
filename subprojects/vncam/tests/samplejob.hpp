#pragma once

// The sheet that the laser tests build their jobs for: 3000 × 1500 × 2 mm of St37 on an
// L41, cut with the technology table ST020MD0-N2S0-30-2, three times.

#include <manufacturer/trumpf/laser/jobblocks.hpp>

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

} // namespace vncamtest
