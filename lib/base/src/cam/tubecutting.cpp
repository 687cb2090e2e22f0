#include "cam/tubecutting.hpp"

namespace zorv::cam {

template <>
WorkStepReply createWorkStep<WorkStepType::tubeCutting>(const WorkStep &, const std::optional<CreateWorkStepOptions> &)
{
    return {};
}

SourceQueryResult tubeCuttingSourceQuery(const WorkStep &)
{
    return {};
}

} // namespace zorv::cam
