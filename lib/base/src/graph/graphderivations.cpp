/*
 * Derives edited document graphs by removing nodes, bridging the arcs across them and adapting the
 * input assemblies downstream. A deletion request is sorted and dispatched by work step type,
 * either to the removal of a whole reducible component or to the bridging of a single node. Node
 * content is changed by installing derived copies, and assemblies are rebuilt as new trees whose
 * old objects are mapped to their successors, so that the individual sources on the arcs can
 * follow. Since removals shift vertices, longer operations hold root ids and look the vertices up
 * again.
 */
#include "zorvbase/graph/graphderivations.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zorv {

using vngraph::Vertex;
using cam::WorkStepType;
using State = GraphNodeProcessingState;
using AssemblyPointer = std::shared_ptr<const vngeo::d3::Assembly>;

namespace {

// Old assembly objects (by address) to the objects of a rebuilt tree that stand for them.
using CorrespondenceMap = std::unordered_map<const vngeo::d3::Assembly *, std::shared_ptr<vngeo::d3::Assembly>>;

// The list must be ascending, as sortUnique leaves it; on an unsorted one the binary search can
// miss a member.
bool contains(const std::vector<Vertex> &sorted, Vertex v)
{
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

void sortUnique(std::vector<Vertex> &list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The change runs on a derived copy that then takes the place at v, so a NodePointer fetched
// earlier still shows the old content.
template <typename Change>
void derive(DocumentGraph &g, Vertex v, Change change)
{
    auto n = GraphNode::createDerived(g.node(v));
    change(*n);
    g.setNode(v, std::move(n));
}

void setInputAssembly(DocumentGraph &g, Vertex v, AssemblyPointer assembly)
{
    derive(g, v, [&assembly](GraphNode &n) { n.workStep().inputAssembly = std::move(assembly); });
}

// Individual sources whose occurrence has no counterpart in the rebuilt tree would carry an
// empty handle into later isomorphism tests: they are dropped and reported.
std::vector<cam::IndividualSource> withoutUnmapped(std::vector<cam::IndividualSource> sources, const char *function)
{
    const auto before = sources.size();
    std::erase_if(sources, [](const cam::IndividualSource &s) { return !s.assembly; });
    if (sources.size() != before) {
        SPDLOG_WARN("{}(): Dropped {} individual source(s) without a counterpart in the rebuilt assembly", function,
                    before - sources.size());
    }
    return sources;
}

// Each individual source of the arcs into t re-pointed through `map` (twice, for a replaced
// child); entries the map does not hold are dropped.
void remapIndividualSources(DocumentGraph &g, Vertex t, const CorrespondenceMap &map, bool followTwice,
                            const char *function)
{
    for (const auto &[source, arc] : g.inArcList(t)) {
        auto &list = g[arc].individualSources;
        for (auto &s : list) {
            // A source without a handle is treated like one the map does not know: it becomes null
            // here and is dropped below.
            const auto hit = s.assembly ? map.find(s.assembly.get()) : map.end();
            std::shared_ptr<vngeo::d3::Assembly> x = hit != map.end() ? hit->second : nullptr;
            // In replaceAssembly the first lookup leads from the old tree to the copied child, and
            // the second from that child to its replacement. Stopping after one would leave the
            // source on an object that is no longer in the tree.
            if (followTwice && x) {
                if (const auto again = map.find(x.get()); again != map.end()) {
                    x = again->second;
                }
            }
            s.assembly = std::move(x);
        }
        list = withoutUnmapped(std::move(list), function);
    }
}

bool isIsomorphicToAnyChild(const vngeo::d3::Assembly &assembly, const vngeo::d3::Assembly &parent)
{
    const auto &children = parent.childList();
    return std::any_of(children.begin(), children.end(),
                       [&assembly](const auto &c) { return vngeo::d3::isIsomorphic(assembly, *c); });
}

// The vertices reached from v only through v, each before its descendants.
void collectExclusiveTargets(const DocumentGraph &g, Vertex v, std::vector<Vertex> &result)
{
    for (const Vertex t : g.targets(v)) {
        // A target with a second incoming arc is still fed from elsewhere, so the descent stops
        // there and goes no further along this branch.
        if (g.inDegree(t) <= 1) {
            result.push_back(t);
            collectExclusiveTargets(g, t, result);
        }
    }
}

// Counterpart of presentVertices: ids taken before a removal find the surviving vertices
// afterwards, wherever they have moved.
std::vector<GraphNodeRootId> rootIds(const DocumentGraph &g, const std::vector<Vertex> &vertices)
{
    std::vector<GraphNodeRootId> roots;
    roots.reserve(vertices.size());
    for (const Vertex v : vertices) {
        roots.push_back(g.node(v).rootId());
    }
    return roots;
}

// The vertices that still hold the roots, in the order of the roots.
std::vector<Vertex> presentVertices(const DocumentGraph &g, const std::vector<GraphNodeRootId> &roots)
{
    std::vector<Vertex> vertices;
    for (const GraphNodeRootId r : roots) {
        if (const auto v = g.vertexFromRootId(r)) {
            vertices.push_back(*v);
        }
    }
    return vertices;
}

// A joining without sources dissolves, and so does one whose single source matches exactly one
// child of its input. If the same part occurs twice among the children, the count is 2 and the
// joining stays, as it does with several sources or a missing assembly.
bool isJoiningThatDissolves(const DocumentGraph &g, Vertex v)
{
    const GraphNode &n = g.node(v);
    if (n.workStepType() != WorkStepType::joining) {
        return false;
    }
    if (g.inDegree(v) == 0) {
        return true;
    }
    if (g.inDegree(v) != 1) {
        return false;
    }
    const auto &input = n.workStep().inputAssembly;
    const auto &part = g.node(g.sources(v).front()).workStep().inputAssembly;
    if (!input || !part) {
        return false;
    }
    const auto &children = input->childList();
    return std::count_if(children.begin(), children.end(),
                         [&part](const auto &c) { return vngeo::d3::isIsomorphic(*part, *c); })
           == 1;
}

// Removes what lies only behind the vertex of `root`, then bridges the vertex; the vertex
// is looked up again in between, since the sheet clean-up may have replaced its node.
bool removeBehindAndBridge(DocumentGraph &g, GraphNodeRootId root)
{
    g.removeExclusiveDownstream(g.node(*g.vertexFromRootId(root)).nodeId());
    return g.removeBridgeableNode(g.node(*g.vertexFromRootId(root)).nodeId());
}

bool hasJoiningTarget(const DocumentGraph &g, Vertex v)
{
    const auto targets = g.targets(v);
    return std::any_of(targets.begin(), targets.end(),
                       [&g](Vertex t) { return g.node(t).workStepType() == WorkStepType::joining; });
}

} // namespace

// ---- the derivation core

void DocumentGraph::replaceAssembly(Vertex t, const AssemblyPointer &oldAssembly, const AssemblyPointer &newAssembly)
{
    // Held by value because setInputAssembly below replaces the node, while the old tree is still
    // needed as map keys and for the recursion.
    const AssemblyPointer a = node(t).workStep().inputAssembly;
    if (!a || !oldAssembly) {
        return;
    }
    const std::shared_ptr<vngeo::d3::Assembly> c = vngeo::d3::Assembly::deepCopy(*a, nullptr);
    CorrespondenceMap map;
    for (const auto &x : vngeo::d3::recursiveSubAssemblies(a)) {
        // Links each object of the old tree to its counterpart in the copy. This must happen while
        // the copy still has the same structure, before its children are cut or replaced.
        map[x.get()] = vngeo::d3::findCorrespondingAssembly(x, *a, *c);
    }
    std::vector<std::shared_ptr<vngeo::d3::Assembly>> children = c->childList();
    // A null newAssembly means removal: all children isomorphic to the old assembly are cut, not
    // just the first.
    if (!newAssembly) {
        std::erase_if(children, [&oldAssembly](const auto &child) {
            return vngeo::d3::isIsomorphic(*oldAssembly, *child);
        });
    } else {
        for (auto &child : children) {
            if (!vngeo::d3::isIsomorphic(*oldAssembly, *child)) {
                continue;
            }
            // Each occurrence receives its own copy, parented to c and placed with the coordinate
            // system of the child it replaces, so the new part sits where the old one did.
            auto replacement = vngeo::d3::Assembly::deepCopy(*newAssembly, c);
            replacement->setCoordinateSystem(child->coordinateSystem());
            // Recorded before child is overwritten, since the key is the address of the outgoing
            // object. This entry is what the second lookup in remapIndividualSources finds.
            map[child.get()] = replacement;
            child = std::move(replacement);
        }
    }
    c->setChildList(std::move(children));
    setInputAssembly(*this, t, c);
    remapIndividualSources(*this, t, map, true, "replaceAssembly");
    // For the next vertices the changed part is this vertex's whole input, so the pair passed on
    // is a and c, not the arguments received. The recursion ends at vertices without an input
    // assembly or without targets.
    for (const Vertex w : targets(t)) {
        replaceAssembly(w, a, c);
    }
}

// Only states above the limit are touched; a node already at or below it keeps its state and its
// node object.
void DocumentGraph::lowerProcessingStates(const std::vector<Vertex> &vertices, State limit)
{
    std::vector<std::pair<Vertex, NodePointer>> lowered;
    for (const Vertex v : vertices) {
        const GraphNode &n = node(v);
        if (n.processingState() > limit) {
            auto d = GraphNode::createDerived(n);
            d->setProcessingStateField(limit);
            lowered.emplace_back(v, std::move(d));
        }
    }
    for (auto &[v, n] : lowered) {
        setNode(v, std::move(n));
    }
}

void DocumentGraph::removeExclusiveDownstream(GraphNodeId id)
{
    const Vertex v = *vertexFromNodeId(id);
    // Recorded before the removal, because afterwards the arcs leading there are gone. With v to
    // a, a to c and another source b to c, a is removed while c stays and has its state lowered,
    // having lost an input.
    const std::vector<GraphNodeRootId> reached = rootIds(*this, vngraph::reachable(*this, v));
    std::vector<Vertex> exclusive;
    collectExclusiveTargets(*this, v, exclusive);
    sortUnique(exclusive);
    removeVertices(std::move(exclusive));
    removeUnconnectedSheetNodes();
    lowerProcessingStates(presentVertices(*this, reached), State::FillFromSources);
}

// Connects every source of the node directly to every target, hands an import node's multiplicity
// on to its sources, removes the node and then rebuilds the targets' inputs. The id must exist in
// the graph, since the lookup is dereferenced unchecked.
bool DocumentGraph::removeNodeAndBridgeArcs(GraphNodeId id)
{
    // Positions move when the sheet clean-up of an import duplication removes a vertex,
    // and node ids change when it restores article records: vertices are held by root id.
    const Vertex start = *vertexFromNodeId(id);
    // This pointer keeps the node's content alive to the end; inner refers into it while the graph
    // around it changes.
    const NodePointer removed = (*this)[start];
    const GraphNodeRootId self = removed->rootId();
    struct Neighbour
    {
        GraphNodeRootId root;
        ArcData data;
    };
    std::vector<Neighbour> ins;
    for (const auto &a : inArcs(start)) {
        ins.push_back({node(source(a)).rootId(), (*this)[a]});
    }
    std::vector<Neighbour> outs;
    for (const auto &a : outArcs(start)) {
        outs.push_back({node(target(a)).rootId(), (*this)[a]});
    }
    const auto &inner = removed->workStep().inputAssembly;
    const auto at = [this](GraphNodeRootId r) { return *vertexFromRootId(r); };

    for (const Neighbour &in : ins) {
        for (const Neighbour &out : outs) {
            const auto &a = in.data.individualSources;
            const auto &b = out.data.individualSources;
            std::vector<cam::IndividualSource> bridged;
            // If only one side names individual sources, its list is taken over as it is. If both
            // do, every pair is combined, so 2 incoming and 3 outgoing sources give up to 6: each
            // x, known inside the removed node's input, is located again within the occurrence y.
            // Pairs without a counterpart are dropped.
            if (a.empty()) {
                bridged = b;
            } else if (b.empty()) {
                bridged = a;
            } else {
                for (const auto &x : a) {
                    for (const auto &y : b) {
                        bridged.push_back({x.assembly && inner && y.assembly
                                               ? vngeo::d3::findCorrespondingAssembly(x.assembly, *inner, *y.assembly)
                                               : nullptr});
                    }
                }
                bridged = withoutUnmapped(std::move(bridged), "removeNodeAndBridgeArcs");
            }
            // The two vertices may already be connected, so the bridged sources are appended to
            // the arc's list instead of replacing it.
            const auto [arc, added] = addArc(at(in.root), at(out.root));
            auto &list = (*this)[arc].individualSources;
            list.insert(list.end(), bridged.begin(), bridged.end());
        }
        if (!removed->isImport()) {
            continue;
        }
        // An arc weight of 2 into an import node of multiplicity 3 makes 6 for the source. The
        // product is formed in unsigned arithmetic, where an overflow wraps instead of being
        // undefined.
        const std::int32_t m = static_cast<std::int32_t>(static_cast<std::uint32_t>(arcWeight(in.data))
                                                         * static_cast<std::uint32_t>(
                                                             removed->importGraphNodeAttributes()->multiplicity));
        const Vertex s = at(in.root);
        // By now the source has arcs to all bridged targets and to the node being removed. With 2
        // targets an out-degree of 3 therefore means it feeds nothing else and can take the
        // multiplicity itself. A higher degree means other consumers, whose source must keep its
        // own value, so a duplicate carries the new one.
        if (outDegree(s) == outs.size() + 1) {
            derive(*this, s, [m](GraphNode &n) { n.setImportGraphNodeAttributes(ImportGraphNodeAttributes{m}); });
            continue;
        }
        auto copy = GraphNode::createIndependentCopy(node(s));
        copy->setImportGraphNodeAttributes(ImportGraphNodeAttributes{m});
        // Both arc lists are gathered before addVertex and addArc alter the graph they are read
        // from.
        std::vector<std::pair<Vertex, ArcData>> upstream;
        for (const auto &a : inArcs(s)) {
            upstream.emplace_back(source(a), (*this)[a]);
        }
        std::vector<std::pair<Vertex, ArcData>> downstream;
        for (const Neighbour &out : outs) {
            const ArcData *d = arcData(s, at(out.root));
            downstream.emplace_back(at(out.root), d ? *d : ArcData{});
        }
        const Vertex duplicate = addVertex(std::move(copy));
        for (auto &[r, data] : upstream) {
            addArc(r, duplicate, std::move(data));
        }
        for (auto &[t, data] : downstream) {
            addArc(duplicate, t, std::move(data));
        }
        removeUnconnectedSheetNodes();
    }

    // Collected while the node still has its arcs; removing it takes them away.
    std::vector<GraphNodeRootId> targetRoots;
    for (const Vertex t : targets(at(self))) {
        targetRoots.push_back(node(t).rootId());
    }
    removeVertices({at(self)});
    lowerProcessingStates(presentVertices(*this, targetRoots), State::FillFromSources);
    // Runs after the removal, because the rebuild compares each input with the current sources,
    // which must be the bridged ones and no longer the removed node. Rebuilding only replaces
    // nodes and arc data, so the vertices stay valid throughout the loop.
    for (const Vertex t : presentVertices(*this, targetRoots)) {
        rebuildInputAssembly(t);
    }
    return true;
}

// Adapts the input of t to its present sources: children matching a source's input are kept, and
// the others are replaced by their own children, one level down. The result is then carried to all
// targets.
void DocumentGraph::rebuildInputAssembly(Vertex t)
{
    const AssemblyPointer r = node(t).workStep().inputAssembly;
    if (!r) {
        return;
    }
    std::vector<AssemblyPointer> parts;
    for (const Vertex s : sources(t)) {
        if (const auto &p = node(s).workStep().inputAssembly) {
            parts.push_back(p);
        }
    }
    // If every source's input already appears among the children, the tree is left alone. This
    // also holds when there are no sources with an input at all.
    if (std::all_of(parts.begin(), parts.end(), [&r](const auto &p) { return isIsomorphicToAnyChild(*p, *r); })) {
        return;
    }
    auto root = vngeo::d3::Assembly::create();
    root->setCoordinateSystem(r->coordinateSystem());
    CorrespondenceMap map;
    for (const auto &c : r->childList()) {
        const bool matched = std::any_of(parts.begin(), parts.end(),
                                         [&c](const auto &p) { return vngeo::d3::isIsomorphic(*p, *c); });
        if (matched) {
            auto copy = vngeo::d3::Assembly::deepCopy(*c, root);
            map[c.get()] = copy;
            root->addSubAssembly(std::move(copy));
            continue;
        }
        // Dissolved one level: its children move into the root's frame.
        for (const auto &g : c->childList()) {
            auto copy = vngeo::d3::Assembly::deepCopy(*g, root);
            // The lifted child was placed relative to c, so both placements are combined to keep
            // it where it was. With pure shifts of 10 for c and 5 for the child along x, it ends
            // up at 15.
            copy->setCoordinateSystem(vngeo::d3::compose(c->coordinateSystem(), g->coordinateSystem()));
            map[g.get()] = copy;
            root->addSubAssembly(std::move(copy));
        }
    }
    // One lookup is enough, as the map leads straight into the new root. It holds only kept
    // children and lifted grandchildren, so a source pointing at a dissolved child is dropped with
    // a warning.
    remapIndividualSources(*this, t, map, false, "rebuildInputAssembly");
    setInputAssembly(*this, t, root);
    for (const Vertex u : targets(t)) {
        replaceAssembly(u, r, root);
    }
}

// For other work step types the result is false and the graph stays unchanged.
bool DocumentGraph::removeBridgeableNode(GraphNodeId id)
{
    switch (node(*vertexFromNodeId(id)).workStepType()) {
    case WorkStepType::joining:
    case WorkStepType::userDefined:
    case WorkStepType::userDefinedBase:
    case WorkStepType::packaging:
    case WorkStepType::transform:
        return removeNodeAndBridgeArcs(id);
    default:
        return false;
    }
}

// Narrower than removeBridgeableNode: a joining qualifies only while another joining consumes it,
// and packaging and userDefinedBase are refused although they could be bridged.
bool DocumentGraph::removeDetachableNode(GraphNodeId id)
{
    const Vertex v = *vertexFromNodeId(id);
    const WorkStepType t = node(v).workStepType();
    if (t == WorkStepType::userDefined || t == WorkStepType::transform
        || (t == WorkStepType::joining && hasJoiningTarget(*this, v))) {
        return removeBridgeableNode(id);
    }
    return false;
}

// On success the whole graph is exchanged, so vertices and node references taken before the call
// must not be used afterwards. On failure nothing changes.
bool DocumentGraph::removeReducibleComponent(GraphNodeId id)
{
    std::optional<DocumentGraph> result = deriveGraphWithoutReducibleComponent(*this, id);
    if (!result) {
        return false;
    }
    *this = std::move(*result);
    return true;
}

// ---- reducible components

namespace {
// The neighbours (sources or targets) of the set's vertices outside it, ascending.
template <typename Neighbours>
std::vector<Vertex> outsideNeighbours(const std::vector<Vertex> &set, Neighbours neighbours)
{
    // The set must be ascending, because membership is decided by binary search.
    std::vector<Vertex> result;
    for (const Vertex v : set) {
        for (const Vertex n : neighbours(v)) {
            if (!contains(set, n)) {
                result.push_back(n);
            }
        }
    }
    sortUnique(result);
    return result;
}

bool allIn(const std::vector<Vertex> &set, const std::vector<Vertex> &vertices)
{
    return std::all_of(vertices.begin(), vertices.end(), [&set](Vertex x) { return contains(set, x); });
}
} // namespace

std::vector<Vertex> externalSources(const DocumentGraph &g, const std::vector<Vertex> &set)
{
    return outsideNeighbours(set, [&g](Vertex v) { return g.sources(v); });
}

std::vector<Vertex> externalTargets(const DocumentGraph &g, const std::vector<Vertex> &set)
{
    return outsideNeighbours(set, [&g](Vertex v) { return g.targets(v); });
}

bool allTargetsIn(const DocumentGraph &g, const std::vector<Vertex> &set, Vertex v)
{
    return allIn(set, g.targets(v));
}

bool allSourcesIn(const DocumentGraph &g, const std::vector<Vertex> &set, Vertex v)
{
    return allIn(set, g.sources(v));
}

// Grows the start set until a full pass adds nothing: an outside source joins once all its targets
// are inside, an outside target once all its sources are. With A feeding B and C, starting from B
// alone leaves A out because of C, while starting from B and C takes A in. The result is in order
// of admission, so callers that search it must sort it first.
std::vector<Vertex> reducibleComponent(const DocumentGraph &g, std::vector<Vertex> start)
{
    std::vector<Vertex> component = std::move(start);
    std::vector<Vertex> sorted = component;
    sortUnique(sorted);
    const auto admit = [&](Vertex v) {
        component.push_back(v);
        sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), v), v);
    };
    for (bool grew = true; grew;) {
        grew = false;
        // The loop runs over a list computed beforehand, in which each vertex occurs once, so
        // admit can extend the set meanwhile without adding a vertex twice.
        for (const Vertex s : externalSources(g, sorted)) {
            if (allTargetsIn(g, sorted, s)) {
                admit(s);
                grew = true;
            }
        }
        for (const Vertex t : externalTargets(g, sorted)) {
            if (allSourcesIn(g, sorted, t)) {
                admit(t);
                grew = true;
            }
        }
    }
    return component;
}

// If the article of this root has more members than before, say 5 instead of 2, all of them are
// given one shared attributes record, taken from the first member. An article that kept its size
// or shrank is left alone, as is a root missing from either graph.
void unifyGrownArticleAttributes(const DocumentGraph &before, DocumentGraph &after, GraphNodeRootId root)
{
    const auto inAfter = after.vertexFromRootId(root);
    const auto inBefore = before.vertexFromRootId(root);
    if (!inAfter || !inBefore) {
        return;
    }
    const Article grown = after.article(*inAfter);
    if (grown.size() <= before.article(*inBefore).size()) {
        return;
    }
    // A first vertex without a record reads as empty user data.
    const auto &first = after.node(grown.front()).articleAttributes();
    auto shared = std::make_shared<const ArticleAttributes>(first ? *first : ArticleAttributes{});
    for (const Vertex v : grown) {
        derive(after, v, [&shared](GraphNode &n) { n.setArticleAttributes(shared); });
    }
}

// The given graph stays untouched; the work happens on a copy, and the result is empty only if the
// id is unknown.
std::optional<DocumentGraph> deriveGraphWithoutReducibleComponent(const DocumentGraph &graph, GraphNodeId id)
{
    const auto v = graph.vertexFromNodeId(id);
    if (!v) {
        return std::nullopt;
    }
    std::vector<Vertex> component = reducibleComponent(graph, {*v});
    sortUnique(component);
    // Feeding vertices are removed together with the component, even though each still has a
    // target outside it. Those other targets are the siblings, which lose a source and are
    // therefore lowered to CreateSources at the end.
    const std::vector<Vertex> feeding = externalSources(graph, component);
    std::vector<Vertex> siblings;
    for (const Vertex s : feeding) {
        for (const Vertex t : graph.targets(s)) {
            if (!contains(component, t)) {
                siblings.push_back(t);
            }
        }
    }
    sortUnique(siblings);
    // Positions in the old graph do not carry over to the reduced copy, so siblings and targets
    // are remembered by root id.
    const std::vector<GraphNodeRootId> siblingRoots = rootIds(graph, siblings);
    const std::vector<GraphNodeRootId> targetRoots = rootIds(graph, externalTargets(graph, component));

    std::vector<Vertex> removed = component;
    removed.insert(removed.end(), feeding.begin(), feeding.end());
    sortUnique(removed);
    DocumentGraph result(graph);
    result.removeVertices(removed);

    // The inputs are read from the old graph, since the copy no longer contains these vertices.
    // Each is then cut out of the remaining targets' assemblies and of everything downstream.
    std::vector<AssemblyPointer> cut;
    for (const Vertex x : removed) {
        if (const auto &a = graph.node(x).workStep().inputAssembly) {
            cut.push_back(a);
        }
    }
    for (const GraphNodeRootId r : targetRoots) {
        const auto t = result.vertexFromRootId(r);
        if (!t) {
            continue;
        }
        for (const auto &a : cut) {
            result.replaceAssembly(*t, a, nullptr);
        }
    }
    for (const GraphNodeRootId r : siblingRoots) {
        unifyGrownArticleAttributes(graph, result, r);
    }
    for (const GraphNodeRootId r : targetRoots) {
        unifyGrownArticleAttributes(graph, result, r);
    }
    // Dissolving a joining changes the vertices and may leave another one ready to dissolve, so
    // the scan starts afresh after each hit until a pass finds none.
    for (bool again = true; again;) {
        again = false;
        for (const Vertex x : result.vertices()) {
            if (isJoiningThatDissolves(result, x)) {
                removeBehindAndBridge(result, result.node(x).rootId());
                again = true;
                break;
            }
        }
    }
    // A vertex in both lists ends at the lower of the two limits, since lowering never raises a
    // state.
    result.lowerProcessingStates(presentVertices(result, targetRoots), State::FillFromSources);
    result.lowerProcessingStates(presentVertices(result, siblingRoots), State::CreateSources);
    result.removeUnconnectedSheetNodes();
    return result;
}

// ---- deleting nodes

std::optional<DocumentGraph> deriveGraphWithoutNodes(DocumentGraph &working, std::vector<GraphNodeId> ids)
{
    // The working graph is edited in place, and an empty result from the loop further down can
    // follow removals already made. Only an empty list or an unknown id is rejected before any
    // change.
    if (ids.empty()) {
        return std::nullopt;
    }
    struct Entry
    {
        GraphNodeId id;
        std::int32_t rank;
        std::size_t ancestors;
    };
    std::vector<Entry> entries;
    entries.reserve(ids.size());
    for (const GraphNodeId id : ids) {
        const auto v = working.vertexFromNodeId(id);
        if (!v) {
            return std::nullopt;
        }
        const WorkStepType t = working.node(*v).workStepType();
        const auto type = static_cast<std::size_t>(t);
        // Inner sub-assemblies go before the assemblies that contain them.
        const std::size_t ancestors = t == WorkStepType::joining ? vngraph::reaching(working, *v).size() : 0;
        // A type beyond the end of the rank table counts as rank 0.
        entries.push_back({id, type < nodeDeletionRank.size() ? nodeDeletionRank[type] : 0, ancestors});
    }
    // Lower rank goes first, then fewer ancestors: of two joinings reached from 2 and 5 vertices,
    // the one with 2 is handled first. Full ties keep the order of the request.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return std::pair(a.rank, a.ancestors) < std::pair(b.rank, b.ancestors);
    });
    std::unordered_set<std::uint32_t> seen;
    // Repeated ids must go before the size test below, or the same id given twice would pass for a
    // whole graph of two vertices.
    std::erase_if(entries, [&seen](const Entry &e) { return !seen.insert(e.id.value()).second; });

    if (entries.size() == working.vertexCount()) {
        return DocumentGraph();
    }
    std::vector<GraphNodeRootId> roots;
    for (const Entry &e : entries) {
        roots.push_back(working.node(*working.vertexFromNodeId(e.id)).rootId());
    }
    for (const GraphNodeRootId root : roots) {
        const auto v = working.vertexFromRootId(root);
        // An earlier removal has already taken this node along, which counts as done.
        if (!v) {
            continue;
        }
        const GraphNode &n = working.node(*v);
        const GraphNodeId id = n.nodeId();
        bool done = false;
        switch (n.workStepType()) {
        case WorkStepType::sheetCutting:
        case WorkStepType::tubeCutting:
        case WorkStepType::sheetBending:
        case WorkStepType::userDefinedBase:
            done = working.removeReducibleComponent(id);
            break;
        // A joining consumed by another joining is simply bridged. An imported one without such a
        // consumer first loses what lies only behind it. Any other joining leaves done false and
        // ends the whole request without a result.
        case WorkStepType::joining:
            if (hasJoiningTarget(working, *v)) {
                done = working.removeDetachableNode(id);
            } else if (n.isImport()) {
                done = removeBehindAndBridge(working, root);
            }
            break;
        case WorkStepType::userDefined:
        case WorkStepType::transform:
            done = working.removeDetachableNode(id);
            break;
        case WorkStepType::packaging:
            done = removeBehindAndBridge(working, root);
            break;
        default:
            break;
        }
        if (!done) {
            return std::nullopt;
        }
    }
    return DocumentGraph(working);
}

} // namespace zorv
