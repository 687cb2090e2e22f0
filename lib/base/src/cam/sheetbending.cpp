#include "cam/sheetbending.hpp"

namespace zorv::cam {

template <>
WorkStepReply createWorkStep<WorkStepType::sheetBending>(const WorkStep &, const std::optional<CreateWorkStepOptions> &)
{
    return {};
}

template <>
SourceQueryResult createSources<WorkStepType::sheetBending>(const WorkStep &)
{
    return {};
}

WorkStepReply applyBendDeductions(const WorkStep &step)
{
    WorkStepReply reply;
    reply.status = 1;
    reply.workStep = step;
    return reply;
}

} // namespace zorv::cam
