#pragma once

// Numbers of script arguments checked against the range of the quantity they stand for.
// An argument is converted as usual first, so that a value of the wrong kind still gets
// its conversion error; a number outside its range is then refused with a VNRangeError
// that names the parameter, and the script function reports it as its error.

#include "scripting/scriptconversion.hpp"

#include "vnstd/vnrange.hpp"

#include <cstdint>
#include <string_view>

namespace zorv::backend {

// The most decimals a number text may ask for: the exact decimal expansion of a double
// never needs more (that of the smallest subnormal number, 2^-1074, has 1074).
inline constexpr std::int64_t mostDecimals = 1074;

// The argument as a whole number from lower to upper. Its value is read as a double, so
// that NaN, Infinity or 1e308 are refused rather than taken for whatever integer they
// would wrap to.
[[nodiscard]] inline std::int64_t wholeNumberArgument(ScriptReferencer &referencer, const QVariant &argument,
                                                      std::string_view name, std::int64_t lower, std::int64_t upper)
{
    return vnrange::whole(fromQVariant<double>(referencer, argument), name, lower, upper);
}

// The number of decimals of a number text: from 0 to mostDecimals. Refused at once: the
// text of a huge count is only found to be too long after minutes.
inline void checkDecimals(ScriptReferencer &referencer, const QVariant &count, std::string_view name)
{
    (void)wholeNumberArgument(referencer, count, name, 0, mostDecimals);
}

} // namespace zorv::backend
