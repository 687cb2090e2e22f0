/*
 * Turns tokens into numbers and appends numbers to a text, independently of the locale the process
 * has set. The strict readers take a token only as a whole and otherwise return an empty optional;
 * the loose one returns an int for whatever it is given. The writers format into a stack buffer
 * and append to what the caller's string already holds.
 */
#include "d2/geo/geonumbers.hpp"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace TnGeo {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The C locale of strtod_l, made once.
locale_t classicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::optional<int> strictInt(std::string_view token)
{
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        // from_chars itself would take the minus of "+-5", so a digit must follow the plus; "+7"
        // goes on as "7".
        if (token.empty() || !isDigit(token.front())) {
            return std::nullopt;
        }
    }
    int value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // An empty token, a value outside int and a leftover such as the "x" of "12x" are all refused
    // here.
    if (error != std::errc() || end != token.data() + token.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> strictDouble(std::string_view token)
{
    // The grammar a stream accepts: [+-] digits [. digits] [(e|E) [+-] digits], at least one
    // mantissa digit. No infinities, NaN or hexadecimal forms.
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < token.size() && isDigit(token[at])) {
            ++at;
        }
        return at - start;
    };
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
        ++at;
    }
    const std::size_t signEnd = at;
    std::size_t mantissa = digits();
    if (at < token.size() && token[at] == '.') {
        ++at;
        // Digits on both sides of the point count together, so "5." and ".5" pass while "." fails.
        mantissa += digits();
    }
    if (mantissa == 0) {
        return std::nullopt;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
            ++at;
        }
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (at != token.size()) {
        return std::nullopt;
    }
    // from_chars takes no '+'.
    const char *first = token.data() + (token.front() == '+' ? signEnd : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, token.data() + token.size(), value);
    if (error == std::errc()) {
        return value;
    }
    // Out of range: an overflow fails, an underflow gives 0 or a subnormal value.
    const std::string text(token);
    errno = 0;
    // "1e400" becomes infinity and is refused; "1e-400" becomes 0 and is returned.
    value = strtod_l(text.c_str(), nullptr, classicLocale());
    if (std::isinf(value)) {
        return std::nullopt;
    }
    return value;
}

// No text fails: "12abc" gives 12, while "abc", "-" and an empty token give 0.
int looseInt(std::string_view token)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
        negative = token[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < token.size() && isDigit(token[at]); ++at) {
        value = value * 10 + (token[at] - '0');
        // Holding the value at 2147483648 keeps a long run of digits from overflowing, and its
        // negation is exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1; // clamped below
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

void appendFixed(std::string &out, double value)
{
    // The largest double has 309 digits before the point; with sign, point and nine decimals that
    // makes 320 characters, so the result needs no check for lack of room.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 9);
    out.append(buffer, result.ptr);
}

void appendGeneral(std::string &out, double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

void appendInt(std::string &out, int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace TnGeo
