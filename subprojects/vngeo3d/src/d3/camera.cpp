/*
 * Builds coordinate frames for viewing an assembly. One path turns a camera's eye, centre and up
 * vector into a transform that puts the eye at the origin, looking along -z with +y up. The other
 * picks a frame from the proportions of a node's bounding box and tilts it into a default view,
 * with an isometric frame when there is no usable box. Node positions reach world coordinates by
 * climbing the parent chain.
 */
#include "vngeo3d/d3/camera.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <cmath>

namespace vngeo::d3 {

namespace {

using V3 = Vector<double, 3>;
using M3 = Matrix<double, 3, 3>;

// The rotation about the (not normalised) axis a whose length is the sine of the
// angle, with the given one minus cosine: I + [a]x + (1 - cos) / |a|^2 [a]x^2.
M3 rodrigues(const V3 &a, double oneMinusCosine)
{
    // Only off-diagonal entries are written, so a default matrix has to start as zero. For a = (0,
    // 0, 1) and oneMinusCosine = 1 the result is a quarter turn about z, taking x to y.
    M3 k;
    k(0, 1) = -a[2];
    k(0, 2) = a[1];
    k(1, 0) = a[2];
    k(1, 2) = -a[0];
    k(2, 0) = -a[1];
    k(2, 1) = a[0];
    const M3 k2 = k * k;
    // Divides by the squared axis length, so callers handle a vanishing axis themselves.
    const double f = oneMinusCosine / squaredNorm(a);
    M3 r = M3::identity();
    for (std::size_t i = 0; i < 9; ++i) {
        r.entries[i] += k.entries[i] + f * k2.entries[i];
    }
    return r;
}

M3 diagonal(double a, double b, double c)
{
    M3 m;
    m(0, 0) = a;
    m(1, 1) = b;
    m(2, 2) = c;
    return m;
}

} // namespace

// Eye and centre must differ, since the view vector is divided by its length.
CoordinateSystem<double, 3> cameraCoordinateSystem(const Camera3 &camera)
{
    const V3 view = camera.center - camera.eye;
    const V3 d = view / norm(view);
    V3 u = camera.up - dot(camera.up, d) * d;
    // What is left of up across the view is shorter than 0.01. For a unit up vector that means
    // within about 0.6 degrees of the view line, too little to fix a direction.
    if (squaredNorm(u) < 1e-4) {
        // Looking (nearly) straight down uses x as up, everything else z.
        const bool down = d[0] * d[0] + d[1] * d[1] + (d[2] + 1) * (d[2] + 1) < 1e-4;
        u = down ? V3(1 - d[0], 0.0, 0.0) : V3(0.0, 0.0, 1 - d[2]);
    }
    u = u / norm(u);

    // R1 turns d onto -z.
    M3 r1;
    // Along z the rotation axis vanishes: -z needs no turn and +z gets a half turn about x.
    // Otherwise the axis is d cross -z; d = (1, 0, 0) gives axis (0, 1, 0) and a quarter turn.
    if (d[0] * d[0] + d[1] * d[1] < 1e-16) {
        r1 = d[2] < 0 ? M3::identity() : diagonal(1, -1, -1);
    } else {
        r1 = rodrigues(V3(-d[1], d[0], 0.0), 1 + d[2]);
    }
    // R2 turns the up vector, seen after R1, onto +y.
    const V3 u1 = r1 * u;
    M3 r2;
    if (u1[0] * u1[0] + u1[2] * u1[2] < 1e-16) {
        r2 = u1[1] > 0 ? M3::identity() : diagonal(-1, -1, 1);
    } else {
        r2 = rodrigues(V3(-u1[2], 0.0, u1[0]), 1 - u1[1]);
    }
    // R2 must not turn the viewing axis over.
    if (r2(2, 2) < 0) {
        // Negating these two rows together is a half turn about y, so the matrix stays a rotation
        // and up stays on +y.
        for (std::size_t c = 0; c < 3; ++c) {
            r2(0, c) = -r2(0, c);
            r2(2, c) = -r2(2, c);
        }
    }
    CoordinateSystem<double, 3> result;
    result.unitaryMatrix = r2 * r1;
    // Chosen so that the rotated eye plus this origin is zero.
    result.origin = -(result.unitaryMatrix * asVector(camera.eye));
    return result;
}

namespace {

M3 columns(const V3 &a, const V3 &b, const V3 &c)
{
    M3 m;
    for (std::size_t i = 0; i < 3; ++i) {
        m(i, 0) = a[i];
        m(i, 1) = b[i];
        m(i, 2) = c[i];
    }
    return m;
}

CoordinateSystem<double, 3> isometricFrame()
{
    const double r3 = std::sqrt(3.0);
    const double r6 = std::sqrt(6.0);
    const double r2 = std::sqrt(2.0);
    return {V3(0.0, 0.0, 0.0), columns(V3(1 / r3, 1 / r3, 1 / r3), V3(-1 / r6, -1 / r6, 2 / r6), V3(1 / r2, -1 / r2, 0.0))};
}

} // namespace

CoordinateSystem<double, 3> boundingBoxCoordinateSystem(const std::shared_ptr<const Assembly> &node)
{
    if (!node) {
        return isometricFrame();
    }
    const Box<double, 3> box = boundingBox3d(*node);
    const V3 extent = box.upper - box.lower;
    for (std::size_t i = 0; i < 3; ++i) {
        // Also refuses an empty box (negative extent) and a NaN.
        if (!(extent[i] >= 1e-6)) {
            return isometricFrame();
        }
    }
    const double dx = extent[0];
    const double dy = extent[1];
    const double dz = extent[2];
    const double xy = dx * dy;
    const double xz = dx * dz;
    const double yz = dy * dz;
    M3 axes;
    // The first column is the axis across the largest side of the box, and the signs keep the
    // columns right-handed. Extents 4, 2, 1 make xy largest with dx > dy, giving z, y, -x. Ties go
    // to xy first, so a cube gives z, x, y.
    if (xy >= xz && xy >= yz) {
        axes = dx > dy ? columns(V3(0.0, 0.0, 1.0), V3(0.0, 1.0, 0.0), V3(-1.0, 0.0, 0.0))
                       : columns(V3(0.0, 0.0, 1.0), V3(1.0, 0.0, 0.0), V3(0.0, 1.0, 0.0));
    } else if (xz >= xy && xz >= yz) {
        axes = dx > dz ? columns(V3(0.0, 1.0, 0.0), V3(0.0, 0.0, 1.0), V3(1.0, 0.0, 0.0))
                       : columns(V3(0.0, 1.0, 0.0), V3(1.0, 0.0, 0.0), V3(0.0, 0.0, -1.0));
    } else {
        axes = dy > dz ? columns(V3(1.0, 0.0, 0.0), V3(0.0, 1.0, 0.0), V3(0.0, 0.0, 1.0))
                       : columns(V3(1.0, 0.0, 0.0), V3(0.0, 0.0, 1.0), V3(0.0, -1.0, 0.0));
    }
    const Point<double, 3> centre = toWorldCoordinates(midpoint(box.lower, box.upper), node.get());
    return {asVector(centre), axes};
}

CoordinateSystem<double, 3> computeDefaultCamera(const std::shared_ptr<const Assembly> &node)
{
    const CoordinateSystem<double, 3> frame = boundingBoxCoordinateSystem(node);
    const M3 &m = frame.unitaryMatrix;
    const V3 a(m(0, 0), m(1, 0), m(2, 0));
    const V3 b(m(0, 1), m(1, 1), m(2, 1));
    const V3 c(m(0, 2), m(1, 2), m(2, 2));
    const double s = std::sqrt(2.0) / 2;
    // e and u are unit length and perpendicular because a, b and c are: the squares sum to 1/2 +
    // 1/4 + 1/4, and their product is 1/2 - 1/2. Axes z, x, y give e = (-0.5, 0.5, 0.707).
    const V3 e = s * a + (c - b) / 2.0;
    const V3 u = s * a + (b - c) / 2.0;
    return {frame.origin, columns(e, u, cross(e, u))};
}

// Applies the node's own system, then each ancestor's up to and including the root. A null node
// leaves the point unchanged.
Point<double, 3> toWorldCoordinates(const Point<double, 3> &point, const Assembly *node)
{
    if (!node) {
        return point;
    }
    const Point<double, 3> q = mapToParent(node->coordinateSystem(), point);
    if (const auto parent = node->parent()) {
        return toWorldCoordinates(q, parent.get());
    }
    return q;
}

} // namespace vngeo::d3
