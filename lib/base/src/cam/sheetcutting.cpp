#include "cam/sheetcutting.hpp"

#include "cam/featurecoverage.hpp"
#include "cam/partrepresentation.hpp"
#include "cam/twodimrep.hpp"

#include <bendgraph.hpp>
#include <deductionbendgraph.hpp>
#include <flatlayout.hpp>
#include <part.hpp>
#include <unfolding.hpp>
#include <vngraphviews.hpp>

#include <d3/assembly.hpp>

#include <algorithm>
#include <string_view>
#include <utility>

namespace zorv::cam {

namespace {

constexpr auto cuttingType = WorkStepType::sheetCutting;

std::int32_t code(std::string_view name)
{
    return indicatorCode(cuttingType, name).value();
}

// The entry of the cutting type engaged, with `multipleOuterContours` set when the flat
// part has more than one contour.
ReplyStateIndicatorMap contourIndicators(const TwoDimRepresentation &representation)
{
    ReplyStateIndicatorMap map;
    auto &entry = map[cuttingType].emplace();
    if (representation.innerOuterPolygons.size() > 1) {
        entry.indicators.push_back(code("multipleOuterContours"));
    }
    return map;
}

std::size_t flangeCount(const vncad::bendgraph::DeductionBendGraph &graph)
{
    return boost::num_vertices(*graph.bendGraph());
}

// Mirrors in x when the options ask for the other side of the sheet.
double mirrorSign(const std::optional<CreateWorkStepOptions> &options)
{
    return options && options->flipSide ? -1.0 : 1.0;
}

WorkStepReply fromDrawing(const WorkStep &step, const std::optional<CreateWorkStepOptions> &options)
{
    const double b = mirrorSign(options);
    vngeo::CoordinateSystem<double, 2> mirror;
    mirror.unitaryMatrix(0, 0) = b;

    WorkStepReply reply;
    reply.status = 1;
    reply.indicators[cuttingType].emplace();
    WorkStep &made = reply.workStep;
    made.type = cuttingType;
    made.data = initialWorkStepData(cuttingType);
    made.twoDimInput = step.twoDimInput;
    made.inputAssembly = step.inputAssembly;
    if (step.assembly) {
        made.assembly = colourFacesAlong(*step.assembly, vngeo::Vector<double, 3>(0, 0, b));
    }
    made.twoDimRep = std::make_shared<const TwoDimRepresentation>(
        transformedTwoDimRepresentation(*step.twoDimInput->twoDimRep, mirror));
    made.internalDetails = step.internalDetails;
    return reply;
}

WorkStepReply fromFlatPattern(const WorkStep &step)
{
    std::shared_ptr<const TwoDimRepresentation> representation = step.twoDimRep;
    if (!representation) {
        representation = std::make_shared<const TwoDimRepresentation>(
            twoDimRepresentationFromPart(step.deferredData(), std::nullopt, false));
    }
    if (representation->innerOuterPolygons.empty()) {
        return {.status = 0, .indicators = {}, .workStep = step};
    }
    WorkStepReply reply;
    reply.status = representation->innerOuterPolygons.size() > 1 ? 2 : 1;
    reply.indicators = contourIndicators(*representation);
    WorkStep &made = reply.workStep;
    made = step;
    made.type = cuttingType;
    made.assembly = flatAssembly(*step.internalDetails.deductionBendGraph);
    made.twoDimRep = std::move(representation);
    made.data = {};
    return reply;
}

// A flat part with one surface of one flange and no bends.
bool isFlatSingleSurface(const vncad::Sheet &sheet)
{
    return sheet.hasConnectedSurfaces() && sheet.surfaceGraphIsTree() && sheet.surfaceGraph.edgeCount() == 0;
}

WorkStepReply fromPart(const WorkStep &step, const std::optional<CreateWorkStepOptions> &options)
{
    if (!step.part || !step.part->hasSheet()) {
        return declinedReply(noSheetFound);
    }
    if (!isFlatSingleSurface(step.part->sheet())) {
        return declinedReply("its sheet is not flat");
    }
    const vncad::Part &part = *step.part;
    const CreateWorkStepOptions used = options ? *options : CreateWorkStepOptions{.flipSide = fewerUpperSideFeatures(part)};
    const bool useUpperSurface = !used.flipSide;

    ReplyStateIndicatorMap indicators;
    if (auto faces = unassignedFaceDescriptors(part, useUpperSurface); !faces.empty()) {
        indicators[cuttingType].emplace().unassignedFaceDescriptors = std::move(faces);
    }
    if (used.workStepType != cuttingType) {
        if (const auto failure = surfaceFeatureRuleFailure(part, useUpperSurface)) {
            logRuleFailure(cuttingType, *failure);
            return declinedReply("by " + *failure, std::move(indicators));
        }
    }

    auto bendGraph = std::make_shared<const vncad::bendgraph::BendGraph>(
        vncad::bendgraph::createBendGraph(step.part, useUpperSurface));
    auto flatPattern = vncad::bendgraph::deriveBendGraph(*bendGraph);
    if (!flatPattern) {
        return declinedReply("its flat pattern cannot be laid out",
                             error::merge(std::move(indicators), singleIndicator(cuttingType, code("undefinedError"))));
    }
    auto deduction = std::make_shared<const vncad::bendgraph::DeductionBendGraph>(std::move(*flatPattern), false);
    if (boost::num_edges(*bendGraph) > 0 || !hasOneComponent(*bendGraph)) {
        return declinedReply("its sheet is not flat");
    }

    auto representation = std::make_shared<const TwoDimRepresentation>(
        twoDimRepresentationFromPart(*deduction->deductedBendGraph().get(), std::nullopt, false));
    indicators = error::merge(std::move(indicators), contourIndicators(*representation));

    WorkStepReply reply;
    // The cutting entry is always engaged here, so a part without remarks answers 2 too.
    reply.status = indicators.empty() ? 1 : 2;
    reply.indicators = std::move(indicators);
    WorkStep &made = reply.workStep;
    made.type = cuttingType;
    made.part = step.part;
    made.inputAssembly = step.inputAssembly;
    made.twoDimInput = step.twoDimInput;
    made.assembly = flatAssembly(*deduction);
    made.twoDimRep = std::move(representation);
    made.internalDetails = {.bendGraph = std::move(bendGraph),
                            .deductionBendGraph = std::move(deduction),
                            .createWorkStepOptions = used};
    return reply;
}

} // namespace

template <>
WorkStepReply createWorkStep<WorkStepType::sheetCutting>(const WorkStep &step,
                                                         const std::optional<CreateWorkStepOptions> &options)
{
    switch (step.type) {
    case WorkStepType::sheet:
    case WorkStepType::userDefined:
    case WorkStepType::packaging:
    case WorkStepType::transform:
        return {};
    default:
        break;
    }
    const auto &deduction = step.internalDetails.deductionBendGraph;
    if (step.inputAssembly && options && *options == step.internalDetails.createWorkStepOptions && deduction &&
        flangeCount(*deduction) == 1) {
        return fromFlatPattern(step);
    }
    if (step.twoDimInput) {
        return fromDrawing(step, options);
    }
    if (!step.inputAssembly && deduction && flangeCount(*deduction) > 1) {
        return fromFlatPattern(step);
    }
    return fromPart(step, options);
}

template <>
SourceQueryResult createSources<WorkStepType::sheetCutting>(const WorkStep &step)
{
    // A step without a thickness of its own asks for a sheet of thickness 0 rather than
    // reading a value that is not there.
    WorkStepSource source;
    source.workStep.type = WorkStepType::sheet;
    source.workStep.data = WorkStepDataContent<WorkStepType::sheet>{.thickness = step.sheetThickness().value_or(0.0)};
    SourceQueryResult result;
    result.status = 1;
    result.sources.push_back(std::move(source));
    return result;
}

TwoDimRepresentation transformedTwoDimRepresentation(const TwoDimRepresentation &representation,
                                                     const vngeo::CoordinateSystem<double, 2> &frame)
{
    TwoDimRepresentation result;
    result.innerOuterPolygons.reserve(representation.innerOuterPolygons.size());
    for (const auto &contour : representation.innerOuterPolygons) {
        auto mapped = vngeo::d2::transformed(vngeo::d2::InnerOuterPolygon(contour), frame);
        mapped.normalizeOrientation();
        result.innerOuterPolygons.push_back(std::move(mapped));
    }
    for (const auto &object : representation.engravings.segments) {
        result.engravings.add(vngeo::d2::transformed(object.value, frame), object.style, object.objectData);
    }
    return result;
}

bool hasOneComponent(const vncad::bendgraph::BendGraph &bendGraph)
{
    return vngraph::isConnected(bendGraph);
}

} // namespace zorv::cam
