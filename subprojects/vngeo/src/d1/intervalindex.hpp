#pragma once

#include <vnstrongtype.hpp>

#include <utility>
#include <vector>

namespace vngeo::d1 {

struct IntervalIndexTag;

// Number of a sample point of a closed contour; samples i and i + 1 bound interval i.
using IntervalIndex = detail::VNStrongTypeBaseMinimal<unsigned int, IntervalIndexTag>;

// A stretch {first, second} of a closed sample sequence. first < second runs upward,
// first > second runs over the end and continues at 0, first == second is the whole
// cycle.
using IndexRange = std::pair<IntervalIndex, IntervalIndex>;
using IndexRanges = std::vector<IndexRange>;

// Whether index i lies in the range (both bounds included).
[[nodiscard]] bool isInCyclicInterval(IntervalIndex i, IndexRange a);
// Whether a lies within b.
[[nodiscard]] bool isCyclicSubinterval(IndexRange a, IndexRange b);
// Replaces a by the union of a and an intersecting range b.
void joinCyclicIntervals(IndexRange &a, IndexRange b);

} // namespace vngeo::d1

namespace vngeo::d2 {

// Merges, in place and keeping their order, every pair of ranges that share an index:
// the earlier range absorbs the later one, which is erased.
void mergeOverlappingIndexRanges(d1::IndexRanges &ranges);

} // namespace vngeo::d2
