// Cyclic index intervals: the rules on named cases, the text forms, and every operation
// against a naive model that spells each interval out as the indices and the steps it
// covers on a small cycle.

#include "vngeo/d1/intervalindex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vngeo::d1::IndexRange;
using vngeo::d1::IndexRanges;
using vngeo::d1::IntervalIndex;
namespace d1 = vngeo::d1;

IndexRange r(unsigned first, unsigned second)
{
    return {IntervalIndex(first), IntervalIndex(second)};
}

template <typename T>
std::string text(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(CyclicIntervals, RulesOnNamedCases)
{
    // Membership.
    EXPECT_TRUE(d1::isInCyclicInterval(IntervalIndex(5), r(3, 7)));
    EXPECT_FALSE(d1::isInCyclicInterval(IntervalIndex(8), r(3, 7)));
    EXPECT_TRUE(d1::isInCyclicInterval(IntervalIndex(1), r(7, 3)));
    EXPECT_FALSE(d1::isInCyclicInterval(IntervalIndex(5), r(7, 3)));
    for (unsigned i = 0; i < 20; ++i) {
        EXPECT_TRUE(d1::isInCyclicInterval(IntervalIndex(i), r(4, 4))) << i;
    }

    struct Pair
    {
        IndexRange a, b;
        bool expected;
    };
    // Disjointness: touching ends are allowed, the whole cycle is disjoint from nothing.
    for (const Pair &c : {Pair{r(0, 5), r(5, 9), true}, Pair{r(0, 5), r(4, 9), false}, Pair{r(8, 2), r(3, 7), true},
                          Pair{r(8, 2), r(9, 1), false}, Pair{r(4, 4), r(6, 7), false}, Pair{r(4, 4), r(4, 4), false}}) {
        EXPECT_EQ(d1::cyclicIntervalsDisjoint(c.a, c.b), c.expected) << text(c.a) << " " << text(c.b);
        EXPECT_EQ(d1::cyclicIntervalsDisjoint(c.b, c.a), c.expected) << text(c.b) << " " << text(c.a);
    }
    // Containment: a within b.
    for (const Pair &c : {Pair{r(4, 6), r(3, 7), true}, Pair{r(1, 2), r(8, 3), true}, Pair{r(9, 1), r(8, 2), true},
                          Pair{r(4, 4), r(5, 5), true}, Pair{r(4, 4), r(3, 7), false}, Pair{r(8, 2), r(5, 5), true},
                          Pair{r(3, 7), r(4, 6), false}}) {
        EXPECT_EQ(d1::isCyclicSubinterval(c.a, c.b), c.expected) << text(c.a) << " within " << text(c.b);
    }
    EXPECT_TRUE(d1::isCoveredByAny(r(4, 6), {r(8, 2), r(3, 7)}));
    EXPECT_FALSE(d1::isCoveredByAny(r(4, 6), {}));

    // Lengths on a cycle of 10.
    EXPECT_EQ(d1::intervalLength(r(3, 7), 10), 4u);
    EXPECT_EQ(d1::intervalLength(r(7, 3), 10), 6u);
    EXPECT_EQ(d1::intervalLength(r(4, 4), 10), 10u);

    struct ListCase
    {
        IndexRanges input, expected;
    };
    // Merges keep the order; the earlier entry absorbs the later one.
    for (const ListCase &c : {ListCase{{r(0, 3), r(5, 8), r(3, 5)}, {r(0, 8)}}, ListCase{{r(8, 2), r(1, 4)}, {r(8, 4)}},
                              ListCase{{r(0, 5), r(4, 1)}, {r(0, 0)}}, ListCase{{r(0, 5), r(5, 9)}, {r(0, 9)}},
                              ListCase{{r(6, 7), r(0, 1), r(7, 9)}, {r(6, 9), r(0, 1)}}}) {
        IndexRanges merged = c.input;
        vngeo::d2::mergeOverlappingIndexRanges(merged);
        EXPECT_EQ(merged, c.expected) << text(c.input);
    }
    IndexRanges united{r(6, 7)};
    d1::uniteIntervals(united, {r(0, 1), r(7, 9)});
    EXPECT_EQ(united, (IndexRanges{r(6, 9), r(0, 1)}));

    // Differences: free parts share the end indices of their blockers.
    EXPECT_EQ(d1::subtractIntervals(r(0, 10), {r(3, 5)}), (IndexRanges{r(0, 3), r(5, 10)}));
    EXPECT_EQ(d1::subtractIntervals(r(8, 2), {}), (IndexRanges{r(8, 2)}));
    EXPECT_EQ(d1::subtractIntervals(r(8, 2), {r(9, 1)}), (IndexRanges{r(8, 9), r(1, 2)}));
    EXPECT_EQ(d1::subtractIntervals(r(3, 3), {r(5, 7)}), (IndexRanges{r(7, 5)}));
    EXPECT_TRUE(d1::subtractIntervals(r(4, 6), {r(3, 7)}).empty());
    EXPECT_EQ(d1::subtractIntervals(IndexRanges{r(0, 4), r(6, 9)}, {r(2, 7)}), (IndexRanges{r(0, 2), r(7, 9)}));

    // Complements, the input left sorted by first index.
    IndexRanges none;
    EXPECT_EQ(d1::complementOfCyclicIntervals(none), (IndexRanges{r(0, 0)}));
    IndexRanges whole{r(4, 4)};
    EXPECT_TRUE(d1::complementOfCyclicIntervals(whole).empty());
    IndexRanges one{r(2, 5)};
    EXPECT_EQ(d1::complementOfCyclicIntervals(one), (IndexRanges{r(5, 2)}));
    IndexRanges two{r(6, 8), r(1, 3)};
    EXPECT_EQ(d1::complementOfCyclicIntervals(two), (IndexRanges{r(8, 1), r(3, 6)}));
    EXPECT_EQ(two, (IndexRanges{r(1, 3), r(6, 8)}));

    EXPECT_TRUE(d1::areCyclicIntervalsDisjoint({}));
    EXPECT_TRUE(d1::areCyclicIntervalsDisjoint({r(4, 4)}));
    EXPECT_TRUE(d1::areCyclicIntervalsDisjoint({r(0, 5), r(5, 9), r(9, 0)}));
    EXPECT_FALSE(d1::areCyclicIntervalsDisjoint({r(0, 5), r(7, 7)}));
    EXPECT_FALSE(d1::areCyclicIntervalsDisjoint({r(0, 5), r(6, 8), r(7, 9)}));
}

TEST(CyclicIntervals, TextForms)
{
    EXPECT_EQ(text(r(3, 7)), "[3, 7]");
    EXPECT_EQ(text(IndexRanges{r(3, 7), r(8, 2)}), "([3, 7], [8, 2])");
    EXPECT_EQ(text(IndexRanges{}), "()");
    EXPECT_EQ(text(r(4294967295u, 0)), "[4294967295, 0]");
}

TEST(CyclicIntervals, DifferenceAtTheLargestIndex)
{
    // The cycle length 1 + 4294967295 needs 64 bits; in 32 it wraps to 0.
    constexpr unsigned top = std::numeric_limits<unsigned>::max();
    EXPECT_EQ(d1::subtractIntervals(r(top - 6, top), {r(top - 4, top - 2)}),
              (IndexRanges{r(top - 6, top - 4), r(top - 2, top)}));
    EXPECT_EQ(d1::subtractIntervals(r(top - 3, 3), {r(top, 1)}), (IndexRanges{r(top - 3, top), r(1, 3)}));
    EXPECT_EQ(d1::intervalLength(r(top - 1, 1), top), 2u);
}

// ---- the naive model ----

// An interval on a cycle of n indices spelt out: the indices it holds and the steps it
// covers (step k runs from index k to index k + 1 mod n).
struct Spelt
{
    std::set<unsigned> indices;
    std::set<unsigned> steps;
};

bool isWhole(IndexRange a)
{
    return a.first == a.second;
}

Spelt spelt(IndexRange a, unsigned n)
{
    Spelt s;
    const unsigned f = a.first.value();
    const unsigned count = isWhole(a) ? n : (a.second.value() + n - f) % n;
    for (unsigned k = 0; k < count; ++k) {
        s.steps.insert((f + k) % n);
    }
    for (unsigned k = 0; k <= count && s.indices.size() < n; ++k) {
        s.indices.insert((f + k) % n);
    }
    return s;
}

template <typename Set>
bool contains(const Set &big, const Set &small)
{
    for (const auto &x : small) {
        if (big.count(x) == 0) {
            return false;
        }
    }
    return true;
}

template <typename Set>
bool meet(const Set &a, const Set &b)
{
    for (const auto &x : a) {
        if (b.count(x) != 0) {
            return true;
        }
    }
    return false;
}

// The indices and steps of all intervals of the list together.
Spelt speltList(const IndexRanges &list, unsigned n)
{
    Spelt all;
    for (const IndexRange &a : list) {
        const Spelt s = spelt(a, n);
        all.indices.insert(s.indices.begin(), s.indices.end());
        all.steps.insert(s.steps.begin(), s.steps.end());
    }
    return all;
}

std::set<unsigned> stepsOf(const IndexRanges &list, unsigned n)
{
    return speltList(list, n).steps;
}

std::set<unsigned> indicesOf(const IndexRanges &list, unsigned n)
{
    return speltList(list, n).indices;
}

std::vector<IndexRange> allIntervals(unsigned n)
{
    std::vector<IndexRange> all;
    for (unsigned f = 0; f < n; ++f) {
        for (unsigned s = 0; s < n; ++s) {
            all.push_back(r(f, s));
        }
    }
    return all;
}

// No two entries of the list share an index.
testing::AssertionResult noTwoMeet(const IndexRanges &list, unsigned n)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (meet(spelt(list[i], n).indices, spelt(list[j], n).indices)) {
                return testing::AssertionFailure() << text(list) << ": entries " << i << " and " << j << " meet";
            }
        }
    }
    return testing::AssertionSuccess();
}

TEST(CyclicIntervals, PairsAgainstTheModel)
{
    for (unsigned n = 1; n <= 12; ++n) {
        const auto intervals = allIntervals(n);
        for (const IndexRange &a : intervals) {
            const Spelt sa = spelt(a, n);
            for (unsigned i = 0; i < n; ++i) {
                ASSERT_EQ(d1::isInCyclicInterval(IntervalIndex(i), a), sa.indices.count(i) != 0)
                    << i << " in " << text(a) << " n " << n;
            }
            EXPECT_EQ(d1::intervalLength(a, n), sa.steps.size()) << text(a) << " n " << n;
            for (const IndexRange &b : intervals) {
                const Spelt sb = spelt(b, n);
                const std::string where = text(a) + " " + text(b) + " n " + std::to_string(n);
                ASSERT_EQ(d1::isCyclicSubinterval(a, b), contains(sb.steps, sa.steps)) << where;
                ASSERT_EQ(d1::cyclicIntervalsDisjoint(a, b), !meet(sa.steps, sb.steps)) << where;
                ASSERT_EQ(d1::areCyclicIntervalsDisjoint({a, b}), !meet(sa.steps, sb.steps)) << where;
                if (meet(sa.indices, sb.indices)) {
                    IndexRange joined = a;
                    d1::joinCyclicIntervals(joined, b);
                    Spelt sj = spelt(joined, n);
                    std::set<unsigned> steps = sa.steps;
                    steps.insert(sb.steps.begin(), sb.steps.end());
                    ASSERT_EQ(sj.steps, steps) << where << " joined " << text(joined);
                }
            }
        }
    }
}

// Every list of up to three intervals on the smaller cycles, and seeded random lists of
// up to six on the larger ones.
std::vector<IndexRanges> lists(unsigned n)
{
    const auto intervals = allIntervals(n);
    std::vector<IndexRanges> all;
    if (n <= 6) {
        for (const IndexRange &a : intervals) {
            for (const IndexRange &b : intervals) {
                all.push_back({a, b});
                for (const IndexRange &c : intervals) {
                    all.push_back({a, b, c});
                }
            }
        }
        return all;
    }
    std::mt19937 random(7919 + n);
    std::uniform_int_distribution<std::size_t> pick(0, intervals.size() - 1);
    for (int k = 0; k < 20000; ++k) {
        IndexRanges list(2 + k % 5);
        for (IndexRange &a : list) {
            a = intervals[pick(random)];
        }
        all.push_back(list);
    }
    return all;
}

TEST(CyclicIntervals, MergesAgainstTheModel)
{
    for (unsigned n = 2; n <= 12; ++n) {
        for (const IndexRanges &list : lists(n)) {
            IndexRanges merged = list;
            vngeo::d2::mergeOverlappingIndexRanges(merged);
            ASSERT_TRUE(noTwoMeet(merged, n)) << "from " << text(list);
            ASSERT_EQ(stepsOf(merged, n), stepsOf(list, n)) << text(list) << " -> " << text(merged);
            ASSERT_EQ(indicesOf(merged, n), indicesOf(list, n)) << text(list) << " -> " << text(merged);
            ASSERT_EQ(d1::areCyclicIntervalsDisjoint(list), [&] {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    for (std::size_t j = i + 1; j < list.size(); ++j) {
                        if (meet(spelt(list[i], n).steps, spelt(list[j], n).steps)) {
                            return false;
                        }
                    }
                }
                return true;
            }()) << text(list);
        }
    }
}

// Differences of every interval minus every merged list of blockers that holds no whole
// cycle: the steps of the interval that no blocker covers, in free parts that end at the
// interval's own ends or at the blockers' ends.
TEST(CyclicIntervals, DifferencesAgainstTheModel)
{
    for (unsigned n = 2; n <= 12; ++n) {
        const auto intervals = allIntervals(n);
        std::set<IndexRanges> blockerLists;
        for (IndexRanges list : lists(n)) {
            list.resize(std::min<std::size_t>(list.size(), 3));
            vngeo::d2::mergeOverlappingIndexRanges(list);
            if (std::none_of(list.begin(), list.end(), isWhole)) {
                blockerLists.insert(list);
            }
        }
        for (const IndexRange &a : intervals) {
            const Spelt sa = spelt(a, n);
            for (const IndexRanges &blockers : blockerLists) {
                const IndexRanges free = d1::subtractIntervals(a, blockers);
                const std::string where = text(a) + " minus " + text(blockers) + " n " + std::to_string(n) + " -> "
                    + text(free);
                std::set<unsigned> expected;
                const std::set<unsigned> blocked = stepsOf(blockers, n);
                for (unsigned s : sa.steps) {
                    if (blocked.count(s) == 0) {
                        expected.insert(s);
                    }
                }
                ASSERT_EQ(stepsOf(free, n), expected) << where;
                ASSERT_TRUE(noTwoMeet(free, n)) << where;
                std::set<unsigned> ends{a.first.value(), a.second.value()};
                for (const IndexRange &b : blockers) {
                    ends.insert({b.first.value(), b.second.value()});
                }
                for (const IndexRange &f : free) {
                    ASSERT_TRUE(ends.count(f.first.value()) != 0 && ends.count(f.second.value()) != 0) << where;
                    ASSERT_TRUE(d1::isCyclicSubinterval(f, a)) << where;
                }
                ASSERT_EQ(d1::subtractIntervals(IndexRanges{a}, blockers), free) << where;
            }
        }
    }
}

// Complements of every list of pairwise disjoint intervals that do not touch: the gaps
// cover exactly the steps that the list leaves free, each gap running between two of
// the list's end indices.
TEST(CyclicIntervals, ComplementsAgainstTheModel)
{
    for (unsigned n = 2; n <= 12; ++n) {
        for (const IndexRanges &list : lists(n)) {
            if (!d1::areCyclicIntervalsDisjoint(list) || indicesOf(list, n).size() != stepsOf(list, n).size() + list.size()) {
                continue; // intersecting, or touching at an end index
            }
            IndexRanges sorted = list;
            const IndexRanges gaps = d1::complementOfCyclicIntervals(sorted);
            const std::string where = text(list) + " n " + std::to_string(n) + " -> " + text(gaps);
            ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                       [](const IndexRange &x, const IndexRange &y) { return x.first < y.first; }))
                << where;
            ASSERT_EQ(std::multiset<IndexRange>(sorted.begin(), sorted.end()),
                      std::multiset<IndexRange>(list.begin(), list.end()))
                << where;
            std::set<unsigned> expected;
            const std::set<unsigned> taken = stepsOf(list, n);
            for (unsigned s = 0; s < n; ++s) {
                if (taken.count(s) == 0) {
                    expected.insert(s);
                }
            }
            ASSERT_EQ(stepsOf(gaps, n), expected) << where;
            ASSERT_EQ(gaps.size(), list.size()) << where;
            ASSERT_TRUE(d1::areCyclicIntervalsDisjoint(gaps)) << where;
        }
    }
}

} // namespace

// Edge inputs that the rules above leave out: intervals that touch at an end index have
// no gap between them (written {5, 5} it would read as the whole cycle), and a blocker
// that is the whole cycle leaves nothing free.
TEST(CyclicIntervals, TouchingIntervalsAndWholeBlockers)
{
    IndexRanges touching{r(0, 5), r(5, 9)};
    const IndexRanges gaps = d1::complementOfCyclicIntervals(touching);
    EXPECT_EQ(gaps, (IndexRanges{r(9, 0)})) << "a gap of no step is not the whole cycle: " << text(gaps);
    IndexRanges closing{r(0, 5), r(5, 0)};
    EXPECT_TRUE(d1::complementOfCyclicIntervals(closing).empty()) << text(d1::complementOfCyclicIntervals(closing));

    EXPECT_TRUE(d1::subtractIntervals(r(0, 5), {r(3, 3)}).empty()) << text(d1::subtractIntervals(r(0, 5), {r(3, 3)}));
    EXPECT_TRUE(d1::subtractIntervals(r(2, 2), {r(7, 7)}).empty()) << text(d1::subtractIntervals(r(2, 2), {r(7, 7)}));
}
