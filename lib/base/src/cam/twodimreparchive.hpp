#pragma once

// Stored form of the two-dimensional representation (class version 6, read 0 to 6).
// Overlapping areas and the legacy flag are never written. Versions up to 5 held old bend
// data in place of the bend lines and zones: it is read completely and dropped, and
// `legacyBendData` tells whether there was any. The nesting result's own layout here is
// provisional: it stores the plain members until the nesting interface gives its records
// their stored forms.

#include "cam/twodimrep.hpp"

#include <d2/archive.hpp>
#include <d2/scenearchive.hpp>
#include <vngeoarchive.hpp>
#include <vnexception.hpp>

#include <cereal/cereal.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <vector>

namespace zorv::cam {

template <typename Archive>
void serialize(Archive &ar, NestingResult::Part &part)
{
    ar(cereal::make_nvp("contour", part.contour), cereal::make_nvp("partIndex", part.partIndex));
}
template <typename Archive>
void serialize(Archive &ar, NestingResult::Boundary &boundary)
{
    ar(cereal::make_nvp("polygon", boundary.polygon));
}
template <typename Archive>
void serialize(Archive &ar, NestingResult::NestedPart &placed)
{
    ar(cereal::make_nvp("partIndex", placed.partIndex), cereal::make_nvp("placement", placed.placement));
}
template <typename Archive>
void serialize(Archive &ar, NestingResult::Nesting &nesting)
{
    ar(cereal::make_nvp("boundaryIndex", nesting.boundaryIndex), cereal::make_nvp("nestedParts", nesting.nestedParts),
       cereal::make_nvp("multiplicity", nesting.multiplicity));
}

template <typename Archive>
void save(Archive &ar, const NestingResult &result, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("parts", result.parts), cereal::make_nvp("boundaries", result.boundaries),
       cereal::make_nvp("nestings", result.nestings));
}

// Version 0 held the nestings in an older record that is not readable yet.
template <typename Archive>
void load(Archive &ar, NestingResult &result, std::uint32_t version)
{
    if (version == 0) {
        throw VNCerealException("Nesting result of class version 0 cannot be read yet");
    }
    ar(cereal::make_nvp("parts", result.parts), cereal::make_nvp("boundaries", result.boundaries),
       cereal::make_nvp("nestings", result.nestings));
}

namespace detail {

// The records of the old bend data, read only to be dropped.
struct LegacyEdge
{
    struct Descriptor
    {
        std::uint64_t source = 0;
        std::uint64_t target = 0;
    };
    Descriptor descriptor;
};
template <typename Archive>
void serialize(Archive &ar, LegacyEdge::Descriptor &descriptor, std::uint32_t /*version*/)
{
    ar(descriptor.source, descriptor.target);
}
template <typename Archive>
void serialize(Archive &ar, LegacyEdge &edge, std::uint32_t /*version*/)
{
    ar(edge.descriptor);
}

// A bend line: its segment, then in version 2 an int32 and an 8-byte value; in versions
// 0 and 1 two edges, version 1 adding the 8-byte value.
struct LegacyTwoDimRepBendLine
{
    vngeo::d2::Segment segment;
};
template <typename Archive>
void serialize(Archive &ar, LegacyTwoDimRepBendLine &line, std::uint32_t version)
{
    ar(line.segment);
    std::uint64_t dropped = 0;
    if (version >= 2) {
        std::int32_t number = 0;
        ar(number, dropped);
        return;
    }
    LegacyEdge first;
    LegacyEdge second;
    ar(first, second);
    if (version == 1) {
        ar(dropped);
    }
}

} // namespace detail

template <typename Archive>
void save(Archive &ar, const TwoDimRepresentation &rep, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("innerOuterPolygons", rep.innerOuterPolygons), cereal::make_nvp("bendLines", rep.bendLines),
       cereal::make_nvp("bendZones", rep.bendZones), cereal::make_nvp("nestingResult", rep.nestingResult),
       cereal::make_nvp("coordinateSystem", rep.coordinateSystem), cereal::make_nvp("engravings", rep.engravings));
}

template <typename Archive>
void load(Archive &ar, TwoDimRepresentation &rep, std::uint32_t version)
{
    rep = TwoDimRepresentation();
    ar(cereal::make_nvp("innerOuterPolygons", rep.innerOuterPolygons));
    if (version >= 6) {
        ar(cereal::make_nvp("bendLines", rep.bendLines), cereal::make_nvp("bendZones", rep.bendZones));
    } else {
        std::vector<detail::LegacyTwoDimRepBendLine> lines;
        ar(cereal::make_nvp("bendLines", lines));
        if (version == 0) {
            std::vector<vngeo::d2::InnerOuterPolygon> dropped;
            ar(cereal::make_nvp("areas", dropped));
        }
        std::vector<vngeo::d2::InnerOuterPolygon> zones;
        ar(cereal::make_nvp("bendZones", zones));
        rep.legacyBendData = !lines.empty() || !zones.empty();
    }
    if (version >= 3) {
        ar(cereal::make_nvp("nestingResult", rep.nestingResult));
    }
    if (version >= 4) {
        ar(cereal::make_nvp("coordinateSystem", rep.coordinateSystem));
    }
    if (version >= 5) {
        ar(cereal::make_nvp("engravings", rep.engravings));
    }
}

} // namespace zorv::cam

CEREAL_CLASS_VERSION(::zorv::cam::NestingResult, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::LegacyEdge, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::LegacyTwoDimRepBendLine, 2)
CEREAL_CLASS_VERSION(::zorv::cam::TwoDimRepresentation, 6)
