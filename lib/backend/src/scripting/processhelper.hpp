#pragma once

// The processes a vertex of the document graph may be given: the usable processes of the
// process tree whose work step can be created for the vertex's current work step.

#include <data/rowtypes.hpp>

#include <memory>
#include <vector>

namespace zorv {

class GraphNode;

// The allowed rows in the order of the tree by depth (all usable roots, then the next level,
// and so on). An inconsistent table is logged and gives no row. Every candidate costs one
// work-step creation; whatever that throws passes to the caller.
[[nodiscard]] std::vector<rowapi::Row<rowapi::Type::process>>
allowedProcesses(const rowapi::Table<rowapi::Type::process> &rows, const std::shared_ptr<const GraphNode> &node);

} // namespace zorv
