#include "intervalindex.hpp"

namespace vngeo::d1 {

namespace {

bool isWhole(IndexRange a)
{
    return a.first == a.second;
}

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
    if (aPlain) {
        return a.first >= b.first || a.second <= b.second;
    }
    return a.first >= b.first && a.second <= b.second;
}

void joinCyclicIntervals(IndexRange &a, IndexRange b)
{
    if (isWhole(a) || isCyclicSubinterval(b, a)) {
        return;
    }
    const bool firstIn = isInCyclicInterval(b.first, a);
    const bool secondIn = isInCyclicInterval(b.second, a);
    if (firstIn && secondIn) {
        a.second = a.first; // b covers the rest of the cycle
    } else if (firstIn) {
        a.second = b.second;
    } else if (secondIn) {
        a.first = b.first;
    } else {
        a = b;
    }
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
                j = i + 1;
            } else {
                ++j;
            }
        }
    }
}

} // namespace vngeo::d2
