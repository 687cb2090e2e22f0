// The features of older documents: their stored records in the three archives, the names
// they are read by, and their conversion into the current features of a part.

#include "vncad/legacyfeaturesarchive.hpp"

#include "vncad/partarchive.hpp"

#include "vngeo3d/d3/archive.hpp"
#include "vngeo3d/d3/facegrapharchive.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>
#include <cereal/types/base_class.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/vector.hpp>

#include <type_traits>
#include <unordered_set>
#include <utility>

namespace vncad {

namespace {

// Why a list element cannot be converted: it is empty, it is of the base class alone, or
// it is an object met before, whose members an earlier conversion has taken.
constexpr const char *unconvertibleFeatureMessage =
    "Loading LegacyFeature failed.\n"
    "This might be reached in case a moved-from std::shared_ptr should be deserialized more "
    "than once:\n"
    "Currently the assumption is made that each LegacyFeature is not actually shared and "
    "loaded exactly once.  Consequentially the `LegacyFeature`s are loaded as std::shared_ptr "
    "to non-`const` to allow for moving of underlying data.  If the a pointer to the same "
    "managed LegacyFeature is deserialized more than once then this assumption does not hold "
    "any more and deserialization should be reworked in a way that preserve the original "
    "`const`-ness of each `LegacyFeature`.";

// A list of face-use lists: the relations of the oldest sheets. Each list is a count and
// one unsigned 32-bit value per use (one child element each in XML).
struct FaceUseLists
{
    std::vector<FaceUses> &lists;

    template <typename Archive>
    void save(Archive &archive) const
    {
        archive(cereal::make_size_tag(static_cast<cereal::size_type>(lists.size())));
        for (FaceUses &list : lists) {
            archive(vngeo::d3::graph::Internal::descriptorList(list));
        }
    }

    template <typename Archive>
    void load(Archive &archive)
    {
        cereal::size_type count = 0;
        archive(cereal::make_size_tag(count));
        // Every list holds at least its own count.
        vngeo::StoredBytesBound::check(count, 8);
        lists.clear();
        for (cereal::size_type i = 0; i < count; ++i) {
            lists.emplace_back();
            auto list = vngeo::d3::graph::Internal::descriptorList(lists.back());
            archive(list);
        }
    }
};

// A one-byte flag; read through the checked reader, which refuses bytes other than 0 and 1.
template <typename Archive>
void flag(Archive &archive, const char *name, bool &value)
{
    if constexpr (Archive::is_loading::value) {
        vngeo::Internal::loadFlag(archive, name, value);
    } else {
        archive(cereal::make_nvp(name, value));
    }
}

} // namespace

LegacyFeature::~LegacyFeature() = default;

template <typename Archive>
void LegacyFeature::serialize(Archive &archive, std::uint32_t /*version*/)
{
    // Stored by older programs and never used: written empty, read and dropped.
    FaceUses faceUseDescriptors;
    auto dropped = vngeo::d3::graph::Internal::descriptorList(faceUseDescriptors);
    archive(cereal::make_nvp("type", type), cereal::make_nvp("faceUseDescriptors_", dropped),
            cereal::make_nvp("brep", brep));
}

template <typename Archive>
void LegacySheet::serialize(Archive &archive, std::uint32_t version)
{
    archive(cereal::make_nvp("feature", cereal::base_class<LegacyFeature>(this)));
    if (version == 0) {
        std::vector<FaceUses> dropped;
        archive(cereal::make_nvp("surfaceRelations", FaceUseLists{dropped}));
        surfaceRelations.reset();
    } else {
        archive(cereal::make_nvp("surfaceRelations", surfaceRelations));
    }
    archive(cereal::make_nvp("thickness", thickness), cereal::make_nvp("surfaceGraph", surfaceGraph),
            cereal::make_nvp("lowerSurfaceGraph", lowerSurfaceGraph));
}

template <typename Archive>
void LegacyProtrusion::serialize(Archive &archive, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("feature", cereal::base_class<LegacyFeature>(this)), cereal::make_nvp("sheet", sheet));
    flag(archive, "upperSurfaceGraphFlag", upperSurfaceGraphFlag);
    std::uint64_t v = vertex;
    archive(cereal::make_nvp("vertex", v), cereal::make_nvp("protrusionGraph_", protrusionGraph_));
    vertex = static_cast<vngraph::Vertex>(v);
}

template <typename Archive>
void LegacyBeading::serialize(Archive &archive, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("feature", cereal::base_class<LegacyFeature>(this)),
            cereal::make_nvp("upperProtrusion", upperProtrusion), cereal::make_nvp("lowerProtrusion", lowerProtrusion),
            cereal::make_nvp("sheet", sheet));
}

#define VNCAD_LEGACY_RECORDS(Archive)                                                                                 \
    template void LegacyFeature::serialize<Archive>(Archive &, std::uint32_t);                                        \
    template void LegacySheet::serialize<Archive>(Archive &, std::uint32_t);                                          \
    template void LegacyProtrusion::serialize<Archive>(Archive &, std::uint32_t);                                     \
    template void LegacyBeading::serialize<Archive>(Archive &, std::uint32_t);
VNCAD_LEGACY_RECORDS(cereal::BinaryOutputArchive)
VNCAD_LEGACY_RECORDS(cereal::BinaryInputArchive)
VNCAD_LEGACY_RECORDS(cereal::PortableBinaryOutputArchive)
VNCAD_LEGACY_RECORDS(cereal::PortableBinaryInputArchive)
VNCAD_LEGACY_RECORDS(cereal::XMLOutputArchive)
VNCAD_LEGACY_RECORDS(cereal::XMLInputArchive)
#undef VNCAD_LEGACY_RECORDS

namespace detail {

Sheet convertLegacySheet(LegacySheet &legacy)
{
    Sheet sheet(std::move(legacy.brep));
    sheet.surfaceRelations = std::move(legacy.surfaceRelations);
    sheet.thickness = legacy.thickness;
    sheet.surfaceGraph = std::move(legacy.surfaceGraph);
    sheet.lowerSurfaceGraph = std::move(legacy.lowerSurfaceGraph);
    sheet.faceDistances = std::move(legacy.faceDistances);
    return sheet;
}

Protrusion convertLegacyProtrusion(LegacyProtrusion &legacy)
{
    Protrusion protrusion;
    protrusion.vertex = legacy.vertex;
    protrusion.protrusionGraph = std::move(legacy.protrusionGraph_);
    protrusion.upperSurfaceGraphFlag = legacy.upperSurfaceGraphFlag ? 1 : 0;
    return protrusion;
}

Beading convertLegacyBeading(LegacyBeading &legacy)
{
    Beading beading;
    beading.upperProtrusion = convertLegacyProtrusion(legacy.upperProtrusion);
    beading.lowerProtrusion = convertLegacyProtrusion(legacy.lowerProtrusion);
    return beading;
}

} // namespace detail

std::vector<Feature> convertLegacyFeatures(const LegacyFeatures &features)
{
    // Refused before anything is moved, so that a refused list keeps its objects whole.
    std::unordered_set<const LegacyFeature *> seen;
    for (const auto &feature : features) {
        if (!feature || typeid(*feature) == typeid(LegacyFeature) || !seen.insert(feature.get()).second) {
            throw VNCerealException(unconvertibleFeatureMessage);
        }
    }
    std::vector<Feature> converted;
    converted.reserve(features.size());
    for (const auto &feature : features) {
        if (auto *sheet = dynamic_cast<LegacySheet *>(feature.get())) {
            converted.emplace_back(detail::convertLegacySheet(*sheet));
        } else if (auto *protrusion = dynamic_cast<LegacyProtrusion *>(feature.get())) {
            converted.emplace_back(detail::convertLegacyProtrusion(*protrusion));
        } else if (auto *beading = dynamic_cast<LegacyBeading *>(feature.get())) {
            converted.emplace_back(detail::convertLegacyBeading(*beading));
        } else {
            throw VNCerealException(unconvertibleFeatureMessage);
        }
    }
    return converted;
}

namespace Internal {

namespace {
template <typename Archive>
std::vector<Feature> readLegacyFeaturesFrom(Archive &archive)
{
    LegacyFeatures legacy;
    // Every element holds at least its four-byte class identifier.
    vngeo::Internal::loadList(archive, "features", legacy, 4);
    return convertLegacyFeatures(legacy);
}
} // namespace

std::vector<Feature> readLegacyFeatures(cereal::PortableBinaryInputArchive &archive)
{
    return readLegacyFeaturesFrom(archive);
}

std::vector<Feature> readLegacyFeatures(cereal::BinaryInputArchive &archive)
{
    return readLegacyFeaturesFrom(archive);
}

std::vector<Feature> readLegacyFeatures(cereal::XMLInputArchive &archive)
{
    return readLegacyFeaturesFrom(archive);
}

} // namespace Internal

} // namespace vncad

// The names older documents store: those of the current features, which are never stored
// through pointers themselves, so each name leads to its legacy class alone. Casts are
// registered only towards the base: a sheet pointer that names a class is refused.
CEREAL_REGISTER_TYPE_WITH_NAME(vncad::LegacySheet, "vncad::Sheet")
CEREAL_REGISTER_TYPE_WITH_NAME(vncad::LegacyProtrusion, "vncad::Protrusion")
CEREAL_REGISTER_TYPE_WITH_NAME(vncad::LegacyBeading, "vncad::Beading")
CEREAL_REGISTER_POLYMORPHIC_RELATION(vncad::LegacyFeature, vncad::LegacySheet)
CEREAL_REGISTER_POLYMORPHIC_RELATION(vncad::LegacyFeature, vncad::LegacyProtrusion)
CEREAL_REGISTER_POLYMORPHIC_RELATION(vncad::LegacyFeature, vncad::LegacyBeading)

// part.hpp calls these from every unit that includes it, so that the registrations above
// are part of each program that handles parts.
CEREAL_REGISTER_DYNAMIC_INIT(vncad_LegacySheet)
CEREAL_REGISTER_DYNAMIC_INIT(vncad_LegacyProtrusion)
CEREAL_REGISTER_DYNAMIC_INIT(vncad_LegacyBeading)
