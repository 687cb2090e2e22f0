#pragma once

// The stages of finding the sheet in a solid, in the order in which detection runs them:
// outlines of planar faces, opposite faces and the two sides of the material, the
// surface relation map, the surface graphs of both sides with their open bends, and the
// reworkings of a candidate (alignment, bend edge splitting, merging of split flanges,
// resolution of cycles). Every stage returns a new value and leaves its input alone.
//
// Everything runs on the calling thread. The planar polygon table is the only lazily
// shared state: its entries are deferred futures that run on the first thread that
// waits for them.

#include "vncad/sheet.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/facedistance.hpp"

#include <boost/container/flat_map.hpp>

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vncad::detail {

using vngeo::d3::Brep;
using vngeo::d3::EdgeUseDescriptor;
using vngeo::d3::graph::EdgeBlock;
using vngeo::d3::graph::FaceGraph;
using vngeo::d3::graph::NodeBlock;

// ---- planar face polygons
// One entry per face use: the outline of a planar face use in its own frame, empty for
// other faces or for loops that give no single region; computed on first wait.
using PlanarFacePolygon = std::optional<vngeo::d2::InnerOuterPolygon>;
using PlanarFacePolygons = std::vector<std::shared_future<PlanarFacePolygon>>;

// Computes nothing yet. std::bad_weak_ptr when no shared pointer owns the B-rep.
[[nodiscard]] PlanarFacePolygons planarFaceToIopMap(const Brep &brep);
// The summed |area| of the outer polygons of every node face use (holes not subtracted);
// a failure stored in an entry is rethrown.
[[nodiscard]] double surfaceGraphPolygonArea(const FaceGraph &graph, const PlanarFacePolygons &polygons);

// ---- opposite faces and the two sides of the material
using FaceUsePair = std::pair<FaceUseDescriptor, FaceUseDescriptor>;

// One per detection call.
struct SheetSearchContext
{
    const Brep &brep;
    const PlanarFacePolygons &planarFacePolygons;
    // Whether the outlines of two face uses overlap; the smaller face use first.
    std::map<FaceUsePair, bool> overlapCache;
};

struct OppositeFaces
{
    FaceUses faceUses;
    double thickness = 0;
};

// Thickness 0 finds the thickness (that of the nearest opposite faces of the first face
// use), a positive one asks for the faces at that distance, a negative one finds nothing.
// For several face uses the thickness of the result stays 0 and the faces are sorted.
[[nodiscard]] OppositeFaces oppositeFaceUses(const FaceUses &uses, const Brep &brep, SheetSearchContext &context,
                                             double thickness);

struct SearchScope
{
    const Brep &brep;
    const FaceUses &allowed;
};
// The allowed neighbours of the list that are parallel to its first face use and not in
// it yet, sorted without repeats.
[[nodiscard]] FaceUses adjacentParallelFaceUses(const SearchScope &scope, const FaceUses &uses);

using SurfacePropertyPair = std::pair<std::shared_ptr<SheetSurfaceProperty>, std::shared_ptr<SheetSurfaceProperty>>;
// The two sides of the flat region around the seed, linked to each other: the side
// holding the seed first.
[[nodiscard]] SurfacePropertyPair growSheetSurfaces(FaceUseDescriptor seed, const FaceUses &allowed, const Brep &brep,
                                                    SheetSearchContext &context, double thickness);
// The planar face uses of the single shell of region 0; "Multi-dimensional part" for
// several shells.
[[nodiscard]] FaceUses planarShellFaceUses(const Brep &brep);

// ---- surface relations
[[nodiscard]] std::shared_ptr<SurfaceRelations> calculateSurfaceRelations(const Brep &brep, SheetSearchContext &context,
                                                                          const std::shared_ptr<const SurfaceRelations> &preferences,
                                                                          double desiredThickness);

// ---- surface graphs of the two sides
struct BendCandidate
{
    NodeBlock side;
    EdgeBlock bend;
};

[[nodiscard]] FaceGraph buildSurfaceGraph(const std::shared_ptr<SurfaceRelations> &relations, const Brep &brep,
                                          const FaceUses &startSide);
[[nodiscard]] FaceGraph buildLowerSurfaceGraph(const std::shared_ptr<SurfaceRelations> &relations, const Brep &brep,
                                               const FaceUses &startSide, const FaceGraph &upper);
// Whether the bend faces form a chain without creases above 45 degrees; throws
// invalidEdgeBlockMessage when the first bend face touches neither bend line.
[[nodiscard]] bool checkBendFaceChain(const Brep &brep, const EdgeBlock &bend);
[[nodiscard]] bool hasStraightBendLines(const FaceGraph &graph, const BendRef &edge);
// The face uses of the other side of the block's side; "Invalid nodeBlockMapping" when
// there is none.
[[nodiscard]] FaceUses oppositeSideFaceUses(const SurfaceRelations &relations, const NodeBlock &block);

// The graph with every bend that ends at a crease or a side face added as an empty
// vertex hanging on its flange.
[[nodiscard]] FaceGraph addOpenBends(const std::shared_ptr<SurfaceRelations> &relations, const FaceGraph &graph);

// ---- reworking a candidate
// Every edge whose bend faces lie on several coaxial cylinder groups becomes a chain of
// edges through empty vertices.
[[nodiscard]] FaceGraph splitBendEdges(const FaceGraph &graph);
[[nodiscard]] Sheet splitBendEdges(const Sheet &sheet);
// Faces joined to one flange by pieces of one bend become one vertex.
[[nodiscard]] FaceGraph mergeSplitFlanges(FaceGraph graph);
// Pairs every flange and open bend of the upper side with its lower counterpart.
[[nodiscard]] Sheet alignSurfaceGraphs(const Sheet &sheet, const vngeo::d3::FaceDistanceMatrix &distances);
// Merges the split flanges of every ring; the input unchanged when a ring stays cyclic.
[[nodiscard]] FaceGraph resolveSurfaceGraphCycles(const FaceGraph &graph);

// ---- ranking
// Outline area per face use, filled while candidates are ranked.
using AreaCache = boost::container::flat_map<FaceUseDescriptor, double>;
[[nodiscard]] double sheetSurfaceArea(const Sheet &sheet, AreaCache &cache);

} // namespace vncad::detail

// ---- rules of detection
namespace vncad::detail {

// A face use with the area of its outline (0 without one).
struct FaceUseArea
{
    FaceUseDescriptor use;
    double area = 0;
    // The z of its oriented normal at the middle: breaks ties between equal areas.
    double normalZ = 0;
};
// Largest area first; entries whose areas differ from their neighbour's by at most
// sameAreaTolerance keep a run ordered by normal z, largest first.
void sortByArea(std::vector<FaceUseArea> &areas);
// How many leading entries of the sorted list seed the search.
[[nodiscard]] std::size_t seedCount(const std::vector<FaceUseArea> &sorted);
// Whether the thickness is a sheet thickness not yet among the found ones.
[[nodiscard]] bool isNewThickness(double thickness, const std::vector<double> &found);
// Whether the outline areas of the two sides agree closely enough for one sheet.
[[nodiscard]] bool areSideAreasMatching(double a1, double a2);

} // namespace vncad::detail
