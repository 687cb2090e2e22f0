/*
 * Places a length dimension symbol by sliding it along a push direction until its outline keeps
 * clear of the scene. The symbol is built on the measured points and its outline taken once; a
 * single collision test then shifts that outline by a varying factor. Doubling finds an upper
 * factor, bisection narrows it, and only then are the symbol's own parts moved.
 */
#include "measure/lengthplacement.hpp"

#include "vngeo/d2/path.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace vncad {

namespace {

using vngeo::Point2d;
using vngeo::Vector2d;
using vngeo::d2::Segment;

// Squared distance below which the two measured points are one point.
constexpr double coincidentSquared = 1e-8;
// The closure tolerance of the near tests (when an arc counts as a full circle).
constexpr double nearTolerance = 1e-4;
// Doublings of the offset before giving up, and halvings of the interval after.
constexpr int growthSteps = 14;
constexpr int bisectionSteps = 8;
// The bisection stops when the midpoint moves the offset by less than this factor.
constexpr double bisectionResolution = 1e-4;

void translatePolygon(vngeo::d2::Polygon &polygon, double dx, double dy)
{
    polygon = mappedPolygon(polygon, translationFrame(dx, dy));
}

// Only the anchor point moves; the text's other properties stay as built.
void translateText(vngeo::d2::Text &text, double dx, double dy)
{
    text.position = Point2d(text.position.x() + dx, text.position.y() + dy);
}

} // namespace

// The offset is counted from where the symbol was built, not from the previous probe, so factors
// can be tried in any order.
bool DimensionCollisionTest::collidesWithPath(const vngeo::d2::Path &path) const
{
    const Vector2d offset = factor * direction;
    const auto &c = outline.corners;
    for (std::size_t k = 0; k < 4; ++k) {
        // The modulo closes the outline: k = 3 joins corner 3 to corner 0.
        const Segment edge = vngeo::d2::translated(Segment(c[k], c[(k + 1) % 4]), offset.x(), offset.y());
        if (vngeo::d2::isNear(edge, path, clearance, nearTolerance)) {
            return true;
        }
    }
    return false;
}

bool DimensionCollisionTest::collides() const
{
    const Vector2d offset = factor * direction;
    const auto &c = outline.corners;
    // The shifted edges are computed once for the segments and texts; collidesWithPath works them
    // out itself from the same factor.
    std::array<Segment, 4> edges;
    for (std::size_t k = 0; k < 4; ++k) {
        edges[k] = vngeo::d2::translated(Segment(c[k], c[(k + 1) % 4]), offset.x(), offset.y());
    }
    for (const auto &object : scene.segments) {
        for (const Segment &edge : edges) {
            if (vngeo::d2::isNear(object.value, edge, clearance, nearTolerance)) {
                return true;
            }
        }
    }
    for (const auto &object : scene.texts) {
        // Every text counts with the placement's size, whatever its own style says.
        for (const Point2d &corner : vngeo::d2::textCorners(object.value, fontSize, unitsPerPixel)) {
            for (const Segment &edge : edges) {
                if (vngeo::d2::isNear(edge, corner, clearance, nearTolerance)) {
                    return true;
                }
            }
        }
    }
    for (const auto &object : scene.paths) {
        if (collidesWithPath(object.value)) {
            return true;
        }
    }
    for (const auto &object : scene.polygons) {
        if (collidesWithPath(object.value.path)) {
            return true;
        }
    }
    return false;
}

std::optional<LengthDimensionSymbol> placeLengthDimension(const vngeo::d2::Scene &scene, std::string label,
                                                          const Point2d &p1, const Point2d &p2, double fontSize,
                                                          double unitsPerPixel, double clearance,
                                                          const Vector2d &direction)
{
    const Vector2d d = p2 - p1;
    // The limit is on the squared distance, so points closer than 1e-4 give no symbol; this also
    // keeps the division by length below away from zero.
    if (d.x() * d.x() + d.y() * d.y() < coincidentSquared) {
        return std::nullopt;
    }
    // Without a direction the push is perpendicular to the measured line and as long as it: (0,0)
    // to (10,0) gives (0,-10). The length of push is the unit of the factor, so a longer direction
    // also means larger steps.
    const Vector2d push = direction.x() == 0 && direction.y() == 0 ? Vector2d(d.y(), -d.x()) : direction;
    const double length = vngeo::norm(d);
    const Vector2d u = d / length;
    const Vector2d n(-u.y(), u.x());
    LengthDimensionSymbol symbol = buildLengthDimensionSymbol(std::move(label), frameOf(p1, u, n), true, length,
                                                              fontSize);
    const vngeo::d2::OrientedRectangle outline = lengthSymbolOutline(symbol, fontSize, unitsPerPixel);

    DimensionCollisionTest test{scene, outline, clearance, push, 1.0, fontSize, unitsPerPixel};
    // Captures the test by reference and leaves the last probed factor in it, so each probe must
    // set the factor first.
    auto collidesAt = [&test](double f) {
        test.factor = f;
        return test.collides();
    };
    double f = 1;
    // Tries 1, 2, 4 and so on up to 8192 and stops at the first free factor; if all fourteen
    // collide, f ends at 16384 without a probe.
    for (int i = 0; i < growthSteps; ++i) {
        if (!collidesAt(f)) {
            break;
        }
        f = 2 * f;
    }
    double lo = 0;
    double hi = f;
    for (int i = 0; i < bisectionSteps; ++i) {
        const double s = lo + hi;
        // The midpoint is never taken below 1, so the symbol moves by at least one full push. If
        // factor 1 was free, m equals hi at once and the loop ends.
        const double m = s > 2 ? s / 2 : 1;
        if (std::abs(m - hi) < bisectionResolution) {
            break;
        }
        // lo holds a colliding factor and hi moves only to one found free. From f = 8, eight
        // halvings leave an interval of 8 / 256, about 0.03 of a push.
        if (collidesAt(m)) {
            lo = m;
        } else {
            hi = m;
        }
    }
    // Uses hi rather than the last midpoint, which may have collided.
    const Vector2d offset = hi * push;

    // The line, both arrowheads and the label must take the same offset, or the symbol would come
    // apart and no longer match the tested outline.
    symbol.line = vngeo::d2::transformed(symbol.line, translationFrame(offset.x(), offset.y()));
    translatePolygon(symbol.endArrow, offset.x(), offset.y());
    translatePolygon(symbol.startArrow, offset.x(), offset.y());
    translateText(symbol.label, offset.x(), offset.y());
    return symbol;
}

} // namespace vncad
