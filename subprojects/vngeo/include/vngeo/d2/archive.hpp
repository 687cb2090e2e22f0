#pragma once

// Stored forms of segments, polygons and inner/outer polygons in the program's cereal
// archives. Polygons store their segments only; reading one builds a new polygon, whose
// derived values are computed again when asked for.

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/vngeoarchive.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/types/vector.hpp>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vngeo::d2 {

namespace Internal {
[[nodiscard]] inline bool isFinite(const Segment &s)
{
    return std::isfinite(s.from[0]) && std::isfinite(s.from[1]) && std::isfinite(s.to[0]) && std::isfinite(s.to[1]) &&
           std::isfinite(s.center[0]) && std::isfinite(s.center[1]) && std::isfinite(s.radius) &&
           std::isfinite(s.length);
}
} // namespace Internal

template <typename Archive>
void save(Archive &archive, const Segment &s, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("from", s.from), cereal::make_nvp("to", s.to), cereal::make_nvp("center", s.center),
            cereal::make_nvp("radius", s.radius), cereal::make_nvp("length", s.length),
            cereal::make_nvp("type", static_cast<std::int32_t>(s.type)));
}

// Version 1 holds all six fields and is taken as stored. Version 0 held a legacy kind
// (0 line, 1 counter-clockwise arc, 2 clockwise arc, anything else a line), the ends and
// for arcs the centre; those segments are rebuilt by their constructors.
template <typename Archive>
void load(Archive &archive, Segment &s, std::uint32_t version)
{
    if (version >= 1) {
        std::int32_t type = 0;
        archive(cereal::make_nvp("from", s.from), cereal::make_nvp("to", s.to), cereal::make_nvp("center", s.center),
                cereal::make_nvp("radius", s.radius), cereal::make_nvp("length", s.length),
                cereal::make_nvp("type", type));
        // A stored segment is used as it stands (lengths divide, types select the
        // geometry): one that no writer can have made is refused.
        if (type < 0 || type > 3 || !Internal::isFinite(s)) {
            throw VNCerealException("Invalid segment");
        }
        s.type = static_cast<Segment::Type>(type);
        return;
    }
    std::int32_t legacyKind = 0;
    Point2d from;
    Point2d to;
    archive(cereal::make_nvp("Type", legacyKind), cereal::make_nvp("from", from), cereal::make_nvp("to", to));
    if (legacyKind == 1 || legacyKind == 2) {
        Point2d center;
        archive(cereal::make_nvp("center", center));
        s = Segment(from, to, center, legacyKind == 1 ? Segment::Type::arcCcw : Segment::Type::arcCw);
    } else {
        s = Segment(from, to);
    }
    if (!Internal::isFinite(s)) {
        throw VNCerealException("Invalid segment");
    }
}

// A polygon that its reader would refuse is not written into a file, which would never load;
// the script forms keep every polygon.
template <typename Archive>
void save(Archive &archive, const Polygon &polygon, std::uint32_t /*version*/)
{
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryOutputArchive>) {
        if (!isClosed(polygon.path, usualTolerance)) {
            throw VNCerealException("Non-closed Path");
        }
    }
    archive(cereal::make_nvp("path", polygon.path));
}

// A stored polygon must be closed within 1e-4; it is then joined and cleaned like any
// polygon built from a path, unless it is joined and clean already.
template <typename Archive>
void load(Archive &archive, Polygon &polygon, std::uint32_t /*version*/)
{
    Path path;
    archive(cereal::make_nvp("path", path));
    if (!isClosed(path, usualTolerance)) {
        throw VNCerealException("Non-closed Path");
    }
    polygon = polygonFromStoredPath(std::move(path));
}

template <typename Archive>
void save(Archive &archive, const InnerOuterPolygon &region, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("outerPolygon", region.outerPolygon),
            cereal::make_nvp("innerPolygons", static_cast<const std::vector<Polygon> &>(region.innerPolygons)));
}

template <typename Archive>
void load(Archive &archive, InnerOuterPolygon &region, std::uint32_t /*version*/)
{
    std::vector<Polygon> holes;
    archive(cereal::make_nvp("outerPolygon", region.outerPolygon), cereal::make_nvp("innerPolygons", holes));
    region.innerPolygons = vnstd::vector<Polygon>(std::move(holes));
}

} // namespace vngeo::d2

// Segments are written with class version 1; polygons and inner/outer polygons keep 0.
CEREAL_CLASS_VERSION(vngeo::d2::Segment, 1);
// The least a stored segment takes (an old line: its kind and two points), a polygon (its
// segment count) and an inner/outer polygon (two counts).
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Segment, 36);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Polygon, 8);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::InnerOuterPolygon, 16);

#include "vngeo/d2/layered.hpp"

#include <cereal/types/string.hpp>
#include <cereal/types/utility.hpp>

namespace vngeo::d2 {

template <typename Archive>
void serialize(Archive &archive, Layer &layer, std::uint32_t /*version*/)
{
    vngeo::Internal::storedText(archive, "name", layer.name);
    archive(cereal::make_nvp("number", layer.number));
}

template <typename Archive>
void save(Archive &archive, const Layered &layered, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("layers", layered.layers), cereal::make_nvp("layeredPaths", layered.layeredPaths),
            cereal::make_nvp("layerToLayeredPathDescriptors", layered.layerToLayeredPathDescriptors));
}

// A drawing whose index names paths or layers it does not have is refused, so that no
// reader of the index goes out of range.
template <typename Archive>
void load(Archive &archive, Layered &layered, std::uint32_t /*version*/)
{
    vngeo::Internal::loadList(archive, "layers", layered.layers, 12);
    vngeo::Internal::loadList(archive, "layeredPaths", layered.layeredPaths, 12);
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryInputArchive>) {
        cereal::size_type count = 0;
        archive(cereal::make_size_tag(count));
        StoredBytesBound::check(count, 8);
        layered.layerToLayeredPathDescriptors.clear();
        for (cereal::size_type i = 0; i < count; ++i) {
            vngeo::Internal::loadCheckedVector(archive, layered.layerToLayeredPathDescriptors.emplace_back(), 4);
        }
    } else {
        archive(cereal::make_nvp("layerToLayeredPathDescriptors", layered.layerToLayeredPathDescriptors));
    }
    if (layered.layerToLayeredPathDescriptors.size() != layered.layers.size()) {
        throw VNCerealException("Layer index not one list per layer");
    }
    for (const auto &indices : layered.layerToLayeredPathDescriptors) {
        for (const std::uint32_t index : indices) {
            if (index >= layered.layeredPaths.size()) {
                throw VNCerealException("Layer index beyond the paths");
            }
        }
    }
}

} // namespace vngeo::d2

// The stored form of layered drawings has had one layout since it was introduced; both
// records write their class version.
CEREAL_CLASS_VERSION(vngeo::d2::Layer, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Layered, 0);
