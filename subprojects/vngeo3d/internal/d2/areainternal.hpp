#pragma once

// Helpers shared by the Area sources; not part of the interface.

#include "brepkit/brepkit.hpp"
#include "vnstd/vnexception.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vngeo::d2::Internal {

// The value of a kit result; a kit failure becomes a VNexception that says what the
// Area was doing.
template <typename T>
T kitValue(brepkit::Result<T> &&result, const char *doing)
{
    if (!result) {
        throw VNexception(std::string(doing) + ": " + result.error().message);
    }
    return std::move(result).value();
}

inline void kitCheck(const brepkit::Status &status, const char *doing)
{
    if (!status) {
        throw VNexception(std::string(doing) + ": " + status.error().message);
    }
}

// The permutation test of two lists under an equality: after the equal leading
// positions, every remaining element of a must match as many remaining elements of b
// as of a (counted from itself on), and at least one.
template <typename T, typename Equal>
bool arePermutations(const std::vector<T> &a, const std::vector<T> &b, Equal equal)
{
    if (a.size() != b.size()) {
        return false;
    }
    std::size_t start = 0;
    while (start < a.size() && equal(a[start], b[start])) {
        ++start;
    }
    for (std::size_t f = start; f < a.size(); ++f) {
        bool seen = false;
        for (std::size_t g = start; g < f && !seen; ++g) {
            seen = equal(a[g], a[f]);
        }
        if (seen) {
            continue;
        }
        std::size_t inB = 0;
        for (std::size_t h = start; h < b.size(); ++h) {
            inB += equal(a[f], b[h]) ? 1 : 0;
        }
        std::size_t inA = 0;
        for (std::size_t h = f; h < a.size(); ++h) {
            inA += equal(a[f], a[h]) ? 1 : 0;
        }
        if (inB == 0 || inA != inB) {
            return false;
        }
    }
    return true;
}

} // namespace vngeo::d2::Internal
