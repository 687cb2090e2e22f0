// One drawing per bend step: the step's camera, its measures, the part's mesh edges
// projected and faded out around the measured flanges (bold where they belong to the
// step), then angle, flange-length and overall dimensions and the thickness lines of
// the end flanges.

#include "vncad/measure/sceneassembly.hpp"

#include "measure/dimensions.hpp"
#include "measure/measurementfacegraph.hpp"
#include "measure/measurementgraph.hpp"
#include "measure/sceneassemblyinternal.hpp"
#include "measure/stepcamera.hpp"
#include "vncad/part.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include <cstddef>
#include <utility>

namespace vncad {

namespace {

constexpr double coincidentSquared = 1e-8;
// How far beyond the view box (in box widths and heights) an edge may start to be drawn.
constexpr double selectionGrowth = 1.5;

const vngeo::CoordinateSystem<double, 3> identity{};

vngeo::d2::scene::Style boldOutlineStyle()
{
    vngeo::d2::scene::Style style;
    style.strokeColor = vngeo::d2::scene::Color::black;
    style.strokeWidth = 2.0;
    return style;
}

vngeo::d2::scene::Style thinOutlineStyle(int pass)
{
    vngeo::d2::scene::Style style;
    style.strokeColor = vngeo::d2::scene::Color::lightgrey;
    style.strokeWidth = clipPassStrokeWidth(pass);
    return style;
}

vngeo::Point2d viewPoint(const MeasurementRenderer &renderer, const vngeo::Point<double, 3> &point)
{
    const auto p = vngeo::d3::applyCoordinateSystem(point, renderer.viewSystem);
    return {p.x(), p.y()};
}

// Marks the edges of the outer loop of the face use.
void markOuterLoop(const vngeo::d3::Brep &brep, std::uint32_t faceUse, std::vector<bool> &marks)
{
    const auto loopUse = brep.outerLoopUse(vngeo::d3::FaceUseDescriptor(faceUse));
    for (const auto edgeUse : brep.loopUseEdgeUses(loopUse)) {
        marks[brep.edge(edgeUse)] = true;
    }
}

// The edges that belong to the step: the outer loops of its flanges' faces (second
// surface, then first) and of the faces across the thickness at its bends. A sharp bend
// has no bend faces, and the uses across its thickness are edge uses: their own edges
// are marked.
void markStepEdges(const vngeo::d3::Brep &brep, const MeasurementStep &step, std::vector<bool> &marks)
{
    marks.assign(marks.size(), false);
    const auto &graph = step.graph.graph;
    for (const vngraph::Vertex v : stepVertices(step)) {
        for (const std::uint32_t use : graph[v].secondFaces) {
            markOuterLoop(brep, use, marks);
        }
        for (const std::uint32_t use : graph[v].firstFaces) {
            markOuterLoop(brep, use, marks);
        }
    }
    for (const MeasurementEdge &edge : stepEdges(step)) {
        const MeasurementBend &bend = *edge.bend;
        const bool sharp = bend.firstBendFaces.empty() && bend.secondBendFaces.empty();
        for (const std::uint32_t use : bend.borderFaces) {
            if (sharp) {
                marks[brep.edge(vngeo::d3::EdgeUseDescriptor(use))] = true;
            } else {
                markOuterLoop(brep, use, marks);
            }
        }
    }
}

// The box of the measured points of the step's flanges; face-less flanges have none.
vngeo::Box<double, 2> measuredBox(const MeasurementGraph &measurements, const MeasurementRenderer &renderer)
{
    vngeo::Box<double, 2> box;
    for (const vngraph::Vertex v : measurements.vertices()) {
        const FlangeDimensions &flange = measurements[v];
        if (flange.faceless) {
            continue;
        }
        for (const FlangeLength *length : {&flange.first, &flange.second}) {
            box = vngeo::extended(box, projectPoint(renderer, length->outlinePoint, identity));
            box = vngeo::extended(box, projectPoint(renderer, length->bendLinePoint, identity));
        }
    }
    return box;
}

// The mesh edges near enough to the view box to be drawn, as 3-D pieces of the renderer.
void selectEdges(MeasurementRenderer &renderer, const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    const auto &mesh = brep->polyBrep();
    const auto selection = grownBox(renderer.viewBox->box, selectionGrowth);
    for (std::size_t i = 0; i < mesh.polyEdges.size(); ++i) {
        const auto &polyline = mesh.polyEdges[i].polyVertexDescriptors;
        if (polyline.empty()) {
            continue;
        }
        const auto p0 = projectPoint(renderer, mesh.polyVertices[polyline.front()].point, identity);
        const auto p1 = projectPoint(renderer, mesh.polyVertices[polyline.back()].point, identity);
        // Also drops closed edges, whose polyline ends where it starts.
        if (vngeo::squaredDistance(p0, p1) < coincidentSquared) {
            continue;
        }
        const auto chord = vngeo::boxOf(p0, p1);
        const bool inside = chord.lower.x() >= selection.lower.x() && chord.lower.y() >= selection.lower.y() &&
                            chord.upper.x() <= selection.upper.x() && chord.upper.y() <= selection.upper.y();
        if (inside || !segmentBoxIntersections(selection, vngeo::d2::Segment(p0, p1)).empty()) {
            appendEdgePolyline(renderer, brep, static_cast<std::uint32_t>(i), identity);
        }
    }
}

void addThicknessLines(vngeo::d2::Scene &scene, const MeasurementGraph &measurements,
                       const MeasurementRenderer &renderer)
{
    for (const vngraph::Vertex v : measurements.vertices()) {
        const FlangeDimensions &flange = measurements[v];
        if (flange.faceless || measurements.degree(v) != 1) {
            continue;
        }
        scene.add(vngeo::d2::Segment(viewPoint(renderer, flange.first.outlinePoint),
                                     viewPoint(renderer, flange.second.outlinePoint)));
        scene.add(vngeo::d2::Segment(viewPoint(renderer, flange.first.bendLinePoint),
                                     viewPoint(renderer, flange.second.bendLinePoint)));
    }
}

// The scene of one step seen from its camera.
vngeo::d2::Scene stepScene(const std::shared_ptr<const vngeo::d3::Brep> &brep, const MeasurementStep &step,
                           const vngeo::d3::Camera3 &camera, double measurementSize, std::vector<bool> &marks)
{
    ViewBox viewBox;
    MeasurementRenderer renderer;
    renderer.camera = camera;
    renderer.viewSystem = vngeo::d3::cameraCoordinateSystem(camera);
    renderer.viewBox = &viewBox;

    const MeasurementGraph measurements = computeMeasurementGraph(*brep, step);
    viewBox.box = measuredBox(measurements, renderer);
    markStepEdges(*brep, step, marks);
    selectEdges(renderer, brep);

    std::vector<OutlinePiece> pieces;
    for (const EdgeSegment3 &piece : renderer.edgeSegments) {
        clipOutlinePiece(viewBox.box, viewPoint(renderer, piece.from), viewPoint(renderer, piece.to), piece.edge,
                         pieces);
    }

    vngeo::d2::Scene scene;
    const auto bold = boldOutlineStyle();
    viewBox.pieces.reserve(pieces.size());
    for (const OutlinePiece &piece : pieces) {
        scene.add(piece.segment, marks[piece.edge] ? bold : thinOutlineStyle(piece.pass));
        viewBox.pieces.push_back(piece.segment);
    }

    const double scale = unitsPerPixel(scene.boundingBox());
    addAngleDimensions(scene, measurements, renderer, measurementSize, scale);
    addFlangeLengthDimensions(scene, measurements, renderer, measurementSize, scale);
    addOverallDimensions(scene, *brep, measurements, renderer, measurementSize, scale);
    addThicknessLines(scene, measurements, renderer);
    return scene;
}

} // namespace

void appendEdgePolyline(MeasurementRenderer &renderer, const std::shared_ptr<const vngeo::d3::Brep> &brep,
                        std::uint32_t edge, const vngeo::CoordinateSystem<double, 3> &transform)
{
    const auto &mesh = brep->polyBrep();
    const auto &polyline = mesh.polyEdges[edge].polyVertexDescriptors;
    for (std::size_t j = 0; j + 1 < polyline.size(); ++j) {
        renderer.edgeSegments.push_back({vngeo::d3::applyCoordinateSystem(mesh.polyVertices[polyline[j]].point, transform),
                                         vngeo::d3::applyCoordinateSystem(mesh.polyVertices[polyline[j + 1]].point, transform),
                                         edge, brep});
    }
}

std::vector<CameraScene> assembleMeasurementScenes(const std::shared_ptr<const vngeo::d3::Brep> &brep,
                                                   const MeasurementSteps &steps, double measurementSize)
{
    std::vector<CameraScene> scenes;
    scenes.reserve(steps.size());
    std::vector<bool> marks(brep->polyBrep().polyEdges.size(), false);
    for (const auto &step : steps) {
        const auto camera = stepCamera(*brep, *step);
        if (!camera) {
            continue;
        }
        scenes.push_back({*camera, stepScene(brep, *step, *camera, measurementSize, marks)});
    }
    return scenes;
}

std::vector<CameraScene> computeMeasurementScenes(const Part &part, double measurementSize)
{
    const MeasurementFaceGraph graph(part.sheet());
    std::vector<CameraScene> scenes;
    {
        const MeasurementSteps steps = computeMeasurementSteps(graph);
        scenes = assembleMeasurementScenes(graph.brep, steps, measurementSize);
    }
    return scenes;
}

} // namespace vncad
