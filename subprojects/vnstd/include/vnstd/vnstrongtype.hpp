#pragma once

#include <compare>
#include <cstddef>
#include <functional>

namespace detail {

// A number that carries a tag type of its own, so that indices into different
// sequences cannot be mixed up or silently converted to and from plain integers.
// Only what indices need: construction from the raw value, reading it back,
// comparison, stepping and hashing.
template <typename T, typename Tag>
class VNStrongTypeBaseMinimal
{
public:
    using ValueType = T;

    constexpr VNStrongTypeBaseMinimal() = default;
    constexpr explicit VNStrongTypeBaseMinimal(T value)
        : v(value)
    {
    }

    [[nodiscard]] constexpr T value() const { return v; }
    constexpr explicit operator T() const { return v; }

    constexpr VNStrongTypeBaseMinimal &operator++()
    {
        ++v;
        return *this;
    }
    constexpr VNStrongTypeBaseMinimal operator++(int)
    {
        auto old = *this;
        ++v;
        return old;
    }
    constexpr VNStrongTypeBaseMinimal &operator--()
    {
        --v;
        return *this;
    }
    constexpr VNStrongTypeBaseMinimal operator--(int)
    {
        auto old = *this;
        --v;
        return old;
    }

    friend constexpr bool operator==(VNStrongTypeBaseMinimal, VNStrongTypeBaseMinimal) = default;
    friend constexpr auto operator<=>(VNStrongTypeBaseMinimal, VNStrongTypeBaseMinimal) = default;

private:
    T v{};
};

} // namespace detail

template <typename T, typename Tag>
struct std::hash<::detail::VNStrongTypeBaseMinimal<T, Tag>>
{
    std::size_t operator()(::detail::VNStrongTypeBaseMinimal<T, Tag> value) const noexcept
    {
        return std::hash<T>{}(value.value());
    }
};
