#pragma once

// Shapes shared by the 2-D geometry tests and benchmarks: contours of lines and arcs,
// random stars and regions, and the text forms in which the Python references read
// contours and answer numbers. Needs the 2-D core only (no test framework), so that a
// benchmark builds the same shapes as the tests.

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/segment.hpp"

#include <random>
#include <utility>
#include <string>
#include <vector>

namespace vngeotest {

using vngeo::Point2d;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

inline constexpr auto line = Segment::Type::line;
inline constexpr auto ccw = Segment::Type::arcCcw;
inline constexpr auto cw = Segment::Type::arcCw;

// Lines through the corners in order, closed back to the first.
Path polyline(const std::vector<Point2d> &corners);
// The arc of the radius that leaves `at` in the direction of `heading` (radians) and turns
// by `sweep` to the left or the right: the way random walks of lines and arcs go on.
Segment turningArc(Point2d at, double heading, double radius, double sweep, bool left);
// Axis-parallel square with its lower left corner at (x, y), counter-clockwise.
Path square(double x, double y, double side);
// Counter-clockwise from (x0, y0); x0 < x1, y0 < y1.
Path rectangle(double x0, double y0, double x1, double y1);
// The rectangle with its corners rounded by counter-clockwise quarter arcs of the radius.
Path roundedRectangle(double x0, double y0, double x1, double y1, double radius);
// One full-circle arc starting at the rightmost point.
Path circle(Point2d center, double radius, Segment::Type type = ccw);

// A star-shaped contour around the centre with n corners at random radii at jittered,
// nearly equal angles, counter-clockwise; when withArcs, some sides are shallow arcs that
// bulge to either side (which may make it non-simple).
Path randomStar(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n, bool withArcs);
// The same corners, drawn again until the contour is simple; with arcs, some sides bulge
// outwards a little.
Path simpleRandomStar(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n,
                      bool withArcs);
// n corners at equal angles with radii uniform in [0.8 r, r], joined by lines: spiky and
// simple, and two of them cross each other at many points close together.
Path equiangularStar(std::mt19937 &random, Point2d center, double r, int n);
// A closed contour through the corners with some sides replaced by shallow arcs that bulge
// to either side.
Path withRandomArcs(std::mt19937 &random, const std::vector<Point2d> &corners);

InnerOuterPolygon region(const Path &outer, const std::vector<Path> &holes = {});

// ---- families of plain polygons (lines only) for booleans that grow with n -------------

// n corners at equal angles on r = 900 + 60 sin(7a + phase) about the centre.
Path wavyDisc(Point2d center, int n, double phase);
// n corners at equal angles whose radius walks from 900 by steps uniform in [-10, 10],
// held within [700, 1100]: rough and star-shaped, so simple.
Path radialWalk(std::mt19937 &random, Point2d center, int n);
// A 3000 x 1500 sheet at `corner` with `holes` round holes (64 lines, radius 20) on a
// jittered grid (seeded by the count, the same for every corner).
InnerOuterPolygon holedSheet(int holes, Point2d corner);
// Two rectangles that share the stretch 3 <= x <= 10 of the line y = 5, with n corners of
// the first and n - 1 of the second on it between their own corners (T-junctions).
std::pair<InnerOuterPolygon, InnerOuterPolygon> edgeSharingPair(int n);
// Two stars of n corners (radii in [800, 1000], seeded) centred 2000 apart on the x axis
// that meet at the one point (1000, 0), a corner of both.
std::pair<InnerOuterPolygon, InnerOuterPolygon> vertexTouchingPair(int n);
// m x m squares of side 1.2 on a grid of spacing 1 from the origin, each centre moved by
// up to 0.1 in x and y and each square turned by an angle from [0, 90 degrees), drawn in
// that order square by square: each overlaps its neighbours, and where three nearly meet
// their union leaves specks.
std::vector<InnerOuterPolygon> jitteredSquares(std::mt19937 &random, int m);
// A part 4 (n + 1) wide and 20 high at `corner` with n notches 0.01 wide and 2 deep in its
// lower side (at x = 4, 8, ...) and n more in its upper side, each 1 to the right of the
// one below.
InnerOuterPolygon notchedPart(int notches, Point2d corner);
// A plate at `corner` with `rows` rows of `columns` square holes turned by 45 degrees (10
// across the corners, 15 apart in height) whose corners touch the next hole's in the row,
// the first touching the plate's left side in the middle of that side's stretch; 15 of the
// plate lie right of each row and below and above the rows.
InnerOuterPolygon touchingHolesPlate(int columns, int rows, Point2d corner);
// A line of glyph-like letters 10 high, 7 apart from `corner` on: the outlines of seven
// letters with one or two holes each (O, D, P, A, B, 8, R) in turn, their curves cubic
// Bezier curves cut into `pieces` lines at even steps of their parameter. The stems of P,
// R and A stand on feet rounded by 0.005, as drawn outlines often are: where the pieces
// are many, those curves' lines are shorter than the kit's tolerance.
std::vector<InnerOuterPolygon> glyphLine(int letters, int pieces, Point2d corner);
// The region moved by (dx, dy), outline and holes, arcs with their centres.
InnerOuterPolygon shiftedRegion(const InnerOuterPolygon &r, double dx, double dy);
// A simple random star of about the size (radius) around the centre, with up to three
// holes of lines and arcs that stay apart from each other and from the outline.
InnerOuterPolygon randomRegion(std::mt19937 &random, Point2d center, double size);

// The text form of a contour for the references: its segments as " L x0 y0 x1 y1" and
// " A x0 y0 x1 y1 cx cy ccw|cw", each number with 17 digits.
std::string oracleContour(const Path &path);
// The lines "face NAME contour" and "hole NAME contour" of each region in turn.
std::vector<std::string> regionLines(const std::string &name, const std::vector<InnerOuterPolygon> &regions);
// The numbers of an answer line after its first `skip` words.
std::vector<double> oracleNumbers(const std::string &answer, std::size_t skip);

} // namespace vngeotest
