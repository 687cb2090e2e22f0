#include "cam/sheetbending.hpp"

#include "cam/camexception.hpp"

#include <deductionbendgraph.hpp>

namespace zorv::cam {

Exception::Exception(std::string message)
    : VNexception(std::move(message))
{
}

Exception::~Exception() = default;

std::shared_ptr<vncad::bendgraph::DeductionBendGraph> makeDeductionBendGraph(const vncad::bendgraph::BendGraph &graph,
                                                                            bool bendCorrection)
{
    return std::make_shared<vncad::bendgraph::DeductionBendGraph>(vncad::bendgraph::BendGraph(graph), bendCorrection);
}

template <>
WorkStepReply createWorkStep<WorkStepType::sheetBending>(const WorkStep &, const std::optional<CreateWorkStepOptions> &)
{
    return {};
}

template <>
SourceQueryResult createSources<WorkStepType::sheetBending>(const WorkStep &step)
{
    WorkStepSource source;
    source.workStep.part = step.part;
    source.workStep.twoDimRep = step.twoDimRep;
    source.workStep.internalDetails.bendGraph = step.internalDetails.bendGraph;
    source.workStep.internalDetails.deductionBendGraph = step.internalDetails.deductionBendGraph;
    return {1, {std::move(source)}};
}

} // namespace zorv::cam
