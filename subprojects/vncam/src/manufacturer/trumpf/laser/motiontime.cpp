#include "vncam/manufacturer/trumpf/laser/motiontime.hpp"

#include "vngeo/d2/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vncam::manufacturer::trumpf {

namespace {

// The arc speed limit: 0.28 · sqrt(radius · acceleration), in the caller's units.
constexpr double arcSpeedFactor = 0.28;
// A joint is a corner when the directions differ by more than about 0.26 degrees: the
// squared cosine of the turn below this.
constexpr double cornerCosineSquared = 0.9999800001000001;
// Junction speeds before planning: faster than any limit.
constexpr double unplannedSpeed = 1e40;

struct Direction
{
    double x;
    double y;
};

// The direction of motion at a point of the segment: along a line, along the tangent of
// an arc (turning with the arc). Not normalised: the corner test compares squared lengths
// and is the same for any scale.
Direction directionAt(const vngeo::d2::Segment &segment, const vngeo::Point2d &point)
{
    if (segment.type == vngeo::d2::Segment::Type::line) {
        return {segment.to.x() - segment.from.x(), segment.to.y() - segment.from.y()};
    }
    const double rx = point.x() - segment.center.x();
    const double ry = point.y() - segment.center.y();
    if (segment.type == vngeo::d2::Segment::Type::arcCcw) {
        return {-ry, rx};
    }
    return {ry, -rx};
}

bool isCorner(const vngeo::d2::Segment &before, const vngeo::d2::Segment &after)
{
    const Direction t1 = directionAt(before, before.to);
    const Direction t2 = directionAt(after, after.from);
    const double dot = t1.x * t2.x + t1.y * t2.y;
    const double n1 = t1.x * t1.x + t1.y * t1.y;
    const double n2 = t2.x * t2.x + t2.y * t2.y;
    // The dot product is squared: a full reversal is no corner.
    return cornerCosineSquared * n1 * n2 > dot * dot;
}

// The speed a segment can reach (or must start from) over its length, given the speed at
// its other end.
double reachSpeed(double otherEnd, double acceleration, double length)
{
    return std::sqrt(4 * otherEnd * otherEnd + 2 * acceleration * length) - otherEnd;
}

} // namespace

double moveTime(double length, double entrySpeed, double exitSpeed, double acceleration, double maxSpeed)
{
    double accelerating = (maxSpeed - entrySpeed) * (entrySpeed + 0.5 * (maxSpeed - entrySpeed)) / acceleration;
    double decelerating = (maxSpeed - exitSpeed) * (exitSpeed + 0.5 * (maxSpeed - exitSpeed)) / acceleration;
    double ramps = accelerating + decelerating;
    if (ramps > length) {
        // Too short to cruise: both ramps give up the same distance.
        const double excess = 0.5 * (ramps - length);
        accelerating -= excess;
        decelerating -= excess;
        ramps = accelerating + decelerating;
        if (accelerating < 0) {
            accelerating = 0;
            decelerating = ramps;
        } else if (decelerating < 0) {
            decelerating = 0;
            accelerating = ramps;
        }
    }
    return (std::sqrt(entrySpeed * entrySpeed + 2 * acceleration * accelerating) - entrySpeed +
            std::sqrt(exitSpeed * exitSpeed + 2 * acceleration * decelerating) - exitSpeed) /
               acceleration +
           (length - ramps) / maxSpeed;
}

std::pair<double, double> segmentMotionLimits(const vngeo::d2::Segment &segment, const MotionLimits &limits)
{
    const auto [speedX, speedY] = limits.maxVelocity;
    const auto [accelerationX, accelerationY] = limits.maxAcceleration;
    if (segment.type == vngeo::d2::Segment::Type::line) {
        const double inverse = 1 / segment.length;
        const double ux = std::abs((segment.to.x() - segment.from.x()) * inverse);
        const double uy = std::abs((segment.to.y() - segment.from.y()) * inverse);
        return {ux * accelerationX + uy * accelerationY, ux * speedX + uy * speedY};
    }
    const double acceleration = std::min(accelerationX, accelerationY);
    return {acceleration,
            std::min(arcSpeedFactor * std::sqrt(segment.radius * acceleration), std::min(speedX, speedY))};
}

double segmentsMotionTime(std::span<const vngeo::d2::Segment> segments, const MotionLimits &limits, double maxSpeed,
                          double maxAcceleration)
{
    const std::size_t n = segments.size();
    if (n == 0) {
        return 0;
    }
    // Each segment with its capped acceleration and speed, and the speed at every joint
    // (index 0 the start of the first segment, n the end of the last).
    struct Leg
    {
        double acceleration;
        double speed;
        double length;
    };
    std::vector<Leg> legs(n);
    std::vector<double> joints(n + 1, unplannedSpeed);
    const double cornerSpeed =
        std::min(arcSpeedFactor * std::sqrt(std::min(limits.maxAcceleration[0], limits.maxAcceleration[1])),
                 std::min(limits.maxVelocity[0], limits.maxVelocity[1]));
    const double cornerJoint = std::min(cornerSpeed, maxSpeed);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [acceleration, speed] = segmentMotionLimits(segments[i], limits);
        legs[i] = {std::min(acceleration, maxAcceleration), std::min(speed, maxSpeed), segments[i].length};
        if (i > 0) {
            joints[i] = isCorner(segments[i - 1], segments[i]) ? cornerJoint : maxSpeed;
        }
    }
    joints[0] = 0;
    joints[n] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Leg &leg = legs[i];
        joints[i + 1] = std::min({joints[i + 1], leg.speed, reachSpeed(joints[i], leg.acceleration, leg.length)});
    }
    for (std::size_t i = n; i-- > 0;) {
        const Leg &leg = legs[i];
        joints[i] = std::min({joints[i], leg.speed, reachSpeed(joints[i + 1], leg.acceleration, leg.length)});
    }
    double time = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Leg &leg = legs[i];
        time += moveTime(leg.length, joints[i], joints[i + 1], leg.acceleration, leg.speed);
    }
    return time;
}

double contourMotionTime(const vngeo::d2::Polygon &polygon, const MotionLimits &limits, double maxSpeed,
                         double maxAcceleration)
{
    return segmentsMotionTime(polygon.path, limits, maxSpeed, maxAcceleration);
}

} // namespace vncam::manufacturer::trumpf
