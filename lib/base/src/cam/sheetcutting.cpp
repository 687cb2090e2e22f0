#include "cam/sheetcutting.hpp"

namespace zorv::cam {

template <>
WorkStepReply createWorkStep<WorkStepType::sheetCutting>(const WorkStep &, const std::optional<CreateWorkStepOptions> &)
{
    return {};
}

template <>
SourceQueryResult createSources<WorkStepType::sheetCutting>(const WorkStep &)
{
    return {};
}

} // namespace zorv::cam
