#pragma once

// How long the laser head takes along a path when its speed and acceleration are limited.
// Every move accelerates evenly, cruises at the highest speed it may reach and decelerates
// evenly (a trapezoidal speed profile, triangular when the move is too short). Along a
// path the speeds at the joints are planned first, then every segment is timed between its
// entry and exit speed. Units are the caller's; with mm, mm/s and mm/s² times are seconds.
// Nothing is validated: limits of zero or below give meaningless times.

#include "vngeo/d2/segment.hpp"

#include <array>
#include <span>
#include <utility>

namespace vngeo::d2 {
class Polygon;
} // namespace vngeo::d2

namespace vncam::manufacturer::trumpf {

// The limits of the machine's axes.
struct MotionLimits
{
    // Along x and y.
    std::array<double, 2> maxVelocity{};
    std::array<double, 2> maxAcceleration{};
};

// One straight move of the length from the entry to the exit speed, with the acceleration
// and never faster than the maximum speed.
[[nodiscard]] double moveTime(double length, double entrySpeed, double exitSpeed, double acceleration,
                              double maxSpeed);

// The acceleration and speed limits (in this order) that the axes allow along a segment:
// along its direction for a line, the slower axis for an arc, whose speed is also bounded
// by 0.28 · sqrt(radius · acceleration).
[[nodiscard]] std::pair<double, double> segmentMotionLimits(const vngeo::d2::Segment &segment,
                                                            const MotionLimits &limits);

// The time along the segments in order, from rest to rest; joints where the direction turns
// are passed at no more than the corner speed. The stored lengths and radii are used.
[[nodiscard]] double segmentsMotionTime(std::span<const vngeo::d2::Segment> segments, const MotionLimits &limits,
                                        double maxSpeed, double maxAcceleration);

// The same along the polygon's segments, from its start back to it.
[[nodiscard]] double contourMotionTime(const vngeo::d2::Polygon &polygon, const MotionLimits &limits,
                                       double maxSpeed, double maxAcceleration);

} // namespace vncam::manufacturer::trumpf
