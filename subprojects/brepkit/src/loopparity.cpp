#include "loopparity.hpp"

#include "brepkitinternal.hpp"

#include <BRep_Tool.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brepkit::Internal {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// The angle in [first, first + 2 pi).
double angleFrom(double angle, double first)
{
    double a = std::fmod(angle - first, twoPi);
    if (a < 0) {
        a += twoPi;
    }
    return first + a;
}

double segmentDistance(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double ll = dx * dx + dy * dy;
    double t = ll > 0 ? ((px - x0) * dx + (py - y0) * dy) / ll : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

} // namespace

std::optional<LoopParity> LoopParity::of(const TopoDS_Wire &wire, double margin, double toleranceFactor)
{
    LoopParity loop;
    double largestTolerance = 0;
    std::vector<const void *> edges;
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
        edges.push_back(edge.TShape().get());
        largestTolerance = std::max(largestTolerance, BRep_Tool::Tolerance(edge));
        for (TopExp_Explorer v(edge, TopAbs_VERTEX); v.More(); v.Next()) {
            largestTolerance = std::max(largestTolerance, BRep_Tool::Tolerance(TopoDS::Vertex(v.Current())));
        }
        TopLoc_Location location;
        double first = 0, last = 0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, location, first, last);
        if (curve.IsNull() || !location.IsIdentity() || !(last > first)) {
            return std::nullopt;
        }
        const gp_Pnt p = curve->Value(first);
        const gp_Pnt q = curve->Value(last);
        Piece piece;
        piece.x0 = p.X();
        piece.y0 = p.Y();
        piece.x1 = q.X();
        piece.y1 = q.Y();
        const Handle(Geom_Curve) basis = basisOf(curve);
        if (!Handle(Geom_Line)::DownCast(basis).IsNull()) {
            if (p.Z() != 0 || q.Z() != 0) {
                return std::nullopt;
            }
            piece.xmin = std::min(p.X(), q.X());
            piece.xmax = std::max(p.X(), q.X());
            piece.ymin = std::min(p.Y(), q.Y());
            piece.ymax = std::max(p.Y(), q.Y());
        } else if (const auto circle = Handle(Geom_Circle)::DownCast(basis)) {
            const gp_Ax2 &frame = circle->Position();
            if (frame.Location().Z() != 0 || std::abs(std::abs(frame.Direction().Z()) - 1) > 1e-12) {
                return std::nullopt;
            }
            piece.arc = true;
            piece.cx = frame.Location().X();
            piece.cy = frame.Location().Y();
            piece.r = circle->Radius();
            // The circle's parameter runs counter-clockwise about its axis from its x
            // direction; seen from +z it runs clockwise when the axis points down.
            const double start = std::atan2(frame.XDirection().Y(), frame.XDirection().X());
            const bool up = frame.Direction().Z() > 0;
            const double span = std::min(last - first, twoPi);
            const double a0 = up ? start + first : start - last;
            piece.first = angleFrom(a0, 0);
            piece.span = span;
            piece.xmin = piece.cx - piece.r;
            piece.xmax = piece.cx + piece.r;
            piece.ymin = piece.cy - piece.r;
            piece.ymax = piece.cy + piece.r;
        } else {
            return std::nullopt;
        }
        loop.pieces.push_back(piece);
    }
    // An edge run over twice (a seam) would cancel its own crossings.
    std::sort(edges.begin(), edges.end());
    if (loop.pieces.empty() || std::adjacent_find(edges.begin(), edges.end()) != edges.end()) {
        return std::nullopt;
    }
    loop.margin = std::max(margin, toleranceFactor * largestTolerance);
    double ymin = loop.pieces.front().ymin, ymax = loop.pieces.front().ymax;
    for (const Piece &p : loop.pieces) {
        ymin = std::min(ymin, p.ymin);
        ymax = std::max(ymax, p.ymax);
    }
    const std::size_t count = std::clamp<std::size_t>(loop.pieces.size() / 2, 1, 4096);
    loop.y0 = ymin;
    loop.scale = ymax > ymin ? static_cast<double>(count) / (ymax - ymin) : 0;
    loop.bands.resize(count);
    for (std::uint32_t i = 0; i < loop.pieces.size(); ++i) {
        const Piece &p = loop.pieces[i];
        for (int b = loop.band(p.ymin - loop.margin); b <= loop.band(p.ymax + loop.margin); ++b) {
            loop.bands[static_cast<std::size_t>(b)].push_back(i);
        }
    }
    return loop;
}

int LoopParity::band(double y) const
{
    const double b = std::floor((y - y0) * scale);
    const int last = static_cast<int>(bands.size()) - 1;
    return b < 0 || std::isnan(b) ? 0 : b > last ? last : static_cast<int>(b);
}

std::optional<bool> LoopParity::inside(double px, double py) const
{
    if (!std::isfinite(px) || !std::isfinite(py)) {
        return std::nullopt;
    }
    // A ray along a feature of the loop (the axis of a needle, a side at the point's
    // height) leaves the count undecided; the ray the other way often passes clear.
    if (const auto odd = rayParity(px, py, 1)) {
        return odd;
    }
    if (const auto odd = rayParity(px, py, -1)) {
        return odd;
    }
    return slantedParity(px, py);
}

std::optional<bool> LoopParity::slantedParity(double px, double py) const
{
    const double m = margin;
    const auto onArc = [](const Piece &p, double angle) { return angleFrom(angle, p.first) <= p.first + p.span; };
    // Every piece within the margin of the point reaches its height within the margin.
    for (const std::uint32_t i : bands[static_cast<std::size_t>(band(py))]) {
        const Piece &p = pieces[i];
        const double d = !p.arc ? segmentDistance(px, py, p.x0, p.y0, p.x1, p.y1)
                         : onArc(p, std::atan2(py - p.cy, px - p.cx))
                             ? std::abs(std::hypot(px - p.cx, py - p.cy) - p.r)
                             : std::min(std::hypot(px - p.x0, py - p.y0), std::hypot(px - p.x1, py - p.y1));
        if (!(d >= m)) {
            return std::nullopt;
        }
    }
    // Directions away from the horizontal and from each other; a ray that passes an end or
    // touches a circle within the margin is given up for the next.
    for (const double angle : {0.61, 1.37, 2.29, -0.83, -1.91, 2.83}) {
        const double ux = std::cos(angle), uy = std::sin(angle);
        // Across the ray (left of it) and along it, from the point.
        const auto across = [&](double x, double y) { return ux * (y - py) - uy * (x - px); };
        const auto along = [&](double x, double y) { return ux * (x - px) + uy * (y - py); };
        bool odd = false;
        bool clear = true;
        for (const Piece &p : pieces) {
            for (const auto &[x, y] : {std::pair{p.x0, p.y0}, std::pair{p.x1, p.y1}}) {
                if (along(x, y) > -m && std::abs(across(x, y)) < m) {
                    clear = false;
                }
            }
            if (!clear) {
                break;
            }
            if (!p.arc) {
                const double s0 = across(p.x0, p.y0), s1 = across(p.x1, p.y1);
                if ((s0 > 0) != (s1 > 0)) {
                    const double t = s0 / (s0 - s1);
                    const double x = p.x0 + t * (p.x1 - p.x0), y = p.y0 + t * (p.y1 - p.y0);
                    odd = along(x, y) > 0 ? !odd : odd;
                }
                continue;
            }
            const double h = across(p.cx, p.cy); // the centre's distance across the ray
            if (std::abs(h) >= p.r - m) {
                if (std::abs(h) < p.r + m && along(p.cx, p.cy) + p.r > 0) {
                    clear = false; // the ray touches the circle or nearly does
                    break;
                }
                continue;
            }
            const double c = along(p.cx, p.cy);
            const double half = std::sqrt(p.r * p.r - h * h);
            for (const double t : {c - half, c + half}) {
                const double x = px + t * ux, y = py + t * uy;
                if (t > 0 && onArc(p, std::atan2(y - p.cy, x - p.cx))) {
                    odd = !odd;
                }
            }
        }
        if (clear) {
            return odd;
        }
    }
    return std::nullopt;
}

std::optional<bool> LoopParity::rayParity(double px, double py, double direction) const
{
    const double m = margin;
    // Along the ray: x measured in its direction from the point.
    const auto ahead = [&](double x) { return direction * (x - px); };
    bool odd = false;
    // Every piece that the ray can cross or that comes within the margin of the point
    // reaches the point's height within the margin, so it is listed in the point's band.
    for (const std::uint32_t i : bands[static_cast<std::size_t>(band(py))]) {
        const Piece &p = pieces[i];
        const double farthest = std::max(ahead(p.xmin), ahead(p.xmax));
        const double nearest = std::min(ahead(p.xmin), ahead(p.xmax));
        if (farthest + m < 0 || py < p.ymin - m || py > p.ymax + m) {
            continue; // wholly behind the point, or above or below the ray
        }
        const bool near = nearest < m && py > p.ymin - m && py < p.ymax + m;
        // An end near the ray's height ahead of the point could be counted by either of
        // its edges: undecided.
        for (const auto &[x, y] : {std::pair{p.x0, p.y0}, std::pair{p.x1, p.y1}}) {
            if (ahead(x) > -m && std::abs(y - py) < m) {
                return std::nullopt;
            }
        }
        if (!p.arc) {
            if (near && segmentDistance(px, py, p.x0, p.y0, p.x1, p.y1) < m) {
                return std::nullopt;
            }
            if ((p.y0 > py) != (p.y1 > py)) {
                const double x = p.x0 + (py - p.y0) * (p.x1 - p.x0) / (p.y1 - p.y0);
                odd = ahead(x) > 0 ? !odd : odd;
            }
            continue;
        }
        const auto onArc = [&](double angle) { return angleFrom(angle, p.first) <= p.first + p.span; };
        if (near) {
            const double d = onArc(std::atan2(py - p.cy, px - p.cx))
                                 ? std::abs(std::hypot(px - p.cx, py - p.cy) - p.r)
                                 : std::min(std::hypot(px - p.x0, py - p.y0), std::hypot(px - p.x1, py - p.y1));
            if (d < m) {
                return std::nullopt;
            }
        }
        const double dy = py - p.cy;
        if (std::abs(dy) >= p.r - m) {
            if (std::abs(dy) < p.r + m && ahead(p.cx) + p.r > 0) {
                return std::nullopt; // the ray touches the circle or nearly does
            }
            continue;
        }
        const double dx = std::sqrt(p.r * p.r - dy * dy);
        for (const double x : {p.cx - dx, p.cx + dx}) {
            if (ahead(x) > 0 && onArc(std::atan2(dy, x - p.cx))) {
                odd = !odd;
            }
        }
    }
    return odd;
}

} // namespace brepkit::Internal
