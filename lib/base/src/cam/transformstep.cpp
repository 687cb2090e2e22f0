/*
 * Makes work steps that need no geometry computed: they are copies of an existing step, or of its
 * sources, with a new type and that type's initial data. Steps of an unsuitable type get a default
 * reply. The two fill functions take content from the sources instead, and the transform one then
 * replays its colour commands on the assembly it took over.
 */
#include "cam/transformstep.hpp"

#include "vngeo3d/d3/assembly.hpp"

namespace zorv::cam {

namespace {
constexpr std::int32_t undefinedErrorCode = 0;

WorkStepReply reply(std::int32_t status, WorkStep step)
{
    WorkStepReply r;
    r.status = status;
    r.workStep = std::move(step);
    return r;
}
} // namespace

template <>
WorkStepReply createWorkStep<WorkStepType::userDefinedBase>(const WorkStep &step,
                                                            const std::optional<CreateWorkStepOptions> & /*options*/)
{
    if (step.type == WorkStepType::sheet || step.type == WorkStepType::tube) {
        return {};
    }
    WorkStep made = step;
    made.type = WorkStepType::userDefinedBase;
    made.data = initialWorkStepData(made.type);
    // The flat representation is dropped and the assembly goes back to the input, so no result of
    // the earlier process stays in the base step.
    made.twoDimRep.reset();
    made.assembly = made.inputAssembly;
    return reply(1, std::move(made));
}

WorkStepReply retypeStepWithoutComputation(const WorkStep &step, WorkStepType type)
{
    // Only these three types can be turned into one another here, as the copy keeps all geometry
    // and replaces just type and data.
    if (step.type != WorkStepType::userDefined && step.type != WorkStepType::packaging &&
        step.type != WorkStepType::transform) {
        return {};
    }
    WorkStep made = step;
    made.type = type;
    made.data = initialWorkStepData(made.type);
    return reply(1, std::move(made));
}

template <>
WorkStepReply createWorkStep<WorkStepType::transform>(const WorkStep &step,
                                                      const std::optional<CreateWorkStepOptions> & /*options*/)
{
    return retypeStepWithoutComputation(step, WorkStepType::transform);
}

WorkStepReply fillUserDefinedFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources)
{
    if (sources.empty()) {
        return reply(0, step);
    }
    WorkStep made;
    // One source hands over its whole content with status 1. With several, the step stays blank
    // apart from type and data, and status 2 tells the two apart.
    if (sources.size() == 1) {
        made = sources.front().workStep;
    }
    made.type = WorkStepType::userDefined;
    made.data = initialWorkStepData(made.type);
    return reply(sources.size() == 1 ? 1 : 2, std::move(made));
}

WorkStepReply fillTransformFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources)
{
    // A transform has exactly one source; with none or several the step comes back unchanged, with
    // status 0 and an indicator.
    if (sources.size() != 1) {
        WorkStepReply r = reply(0, step);
        r.indicators = singleIndicator(WorkStepType::transform, undefinedErrorCode);
        return r;
    }
    const WorkStep &source = sources.front().workStep;
    WorkStep made = step;
    made.part = source.part;
    made.inputAssembly = source.inputAssembly;
    made.assembly = source.assembly;
    made.twoDimRep = source.twoDimRep;
    made.internalDetails.bendGraph = source.internalDetails.bendGraph;
    made.internalDetails.deductionBendGraph = source.internalDetails.deductionBendGraph;
    // The commands come from the step's own data, which the copy keeps. Each recolours the result
    // of the one before, so their order matters. std::get throws if the data is not a transform's
    // or a command is not setColor.
    for (const auto &command : std::get<WorkStepDataContent<WorkStepType::transform>>(step.data).commands) {
        const auto &setColor = std::get<CommandContent<CommandType::setColor>>(command);
        made.assembly = setFaceColors(made.assembly, setColor.entities, setColor.color);
    }
    return reply(1, std::move(made));
}

} // namespace zorv::cam
