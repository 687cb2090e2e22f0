#include "zorvbase/graph/documentgraph.hpp"

#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <boost/graph/topological_sort.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace zorv {

using vngraph::Vertex;
using cam::WorkStepType;

namespace {

std::atomic<std::uint64_t> graphSerials{1};

std::uint64_t nextSerial()
{
    return graphSerials.fetch_add(1);
}

// Multiplicities are 32-bit values whose sums and products wrap.
std::int32_t add32(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t mul32(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

bool isSemimanufactured(WorkStepType t)
{
    return t == WorkStepType::sheet || t == WorkStepType::tube;
}
bool isArticleBoundary(WorkStepType t)
{
    return isSemimanufactured(t) || t == WorkStepType::joining || t == WorkStepType::userDefinedBase;
}

bool contains(const std::vector<Vertex> &sorted, Vertex v)
{
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

void sortUnique(std::vector<Vertex> &list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The multiplicities of one query, each vertex computed once: the plain recursion visits
// shared sub-assemblies once per path. A vertex met again while it is being computed (only
// on a cycle) counts 0. A query of the whole graph (its articles) keeps the entries of all
// vertices in place; a query of one vertex keeps those of the vertices it meets, a few of
// the graph's, so that it does not cost the whole graph (scripts ask for the multiplicity
// of every part of a sheet, one call each).
class Multiplicities
{
public:
    enum class Scope { oneVertex, wholeGraph };

    Multiplicities(const DocumentGraph &graph, Scope scope)
        : g(graph)
        , down(graph.vertexCount(), scope)
        , up(graph.vertexCount(), scope)
    {
    }

    std::int32_t multiplicity(Vertex v)
    {
        Entry &e = down[v];
        if (e.state == Entry::done) {
            return e.value;
        }
        if (e.state == Entry::busy) {
            return 0;
        }
        e.state = Entry::busy;
        std::int32_t result = 0;
        const GraphNode &n = g.node(v);
        if (n.isImport()) {
            result = n.importGraphNodeAttributes()->multiplicity;
        } else {
            for (const auto &a : g.outArcs(v)) {
                const Vertex t = DocumentGraph::target(a);
                if (g.node(t).workStepType() != WorkStepType::packaging) {
                    result = add32(result, mul32(multiplicity(t), arcWeight(g[a])));
                }
            }
            if (result == 0) {
                result = sourceSum(v);
            }
        }
        down[v] = {Entry::done, result};
        return result;
    }

    std::int32_t upstream(Vertex v)
    {
        Entry &e = up[v];
        if (e.state == Entry::done) {
            return e.value;
        }
        if (e.state == Entry::busy) {
            return 0;
        }
        e.state = Entry::busy;
        const GraphNode &n = g.node(v);
        const std::int32_t result = n.isImport() ? n.importGraphNodeAttributes()->multiplicity : sourceSum(v);
        up[v] = {Entry::done, result};
        return result;
    }

private:
    struct Entry
    {
        enum State : std::uint8_t { open, busy, done };
        State state = open;
        std::int32_t value = 0;
    };

    // The entries of one direction, by vertex; an entry keeps its place while others are
    // added.
    class Entries
    {
    public:
        Entries(std::size_t count, Scope scope)
            : whole(scope == Scope::wholeGraph)
            , dense(whole ? count : 0)
        {
        }
        Entry &operator[](Vertex v) { return whole ? dense[v] : sparse[v]; }

    private:
        bool whole;
        std::vector<Entry> dense;
        std::unordered_map<Vertex, Entry> sparse;
    };

    std::int32_t sourceSum(Vertex v)
    {
        std::int32_t sum = 0;
        for (const auto &a : g.inArcs(v)) {
            sum = add32(sum, mul32(upstream(DocumentGraph::source(a)), arcWeight(g[a])));
        }
        return sum;
    }

    const DocumentGraph &g;
    Entries down;
    Entries up;
};

Article articleOf(const DocumentGraph &g, Vertex v, Multiplicities &m)
{
    // Asked only where the chain could grow: the multiplicity of a sheet counts every part
    // cut from it, and its article is the sheet alone.
    std::optional<std::int32_t> multiplicityOfV;
    const auto mv = [&] {
        if (!multiplicityOfV) {
            multiplicityOfV = m.multiplicity(v);
        }
        return *multiplicityOfV;
    };
    std::deque<Vertex> chain{v};
    while (true) {
        const Vertex f = chain.front();
        if (g.inDegree(f) != 1 || isArticleBoundary(g.node(f).workStepType())) {
            break;
        }
        const Vertex c = DocumentGraph::source(*g.inArcs(f).begin());
        if (c == chain.back() || g.outDegree(c) != 1 || m.multiplicity(c) != mv()
            || isSemimanufactured(g.node(c).workStepType())) {
            break;
        }
        chain.push_front(c);
    }
    while (true) {
        const Vertex l = chain.back();
        if (g.outDegree(l) != 1 || isSemimanufactured(g.node(l).workStepType())) {
            break;
        }
        const Vertex t = DocumentGraph::target(*g.outArcs(l).begin());
        if (t == chain.front() || g.inDegree(t) != 1 || m.multiplicity(t) != mv()
            || isArticleBoundary(g.node(t).workStepType())) {
            break;
        }
        chain.push_back(t);
    }
    return {chain.begin(), chain.end()};
}

std::vector<Article> articlesOf(const DocumentGraph &g, Multiplicities &m)
{
    const std::size_t n = g.vertexCount();
    std::vector<bool> covered(n, false);
    std::vector<Article> working;
    for (Vertex v = 0; v < n; ++v) {
        if (covered[v]) {
            continue;
        }
        Article a = articleOf(g, v, m);
        for (const Vertex x : a) {
            covered[x] = true;
        }
        working.push_back(std::move(a));
    }

    // Layers: an article comes once no article still waiting feeds its first vertex (an
    // arc from the feeder's last vertex). Counting the feeding arcs of each article and
    // releasing the articles whose count falls to 0 gives the layers in one pass over the
    // arcs; a layer keeps the order found, longer articles first.
    std::vector<std::size_t> startingAt(n, SIZE_MAX);
    for (std::size_t i = 0; i < working.size(); ++i) {
        startingAt[working[i].front()] = i;
    }
    std::vector<std::size_t> feeding(working.size(), 0);
    for (const Article &q : working) {
        for (const auto &a : g.outArcs(q.back())) {
            const std::size_t s = startingAt[DocumentGraph::target(a)];
            if (s != SIZE_MAX) {
                ++feeding[s];
            }
        }
    }
    std::vector<std::size_t> layer;
    for (std::size_t i = 0; i < working.size(); ++i) {
        if (feeding[i] == 0) {
            layer.push_back(i);
        }
    }
    std::vector<bool> placed(working.size(), false);
    std::size_t left = working.size();
    std::vector<Article> result;
    result.reserve(working.size());
    const auto emit = [&](std::vector<std::size_t> &members) {
        std::sort(members.begin(), members.end());
        std::stable_sort(members.begin(), members.end(), [&working](std::size_t a, std::size_t b) {
            return working[a].size() > working[b].size();
        });
        for (const std::size_t i : members) {
            placed[i] = true;
            --left;
        }
        for (const std::size_t i : members) {
            result.push_back(std::move(working[i]));
        }
    };
    while (left != 0) {
        if (layer.empty()) {
            // Only on a cycle: nothing is free any more; the rest in the order found.
            for (std::size_t i = 0; i < working.size(); ++i) {
                if (!placed[i]) {
                    layer.push_back(i);
                }
            }
            emit(layer);
            break;
        }
        std::vector<std::size_t> next;
        for (const std::size_t i : layer) {
            for (const auto &a : g.outArcs(working[i].back())) {
                const std::size_t s = startingAt[DocumentGraph::target(a)];
                if (s != SIZE_MAX && --feeding[s] == 0) {
                    next.push_back(s);
                }
            }
        }
        emit(layer);
        layer = std::move(next);
    }
    return result;
}

bool hasTwoDimRepresentation(const cam::WorkStep &s)
{
    return s.twoDimRep != nullptr;
}

// Rule 7: the individual sources of an arc are the source's input assembly and lie inside
// the finished target's assembly. Missing assemblies violate it.
bool individualSourcesFit(const DocumentGraph &g)
{
    for (const auto &a : g.arcs()) {
        const auto &individual = g[a].individualSources;
        if (individual.empty()) {
            continue;
        }
        const GraphNode &u = g.node(DocumentGraph::source(a));
        const GraphNode &v = g.node(DocumentGraph::target(a));
        const bool uFinished = u.processingState() == GraphNodeProcessingState::Finished;
        const bool vFinished = v.processingState() == GraphNodeProcessingState::Finished;
        std::vector<std::shared_ptr<const vngeo::d3::Assembly>> inside;
        if (vFinished) {
            const auto &base = v.workStep().inputAssembly ? v.workStep().inputAssembly : v.workStep().assembly;
            if (!base) {
                return false;
            }
            inside = vngeo::d3::recursiveSubAssemblies(base);
        }
        for (const auto &s : individual) {
            if (!s.assembly) {
                return false;
            }
            if (uFinished) {
                const auto &input = u.workStep().inputAssembly;
                if (!input || !vngeo::d3::isIsomorphic(*input, *s.assembly)) {
                    return false;
                }
            }
            if (vFinished && std::find(inside.begin(), inside.end(), s.assembly) == inside.end()) {
                return false;
            }
        }
    }
    return true;
}

bool bendingMatchesItsArticle(const DocumentGraph &g, const std::vector<Article> &articles)
{
    const auto &services = cam::services();
    for (const Article &article : articles) {
        for (const Vertex b : article) {
            const GraphNode &bn = g.node(b);
            if (bn.workStepType() != WorkStepType::sheetBending
                || bn.processingState() != GraphNodeProcessingState::Finished) {
                continue;
            }
            for (const Vertex x : article) {
                const GraphNode &xn = g.node(x);
                const auto t = xn.workStepType();
                if (x == b || xn.processingState() != GraphNodeProcessingState::Finished
                    || (t != WorkStepType::sheetCutting && t != WorkStepType::userDefined
                        && t != WorkStepType::transform)) {
                    continue;
                }
                const auto &xs = xn.workStep();
                const auto &bs = bn.workStep();
                if (!hasTwoDimRepresentation(xs) || !hasTwoDimRepresentation(bs)
                    || !services.isEquivalent(*xs.twoDimRep, *bs.twoDimRep)
                    || xs.internalDetails.bendGraph != bs.internalDetails.bendGraph
                    || xs.internalDetails.deductionBendGraph != bs.internalDetails.deductionBendGraph) {
                    return false;
                }
            }
        }
    }
    return true;
}

// A derived node of the vertex's node, changed by `change`, put into the vertex.
template <typename Change>
void derive(DocumentGraph &g, Vertex v, Change change)
{
    auto n = GraphNode::createDerived(g.node(v));
    change(*n);
    g.setNode(v, std::move(n));
}

void setArticleAttributes(DocumentGraph &g, Vertex v, const std::shared_ptr<const ArticleAttributes> &record)
{
    derive(g, v, [&record](GraphNode &n) { n.setArticleAttributes(record); });
}

// The record a vertex takes after its article changed: its own when the article holds only
// it, else that of the article's last vertex other than it.
std::shared_ptr<const ArticleAttributes> recordAfterChange(const DocumentGraph &g, Vertex v, const Article &article)
{
    if (article.size() == 1) {
        return g.node(v).articleAttributes();
    }
    for (auto it = article.rbegin(); it != article.rend(); ++it) {
        if (*it != v) {
            return g.node(*it).articleAttributes();
        }
    }
    return g.node(v).articleAttributes();
}

void lowerState(DocumentGraph &g, Vertex v, GraphNodeProcessingState limit)
{
    if (g.node(v).processingState() > limit) {
        derive(g, v, [limit](GraphNode &n) {
            auto s = n.processingState();
            capProcessingState(s, limit);
            n.setProcessingStateField(s);
        });
    }
}

} // namespace

std::int32_t arcWeight(const ArcData &data)
{
    return data.individualSources.empty() ? 1 : static_cast<std::int32_t>(data.individualSources.size());
}

DocumentGraph::DocumentGraph()
    : serialNumber(nextSerial())
{
}
DocumentGraph::DocumentGraph(const DocumentGraph &other)
    : Base(other)
    , serialNumber(nextSerial())
{
}
DocumentGraph::DocumentGraph(const DocumentGraph &other, vngraph::SharingStructure sharing)
    : Base(other, sharing)
    , serialNumber(nextSerial())
{
}
DocumentGraph::DocumentGraph(DocumentGraph &&other) noexcept
    : Base(std::move(other))
    , serialNumber(nextSerial())
{
}
DocumentGraph &DocumentGraph::operator=(const DocumentGraph &other)
{
    if (this != &other) {
        Base::operator=(other);
        serialNumber = nextSerial();
    }
    return *this;
}
DocumentGraph &DocumentGraph::operator=(DocumentGraph &&other) noexcept
{
    if (this != &other) {
        Base::operator=(std::move(other));
        serialNumber = nextSerial();
    }
    return *this;
}
DocumentGraph::~DocumentGraph() = default;

std::optional<Vertex> DocumentGraph::vertexFromNodeId(GraphNodeId id) const
{
    for (const Vertex v : vertices()) {
        if (node(v).nodeId() == id) {
            return v;
        }
    }
    return std::nullopt;
}

std::optional<Vertex> DocumentGraph::vertexFromRootId(GraphNodeRootId id) const
{
    for (const Vertex v : vertices()) {
        if (node(v).rootId() == id) {
            return v;
        }
    }
    return std::nullopt;
}

std::optional<Vertex> DocumentGraph::vertexFromInputAssembly(const vngeo::d3::Assembly &assembly) const
{
    for (const Vertex v : vertices()) {
        const auto &input = node(v).workStep().inputAssembly;
        if (input && vngeo::d3::isIsomorphic(*input, assembly)) {
            return v;
        }
    }
    return std::nullopt;
}

std::string DocumentGraph::partName(Vertex v) const
{
    // One step per arc towards the targets: at most as many as there are vertices, also on
    // a graph that is not acyclic.
    std::optional<Vertex> at = v;
    for (std::size_t steps = 0; at && steps < vertexCount(); ++steps) {
        if (const auto &input = node(*at).workStep().inputAssembly) {
            if (std::string name = vngeo::d3::nearestName(*input); !name.empty()) {
                return name;
            }
        }
        std::optional<Vertex> next;
        for (const Arc &a : outArcs(*at)) {
            for (const cam::IndividualSource &occurrence : (*this)[a].individualSources) {
                if (!occurrence.assembly) {
                    continue;
                }
                if (std::string name = vngeo::d3::nearestName(*occurrence.assembly); !name.empty()) {
                    return name;
                }
            }
            if (!next) {
                next = target(a);
            }
        }
        at = next;
    }
    return {};
}

bool DocumentGraph::isArticleBoundaryVertex(Vertex v) const
{
    return isArticleBoundary(node(v).workStepType());
}

bool DocumentGraph::isSemimanufacturedVertex(Vertex v) const
{
    return isSemimanufactured(node(v).workStepType());
}

bool DocumentGraph::allNodesFinished() const
{
    // From both ends at once: a run asks this of every value it makes, and what it works
    // on lies at the end (an import's new vertices) or, for a change, often near the
    // start; a walk from the start found an import unfinished only past every other vertex.
    const std::size_t n = vertexCount();
    for (std::size_t low = 0, high = n; low < high;) {
        if (node(low++).processingState() != GraphNodeProcessingState::Finished
            || (low < high && node(--high).processingState() != GraphNodeProcessingState::Finished)) {
            return false;
        }
    }
    return true;
}

std::int32_t DocumentGraph::maxStateValue() const
{
    std::int32_t result = 0;
    for (const Vertex v : vertices()) {
        raiseTo(result, node(v).maxStateValue());
    }
    return result;
}

std::size_t DocumentGraph::sourceCount(const GraphNode &n) const
{
    const auto v = vertexFromNodeId(n.nodeId());
    return v ? inDegree(*v) : 0;
}

Article DocumentGraph::article(Vertex v) const
{
    Multiplicities m(*this, Multiplicities::Scope::oneVertex);
    return articleOf(*this, v, m);
}

std::vector<Article> DocumentGraph::articles() const
{
    Multiplicities m(*this, Multiplicities::Scope::wholeGraph);
    return articlesOf(*this, m);
}

std::vector<std::vector<NodePointer>> DocumentGraph::articleNodes() const
{
    std::vector<std::vector<NodePointer>> result;
    for (const Article &a : articles()) {
        auto &nodes = result.emplace_back();
        for (const Vertex v : a) {
            nodes.push_back((*this)[v]);
        }
    }
    return result;
}

bool DocumentGraph::articleContains(Vertex v, Vertex x) const
{
    const Article a = article(v);
    return std::find(a.begin(), a.end(), x) != a.end();
}

std::int32_t DocumentGraph::multiplicity(Vertex v) const
{
    return Multiplicities(*this, Multiplicities::Scope::oneVertex).multiplicity(v);
}

std::int32_t DocumentGraph::upstreamMultiplicity(Vertex v) const
{
    return Multiplicities(*this, Multiplicities::Scope::oneVertex).upstream(v);
}

bool DocumentGraph::isAcyclic() const
{
    try {
        std::vector<Vertex> order;
        order.reserve(vertexCount());
        boost::topological_sort(adjacencyList(), std::back_inserter(order));
    } catch (const boost::not_a_dag &) {
        return false;
    }
    return true;
}

bool DocumentGraph::isConsistent() const
{
    // 1: every vertex holds a node of its own.
    std::unordered_set<const GraphNode *> held;
    for (const Vertex v : vertices()) {
        if (!(*this)[v] || !held.insert((*this)[v].get()).second) {
            return false;
        }
    }
    // 2
    if (!isAcyclic()) {
        return false;
    }
    // 3: raw material past CreateSources has no sources.
    for (const Vertex v : vertices()) {
        const auto t = node(v).workStepType();
        if ((isSemimanufactured(t) || t == WorkStepType::userDefinedBase)
            && node(v).processingState() >= GraphNodeProcessingState::FillFromSources && inDegree(v) != 0) {
            return false;
        }
    }
    Multiplicities m(*this, Multiplicities::Scope::wholeGraph);
    const std::vector<Article> all = articlesOf(*this, m);
    // 4: one attributes record per article, shared by all its vertices.
    std::unordered_set<const ArticleAttributes *> records;
    for (const Article &a : all) {
        const auto &first = node(a.front()).articleAttributes();
        if (first && !records.insert(first.get()).second) {
            return false;
        }
        for (const Vertex v : a) {
            if (node(v).articleAttributes() != first) {
                return false;
            }
        }
    }
    // 5: at most one initial node per article.
    for (const Article &a : all) {
        if (std::count_if(a.begin(), a.end(), [this](Vertex v) { return node(v).isInitial(); }) > 1) {
            return false;
        }
    }
    // 6: a sheet feeds something, a cut part comes from at most one sheet.
    for (const Vertex v : vertices()) {
        const auto t = node(v).workStepType();
        if ((t == WorkStepType::sheet && outDegree(v) == 0) || (t == WorkStepType::sheetCutting && inDegree(v) > 1)) {
            return false;
        }
    }
    // 7
    if (!individualSourcesFit(*this)) {
        return false;
    }
    // 8: no assembly object twice on one arc.
    for (const auto &a : arcs()) {
        std::unordered_set<const vngeo::d3::Assembly *> seen;
        for (const auto &s : (*this)[a].individualSources) {
            if (!seen.insert(s.assembly.get()).second) {
                return false;
            }
        }
    }
    // 9: flat representations fit the bend data.
    const auto &services = cam::services();
    for (const Vertex v : vertices()) {
        const auto &s = node(v).workStep();
        if (!hasTwoDimRepresentation(s)) {
            continue;
        }
        const auto &rep = *s.twoDimRep;
        if (!services.isValid(rep)) {
            return false;
        }
        if (s.hasBendData()) {
            const auto count = services.bendCount(s);
            if (count && (*count != rep.bendLines.size() || *count != rep.bendZones.size())) {
                return false;
            }
        }
    }
    // 10
    return bendingMatchesItsArticle(*this, all);
}

void DocumentGraph::removeVertices(std::vector<Vertex> positions)
{
    Base::removeVertices(positions);
}

void DocumentGraph::removeUnconnectedSheetNodes()
{
    std::vector<Vertex> sheets;
    for (const Vertex v : vertices()) {
        if (node(v).workStepType() == WorkStepType::sheet && outDegree(v) == 0) {
            sheets.push_back(v);
        }
    }
    if (!sheets.empty()) {
        removeVertices(std::move(sheets));
    }

    const std::vector<Article> all = articles();
    struct Entry
    {
        std::shared_ptr<const ArticleAttributes> record;
        std::size_t article;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (const auto &r = node(all[i].front()).articleAttributes()) {
            entries.push_back({r, i});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return std::pair(a.record.get(), a.article) < std::pair(b.record.get(), b.article);
    });
    // Of the articles sharing one record, all but the last get a copy of their own.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        if (entries[i].record != entries[i + 1].record) {
            continue;
        }
        auto copy = std::make_shared<const ArticleAttributes>(ArticleAttributes{entries[i].record->userData});
        for (const Vertex v : all[entries[i].article]) {
            setArticleAttributes(*this, v, copy);
        }
        entries[i].record = std::move(copy);
    }
    // Every vertex takes the record of its article's first vertex.
    for (const Article &a : all) {
        const auto first = node(a.front()).articleAttributes();
        for (const Vertex v : a) {
            if (node(v).articleAttributes() != first) {
                setArticleAttributes(*this, v, first);
            }
        }
    }
}

void DocumentGraph::detachSources(Vertex v, GraphNodeProcessingState limit)
{
    for (const Vertex s : sources(v)) {
        removeArc(s, v);
        lowerState(*this, s, limit);
    }
}

Vertex DocumentGraph::detachUpstream(Vertex v)
{
    const GraphNodeRootId root = node(v).rootId();
    std::vector<Vertex> ancestors = vngraph::reaching(*this, v);
    sortUnique(ancestors);
    if (contains(ancestors, v)) {
        // On a cycle v would be removed with its own upstream: refuse before any change.
        throw vngraph::NotAcyclic();
    }
    std::vector<Vertex> outside;
    for (const Vertex a : ancestors) {
        const auto t = targets(a);
        outside.insert(outside.end(), t.begin(), t.end());
    }
    sortUnique(outside);
    std::erase_if(outside, [&](Vertex t) { return t == v || contains(ancestors, t); });
    // The downstream of v is walked only for an upstream that feeds other vertices: raw
    // material without sources (a sheet of a thousand parts) has none.
    std::vector<Vertex> below;
    if (!outside.empty()) {
        below = vngraph::reachable(*this, v);
        sortUnique(below);
    }

    std::vector<Vertex> kept;
    for (const Vertex t : outside) {
        if (!contains(below, t)) {
            detachTarget(*this, ancestors, t, false);
            continue;
        }
        std::vector<Vertex> fromAbove;
        for (const Vertex s : sources(t)) {
            if (contains(ancestors, s)) {
                fromAbove.push_back(s);
            }
        }
        kept.insert(kept.end(), fromAbove.begin(), fromAbove.end());
        // Lowered, never raised: a vertex behind FillFromSources keeps its own state.
        lowerState(*this, t, GraphNodeProcessingState::FillFromSources);
        for (const Vertex s : fromAbove) {
            const Article before = article(s);
            if (!findArc(s, v)) {
                continue;
            }
            removeArc(s, v);
            const auto record = recordAfterChange(*this, s, article(s));
            for (const Vertex x : before) {
                setArticleAttributes(*this, x, record);
            }
        }
    }
    detachTarget(*this, ancestors, v, true);
    sortUnique(kept);
    std::vector<Vertex> removed;
    for (const Vertex a : ancestors) {
        if (!contains(kept, a)) {
            removed.push_back(a);
        }
    }
    removeVertices(std::move(removed));
    return vertexFromRootId(root).value();
}

void detachTarget(DocumentGraph &g, const std::vector<Vertex> &ancestors, Vertex x, bool always)
{
    const std::size_t before = g.inDegree(x);
    for (const Vertex s : g.sources(x)) {
        if (contains(ancestors, s)) {
            g.removeArc(s, x);
        }
    }
    const bool single = before > 1 && g.inDegree(x) == 1;
    if (always || single) {
        setArticleAttributes(g, x, recordAfterChange(g, x, g.article(x)));
    }
    if (!always) {
        lowerState(g, x, GraphNodeProcessingState::CreateSources);
    }
}

QString graphKey(const DocumentGraph &graph)
{
    return QString::number(graph.serial(), 16).prepend(QStringLiteral("0x"));
}

QString graphKey(const std::shared_ptr<const DocumentGraph> &graph)
{
    return graph ? graphKey(*graph) : QStringLiteral("0x0");
}

} // namespace zorv
