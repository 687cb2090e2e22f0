#include "cam/dispatch.hpp"

namespace zorv::cam {

WorkStepReply createWorkStep(const WorkStep &, WorkStepType, const std::optional<CreateWorkStepOptions> &)
{
    return {};
}

SourceQueryResult createSources(const WorkStep &)
{
    return {};
}

WorkStepReply fillWorkStepFromSources(const WorkStep &, const std::vector<WorkStepSource> &, const FillInput &)
{
    return {};
}

std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &, const std::vector<WorkStepType> &)
{
    return {};
}

std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &)
{
    return {};
}

} // namespace zorv::cam
