#pragma once

// The two rule sets of the loop repair: exact integer points, and double points that are
// the same within a squared distance of 1e-8.

#include "vngeo/d2/discretecontour.hpp"
#include "vngeo/d2/integerring.hpp"
#include "vngeo/d2/ringsimplification.hpp"
#include "vngeo/d2/segment.hpp"

#include "vnstd/vnmeasure.hpp"

#include <boost/unordered_map.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vngeo::d2::Internal {

struct IntegerLoopRules
{
    using Point = IntPoint;
    using Area = std::int64_t;

    static bool same(const Point &a, const Point &b) { return a == b; }
    static bool isSpikeTip(const Point &before, const Point &tip, const Point &after)
    {
        const IntVector in = tip - before;
        const IntVector out = after - tip;
        return cross(in, out) == 0 && dot(in, out) < 0;
    }
    static bool touch(const Point &a0, const Point &a1, const Point &b0, const Point &b1)
    {
        return segmentsTouch(IntegerSegment{a0, a1}, IntegerSegment{b0, b1});
    }
    static void splitPoints(const Point &a0, const Point &a1, const Point &b0, const Point &b1, std::vector<Point> &onA,
                            std::vector<Point> &onB)
    {
        const IntPoint x = crossingPoint({a0, a1}, {b0, b1});
        onA.push_back(x);
        onB.push_back(x);
    }
    static Area doubledArea(const std::vector<Point> &points) { return doubledSignedArea(points); }
    static double x(const Point &p) { return p.x; }
    static double y(const Point &p) { return p.y; }
    static constexpr double reach = 0;

    class VertexIndex
    {
    public:
        [[nodiscard]] std::optional<std::size_t> find(const Point &p) const
        {
            const auto it = vertices.find(key(p));
            return it == vertices.end() ? std::nullopt : std::optional<std::size_t>(it->second);
        }
        void add(const Point &p, std::size_t vertex) { vertices.emplace(key(p), vertex); }

    private:
        static std::uint64_t key(const Point &p)
        {
            return (std::uint64_t(std::uint32_t(p.x)) << 32) | std::uint32_t(p.y);
        }
        boost::unordered_map<std::uint64_t, std::size_t> vertices;
    };
};

struct DiscreteLoopRules
{
    using Point = Point2d;
    using Area = double;

    static constexpr double squaredTolerance = 1e-8;
    // A point within 1e-4 of an edge touches it.
    static constexpr double reach = 1e-4;

    static double x(const Point &p) { return p.x(); }
    static double y(const Point &p) { return p.y(); }

    static bool same(const Point &a, const Point &b) { return squaredNorm(a - b) < squaredTolerance; }
    static bool isSpikeTip(const Point &before, const Point &tip, const Point &after)
    {
        const Vector2d u1 = (tip - before) / norm(tip - before);
        const Vector2d u2 = (after - tip) / norm(after - tip);
        return squaredNorm(u1 + u2) < squaredTolerance;
    }
    static bool touch(const Point &a0, const Point &a1, const Point &b0, const Point &b1)
    {
        return segmentsTouch(DiscreteSegment{a0, a1}, DiscreteSegment{b0, b1});
    }
    // At the crossing of the carrier lines when that lies on both edges. Edges along one
    // line have no single crossing, and for nearly parallel edges that touch with an end
    // point the crossing of the lines can lie far off both: each is then cut at the end
    // points of the other that lie on it.
    static void splitPoints(const Point &a0, const Point &a1, const Point &b0, const Point &b1, std::vector<Point> &onA,
                            std::vector<Point> &onB)
    {
        if (cross(a1 - a0, b1 - b0) != 0) {
            const Point2d x = lineIntersection(Segment(a0, a1), Segment(b0, b1));
            if (std::isfinite(x.x()) && std::isfinite(x.y()) && isPointNearSegment(x, a0, a1) &&
                isPointNearSegment(x, b0, b1)) {
                onA.push_back(x);
                onB.push_back(x);
                return;
            }
        }
        endPointsOn(a0, a1, b0, b1, onA);
        endPointsOn(b0, b1, a0, a1, onB);
    }
    // About the first point, so that the terms are of the loop's own size.
    static Area doubledArea(const std::vector<Point> &points)
    {
        const std::size_t n = points.size();
        double sum = 0;
        if (n == 0) {
            return sum;
        }
        const vnmeasure::Origin2 origin{points.front().x(), points.front().y()};
        for (std::size_t i = 0; i < n; ++i) {
            const Point &p = points[i];
            const Point &q = points[i + 1 == n ? 0 : i + 1];
            sum += origin.chord(p.x(), p.y(), q.x(), q.y());
        }
        return sum;
    }

    // Points on a grid of cells as wide as the tolerance, so that a point's equals lie in
    // its own or a neighbouring cell; of several equals the one added first is found.
    class VertexIndex
    {
    public:
        [[nodiscard]] std::optional<std::size_t> find(const Point &p) const
        {
            std::optional<std::size_t> found;
            const auto consider = [&](const std::vector<Entry> &entries) {
                for (const Entry &e : entries) {
                    if (same(e.point, p) && (!found || e.vertex < *found)) {
                        found = e.vertex;
                    }
                }
            };
            consider(unplaced);
            if (const auto c = cellOf(p)) {
                for (std::int64_t dx = -1; dx <= 1; ++dx) {
                    for (std::int64_t dy = -1; dy <= 1; ++dy) {
                        const auto it = cells.find({c->first + dx, c->second + dy});
                        if (it != cells.end()) {
                            consider(it->second);
                        }
                    }
                }
            } else {
                for (const auto &[cell, entries] : cells) {
                    consider(entries);
                }
            }
            return found;
        }
        void add(const Point &p, std::size_t vertex)
        {
            if (const auto c = cellOf(p)) {
                cells[*c].push_back({p, vertex});
            } else {
                unplaced.push_back({p, vertex});
            }
        }

    private:
        struct Entry
        {
            Point point;
            std::size_t vertex;
        };
        using Cell = std::pair<std::int64_t, std::int64_t>;
        static constexpr double cellSize = 1e-4;
        static constexpr double largestPlaced = 1e14;
        // Points beyond the range of the grid (or not finite) are kept in a plain list.
        static std::optional<Cell> cellOf(const Point &p)
        {
            if (!(std::abs(p.x()) < largestPlaced && std::abs(p.y()) < largestPlaced)) {
                return std::nullopt;
            }
            return Cell{static_cast<std::int64_t>(std::floor(p.x() / cellSize)),
                        static_cast<std::int64_t>(std::floor(p.y() / cellSize))};
        }
        boost::unordered_map<Cell, std::vector<Entry>> cells;
        std::vector<Entry> unplaced;
    };

private:
    // The end points of (b0, b1) that lie on (a0, a1) and are none of its ends, in order
    // from a0.
    static void endPointsOn(const Point &a0, const Point &a1, const Point &b0, const Point &b1, std::vector<Point> &on)
    {
        for (const Point &p : {b0, b1}) {
            if (!same(p, a0) && !same(p, a1) && isPointNearSegment(p, a0, a1)) {
                on.push_back(p);
            }
        }
        const Vector2d d = a1 - a0;
        std::sort(on.begin(), on.end(), [&](const Point &p, const Point &q) { return dot(p - a0, d) < dot(q - a0, d); });
    }
};

} // namespace vngeo::d2::Internal
