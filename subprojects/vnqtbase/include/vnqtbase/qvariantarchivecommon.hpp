#pragma once

// What the QVariant input and output archives share: the type classes that decide how a
// value is mapped onto a variant tree, the handle record of shared pointers, and the
// readable spelling of type names in error texts.

#include "vnqtbase/sharedptrreferencer.hpp"
#include "vnstd/vnenum.hpp"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cereal/cereal.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>

namespace vnqtbase {

// The readable spelling of a mangled type name, as the platform's demangler gives it;
// the mangled name itself when it cannot be demangled.
[[nodiscard]] std::string demangledTypeName(const char *mangled);

template <typename T>
[[nodiscard]] std::string typeName()
{
    return demangledTypeName(typeid(T).name());
}

namespace detail {

// The predicate that holds for no type.
template <typename T>
struct AlwayFalseImpl : std::false_type
{
};

// Base of both archives' node stacks; marks a type as one of the QVariant archives.
struct QVariantArchiveTag
{
};

template <typename T>
inline constexpr bool isOptional = false;
template <typename T>
inline constexpr bool isOptional<std::optional<T>> = true;

template <typename T>
inline constexpr bool isVariant = false;
template <typename... Ts>
inline constexpr bool isVariant<std::variant<Ts...>> = true;

template <typename T>
inline constexpr bool isSizeTag = false;
template <typename T>
inline constexpr bool isSizeTag<cereal::SizeTag<T>> = true;

template <typename T>
inline constexpr bool isNameValuePair = std::is_base_of_v<cereal::detail::NameValuePairCore, T>;

template <typename T>
inline constexpr bool isText = std::is_same_v<T, QString> || std::is_same_v<T, std::string>;

// Values that every instance stores as one variant, never taken apart.
template <typename T>
inline constexpr bool isWholeValue =
    std::is_same_v<T, QVariant> || std::is_same_v<T, QByteArray> || std::is_same_v<T, QVariantMap>;

// A std::shared_ptr to one of the referencer's types: written and read as a handle.
template <typename Referencer, typename T>
inline constexpr bool isHandle = false;
template <typename Referencer, typename T>
inline constexpr bool isHandle<Referencer, std::shared_ptr<T>> =
    ReferencerHolds<Referencer, std::remove_const_t<T>>::value;

// Types that the archive maps by its own rules, apart from records and sequences.
template <typename Archive, typename T>
inline constexpr bool isArchiveValue =
    isNameValuePair<T> || isSizeTag<T> || isText<T> || isWholeValue<T> || isOptional<T> || isVariant<T> ||
    std::is_same_v<T, std::monostate> || isHandle<typename Archive::ReferencerType, T> ||
    Archive::template forwarded<T> || std::is_base_of_v<cereal::traits::detail::BaseCastBase, T>;

// The shape of a handle: {"_type": type-info name of the shared pointer type, "_referenceId": id}.
struct HandleRecord
{
    std::string type;
    std::int32_t id = -1;

    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("_type", type), cereal::make_nvp("_referenceId", id));
    }
};

template <typename T>
[[nodiscard]] const char *handleTypeName()
{
    return typeid(std::shared_ptr<const T>).name();
}

[[nodiscard]] bool isVersionName(const char *name);

} // namespace detail

template <typename Archive>
concept QVariantArchive = std::is_base_of_v<detail::QVariantArchiveTag, Archive>;

template <typename Referencer, template <typename> class IsSkipped, template <typename> class IsForwarded,
          template <typename> class DisallowNull, bool WithVersions, bool Strict>
class QVariantInputArchive;
template <typename Referencer, template <typename> class IsSkipped, template <typename> class IsForwarded,
          template <typename> class DisallowNull, bool WithVersions, bool Reserved>
class QVariantOutputArchive;

} // namespace vnqtbase

// Each input archive reads what the output archive of the same policies writes (cereal
// checks load_minimal against the matching save_minimal); strict and lenient readers
// share one writer.
namespace cereal::traits::detail {
template <typename R, template <typename> class S, template <typename> class F, template <typename> class N, bool V,
          bool X>
struct get_output_from_input<vnqtbase::QVariantInputArchive<R, S, F, N, V, X>>
{
    using type = vnqtbase::QVariantOutputArchive<R, S, F, N, V, false>;
};
template <typename R, template <typename> class S, template <typename> class F, template <typename> class N, bool V,
          bool X>
struct get_input_from_output<vnqtbase::QVariantOutputArchive<R, S, F, N, V, X>>
{
    using type = vnqtbase::QVariantInputArchive<R, S, F, N, V, X>;
};
} // namespace cereal::traits::detail

namespace cereal {
// Enumerations with a name table are written and read by name, not by cereal's default
// (the underlying number).
template <typename Archive, typename E>
    requires(vnqtbase::QVariantArchive<Archive> && vnenum::Named<E>)
struct specialize<Archive, E, specialization::non_member_load_save>
{
};
} // namespace cereal
