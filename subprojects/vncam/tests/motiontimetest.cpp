// The motion time of the laser head: single moves, the limits of a segment, and the
// planning of joint speeds along a path.

#include "vncam/manufacturer/trumpf/laser/motiontime.hpp"

#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace vncam::manufacturer::trumpf;
using vngeo::d2::Segment;

constexpr double vMax = 50000.0 / 60;
constexpr double aMax = 5000;
constexpr double unlimited = std::numeric_limits<double>::max();
const MotionLimits noAxisLimits{{unlimited, unlimited}, {unlimited, unlimited}};
const MotionLimits contourLimits{{vMax, vMax}, {aMax, aMax}};

TEST(MotionTime, SingleMoves)
{
    struct Case
    {
        const char *name;
        double length, entry, exit, expected;
    };
    const Case cases[] = {
        {"a long move cruises", 1000, 0, 0, 2 * vMax / aMax + (1000 - vMax * vMax / aMax) / vMax},
        {"a short one does not", 100, 0, 0, 2 * std::sqrt(100 / aMax)},
        {"nothing to move", 0, 0, 0, 0},
        {"at full speed throughout", 50, vMax, vMax, 50 / vMax},
        // No cruise: up to the peak speed v with v² = (300² + 0² + 2 a L) / 2 and down again.
        {"a triangle from 300 to rest", 10, 300, 0,
         (std::sqrt(95000.0) - 300) / aMax + std::sqrt(95000.0) / aMax},
        // Ends that the length cannot join: the model times one ramp over the whole length.
        {"too short to stop", 10, 400, 0, std::sqrt(2 * aMax * 10) / aMax},
        {"too short to reach the exit speed", 10, 0, 400, std::sqrt(2 * aMax * 10) / aMax},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(moveTime(c.length, c.entry, c.exit, aMax, vMax), c.expected, 1e-12) << c.name;
    }
    EXPECT_NEAR(moveTime(1000, 0, 0, aMax, vMax), 1.366667, 5e-7);
}

TEST(MotionTime, SegmentLimits)
{
    const MotionLimits limits{{100, 200}, {1000, 2000}};
    const auto [a, v] = segmentMotionLimits(Segment({0, 0}, {3, 4}), limits);
    EXPECT_DOUBLE_EQ(a, 0.6 * 1000 + 0.8 * 2000);
    EXPECT_DOUBLE_EQ(v, 0.6 * 100 + 0.8 * 200);
    const Segment arc({4, 0}, {-4, 0}, {0, 0}, Segment::Type::arcCcw);
    const auto [arcA, arcV] = segmentMotionLimits(arc, limits);
    EXPECT_EQ(arcA, 1000);
    EXPECT_DOUBLE_EQ(arcV, 0.28 * std::sqrt(4 * 1000.0));
    EXPECT_EQ(segmentMotionLimits(Segment({0, 0}, {8000, 0}, {4000, 1e6}, Segment::Type::arcCw), limits).second, 100);
}

TEST(MotionTime, JointsAlongPaths)
{
    EXPECT_EQ(segmentsMotionTime({}, contourLimits, vMax, aMax), 0);
    const Segment line({0, 0}, {1000, 0});
    EXPECT_EQ(segmentsMotionTime(std::vector{line}, contourLimits, vMax, aMax), moveTime(1000, 0, 0, aMax, vMax));

    // Collinear halves join at full speed: the time of the whole line.
    const std::vector<Segment> halves{Segment({0, 0}, {500, 0}), Segment({500, 0}, {1000, 0})};
    EXPECT_NEAR(segmentsMotionTime(halves, contourLimits, vMax, aMax), moveTime(1000, 0, 0, aMax, vMax), 1e-12);

    // A right angle is a corner under axis limits: passed at 0.28 · sqrt(aMax), not at full speed.
    const std::vector<Segment> corner{Segment({0, 0}, {500, 0}), Segment({500, 0}, {500, 500})};
    const double cornerSpeed = 0.28 * std::sqrt(aMax);
    EXPECT_NEAR(segmentsMotionTime(corner, contourLimits, vMax, aMax),
                2 * moveTime(500, 0, cornerSpeed, aMax, vMax), 1e-12);
    EXPECT_NEAR(segmentsMotionTime(corner, noAxisLimits, vMax, aMax), segmentsMotionTime(halves, noAxisLimits, vMax, aMax),
                1e-12);
    // A reversal is no corner (the test squares the cosine), nor is a tangent arc.
    const std::vector<Segment> back{Segment({0, 0}, {500, 0}), Segment({500, 0}, {0, 0})};
    EXPECT_NEAR(segmentsMotionTime(back, contourLimits, vMax, aMax), segmentsMotionTime(halves, contourLimits, vMax, aMax),
                1e-12);
    const Segment quarter({500, 0}, {600, 100}, {500, 100}, Segment::Type::arcCcw);
    const double arcSpeed = 0.28 * std::sqrt(100 * aMax);
    const double tangent = segmentsMotionTime(std::vector{Segment({0, 0}, {500, 0}), quarter}, contourLimits, vMax, aMax);
    // The joint takes the arc's speed limit, reached from rest over 500 mm.
    const double expected = moveTime(500, 0, arcSpeed, aMax, vMax) + moveTime(quarter.length, arcSpeed, 0, aMax, arcSpeed);
    EXPECT_NEAR(tangent, expected, 1e-12);

    // A joint's planned speed is sqrt(4 w² + 2 a L) − w from the joint before, below the
    // kinematic sqrt(w² + 2 a L): four 10 mm steps, far below a speed limit of 10000.
    std::vector<Segment> steps;
    for (int i = 0; i < 4; ++i) {
        steps.emplace_back(vngeo::Point2d{10.0 * i, 0}, vngeo::Point2d{10.0 * (i + 1), 0});
    }
    const double s = std::sqrt(2 * aMax * 10);
    const double r = std::sqrt(4 * s * s + 2 * aMax * 10) - s;
    const double fast = 10000;
    const double planned = moveTime(10, 0, s, aMax, fast) + moveTime(10, s, r, aMax, fast) +
                           moveTime(10, r, s, aMax, fast) + moveTime(10, s, 0, aMax, fast);
    EXPECT_NEAR(segmentsMotionTime(steps, noAxisLimits, fast, aMax), planned, 1e-12);
    EXPECT_LT(r, std::sqrt(s * s + 2 * aMax * 10));

    // A contour is its segments from rest to rest.
    const vngeo::d2::Polygon square(vngeo::d2::Path{Segment({0, 0}, {100, 0}), Segment({100, 0}, {100, 100}),
                                                    Segment({100, 100}, {0, 100}), Segment({0, 100}, {0, 0})});
    EXPECT_EQ(contourMotionTime(square, contourLimits, vMax, aMax),
              segmentsMotionTime(square.path, contourLimits, vMax, aMax));
    EXPECT_NEAR(contourMotionTime(square, contourLimits, vMax, aMax),
                moveTime(100, 0, cornerSpeed, aMax, vMax) + 2 * moveTime(100, cornerSpeed, cornerSpeed, aMax, vMax) +
                    moveTime(100, cornerSpeed, 0, aMax, vMax),
                1e-12);
}

} // namespace
