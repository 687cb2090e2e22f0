#pragma once

#include <TopoDS_Shape.hxx>

#include <cstddef>

namespace brepkit::Internal {

// Faces with more wires than this are checked with the wire classification below.
constexpr std::size_t manyWires = 32;

// Open CASCADE's validity check with its geometric controls (BRepCheck_Analyzer), the
// shapes checked in parallel. Its wire classification tests every wire of a face against
// every other one, which makes a plate with thousands of holes cost the square of its
// holes; faces with more than `wireLimit` wires are classified instead with a point of
// each wire tested only against the wires whose box holds it (a point outside a wire's
// box is outside it). The verdict is the analyzer's.
bool validShape(const TopoDS_Shape &shape, std::size_t wireLimit = manyWires);

} // namespace brepkit::Internal

namespace brepkit::Internal {

// Where the pieces of a shape lie farthest apart where they should meet. Closing a gap, the
// kit widens the tolerance of an edge to the distance between its curve and its faces, and
// that of a vertex to its distance from the ends of its edges: the widest such tolerance,
// and its edge or vertex (null for a shape without edges).
struct ShapeGap
{
    double width = 0;
    TopoDS_Shape where;
};
[[nodiscard]] ShapeGap widestGap(const TopoDS_Shape &shape);

} // namespace brepkit::Internal
