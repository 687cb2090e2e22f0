#pragma once

// Measures of one part (areas, volumes, centroids) summed about a local origin, a point of
// the part itself. Header-only on standard headers, so that the geometry kit layer uses it
// as well.
//
// The shoelace sum of a ring and the divergence sum of a closed mesh add products of
// coordinates. About the world's origin, the terms of a part of size s at a distance D are
// of size D·s and cancel down to a measure of size s²; each keeps its rounding of a unit in
// the last place of D·s, and their sum, of either sign, outweighs the measure's own last
// places by D / s: at 5e7 mm a panel's area is off in its fifth digit, the volume of a small
// solid may come out with either sign. About a point of the part the terms are of the
// part's own size, and the measure keeps its digits wherever within reach the part lies.
// The differences to that point are exact where both coordinates lie within a factor of
// two of each other (Sterbenz's lemma: every coordinate of a part far from the axes), and
// else within the last place of the coordinates, which is all that they hold.

#include <utility>

namespace vnmeasure {

// A point of the plane about which the sums of one part are taken.
struct Origin2
{
    double x = 0;
    double y = 0;

    // Twice the signed area of the triangle of this point, a and b: the shoelace term of
    // the chord from a to b, positive where it runs counter-clockwise about this point.
    [[nodiscard]] constexpr double chord(double ax, double ay, double bx, double by) const
    {
        return (ax - x) * (by - y) - (ay - y) * (bx - x);
    }

    // The cross product of the vector from this point to p with the vector (vx, vy): the
    // share of a point p (an arc's centre) in the shoelace terms of a run of chords that
    // move by (vx, vy) in all, such as the chords of an arc about p.
    [[nodiscard]] constexpr double displacement(double px, double py, double vx, double vy) const
    {
        return (px - x) * vy - (py - y) * vx;
    }
};

// The sums of closed rings chord by chord about an origin: twice their signed area and
// their first moments, from which the centroid comes back in the world's coordinates.
class RingSums
{
public:
    constexpr explicit RingSums(Origin2 origin)
        : origin(origin)
    {
    }

    // Adds the chord from a to b.
    constexpr void add(double ax, double ay, double bx, double by)
    {
        const double px = ax - origin.x;
        const double py = ay - origin.y;
        const double qx = bx - origin.x;
        const double qy = by - origin.y;
        const double c = px * qy - qx * py;
        twice += c;
        momentX += (px + qx) * c;
        momentY += (py + qy) * c;
    }

    // Twice the signed area of the rings added, positive counter-clockwise.
    [[nodiscard]] constexpr double twiceArea() const { return twice; }

    // The centroid for a factor 1 / (6 A), A the signed area: the moments scaled by it,
    // moved back from the origin.
    [[nodiscard]] constexpr std::pair<double, double> centroid(double factor) const
    {
        return {origin.x + factor * momentX, origin.y + factor * momentY};
    }

private:
    Origin2 origin;
    double twice = 0;
    double momentX = 0;
    double momentY = 0;
};

// A point of space, as the volume terms take their corners.
struct Xyz
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// A point of space about which the sums of one solid are taken.
struct Origin3
{
    Xyz at;

    // Eighteen times the signed volume of the tetrahedron of this point and the triangle
    // a, b, c, as (a + b + c)·((b - a) × (c - a)) with the corners taken about this point:
    // the term of a closed mesh's volume, positive where the triangle turns
    // counter-clockwise seen from outside (its normal by the right hand pointing away from
    // this point).
    [[nodiscard]] constexpr double tetrahedron(Xyz a, Xyz b, Xyz c) const
    {
        a = {a.x - at.x, a.y - at.y, a.z - at.z};
        b = {b.x - at.x, b.y - at.y, b.z - at.z};
        c = {c.x - at.x, c.y - at.y, c.z - at.z};
        const Xyz u{b.x - a.x, b.y - a.y, b.z - a.z};
        const Xyz v{c.x - a.x, c.y - a.y, c.z - a.z};
        return (a.x + b.x + c.x) * (u.y * v.z - u.z * v.y) + (a.y + b.y + c.y) * (u.z * v.x - u.x * v.z) +
               (a.z + b.z + c.z) * (u.x * v.y - u.y * v.x);
    }
};

} // namespace vnmeasure
