/*
 * Collects the faces and face uses that a part's features cover and measures their share of the
 * solid's mesh. featureFaces picks the right list for each kind of feature, Part::faceUses merges
 * these lists into one without repeats, and sheetAreaRatio divides the area of that list by the
 * area of region 0. The sheet graphs are tied to the B-rep in a separate step, which replaces them
 * with bound copies.
 */
#include "vncad/part.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <cmath>

namespace vncad {

using vngeo::d3::Brep;

namespace {

// A copy of the graph's vertices, edges and face-use maps on the given B-rep.
vngeo::d3::graph::FaceGraph reboundGraph(const vngeo::d3::graph::FaceGraph &graph, std::shared_ptr<const Brep> brep)
{
    vngeo::d3::graph::FaceGraph bound(graph);
    bound.setBrep(std::move(brep));
    return bound;
}

} // namespace

FaceUses detail::graphFaceUses(const vngeo::d3::graph::FaceGraph &graph)
{
    FaceUses uses;
    for (const vngraph::Vertex v : graph.vertices()) {
        const auto &block = graph[v].upwardFaces;
        uses.insert(uses.end(), block.begin(), block.end());
    }
    // The blocks arrive in vertex order, so nodes holding 7, 9 and 2, 7 come out as 2, 7, 7, 9.
    std::sort(uses.begin(), uses.end());
    return uses;
}

FaceUses Protrusion::faces() const
{
    return detail::graphFaceUses(protrusionGraph);
}

namespace {
// The faces of the face uses, in the order of the uses.
FaceIndices facesOfUses(const FaceUses &uses)
{
    FaceIndices faces;
    faces.reserve(uses.size());
    for (const FaceUseDescriptor u : uses) {
        faces.push_back(Brep::face(u));
    }
    return faces;
}
} // namespace

FaceIndices Beading::faces() const
{
    FaceUses uses = upperProtrusion.faces();
    const FaceUses lower = lowerProtrusion.faces();
    uses.insert(uses.end(), lower.begin(), lower.end());
    FaceIndices faces = facesOfUses(uses);
    // Both uses of one face map to the same index, and std::unique drops only neighbouring
    // repeats, so the list has to be sorted first.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

FaceIndices Countersinking::faces() const
{
    // The qualified call reaches the base's face uses, since the faces() of this struct hides it
    // and returns face indices. Repeated faces stay in the result.
    FaceIndices faces = facesOfUses(Protrusion::faces());
    std::sort(faces.begin(), faces.end());
    return faces;
}

FaceUses CircularTube::faces() const
{
    FaceUses all = faceUses;
    all.insert(all.end(), otherFaceUses.begin(), otherFaceUses.end());
    all.insert(all.end(), remainingFaceUses.begin(), remainingFaceUses.end());
    return all;
}

FaceUses featureFaces(const Feature &feature)
{
    return std::visit(
        [](const auto &f) -> FaceUses {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, Sheet>) {
                return f.faces();
            } else if constexpr (std::is_same_v<T, Beading>) {
                // Beading::faces returns face indices, so the face uses are joined here from the
                // two protrusions. Each half is sorted, but the joined list is not.
                FaceUses all = f.upperProtrusion.faces();
                const FaceUses lower = f.lowerProtrusion.faces();
                all.insert(all.end(), lower.begin(), lower.end());
                return all;
            } else if constexpr (std::is_same_v<T, Countersinking>) {
                return f.Protrusion::faces();
            } else {
                return f.faces();
            }
        },
        feature);
}

Part::Part(const Brep &brep, std::vector<Feature> features)
    : solid(brep.shared_from_this())
    , list(std::move(features))
{
}

bool Part::hasSheet() const
{
    // Index 0 is Sheet in the order of Feature; a sheet further down the list does not count.
    return !list.empty() && list.front().index() == 0;
}

const Sheet &Part::sheet() const
{
    // std::get reports a wrong alternative, but front() requires a list that is not empty, so
    // hasSheet should be asked first.
    return std::get<Sheet>(list.front());
}

bool Part::hasCircularTube() const
{
    return !list.empty() && list.front().index() == 5;
}

const CircularTube &Part::circularTube() const
{
    return std::get<CircularTube>(list.front());
}

FaceUses Part::faceUses() const
{
    FaceUses all;
    all.reserve(solid ? solid->faceUseCount() : 0);
    for (const Feature &f : list) {
        const FaceUses uses = featureFaces(f);
        all.insert(all.end(), uses.begin(), uses.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

double Part::sheetAreaRatio() const
{
    if (!hasSheet() || !sheet().hasConnectedSurfaces()) {
        return 0;
    }
    const double total = detail::shellArea(*solid);
    const double covered = detail::meshArea(*solid, faceUses());
    // Zero divided by zero gives NaN, which passes through std::max and becomes 0 below. A covered
    // area of 150 out of 200 gives 0.75, and one above 200 is cut to 1.
    const double ratio = std::max(covered / total, 0.0);
    return std::isnan(ratio) ? 0 : std::min(ratio, 1.0);
}

void Part::bindSheetGraphsToBrep()
{
    for (Feature &f : list) {
        std::visit(
            [&](auto &feature) {
                // Only the two graphs of a sheet are rebound; the graphs of protrusions and of the
                // features built on them stay as they are.
                if constexpr (std::is_same_v<std::decay_t<decltype(feature)>, Sheet>) {
                    feature.surfaceGraph = reboundGraph(feature.surfaceGraph, solid);
                    feature.lowerSurfaceGraph = reboundGraph(feature.lowerSurfaceGraph, solid);
                }
            },
            f);
    }
}

namespace detail {

double shellArea(const Brep &brep)
{
    if (brep.regionCount() == 0) {
        return 0;
    }
    double area = 0;
    for (const auto shell : brep.regionShells(0)) {
        for (const FaceUseDescriptor use : brep.shellFaceUses(shell)) {
            area += brep.tessellatedFaceArea(Brep::face(use));
        }
    }
    return area;
}

// A use listed twice counts twice, so sheetAreaRatio passes the list from Part::faceUses, which
// has no repeats.
double meshArea(const Brep &brep, const FaceUses &uses)
{
    double area = 0;
    for (const FaceUseDescriptor use : uses) {
        area += brep.tessellatedFaceArea(Brep::face(use));
    }
    return area;
}

} // namespace detail

} // namespace vncad
