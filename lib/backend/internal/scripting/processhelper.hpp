#pragma once

// The processes a vertex of the document graph may be given: the usable processes of the
// process tree whose work step can be created for the vertex's current work step.

#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/graph/workstep.hpp"

#include <memory>
#include <vector>

namespace zorv {

class GraphNode;

// The options with which the node's work step is made as `type`: the node's initial flipSide
// and bendCorrection (both false for a node that is not initial) and that type.
[[nodiscard]] cam::CreateWorkStepOptions creationOptionsFor(const GraphNode &node, cam::WorkStepType type);

// A trial creation of `type` for the node, with its initial flipSide and bendCorrection
// (both false for a node that is not initial), makes a step. Whatever the
// creation throws passes to the caller.
[[nodiscard]] bool createsWorkStep(const GraphNode &node, cam::WorkStepType type);

// The allowed rows in the order of the tree by depth (all usable roots, then the next level,
// and so on). An inconsistent table is logged and gives no row. Every candidate costs one
// work-step creation; whatever that throws passes to the caller.
[[nodiscard]] std::vector<rowapi::Row<rowapi::Type::process>>
allowedProcesses(const rowapi::Table<rowapi::Type::process> &rows, const std::shared_ptr<const GraphNode> &node);

} // namespace zorv
