#include "cam/packaging.hpp"

namespace zorv::cam {

template <>
WorkStepReply createWorkStep<WorkStepType::packaging>(const WorkStep &, const std::optional<CreateWorkStepOptions> &)
{
    return {};
}

WorkStepReply fillPackagingFromSources(const WorkStep &step, const std::vector<WorkStepSource> &, const PackagingInput &)
{
    WorkStepReply reply;
    reply.workStep = step;
    return reply;
}

} // namespace zorv::cam
