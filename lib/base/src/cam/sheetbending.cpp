#include "zorvbase/cam/sheetbending.hpp"

#include "cam/camexception.hpp"
#include "cam/componentviews.hpp"
#include "cam/featurecoverage.hpp"
#include "cam/partrepresentation.hpp"
#include "cam/sheetshape.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include <vncad/deductionbendgraph.hpp>
#include <vncad/part.hpp>
#include <vncad/sheet.hpp>
#include <vncad/unfolding.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <string>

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

namespace {

// The bend graph of the used side, its deduction graph and the flat part unfolded from it;
// `failure` says why there is no flat part (then the members after it may be empty).
struct Unfolded
{
    std::shared_ptr<const vncad::bendgraph::BendGraph> bendGraph;
    std::shared_ptr<vncad::bendgraph::DeductionBendGraph> deduction;
    std::shared_ptr<const TwoDimRepresentation> flat;
    std::string failure;
};

Unfolded unfold(const std::shared_ptr<const vncad::Part> &part, bool useUpperSurface, bool bendCorrection)
{
    Unfolded u;
    u.bendGraph =
        std::make_shared<const vncad::bendgraph::BendGraph>(vncad::bendgraph::createBendGraph(part, useUpperSurface));
    const std::size_t flanges = part->sheet().surfaceGraph.vertexCount();
    if (flanges <= 1) {
        u.failure = "its sheet has no bend";
        return u;
    }
    if (componentViews(*u.bendGraph).size() != 1 || flanges != boost::num_vertices(*u.bendGraph)) {
        u.failure = "its bends do not join all its flanges into one part";
        return u;
    }
    u.deduction = makeDeductionBendGraph(*u.bendGraph, bendCorrection);
    u.flat = std::make_shared<const TwoDimRepresentation>(twoDimRepresentationFromPart(*u.deduction, std::nullopt, true));
    if (u.flat->innerOuterPolygons.empty()) {
        u.failure = "its unfolded part has no contour";
    }
    return u;
}

// Why a part that a rule refuses unless forced is no sheet part whatever the process:
// its flat part is too narrow for its thickness. Nothing where that cannot be told (no
// flat part, or the unfolding failed): the rule is reason enough then.
std::optional<std::string> thickSheetOfRefusedPart(const std::shared_ptr<const vncad::Part> &part,
                                                   bool useUpperSurface, bool bendCorrection)
{
    try {
        const Unfolded u = unfold(part, useUpperSurface, bendCorrection);
        return u.failure.empty() ? thickSheetFailure(part->sheet().thickness, *u.flat) : std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

template <>
WorkStepReply createWorkStep<WorkStepType::sheetBending>(const WorkStep &step,
                                                         const std::optional<CreateWorkStepOptions> &options)
{
    const auto &part = step.part;
    if (!part || !part->hasSheet()) {
        return declinedReply(noSheetFound);
    }
    if (auto turned = turnedPartFailure(*part)) {
        return declinedReply(std::move(*turned));
    }
    const vncad::Sheet &sheet = part->sheet();
    if (!sheet.hasConnectedSurfaces()) {
        return declinedReply("the surfaces of its sheet are not connected");
    }
    if (!sheet.surfaceGraphIsTree()) {
        return declinedReply("the flanges of its sheet close a ring, which no bending sequence unfolds");
    }

    CreateWorkStepOptions effective;
    if (options) {
        effective = *options;
    } else {
        effective.flipSide = fewerUpperSideFeatures(*part);
    }
    const bool useUpperSurface = !effective.flipSide;

    WorkStepReply giveUp;
    auto unassigned = unassignedFaceDescriptors(*part, useUpperSurface);
    if (!unassigned.empty()) {
        giveUp.indicators =
            singleIndicator(WorkStepType::sheetBending, bend::undetectedFeatures, std::move(unassigned));
    }

    if (effective.workStepType != WorkStepType::sheetBending) {
        if (const auto failure = surfaceFeatureRuleFailure(*part, useUpperSurface)) {
            // A forced process passes over the rule, not over a sheet too thick to be one:
            // that is the reason then.
            if (auto thick = thickSheetOfRefusedPart(part, useUpperSurface, effective.bendCorrection)) {
                giveUp.declined = std::move(*thick);
                return giveUp;
            }
            logRuleFailure(WorkStepType::sheetBending, *failure);
            giveUp.declined = "by " + *failure;
            return giveUp;
        }
    }

    Unfolded unfolded = unfold(part, useUpperSurface, effective.bendCorrection);
    if (!unfolded.failure.empty()) {
        if (unfolded.flat) {
            giveUp.indicators = error::merge(std::move(giveUp.indicators),
                                             singleIndicator(WorkStepType::sheetBending, bend::undefinedError));
        }
        giveUp.declined = std::move(unfolded.failure);
        return giveUp;
    }
    if (auto thick = thickSheetFailure(sheet.thickness, *unfolded.flat)) {
        giveUp.declined = std::move(*thick);
        return giveUp;
    }
    auto bendGraph = std::move(unfolded.bendGraph);
    auto deduction = std::move(unfolded.deduction);
    auto rep = std::move(unfolded.flat);

    WorkStepReply reply;
    reply.indicators = std::move(giveUp.indicators);
    if (rep->innerOuterPolygons.size() > 1) {
        reply.indicators = error::merge(std::move(reply.indicators),
                                        singleIndicator(WorkStepType::sheetBending, bend::multipleOuterContours));
    }
    WorkStep &made = reply.workStep;
    made.type = WorkStepType::sheetBending;
    made.part = part;
    made.inputAssembly = step.inputAssembly;
    made.twoDimRep = std::move(rep);
    made.internalDetails.bendGraph = std::move(bendGraph);
    made.internalDetails.deductionBendGraph = std::move(deduction);
    made.internalDetails.createWorkStepOptions = effective;
    reply.status = reply.indicators[WorkStepType::sheetBending] ? 2 : 1;
    return reply;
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
