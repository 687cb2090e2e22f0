#include "tubefixtures.hpp"

#include <brepkit.hpp>

#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace tubetest {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double loopTolerance = 1e-7;

template <typename T>
T valueOf(brepkit::Result<T> r, const char *what)
{
    if (!r) {
        throw std::runtime_error(std::string(what) + ": " + r.error().message);
    }
    return std::move(r).value();
}

// The circle of radius r about the z axis as `pieces` arcs, or its part from a0 to a1.
void addArcs(std::vector<brepkit::Curve> &curves, double r, int pieces, double a0 = 0, double a1 = 2 * pi)
{
    const double step = (a1 - a0) / pieces;
    for (int i = 0; i < pieces; ++i) {
        curves.push_back(valueOf(brepkit::Curve::arc({}, r, a0 + i * step, a0 + (i + 1) * step), "arc"));
    }
}

brepkit::Solid swept(std::vector<brepkit::Curve> curves, double L)
{
    const auto loops = valueOf(brepkit::findPlanarLoops(std::move(curves), loopTolerance), "loops");
    const auto faces = valueOf(brepkit::buildPlanarFaces(loops, loopTolerance), "faces");
    return valueOf(brepkit::extrude(faces, {0, 0, L}), "extrude");
}

} // namespace

brepkit::Solid tube(double R, double r, double L, int pieces)
{
    std::vector<brepkit::Curve> curves;
    addArcs(curves, R, pieces);
    addArcs(curves, r, pieces);
    return swept(std::move(curves), L);
}

brepkit::Solid halfPipe(double R, double r, double L)
{
    std::vector<brepkit::Curve> curves;
    addArcs(curves, R, 1, 0, pi);
    addArcs(curves, r, 1, 0, pi);
    curves.push_back(valueOf(brepkit::Curve::line({r, 0, 0}, {R, 0, 0}), "cut"));
    curves.push_back(valueOf(brepkit::Curve::line({-R, 0, 0}, {-r, 0, 0}), "cut"));
    return swept(std::move(curves), L);
}

brepkit::Solid bar(double R, double L)
{
    std::vector<brepkit::Curve> curves;
    addArcs(curves, R, 2);
    return swept(std::move(curves), L);
}

} // namespace tubetest
