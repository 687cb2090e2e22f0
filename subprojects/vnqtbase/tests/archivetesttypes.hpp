#pragma once

// Small native types that stand for the program's value types in the archive tests:
// records with named members, versioned records, enumerations with names, handle types.

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"
#include "vnqtbase/sharedptrreferencer.hpp"
#include "vnstd/vnstdvector.hpp"

#include <cereal/types/array.hpp>
#include <cereal/types/map.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/utility.hpp>
#include <cereal/types/vector.hpp>

#include <QJsonDocument>
#include <QVariant>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archivetest {

enum class Color : std::int32_t { black, white, green };
constexpr std::array<std::string_view, 3> vnenumNames(Color)
{
    return {"black", "white", "green"};
}

// A geometry-like value: {"entries": [x, y, z]}, versioned.
struct Vec3
{
    std::array<double, 3> entries{};
    template <typename Archive>
    void serialize(Archive &ar, std::uint32_t)
    {
        ar(CEREAL_NVP(entries));
    }
    bool operator==(const Vec3 &) const = default;
};

struct Camera
{
    Vec3 eye, center, up;
    template <typename Archive>
    void serialize(Archive &ar, std::uint32_t)
    {
        ar(CEREAL_NVP(eye), CEREAL_NVP(center), CEREAL_NVP(up));
    }
    bool operator==(const Camera &) const = default;
};

// A coordinate-system-like record whose key depends on the class version it is given.
struct Frame
{
    Vec3 origin;
    std::array<double, 4> matrix{};
    template <typename Archive>
    void serialize(Archive &ar, std::uint32_t version)
    {
        ar(CEREAL_NVP(origin));
        if (version >= 1)
            ar(cereal::make_nvp("unitaryMatrix", matrix));
        else
            ar(cereal::make_nvp("rotationMatrix", matrix));
    }
    bool operator==(const Frame &) const = default;
};

// Remembers the class version its load was given; saves only x.
struct Probe
{
    std::int32_t x = 0;
    std::uint32_t loadedVersion = 0;
    template <typename Archive>
    void save(Archive &ar, std::uint32_t) const
    {
        ar(CEREAL_NVP(x));
    }
    template <typename Archive>
    void load(Archive &ar, std::uint32_t version)
    {
        loadedVersion = version;
        ar(CEREAL_NVP(x));
    }
    bool operator==(const Probe &) const = default;
};

struct Inner
{
    std::int32_t a = 0;
    QString text;
    std::vector<std::uint32_t> indices;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(CEREAL_NVP(a), CEREAL_NVP(text), CEREAL_NVP(indices));
    }
    bool operator==(const Inner &) const = default;
};

struct Outer
{
    Inner inner;
    std::vector<Inner> items;
    Color color = Color::black;
    std::optional<double> weight;
    std::map<std::string, std::int32_t> counts;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(CEREAL_NVP(inner), CEREAL_NVP(items), CEREAL_NVP(color), CEREAL_NVP(weight), CEREAL_NVP(counts));
    }
    bool operator==(const Outer &) const = default;
};

struct Empty
{
    template <typename Archive>
    void serialize(Archive &)
    {
    }
    bool operator==(const Empty &) const = default;
};

struct WithOptional
{
    std::optional<double> weight;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(CEREAL_NVP(weight));
    }
    bool operator==(const WithOptional &) const = default;
};

// Objects that cross into scripts as handles.
struct Part
{
    int n = 0;
};
struct Sheet
{
    int n = 0;
};

using Referencer = vnqtbase::SharedPtrReferencer<Part, Sheet>;

template <typename T>
struct RefuseNull : std::true_type
{
};
template <typename T>
struct ForwardLists : std::bool_constant<std::is_same_v<T, QVariantList>>
{
};
template <typename T>
using Never = vnqtbase::detail::AlwayFalseImpl<T>;

using Out = vnqtbase::QVariantOutputArchive<Referencer, Never, ForwardLists, RefuseNull, false, false>;
using VersionedOut = vnqtbase::QVariantOutputArchive<Referencer, Never, ForwardLists, RefuseNull, true, false>;
using In = vnqtbase::QVariantInputArchive<Referencer, Never, ForwardLists, RefuseNull, false, false>;
using NullableIn = vnqtbase::QVariantInputArchive<Referencer, Never, ForwardLists, Never, false, false>;

template <typename Archive = Out, typename T>
QVariant write(const T &value, Referencer &referencer)
{
    QVariant result;
    {
        Archive archive(result, referencer);
        archive(value);
    }
    return result;
}

template <typename T, typename Archive = In>
T read(const QVariant &tree, const Referencer &referencer)
{
    Archive archive(QVariant(tree), &referencer);
    T value{};
    archive(value);
    return value;
}

// A script-like value from JSON text (numbers arrive as doubles, as from scripts).
inline QVariant js(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").toVariant().toList().value(0);
}

inline QVariant handle(const char *type, int id)
{
    return QVariantMap{{QStringLiteral("_type"), QString::fromLatin1(type)}, {QStringLiteral("_referenceId"), id}};
}

// A compact text of a variant tree with the type of every leaf: i: Int, u: UInt,
// I: LongLong, U: ULongLong, d: Double, b: Bool, s: text, y: bytes (hex), null, undef.
std::string describe(const QVariant &value);

} // namespace archivetest

CEREAL_CLASS_VERSION(archivetest::Vec3, 2)
CEREAL_CLASS_VERSION(archivetest::Camera, 0)
CEREAL_CLASS_VERSION(archivetest::Frame, 1)
CEREAL_CLASS_VERSION(archivetest::Probe, 7)
