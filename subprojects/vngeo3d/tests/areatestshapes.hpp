#pragma once

// Regions and the shapely reference shared by the area tests: the shape fixtures, and the
// reference of tests/areaoracle.py over Areas.

#include "shapefixtures.hpp"

#include "brepkit/brepkit.hpp"
#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d2/areaconversion.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace areatest {

using vngeo::Box;
using vngeo::Point2d;
using vngeo::d2::Area;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using vngeotest::circle;
using vngeotest::equiangularStar;
using vngeotest::oracleNumbers;
using vngeotest::randomRegion;
using vngeotest::rectangle;
using vngeotest::region;
using vngeotest::roundedRectangle;
using vngeotest::simpleRandomStar;

Area areaOf(const InnerOuterPolygon &r);
Area areaOf(const std::vector<InnerOuterPolygon> &regions);
// The regions' rings as brepkit takes them (corners as they stand, faces in order).
brepkit::PlainRegion plainRings(const std::vector<InnerOuterPolygon> &regions);

// ---- the shapely reference -------------------------------------------------------------

// Runs the reference over the request lines (see tests/areaoracle.py) and returns its
// answer lines; a failure of the script fails the test.
std::vector<std::string> askOracle(const std::vector<std::string> &requests);
// Requests that define the region `name` from regions, or from an Area's faces (through
// innerOuterPolygons with fine parameters).
void defineRegion(std::vector<std::string> &requests, const std::string &name,
                  const std::vector<InnerOuterPolygon> &regions);
void defineRegion(std::vector<std::string> &requests, const std::string &name, const Area &area);

// The four booleans with the names the reference gives them.
const std::vector<std::pair<vngeo::d2::BooleanOperationType, std::string>> &oracleOperations();

// The total length of the contours, for tolerances that scale with the boundary.
double boundaryLength(const std::vector<InnerOuterPolygon> &regions);

} // namespace areatest
