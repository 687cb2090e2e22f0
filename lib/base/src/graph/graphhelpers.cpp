/*
 * Edits a graph value by swapping whole nodes, and works out how far each vertex may advance or
 * must fall back. A fall starts with topologicalOrder, whose result fallsBelowSources walks
 * backwards to get vertices and limits, which capProcessingStates then turns into derived nodes.
 * RunTracker keeps a copy of each vertex's state and ids beside the graph: reset fills it, adopt
 * updates it for changed vertices, and takeCandidates hands out the vertices for which the answer
 * of mayStartNextState may have changed. The tracker has to follow each new graph value through
 * adopt or reset, because its counters and indexes are not read from the graph on demand.
 */
#include "zorvbase/graph/graphhelpers.hpp"

#include <boost/graph/topological_sort.hpp>

#include <algorithm>
#include <iterator>

namespace zorv::backend {

std::vector<vngraph::Vertex> topologicalOrder(const DocumentGraph &graph)
{
    std::vector<vngraph::Vertex> order;
    order.reserve(graph.vertexCount());
    try {
        // Boost writes a vertex once everything reachable from it has been written, so for an arc
        // a -> b the list holds b before a. Callers that need sources first walk it from the back.
        boost::topological_sort(graph.adjacencyList(), std::back_inserter(order));
    } catch (const boost::not_a_dag &) {
        throw vngraph::NotAcyclic();
    }
    return order;
}

bool setVertexNodes(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                    std::vector<NodePointer> &&nodes)
{
    // The result tells only whether there were vertices: two vertices with an empty node list
    // still give true, with nothing placed.
    if (vertices.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < vertices.size() && i < nodes.size(); ++i) {
        graph.setNode(vertices[i], std::move(nodes[i]));
    }
    return true;
}

bool replaceVertexNodes(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                        std::vector<NodePointer> &&nodes)
{
    return setVertexNodes(graph, vertices, std::move(nodes));
}

bool capProcessingStates(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                         const std::vector<std::int32_t> &limits)
{
    std::vector<vngraph::Vertex> changed;
    std::vector<NodePointer> nodes;
    changed.reserve(vertices.size());
    nodes.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size() && i < limits.size(); ++i) {
        // The reference stays good through the loop body because the graph is not edited until all
        // derived nodes have been collected.
        const GraphNode &current = graph.node(vertices[i]);
        auto state = current.processingState();
        capProcessingState(state, static_cast<GraphNodeProcessingState>(limits[i]));
        // Deriving draws a fresh node id, so a vertex already at or below its limit is skipped and
        // keeps its node and id.
        if (state == current.processingState()) {
            continue;
        }
        auto derived = GraphNode::createDerived(current);
        derived->setProcessingStateField(state);
        changed.push_back(vertices[i]);
        nodes.push_back(std::move(derived));
    }
    setVertexNodes(graph, changed, std::move(nodes));
    return !changed.empty();
}

QString documentGraphText(const std::shared_ptr<const DocumentGraph> &graph)
{
    return graphKey(graph);
}

namespace {

// Whether s is the stock that v is cut from, which nests v among its other parts.
bool isStockOf(const DocumentGraph &graph, vngraph::Vertex s, vngraph::Vertex v)
{
    using cam::WorkStepType;
    // Only two pairings count, sheet with sheetCutting and tube with tubeCutting; a sheet feeding
    // a tubeCutting is an ordinary source.
    const WorkStepType source = graph.node(s).workStepType();
    const WorkStepType target = graph.node(v).workStepType();
    return (source == WorkStepType::sheet && target == WorkStepType::sheetCutting)
        || (source == WorkStepType::tube && target == WorkStepType::tubeCutting);
}

// Takes the smallest state among the sources and raises it to at least FillFromSources. Without a
// source that counts, m stays at Finished, so nothing holds the vertex back. stateOf lets the
// caller supply either the states in the graph or states lowered during a walk.
template <typename StateOf>
GraphNodeProcessingState limitOfSources(const DocumentGraph &graph, vngraph::Vertex v, StateOf stateOf,
                                       bool leaveOutStock = false)
{
    GraphNodeProcessingState m = GraphNodeProcessingState::Finished;
    for (const auto &a : graph.inArcs(v)) {
        const vngraph::Vertex s = DocumentGraph::source(a);
        if (!leaveOutStock || !isStockOf(graph, s, v)) {
            m = std::min(m, stateOf(s));
        }
    }
    return std::max(m, GraphNodeProcessingState::FillFromSources);
}

} // namespace

// Counts every source, stock included. It decides whether a vertex may advance, whereas fallLimit
// and fallsBelowSources, which leave stock out, concern falling: a cutting ahead of its sheet
// waits but is not thrown back.
GraphNodeProcessingState sourceLimit(const DocumentGraph &graph, vngraph::Vertex v)
{
    return limitOfSources(graph, v, [&graph](vngraph::Vertex s) { return graph.node(s).processingState(); });
}

GraphNodeProcessingState fallLimit(const DocumentGraph &graph, vngraph::Vertex v)
{
    return limitOfSources(
        graph, v, [&graph](vngraph::Vertex s) { return graph.node(s).processingState(); }, true);
}

StateFalls fallsBelowSources(const DocumentGraph &graph, const std::vector<vngraph::Vertex> &order)
{
    // Working copy indexed by vertex number, which relies on vertices() running 0, 1, 2 and so on.
    // The graph itself stays untouched.
    std::vector<GraphNodeProcessingState> states;
    states.reserve(graph.vertexCount());
    for (const vngraph::Vertex v : graph.vertices()) {
        states.push_back(graph.node(v).processingState());
    }
    StateFalls falls;
    // Walking from the end meets sources before their targets, so states[x] is already final when
    // a target reads it. Take a -> b -> c without stock, a at FillFromSources, b and c at
    // Finished: b falls to FillFromSources, and c then sees the lowered b and falls too. In the
    // other direction c would still see b at Finished and stay.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const vngraph::Vertex v = *it;
        const GraphNodeProcessingState s = states[v];
        const GraphNodeProcessingState limit =
            std::min(s, limitOfSources(
                            graph, v, [&states](vngraph::Vertex x) { return states[x]; }, true));
        GraphNodeProcessingState capped = s;
        capProcessingState(capped, limit);
        if (capped != s) {
            states[v] = capped;
            falls.vertices.push_back(v);
            falls.limits.push_back(static_cast<std::int32_t>(limit));
        }
    }
    return falls;
}

// The two flags describe the whole graph and come from the caller; RunTracker::nonSheetsBeyond
// answers the same questions. The tests read only v, its direct sources and its direct targets
// besides, and candidates depends on that: a further test that looks at more distant vertices
// needs a wider candidate set.
bool mayStartNextState(const DocumentGraph &graph, vngraph::Vertex v, bool nonSheetsBeyondCreateSources,
                       bool nonSheetsBeyondCreateWorkStep)
{
    using State = GraphNodeProcessingState;
    using cam::WorkStepType;
    const GraphNode &n = graph.node(v);
    const State s = n.processingState();
    // Strictly below: a vertex level with its slowest source has to wait until that source moves
    // on.
    if (!(s < sourceLimit(graph, v))) {
        return false;
    }
    const auto out = graph.outArcs(v);
    // One target at CreateSources or earlier is enough to hold v, however far the others are.
    if (std::any_of(out.begin(), out.end(), [&graph](const DocumentGraph::Arc &a) {
            return graph.node(DocumentGraph::target(a)).processingState() <= State::CreateSources;
        })) {
        return false;
    }
    if (n.workStepType() == WorkStepType::sheet && s == State::UpdateWorkStep && !nonSheetsBeyondCreateSources) {
        return false;
    }
    return !(n.workStepType() == WorkStepType::sheetCutting && s == State::CreateSources
             && !nonSheetsBeyondCreateWorkStep);
}

// Adds a mirror to the counters or takes it out again. The counters are unsigned, so a mirror may
// be taken out only with exactly the values it was added with; otherwise one could wrap below
// zero. A sheet touches only unfinished.
void RunTracker::count(const Mirror &m, int sign)
{
    using State = GraphNodeProcessingState;
    const auto add = [sign](std::size_t &counter, bool counted) {
        if (counted) {
            counter = sign > 0 ? counter + 1 : counter - 1;
        }
    };
    add(unfinished, m.state != State::Finished);
    add(nonSheetsUntilCreateSources, !m.sheet && m.state <= State::CreateSources);
    add(nonSheetsUntilCreateWorkStep, !m.sheet && m.state <= State::CreateWorkStep);
}

void RunTracker::sortIndex(IdIndex &index, bool &repeated)
{
    // Pairs sort by id and then vertex, which brings equal ids side by side for the neighbour
    // test.
    std::sort(index.begin(), index.end());
    repeated = std::adjacent_find(index.begin(), index.end(), [](const auto &a, const auto &b) {
                   return a.first == b.first;
               }) != index.end();
}

void RunTracker::index(IdIndex &index, bool &repeated, std::uint32_t id, vngraph::Vertex v)
{
    const auto at = std::lower_bound(index.begin(), index.end(), std::pair(id, v));
    // An equal id can sit on either side, depending on its vertex. With (5,1) and (9,0) present,
    // inserting (5,3) lands before (9,0), and only the entry in front reveals the repeat. The flag
    // is only ever raised here; sortIndex, called from reset, is what can lower it.
    if ((at != index.end() && at->first == id) || (at != index.begin() && std::prev(at)->first == id)) {
        repeated = true;
    }
    index.insert(at, {id, v});
}

void RunTracker::unindex(IdIndex &index, std::uint32_t id, vngraph::Vertex v)
{
    const auto at = std::lower_bound(index.begin(), index.end(), std::pair(id, v));
    // Compares the whole pair, so another vertex with the same id keeps its entry.
    if (at != index.end() && *at == std::pair(id, v)) {
        index.erase(at);
    }
}

std::optional<vngraph::Vertex> RunTracker::lookUp(const IdIndex &index, std::uint32_t id)
{
    const auto at = std::lower_bound(index.begin(), index.end(), id,
                                     [](const auto &entry, std::uint32_t wanted) { return entry.first < wanted; });
    return at == index.end() || at->first != id ? std::nullopt : std::optional(at->second);
}

void RunTracker::reset(const DocumentGraph &graph)
{
    mirrored = graph.serial();
    known.clear();
    nodes.clear();
    roots.clear();
    unfinished = nonSheetsUntilCreateSources = nonSheetsUntilCreateWorkStep = 0;
    known.reserve(graph.vertexCount());
    nodes.reserve(graph.vertexCount());
    roots.reserve(graph.vertexCount());
    for (const vngraph::Vertex v : graph.vertices()) {
        const GraphNode &n = graph.node(v);
        const Mirror m{n.processingState(), n.workStepType() == cam::WorkStepType::sheet, n.nodeId().value(),
                       n.rootId().value()};
        // known is addressed by vertex number later on, so this too needs vertices() in ascending
        // order from 0.
        known.push_back(m);
        count(m, 1);
        nodes.emplace_back(m.node, v);
        roots.emplace_back(m.root, v);
    }
    sortIndex(nodes, repeatedNode);
    sortIndex(roots, repeatedRoot);
    everyVertex = true;
    touched.clear();
}

// Replaces the mirrors of the changed vertices only. Each must have been present at the last
// reset, since known does not grow here; a graph with added vertices needs reset.
void RunTracker::adopt(const DocumentGraph &next, const std::vector<vngraph::Vertex> &changed)
{
    // Read before the loop, because only the step from some waiting to none has to wake every
    // vertex.
    const bool waitingForCreateSources = nonSheetsUntilCreateSources != 0;
    const bool waitingForCreateWorkStep = nonSheetsUntilCreateWorkStep != 0;
    for (const vngraph::Vertex v : changed) {
        const GraphNode &n = next.node(v);
        Mirror &m = known[v];
        // The old mirror must leave the counters and both indexes before m is overwritten, as its
        // old state and ids are the keys for removing it.
        count(m, -1);
        unindex(nodes, m.node, v);
        unindex(roots, m.root, v);
        m = Mirror{n.processingState(), n.workStepType() == cam::WorkStepType::sheet, n.nodeId().value(),
                   n.rootId().value()};
        count(m, 1);
        // Vertices change one at a time, so an id moving from one vertex to another may be seen
        // twice for a moment and raise the flag. Lookups then go through the graph until the next
        // reset, which costs no correctness.
        index(nodes, repeatedNode, m.node, v);
        index(roots, repeatedRoot, m.root, v);
        touched.push_back(v);
    }
    // Sheets and sheet cuttings wait for every other vertex: the last one to pass frees all.
    if ((waitingForCreateSources && nonSheetsUntilCreateSources == 0)
        || (waitingForCreateWorkStep && nonSheetsUntilCreateWorkStep == 0)) {
        everyVertex = true;
    }
    mirrored = next.serial();
}

void RunTracker::recheck(vngraph::Vertex v)
{
    touched.push_back(v);
}

std::optional<vngraph::Vertex> RunTracker::vertexOfNode(const DocumentGraph &graph, GraphNodeId id) const
{
    // With a repeated id the index would simply return the lowest vertex, so the choice is left to
    // the graph.
    return repeatedNode ? graph.vertexFromNodeId(id) : lookUp(nodes, id.value());
}

std::optional<vngraph::Vertex> RunTracker::vertexOfRoot(const DocumentGraph &graph, GraphNodeRootId id) const
{
    return repeatedRoot ? graph.vertexFromRootId(id) : lookUp(roots, id.value());
}

bool RunTracker::nonSheetsBeyond(GraphNodeProcessingState bound) const
{
    if (bound == GraphNodeProcessingState::CreateSources) {
        return nonSheetsUntilCreateSources == 0;
    }
    if (bound == GraphNodeProcessingState::CreateWorkStep) {
        return nonSheetsUntilCreateWorkStep == 0;
    }
    // Other bounds have no running counter and are scanned; with no vertices the answer is true.
    return std::none_of(known.begin(), known.end(),
                        [bound](const Mirror &m) { return !m.sheet && m.state <= bound; });
}

std::vector<vngraph::Vertex> RunTracker::candidates(const DocumentGraph &graph) const
{
    std::vector<vngraph::Vertex> result;
    if (everyVertex) {
        result.reserve(graph.vertexCount());
        for (const vngraph::Vertex v : graph.vertices()) {
            result.push_back(v);
        }
        return result;
    }
    for (const vngraph::Vertex v : touched) {
        if (v >= graph.vertexCount()) {
            continue;
        }
        result.push_back(v);
        // A change at v can free its targets through their source limit and its sources through
        // the test of their targets, so both sides are candidates along with v.
        for (const auto &a : graph.inArcs(v)) {
            result.push_back(DocumentGraph::source(a));
        }
        for (const auto &a : graph.outArcs(v)) {
            result.push_back(DocumentGraph::target(a));
        }
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<vngraph::Vertex> RunTracker::takeCandidates(const DocumentGraph &graph)
{
    // Collected before the marks are cleared; candidates alone leaves them in place and can be
    // asked repeatedly.
    std::vector<vngraph::Vertex> result = candidates(graph);
    everyVertex = false;
    touched.clear();
    return result;
}

std::pair<DocumentGraph::Arc, bool> ensureArc(DocumentGraph &graph, vngraph::Vertex source, vngraph::Vertex target)
{
    return graph.addArc(source, target);
}

} // namespace zorv::backend
