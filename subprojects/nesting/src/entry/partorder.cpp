#include "entry/partorder.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vnnest {

namespace {

// The hole areas summed in a 32-bit integer, truncated after every addition. Sums
// beyond the integer's range saturate; one that is not a number counts as the largest.
std::int32_t holeSum(const api::PreprocessedIop &part)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    std::int32_t sum = 0;
    for (const vngeo::d2::Polygon &hole : part.polygon.innerPolygons) {
        const double next = std::trunc(sum + std::abs(hole.signedArea()));
        sum = std::isnan(next) || next >= highest ? std::numeric_limits<std::int32_t>::max()
              : next <= lowest                    ? std::numeric_limits<std::int32_t>::min()
                                                  : static_cast<std::int32_t>(next);
    }
    return sum;
}

} // namespace

bool comparePartRecords(const api::PreprocessedIop &a, const api::PreprocessedIop &b)
{
    const bool aIsNumber = !std::isnan(a.netArea);
    const bool bIsNumber = !std::isnan(b.netArea);
    if (aIsNumber != bIsNumber) {
        return aIsNumber;
    }
    if (aIsNumber && a.netArea != b.netArea) {
        return a.netArea < b.netArea;
    }
    if (a.polygon.innerPolygons.size() != b.polygon.innerPolygons.size()) {
        return a.polygon.innerPolygons.size() < b.polygon.innerPolygons.size();
    }
    return holeSum(a) < holeSum(b);
}

} // namespace vnnest
