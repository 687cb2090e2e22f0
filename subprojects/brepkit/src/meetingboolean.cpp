// Booleans of straight-edged regions whose boundaries meet: a copy moved by less than
// the tolerance, a stretch of edge that both share, corners that touch.
//
// First the operands are taken onto each other. A vertex of b within the distance of a
// vertex of a takes that vertex's coordinates; any other vertex within the distance of
// the inside of an edge of the other operand becomes a new vertex of that edge. So where
// the boundaries run together, both have the same vertices there and the same edges
// between them, and where they touch, they share a vertex.
//
// Then every edge of one operand meets an edge of the other only at a common end, as the
// same edge (either way round), or at a proper crossing, each decided by exact signs;
// anything else (a vertex still on the inside of another edge, edges overlapping without
// being alike) leaves the boolean to the tolerant general one. The edges, split at the
// crossings, are pieces between nodes (the vertices and the crossings). A piece lies
// inside or outside the other operand, which changes only at nodes where the other
// operand passes; there the side follows from the angular order of the edges about the
// node, exactly. The pieces the operation keeps are traced into loops, at every node
// turning onto the first kept piece clockwise from the way in, so that loops that touch
// at a node stay apart.

#include "plainloops.hpp"

#include "exactpredicates.hpp"
#include "plainregion.hpp"
#include "plainrings.hpp"
#include "pointtable.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace brepkit::Internal {

namespace {

using Point = PlainPoint;
using Edges = RingSides;

// ---- taking the operands onto each other -----------------------------------------------

// What lies within the distance of a vertex in the other operand: its nearest vertex and
// the edge whose inside it is near (`many` where there are several), noIndex for none.
struct NearVertex
{
    std::uint32_t point = 0;
    std::uint32_t vertex = noIndex;
    double vertexDistance = 0; // squared
    std::uint32_t edge = noIndex;
};

// The vertices of each operand that come within the distance of the other, ascending,
// and every pair of edges that come that near: found among the pairs of edges, which
// come by for the few vertices that are near something and no other.
class Nearness
{
public:
    static constexpr std::uint32_t many = noIndex - 1;

    Nearness(const Edges &a, const Edges &b, EdgePairs &pairs, double near)
        : edges{&a, &b}
        , edgePairs(pairs)
        , near(near)
        , near2(near * near)
    {
    }

    void find()
    {
        // A vertex near an edge of the other operand lies in the box of the edge that
        // starts at it, and so that edge's pair with the other comes by.
        edgePairs.forEach([&](std::uint32_t ea, std::uint32_t eb) {
            note(1, eb, ea);
            note(0, ea, eb);
            pairs.emplace_back(ea, eb);
            return true;
        });
        for (std::vector<NearVertex> &found : vertices) {
            merge(found);
        }
    }

    // Every pair of an edge of a and one of b that come within the distance of each other.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // Of each side, ascending, one for each vertex near the other side.
    std::vector<NearVertex> vertices[2];

private:
    // The vertex k of `side` against the edge e of the other side.
    void note(int side, std::uint32_t k, std::uint32_t e)
    {
        const Edges &own = *edges[side];
        const Edges &other = *edges[1 - side];
        const Point p = own.region.points[k];
        const Point s = other.from(e), t = other.to(e);
        if (!boxOf(s, t).widened(near).holds(p)) {
            return;
        }
        const double d2 = squaredDistanceToSegment(p, s, t);
        if (!(d2 < near2) && !(boxOf(s, t).holds(p) && orientation(s, t, p) == 0)) {
            return;
        }
        NearVertex found{k};
        for (const std::uint32_t end : {e, other.next[e]}) {
            const Point q = other.region.points[end];
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double v2 = dx * dx + dy * dy;
            if ((v2 < near2 || p == q) && (found.vertex == noIndex || v2 < found.vertexDistance)) {
                found.vertex = end;
                found.vertexDistance = v2;
            }
        }
        if (found.vertex == noIndex) {
            found.edge = e;
        }
        vertices[side].push_back(found);
    }

    // The notes of each vertex made one, in the order they came: the nearest vertex (the
    // first of equally near ones), and the edge where all notes name the same one.
    static void merge(std::vector<NearVertex> &found)
    {
        std::stable_sort(found.begin(), found.end(),
                         [](const NearVertex &x, const NearVertex &y) { return x.point < y.point; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const NearVertex &n = found[i];
            if (kept == 0 || found[kept - 1].point != n.point) {
                found[kept++] = n;
                continue;
            }
            NearVertex &m = found[kept - 1];
            if (n.vertex != noIndex && (m.vertex == noIndex || n.vertexDistance < m.vertexDistance)) {
                m.vertex = n.vertex;
                m.vertexDistance = n.vertexDistance;
            }
            if (n.edge != noIndex) {
                m.edge = m.edge == noIndex || m.edge == n.edge ? n.edge : many;
            }
        }
        found.resize(kept);
    }

    const Edges *edges[2];
    EdgePairs &edgePairs;
    double near;
    double near2;
};

// The operands taken onto each other, and for each point whether it may be alike with a
// point of the other operand (where the taking moved it onto one or put it into an edge,
// or where a point of the other was moved onto it) or is alike with one of another ring of
// its own. All other points differ from every other point of both.
struct TakenOperands
{
    PlainRegion region[2];
    std::vector<bool> mayMeet[2];
    // The pairs of their edges that may meet: pieces of edges that came near each other
    // before (points move by less than the distance).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
};

// Both operands with the vertices that come near the other taken onto it; absent where a
// vertex is near two of the other's edges and none of its vertices, or where the moves
// would not agree.
std::optional<TakenOperands> takenOntoEachOther(const Edges &a, const Edges &b, EdgePairs &pairs, double near)
{
    Nearness nearness(a, b, pairs, near);
    nearness.find();
    const Edges *edges[2] = {&a, &b};
    std::vector<Move> moves; // of b's vertices, ascending
    std::vector<Insertion> insertions[2]; // into the edges of each side
    // Where a point may come to be alike with one of the other operand, or is alike with
    // one of another ring of its own.
    std::vector<bool> marks[2] = {std::vector<bool>(a.size(), false), std::vector<bool>(b.size(), false)};
    for (int side = 0; side < 2; ++side) {
        for (const std::uint32_t k : edges[side]->region.touchPoints) {
            marks[side][k] = true;
        }
    }
    // b's vertices near a's vertices take theirs; a vertex of a takes none of b's.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> takers; // (vertex of a, vertex of b)
    for (const NearVertex &n : nearness.vertices[1]) {
        if (n.vertex == noIndex) {
            continue;
        }
        moves.push_back({n.point, a.region.points[n.vertex]});
        marks[1][n.point] = true;
        marks[0][n.vertex] = true;
        takers.emplace_back(n.vertex, n.point);
    }
    // Two vertices of b onto one of a: neighbours (their edge vanishes) or alike.
    std::sort(takers.begin(), takers.end());
    for (std::size_t i = 1; i < takers.size(); ++i) {
        const std::uint32_t before = takers[i - 1].second, k = takers[i].second;
        if (takers[i - 1].first == takers[i].first && before != b.next[k] && before != b.previous[k] &&
            !(b.region.points[before] == b.region.points[k])) {
            return std::nullopt;
        }
    }
    // Where b's vertex k lies once taken.
    const auto movedInB = [&](std::uint32_t k) {
        const auto it = std::lower_bound(moves.begin(), moves.end(), k,
                                         [](const Move &m, std::uint32_t point) { return m.point < point; });
        return it != moves.end() && it->point == k ? it->to : b.region.points[k];
    };
    for (int side = 0; side < 2; ++side) {
        const Edges &own = *edges[side];
        const Edges &other = *edges[1 - side];
        for (const NearVertex &n : nearness.vertices[side]) {
            const std::uint32_t k = n.point;
            if (n.vertex != noIndex) {
                // A vertex of a near one of b's: that one must have come onto it.
                if (side == 0 && !(movedInB(n.vertex) == own.region.points[k])) {
                    return std::nullopt;
                }
                continue;
            }
            const std::uint32_t e = n.edge;
            if (e == Nearness::many) {
                return std::nullopt;
            }
            const Point p = own.region.points[k];
            insertions[1 - side].push_back({e, alongEdge(p, other.from(e), other.to(e)), p});
            marks[side][k] = true;
        }
    }
    TakenOperands taken;
    std::vector<std::uint32_t> origins[2];
    const std::vector<Move> unmoved;
    for (int side = 0; side < 2; ++side) {
        auto noded = nodedRegion(*edges[side], side == 1 ? moves : unmoved, std::move(insertions[side]),
                                 &marks[side], &taken.mayMeet[side], &origins[side]);
        if (!noded) {
            return std::nullopt;
        }
        taken.region[side] = std::move(*noded);
    }
    for (const auto &[ea, eb] : nearness.pairs) {
        const auto piecesA = std::equal_range(origins[0].begin(), origins[0].end(), ea);
        const auto piecesB = std::equal_range(origins[1].begin(), origins[1].end(), eb);
        for (auto i = piecesA.first; i != piecesA.second; ++i) {
            for (auto j = piecesB.first; j != piecesB.second; ++j) {
                taken.pairs.emplace_back(i - origins[0].begin(), j - origins[1].begin());
            }
        }
    }
    return taken;
}

// ---- the arrangement of the noded operands ---------------------------------------------

struct Crossing
{
    std::uint32_t edge[2] = {noIndex, noIndex}; // of a and of b
    Point point;
    bool aEntersB = false; // a passes from outside b to inside b here
};

// An edge of one operand that is also an edge of the other.
struct Shared
{
    std::uint32_t edge = noIndex; // of the other operand
    bool sameWay = false;
};

// Whether b lies on the ray from p through a (p, a and b on one line).
bool onSameRay(Point p, Point a, Point b)
{
    const auto sign = [](double v, double o) { return (v > o) - (v < o); };
    return sign(a.x, p.x) == sign(b.x, p.x) && sign(a.y, p.y) == sign(b.y, p.y);
}

// How the noded operands' edges meet, among the pairs that may: the crossings and the
// shared edges. False where two edges meet other than at a common end, as the same edge
// or at a proper crossing.
bool findMeetings(const Edges &a, const Edges &b, const std::vector<std::pair<std::uint32_t, std::uint32_t>> &pairs,
                  std::vector<Crossing> &crossings, std::vector<Shared> (&shared)[2])
{
    shared[0].assign(a.size(), {});
    shared[1].assign(b.size(), {});
    return std::all_of(pairs.begin(), pairs.end(), [&](const std::pair<std::uint32_t, std::uint32_t> &pair) {
        const auto [ea, eb] = pair;
        if (!a.box(ea).meets(b.box(eb))) {
            return true;
        }
        const Point p0 = a.from(ea), p1 = a.to(ea);
        const Point q0 = b.from(eb), q1 = b.to(eb);
        const bool s00 = p0 == q0, s01 = p0 == q1, s10 = p1 == q0, s11 = p1 == q1;
        if ((s00 && s11) || (s01 && s10)) {
            shared[0][ea] = {eb, s00};
            shared[1][eb] = {ea, s00};
            return true;
        }
        if (s00 || s01 || s10 || s11) {
            const Point p = s00 || s01 ? p0 : p1;
            const Point u = s00 || s01 ? p1 : p0;
            const Point v = s00 || s10 ? q1 : q0;
            return orientation(p, u, v) != 0 || !onSameRay(p, u, v);
        }
        return addCrossing(ea, eb, p0, p1, q0, q1, crossings);
    });
}

// Where a piece leaves a node: along edge `edge` of `side`, towards the edge's end point
// or back towards its start point.
struct Heading
{
    int side = 0;
    std::uint32_t edge = 0;
    bool towardEnd = true;
};

enum class Place : std::uint8_t { unknown, outside, inside, sharedSameWay, sharedOtherWay };

class Arrangement
{
public:
    explicit Arrangement(const TakenOperands &taken)
        : edgesA(taken.region[0])
        , edgesB(taken.region[1])
        , edges{&edgesA, &edgesB}
        , mayMeet{&taken.mayMeet[0], &taken.mayMeet[1]}
        , pairs(&taken.pairs)
    {
    }

    std::optional<PlainRegion> boolean(BooleanOperation operation)
    {
        if (!findMeetings(edgesA, edgesB, *pairs, crossings, shared) || !makeNodes() || !orderCrossings() || !place()) {
            return std::nullopt;
        }
        select(operation);
        std::vector<PlainLoop> loops;
        std::vector<Point> shared;
        if (!trace(loops, shared)) {
            return std::nullopt;
        }
        return regionOfLoops(loops, shared);
    }

private:
    // ---- nodes: the vertices (alike points are one node) and then the crossings

    bool makeNodes()
    {
        // Alike points are looked up among those that may meet the other operand's or
        // another ring of their own; every other point is a node of its own.
        const auto looked = [&](int side, std::uint32_t k) { return (*mayMeet[side])[k]; };
        std::size_t lookups = 0;
        for (int side = 0; side < 2; ++side) {
            for (std::uint32_t k = 0; k < edges[side]->size(); ++k) {
                lookups += looked(side, k) ? 1 : 0;
            }
        }
        PointTable ids(lookups);
        nodePoints.reserve(edgesA.size() + edgesB.size() + crossings.size());
        passing.reserve(nodePoints.capacity());
        for (int side = 0; side < 2; ++side) {
            const std::vector<Point> &points = edges[side]->region.points;
            nodeOf[side].resize(points.size());
            for (std::uint32_t k = 0; k < points.size(); ++k) {
                const auto next = static_cast<std::uint32_t>(nodePoints.size());
                const std::uint32_t id = looked(side, k) ? ids.emplace(points[k], next).first : next;
                if (id == next) {
                    nodePoints.push_back(points[k]);
                    passing.push_back(0);
                }
                nodeOf[side][k] = id;
                passing[id] |= static_cast<std::uint8_t>(1 << side);
            }
        }
        vertexNodes = static_cast<std::uint32_t>(nodePoints.size());
        for (const Crossing &c : crossings) {
            nodePoints.push_back(c.point);
        }
        // The passes of both operands through each node where both pass.
        passStart.assign(vertexNodes + 1, 0);
        for (int side = 0; side < 2; ++side) {
            for (const std::uint32_t n : nodeOf[side]) {
                passStart[n + 1] += passing[n] == 3 ? 1 : 0;
            }
        }
        for (std::uint32_t n = 0; n < vertexNodes; ++n) {
            passStart[n + 1] += passStart[n];
        }
        passes.resize(passStart.back());
        std::vector<std::uint32_t> at(passStart.begin(), passStart.end() - 1);
        for (int side = 0; side < 2; ++side) {
            for (std::uint32_t k = 0; k < nodeOf[side].size(); ++k) {
                const std::uint32_t n = nodeOf[side][k];
                if (passing[n] == 3) {
                    passes[at[n]++] = {side, k};
                }
            }
        }
        return true;
    }

    // The crossings along each edge of each side, in order along the edge.
    bool orderCrossings()
    {
        for (int side = 0; side < 2; ++side) {
            const Edges &own = *edges[side];
            const Edges &other = *edges[1 - side];
            std::vector<std::uint32_t> &start = crossingStart[side];
            start.assign(own.size() + 1, 0);
            for (const Crossing &c : crossings) {
                ++start[c.edge[side] + 1];
            }
            for (std::size_t e = 0; e < own.size(); ++e) {
                start[e + 1] += start[e];
            }
            std::vector<std::uint32_t> &along = crossingsAlong[side];
            along.resize(crossings.size());
            std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
            for (std::uint32_t c = 0; c < crossings.size(); ++c) {
                along[at[crossings[c].edge[side]]++] = c;
            }
            bool tie = false;
            for (std::uint32_t e = 0; e < own.size(); ++e) {
                if (start[e + 1] - start[e] < 2) {
                    continue;
                }
                std::sort(along.begin() + start[e], along.begin() + start[e + 1], [&](std::uint32_t x, std::uint32_t y) {
                    const std::uint32_t fx = crossings[x].edge[1 - side], fy = crossings[y].edge[1 - side];
                    const int order = compareCrossings(own.from(e), own.to(e), other.from(fx), other.to(fx),
                                                       other.from(fy), other.to(fy));
                    tie = tie || (order == 0 && x != y);
                    return order < 0;
                });
            }
            if (tie) {
                return false;
            }
            for (std::uint32_t e = 0; e < own.size(); ++e) {
                if (start[e + 1] > start[e] && shared[side][e].edge != noIndex) {
                    return false;
                }
            }
        }
        return true;
    }

    // ---- angular order about a node

    // The point that the heading points at from a vertex node.
    [[nodiscard]] Point target(const Heading &h) const
    {
        return h.towardEnd ? edges[h.side]->to(h.edge) : edges[h.side]->from(h.edge);
    }

    // Where the heading comes in the counter-clockwise order of the four about a crossing,
    // starting from b's forward heading.
    [[nodiscard]] int crossingRank(std::uint32_t node, const Heading &h) const
    {
        const bool enters = crossings[node - vertexNodes].aEntersB;
        return h.side == 1 ? (h.towardEnd ? 0 : 2) : (h.towardEnd == enters ? 1 : 3);
    }

    // The order of the headings' angles about the node, from the direction +x
    // counter-clockwise: -1 where x comes first, +1 where y does, 0 for the same angle.
    [[nodiscard]] int compareAngles(std::uint32_t node, const Heading &x, const Heading &y) const
    {
        if (node >= vertexNodes) {
            const int rx = crossingRank(node, x), ry = crossingRank(node, y);
            return (rx > ry) - (rx < ry);
        }
        const Point p = nodePoints[node];
        const Point tx = target(x), ty = target(y);
        const auto half = [&](Point t) { return t.y > p.y || (t.y == p.y && t.x > p.x) ? 0 : 1; };
        const int hx = half(tx), hy = half(ty);
        if (hx != hy) {
            return hx < hy ? -1 : 1;
        }
        return -orientation(p, tx, ty);
    }

    // Whether the heading from a vertex node points into the other operand there; absent
    // where it runs along one of its edges. The other operand lies left of its rings, so
    // counter-clockwise of its edges leaving the node and clockwise of those coming in:
    // the heading points into it where the nearest of its edges clockwise leaves the
    // node. (Several of its rings may pass the node, a hole touching its outline too.)
    [[nodiscard]] std::optional<bool> pointsInto(std::uint32_t node, const Heading &h) const
    {
        std::optional<Heading> below; // the nearest edge clockwise, without passing +x
        std::optional<Heading> last;  // the one with the largest angle
        bool belowLeaves = false, lastLeaves = false;
        for (std::uint32_t i = passStart[node]; i < passStart[node + 1]; ++i) {
            const auto [side, k] = passes[i];
            if (side == h.side) {
                continue;
            }
            const Heading out{side, k, true};
            const Heading back{side, edges[side]->previous[k], false};
            for (const auto &[edge, leaves] : {std::pair{out, true}, std::pair{back, false}}) {
                const int order = compareAngles(node, edge, h);
                if (order == 0) {
                    return std::nullopt;
                }
                if (order < 0 && (!below || compareAngles(node, *below, edge) < 0)) {
                    below = edge;
                    belowLeaves = leaves;
                }
                if (!last || compareAngles(node, *last, edge) < 0) {
                    last = edge;
                    lastLeaves = leaves;
                }
            }
        }
        return below ? belowLeaves : lastLeaves;
    }

    // ---- where each piece lies

    [[nodiscard]] std::uint32_t pieceCount(int side) const
    {
        return static_cast<std::uint32_t>(edges[side]->size() + crossings.size());
    }
    // The first piece of the edge; its pieces follow in order along it.
    [[nodiscard]] std::uint32_t firstPiece(int side, std::uint32_t e) const { return e + crossingStart[side][e]; }

    bool place()
    {
        for (int side = 0; side < 2; ++side) {
            const Edges &own = *edges[side];
            std::vector<Place> &at = places[side];
            at.assign(pieceCount(side), Place::unknown);
            std::optional<RegionParity> parity;
            for (std::uint32_t r = 0; r < own.region.ringCount(); ++r) {
                const std::uint32_t begin = own.region.ringBegin(r), end = own.region.ringEnds[r];
                std::uint32_t known = noIndex; // a piece of the ring whose place is known
                for (std::uint32_t e = begin; e < end; ++e) {
                    const std::uint32_t first = firstPiece(side, e);
                    const Shared &s = shared[side][e];
                    if (s.edge != noIndex) {
                        at[first] = s.sameWay ? Place::sharedSameWay : Place::sharedOtherWay;
                        continue;
                    }
                    const std::uint32_t n = nodeOf[side][e];
                    if (passing[n] == 3) {
                        const auto into = pointsInto(n, Heading{side, e, true});
                        if (!into) {
                            return false;
                        }
                        at[first] = *into ? Place::inside : Place::outside;
                        known = first;
                    }
                    for (std::uint32_t i = crossingStart[side][e]; i < crossingStart[side][e + 1]; ++i) {
                        const bool enters = crossings[crossingsAlong[side][i]].aEntersB == (side == 0);
                        at[first + 1 + i - crossingStart[side][e]] = enters ? Place::inside : Place::outside;
                        known = first + 1 + i - crossingStart[side][e];
                    }
                }
                const std::uint32_t pieceBegin = firstPiece(side, begin);
                const std::uint32_t pieceEnd = firstPiece(side, end - 1) + crossingStart[side][end] - crossingStart[side][end - 1] + 1;
                if (known == noIndex) {
                    // A ring wholly shared with the other operand, or one that meets it
                    // nowhere and so lies wholly on one side.
                    const auto unknown = std::count(at.begin() + pieceBegin, at.begin() + pieceEnd, Place::unknown);
                    if (unknown == 0) {
                        continue;
                    }
                    if (unknown != pieceEnd - pieceBegin) {
                        return false;
                    }
                    if (!parity) {
                        parity.emplace(*edges[1 - side]);
                    }
                    const auto inside = parity->inside(own.region.points[begin]);
                    if (!inside) {
                        return false;
                    }
                    std::fill(at.begin() + pieceBegin, at.begin() + pieceEnd, *inside ? Place::inside : Place::outside);
                    continue;
                }
                // The pieces after a known one, round the ring, take its place.
                Place carried = at[known];
                for (std::uint32_t step = 1, p = known; step < pieceEnd - pieceBegin; ++step) {
                    p = p + 1 == pieceEnd ? pieceBegin : p + 1;
                    if (at[p] == Place::unknown) {
                        at[p] = carried;
                    } else {
                        carried = at[p];
                    }
                }
            }
        }
        return true;
    }

    // ---- the kept pieces and their loops

    // A kept piece, in the direction the result runs.
    struct Kept
    {
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        Heading out;  // at `from`
        Heading back; // at `to`, back along the piece
    };

    // The node where piece i (0 = from the edge's start) of edge e of `side` starts.
    [[nodiscard]] std::uint32_t pieceStart(int side, std::uint32_t e, std::uint32_t i) const
    {
        return i == 0 ? nodeOf[side][e] : vertexNodes + crossingsAlong[side][crossingStart[side][e] + i - 1];
    }

    void select(BooleanOperation operation)
    {
        using Op = BooleanOperation;
        kept.reserve(pieceCount(0) + pieceCount(1));
        for (int side = 0; side < 2; ++side) {
            const Edges &own = *edges[side];
            for (std::uint32_t e = 0; e < own.size(); ++e) {
                const std::uint32_t count = crossingStart[side][e + 1] - crossingStart[side][e] + 1;
                const std::uint32_t first = firstPiece(side, e);
                for (std::uint32_t i = 0; i < count; ++i) {
                    const Place place = places[side][first + i];
                    bool keep = false;
                    bool forward = true;
                    switch (place) {
                    case Place::outside:
                        keep = operation == Op::unite || operation == Op::symmetricDifference ||
                               (operation == Op::subtract && side == 0);
                        break;
                    case Place::inside:
                        keep = operation != Op::unite && !(operation == Op::subtract && side == 0);
                        forward = operation == Op::intersect;
                        break;
                    case Place::sharedSameWay:
                        keep = side == 0 && (operation == Op::unite || operation == Op::intersect);
                        break;
                    case Place::sharedOtherWay:
                        keep = side == 0 && operation == Op::subtract;
                        break;
                    case Place::unknown:
                        break;
                    }
                    if (!keep) {
                        continue;
                    }
                    const std::uint32_t s = pieceStart(side, e, i);
                    const std::uint32_t t = i + 1 == count ? nodeOf[side][own.next[e]] : pieceStart(side, e, i + 1);
                    const Heading ahead{side, e, true}, behind{side, e, false};
                    kept.push_back(forward ? Kept{s, t, ahead, behind} : Kept{t, s, behind, ahead});
                }
            }
        }
    }

    // The loops of the kept pieces, each passing a node once; `shared` gets the nodes that
    // more than one kept piece leaves, which loops may share.
    bool trace(std::vector<PlainLoop> &loops, std::vector<Point> &shared)
    {
        const std::size_t nodes = nodePoints.size();
        // The kept pieces leaving each node, counter-clockwise from +x.
        std::vector<std::uint32_t> start(nodes + 1, 0);
        std::vector<std::int32_t> balance(nodes, 0);
        for (const Kept &k : kept) {
            ++start[k.from + 1];
            ++balance[k.from];
            --balance[k.to];
        }
        if (std::any_of(balance.begin(), balance.end(), [](std::int32_t b) { return b != 0; })) {
            return false;
        }
        for (std::size_t n = 0; n < nodes; ++n) {
            start[n + 1] += start[n];
        }
        std::vector<std::uint32_t> leaving(kept.size());
        {
            std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
            for (std::uint32_t k = 0; k < kept.size(); ++k) {
                leaving[at[kept[k].from]++] = k;
            }
        }
        bool alike = false;
        for (std::uint32_t n = 0; n < nodes; ++n) {
            if (start[n + 1] - start[n] > 1) {
                std::sort(leaving.begin() + start[n], leaving.begin() + start[n + 1], [&](std::uint32_t x, std::uint32_t y) {
                    const int order = compareAngles(n, kept[x].out, kept[y].out);
                    alike = alike || (order == 0 && x != y);
                    return order < 0;
                });
            }
        }
        if (alike) {
            return false;
        }
        for (std::uint32_t n = 0; n < nodes; ++n) {
            if (start[n + 1] - start[n] > 1) {
                shared.push_back(nodePoints[n]);
            }
        }
        // The piece that follows k: at its end, the first leaving piece clockwise from
        // the way back along k.
        const auto following = [&](std::uint32_t k) -> std::optional<std::uint32_t> {
            const std::uint32_t n = kept[k].to;
            const std::uint32_t b = start[n], e = start[n + 1];
            if (e - b == 1) {
                return leaving[b];
            }
            std::uint32_t after = b; // the first leaving piece counter-clockwise of the way back
            while (after < e) {
                const int order = compareAngles(n, kept[leaving[after]].out, kept[k].back);
                if (order == 0) {
                    return std::nullopt;
                }
                if (order > 0) {
                    break;
                }
                ++after;
            }
            return leaving[after == b ? e - 1 : after - 1];
        };
        std::vector<bool> visited(kept.size(), false);
        std::vector<std::uint32_t> nodesOfLoop;
        std::vector<std::uint32_t> placeOnLoop(nodes, noIndex);
        for (std::uint32_t first = 0; first < kept.size(); ++first) {
            if (visited[first]) {
                continue;
            }
            nodesOfLoop.clear();
            std::uint32_t k = first;
            do {
                if (visited[k]) {
                    return false;
                }
                visited[k] = true;
                nodesOfLoop.push_back(kept[k].from);
                const auto next = following(k);
                if (!next) {
                    return false;
                }
                k = *next;
            } while (k != first);
            splitAtRepeats(nodesOfLoop, placeOnLoop, loops);
        }
        return true;
    }

    // The loop through the nodes as loops that pass no node twice: where the loop comes
    // back to a node, the stretch since it was there is a loop of its own.
    void splitAtRepeats(const std::vector<std::uint32_t> &loopNodes, std::vector<std::uint32_t> &placeOnLoop,
                        std::vector<PlainLoop> &loops) const
    {
        std::vector<std::uint32_t> stack;
        for (const std::uint32_t n : loopNodes) {
            if (placeOnLoop[n] != noIndex) {
                const std::uint32_t from = placeOnLoop[n];
                PlainLoop loop;
                for (std::size_t i = from; i < stack.size(); ++i) {
                    loop.points.push_back(nodePoints[stack[i]]);
                    if (i > from) {
                        placeOnLoop[stack[i]] = noIndex;
                    }
                }
                loops.push_back(std::move(loop));
                stack.resize(from + 1);
                continue;
            }
            placeOnLoop[n] = static_cast<std::uint32_t>(stack.size());
            stack.push_back(n);
        }
        PlainLoop loop;
        for (const std::uint32_t n : stack) {
            loop.points.push_back(nodePoints[n]);
            placeOnLoop[n] = noIndex;
        }
        loops.push_back(std::move(loop));
    }

    struct Pass
    {
        int side = 0;
        std::uint32_t point = 0;
    };

    const Edges edgesA, edgesB;
    const Edges *edges[2];
    const std::vector<bool> *mayMeet[2];
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> *pairs;
    std::vector<Crossing> crossings;
    std::vector<Shared> shared[2];
    std::vector<std::uint32_t> nodeOf[2];
    std::vector<Point> nodePoints;
    std::vector<std::uint8_t> passing; // of each vertex node: 1 for a, 2 for b, 3 for both
    std::uint32_t vertexNodes = 0;
    std::vector<std::uint32_t> passStart;
    std::vector<Pass> passes;
    std::vector<std::uint32_t> crossingStart[2];
    std::vector<std::uint32_t> crossingsAlong[2];
    std::vector<Place> places[2];
    std::vector<Kept> kept;
};

} // namespace

std::optional<PlainRegion> meetingBoolean(const PlainRegion &a, const PlainRegion &b, BooleanOperation operation,
                                          double nearDistance)
{
    const Edges edgesA(a), edgesB(b);
    EdgePairs pairs(edgesA, edgesB, nearDistance);
    return meetingBoolean(edgesA, edgesB, pairs, operation, nearDistance);
}

std::optional<PlainRegion> meetingBoolean(const RingSides &a, const RingSides &b, EdgePairs &pairs,
                                          BooleanOperation operation, double nearDistance)
{
    auto noded = takenOntoEachOther(a, b, pairs, nearDistance);
    if (!noded) {
        return std::nullopt;
    }
    return Arrangement(*noded).boolean(operation);
}

} // namespace brepkit::Internal
