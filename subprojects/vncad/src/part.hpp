#pragma once

// The manufacturing view of one solid: its B-rep and the features found in it. The first
// feature says what the part is (a Sheet: sheet metal; a CircularTube: a tube); formed
// details of a sheet follow it. A Part is immutable once built and shared as
// std::shared_ptr<const Part>; bindSheetGraphsToBrep runs before it is shared.
//
// The order of the Feature alternatives is their stored index: never reorder them.

#include "sheet.hpp"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace cereal {
class access;
}

namespace vncad {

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
};

struct Pocket : Protrusion
{
    std::vector<vngeo::d3::LoopUseDescriptor> rimLoopUses;
    double depth = 0;
};

struct Countersinking : Protrusion
{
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
};

using Feature = std::variant<Sheet, Protrusion, Beading, Pocket, Countersinking, CircularTube>;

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
// The face uses of every node of the graph, sorted (repeats stay).
[[nodiscard]] FaceUses graphFaceUses(const vngeo::d3::graph::FaceGraph &graph);
} // namespace detail

} // namespace vncad
