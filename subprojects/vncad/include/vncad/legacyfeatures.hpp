#pragma once

// The sheet-metal features as older documents store them: a sheet, protrusions and beads,
// each an object of its own reached through a pointer to the common base, the protrusions
// and beads naming their sheet by pointer. They exist only while a part of such a document
// is read; convertLegacyFeatures turns them into the part's current features at once.
//
// Stored forms and the names they are read by ("vncad::Sheet", "vncad::Protrusion",
// "vncad::Beading"): legacyfeaturesarchive.hpp and legacyfeatures.cpp.

#include "vncad/part.hpp"

#include "vngeo3d/d3/facedistance.hpp"
#include "vngeo3d/d3/facegraph.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vncad {

class LegacyFeature
{
public:
    LegacyFeature() = default;
    LegacyFeature(const LegacyFeature &) = default;
    LegacyFeature(LegacyFeature &&) noexcept = default;
    LegacyFeature &operator=(const LegacyFeature &) = default;
    LegacyFeature &operator=(LegacyFeature &&) noexcept = default;
    virtual ~LegacyFeature();

    // The feature kind the older program wrote; kept as read, the conversion goes by the
    // object's class instead.
    std::uint32_t type = 0;
    std::shared_ptr<const vngeo::d3::Brep> brep;

    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t version);
};

class LegacySheet : public LegacyFeature
{
public:
    // Null when the document stored its relations in the oldest form, which is dropped.
    std::shared_ptr<SurfaceRelations> surfaceRelations;
    double thickness = 0;
    vngeo::d3::graph::FaceGraph surfaceGraph;
    vngeo::d3::graph::FaceGraph lowerSurfaceGraph;
    // Never stored; handed to the converted sheet as it is.
    vngeo::d3::FaceDistanceMatrix faceDistances;

    static constexpr std::uint32_t classVersion = 1;
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t version);
};

class LegacyProtrusion : public LegacyFeature
{
public:
    // `vertex` is a vertex of the sheet's upper surface graph when set, of the lower one
    // when clear.
    bool upperSurfaceGraphFlag = false;
    std::shared_ptr<const LegacySheet> sheet;
    vngraph::Vertex vertex = 0;
    vngeo::d3::graph::FaceGraph protrusionGraph_;

    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t version);
};

class LegacyBeading : public LegacyFeature
{
public:
    LegacyProtrusion upperProtrusion;
    LegacyProtrusion lowerProtrusion;
    std::shared_ptr<const LegacySheet> sheet;

    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t version);
};

// The features of a part as read: pointers to objects that the conversion may empty.
using LegacyFeatures = std::vector<std::shared_ptr<LegacyFeature>>;

// One current feature per element, in order: a sheet, protrusion or bead each. Members are
// moved out of the objects, which stay behind emptied. Throws VNCerealException (and
// returns nothing) for a null element, an element of the base class alone and an object
// that the list holds twice: each object is read once and converted once.
[[nodiscard]] std::vector<Feature> convertLegacyFeatures(const LegacyFeatures &features);

namespace detail {
[[nodiscard]] Sheet convertLegacySheet(LegacySheet &legacy);
// The protrusion's sheet, kind and B-rep are not carried over.
[[nodiscard]] Protrusion convertLegacyProtrusion(LegacyProtrusion &legacy);
[[nodiscard]] Beading convertLegacyBeading(LegacyBeading &legacy);
} // namespace detail

} // namespace vncad
