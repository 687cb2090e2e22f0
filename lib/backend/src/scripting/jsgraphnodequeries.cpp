// The queries of zorv.node that try work-step creations or compute values from a node's
// geometry: work-step availability, the force check, bend lines, flange lengths and the
// prism camera.

#include "scripting/jsgraphnode.hpp"

#include "scripting/geometryforms.hpp"
#include "scripting/processhelper.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"
#include "vncad/prismbody.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/camera.hpp"
#include "zorvbase/graph/camservices.hpp"

#include "vnqtbase/futuretask.hpp"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/graph/adjacency_list.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

namespace zorv::backend {

namespace {

using vncad::bendgraph::BendDataStandard;
using vncad::bendgraph::BendGraph;

// An empty request tries the values 0 to 10, cast to cam::WorkStepType. This relies on enumerators
// numbered from 0 without gaps; one with the value 11 would be left out until this count grows.
constexpr std::size_t workStepTypeCount = 11;

// "GraphNode for vertex N <what>" after the function's name.
QString vertexMessage(const char *function, const VertexObject &vertex, const char *what)
{
    // `function` is the bare script name and `what` brings its own full stop: vertex 7 gives
    // "node.computeBendLineData(): GraphNode for vertex 7 does not provide sheet thickness."
    const std::string text =
        std::string("node.") + function + "(): GraphNode for vertex " + std::to_string(vertex.vertex) + ' ' + what;
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The standard data of a bend; none for a bend flagged invalid (no valid data).
const BendDataStandard *validBendData(const vncad::bendgraph::Bend &bend)
{
    // The pointer leads into the bend itself, so it is valid only as long as the graph that holds
    // the bend.
    return std::get_if<BendDataStandard>(&bend.data);
}

} // namespace

// Returns the type along with the answer, so the collecting code can filter the results without
// going back to the request. Catching here keeps one failed trial from ending the check of the
// other types.
std::pair<cam::WorkStepType, bool> isWorkStepTypeAvailable(const GraphNode &node, cam::WorkStepType type)
{
    try {
        return {type, createsWorkStep(node, type)};
    } catch (...) {
        // A failed trial only means the type cannot be taken.
        return {type, false};
    }
}

// Blocks until every trial is done, with or without threads. The result keeps the order of
// `types`, and a type named twice is tried and returned twice.
std::vector<cam::WorkStepType> checkWorkStepAvailabilityImplImpl(const GraphNode &node,
                                                                 std::vector<cam::WorkStepType> types, bool useThreads)
{
    if (types.empty()) {
        for (std::size_t t = 0; t < workStepTypeCount; ++t) {
            types.push_back(static_cast<cam::WorkStepType>(t));
        }
    }
    using Trial = std::pair<cam::WorkStepType, bool>;
    std::vector<Trial> done;
    // Must be declared before the guard below: locals are destroyed in reverse order, so the guard
    // waits while the futures still exist.
    std::vector<QFuture<Trial>> running;
    // The tasks read the node by reference: none may outlive this call, also when the
    // collect phase is left by an exception.
    struct WaitForAll
    {
        // A reference, because the guard is built while the list is still empty and has to see the
        // futures added later.
        std::vector<QFuture<Trial>> &tasks;
        ~WaitForAll()
        {
            for (QFuture<Trial> &task : tasks) {
                task.waitForFinished();
            }
        }
    } const waitForAll{running};
    if (useThreads) {
        running.reserve(types.size());
        // The tasks get a bare pointer and no share in the node, so the caller has to keep the
        // node alive until this function returns.
        const GraphNode *shared = &node;
        for (const cam::WorkStepType type : types) {
            running.push_back(QtConcurrent::run(QThreadPool::globalInstance(),
                                                [shared, type] { return isWorkStepTypeAvailable(*shared, type); }));
        }
        // Waiting in QFuture::result runs a task that no pool thread has taken yet in this
        // thread, so a check started from a pool task never waits for a free thread.
        for (QFuture<Trial> &task : running) {
            // Collects in starting order, not in finishing order, so both modes return the same
            // sequence.
            done.push_back(task.result());
        }
    } else {
        for (const cam::WorkStepType type : types) {
            done.push_back(isWorkStepTypeAvailable(node, type));
        }
    }
    std::vector<cam::WorkStepType> available;
    // Only a size hint; a longer request with repeated types still fits, as the vector grows.
    available.reserve(workStepTypeCount);
    for (const auto &[type, ok] : done) {
        if (ok) {
            available.push_back(type);
        }
    }
    return available;
}

// True when at least one of the two sheet types can be created. The tests run from cheap to
// costly: a null node or one of another type than userDefinedBase gives false without any trial.
bool canForceSheetMetalPartImplImpl(const std::shared_ptr<const GraphNode> &node, bool useThreads)
{
    return node && node->workStepType() == cam::WorkStepType::userDefinedBase &&
           !checkWorkStepAvailabilityImplImpl(*node, {cam::WorkStepType::sheetCutting, cam::WorkStepType::sheetBending},
                                              useThreads)
                .empty();
}

// An unknown vertex gives the same empty list as a node that can take none of the types; only the
// raised error tells them apart.
std::vector<cam::WorkStepType> JsGraphNode::checkWorkStepAvailabilityImpl(const VertexObject &vertex,
                                                                         const std::vector<cam::WorkStepType> &types)
{
    const auto node = findNode(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("node.checkWorkStepAvailability(): Invalid Vertex."), vertex, graph);
        return {};
    }
    return checkWorkStepAvailabilityImplImpl(*node, types, useThreads);
}

std::shared_ptr<const vnqtbase::Future<bool>> JsGraphNode::asyncCanForceSheetMetalPartImpl(const VertexObject &vertex)
{
    // The lookup and its error stay in the calling thread; a task receives just the node found
    // here.
    auto node = findNode(vertex);
    if (!node) {
        // Still a handle: its value is false.
        raiseInvalidVertex(*this, QStringLiteral("node.canForceSheetMetalPart(): Invalid Vertex."), vertex, graph);
    }
    if (useThreads) {
        // The task owns a share of the node and does not capture `this`, so it depends on neither
        // the script object nor its current graph. It passes `true` itself, so the two trials
        // become further pool tasks that this one waits for.
        return vnqtbase::startFutureTask([node = std::move(node)] { return canForceSheetMetalPartImplImpl(node, true); });
    }
    // Without threads the check runs right here, and the caller gets a handle that already has its
    // value.
    return vnqtbase::Future<bool>::ready(canForceSheetMetalPartImplImpl(node, false));
}

// No value means that the node has no such data or that an error was raised; an empty list means a
// sheet node with a flat representation but without both bend graphs. Otherwise there is one entry
// for each edge of the computed graph, in edge order.
std::optional<std::vector<BendLineData>> JsGraphNode::computeBendLineDataImpl(const VertexObject &vertex)
{
    const auto node = findNode(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("node.computeBendLineData(): Invalid Vertex."), vertex, graph);
        return std::nullopt;
    }
    const cam::WorkStepType type = node->workStepType();
    if (type != cam::WorkStepType::sheetCutting && type != cam::WorkStepType::sheetBending) {
        return std::nullopt;
    }
    const cam::WorkStep &step = node->workStep();
    const std::optional<double> thickness = cam::services().sheetThickness(step);
    // Tested before the flat representation, so a sheet node lacking both raises the error instead
    // of quietly returning nothing.
    if (!thickness) {
        raiseScriptError(vertexMessage("computeBendLineData", vertex, "does not provide sheet thickness."));
        return std::nullopt;
    }
    if (!step.twoDimRep) {
        return std::nullopt;
    }
    std::vector<BendLineData> result;
    // Has to come before the two reads below, since the result of bendData() is dereferenced
    // without a further test.
    if (!step.hasDeferredData() || !step.hasBendData()) {
        return result;
    }
    const BendGraph &computed = step.deferredData();
    const BendGraph &constructed = *step.bendData();
    const auto &bendLines = step.twoDimRep->bendLines;
    const std::size_t flanges = boost::num_vertices(constructed);
    // Counts the edges of the computed graph. It serves both as the bend's descriptor and as its
    // index into `bendLines`, so it must advance for invalid bends too.
    std::int32_t i = 0;
    for (const auto &c : boost::make_iterator_range(boost::edges(computed))) {
        const std::size_t u = boost::source(c, computed), v = boost::target(c, computed);
        const BendDataStandard *resulting = validBendData(computed[c]);
        const BendDataStandard *built = nullptr;
        // The computed graph may have vertices that the constructed one lacks, and boost::edge
        // must not be asked about a vertex outside its graph.
        if (u < flanges && v < flanges) {
            if (const auto [b, found] = boost::edge(u, v, constructed); found) {
                built = validBendData(constructed[b]);
            }
        }
        BendLineData line;
        // An invalid bend, or one without its constructed counterpart, keeps its own
        // position as descriptor so that it names no other bend.
        line.bendDescriptor = i;
        if (resulting != nullptr && built != nullptr) {
            // The inner radius is the outer one less the sheet thickness, never below 0: with
            // thickness 2, an outer radius of 5 gives 3 and one of 1.5 gives 0.
            line.constructedInnerRadius = std::max(0.0, std::abs(built->outerRadius) - *thickness);
            line.resultingInnerRadius = std::max(0.0, std::abs(resulting->outerRadius) - *thickness);
            line.bendAngle = resulting->angle;
            // There may be fewer bend lines than bends; such a bend keeps its radii and angle but
            // gets no segments.
            if (static_cast<std::size_t>(i) < bendLines.size()) {
                for (const vngeo::d2::Segment &s : bendLines[static_cast<std::size_t>(i)]) {
                    line.segments.push_back({SegmentContent<SegmentType::line>{s.from, s.to}});
                }
            }
        }
        result.push_back(std::move(line));
        ++i;
    }
    return result;
}

// Bounding box of one flange in the coordinate system of its side of the bend. Outer contours are
// enough, as holes cannot widen the extent. A flange without polygons gives the default box, which
// the caller detects with isEmpty().
vngeo::Box2d flangeBox(const std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> &polygons,
                       const vncad::bendgraph::Bend &bend, std::size_t flange)
{
    const auto &side = vncad::bendgraph::sideOf(bend, flange);
    const auto toBend = vncad::bendgraph::rigidInverse(side.coordinateSystem);
    vngeo::Box2d box;
    if (flange >= polygons.size()) {
        return box;
    }
    for (const vngeo::d2::InnerOuterPolygon &region : polygons[flange]) {
        const vngeo::d2::Polygon placed(vngeo::d2::transformed(region.outerPolygon.path, toBend));
        const vngeo::Box2d &b = placed.boundingBox();
        for (std::size_t k = 0; k < 2; ++k) {
            box.lower[k] = std::min(box.lower[k], b.lower[k]);
            box.upper[k] = std::max(box.upper[k], b.upper[k]);
        }
    }
    return box;
}

// Measures each flange from the virtual sharp corner of the bend, in three steps: its extent
// across the bend line, the arc taken off on the target side, and the distance from tangent line
// to sharp added on both sides.
std::optional<std::vector<BendLineFlangeLength>> JsGraphNode::computeBendLineFlangeLengthsImpl(const VertexObject &vertex)
{
    static constexpr const char *function = "computeBendLineFlangeLengths";
    const auto node = findNode(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("node.computeBendLineFlangeLengths(): Invalid Vertex."), vertex,
                           graph);
        return std::nullopt;
    }
    // Unlike computeBendLineData, which returns no value for an unsuitable node, this function
    // treats the wrong type as a script error.
    if (node->workStepType() != cam::WorkStepType::sheetBending) {
        raiseScriptError(vertexMessage(function, vertex, "is not of type sheetBending."));
        return std::nullopt;
    }
    const cam::WorkStep &step = node->workStep();
    const std::optional<double> thickness = cam::services().sheetThickness(step);
    if (!thickness) {
        raiseScriptError(vertexMessage(function, vertex, "does not provide sheet thickness."));
        return std::nullopt;
    }
    std::vector<BendLineFlangeLength> result;
    // From here on `graph` means the bend graph and hides the member with the document graph,
    // which the invalid-vertex error above still uses.
    const BendGraph *graph = step.bendData();
    if (graph == nullptr || boost::num_edges(*graph) == 0) {
        return result;
    }
    std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> polygons;
    polygons.reserve(boost::num_vertices(*graph));
    for (const auto f : boost::make_iterator_range(boost::vertices(*graph))) {
        // One entry per vertex in vertex order, also for a flange without area, because flangeBox
        // uses the vertex as index.
        polygons.push_back(vngeo::d2::innerOuterPolygons((*graph)[f].area, 1e-4, 1e-4, 1e-4));
    }
    // The tangent of half the angle grows without bound towards 180 degrees; with this cap the
    // factor stays at about 3.73.
    constexpr double largestTangentAngle = 2.6179938779914944; // 150 degrees
    std::int32_t i = 0;
    for (const auto &e : boost::make_iterator_range(boost::edges(*graph))) {
        const auto &bend = (*graph)[e];
        const BendDataStandard *data = validBendData(bend);
        if (data == nullptr) {
            // An invalid bend keeps its place in the list but has zero lengths and the descriptor
            // -1, whereas computeBendLineData keeps the position as descriptor.
            result.push_back({0, 0, -1});
            ++i;
            continue;
        }
        const double a = std::abs(data->angle);
        const double r = data->outerRadius;
        // The sign of the angle decides whether the thickness comes off: with outer radius 5 and
        // thickness 2, +90 degrees gives 3 and -90 degrees gives 5.
        const double innerRadius = data->angle > 0 ? std::max(0.0, r - *thickness) : r;
        const vngeo::Box2d lhsBox = flangeBox(polygons, bend, boost::source(e, *graph));
        const vngeo::Box2d rhsBox = flangeBox(polygons, bend, boost::target(e, *graph));
        // The source flange lies towards negative x, so its length is the negated lower bound.
        const double lhs = lhsBox.isEmpty() ? 0.0 : std::max(0.0, -lhsBox.lower.x());
        // The target flange lies towards positive x with the bend's arc in between. For 90 degrees
        // and inner radius 3 the arc is about 4.71, so an upper bound of 34.71 leaves 30.
        const double rhs = rhsBox.isEmpty() ? 0.0 : std::max(0.0, rhsBox.upper.x() - a * innerRadius);
        // From the tangent lines to the virtual sharp; very sharp bends would run away.
        const double k = std::tan(0.5 * std::min(a, largestTangentAngle)) * r;
        // Continuing that example with outer radius 5: tan(45 degrees) * 5 adds 5, which makes the
        // target length 35.
        result.push_back({lhs + k, rhs + k, i});
        ++i;
    }
    return result;
}

// Gives a camera looking along the common bend direction in world coordinates. Apart from an
// unknown vertex, each unmet condition returns no value without raising an error.
std::optional<vngeo::d3::Camera3> JsGraphNode::prismNestingImpl(const VertexObject &vertex)
{
    const auto node = findNode(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("node.prismNestingImpl(): Invalid Vertex."), vertex, graph);
        return std::nullopt;
    }
    const cam::WorkStep &step = node->workStep();
    if (!step.part || !step.part->hasSheet()) {
        return std::nullopt;
    }
    const vncad::Sheet &sheet = step.part->sheet();
    const auto loops = vncad::prismBodyProfile(sheet);
    // Exactly one profile loop is accepted, and it must not be empty because its last element is
    // read next.
    if (loops.size() != 1 || loops.front().empty() || !step.assembly) {
        return std::nullopt;
    }
    const vngeo::Vector<double, 3> d = vncad::prismBodyDirection(sheet, loops.front().back());
    const auto assemblies = vngeo::d3::recursiveSubAssemblies(step.assembly);
    // The first assembly with a Brep supplies the placement; any further ones are not considered.
    const auto holder = std::find_if(assemblies.begin(), assemblies.end(),
                                     [](const std::shared_ptr<const vngeo::d3::Assembly> &a) { return a->brep() != nullptr; });
    if (holder == assemblies.end()) {
        return std::nullopt;
    }
    // A direction is only rotated, so the matrix is applied without the origin of the coordinate
    // system.
    const vngeo::Vector<double, 3> w = (*holder)->worldCoordinateSystem().unitaryMatrix * d;
    vngeo::d3::Camera3 camera;
    camera.eye = vngeo::Point<double, 3>{0.0, 0.0, 0.0};
    camera.center = vngeo::Point<double, 3>{w[0], w[1], w[2]};
    // The up vector must not be parallel to the view: for the direction (0, 1, 0) the y axis would
    // be, so a direction with almost no x part takes the x axis.
    camera.up = std::abs(w[0]) > 1e-4 ? vngeo::Vector<double, 3>{0.0, 1.0, 0.0} : vngeo::Vector<double, 3>{1.0, 0.0, 0.0};
    return camera;
}

} // namespace zorv::backend
