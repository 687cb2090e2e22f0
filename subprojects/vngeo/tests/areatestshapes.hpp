#pragma once

// Regions and the shapely reference shared by the area tests.

#include <d2/area.hpp>
#include <d2/areaconversion.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace areatest {

using vngeo::Box;
using vngeo::Point2d;
using vngeo::d2::Area;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

// Counter-clockwise contours.
Path rectangle(double x0, double y0, double x1, double y1);
Path circle(Point2d center, double radius);
Path roundedRectangle(double x0, double y0, double x1, double y1, double radius);
// A simple star-shaped contour with n corners between the radii; with arcs, some sides
// bulge outwards a little.
Path star(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n, bool withArcs);

InnerOuterPolygon region(const Path &outer, const std::vector<Path> &holes = {});
// A random star of about the size (radius) around the centre, with up to three holes
// of lines and arcs that stay apart from each other and from the outline.
InnerOuterPolygon randomRegion(std::mt19937 &random, Point2d center, double size);

Area areaOf(const InnerOuterPolygon &r);
Area areaOf(const std::vector<InnerOuterPolygon> &regions);

// ---- the shapely reference -------------------------------------------------------------

// Runs the reference over the request lines (see tests/areaoracle.py) and returns its
// answer lines; a failure of the script fails the test.
std::vector<std::string> askOracle(const std::vector<std::string> &requests);
// Requests that define the region `name` from regions, or from an Area's faces (through
// innerOuterPolygons with fine parameters).
void defineRegion(std::vector<std::string> &requests, const std::string &name,
                  const std::vector<InnerOuterPolygon> &regions);
void defineRegion(std::vector<std::string> &requests, const std::string &name, const Area &area);
// The numbers of an answer line after its first `skip` words.
std::vector<double> numbersOf(const std::string &answer, std::size_t skip);

// The total length of the contours, for tolerances that scale with the boundary.
double boundaryLength(const std::vector<InnerOuterPolygon> &regions);

} // namespace areatest
