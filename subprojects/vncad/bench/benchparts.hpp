#pragma once

// Generated sheet-metal parts of the benchmarks, as STEP text.

#include <string>

namespace sheetbench {

// A corrugated strip 1 thick, legs of 25, 60 wide, bent `bends` times (two left, two
// right), with `holes` holes of radius 0.4 spread over its flanges on grids.
std::string corrugatedPart(int bends, int holes);

} // namespace sheetbench
