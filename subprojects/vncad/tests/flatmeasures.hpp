#pragma once

// The outside measures of flat patterns (flatoracle.py: shapely and ezdxf) for the
// unfolding tests, and the same measures asked for an Area of ours.

#include "vngeo3d/d2/area.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace flattest {

// The oracle's answer for one mode and input file; null when it printed no JSON.
nlohmann::json flatOracle(const std::string &mode, const std::string &file);

// A new file below the test home holding the text.
std::string writeTempFile(const std::string &name, const std::string &text);

// The measures of the largest face of the area (outline area, net area, sides of the
// minimum-area rectangle, hole areas), beside the given bend-line lengths.
nlohmann::json areaMeasures(const vngeo::d2::Area &area, const std::vector<double> &bendLines);

} // namespace flattest
