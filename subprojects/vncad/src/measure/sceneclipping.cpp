// The planar half of a bend drawing's outline: where projected edge pieces cross a box,
// and the three passes that keep them near the measured flanges and fade them out
// around them.

#include "measure/sceneassemblyinternal.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace vncad {

namespace {

// Two scene points closer than this (squared) are one point.
constexpr double coincidentSquared = 1e-8;
// A side or a segment whose y extent is below this counts as horizontal; the same bound
// rejects a crossing of (nearly) parallel lines.
constexpr double flatExtent = 1e-6;
// How far beyond its ends a crossing parameter may lie and still count.
constexpr double parameterSlack = 1e-6;
constexpr double parameterEnd = 1.000001;

// (expansion factor, stroke width) of the three passes, nearest first.
struct ClipPass
{
    double factor;
    double strokeWidth;
};
constexpr std::array<ClipPass, 3> clipPasses{{{0.5, 1.0}, {1.0, 0.9}, {1.5, 0.8}}};

bool isFinite(const vngeo::Box<double, 2> &box)
{
    return std::isfinite(box.lower.x()) && std::isfinite(box.lower.y()) && std::isfinite(box.upper.x()) &&
           std::isfinite(box.upper.y());
}

bool isOutside(const vngeo::Box<double, 2> &box, const vngeo::Point2d &p)
{
    return p.x() < box.lower.x() || p.x() > box.upper.x() || p.y() < box.lower.y() || p.y() > box.upper.y();
}

bool liesInside(const vngeo::Box<double, 2> &box, const vngeo::Point2d &a, const vngeo::Point2d &b)
{
    return !isOutside(box, a) && !isOutside(box, b);
}

// The crossing of the segment a -> b with the box side p -> q, tested on products only.
std::optional<vngeo::Point2d> sideCrossing(const vngeo::Point2d &p, const vngeo::Point2d &q, const vngeo::Point2d &a,
                                           const vngeo::Point2d &b)
{
    const vngeo::Vector2d d = q - p;
    const vngeo::Vector2d g = b - a;
    const double den = d.x() * g.y() - d.y() * g.x();
    const double num = d.y() * (a.x() - p.x()) - d.x() * (a.y() - p.y());
    if (std::abs(d.y()) >= flatExtent) {
        if (std::abs(den) < flatExtent) {
            return std::nullopt;
        }
        const double sd = num * den;
        if (sd < -parameterSlack || sd > parameterEnd * den * den) {
            return std::nullopt;
        }
        // (X.y - P.y) / d.y times d.y^2 den^2, X = A + num / den g.
        const double r = ((a.y() - p.y()) * den + num * g.y()) * d.y() * den;
        const double scale = d.y() * d.y() * den * den;
        if (r < -parameterSlack || r > parameterEnd * scale) {
            return std::nullopt;
        }
    } else {
        // A horizontal side: the side's parameter first, then the segment's, from y.
        if (std::abs(g.y()) < flatExtent) {
            return std::nullopt;
        }
        const double sideDen = g.x() * d.y() - d.x() * g.y();
        if (std::abs(sideDen) < flatExtent) {
            return std::nullopt;
        }
        const double sideNum = g.x() * (a.y() - p.y()) + g.y() * (p.x() - a.x());
        const double rd = sideNum * sideDen;
        if (rd < -parameterSlack || rd > parameterEnd * sideDen * sideDen) {
            return std::nullopt;
        }
        // (X.y - A.y) / g.y times g.y^2 den'^2, with den = -den'.
        const double s = -num * g.y() * g.y() * sideDen;
        const double scale = g.y() * g.y() * sideDen * sideDen;
        if (s < -parameterSlack || s > parameterEnd * scale) {
            return std::nullopt;
        }
    }
    return a + (num / den) * g;
}

} // namespace

std::vector<vngeo::Point2d> segmentBoxIntersections(const vngeo::Box<double, 2> &box, const vngeo::d2::Segment &segment)
{
    std::vector<vngeo::Point2d> points;
    // Sides at infinity (the grown empty box) are crossed by no segment.
    if (box.isEmpty() || !isFinite(box)) {
        return points;
    }
    const double x0 = box.lower.x();
    const double y0 = box.lower.y();
    const double x1 = box.upper.x();
    const double y1 = box.upper.y();
    const std::array<std::pair<vngeo::Point2d, vngeo::Point2d>, 4> sides{{
        {{x0, y0}, {x0, y1}}, // left
        {{x0, y0}, {x1, y0}}, // bottom
        {{x1, y1}, {x0, y1}}, // top
        {{x1, y1}, {x1, y0}}, // right
    }};
    for (const auto &[p, q] : sides) {
        if (const auto x = sideCrossing(p, q, segment.from, segment.to)) {
            points.push_back(*x);
        }
    }
    return points;
}

vngeo::Box<double, 2> grownBox(const vngeo::Box<double, 2> &box, double factor)
{
    vngeo::Box<double, 2> grown;
    if (box.isEmpty()) {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        grown.lower = {-infinity, -infinity};
        grown.upper = {infinity, infinity};
        return grown;
    }
    const double dx = factor * (box.upper.x() - box.lower.x());
    const double dy = factor * (box.upper.y() - box.lower.y());
    grown.lower = {box.lower.x() - dx, box.lower.y() - dy};
    grown.upper = {box.upper.x() + dx, box.upper.y() + dy};
    return grown;
}

void clipOutlinePiece(const vngeo::Box<double, 2> &viewBox, vngeo::Point2d a, vngeo::Point2d b, std::uint32_t edge,
                      std::vector<OutlinePiece> &kept)
{
    const auto keep = [&](const vngeo::Point2d &from, const vngeo::Point2d &to, int pass) {
        kept.push_back({vngeo::d2::Segment(from, to), edge, pass});
    };
    for (int pass = 0; pass < static_cast<int>(clipPasses.size()); ++pass) {
        if (vngeo::squaredDistance(a, b) < coincidentSquared) {
            return;
        }
        const auto box = grownBox(viewBox, 0.5 * clipPasses[pass].factor);
        const auto points = segmentBoxIntersections(box, vngeo::d2::Segment(a, b));
        if (points.empty()) {
            if (liesInside(box, a, b)) {
                keep(a, b, pass);
                return;
            }
            continue;
        }
        // Crossing the box twice: the piece stays whole in this pass.
        if (points.size() == 2) {
            keep(a, b, pass);
            return;
        }
        const vngeo::Point2d q = points.front();
        const bool aOutside = isOutside(box, a);
        if (aOutside && isOutside(box, b)) {
            continue;
        }
        if (aOutside) {
            if (vngeo::squaredDistance(b, q) >= coincidentSquared) {
                keep(b, q, pass);
            }
            b = a;
            a = q;
        } else {
            if (vngeo::squaredDistance(a, q) >= coincidentSquared) {
                keep(a, q, pass);
            }
            a = q;
        }
    }
}

double unitsPerPixel(const vngeo::Box<double, 2> &sceneBox)
{
    if (sceneBox.isEmpty()) {
        return 1.0;
    }
    const double width = sceneBox.upper.x() - sceneBox.lower.x();
    const double height = sceneBox.upper.y() - sceneBox.lower.y();
    // A single point has no extent to fit either.
    if (width <= 0 && height <= 0) {
        return 1.0;
    }
    return 1.0 / std::min(drawingWidth / width, drawingHeight / height);
}

double clipPassStrokeWidth(int pass)
{
    return clipPasses[static_cast<std::size_t>(pass)].strokeWidth;
}

} // namespace vncad
