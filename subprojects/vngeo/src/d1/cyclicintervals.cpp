/*
 * Does set arithmetic on stretches of a closed index cycle: union, difference, complement,
 * containment and disjointness. Most operations carry no cycle length and work by comparing
 * bounds, splitting into cases by whether a range runs upward, wraps past 0 or is whole. Lists are
 * normalised by mergeOverlappingIndexRanges, which joins ranges that share even one index, so
 * touching ranges fuse. The disjointness tests are looser: there, ranges that share only bounds
 * count as apart.
 */
#include "vngeo/d1/intervalindex.hpp"

#include <algorithm>
#include <ostream>

namespace vngeo::d1 {

namespace {

// Since equal bounds mean the whole cycle, an empty stretch cannot be written as a range; nothing
// is expressed by leaving the entry out.
bool isWhole(IndexRange a)
{
    return a.first == a.second;
}

// Sharing one bound is enough. If neither end of b is in a, then a lies wholly inside or outside
// b, so testing a.first settles it.
bool intersect(IndexRange a, IndexRange b)
{
    if (isWhole(a) || isWhole(b)) {
        return true;
    }
    // Two arcs of a cycle meet exactly when one holds an end of the other.
    return isInCyclicInterval(b.first, a) || isInCyclicInterval(b.second, a) || isInCyclicInterval(a.first, b);
}

} // namespace

bool isInCyclicInterval(IntervalIndex i, IndexRange a)
{
    if (a.first < a.second) {
        return a.first <= i && i <= a.second;
    }
    // A wrapping range is a tail and a head: {8, 2} holds 9 and 1 but not 5. For a whole range
    // every index passes one of the two tests.
    return i >= a.first || i <= a.second;
}

bool isCyclicSubinterval(IndexRange a, IndexRange b)
{
    if (isWhole(b)) {
        return true;
    }
    if (isWhole(a)) {
        return false;
    }
    const bool aPlain = a.first < a.second;
    if (b.first < b.second) {
        return aPlain && b.first <= a.first && a.second <= b.second;
    }
    // A plain range cannot cross 0, so it must fit entirely into b's tail or b's head.
    if (aPlain) {
        return a.first >= b.first || a.second <= b.second;
    }
    return a.first >= b.first && a.second <= b.second;
}

// Requires that the ranges share an index; for separate ones the last branch would overwrite a
// with b and lose a.
void joinCyclicIntervals(IndexRange &a, IndexRange b)
{
    if (isWhole(a) || isCyclicSubinterval(b, a)) {
        return;
    }
    const bool firstIn = isInCyclicInterval(b.first, a);
    const bool secondIn = isInCyclicInterval(b.second, a);
    // Both ends of b lie in a although b does not, so b runs round the other side: {2, 8} joined
    // with {7, 3} becomes {2, 2}, the whole cycle.
    if (firstIn && secondIn) {
        a.second = a.first; // b covers the rest of the cycle
    } else if (firstIn) {
        a.second = b.second;
    } else if (secondIn) {
        a.first = b.first;
    } else {
        // Neither end of b is in a, yet they meet, so b contains a.
        a = b;
    }
}


bool cyclicIntervalsDisjoint(IndexRange a, IndexRange b)
{
    if (isWhole(a) || isWhole(b)) {
        return false;
    }
    const bool aPlain = a.first < a.second;
    const bool bPlain = b.first < b.second;
    if (aPlain && bPlain) {
        return a.first >= b.second || b.first >= a.second;
    }
    if (aPlain != bPlain) {
        const IndexRange p = aPlain ? a : b;
        const IndexRange w = aPlain ? b : a;
        // The plain range must fit between the wrapping one's end and start: {2, 8} and {8, 2} are
        // disjoint.
        return w.first >= p.second && p.first >= w.second;
    }
    return false; // both wrap, both hold index 0
}

// Here n is the cycle's length and must exceed both bounds. Adding it before subtracting keeps the
// unsigned difference from going below zero: {8, 2} with n = 10 gives 4.
std::uint32_t intervalLength(IndexRange a, std::uint32_t n)
{
    if (isWhole(a)) {
        return n;
    }
    return (a.second.value() + n - a.first.value()) % n;
}

void uniteIntervals(IndexRanges &ranges, const IndexRanges &more)
{
    ranges.insert(ranges.end(), more.begin(), more.end());
    d2::mergeOverlappingIndexRanges(ranges);
}

// Walks a from its first index, opening a free run where a blocker ends and closing it where one
// starts, so runs share their bounds with the blockers. This relies on blockers that share no
// index with each other. For {8, 2} and blocker {9, 1} the result is {8, 9} and {1, 2}.
IndexRanges subtractIntervals(IndexRange a, const IndexRanges &blockers)
{
    if (blockers.empty()) {
        return {a};
    }
    // A blocker that is the whole cycle leaves nothing free; the walk below would start a
    // free run at its end index.
    if (std::any_of(blockers.begin(), blockers.end(), isWhole)) {
        return {};
    }
    // Indices step modulo one more than the largest bound, in 64 bits so that the bound
    // 4294967295 does not wrap the cycle length to 0.
    std::uint64_t largest = std::max(a.first.value(), a.second.value());
    for (const IndexRange &b : blockers) {
        largest = std::max<std::uint64_t>(largest, std::max(b.first.value(), b.second.value()));
    }
    const std::uint64_t m = largest + 1;
    const auto at = [](std::uint64_t i) { return IntervalIndex(static_cast<unsigned int>(i)); };
    const auto anyStartsAt = [&blockers](IntervalIndex i) {
        return std::any_of(blockers.begin(), blockers.end(), [i](const IndexRange &b) { return b.first == i; });
    };
    const auto anyEndsAt = [&blockers](IntervalIndex i) {
        return std::any_of(blockers.begin(), blockers.end(), [i](const IndexRange &b) { return b.second == i; });
    };
    IndexRanges free;
    std::uint64_t i = a.first.value();
    bool isFree = std::none_of(blockers.begin(), blockers.end(),
                               [&](const IndexRange &b) { return isInCyclicInterval(at(i), b); });
    IntervalIndex start = at(i);
    // The end is tested after the step, so that a whole range, whose bounds are equal, is walked
    // once round instead of not at all.
    do {
        if (isFree && anyStartsAt(at(i))) {
            free.emplace_back(start, at(i));
            isFree = false;
        }
        if (!isFree && anyEndsAt(at(i))) {
            isFree = true;
            start = at(i);
        }
        i = (i + 1) % m;
    } while (at(i) != a.second);
    if (isFree) {
        free.emplace_back(start, a.second);
    }
    // A whole range may start inside a free run and cut it in two: {0, 0} minus {3, 5} gives {0,
    // 3} and {5, 0}, which merge into {5, 3}.
    d2::mergeOverlappingIndexRanges(free);
    return free;
}

IndexRanges subtractIntervals(const IndexRanges &ranges, const IndexRanges &blockers)
{
    IndexRanges result;
    for (const IndexRange &a : ranges) {
        const IndexRanges part = subtractIntervals(a, blockers);
        result.insert(result.end(), part.begin(), part.end());
    }
    d2::mergeOverlappingIndexRanges(result);
    return result;
}

// One range must cover a by itself: {0, 4} is not covered by {0, 2} and {2, 4} together.
bool isCoveredByAny(IndexRange a, const IndexRanges &ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [a](const IndexRange &b) { return isCyclicSubinterval(a, b); });
}

bool areCyclicIntervalsDisjoint(const IndexRanges &ranges)
{
    if (ranges.size() <= 1) {
        return true;
    }
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (isWhole(ranges[i])) {
            return false;
        }
        for (std::size_t j = i + 1; j < ranges.size(); ++j) {
            if (!cyclicIntervalsDisjoint(ranges[i], ranges[j])) {
                return false;
            }
        }
    }
    return true;
}

// Sorts the caller's list in place. The ranges must not overlap, since each gap is read from one
// range's end to the next one's start.
IndexRanges complementOfCyclicIntervals(IndexRanges &ranges)
{
    if (ranges.empty()) {
        return {{IntervalIndex(0), IntervalIndex(0)}};
    }
    if (ranges.size() == 1 && isWhole(ranges.front())) {
        return {};
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const IndexRange &a, const IndexRange &b) { return a.first < b.first; });
    // Between touching ranges there is no gap; written as a pair of equal indices it would
    // read as the whole cycle.
    IndexRanges gaps;
    const auto gap = [&gaps](IntervalIndex from, IntervalIndex to) {
        if (from != to) {
            gaps.emplace_back(from, to);
        }
    };
    // The gap across the end of the cycle comes first: {1, 3} and {5, 8} give {8, 1}, then {3, 5}.
    gap(ranges.back().second, ranges.front().first);
    for (std::size_t k = 1; k < ranges.size(); ++k) {
        gap(ranges[k - 1].second, ranges[k].first);
    }
    return gaps;
}

std::ostream &operator<<(std::ostream &out, IndexRange a)
{
    return out << "[" << a.first.value() << ", " << a.second.value() << "]";
}

std::ostream &operator<<(std::ostream &out, const IndexRanges &ranges)
{
    out << "(";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        out << (i == 0 ? "" : ", ") << ranges[i];
    }
    return out << ")";
}

} // namespace vngeo::d1

namespace vngeo::d2 {

void mergeOverlappingIndexRanges(d1::IndexRanges &ranges)
{
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        std::size_t j = i + 1;
        while (j < ranges.size()) {
            if (d1::intersect(ranges[i], ranges[j])) {
                d1::joinCyclicIntervals(ranges[i], ranges[j]);
                ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(j));
                // The grown range may now meet one already passed over, so the scan restarts: in
                // {0, 2}, {4, 6}, {2, 5} the first becomes {0, 5} and only then reaches {4, 6}.
                j = i + 1;
            } else {
                ++j;
            }
        }
    }
}

} // namespace vngeo::d2
