/*
 * Recomputes a sheet step by adapting its previous nesting if possible and nesting afresh
 * otherwise, then stores the layout and, for results of moderate size, a solid model in the reply.
 */
#include "cam/nestingupdate.hpp"

#include "zorvbase/cam/nest2.hpp"
#include "zorvbase/cam/nestingmodel.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <memory>
#include <optional>
#include <variant>

namespace zorv::cam {

namespace {

// The sheet indicators, in their code order.
constexpr std::int32_t undefinedErrorCode = 0;
constexpr std::int32_t nestingFailedCode = 1;

using SheetData = WorkStepDataContent<WorkStepType::sheet>;

} // namespace

// Works on a copy of the step and leaves the given one alone. The status is set only at the very
// end, so both early returns carry an indicator instead.
WorkStepReply createTwoDimRepresentation(const WorkStep &step, const WorkStepUpdateInput<WorkStepType::sheet> &input)
{
    WorkStepReply reply;
    reply.workStep = step;
    if (!std::holds_alternative<SheetData>(step.data)) {
        reply.indicators = singleIndicator(WorkStepType::sheet, undefinedErrorCode);
        return reply;
    }
    // A change of counts keeps the sheet's layouts where they still serve: nesting every
    // part again costs as much as the sheet holds, whatever changed.
    const TwoDimRepresentation *previous =
        step.twoDimRep && step.twoDimRep->isNesting() ? step.twoDimRep.get() : step.internalDetails.previousNesting.get();
    // Clears only the reply's copy; previous points at an object that step still owns, so it stays
    // valid for the call below.
    reply.workStep.internalDetails.previousNesting = nullptr;
    std::optional<NestingResult> adjusted;
    // The first source was already tested for being a nesting, but the fallback from
    // internalDetails was not.
    if (previous && previous->isNesting()) {
        adjusted = nest2::adjustedNesting(previous->nestingResult, input.nestorInput, input.nestorConfig);
    }
    // Only a missing value starts a full run. An adjusted result without nestings is used as it is
    // and ends in the failure below.
    NestingResult result = adjusted ? std::move(*adjusted)
                                    : nest2::nestingResult(input.nestorInput, input.nestorConfig,
                                                           nest2::NestingRun::repeating);
    if (result.nestings.empty()) {
        reply.indicators = singleIndicator(WorkStepType::sheet, nestingFailedCode);
        reply.workStep.twoDimRep = nullptr;
        reply.workStep.assembly = nullptr;
        return reply;
    }
    auto representation = std::make_shared<TwoDimRepresentation>();
    representation->nestingResult = std::move(result);
    reply.workStep.twoDimRep = representation;
    // A result with many vertices gets no solid model, yet the reply still succeeds with its flat
    // representation.
    reply.workStep.assembly = hasManyVertices(representation->nestingResult)
        ? nullptr
        : nestingAssembly(representation->nestingResult, std::get<SheetData>(reply.workStep.data).thickness);
    reply.status = 1;
    return reply;
}

} // namespace zorv::cam
