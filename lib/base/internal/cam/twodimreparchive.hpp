#pragma once

// Stored form of the two-dimensional representation (class version 6, read 0 to 6).
// Overlapping areas and the legacy flag are never written. Versions up to 5 held old bend
// data in place of the bend lines and zones: it is read completely and dropped, and
// `legacyBendData` tells whether there was any. The nesting result (class version 1, read
// 0 and 1) stores its part list, its boundary list and its layouts; the older layouts of
// the lists are read and converted.

#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/cam/workstepdataarchive.hpp"
#include "zorvbase/data/binaryarchive.hpp"

#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/scenearchive.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/vector.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zorv::cam {

namespace detail {

// The part and boundary lists travel as records of their own, each with its class version,
// so that older list layouts can be told apart; the lists are held by pointer because one
// record type serves both writing and reading.
template <typename Element>
struct ListRecord
{
    std::vector<Element> *items = nullptr;
};
using PartList = ListRecord<NestingResult::Part>;
using BoundaryList = ListRecord<NestingResult::Boundary>;
// Class version 0 of the nesting result held its layouts inside this record.
struct LegacyNestingResult
{
    std::vector<NestingResult::Nesting> nestings;
};

// Older list layouts are parallel lists; lists of different lengths are refused.
inline void checkParallelList(std::size_t size, std::size_t expected, const char *what)
{
    if (size != expected) {
        throw VNCerealException(std::string("Nesting result holds ") + std::to_string(size) + " " + what + " for " +
                                std::to_string(expected) + " contours");
    }
}

inline void checkKnownVersion(std::uint32_t version, std::uint32_t newest, const char *what)
{
    if (version > newest) {
        throw VNCerealException(std::string(what) + " of class version " + std::to_string(version) +
                                " cannot be read (newest known: " + std::to_string(newest) + ")");
    }
}

template <typename Archive, typename Element>
void save(Archive &ar, const ListRecord<Element> &list, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("items", *list.items));
}

// Reads a list in its current layout; false for an older layout, which the caller converts.
template <typename Archive, typename Element>
bool loadCurrentList(Archive &ar, ListRecord<Element> &list, std::uint32_t version, std::uint32_t newest,
                     const char *what)
{
    checkKnownVersion(version, newest, what);
    if (version != newest) {
        return false;
    }
    // A part or boundary record holds at least a polygon's segment count and an area.
    zorv::Internal::loadList(ar, "items", *list.items, 16);
    return true;
}

} // namespace detail

// A part: contour, area, identifier, and from version 1 the extra value (which follows the
// identifier in the file).
template <typename Archive>
void save(Archive &ar, const NestingResult::Part &part, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("contour", part.contour), cereal::make_nvp("area", part.area),
       cereal::make_nvp("partIndex", part.partIndex), cereal::make_nvp("extraValue", part.extraValue));
}
template <typename Archive>
void load(Archive &ar, NestingResult::Part &part, std::uint32_t version)
{
    ar(cereal::make_nvp("contour", part.contour), cereal::make_nvp("area", part.area),
       cereal::make_nvp("partIndex", part.partIndex));
    part.extraValue = 0;
    if (version >= 1) {
        ar(cereal::make_nvp("extraValue", part.extraValue));
    }
}

// A boundary: outline, area, and from version 1 its weight capacity.
template <typename Archive>
void save(Archive &ar, const NestingResult::Boundary &boundary, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("polygon", boundary.polygon), cereal::make_nvp("area", boundary.area),
       cereal::make_nvp("weightCapacity", boundary.weightCapacity));
}
template <typename Archive>
void load(Archive &ar, NestingResult::Boundary &boundary, std::uint32_t version)
{
    ar(cereal::make_nvp("polygon", boundary.polygon), cereal::make_nvp("area", boundary.area));
    boundary.weightCapacity = 0;
    if (version >= 1) {
        ar(cereal::make_nvp("weightCapacity", boundary.weightCapacity));
    }
}

template <typename Archive>
void save(Archive &ar, const NestingResult::NestedPart &placed, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("partIndex", static_cast<std::int32_t>(placed.partIndex)),
       cereal::make_nvp("placement", placed.placement));
}
template <typename Archive>
void load(Archive &ar, NestingResult::NestedPart &placed, std::uint32_t /*version*/)
{
    std::int32_t index = 0;
    ar(cereal::make_nvp("partIndex", index), cereal::make_nvp("placement", placed.placement));
    placed.partIndex = static_cast<std::uint32_t>(index);
}

template <typename Archive>
void save(Archive &ar, const NestingResult::Nesting &nesting, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("boundaryIndex", nesting.boundaryIndex), cereal::make_nvp("nestedParts", nesting.nestedParts),
       cereal::make_nvp("multiplicity", nesting.multiplicity));
}
template <typename Archive>
void load(Archive &ar, NestingResult::Nesting &nesting, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("boundaryIndex", nesting.boundaryIndex));
    // A placed part: its index and a coordinate system of six doubles.
    zorv::Internal::loadList(ar, "nestedParts", nesting.nestedParts, 52);
    ar(cereal::make_nvp("multiplicity", nesting.multiplicity));
}

namespace detail {

// Version 3 is a list of part records. Versions 0 to 2 are a list of contours and, from
// version 1, parallel lists of identifiers (64-bit, then 32-bit) and, in version 2, of areas;
// what they lack is numbered by position or computed from the contour.
template <typename Archive>
void load(Archive &ar, PartList &list, std::uint32_t version)
{
    if (loadCurrentList(ar, list, version, 3, "Nesting part list")) {
        return;
    }
    std::vector<NestingResult::Part> &parts = *list.items;
    std::vector<vngeo::d2::InnerOuterPolygon> contours;
    zorv::Internal::loadList(ar, "contours", contours, 16);
    std::vector<std::int32_t> identifiers(contours.size());
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        identifiers[i] = static_cast<std::int32_t>(i);
    }
    std::vector<double> areas;
    if (version == 1) {
        std::vector<std::uint64_t> wide;
        zorv::Internal::loadList(ar, "identifiers", wide, 8);
        checkParallelList(wide.size(), contours.size(), "identifiers");
        for (std::size_t i = 0; i < wide.size(); ++i) {
            identifiers[i] = static_cast<std::int32_t>(wide[i]);
        }
    } else if (version == 2) {
        zorv::Internal::loadList(ar, "identifiers", identifiers, 4);
        zorv::Internal::loadList(ar, "areas", areas, 8);
        checkParallelList(identifiers.size(), contours.size(), "identifiers");
        checkParallelList(areas.size(), contours.size(), "areas");
    }
    parts.clear();
    parts.reserve(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const double area = areas.empty() ? contours[i].area() : areas[i];
        parts.push_back({std::move(contours[i]), identifiers[i], area, 0.0});
    }
}

// Version 2 is a list of boundary records; versions 0 and 1 a list of outlines and, in
// version 1, a parallel list of areas.
template <typename Archive>
void load(Archive &ar, BoundaryList &list, std::uint32_t version)
{
    if (loadCurrentList(ar, list, version, 2, "Nesting boundary list")) {
        return;
    }
    std::vector<NestingResult::Boundary> &boundaries = *list.items;
    std::vector<vngeo::d2::Polygon> outlines;
    zorv::Internal::loadList(ar, "outlines", outlines, 8);
    std::vector<double> areas;
    if (version == 1) {
        zorv::Internal::loadList(ar, "areas", areas, 8);
        checkParallelList(areas.size(), outlines.size(), "areas");
    }
    boundaries.clear();
    boundaries.reserve(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const double area = areas.empty() ? std::abs(outlines[i].area()) : areas[i];
        boundaries.push_back({std::move(outlines[i]), area, 0.0});
    }
}

template <typename Archive>
void save(Archive &ar, const LegacyNestingResult &legacy, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("nestings", legacy.nestings));
}
template <typename Archive>
void load(Archive &ar, LegacyNestingResult &legacy, std::uint32_t /*version*/)
{
    zorv::Internal::loadList(ar, "nestings", legacy.nestings, 16);
}

// Every layout names a boundary and parts of its own result: a file that names others is
// refused, so that no reader of a layout goes out of range.
inline void checkLayouts(const NestingResult &result)
{
    for (const auto &nesting : result.nestings) {
        if (nesting.boundaryIndex >= result.boundaries.size()) {
            throw VNCerealException("Nesting layout refers to boundary " + std::to_string(nesting.boundaryIndex) +
                                    " of " + std::to_string(result.boundaries.size()));
        }
        for (const auto &placed : nesting.nestedParts) {
            if (placed.partIndex >= result.parts.size()) {
                throw VNCerealException("Nesting layout refers to part " + std::to_string(placed.partIndex) + " of " +
                                        std::to_string(result.parts.size()));
            }
        }
    }
}

} // namespace detail

// Writing reads the lists only; the list records hold them by pointer.
template <typename Archive>
void save(Archive &ar, const NestingResult &result, std::uint32_t /*version*/)
{
    auto &parts = const_cast<std::vector<NestingResult::Part> &>(result.parts);
    auto &boundaries = const_cast<std::vector<NestingResult::Boundary> &>(result.boundaries);
    ar(cereal::make_nvp("parts", detail::PartList{&parts}),
       cereal::make_nvp("boundaries", detail::BoundaryList{&boundaries}),
       cereal::make_nvp("nestings", result.nestings));
}

// Version 0 held the layouts inside a record of their own.
template <typename Archive>
void load(Archive &ar, NestingResult &result, std::uint32_t version)
{
    detail::checkKnownVersion(version, 1, "Nesting result");
    result = NestingResult();
    detail::PartList parts{&result.parts};
    detail::BoundaryList boundaries{&result.boundaries};
    ar(cereal::make_nvp("parts", parts), cereal::make_nvp("boundaries", boundaries));
    if (version >= 1) {
        zorv::Internal::loadList(ar, "nestings", result.nestings, 16);
    } else {
        detail::LegacyNestingResult legacy;
        ar(cereal::make_nvp("legacy", legacy));
        result.nestings = std::move(legacy.nestings);
    }
    detail::checkLayouts(result);
}

namespace detail {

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

namespace detail {
// A list of lists, each inner list checked like the outer one in a document file.
template <typename Archive, typename T>
void loadLists(Archive &ar, const char *name, std::vector<std::vector<T>> &lists, std::uint64_t elementBytes)
{
    if constexpr (documentArchive<Archive>) {
        cereal::size_type count = 0;
        ar(cereal::make_size_tag(count));
        vngeo::StoredBytesBound::check(count, 8);
        lists.clear();
        for (cereal::size_type i = 0; i < count; ++i) {
            lists.emplace_back();
            vngeo::Internal::loadCheckedVector(ar, lists.back(), elementBytes);
        }
    } else {
        ar(cereal::make_nvp(name, lists));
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
    zorv::Internal::loadList(ar, "innerOuterPolygons", rep.innerOuterPolygons, 16);
    if (version >= 6) {
        detail::loadLists(ar, "bendLines", rep.bendLines, 68);
        detail::loadLists(ar, "bendZones", rep.bendZones, 16);
    } else {
        std::vector<detail::LegacyTwoDimRepBendLine> lines;
        zorv::Internal::loadList(ar, "bendLines", lines, 68);
        if (version == 0) {
            std::vector<vngeo::d2::InnerOuterPolygon> dropped;
            zorv::Internal::loadList(ar, "areas", dropped, 16);
        }
        std::vector<vngeo::d2::InnerOuterPolygon> zones;
        zorv::Internal::loadList(ar, "bendZones", zones, 16);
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
CEREAL_CLASS_VERSION(::zorv::cam::NestingResult::Part, 1)
CEREAL_CLASS_VERSION(::zorv::cam::NestingResult::Boundary, 1)
CEREAL_CLASS_VERSION(::zorv::cam::NestingResult::NestedPart, 0)
CEREAL_CLASS_VERSION(::zorv::cam::NestingResult::Nesting, 0)
CEREAL_CLASS_VERSION(::zorv::cam::detail::PartList, 3)
CEREAL_CLASS_VERSION(::zorv::cam::detail::BoundaryList, 2)
CEREAL_CLASS_VERSION(::zorv::cam::detail::LegacyNestingResult, 0)
CEREAL_CLASS_VERSION(::zorv::cam::detail::LegacyTwoDimRepBendLine, 2)
CEREAL_CLASS_VERSION(::zorv::cam::TwoDimRepresentation, 6)
VNGEO_TRACKED_POINTEE(::zorv::cam::TwoDimRepresentation);
