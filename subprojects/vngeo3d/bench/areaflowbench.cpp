// The whole way of a boolean of polygons bounded by lines, beside GEOS in the same
// process: both regions made from their rings, the operation, and the result's rings read
// back point by point with the result's area. The program makes Areas with createArea,
// runs booleanOperation and reads innerOuterPolygons; GEOS builds polygons from
// coordinate sequences, runs the overlay and hands back its rings' coordinates.
//
// The families (see tests/shapefixtures.hpp), the second operand centred at (700, 300)
// unless said otherwise:
// - wavy discs r = 900 + 60 sin(7a + phase) of n lines (phases 0.1 and 0.7);
// - radial walks of n corners (seeded), radii walking within [700, 1100];
// - 3000 x 1500 sheets with n round holes (64 lines, radius 20) against the same sheet
//   moved by (30, 20);
// - operands that meet: a star of n corners (radii 800 to 1000) and its copy moved by
//   (1e-9, 1e-9), or its identical copy; two rectangles sharing a stretch of edge with n
//   T-junctions; two stars of n corners that touch at one corner;
// - two blobs with holes of buffered random points (see below) of two seeds, each operand
//   of several regions.
// Families whose rings are not star-shaped (so that region making cannot take its star
// sweep), each drawn from a generator seeded by the size, so that every size is another
// shape:
// - Koch snowflakes of n lines (fractal rings), the second turned by a seeded angle and
//   moved by a seeded offset;
// - blobs with holes: unions of seeded discs (24 lines) in clusters of about 40 spread
//   over a square that grows with their number, so that an operand is several regions,
//   less small discs (12 lines) inside them; the second blob drawn with the next seed;
// - jittered grids: the union of m x m squares of side 12 at a spacing of 10, centres
//   moved by up to 1 and turned at random, one region with many holes (some of them
//   specks of 1e-10 where three squares nearly meet); the second grid drawn with the
//   next seed and moved by (5, 5); and the same without the holes of less than 1e-4;
// - needles: a disc of radius 500 (256 lines) with n needles 100 long on a base of 1e-3
//   (and 1e-5) and wedges between them, against the same turned by half a needle's
//   spacing.
// Families whose results once held rings that GEOS finds invalid (the program row's
// counter `valid` is GEOS's verdict on its result, read back as polygons):
// - notched parts: n notches 0.01 wide in each long side of a part, against the same
//   moved by 1e-4 along them, which leaves slivers of 1e-4 between the notches;
// - plates of touching holes: rows of square holes turned by 45 degrees whose corners touch
//   the next hole's and the plate's side, against the same plate moved by (3.7, 2.1);
// - text: a line of 200 glyph-like letters with one or two holes each, their cubic curves
//   cut into n lines each, against the same moved by 0.12 along the line (tops and
//   bottoms of the letters on one line with the copy's).
// Families of real and collinear outlines, seeded by the size:
// - unions of n copies of the flat parts of the sample drawings (front panel, cover and
//   motor bracket, their arcs cut into chords of at most 0.01 sagitta, with their holes),
//   each turned by a seeded angle and placed at random in a square that grows with n, so
//   that they overlap: several regions with many holes; the second of the next seed;
// - sheets with n of those parts cut out (turned by quarter turns, on a grid of cells
//   that hold each part): one region with n holes; the second another such sheet moved by
//   (7, 5);
// - combs of n teeth of seeded widths and gaps (multiples of 0.5) on a base, all tips on
//   one line, against a comb of the next seed hanging from above, whose tips lie on the
//   line of the first one's base and whose base starts on the line of its tips, so that
//   the operands share stretches of line and corners.
// The program row's counter areaDifference is its area's difference from GEOS's area of
// the same operation, relative to the larger of GEOS's result and operand areas,
// computed once outside the timing.
// Each program row is followed by its GEOS row, so that both meet the same load.
//
// Identical copies are answered by the check for equal operands before any boolean runs;
// their rows say so in their notes.
//
// Making a region alone: createArea of the first wavy disc against GEOS's polygon made
// from the same coordinates (coordinate sequence, ring and polygon).
//
// Making regions of several parts: blobs with holes (GEOS's union of n random points
// buffered by 40, less the union of n / 2 random discs of radius 6, in a box whose area
// grows with n, the seed changing with n), all their regions given to createArea at once
// against createArea of each region alone and GEOS's multipolygon made from the same
// coordinates; and n seeded star-shaped parts of 60 corners with nine square holes each
// on a grid, all at once against each alone and against GEOS's multipolygon with its
// validity check (what createArea decides of the rings).
//
// Making a region that GEOS checks: the plate of touching holes, createArea against GEOS's
// polygon with its validity check.
//
// A boolean fed its own results: n jittered squares united with their neighbours level by
// level up a tree (createArea of each, booleanOperation), the last union read back, against
// GEOS's union of the same pairs.

#include "regionfamilies.hpp"
#include "shapefixtures.hpp"

#include "vngeo3d/d2/area.hpp"
#include "d2/regionunion.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vnstd/vnexception.hpp"

#include "flatloops.hpp"
#include "geosreadback.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Area;
using vngeo::d2::BooleanOperationType;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;

enum Family {
    wavy = 0,
    walks,
    sheets,
    shiftedCopy,
    identicalCopy,
    sharedEdge,
    touchingCorner,
    blobPairs,
    kochSnowflakes,
    holedBlobs,
    jitteredGrids,
    jitteredGridsWithoutSpecks,
    needles,
    thinNeedles,
    outlineUnions,
    cutSheets,
    combs,
    notchedParts,
    touchingHoles,
    textLines
};

// Each operand is one region or several.
using Operands = std::pair<std::vector<InnerOuterPolygon>, std::vector<InnerOuterPolygon>>;

const std::vector<InnerOuterPolygon> &blobs(int n, int variant);

constexpr double pi = std::numbers::pi;

Point2d turned(Point2d p, double angle, Point2d shift)
{
    return Point2d(p.x() * std::cos(angle) - p.y() * std::sin(angle) + shift.x(),
                   p.x() * std::sin(angle) + p.y() * std::cos(angle) + shift.y());
}

// The Koch snowflake of at least n corners (3 * 4^k), radius 1000 around the origin,
// turned and moved.
InnerOuterPolygon kochSnowflake(int n, double angle, Point2d shift)
{
    std::vector<Point2d> corners;
    for (int k = 0; k < 3; ++k) {
        const double a = pi / 2 - 2 * pi * k / 3;
        corners.emplace_back(1000 * std::cos(a), 1000 * std::sin(a));
    }
    while (static_cast<int>(corners.size()) < n) {
        std::vector<Point2d> finer;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Point2d a = corners[k];
            const Point2d b = corners[(k + 1) % corners.size()];
            const double dx = (b.x() - a.x()) / 3;
            const double dy = (b.y() - a.y()) / 3;
            const Point2d p(a.x() + dx, a.y() + dy);
            const Point2d q(a.x() + 2 * dx, a.y() + 2 * dy);
            // The bump outwards: clockwise corners, so outwards is left of the direction.
            const Point2d tip(p.x() + dx * 0.5 - dy * std::sqrt(3.0) / 2, p.y() + dy * 0.5 + dx * std::sqrt(3.0) / 2);
            finer.insert(finer.end(), {a, p, tip, q});
        }
        corners = std::move(finer);
    }
    for (Point2d &c : corners) {
        c = turned(c, angle, shift);
    }
    std::reverse(corners.begin(), corners.end());
    return vngeotest::region(vngeotest::polyline(corners));
}

// The union of m x m turned squares of side 12 at a spacing of 10, centres moved by up to 1.
std::vector<InnerOuterPolygon> jitteredGrid(std::mt19937 &random, int m, Point2d shift)
{
    std::uniform_real_distribution<double> move(-1, 1);
    std::uniform_real_distribution<double> angle(0, pi / 2);
    std::vector<InnerOuterPolygon> squares;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            const Point2d c(10 * i + move(random) + shift.x(), 10 * j + move(random) + shift.y());
            squares.push_back(vngeotest::region(vngeotest::polyline(vngeotest::regularPolygon(c, 6 * std::sqrt(2.0), 4, angle(random)))));
        }
    }
    return vngeo::d2::uniteRegions(squares);
}

// The closed loops of a drawing, arcs cut into chords of at most 0.01 sagitta, the one of
// the largest box first as the outline, counter-clockwise, the holes clockwise, moved so
// that the outline's box is centred at the origin.
InnerOuterPolygon flatPart(const std::string &file)
{
    std::vector<std::vector<Point2d>> loops;
    for (const Path &loop : vngeobench::closedLoopsOfDxf(file)) {
        std::vector<Point2d> corners;
        for (const auto &s : loop) {
            corners.push_back(s.from);
            if (!vngeo::d2::isArc(s)) {
                continue;
            }
            const double a0 = std::atan2(s.from.y() - s.center.y(), s.from.x() - s.center.x());
            double sweep = std::atan2(s.to.y() - s.center.y(), s.to.x() - s.center.x()) - a0;
            const bool ccw = s.type == vngeo::d2::Segment::Type::arcCcw;
            if (std::hypot(s.to.x() - s.from.x(), s.to.y() - s.from.y()) < 1e-9) {
                sweep = ccw ? 2 * pi : -2 * pi;
            }
            while (ccw && sweep <= 0) {
                sweep += 2 * pi;
            }
            while (!ccw && sweep >= 0) {
                sweep -= 2 * pi;
            }
            const double step = 2 * std::acos(std::max(0.0, 1 - 0.01 / s.radius));
            const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step)));
            for (int k = 1; k < pieces; ++k) {
                const double a = a0 + sweep * k / pieces;
                corners.emplace_back(s.center.x() + s.radius * std::cos(a), s.center.y() + s.radius * std::sin(a));
            }
        }
        loops.push_back(std::move(corners));
    }
    const auto boxArea = [](const std::vector<Point2d> &l) {
        const auto [x0, x1] = std::minmax_element(l.begin(), l.end(), [](auto a, auto b) { return a.x() < b.x(); });
        const auto [y0, y1] = std::minmax_element(l.begin(), l.end(), [](auto a, auto b) { return a.y() < b.y(); });
        return (x1->x() - x0->x()) * (y1->y() - y0->y());
    };
    std::iter_swap(loops.begin(), std::max_element(loops.begin(), loops.end(), [&](const auto &a, const auto &b) {
                       return boxArea(a) < boxArea(b);
                   }));
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const Point2d &c : loops.front()) {
        x0 = std::min(x0, c.x());
        x1 = std::max(x1, c.x());
        y0 = std::min(y0, c.y());
        y1 = std::max(y1, c.y());
    }
    InnerOuterPolygon part;
    for (std::size_t k = 0; k < loops.size(); ++k) {
        for (Point2d &c : loops[k]) {
            c = Point2d(c.x() - (x0 + x1) / 2, c.y() - (y0 + y1) / 2);
        }
        Polygon ring(vngeotest::polyline(loops[k]));
        if ((ring.signedArea() > 0) != (k == 0)) {
            std::reverse(loops[k].begin(), loops[k].end());
            ring = Polygon(vngeotest::polyline(loops[k]));
        }
        if (k == 0) {
            part.outerPolygon = std::move(ring);
        } else {
            part.innerPolygons.push_back(std::move(ring));
        }
    }
    return part;
}

const std::vector<InnerOuterPolygon> &flatParts()
{
    static const std::vector<InnerOuterPolygon> parts = [] {
        std::vector<InnerOuterPolygon> all;
        for (const char *name : {"openamr_MMP.00.00.00.001_Front_panel_flat.DXF", "openamr_MMP.01.00.00.001_Cover_flat.DXF",
                                 "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"}) {
            all.push_back(flatPart(std::string(AREAFLOW_SAMPLE_DATA_DIR) + "/dxf/" + name));
        }
        return all;
    }();
    return parts;
}

InnerOuterPolygon turnedRegion(const InnerOuterPolygon &r, double angle, Point2d shift)
{
    const auto turnRing = [&](const Polygon &p) {
        std::vector<Point2d> corners;
        for (const auto &s : p.path) {
            corners.push_back(turned(s.from, angle, shift));
        }
        return Polygon(vngeotest::polyline(corners));
    };
    InnerOuterPolygon moved{turnRing(r.outerPolygon), {}};
    for (const Polygon &h : r.innerPolygons) {
        moved.innerPolygons.push_back(turnRing(h));
    }
    return moved;
}

// The union of n flat parts turned by seeded angles at seeded places of a square whose
// area grows with n (about the mean of the parts' box areas for each), so that the parts
// overlap some of their neighbours and leave gaps.
std::vector<InnerOuterPolygon> outlineUnion(std::mt19937 &random, int n)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double side = 400 * std::sqrt(static_cast<double>(n));
    std::vector<InnerOuterPolygon> copies;
    for (int k = 0; k < n; ++k) {
        const auto &part = flatParts()[static_cast<std::size_t>(k) % flatParts().size()];
        copies.push_back(turnedRegion(part, 2 * pi * unit(random), Point2d(side * unit(random), side * unit(random))));
    }
    return vngeo::d2::uniteRegions(copies);
}

// A sheet with n flat parts cut out: a grid of cells as large as the largest part's box
// and 10 between, each part turned by a seeded quarter turn about its cell's centre.
InnerOuterPolygon cutSheet(std::mt19937 &random, int n, Point2d shift)
{
    double cell = 0;
    for (const InnerOuterPolygon &part : flatParts()) {
        const auto box = part.outerPolygon.boundingBox();
        cell = std::max({cell, box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y()});
    }
    cell += 10;
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    std::uniform_int_distribution<int> quarter(0, 3);
    InnerOuterPolygon sheet;
    sheet.outerPolygon = Polygon(vngeo::d2::translated(vngeotest::rectangle(0, 0, columns * cell, rows * cell), shift.x(), shift.y()));
    for (int k = 0; k < n; ++k) {
        const auto &part = flatParts()[static_cast<std::size_t>(k) % flatParts().size()];
        const Point2d centre(shift.x() + cell * (k % columns + 0.5), shift.y() + cell * (k / columns + 0.5));
        Polygon hole = turnedRegion(part, pi / 2 * quarter(random), centre).outerPolygon;
        std::vector<Point2d> corners;
        for (const auto &s : hole.path) {
            corners.push_back(s.from);
        }
        std::reverse(corners.begin(), corners.end());
        sheet.innerPolygons.emplace_back(vngeotest::polyline(corners));
    }
    return sheet;
}

// A comb of n teeth of widths and gaps of 0.5 to 3 (multiples of 0.5) from x = 0: a base
// of height 10 with the teeth 20 high on it, or hanging from above with its base on
// y = 30 to 40 and its tips on y = 10.
InnerOuterPolygon comb(std::mt19937 &random, int n, bool hanging)
{
    std::uniform_int_distribution<int> halves(1, 6);
    std::vector<Point2d> top;
    double x = 0;
    for (int k = 0; k < n; ++k) {
        x += 0.5 * halves(random);
        const double w = 0.5 * halves(random);
        top.insert(top.end(), {Point2d(x, 10), Point2d(x, 30), Point2d(x + w, 30), Point2d(x + w, 10)});
        x += w;
    }
    x += 0.5 * halves(random);
    std::vector<Point2d> corners{Point2d(0, 0), Point2d(x, 0), Point2d(x, 10)};
    corners.insert(corners.end(), top.rbegin(), top.rend());
    corners.emplace_back(0, 10);
    if (hanging) {
        for (Point2d &c : corners) {
            c = Point2d(c.x(), 40 - c.y());
        }
        std::reverse(corners.begin(), corners.end());
    }
    return vngeotest::region(vngeotest::polyline(corners));
}

const Operands &operands(Family family, int n)
{
    static std::map<std::pair<int, int>, Operands> made;
    auto [it, added] = made.try_emplace({family, n});
    if (!added) {
        return it->second;
    }
    Operands &o = it->second;
    std::mt19937 random(static_cast<std::mt19937::result_type>(20261229 + n));
    const auto single = [&o](InnerOuterPolygon a, InnerOuterPolygon b) {
        o = {{std::move(a)}, {std::move(b)}};
    };
    std::uniform_real_distribution<double> unit(0, 1);
    switch (family) {
    case wavy:
        single(vngeotest::region(vngeotest::wavyDisc(Point2d(0, 0), n, 0.1)),
               vngeotest::region(vngeotest::wavyDisc(Point2d(700, 300), n, 0.7)));
        break;
    case walks: {
        auto first = vngeotest::region(vngeotest::radialWalk(random, Point2d(0, 0), n));
        single(std::move(first), vngeotest::region(vngeotest::radialWalk(random, Point2d(700, 300), n)));
        break;
    }
    case sheets:
        single(vngeotest::holedSheet(n, Point2d(0, 0)), vngeotest::holedSheet(n, Point2d(30, 20)));
        break;
    case shiftedCopy:
    case identicalCopy: {
        auto star = vngeotest::region(vngeotest::equiangularStar(random, Point2d(0, 0), 1000, n));
        single(star, family == shiftedCopy ? vngeotest::shiftedRegion(star, 1e-9, 1e-9) : star);
        break;
    }
    case sharedEdge: {
        auto pair = vngeotest::edgeSharingPair(n);
        single(std::move(pair.first), std::move(pair.second));
        break;
    }
    case touchingCorner: {
        auto pair = vngeotest::vertexTouchingPair(n);
        single(std::move(pair.first), std::move(pair.second));
        break;
    }
    case blobPairs:
        o = {blobs(n, 0), blobs(n, 1)};
        break;
    case kochSnowflakes: {
        const double angle = 2 * pi * unit(random);
        const Point2d shift(300 + 400 * unit(random), 100 + 400 * unit(random));
        single(kochSnowflake(n, 0, Point2d(0, 0)), kochSnowflake(n, angle, shift));
        break;
    }
    case holedBlobs: {
        auto first = vngeotest::blobsWithHoles(random, n);
        o = {std::move(first), vngeotest::blobsWithHoles(random, n)};
        break;
    }
    case jitteredGrids:
    case jitteredGridsWithoutSpecks: {
        const int m = static_cast<int>(std::lround(std::sqrt(n)));
        auto first = jitteredGrid(random, m, Point2d(0, 0));
        o = {std::move(first), jitteredGrid(random, m, Point2d(5, 5))};
        if (family == jitteredGridsWithoutSpecks) {
            for (auto *operand : {&o.first, &o.second}) {
                for (InnerOuterPolygon &r : *operand) {
                    std::erase_if(r.innerPolygons, [](const Polygon &h) { return h.area() < 1e-4; });
                }
            }
        }
        break;
    }
    case outlineUnions: {
        auto first = outlineUnion(random, n);
        o = {std::move(first), outlineUnion(random, n)};
        break;
    }
    case cutSheets: {
        auto first = cutSheet(random, n, Point2d(0, 0));
        single(std::move(first), cutSheet(random, n, Point2d(7, 5)));
        break;
    }
    case combs: {
        auto first = comb(random, n, false);
        single(std::move(first), comb(random, n, true));
        break;
    }
    case notchedParts:
        single(vngeotest::notchedPart(n, Point2d(0, 0)), vngeotest::notchedPart(n, Point2d(1e-4, 0)));
        break;
    case touchingHoles: {
        const int m = static_cast<int>(std::lround(std::sqrt(n)));
        single(vngeotest::touchingHolesPlate(m, m, Point2d(0, 0)), vngeotest::touchingHolesPlate(m, m, Point2d(3.7, 2.1)));
        break;
    }
    case textLines:
        o = {vngeotest::glyphLine(200, n, Point2d(0, 0)), vngeotest::glyphLine(200, n, Point2d(0.12, 0))};
        break;
    case needles:
    case thinNeedles: {
        const double base = family == needles ? 1e-3 : 1e-5;
        single(vngeotest::needleDisc(n, base, 0), vngeotest::needleDisc(n, base, pi / n));
        break;
    }
    }
    return o;
}

// What a caller reads of the result: its points and area.
struct ReadBack
{
    double sum = 0;
    double area = 0;
    std::size_t points = 0;
};

void readPolygon(const Polygon &p, ReadBack &read)
{
    for (const auto &s : p.path) {
        read.sum += s.from.x() + s.from.y();
        ++read.points;
    }
}

// The result's polygons read point by point, and its area.
ReadBack readBack(const Area &result)
{
    ReadBack read;
    for (const InnerOuterPolygon &r : vngeo::d2::innerOuterPolygons(result, 1e-4, 1e-4, 1e-4)) {
        readPolygon(r.outerPolygon, read);
        for (const Polygon &h : r.innerPolygons) {
            readPolygon(h, read);
        }
    }
    read.area = result.area();
    return read;
}

// One region is made as one region, several as a vector of regions.
Area makeArea(const std::vector<InnerOuterPolygon> &regions)
{
    return regions.size() == 1 ? vngeo::d2::createArea(regions.front()) : vngeo::d2::createArea(regions);
}

double geosArea(Family family, int operation, int n);
// Whether GEOS finds the regions a valid multipolygon.
bool geosValid(const std::vector<InnerOuterPolygon> &regions);

void programWay(benchmark::State &state, Family family)
{
    const auto operation = static_cast<BooleanOperationType>(state.range(0));
    const Operands &o = operands(family, static_cast<int>(state.range(1)));
    ReadBack read;
    for (auto _ : state) {
        Area result;
        try {
            result = makeArea(o.first);
            booleanOperation(result, makeArea(o.second), operation);
        } catch (const VNexception &e) {
            state.SkipWithError(e.what().c_str());
            return;
        }
        read = readBack(result);
        benchmark::DoNotOptimize(read);
    }
    state.counters["area"] = read.area;
    state.counters["points"] = static_cast<double>(read.points);
    if (family >= kochSnowflakes) {
        const double peer = geosArea(family, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        double scale = std::abs(peer);
        for (const auto *operand : {&o.first, &o.second}) {
            for (const InnerOuterPolygon &r : *operand) {
                scale = std::max(scale, r.area());
            }
        }
        state.counters["areaDifference"] = std::abs(read.area - peer) / scale;
        Area result = makeArea(o.first);
        booleanOperation(result, makeArea(o.second), operation);
        state.counters["valid"] = geosValid(vngeo::d2::innerOuterPolygons(result, 1e-4, 1e-4, 1e-4)) ? 1 : 0;
    }
}

GEOSGeometry *geosRing(GEOSContextHandle_t geos, const Polygon &p)
{
    const unsigned count = static_cast<unsigned>(p.path.size() + 1);
    GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, count, 2);
    for (unsigned k = 0; k + 1 < count; ++k) {
        GEOSCoordSeq_setXY_r(geos, sequence, k, p.path[k].from.x(), p.path[k].from.y());
    }
    GEOSCoordSeq_setXY_r(geos, sequence, count - 1, p.path[0].from.x(), p.path[0].from.y());
    return GEOSGeom_createLinearRing_r(geos, sequence);
}

GEOSGeometry *geosPolygon(GEOSContextHandle_t geos, const InnerOuterPolygon &r)
{
    std::vector<GEOSGeometry *> holes;
    for (const Polygon &h : r.innerPolygons) {
        holes.push_back(geosRing(geos, h));
    }
    return GEOSGeom_createPolygon_r(geos, geosRing(geos, r.outerPolygon), holes.data(),
                                    static_cast<unsigned>(holes.size()));
}

GEOSGeometry *geosOperand(GEOSContextHandle_t geos, const std::vector<InnerOuterPolygon> &regions)
{
    if (regions.size() == 1) {
        return geosPolygon(geos, regions.front());
    }
    std::vector<GEOSGeometry *> parts;
    for (const InnerOuterPolygon &r : regions) {
        parts.push_back(geosPolygon(geos, r));
    }
    return GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size()));
}

GEOSGeometry *geosOperation(GEOSContextHandle_t geos, int operation, const GEOSGeometry *a, const GEOSGeometry *b)
{
    return operation == 0   ? GEOSUnion_r(geos, a, b)
           : operation == 1 ? GEOSIntersection_r(geos, a, b)
           : operation == 2 ? GEOSDifference_r(geos, a, b)
                            : GEOSSymDifference_r(geos, a, b);
}

bool geosValid(const std::vector<InnerOuterPolygon> &regions)
{
    // GEOS makes no ring of fewer than three points.
    for (const InnerOuterPolygon &r : regions) {
        if (r.outerPolygon.path.size() < 3 ||
            std::any_of(r.innerPolygons.begin(), r.innerPolygons.end(), [](const Polygon &h) { return h.path.size() < 3; })) {
            return false;
        }
    }
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry *> parts;
    for (const InnerOuterPolygon &r : regions) {
        parts.push_back(geosPolygon(geos, r));
    }
    GEOSGeometry *all =
        GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size()));
    const bool valid = all != nullptr && GEOSisValid_r(geos, all) == 1;
    GEOSGeom_destroy_r(geos, all);
    GEOS_finish_r(geos);
    return valid;
}

double geosArea(Family family, int operation, int n)
{
    const Operands &o = operands(family, n);
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSGeometry *a = geosOperand(geos, o.first);
    GEOSGeometry *b = geosOperand(geos, o.second);
    GEOSGeometry *result = geosOperation(geos, operation, a, b);
    double area = std::numeric_limits<double>::quiet_NaN();
    if (result != nullptr) {
        GEOSArea_r(geos, result, &area);
    }
    GEOSGeom_destroy_r(geos, result);
    GEOSGeom_destroy_r(geos, a);
    GEOSGeom_destroy_r(geos, b);
    GEOS_finish_r(geos);
    return area;
}

void geosWay(benchmark::State &state, Family family, const std::string &label)
{
    const int operation = static_cast<int>(state.range(0));
    const Operands &o = operands(family, static_cast<int>(state.range(1)));
    GEOSContextHandle_t geos = GEOS_init_r();
    ReadBack read;
    bool failed = false;
    for (auto _ : state) {
        GEOSGeometry *a = geosOperand(geos, o.first);
        GEOSGeometry *b = geosOperand(geos, o.second);
        GEOSGeometry *result = geosOperation(geos, operation, a, b);
        read = {};
        failed = failed || result == nullptr;
        if (result != nullptr) {
            benchpeer::readGeosPolygons(geos, result, read);
            GEOSArea_r(geos, result, &read.area);
        }
        benchmark::DoNotOptimize(read);
        GEOSGeom_destroy_r(geos, result);
        GEOSGeom_destroy_r(geos, a);
        GEOSGeom_destroy_r(geos, b);
    }
    GEOS_finish_r(geos);
    if (failed) {
        state.SkipWithError("GEOS gave no result");
        return;
    }
    state.counters["area"] = read.area;
    state.counters["points"] = static_cast<double>(read.points);
    state.SetLabel(label);
}

// The regions of GEOS's polygons (or multipolygon), their rings as lines.
std::vector<InnerOuterPolygon> regionsOfGeos(GEOSContextHandle_t geos, const GEOSGeometry *g)
{
    const auto ringPolygon = [&](const GEOSGeometry *ring) {
        const GEOSCoordSequence *coordinates = GEOSGeom_getCoordSeq_r(geos, ring);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos, coordinates, &size);
        std::vector<Point2d> corners;
        for (unsigned k = 0; k + 1 < size; ++k) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(geos, coordinates, k, &x, &y);
            corners.emplace_back(x, y);
        }
        return Polygon(vngeotest::polyline(corners));
    };
    std::vector<InnerOuterPolygon> regions;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, g); ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(geos, g, i);
        if (GEOSGeomTypeId_r(geos, part) != GEOS_POLYGON) {
            continue;
        }
        InnerOuterPolygon r;
        r.outerPolygon = ringPolygon(GEOSGetExteriorRing_r(geos, part));
        for (int h = 0; h < GEOSGetNumInteriorRings_r(geos, part); ++h) {
            r.innerPolygons.push_back(ringPolygon(GEOSGetInteriorRingN_r(geos, part, h)));
        }
        regions.push_back(std::move(r));
    }
    return regions;
}

// The union of discs of the radius about n random points of the box [0, w] x [0, w].
GEOSGeometry *unionOfDiscs(GEOSContextHandle_t geos, std::mt19937 &random, int n, double w, double radius)
{
    std::uniform_real_distribution<double> along(0, w);
    std::vector<GEOSGeometry *> discs;
    for (int i = 0; i < n; ++i) {
        GEOSGeometry *point = GEOSGeom_createPointFromXY_r(geos, along(random), along(random));
        discs.push_back(GEOSBuffer_r(geos, point, radius, 8));
        GEOSGeom_destroy_r(geos, point);
    }
    GEOSGeometry *all =
        GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, discs.data(), static_cast<unsigned>(discs.size()));
    GEOSGeometry *united = GEOSUnaryUnion_r(geos, all);
    GEOSGeom_destroy_r(geos, all);
    return united;
}

// Blobs with holes of n buffered points (see the head of the file), of another seed for
// each variant.
const std::vector<InnerOuterPolygon> &blobs(int n, int variant)
{
    static std::map<std::pair<int, int>, std::vector<InnerOuterPolygon>> made;
    auto [it, added] = made.try_emplace({n, variant});
    if (!added) {
        return it->second;
    }
    GEOSContextHandle_t geos = GEOS_init_r();
    std::mt19937 random(static_cast<std::mt19937::result_type>(20261230 + n + 7919 * variant));
    const double w = 40 * std::sqrt(2.0 * n);
    GEOSGeometry *body = unionOfDiscs(geos, random, n, w, 40);
    GEOSGeometry *holes = unionOfDiscs(geos, random, n / 2, w, 6);
    GEOSGeometry *blob = GEOSDifference_r(geos, body, holes);
    it->second = regionsOfGeos(geos, blob);
    for (GEOSGeometry *g : {body, holes, blob}) {
        GEOSGeom_destroy_r(geos, g);
    }
    GEOS_finish_r(geos);
    return it->second;
}

// Counters of a blob family: its regions, holes and lines.
void countBlobs(benchmark::State &state, const std::vector<InnerOuterPolygon> &regions)
{
    std::size_t holes = 0, lines = 0;
    for (const InnerOuterPolygon &r : regions) {
        holes += r.innerPolygons.size();
        lines += r.outerPolygon.path.size();
        for (const Polygon &h : r.innerPolygons) {
            lines += h.path.size();
        }
    }
    state.counters["regions"] = static_cast<double>(regions.size());
    state.counters["holes"] = static_cast<double>(holes);
    state.counters["lines"] = static_cast<double>(lines);
}

void programBlobs(benchmark::State &state, bool each)
{
    const std::vector<InnerOuterPolygon> &regions = blobs(static_cast<int>(state.range(0)), 0);
    double area = 0;
    for (auto _ : state) {
        area = 0;
        if (each) {
            for (const InnerOuterPolygon &r : regions) {
                const Area a = vngeo::d2::createArea(r);
                area += a.area();
            }
        } else {
            const Area a = vngeo::d2::createArea(regions);
            area = a.area();
        }
        benchmark::DoNotOptimize(area);
    }
    state.counters["area"] = area;
    countBlobs(state, regions);
}

// GEOS's polygon (or multipolygon) made from the regions' coordinates, timed.
void timeGeosPolygons(benchmark::State &state, const std::vector<InnerOuterPolygon> &regions)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    for (auto _ : state) {
        GEOSGeometry *g = geosOperand(geos, regions);
        benchmark::DoNotOptimize(g);
        GEOSGeom_destroy_r(geos, g);
    }
    GEOS_finish_r(geos);
}

void geosBlobs(benchmark::State &state, const std::string &label)
{
    const std::vector<InnerOuterPolygon> &regions = blobs(static_cast<int>(state.range(0)), 0);
    timeGeosPolygons(state, regions);
    countBlobs(state, regions);
    state.SetLabel(label);
}

void programRegion(benchmark::State &state)
{
    const InnerOuterPolygon &r = operands(wavy, static_cast<int>(state.range(0))).first.front();
    for (auto _ : state) {
        Area a = vngeo::d2::createArea(r);
        benchmark::DoNotOptimize(a);
    }
}

void geosRegion(benchmark::State &state, const std::string &label)
{
    timeGeosPolygons(state, operands(wavy, static_cast<int>(state.range(0))).first);
    state.SetLabel(label);
}

// ---- regions made and checked, and a boolean fed its own results --------------------

// Parts on a sheet: n seeded star-shaped outlines of 60 corners (radii 12 to 14) with nine
// square holes of side 1, on a grid of spacing 30.
const std::vector<InnerOuterPolygon> &sheetParts(int n)
{
    static std::map<int, std::vector<InnerOuterPolygon>> made;
    auto [it, added] = made.try_emplace(n);
    if (!added) {
        return it->second;
    }
    std::mt19937 random(static_cast<std::mt19937::result_type>(20270101 + n));
    const int columns = static_cast<int>(std::ceil(std::sqrt(n)));
    for (int k = 0; k < n; ++k) {
        const Point2d c(30.0 * (k % columns), 30.0 * (k / columns));
        std::vector<Path> holes;
        for (int h = 0; h < 9; ++h) {
            holes.push_back(vngeotest::rectangle(c.x() - 6 + 4 * (h % 3), c.y() - 6 + 4 * (h / 3), c.x() - 5 + 4 * (h % 3),
                                                 c.y() - 5 + 4 * (h / 3)));
        }
        it->second.push_back(vngeotest::region(vngeotest::simpleRandomStar(random, c, 12, 14, 60, false), holes));
    }
    return it->second;
}

// GEOS's polygons (or multipolygon) made from the regions' coordinates and checked for
// validity, timed.
void timeGeosValidPolygons(benchmark::State &state, const std::vector<InnerOuterPolygon> &regions)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    bool valid = true;
    for (auto _ : state) {
        GEOSGeometry *g = geosOperand(geos, regions);
        valid = GEOSisValid_r(geos, g) == 1;
        benchmark::DoNotOptimize(valid);
        GEOSGeom_destroy_r(geos, g);
    }
    GEOS_finish_r(geos);
    state.counters["valid"] = valid ? 1 : 0;
}

// createArea of all regions at once, or of each alone (the sum).
void timeMaking(benchmark::State &state, const std::vector<InnerOuterPolygon> &regions, bool each)
{
    double area = 0;
    for (auto _ : state) {
        area = 0;
        if (each) {
            for (const InnerOuterPolygon &r : regions) {
                area += vngeo::d2::createArea(r).area();
            }
        } else {
            area = makeArea(regions).area();
        }
        benchmark::DoNotOptimize(area);
    }
    state.counters["area"] = area;
}

const std::vector<InnerOuterPolygon> &touchingPlate(int n)
{
    static std::map<int, std::vector<InnerOuterPolygon>> made;
    auto [it, added] = made.try_emplace(n);
    if (added) {
        const int m = static_cast<int>(std::lround(std::sqrt(n)));
        it->second.push_back(vngeotest::touchingHolesPlate(m, m, Point2d(0, 0)));
    }
    return it->second;
}

// The squares of a tree of unions: n jittered squares (a square number) of side 1.2 on a
// grid of spacing 1, seeded by n.
const std::vector<InnerOuterPolygon> &treeSquares(int n)
{
    static std::map<int, std::vector<InnerOuterPolygon>> made;
    auto [it, added] = made.try_emplace(n);
    if (added) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(20261231 + n));
        it->second = vngeotest::jitteredSquares(random, static_cast<int>(std::lround(std::sqrt(n))));
    }
    return it->second;
}

// Neighbours united pairwise, level by level, until one is left; `unite` joins two.
template <typename T, typename Unite>
T unitedUpTheTree(std::vector<T> level, Unite &&unite)
{
    while (level.size() > 1) {
        std::vector<T> next;
        for (std::size_t k = 0; k + 1 < level.size(); k += 2) {
            next.push_back(unite(std::move(level[k]), std::move(level[k + 1])));
        }
        if (level.size() % 2 == 1) {
            next.push_back(std::move(level.back()));
        }
        level = std::move(next);
    }
    return std::move(level.front());
}

void programUnionTree(benchmark::State &state)
{
    const std::vector<InnerOuterPolygon> &squares = treeSquares(static_cast<int>(state.range(0)));
    const auto united = [&] {
        std::vector<Area> level;
        for (const InnerOuterPolygon &s : squares) {
            level.push_back(vngeo::d2::createArea(s));
        }
        return unitedUpTheTree(std::move(level), [](Area a, Area b) {
            booleanOperation(a, std::move(b), BooleanOperationType::unite);
            return a;
        });
    };
    ReadBack read;
    for (auto _ : state) {
        const Area result = united();
        read = readBack(result);
        benchmark::DoNotOptimize(read);
    }
    state.counters["area"] = read.area;
    state.counters["points"] = static_cast<double>(read.points);
    state.counters["valid"] = geosValid(vngeo::d2::innerOuterPolygons(united(), 1e-4, 1e-4, 1e-4)) ? 1 : 0;
}

void geosUnionTree(benchmark::State &state, const std::string &label)
{
    const std::vector<InnerOuterPolygon> &squares = treeSquares(static_cast<int>(state.range(0)));
    GEOSContextHandle_t geos = GEOS_init_r();
    ReadBack read;
    for (auto _ : state) {
        std::vector<GEOSGeometry *> level;
        for (const InnerOuterPolygon &s : squares) {
            level.push_back(geosPolygon(geos, s));
        }
        GEOSGeometry *result = unitedUpTheTree(std::move(level), [&](GEOSGeometry *a, GEOSGeometry *b) {
            GEOSGeometry *u = GEOSUnion_r(geos, a, b);
            GEOSGeom_destroy_r(geos, a);
            GEOSGeom_destroy_r(geos, b);
            return u;
        });
        read = {};
        benchpeer::readGeosPolygons(geos, result, read);
        GEOSArea_r(geos, result, &read.area);
        benchmark::DoNotOptimize(read);
        GEOSGeom_destroy_r(geos, result);
    }
    GEOS_finish_r(geos);
    state.counters["area"] = read.area;
    state.counters["points"] = static_cast<double>(read.points);
    state.SetLabel(label);
}

using RegionsOf = const std::vector<InnerOuterPolygon> &(*)(int);

// A row of region making of the regions of size n: createArea of them all at once or of
// each alone, or GEOS's polygons with their validity check; labelled where the label is
// given.
void registerMaking(const char *name, RegionsOf regionsOf, int n, bool geos, bool each, const std::string &label)
{
    benchmark::RegisterBenchmark(name, [=](benchmark::State &state) {
        const std::vector<InnerOuterPolygon> &regions = regionsOf(static_cast<int>(state.range(0)));
        if (geos) {
            timeGeosValidPolygons(state, regions);
        } else {
            timeMaking(state, regions, each);
        }
        if (!label.empty()) {
            state.SetLabel(label);
        }
    })->Arg(n)->Unit(benchmark::kMillisecond);
}

// The rows of region making and of the tree of unions.
void registerMakingAndTree()
{
    for (const int n : {64, 1024, 16384}) {
        const std::string label = "compare|areaOfTouchingHoles|making a region (program: createArea; peer: GEOS polygon "
                                  "of coordinate sequences and its validity check)|a plate with n square holes in rows "
                                  "that touch each other at corners and the plate's side (at its corners and inside "
                                  "it)";
        registerMaking("areaOfTouchingHoles", touchingPlate, n, false, false, "");
        registerMaking("geosValidPlateOfTouchingHoles", touchingPlate, n, true, false, label);
    }
    for (const int n : {8, 56, 200, 3000}) {
        const std::string what = "compare|areaOfSheetParts|making the regions of several parts (program: createArea of "
                                 "all regions at once; peer: ";
        const std::string input = ")|n star-shaped parts of 60 corners with nine square holes each, on a grid (seeded "
                                  "by n)";
        registerMaking("areaOfSheetParts", sheetParts, n, false, false, "");
        registerMaking("geosValidSheetParts", sheetParts, n, true, false,
                       what + "GEOS multipolygon of coordinate sequences and its validity check" + input);
        registerMaking("areaOfEachSheetPart", sheetParts, n, false, true,
                       what + "the sum of createArea of each region alone" + input);
    }
    for (const int n : {1024, 10000}) {
        const std::string label = "compare|unionTreeOfJitteredSquares|a boolean fed its own results (program: createArea "
                                  "of each square, booleanOperation unite of neighbours up a tree, innerOuterPolygons "
                                  "and area of the last; peer: GEOS polygons, GEOSUnion up the same tree, rings read "
                                  "back and area)|n squares of side 1.2 on a grid of spacing 1, centres moved by up to "
                                  "0.1, turned at random (seeded by n)";
        benchmark::RegisterBenchmark("unionTreeOfJitteredSquares", programUnionTree)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("geosUnionTreeOfJitteredSquares", [label](benchmark::State &state) {
            geosUnionTree(state, label);
        })->Arg(n)->Unit(benchmark::kMillisecond);
    }
}

const char *const operationNames[4] = {"unite", "intersect", "subtract", "symmetricDifference"};

const bool registered = [] {
    const struct
    {
        Family family;
        const char *program;
        const char *peer;
        const char *input;
        std::vector<int> sizes;
    } families[] = {
        {wavy, "areaWayOfWavyDiscs", "geosWayOfWavyDiscs",
         "two wavy discs r = 900 + 60 sin(7a + phase) of n lines, centres (0, 0) and (700, 300)",
         {1000, 10000, 100000}},
        {walks, "areaWayOfRadialWalks", "geosWayOfRadialWalks",
         "two radial walks of n corners, radii within [700, 1100], centres (0, 0) and (700, 300)",
         {1000, 10000, 100000}},
        {sheets, "areaWayOfHoledSheets", "geosWayOfHoledSheets",
         "3000 x 1500 sheet with n round holes (64 lines, radius 20) and the same sheet moved by (30, 20)",
         {125, 500, 2000}},
        {shiftedCopy, "areaWayOfShiftedCopies", "geosWayOfShiftedCopies",
         "star of n corners (radii 800 to 1000) and its copy moved by (1e-9, 1e-9)", {1000, 3000, 10000}},
        {identicalCopy, "areaWayOfIdenticalCopies", "geosWayOfIdenticalCopies",
         "star of n corners (radii 800 to 1000) and its identical copy; the program answers by its check for equal "
         "operands, no boolean runs",
         {1000, 3000, 10000}},
        {sharedEdge, "areaWayOfSharedEdges", "geosWayOfSharedEdges",
         "two rectangles sharing a stretch of edge with n T-junctions", {100, 1000, 10000}},
        {touchingCorner, "areaWayOfTouchingCorners", "geosWayOfTouchingCorners",
         "two stars of n corners touching at one corner", {1000, 3000, 10000}},
        {kochSnowflakes, "areaWayOfKochSnowflakes", "geosWayOfKochSnowflakes",
         "two Koch snowflakes of radius 1000 and 3 * 4^k >= n lines, the second turned and moved (seeded by n)",
         {3072, 12288, 49152, 196608}},
        {holedBlobs, "areaWayOfHoledBlobs", "geosWayOfHoledBlobs",
         "two operands of several regions: unions of n discs (24 lines) in clusters less small discs (12 lines) "
         "inside (seeded by n)",
         {80, 320, 1280}},
        {jitteredGrids, "areaWayOfJitteredGrids", "geosWayOfJitteredGrids",
         "two unions of n turned squares of side 12 on a grid of spacing 10, centres moved by up to 1, the second "
         "moved by (5, 5): one region with many holes each (seeded by n)",
         {400, 1600, 6400, 25600, 102400}},
        {jitteredGridsWithoutSpecks, "areaWayOfJitteredGridsWithoutSpecks", "geosWayOfJitteredGridsWithoutSpecks",
         "the same unions of n turned squares with their holes of less than 1e-4 area (specks where three squares "
         "nearly meet) left out",
         {400, 1600, 6400, 25600, 102400}},
        {needles, "areaWayOfNeedles", "geosWayOfNeedles",
         "disc of radius 500 with n needles 100 long on a base of 1e-3, and the same turned by half their spacing",
         {16, 64, 256}},
        {thinNeedles, "areaWayOfThinNeedles", "geosWayOfThinNeedles",
         "disc of radius 500 with n needles 100 long on a base of 1e-5, and the same turned by half their spacing",
         {16, 64}},
        {outlineUnions, "areaWayOfOutlineUnions", "geosWayOfOutlineUnions",
         "two unions of n flat parts of the sample drawings (arcs cut at 0.01 sagitta), turned and placed at random "
         "in a square growing with n: several regions with many holes each (seeded by n)",
         {15, 60, 240}},
        {cutSheets, "areaWayOfCutSheets", "geosWayOfCutSheets",
         "two sheets with n flat parts of the sample drawings cut out (turned by quarter turns, seeded by n), the "
         "second moved by (7, 5)",
         {16, 128, 1024}},
        {combs, "areaWayOfCombs", "geosWayOfCombs",
         "a comb of n teeth (widths and gaps multiples of 0.5, seeded by n) and one hanging from above whose tips lie "
         "on the first one's base line and whose base on its tips' line",
         {256, 2048, 16384, 49152}},
        {blobPairs, "areaWayOfBlobs", "geosWayOfBlobs",
         "two blobs with holes of n buffered random points less n / 2 small discs, of two seeds", {100, 400, 1600, 6400}},
        {notchedParts, "areaWayOfNotchedParts", "geosWayOfNotchedParts",
         "a part with n notches 0.01 wide in each long side and the same moved by 1e-4 along them: slivers of 1e-4 "
         "between the notches",
         {250, 2500, 25000}},
        {touchingHoles, "areaWayOfTouchingHoles", "geosWayOfTouchingHoles",
         "a plate with n square holes in rows that touch each other at corners and the plate's side (at its corners "
         "and inside it), and the same moved by (3.7, 2.1)",
         {64, 1024, 16384}},
        {textLines, "areaWayOfText", "geosWayOfText",
         "a line of 200 glyph-like letters 10 high with one or two holes each, their cubic curves cut into n lines "
         "each (13,000 to 2,600,000 points in both), and the same moved by 0.12 along the line",
         {4, 10, 40, 75, 133, 250, 500, 1000}},
    };
    for (const int n : {1000, 10000, 100000}) {
        const std::string label = "compare|areaOfWavyDisc|making a region from its ring (program: createArea; peer: "
                                  "GEOS coordinate sequence, ring and polygon)|a wavy disc r = 900 + 60 sin(7a + 0.1) "
                                  "of n lines";
        benchmark::RegisterBenchmark("areaOfWavyDisc", programRegion)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("geosPolygonOfWavyDisc", [label](benchmark::State &state) {
            geosRegion(state, label);
        })->Arg(n)->Unit(benchmark::kMillisecond);
    }
    for (const int n : {100, 400, 1600, 6400}) {
        const std::string label = "compare|areaOfBlobs|making the regions of several parts (program: createArea of "
                                  "all regions at once; peer: GEOS multipolygon of coordinate sequences, rings and "
                                  "polygons)|blobs with holes of n buffered random points less n / 2 small discs";
        const std::string eachLabel = "compare|areaOfBlobs|making the regions of several parts (program: createArea of "
                                      "all regions at once; peer: the sum of createArea of each region alone)|blobs "
                                      "with holes of n buffered random points less n / 2 small discs";
        benchmark::RegisterBenchmark("areaOfBlobs", [](benchmark::State &state) {
            programBlobs(state, false);
        })->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("geosPolygonsOfBlobs", [label](benchmark::State &state) {
            geosBlobs(state, label);
        })->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("areaOfEachBlob", [eachLabel](benchmark::State &state) {
            programBlobs(state, true);
            state.SetLabel(eachLabel);
        })->Arg(n)->Unit(benchmark::kMillisecond);
    }
    registerMakingAndTree();
    for (const auto &f : families) {
        for (const int n : f.sizes) {
            for (int operation = 0; operation < 4; ++operation) {
                const std::string label = std::string("compare|") + f.program + "|the whole way of a boolean, " +
                                          operationNames[operation] +
                                          " (program: createArea of both, booleanOperation, innerOuterPolygons and "
                                          "area; peer: GEOS polygons, overlay, rings read back and area)|" +
                                          f.input;
                benchmark::RegisterBenchmark(f.program, [family = f.family](benchmark::State &state) {
                    programWay(state, family);
                })->Args({operation, n})->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(f.peer, [family = f.family, label](benchmark::State &state) {
                    geosWay(state, family, label);
                })->Args({operation, n})->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
