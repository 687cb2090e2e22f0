#include "cam/partrepresentation.hpp"

#include "cam/bendlines.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/flatlayout.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/extrusion.hpp"

#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <numbers>
#include <variant>

namespace zorv::cam {

namespace {

namespace bg = vncad::bendgraph;
using vngeo::d2::InnerOuterPolygon;
using Frame2 = vngeo::CoordinateSystem<double, 2>;

// The tolerances with which the flat outline, the bend zones and the overlapping areas
// become polygons: shortest piece, chord and merge distance.
constexpr double contourMinLength = 0.1;
constexpr double contourChordTolerance = 0.01;
constexpr double contourMergeTolerance = 0.01;
// Outline edges shorter than this do not propose a turn of the part.
constexpr double minimumAlignedEdgeLength = 4;
constexpr double degenerateEdgeSquared = 1e-8;
// Candidate turns closer than half a degree are one.
constexpr double sameAngle = std::numbers::pi / 360;
// Pieces smaller than this share of the largest contour are slivers of the unfolding.
constexpr double sliverAreaShare = 0.025;
// A bend whose inner radius is below this is sharp: it has no zone to clip its line to.
constexpr double sharpInnerRadius = 1e-4;
// Faces within about 0.26 degrees of the direction count as facing along it.
constexpr double alongSquaredCosine = 0.99999 * 0.99999;
constexpr vngeo::Vector<double, 3> alongColour{0.3, 0.6, 0.3};
constexpr vngeo::Vector<double, 3> otherColour{0.5, 0.5, 0.5};

Frame2 rotationFrame(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return bg::makeFrame({0.0, 0.0}, {c, s}, {-s, c});
}

std::vector<InnerOuterPolygon> contoursOf(const vngeo::d2::Area &area)
{
    return vngeo::d2::innerOuterPolygons(area, contourMinLength, contourChordTolerance, contourMergeTolerance);
}

vngeo::d2::Area transformedArea(const vngeo::d2::Area &area, const Frame2 &frame)
{
    vngeo::d2::Area copy(area);
    copy.transform(frame);
    return copy;
}

// The turns that put an outline edge of at least 4 along the x axis, each in [-pi/2, 0]
// and none within half a degree of an earlier one.
std::vector<double> candidateAngles(const std::vector<InnerOuterPolygon> &contours)
{
    std::vector<double> candidates;
    for (const auto &contour : contours) {
        for (const auto &s : contour.outerPolygon.path) {
            if (s.type != vngeo::d2::Segment::Type::line || s.length < minimumAlignedEdgeLength
                || vngeo::squaredDistance(s.from, s.to) < degenerateEdgeSquared) {
                continue;
            }
            double phi = std::atan2(s.to.y() - s.from.y(), s.to.x() - s.from.x());
            while (phi < 0) {
                phi += std::numbers::pi / 2;
            }
            while (phi >= std::numbers::pi / 2) {
                phi -= std::numbers::pi / 2;
            }
            const double theta = -phi;
            if (std::none_of(candidates.begin(), candidates.end(),
                             [&](double c) { return std::abs(c - theta) < sameAngle; })) {
                candidates.push_back(theta);
            }
        }
    }
    return candidates;
}

// The candidate whose turn gives the outer polygons the smallest axis-parallel box (the
// first among equal ones), with a quarter turn added when that box is taller than wide;
// 0 without candidates.
double smallestBoxAngle(const std::vector<InnerOuterPolygon> &contours)
{
    std::optional<double> best;
    double bestArea = 0;
    bool bestIsTall = false;
    for (const double theta : candidateAngles(contours)) {
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        vngeo::Box2d box;
        for (const auto &contour : contours) {
            for (const auto &p : contour.outerPolygon.points()) {
                box = vngeo::extended(box, vngeo::Point2d(p.x() * c - p.y() * s, p.x() * s + p.y() * c));
            }
        }
        const double width = box.isEmpty() ? 0 : box.upper.x() - box.lower.x();
        const double height = box.isEmpty() ? 0 : box.upper.y() - box.lower.y();
        const double area = width * height;
        if (!best || area < bestArea) {
            best = theta;
            bestArea = area;
            bestIsTall = height > width;
        }
    }
    if (!best) {
        return 0;
    }
    return bestIsTall ? *best + std::numbers::pi / 2 : *best;
}

// The contours of the turned outline without slivers, oriented for cutting.
std::vector<InnerOuterPolygon> cuttingContours(const vngeo::d2::Area &outline, const Frame2 &rotation)
{
    std::vector<InnerOuterPolygon> contours = contoursOf(transformedArea(outline, rotation));
    double largest = 0;
    for (const auto &c : contours) {
        largest = std::max(largest, c.area());
    }
    std::erase_if(contours, [&](const InnerOuterPolygon &c) { return c.area() < sliverAreaShare * largest; });
    for (auto &c : contours) {
        c.normalizeOrientation();
    }
    return contours;
}

// Per bend, in edge order: its zone placed into the turned flat pattern.
std::vector<std::vector<InnerOuterPolygon>> placedBendZones(const bg::BendGraph &graph, const Frame2 &rotation)
{
    const bg::FlatPatternPlacement placement(graph);
    std::vector<std::vector<InnerOuterPolygon>> zones;
    zones.reserve(boost::num_edges(graph));
    for (const auto &e : boost::make_iterator_range(boost::edges(graph))) {
        const Frame2 &bendPlacement = placement.bendPlacements.at(e);
        const auto &data = std::get<bg::BendDataStandard>(graph[e].data);
        zones.push_back(contoursOf(transformedArea(data.area, bg::compose(rotation, bendPlacement))));
    }
    return zones;
}

vngeo::d2::Scene engravingsOf(const std::vector<vncad::ProjectedFeature> &features, const Frame2 &rotation)
{
    vngeo::d2::scene::Style style;
    style.strokeColor = vngeo::d2::scene::Color::yellow;
    vngeo::d2::Scene scene;
    for (const auto &feature : features) {
        for (const auto &s : feature.segments) {
            scene.add(vngeo::d2::transformed(s, rotation), style);
        }
    }
    return scene;
}

// The normal of the face's side that faces the outside of the solid; the surface normal
// (the side of face use 2f) where neither or both sides do.
vngeo::Vector<double, 3> outwardNormal(const vngeo::d3::Brep &brep, vngeo::d3::FaceDescriptor face)
{
    const vngeo::Vector<double, 3> n = brep.faceNormal(face, 0.5, 0.5);
    const auto [front, back] = vngeo::d3::Brep::faceUses(face);
    const auto outside = [&](vngeo::d3::FaceUseDescriptor u) { return brep.shellRegion(brep.shell(u)) == 0; };
    return outside(back) && !outside(front) ? -n : n;
}

// The first node in depth-first order, the node itself first, that holds a B-rep.
vngeo::d3::Assembly *firstNodeWithBrep(vngeo::d3::Assembly &node)
{
    if (node.brep()) {
        return &node;
    }
    for (const auto &child : node.childList()) {
        if (auto *found = firstNodeWithBrep(*child)) {
            return found;
        }
    }
    return nullptr;
}

// The representation of a bend graph from its flat pattern (deriveBendGraph of the graph).
TwoDimRepresentation representationFromFlat(const bg::BendGraph &bendGraph, const std::optional<bg::BendGraph> &flat,
                                            std::optional<double> rotationAngle, bool skipOverlappingAreas)
{
    if (!flat) {
        return {};
    }
    const auto &flange = (*flat)[0];
    const vngeo::d2::Area &outline = flange.area;

    const double angle = rotationAngle ? *rotationAngle : smallestBoxAngle(contoursOf(outline));
    const Frame2 rotation = rotationFrame(angle);

    TwoDimRepresentation rep;
    rep.innerOuterPolygons = cuttingContours(outline, rotation);
    rep.bendZones = placedBendZones(bendGraph, rotation);

    const std::vector<std::optional<vngeo::d2::Segment>> lines = placedBendLines(bendGraph, rotation);
    rep.bendLines.resize(lines.size());
    if (!lines.empty()) {
        const double t = bg::thickness(bendGraph);
        std::size_t i = 0;
        for (const auto &e : boost::make_iterator_range(boost::edges(bendGraph))) {
            if (lines[i]) {
                const double r = std::get<bg::BendDataStandard>(bendGraph[e].data).outerRadius;
                const bool sharp = std::max(std::abs(r) - t, 0.0) < sharpInnerRadius;
                rep.bendLines[i] = clipBendLine(*lines[i], sharp ? rep.innerOuterPolygons : rep.bendZones[i]);
            }
            ++i;
        }
    }

    if (boost::num_vertices(bendGraph) != 1 && !skipOverlappingAreas) {
        rep.overlappingAreas = contoursOf(transformedArea(bg::overlappingAreas(bendGraph), rotation));
    }
    rep.engravings = engravingsOf(flange.projectedFeatures, rotation);
    rep.coordinateSystem = bg::rigidInverse(rotation);
    return rep;
}

} // namespace

TwoDimRepresentation twoDimRepresentationFromPart(const bg::BendGraph &bendGraph, std::optional<double> rotationAngle,
                                                  bool skipOverlappingAreas)
{
    if (boost::num_vertices(bendGraph) == 0) {
        return {};
    }
    return representationFromFlat(bendGraph, bg::deriveBendGraph(bendGraph), rotationAngle, skipOverlappingAreas);
}

TwoDimRepresentation twoDimRepresentationFromPart(const bg::DeductionBendGraph &deductionBendGraph,
                                                  std::optional<double> rotationAngle, bool skipOverlappingAreas)
{
    const bg::DeductionBendGraph::Result &result = deductionBendGraph.deductedBendGraph();
    if (!result.valid()) {
        throw std::future_error(std::future_errc::no_state);
    }
    const std::shared_ptr<const bg::BendGraph> &deducted = result.get();
    if (!deducted || boost::num_vertices(*deducted) == 0) {
        return {};
    }
    return representationFromFlat(*deducted, deductionBendGraph.flatPattern(), rotationAngle, skipOverlappingAreas);
}

TwoDimRepresentation defaultTwoDimRepresentationFromPart(const bg::BendGraph &bendGraph, bool skipOverlappingAreas)
{
    return twoDimRepresentationFromPart(bendGraph, std::nullopt, skipOverlappingAreas);
}

std::shared_ptr<const vngeo::d3::Assembly> flatAssembly(const bg::DeductionBendGraph &deductionBendGraph)
{
    const std::shared_ptr<const bg::BendGraph> result = deductionBendGraph.deductedBendGraph().get();
    if (!result || boost::num_vertices(*result) == 0) {
        return nullptr;
    }
    const std::optional<bg::BendGraph> &flat = deductionBendGraph.flatPattern();
    if (!flat) {
        return nullptr;
    }
    const double t = bg::thickness(*flat);
    auto assembly = vngeo::d3::Assembly::create();
    assembly->setBrep(vngeo::d3::extrudeArea((*flat)[0].area, {0.0, 0.0, -t}));
    assembly->setCoordinateSystem((*flat)[boost::graph_bundle].coordinateSystem);
    std::shared_ptr<const vngeo::d3::Assembly> coloured = colourFacesAlong(*assembly, {0.0, 0.0, 1.0});
    // The texts that a save writes and keeps of the part, the solid's packed kit form and
    // the areas of the bend graph (which the document stores), are written on the pool
    // behind the part's own work, so that a save right after the import finds them
    // written, and held deflated until the saves read them; what nobody holds by then is
    // left alone, and a failure stays for the save.
    QThreadPool::globalInstance()->start([weakSolid = std::weak_ptr<const vngeo::d3::Brep>(coloured->brep()),
                                          weakGraph = std::weak_ptr<const bg::BendGraph>(deductionBendGraph.bendGraph())] {
        const auto kept = [](const auto &write) {
            try {
                write();
            } catch (...) {
            }
        };
        if (const std::shared_ptr<const vngeo::d3::Brep> solid = weakSolid.lock(); solid && solid->sharedData()) {
            kept([&] { solid->sharedData()->keepKitBrepTextDeflated(); });
        }
        const std::shared_ptr<const bg::BendGraph> graph = weakGraph.lock();
        if (!graph) {
            return;
        }
        for (const auto v : boost::make_iterator_range(boost::vertices(*graph))) {
            kept([&] { (*graph)[v].area.keepTextDeflated(); });
        }
        for (const auto e : boost::make_iterator_range(boost::edges(*graph))) {
            if (const auto *bend = std::get_if<bg::BendDataStandard>(&(*graph)[e].data)) {
                kept([&] { bend->area.keepTextDeflated(); });
            }
        }
    });
    return coloured;
}

std::shared_ptr<const vngeo::d3::Assembly> colourFacesAlong(const vngeo::d3::Assembly &assembly,
                                                            const vngeo::Vector<double, 3> &direction)
{
    std::shared_ptr<vngeo::d3::Assembly> copy = vngeo::d3::Assembly::deepCopy(assembly, nullptr);
    vngeo::d3::Assembly *node = firstNodeWithBrep(*copy);
    if (!node) {
        return copy;
    }
    auto brep = vngeo::d3::Brep::create(*node->brep());
    const double squaredDirection = vngeo::squaredNorm(direction);
    for (unsigned i = 0; i < brep->faceCount(); ++i) {
        const vngeo::d3::FaceDescriptor face(i);
        const auto n = outwardNormal(*brep, face);
        const double c = vngeo::dot(n, direction);
        const bool along = c > 0 && c * c >= vngeo::squaredNorm(n) * squaredDirection * alongSquaredCosine;
        brep->setFaceColor(face, along ? alongColour : otherColour);
    }
    node->setBrep(std::move(brep));
    return copy;
}

} // namespace zorv::cam
