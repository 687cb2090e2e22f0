#include "cam/sheetcutting.hpp"

#include "cam/featurecoverage.hpp"
#include "cam/partrepresentation.hpp"
#include "cam/sheetshape.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"
#include "vncad/unfolding.hpp"
#include "vnstd/vngraphviews.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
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
            twoDimRepresentationFromPart(*step.internalDetails.deductionBendGraph, std::nullopt, false));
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
    // The cutting step's own content, as every cutting step holds it (documents added back
    // give a step without it its type's content).
    made.data = initialWorkStepData(cuttingType);
    return reply;
}

// A flat part with one surface of one flange and no bends.
bool isFlatSingleSurface(const vncad::Sheet &sheet)
{
    return sheet.hasConnectedSurfaces() && sheet.surfaceGraphIsTree() && sheet.surfaceGraph.edgeCount() == 0;
}

// The bend graph of the used side, the deduction graph of its one flange and the flat part
// cut from it; `failure` says why there is none (the flat pattern fails to lay out when
// `undefinedError`).
struct CutFlat
{
    std::shared_ptr<const vncad::bendgraph::BendGraph> bendGraph;
    std::shared_ptr<const vncad::bendgraph::DeductionBendGraph> deduction;
    std::shared_ptr<const TwoDimRepresentation> representation;
    std::string failure;
    bool undefinedError = false;
};

CutFlat cutFlat(const std::shared_ptr<const vncad::Part> &part, bool useUpperSurface)
{
    CutFlat c;
    c.bendGraph =
        std::make_shared<const vncad::bendgraph::BendGraph>(vncad::bendgraph::createBendGraph(part, useUpperSurface));
    auto flatPattern = vncad::bendgraph::deriveBendGraph(*c.bendGraph);
    if (!flatPattern) {
        c.failure = "its flat pattern cannot be laid out";
        c.undefinedError = true;
        return c;
    }
    c.deduction = std::make_shared<const vncad::bendgraph::DeductionBendGraph>(std::move(*flatPattern), false);
    if (boost::num_edges(*c.bendGraph) > 0 || !hasOneComponent(*c.bendGraph)) {
        c.failure = "its sheet is not flat";
        return c;
    }
    c.representation = std::make_shared<const TwoDimRepresentation>(
        twoDimRepresentationFromPart(*c.deduction, std::nullopt, false));
    return c;
}

// Why a part that a rule refuses unless forced is no sheet part whatever the process:
// its flat part is too narrow for its thickness. Nothing where that cannot be told (no
// flat part, or cutting it failed): the rule is reason enough then.
std::optional<std::string> thickSheetOfRefusedPart(const std::shared_ptr<const vncad::Part> &part,
                                                   bool useUpperSurface)
{
    try {
        const CutFlat c = cutFlat(part, useUpperSurface);
        return c.failure.empty() ? thickSheetFailure(part->sheet().thickness, *c.representation) : std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

WorkStepReply fromPart(const WorkStep &step, const std::optional<CreateWorkStepOptions> &options)
{
    if (!step.part || !step.part->hasSheet()) {
        return declinedReply(noSheetFound);
    }
    if (auto turned = turnedPartFailure(*step.part)) {
        return declinedReply(std::move(*turned));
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
            // A forced process passes over the rule, not over a sheet too thick to be one:
            // that is the reason then.
            if (auto thick = thickSheetOfRefusedPart(step.part, useUpperSurface)) {
                return declinedReply(std::move(*thick));
            }
            logRuleFailure(cuttingType, *failure);
            return declinedReply("by " + *failure, std::move(indicators));
        }
    }

    CutFlat flat = cutFlat(step.part, useUpperSurface);
    if (flat.undefinedError) {
        return declinedReply(std::move(flat.failure),
                             error::merge(std::move(indicators), singleIndicator(cuttingType, code("undefinedError"))));
    }
    if (!flat.failure.empty()) {
        return declinedReply(std::move(flat.failure));
    }
    if (auto thick = thickSheetFailure(part.sheet().thickness, *flat.representation)) {
        return declinedReply(std::move(*thick));
    }
    indicators = error::merge(std::move(indicators), contourIndicators(*flat.representation));

    WorkStepReply reply;
    // The cutting entry is always engaged here, so a part without remarks answers 2 too.
    reply.status = indicators.empty() ? 1 : 2;
    reply.indicators = std::move(indicators);
    WorkStep &made = reply.workStep;
    made.type = cuttingType;
    made.data = initialWorkStepData(cuttingType);
    made.part = step.part;
    made.inputAssembly = step.inputAssembly;
    made.twoDimInput = step.twoDimInput;
    made.assembly = flatAssembly(*flat.deduction);
    made.twoDimRep = std::move(flat.representation);
    made.internalDetails = {.bendGraph = std::move(flat.bendGraph),
                            .deductionBendGraph = std::move(flat.deduction),
                            .createWorkStepOptions = used,
                            .previousNesting = nullptr};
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
