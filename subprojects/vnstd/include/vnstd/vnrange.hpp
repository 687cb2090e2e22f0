#pragma once

// Checks of numbers that come from outside the program (scripts, clients, files) against
// the range that the quantity they stand for can have. A value outside fails with a
// message that names the quantity, its range and the value, for example
// "fontSize must be a finite number above 0 and at most 1200, not nan".

#include "vnstd/vnexception.hpp"

#include <cstdint>
#include <limits>
#include <string_view>

// A number outside the range of its quantity.
class VNRangeError : public VNexception
{
public:
    using VNexception::VNexception;
    ~VNRangeError() override;
};

namespace vnrange {

// Whether the lower bound belongs to the range: a size must be above 0, a count may be 0.
enum class Lower { included, excluded };

inline constexpr double unbounded = std::numeric_limits<double>::max();

// The value, when it is finite, not below `lower` (above it when excluded) and not above
// `upper`; else throws VNRangeError. An upper bound of `unbounded` is left out of the text.
double finite(double value, std::string_view name, double lower, Lower bound = Lower::included,
              double upper = unbounded);

// The value as an integer, when it is a whole number from `lower` to `upper`; else throws
// VNRangeError.
std::int64_t whole(double value, std::string_view name, std::int64_t lower, std::int64_t upper);

} // namespace vnrange
