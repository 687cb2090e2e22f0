/*
 * Turns kit-built solids into input for the feature tests. A solid becomes a brep, the sheet
 * detected in it is returned beside it, and a protrusion can then be grown from one of that
 * sheet's faces. The growth is a breadth-first walk across partner edge uses that stops at faces
 * of the sheet.
 */
#include "featuretestsupport.hpp"

#include "sheetdetection.hpp"
#include "sheetfixtures.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

namespace featuretest {

using vngeo::d3::Brep;
using vngeo::d3::EdgeUseDescriptor;
using vngeo::d3::FaceUseDescriptor;

std::vector<std::size_t> featureKinds(const std::vector<vncad::Feature> &features)
{
    std::vector<std::size_t> kinds;
    for (const auto &f : features) {
        kinds.push_back(f.index());
    }
    return kinds;
}

DetectedPlate detectedPlate(const brepkit::Solid &solid)
{
    auto brep = sheettest::brepOf(solid);
    auto sheet = vncad::detectSheet(*brep, false);
    if (!sheet) {
        throw std::runtime_error("no sheet detected");
    }
    return {std::move(brep), std::move(*sheet)};
}

vncad::Protrusion protrusionAt(const vncad::Sheet &sheet, double height)
{
    const Brep &brep = *sheet.brep;
    int face = -1;
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        const vngeo::d3::FaceDescriptor d(f);
        // The normal may point up or down. Among several faces at this height the largest wins,
        // and on equal area the one with the lower index stays.
        if (brep.isPlanar(d) && std::abs(brep.faceNormal(d, 0.5, 0.5)[2]) > 0.999
            && std::abs(brep.facePoint(d, 0.5, 0.5)[2] - height) < 1e-9
            && (face < 0 || brep.faceArea(d) > brep.faceArea(vngeo::d3::FaceDescriptor(face)))) {
            face = static_cast<int>(f);
        }
    }
    if (face < 0) {
        throw std::runtime_error("no face in the plane");
    }
    vncad::Protrusion protrusion;
    const auto upper = sheet.surfaceGraph.nodeOfFace(vngeo::d3::FaceDescriptor(face));
    const auto lower = sheet.lowerSurfaceGraph.nodeOfFace(vngeo::d3::FaceDescriptor(face));
    if (!upper && !lower) {
        throw std::runtime_error("the point lies on no sheet face");
    }
    // The upper graph takes precedence when both graphs know the face; the vertex below is an
    // index into the graph chosen here.
    protrusion.upperSurfaceGraphFlag = upper ? 1 : 0;
    protrusion.vertex = upper ? *upper : *lower;
    const auto &block = (upper ? sheet.surfaceGraph : sheet.lowerSurfaceGraph)[protrusion.vertex].upwardFaces;
    const auto seed = *std::find_if(block.begin(), block.end(),
                                    [&](FaceUseDescriptor u) { return Brep::face(u).value() == static_cast<unsigned>(face); });

    const vncad::FaceUses sheetFaces = sheet.faces();
    auto &graph = protrusion.protrusionGraph = vngeo::d3::graph::FaceGraph(sheet.brep);
    graph.addNode({{seed}});
    std::deque<EdgeUseDescriptor> queue;
    // Only the inner loops of the seed are queued, so the walk leaves through its holes and not
    // over its outer rim.
    for (const auto loop : brep.innerLoopUses(seed)) {
        const auto uses = brep.loopUseEdgeUses(loop);
        queue.insert(queue.end(), uses.begin(), uses.end());
    }
    while (!queue.empty()) {
        const EdgeUseDescriptor l = queue.front();
        queue.pop_front();
        const EdgeUseDescriptor n = brep.partnerEdgeUse(l);
        const FaceUseDescriptor p = brep.faceUse(n);
        // The lookup relies on a face use becoming a node before its edge uses are queued.
        const auto m = *graph.findNode(brep.faceUse(l));
        // Tested before the sheet check, so that a step back to the seed is recorded as an edge
        // although the seed is a sheet face. A known face use is not expanded again, which ends
        // the walk.
        if (const auto q = graph.findNode(p)) {
            graph.addEdge(m, *q, {}, l, n);
            continue;
        }
        // The binary search needs sheet.faces() in ascending order.
        if (std::binary_search(sheetFaces.begin(), sheetFaces.end(), p)) {
            continue;
        }
        graph.addEdge(m, graph.addNode({{p}}), {}, l, n);
        for (const auto loop : {brep.outerLoopUse(p)}) {
            const auto uses = brep.loopUseEdgeUses(loop);
            queue.insert(queue.end(), uses.begin(), uses.end());
        }
        for (const auto loop : brep.innerLoopUses(p)) {
            const auto uses = brep.loopUseEdgeUses(loop);
            queue.insert(queue.end(), uses.begin(), uses.end());
        }
    }
    return protrusion;
}

} // namespace featuretest
