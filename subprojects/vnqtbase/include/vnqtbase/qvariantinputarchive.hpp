#pragma once

// A cereal input archive that reads native values out of a tree of variants: maps are
// objects read by key, lists are arrays read item by item, leaves are strings, numbers,
// booleans, byte arrays or null. Script arguments and values parsed from JSON documents
// become native values through it; each type's own cereal load function decides which
// keys it reads.
//
// The archive walks the tree with a stack of nodes, the path from the root to the value
// being read. Every failure is a VNCerealException; a failed archive is not used again.
//
// A strict archive (script arguments) takes no value for another: a sequence or a
// fixed-size array reads only from an array, an integer only from a whole number within
// its range, and a floating-point number only from a number (each given as a number, or
// as a text that holds one: "" or "abc" is no number, nor is a boolean). A lenient archive (stored
// documents) reads a value that is no array as an empty sequence and converts numbers as
// the variant does.

#include "vnqtbase/qvariantarchivecommon.hpp"

#include "vnstd/vnexception.hpp"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vnqtbase {

namespace detail {

// The node stack and the reading rules that do not depend on the archive's policies.
class QVariantReadCursor : public QVariantArchiveTag
{
public:
    struct ListNode
    {
        QVariantList list;
        std::int32_t next = 0; // index of the next item to hand out
    };
    struct MapNode
    {
        QVariantMap map;
    };
    // A value node is a variant not stepped into yet.
    using Node = std::variant<QVariant, ListNode, MapNode>;

    QVariantReadCursor(QVariant root, bool strict);

    Node &stackTop();
    void stackPop();
    // List form: pushes the next item of the list node on top (moved out of the list), or
    // marks the list as exhausted.
    void stackPush();
    // Map form: pushes a copy of the entry under name of the map node on top; a missing
    // key is an error unless allowed, then an invalid variant is pushed.
    void stackPush(const char *name, bool allowMissing);
    // Turn the value node on top into a list (map) node where it holds one.
    bool enterList();
    bool enterMap();
    // After an item of a list was read: drop it and hand out the next one.
    void nextListItem();
    [[nodiscard]] bool parentIsMap() const;
    [[nodiscard]] bool parentIsList() const;
    [[nodiscard]] std::size_t stackSize() const { return nodes.size(); }

    // Steps of the cereal functions below.
    void compoundPrologue();
    // After the prologue of a fixed-size array: a strict archive reads one only from an
    // array.
    void requireEnteredList() const;
    [[nodiscard]] std::uint64_t loadSize() const;
    void namedValuePrologue(const char *name, bool allowMissing);
    void versionPrologue(const char *name);
    void checkNamedValueParent(const char *name, const char *suffix) const;
    void namedValueEpilogue(const char *name);

    [[nodiscard]] QVariant &topValue(const char *wrongStatusMessage);
    [[nodiscard]] QString loadQString();
    [[nodiscard]] std::string loadStdString();
    [[nodiscard]] QVariant loadVariant();
    [[nodiscard]] QByteArray loadByteArray();
    [[nodiscard]] QVariantMap loadVariantMap();
    [[nodiscard]] QString loadEnumName();
    // True (and the cursor advanced) when the value under the cursor is null or missing.
    [[nodiscard]] bool loadEmptyOptional();

    template <typename T>
    [[nodiscard]] T loadNumber();
    template <typename T>
    [[nodiscard]] T loadForwarded();

private:
    // A list target of a strict archive takes only an array.
    void requireListValue(const QVariant &value) const;

    std::vector<Node> nodes;
    const bool strict;
    bool endOfList = false;
    // Whether the last record or sequence prologue stepped into a list: a sequence's size
    // is only taken from a list that the sequence itself entered.
    bool compoundEnteredList = false;
};

[[noreturn]] void throwNoConversion(const std::string &type);

// The strict reading of an integer: a whole number within the range of T, given as a
// number or as a text that holds one; nothing for any other value (a fraction, NaN, an
// infinity, a number out of range, a text that holds no number, a boolean, null).
template <typename T>
std::optional<T> wholeNumber(const QVariant &value)
{
    const auto fromDouble = [](double number) -> std::optional<T> {
        // The bounds are powers of two (or 0) and so exact as doubles: [low, high).
        constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double high = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
        if (!(number >= low && number < high) || std::trunc(number) != number)
            return std::nullopt;
        return static_cast<T>(number);
    };
    const auto fromInteger = [](auto number) -> std::optional<T> {
        if (!std::in_range<T>(number))
            return std::nullopt;
        return static_cast<T>(number);
    };
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return fromInteger(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return fromInteger(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        bool ok = false;
        if (const qlonglong number = text.toLongLong(&ok); ok)
            return fromInteger(number);
        if (const qulonglong number = text.toULongLong(&ok); ok)
            return fromInteger(number);
        const double number = text.toDouble(&ok);
        return ok ? fromDouble(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The strict reading of a floating-point number: a number, or a text that holds one;
// nothing for any other value (a text that holds no number, a boolean, null).
inline std::optional<double> numberValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The variant type through which a number of type T is read.
template <typename T>
using QtNumberType = std::conditional_t<
    std::is_same_v<T, bool>, bool,
    std::conditional_t<
        std::is_floating_point_v<T>, double,
        std::conditional_t<std::is_same_v<T, std::int32_t>, int,
                           std::conditional_t<std::is_same_v<T, std::uint32_t>, uint,
                                              std::conditional_t<std::is_signed_v<T>, qlonglong, qulonglong>>>>>;

template <typename T>
T QVariantReadCursor::loadNumber()
{
    using Q = QtNumberType<T>;
    QVariant &value = topValue("Error loading fundamental type: wrong status.");
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (strict) {
            const std::optional<T> number = wholeNumber<T>(value);
            if (!number)
                throwNoConversion(typeName<T>());
            nextListItem();
            return *number;
        }
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (strict) {
            const std::optional<double> number = numberValue(value);
            if (!number)
                throwNoConversion(typeName<T>());
            nextListItem();
            return static_cast<T>(*number);
        }
    }
    if (!value.canConvert(qMetaTypeId<Q>()))
        throwNoConversion(typeName<T>());
    // A value that converts in principle but not in fact (the text "abc") reads as 0.
    const Q number = value.value<Q>();
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) < sizeof(Q)) {
        if (!std::in_range<T>(number))
            throwNoConversion(typeName<T>());
    }
    nextListItem();
    return static_cast<T>(number);
}

template <typename T>
T QVariantReadCursor::loadForwarded()
{
    QVariant &value = topValue("Error loading fundamental: wrong status");
    if constexpr (std::is_same_v<T, QVariantList> || std::is_same_v<T, QStringList>)
        requireListValue(value);
    if (!value.canConvert(qMetaTypeId<T>()))
        throwNoConversion(typeName<T>());
    T result = value.value<T>();
    nextListItem();
    return result;
}

} // namespace detail

// The archive. Policies:
// - Referencer resolves handle ids to shared objects (only read; must outlive the archive).
// - IsSkipped<T>: named values of type T are not read; the target keeps its value.
// - IsForwarded<T>: T is read whole from one variant (QVariant, QByteArray and
//   QVariantMap always are).
// - DisallowNull<T>: a null handle (id -1) for a pointer to T is an error.
// - WithVersions: symmetry with the output archive; class versions are read from
//   "serialization_version" either way, and a missing one reads as 4294967295.
// - Strict: sequences only from arrays, integers only from whole numbers in range (see
//   the top of this file).
template <typename Referencer, template <typename> class IsSkipped, template <typename> class IsForwarded,
          template <typename> class DisallowNull, bool WithVersions, bool Strict>
class QVariantInputArchive
    : public cereal::InputArchive<
          QVariantInputArchive<Referencer, IsSkipped, IsForwarded, DisallowNull, WithVersions, Strict>>,
      public cereal::traits::TextArchive,
      public detail::QVariantReadCursor
{
public:
    using ReferencerType = Referencer;
    template <typename T>
    static constexpr bool skipped = IsSkipped<T>::value;
    template <typename T>
    static constexpr bool forwarded = IsForwarded<T>::value;
    template <typename T>
    static constexpr bool nullRefused = DisallowNull<T>::value;

    QVariantInputArchive(QVariant root, const Referencer *referencer)
        : cereal::InputArchive<QVariantInputArchive>(this)
        , detail::QVariantReadCursor(std::move(root), Strict)
        , referencerPointer(referencer)
    {
    }
    ~QVariantInputArchive() override = default;

    QVariantInputArchive(const QVariantInputArchive &) = delete;
    QVariantInputArchive &operator=(const QVariantInputArchive &) = delete;

    [[nodiscard]] const Referencer &referencer() const { return *referencerPointer; }

private:
    const Referencer *referencerPointer;
};

// The instance for values read from JSON documents and other plain trees (no handles).
using PlainQVariantInputArchive = QVariantInputArchive<SharedPtrReferencer<>, detail::AlwayFalseImpl,
                                                       detail::AlwayFalseImpl, detail::AlwayFalseImpl, false, false>;

template <typename Archive>
concept QVariantInArchive = std::is_base_of_v<detail::QVariantReadCursor, Archive>;

namespace detail {
template <typename T>
inline constexpr bool isFixedArray = false;
template <typename T, std::size_t N>
inline constexpr bool isFixedArray<std::array<T, N>> = true;

// Records, sequences and fixed-size arrays: everything with cereal functions of its own
// that the archive does not map by a rule of its own.
template <typename Archive, typename T>
concept InputCompound =
    std::is_class_v<T> && !isArchiveValue<Archive, T> &&
    !cereal::traits::has_minimal_base_class_serialization<T, cereal::traits::has_minimal_input_serialization,
                                                          Archive>::value &&
    !cereal::traits::has_minimal_input_serialization<T, Archive>::value;
} // namespace detail

template <QVariantInArchive Archive, typename T>
    requires detail::InputCompound<Archive, T>
void prologue(Archive &ar, const T &)
{
    ar.compoundPrologue();
    if constexpr (detail::isFixedArray<T>)
        ar.requireEnteredList();
}

template <QVariantInArchive Archive, typename T>
    requires detail::InputCompound<Archive, T>
void epilogue(Archive &ar, const T &)
{
    ar.nextListItem();
}

template <QVariantInArchive Archive, typename T>
void prologue(Archive &ar, const cereal::NameValuePair<T> &pair)
{
    using Value = std::remove_cvref_t<T>;
    if constexpr (!Archive::template skipped<Value>) {
        if (detail::isVersionName(pair.name)) {
            if constexpr (std::is_same_v<Value, std::uint32_t>)
                ar.versionPrologue(pair.name);
            else
                throw VNCerealException("Internal error");
        } else {
            ar.namedValuePrologue(pair.name, detail::isOptional<Value>);
        }
    }
}

template <QVariantInArchive Archive, typename T>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, cereal::NameValuePair<T> &pair)
{
    if constexpr (!Archive::template skipped<std::remove_cvref_t<T>>) {
        ar.checkNamedValueParent(pair.name, ":(load) no map entry");
        ar(pair.value);
    }
}

template <QVariantInArchive Archive, typename T>
void epilogue(Archive &ar, const cereal::NameValuePair<T> &pair)
{
    if constexpr (!Archive::template skipped<std::remove_cvref_t<T>>)
        ar.namedValueEpilogue(pair.name);
}

template <QVariantInArchive Archive, typename T>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, cereal::SizeTag<T> &tag)
{
    tag.size = static_cast<std::remove_cvref_t<decltype(tag.size)>>(ar.loadSize());
}

template <QVariantInArchive Archive, typename T>
    requires std::is_arithmetic_v<T>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, T &value)
{
    value = ar.template loadNumber<T>();
}

template <QVariantInArchive Archive>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, QString &value)
{
    value = ar.loadQString();
}

template <QVariantInArchive Archive>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, std::string &value)
{
    value = ar.loadStdString();
}

template <QVariantInArchive Archive>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, QVariant &value)
{
    value = ar.loadVariant();
}

template <QVariantInArchive Archive>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, QByteArray &value)
{
    value = ar.loadByteArray();
}

template <QVariantInArchive Archive>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, QVariantMap &value)
{
    value = ar.loadVariantMap();
}

template <QVariantInArchive Archive, typename T>
    requires(Archive::template forwarded<T> && !detail::isWholeValue<T> && !detail::isText<T> &&
             !std::is_arithmetic_v<T>)
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, T &value)
{
    value = ar.template loadForwarded<T>();
}

template <QVariantInArchive Archive, vnenum::Named E>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, E &value)
{
    const QByteArray name = ar.loadEnumName().toUtf8();
    try {
        value = vnenum::fromString<E>(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    } catch (const vnenum::BadString &) {
        throw VNCerealException("Error loading VNenum: bad string");
    }
    ar.nextListItem();
}

// A null, undefined or missing value is the empty optional; anything else is read as
// the optional's value, also as an item of an array or as the root.
template <QVariantInArchive Archive, typename T>
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, std::optional<T> &value)
{
    if (ar.loadEmptyOptional()) {
        value.reset();
        return;
    }
    value.emplace();
    ar(*value);
}

template <QVariantInArchive Archive, typename T>
    requires ReferencerHolds<typename Archive::ReferencerType, T>::value
void CEREAL_LOAD_FUNCTION_NAME(Archive &ar, std::shared_ptr<const T> &pointer)
{
    detail::HandleRecord handle;
    ar(handle);
    if (handle.type != detail::handleTypeName<T>())
        throw VNCerealException("Error loading shared_ptr: invalid type");
    if (handle.id < -1)
        throw VNCerealException("Error loading shared_ptr: id negative, but not -1 for nullptr");
    if (handle.id == -1) {
        if constexpr (Archive::template nullRefused<T>)
            throw VNCerealException("Error loading invalid shared_ptr");
        pointer.reset();
        return;
    }
    auto found = ar.referencer().template find<T>(handle.id);
    if (!found)
        throw VNCerealException("Error loading shared_ptr: invalid id");
    pointer = std::move(found);
}

} // namespace vnqtbase
