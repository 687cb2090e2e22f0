#include "scripting/processhelper.hpp"

#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/processtree.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace zorv {

cam::CreateWorkStepOptions creationOptionsFor(const GraphNode &node, cam::WorkStepType type)
{
    cam::CreateWorkStepOptions options;
    if (const auto &initial = node.initialGraphNodeAttributes()) {
        options.flipSide = initial->createWorkStepOptions.flipSide;
        options.bendCorrection = initial->createWorkStepOptions.bendCorrection;
    }
    options.workStepType = type;
    return options;
}

std::vector<rowapi::Row<rowapi::Type::process>>
allowedProcesses(const rowapi::Table<rowapi::Type::process> &rows, const std::shared_ptr<const GraphNode> &node)
{
    // makeProcessTree refuses a table that fails the process-tree check as well as links
    // that form a cycle.
    const std::optional<ProcessTree> tree = makeProcessTree(rows);
    if (!tree) {
        SPDLOG_ERROR("allowedProcesses():  Process table inconsistent.");
        return {};
    }
    std::vector<ProcessRow> candidates = backend::processRowsByDepth(*tree);
    std::erase_if(candidates, [&](const ProcessRow &row) { return isUnusableProcess(row, *tree); });

    std::vector<ProcessRow> allowed;
    for (ProcessRow &row : candidates) {
        if (createsWorkStep(*node, workStepType(row.type)))
            allowed.push_back(std::move(row));
    }
    return allowed;
}

bool createsWorkStep(const GraphNode &node, cam::WorkStepType type)
{
    const cam::WorkStepReply reply = cam::services().createWorkStep(node.workStep(), type, creationOptionsFor(node, type));
    // A creator that refuses may hand back an unchanged copy of a typed step (the tube and
    // joining creators do): only a status says that a step was made.
    return reply.status != 0 && reply.workStep.type != cam::WorkStepType::undefined;
}

} // namespace zorv
