#pragma once

// Argument types of script functions that the archives do not know by themselves:
// a read-only list of any element type, and a value that may take one of several forms.
// Both are loaded by the QVariant input archive; their type names are part of the
// conversion errors that scripts see, so they must not be renamed or moved.

#include "vnqtbase/qvariantarchivecommon.hpp"
#include "vnstd/vnexception.hpp"

#include <QVariant>

#include <cereal/cereal.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vnqtbase::detail {
class QVariantReadCursor;
} // namespace vnqtbase::detail

namespace zorv::backend {

// The list argument of a script function: loaded from a script array, one element per
// item, in order. A value that is no array is no list: the script archive refuses it.
template <typename T>
class ApiReadonlyVector
{
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    ApiReadonlyVector() = default;
    explicit ApiReadonlyVector(std::vector<T> values)
        : items(std::move(values))
    {
    }
    ApiReadonlyVector(std::initializer_list<T> values)
        : items(values)
    {
    }

    [[nodiscard]] std::size_t size() const noexcept { return items.size(); }
    [[nodiscard]] bool empty() const noexcept { return items.empty(); }
    [[nodiscard]] const T &operator[](std::size_t index) const { return items[index]; }
    [[nodiscard]] const_iterator begin() const noexcept { return items.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return items.end(); }
    [[nodiscard]] const std::vector<T> &values() const noexcept { return items; }

    // The list is sized from the array first; each element starts default-constructed
    // and is then read in place.
    template <typename Archive>
    void load(Archive &ar)
    {
        cereal::size_type count = 0;
        ar(cereal::make_size_tag(count));
        items.clear();
        items.resize(static_cast<std::size_t>(count));
        for (T &item : items) {
            ar(item);
        }
    }

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_size_tag(static_cast<cereal::size_type>(items.size())));
        for (const T &item : items) {
            ar(item);
        }
    }

    friend bool operator==(const ApiReadonlyVector &, const ApiReadonlyVector &) = default;

private:
    std::vector<T> items;
};

namespace detail {

template <typename T>
inline constexpr bool isApiList = false;
template <typename T>
inline constexpr bool isApiList<ApiReadonlyVector<T>> = true;
template <typename T>
inline constexpr bool isApiList<std::vector<T>> = true;

} // namespace detail

// An argument that may take one of several forms. Reading tries the alternatives one
// after the other, each on a private copy of the script value, so that a failed trial
// leaves nothing behind; the first that reads is then read from the value itself. When
// the value is an array, a list alternative is tried before the others.
template <typename... Ts>
class ApiVariant
{
    static_assert(sizeof...(Ts) > 0, "An ApiVariant needs at least one alternative");

public:
    using Variant = std::variant<Ts...>;

    ApiVariant() = default;
    template <typename T>
        requires(std::is_constructible_v<Variant, T &&> && !std::is_same_v<std::remove_cvref_t<T>, ApiVariant>)
    ApiVariant(T &&value) // NOLINT(google-explicit-constructor): the alternatives convert implicitly
        : alternatives(std::forward<T>(value))
    {
    }

    [[nodiscard]] std::size_t index() const noexcept { return alternatives.index(); }
    [[nodiscard]] const Variant &variant() const noexcept { return alternatives; }

    template <typename Visitor>
    decltype(auto) visit(Visitor &&visitor) const
    {
        return std::visit(std::forward<Visitor>(visitor), alternatives);
    }

    template <typename Archive>
    void load(Archive &ar)
    {
        const QVariant &value = ar.topValue("Error loading ApiVariant: wrong status");
        // Script arrays may arrive as values that convert to a list (the archive reads them
        // as lists too), not only as lists.
        const bool isArray = value.userType() == QMetaType::QVariantList ||
                             (value.canConvert(QMetaType::QVariantList) && !value.toList().isEmpty());
        // A copy: the value under the cursor is replaced while the alternative is read.
        const QVariant argument = value;

        // An array tries the lists first; then (or for any other value) every alternative
        // is tried in its order, save the lists that have failed already.
        std::size_t chosen = sizeof...(Ts);
        if (isArray) {
            chosen = firstReadable<Archive>(argument, ar.referencer(), [](bool list) { return list; });
        }
        if (chosen == sizeof...(Ts)) {
            chosen = firstReadable<Archive>(argument, ar.referencer(),
                                            [isArray](bool list) { return !(isArray && list); });
        }
        if (chosen == sizeof...(Ts)) {
            throw VNCerealException("Cannot successfully unserialize argument of type " +
                                    vnqtbase::typeName<ApiVariant>());
        }
        readAlternative(ar, chosen, std::index_sequence_for<Ts...>{});
    }

private:
    // The index of the first alternative admitted by the filter (called with whether the
    // alternative is a list) that reads from a copy of the argument; the count of
    // alternatives when none does.
    template <typename Archive, typename Referencer, typename Filter>
    static std::size_t firstReadable(const QVariant &argument, const Referencer &referencer, Filter admitted)
    {
        std::size_t found = sizeof...(Ts);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((found == sizeof...(Ts) && admitted(detail::isApiList<std::variant_alternative_t<I, Variant>>) &&
                      readsFrom<Archive, std::variant_alternative_t<I, Variant>>(argument, referencer)
                  ? (found = I, true)
                  : false),
             ...);
        }(std::index_sequence_for<Ts...>{});
        return found;
    }

    template <typename Archive, typename T, typename Referencer>
    static bool readsFrom(const QVariant &argument, const Referencer &referencer)
    {
        try {
            Archive trial(QVariant(argument), &referencer);
            T alternative{};
            trial(alternative);
            return true;
        } catch (...) {
            // Any failure of a trial only means "not this form".
            return false;
        }
    }

    template <typename Archive, std::size_t... I>
    void readAlternative(Archive &ar, std::size_t chosen, std::index_sequence<I...>)
    {
        ((chosen == I ? (ar(alternatives.template emplace<I>()), true) : false), ...);
    }

    Variant alternatives;
};

// The variant is not a record of its own: the chosen alternative reads the value under
// the cursor, so the archive must not step into it first.

template <typename Archive, typename... Ts>
    requires std::is_base_of_v<vnqtbase::detail::QVariantReadCursor, Archive>
void prologue(Archive &, const ApiVariant<Ts...> &)
{
}

template <typename Archive, typename... Ts>
    requires std::is_base_of_v<vnqtbase::detail::QVariantReadCursor, Archive>
void epilogue(Archive &, const ApiVariant<Ts...> &)
{
}

} // namespace zorv::backend
