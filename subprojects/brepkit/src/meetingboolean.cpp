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
#include <memory>
#include <numeric>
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
        for (int side = 0; side < 2; ++side) {
            merge(vertices[side], edges[side]->size());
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
        for (const std::uint32_t end : {e, other.next(e)}) {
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
    // first of equally near ones), and the edge where all notes name the same one. The
    // notes go in order of their vertices, those of one vertex as they came: counted into
    // place where they are many for the vertices, else sorted.
    static void merge(std::vector<NearVertex> &found, std::size_t vertices)
    {
        if (found.size() > vertices / 16) {
            std::vector<std::uint32_t> start(vertices + 1, 0);
            for (const NearVertex &n : found) {
                ++start[n.point + 1];
            }
            for (std::size_t k = 0; k < vertices; ++k) {
                start[k + 1] += start[k];
            }
            std::vector<NearVertex> ordered(found.size());
            for (const NearVertex &n : found) {
                ordered[start[n.point]++] = n;
            }
            found = std::move(ordered);
        } else {
            std::stable_sort(found.begin(), found.end(),
                             [](const NearVertex &x, const NearVertex &y) { return x.point < y.point; });
        }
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
        if (takers[i - 1].first == takers[i].first && before != b.next(k) && before != b.previous(k) &&
            !(b.region.points[before] == b.region.points[k])) {
            return std::nullopt;
        }
    }
    // Where b's vertex k lies once taken: looked up among the moves, or where they are
    // many for b's vertices, in an index of them.
    std::vector<std::uint32_t> moveOf;
    if (moves.size() > b.size() / 16) {
        moveOf.assign(b.size(), noIndex);
        for (std::uint32_t i = 0; i < moves.size(); ++i) {
            moveOf[moves[i].point] = i;
        }
    }
    const auto movedInB = [&](std::uint32_t k) {
        if (!moveOf.empty()) {
            return moveOf[k] == noIndex ? b.region.points[k] : moves[moveOf[k]].to;
        }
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
    // The noded edges that are pieces of an edge (origins ascend): looked up, or where the
    // pairs are many for the edges, counted out for every edge.
    std::vector<std::uint32_t> firstPiece[2];
    for (int side = 0; side < 2; ++side) {
        if (nearness.pairs.size() > edges[side]->size() / 16) {
            firstPiece[side].assign(edges[side]->size() + 1, 0);
            for (const std::uint32_t e : origins[side]) {
                ++firstPiece[side][e + 1];
            }
            for (std::size_t e = 0; e < edges[side]->size(); ++e) {
                firstPiece[side][e + 1] += firstPiece[side][e];
            }
        }
    }
    const auto piecesOf = [&](int side, std::uint32_t e) -> std::pair<std::uint32_t, std::uint32_t> {
        if (!firstPiece[side].empty()) {
            return {firstPiece[side][e], firstPiece[side][e + 1]};
        }
        const auto range = std::equal_range(origins[side].begin(), origins[side].end(), e);
        return {static_cast<std::uint32_t>(range.first - origins[side].begin()),
                static_cast<std::uint32_t>(range.second - origins[side].begin())};
    };
    for (const auto &[ea, eb] : nearness.pairs) {
        const auto [a0, a1] = piecesOf(0, ea);
        const auto [b0, b1] = piecesOf(1, eb);
        for (std::uint32_t i = a0; i < a1; ++i) {
            for (std::uint32_t j = b0; j < b1; ++j) {
                taken.pairs.emplace_back(i, j);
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

// How an edge of one operand lies on an edge of the other, if it does.
enum class Shared : std::uint8_t { none, sameWay, otherWay };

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
    shared[0].assign(a.size(), Shared::none);
    shared[1].assign(b.size(), Shared::none);
    return std::all_of(pairs.begin(), pairs.end(), [&](const std::pair<std::uint32_t, std::uint32_t> &pair) {
        const auto [ea, eb] = pair;
        if (!a.box(ea).meets(b.box(eb))) {
            return true;
        }
        const Point p0 = a.from(ea), p1 = a.to(ea);
        const Point q0 = b.from(eb), q1 = b.to(eb);
        const bool s00 = p0 == q0, s01 = p0 == q1, s10 = p1 == q0, s11 = p1 == q1;
        if ((s00 && s11) || (s01 && s10)) {
            shared[0][ea] = shared[1][eb] = s00 ? Shared::sameWay : Shared::otherWay;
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
constexpr std::size_t placeCount = 5;

// The operands' edges split at the crossings into pieces between nodes, each piece placed
// inside or outside the other operand, and the loops of the pieces that the operation
// keeps.
//
// Nodes: vertex k of a is node k, vertex k of b node |a| + k, and crossing c node
// |a| + |b| + c; points alike with others (only those that may meet, as the taking marked
// them) share the node of the first of them, the others' numbers stay unused. Only the
// vertices that may meet and the crossings are met by more than one ring or more than
// once (the meeting nodes, numbered apart: the alike vertices in the order of their nodes,
// then the crossings); every other vertex lies on one ring, between two pieces of it that
// lie alike, and a loop that comes to it goes on along its ring.
class Arrangement
{
public:
    explicit Arrangement(const TakenOperands &taken)
        : edgesA(taken.region[0])
        , edgesB(taken.region[1])
        , edges{&edgesA, &edgesB}
        , mayMeet{&taken.mayMeet[0], &taken.mayMeet[1]}
        , pairs(&taken.pairs)
        , vertexNodes(static_cast<std::uint32_t>(edgesA.size() + edgesB.size()))
        , ids(0)
    {
    }

    // The loops of the result that the operation keeps and the points that loops may
    // share; false where two decisions disagree.
    bool loops(BooleanOperation op, std::vector<PlainLoop> &loops, std::vector<Point> &shared)
    {
        if (!findMeetings(edgesA, edgesB, *pairs, crossings, sharedEdges) || !makeNodes() || !orderCrossings() ||
            !place()) {
            return false;
        }
        operation = op;
        for (int side = 0; side < 2; ++side) {
            for (std::size_t place = 0; place < placeCount; ++place) {
                keptTable[side][place] = keptAt(op, side, static_cast<Place>(place));
            }
        }
        return trace(loops, shared);
    }

private:
    // ---- nodes

    [[nodiscard]] std::uint32_t vertexNode(int side, std::uint32_t k) const
    {
        return side == 0 ? k : static_cast<std::uint32_t>(edgesA.size()) + k;
    }

    [[nodiscard]] Point nodePoint(std::uint32_t node) const
    {
        if (node >= vertexNodes) {
            return crossings[node - vertexNodes].point;
        }
        return node < edgesA.size() ? edgesA.region.points[node] : edgesB.region.points[node - edgesA.size()];
    }

    // The meeting node of vertex k of `side`; noIndex where it lies on its ring alone.
    [[nodiscard]] std::uint32_t meetingOf(int side, std::uint32_t k) const
    {
        if (!meetingAt[side].empty()) {
            return meetingAt[side][k];
        }
        return (*mayMeet[side])[k] ? ids.find(edges[side]->region.points[k]) : noIndex;
    }

    [[nodiscard]] std::uint32_t nodeOf(int side, std::uint32_t k) const
    {
        const std::uint32_t m = meetingOf(side, k);
        return m == noIndex ? vertexNode(side, k) : meetingNodes[m];
    }

    // The meeting number of a node; noIndex for a vertex on its ring alone.
    [[nodiscard]] std::uint32_t meetingOfNode(std::uint32_t node) const
    {
        if (node >= vertexNodes) {
            return meetingVertices() + node - vertexNodes;
        }
        return node < edgesA.size() ? meetingOf(0, node) : meetingOf(1, node - static_cast<std::uint32_t>(edgesA.size()));
    }

    [[nodiscard]] std::uint32_t meetingVertices() const { return static_cast<std::uint32_t>(meetingNodes.size()); }

    // The node of a meeting number.
    [[nodiscard]] std::uint32_t meetingNode(std::uint32_t m) const
    {
        return m < meetingVertices() ? meetingNodes[m] : vertexNodes + m - meetingVertices();
    }

    bool makeNodes()
    {
        // Alike points are looked up among those that may meet the other operand's or
        // another ring of their own; every other point is a node of its own.
        std::size_t lookups = 0;
        for (int side = 0; side < 2; ++side) {
            const std::vector<bool> &looked = *mayMeet[side];
            lookups += static_cast<std::size_t>(std::count(looked.begin(), looked.end(), true));
        }
        ids = PointTable(lookups);
        // The passes of the operands through each meeting vertex, in the order of the
        // operands and their points.
        std::vector<std::uint32_t> passCount;
        std::vector<std::pair<std::uint32_t, Pass>> all; // (meeting, pass)
        all.reserve(lookups);
        for (int side = 0; side < 2; ++side) {
            const std::vector<bool> &looked = *mayMeet[side];
            const std::vector<Point> &points = edges[side]->region.points;
            for (std::uint32_t k = 0; k < points.size(); ++k) {
                if (!looked[k]) {
                    continue;
                }
                const auto next = static_cast<std::uint32_t>(meetingNodes.size());
                const std::uint32_t m = ids.emplace(points[k], next).first;
                if (m == next) {
                    meetingNodes.push_back(vertexNode(side, k));
                    passing.push_back(0);
                    passCount.push_back(0);
                }
                passing[m] |= static_cast<std::uint8_t>(1 << side);
                ++passCount[m];
                all.push_back({m, {side, k}});
            }
        }
        passStart.assign(meetingNodes.size() + 1, 0);
        for (std::size_t m = 0; m < meetingNodes.size(); ++m) {
            passStart[m + 1] = passStart[m] + passCount[m];
        }
        passes.resize(all.size());
        std::vector<std::uint32_t> at(passStart.begin(), passStart.end() - 1);
        for (const auto &[m, p] : all) {
            passes[at[m]++] = p;
        }
        // Where many vertices may meet, their meeting numbers are kept for every vertex
        // instead of being looked up each time.
        if (lookups > vertexNodes / 16) {
            for (int side = 0; side < 2; ++side) {
                meetingAt[side].assign(edges[side]->size(), noIndex);
            }
            for (const auto &[m, p] : all) {
                meetingAt[p.side][p.point] = m;
            }
        }
        return true;
    }

    // The crossings along each edge of each side, in order along the edge. The crossings
    // are few: they are ordered among themselves, and the edges only count those before
    // them.
    bool orderCrossings()
    {
        for (int side = 0; side < 2; ++side) {
            const Edges &own = *edges[side];
            const Edges &other = *edges[1 - side];
            const auto edgeOf = [&](std::uint32_t c) { return crossings[c].edge[side]; };
            std::vector<std::uint32_t> &along = crossingsAlong[side];
            along.resize(crossings.size());
            std::iota(along.begin(), along.end(), 0U);
            std::stable_sort(along.begin(), along.end(), [&](std::uint32_t x, std::uint32_t y) { return edgeOf(x) < edgeOf(y); });
            bool tie = false;
            for (std::size_t i = 0; i < along.size();) {
                const std::uint32_t e = edgeOf(along[i]);
                std::size_t j = i + 1;
                while (j < along.size() && edgeOf(along[j]) == e) {
                    ++j;
                }
                if (sharedEdges[side][e] != Shared::none) {
                    return false;
                }
                if (j - i >= 2) {
                    std::sort(along.begin() + i, along.begin() + j, [&](std::uint32_t x, std::uint32_t y) {
                        const std::uint32_t fx = crossings[x].edge[1 - side], fy = crossings[y].edge[1 - side];
                        const int order = compareCrossings(own.from(e), own.to(e), other.from(fx), other.to(fx),
                                                           other.from(fy), other.to(fy));
                        tie = tie || (order == 0 && x != y);
                        return order < 0;
                    });
                }
                i = j;
            }
            if (tie) {
                return false;
            }
            std::vector<std::uint32_t> &start = crossingStart[side];
            start.clear();
            start.reserve(own.size() + 1);
            for (std::uint32_t e = 0, before = 0; e <= own.size(); ++e) {
                while (before < along.size() && edgeOf(along[before]) < e) {
                    ++before;
                }
                start.push_back(before);
            }
            std::vector<std::uint32_t> &position = positionAlong[side];
            position.resize(crossings.size());
            for (std::uint32_t i = 0; i < along.size(); ++i) {
                position[along[i]] = i;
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
        const Point p = nodePoint(node);
        const Point tx = target(x), ty = target(y);
        const auto half = [&](Point t) { return t.y > p.y || (t.y == p.y && t.x > p.x) ? 0 : 1; };
        const int hx = half(tx), hy = half(ty);
        if (hx != hy) {
            return hx < hy ? -1 : 1;
        }
        return -orientation(p, tx, ty);
    }

    // Whether the heading from a meeting vertex points into the other operand there;
    // absent where it runs along one of its edges. The other operand lies left of its
    // rings, so counter-clockwise of its edges leaving the node and clockwise of those
    // coming in: the heading points into it where the nearest of its edges clockwise
    // leaves the node. (Several of its rings may pass the node, a hole touching its
    // outline too.)
    [[nodiscard]] std::optional<bool> pointsInto(std::uint32_t m, const Heading &h) const
    {
        const std::uint32_t node = meetingNodes[m];
        std::optional<Heading> below; // the nearest edge clockwise, without passing +x
        std::optional<Heading> last;  // the one with the largest angle
        bool belowLeaves = false, lastLeaves = false;
        for (std::uint32_t i = passStart[m]; i < passStart[m + 1]; ++i) {
            const auto [side, k] = passes[i];
            if (side == h.side) {
                continue;
            }
            const Heading out{side, k, true};
            const Heading back{side, edges[side]->previous(k), false};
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
    [[nodiscard]] std::uint32_t piecesOf(int side, std::uint32_t e) const
    {
        return crossingStart[side][e + 1] - crossingStart[side][e] + 1;
    }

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
                    if (sharedEdges[side][e] != Shared::none) {
                        at[first] = sharedEdges[side][e] == Shared::sameWay ? Place::sharedSameWay : Place::sharedOtherWay;
                        continue;
                    }
                    const std::uint32_t m = meetingOf(side, e);
                    if (m != noIndex && passing[m] == 3) {
                        const auto into = pointsInto(m, Heading{side, e, true});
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
                const std::uint32_t pieceEnd = firstPiece(side, end - 1) + piecesOf(side, end - 1);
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

    // Piece i (0 = from the edge's start) of edge e of `side`.
    struct Piece
    {
        int side = 0;
        std::uint32_t edge = 0;
        std::uint32_t i = 0;
    };

    // Whether the result keeps a piece, and whether it runs the way of the piece's edge.
    struct Kept
    {
        bool keep = false;
        bool forward = true;
    };

    // What the operation keeps of a piece of `side` that lies at `place`.
    [[nodiscard]] static Kept keptAt(BooleanOperation operation, int side, Place place)
    {
        using Op = BooleanOperation;
        switch (place) {
        case Place::outside:
            return {operation == Op::unite || operation == Op::symmetricDifference || (operation == Op::subtract && side == 0),
                    true};
        case Place::inside:
            return {operation != Op::unite && !(operation == Op::subtract && side == 0), operation == Op::intersect};
        case Place::sharedSameWay:
            return {side == 0 && (operation == Op::unite || operation == Op::intersect), true};
        case Place::sharedOtherWay:
            return {side == 0 && operation == Op::subtract, true};
        case Place::unknown:
            break;
        }
        return {};
    }

    // The trace asks this of every piece several times: looked up in the table of the
    // operation's choices for each side and place.
    [[nodiscard]] Kept keptOf(const Piece &p) const
    {
        return keptTable[p.side][static_cast<std::size_t>(places[p.side][firstPiece(p.side, p.edge) + p.i])];
    }

    // The pieces in the order the result's loops start from: a's then b's, each by edge
    // and along it.
    [[nodiscard]] std::uint32_t rank(const Piece &p) const
    {
        return (p.side == 0 ? 0 : pieceCount(0)) + firstPiece(p.side, p.edge) + p.i;
    }

    // The node where piece i of edge e starts, and where it ends.
    [[nodiscard]] std::uint32_t pieceStart(const Piece &p) const
    {
        return p.i == 0 ? nodeOf(p.side, p.edge)
                        : vertexNodes + crossingsAlong[p.side][crossingStart[p.side][p.edge] + p.i - 1];
    }
    [[nodiscard]] std::uint32_t pieceEnd(const Piece &p) const
    {
        return p.i + 1 == piecesOf(p.side, p.edge) ? nodeOf(p.side, edges[p.side]->next(p.edge))
                                                   : pieceStart({p.side, p.edge, p.i + 1});
    }

    // Where the result leaves and reaches the kept piece, and its headings there.
    [[nodiscard]] std::uint32_t from(const Piece &p, bool forward) const { return forward ? pieceStart(p) : pieceEnd(p); }
    [[nodiscard]] std::uint32_t to(const Piece &p, bool forward) const { return forward ? pieceEnd(p) : pieceStart(p); }

    // A node with its meeting number (noIndex for a vertex on its ring alone).
    struct NodeAt
    {
        std::uint32_t node = 0;
        std::uint32_t meeting = noIndex;
    };

    [[nodiscard]] NodeAt vertexAt(int side, std::uint32_t k) const
    {
        const std::uint32_t m = meetingOf(side, k);
        return {m == noIndex ? vertexNode(side, k) : meetingNodes[m], m};
    }
    // Where the kept piece reaches, as to() has it.
    [[nodiscard]] NodeAt reached(const Piece &p, bool forward) const
    {
        const std::uint32_t first = crossingStart[p.side][p.edge];
        const std::uint32_t i = forward ? p.i + 1 : p.i; // the end of the piece, or its start
        if (i == 0) {
            return vertexAt(p.side, p.edge);
        }
        if (first + i - 1 == crossingStart[p.side][p.edge + 1]) {
            return vertexAt(p.side, edges[p.side]->next(p.edge));
        }
        const std::uint32_t c = crossingsAlong[p.side][first + i - 1];
        return {vertexNodes + c, meetingVertices() + c};
    }
    [[nodiscard]] static Heading out(const Piece &p, bool forward) { return {p.side, p.edge, forward}; }
    [[nodiscard]] static Heading back(const Piece &p, bool forward) { return {p.side, p.edge, !forward}; }

    // Where the kept piece reaches a vertex that lies on its ring alone, not the ring's
    // first: moves on to the piece after it along the ring (before it, backwards), whose
    // rank follows (precedes) its own, as following() would, and gives that vertex as
    // where the loop leaves it. False elsewhere.
    bool stepAlongRing(Piece &p, bool forward, std::uint32_t &r, NodeAt &left) const
    {
        const std::vector<std::uint32_t> &start = crossingStart[p.side];
        const Edges &own = *edges[p.side];
        if (forward) {
            const std::uint32_t k = p.edge + 1;
            if (p.i != start[p.edge + 1] - start[p.edge] || k == own.region.ringEnds[own.ringOf[p.edge]] ||
                meetingOf(p.side, k) != noIndex) {
                return false;
            }
            left = {vertexNode(p.side, k), noIndex};
            p = {p.side, k, 0};
            ++r;
            return true;
        }
        if (p.i != 0 || p.edge == own.region.ringBegin(own.ringOf[p.edge]) || meetingOf(p.side, p.edge) != noIndex) {
            return false;
        }
        left = {vertexNode(p.side, p.edge), noIndex};
        const std::uint32_t before = p.edge - 1;
        p = {p.side, before, start[before + 1] - start[before]};
        --r;
        return true;
    }

    // Of the pieces that end at a meeting node, appends those kept that leave it to
    // `leaving`, and counts in `balance` those that leave it less those that reach it.
    void keptAt(std::uint32_t meeting, std::vector<Piece> &leaving, std::int32_t &balance) const
    {
        const std::uint32_t node = meetingNode(meeting);
        const auto count = [&](const Piece &p) {
            const Kept k = keptOf(p);
            if (!k.keep) {
                return;
            }
            if (from(p, k.forward) == node) {
                leaving.push_back(p);
                ++balance;
            }
            if (to(p, k.forward) == node) {
                --balance;
            }
        };
        if (meeting < meetingVertices()) {
            for (std::uint32_t i = passStart[meeting]; i < passStart[meeting + 1]; ++i) {
                const auto [side, k] = passes[i];
                const std::uint32_t before = edges[side]->previous(k);
                count({side, before, piecesOf(side, before) - 1});
                count({side, k, 0});
            }
            return;
        }
        const std::uint32_t c = meeting - meetingVertices();
        for (int side = 0; side < 2; ++side) {
            const std::uint32_t e = crossings[c].edge[side];
            const std::uint32_t i = positionAlong[side][c] - crossingStart[side][e];
            count({side, e, i});
            count({side, e, i + 1});
        }
    }

    // The loops of the kept pieces, each passing a node once; `shared` gets the nodes that
    // more than one kept piece leaves, which loops may share.
    bool trace(std::vector<PlainLoop> &loops, std::vector<Point> &shared)
    {
        // The kept pieces leaving each meeting node, counter-clockwise from +x; every
        // other node is left by the piece after the one that reaches it, if any.
        const std::uint32_t meetings = meetingVertices() + static_cast<std::uint32_t>(crossings.size());
        std::vector<std::uint32_t> start(meetings + 1, 0);
        std::vector<Piece> leaving;
        for (std::uint32_t m = 0; m < meetings; ++m) {
            std::int32_t balance = 0;
            keptAt(m, leaving, balance);
            if (balance != 0) {
                return false;
            }
            start[m + 1] = static_cast<std::uint32_t>(leaving.size());
        }
        bool alike = false;
        for (std::uint32_t m = 0; m < meetings; ++m) {
            if (start[m + 1] - start[m] > 1) {
                const std::uint32_t n = meetingNode(m);
                std::sort(leaving.begin() + start[m], leaving.begin() + start[m + 1], [&](const Piece &x, const Piece &y) {
                    const int order = compareAngles(n, out(x, keptOf(x).forward), out(y, keptOf(y).forward));
                    alike = alike || (order == 0 && rank(x) != rank(y));
                    return order < 0;
                });
            }
        }
        if (alike) {
            return false;
        }
        for (std::uint32_t m = 0; m < meetings; ++m) {
            if (start[m + 1] - start[m] > 1) {
                shared.push_back(nodePoint(meetingNode(m)));
            }
        }
        // The piece that follows p, which reaches n: the first leaving piece clockwise from
        // the way back along p; along its ring where n is no meeting node.
        const auto following = [&](const Piece &p, bool forward, NodeAt n) -> std::optional<Piece> {
            if (n.meeting == noIndex) {
                if (forward) {
                    return Piece{p.side, edges[p.side]->next(p.edge), 0};
                }
                const std::uint32_t before = edges[p.side]->previous(p.edge);
                return Piece{p.side, before, piecesOf(p.side, before) - 1};
            }
            const std::uint32_t b = start[n.meeting], e = start[n.meeting + 1];
            if (e - b == 1) {
                return leaving[b];
            }
            const Heading way = back(p, forward);
            std::uint32_t after = b; // the first leaving piece counter-clockwise of the way back
            while (after < e) {
                const int order = compareAngles(n.node, out(leaving[after], keptOf(leaving[after]).forward), way);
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
        std::vector<bool> visited(pieceCount(0) + pieceCount(1), false);
        std::vector<NodeAt> nodesOfLoop;
        std::vector<std::uint32_t> placeOnLoop(meetings, noIndex);
        for (int side = 0; side < 2; ++side) {
            for (std::uint32_t e = 0; e < edges[side]->size(); ++e) {
                for (std::uint32_t i = 0; i < piecesOf(side, e); ++i) {
                    const Piece first{side, e, i};
                    const std::uint32_t firstRank = rank(first);
                    const Kept firstKept = keptOf(first);
                    if (visited[firstRank] || !firstKept.keep) {
                        continue;
                    }
                    nodesOfLoop.clear();
                    Piece p = first;
                    std::uint32_t r = firstRank;
                    bool forward = firstKept.forward;
                    NodeAt left = reached(p, !forward); // where the loop leaves p
                    do {
                        if (visited[r]) {
                            return false;
                        }
                        visited[r] = true;
                        nodesOfLoop.push_back(left);
                        if (!stepAlongRing(p, forward, r, left)) {
                            left = reached(p, forward);
                            const auto next = following(p, forward, left);
                            if (!next) {
                                return false;
                            }
                            p = *next;
                            r = rank(p);
                        }
                        forward = keptOf(p).forward;
                    } while (r != firstRank);
                    splitAtRepeats(nodesOfLoop, placeOnLoop, loops);
                }
            }
        }
        return true;
    }

    // The loop through the nodes as loops that pass no node twice: where the loop comes
    // back to a node, the stretch since it was there is a loop of its own. Only meeting
    // nodes come again. The nodes left on the way are kept in place in `loopNodes`.
    void splitAtRepeats(std::vector<NodeAt> &loopNodes, std::vector<std::uint32_t> &placeOnLoop,
                        std::vector<PlainLoop> &loops) const
    {
        const auto loopOf = [&](std::size_t from, std::size_t to) {
            PlainLoop loop;
            loop.points.resize(to - from);
            for (std::size_t i = from; i < to; ++i) {
                loop.points[i - from] = nodePoint(loopNodes[i].node);
            }
            loops.push_back(std::move(loop));
        };
        std::size_t kept = 0; // the nodes on the way, loopNodes[0, kept)
        for (std::size_t i = 0; i < loopNodes.size(); ++i) {
            const NodeAt n = loopNodes[i];
            if (n.meeting != noIndex && placeOnLoop[n.meeting] != noIndex) {
                const std::uint32_t from = placeOnLoop[n.meeting];
                loopOf(from, kept);
                for (std::size_t j = from + 1; j < kept; ++j) {
                    if (loopNodes[j].meeting != noIndex) {
                        placeOnLoop[loopNodes[j].meeting] = noIndex;
                    }
                }
                kept = from + 1;
                continue;
            }
            if (n.meeting != noIndex) {
                placeOnLoop[n.meeting] = static_cast<std::uint32_t>(kept);
            }
            loopNodes[kept++] = n;
        }
        loopOf(0, kept);
        for (std::size_t j = 0; j < kept; ++j) {
            if (loopNodes[j].meeting != noIndex) {
                placeOnLoop[loopNodes[j].meeting] = noIndex;
            }
        }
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
    BooleanOperation operation = BooleanOperation::unite;
    std::vector<Crossing> crossings;
    std::vector<Shared> sharedEdges[2];
    std::uint32_t vertexNodes = 0;
    // The meeting vertices: their points' numbers, their nodes, which operands pass them
    // (1 for a, 2 for b, 3 for both) and all their passes.
    PointTable ids;
    std::vector<std::uint32_t> meetingAt[2]; // of every vertex, where many may meet
    std::vector<std::uint32_t> meetingNodes;
    std::vector<std::uint8_t> passing;
    std::vector<std::uint32_t> passStart;
    std::vector<Pass> passes;
    std::vector<std::uint32_t> crossingStart[2];
    std::vector<std::uint32_t> crossingsAlong[2];
    std::vector<std::uint32_t> positionAlong[2]; // of each crossing in crossingsAlong
    std::vector<Place> places[2];
    Kept keptTable[2][placeCount];
};

} // namespace

std::optional<PlainRegion> meetingBoolean(const PlainRegion &a, const PlainRegion &b, BooleanOperation operation,
                                          double nearDistance)
{
    return meetingBoolean(std::make_unique<OperandSides>(a, b, nearDistance), operation, nearDistance);
}

std::optional<PlainRegion> meetingBoolean(std::unique_ptr<OperandSides> sides, BooleanOperation operation,
                                          double nearDistance)
{
    auto noded = takenOntoEachOther(sides->a, sides->b, sides->pairs, nearDistance);
    sides.reset();
    if (!noded) {
        return std::nullopt;
    }
    std::vector<PlainLoop> loops;
    std::vector<Point> shared;
    if (!Arrangement(*noded).loops(operation, loops, shared)) {
        return std::nullopt;
    }
    noded.reset();
    return regionOfLoops(loops, shared);
}

} // namespace brepkit::Internal
