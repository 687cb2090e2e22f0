// Cutting the scrap of holes into pieces: the grid along the long side, chords, the ends
// kept off the contour and apart, the fallback, the cache of congruent holes, and sizes,
// lengths and efforts.

#include "sheetcontours.hpp"

#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"

#include "vngeo/d2/polygonrelations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace vncam::manufacturer::trumpf::laser;
using namespace sheettest;
using vngeo::Point2d;
using Line = std::pair<IntervalIndex, IntervalIndex>;

Line line(std::uint32_t a, std::uint32_t b)
{
    return {IntervalIndex(a), IntervalIndex(b)};
}

// A plate with holes.
struct Plate
{
    Sheet sheet;
    std::unique_ptr<Fragmenting> fragmenting;

    Plate(std::vector<Polygon> holes, FragmentingSettings settings)
        : sheet(contours(std::move(holes)))
    {
        EXPECT_TRUE(sheet.handler->process()) << sheet.errors.str();
        fragmenting = std::make_unique<Fragmenting>(*sheet.handler, std::move(settings));
    }

    static std::vector<Contour> contours(std::vector<Polygon> holes)
    {
        std::vector<Contour> out{{rectangle(0, 0, 300, 300), outer}};
        for (Polygon &h : holes) {
            out.push_back({std::move(h), inner});
        }
        return out;
    }

    PartHandler &handler() { return *sheet.handler; }
};

FragmentingSettings fixedSize(double size, double retract = 1)
{
    FragmentingSettings s;
    s.fixedFragmentSize = size;
    s.retractWidth = retract;
    return s;
}

TEST(Fragmenting, GridLinesFollowTheLongSideAndAreCentred)
{
    // Narrower and lower than the size: one cut across the long side.
    struct Case
    {
        const char *name;
        Polygon hole;
        bool vertical;
        std::vector<double> levels;
    };
    const double sx = 20.01 / 3;
    const Case cases[] = {
        {"wide", rectangle(10, 10, 15, 13), true, {12.5}},
        {"tall", rectangle(10, 10, 13, 15), false, {12.5}},
        {"twice the size", rectangle(10, 10, 30, 15), true, {20 - sx / 2, 20 + sx / 2}},
    };
    for (const Case &c : cases) {
        Plate plate({c.hole}, fixedSize(10));
        const Fragment f = plate.fragmenting->fragment(PolygonDescriptor(1));
        ASSERT_EQ(f.pathCount, c.levels.size()) << c.name;
        std::vector<double> levels;
        for (const vngeo::d2::Path &p : f.paths) {
            ASSERT_EQ(p.size(), 1U) << c.name;
            const auto &s = p.front();
            // Across the hole, 0.5 short of both sides (half the retract width).
            EXPECT_NEAR(c.vertical ? s.from.x() - s.to.x() : s.from.y() - s.to.y(), 0, 0.1) << c.name;
            levels.push_back(c.vertical ? s.from.x() : s.from.y());
            const double span = c.vertical ? std::abs(s.from.y() - s.to.y()) : std::abs(s.from.x() - s.to.x());
            EXPECT_NEAR(span, (c.vertical ? plate.handler().polygons[1].height() : plate.handler().polygons[1].width()) - 1,
                        1e-6)
                << c.name;
        }
        std::sort(levels.begin(), levels.end());
        for (std::size_t k = 0; k < levels.size(); ++k) {
            EXPECT_NEAR(levels[k], c.levels[k], 0.1) << c.name;
        }
        EXPECT_EQ(f.halfPaths.size(), 2 * c.levels.size()) << c.name;
    }
}

TEST(Fragmenting, ChordsOfOneLine)
{
    // A diamond: the line through its top vertex only touches, the middle line crosses.
    const Polygon diamond(vngeo::d2::Path{vngeo::d2::Segment({5, 0}, {10, 5}), vngeo::d2::Segment({10, 5}, {5, 10}),
                                          vngeo::d2::Segment({5, 10}, {0, 5}), vngeo::d2::Segment({0, 5}, {5, 0})});
    const auto &samples = diamond.samplePoints().first;
    vnstd::vector<Point2d> points(samples.begin(), samples.end());
    std::vector<Line> touching;
    fragmentdetail::gridLineChords(points, 10, true, touching);
    EXPECT_TRUE(touching.empty());
    std::vector<Line> crossing;
    fragmentdetail::gridLineChords(points, 4, true, crossing);
    ASSERT_EQ(crossing.size(), 1U);
    EXPECT_NEAR(points[crossing[0].first.value()].x(), 1, 0.15);
    EXPECT_NEAR(points[crossing[0].second.value()].x(), 9, 0.15);
    std::vector<Line> vertical;
    fragmentdetail::gridLineChords(points, 5, false, vertical);
    ASSERT_EQ(vertical.size(), 1U);
    EXPECT_NEAR(points[vertical[0].first.value()].y(), 0, 0.15);

    // Ends of two chords 10 samples apart move 8 each; 26 apart they stay; an end with its
    // own chord's other end right behind it stays put.
    struct Case
    {
        Line q;
        Line p;
        Line q2;
        Line p2;
    };
    const Case cases[] = {
        {line(0, 500), line(10, 700), line(992, 500), line(18, 700)},
        {line(0, 500), line(26, 700), line(0, 500), line(26, 700)},
        {line(0, 990), line(10, 700), line(0, 990), line(18, 700)},
    };
    for (const Case &c : cases) {
        Line q = c.q;
        Line p = c.p;
        std::vector<Line *> chords{&q, &p};
        fragmentdetail::separateChordEnds(chords, 1000);
        EXPECT_EQ(q, c.q2) << c.q.first.value() << ' ' << c.p.first.value();
        EXPECT_EQ(p, c.p2) << c.q.first.value() << ' ' << c.p.first.value();
    }
}

TEST(Fragmenting, RetractionFallbackAndCache)
{
    // Without retraction the cut ends lie on the contour: the straight fallback.
    Plate bare({rectangle(10, 10, 40, 30)}, fixedSize(10, 0));
    const Fragment f = bare.fragmenting->fragment(PolygonDescriptor(1));
    ASSERT_GT(f.pathCount, 0U);
    const Polygon &hole = bare.handler().polygons[1];
    for (const vngeo::d2::Path &p : f.paths) {
        ASSERT_EQ(p.size(), 1U);
        EXPECT_LT(hole.distance(p.front().from, 1e-4), 1e-9);
        EXPECT_LT(hole.distance(p.front().to, 1e-4), 1e-9);
    }

    // A cut that meets the contour at a glancing angle is retracted by at most 1.2.
    Plate far({rectangle(10, 10, 40, 30)}, fixedSize(10, 100));
    const Polygon &same = far.handler().polygons[1];
    const auto &s = same.samplePoints().first;
    const vnstd::vector<Point2d> points(s.begin(), s.end());
    const Point2d end = far.fragmenting->retractFromContour(PolygonDescriptor(1), same, points, 5, {40, 20});
    EXPECT_NEAR(std::sqrt(vngeo::squaredDistance(end, points[5])), 1.2, 1e-12);

    // A moved copy of a hole gets the stored cuts moved, its own id and the same ends.
    Plate two({rectangle(10, 10, 40, 30), rectangle(110, 150, 140, 170)}, fixedSize(10));
    ASSERT_EQ(two.handler().contourClass[1], two.handler().contourClass[2]);
    const Fragment a = two.fragmenting->fragment(PolygonDescriptor(1));
    const Fragment b = two.fragmenting->fragment(PolygonDescriptor(2));
    EXPECT_EQ(two.fragmenting->fragmentCache.size(), 1U);
    EXPECT_EQ(b.polygonId, PolygonDescriptor(2));
    EXPECT_EQ(b.lineEnds, a.lineEnds);
    ASSERT_EQ(b.pathCount, a.pathCount);
    for (std::size_t k = 0; k < a.paths.size(); ++k) {
        EXPECT_TRUE(vngeo::d2::isEqual(vngeo::d2::translated(a.paths[k], 100, 140), b.paths[k], 1e-9)) << k;
    }
    EXPECT_EQ(b.halfPaths.size(), a.halfPaths.size());
    EXPECT_EQ(b.cellDiagonal, a.cellDiagonal);
}

TEST(Fragmenting, SizesLimitsAndEfforts)
{
    FragmentingSettings settings;
    settings.sizeFactor = 2;
    settings.baseSelector = 1;
    settings.baseSizeA = 3;
    settings.baseSizeB = 100;
    settings.retractWidth = 1;
    Plate plate({rectangle(10, 10, 40, 30), rectangle(50, 10, 80, 30), circle(150, 150, 20)}, settings);
    Fragmenting &f = *plate.fragmenting;
    // The nearest contour around: the parent at 10, the neighbour at 10 too; the circle is
    // nearer the parent than to both holes.
    EXPECT_NEAR(f.clearance(1), 10, 1e-9);
    EXPECT_NEAR(f.fragmentSize(1), 10, 1e-9);
    EXPECT_NEAR(f.fragmentSize(3), 16.4, 1e-9);
    // Without a parent nothing limits the size.
    EXPECT_EQ(f.clearance(0), std::numeric_limits<double>::max());
    EXPECT_EQ(f.fragmentSize(0), 16.4);
    f.fixedFragmentSize = 20;
    EXPECT_EQ(f.fragmentSize(1), 20);
    f.fixedFragmentSize = 0;

    // The circle with a reduction list and a correction side: 0.6 x 6 x 1.8.
    plate.handler().reductionLists[3].emplace_back(0);
    plate.handler().vendorPolygonData[3].correctionSide = 1;
    const double length = f.fragmentCutLength(3);
    EXPECT_GT(length, 0);
    EXPECT_NEAR(f.fragmentingEffort(3), 6.48 * length, 1e-9 * length);
    EXPECT_TRUE(f.isFragmentable(3));
    f.maxFragmentCutLength = length;
    EXPECT_TRUE(f.isFragmentable(3));
    f.maxFragmentCutLength = std::nextafter(length, 0.0);
    EXPECT_FALSE(f.isFragmentable(3));
    f.maxFragmentCutLength = 0;
    EXPECT_FALSE(f.isFragmentable(0));
    plate.handler().exclusionLists[1].emplace_back(0);
    EXPECT_FALSE(f.isFragmentable(1));

    struct Limits
    {
        const char *code;
        double lengthA;
        double lengthB;
        std::uint32_t selector;
        std::pair<double, double> limits;
    };
    const Limits cases[] = {
        {"EAV30", 0, 0, 0, {6.0, 8.0}},
        {"EAU100", 4, 6, 1, {std::sqrt(50.0), 6.6095}},
        {"EAV30 ", 0, 0, 0, {0, 0}},
        {"EAU10", 0, 0, 0, {0, 0}},
        {"EAV30", 0, 0, 2, {0, 0}},
    };
    for (const Limits &c : cases) {
        f.approachCode = c.code;
        f.lengthA = c.lengthA;
        f.lengthB = c.lengthB;
        f.selector = c.selector;
        const auto limits = f.approachCodeCellLimits();
        EXPECT_NEAR(limits.first, c.limits.first, 1e-12) << c.code;
        EXPECT_NEAR(limits.second, c.limits.second, 1e-12) << c.code;
    }
}

// Clearances found through the boxes equal the nearest of parent and siblings.
TEST(Fragmenting, ClearanceIsTheNearestNeighbour)
{
    std::uint64_t state = 0xc1ea7;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 33) / static_cast<double>(1ULL << 31);
    };
    std::vector<Polygon> holes;
    for (int k = 0; k < 80; ++k) {
        const double x = 5 + 36 * (k % 8) + 6 * next();
        const double y = 5 + 29 * (k / 8) + 6 * next();
        holes.push_back(k % 4 == 0 ? circle(x + 8, y + 8, 2 + 5 * next())
                                   : rectangle(x, y, x + 5 + 20 * next(), y + 4 + 16 * next()));
    }
    Plate plate(holes, fixedSize(5));
    const auto &polygons = plate.handler().polygons;
    for (std::uint32_t i = 1; i < polygons.size(); ++i) {
        double nearest = vngeo::d2::distance(polygons[i], polygons[0], 1e-4);
        for (std::uint32_t k = 1; k < polygons.size(); ++k) {
            if (k != i) {
                nearest = std::min(nearest, vngeo::d2::distance(polygons[i], polygons[k], 1e-4));
            }
        }
        EXPECT_EQ(plate.fragmenting->clearance(i), nearest) << i;
    }
}

// Many threads on one fragmenting object get the values of one thread.
TEST(Fragmenting, ThreadsShareOneObject)
{
    std::vector<Polygon> holes;
    for (int i = 0; i < 24; ++i) {
        const double x = 10 + 35 * (i % 8);
        const double y = 10 + 90 * (i / 8);
        // Distinct shapes: the first hole of a shape decides its cached values.
        holes.push_back(i % 2 == 0 ? rectangle(x, y, x + 20 + 0.5 * i, y + 70) : circle(x + 12, y + 30, 11 - 0.2 * i));
    }
    Plate reference(holes, fixedSize(7));
    Plate shared(holes, fixedSize(7));
    std::vector<double> lengths;
    std::vector<double> efforts;
    for (std::uint32_t i = 1; i <= 24; ++i) {
        lengths.push_back(reference.fragmenting->fragmentCutLength(i));
        efforts.push_back(reference.fragmenting->fragmentingEffort(i));
    }
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint32_t k = 0; k < 24; ++k) {
                const std::uint32_t i = 1 + (k + 3 * t) % 24;
                const Fragment f = shared.fragmenting->fragment(PolygonDescriptor(i));
                EXPECT_EQ(f.polygonId, PolygonDescriptor(i));
                EXPECT_EQ(shared.fragmenting->fragmentingEffort(i), efforts[i - 1]);
                EXPECT_EQ(shared.fragmenting->fragmentCutLength(i), lengths[i - 1]);
                EXPECT_GE(shared.fragmenting->clearance(i), 0);
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(shared.fragmenting->fragmentCache.size(), 24U);
}

} // namespace
