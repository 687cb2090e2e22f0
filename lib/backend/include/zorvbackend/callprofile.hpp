#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zorv::backend {

// Time spent in one script-visible function, summed over its calls.
struct CallProfileEntry
{
    std::int64_t combinedTime = 0; // nanoseconds of the steady clock
    std::int32_t count = 0;
};

// Keyed by the object's dotted name, a point and the function name.
using CallProfile = std::unordered_map<std::string, CallProfileEntry>;

// One line per function, cheapest first, then the total in seconds.
[[nodiscard]] std::string functionCallProfileReport(const CallProfile &callProfile);

} // namespace zorv::backend
