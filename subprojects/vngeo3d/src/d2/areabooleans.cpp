// Booleans of Areas, and the two operations built on them: the overlap of two Areas
// shifted across a directed line, and the split of an Area by a directed line.

#include "vngeo3d/d2/area.hpp"

#include "d2/areainternal.hpp"

#include "brepkit/brepkit.hpp"
#include "vnstd/vnexception.hpp"

#include <cmath>

namespace vngeo::d2 {

namespace {

// Combines Areas through the kit's boolean and builds an overlap and a split on top of it.
// booleanOperation settles operands without faces itself, hands the rest to the kit, leaves the
// result in its first argument and consumes the second. The overlap and the split work on copies
// moved into a frame where the directed line is the x axis and its left side has positive y. They
// run their booleans there and move the results back with outOf, so the Areas passed in stay
// unchanged.
bool hasNoFaces(const Area &area)
{
    return area.kitBrep()->faceCount() == 0;
}

struct LineFrame
{
    Vector2d u; // unit direction
    Vector2d n; // left normal

    // The points must differ, since the direction is divided by their distance. From (0, 0) to (0,
    // 2), u is (0, 1) and n is (-1, 0).
    LineFrame(Point2d from, Point2d to)
    {
        const Vector2d d = to - from;
        u = d / std::sqrt(squaredNorm(d));
        n = Vector2d(-u.y(), u.x());
    }

    // Into the line's frame, with the frame's origin at `at`: p goes to
    // (u.(p - at), n.(p - at)).
    [[nodiscard]] CoordinateSystem<double, 2> into(Point2d at) const
    {
        const Vector2d a = at - Point2d(0, 0);
        CoordinateSystem<double, 2> cs;
        cs.origin = Vector2d(-dot(u, a), -dot(n, a));
        // The first index is the row: u and n are the rows here and the columns in outOf, so with
        // the same point the two transforms undo each other.
        cs.unitaryMatrix(0, 0) = u.x();
        cs.unitaryMatrix(1, 0) = -u.y();
        cs.unitaryMatrix(0, 1) = u.y();
        cs.unitaryMatrix(1, 1) = u.x();
        return cs;
    }

    // Out of the line's frame with its origin at `from`.
    [[nodiscard]] CoordinateSystem<double, 2> outOf(Point2d from) const
    {
        CoordinateSystem<double, 2> cs;
        cs.origin = Vector2d(from.x(), from.y());
        cs.unitaryMatrix(0, 0) = u.x();
        cs.unitaryMatrix(1, 0) = u.y();
        cs.unitaryMatrix(0, 1) = n.x();
        cs.unitaryMatrix(1, 1) = n.y();
        return cs;
    }
};

Area transformedCopy(const Area &area, const CoordinateSystem<double, 2> &cs)
{
    Area copy(area);
    copy.transform(cs);
    return copy;
}

} // namespace

void booleanOperation(Area &first, Area &&second, BooleanOperationType operation, BooleanMethod method)
{
    const bool takesSecond =
        operation == BooleanOperationType::unite || operation == BooleanOperationType::symmetricDifference;
    // isEmpty comes first, so kitBrep is dereferenced only for an Area that it does not report
    // empty. Intersecting or subtracting from nothing leaves first as it is.
    if (first.isEmpty() || hasNoFaces(first)) {
        if (takesSecond) {
            first = std::move(second);
        }
        return;
    }
    if (second.isEmpty() || hasNoFaces(second)) {
        if (operation == BooleanOperationType::intersect) {
            first = Area();
        }
        return;
    }
    // The three methods share one path: the choice does not change the kit call.
    switch (method) {
    case BooleanMethod::brepBoolean:
    case BooleanMethod::merge:
    case BooleanMethod::mergeVariant:
        break;
    default:
        return;
    }
    brepkit::BooleanOperation kitOperation = brepkit::BooleanOperation::unite;
    switch (operation) {
    case BooleanOperationType::unite:
        kitOperation = brepkit::BooleanOperation::unite;
        break;
    case BooleanOperationType::intersect:
        kitOperation = brepkit::BooleanOperation::intersect;
        break;
    case BooleanOperationType::subtract:
        kitOperation = brepkit::BooleanOperation::subtract;
        break;
    case BooleanOperationType::symmetricDifference:
        kitOperation = brepkit::BooleanOperation::symmetricDifference;
        break;
    default:
        return;
    }
    auto result = brepkit::boolean(*first.kitBrep(), *second.kitBrep(), kitOperation);
    if (!result) {
        throw VNexception("Boolean operation failed: " + result.error().message);
    }
    // Assigned only once the result is known to be good, so the throw above comes before first is
    // replaced.
    first = Area(std::move(result).value());
    second = Area();
}

Area overlapInLineFrame(const Area &a, const Area &b, Point2d from, Point2d to, double d1, double d2)
{
    const LineFrame frame(from, to);
    // Each Area takes half the shift, in opposite directions. With d1 = 1 and d2 = 3, s is -2: b
    // moves 2 to the left, a 2 to the right.
    const double s = -(d1 + d2) / 2;
    // b's frame y decreased by s, a's increased by s.
    Area mappedB = transformedCopy(b, frame.into(from + frame.n * s));
    CoordinateSystem<double, 2> intoA = frame.into(from);
    intoA.origin = intoA.origin + Vector2d(0, s);
    Area overlap = transformedCopy(a, intoA);
    booleanOperation(overlap, std::move(mappedB), BooleanOperationType::intersect, BooleanMethod::merge);
    // The half shifts are not undone, so the overlap lies midway between the two Areas' own
    // positions.
    overlap.transform(frame.outOf(from));
    return overlap;
}

// Returns the part left of the line first, then the part right of it.
std::pair<Area, Area> splitArea(const Area &area, Point2d from, Point2d to)
{
    if (area.area() < 1e-4) {
        return {Area(), Area()};
    }
    const LineFrame frame(from, to);
    Area mapped = transformedCopy(area, frame.into(from));
    const Box<double, 2> box = mapped.tightBoundingBox();
    if (box.upper.y() < 0) {
        return {Area(), Area(area)};
    }
    if (box.lower.y() > 0) {
        return {Area(area), Area()};
    }
    // The half plane left of the line, covering the Area with a margin of 1.
    Box<double, 2> halfPlane;
    // With the margin, only the edge at y = 0 can cut. A box from (2, -3) to (6, 5) gives a half
    // plane from (1, 0) to (7, 6).
    halfPlane.lower = Point2d(box.lower.x() - 1, 0);
    halfPlane.upper = Point2d(box.upper.x() + 1, box.upper.y() + 1);
    Area left = createAreaFromBox(halfPlane);
    // The intersection overwrites left, so the subtraction needs its own copy of the half plane.
    Area cutter(left);
    booleanOperation(left, Area(mapped), BooleanOperationType::intersect, BooleanMethod::merge);
    booleanOperation(mapped, std::move(cutter), BooleanOperationType::subtract, BooleanMethod::merge);
    const CoordinateSystem<double, 2> back = frame.outOf(from);
    left.transform(back);
    mapped.transform(back);
    return {std::move(left), std::move(mapped)};
}

} // namespace vngeo::d2
