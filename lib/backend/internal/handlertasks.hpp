#pragma once

// The per-vertex tasks of the processing states. Each is a function of values only: the
// vertex, the graph value of its launch and the value of the state's pre hook. None
// changes the graph or touches the handler, and none lets an exception escape.

#include "documentgraphhandler.hpp"

#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/graph/camservices.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace zorv::backend {

using HandlerResult = DocumentGraphHandler::Result;
using ProcessRows = std::vector<rowapi::Row<rowapi::Type::process>>;

// The task of the state; a task that throws ends the vertex Finished with result level 2
// in the processed state. `hookWarned`: the state's hook logged a warning (saying why it
// gave no value), which the task then does not repeat.
[[nodiscard]] HandlerResult runTask(GraphNodeProcessingState state, vngraph::Vertex v,
                                    const std::shared_ptr<const DocumentGraph> &g, const QVariant &hookValue,
                                    bool hookWarned = false);

[[nodiscard]] HandlerResult createWorkStepTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &hookValue);
[[nodiscard]] HandlerResult updateWorkStepTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &hookValue,
                                               bool hookWarned = false);
[[nodiscard]] HandlerResult createSourcesTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &hookValue);
[[nodiscard]] HandlerResult fillFromSourcesTask(vngraph::Vertex v, const DocumentGraph &g, const QVariant &hookValue);
[[nodiscard]] HandlerResult afterFillFromSourcesTask(vngraph::Vertex v, const DocumentGraph &g,
                                                     const QVariant &hookValue);
[[nodiscard]] HandlerResult advanceNode(vngraph::Vertex v, const DocumentGraph &g, GraphNodeProcessingState state);
[[nodiscard]] HandlerResult makeSourcesResult(const std::shared_ptr<const GraphNode> &node,
                                              const std::vector<cam::WorkStepSource> &sources);

// Sheets, bought parts and tubes: they keep no sources.
[[nodiscard]] bool isRawMaterial(cam::WorkStepType t);
// The types of the steps that make a sheet-metal or tube part of a solid.
[[nodiscard]] bool isFlatPartOrTubeType(cam::WorkStepType t);
// userDefined, packaging and transform: their sources are set by the user, not computed.
[[nodiscard]] bool takesSourcesAsTheyAre(cam::WorkStepType t);

// The order in which work-step types are tried: lower first.
[[nodiscard]] int workStepTypePriority(cam::WorkStepType type);
// The usable rows of a valid, acyclic process tree by depth; none (logged) otherwise.
[[nodiscard]] ProcessRows availableProcesses(const ProcessRows &rows);
[[nodiscard]] std::pair<std::vector<cam::WorkStepType>, std::optional<cam::CreateWorkStepOptions>>
candidateWorkStepTypes(const GraphNode &node, const ProcessRows &available);

} // namespace zorv::backend
