#pragma once

// The stored form of parts in the program's cereal archives.
//
// A part (class version 1) holds "brep", then "features": the count, and per feature its
// alternative index (signed 32-bit, the order of Feature) and the alternative's record,
// each alternative with class version 0 ahead of its first value in the archive:
// - Sheet: "brep", "surfaceRelations" (a shared pointer to the relation map), "thickness",
//   "surfaceGraph", "lowerSurfaceGraph". The face-distance cache is not stored: a loaded
//   sheet gets a new one over the part's B-rep with its thickness as tolerance, as sheet
//   detection makes it.
// - Protrusion: "vertex" (unsigned 64-bit), "protrusionGraph", "upperSurfaceGraphFlag"
//   (signed 32-bit). A beading holds two protrusion records, a pocket one followed by its
//   rim loop uses and its depth; a countersinking stores the three protrusion fields in its
//   own record.
// - CircularTube: "brep", then its three face-use lists.
// The relation map: the entry count, then per entry, in ascending order of face uses, the
// face use (unsigned 32-bit) and a shared pointer to its property; a property is its face
// uses and its opposite written as the shared pointer the weak link locks to (a partner met
// there first is nested, a gone one is the empty pointer). Maps and properties have no class version.
//
// A loaded part has its sheet graphs bound to its B-rep. Parts of class version 0 hold
// their features as legacy objects of older programs.

#include "vncad/legacyfeaturesarchive.hpp"
#include "vncad/part.hpp"

#include "vngeo3d/d3/archive.hpp"
#include "vngeo3d/d3/facegrapharchive.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vncad {

// ---- surface relations

// Face uses, then the opposite property. Each property object is written once per
// archive; a chain of partners read through `opposite` nests one level per property, which
// the document reader bounds.
template <typename Archive>
void save(Archive &archive, const SheetSurfaceProperty &property)
{
    archive(vngeo::d3::graph::Internal::descriptorList(property.faceUses));
    const std::shared_ptr<const SheetSurfaceProperty> opposite = property.opposite.lock();
    archive(opposite);
}

template <typename Archive>
void load(Archive &archive, SheetSurfaceProperty &property)
{
    auto uses = vngeo::d3::graph::Internal::descriptorList(property.faceUses);
    archive(uses);
    std::shared_ptr<SheetSurfaceProperty> opposite;
    archive(opposite);
    property.opposite = opposite;
}

// Entries in ascending face-use order: the hash map's own order depends on the order in
// which its entries were made, so a map read back would otherwise write other bytes.
template <typename Archive>
void save(Archive &archive, const SurfaceRelations &relations)
{
    std::vector<const SurfaceRelations::value_type *> entries;
    entries.reserve(relations.size());
    for (const auto &entry : relations) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto *a, const auto *b) { return a->first.value() < b->first.value(); });
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(entries.size())));
    for (const auto *entry : entries) {
        archive(cereal::make_map_item(static_cast<std::uint32_t>(entry->first.value()), entry->second));
    }
}

// A repeated face use keeps its first property.
template <typename Archive>
void load(Archive &archive, SurfaceRelations &relations)
{
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    // A face use and a pointer identifier at least.
    vngeo::StoredBytesBound::check(count, 8);
    relations.clear();
    for (cereal::size_type i = 0; i < count; ++i) {
        std::uint32_t use = 0;
        std::shared_ptr<const SheetSurfaceProperty> property;
        archive(cereal::make_map_item(use, property));
        relations.emplace(FaceUseDescriptor(use), std::move(property));
    }
}

// ---- features

template <typename Archive>
void save(Archive &archive, const Sheet &sheet, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("brep", sheet.brep), cereal::make_nvp("surfaceRelations", sheet.surfaceRelations),
            cereal::make_nvp("thickness", sheet.thickness), cereal::make_nvp("surfaceGraph", sheet.surfaceGraph),
            cereal::make_nvp("lowerSurfaceGraph", sheet.lowerSurfaceGraph));
}

// Into a new sheet: its distance cache is made by the part that holds it.
template <typename Archive>
void load(Archive &archive, Sheet &sheet, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("brep", sheet.brep), cereal::make_nvp("surfaceRelations", sheet.surfaceRelations),
            cereal::make_nvp("thickness", sheet.thickness), cereal::make_nvp("surfaceGraph", sheet.surfaceGraph),
            cereal::make_nvp("lowerSurfaceGraph", sheet.lowerSurfaceGraph));
}

namespace Internal {
// The three fields of a protrusion, also stored directly in a countersinking's record.
template <typename Archive>
void protrusionFields(Archive &archive, Protrusion &p)
{
    std::uint64_t vertex = p.vertex;
    archive(cereal::make_nvp("vertex", vertex), cereal::make_nvp("protrusionGraph", p.protrusionGraph),
            cereal::make_nvp("upperSurfaceGraphFlag", p.upperSurfaceGraphFlag));
    p.vertex = static_cast<vngraph::Vertex>(vertex);
}
} // namespace Internal

template <typename Archive>
void serialize(Archive &archive, Protrusion &protrusion, std::uint32_t /*version*/)
{
    Internal::protrusionFields(archive, protrusion);
}

template <typename Archive>
void serialize(Archive &archive, Beading &beading, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("upperProtrusion", beading.upperProtrusion),
            cereal::make_nvp("lowerProtrusion", beading.lowerProtrusion));
}

template <typename Archive>
void serialize(Archive &archive, Pocket &pocket, std::uint32_t /*version*/)
{
    auto rim = vngeo::d3::graph::Internal::descriptorList(pocket.rimLoopUses);
    archive(cereal::make_nvp("protrusion", static_cast<Protrusion &>(pocket)), cereal::make_nvp("indices", rim),
            cereal::make_nvp("value", pocket.depth));
}

template <typename Archive>
void serialize(Archive &archive, Countersinking &countersinking, std::uint32_t /*version*/)
{
    Internal::protrusionFields(archive, countersinking);
}

template <typename Archive>
void serialize(Archive &archive, CircularTube &tube, std::uint32_t /*version*/)
{
    using vngeo::d3::graph::Internal::descriptorList;
    auto outer = descriptorList(tube.faceUses);
    auto inner = descriptorList(tube.otherFaceUses);
    auto rest = descriptorList(tube.remainingFaceUses);
    archive(cereal::make_nvp("brep", tube.brep), cereal::make_nvp("faceIndices", outer),
            cereal::make_nvp("otherFaceIndices", inner), cereal::make_nvp("extraFaceIndices", rest));
}

// ---- parts

namespace Internal {

template <typename Archive>
void saveFeature(Archive &archive, const Feature &feature)
{
    // A valueless feature fails here with the standard library's bad_variant_access.
    std::visit(
        [&](const auto &alternative) {
            archive(static_cast<std::int32_t>(feature.index()));
            archive(alternative);
        },
        feature);
}

template <typename Archive, std::size_t I>
Feature loadAlternative(Archive &archive)
{
    if constexpr (I == 0) {
        Sheet sheet(nullptr);
        archive(sheet);
        return Feature(std::in_place_index<0>, std::move(sheet));
    } else {
        std::variant_alternative_t<I, Feature> alternative;
        archive(alternative);
        return Feature(std::in_place_index<I>, std::move(alternative));
    }
}

template <typename Archive, std::size_t... I>
Feature loadFeature(Archive &archive, std::int32_t index, std::index_sequence<I...>)
{
    using Loader = Feature (*)(Archive &);
    static constexpr Loader loaders[] = {&loadAlternative<Archive, I>...};
    if (index < 0) {
        throw cereal::Exception("Error traversing variant during load");
    }
    if (static_cast<std::size_t>(index) >= sizeof...(I)) {
        throw cereal::Exception("Invalid 'index' selector when deserializing std::variant");
    }
    return loaders[index](archive);
}

// The features of class version 1 and later: the index, then the alternative.
template <typename Archive>
std::vector<Feature> loadFeatures(Archive &archive)
{
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    vngeo::StoredBytesBound::check(count, 4);
    // Gathered where nothing is relocated, then moved once: a sheet copied on the way would
    // get a relation map of its own, and two sheets that share one would no longer.
    std::deque<Feature> read;
    for (cereal::size_type i = 0; i < count; ++i) {
        std::int32_t index = 0;
        archive(index);
        read.push_back(loadFeature(archive, index, std::make_index_sequence<std::variant_size_v<Feature>>()));
    }
    std::vector<Feature> features;
    features.reserve(read.size());
    for (Feature &feature : read) {
        features.push_back(std::move(feature));
    }
    return features;
}

// The features of class version 0: legacy feature objects behind polymorphic pointers, which
// convert into today's features (legacyfeatures.cpp).
template <typename Archive>
std::vector<Feature> loadLegacyFeatures(Archive &archive)
{
    return readLegacyFeatures(archive);
}

} // namespace Internal

template <typename Archive>
void Part::save(Archive &archive, std::uint32_t /*version*/) const
{
    archive(cereal::make_nvp("brep", solid));
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(list.size())));
    for (const Feature &feature : list) {
        Internal::saveFeature(archive, feature);
    }
}

// Every version but 0 reads as the current one. The part changes only once everything is
// read and checked.
template <typename Archive>
void Part::load(Archive &archive, std::uint32_t version)
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    archive(cereal::make_nvp("brep", brep));
    std::vector<Feature> features = version == 0 ? Internal::loadLegacyFeatures(archive) : Internal::loadFeatures(archive);
    if (!brep) {
        throw VNCerealException("Brep invalid");
    }
    Part read(*brep, std::move(features));
    for (Feature &feature : read.list) {
        if (auto *sheet = std::get_if<Sheet>(&feature)) {
            sheet->faceDistances = vngeo::d3::FaceDistanceMatrix(read.solid, sheet->thickness);
        }
    }
    read.bindSheetGraphsToBrep();
    *this = std::move(read);
}

} // namespace vncad

CEREAL_CLASS_VERSION(vncad::Sheet, 0);
CEREAL_CLASS_VERSION(vncad::Protrusion, 0);
CEREAL_CLASS_VERSION(vncad::Beading, 0);
CEREAL_CLASS_VERSION(vncad::Pocket, 0);
CEREAL_CLASS_VERSION(vncad::Countersinking, 0);
CEREAL_CLASS_VERSION(vncad::CircularTube, 0);
CEREAL_CLASS_VERSION(vncad::SceneData, vncad::SceneData::classVersion);
CEREAL_CLASS_VERSION(vncad::Part, vncad::Part::classVersion);
VNGEO_TRACKED_POINTEE(vncad::Part);
VNGEO_TRACKED_POINTEE(vncad::SurfaceRelations);
VNGEO_TRACKED_POINTEE(vncad::SheetSurfaceProperty);
