#pragma once

// Repair of discretised contours that cross themselves: repeated points and spike tips
// are removed, the edges are split at their crossings, the pieces are taken apart into
// closed cycles that meet without crossing, and the cycle of largest counter-clockwise
// area is kept. Every edge keeps the origin of the edge it was cut from. Points within
// a squared distance of 1e-8 count as one.

#include "vngeo/d2/discretecontour.hpp"

#include <vector>

namespace vngeo::d2 {

// One edge of a contour with its origin.
struct DiscreteEdge
{
    Point2d start;
    Point2d end;
    EdgeOrigin origin;

    friend bool operator==(const DiscreteEdge &, const DiscreteEdge &) = default;
};

// A simple contour for a counter-clockwise contour that crosses itself: the cleaned
// contour when that is simple (the empty contour when it collapses), else its cycle of
// largest positive area; the argument unchanged when no cycle encloses positive area.
[[nodiscard]] DiscreteContour repairContour(const DiscreteContour &contour);

// The contour without repeated points and spike tips (where the path turns back within
// about 1e-4 radians); each removed point takes the origin of its edge along. A contour
// that shrinks below three points ends empty.
[[nodiscard]] DiscreteContour removeDegenerateVertices(const DiscreteContour &contour);

// The edges of the contour split against each other until no two of them meet other than
// at a shared end point. Edges that overlap along one line are split at the end points of
// the other that lie on them.
[[nodiscard]] std::vector<DiscreteEdge> splitAtCrossings(const DiscreteContour &contour);

} // namespace vngeo::d2
