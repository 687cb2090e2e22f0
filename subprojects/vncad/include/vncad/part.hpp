#pragma once

// The manufacturing view of one solid: its B-rep and the features found in it. The first
// feature says what the part is (a Sheet: sheet metal; a CircularTube: a tube); formed
// details of a sheet follow it. A Part is immutable once built and shared as
// std::shared_ptr<const Part>; bindSheetGraphsToBrep runs before it is shared.
//
// The order of the Feature alternatives is their stored index: never reorder them.

#include "vncad/sheet.hpp"

#include <cereal/details/static_object.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace cereal {
class access;
}

namespace vngeo::d2 {
struct InnerOuterPolygon;
}

namespace vncad {

// Face numbers of the B-rep (a face use u lies on face u / 2).
using FaceIndices = std::vector<vngeo::d3::FaceDescriptor>;

struct Protrusion
{
    // The surface-graph vertex the protrusion is attached to.
    vngraph::Vertex vertex = 0;
    vngeo::d3::graph::FaceGraph protrusionGraph;
    // 1: `vertex` is a vertex of the upper surface graph, 0: of the lower one.
    std::int32_t upperSurfaceGraphFlag = 1;

    // The face uses of every node, sorted (repeats stay).
    [[nodiscard]] FaceUses faces() const;
};

// A bead seen from both sides of the sheet.
struct Beading
{
    Protrusion upperProtrusion;
    Protrusion lowerProtrusion;

    // The B-rep faces of both protrusions, ascending, each once.
    [[nodiscard]] FaceIndices faces() const;
};

struct Pocket : Protrusion
{
    std::vector<vngeo::d3::LoopUseDescriptor> rimLoopUses;
    double depth = 0;
};

struct Countersinking : Protrusion
{
    // The B-rep faces of every node, ascending; a face listed by several nodes (or twice
    // by one) is listed as often. Protrusion::faces gives the face uses.
    [[nodiscard]] FaceIndices faces() const;
};

struct CircularTube
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    // The outer cylinder, the inner cylinder and the end faces.
    FaceUses faceUses;
    FaceUses otherFaceUses;
    FaceUses remainingFaceUses;

    // The three lists in that order.
    [[nodiscard]] FaceUses faces() const;

    [[nodiscard]] const FaceUses &outerFaceUses() const { return faceUses; }
    [[nodiscard]] const FaceUses &innerFaceUses() const { return otherFaceUses; }
    [[nodiscard]] const FaceUses &endFaceUses() const { return remainingFaceUses; }
    [[nodiscard]] const FaceUses &faceIndices() const { return faceUses; }
    [[nodiscard]] const FaceUses &otherFaceIndices() const { return otherFaceUses; }

    // Measured on the first outer (and inner) face; std::bad_variant_access when that
    // face is no cylinder. The outer radius and the axis come from the coarse fit
    // (within 1), the wall thickness from the close fits (within 1e-4).
    [[nodiscard]] double outerRadius() const;
    [[nodiscard]] double wallThickness() const;
    // From one axis point of the outer cylinder to the other: along the axis, not unit.
    [[nodiscard]] vngeo::Vector<double, 3> axisVector() const;

    // The cylinder laid flat as one contour with holes: the axis along x, the arc length
    // along y. Nothing when the faces do not join into one strip (or there are none).
    // In unrolledtube.cpp; callers include d2/innerouterpolygon.hpp.
    [[nodiscard]] std::optional<vngeo::d2::InnerOuterPolygon> unrolledOuterSurface() const;
    [[nodiscard]] std::optional<vngeo::d2::InnerOuterPolygon> unrolledInnerSurface() const;

    // The names tube cutting reads them by.
    [[nodiscard]] double radius() const { return outerRadius(); }
    [[nodiscard]] vngeo::Vector<double, 3> axis() const { return axisVector(); }
    [[nodiscard]] std::optional<vngeo::d2::InnerOuterPolygon> unrolledContour() const;
};

using Feature = std::variant<Sheet, Protrusion, Beading, Pocket, Countersinking, CircularTube>;

// A record of the sheet-metal library that nothing fills or stores; only its class version
// (partarchive.hpp) is fixed.
struct SceneData
{
    static constexpr std::uint32_t classVersion = 1;
};

// The face uses of one feature; std::bad_variant_access for a valueless one.
[[nodiscard]] FaceUses featureFaces(const Feature &feature);

class Part
{
public:
    // Takes a shared handle through the B-rep's own link (std::bad_weak_ptr when no
    // shared pointer owns it).
    Part(const vngeo::d3::Brep &brep, std::vector<Feature> features);

    [[nodiscard]] const std::shared_ptr<const vngeo::d3::Brep> &brep() const { return solid; }
    [[nodiscard]] bool hasSheet() const;
    // The first feature; std::bad_variant_access when it is another alternative.
    [[nodiscard]] const Sheet &sheet() const;
    [[nodiscard]] bool hasCircularTube() const;
    [[nodiscard]] const CircularTube &circularTube() const;
    [[nodiscard]] std::uint32_t featureCount() const { return static_cast<std::uint32_t>(list.size()); }
    // Unchecked: index below featureCount().
    [[nodiscard]] const Feature &feature(std::uint32_t index) const { return list[index]; }
    [[nodiscard]] const std::vector<Feature> &features() const { return list; }

    // Every face use of every feature, sorted, each once.
    [[nodiscard]] FaceUses faceUses() const;
    // The share of the solid's mesh area that the features cover, in [0, 1]; 0 without a
    // sheet whose surfaces are connected.
    [[nodiscard]] double sheetAreaRatio() const;

    // Gives the surface graphs of every sheet feature this part's B-rep (stored graphs
    // have none).
    void bindSheetGraphsToBrep();

    // Stored form: partarchive.hpp.
    static constexpr std::uint32_t classVersion = 1;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t version) const;
    template <typename Archive>
    void load(Archive &archive, std::uint32_t version);

private:
    friend class cereal::access;
    // What a reader fills.
    Part() = default;

    std::shared_ptr<const vngeo::d3::Brep> solid;
    std::vector<Feature> list;
};

namespace detail {
// The mesh area of region 0 of the B-rep, each face use counted (a face with both uses
// in region 0 twice).
[[nodiscard]] double shellArea(const vngeo::d3::Brep &brep);
// The summed mesh area of the faces of the uses (a face listed twice counts twice).
[[nodiscard]] double meshArea(const vngeo::d3::Brep &brep, const FaceUses &uses);
// The face uses of every node of the graph, sorted (repeats stay).
[[nodiscard]] FaceUses graphFaceUses(const vngeo::d3::graph::FaceGraph &graph);
} // namespace detail

} // namespace vncad

// Parts of older documents hold features that are read by the names their classes are
// registered under (legacyfeatures.cpp). Every unit that includes this header calls that
// unit's hooks while it starts, so the registrations are in every program that handles
// parts, also when the unit comes from a library.
namespace cereal::detail {
void CEREAL_DLL_EXPORT dynamic_init_dummy_vncad_LegacySheet();
void CEREAL_DLL_EXPORT dynamic_init_dummy_vncad_LegacyProtrusion();
void CEREAL_DLL_EXPORT dynamic_init_dummy_vncad_LegacyBeading();
} // namespace cereal::detail

namespace vncad::Internal {
namespace {
struct LegacyFeatureRegistrations
{
    LegacyFeatureRegistrations()
    {
        cereal::detail::dynamic_init_dummy_vncad_LegacySheet();
        cereal::detail::dynamic_init_dummy_vncad_LegacyProtrusion();
        cereal::detail::dynamic_init_dummy_vncad_LegacyBeading();
    }
};
const LegacyFeatureRegistrations legacyFeatureRegistrations;
} // namespace
} // namespace vncad::Internal
