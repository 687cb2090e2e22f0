/*
 * Returns a number that lies in its range, or throws a VNRangeError naming the value, the range
 * and what was given.
 */
#include "vnstd/vnrange.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string>

VNRangeError::~VNRangeError() = default;

namespace vnrange {

double finite(double value, std::string_view name, double lower, Lower bound, double upper)
{
    // A NaN compares false here, and isfinite below rejects it as well as infinities.
    const bool aboveLower = bound == Lower::included ? value >= lower : value > lower;
    if (std::isfinite(value) && aboveLower && value <= upper) {
        return value;
    }
    std::string range = fmt::format("{} {}", bound == Lower::included ? "of at least" : "above", lower);
    if (upper < unbounded) {
        range += fmt::format(" and at most {}", upper);
    }
    throw VNRangeError(fmt::format("{} must be a finite number {}, not {}", name, range, value));
}

std::int64_t whole(double value, std::string_view name, std::int64_t lower, std::int64_t upper)
{
    // The bounds as doubles compare exactly for every count a script can name.
    if (std::isfinite(value) && std::trunc(value) == value && value >= static_cast<double>(lower) &&
        value <= static_cast<double>(upper)) {
        // The cast comes after the checks because converting a double outside the integer's range
        // is undefined; 2.5 has already failed, since trunc gives 2.
        return static_cast<std::int64_t>(value);
    }
    throw VNRangeError(fmt::format("{} must be a whole number from {} to {}, not {}", name, lower, upper, value));
}

} // namespace vnrange
