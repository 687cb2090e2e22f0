#include "cam/tubestep.hpp"

namespace zorv::cam {

template <>
WorkStepReply createWorkStep<WorkStepType::tube>(const WorkStep &, const std::optional<CreateWorkStepOptions> &)
{
    return {};
}

WorkStepReply tubeNodeData(const WorkStep &step, const WorkStepUpdateInput<WorkStepType::tube> &)
{
    WorkStepReply reply;
    reply.status = 1;
    reply.workStep = step;
    return reply;
}

} // namespace zorv::cam
