/*
 * Verifies two kinds of intermediate results and reports a broken rule through checkFailed with
 * the place it was found. The region check walks faces, then rings, then points, collecting ring
 * edges and their boxes on the way, and searches for crossings after all rings are gathered. The
 * split check follows the pieces of each split edge from vertex to vertex, then compares the
 * crossing vertices collected from both operands.
 */
#include "kitchecks.hpp"

#include "exactpredicates.hpp"

#include "vnstd/vnmeasure.hpp"

#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>
#include <string>
#include <unordered_set>

namespace brepkit::Internal {

namespace {

using vnstd::checkFailed;

std::string pointText(PlainPoint p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// The edges of a region: the start point index of each and the ring it belongs to.
struct RegionEdge
{
    std::uint32_t from;
    std::uint32_t to;
    std::size_t ring;
};

// A negative product means that two points lie strictly on opposite sides of a line, and both
// segments must separate the other's ends. Touching ends and collinear overlaps give a zero
// factor, so neighbouring ring edges do not count as crossing.
bool properlyCross(PlainPoint a, PlainPoint b, PlainPoint c, PlainPoint d)
{
    return orientation(a, b, c) * orientation(a, b, d) < 0 && orientation(c, d, a) * orientation(c, d, b) < 0;
}

} // namespace

void checkPlainRegion(const PlainRegion &region, std::string_view where)
{
    const auto ringCount = static_cast<std::uint32_t>(region.ringCount());
    // The ends are running totals: a triangle with a triangular hole has ringEnds {3, 6} and
    // faceEnds {2}. This comes first because the loops below index by them; an empty region
    // passes.
    if ((region.faceEnds.empty() ? 0 : region.faceEnds.back()) != ringCount ||
        (region.ringEnds.empty() ? 0U : region.ringEnds.back()) != region.points.size()) {
        checkFailed(where, "the ring and face ends do not cover the points and rings");
    }
    std::vector<RegionEdge> edges;
    std::vector<vnstd::CheckBox> boxes;
    edges.reserve(region.points.size());
    boxes.reserve(region.points.size());
    for (std::size_t f = 0; f < region.faceCount(); ++f) {
        if (region.faceEnds[f] <= region.faceBegin(f)) {
            checkFailed(where, "face " + std::to_string(f) + " has no ring");
        }
        for (std::size_t r = region.faceBegin(f); r < region.faceEnds[f]; ++r) {
            const std::uint32_t begin = region.ringBegin(r);
            const std::uint32_t end = region.ringEnds[r];
            // Adding to begin avoids the unsigned wrap that end - begin would give for decreasing
            // ends.
            if (end < begin + 3) {
                checkFailed(where, "ring " + std::to_string(r) + " has fewer than three points");
            }
            double twiceArea = 0;
            for (std::uint32_t i = begin; i < end; ++i) {
                // Rings are stored open, so the last point joins the first; a repeated closing
                // point fails the test below.
                const std::uint32_t j = i + 1 == end ? begin : i + 1;
                const PlainPoint p = region.points[i], q = region.points[j];
                if (p == q) {
                    checkFailed(where, "ring " + std::to_string(r) + " repeats the point " + pointText(p));
                }
                // About the ring's first point, where the products stay small.
                const vnmeasure::Origin2 origin{region.points[begin].x, region.points[begin].y};
                twiceArea += origin.chord(p.x, p.y, q.x, q.y);
                // Edges and boxes grow in step, so one index addresses both in the crossing
                // search.
                edges.push_back({i, j, r});
                boxes.push_back({std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)});
            }
            const bool outer = r == region.faceBegin(f);
            // The negated comparisons also reject a zero or NaN area.
            if (outer ? !(twiceArea > 0) : !(twiceArea < 0)) {
                checkFailed(where, "ring " + std::to_string(r) +
                                       (outer ? ", an outer ring, is not counter-clockwise" : ", a hole, is not clockwise"));
            }
        }
    }
    // The list spans all faces, so edges of different faces are tested against each other too.
    const auto crossing = vnstd::firstCrossingPair(boxes, [&](std::size_t i, std::size_t j) {
        const RegionEdge &e = edges[i], &g = edges[j];
        return properlyCross(region.points[e.from], region.points[e.to], region.points[g.from], region.points[g.to]);
    });
    if (crossing) {
        const RegionEdge &e = edges[crossing->first], &g = edges[crossing->second];
        checkFailed(where, "the edge from " + pointText(region.points[e.from]) + " of ring " +
                               std::to_string(e.ring) + " crosses the edge from " + pointText(region.points[g.from]) +
                               " of ring " + std::to_string(g.ring));
    }
}

void checkCrossingSplit(const CrossingSplit &split, const std::vector<TopoDS_Edge> &first,
                        const std::vector<TopoDS_Edge> &second)
{
    constexpr std::string_view where = "crossing split";
    std::unordered_set<const void *> crossingVertices[2];
    std::size_t splitEdges = 0;
    const std::vector<TopoDS_Edge> *operands[2] = {&first, &second};
    for (int side = 0; side < 2; ++side) {
        std::unordered_set<const void *> seen;
        std::unordered_set<const void *> unclear;
        for (const TopoDS_Edge &e : split.unclear[side]) {
            unclear.insert(e.TShape().get());
        }
        for (const TopoDS_Edge &edge : *operands[side]) {
            const void *key = edge.TShape().get();
            const auto found = split.pieces.find(key);
            // An edge listed twice in one operand is examined once, keyed by its TShape whatever
            // its orientation.
            if (found == split.pieces.end() || !seen.insert(key).second) {
                continue;
            }
            ++splitEdges;
            if (unclear.count(key) != 0) {
                checkFailed(where, "an edge is both split and left to the fuse");
            }
            const std::vector<TopoDS_Edge> &pieces = found->second;
            TopoDS_Vertex start, end;
            TopExp::Vertices(TopoDS::Edge(edge.Oriented(TopAbs_FORWARD)), start, end);
            TopoDS_Vertex at = start;
            // Minus infinity lets the first piece begin at any parameter.
            double u = -HUGE_VAL;
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                TopoDS_Vertex from, to;
                TopExp::Vertices(pieces[k], from, to);
                double f = 0, l = 0;
                BRep_Tool::Range(pieces[k], f, l);
                if (!from.IsSame(at)) {
                    checkFailed(where, "piece " + std::to_string(k) +
                                           " of a split edge does not start where the one before ends");
                }
                // Ranges 0..1 and 1..2 pass, while 0..1 followed by 0.5..2 fails; the negated form
                // also catches NaN.
                if (!(f < l) || f < u) {
                    checkFailed(where, "piece " + std::to_string(k) +
                                           " of a split edge does not run forward along its curve");
                }
                // Only inner joints are crossings, since the last piece ends at the edge's own
                // vertex.
                if (k + 1 < pieces.size()) {
                    crossingVertices[side].insert(to.TShape().get());
                }
                at = to;
                u = l;
            }
            if (!at.IsSame(end)) {
                checkFailed(where, "the pieces of a split edge do not end at its end vertex");
            }
        }
    }
    // Each split edge found was counted above, so a differing total means that some keys match no
    // operand edge.
    if (splitEdges != split.pieces.size()) {
        checkFailed(where, "pieces of an edge that neither operand holds");
    }
    // Both operands must share the very same vertex TShapes, not merely vertices at equal
    // positions.
    if (crossingVertices[0] != crossingVertices[1]) {
        checkFailed(where, "a crossing splits an edge of one operand but no edge of the other");
    }
}

} // namespace brepkit::Internal
