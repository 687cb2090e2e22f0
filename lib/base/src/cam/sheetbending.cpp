#include "cam/sheetbending.hpp"

#include "cam/camexception.hpp"
#include "cam/componentviews.hpp"
#include "cam/featurecoverage.hpp"
#include "cam/partrepresentation.hpp"
#include "cam/twodimrep.hpp"

#include <deductionbendgraph.hpp>
#include <part.hpp>
#include <sheet.hpp>
#include <unfolding.hpp>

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
WorkStepReply createWorkStep<WorkStepType::sheetBending>(const WorkStep &step,
                                                         const std::optional<CreateWorkStepOptions> &options)
{
    const auto &part = step.part;
    if (!part || !part->hasSheet()) {
        return declinedReply(noSheetFound);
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
            logRuleFailure(WorkStepType::sheetBending, *failure);
            giveUp.declined = "by " + *failure;
            return giveUp;
        }
    }

    auto bendGraph =
        std::make_shared<const vncad::bendgraph::BendGraph>(vncad::bendgraph::createBendGraph(part, useUpperSurface));
    const std::size_t flanges = sheet.surfaceGraph.vertexCount();
    if (flanges <= 1) {
        giveUp.declined = "its sheet has no bend";
        return giveUp;
    }
    if (componentViews(*bendGraph).size() != 1 || flanges != boost::num_vertices(*bendGraph)) {
        giveUp.declined = "its bends do not join all its flanges into one part";
        return giveUp;
    }

    auto deduction = makeDeductionBendGraph(*bendGraph, effective.bendCorrection);
    const auto &deducted = deduction->deductedBendGraph().get();
    auto rep =
        std::make_shared<const TwoDimRepresentation>(twoDimRepresentationFromPart(*deducted, std::nullopt, true));
    if (rep->innerOuterPolygons.empty()) {
        giveUp.indicators = error::merge(std::move(giveUp.indicators),
                                         singleIndicator(WorkStepType::sheetBending, bend::undefinedError));
        giveUp.declined = "its unfolded part has no contour";
        return giveUp;
    }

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
