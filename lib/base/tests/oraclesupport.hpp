#pragma once

// Handing flat contours to the outside references (shapely, ezdxf): the contours as JSON
// point rings, a Python script run on a file, and a flat part against the maker's drawing.

#include "vngeo/d2/innerouterpolygon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv::cam {
struct TwoDimRepresentation;
} // namespace zorv::cam

namespace reptest {

// [[x, y], ...] of the polygon's vertex list.
std::string ringJson(const vngeo::d2::Polygon &ring);
// {"outer": ring, "holes": [ring, ...]}
std::string contourJson(const vngeo::d2::InnerOuterPolygon &contour);
// The standard output of the script run with the arguments, `input` (when not empty)
// written to a file of the test home and handed over on standard input.
std::string runPython(const std::string &script, const std::string &arguments, const std::string &input = {});

// The representation's largest contour and its bend lines against the drawing's outline and
// CENTERX2 lines, each placed in the frame of the outline's smallest rectangle
// (bendlineoracle.py, which the target names as BEND_LINE_ORACLE_SCRIPT): extents and
// bend-line positions within 0.1, the same number of holes, each bend line `lineShortfall`
// shorter than the drawn one (within 0.1), angles within 1e-3.
::testing::AssertionResult matchesMakersDrawing(const zorv::cam::TwoDimRepresentation &rep, const std::string &dxf,
                                                double lineShortfall);

} // namespace reptest
