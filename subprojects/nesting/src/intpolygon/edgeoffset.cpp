#include "intpolygon/minkowski.hpp"

#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/polygonsets.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace vngeo::d2 {

using namespace Internal;

namespace {

namespace bg = boost::geometry;
using HullPoint = bg::model::d2::point_xy<std::int64_t>;

std::int32_t distanceOf(const std::vector<std::int32_t> &distances, std::size_t i)
{
    return i < distances.size() ? distances[i] : 0;
}

// The rectangle around edge (p0, p1) that reaches |g| beyond both ends and to both sides,
// counter-clockwise; empty for an edge without a positive distance or without length.
IntegerRing edgeBand(const std::int32_t &z, const IntPoint &p0, const IntPoint &p1, std::int32_t d)
{
    if (d <= 0 || p0 == p1) {
        return {};
    }
    const std::int64_t dx = std::int64_t(p1.x) - p0.x;
    const std::int64_t dy = std::int64_t(p1.y) - p0.y;
    const double squaredLength = static_cast<double>(dx * dx + dy * dy);
    const double s = std::sqrt(squaredLength / (static_cast<double>(d) * static_cast<double>(d)));
    std::int64_t gx = static_cast<std::int64_t>(static_cast<double>(dx) / s);
    std::int64_t gy = static_cast<std::int64_t>(static_cast<double>(dy) / s);
    if (gx == z && gy == z) {
        // A direction too short for the distance: the larger component becomes about 1.
        const auto quotient = [&](std::int64_t c) {
            return c == 0 ? std::numeric_limits<std::int64_t>::max()
                          : static_cast<std::int64_t>(squaredLength / static_cast<double>(c * c));
        };
        const std::int64_t m = std::max<std::int64_t>(1, std::min(quotient(dx), quotient(dy)));
        const double s2 = std::sqrt(squaredLength / static_cast<double>(m));
        gx = static_cast<std::int64_t>(static_cast<double>(dx) / s2);
        gy = static_cast<std::int64_t>(static_cast<double>(dy) / s2);
    }
    // Left normal (-gy, gx), right normal (gy, -gx).
    return {translatedPoint(p0, -gx - gy, -gy + gx), translatedPoint(p0, -gx + gy, -gy - gx),
            translatedPoint(p1, gx + gy, gy - gx), translatedPoint(p1, gx - gy, gy + gx)};
}

// The region right of the line a -> b, reaching at least `reach` beyond both ends and to
// the right. The edge vector is reduced to its smallest integer step first, so that the
// corners stay small while the base line stays exact.
IntegerRing trimmingHalfPlane(const IntPoint &a, const IntPoint &b, std::int64_t reach)
{
    const IntVector v = b - a;
    if (v.x == 0 && v.y == 0) {
        return {};
    }
    const std::int64_t g = std::gcd(v.x, v.y);
    const IntVector u{v.x / g, v.y / g};
    const double unitLength = std::sqrt(static_cast<double>(squaredLength(u)));
    const auto k = static_cast<std::int64_t>(std::ceil(static_cast<double>(reach) / unitLength));
    const IntVector along{k * u.x, k * u.y};
    const IntVector right{k * u.y, -k * u.x};
    return {translatedPoint(a, -along.x, -along.y), translatedPoint(a, right.x - along.x, right.y - along.y),
            translatedPoint(b, along.x + right.x, along.y + right.y), translatedPoint(b, along.x, along.y)};
}

// No point of the band lies strictly right of the half-plane's base line: subtracting the
// half-plane would leave the band as it is.
bool isLeftOfBase(const IntegerRing &band, const IntegerRing &halfPlane)
{
    const IntPoint &a = halfPlane[0];
    const IntPoint &b = halfPlane[3];
    const IntVector v = b - a;
    return std::all_of(band.begin(), band.end(), [&](const IntPoint &p) { return cross(v, p - a) >= 0; });
}

IntegerRing convexHullOf(const std::vector<IntegerPolygon> &pieces)
{
    bg::model::multi_point<HullPoint> points;
    for (const IntegerPolygon &piece : pieces) {
        for (const IntPoint &p : piece.outer) {
            points.emplace_back(p.x, p.y);
        }
    }
    bg::model::ring<HullPoint, false, false> hull;
    bg::convex_hull(points, hull);
    IntegerRing result;
    result.reserve(hull.size());
    for (const HullPoint &p : hull) {
        result.push_back({saturatedInt32(p.x()), saturatedInt32(p.y())});
    }
    if (result.size() > 1 && result.front() == result.back()) {
        result.pop_back();
    }
    if (ringOrientation(result) < 0) {
        std::reverse(result.begin(), result.end());
    }
    return result;
}

} // namespace

PolygonSet offsetRingEdges(const std::int32_t &z, const IntegerRing &ring, const std::vector<std::int32_t> &distances,
                           bool subtract)
{
    const std::size_t n = ring.size();
    std::vector<IntegerRing> bands(n);
    std::int64_t largestDistance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [p0, p1] = ringEdge(ring, static_cast<std::uint32_t>(i));
        const std::int32_t d = distanceOf(distances, i);
        bands[i] = edgeBand(z, p0, p1, d);
        if (!bands[i].empty()) {
            largestDistance = std::max<std::int64_t>(largestDistance, d);
        }
    }

    // Generous reach: the half-planes must cover every band, and every band lies within
    // twice the largest distance of the ring's box.
    const IntBox box = ringBoundingBox(ring);
    const std::int64_t reach = n == 0 ? 0 : 2 * (box.width() + box.height()) + 8 * largestDistance + 2;

    // Every edge trims the bands of the edges that stay on or left of its line, walking
    // forward and then backward from it until an edge end point lies strictly right.
    std::vector<std::vector<IntegerRing>> trims(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [p0, p1] = ringEdge(ring, static_cast<std::uint32_t>(i));
        const IntegerRing halfPlane = bands[i].empty() ? trimmingHalfPlane(p0, p1, reach)
                                                       : trimmingHalfPlane(bands[i][1], bands[i][2], reach);
        if (halfPlane.empty()) {
            continue;
        }
        const IntVector direction = p1 - p0;
        // A copy: clang 14 does not let a lambda capture a structured binding.
        const IntPoint start = p0;
        const auto isRightOfEdge = [&](const IntPoint &q) { return cross(direction, q - start) < 0; };
        std::optional<std::size_t> stop;
        for (std::size_t step = 1; step < n; ++step) {
            const std::size_t j = (i + step) % n;
            if (isRightOfEdge(ring[(j + 1) % n])) {
                stop = j;
                break;
            }
            if (!bands[j].empty()) {
                trims[j].push_back(halfPlane);
            }
        }
        if (!stop) {
            continue;
        }
        for (std::size_t k = (i + n - 1) % n; k != *stop; k = (k + n - 1) % n) {
            if (isRightOfEdge(ring[k])) {
                break;
            }
            if (!bands[k].empty()) {
                trims[k].push_back(halfPlane);
            }
        }
    }

    // The bands are trimmed only after all half-planes were built from the untrimmed ones.
    std::vector<IntegerRing> trimmed = bands;
    for (std::size_t k = 0; k < n; ++k) {
        if (bands[k].empty() || trims[k].empty()) {
            continue;
        }
        PolygonSet set = ringSet(bands[k]);
        for (const IntegerRing &halfPlane : trims[k]) {
            if (!isLeftOfBase(bands[k], halfPlane)) {
                set = subtractRing(set, halfPlane);
            }
        }
        const std::vector<IntegerPolygon> pieces = polygonsOf(set);
        if (pieces.size() == 1) {
            trimmed[k] = pieces.front().outer;
        } else if (pieces.size() > 1) {
            trimmed[k] = convexHullOf(pieces);
        }
    }

    PolygonSet result = ringSet(ring);
    for (std::size_t k = 0; k < n; ++k) {
        if (trimmed[k].empty()) {
            continue;
        }
        result = subtract ? subtractRing(result, trimmed[k]) : uniteRing(result, trimmed[k]);
    }
    return result;
}

IntegerPolygon growRingByEdges(const std::int32_t &z, const IntegerRing &ring, const std::vector<std::int32_t> &distances)
{
    const std::vector<IntegerPolygon> pieces = polygonsOf(offsetRingEdges(z, ring, distances, false));
    const IntegerPolygon *best = nullptr;
    std::int64_t bestArea = 0;
    for (const IntegerPolygon &piece : pieces) {
        const std::int64_t area = doubledSignedArea(piece);
        if (!best || area > bestArea) {
            best = &piece;
            bestArea = area;
        }
    }
    return best ? *best : IntegerPolygon{};
}

std::vector<IntegerRing> shrinkHoleByEdges(const std::int32_t &z, const IntegerRing &hole,
                                           const std::vector<std::int32_t> &distances)
{
    std::vector<IntegerRing> rings;
    for (const IntegerPolygon &piece : polygonsOf(offsetRingEdges(z, hole, distances, true))) {
        IntegerRing ring = piece.outer;
        if (ring.size() >= 3 && doubledSignedArea(ring) > 0) {
            std::reverse(ring.begin(), ring.end());
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

IntegerPolygon offsetPolygonByEdges(const std::int32_t &z, const IntegerPolygon &polygon, const EdgeOffsets &offsets)
{
    IntegerPolygon grown = growRingByEdges(z, polygon.outer, offsets.outer);
    std::vector<IntegerRing> holes;
    static const std::vector<std::int32_t> noDistances;
    for (std::size_t k = 0; k < polygon.holes.size(); ++k) {
        const IntegerRing &hole = polygon.holes[k];
        if (hole.empty()) {
            holes.push_back(hole);
            continue;
        }
        const std::vector<std::int32_t> &distances = k < offsets.holes.size() ? offsets.holes[k] : noDistances;
        for (IntegerRing &ring : shrinkHoleByEdges(z, hole, distances)) {
            holes.push_back(std::move(ring));
        }
    }
    for (IntegerRing &hole : grown.holes) {
        holes.push_back(std::move(hole));
    }
    return {std::move(grown.outer), std::move(holes)};
}

} // namespace vngeo::d2
