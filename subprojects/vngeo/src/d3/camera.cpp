#include "d3/camera.hpp"

#include "d3/assembly.hpp"

#include <cmath>

namespace vngeo::d3 {

namespace {

using V3 = Vector<double, 3>;
using M3 = Matrix<double, 3, 3>;

M3 product(const M3 &a, const M3 &b)
{
    M3 r;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            double s = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                s += a(i, k) * b(k, j);
            }
            r(i, j) = s;
        }
    }
    return r;
}

// The rotation about the (not normalised) axis a whose length is the sine of the
// angle, with the given one minus cosine: I + [a]x + (1 - cos) / |a|^2 [a]x^2.
M3 rodrigues(const V3 &a, double oneMinusCosine)
{
    M3 k;
    k(0, 1) = -a[2];
    k(0, 2) = a[1];
    k(1, 0) = a[2];
    k(1, 2) = -a[0];
    k(2, 0) = -a[1];
    k(2, 1) = a[0];
    const M3 k2 = product(k, k);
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

CoordinateSystem<double, 3> cameraCoordinateSystem(const Camera3 &camera)
{
    const V3 view = camera.center - camera.eye;
    const V3 d = view / norm(view);
    V3 u = camera.up - dot(camera.up, d) * d;
    if (squaredNorm(u) < 1e-4) {
        // Looking (nearly) straight down uses x as up, everything else z.
        const bool down = d[0] * d[0] + d[1] * d[1] + (d[2] + 1) * (d[2] + 1) < 1e-4;
        u = down ? V3(1 - d[0], 0.0, 0.0) : V3(0.0, 0.0, 1 - d[2]);
    }
    u = u / norm(u);

    // R1 turns d onto -z.
    M3 r1;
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
        for (std::size_t c = 0; c < 3; ++c) {
            r2(0, c) = -r2(0, c);
            r2(2, c) = -r2(2, c);
        }
    }
    CoordinateSystem<double, 3> result;
    result.unitaryMatrix = product(r2, r1);
    result.origin = -(result.unitaryMatrix * asVector(camera.eye));
    return result;
}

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
