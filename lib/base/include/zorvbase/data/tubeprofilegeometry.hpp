#pragma once

// The cross-section of a tube profile: a rectangle or a circle with a wall thickness. The
// tube profile table keeps it as compact JSON text in the row's geometryJson field, so the
// row stays a flat record:
//
//     {"content":{"dimY":40,"dimZ":20,"serialization_version":0,"thickness":2},"type":"rectangular"}
//
// Values are held as given: zero, negative and non-finite numbers are the table check's
// business.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace zorv::api {

enum class TubeProfileGeometryType : std::int32_t { rectangular, circular };

constexpr std::array<std::string_view, 2> vnenumNames(TubeProfileGeometryType)
{
    return {"rectangular", "circular"};
}

template <TubeProfileGeometryType T>
struct TubeProfileGeometryContent;

// Lengths in mm.
template <>
struct TubeProfileGeometryContent<TubeProfileGeometryType::rectangular>
{
    double dimY = 0.0; // outer extent in the profile's y direction
    double dimZ = 0.0; // outer extent in the profile's z direction
    double thickness = 0.0; // wall thickness

    friend bool operator==(const TubeProfileGeometryContent &, const TubeProfileGeometryContent &) = default;
};

template <>
struct TubeProfileGeometryContent<TubeProfileGeometryType::circular>
{
    double outerRadius = 0.0;
    double thickness = 0.0; // wall thickness

    friend bool operator==(const TubeProfileGeometryContent &, const TubeProfileGeometryContent &) = default;
};

using RectangularTubeProfile = TubeProfileGeometryContent<TubeProfileGeometryType::rectangular>;
using CircularTubeProfile = TubeProfileGeometryContent<TubeProfileGeometryType::circular>;

// Exactly one of the two contents; the index of the alternative is the type.
struct TubeProfileGeometry
{
    std::variant<RectangularTubeProfile, CircularTubeProfile> content;

    [[nodiscard]] TubeProfileGeometryType type() const
    {
        return static_cast<TubeProfileGeometryType>(content.index());
    }

    friend bool operator==(const TubeProfileGeometry &, const TubeProfileGeometry &) = default;
};

// The outer shape of a tube without its wall, as the tube cutting data knows it.
struct RectangularTubeOutline
{
    double dimY = 0.0;
    double dimZ = 0.0;
};
struct CircularTubeOutline
{
    double outerRadius = 0.0;
};
using TubeOutline = std::variant<RectangularTubeOutline, CircularTubeOutline>;

// The compact JSON text of a geometry.
[[nodiscard]] QString saveTubeProfileGeometry(const TubeProfileGeometry &geometry);

// The geometry of a JSON text; no value for any text that is not a geometry. Members may
// come in any order, extra members are ignored, a missing class version is accepted, and a
// member given as text is converted as QVariant converts it ("40" reads as 40, "abc" as 0).
[[nodiscard]] std::optional<TubeProfileGeometry> loadTubeProfileGeometry(const QString &json);

// A display label: the shape name ("rectangle" or "circle" translated in context
// "zorv::TubeProfileGeometry") and the members, each with one decimal, independent of the
// locale: "Rectangle-40.0x20.0x2.0" with the English catalogue, "rectangle-40.0x20.0x2.0"
// without one.
[[nodiscard]] QString tubeProfileGeometryLabel(const TubeProfileGeometry &geometry);

// The geometry of a tube outline with the given wall thickness.
[[nodiscard]] TubeProfileGeometry makeTubeProfileGeometry(const TubeOutline &outline, double thickness);

namespace detail {
[[nodiscard]] QString translatedTubeShapeName(TubeProfileGeometryType type);
} // namespace detail

} // namespace zorv::api
