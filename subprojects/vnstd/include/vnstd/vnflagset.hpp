/*
 * Packs enumeration values into one 64-bit word, so that union, comparison and membership are
 * single integer operations; adding and testing both go through the same bit mask, and the word
 * converts to and from a plain integer.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

// A set of values of an enumeration with ordinals below 64, one bit per ordinal.
template <typename Enum>
class VNflagSet
{
    static_assert(std::is_enum_v<Enum>);

public:
    constexpr VNflagSet() = default;
    constexpr VNflagSet(std::initializer_list<Enum> values)
    {
        for (auto value : values) {
            add(value);
        }
    }

    // Takes every bit as it is, so a bit without an enumerator stays in the set, counts in
    // comparisons and reaches forEach.
    static constexpr VNflagSet fromWord(std::uint64_t word)
    {
        VNflagSet set;
        set.bits = word;
        return set;
    }

    [[nodiscard]] constexpr std::uint64_t word() const { return bits; }
    [[nodiscard]] constexpr bool empty() const { return bits == 0; }
    [[nodiscard]] constexpr bool contains(Enum value) const { return (bits & bit(value)) != 0; }

    constexpr VNflagSet &add(Enum value)
    {
        bits |= bit(value);
        return *this;
    }

    constexpr VNflagSet &operator|=(VNflagSet other)
    {
        bits |= other.bits;
        return *this;
    }

    friend constexpr VNflagSet operator|(VNflagSet a, VNflagSet b) { return a |= b; }
    friend constexpr bool operator==(VNflagSet a, VNflagSet b) = default;

    // Visits the members in ascending ordinal.
    template <typename F>
    constexpr void forEach(F &&f) const
    {
        for (unsigned i = 0; i < 64; ++i) {
            if ((bits >> i) & 1u) {
                f(static_cast<Enum>(i));
            }
        }
    }

private:
    static constexpr std::uint64_t bit(Enum value)
    {
        // The ordinal must lie in 0..63, as a wider shift is undefined. The 64-bit one is needed
        // for ordinals past 31; ordinal 3 gives 8.
        return std::uint64_t{1} << static_cast<unsigned>(value);
    }

    std::uint64_t bits = 0;
};
