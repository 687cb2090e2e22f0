#pragma once

// The choices of an LST job that scripts make by name: the machine's loading system, when
// contours are evaporated, and the corners of the sheet. The names are the script values
// (exact, case included); the numbers are stored and must not change.

#include <array>
#include <cstdint>
#include <string_view>

namespace vncam::manufacturer::trumpf {

enum class TrumpfLoadingSystem : std::int32_t {
    manual,
    paletteChange,
    paletteChangeLiftMaster,
    onePalette,
    paletteChangeLiftMasterSort,
    paletteChangeLiftMasterSortPullingDevice,
};
constexpr std::array<std::string_view, 6> vnenumNames(TrumpfLoadingSystem)
{
    return {"manual", "paletteChange", "paletteChangeLiftMaster", "onePalette", "paletteChangeLiftMasterSort",
            "paletteChangeLiftMasterSortPullingDevice"};
}

enum class LstEvaporateMode : std::int32_t { none, early, beforeEachPart };
constexpr std::array<std::string_view, 3> vnenumNames(LstEvaporateMode)
{
    return {"none", "early", "beforeEachPart"};
}

enum class SheetCorner : std::int32_t { lowerLeft, upperLeft, lowerRight, upperRight };
constexpr std::array<std::string_view, 4> vnenumNames(SheetCorner)
{
    return {"lowerLeft", "upperLeft", "lowerRight", "upperRight"};
}

} // namespace vncam::manufacturer::trumpf
