#pragma once

#include "vnstd/vnstrongtype.hpp"

#include <cstdint>
#include <iosfwd>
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
// Whether the ranges share at most end indices; the whole cycle is disjoint from nothing.
[[nodiscard]] bool cyclicIntervalsDisjoint(IndexRange a, IndexRange b);
// Replaces a by the union of a and an intersecting range b (by b when they are disjoint).
void joinCyclicIntervals(IndexRange &a, IndexRange b);
// The number of index steps from a.first to a.second on a cycle of n > 0 indices; n for
// the whole cycle.
[[nodiscard]] std::uint32_t intervalLength(IndexRange a, std::uint32_t n);
// Appends `more` to the ranges and merges them.
void uniteIntervals(IndexRanges &ranges, const IndexRanges &more);
// The parts of a outside the blockers, merged. Free parts share the end indices of the
// blockers next to them. The blockers must not intersect one another; a whole-cycle
// blocker leaves nothing.
[[nodiscard]] IndexRanges subtractIntervals(IndexRange a, const IndexRanges &blockers);
// The differences of every range, in order, merged.
[[nodiscard]] IndexRanges subtractIntervals(const IndexRanges &ranges, const IndexRanges &blockers);
// Whether some range of the list contains a.
[[nodiscard]] bool isCoveredByAny(IndexRange a, const IndexRanges &ranges);
// Whether the ranges are pairwise disjoint (lists of at most one range are).
[[nodiscard]] bool areCyclicIntervalsDisjoint(const IndexRanges &ranges);
// The gaps between pairwise disjoint ranges, which are sorted by their first index on
// the way: the gap that wraps first, then the others in order; touching ranges have no
// gap between them. No ranges: the whole cycle {0, 0}; the whole cycle: no gaps.
[[nodiscard]] IndexRanges complementOfCyclicIntervals(IndexRanges &ranges);

// "[first, second]" and "([a, b], [c, d])".
std::ostream &operator<<(std::ostream &out, IndexRange a);
std::ostream &operator<<(std::ostream &out, const IndexRanges &ranges);

} // namespace vngeo::d1

namespace vngeo::d2 {

// Merges, in place and keeping their order, every pair of ranges that share an index:
// the earlier range absorbs the later one, which is erased.
void mergeOverlappingIndexRanges(d1::IndexRanges &ranges);

} // namespace vngeo::d2
