/*
 * Turns a sheet with an upper and a lower surface graph into a feature list headed by the sheet
 * itself. createSheetModel widens the surface relations by the bend zones, searches both surfaces
 * for protrusions growing out of inner face loops, and cuts their nodes out of the graphs. If the
 * reduced graphs differ in shape, the result is an empty list. Otherwise two protrusions that are
 * opposite sides of one form become a Beading and the others stay single. Cutting nodes out
 * changes vertex numbers, so attachments are renumbered before the reduced graphs replace the
 * sheet's own.
 */
#include "sheetmodel.hpp"

#include "vncad/bend.hpp"
#include "protrusionsearch.hpp"
#include "regiongraph.hpp"

#include "vngeo3d/d3/brep.hpp"

#include "vnstd/vngraphviews.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <set>
#include <utility>

namespace vncad {

using detail::ProtrusionSearch;
using vngeo::d3::Brep;
using vngeo::d3::EdgeUseDescriptor;
using vngeo::d3::graph::EdgeBlock;
using vngeo::d3::graph::FaceGraph;
using vngeo::d3::graph::NodeBlock;
using vngraph::Vertex;

namespace {

// A point lies on a line when its squared distance from it is below this.
constexpr double onLineDistance2 = 1e-8;

// Takes the tangent at the middle of the edge and flips it when the use runs against the edge, so
// the result follows the direction of the use.
Vector3 edgeUseTangent(const Brep &brep, EdgeUseDescriptor use)
{
    const Vector3 t = brep.edgeTangent(brep.edge(use), 0.5);
    return brep.isSameSense(use) ? t : -t;
}

// Straight edges in one line, their tangents parallel.
bool isStraightBendLine(const Brep &brep, const vnstd::vector<EdgeUseDescriptor> &line)
{
    // Rejecting an empty line here is what lets isBentTab call front() on both boundary lists
    // afterwards.
    if (line.empty()) {
        return false;
    }
    for (const EdgeUseDescriptor use : line) {
        if (!brep.isStraightEdge(brep.edge(use))) {
            return false;
        }
    }
    // Each edge is compared with the one before it; a line of a single straight edge passes
    // without entering the loop.
    for (std::size_t k = 1; k < line.size(); ++k) {
        const auto a = brep.edge(line[k - 1]);
        const auto b = brep.edge(line[k]);
        const Vector3 ta = brep.edgeTangent(a, 0.5);
        if (!detail::isParallel(ta, brep.edgeTangent(b, 0.5))) {
            return false;
        }
        const Point3 p = brep.edgePoint(a, 0);
        const Vector3 d = brep.edgePoint(b, 0) - p;
        // Subtracts the part of d along ta; dividing by dot(ta, ta) makes this right for a tangent
        // of any length. With ta = (2, 0, 0) and d = (6, 0.001, 0) the factor is 12 / 4 = 3, which
        // leaves (0, 0.001, 0); its square 1e-6 is above the limit, so the edges are not in one
        // line.
        const Vector3 offLine = d - ta * (vngeo::dot(d, ta) / vngeo::dot(ta, ta));
        if (vngeo::dot(offLine, offLine) >= onLineDistance2) {
            return false;
        }
    }
    return true;
}

// A tree of faces joined by straight, parallel bend lines only: a tab bent out of a
// hole, which is part of the sheet and no formed feature.
bool isBentTab(const FaceGraph &graph)
{
    if (!vngraph::isTree(graph)) {
        return false;
    }
    const Brep &brep = *graph.brep();
    for (const vngraph::Edge &e : graph.edges()) {
        const EdgeBlock &block = graph[e];
        // The line checks must come first, since front() needs non-empty lists. One edge per side
        // is enough for the last test because each line has already been found straight.
        if (!isStraightBendLine(brep, block.boundaryEUsFrom) || !isStraightBendLine(brep, block.boundaryEUsTo)
            || !detail::isParallel(edgeUseTangent(brep, block.boundaryEUsFrom.front()),
                                   edgeUseTangent(brep, block.boundaryEUsTo.front()))) {
            return false;
        }
    }
    return true;
}

// The candidate with its faces grouped as the surface graph groups them (a flange, or the
// faces of one bend). Edges inside one group are left out; edges between the same two
// groups become one.
FaceGraph condensedCandidate(const FaceGraph &candidate, const FaceGraph &surface)
{
    FaceGraph result(candidate.brep());
    // Keeps just those faces of a surface group that the candidate holds too, so a flange reaching
    // beyond the candidate brings in no foreign faces.
    const auto inCandidate = [&](const auto &uses) {
        NodeBlock block;
        std::copy_if(uses.begin(), uses.end(), std::back_inserter(block.upwardFaces),
                     [&](FaceUseDescriptor u) { return candidate.findNode(u).has_value(); });
        return block;
    };
    std::vector<Vertex> group(candidate.vertexCount(), 0);
    for (const Vertex v : candidate.vertices()) {
        const NodeBlock &own = candidate[v];
        NodeBlock block;
        if (!own.upwardFaces.empty()) {
            const FaceUseDescriptor first = own.upwardFaces.front();
            // The first face decides the group: a node of the surface means a flange, an edge of
            // the surface means a bend. A face found in neither leaves the block empty, and the
            // vertex then keeps its own block.
            if (const auto node = surface.findNode(first)) {
                block = inCandidate(surface[*node].upwardFaces);
            } else if (const auto bend = surface.faceUseToEdge().find(first); bend != surface.faceUseToEdge().end()) {
                block = inCandidate(surface[bend->second].upwardFaces);
            }
        }
        group[v] = result.addNode(block.upwardFaces.empty() ? own : block);
    }
    for (const vngraph::Edge &e : candidate.edges()) {
        const Vertex a = group[e.m_source];
        const Vertex b = group[e.m_target];
        if (a != b) {
            result.addEdge(a, b, candidate[e]);
        }
    }
    return result;
}

// The lower node across the sheet from the attachment node of an upper protrusion,
// looked up in the sheet's own relations. A missing key throws; an empty entry, an
// expired or empty opposite, or an attachment outside the graph give no partner.
std::optional<Vertex> partnerNode(const Sheet &sheet, Vertex attachment)
{
    // The attachment is a number of the reduced upper graph, so the sheet must hold the reduced
    // graphs before this is called. The range test has to precede the index.
    if (attachment >= sheet.surfaceGraph.vertexCount() || sheet.surfaceGraph[attachment].upwardFaces.empty()) {
        return std::nullopt;
    }
    if (!sheet.surfaceRelations) {
        detail::throwMissingRelation();
    }
    const auto found = sheet.surfaceRelations->find(sheet.surfaceGraph[attachment].upwardFaces.front());
    if (found == sheet.surfaceRelations->end()) {
        detail::throwMissingRelation();
    }
    const auto opposite = found->second ? found->second->opposite.lock() : nullptr;
    if (!opposite || opposite->faceUses.empty()) {
        return std::nullopt;
    }
    // The answer is a vertex of the lower graph as it stands now; an opposite face whose node has
    // been cut out gives none.
    return sheet.lowerSurfaceGraph.findNode(opposite->faceUses.front());
}

// The working relations: the sheet's, plus both sides of every bend zone that has a
// valid opposite, with the faces bordering both sides of a zone on no side.
std::shared_ptr<SurfaceRelations> relationsWithBendZones(const Sheet &sheet)
{
    // Works on a copy of the table, so the sheet's own relations, which partnerNode reads later,
    // keep their entries.
    auto working = sheet.surfaceRelations ? std::make_shared<SurfaceRelations>(*sheet.surfaceRelations)
                                          : std::make_shared<SurfaceRelations>();
    for (const vngraph::Edge &e : sheet.surfaceGraph.edges()) {
        if (!isValidBend(e, sheet.surfaceGraph)) {
            continue;
        }
        const auto other = sheet.oppositeBend(e);
        if (!other || !isValidBend(*other, sheet.lowerSurfaceGraph)) {
            continue;
        }
        auto upper = std::make_shared<SheetSurfaceProperty>(SheetSurfaceProperty{sheet.surfaceGraph[e].upwardFaces, {}});
        auto lower =
            std::make_shared<SheetSurfaceProperty>(SheetSurfaceProperty{sheet.lowerSurfaceGraph[*other].upwardFaces, {}});
        // The links between the two sides are weak, as the lock() in partnerNode shows; the table
        // entries written below are what keep both properties alive.
        upper->opposite = lower;
        lower->opposite = upper;
        for (const auto &property : {upper, lower}) {
            for (const FaceUseDescriptor u : property->faceUses) {
                (*working)[u] = property;
            }
        }
        FaceUses a = detail::adjacentFaceUsesOfProperty(sheet, *upper);
        FaceUses b = detail::adjacentFaceUsesOfProperty(sheet, *lower);
        // std::set_intersection needs both ranges sorted in the same order.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        FaceUses both;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
        // This comes after the entries of the zone are written, so a face bordering both sides
        // ends up null even if the sheet's relations had put it on a side.
        for (const FaceUseDescriptor u : both) {
            (*working)[u] = nullptr;
        }
    }
    return working;
}

// Compares counts, connectedness and whether each graph is a tree, without matching vertex to
// vertex. A path and a star of four nodes, with three edges each, match.
bool surfacesMatch(const FaceGraph &upper, const FaceGraph &lower)
{
    return upper.vertexCount() == lower.vertexCount() && upper.edgeCount() == lower.edgeCount()
        && vngraph::isTree(upper) == vngraph::isTree(lower) && vngraph::isConnected(upper) && vngraph::isConnected(lower);
}

} // namespace

// Tries every inner loop of the faces in each node not yet taken as the foot of a protrusion,
// region by region in rising level. The attachments returned are numbered in the reduced graph,
// not in the graph passed in.
SurfaceProtrusions findSurfaceProtrusions(const FaceGraph &graph, const SurfaceRelations &relations, const Sheet &sheet,
                                          std::int32_t upperSurfaceGraphFlag)
{
    const FaceUses sheetFaceUses = sheet.faces();
    const Brep &brep = *sheet.brep;
    const ProtrusionSearch search{brep, relations, sheetFaceUses, graph};

    const detail::RegionGraph regionGraph = detail::createLevelledRegionGraph(graph, brep);
    std::vector<Vertex> regions(boost::num_vertices(regionGraph));
    for (Vertex r = 0; r < regions.size(); ++r) {
        regions[r] = r;
    }
    // The stable sort keeps regions of equal level in index order, which fixes the order of the
    // protrusions found.
    std::stable_sort(regions.begin(), regions.end(),
                     [&](Vertex a, Vertex b) { return regionGraph[a].first < regionGraph[b].first; });

    SurfaceProtrusions result;
    std::set<Vertex> removed;
    for (const Vertex region : regions) {
        for (const Vertex node : *regionGraph[region].second) {
            if (removed.count(node) != 0) {
                continue;
            }
            for (const FaceUseDescriptor seed : graph[node].upwardFaces) {
                for (const auto loop : brep.innerLoopUses(seed)) {
                    FaceGraph candidate(sheet.brep);
                    // The candidate starts with the seed face alone and the queue with the edges
                    // of its hole. Fewer than two vertices after growing means nothing was joined
                    // to the seed.
                    candidate.addNode({{seed}});
                    const auto loopUses = brep.loopUseEdgeUses(loop);
                    std::deque<EdgeUseDescriptor> queue(loopUses.begin(), loopUses.end());
                    detail::growProtrusion(search, candidate, queue, node);
                    if (candidate.vertexCount() < 2) {
                        continue;
                    }
                    const bool tree = vngraph::isTree(candidate);
                    // A candidate with rings is condensed first, since splitting one flange or
                    // bend into faces can itself make a ring. A bent tab is skipped before its
                    // nodes are marked, so they stay in the sheet.
                    if (isBentTab(tree ? candidate : condensedCandidate(candidate, graph))) {
                        continue;
                    }
                    for (const Vertex v : candidate.vertices()) {
                        const FaceUseDescriptor first = candidate[v].upwardFaces.front();
                        // The seed belongs to the sheet and carries the protrusion; marking it
                        // would cut out the attachment node itself.
                        if (first == seed) {
                            continue;
                        }
                        if (const auto taken = graph.findNode(first)) {
                            removed.insert(*taken);
                        }
                    }
                    result.protrusions.push_back(Protrusion{node, std::move(candidate), upperSurfaceGraphFlag});
                }
            }
        }
    }

    // Nodes are cut out only after the whole search, because the region graph and the stored
    // attachments use the old numbers.
    ReducedFaceGraph reduced = removeFaceGraphNodes(graph, {removed.begin(), removed.end()});
    for (Protrusion &p : result.protrusions) {
        // With node 1 of four cut out, an attachment at 3 becomes 2. An attachment that another
        // protrusion took becomes nullVertex.
        p.vertex = reduced.vertexMap[p.vertex];
    }
    result.reducedGraph = std::move(reduced.graph);
    return result;
}

// Copies the nodes that stay in their old order and records old to new numbers, with nullVertex
// for those cut out. Removing 1 and 3 from five nodes gives 0 to 0, 2 to 1 and 4 to 2. Duplicates
// in the list do no harm, as it is only searched.
ReducedFaceGraph removeFaceGraphNodes(const FaceGraph &graph, const std::vector<Vertex> &nodes)
{
    std::vector<Vertex> gone = nodes;
    std::sort(gone.begin(), gone.end());
    ReducedFaceGraph result{FaceGraph(graph.brep()), std::vector<Vertex>(graph.vertexCount(), vngraph::nullVertex)};
    FaceGraph &reduced = result.graph;
    for (const Vertex v : graph.vertices()) {
        if (std::binary_search(gone.begin(), gone.end(), v)) {
            continue;
        }
        const Vertex added = reduced.addVertex(graph[v]);
        result.vertexMap[v] = added;
        std::set<const void *> selfLoops;
        for (const vngraph::Edge &e : graph.outEdges(v)) {
            const Vertex w = e.m_target;
            const Vertex other = result.vertexMap[w];
            // A neighbour without a number is either cut out or not yet copied, so each edge
            // between two nodes is added once, from its later end. A self-loop shows up twice
            // among the out edges; the address of its property tells the repeat.
            if (other == vngraph::nullVertex || (w == v && !selfLoops.insert(e.get_property()).second)) {
                continue;
            }
            // The qualified call uses the base class's addEdge, so the face lookup maps must be
            // rebuilt after the loop.
            reduced.vngeo::d3::graph::BaseGraph::addEdge(added, other, graph[*graph.findEdge(v, w)]);
        }
    }
    reduced.rebuildFaceUseMaps();
    return result;
}

FeatureList createSheetModel(Sheet sheet)
{
    const auto working = relationsWithBendZones(sheet);
    SurfaceProtrusions upper = findSurfaceProtrusions(sheet.surfaceGraph, *working, sheet, 1);
    // Both searches and the bend zones read the sheet's full graphs, so neither graph may be
    // replaced until the two searches are done.
    SurfaceProtrusions lower = findSurfaceProtrusions(sheet.lowerSurfaceGraph, *working, sheet, 0);
    if (!surfacesMatch(upper.reducedGraph, lower.reducedGraph)) {
        return {};
    }
    sheet.surfaceGraph = std::move(upper.reducedGraph);
    sheet.lowerSurfaceGraph = std::move(lower.reducedGraph);

    FeatureList found;
    // Each upper protrusion takes the first lower one left that is its other side; the
    // lower ones left follow the upper ones, in their order.
    detail::OppositeProtrusions pairing(sheet, lower.protrusions);
    for (Protrusion &p : upper.protrusions) {
        if (const auto k = pairing.pair(p, partnerNode(sheet, p.vertex))) {
            found.emplace_back(std::in_place_type<Beading>, Beading{std::move(p), std::move(lower.protrusions[*k])});
        } else {
            found.emplace_back(std::in_place_type<Protrusion>, std::move(p));
        }
    }
    // Paired entries have been moved into a Beading already, so only the unpaired ones may be
    // moved out here.
    for (std::size_t k = 0; k < lower.protrusions.size(); ++k) {
        if (!pairing.isPaired(k)) {
            found.emplace_back(std::in_place_type<Protrusion>, std::move(lower.protrusions[k]));
        }
    }

    FeatureList features;
    features.reserve(found.size() + 1);
    // The sheet is moved away only now, after the last use of the pairing built on it and of
    // partnerNode.
    features.emplace_back(std::in_place_type<Sheet>, std::move(sheet));
    std::move(found.begin(), found.end(), std::back_inserter(features));
    classifyPockets(features);
    classifyCountersinkings(features);
    return features;
}

} // namespace vncad

namespace vngraph {

// Walks depth first from vertex 0 and compares the number of vertices reached with the total. A
// graph with no vertex or just one counts as connected.
bool isConnected(const vngeo::d3::graph::FaceGraph &graph)
{
    const std::size_t n = graph.vertexCount();
    if (n <= 1) {
        return true;
    }
    std::vector<char> seen(n, 0);
    std::vector<Vertex> stack{0};
    seen[0] = 1;
    std::size_t reached = 1;
    while (!stack.empty()) {
        const Vertex v = stack.back();
        stack.pop_back();
        for (const vngraph::Edge &e : graph.outEdges(v)) {
            if (!seen[e.m_target]) {
                // Marking a vertex when it is pushed, not when it is popped, keeps a vertex with
                // several seen neighbours from being counted twice. A triangle thus ends with
                // reached = 3.
                seen[e.m_target] = 1;
                ++reached;
                stack.push_back(e.m_target);
            }
        }
    }
    return reached == n;
}

} // namespace vngraph
