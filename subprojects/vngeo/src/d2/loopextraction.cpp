#include "vngeo/d2/loopextraction.hpp"

#include "d2/loopchecks.hpp"
#include "d2/pointclustering.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vngeo::d2 {

namespace {

// Ends closer than this are one point.
constexpr double snapDistance = 1e-3;
// How far along a segment its direction at a junction is read.
constexpr double probeDistance = 1e-3;

bool near(Point2d a, Point2d b)
{
    return squaredDistance(a, b) < coincidentSquared;
}

double reach(const Segment &s)
{
    return isArc(s) ? 2 * s.radius : s.length;
}

// The box of a segment grown so far that every point within the usual tolerance of it
// lies inside: by four tolerances, and for an arc also by the distance of its ends from
// its circle (its interior lies on the circle, between the angles of its ends). A segment
// with a value that is not finite has none.
struct Extent
{
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    bool finite = false;
};

Extent extentOf(const Segment &s)
{
    const Box<double, 2> box = boundingBox(s);
    double grow = 4 * usualTolerance;
    if (isArc(s)) {
        grow += std::max(std::abs(distance(s.from, s.center) - s.radius), std::abs(distance(s.to, s.center) - s.radius));
    }
    Extent e{box.lower.x() - grow, box.lower.y() - grow, box.upper.x() + grow, box.upper.y() + grow, true};
    e.finite = std::isfinite(e.minX) && std::isfinite(e.minY) && std::isfinite(e.maxX) && std::isfinite(e.maxY) &&
               std::isfinite(reach(s)) && std::isfinite(s.from.x()) && std::isfinite(s.from.y());
    return e;
}

// The piece of s from a to b (both on s), an arc refitted around s's centre.
Segment piece(const Segment &s, Point2d a, Point2d b)
{
    return isArc(s) ? Segment(a, b, s.center, s.type) : Segment(a, b);
}

// At most two points where a pair of segments is split.
struct SplitPoints
{
    std::array<Point2d, 2> points;
    std::size_t count = 0;

    SplitPoints() = default;
    SplitPoints(Point2d p, Point2d q)
        : points{p, q}
        , count(2)
    {
    }
    [[nodiscard]] const Point2d *begin() const { return points.data(); }
    [[nodiscard]] const Point2d *end() const { return points.data() + count; }
};

SplitPoints splitPointsOf(const Segment &a, const Segment &b)
{
    const auto inside = [](const Segment &s, Point2d p) { return s.isNearInterior(p, usualTolerance); };
    if (inside(b, a.from) && inside(a, b.to)) {
        return {a.from, b.to};
    }
    if (inside(b, a.to) && inside(a, b.from)) {
        return {a.to, b.from};
    }
    if (inside(b, a.from) && inside(b, a.to)) {
        return {a.from, a.to};
    }
    if (inside(a, b.from) && inside(a, b.to)) {
        return {b.from, b.to};
    }
    SplitPoints points;
    if (intersects(a, b, true, false, usualTolerance) || intersects(a, b, false, true, usualTolerance)) {
        const auto [first, second] = intersections(a, b, usualTolerance);
        for (const auto &p : {first, second}) {
            if (p) {
                points.points[points.count++] = *p;
            }
        }
    }
    return points;
}

// The directed multigraph of the pieces: vertices at the snapped end points, edges in
// insertion order with the lists of each vertex in insertion order too.
struct SegmentGraph
{
    struct Vertex
    {
        Point2d point;
        std::vector<std::size_t> out; // edge numbers
        std::vector<std::size_t> in;
    };
    struct Edge
    {
        std::size_t source;
        std::size_t target;
        Segment segment;
        bool alive = true;
    };
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;

    void remove(std::size_t e)
    {
        Edge &edge = edges[e];
        if (!edge.alive) {
            return;
        }
        edge.alive = false;
        auto &out = vertices[edge.source].out;
        out.erase(std::find(out.begin(), out.end(), e));
        auto &in = vertices[edge.target].in;
        in.erase(std::find(in.begin(), in.end(), e));
    }
};

SegmentGraph buildSegmentGraph(const std::vector<Segment> &pieces)
{
    std::vector<Point2d> ends;
    ends.reserve(2 * pieces.size());
    for (const Segment &s : pieces) {
        ends.push_back(s.from);
        ends.push_back(s.to);
    }
    const std::vector<Point2d> snapped = clusterPoints(ends, snapDistance);
    std::vector<Point2d> points = snapped;
    const auto less = [](Point2d a, Point2d b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); };
    std::sort(points.begin(), points.end(), less);
    points.erase(std::unique(points.begin(), points.end()), points.end());

    SegmentGraph graph;
    graph.vertices.reserve(points.size());
    for (const Point2d &p : points) {
        graph.vertices.push_back({p, {}, {}});
    }
    const auto indexOf = [&](Point2d p) {
        return static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), p, less) - points.begin());
    };
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::size_t i = indexOf(snapped[2 * k]);
        const std::size_t j = indexOf(snapped[2 * k + 1]);
        if (i == j) {
            continue;
        }
        const std::size_t e = graph.edges.size();
        graph.edges.push_back({i, j, piece(pieces[k], points[i], points[j])});
        graph.vertices[i].out.push_back(e);
        graph.vertices[j].in.push_back(e);
    }
    return graph;
}

Segment turnedAround(const Segment &s)
{
    if (near(s.from, s.to)) {
        return s;
    }
    Path one{s};
    return reversed(std::move(one)).front();
}

// The outgoing edge that turns rightmost from the direction back along the reference.
std::size_t chooseOutgoing(const SegmentGraph &graph, std::size_t u, std::size_t referenceEdge)
{
    const auto &out = graph.vertices[u].out;
    const Point2d junction = graph.vertices[u].point;
    const compareOutgoingDirections compare{turnedAround(graph.edges[referenceEdge].segment), usualTolerance};
    std::size_t best = out.front();
    for (std::size_t k = 1; k < out.size(); ++k) {
        const std::size_t candidate = out[k];
        const Segment &a = graph.edges[best].segment;
        const Segment &b = graph.edges[candidate].segment;
        const bool equal = isEqual(a, b, usualTolerance);
        if (graph.edges[candidate].target == graph.edges[best].target && equal) {
            continue;
        }
        // Where two segments leave in the same direction, their order shows past the
        // point where they part.
        std::optional<Point2d> x;
        if (!equal) {
            const auto [first, second] = intersections(a, b, usualTolerance);
            if (first && second) {
                x = near(*first, junction) ? *second : *first;
                if (near(*x, a.to) || near(*x, b.to)) {
                    x.reset();
                }
            }
        }
        const Segment lineA(a.from, pointAlongSegment(a, x));
        const Segment lineB(b.from, pointAlongSegment(b, x));
        if (compare(lineA, lineB)) {
            best = candidate;
        }
    }
    return best;
}

struct Step
{
    std::size_t vertex;
    std::size_t next;
    std::size_t edge;
};

std::optional<std::size_t> startVertex(const SegmentGraph &graph)
{
    std::optional<std::size_t> start;
    std::size_t fewest = 0;
    for (std::size_t v = 0; v < graph.vertices.size(); ++v) {
        const auto &vertex = graph.vertices[v];
        if (vertex.in.empty() || vertex.out.empty()) {
            continue;
        }
        const std::size_t degree = vertex.in.size() + vertex.out.size();
        if (!start || degree < fewest) {
            start = v;
            fewest = degree;
        }
    }
    return start;
}

// Removes, as long as there are any, the edges into vertices that have no way out.
void prune(SegmentGraph &graph)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto &vertex : graph.vertices) {
            if (!vertex.in.empty() && vertex.out.empty()) {
                const auto in = vertex.in;
                for (const std::size_t e : in) {
                    graph.remove(e);
                }
                changed = true;
            }
        }
    }
}

std::vector<Polygon> walk(SegmentGraph &graph)
{
    std::vector<Polygon> result;
    std::vector<bool> visited(graph.vertices.size(), false);
    std::vector<Step> stack;
    for (;;) {
        std::fill(visited.begin(), visited.end(), false);
        stack.clear();
        const auto start = startVertex(graph);
        if (!start) {
            ZORV_CHECK(checkClosedLoops(result, snapDistance, "loop extraction"));
            return result;
        }
        std::size_t u = *start;
        bool restart = false;
        while (!restart) {
            if (!visited[u]) {
                std::size_t reference = 0;
                if (!stack.empty()) {
                    reference = stack.back().edge;
                } else {
                    const std::size_t source = graph.edges[graph.vertices[u].in.front()].source;
                    const auto &out = graph.vertices[source].out;
                    reference = *std::find_if(out.begin(), out.end(), [&](std::size_t e) { return graph.edges[e].target == u; });
                }
                if (graph.vertices[u].out.empty()) {
                    prune(graph);
                    restart = true;
                    continue;
                }
                const std::size_t e = chooseOutgoing(graph, u, reference);
                visited[u] = true;
                stack.push_back({u, graph.edges[e].target, e});
                u = graph.edges[e].target;
                continue;
            }
            // Back at a vertex of the walk: the steps from there on close a loop.
            const auto first = static_cast<std::size_t>(
                std::find_if(stack.begin(), stack.end(), [&](const Step &s) { return s.vertex == u; }) - stack.begin());
            if (first == stack.size()) {
                restart = true;
                continue;
            }
            Path path;
            for (std::size_t k = first; k < stack.size(); ++k) {
                path.push_back(graph.edges[stack[k].edge].segment);
            }
            if (!near(path.back().to, path.front().from)) {
                path.emplace_back(path.back().to, path.front().from);
            }
            // The constructor that joins the pieces and drops degenerate ones.
            const Path merged = mergeSegments(path, usualTolerance);
            result.emplace_back(merged);
            for (std::size_t k = first; k < stack.size(); ++k) {
                graph.remove(stack[k].edge);
                visited[stack[k].vertex] = false;
                visited[stack[k].next] = false;
            }
            stack.resize(first);
            if (stack.empty()) {
                restart = true;
            }
        }
    }
}

} // namespace

Point2d pointAlongSegment(const Segment &segment, const std::optional<Point2d> &from)
{
    return moveAlongPath(Path{segment}, false, from ? *from : segment.from, probeDistance, usualTolerance);
}

std::vector<Segment> splitAtIntersections(const std::vector<Segment> &segments)
{
    // Every pair whose start points lie within the two reaches is examined, in index
    // order, but only where the boxes of the two segments meet: a pair gives split points
    // only where both segments pass within the tolerance. The boxes are swept in the
    // order of their left sides, so that only pairs whose boxes overlap in x are looked at.
    const std::size_t n = segments.size();
    std::vector<Extent> extents(n);
    std::vector<std::size_t> byLeft;
    byLeft.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        extents[i] = extentOf(segments[i]);
        if (extents[i].finite) {
            byLeft.push_back(i);
        }
    }
    std::sort(byLeft.begin(), byLeft.end(),
              [&extents](std::size_t a, std::size_t b) { return extents[a].minX < extents[b].minX; });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t p = 0; p < byLeft.size(); ++p) {
        const std::size_t i = byLeft[p];
        const Extent &e = extents[i];
        for (std::size_t q = p + 1; q < byLeft.size() && extents[byLeft[q]].minX <= e.maxX; ++q) {
            const std::size_t j = byLeft[q];
            const Extent &f = extents[j];
            if (f.minY > e.maxY || f.maxY < e.minY) {
                continue;
            }
            const Segment &a = segments[i];
            const Segment &b = segments[j];
            const double r = reach(a) + reach(b);
            if (squaredDistance(a.from, b.from) <= r * r) {
                pairs.emplace_back(std::min(i, j), std::max(i, j));
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());

    // A split point is kept unless one already kept coincides with it; the kept points sit
    // in cells as wide as the coincidence distance, so that only neighbouring cells are
    // looked at.
    std::vector<Point2d> splitPoints;
    const double cell = std::sqrt(coincidentSquared);
    const auto cellOf = [cell](Point2d p) {
        return std::pair<std::int64_t, std::int64_t>(static_cast<std::int64_t>(std::floor(p.x() / cell)),
                                                     static_cast<std::int64_t>(std::floor(p.y() / cell)));
    };
    struct CellHash
    {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t> &c) const
        {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(c.first) * 0x9E3779B97F4A7C15ULL ^
                                              static_cast<std::uint64_t>(c.second));
        }
    };
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>, CellHash> cells;
    std::vector<std::size_t> unplaced; // points too far out for the cells
    const auto placeable = [](Point2d p) { return std::abs(p.x()) < 1e12 && std::abs(p.y()) < 1e12; };
    const auto addPoint = [&](Point2d p) {
        const auto coincides = [&](const std::vector<std::size_t> &indices) {
            return std::any_of(indices.begin(), indices.end(), [&](std::size_t k) { return near(p, splitPoints[k]); });
        };
        if (coincides(unplaced)) {
            return;
        }
        if (placeable(p)) {
            const auto [cx, cy] = cellOf(p);
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    const auto it = cells.find({cx + dx, cy + dy});
                    if (it != cells.end() && coincides(it->second)) {
                        return;
                    }
                }
            }
            cells[cellOf(p)].push_back(splitPoints.size());
        } else {
            for (const auto &[key, indices] : cells) {
                if (coincides(indices)) {
                    return;
                }
            }
            unplaced.push_back(splitPoints.size());
        }
        splitPoints.push_back(p);
    };
    for (const auto &[i, j] : pairs) {
        for (const Point2d &p : splitPointsOf(segments[i], segments[j])) {
            addPoint(p);
        }
    }

    // The split points near a segment lie in its grown box: they are found among the
    // points sorted by x.
    std::vector<std::size_t> pointsByX(splitPoints.size());
    for (std::size_t k = 0; k < pointsByX.size(); ++k) {
        pointsByX[k] = k;
    }
    std::sort(pointsByX.begin(), pointsByX.end(),
              [&splitPoints](std::size_t a, std::size_t b) { return splitPoints[a].x() < splitPoints[b].x(); });
    std::vector<std::size_t> candidates;

    std::vector<Segment> pieces;
    pieces.reserve(segments.size());
    std::vector<std::pair<double, Point2d>> cuts;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment &s = segments[i];
        const Extent &e = extents[i];
        candidates.clear();
        if (e.finite) {
            auto it = std::lower_bound(pointsByX.begin(), pointsByX.end(), e.minX,
                                       [&splitPoints](std::size_t k, double x) { return splitPoints[k].x() < x; });
            for (; it != pointsByX.end() && splitPoints[*it].x() <= e.maxX; ++it) {
                const double y = splitPoints[*it].y();
                if (y >= e.minY && y <= e.maxY) {
                    candidates.push_back(*it);
                }
            }
        }
        std::sort(candidates.begin(), candidates.end());
        cuts.clear();
        for (const std::size_t k : candidates) {
            const Point2d &p = splitPoints[k];
            if (s.isNearInterior(p, usualTolerance)) {
                cuts.emplace_back(piece(s, s.from, p).length, p);
            }
        }
        if (cuts.empty()) {
            pieces.push_back(s);
            continue;
        }
        std::stable_sort(cuts.begin(), cuts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        Point2d at = s.from;
        for (const auto &[length, p] : cuts) {
            pieces.push_back(piece(s, at, p));
            at = p;
        }
        pieces.push_back(piece(s, at, s.to));
    }
    ZORV_CHECK(checkNoCrossings(pieces, snapDistance, "the split of loose segments"));
    return pieces;
}

std::vector<Polygon> extractLoops(const std::vector<Segment> &segments)
{
    if (segments.empty()) {
        return {};
    }
    std::vector<Segment> pieces = splitAtIntersections(segments);

    std::vector<Point2d> ends;
    ends.reserve(2 * pieces.size());
    for (const Segment &s : pieces) {
        ends.push_back(s.from);
        ends.push_back(s.to);
    }
    const std::vector<Point2d> snapped = clusterPoints(ends, snapDistance);
    std::vector<Segment> rebuilt;
    rebuilt.reserve(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Segment &s = pieces[k];
        const Point2d f = snapped[2 * k];
        const Point2d t = snapped[2 * k + 1];
        if (isArc(s)) {
            if (near(f, t) && !near(s.from, s.to)) {
                continue; // an arc whose ends fell together
            }
            rebuilt.emplace_back(f, t, s.center, s.type);
        } else if (!near(f, t)) {
            rebuilt.emplace_back(f, t);
        }
    }

    SegmentGraph graph = buildSegmentGraph(splitAtIntersections(rebuilt));
    return walk(graph);
}

} // namespace vngeo::d2
