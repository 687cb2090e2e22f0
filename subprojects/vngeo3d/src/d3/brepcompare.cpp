/*
 * Compares solids, faces and edges of the kit in two strengths. The identical checks walk two
 * solids by index and want the same values at the same index, so renumbering alone can make solids
 * differ. The tolerance checks accept vertices, edge uses and faces in any order and pair them
 * through matchUnordered. Either solid comparison starts with the kit's structure check, because
 * the loops after it use the first solid's counts to index the second. An edge, face or surface
 * sample that the kit cannot deliver makes the result false.
 */
#include "d3/brepcompare.hpp"

#include "brepkit/kitqueries.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vngeo::d3 {

namespace {

double squaredDistance(const brepkit::Point3 &a, const brepkit::Point3 &b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Compares squares to save the root. The bound is strict: with tolerance 0 even equal points are
// not close, and a NaN coordinate is close to nothing.
bool closer(const brepkit::Point3 &a, const brepkit::Point3 &b, double tolerance)
{
    return squaredDistance(a, b) < tolerance * tolerance;
}

// Duplicates have to occur equally often on both sides: {p, p, q} does not match {p, q, q}. The
// search is quadratic in the worst case, so an expensive match function is felt here.
template <typename T, typename Match>
bool matchUnordered(const std::vector<T> &a, const std::vector<T> &b, Match match)
{
    return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin(), b.end(), match);
}

std::vector<brepkit::Point3> vertices(const brepkit::Solid &s)
{
    std::vector<brepkit::Point3> points;
    points.reserve(s.vertexCount());
    for (std::uint32_t v = 0; v < s.vertexCount(); ++v) {
        const auto p = s.vertexPoint(v);
        // A vertex without a readable point still gets an entry, which keeps index v in the list
        // equal to vertex v of the solid.
        points.push_back(p ? p.value() : brepkit::Point3{1.23456e-61, 1.23456e-61, 1.23456e-61});
    }
    return points;
}

} // namespace

bool areKitEdgesIdentical(const brepkit::Edge &a, const brepkit::Edge &b)
{
    return brepkit::identical(a, b);
}

bool areKitFacesIdentical(const brepkit::Face &a, const brepkit::Face &b)
{
    return brepkit::identical(a, b);
}

bool areKitBrepsIdentical(const brepkit::Solid &a, const brepkit::Solid &b)
{
    if (!brepkit::sameStructure(a, b)) {
        return false;
    }
    const auto pa = vertices(a);
    const auto pb = vertices(b);
    for (std::size_t v = 0; v < pa.size(); ++v) {
        if (!brepkit::exactlyEqualPoints(pa[v], pb[v])) {
            return false;
        }
    }
    for (std::uint32_t e = 0; e < a.edgeCount(); ++e) {
        const auto ea = a.edge(e);
        const auto eb = b.edge(e);
        if (!ea || !eb || !brepkit::identical(ea.value(), eb.value())) {
            return false;
        }
    }
    for (std::uint32_t f = 0; f < a.faceCount(); ++f) {
        const auto fa = a.face(f);
        const auto fb = b.face(f);
        if (!fa || !fb || !brepkit::identical(fa.value(), fb.value())) {
            return false;
        }
    }
    return true;
}

bool edgeUsesMatch(const brepkit::EdgeUse &a, const brepkit::EdgeUse &b, double tolerance)
{
    return brepkit::edgeUsesEqual(a, b, tolerance);
}

// Compares the parameter boxes first, then surface points on a grid over their overlap, then the
// edge uses in any order. The box holds low u, low v, high u, high v. An overlap without area
// yields no samples, and the boxes and edge uses decide alone.
bool facesMatch(const brepkit::Face &a, const brepkit::Face &b, double tolerance)
{
    const double t2 = tolerance * tolerance;
    const auto ba = brepkit::parameterBox(a);
    const auto bb = brepkit::parameterBox(b);
    const auto cornersCloser = [&](int u, int v) {
        const double du = ba[u] - bb[u];
        const double dv = ba[v] - bb[v];
        return du * du + dv * dv < t2;
    };
    if (!cornersCloser(0, 1) || !cornersCloser(2, 3)) {
        return false;
    }
    const double uLow = std::max(ba[0], bb[0]);
    const double vLow = std::max(ba[1], bb[1]);
    const double uHigh = std::min(ba[2], bb[2]);
    const double vHigh = std::min(ba[3], bb[3]);
    if (uHigh > uLow && vHigh > vLow) {
        const double area = (uHigh - uLow) * (vHigh - vLow);
        // Limits the grid to roughly 1024 samples for a squarish box. A 2 by 2 overlap with
        // tolerance 0.01 gives 4 / 0.0001 = 40000, so the step is sqrt(4 / 1024) = 0.0625, or 32
        // samples each way. A 0.1 by 0.1 overlap gives 100 and steps by the tolerance itself.
        const double step = area / t2 > 1024 ? std::sqrt(area / 1024) : std::abs(tolerance);
        // A step of zero or NaN would keep the loops below from advancing properly.
        if (!(step > 0) || !std::isfinite(step)) {
            return false;
        }
        for (double u = uLow; u < uHigh; u += step) {
            for (double v = vLow; v < vHigh; v += step) {
                const auto pa = brepkit::surfacePoint(a, u, v);
                const auto pb = brepkit::surfacePoint(b, u, v);
                if (!pa || !pb || !closer(pa.value(), pb.value(), tolerance)) {
                    return false;
                }
            }
        }
    }
    const auto usesA = a.edgeUses();
    const auto usesB = b.edgeUses();
    if (!usesA || !usesB) {
        return false;
    }
    return matchUnordered(usesA.value(), usesB.value(),
                          [&](const brepkit::EdgeUse &x, const brepkit::EdgeUse &y) { return edgeUsesMatch(x, y, tolerance); });
}

bool areKitBrepsEqual(const brepkit::Solid &a, const brepkit::Solid &b, double tolerance)
{
    if (!brepkit::sameStructure(a, b)) {
        return false;
    }
    if (!matchUnordered(vertices(a), vertices(b),
                        [&](const brepkit::Point3 &x, const brepkit::Point3 &y) { return closer(x, y, tolerance); })) {
        return false;
    }
    const auto usesA = brepkit::allEdgeUses(a);
    const auto usesB = brepkit::allEdgeUses(b);
    if (!usesA || !usesB ||
        !matchUnordered(usesA.value(), usesB.value(),
                        [&](const brepkit::EdgeUse &x, const brepkit::EdgeUse &y) { return edgeUsesMatch(x, y, tolerance); })) {
        return false;
    }
    // Faces are gathered first because face f of one solid may correspond to another index in the
    // other. They are compared last, as each tried pair may sample two surfaces.
    std::vector<brepkit::Face> facesA;
    std::vector<brepkit::Face> facesB;
    for (std::uint32_t f = 0; f < a.faceCount(); ++f) {
        auto fa = a.face(f);
        auto fb = b.face(f);
        if (!fa || !fb) {
            return false;
        }
        facesA.push_back(std::move(fa).value());
        facesB.push_back(std::move(fb).value());
    }
    return matchUnordered(facesA, facesB,
                          [&](const brepkit::Face &x, const brepkit::Face &y) { return facesMatch(x, y, tolerance); });
}

} // namespace vngeo::d3
