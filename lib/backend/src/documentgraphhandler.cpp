#include "documentgraphhandler.hpp"

#include "graphmigrations.hpp"
#include "handlerhooks.hpp"
#include "handlertasks.hpp"
#include "hookscriptengine.hpp"
#include "poolparallel.hpp"
#include "zorvbackend/runwatch.hpp"
#include "zorvbackend/scriptresult.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vngeo3d/d3/prebrep.hpp"
#include "vnqtbase/fmtqt.hpp"
#include "vnqtbase/futuredispatcher.hpp"
#include "vnstd/lentthreads.hpp"
#include "vnstd/vndigraph.hpp"
#include "vnstd/vnparallel.hpp"
#include "zorvbase/graph/graphderivations.hpp"
#include "zorvbase/graph/graphhelpers.hpp"

#include <boost/container/flat_map.hpp>

#include <QMetaType>
#include <QThread>
#include <QThreadPool>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <tuple>
#include <unordered_set>

W_OBJECT_IMPL(zorv::backend::DocumentGraphHandler)

namespace zorv::backend {

namespace {

using State = GraphNodeProcessingState;
using cam::WorkStepType;

// A new value that shares the graph's vertices and arcs until it changes them: most new
// values of a run only replace a few nodes.
std::shared_ptr<DocumentGraph> copyGraph(const DocumentGraph &g)
{
    return std::make_shared<DocumentGraph>(g, vngraph::SharingStructure{});
}

// The ancestors of v, each before its own sources.
std::vector<vngraph::Vertex> orderedAncestors(const DocumentGraph &g, vngraph::Vertex v)
{
    const std::vector<vngraph::Vertex> reaching = vngraph::reaching(g, v);
    std::vector<vngraph::Vertex> ordered;
    for (const vngraph::Vertex x : topologicalOrder(g)) {
        if (std::find(reaching.begin(), reaching.end(), x) != reaching.end()) {
            ordered.push_back(x);
        }
    }
    return ordered;
}

using SourceMatches = std::map<GraphNodeId, GraphNodeRootId>;

SourceMatches matchNearestAncestor(const DocumentGraph &g, vngraph::Vertex v,
                                   const std::vector<DocumentGraphHandler::SourceEntry> &entries)
{
    SourceMatches matches;
    for (const vngraph::Vertex a : orderedAncestors(g, v)) {
        const WorkStepType t = g.node(a).workStepType();
        if (t == WorkStepType::sheet || t == WorkStepType::userDefined || t == WorkStepType::userDefinedBase
            || t == WorkStepType::transform) {
            continue;
        }
        for (const auto &e : entries) {
            matches.emplace(e.node->nodeId(), g.node(a).rootId());
        }
        break;
    }
    return matches;
}

SourceMatches matchIsomorphicAssembly(const DocumentGraph &g,
                                      const std::vector<DocumentGraphHandler::SourceEntry> &entries)
{
    SourceMatches matches;
    const std::size_t n = g.vertexCount();
    for (const auto &e : entries) {
        const auto &wanted = e.node->workStep().inputAssembly;
        if (!wanted) {
            continue;
        }
        for (vngraph::Vertex x = 0; x < n; ++x) {
            const GraphNode &node = g.node(x);
            const WorkStepType t = node.workStepType();
            const auto &assembly = node.workStep().inputAssembly;
            // A tube vertex keeps the part it nests as its input: it is no source of a part.
            if (t != WorkStepType::transform && t != WorkStepType::userDefined && t != WorkStepType::tube && assembly
                && vngeo::d3::isIsomorphic(*assembly, *wanted)) {
                matches.emplace(e.node->nodeId(), node.rootId());
                break;
            }
        }
    }
    return matches;
}

bool coversIndividualSources(const ArcData &arc, const ArcData &wanted)
{
    return std::all_of(wanted.individualSources.begin(), wanted.individualSources.end(), [&](const auto &a) {
        return std::any_of(arc.individualSources.begin(), arc.individualSources.end(), [&](const auto &b) {
            return a.assembly && b.assembly && vngeo::d3::isIsomorphic(*a.assembly, *b.assembly);
        });
    });
}

void reuseSourceVertex(DocumentGraph &g, const DocumentGraphHandler::SourceEntry &e, GraphNodeRootId matched,
                       GraphNodeRootId targetRoot)
{
    const auto d = g.vertexFromRootId(matched);
    const auto f = g.vertexFromRootId(targetRoot);
    if (!d || !f) {
        return;
    }
    const GraphNode &old = g.node(*d);
    GraphNode &n = *e.node;
    n.setGraphNodeAttributes(old.graphNodeAttributes());
    n.setInitialGraphNodeAttributes(old.initialGraphNodeAttributes());
    n.setWorkStepSpecificData(old.workStepSpecificData());
    n.setUserData(old.userData());
    n.setDeducedData(old.deducedData());
    // A sheet made again keeps its last nesting at hand for its next one.
    if (n.workStepType() == WorkStepType::sheet && old.workStepType() == WorkStepType::sheet) {
        const auto &step = old.workStep();
        n.workStep().internalDetails.previousNesting = step.twoDimRep && step.twoDimRep->isNesting()
            ? step.twoDimRep
            : step.internalDetails.previousNesting;
    }
    g.setNode(*d, e.node);
    const std::vector<vngraph::Vertex> upstream = vngraph::reaching(g, *f);
    if (std::find(upstream.begin(), upstream.end(), *d) != upstream.end()) {
        for (const auto &[source, arc] : g.inArcList(*f)) {
            if (coversIndividualSources(g[arc], e.arcData)) {
                g[arc] = e.arcData;
                return;
            }
        }
        // No arc covers the occurrences: the direct arc takes them where there is one.
        if (ArcData *direct = g.arcData(*d, *f)) {
            *direct = e.arcData;
        }
        return;
    }
    const auto [arc, added] = ensureArc(g, *d, *f);
    g[arc] = e.arcData;
}

} // namespace

struct DocumentGraphHandler::ModulePathCache
{
    boost::container::flat_map<QString, QString> paths;
};

namespace {
// How far the steps of one PreBrep of a finalizing have come.
struct PreBrepProgress
{
    std::shared_ptr<vngeo::d3::PreBrep> preBrep;
    // Face steps not delivered yet.
    std::uint64_t remainingFaces = 0;
    // The finish step was delivered, or there is no face to tessellate.
    bool finished = false;
};
} // namespace

// The finalizing of one imported assembly: kit B-reps, then faces, then the finish of
// each PreBrep; the continuation runs when every step is in.
struct DocumentGraphHandler::FinalizeStep
{
    std::function<void(std::shared_ptr<const vngeo::d3::Assembly>)> onFinalized;
    std::shared_ptr<vngeo::d3::Assembly> assembly;
    std::uint64_t pendingKitBreps = 0;
    std::vector<PreBrepProgress> preBreps;
    // Its place among the launches (deliverInLaunchOrder): the continuation runs there.
    std::uint64_t launch = 0;
};

std::shared_ptr<DocumentGraphHandler>
DocumentGraphHandler::create(bool useThreads, bool profileCalls, const rowapi::AnyTables &internalTables,
                             const rowapi::AnyTables &externalTables, const UserData &sharedData,
                             ScriptLocations scriptLocations, QObject *parent)
{
    auto *handler = new DocumentGraphHandler(useThreads, profileCalls, internalTables, externalTables, sharedData,
                                             std::move(scriptLocations), parent);
    return std::shared_ptr<DocumentGraphHandler>(handler, [](DocumentGraphHandler *h) {
        if (h->thread() == QThread::currentThread()) {
            delete h;
        } else {
            h->deleteLater();
        }
    });
}

DocumentGraphHandler::DocumentGraphHandler(bool useThreads, bool profileCalls,
                                           const rowapi::AnyTables &internalTables,
                                           const rowapi::AnyTables &externalTables, const UserData &sharedData,
                                           ScriptLocations scriptLocations, QObject *parent)
    : QObject(parent)
    , useThreads(useThreads)
    , graph(std::make_shared<const DocumentGraph>())
    , engine(createHookScriptEngine(useThreads, profileCalls, this))
    , scriptLocations(std::move(scriptLocations))
    , modulePathCache(std::make_unique<ModulePathCache>())
    , tracker(std::make_unique<RunTracker>())
{
    qRegisterMetaType<FinalizeStepResult>("zorv::backend::DocumentGraphHandler::FinalizeStepResult");
    connect(this, &DocumentGraphHandler::documentGraphChanged, engine, &Engine::documentGraphChanged);
    connect(this, &DocumentGraphHandler::documentGraphChangedInternally, engine, &Engine::documentGraphChanged);
    connect(this, &DocumentGraphHandler::internalTablesChanged, engine, &Engine::internalTablesChanged);
    connect(this, &DocumentGraphHandler::externalTablesChanged, engine, &Engine::externalTablesChanged);
    connect(this, &DocumentGraphHandler::sharedDataChanged, engine, &Engine::sharedDataChanged);
    connect(this, &DocumentGraphHandler::printFunctionCallProfile, engine, &Engine::onPrintFunctionCallProfile);
    Q_EMIT internalTablesChanged(internalTables);
    Q_EMIT externalTablesChanged(externalTables);
    Q_EMIT sharedDataChanged(sharedData);
}

DocumentGraphHandler::~DocumentGraphHandler() = default;

// ---- hooks

QVariant DocumentGraphHandler::runScriptModule(ScriptHook hook, const QVariantList &args)
{
    if (hook == ScriptHook::none) {
        return {};
    }
    const HookFunction f = hookFunction(hook);
    const QString relative = QString::fromUtf8(f.module.data(), static_cast<int>(f.module.size()));
    const std::optional<QString> path = findModulePath(relative);
    if (!path) {
        SPDLOG_ERROR("runScriptModule(): Script module not found for relative path {}", relative);
        return {};
    }
    const QString function = QString::fromUtf8(f.function.data(), static_cast<int>(f.function.size()));
    const ScriptResult result = engine->runScriptModule(QString(), *path, function, args);
    if (result.type != ScriptResult::Type::Success) {
        // The engine logs a thrown error as its stack only; say which hook failed and why.
        if (result.type == ScriptResult::Type::Error) {
            SPDLOG_ERROR("runScriptModule(): Hook {} of module {} failed: {}", function, relative, result.error);
        }
        return {};
    }
    return result.returnValue;
}

std::optional<QString> DocumentGraphHandler::findModulePath(const QString &relativePath)
{
    auto &paths = modulePathCache->paths;
    if (const auto hit = paths.find(relativePath); hit != paths.end()) {
        return hit->second;
    }
    std::optional<QString> found = findScriptPath(relativePath, scriptLocations);
    if (found) {
        paths.emplace(relativePath, *found);
    }
    return found;
}

UserData DocumentGraphHandler::runMergeUserDataHook(const UserData &toExtend, const UserData &toMerge)
{
    const QVariant merged =
        runScriptModule(ScriptHook::mergeUserData, {toUserDataVariant(toExtend), toUserDataVariant(toMerge)});
    // A hook without a map would empty the graph's user data and lose its project name.
    if (merged.userType() != QMetaType::QVariantMap) {
        SPDLOG_ERROR("runMergeUserDataHook(): mergeUserData gave no user data map; the graph keeps its own");
        return toExtend;
    }
    return merged.toMap();
}

// ---- the run

namespace {

// The serial of the last graph value that a run found consistent at its start. A value
// never changes once it is current, and no serial is given twice, so a run on the value the
// last one started from (a change undone, a change after an undone import) skips the check,
// which costs the whole graph.
std::atomic<std::uint64_t> lastConsistentSerial{0};

bool startsConsistent(const DocumentGraph &g)
{
    if (lastConsistentSerial.load(std::memory_order_relaxed) == g.serial()) {
        return true;
    }
    if (!g.isConsistent()) {
        return false;
    }
    lastConsistentSerial.store(g.serial(), std::memory_order_relaxed);
    return true;
}

} // namespace

void DocumentGraphHandler::startProcessing(std::shared_ptr<const DocumentGraph> documentGraph)
{
    if (!documentGraph || !startsConsistent(*documentGraph)) {
        Q_EMIT finished(false);
        return;
    }
    runEnded = false;
    processGraph(std::move(documentGraph));
}

void DocumentGraphHandler::processGraph(GraphPointer g)
{
    graph = std::move(g);
    continueProcessing();
}

void DocumentGraphHandler::continueProcessing()
{
    Q_EMIT documentGraphChanged(graph);
    if (currentRunStop() != RunStop::none) {
        // The script run that waits for this processing was stopped (deadline, memory):
        // nothing new starts, its hooks would be stopped at once, and the processing ends
        // as failed once the tasks under way are in.
        if (finalizeSteps.empty() && runningNodes.empty() && !runEnded) {
            runEnded = true;
            Q_EMIT finished(false);
        }
        return;
    }
    if (!finalizeSteps.empty() || !trackedGraph().allFinished()) {
        try {
            scheduleReadyVertices();
        } catch (const vngraph::NotAcyclic &error) {
            failRun("continueProcessing", error);
        }
        return;
    }
    // A post-hook change followed by this pass can find the run done twice: it is
    // reported once.
    if (!runEnded) {
        runEnded = true;
        Q_EMIT finished(true);
    }
}

void DocumentGraphHandler::failRun(const char *function, const VNexception &error)
{
    SPDLOG_ERROR("{}(): The graph cannot be processed: {}", function, error.what());
    if (!runEnded) {
        runEnded = true;
        Q_EMIT finished(false);
    }
}

void DocumentGraphHandler::adoptSameStructure(GraphPointer next, const std::vector<vngraph::Vertex> &changed)
{
    if (graph->serial() == acyclicSerial) {
        acyclicSerial = next->serial();
    }
    // Without a mirror of the current value the next use makes one of the new value.
    if (tracker->mirrors(*graph)) {
        tracker->adopt(*next, changed);
    }
    graph = std::move(next);
}

RunTracker &DocumentGraphHandler::trackedGraph()
{
    if (!tracker->mirrors(*graph)) {
        tracker->reset(*graph);
    }
    return *tracker;
}

bool DocumentGraphHandler::capProcessingStates()
{
    // Every pass comes here: the graph is copied only when a state really falls, since a
    // copy costs the whole graph and most passes lower nothing. The ordering is what finds
    // a cycle; while the vertices and arcs are those of a graph ordered before, it is only
    // made when some vertex lies above its fall limit, and only the vertices whose
    // readiness may have changed since the last pass can (the last pass left none there).
    if (graph->serial() == acyclicSerial) {
        const std::vector<vngraph::Vertex> looked = trackedGraph().candidates(*graph);
        if (std::none_of(looked.begin(), looked.end(), [this](vngraph::Vertex v) {
                return graph->node(v).processingState() > fallLimit(*graph, v);
            })) {
            return false;
        }
    }
    const std::vector<vngraph::Vertex> order = topologicalOrder(*graph);
    acyclicSerial = graph->serial();
    // One pass lowers the whole downstream of a fall (passes of one level each made a
    // change at the head of a chain cost a copy of the graph per vertex).
    const StateFalls falls = fallsBelowSources(*graph, order);
    if (falls.vertices.empty()) {
        return false;
    }
    auto copy = copyGraph(*graph);
    zorv::backend::capProcessingStates(*copy, falls.vertices, falls.limits);
    adoptSameStructure(std::move(copy), falls.vertices);
    continueProcessing();
    return true;
}

void DocumentGraphHandler::scheduleReadyVertices()
{
    if (capProcessingStates()) {
        return;
    }
    // The walk launches on this graph value; each launch leaves it unchanged. Every vertex
    // that was ready at the last pass was launched then, so only those whose node or
    // neighbours changed since can be ready now (in vertex order, as a walk of all).
    const GraphPointer g = graph;
    RunTracker &tracked = trackedGraph();
    const bool beyondCreateSources = tracked.nonSheetsBeyond(State::CreateSources);
    const bool beyondCreateWorkStep = tracked.nonSheetsBeyond(State::CreateWorkStep);
    for (const vngraph::Vertex v : tracked.takeCandidates(*g)) {
        const GraphNode &n = g->node(v);
        if (runningNodes.count(n.nodeId().value()) != 0
            || !mayStartNextState(*g, v, beyondCreateSources, beyondCreateWorkStep)) {
            continue;
        }
        addRunningNode(n.nodeId());
        launchFuture(v, n.processingState());
    }
}

void DocumentGraphHandler::launchFuture(vngraph::Vertex vertex, GraphNodeProcessingState state)
{
    const std::uint64_t warningsBefore = scriptWarningCount();
    const QVariant hookValue = runScriptModule(preHook(state), {vertexArgument(graph, vertex)});
    const bool hookWarned = scriptWarningCount() != warningsBefore;
    // The task holds no reference to the handler: the last one would then go in a pool
    // thread, which would destroy the handler and its hook engine there while the events of
    // the handler's own thread may still reach them. A handler dropped while tasks are under
    // way is gone at once, in its thread; their results find no receiver.
    auto task = [vertex, g = graph, hookValue, state, hookWarned, lend = useThreads]() {
        // The independent pieces of the step (unions of flanges, bend zones) go to the
        // pool's idle workers as well.
        const vnstd::LentThreads lent(lend ? poolParallelFor() : vnstd::ParallelLoop{});
        return runTask(state, vertex, g, hookValue, hookWarned);
    };
    const std::uint64_t launch = launches++;
    const auto deliver = [this, launch](Result result) {
        deliverInLaunchOrder(launch, [this, result = std::move(result)] { onDoneFuture(result); });
    };
    if (useThreads) {
        vnqtbase::detail::dispatchTask(std::move(task), this, deliver);
    } else {
        // Delivered from the event loop, never inside this call.
        vnqtbase::detail::dispatchReady(task(), this, deliver);
    }
}

void DocumentGraphHandler::addRunningNode(GraphNodeId id)
{
    runningNodes.insert(id.value());
    Q_EMIT backgroundThreadChange(1);
}

void DocumentGraphHandler::removeRunningNode(GraphNodeId id)
{
    runningNodes.erase(id.value());
    Q_EMIT backgroundThreadChange(-1);
}

void DocumentGraphHandler::onDoneFuture(Result result)
{
    if (!result.node) {
        return;
    }
    removeRunningNode(result.node->nodeId());
    const auto found = trackedGraph().vertexOfNode(*graph, result.node->nodeId());
    if (!found || !result.newNode) {
        // Dropped; the vertex is launched again from its current node, and a run whose
        // last task this was must still come to its end.
        if (found) {
            tracker->recheck(*found);
        }
        continueProcessing();
        return;
    }
    vngraph::Vertex v = 0;
    try {
        v = completeResult(result, *found);
    } catch (const vngraph::NotAcyclic &error) {
        failRun("onDoneFuture", error);
        return;
    }
    Q_EMIT documentGraphChangedInternally(graph);
    const State processed = result.node->processingState();
    const QVariant value = runScriptModule(postHook(processed), {vertexArgument(graph, v)});
    if (processed == State::CreateWorkStep) {
        applyPostCreateWorkStepResult(v, value);
    } else if (processed == State::CreateSources && result.newNode->workStepType() == WorkStepType::sheetCutting) {
        applyCreateSourcesHookResult(value);
    }
    continueProcessing();
}

void DocumentGraphHandler::applyPostCreateWorkStepResult(vngraph::Vertex vertex, const QVariant &value)
{
    // No value: the node stays as the task made it.
    if (!value.isValid() || value.isNull()) {
        return;
    }
    const HandlerPostProcessCreateWorkStep record = readPostCreateWorkStep(value);
    std::shared_ptr<GraphNode> node = GraphNode::createDerived(graph->node(vertex));
    node->setProcessType(record.processType);
    node->setProcessId(record.processId);
    node->setUserData(record.userData);
    auto copy = copyGraph(*graph);
    copy->setNode(vertex, std::move(node));
    // Made current without a pass of its own: the caller continues with it.
    adoptSameStructure(std::move(copy), {vertex});
}

void DocumentGraphHandler::applyCreateSourcesHookResult(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return;
    }
    const CreateSourcesHookValue record = readCreateSourcesValue(value);
    const auto &source = record.source;
    if (!source || !source->isValid(graph) || !(*graph)[source->vertex]) {
        SPDLOG_ERROR("applyCreateSourcesHookResult(): Invalid user data map submitted. Cannot update deduced data");
        return;
    }
    std::shared_ptr<GraphNode> node = GraphNode::createDerived(graph->node(source->vertex));
    if (node->deducedData() != record.deducedDataOfSource) {
        node->setDeducedData(record.deducedDataOfSource);
    }
    auto copy = copyGraph(*graph);
    copy->setNode(source->vertex, std::move(node));
    adoptSameStructure(std::move(copy), {source->vertex});
}

void DocumentGraphHandler::replaceNode(vngraph::Vertex vertex, std::shared_ptr<const GraphNode> node)
{
    auto copy = copyGraph(*graph);
    copy->setNode(vertex, std::move(node));
    processGraph(std::move(copy));
}

void DocumentGraphHandler::onChangeGraphData(GraphData data)
{
    auto copy = copyGraph(*graph);
    if (copy->graphData().userData() != data.userData()) {
        copy->graphData().setUserData(data.userData());
    }
    copy->graphData().setStructureVersion(data.structureVersion());
    runEnded = false;
    processGraph(std::move(copy));
}

// ---- completion of a result

vngraph::Vertex DocumentGraphHandler::completeResult(const Result &result, vngraph::Vertex v)
{
    auto g = copyGraph(*graph);
    g->setNode(v, result.newNode);
    std::vector<SourceEntry> entries;
    if (result.hasSources) {
        entries = result.sources;
    }
    // Only new sources add arcs (and so could close a cycle); removing them cannot.
    const bool addsNoArcs = entries.empty();
    // The new node keeps the root of the node it replaces, so the current graph's vertex of
    // that root is the copy's as well.
    const GraphNodeRootId root = result.newNode->rootId();
    const std::optional<vngraph::Vertex> start = root == result.node->rootId()
        ? trackedGraph().vertexOfRoot(*graph, root)
        : g->vertexFromRootId(root);
    const vngraph::Vertex w = updateSources(*g, *start, root, std::move(entries));
    if (addsNoArcs && !g->sharesStructure()) {
        // Sources removed: the positions moved, so the new value is mirrored anew.
        acyclicSerial = graph->serial() == acyclicSerial ? g->serial() : acyclicSerial;
        graph = std::move(g);
    } else if (addsNoArcs) {
        adoptSameStructure(std::move(g), {v});
    } else {
        graph = std::move(g);
    }
    return w;
}

vngraph::Vertex DocumentGraphHandler::updateSources(DocumentGraph &g, vngraph::Vertex v, GraphNodeRootId root,
                                                    std::vector<SourceEntry> entries)
{
    const GraphNode &node = g.node(v);
    const WorkStepType t = node.workStepType();
    // Raw material keeps no sources; a vertex whose earlier state failed loses them.
    if (isRawMaterial(t) || (node.maxStateValue() == 2 && !takesSourcesAsTheyAre(t))) {
        return g.detachUpstream(v);
    }
    if (entries.empty()) {
        return v;
    }
    SourceMatches matches;
    if (t == WorkStepType::sheetCutting) {
        std::vector<vngraph::Vertex> sheets;
        for (const vngraph::Vertex x : g.vertices()) {
            if (g.node(x).workStepType() == WorkStepType::sheet) {
                sheets.push_back(x);
            }
        }
        // The hook sees the graph before this completion.
        const auto u = graph->vertexFromRootId(root);
        const QVariant value =
            u ? runScriptModule(ScriptHook::findSheetCuttingSource, {vertexArgument(graph, *u)})
              : QVariant();
        const std::optional<VertexObject> candidate = readOptionalVertex(value, ScriptHook::findSheetCuttingSource);
        if (candidate && candidate->vertex < graph->vertexCount()) {
            const auto j = g.vertexFromRootId(graph->node(candidate->vertex).rootId());
            if (j && std::find(sheets.begin(), sheets.end(), *j) != sheets.end()) {
                for (const auto &e : entries) {
                    matches.emplace(e.node->nodeId(), g.node(*j).rootId());
                }
            }
        }
    } else if (t == WorkStepType::joining) {
        matches = matchIsomorphicAssembly(g, entries);
    } else {
        matches = matchNearestAncestor(g, v, entries);
    }
    for (const SourceEntry &e : entries) {
        if (e.node->workStepType() == WorkStepType::sheet) {
            g.detachSources(*g.vertexFromRootId(root), State::UpdateWorkStep);
        }
        const auto match = matches.find(e.node->nodeId());
        if (match != matches.end() && g.vertexFromRootId(match->second)) {
            reuseSourceVertex(g, e, match->second, root);
        } else {
            const vngraph::Vertex added = g.addVertex(e.node);
            const auto [arc, isNew] = ensureArc(g, added, *g.vertexFromRootId(root));
            g[arc] = e.arcData;
        }
        g.removeUnconnectedSheetNodes();
    }
    return *g.vertexFromRootId(root);
}

// ---- commands

namespace {

// Lowers the node's state to `limit` when it is beyond it; result levels stay.
void capState(GraphNode &n, State limit)
{
    auto s = n.processingState();
    capProcessingState(s, limit);
    n.setProcessingStateField(s);
}

// The ids of a command's pairs, in order.
template <typename Second>
std::vector<GraphNodeId> idsOf(const vnstd::vector<std::pair<GraphNodeId, Second>> &pairs)
{
    std::vector<GraphNodeId> ids;
    ids.reserve(pairs.size());
    for (const auto &p : pairs) {
        ids.push_back(p.first);
    }
    return ids;
}

bool consumesNewArcs(WorkStepType t)
{
    return t == WorkStepType::joining || t == WorkStepType::userDefined || t == WorkStepType::packaging
        || t == WorkStepType::transform;
}

// Puts a derived node carrying `record` into every vertex of the article.
void shareArticleRecord(DocumentGraph &g, const Article &article, const std::shared_ptr<const ArticleAttributes> &record)
{
    for (const vngraph::Vertex x : article) {
        auto n = GraphNode::createDerived(g.node(x));
        n->setArticleAttributes(record);
        g.setNode(x, std::move(n));
    }
}

constexpr GraphNodeId invalidNodeId{0xFFFFFFFFU};

// An external part cut off from everything that imports it is a part of its own: it
// becomes an import of one piece, as a document that holds it is read (a part counted
// nowhere would be 0 pieces here and 1 once the document is saved and loaded).
void markDetachedParts(DocumentGraph &g, const std::vector<GraphNodeRootId> &roots)
{
    for (const GraphNodeRootId root : roots) {
        const auto v = g.vertexFromRootId(root);
        if (!v || !isUnmarkedImport(g, *v)) {
            continue;
        }
        auto n = GraphNode::createDerived(g.node(*v));
        n->setImportGraphNodeAttributes(ImportGraphNodeAttributes{1});
        g.setNode(*v, std::move(n));
    }
}

} // namespace

void DocumentGraphHandler::processCommand(std::shared_ptr<const DocumentGraph> g)
{
    runEnded = false;
    processGraph(std::move(g));
}

void DocumentGraphHandler::refuseCommand()
{
    Q_EMIT finished(false);
}

std::optional<std::vector<vngraph::Vertex>> DocumentGraphHandler::resolve(const std::vector<GraphNodeId> &ids) const
{
    std::vector<vngraph::Vertex> vertices;
    vertices.reserve(ids.size());
    for (const GraphNodeId id : ids) {
        const auto v = graph->vertexFromNodeId(id);
        if (!v) {
            return std::nullopt;
        }
        vertices.push_back(*v);
    }
    return vertices;
}

void DocumentGraphHandler::processReplacedNodes(const std::vector<vngraph::Vertex> &vertices,
                                                std::vector<NodePointer> &&nodes)
{
    auto copy = copyGraph(*graph);
    if (!replaceVertexNodes(*copy, vertices, std::move(nodes))) {
        refuseCommand();
        return;
    }
    processCommand(std::move(copy));
}

void DocumentGraphHandler::onAddGraphNode(std::shared_ptr<GraphNode> node)
{
    if (!node) {
        refuseCommand();
        return;
    }
    auto copy = copyGraph(*graph);
    node->setProcessingState(State::CreateWorkStep);
    node->setArticleAttributes(std::make_shared<const ArticleAttributes>());
    copy->addVertex(std::move(node));
    processCommand(std::move(copy));
}

void DocumentGraphHandler::onDeleteGraphNodes(vnstd::vector<GraphNodeId> nodeIds)
{
    if (nodeIds.empty() || !resolve(nodeIds)) {
        refuseCommand();
        return;
    }
    DocumentGraph working(*graph);
    std::optional<DocumentGraph> result = deriveGraphWithoutNodes(working, std::move(nodeIds));
    if (!result) {
        refuseCommand();
        return;
    }
    processCommand(std::make_shared<const DocumentGraph>(std::move(*result)));
}

void DocumentGraphHandler::onDeleteReducibleComponent(GraphNodeId nodeId)
{
    std::optional<DocumentGraph> result;
    if (graph->vertexFromNodeId(nodeId)) {
        result = deriveGraphWithoutReducibleComponent(*graph, nodeId);
    }
    if (!result) {
        refuseCommand();
        return;
    }
    processCommand(std::make_shared<const DocumentGraph>(std::move(*result)));
}

void DocumentGraphHandler::onChangeInitialGraphNodeAttributes(GraphNodeId nodeId, InitialGraphNodeAttributes attributes)
{
    const auto v = graph->vertexFromNodeId(nodeId);
    if (!v) {
        refuseCommand();
        return;
    }
    std::vector<vngraph::Vertex> changed;
    if (const auto &own = graph->node(*v).initialGraphNodeAttributes()) {
        if (*own != attributes) {
            changed.push_back(*v);
        }
    } else {
        for (const vngraph::Vertex x : vngraph::reaching(*graph, *v)) {
            const auto &initial = graph->node(x).initialGraphNodeAttributes();
            if (initial && *initial != attributes) {
                changed.push_back(x);
            }
        }
    }
    std::vector<NodePointer> nodes;
    for (const vngraph::Vertex x : changed) {
        auto n = GraphNode::createDerived(graph->node(x));
        capState(*n, stateAfterInitialAttributesChange(*n->initialGraphNodeAttributes(), attributes));
        n->setInitialGraphNodeAttributes(attributes);
        nodes.push_back(std::move(n));
    }
    processReplacedNodes(changed, std::move(nodes));
}

void DocumentGraphHandler::onChangeArticleAttributes(GraphNodeId nodeId,
                                                     std::shared_ptr<const ArticleAttributes> attributes)
{
    const auto v = graph->vertexFromNodeId(nodeId);
    if (!v) {
        refuseCommand();
        return;
    }
    const Article article = graph->article(*v);
    static const ArticleAttributes none;
    const State s = stateAfterArticleAttributesChange(graph->node(article.back()).articleAttributes().get(),
                                                      attributes ? *attributes : none);
    std::vector<NodePointer> nodes;
    for (const vngraph::Vertex x : article) {
        auto n = GraphNode::createDerived(graph->node(x));
        n->setArticleAttributes(attributes);
        // Lowered, not raised: a node still to be computed is not marked done.
        capState(*n, s);
        nodes.push_back(std::move(n));
    }
    processReplacedNodes(article, std::move(nodes));
}

void DocumentGraphHandler::onChangeImportGraphNodeAttributes(
    vnstd::vector<std::pair<GraphNodeId, ImportGraphNodeAttributes>> attributes)
{
    const auto vertices = resolve(idsOf(attributes));
    if (!vertices || std::any_of(vertices->begin(), vertices->end(),
                                 [this](vngraph::Vertex v) { return !graph->node(v).isImport(); })) {
        refuseCommand();
        return;
    }
    std::vector<vngraph::Vertex> changed;
    std::vector<NodePointer> nodes;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const vngraph::Vertex v = (*vertices)[i];
        const GraphNode &n = graph->node(v);
        const std::int32_t before = n.importGraphNodeAttributes()->multiplicity;
        const std::int32_t after = attributes[i].second.multiplicity;
        auto d = GraphNode::createDerived(n);
        capState(*d, std::min(stateAfterImportChangeOfCutting(n.workStepType(), before, after),
                              stateAfterImportChange(*n.importGraphNodeAttributes(), attributes[i].second)));
        d->setImportGraphNodeAttributes(attributes[i].second);
        changed.push_back(v);
        nodes.push_back(std::move(d));
        for (const vngraph::Vertex u : vngraph::reaching(*graph, v)) {
            const GraphNode &un = graph->node(u);
            const State s = stateAfterImportChangeOfCutting(un.workStepType(), before, after);
            if (un.processingState() > s) {
                auto ud = GraphNode::createDerived(un);
                capState(*ud, s);
                changed.push_back(u);
                nodes.push_back(std::move(ud));
            }
        }
    }
    processReplacedNodes(changed, std::move(nodes));
}

void DocumentGraphHandler::onChangeUserData(vnstd::vector<std::pair<GraphNodeId, UserData>> userData)
{
    const auto vertices = resolve(idsOf(userData));
    if (!vertices) {
        refuseCommand();
        return;
    }
    std::vector<NodePointer> nodes;
    for (std::size_t i = 0; i < userData.size(); ++i) {
        const vngraph::Vertex v = (*vertices)[i];
        const GraphNode &old = graph->node(v);
        auto n = GraphNode::createDerived(old);
        n->setUserData(userData[i].second);
        const QString key = graphKey(graph) + QLatin1Char('_') + QString::number(v);
        const QVariant value = runScriptModule(ScriptHook::computeNodeProcessingState,
                                               {key, toUserDataVariant(old.userData()),
                                                toUserDataVariant(userData[i].second)});
        State limit = State::CreateWorkStep;
        try {
            limit = loadProcessingState(value);
        } catch (...) {
            // No value, or a name of no state: everything is redone.
        }
        capState(*n, limit);
        nodes.push_back(std::move(n));
    }
    processReplacedNodes(*vertices, std::move(nodes));
}

void DocumentGraphHandler::onChangeWorkStepSpecificData(
    vnstd::vector<std::pair<GraphNodeId, WorkStepSpecificData>> data)
{
    const auto vertices = resolve(idsOf(data));
    if (!vertices) {
        refuseCommand();
        return;
    }
    std::vector<NodePointer> nodes;
    bool sheetFilters = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const GraphNode &old = graph->node((*vertices)[i]);
        auto n = GraphNode::createDerived(old);
        const auto &next = data[i].second;
        // Only data of the node's own type applies.
        if (next.index() == static_cast<std::size_t>(old.workStepType()) + 1) {
            capState(*n, graphNodeProcessingState(old.workStepSpecificData(), next));
            n->setWorkStepSpecificData(next);
            sheetFilters = sheetFilters || old.workStepType() == WorkStepType::sheet;
        }
        nodes.push_back(std::move(n));
    }
    if (!sheetFilters) {
        processReplacedNodes(*vertices, std::move(nodes));
        return;
    }
    // The sheets a part may be cut from are its user data's: a filter given at its sheet
    // goes there at once, by the migration that reading a document applies to it, so that
    // it takes effect now and the document reads back as it was saved.
    auto copy = copyGraph(*graph);
    if (!replaceVertexNodes(*copy, *vertices, std::move(nodes))) {
        refuseCommand();
        return;
    }
    graph = std::move(copy);
    Q_EMIT documentGraphChangedInternally(graph);
    if (GraphPointer migrated = migrateSheetFilterSheetIds(*this, graph)) {
        graph = std::move(migrated);
    }
    processCommand(graph);
}

// ---- arc edits

void DocumentGraphHandler::onAddArc(GraphNodeId source, GraphNodeId target)
{
    if (source == target) {
        refuseCommand();
        return;
    }
    onAddAndDeleteArcs({{source, target}}, {});
}

void DocumentGraphHandler::onAddArcs(vnstd::vector<std::pair<GraphNodeId, GraphNodeId>> arcs)
{
    onAddAndDeleteArcs(std::move(arcs), {});
}

void DocumentGraphHandler::onDeleteArc(GraphNodeId source, GraphNodeId target)
{
    onAddAndDeleteArcs({}, {{source, target}});
}

void DocumentGraphHandler::onDeleteArcs(vnstd::vector<std::pair<GraphNodeId, GraphNodeId>> arcs)
{
    onAddAndDeleteArcs({}, std::move(arcs));
}

void DocumentGraphHandler::onAddAndDeleteArcs(vnstd::vector<std::pair<GraphNodeId, GraphNodeId>> toAdd,
                                              vnstd::vector<std::pair<GraphNodeId, GraphNodeId>> toDelete)
{
    using Pair = std::pair<vngraph::Vertex, vngraph::Vertex>;
    auto copy = copyGraph(*graph);
    const auto find = [](const DocumentGraph &g, const std::pair<GraphNodeId, GraphNodeId> &p) -> std::optional<Pair> {
        const auto s = g.vertexFromNodeId(p.first);
        const auto t = g.vertexFromNodeId(p.second);
        if (!s || !t) {
            return std::nullopt;
        }
        return Pair{*s, *t};
    };
    for (const auto &p : toAdd) {
        const auto found = find(*copy, p);
        if (!found || !consumesNewArcs(copy->node(found->second).workStepType())) {
            refuseCommand();
            return;
        }
    }
    std::vector<Pair> deletions;
    for (const auto &p : toDelete) {
        const auto found = find(*copy, p);
        if (!found) {
            refuseCommand();
            return;
        }
        deletions.push_back(*found);
    }
    std::vector<GraphNodeRootId> detached;
    for (const auto &[s, t] : deletions) {
        detached.push_back(copy->node(s).rootId());
    }
    // Positions hold until the sheet clean-up: deletions only replace nodes.
    for (const auto &[s, t] : deletions) {
        if (!copy->findArc(s, t)) {
            refuseCommand();
            return;
        }
        copy->removeArc(s, t);
        auto n = GraphNode::createDerived(copy->node(t));
        capState(*n, State::FillFromSources);
        copy->setNode(t, std::move(n));
    }
    // Pairs are found again by root: the clean-up moves positions and derives nodes.
    std::vector<std::pair<GraphNodeRootId, GraphNodeRootId>> additions;
    for (const auto &p : toAdd) {
        const auto found = find(*graph, p);
        additions.emplace_back(graph->node(found->first).rootId(), graph->node(found->second).rootId());
    }
    copy->removeUnconnectedSheetNodes();
    if (!copy->isConsistent()) {
        refuseCommand();
        return;
    }
    std::vector<Pair> pairs;
    for (const auto &[sr, tr] : additions) {
        const auto s = copy->vertexFromRootId(sr);
        const auto t = copy->vertexFromRootId(tr);
        if (!s || !t) {
            refuseCommand();
            return;
        }
        pairs.emplace_back(*s, *t);
    }
    std::vector<vngraph::Vertex> sources;
    for (const auto &p : pairs) {
        sources.push_back(p.first);
    }
    std::sort(sources.begin(), sources.end());
    if (std::adjacent_find(sources.begin(), sources.end()) != sources.end()) {
        refuseCommand();
        return;
    }
    // By target, then by source: the order in which each target lists its new sources.
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    for (std::size_t i = 0; i < pairs.size();) {
        const vngraph::Vertex t = pairs[i].second;
        std::size_t end = i;
        while (end < pairs.size() && pairs[end].second == t) {
            ++end;
        }
        if (copy->inDegree(t) == 0 && end - i == 1) {
            const vngraph::Vertex s = pairs[i].first;
            copy->addArc(s, t);
            const auto &own = copy->node(s).articleAttributes();
            shareArticleRecord(*copy, copy->article(t),
                               std::make_shared<const ArticleAttributes>(own ? *own : ArticleAttributes{}));
        } else {
            const vngraph::Vertex first = copy->article(t).front();
            for (std::size_t k = i; k < end; ++k) {
                copy->addArc(pairs[k].first, t);
            }
            if (first != t || !copy->node(t).articleAttributes()) {
                shareArticleRecord(*copy, copy->article(t), std::make_shared<const ArticleAttributes>());
            }
        }
        auto n = GraphNode::createDerived(copy->node(t));
        capState(*n, State::FillFromSources);
        copy->setNode(t, std::move(n));
        i = end;
    }
    markDetachedParts(*copy, detached);
    if (!copy->isConsistent()) {
        refuseCommand();
        return;
    }
    processCommand(std::move(copy));
}

void DocumentGraphHandler::onInjectGraphNode(GraphNodeId source, GraphNodeId target, GraphNodeId injected)
{
    // The invalid id names no node; the command is refused like any unknown id.
    const auto found = injected == invalidNodeId ? std::nullopt : resolve({source, target, injected});
    if (!found) {
        refuseCommand();
        return;
    }
    const auto [s, t, i] = std::tuple((*found)[0], (*found)[1], (*found)[2]);
    const WorkStepType targetType = graph->node(t).workStepType();
    if (targetType == WorkStepType::sheet || targetType == WorkStepType::userDefinedBase
        || targetType == WorkStepType::tube || !graph->findArc(s, t) || graph->inDegree(i) != 0
        || graph->outDegree(i) != 0 || graph->node(i).workStepType() != WorkStepType::userDefined) {
        refuseCommand();
        return;
    }
    auto copy = copyGraph(*graph);
    const bool takeFromSource = copy->outDegree(s) == 1 && !copy->isSemimanufacturedVertex(s);
    const bool takeFromTarget = copy->inDegree(t) == 1 && !copy->isArticleBoundaryVertex(t);
    ArcData data = *copy->arcData(s, t);
    copy->removeArc(s, t);
    copy->addArc(s, i);
    copy->addArc(i, t, std::move(data));
    auto n = GraphNode::createDerived(copy->node(i));
    capState(*n, State::FillFromSources);
    n->setArticleAttributes(takeFromSource   ? copy->node(s).articleAttributes()
                            : takeFromTarget ? copy->node(t).articleAttributes()
                                             : std::make_shared<const ArticleAttributes>());
    copy->setNode(i, std::move(n));
    processCommand(std::move(copy));
}

// ---- process, work-step and command changes

void DocumentGraphHandler::onChangeProcessId(vnstd::vector<std::pair<GraphNodeId, ProcessData>> data)
{
    struct Change
    {
        ProcessType type{};
        GraphNodeAttributes forced;
    };
    std::vector<Change> changes;
    bool failed = false;
    for (const auto &[id, process] : data) {
        const QVariant value = runScriptModule(ScriptHook::lookUpProcessType, {process.processId});
        if (!value.isValid() || value.isNull()) {
            SPDLOG_ERROR("onChangeProcessId(): No process type found for id \"{}\"", process.processId);
            failed = true;
            continue;
        }
        ProcessType type{};
        try {
            type = loadProcessType(value);
        } catch (...) {
            // A name of no type reads as undefined.
        }
        changes.push_back({type, process.forced ? GraphNodeAttributes{type, process.processId} : GraphNodeAttributes{}});
    }
    const auto vertices = resolve(idsOf(data));
    if (failed || !vertices) {
        refuseCommand();
        return;
    }
    std::vector<NodePointer> nodes;
    for (std::size_t i = 0; i < data.size(); ++i) {
        auto n = GraphNode::createDerived(graph->node((*vertices)[i]));
        n->setProcessType(changes[i].type);
        n->setProcessId(data[i].second.processId);
        capState(*n, stateAfterProcessChange(n->graphNodeAttributes(), changes[i].forced));
        n->setGraphNodeAttributes(changes[i].forced);
        nodes.push_back(std::move(n));
    }
    processReplacedNodes(*vertices, std::move(nodes));
}

void DocumentGraphHandler::onChangeGraphNodeAttributes(
    vnstd::vector<std::pair<GraphNodeId, GraphNodeAttributes>> attributes)
{
    const auto vertices = resolve(idsOf(attributes));
    if (!vertices) {
        refuseCommand();
        return;
    }
    std::vector<NodePointer> nodes;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        auto n = GraphNode::createDerived(graph->node((*vertices)[i]));
        capState(*n, stateAfterProcessChange(n->graphNodeAttributes(), attributes[i].second));
        n->setGraphNodeAttributes(attributes[i].second);
        nodes.push_back(std::move(n));
    }
    processReplacedNodes(*vertices, std::move(nodes));
}

void DocumentGraphHandler::onSetWorkStep(GraphNodeId nodeId, cam::WorkStep workStep)
{
    const auto v = graph->vertexFromNodeId(nodeId);
    if (!v) {
        SPDLOG_ERROR("onSetWorkStep(): No vertex holds the node with id {}", nodeId.value());
        refuseCommand();
        return;
    }
    auto n = GraphNode::createDerived(graph->node(*v));
    n->setWorkStep(std::move(workStep));
    runEnded = false;
    replaceNode(*v, std::move(n));
}

void DocumentGraphHandler::onSetCommands(
    vnstd::vector<std::pair<GraphNodeId, vnstd::vector<cam::Command>>> commands)
{
    const auto vertices = resolve(idsOf(commands));
    if (!vertices) {
        refuseCommand();
        return;
    }
    std::vector<NodePointer> nodes;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        auto n = GraphNode::createDerived(graph->node((*vertices)[i]));
        if (n->workStepType() == WorkStepType::transform) {
            n->workStep().data = cam::WorkStepDataContent<WorkStepType::transform>{{commands[i].second.begin(), commands[i].second.end()}};
            capState(*n, State::FillFromSources);
        } else {
            SPDLOG_ERROR("DocumentGraphHandler::onSetCommands(): Expecting node of WorkStepType transform");
        }
        nodes.push_back(std::move(n));
    }
    processReplacedNodes(*vertices, std::move(nodes));
}

// ---- imports

namespace {

// True as soon as one contour has more segments than an extrusion takes.
bool anyContourHasManyVertices(const cam::TwoDimRepresentation &representation)
{
    return std::any_of(representation.innerOuterPolygons.begin(), representation.innerOuterPolygons.end(),
                       [](const auto &contour) { return cam::hasManyVertices(contour); });
}

bool hasContour(const std::shared_ptr<const cam::TwoDimRepresentation> &representation)
{
    return representation && !representation->innerOuterPolygons.empty();
}

// A new import node of multiplicity 1 with an article record of its own.
std::shared_ptr<GraphNode> createImportNode(cam::WorkStep workStep)
{
    auto node = GraphNode::create();
    node->setWorkStep(std::move(workStep));
    node->setImportGraphNodeAttributes(ImportGraphNodeAttributes{1});
    node->setArticleAttributes(std::make_shared<const ArticleAttributes>());
    node->setProcessingState(State::CreateWorkStep);
    return node;
}

cam::WorkStep flatPartStep(std::shared_ptr<const cam::TwoDimRepresentation> representation,
                           std::shared_ptr<const vngeo::d3::Assembly> assembly, double thickness)
{
    cam::WorkStep step;
    step.twoDimInput = cam::WorkStep::TwoDimInput{std::move(representation), thickness};
    step.assembly = std::move(assembly);
    return step;
}

// The first contour swept by the thickness; null (logged) when the kit cannot make it.
std::shared_ptr<vngeo::d3::Assembly> extrudedContour(const cam::TwoDimRepresentation &representation,
                                                     const std::string &name, double thickness, const char *function)
{
    try {
        return vngeo::d3::assemblyFromIop(representation.innerOuterPolygons.front(), name, thickness);
    } catch (const VNexception &error) {
        SPDLOG_ERROR("{}(): The contour cannot be extruded: {}", function, error.what());
        return nullptr;
    }
}

// Whether an arc out of v carries occurrences of v's part inside its target.
bool placedInAssemblies(const DocumentGraph &g, vngraph::Vertex v)
{
    const auto out = g.outArcs(v);
    return std::any_of(out.begin(), out.end(), [&g](const auto &a) { return !g[a].individualSources.empty(); });
}

// The sub-assemblies whose B-rep is not one shell, where they have siblings.
void purgeInvalidSiblingAssemblies(vngeo::d3::Assembly &assembly)
{
    assembly.removeSubAssembliesIf([](const vngeo::d3::Assembly &sub) {
        const auto parent = sub.parent();
        return sub.brep() && sub.brep()->regionShells(0).size() != 1 && parent && parent->subAssemblyCount() > 1;
    });
}

} // namespace

void DocumentGraphHandler::applyProjectName(DocumentGraph &g, const std::string &name)
{
    const QVariant value = runScriptModule(ScriptHook::setProjectNameIfEmpty, {QString::fromStdString(name)});
    // Without a value the graph keeps the user data it has; a value that is no map would
    // empty it, losing what the user stored there.
    if (value.userType() == QMetaType::QVariantMap) {
        g.graphData().setUserData(toUserData(value));
    } else if (value.isValid() && !value.isNull()) {
        SPDLOG_ERROR("applyProjectName(): setProjectNameIfEmpty gave no user data map; the graph keeps its own");
    }
}

void DocumentGraphHandler::onAddAssembly(std::shared_ptr<vngeo::d3::Assembly> assembly, QString id)
{
    if (!assembly) {
        refuseCommand();
        return;
    }
    // The command for this very object is still finalizing and reports for it.
    if (std::any_of(finalizeSteps.begin(), finalizeSteps.end(),
                    [&assembly](const auto &record) { return record->assembly == assembly; })) {
        return;
    }
    initiateFinalizing(std::move(assembly),
                       [this, id](std::shared_ptr<const vngeo::d3::Assembly> finalized) {
                           addAssemblyNode(std::move(finalized), id, std::nullopt);
                       });
}

void DocumentGraphHandler::onAddConstAssembly(std::shared_ptr<const vngeo::d3::Assembly> assembly)
{
    if (!assembly) {
        refuseCommand();
        return;
    }
    addAssemblyNode(std::move(assembly), QString(), std::nullopt);
}

void DocumentGraphHandler::onAddConstAssemblyWithProcess(std::shared_ptr<const vngeo::d3::Assembly> assembly,
                                                         ProcessType processType, QString id)
{
    if (!assembly) {
        refuseCommand();
        return;
    }
    addAssemblyNode(std::move(assembly), QString(), GraphNodeAttributes{processType, std::move(id)});
}

void DocumentGraphHandler::addAssemblyNode(std::shared_ptr<const vngeo::d3::Assembly> assembly, const QString &id,
                                           const std::optional<GraphNodeAttributes> &process)
{
    auto copy = copyGraph(*graph);
    applyProjectName(*copy, assembly->name());
    cam::WorkStep step;
    step.inputAssembly = std::move(assembly);
    auto node = createImportNode(std::move(step));
    if (process) {
        node->setGraphNodeAttributes(*process);
        node->setProcessType(process->processType);
        node->setProcessId(process->processId);
    }
    const GraphNodeRootId root = node->rootId();
    copy->addVertex(std::move(node));
    processCommand(std::move(copy));
    Q_EMIT addResult(id, {root});
}

void DocumentGraphHandler::onAddTwoDimRep(std::shared_ptr<const cam::TwoDimRepresentation> representation,
                                          double thickness, QString name, QString id)
{
    // The extrusion needs a contour; a representation without one is refused.
    if (!hasContour(representation)) {
        SPDLOG_ERROR("onAddTwoDimRep(): The representation holds no contour");
        refuseCommand();
        return;
    }
    if (anyContourHasManyVertices(*representation)) {
        addTwoDimRepNode(std::move(representation), id, nullptr, thickness);
        return;
    }
    auto extruded = extrudedContour(*representation, name.toStdString(), thickness, "onAddTwoDimRep");
    if (!extruded) {
        refuseCommand();
        return;
    }
    initiateFinalizing(std::move(extruded), [this, representation, thickness,
                                             id](std::shared_ptr<const vngeo::d3::Assembly> finalized) {
        addTwoDimRepNode(representation, id, std::move(finalized), thickness);
    });
}

void DocumentGraphHandler::addTwoDimRepNode(std::shared_ptr<const cam::TwoDimRepresentation> representation,
                                            const QString &id, std::shared_ptr<const vngeo::d3::Assembly> assembly,
                                            double thickness)
{
    auto copy = copyGraph(*graph);
    if (copy->vertexCount() == 0) {
        applyProjectName(*copy, assembly ? assembly->name() : std::string());
    }
    auto node = createImportNode(flatPartStep(std::move(representation), std::move(assembly), thickness));
    const GraphNodeRootId root = node->rootId();
    copy->addVertex(std::move(node));
    processCommand(std::move(copy));
    Q_EMIT addResult(id, {root});
}

void DocumentGraphHandler::onChangeThickness(GraphNodeId nodeId, double thickness)
{
    const auto v = graph->vertexFromNodeId(nodeId);
    if (!v || !(thickness > 0) || graph->node(*v).workStepType() != WorkStepType::sheetCutting) {
        refuseCommand();
        return;
    }
    const NodePointer node = (*graph)[*v];
    const cam::WorkStep &step = node->workStep();
    std::shared_ptr<const cam::TwoDimRepresentation> representation;
    if (step.twoDimInput) {
        representation = step.twoDimInput->twoDimRep;
    } else {
        representation = step.twoDimRep;
    }
    if (!hasContour(representation)) {
        refuseCommand();
        return;
    }
    const auto &sheetThickness = cam::services().sheetThickness;
    if (sheetThickness && sheetThickness(step) == thickness) {
        Q_EMIT finished(true);
        return;
    }
    if (anyContourHasManyVertices(*representation)) {
        applyThicknessChange(std::move(representation), node, nullptr, thickness);
        return;
    }
    auto extruded = extrudedContour(*representation, step.assembly ? step.assembly->name() : std::string(), thickness,
                                    "onChangeThickness");
    if (!extruded) {
        refuseCommand();
        return;
    }
    initiateFinalizing(std::move(extruded), [this, representation, node,
                                             thickness](std::shared_ptr<const vngeo::d3::Assembly> finalized) {
        applyThicknessChange(representation, node, std::move(finalized), thickness);
    });
}

void DocumentGraphHandler::applyThicknessChange(std::shared_ptr<const cam::TwoDimRepresentation> representation,
                                                const NodePointer &node,
                                                std::shared_ptr<const vngeo::d3::Assembly> assembly, double thickness)
{
    const auto v = graph->vertexFromNodeId(node->nodeId());
    if (!v) {
        refuseCommand();
        return;
    }
    // A part placed in assemblies downstream (its arcs carry the occurrences) takes its new
    // solid there as well: it becomes the part's input assembly, and the occurrences in the
    // targets' input assemblies are replaced by copies of it, so that the arcs' occurrences
    // are the part's again. Without a solid (a contour too fine to extrude) the occurrences
    // could only be cut out, which would lose the part from its assemblies.
    const bool placed = placedInAssemblies(*graph, *v);
    if (placed && !assembly) {
        SPDLOG_ERROR("applyThicknessChange(): The part is placed in an assembly and its contour cannot be extruded");
        refuseCommand();
        return;
    }
    const std::shared_ptr<const vngeo::d3::Assembly> former = node->workStep().inputAssembly;
    cam::WorkStep step = flatPartStep(std::move(representation), assembly, thickness);
    if (placed) {
        step.inputAssembly = assembly;
    }
    auto derived = GraphNode::createDerived(*node);
    derived->setProcessingState(State::CreateWorkStep);
    derived->setWorkStep(std::move(step));
    auto copy = copyGraph(*graph);
    copy->setNode(*v, std::move(derived));
    if (placed && former) {
        for (const vngraph::Vertex w : copy->targets(*v)) {
            copy->replaceAssembly(w, former, assembly);
        }
    }
    processCommand(std::move(copy));
}

// ---- finalizing

void DocumentGraphHandler::initiateFinalizing(std::shared_ptr<vngeo::d3::Assembly> assembly,
                                              FinalizedFunction onFinalized)
{
    std::vector<std::shared_ptr<vngeo::d3::PreBrep>> preBreps = vngeo::d3::collectPreBreps(*assembly);
    // Shared PreBreps are finalized once; the largest start first.
    std::sort(preBreps.begin(), preBreps.end());
    preBreps.erase(std::unique(preBreps.begin(), preBreps.end()), preBreps.end());
    std::stable_sort(preBreps.begin(), preBreps.end(),
                     [](const auto &a, const auto &b) { return a->faceCount() > b->faceCount(); });
    if (preBreps.empty()) {
        onFinalized(std::move(assembly));
        return;
    }
    auto record = std::make_unique<FinalizeStep>();
    record->onFinalized = std::move(onFinalized);
    record->assembly = assembly;
    record->launch = launches++;
    // PreBreps finished where the assembly was read (its reading task) take no step here.
    for (const auto &p : preBreps) {
        if (p->state() == vngeo::d3::PreBrep::finishedState) {
            record->preBreps.push_back({p, 0, true});
        }
    }
    std::erase_if(preBreps, [](const auto &p) { return p->state() == vngeo::d3::PreBrep::finishedState; });
    record->pendingKitBreps = preBreps.size();
    const std::uint64_t launch = record->launch;
    finalizeSteps.push_back(std::move(record));
    if (preBreps.empty()) {
        // From the event loop, as a finalizing's last step comes: the commands queued behind
        // this one take their launches first, whatever the reading finished.
        QMetaObject::invokeMethod(
            this,
            [this, launch, assembly] {
                deliverInLaunchOrder(launch, [this, assembly] { completeFinalizing(assembly); });
            },
            Qt::QueuedConnection);
        return;
    }
    Q_EMIT backgroundThreadChange(static_cast<int>(preBreps.size()));
    for (const auto &p : preBreps) {
        startFinalizeStep(assembly, p, 0, 0);
    }
}

void DocumentGraphHandler::startFinalizeStep(const std::shared_ptr<vngeo::d3::Assembly> &assembly,
                                             const std::shared_ptr<vngeo::d3::PreBrep> &preBrep, std::int32_t step,
                                             int face)
{
    // A solid's preparation and collection walk all its edges and faces: idle workers of
    // the pool help with them, so that the largest solid does not hold one thread alone.
    brepkit::ParallelFor parallel;
    if (useThreads) {
        parallel = poolParallelFor();
    }
    // Touches only its PreBrep; a failure leaves it without B-rep, which completion reports.
    auto task = [assembly, preBrep, step, face, parallel]() {
        try {
            switch (step) {
            case 0:
                preBrep->buildKitBrep(parallel);
                break;
            case 1:
                preBrep->runTessellationTask(face);
                break;
            default:
                preBrep->finalize(parallel);
                break;
            }
        } catch (const std::exception &error) {
            SPDLOG_ERROR("startFinalizeStep(): Step {} failed: {}", step, error.what());
        } catch (const VNexception &error) {
            SPDLOG_ERROR("startFinalizeStep(): Step {} failed: {}", step, error.what());
        }
        return FinalizeStepResult{assembly, preBrep, step};
    };
    if (useThreads) {
        vnqtbase::detail::dispatchTask(std::move(task), this, &DocumentGraphHandler::onDoneFinalizeStep);
    } else {
        vnqtbase::detail::dispatchReady(task(), this, &DocumentGraphHandler::onDoneFinalizeStep);
    }
}

void DocumentGraphHandler::onDoneFinalizeStep(const FinalizeStepResult &result)
{
    Q_EMIT backgroundThreadChange(-1);
    const auto found = std::find_if(finalizeSteps.begin(), finalizeSteps.end(),
                                    [&result](const auto &r) { return r->assembly == result.assembly; });
    if (found == finalizeSteps.end()) {
        return;
    }
    FinalizeStep &record = **found;
    const auto entry = std::find_if(record.preBreps.begin(), record.preBreps.end(),
                                    [&result](const PreBrepProgress &p) { return p.preBrep == result.preBrep; });
    switch (result.step) {
    case 0: {
        --record.pendingKitBreps;
        const int faces = result.preBrep->tessellationTaskCount();
        record.preBreps.push_back({result.preBrep, static_cast<std::uint64_t>(faces), faces == 0});
        Q_EMIT backgroundThreadChange(faces);
        for (int i = 0; i < faces; ++i) {
            startFinalizeStep(record.assembly, result.preBrep, 1, i);
        }
        break;
    }
    case 1:
        if (entry != record.preBreps.end() && --entry->remainingFaces == 0) {
            Q_EMIT backgroundThreadChange(1);
            startFinalizeStep(record.assembly, result.preBrep, 2, 0);
        }
        break;
    case 2:
        if (entry != record.preBreps.end()) {
            entry->finished = true;
        }
        break;
    default:
        break;
    }
    if (record.pendingKitBreps != 0
        || std::any_of(record.preBreps.begin(), record.preBreps.end(),
                       [](const PreBrepProgress &p) { return !p.finished; })) {
        return;
    }
    deliverInLaunchOrder(record.launch, [this, assembly = record.assembly] { completeFinalizing(assembly); });
}

void DocumentGraphHandler::completeFinalizing(const std::shared_ptr<vngeo::d3::Assembly> &assembly)
{
    const auto found = std::find_if(finalizeSteps.begin(), finalizeSteps.end(),
                                    [&assembly](const auto &r) { return r->assembly == assembly; });
    if (found == finalizeSteps.end()) {
        return;
    }
    FinalizeStep &record = **found;
    for (const PreBrepProgress &p : record.preBreps) {
        if (p.preBrep->brep()) {
            continue;
        }
        for (const auto &holder : vngeo::d3::recursiveSubAssemblies(assembly)) {
            if (holder->preBrep() == p.preBrep) {
                std::string reason = p.preBrep->messages();
                while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back()))) {
                    reason.pop_back();
                }
                SPDLOG_WARN("onDoneFinalizeStep(): Part \"{}\" could not be converted and is left out: {}",
                            vngeo::d3::nearestName(*holder), reason.empty() ? std::string("the translator gave no reason") : reason);
            }
        }
    }
    assembly->removeEmptySubAssemblies(nullptr);
    purgeInvalidSiblingAssemblies(*assembly);
    const FinalizedFunction onFinalized = std::move(record.onFinalized);
    onFinalized(assembly);
    // The continuation may have started further finalizing: the record is found again.
    std::erase_if(finalizeSteps, [&assembly](const auto &r) { return r->assembly == assembly; });
    // A run that ended while the record was pending reports now.
    if (finalizeSteps.empty() && runningNodes.empty() && !runEnded && graph->allNodesFinished()) {
        runEnded = true;
        Q_EMIT finished(true);
    }
}

void DocumentGraphHandler::deliverInLaunchOrder(std::uint64_t launch, std::function<void()> delivery)
{
    // Tasks end in any order on the pool; their results change the graph in the order in
    // which they were launched, as they do without threads. So the graph (the order of its
    // vertices above all) is the same on any number of threads.
    heldDeliveries.emplace(launch, std::move(delivery));
    if (delivering) {
        return; // the loop below, further up the stack, goes on with it
    }
    delivering = true;
    while (!heldDeliveries.empty() && heldDeliveries.begin()->first == nextDelivery) {
        const std::function<void()> next = std::move(heldDeliveries.begin()->second);
        heldDeliveries.erase(heldDeliveries.begin());
        ++nextDelivery;
        try {
            next();
        } catch (...) {
            delivering = false;
            throw;
        }
    }
    delivering = false;
}

// ---- added documents

namespace {
// The root ids of the vertices without targets.
std::vector<GraphNodeRootId> productRoots(const DocumentGraph &g)
{
    std::vector<GraphNodeRootId> roots;
    for (const vngraph::Vertex v : g.vertices()) {
        if (g.outDegree(v) == 0) {
            roots.push_back(g.node(v).rootId());
        }
    }
    return roots;
}
} // namespace

void DocumentGraphHandler::onAddDocumentGraph(std::shared_ptr<const DocumentGraph> documentGraph, QString id)
{
    if (!documentGraph) {
        refuseCommand();
        return;
    }
    const GraphPointer before = graph;
    const std::vector<GraphNodeRootId> known = productRoots(*graph);
    if (graph->vertexCount() == 0) {
        graph = std::move(documentGraph);
    } else {
        auto copy = copyGraph(*graph);
        const std::size_t offset = copy->vertexCount();
        for (const vngraph::Vertex v : documentGraph->vertices()) {
            copy->addVertex((*documentGraph)[v]);
        }
        for (const auto &a : documentGraph->arcs()) {
            const auto [arc, added] = copy->addArc(DocumentGraph::source(a) + offset,
                                                   DocumentGraph::target(a) + offset, (*documentGraph)[a]);
            if (!added) {
                (*copy)[arc] = (*documentGraph)[a];
            }
        }
        copy->graphData().setUserData(
            runMergeUserDataHook(graph->graphData().userData(), documentGraph->graphData().userData()));
        copy->graphData().setStructureVersion(
            std::min(graph->graphData().structureVersion(), documentGraph->graphData().structureVersion()));
        graph = std::move(copy);
    }
    Q_EMIT documentGraphChangedInternally(graph);
    using Step = std::function<GraphPointer(const GraphPointer &)>;
    const Step steps[] = {
        updateWorkStepDataTypes,
        [this](const GraphPointer &g) { return updateUserData(*this, g); },
        [this](const GraphPointer &g) { return migrateSheetFilterSheetIds(*this, g); },
        updateMissingSheetContents,
        updateTwoDimRepOrientations,
        [this](const GraphPointer &g) { return updateDeducedData(*this, g); },
        updateInconsistentProcessTypes,
        updateUnmarkedImportNodes,
        updateIncompleteSheetNodes,
    };
    for (const Step &step : steps) {
        if (GraphPointer next = step(graph)) {
            graph = std::move(next);
            Q_EMIT documentGraphChangedInternally(graph);
        }
    }
    // An inconsistent result would be processed unchecked: refused, the graph as it was.
    if (!graph->isConsistent()) {
        SPDLOG_ERROR("onAddDocumentGraph(): The added graph is not consistent and is not added");
        graph = before;
        Q_EMIT documentGraphChangedInternally(graph);
        refuseCommand();
        return;
    }
    processCommand(graph);
    std::vector<GraphNodeRootId> added;
    for (const GraphNodeRootId r : productRoots(*graph)) {
        if (std::find(known.begin(), known.end(), r) == known.end()) {
            added.push_back(r);
        }
    }
    Q_EMIT addResult(id, {added.begin(), added.end()});
}

} // namespace zorv::backend
