#pragma once

// Name tables of enumerations: the names by which enumeration values appear in script
// values and text archives. An enumeration gets a table by declaring, in its own
// namespace, a constexpr function found by argument-dependent lookup:
//
//     enum class FileType : std::int32_t { svg, dxf };
//     constexpr std::array<std::string_view, 2> vnenumNames(FileType) { return {"svg", "dxf"}; }
//
// The names are those of the values 0, 1, 2, ... in this order.
//
// Where the names are the enumerators' own words, one list gives both: a macro that
// holds X(word) for every value in the order of the values,
//
//     #define FILE_TYPES(X) X(svg) X(dxf)
//     enum class FileType : std::int32_t { FILE_TYPES(VNENUM_ENUMERATOR) };
//     constexpr std::array<std::string_view, 2> vnenumNames(FileType) { return {FILE_TYPES(VNENUM_NAME)}; }

#include "vnstd/vnexception.hpp"

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#define VNENUM_ENUMERATOR(word) word,
#define VNENUM_NAME(word) std::string_view(#word),

namespace vnenum {

// A text that names none of the enumeration's values.
class BadString : public VNexception
{
public:
    explicit BadString(std::string_view text)
        : VNexception("Bad string for enum conversion: " + std::string(text))
    {
    }
    ~BadString() override = default;
};

// A value outside the enumeration's name table (it has no name to be written as).
class BadValue : public VNexception
{
public:
    explicit BadValue(long long value)
        : VNexception("Bad value for enum conversion: " + std::to_string(value))
    {
    }
    ~BadValue() override = default;
};

template <typename E>
concept Named = std::is_enum_v<E> && requires(E e) {
    { vnenumNames(e).size() } -> std::convertible_to<std::size_t>;
    { vnenumNames(e)[0] } -> std::convertible_to<std::string_view>;
};

template <Named E>
[[nodiscard]] constexpr auto names()
{
    return vnenumNames(E{});
}

// The name of a value; throws BadValue when the value has none.
template <Named E>
[[nodiscard]] constexpr std::string_view toString(E value)
{
    using Underlying = std::underlying_type_t<E>;
    const auto table = names<E>();
    const auto index = static_cast<Underlying>(value);
    bool negative = false;
    if constexpr (std::is_signed_v<Underlying>)
        negative = index < 0;
    if (negative || static_cast<std::size_t>(index) >= table.size())
        throw BadValue(static_cast<long long>(index));
    return table[static_cast<std::size_t>(index)];
}

// The value of a whole name, compared exactly (case included); no value when none matches.
template <Named E>
[[nodiscard]] constexpr std::optional<E> tryFromString(std::string_view text)
{
    const auto table = names<E>();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// The value of a whole name, compared exactly (case included); throws BadString.
template <Named E>
[[nodiscard]] constexpr E fromString(std::string_view text)
{
    const auto table = names<E>();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == text)
            return static_cast<E>(i);
    }
    throw BadString(text);
}

} // namespace vnenum
