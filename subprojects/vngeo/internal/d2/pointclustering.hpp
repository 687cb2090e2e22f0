#pragma once

// Tools for turning loose segments into closed loops: snapping ends that almost meet,
// and ordering the segments that leave one junction.

#include "vngeo/d2/path.hpp"

#include <vector>

namespace vngeo::d2 {

// Every point replaced by the mean of its cluster: a point joins the first cluster
// that has a member nearer than `distance`, then clusters whose boxes (grown by the
// distance) overlap are merged in one forward pass.
[[nodiscard]] std::vector<Point2d> clusterPoints(const std::vector<Point2d> &points, double distance);

// Orders the segments that leave the junction at reference.from by the angle they
// turn clockwise from the reference's start direction; true when a comes first.
// Candidates that end at the junction are compared reversed.
struct compareOutgoingDirections
{
    Segment reference;
    double tolerance = usualTolerance;

    [[nodiscard]] bool operator()(const Segment &a, const Segment &b) const;
    // The segment of each path that touches the junction exactly (its first if it starts
    // there, else its last if it ends there); false when a path does not touch it.
    [[nodiscard]] bool operator()(const Path &a, const Path &b) const;
};

// For two segments that leave one point with the same tangent: whether second lies
// clockwise of first just after the start.
[[nodiscard]] bool precedesClockwise(const Segment &first, const Segment &second);

} // namespace vngeo::d2
