#pragma once

// Planar regions bounded by straight segments only, as plain point rings, and their
// booleans. Drawings, spline approximations and nesting outlines are such regions; for
// them a boolean needs no curve geometry at all, and Open CASCADE's topology is built only
// when someone asks for it.
//
// Conventions: every ring is closed implicitly (its last point joins its first), has at
// least three points and no two consecutive points alike. A face is its outer ring
// (counter-clockwise seen from +z) followed by its holes (clockwise), so the region lies
// on the left of every ring. The faces of a region are disjoint; rings of one region may
// meet at single points but neither cross nor overlap.

#include <cstdint>
#include <optional>
#include <vector>

namespace brepkit {
enum class BooleanOperation;
}

namespace brepkit::Internal {

struct PlainPoint
{
    double x = 0;
    double y = 0;
    friend bool operator==(const PlainPoint &, const PlainPoint &) = default;
};

struct PlainRegion
{
    std::vector<PlainPoint> points;     // the rings one after the other
    std::vector<std::uint32_t> ringEnds; // one past each ring's last point in `points`
    std::vector<std::uint32_t> faceEnds; // one past each face's last ring in `ringEnds`
    // The largest tolerance of the vertices and edges that the points come from: nearer
    // than that, two of them may count as one.
    double tolerance = 0;

    [[nodiscard]] std::size_t faceCount() const { return faceEnds.size(); }
    [[nodiscard]] std::size_t ringCount() const { return ringEnds.size(); }
    [[nodiscard]] std::uint32_t ringBegin(std::size_t ring) const { return ring == 0 ? 0 : ringEnds[ring - 1]; }
    [[nodiscard]] std::uint32_t faceBegin(std::size_t face) const { return face == 0 ? 0 : faceEnds[face - 1]; }
};

// The boolean of two plain regions, exact in its decisions: every orientation test
// that the result depends on is evaluated without rounding error, crossing points are
// the only new (rounded) coordinates, and every crossing is passed by exactly one result
// loop (two for the symmetric difference), so the result's loops always close.
//
// Absent where the operands meet other than at proper crossings, that is where a vertex
// of one lies on the other's boundary or nearer to it than `nearDistance`: there the
// tolerant general boolean decides what touches. Consecutive segments on one line (unit
// directions within 1e-12) become one where no other ring passes their common point.
[[nodiscard]] std::optional<PlainRegion> plainBoolean(const PlainRegion &a, const PlainRegion &b,
                                                      BooleanOperation operation, double nearDistance);

} // namespace brepkit::Internal
