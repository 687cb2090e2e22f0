#include "cam/nestingupdate.hpp"

#include "zorvbase/cam/nest2.hpp"
#include "zorvbase/cam/nestingmodel.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include <vngeo3d/d3/assembly.hpp>

#include <memory>
#include <variant>

namespace zorv::cam {

namespace {

// The sheet indicators, in their code order.
constexpr std::int32_t undefinedErrorCode = 0;
constexpr std::int32_t nestingFailedCode = 1;

using SheetData = WorkStepDataContent<WorkStepType::sheet>;

} // namespace

WorkStepReply createTwoDimRepresentation(const WorkStep &step, const WorkStepUpdateInput<WorkStepType::sheet> &input)
{
    WorkStepReply reply;
    reply.workStep = step;
    if (!std::holds_alternative<SheetData>(step.data)) {
        reply.indicators = singleIndicator(WorkStepType::sheet, undefinedErrorCode);
        return reply;
    }
    NestingResult result = nest2::nestingResult(input.nestorInput, input.nestorConfig, nest2::NestingRun::repeating);
    if (result.nestings.empty()) {
        reply.indicators = singleIndicator(WorkStepType::sheet, nestingFailedCode);
        reply.workStep.twoDimRep = nullptr;
        reply.workStep.assembly = nullptr;
        return reply;
    }
    auto representation = std::make_shared<TwoDimRepresentation>();
    representation->nestingResult = std::move(result);
    reply.workStep.twoDimRep = representation;
    reply.workStep.assembly = hasManyVertices(representation->nestingResult)
        ? nullptr
        : nestingAssembly(representation->nestingResult, std::get<SheetData>(reply.workStep.data).thickness);
    reply.status = 1;
    return reply;
}

} // namespace zorv::cam
