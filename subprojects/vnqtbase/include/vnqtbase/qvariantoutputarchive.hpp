#pragma once

// A cereal output archive whose result is one nested variant: records with named members
// become maps, sequences and records of unnamed values become lists, numbers, booleans
// and texts become plain values. Native values handed to scripts are written through it
// by their ordinary save functions, so the script shape of a type needs no code of its
// own.
//
// The archive keeps a stack of open nodes. A record or sequence turns its node into a
// list and pushes a pending node above it: an unnamed value written there is appended to
// the list at once, a named member turns the pending node into a map, and when the record
// ends an empty pending node is dropped and a pending map replaces the list. The result
// is stored into the caller's variant when the archive is destroyed.

#include "vnqtbase/qvariantarchivecommon.hpp"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vnqtbase {

namespace detail {

class QVariantWriteNodes : public QVariantArchiveTag
{
public:
    // Empty (nothing written yet), a value, a list or a map.
    using Node = std::variant<std::monostate, QVariant, QVariantList, QVariantMap>;

    QVariantWriteNodes();

    void pushEmptyNode();
    void startValue();
    void makeTopList();
    void makeTopMap();
    void finishListItem();
    void finishNode();
    void finishMapEntry(const char *name);
    void startMapEntry();
    void finishValue();
    void finishCompound();
    void saveSize(std::uint64_t size);

    // startValue, the value into the top node, finishValue.
    void saveValue(QVariant value);
    [[nodiscard]] bool topIsMap() const;
    [[nodiscard]] std::size_t stackSize() const { return nodes.size(); }

protected:
    // The top node as a variant (after a complete save, the root).
    [[nodiscard]] QVariant takeTop();

private:
    Node &top();
    Node &parent();
    // The member name as a map key, converted once per archive and shared after that: a
    // long list of records repeats the same few names. The names last seen at a pointer
    // are looked up first; their text is still compared, since a name need not be a literal.
    const QString &memberName(const char *name);
    using MemberNames = std::map<std::string, QString, std::less<>>;
    struct RecentName
    {
        const char *pointer = nullptr;
        const MemberNames::value_type *entry = nullptr;
    };
    std::vector<Node> nodes;
    MemberNames memberNames;
    // A prime count, so that names stored next to each other take different places.
    std::array<RecentName, 31> recentNames{};
};

// The variant type of a number: 32-bit and smaller integers as Int and UInt, 64-bit ones
// as LongLong and ULongLong (never cut to 32 bits), floating point as Double.
template <typename T>
QVariant numberVariant(T value)
{
    if constexpr (std::is_same_v<T, bool>)
        return QVariant(value);
    else if constexpr (std::is_floating_point_v<T>)
        return QVariant(static_cast<double>(value));
    else if constexpr (sizeof(T) <= 4 && std::is_signed_v<T>)
        return QVariant(static_cast<int>(value));
    else if constexpr (sizeof(T) <= 4)
        return QVariant(static_cast<uint>(value));
    else if constexpr (std::is_signed_v<T>)
        return QVariant(static_cast<qlonglong>(value));
    else
        return QVariant(static_cast<qulonglong>(value));
}

} // namespace detail

// The archive. Policies:
// - Referencer registers the shared objects written as handles (a SharedPtrReferencer),
//   or registers nothing (any other policy type).
// - IsSkipped<T>: named values of type T are not written.
// - IsForwarded<T>: T is written whole as one variant of its own type (QVariant,
//   QByteArray and QVariantMap always are).
// - DisallowNull<T>: has no effect on output; a null pointer is the handle with id -1.
// - WithVersions: write the class version of the first record of each versioned type as
//   its member "serialization_version"; without it no version is written.
// - Reserved: must be false.
template <typename Referencer, template <typename> class IsSkipped, template <typename> class IsForwarded,
          template <typename> class DisallowNull, bool WithVersions, bool Reserved>
class QVariantOutputArchive
    : public cereal::OutputArchive<
          QVariantOutputArchive<Referencer, IsSkipped, IsForwarded, DisallowNull, WithVersions, Reserved>>,
      public cereal::traits::TextArchive,
      public detail::QVariantWriteNodes
{
    static_assert(!Reserved, "The second flag of the QVariant archives has no meaning yet");

public:
    using ReferencerType = Referencer;
    template <typename T>
    static constexpr bool skipped = IsSkipped<T>::value;
    template <typename T>
    static constexpr bool forwarded = IsForwarded<T>::value;

    QVariantOutputArchive(QVariant &target, Referencer &referencer)
        : cereal::OutputArchive<QVariantOutputArchive>(this)
        , target(target)
        , referencerRef(referencer)
    {
    }
    ~QVariantOutputArchive() override { target = takeTop(); }

    QVariantOutputArchive(const QVariantOutputArchive &) = delete;
    QVariantOutputArchive &operator=(const QVariantOutputArchive &) = delete;

    [[nodiscard]] Referencer &referencer() { return referencerRef; }

    template <typename T>
    void saveNameValuePair(const char *name, const T &value)
    {
        if constexpr (!skipped<T>) {
            const bool isVersion = detail::isVersionName(name);
            if (isVersion && !WithVersions)
                return;
            if constexpr (detail::isOptional<T>) {
                // An empty optional leaves its name out, but the record is still an object.
                if (!topIsMap())
                    makeTopMap();
                if (!value)
                    return;
                pushEmptyNode();
                (*this)(*value);
                finishMapEntry(name);
            } else {
                startMapEntry();
                (*this)(value);
                finishMapEntry(isVersion ? "serialization_version" : name);
            }
        }
    }

private:
    QVariant &target;
    Referencer &referencerRef;
};

// Plain values (no handles, no versions), and the versioned form of stored values.
using PlainQVariantOutputArchive = QVariantOutputArchive<SharedPtrReferencer<>, detail::AlwayFalseImpl,
                                                         detail::AlwayFalseImpl, detail::AlwayFalseImpl, false, false>;
using VersionedQVariantOutputArchive =
    QVariantOutputArchive<SharedPtrReferencer<>, detail::AlwayFalseImpl, detail::AlwayFalseImpl,
                          detail::AlwayFalseImpl, true, false>;

template <typename Archive>
concept QVariantOutArchive = std::is_base_of_v<detail::QVariantWriteNodes, Archive>;

namespace detail {
template <typename Archive, typename T>
concept OutputCompound =
    std::is_class_v<T> && !isArchiveValue<Archive, T> &&
    !cereal::traits::has_minimal_base_class_serialization<T, cereal::traits::has_minimal_output_serialization,
                                                          Archive>::value &&
    !cereal::traits::has_minimal_output_serialization<T, Archive>::value;
} // namespace detail

template <QVariantOutArchive Archive, typename T>
    requires detail::OutputCompound<Archive, T>
void prologue(Archive &ar, const T &)
{
    ar.makeTopList();
    ar.pushEmptyNode();
}

template <QVariantOutArchive Archive, typename T>
    requires detail::OutputCompound<Archive, T>
void epilogue(Archive &ar, const T &)
{
    ar.finishCompound();
}

template <QVariantOutArchive Archive, typename T>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const cereal::NameValuePair<T> &pair)
{
    ar.saveNameValuePair(pair.name, static_cast<const std::remove_cvref_t<T> &>(pair.value));
}

template <QVariantOutArchive Archive, typename T>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const cereal::SizeTag<T> &tag)
{
    ar.saveSize(static_cast<std::uint64_t>(tag.size));
}

template <QVariantOutArchive Archive, typename T>
    requires std::is_arithmetic_v<T>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const T &value)
{
    ar.saveValue(detail::numberVariant(value));
}

template <QVariantOutArchive Archive>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const QString &value)
{
    // Through UTF-8 as the stored forms hold texts; with the length, so that a NUL does not
    // end the text.
    const QByteArray bytes = value.toUtf8();
    ar.saveValue(QString::fromUtf8(bytes.constData(), bytes.size()));
}

template <QVariantOutArchive Archive>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const std::string &value)
{
    ar.saveValue(QString::fromUtf8(value.data(), static_cast<int>(value.size())));
}

template <QVariantOutArchive Archive>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const QVariant &value)
{
    ar.saveValue(value);
}

template <QVariantOutArchive Archive>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const QByteArray &value)
{
    ar.saveValue(value);
}

// Not a template over the map type, so that it is preferred to cereal's generic map save.
template <QVariantOutArchive Archive>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const QVariantMap &value)
{
    ar.saveValue(value);
}

template <QVariantOutArchive Archive, typename T>
    requires(Archive::template forwarded<T> && !detail::isWholeValue<T> && !detail::isText<T> &&
             !std::is_arithmetic_v<T>)
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const T &value)
{
    ar.saveValue(QVariant::fromValue(value));
}

template <QVariantOutArchive Archive, vnenum::Named E>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const E &value)
{
    const std::string_view name = vnenum::toString(value);
    ar.saveValue(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

// An optional that is not a named member (an array item, the root) keeps its place as
// null when empty.
template <QVariantOutArchive Archive, typename T>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const std::optional<T> &value)
{
    if (value)
        ar(*value);
    else
        ar.saveValue(QVariant::fromValue(nullptr));
}

// The active alternative as the value itself; see std::monostate for "no value".
template <QVariantOutArchive Archive, typename... Ts>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const std::variant<Ts...> &value)
{
    if (!value.valueless_by_exception())
        std::visit([&ar](const auto &alternative) { ar(alternative); }, value);
}

// The "no value" alternative of a result: one invalid variant, undefined for scripts.
template <QVariantOutArchive Archive>
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const std::monostate &)
{
    ar.saveValue(QVariant());
}

template <QVariantOutArchive Archive, typename T>
    requires ReferencerHolds<typename Archive::ReferencerType, std::remove_const_t<T>>::value
void CEREAL_SAVE_FUNCTION_NAME(Archive &ar, const std::shared_ptr<T> &pointer)
{
    using Held = std::remove_const_t<T>;
    detail::HandleRecord handle;
    handle.type = detail::handleTypeName<Held>();
    // Ids are handed to scripts as 32-bit integers (the low 32 bits of the id).
    handle.id = pointer ? static_cast<std::int32_t>(
                              ar.referencer().add(std::shared_ptr<const Held>(pointer)))
                        : -1;
    ar(handle);
}

} // namespace vnqtbase
