// Nesting a nestor input through the nesting engine: the engine's settings and part
// records, the step limit, and the representation that comes back.

#include "zorvbase/cam/nest2.hpp"

#include "nest2fixtures.hpp"
#include "testsupport.hpp"

#include "nesting/api/globalsettings.hpp"
#include "nesting/api/nestingrecords.hpp"
#include "vnstd/lentthreads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nest2test;
using namespace zorv::cam;
constexpr double pi = std::numbers::pi;

TEST(Nest2Settings, TimeoutFlagsAndDefaults)
{
    struct Row
    {
        const char *name;
        std::int32_t timeout;
        nest2::NestingRun run;
        std::int64_t timeLimit;
        bool useClusters;
    };
    const NestorInput input = sheetInput(3000, 1500, {}, 4.5);
    for (const Row &row : {Row{"script", 100, nest2::NestingRun::plain, 100000, false},
                           Row{"sheet step", 2500, nest2::NestingRun::repeating, 2500000, true},
                           Row{"no limit", 0, nest2::NestingRun::plain, 0, false}}) {
        SCOPED_TRACE(row.name);
        const nest2::NestorSettings s = nest2::nestorSettings(input, {row.timeout, 0}, row.run);
        EXPECT_EQ(s.geneticAlgorithm.timeLimit, row.timeLimit);
        EXPECT_EQ(s.useClusters, row.useClusters);
        EXPECT_TRUE(s.keepHoles);
        EXPECT_TRUE(s.allPartsRequired);
        EXPECT_EQ(s.angleConcepts, std::vector{vngeo::d2::AngleConcept::rectilinear});
        EXPECT_EQ(s.nestingDistance, 4.5);
        EXPECT_EQ(s.boundary.partLimit, 0.0);
        EXPECT_NEAR(s.boundary.area, 3000.0 * 1500.0, 1e-6);
        EXPECT_EQ(s.geneticAlgorithm.populationSize, 150);
        EXPECT_EQ(s.geneticAlgorithm.eliteCount, 10);
        EXPECT_EQ(s.geneticAlgorithm.maxGenerations, 50);
        EXPECT_EQ(s.geneticAlgorithm.maxStagnantGenerations, 10);
        EXPECT_FALSE(s.geneticAlgorithm.stopWhenAllPlaced);
    }
    // The settings own a rebuilt outline: the input's stays as it was.
    EXPECT_EQ(input.targetBoundary.path.size(), 4u);
}

TEST(Nest2Settings, StepLimit)
{
    for (const auto &[relevant, limit] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{0, -1}, {-5, -1}, {1, 1}, {7, 7}}) {
        EXPECT_EQ(nest2::nestingStepLimit(relevant), limit) << relevant;
    }
}

TEST(Nest2Parts, RotationsOrientationAndIndex)
{
    const vngeo::Point2d start(60, 50);
    InnerOuterPolygon round{
        vngeo::d2::Polygon(vngeo::d2::Path{vngeo::d2::Segment(start, start, {50, 50}, vngeo::d2::SegmentType::arcCcw)}),
        {}};
    // Clockwise outer contour with a counter-clockwise hole: both are turned round.
    InnerOuterPolygon reversed{vngeo::d2::oriented(vngeo::d2::createRectangle(0, 0, 40, 30), -1),
                               {vngeo::d2::oriented(vngeo::d2::createRectangle(10, 10, 20, 20), 1)}};
    NestorInput input = sheetInput(1000, 1000,
                                   {nestorPart(rectangle(0, 0, 50, 20), 2, {90, 270}), nestorPart(round, 1),
                                    nestorPart(reversed, 3), nestorPart(rectangle(0, 0, 10, 10), 1, {})});
    input.parts[0].maxCount = 5;
    const auto records = nest2::nestingParts(input, nest2::nestorSettings(input, {100, 0}, nest2::NestingRun::plain));
    ASSERT_EQ(records.size(), 4u);

    EXPECT_EQ(records[0].rotations.size(), 2u);
    EXPECT_NEAR(records[0].rotations.at(0), pi / 2, 1e-12);
    EXPECT_NEAR(records[0].rotations.at(1), 3 * pi / 2, 1e-12);
    EXPECT_EQ(records[1].rotations, std::vector<double>{0.0}) << "a full circle is not turned";
    EXPECT_EQ(records[3].rotations, (std::vector<double>{0.0, pi / 2, pi, 3 * pi / 2}));

    EXPECT_GT(records[2].polygon.outerPolygon.signedArea(), 0);
    ASSERT_EQ(records[2].polygon.innerPolygons.size(), 1u);
    EXPECT_LT(records[2].polygon.innerPolygons[0].signedArea(), 0);
    EXPECT_NEAR(records[2].netArea, 40 * 30 - 10 * 10, 1e-9);

    EXPECT_EQ(records[0].minCount, 2);
    EXPECT_EQ(records[0].maxCount, 5);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].sourceIndex, static_cast<std::int32_t>(i));
        EXPECT_EQ(records[i].limitValue, 0.0);
    }
}

// Count of placed copies over all sheets, each layout times its sheet count.
std::map<std::int32_t, std::int64_t> placedCopies(const NestingResult &result)
{
    std::map<std::int32_t, std::int64_t> copies;
    for (const auto &nesting : result.nestings) {
        for (const auto &placed : nesting.nestedParts) {
            copies[result.parts.at(placed.partIndex).partIndex] += nesting.multiplicity;
        }
    }
    return copies;
}

TEST(Nest2Nest, RepresentationRefersToInputParts)
{
    // Sizes tell the parts apart: the engine sorts its input, the result still names the
    // input positions.
    const NestorInput input = sheetInput(1000, 1000,
                                         {nestorPart(rectangle(0, 0, 100, 100), 2), nestorPart(rectangle(0, 0, 300, 200), 1),
                                          nestorPart(rectangle(0, 0, 500, 400), 1)});
    const auto representation = nest2::nest(input, {2000, 0});
    ASSERT_TRUE(representation);
    EXPECT_TRUE(representation->isNesting());
    EXPECT_TRUE(representation->innerOuterPolygons.empty());
    EXPECT_TRUE(representation->bendLines.empty());
    EXPECT_TRUE(representation->engravings.isEmpty());
    EXPECT_EQ(representation->coordinateSystem, (vngeo::CoordinateSystem<double, 2>{}));
    const NestingResult &result = representation->nestingResult;
    const std::map<std::int32_t, std::int64_t> expected{{0, 2}, {1, 1}, {2, 1}};
    EXPECT_EQ(placedCopies(result), expected);
    for (const auto &part : result.parts) {
        if (part.partIndex == 2) {
            EXPECT_NEAR(part.area, 500.0 * 400.0, 1e-6);
        }
    }
    ASSERT_EQ(result.boundaries.size(), 1u);
    EXPECT_NEAR(result.boundaries[0].area, 1e6, 1e-6);
}

TEST(Nest2Nest, StepLimitBoundsTheSheets)
{
    // One 600 x 600 square per 1000 x 1000 sheet: four sheets without a limit.
    const NestorInput input = sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 600, 600), 4)});
    struct Row
    {
        std::int32_t relevant;
        std::int64_t sheets;
    };
    for (const Row &row : {Row{0, 4}, Row{-5, 4}, Row{1, 1}}) {
        const auto representation = nest2::nest(input, {2000, row.relevant});
        ASSERT_TRUE(representation) << row.relevant;
        std::int64_t sheets = 0;
        for (const auto &nesting : representation->nestingResult.nestings) {
            EXPECT_EQ(nesting.nestedParts.size(), 1u);
            sheets += nesting.multiplicity;
        }
        EXPECT_EQ(sheets, row.sheets) << row.relevant;
    }
}

// The time limit bounds the whole call: every sheet's search, of the plain run and of the
// sheet step's clustered run, starts with a share that ends by the limit, or, once the
// limit is spent, with the least share (its first generation); a call of one sheet leaves
// the whole rest of the limit to its search. The shares are the engine's own record of
// each search, so nothing here depends on the machine's speed.
TEST(Nest2Nest, TimeLimitReachesEverySheetsSearch)
{
    constexpr std::int32_t timeout = 300;
    const NestorInput input =
        sheetInput(1000, 1000,
                   {nestorPart(rectangle(0, 0, 300, 200), 16), nestorPart(rectangle(0, 0, 250, 250), 12),
                    nestorPart({ngon(7, 130), {}}, 10)},
                   2);
    for (const nest2::NestingRun run : {nest2::NestingRun::plain, nest2::NestingRun::repeating}) {
        SCOPED_TRACE(run == nest2::NestingRun::plain ? "plain" : "sheet step");
        const auto settings = nest2::nestorSettings(input, {timeout, 0}, run);
        const vnnest::api::NestResult result =
            nest2::engineNesting(nest2::nestingParts(input, settings), settings, 0);
        std::int64_t sheets = 0;
        for (const auto &nesting : result.nestings) {
            sheets += nesting.multiplicity;
        }
        EXPECT_GE(sheets, 3);
        ASSERT_GE(result.searchLimits.size(), 2u) << "one share for each search";
        for (const vnnest::api::SearchLimit &share : result.searchLimits) {
            EXPECT_GE(share.start, 0);
            EXPECT_GE(share.timeLimit, 1);
            EXPECT_TRUE(share.start + share.timeLimit <= std::int64_t{timeout} * 1000 || share.timeLimit == 1)
                << "a search from " << share.start << " us for " << share.timeLimit << " us";
        }
    }
    const auto settings = nest2::nestorSettings(input, {timeout, 1}, nest2::NestingRun::plain);
    const vnnest::api::NestResult one = nest2::engineNesting(nest2::nestingParts(input, settings), settings, 1);
    ASSERT_EQ(one.searchLimits.size(), 1u);
    // The share is what was left when the search started, in whole microseconds.
    EXPECT_GE(one.searchLimits[0].start + one.searchLimits[0].timeLimit, std::int64_t{timeout} * 1000 - 1);
}

// The width and height of a placed part's outline on the sheet.
std::pair<double, double> placedExtent(const NestingResult &result, const NestingResult::NestedPart &placed)
{
    const vngeo::d2::Polygon outline(
        vngeo::d2::transformed(result.parts.at(placed.partIndex).contour.outerPolygon.path, placed.placement));
    const auto &box = outline.boundingBox();
    return {box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y()};
}

// Whether a placed part's outline has the extent of its own outline turned by one of the
// rotations (degrees) it may take.
bool atOneOf(const NestingResult &result, const NestingResult::NestedPart &placed,
             const std::vector<double> &rotations)
{
    const auto [width, height] = placedExtent(result, placed);
    const auto &own = result.parts.at(placed.partIndex).contour.outerPolygon.boundingBox();
    const double w = own.upper.x() - own.lower.x(), h = own.upper.y() - own.lower.y();
    return std::any_of(rotations.begin(), rotations.end(), [&](double degrees) {
        const double c = std::abs(std::cos(degrees * pi / 180)), s = std::abs(std::sin(degrees * pi / 180));
        return std::abs(width - (c * w + s * h)) < 1e-6 && std::abs(height - (s * w + c * h)) < 1e-6;
    });
}

// A polygon of n corners on a circle about (cx, cy), each corner moved by up to `noise` in
// x and y (the same moves for the same seed), counter-clockwise; the corner `shifted`, if
// any, moved 1e-4 further in x.
vngeo::d2::Polygon roughNgon(std::size_t n, double radius, double cx, double cy, double noise, unsigned seed,
                             std::size_t shifted = std::size_t(-1))
{
    std::vector<vngeo::Point2d> corners;
    unsigned state = seed * 2654435761u + 1;
    const auto jitter = [&] {
        state = state * 1664525u + 1013904223u;
        return noise * (double(state >> 8) / double(1u << 24) * 2 - 1);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * pi * double(i) / double(n);
        corners.push_back({cx + radius * std::cos(a) + jitter() + (i == shifted ? 1e-4 : 0),
                           cy + radius * std::sin(a) + jitter()});
    }
    vngeo::d2::Path path;
    for (std::size_t i = 0; i < n; ++i) {
        path.emplace_back(corners[i], corners[(i + 1) % n]);
    }
    return vngeo::d2::Polygon(path);
}

// Equal parts given one by one are nested as instances of one part (by the sheet step's
// road, nestingResult, plain and repeating; the script's road, nest, nests them as they
// come); the result still names every input part once, with the instances its counts ask
// for, each placed at one of its own rotations, and every layout's parts within the result.
// Rows: copies of one square, each wanted once, beside a part of their own; equal parts of
// different counts, one per sheet, so that the repeated layout of the equal parts is told
// apart by the part each sheet carries; equal parts that differ in their rotations, which
// stay parts of their own, each turned only as it may be (whichever comes first).
TEST(Nest2Nest, EqualPartsKeepTheirOwnCounts)
{
    struct Row
    {
        const char *name;
        NestorInput input;
        std::map<std::int32_t, std::int64_t> copies;
    };
    std::vector<NestorInput::Part> squares(12, nestorPart(rectangle(0, 0, 100, 100), 1));
    squares.push_back(nestorPart(rectangle(0, 0, 300, 200), 2));
    std::map<std::int32_t, std::int64_t> eachOnce;
    for (std::int32_t i = 0; i < 12; ++i) {
        eachOnce[i] = 1;
    }
    eachOnce[12] = 2;
    std::vector<NestorInput::Part> roughSquares;
    for (unsigned i = 0; i < 12; ++i) {
        roughSquares.push_back(nestorPart({roughNgon(4, 70, 100, 100, 1e-12, i), {}}, 1));
    }
    roughSquares.push_back(squares.back());
    const std::vector rows{
        Row{"twelve copies and another part", sheetInput(1000, 1000, squares, 2), eachOnce},
        Row{"twelve copies apart by 1e-12 and another part", sheetInput(1000, 1000, roughSquares, 2), eachOnce},
        Row{"one per sheet", sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 600, 600), 3),
                                                     nestorPart(rectangle(0, 0, 600, 600), 2)}),
            {{0, 3}, {1, 2}}},
        Row{"other rotations", sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 200, 100), 2, {0}),
                                                       nestorPart(rectangle(0, 0, 200, 100), 1, {90})}),
            {{0, 2}, {1, 1}}},
        Row{"other rotations, the turned one first",
            sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 200, 100), 3, {90}),
                                    nestorPart(rectangle(0, 0, 200, 100), 2, {0, 180}),
                                    nestorPart(rectangle(0, 0, 200, 100), 1, {90})}),
            {{0, 3}, {1, 2}, {2, 1}}},
    };
    const std::vector<std::pair<const char *, std::function<NestingResult(const NestorInput &)>>> roads{
        {"nest", [](const NestorInput &input) {
             const auto representation = nest2::nest(input, {2000, 0});
             return representation ? representation->nestingResult : NestingResult{};
         }},
        {"nestingResult, plain",
         [](const NestorInput &input) { return nest2::nestingResult(input, {2000, 0}, nest2::NestingRun::plain); }},
        {"nestingResult, repeating",
         [](const NestorInput &input) { return nest2::nestingResult(input, {2000, 0}, nest2::NestingRun::repeating); }},
    };
    for (const auto &[road, nested] : roads) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(road) + ": " + row.name);
            const NestingResult result = nested(row.input);
            ASSERT_FALSE(result.nestings.empty());
            EXPECT_EQ(placedCopies(result), row.copies);
            std::set<std::int32_t> named;
            for (const auto &part : result.parts) {
                EXPECT_TRUE(named.insert(part.partIndex).second) << "part " << part.partIndex << " listed twice";
            }
            EXPECT_EQ(named.size(), row.input.parts.size());
            for (const auto &nesting : result.nestings) {
                EXPECT_GE(nesting.multiplicity, 1);
                for (const auto &placed : nesting.nestedParts) {
                    ASSERT_LT(placed.partIndex, result.parts.size());
                    const NestorInput::Part &part = row.input.parts.at(result.parts[placed.partIndex].partIndex);
                    if (!part.fixedRotations.empty()) {
                        const auto [width, height] = placedExtent(result, placed);
                        EXPECT_TRUE(atOneOf(result, placed, part.fixedRotations))
                            << "part " << result.parts[placed.partIndex].partIndex << " placed " << width << " x "
                            << height;
                    }
                }
            }
        }
    }
}

// Parts equal within the rounding of their coordinates (the flat parts of one solid imported
// at other places) nest as one part; parts that differ in a corner, a hole or their rotations
// stay parts of their own, also among equal ones.
TEST(Nest2Nest, EqualPartsWithinRoundingNestAsOne)
{
    const auto part = [](double noise, unsigned seed, std::size_t holes = 2, std::vector<double> rotations = {},
                         std::size_t shifted = std::size_t(-1)) {
        InnerOuterPolygon iop{roughNgon(12, 50, 100, 60, noise, seed, shifted), {}};
        for (std::size_t h = 0; h < holes; ++h) {
            vngeo::d2::Path hole = roughNgon(6, 10, 80 + 40 * double(h), 60, noise, seed + 100).path;
            iop.innerPolygons.emplace_back(vngeo::d2::reversed(std::move(hole)));
        }
        return nestorPart(std::move(iop), 1, std::move(rotations));
    };
    struct Row
    {
        const char *name;
        std::vector<NestorInput::Part> parts;
        std::vector<std::vector<std::size_t>> groups;
    };
    const std::vector<Row> rows{
        {"copies apart by 1e-12 beside another part",
         {part(0, 1), part(1e-12, 2), nestorPart(rectangle(0, 0, 30, 20), 1), part(1e-12, 3)},
         {{0, 1, 3}, {2}}},
        {"copies apart by 1e-7", {part(1e-7, 1), part(1e-7, 2)}, {{0, 1}}},
        {"a corner 1e-4 off", {part(0, 1), part(0, 1, 2, {}, 5), part(1e-12, 4)}, {{0, 2}, {1}}},
        {"a hole fewer", {part(0, 1), part(0, 1, 1)}, {{0}, {1}}},
        {"other rotations", {part(0, 1, 2, {0}), part(1e-12, 2, 2, {90}), part(1e-12, 3, 2, {0})}, {{0, 2}, {1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nest2::equalPartGroups(sheetInput(1000, 1000, row.parts)), row.groups);
    }
}

// The part turned by `degrees` about the origin and moved by (dx, dy); mirrored first in x
// when asked.
NestorInput::Part turnedPart(const NestorInput::Part &part, double degrees, double dx, double dy, bool mirrored = false)
{
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    const auto move = [&](vngeo::Point2d p) {
        const double x = mirrored ? -p.x() : p.x();
        return vngeo::Point2d{c * x - s * p.y() + dx, s * x + c * p.y() + dy};
    };
    const auto ring = [&](const vngeo::d2::Polygon &polygon) {
        vngeo::d2::Path path;
        for (const auto &segment : polygon.path) {
            if (segment.type == vngeo::d2::SegmentType::line) {
                path.emplace_back(move(segment.from), move(segment.to));
            } else {
                path.emplace_back(move(segment.from), move(segment.to), move(segment.center), segment.type);
            }
        }
        return vngeo::d2::Polygon(mirrored ? vngeo::d2::reversed(std::move(path)) : std::move(path));
    };
    NestorInput::Part turned = part;
    turned.iop.outerPolygon = ring(part.iop.outerPolygon);
    turned.iop.innerPolygons.clear();
    for (const auto &hole : part.iop.innerPolygons) {
        turned.iop.innerPolygons.push_back(ring(hole));
    }
    return turned;
}

// The corners of a placed part's outline on the sheet.
std::vector<vngeo::Point2d> placedCorners(const NestingResult &result, const NestingResult::NestedPart &placed)
{
    std::vector<vngeo::Point2d> corners;
    for (const auto &segment :
         vngeo::d2::transformed(result.parts.at(placed.partIndex).contour.outerPolygon.path, placed.placement)) {
        corners.push_back(segment.from);
    }
    return corners;
}

double pointSegmentDistance(vngeo::Point2d p, vngeo::Point2d a, vngeo::Point2d b)
{
    const double ux = b.x() - a.x(), uy = b.y() - a.y();
    const double t = std::clamp(((p.x() - a.x()) * ux + (p.y() - a.y()) * uy) / (ux * ux + uy * uy), 0.0, 1.0);
    return std::hypot(p.x() - a.x() - t * ux, p.y() - a.y() - t * uy);
}

// Whether p lies inside the ring of corners (even-odd rule).
bool insideRing(vngeo::Point2d p, const std::vector<vngeo::Point2d> &ring)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        if ((ring[i].y() > p.y()) != (ring[j].y() > p.y())
            && p.x() < (ring[j].x() - ring[i].x()) * (p.y() - ring[i].y()) / (ring[j].y() - ring[i].y()) + ring[i].x()) {
            inside = !inside;
        }
    }
    return inside;
}

// The gap between two placed outlines of line segments: 0 when one reaches into the other,
// else the least distance of a corner of one from a side of the other.
double outlineGap(const std::vector<vngeo::Point2d> &a, const std::vector<vngeo::Point2d> &b)
{
    if (insideRing(a.front(), b) || insideRing(b.front(), a)) {
        return 0;
    }
    double gap = std::numeric_limits<double>::infinity();
    for (const auto &[p, q] : {std::pair(&a, &b), std::pair(&b, &a)}) {
        for (const auto &corner : *p) {
            for (std::size_t i = 0; i < q->size(); ++i) {
                gap = std::min(gap, pointSegmentDistance(corner, (*q)[i], (*q)[(i + 1) % q->size()]));
            }
        }
    }
    return gap;
}

// Copies of a part turned by quarter turns and moved (the flat parts of one solid imported
// turned) nest as one part; copies turned otherwise, or mirrored, stay parts of their own,
// as do copies whose fixed rotations do not turn with them. Each turned copy is placed by
// its own contour: every outline lies on the sheet, the nesting distance apart from every
// other (corner to side, on the outlines' own corners), and every part has its counts.
TEST(Nest2Nest, TurnedCopiesNestAsOne)
{
    InnerOuterPolygon iop{roughNgon(9, 60, 0, 0, 12, 7), {}};
    iop.innerPolygons.emplace_back(vngeo::d2::reversed(roughNgon(5, 12, 20, 5, 2, 3).path));
    const NestorInput::Part part = nestorPart(iop, 3);
    struct Row
    {
        const char *name;
        std::vector<NestorInput::Part> parts;
        std::vector<std::vector<std::size_t>> groups;
    };
    // An outline with an arc side and a round hole: the arcs' centres turn with the copy.
    using vngeo::d2::Segment;
    using vngeo::d2::SegmentType;
    const vngeo::Point2d holeStart(35, 20);
    InnerOuterPolygon rounded{
        vngeo::d2::Polygon(vngeo::d2::Path{Segment({0, 0}, {80, 0}), Segment({80, 0}, {80, 40}, {80, 20}, SegmentType::arcCcw),
                                           Segment({80, 40}, {0, 40}), Segment({0, 40}, {0, 0})}),
        {vngeo::d2::Polygon(vngeo::d2::Path{Segment(holeStart, holeStart, {30, 20}, SegmentType::arcCw)})}};
    const NestorInput::Part arcs = nestorPart(rounded, 2);
    NestorInput::Part fixed = part;
    fixed.fixedRotations = {0, 90};
    NestorInput::Part fixedTurned = turnedPart(fixed, 90, 5, 5);
    fixedTurned.fixedRotations = {270, 0};
    const std::vector<Row> rows{
        {"quarter, half and three quarter turns",
         {part, turnedPart(part, 90, 400, -30), turnedPart(part, 180, -7.5, 1e3), turnedPart(part, 270, 0.25, 0)},
         {{0, 1, 2, 3}}},
        {"an odd turn and a mirrored copy",
         {part, turnedPart(part, 37, 10, 10), turnedPart(part, 0, 50, 0, true), turnedPart(part, 180, 1, 2)},
         {{0, 3}, {1}, {2}}},
        {"fixed rotations turned with the copy, and not", {fixed, fixedTurned, turnedPart(fixed, 90, 5, 5)},
         {{0, 1}, {2}}},
        {"arcs turned by a half and a quarter turn", {arcs, turnedPart(arcs, 180, 300, 200), turnedPart(arcs, 90, -40, 7)},
         {{0, 1, 2}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const NestorInput input = sheetInput(1000, 1000, row.parts, 10);
        EXPECT_EQ(nest2::equalPartGroups(input), row.groups);
        const NestingResult result = nest2::nestingResult(input, {1000, 0}, nest2::NestingRun::repeating);
        ASSERT_FALSE(result.nestings.empty());
        std::map<std::int32_t, std::int64_t> wanted;
        for (std::size_t i = 0; i < row.parts.size(); ++i) {
            wanted[static_cast<std::int32_t>(i)] = row.parts[i].minCount;
        }
        EXPECT_EQ(placedCopies(result), wanted);
        for (const auto &nesting : result.nestings) {
            std::vector<std::vector<vngeo::Point2d>> outlines;
            for (const auto &placed : nesting.nestedParts) {
                outlines.push_back(placedCorners(result, placed));
                for (const auto &corner : outlines.back()) {
                    EXPECT_TRUE(corner.x() > -1e-6 && corner.x() < 1000 + 1e-6 && corner.y() > -1e-6
                                && corner.y() < 1000 + 1e-6)
                        << "a corner of part " << result.parts.at(placed.partIndex).partIndex << " off the sheet at " << corner.x() << ", " << corner.y();
                }
            }
            for (std::size_t i = 0; i < outlines.size(); ++i) {
                for (std::size_t j = i + 1; j < outlines.size(); ++j) {
                    EXPECT_GE(outlineGap(outlines[i], outlines[j]), 10 - 1e-6) << "parts " << i << " and " << j;
                }
            }
        }
    }
}

TEST(Nest2Nest, NothingWhenAPartCannotBePlaced)
{
    // The engine gives up on the part that is larger than the sheet and reports parts and
    // boundaries without nestings.
    const NestorInput input =
        sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 100, 100), 1), nestorPart(rectangle(0, 0, 1200, 100), 1, {0})});
    EXPECT_FALSE(nest2::nest(input, {1000, 0}));
    const auto settings = nest2::nestorSettings(input, {1000, 0}, nest2::NestingRun::plain);
    const auto parts = nest2::nestingParts(input, settings);
    const NestingResult result = nest2::runNesting(parts, settings, 0);
    EXPECT_TRUE(result.nestings.empty());
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].sourceIndex, 0) << "the caller's records stay in order";
}

// A layout is adjusted to new counts only where it still serves: any other change of the
// input, or new instances that find no room beside the layout, leaves the nesting to be made
// afresh. The first row is the adjustment itself, so that the others are refusals of it.
TEST(Nest2Adjust, NestsAfreshWhereTheLayoutNoLongerServes)
{
    // Without a distance the engine packs the squares and bars edge to edge.
    const NestorInput before =
        sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 100, 100), 4), nestorPart(rectangle(0, 0, 200, 50), 2)});
    const NestorConfig config{2000, 0};
    const NestingResult previous = nest2::nestingResult(before, config, nest2::NestingRun::repeating);
    ASSERT_FALSE(previous.nestings.empty());
    const auto oneMore = [](NestorInput &input) { ++input.parts[0].minCount, ++input.parts[0].maxCount; };
    struct Row
    {
        const char *name;
        std::function<void(NestorInput &)> change;
        bool adjusted;
    };
    const std::vector<Row> rows{
        {"one more square", oneMore, true},
        {"no count changed", [](NestorInput &) {}, false},
        {"a nesting distance the layout's gaps fall short of",
         [&](NestorInput &input) { oneMore(input), input.nestingDistance = 30; }, false},
        {"rotations the squares are not placed at",
         [&](NestorInput &input) { oneMore(input), input.parts[0].fixedRotations = {45}; }, false},
        {"another contour", [&](NestorInput &input) { oneMore(input), input.parts[1].iop = rectangle(0, 0, 210, 50); },
         false},
        {"another sheet",
         [&](NestorInput &input) { oneMore(input), input.targetBoundary = vngeo::d2::createRectangle(0, 0, 1200, 1000); },
         false},
        {"a count range", [](NestorInput &input) { input.parts[0].maxCount += 2; }, false},
        {"more bars than the sheet holds",
         [](NestorInput &input) { input.parts[1].minCount = input.parts[1].maxCount = 200; }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NestorInput after = before;
        row.change(after);
        EXPECT_EQ(nest2::adjustedNesting(previous, after, config).has_value(), row.adjusted);
    }
}

// The parts of an adjusted nesting are matched, copied and their layouts measured side by
// side where the task lends threads: each outcome, and each adjusted result to the last
// placement, is the one worked out in order. Polygons turned about a corner share their
// placed hash, and the small sheet takes several layouts, of which a refusal may come from
// any one.
TEST(Nest2Adjust, SideBySideAsInOrder)
{
    std::vector<NestorInput::Part> parts;
    for (int k = 0; k < 8; ++k) {
        const double c = std::cos(k * pi / 4), s = std::sin(k * pi / 4);
        vngeo::d2::Path path;
        for (const vngeo::Point2d &p : {vngeo::Point2d{0, 0}, vngeo::Point2d{60, 0}, vngeo::Point2d{60, 20},
                                        vngeo::Point2d{20, 20}, vngeo::Point2d{20, 50}, vngeo::Point2d{0, 50}}) {
            path.emplace_back(vngeo::Point2d{c * p.x() - s * p.y(), s * p.x() + c * p.y()}, vngeo::Point2d{});
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            path[i] = vngeo::d2::Segment(path[i].from, path[(i + 1) % path.size()].from);
        }
        parts.push_back(nestorPart({vngeo::d2::Polygon(path), {}}, 2));
    }
    parts.push_back(nestorPart(rectangle(0, 0, 90, 40), 3));
    const NestorInput before = sheetInput(200, 200, parts, 2);
    const NestorConfig config{2000, 0};
    const NestingResult previous = nest2::nestingResult(before, config, nest2::NestingRun::repeating);
    ASSERT_GE(previous.nestings.size(), 2U);
    const auto count = [](NestorInput &input, std::size_t part, std::int32_t n) {
        input.parts[part].minCount = input.parts[part].maxCount = n;
    };
    struct Row
    {
        const char *name;
        std::function<void(NestorInput &)> change;
        bool adjusted;
    };
    const std::vector<Row> rows{
        {"fewer of a turned copy", [&](NestorInput &input) { count(input, 3, 1); }, true},
        {"fewer of two parts, in the other order",
         [&](NestorInput &input) {
             count(input, 8, 1), count(input, 6, 0);
             std::reverse(input.parts.begin(), input.parts.end());
         },
         true},
        {"a distance the layouts fall short of", [&](NestorInput &input) { count(input, 0, 1), input.nestingDistance = 25; },
         false},
        {"a contour of no part", [&](NestorInput &input) { count(input, 0, 1), input.parts[5].iop = rectangle(0, 0, 61, 50); },
         false},
    };
    const auto sameResult = [](const NestingResult &a, const NestingResult &b) {
        ASSERT_EQ(a.parts.size(), b.parts.size());
        for (std::size_t k = 0; k < a.parts.size(); ++k) {
            EXPECT_EQ(a.parts[k].partIndex, b.parts[k].partIndex) << k;
            EXPECT_EQ(a.parts[k].area, b.parts[k].area) << k;
            EXPECT_TRUE(a.parts[k].contour.outerPolygon.path.front().from == b.parts[k].contour.outerPolygon.path.front().from) << k;
        }
        ASSERT_EQ(a.nestings.size(), b.nestings.size());
        for (std::size_t at = 0; at < a.nestings.size(); ++at) {
            EXPECT_EQ(a.nestings[at].multiplicity, b.nestings[at].multiplicity) << at;
            ASSERT_EQ(a.nestings[at].nestedParts.size(), b.nestings[at].nestedParts.size()) << at;
            for (std::size_t k = 0; k < a.nestings[at].nestedParts.size(); ++k) {
                const auto &x = a.nestings[at].nestedParts[k];
                const auto &y = b.nestings[at].nestedParts[k];
                EXPECT_EQ(x.partIndex, y.partIndex) << at << " " << k;
                EXPECT_EQ(x.placement.origin, y.placement.origin) << at << " " << k;
                EXPECT_EQ(x.placement.unitaryMatrix, y.placement.unitaryMatrix) << at << " " << k;
            }
        }
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NestorInput after = before;
        row.change(after);
        const std::optional<NestingResult> inOrder = nest2::adjustedNesting(previous, after, config);
        std::optional<NestingResult> onThreads;
        {
            const vnstd::LentThreads lent(zorvtest::backwardsOnThreads);
            onThreads = nest2::adjustedNesting(previous, after, config);
        }
        ASSERT_EQ(inOrder.has_value(), row.adjusted);
        ASSERT_EQ(onThreads.has_value(), row.adjusted);
        if (inOrder) {
            sameResult(*inOrder, *onThreads);
        }
    }
}

} // namespace
