/*
 * Turns a part recognised as a tube into a tube-cutting step, and describes the tube it is cut
 * from as that step's source. Both paths first ask the same test whether the part is a closed
 * four-bend rectangular tube or a circular one. The cutting path then measures the profile,
 * unrolls the wall into layered 2-D paths and compares the unrolled width with the profile's outer
 * contour before it fills the step. In the unrolled drawing x runs along the tube and y around it.
 */
#include "cam/tubecutting.hpp"

#include "cam/featurecoverage.hpp"
#include "cam/tubecuttinglayers.hpp"
#include "cam/tubestep.hpp"
#include "cam/tubeunrolling.hpp"

#include "vncad/bend.hpp"
#include "vncad/part.hpp"

#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/camera.hpp"
#include "vngeo3d/d3/d3tod2.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <variant>
#include <vector>

namespace zorv::cam {

namespace tubeCutting {
namespace {
// A rectangular profile's two outer sides (dimension1 >= dimension2), or a circular
// profile's outer radius (dimension2 0), as measured.
struct ProfileDimensions
{
    double dimension1 = 0;
    double dimension2 = 0;
    bool isCircular = false;
};
} // namespace
} // namespace tubeCutting

namespace {

using vngeo::d2::Segment;
using Vector3 = vngeo::Vector<double, 3>;
using TubeCuttingData = WorkStepDataContent<WorkStepType::tubeCutting>;

// Two directions are parallel from this squared cosine on (0.99999 squared).
constexpr double parallelCosine2 = 0.9999800001;
// How far a bend of a rectangular tube may be from a quarter turn, radians.
constexpr double quarterBendTolerance = 0.01;
// A closed rectangular profile has one bend at each of its four corners.
constexpr std::size_t rectangularTubeBendCount = 4;
// A silhouette narrower than this gives no profile size.
constexpr double minimumProfileExtent = 1e-6;
// Relative to perimeters above 1, absolute below.
constexpr double contourTolerance = 1e-4;

[[nodiscard]] vngeo::Box2d segmentsBox(const std::vector<Segment> &segments)
{
    vngeo::Box2d box;
    for (const Segment &s : segments) {
        box = vngeo::united(box, vngeo::d2::boundingBox(s));
    }
    return box;
}

// The box of every segment of the layer's paths; empty without any.
[[nodiscard]] vngeo::Box2d layerBox(const vngeo::d2::Layered &layered, std::uint32_t layer)
{
    std::vector<Segment> segments;
    for (const auto &[descriptor, path] : layered.layeredPaths) {
        if (descriptor == layer) {
            segments.insert(segments.end(), path.begin(), path.end());
        }
    }
    return segmentsBox(segments);
}

// The two outer sides of a rectangular profile, measured on the silhouette of the
// assembly seen along the bend axis; none when too few straight sides are seen.
[[nodiscard]] std::optional<tubeCutting::ProfileDimensions> rectangularProfile(const vncad::Sheet &sheet,
                                                                              const std::shared_ptr<const vngeo::d3::Assembly> &assembly)
{
    // The bend axis is given in part coordinates, so it is turned into world directions to match
    // the assembly. Reading the optional relies on isCuttableTube having accepted the part first.
    const Vector3 n =
        vngeo::normalized(assembly->worldCoordinateSystem().unitaryMatrix * sheet.commonBendAxis().value());
    const vngeo::d3::Camera3 camera{{0.0, 0.0, 0.0}, {n.x(), n.y(), n.z()}, {n.z(), n.x(), n.y()}};
    const vngeo::d2::Polygon silhouette = vngeo::d3::shadow(assembly, camera);

    std::vector<Segment> straight;
    std::copy_if(silhouette.path.begin(), silhouette.path.end(), std::back_inserter(straight),
                 [](const Segment &s) { return !vngeo::d2::isArc(s); });
    if (straight.empty()) {
        return std::nullopt;
    }

    // The heaviest direction class (weights: squared lengths) gives the profile's axes.
    struct DirectionClass
    {
        vngeo::Vector2d direction;
        double weight = 0;
    };
    // Weighing by squared length lets long sides outvote short chamfers. A 100 x 50 outline gives
    // classes of 20000 and 5000, so the 100 side sets the first axis.
    std::vector<DirectionClass> classes;
    for (const Segment &s : straight) {
        const vngeo::Vector2d d = s.to - s.from;
        const double weight = vngeo::squaredNorm(d);
        const auto parallel = std::find_if(classes.begin(), classes.end(), [&](const DirectionClass &c) {
            const double along = vngeo::dot(c.direction, d);
            // Squaring the dot product ignores the sign, so opposite sides of the profile fall
            // into one class, and it avoids normalising each segment.
            return along * along >= parallelCosine2 * vngeo::squaredNorm(c.direction) * weight;
        });
        if (parallel == classes.end()) {
            classes.push_back({d, weight});
        } else {
            parallel->weight += weight;
        }
    }
    std::stable_sort(classes.begin(), classes.end(),
                     [](const DirectionClass &a, const DirectionClass &b) { return a.weight > b.weight; });
    const vngeo::Vector2d u = vngeo::normalized(classes.front().direction);
    const std::pair<vngeo::Vector2d, vngeo::Vector2d> axes{u, {-u.y(), u.x()}};

    std::erase_if(straight, [&](const Segment &s) { return isObliqueToAxes(axes, s); });
    // A rectangle needs four sides along the axes; with fewer left the size would be a guess, so
    // none is given.
    if (straight.size() <= 3) {
        return std::nullopt;
    }
    // The box below is aligned to x and y, so a tilted profile must be turned first or it would
    // measure too large. The matrix takes u to the x axis: for u = (0.6, 0.8) it gives 0.36 + 0.64
    // = 1 and -0.48 + 0.48 = 0. A profile already along either axis is left as it is.
    if (u.x() * u.x() < parallelCosine2 && u.y() * u.y() < parallelCosine2) {
        vngeo::CoordinateSystem<double, 2> turn;
        turn.unitaryMatrix(0, 0) = u.x();
        turn.unitaryMatrix(1, 0) = -u.y();
        turn.unitaryMatrix(0, 1) = u.y();
        turn.unitaryMatrix(1, 1) = u.x();
        for (Segment &s : straight) {
            s = vngeo::d2::transformed(s, turn);
        }
    }
    const vngeo::Box2d box = segmentsBox(straight);
    const double width = box.upper.x() - box.lower.x();
    const double height = box.upper.y() - box.lower.y();
    if (width < minimumProfileExtent || height < minimumProfileExtent) {
        return std::nullopt;
    }
    return tubeCutting::ProfileDimensions{std::max(width, height), std::min(width, height), false};
}

// The length of the profile's outer contour: the rectangle with its corners rounded by
// the bends, or the circle of the outer wall.
[[nodiscard]] double outerContourLength(const vncad::Part &part, const tubeCutting::ProfileDimensions &dimensions)
{
    if (dimensions.isCircular) {
        const vncad::CircularTube &tube = part.circularTube();
        const auto surface = vncad::detail::sampledFaceFrame(*tube.brep, tube.faceIndices().front());
        // Throws the same exception type that std::get raises below when the face is not a
        // cylinder, so both cases look alike to the caller.
        if (!surface) {
            throw std::bad_variant_access();
        }
        return 2 * std::numbers::pi * std::sqrt(std::get<vngeo::d3::FaceCylinder>(*surface).squaredRadius);
    }
    const auto &graph = part.sheet().surfaceGraph;
    double length = 2 * (dimensions.dimension1 + dimensions.dimension2);
    for (const vngraph::Edge &e : graph.edges()) {
        const auto [angle, radius] = vncad::bendAngleAndRadius(e, graph);
        // Each rounded corner replaces two straight pieces of length r by an arc of length angle *
        // r. A 100 x 50 profile with four quarter bends of radius 5 gives 300 - 4 * 2.146 =
        // 291.416. The 2r holds only for quarter turns, which isCuttableTube has checked.
        length += (std::abs(angle) - 2) * std::abs(radius);
    }
    return length;
}

// The seams' extent in y is the unrolled width, which has to equal the way around the outer wall.
[[nodiscard]] bool matchesOuterContour(const vngeo::d2::Layered &layered, double perimeter)
{
    const vngeo::Box2d seams = layerBox(layered, tubeCutting::seamLayer);
    return tubeCutting::unrolledWidthMatches(seams.upper.y() - seams.lower.y(), perimeter);
}

} // namespace

namespace tubeCutting {

// A part with a sheet is judged by that sheet alone; the circular tube is looked at only when
// there is none. The surface graph must not be a tree, since a closed profile leads back to its
// first surface while an open channel does not.
bool isCuttableTube(const vncad::Part &part)
{
    if (part.hasSheet()) {
        const vncad::Sheet &sheet = part.sheet();
        if (!sheet.isPrismAlongBendAxis() || sheet.surfaceGraphIsTree()
            || sheet.surfaceGraph.edgeCount() != rectangularTubeBendCount) {
            return false;
        }
        for (const vngraph::Edge &e : sheet.surfaceGraph.edges()) {
            const double angle = vncad::bendAngleAndRadius(e, sheet.surfaceGraph).first;
            // The sign of the angle only tells the bend direction, so it is dropped before
            // comparing with a quarter turn.
            if (std::abs(std::numbers::pi / 2 - std::abs(angle)) >= quarterBendTolerance) {
                return false;
            }
        }
        return true;
    }
    return part.hasCircularTube();
}

bool unrolledWidthMatches(double width, double perimeter)
{
    // A perimeter of 300 allows 0.03 either way. The absolute floor keeps the tolerance from
    // vanishing for tiny profiles, and both rules meet at 1.
    const double tolerance = perimeter > 1 ? contourTolerance * perimeter : contourTolerance;
    return std::abs(width - perimeter) <= tolerance;
}

} // namespace tubeCutting

template <>
WorkStepReply createWorkStep<WorkStepType::tubeCutting>(const WorkStep &step,
                                                        const std::optional<CreateWorkStepOptions> &options)
{
    if (!step.inputAssembly || !step.part || !tubeCutting::isCuttableTube(*step.part)) {
        return declinedReply("no tube was found in its solid");
    }
    const auto assembly = vngeo::d3::descendSingleChildren(step.inputAssembly);
    const vncad::Part &part = *step.part;

    WorkStepReply reply;
    reply.status = 1;
    // Faces of no feature decline the step unless the options force tube cutting. When forced, the
    // step is made with status 2, and the indicators name the faces in both cases.
    if (const auto faces = unassignedFaceDescriptors(part, true); !faces.empty()) {
        reply.indicators = singleIndicator(WorkStepType::tubeCutting,
                                           undetectedFeaturesCode(WorkStepType::tubeCutting).value(), faces);
        if (!options || options->workStepType != WorkStepType::tubeCutting) {
            reply.status = 0;
            reply.declined = "its tube has faces of no feature";
            return reply;
        }
        reply.status = 2;
    }

    // Stays empty if the silhouette of a rectangular tube gives no size. The contour check is then
    // skipped and the step is made without a profile shape.
    std::optional<tubeCutting::ProfileDimensions> dimensions;
    if (part.hasSheet()) {
        dimensions = rectangularProfile(part.sheet(), assembly);
    } else {
        dimensions = tubeCutting::ProfileDimensions{part.circularTube().radius(), 0, true};
    }

    const auto layered =
        part.hasSheet() ? tubeCutting::unrollRectangularTube(part, 0) : tubeCutting::unrollCircularTube(part);
    if (!layered) {
        return declinedReply("its tube cannot be unrolled");
    }
    if (dimensions && !matchesOuterContour(*layered, outerContourLength(part, *dimensions))) {
        spdlog::error("Unrolled tube does not match the profile's outer contour");
        return declinedReply("its unrolled tube does not match the profile's outer contour");
    }

    WorkStep &made = reply.workStep;
    // The copy brings along everything the step already holds, and the lines below replace only
    // what cutting defines. Status and indicators sit in the reply beside it and keep their values
    // from above.
    made = step;
    made.type = WorkStepType::tubeCutting;
    made.assembly = step.inputAssembly;
    const vngeo::Box2d ends = layerBox(*layered, tubeCutting::outerContourLayer);
    // With no paths in the outer contour layer there is nothing to measure, and the length is
    // minus infinity instead of a difference taken from an empty box.
    const double extrusionLength =
        ends.isEmpty() ? -std::numeric_limits<double>::infinity() : ends.upper.x() - ends.lower.x();
    std::optional<ProfileShape> shape;
    if (dimensions) {
        shape = dimensions->isCircular ? ProfileShape(CircularShape{dimensions->dimension1})
                                       : ProfileShape(RectangularShape{dimensions->dimension1, dimensions->dimension2});
    }
    made.data = TubeCuttingData{extrusionLength, shape, *layered};
    return reply;
}

// Answers with a default result for the same parts that createWorkStep declines as no tube.
// Otherwise there is one source, a tube step sharing the part.
SourceQueryResult tubeCuttingSourceQuery(const WorkStep &step)
{
    if (!step.part || !tubeCutting::isCuttableTube(*step.part)) {
        return {};
    }
    const vncad::Part &part = *step.part;
    const Vector3 axis =
        vngeo::normalized(part.hasSheet() ? part.sheet().commonBendAxis().value() : part.circularTube().axis());

    WorkStepSource source;
    WorkStep &tube = source.workStep;
    tube.type = WorkStepType::tube;
    tube.part = step.part;
    if (step.inputAssembly) {
        // The copy is needed because setting the coordinate system changes the assembly, and the
        // input assembly belongs to the cutting step too. The source tube ends up with its axis
        // along x; without an input assembly it has no assembly.
        const auto turned =
            vngeo::d3::Assembly::deepCopy(*vngeo::d3::descendSingleChildren(step.inputAssembly), nullptr);
        turned->setCoordinateSystem(tubeCutting::rotationOntoXAxis(axis));
        tube.assembly = turned;
    }
    tube.data = WorkStepDataContent<WorkStepType::tube>{};
    return {1, {std::move(source)}};
}

} // namespace zorv::cam
