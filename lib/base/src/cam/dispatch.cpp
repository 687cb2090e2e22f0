/*
 * Picks, by work step type, the function that creates, updates or fills a work step or queries its
 * sources. Creation tests the types one by one against the runtime target, updates are chosen by
 * template argument, and sources and filling go through a switch on step.type. Fill replies
 * decided here carry a status and the unchanged step. Apart from this, detectPart looks for a
 * sheet or tube part in an assembly and returns null when it finds none.
 */
#include "cam/dispatch.hpp"

#include "cam/joining.hpp"
#include "cam/nestingupdate.hpp"
#include "cam/packaging.hpp"
#include "cam/sheetcutting.hpp"
#include "cam/transformstep.hpp"
#include "cam/tubecutting.hpp"
#include "cam/tubestep.hpp"
#include "zorvbase/cam/sheetbending.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vncad/partdetection.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace zorv::cam {

namespace {

// Status 1 and the step unchanged when it already has the type, else the default reply.
WorkStepReply keepType(const WorkStep &step, WorkStepType type)
{
    WorkStepReply reply;
    if (step.type == type) {
        reply.status = 1;
        reply.workStep = step;
    }
    return reply;
}

// The step unchanged, no indicator.
WorkStepReply copyReply(const WorkStep &step, std::int32_t status)
{
    WorkStepReply reply;
    reply.status = status;
    reply.workStep = step;
    return reply;
}

// Runs the creator of each type from sheet to tube whose type is the target; a target
// without a creator leaves the reply as it is.
template <std::size_t... I>
void createByType(WorkStepReply &reply, const WorkStep &step, WorkStepType target,
                  const std::optional<CreateWorkStepOptions> &options, std::index_sequence<I...>)
{
    const auto run = [&]<WorkStepType T>() {
        if (target == T) {
            reply = createWorkStep<T>(step, options);
        }
    };
    (run.template operator()<static_cast<WorkStepType>(I + 1)>(), ...);
}

bool contains(const std::vector<WorkStepType> &types, WorkStepType t)
{
    return std::find(types.begin(), types.end(), t) != types.end();
}

std::vector<WorkStepType> allTypes()
{
    std::vector<WorkStepType> types;
    // Relies on the type values running from 0 without gaps up to the count.
    for (std::size_t t = 0; t < workStepTypeCount; ++t) {
        types.push_back(static_cast<WorkStepType>(t));
    }
    return types;
}

} // namespace

// A specialisation must be declared before the first use that would instantiate it, here the call
// of createByType below. Only a step that is already a sheet gets status 1, and the options are
// ignored.
template <>
WorkStepReply createWorkStep<WorkStepType::sheet>(const WorkStep &step, const std::optional<CreateWorkStepOptions> &)
{
    return keepType(step, WorkStepType::sheet);
}

template <>
WorkStepReply createWorkStep<WorkStepType::userDefined>(const WorkStep &step,
                                                        const std::optional<CreateWorkStepOptions> &)
{
    return keepType(step, WorkStepType::userDefined);
}

WorkStepReply createWorkStep(const WorkStep &step, WorkStepType target,
                             const std::optional<CreateWorkStepOptions> &options)
{
    WorkStepReply reply;
    createByType(reply, step, target, options, std::make_index_sequence<workStepTypeCount - 1>());
    return reply;
}

// The template argument alone picks the function; step.type is not checked here.
template <>
WorkStepReply updateWorkStep<WorkStepType::sheetBending>(const WorkStep &step)
{
    return applyBendDeductions(step);
}

template <>
WorkStepReply updateWorkStep<WorkStepType::sheet>(const WorkStep &step,
                                                  const WorkStepUpdateInput<WorkStepType::sheet> &input)
{
    return createTwoDimRepresentation(step, input);
}

template <>
WorkStepReply updateWorkStep<WorkStepType::tube>(const WorkStep &step,
                                                 const WorkStepUpdateInput<WorkStepType::tube> &input)
{
    return tubeNodeData(step, input);
}

// The status tells the two empty answers apart: 1 for sheet, userDefinedBase and tube, 0 for a
// type without a case.
SourceQueryResult createSources(const WorkStep &step)
{
    switch (step.type) {
    case WorkStepType::sheet:
    case WorkStepType::userDefinedBase:
    case WorkStepType::tube:
        return {1, {}};
    case WorkStepType::sheetCutting:
        return createSources<WorkStepType::sheetCutting>(step);
    case WorkStepType::joining:
        return joiningSourceQuery(step);
    case WorkStepType::tubeCutting:
        return tubeCuttingSourceQuery(step);
    case WorkStepType::sheetBending:
        return createSources<WorkStepType::sheetBending>(step);
    default:
        return {0, {}};
    }
}

WorkStepReply fillWorkStepFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources,
                                      const FillInput &input)
{
    switch (step.type) {
    case WorkStepType::sheet:
    case WorkStepType::userDefinedBase:
        // These types accept no sources: a single one turns the status to 0, though the step is
        // still returned.
        return copyReply(step, sources.empty() ? 1 : 0);
    case WorkStepType::sheetCutting:
    case WorkStepType::tubeCutting:
    case WorkStepType::tube:
        return copyReply(step, 1);
    case WorkStepType::joining:
        return fillJoiningFromSources(step, sources);
    case WorkStepType::sheetBending:
        // Exactly one source is accepted; none or two give status 0.
        return copyReply(step, sources.size() == 1 ? 1 : 0);
    case WorkStepType::userDefined:
        return fillUserDefinedFromSources(step, sources);
    case WorkStepType::packaging:
        // get_if gives null when the input holds another type's data, which leads to status 0
        // instead of an exception.
        if (const auto *packaging = std::get_if<WorkStepFillInput<WorkStepType::packaging>>(&input)) {
            return fillPackagingFromSources(step, sources, *packaging);
        }
        return copyReply(step, 0);
    case WorkStepType::transform:
        return fillTransformFromSources(step, sources);
    default:
        return copyReply(step, 0);
    }
}

std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly,
                                              const std::vector<WorkStepType> &candidates)
{
    return detectPart(inputAssembly, candidates, std::string());
}

// The assembly must be owned by a shared_ptr, since shared_from_this throws otherwise, and that
// call lies outside the try block. The failure pointer may be null, and the returns ahead of the
// try block leave its text untouched.
std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly,
                                              const std::vector<WorkStepType> &candidates, const std::string &partName,
                                              std::string *failure)
{
    const bool tubes = contains(candidates, WorkStepType::tubeCutting);
    if (!tubes && !contains(candidates, WorkStepType::sheetCutting)
        && !contains(candidates, WorkStepType::sheetBending)) {
        return {};
    }
    const std::shared_ptr<const vngeo::d3::Assembly> solid =
        vngeo::d3::descendSingleChildren(inputAssembly.shared_from_this());
    if (!solid->brep()) {
        return {};
    }
    const vngeo::d3::Brep &brep = *solid->brep();
    // A solid the detection cannot read is no part; the creators then decide without one.
    try {
        // Sheet detection runs even when tubeCutting is the only candidate; tube parts are
        // appended after the sheet parts.
        vncad::PartList parts = vncad::detectSheetParts(brep, true, failure);
        if (tubes) {
            vncad::PartList tubeParts = vncad::detectCircularTubeParts(brep);
            std::move(tubeParts.begin(), tubeParts.end(), std::back_inserter(parts));
        }
        // front() below needs a non-empty list; only the first part is returned and the others are
        // dropped.
        if (parts.empty()) {
            return {};
        }
        parts = vncad::featureAreaRatios(std::move(parts));
        return std::make_shared<const vncad::Part>(std::move(parts.front()));
    } catch (const std::exception &e) {
        // An empty partName, as the two-argument overload passes, makes the log fall back to a
        // name taken from the assembly.
        SPDLOG_WARN("detectPart(): No part detected in \"{}\": {}",
                    partName.empty() ? vngeo::d3::nearestName(*solid) : partName, e.what());
        if (failure) {
            *failure = e.what();
        }
        return {};
    }
}

std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly)
{
    return detectPart(inputAssembly, allTypes());
}

} // namespace zorv::cam
