#pragma once

// A fractal coastline, for the offset tests and benchmarks: the regular octagon on the
// circle of the radius about the origin, each side split again and again at its middle,
// the new corner moved off the side by up to `roughness` times the side's length to
// either side at random, until the ring has n corners. A move that would make the ring
// touch or cross itself is halved (four times at most, then left out), so the ring stays
// simple: a counter-clockwise ring of n corners with bays and headlands of every size,
// many of them narrower than any given distance once n is large.

#include "vngeo/vngeotypes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vngeotest {

namespace coastlinedetail {

struct Xy
{
    double x = 0, y = 0;
};

inline double cross(Xy o, Xy a, Xy b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline double distanceToSegment(Xy p, Xy a, Xy b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Whether the segments come nearer than the clearance to each other (crossing included).
inline bool near(Xy a, Xy b, Xy c, Xy d, double clearance)
{
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        return true;
    }
    return std::min({distanceToSegment(a, c, d), distanceToSegment(b, c, d), distanceToSegment(c, a, b),
                     distanceToSegment(d, a, b)}) < clearance;
}

} // namespace coastlinedetail

inline std::vector<vngeo::Point2d> coastlineCorners(std::mt19937 &random, int n, double radius, double roughness)
{
    using coastlinedetail::Xy;
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<Xy> at;
    std::vector<std::uint32_t> next;
    constexpr int first = 8;
    for (int k = 0; k < first; ++k) {
        const double a = 2 * std::numbers::pi * k / first;
        at.push_back({radius * std::cos(a), radius * std::sin(a)});
        next.push_back(static_cast<std::uint32_t>((k + 1) % first));
    }
    std::vector<std::uint32_t> prev(first);
    for (std::uint32_t k = 0; k < first; ++k) {
        prev[next[k]] = k;
    }
    double side = 2 * radius * std::sin(std::numbers::pi / first);
    // The sides by the cells of a grid of about the sides' length that their boxes meet.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells;
    double cell = side;
    const auto key = [&](long i, long j) { return static_cast<std::int64_t>(i) * 4000037 + j; };
    const auto forCells = [&](Xy a, Xy b, auto &&visit) {
        const long i0 = std::lround(std::floor(std::min(a.x, b.x) / cell)), i1 = std::lround(std::floor(std::max(a.x, b.x) / cell));
        const long j0 = std::lround(std::floor(std::min(a.y, b.y) / cell)), j1 = std::lround(std::floor(std::max(a.y, b.y) / cell));
        for (long i = i0; i <= i1; ++i) {
            for (long j = j0; j <= j1; ++j) {
                visit(key(i, j));
            }
        }
    };
    const auto insert = [&](std::uint32_t s) { forCells(at[s], at[next[s]], [&](std::int64_t c) { cells[c].push_back(s); }); };
    while (static_cast<int>(at.size()) < n) {
        cells.clear();
        double longest = 0;
        for (std::uint32_t s = 0; s < at.size(); ++s) {
            longest = std::max(longest, std::hypot(at[next[s]].x - at[s].x, at[next[s]].y - at[s].y));
        }
        cell = longest;
        for (std::uint32_t s = 0; s < at.size(); ++s) {
            insert(s);
        }
        // The sides of this round, in ring order from corner 0.
        std::vector<std::uint32_t> sides;
        std::uint32_t s = 0;
        do {
            sides.push_back(s);
            s = next[s];
        } while (s != 0);
        for (const std::uint32_t a : sides) {
            if (static_cast<int>(at.size()) >= n) {
                break;
            }
            const std::uint32_t b = next[a];
            const Xy p = at[a], q = at[b];
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double length = std::hypot(dx, dy);
            const double clearance = 1e-3 * length;
            double h = roughness * unit(random);
            Xy m{};
            for (int tries = 0; tries <= 4; ++tries, h /= 2) {
                m = tries == 4 ? Xy{p.x + dx / 2, p.y + dy / 2} : Xy{p.x + dx / 2 - h * dy, p.y + dy / 2 + h * dx};
                bool clear = true;
                // A new side beside its neighbour t, with which it shares the corner u.
                const auto check = [&](Xy u, Xy v, std::uint32_t t) {
                    forCells(u, v, [&](std::int64_t c) {
                        const auto found = cells.find(c);
                        if (!clear || found == cells.end()) {
                            return;
                        }
                        for (const std::uint32_t e : found->second) {
                            if (e == a) {
                                continue;
                            }
                            const Xy e0 = at[e], e1 = at[next[e]];
                            // The neighbour meets the side only at their shared corner.
                            const Xy far = e == prev[a] ? e0 : e1;
                            if (e == t ? coastlinedetail::distanceToSegment(far, u, v) < clearance ||
                                             coastlinedetail::distanceToSegment(v, e0, e1) < clearance
                                       : coastlinedetail::near(u, v, e0, e1, clearance)) {
                                clear = false;
                                return;
                            }
                        }
                    });
                };
                check(p, m, prev[a]);
                check(q, m, b);
                if (clear) {
                    break;
                }
            }
            const auto k = static_cast<std::uint32_t>(at.size());
            at.push_back(m);
            next.push_back(b);
            prev.push_back(a);
            next[a] = k;
            prev[b] = k;
            insert(a);
            insert(k);
        }
        side /= 2;
    }
    std::vector<vngeo::Point2d> corners;
    std::uint32_t s = 0;
    do {
        corners.emplace_back(at[s].x, at[s].y);
        s = next[s];
    } while (s != 0);
    return corners;
}

} // namespace vngeotest
