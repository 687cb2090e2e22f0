/*
 * Races sixteen threads against objects whose values are computed on first use and then kept. The
 * threads are held at a latch until the last one has arrived, so the first calls overlap as
 * closely as possible. They write only to their own slots, and the main thread reads those slots
 * after joining. The first test compares addresses and counter differences to show that a
 * computation ran once; the second compares only the results read from one shared region.
 */
#include "testshapes.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "d2/internal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d1::IntervalIndex;
using vngeo::d2::Internal::polygonComputations;

// Sizes the result vectors, the latch and the thread loop alike. If fewer threads started than the
// latch expects, those waiting would never be released.
constexpr int threadCount = 16;

// What one thread got back. Equal addresses show that the threads share one stored object; the
// copied values are read inside the thread, so they also show that the object was complete when
// its reference was handed out.
struct Seen
{
    const Point2d *centroid = nullptr;
    const double *signedArea = nullptr;
    const vngeo::Box<double, 2> *box = nullptr;
    const Path *subPath = nullptr;
    Point2d centroidValue;
    double areaValue = 0;
    std::size_t reducedCount = 0;
};

// Many threads ask one new polygon for its values at the same moment: each value is
// computed once, and every thread gets the same stored value.
TEST(vngeoPolygonConcurrency, ManyReadersOneComputation)
{
    std::mt19937 random(7);
    const Polygon polygon(randomStar(random, Point2d(0, 0), 50, 100, 400, true));
    // The counters are shared and may already hold counts from other tests, so the checks below
    // use the difference from these starting values.
    const auto pointsBefore = polygonComputations.points.load();
    const auto areaBefore = polygonComputations.signedArea.load();
    const auto centroidBefore = polygonComputations.centroid.load();
    const auto samplesBefore = polygonComputations.samplePoints.load();
    const auto boxBefore = polygonComputations.boundingBox.load();

    // Sized before a thread starts: each thread then writes its own element and the vector never
    // reallocates under them.
    std::vector<Seen> seen(threadCount);
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            Seen &s = seen[static_cast<std::size_t>(i)];
            // Half the threads start with the dependent value, half with what it needs.
            if (i % 2 == 0) {
                s.centroid = &polygon.centroid();
                s.signedArea = &polygon.signedArea();
            } else {
                s.signedArea = &polygon.signedArea();
                s.centroid = &polygon.centroid();
            }
            s.box = &polygon.boundingBox();
            s.reducedCount = polygon.reducedSamples().first.size();
            s.subPath = &polygon.subPath(IntervalIndex(3), IntervalIndex(700));
            s.centroidValue = *s.centroid;
            s.areaValue = *s.signedArea;
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    EXPECT_EQ(polygonComputations.points.load() - pointsBefore, 1u);
    EXPECT_EQ(polygonComputations.signedArea.load() - areaBefore, 1u);
    EXPECT_EQ(polygonComputations.centroid.load() - centroidBefore, 1u);
    EXPECT_EQ(polygonComputations.samplePoints.load() - samplesBefore, 1u);
    EXPECT_EQ(polygonComputations.boundingBox.load() - boxBefore, 1u);
    for (const Seen &s : seen) {
        EXPECT_EQ(s.centroid, seen.front().centroid);
        EXPECT_EQ(s.signedArea, seen.front().signedArea);
        EXPECT_EQ(s.box, seen.front().box);
        EXPECT_EQ(s.subPath, seen.front().subPath) << "the first stored sub-path wins";
        EXPECT_EQ(s.centroidValue, seen.front().centroidValue);
        EXPECT_EQ(s.areaValue, seen.front().areaValue);
        EXPECT_EQ(s.reducedCount, seen.front().reducedCount);
    }
    EXPECT_GT(seen.front().areaValue, 0);
}

// Readers of the holes and the outer contour of one region at once.
TEST(vngeoPolygonConcurrency, RegionReadersAgree)
{
    vngeo::d2::InnerOuterPolygon region;
    region.outerPolygon = Polygon(square(0, 0, 100));
    // The holes start at x = 5, 16, ... 82 and are 10 wide, so they stay 1 apart and end at 92,
    // inside the outer square. Their areas can therefore be subtracted without overlap: 10000 - 8
    // * 100 = 9200.
    for (int k = 0; k < 8; ++k) {
        region.innerPolygons.emplace_back(vngeo::d2::reversed(square(5 + 11 * k, 40, 10)));
    }
    std::vector<double> areas(threadCount);
    std::vector<Point2d> centroids(threadCount);
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            areas[static_cast<std::size_t>(i)] = region.area();
            centroids[static_cast<std::size_t>(i)] = region.centroid();
            (void)region.hasNormalizedOrientation();
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    for (int i = 0; i < threadCount; ++i) {
        EXPECT_DOUBLE_EQ(areas[static_cast<std::size_t>(i)], 10000 - 800);
        EXPECT_EQ(centroids[static_cast<std::size_t>(i)], centroids.front());
    }
}

} // namespace
