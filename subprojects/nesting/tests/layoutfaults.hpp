#pragma once

// The layout check of the nesting tracks: parts outside their sheet and pairs of parts
// that overlap, on the placed outlines in doubles.
//
// Boost.Geometry's intersection of two outlines that only touch along an oblique edge can
// come back with a sliver of 1e-6 to 1e-5 in area (two diamonds of side 8.5 placed edge to
// edge on a grid of 1/324 do), which is larger than the limit of a layout that is exact
// up to its grid. Its area is therefore only a screen: a pair above the limit is measured
// again exactly, in rational arithmetic on the very doubles, and that area decides.

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace trackfaults {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;
using Outline = std::vector<std::array<double, 2>>;
// One placed outline per part on each sheet.
using Layout = std::vector<std::vector<Outline>>;

using Rational = boost::multiprecision::cpp_rational;
using RationalPoint = std::array<Rational, 2>;
using Triangle = std::array<RationalPoint, 3>;

// The holes of each placed part, beside its outline in a Layout.
using LayoutHoles = std::vector<std::vector<std::vector<Outline>>>;

inline BgPolygon bgPolygon(const Outline &o, const std::vector<Outline> &holes = {})
{
    BgPolygon polygon;
    for (const auto &p : o) {
        polygon.outer().emplace_back(p[0], p[1]);
    }
    for (const Outline &hole : holes) {
        auto &inner = polygon.inners().emplace_back();
        for (const auto &p : hole) {
            inner.emplace_back(p[0], p[1]);
        }
    }
    bg::correct(polygon);
    return polygon;
}

inline Rational cross(const RationalPoint &a, const RationalPoint &b, const RationalPoint &c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// The outline cut into counter-clockwise triangles by exact ear clipping; nothing when the
// outline is not simple enough to be cut (then the caller keeps the screen's answer).
inline std::optional<std::vector<Triangle>> triangles(const Outline &outline)
{
    std::vector<RationalPoint> ring;
    for (const auto &p : outline) {
        RationalPoint q{Rational(p[0]), Rational(p[1])};
        if (ring.empty() || q != ring.back()) {
            ring.push_back(std::move(q));
        }
    }
    while (ring.size() > 1 && ring.front() == ring.back()) {
        ring.pop_back();
    }
    Rational doubledArea = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const RationalPoint &p = ring[i];
        const RationalPoint &q = ring[(i + 1) % ring.size()];
        doubledArea += p[0] * q[1] - p[1] * q[0];
    }
    if (doubledArea < 0) {
        std::reverse(ring.begin(), ring.end());
    }
    std::vector<Triangle> result;
    while (ring.size() >= 3) {
        const std::size_t n = ring.size();
        bool cut = false;
        for (std::size_t i = 0; i < n && !cut; ++i) {
            const RationalPoint &a = ring[(i + n - 1) % n];
            const RationalPoint &b = ring[i];
            const RationalPoint &c = ring[(i + 1) % n];
            const Rational turn = cross(a, b, c);
            if (turn == 0) {
                // A vertex on the line of its neighbours adds no area.
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
                break;
            }
            if (turn < 0) {
                continue;
            }
            // An ear holds no other vertex, not even on its sides.
            const bool empty = std::none_of(ring.begin(), ring.end(), [&](const RationalPoint &p) {
                return p != a && p != b && p != c && cross(a, b, p) >= 0 && cross(b, c, p) >= 0 &&
                       cross(c, a, p) >= 0;
            });
            if (empty) {
                result.push_back({a, b, c});
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
            }
        }
        if (!cut) {
            return std::nullopt;
        }
    }
    return result;
}

// The area of the intersection of two counter-clockwise triangles: one clipped by the
// three sides of the other.
inline Rational triangleOverlap(const Triangle &t, const Triangle &clip)
{
    std::vector<RationalPoint> polygon(t.begin(), t.end());
    for (std::size_t k = 0; k < 3 && !polygon.empty(); ++k) {
        const RationalPoint &a = clip[k];
        const RationalPoint &b = clip[(k + 1) % 3];
        std::vector<RationalPoint> kept;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const RationalPoint &p = polygon[i];
            const RationalPoint &q = polygon[(i + 1) % polygon.size()];
            const Rational sp = cross(a, b, p);
            const Rational sq = cross(a, b, q);
            if (sp >= 0) {
                kept.push_back(p);
            }
            if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
                const Rational r = sp / (sp - sq);
                kept.push_back({p[0] + r * (q[0] - p[0]), p[1] + r * (q[1] - p[1])});
            }
        }
        polygon = std::move(kept);
    }
    Rational doubledArea = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const RationalPoint &p = polygon[i];
        const RationalPoint &q = polygon[(i + 1) % polygon.size()];
        doubledArea += p[0] * q[1] - p[1] * q[0];
    }
    return doubledArea / 2;
}

// The exact area shared by two simple outlines; nothing when one cannot be triangulated.
inline std::optional<double> exactOverlapArea(const Outline &a, const Outline &b)
{
    const auto ta = triangles(a);
    const auto tb = triangles(b);
    if (!ta || !tb) {
        return std::nullopt;
    }
    const auto box = [](const Triangle &t) {
        std::array<Rational, 4> r{t[0][0], t[0][1], t[0][0], t[0][1]};
        for (const RationalPoint &p : t) {
            r[0] = std::min(r[0], p[0]);
            r[1] = std::min(r[1], p[1]);
            r[2] = std::max(r[2], p[0]);
            r[3] = std::max(r[3], p[1]);
        }
        return r;
    };
    std::vector<std::array<Rational, 4>> boxesB;
    for (const Triangle &t : *tb) {
        boxesB.push_back(box(t));
    }
    Rational area = 0;
    for (const Triangle &s : *ta) {
        const auto bs = box(s);
        for (std::size_t k = 0; k < tb->size(); ++k) {
            const auto &bt = boxesB[k];
            if (bs[2] > bt[0] && bt[2] > bs[0] && bs[3] > bt[1] && bt[3] > bs[1]) {
                area += triangleOverlap(s, (*tb)[k]);
            }
        }
    }
    return area.convert_to<double>();
}

// The exact area shared by two parts with holes (each hole inside its outline, the holes
// of a part apart): the outlines' common area less what each one's holes take of the
// other's outline, plus what the holes share. Nothing when a ring cannot be triangulated.
inline std::optional<double> exactOverlapArea(const Outline &a, const std::vector<Outline> &holesA, const Outline &b,
                                              const std::vector<Outline> &holesB)
{
    std::optional<double> area = exactOverlapArea(a, b);
    const auto add = [&area](double sign, const Outline &x, const Outline &y) {
        const std::optional<double> part = area ? exactOverlapArea(x, y) : std::nullopt;
        area = part ? std::optional<double>(*area + sign * *part) : std::nullopt;
    };
    for (const Outline &h : holesA) {
        add(-1, h, b);
        for (const Outline &k : holesB) {
            add(1, h, k);
        }
    }
    for (const Outline &k : holesB) {
        add(-1, a, k);
    }
    return area;
}

// The area two placed parts share: Boost.Geometry's, and where that exceeds `limit` the
// exact one.
inline double overlapArea(const Outline &a, const std::vector<Outline> &holesA, const Outline &b,
                          const std::vector<Outline> &holesB, const BgPolygon &pa, const BgPolygon &pb, double limit)
{
    std::vector<BgPolygon> overlap;
    bg::intersection(pa, pb, overlap);
    double area = 0;
    for (const auto &piece : overlap) {
        area += bg::area(piece);
    }
    if (area > limit) {
        if (const std::optional<double> exact = exactOverlapArea(a, holesA, b, holesB)) {
            return *exact;
        }
    }
    return area;
}

// Faults of a layout on sheets of width x height: parts outside by more than `slack` or
// overlapping by more than `overlapLimit`; with `holes`, a part may lie in the holes of
// another.
inline std::vector<std::string> layoutFaults(const Layout &layout, double width, double height, double slack,
                                             double overlapLimit, const LayoutHoles &holes = {})
{
    std::vector<std::string> faults;
    const BgPolygon sheet = bgPolygon({{-slack, -slack}, {width + slack, -slack}, {width + slack, height + slack}, {-slack, height + slack}});
    const std::vector<Outline> none;
    for (std::size_t s = 0; s < layout.size(); ++s) {
        const auto holesOf = [&](std::size_t i) -> const std::vector<Outline> & {
            return s < holes.size() && i < holes[s].size() ? holes[s][i] : none;
        };
        std::vector<BgPolygon> parts;
        for (std::size_t i = 0; i < layout[s].size(); ++i) {
            parts.push_back(bgPolygon(layout[s][i], holesOf(i)));
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!bg::within(parts[i], sheet)) {
                faults.push_back("sheet " + std::to_string(s) + " part " + std::to_string(i) + " outside");
            }
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                const double area = overlapArea(layout[s][i], holesOf(i), layout[s][j], holesOf(j), parts[i], parts[j],
                                                overlapLimit);
                if (area > overlapLimit) {
                    faults.push_back("sheet " + std::to_string(s) + " parts " + std::to_string(i) + "," +
                                     std::to_string(j) + " overlap " + std::to_string(area));
                }
            }
        }
    }
    return faults;
}

} // namespace trackfaults
