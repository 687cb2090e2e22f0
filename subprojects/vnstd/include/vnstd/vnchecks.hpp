#pragma once

// Invariant checks that a build can switch on: with the CMake option ZORV_CHECKS, the
// libraries that have checks are compiled with ZORV_CHECKS defined, and ZORV_CHECK(call)
// runs the call; otherwise the call is compiled (so that it stays correct) but discarded,
// and costs nothing. A check that fails throws the library's exception with what failed.

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef ZORV_CHECKS
#define ZORV_CHECKS_ON true
#else
#define ZORV_CHECKS_ON false
#endif

#define ZORV_CHECK(call)                                                                                              \
    do {                                                                                                              \
        if constexpr (ZORV_CHECKS_ON) {                                                                               \
            call;                                                                                                     \
        }                                                                                                             \
    } while (false)

namespace vnstd {

// Ends a check: the exception says where (the checked operation) and what failed.
[[noreturn]] inline void checkFailed(std::string_view where, const std::string &what)
{
    throw VNexception(std::string(where) + ": " + what);
}

// The box of one segment (or any item) of a crossing check, corners inclusive.
struct CheckBox
{
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};

// The first pair (i, j) of items whose boxes meet and for which crosses(i, j) holds, found
// by a sweep along x (each pair of meeting boxes is offered once, the item of the smaller
// minX first); nothing when no pair crosses.
template <typename Crosses>
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> firstCrossingPair(const std::vector<CheckBox> &boxes,
                                                                                   Crosses &&crosses)
{
    std::vector<std::size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });
    for (std::size_t k = 0; k < order.size(); ++k) {
        const CheckBox &a = boxes[order[k]];
        for (std::size_t l = k + 1; l < order.size() && boxes[order[l]].minX <= a.maxX; ++l) {
            const CheckBox &b = boxes[order[l]];
            if (b.minY <= a.maxY && a.minY <= b.maxY && crosses(order[k], order[l])) {
                return std::pair{order[k], order[l]};
            }
        }
    }
    return std::nullopt;
}

} // namespace vnstd
