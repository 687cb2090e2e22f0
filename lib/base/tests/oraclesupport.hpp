#pragma once

// Handing flat contours to the outside references (shapely, ezdxf): the contours as JSON
// point rings, and a Python script run on a file.

#include <d2/innerouterpolygon.hpp>

#include <string>
#include <vector>

namespace reptest {

// [[x, y], ...] of the polygon's vertex list.
std::string ringJson(const vngeo::d2::Polygon &ring);
// {"outer": ring, "holes": [ring, ...]}
std::string contourJson(const vngeo::d2::InnerOuterPolygon &contour);
// The standard output of the script run with the arguments, `input` (when not empty)
// written to a file of the test home and handed over on standard input.
std::string runPython(const std::string &script, const std::string &arguments, const std::string &input = {});

} // namespace reptest
