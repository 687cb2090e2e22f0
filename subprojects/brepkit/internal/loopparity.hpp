#pragma once

// Which side of a closed loop of lines and arcs in z = 0 a point is on, decided exactly
// from the curves by the parity of a ray's crossings, for points that lie clearly away
// from the loop. Near the loop (within the margin), where both the ray along +x and the
// one along -x run close to a vertex or touch an arc, or for loops with other curves, it
// gives no answer, and callers ask
// Open CASCADE's classifier, which answers the same wherever this one answers.
//
// The edges are kept in horizontal bands, so that a point meets only the edges of its
// band: the cost of a point grows with the edges near its height, not with the loop.

#include <TopoDS_Wire.hxx>

#include <cstdint>
#include <optional>
#include <vector>

namespace brepkit::Internal {

class LoopParity
{
public:
    // Absent when an edge of the wire is no line or circle in z = 0 without a location.
    // The margin grows to `toleranceFactor` times the largest tolerance of the wire's
    // edges and vertices (their curves' ends lie within those tolerances of each other,
    // so a factor of 2 is the least that keeps the ray's counts consistent).
    static std::optional<LoopParity> of(const TopoDS_Wire &wire, double margin, double toleranceFactor = 100);

    // Inside (true) or outside (false) the loop; absent when undecided.
    [[nodiscard]] std::optional<bool> inside(double x, double y) const;

private:
    struct Piece
    {
        bool arc = false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the ends (a line's, or an arc's)
        double cx = 0, cy = 0, r = 0;          // an arc's circle
        double first = 0, span = 0;            // an arc's angles, counter-clockwise from +x
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0; // a box holding the piece
    };

    [[nodiscard]] int band(double y) const;
    // The parity of the crossings of the ray from the point along +x (direction 1) or
    // -x (-1); absent when undecided.
    [[nodiscard]] std::optional<bool> rayParity(double px, double py, double direction) const;
    // For a point farther than the margin from every piece whose horizontal rays both
    // pass near an end or touch a circle: the parity along slanted rays, over all pieces;
    // absent for a point near the loop, or where no ray tried passes clear.
    [[nodiscard]] std::optional<bool> slantedParity(double px, double py) const;

    std::vector<Piece> pieces;
    // Each piece is listed in the bands of its heights widened by the margin.
    std::vector<std::vector<std::uint32_t>> bands;
    double margin = 0;
    double y0 = 0, scale = 0;
};

} // namespace brepkit::Internal
