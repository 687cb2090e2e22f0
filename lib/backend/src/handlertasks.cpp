#include "handlertasks.hpp"

#include "handlerhooks.hpp"
#include "scripting/processhelper.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vnstd/vndigraph.hpp"
#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/processtree.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace zorv::backend {

namespace {

using cam::WorkStepType;
using State = GraphNodeProcessingState;

// The frame of every task: the node at launch and a derived node to fill in.
HandlerResult derivedResult(const DocumentGraph &g, vngraph::Vertex v)
{
    HandlerResult r;
    r.node = g[v];
    r.newNode = GraphNode::createDerived(*r.node);
    return r;
}

// Moves the new node to `next` with `level` as the result of the processed state.
void settle(GraphNode &node, State processed, State next, std::int32_t level)
{
    node.setProcessingStateField(next);
    node.stateValue(processed) = level;
}

// One entry per in-arc of v: the source's work step and the occurrences the arc carries.
// Sources with a failed state are left out when skipFailed.
std::vector<cam::WorkStepSource> sourceInputs(const DocumentGraph &g, vngraph::Vertex v, bool skipFailed,
                                              std::vector<vngraph::Vertex> *taken = nullptr)
{
    std::vector<cam::WorkStepSource> inputs;
    for (const auto &[source, arc] : g.inArcList(v)) {
        const GraphNode &n = g.node(source);
        if (skipFailed && n.maxStateValue() == 2) {
            continue;
        }
        cam::WorkStepSource input{n.workStep(), {}};
        for (const cam::IndividualSource &occurrence : g[arc].individualSources) {
            input.assemblies.push_back(occurrence.assembly);
        }
        inputs.push_back(std::move(input));
        if (taken) {
            taken->push_back(source);
        }
    }
    return inputs;
}

// The reply state of a step that failed without saying why: the undefined error of the
// vertex's type (code 0 of every type).
cam::ReplyStateIndicatorMap failureIndicators(WorkStepType type)
{
    return cam::singleIndicator(type, 0);
}

std::string_view typeName(WorkStepType type)
{
    return vnenumNames(type)[static_cast<std::size_t>(type)];
}

// What tells a sheet apart from the other sheets of its parts, which the same vertex number
// names in the graphs before and after a change: its material and thickness, "sheet of
// \"global-1.4301\", 1.5 mm, for " (or nothing where the sheet has not recorded them).
std::string sheetNamed(const GraphNode &sheet)
{
    const QString material = sheet.deducedData().value(QStringLiteral("sheetMaterial")).toString();
    // The line that names the sheet often tells of a failure: a thickness that cannot be had
    // leaves it out, and the line goes on.
    std::optional<double> thickness;
    try {
        thickness = cam::services().sheetThickness(sheet.workStep());
    } catch (...) {
    }
    if (material.isEmpty() && !thickness) {
        return {};
    }
    std::string named = "sheet of ";
    if (!material.isEmpty()) {
        named += fmt::format("\"{}\", ", material.toStdString());
    }
    if (thickness) {
        named += fmt::format("{:g} mm, ", std::round(*thickness * 1000) / 1000);
    }
    return named + "for ";
}

// The parts that a vertex's step is for, as the log names them: those cut from it for a
// sheet or a tube, else its own part; " (part \"A\")", " (parts \"A\", \"B\")", for a
// sheet with its material and thickness (" (sheet of \"global-1.0038\", 2 mm, for part
// \"A\")"), or nothing.
std::string partsNamed(const DocumentGraph &g, vngraph::Vertex v)
{
    const WorkStepType type = g.node(v).workStepType();
    std::vector<std::string> names;
    if (type == WorkStepType::sheet || type == WorkStepType::tube) {
        for (const vngraph::Vertex t : g.targets(v)) {
            names.push_back(fmt::format("\"{}\"", g.partName(t)));
        }
    } else if (std::string name = g.partName(v); !name.empty()) {
        names.push_back(fmt::format("\"{}\"", name));
    }
    if (names.empty()) {
        return {};
    }
    const std::string sheet = type == WorkStepType::sheet ? sheetNamed(g.node(v)) : std::string();
    return fmt::format(" ({}{} {})", sheet, names.size() == 1 ? "part" : "parts", fmt::join(names, ", "));
}

// The log line of a step that failed, with the parts it was for, so that the failed parts
// of an assembly can be told apart by name.
void logFailedStep(const DocumentGraph &g, vngraph::Vertex v, WorkStepType type, const std::string &reason)
{
    SPDLOG_ERROR("updateWorkStepTask(): The {} work step of vertex {} failed: {}{}", typeName(type), v, reason,
                 partsNamed(g, v));
}

// The reply of the step's CAM call; one that throws is a failed step like any other, with
// `kept` as its work step. A failed step has its reason in the log.
template <typename Call>
cam::WorkStepReply guardedReply(const DocumentGraph &g, vngraph::Vertex v, WorkStepType type, const cam::WorkStep &kept,
                                Call &&call)
{
    try {
        cam::WorkStepReply reply = call();
        if (reply.status == 0) {
            logFailedStep(g, v, type,
                          reply.declined.empty() ? cam::describeIndicators(reply.indicators) : reply.declined);
        }
        return reply;
    } catch (...) {
        logFailedStep(g, v, type, currentExceptionText());
        return {0, failureIndicators(type), kept};
    }
}

// A part that becomes an external part although a sheet-metal or tube step was asked of it
// is named in the log with each step's reason; steps with the same reason share it. Where
// the sheet detection failed on the solid (`detectionFailure`), that is the reason of the
// sheet steps: they found no sheet because the solid could not be read.
void logExternalPart(vngraph::Vertex v, const std::string &name,
                     const std::vector<std::pair<WorkStepType, std::string>> &declined,
                     const std::string &detectionFailure)
{
    std::vector<std::pair<std::vector<std::string>, std::string>> reasons;
    for (const auto &[type, reason] : declined) {
        if (!isFlatPartOrTubeType(type)) {
            continue;
        }
        const bool sheet = type == WorkStepType::sheetCutting || type == WorkStepType::sheetBending;
        const std::string text = sheet && !detectionFailure.empty()
                                     ? "the sheet detection failed on its solid: " + detectionFailure
                                 : reason.empty() ? std::string("no reason given")
                                                  : reason;
        const auto same = std::find_if(reasons.begin(), reasons.end(), [&](const auto &r) { return r.second == text; });
        if (same != reasons.end()) {
            same->first.emplace_back(typeName(type));
        } else {
            reasons.emplace_back(std::vector<std::string>{std::string(typeName(type))}, text);
        }
    }
    if (reasons.empty()) {
        return;
    }
    std::vector<std::string> parts;
    for (const auto &[types, text] : reasons) {
        parts.push_back(fmt::format("no {} work step: {}", fmt::join(types, " or "), text));
    }
    SPDLOG_INFO("createWorkStepTask(): Part \"{}\" (vertex {}) is an external part: {}", name, v,
                fmt::join(parts, "; "));
}

// keptOnFailure: the work step the node keeps when the update fails; null keeps its own.
HandlerResult updateWithReply(HandlerResult r, const cam::WorkStepReply &reply, const cam::WorkStep *keptOnFailure)
{
    GraphNode &n = *r.newNode;
    n.stateData(State::UpdateWorkStep) = reply.indicators;
    if (reply.status != 0) {
        settle(n, State::UpdateWorkStep, State::CreateSources, reply.status == 1 ? 0 : 1);
        n.setWorkStep(reply.workStep);
    } else {
        settle(n, State::UpdateWorkStep, State::Finished, 2);
        if (keptOnFailure) {
            n.setWorkStep(*keptOnFailure);
        }
    }
    return r;
}

HandlerResult updateSheetBendingWorkStep(vngraph::Vertex v, const DocumentGraph &g, const QVariant &value)
{
    HandlerResult r = derivedResult(g, v);
    const std::vector<DieChoiceMapEntry> dieChoices = readDieChoiceMap(value);
    // The step bends with the deductions of the chosen dies, in the order of the map.
    cam::WorkStep input = r.node->workStep();
    cam::WorkStepDataContent<WorkStepType::sheetBending> deductions;
    for (const DieChoiceMapEntry &entry : dieChoices) {
        deductions.bendDeductions.push_back(entry.bendDieChoice.baseClass);
    }
    input.data = cam::WorkStepData(std::in_place_type<decltype(deductions)>, std::move(deductions));
    WorkStepSpecificContent<WorkStepType::sheetBending> content{dieChoices};
    r.newNode->setWorkStepSpecificData(
        WorkStepSpecificData(std::in_place_index<static_cast<std::size_t>(WorkStepType::sheetBending) + 1>,
                             std::move(content)));
    // A failed update keeps the new deductions but no flat part: the flat and the deducted
    // bends of the earlier deductions are no result of these.
    cam::WorkStep unbent = input;
    unbent.twoDimRep = nullptr;
    unbent.internalDetails.deductionBendGraph = nullptr;
    const cam::WorkStepReply reply = guardedReply(g, v, WorkStepType::sheetBending, input,
                                                  [&] { return cam::services().dieChoicesForNode(input); });
    return updateWithReply(std::move(r), reply, &unbent);
}

HandlerResult updateTubeWorkStep(vngraph::Vertex v, const DocumentGraph &g, const QVariant &value)
{
    HandlerResult r = derivedResult(g, v);
    const cam::WorkStepReply reply = guardedReply(g, v, WorkStepType::tube, r.node->workStep(), [&] {
        return cam::services().tubeNodeData(*r.node, readTubeInput(value));
    });
    return updateWithReply(std::move(r), reply, nullptr);
}

HandlerResult updateSheetWorkStep(vngraph::Vertex v, const DocumentGraph &g, const QVariant &value, bool hookWarned)
{
    HandlerResult r = derivedResult(g, v);
    const std::optional<cam::SheetNestingInput> nesting = readSheetInput(value, &g);
    if (!nesting) {
        // No sheet fits: the nesting and the source states are skipped, and the reply state
        // says that the sheet has no nesting. The hook's log line says why; a hook that
        // said nothing leaves it to this one, which can only name the vertex and its parts.
        if (!hookWarned) {
            SPDLOG_WARN("updateWorkStepTask(): The sheet work step of vertex {} gets no nesting: the hook "
                        "updateWorkStep gave no nesting input for it{}",
                        v, partsNamed(g, v));
        }
        GraphNode &n = *r.newNode;
        for (State s : {State::UpdateWorkStep, State::CreateSources, State::FillFromSources}) {
            n.stateValue(s) = 1;
        }
        n.stateData(State::UpdateWorkStep) =
            cam::singleIndicator(WorkStepType::sheet, cam::indicatorCode(WorkStepType::sheet, "nestingFailed").value());
        n.setProcessingStateField(State::AfterFillFromSources);
        return r;
    }
    const cam::WorkStep input = r.node->workStep();
    const cam::WorkStepReply reply = guardedReply(
        g, v, WorkStepType::sheet, input, [&] { return cam::services().twoDimRepresentationForNode(input, *nesting); });
    return updateWithReply(std::move(r), reply, &reply.workStep);
}

} // namespace

bool isFlatPartOrTubeType(WorkStepType t)
{
    return t == WorkStepType::sheetCutting || t == WorkStepType::sheetBending || t == WorkStepType::tubeCutting;
}

bool isRawMaterial(WorkStepType t)
{
    return t == WorkStepType::sheet || t == WorkStepType::userDefinedBase || t == WorkStepType::tube;
}

bool takesSourcesAsTheyAre(WorkStepType t)
{
    return t == WorkStepType::userDefined || t == WorkStepType::packaging || t == WorkStepType::transform;
}

int workStepTypePriority(WorkStepType type)
{
    constexpr std::array<int, cam::workStepTypeCount> priorities{10, 1, 2, 0, 4, 3, 6, 9, 7, 8, 5};
    return priorities.at(static_cast<std::size_t>(type));
}

ProcessRows availableProcesses(const ProcessRows &rows)
{
    const rowapi::Table<rowapi::Type::process> table(rows);
    const std::optional<ProcessTree> tree = makeProcessTree(table);
    if (!tree) {
        SPDLOG_ERROR("availableProcesses(): Process tree invalid.");
        return {};
    }
    ProcessRows available;
    for (ProcessRow &row : processRowsByDepth(*tree)) {
        if (!isUnusableProcess(row, *tree)) {
            available.push_back(std::move(row));
        }
    }
    return available;
}

std::pair<std::vector<WorkStepType>, std::optional<cam::CreateWorkStepOptions>>
candidateWorkStepTypes(const GraphNode &node, const ProcessRows &available)
{
    std::vector<WorkStepType> types;
    const ProcessType forced = node.graphNodeAttributes().processType;
    const bool forcedAvailable =
        forced != ProcessType{} && std::any_of(available.begin(), available.end(),
                                               [forced](const ProcessRow &row) { return row.type == forced; });
    if (forcedAvailable) {
        // A forced process makes the vertex that type: the creation is told so, and skips
        // the tests by which it would choose the type by itself.
        types.push_back(workStepType(forced));
        return {types, creationOptionsFor(node, types.front())};
    }
    for (const ProcessRow &row : available) {
        const WorkStepType t = workStepType(row.type);
        if (std::find(types.begin(), types.end(), t) == types.end()) {
            types.push_back(t);
        }
    }
    std::optional<cam::CreateWorkStepOptions> options;
    if (node.initialGraphNodeAttributes()) {
        options = node.initialGraphNodeAttributes()->createWorkStepOptions;
    }
    return {types, options};
}

HandlerResult createWorkStepTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &hookValue)
{
    HandlerResult r = derivedResult(g, v);
    GraphNode &n = *r.newNode;
    settle(n, State::CreateWorkStep, State::Finished, 2);
    for (std::size_t s = 0; s < GraphNode::stateEntryCount; ++s) {
        n.stateData(static_cast<State>(s)) = {};
    }
    const ProcessRows available = availableProcesses(readPreCreateWorkStep(hookValue).processTable);
    auto [candidates, options] = candidateWorkStepTypes(*r.node, available);

    cam::WorkStep input = r.node->workStep();
    std::string detectionFailure;
    // A flat part from a drawing is made from its contour; the solid it may hold as its
    // input assembly (to stand for it in assemblies) is no model to detect a part in.
    if (!input.part && input.inputAssembly && !input.twoDimInput) {
        cam::DetectedPart detected = cam::services().partForCandidates(input.inputAssembly, candidates, g.partName(v));
        input.part = std::move(detected.part);
        detectionFailure = std::move(detected.failure);
    }
    if (candidates.empty()) {
        return r;
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](WorkStepType a, WorkStepType b) {
        return workStepTypePriority(a) < workStepTypePriority(b);
    });
    std::optional<cam::WorkStepReply> chosen;
    std::vector<std::pair<WorkStepType, std::string>> declined;
    for (const WorkStepType t : candidates) {
        cam::WorkStepReply reply;
        try {
            reply = cam::services().createWorkStep(input, t, options);
        } catch (...) {
            SPDLOG_WARN("createWorkStepTask(): Creating a work step of type {} failed: {}", typeName(t),
                        currentExceptionText());
            declined.emplace_back(t, "its creation failed (see above)");
            continue;
        }
        n.stateData(State::CreateWorkStep) =
            cam::services().mergeReplyStateIndicators(reply.indicators, n.stateData(State::CreateWorkStep));
        if (reply.status != 0) {
            chosen = std::move(reply);
            break;
        }
        declined.emplace_back(t, std::move(reply.declined));
    }
    if (!chosen) {
        return r;
    }
    if (chosen->workStep.type == WorkStepType::userDefinedBase) {
        logExternalPart(v, g.partName(v), declined, input.part ? std::string() : detectionFailure);
    }
    settle(n, State::CreateWorkStep, State::UpdateWorkStep, chosen->status == 1 ? 0 : 1);
    n.setWorkStep(chosen->workStep);

    const WorkStepType t = n.workStepType();
    const bool initialDownstream = [&] {
        for (const vngraph::Vertex x : vngraph::reachable(g, v)) {
            if (g.node(x).isInitial()) {
                return true;
            }
        }
        return false;
    }();
    const auto &assembly = n.workStep().inputAssembly;
    if (!n.isInitial() && !initialDownstream && !takesSourcesAsTheyAre(t)
        && (!assembly || assembly->containsBrep(nullptr) == 1)) {
        n.setInitialGraphNodeAttributes(InitialGraphNodeAttributes{n.workStep().internalDetails.createWorkStepOptions});
    }
    if (r.node->graphNodeAttributes().processType == ProcessType{}) {
        n.setProcessType(ProcessType{});
        n.setProcessId(QString());
    }
    return r;
}

HandlerResult updateWorkStepTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &hookValue, bool hookWarned)
{
    switch (g.node(v).workStepType()) {
    case WorkStepType::sheetBending:
        return updateSheetBendingWorkStep(v, g, hookValue);
    case WorkStepType::tube:
        return updateTubeWorkStep(v, g, hookValue);
    case WorkStepType::sheet:
        return updateSheetWorkStep(v, g, hookValue, hookWarned);
    default:
        return advanceNode(v, g, State::CreateSources);
    }
}

HandlerResult advanceNode(vngraph::Vertex v, const DocumentGraph &g, GraphNodeProcessingState state)
{
    HandlerResult r = derivedResult(g, v);
    r.newNode->setProcessingState(state);
    return r;
}

HandlerResult makeSourcesResult(const std::shared_ptr<const GraphNode> &node,
                                const std::vector<cam::WorkStepSource> &sources)
{
    HandlerResult r;
    r.node = node;
    r.hasSources = true;
    for (const cam::WorkStepSource &p : sources) {
        std::shared_ptr<GraphNode> n = GraphNode::create();
        // A single source with at most one occurrence stays in the vertex's article.
        if (sources.size() == 1 && p.assemblies.size() <= 1) {
            n->setArticleAttributes(node->articleAttributes());
        } else {
            n->setArticleAttributes(std::make_shared<const ArticleAttributes>());
        }
        n->setWorkStep(p.workStep);
        // A sheet holds its sheet content from the start (no filter), as a stored sheet does.
        if (p.workStep.type == WorkStepType::sheet) {
            n->setWorkStepSpecificData(WorkStepSpecificContent<WorkStepType::sheet>{});
        }
        // One individual source per occurrence of the source inside the vertex.
        ArcData arc;
        for (const auto &assembly : p.assemblies) {
            arc.individualSources.push_back({assembly});
        }
        r.sources.push_back({std::move(n), std::move(arc)});
    }
    r.newNode = GraphNode::createDerived(*node);
    settle(*r.newNode, State::CreateSources, State::FillFromSources, 0);
    return r;
}

HandlerResult createSourcesTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &)
{
    const std::shared_ptr<const GraphNode> node = g[v];
    cam::SourceQueryResult d;
    try {
        d = cam::services().sourcesForNode(*node);
    } catch (...) {
        SPDLOG_WARN("createSourcesTask(): The source query failed: {}", currentExceptionText());
        d.status = 0;
    }
    if (d.status != 0) {
        return makeSourcesResult(node, d.sources);
    }
    HandlerResult r = derivedResult(g, v);
    if (takesSourcesAsTheyAre(node->workStepType())) {
        settle(*r.newNode, State::CreateSources, State::FillFromSources, 0);
    } else {
        settle(*r.newNode, State::CreateSources, State::Finished, 2);
    }
    return r;
}

HandlerResult fillFromSourcesTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &hookValue)
{
    HandlerResult r = derivedResult(g, v);
    std::vector<vngraph::Vertex> taken;
    const std::vector<cam::WorkStepSource> inputs = sourceInputs(g, v, true, &taken);
    cam::FillInput input;
    if (r.node->workStepType() == WorkStepType::packaging) {
        cam::PackagingInput packaging;
        const HandlerPackaging decoded = readPackaging(hookValue);
        packaging.package = packageBox(decoded);
        packaging.maxWeight = decoded.maxWeight;
        packaging.masses = decoded.masses;
        const std::vector<vngraph::Vertex> all = g.sources(v);
        // A mass per source: the masses of failed sources leave with them.
        if (packaging.masses.size() == all.size() && taken.size() != all.size()) {
            std::vector<double> kept;
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (std::find(taken.begin(), taken.end(), all[i]) != taken.end()) {
                    kept.push_back(packaging.masses[i]);
                }
            }
            packaging.masses = std::move(kept);
        }
        for (const vngraph::Vertex s : taken) {
            packaging.multiplicities.push_back(g.multiplicity(s));
        }
        input.emplace<cam::WorkStepFillInput<WorkStepType::packaging>>(
            cam::WorkStepFillInput<WorkStepType::packaging>{std::move(packaging)});
    }
    const cam::WorkStepReply reply = cam::services().fillWorkStepFromSources(*r.node, inputs, input);
    GraphNode &n = *r.newNode;
    if (reply.status != 0) {
        settle(n, State::FillFromSources, State::AfterFillFromSources, 0);
    } else {
        settle(n, State::FillFromSources, State::Finished, 2);
    }
    n.setWorkStep(reply.workStep);
    n.stateData(State::FillFromSources) = reply.indicators;
    return r;
}

HandlerResult afterFillFromSourcesTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &)
{
    HandlerResult r = derivedResult(g, v);
    GraphNode &n = *r.newNode;
    std::int32_t level = 0;
    if (n.workStepType() == WorkStepType::userDefined) {
        level = !n.processId().isEmpty() && n.processType() != ProcessType{} ? 0 : 1;
    } else if (n.workStepType() == WorkStepType::joining) {
        const cam::Services &cam = cam::services();
        cam::JoiningData joining = cam.joiningFromSources(sourceInputs(g, v, false));
        if (const auto *present = std::get_if<cam::JoiningData>(&r.node->workStepSpecificData())) {
            joining = cam.mergeJoining(*present, joining);
        }
        n.setWorkStepSpecificData(WorkStepSpecificData(std::in_place_type<cam::JoiningData>, std::move(joining)));
    }
    settle(n, State::AfterFillFromSources, State::Finished, level);
    return r;
}

HandlerResult runTask(GraphNodeProcessingState state, vngraph::Vertex v,
                      const std::shared_ptr<const DocumentGraph> &g, const QVariant &hookValue, bool hookWarned)
{
    try {
        switch (state) {
        case State::CreateWorkStep:
            return createWorkStepTask(v, *g, hookValue);
        case State::UpdateWorkStep:
            return updateWorkStepTask(v, *g, hookValue, hookWarned);
        case State::CreateSources:
            return createSourcesTask(v, *g, hookValue);
        case State::FillFromSources:
            return fillFromSourcesTask(v, *g, hookValue);
        case State::AfterFillFromSources:
            return afterFillFromSourcesTask(v, *g, hookValue);
        case State::Finished:
            break;
        }
    } catch (...) {
        SPDLOG_ERROR("runTask(): The task of state {} of vertex {} failed: {}{}",
                     vnenumNames(state)[static_cast<std::size_t>(state)], v, currentExceptionText(), partsNamed(*g, v));
    }
    // A failed step: the vertex is finished without a result for the state, and its reply
    // state says so.
    HandlerResult r = derivedResult(*g, v);
    if (state != State::Finished) {
        settle(*r.newNode, state, State::Finished, 2);
        r.newNode->stateData(state) = failureIndicators(r.newNode->workStepType());
    }
    return r;
}

} // namespace zorv::backend
