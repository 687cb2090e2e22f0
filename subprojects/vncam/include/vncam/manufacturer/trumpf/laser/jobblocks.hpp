#pragma once

// The blocks of a sheet's LST job that describe its set-up, sheet, loading, laser
// technology call and microjoints: "EINRICHTEPLAN_INFO", "SHEET_TECH", "SHEET_LOAD",
// "LTT_CALLS" and "MICROJOINT", each one table with one row. Column names, units and
// type letters are the machine's own and fixed.

#include "vncam/manufacturer/trumpf/laser/lstenums.hpp"
#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <cstdint>
#include <string>

namespace vncam::manufacturer::trumpf {

// What one sheet's job is made from.
struct LstJobInfo
{
    std::string programNumber;
    // One of the machine types of the laser technology tables ("L41").
    std::string machine;
    std::string material;
    // Millimetres.
    double sheetSizeX = 0;
    double sheetSizeY = 0;
    double sheetThickness = 0;
    // The laser technology table to call.
    std::string lttIdentifier;
    TrumpfLoadingSystem loadingSystem = TrumpfLoadingSystem::manual;
    // Whether the machine measures the sheet's position.
    bool measureSheet = false;
    bool nanoJoints = false;
    // How often the program runs (sheets of this layout).
    std::uint32_t programRuns = 1;
    SheetCorner measuringCorner = SheetCorner::lowerLeft;
    SheetCorner sheetStopCorner = SheetCorner::lowerRight;
};

// The machine's codes of the loading systems and the sheet corners; a value outside the
// enumeration throws vnenum::BadValue.
[[nodiscard]] int loadingSystemCode(TrumpfLoadingSystem system);
[[nodiscard]] int sheetCornerCode(SheetCorner corner);

[[nodiscard]] program::Table einrichteplanInfoTable(const std::string &programNumber, const std::string &machine,
                                                    const std::string &material, std::uint32_t programRuns);
[[nodiscard]] program::Table sheetTechTable(const std::string &material, double sheetSizeX, double sheetSizeY,
                                            double sheetThickness);
[[nodiscard]] program::Table sheetLoadTable(TrumpfLoadingSystem loadingSystem, bool measureSheet,
                                            SheetCorner measuringCorner, SheetCorner sheetStopCorner);
[[nodiscard]] program::Table microjointTable(bool nanoJoints);

// The five blocks, metric.
[[nodiscard]] program::ProgramData makeJobBlocks(const LstJobInfo &info);

} // namespace vncam::manufacturer::trumpf
