// The box packing engine: input checks, the placements pinned by its tie rules, the lower
// bounds, the single-bin rules and search, and packings of generated instances confirmed by
// an outside checker (packcheck.py) against known optima.

#include "packinginstances.hpp"

#include "packing/binpacking.hpp"
#include "nesting/packing/boxpacking.hpp"
#include "packing/cornerpacking.hpp"
#include "vnstd/vnexception.hpp"

#include "testsupport.hpp"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

using namespace vnnest::packing;
using internal::BinPacking;
using internal::PackBox;
using packtest::Bins;
using packtest::Instance;

// The extents of a box without a place in space. The tables below write boxes as such triples, and
// boxesOf turns them into engine input.
struct Dims
{
    std::int32_t dx, dy, dz;
};

IntegerBox binOf(std::int32_t W, std::int32_t H, std::int32_t D)
{
    return IntegerBox{0, 0, 0, W, H, D};
}

// Puts each box with its lower corner at the origin, so its upper corner equals its extents. An
// extent of 0 then makes a box with upper equal to lower, which the refusal table uses. All boxes
// get the same weight.
std::vector<WeightedBox> boxesOf(const std::vector<Dims> &dims, std::int32_t weight = 0)
{
    std::vector<WeightedBox> boxes;
    for (const Dims &d : dims) {
        boxes.push_back(WeightedBox{{0, 0, 0, d.dx, d.dy, d.dz}, weight});
    }
    return boxes;
}

// The message of the engine's exception, or "" when `f` returns.
std::string failureOf(const std::function<void()> &f)
{
    // Only the engine's own exception type becomes text. An exception of another type passes
    // through and fails the test instead of being mistaken for a refusal.
    try {
        f();
    } catch (const VNexception &e) {
        return e.what();
    }
    return {};
}

// A state over boxes of the extents `dims` in the given order.
BinPacking stateOf(std::int32_t W, std::int32_t H, std::int32_t D, const std::vector<Dims> &dims)
{
    // The maximum weight is 0 here, so weights play no part in the tests that start from this
    // state.
    return packtest::stateFor(Instance{binOf(W, H, D), boxesOf(dims), 0});
}

std::size_t binCount(const Bins &bins)
{
    return bins.size();
}

// Runs the checker over the cases; the failures it reports, one text.
std::string checkerFailures(const std::vector<std::string> &lines)
{
    const std::string dir = zorvtest::makeTempDir("packcheck");
    const std::string in = dir + "/cases.jsonl";
    const std::string out = dir + "/answers.txt";
    {
        // The inner block closes the stream, so that all lines are flushed to the file before the
        // checker, a process of its own, opens it.
        std::ofstream file(in);
        for (const std::string &line : lines) {
            file << line << "\n";
        }
    }
    const std::string command = zorvtest::python() + " " + PACKING_CHECK_SCRIPT + " " + in + " > " + out;
    // A nonzero status means the script could not run or ended in an error. Its output says
    // nothing then, so the command itself is returned as the failure and the caller's comparison
    // with "" does not hold.
    if (std::system(command.c_str()) != 0) {
        return "the checker failed: " + command;
    }
    std::ifstream answers(out);
    std::string failures;
    std::size_t oks = 0;
    for (std::string line; std::getline(answers, line);) {
        // Searching backwards from position 0 can match at the start of the line only, so this
        // tests for the prefix "ok " and not for an "ok" further on.
        if (line.rfind("ok ", 0) == 0) {
            ++oks;
        } else {
            failures += line + "\n";
        }
    }
    // Every case needs an answer. Each failure was appended with one line break, so counting the
    // breaks counts the failures. With 6 cases, 4 of them ok and 1 failure, 5 is not 6 and a line
    // is added: a checker that ends early with status 0 does not pass as a success.
    if (oks + std::count(failures.begin(), failures.end(), '\n') != lines.size()) {
        failures += "the checker answered " + std::to_string(oks) + " of " + std::to_string(lines.size()) + " cases\n";
    }
    return failures;
}

// Runs `f` on a thread with a stack of `bytes`.
void runWithStack(std::size_t bytes, const std::function<void()> &f)
{
    // The standard std::thread takes no stack size, while pthread attributes do.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so `f` travels as the untyped argument and is cast back here. The pointer stays valid
    // because runWithStack joins the thread before it returns.
    auto body = [](void *arg) -> void * {
        (*static_cast<const std::function<void()> *>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()> *>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// ---- input ----

TEST(PackBoxesInput, RefusalsAndAcceptance)
{
    const IntegerBox bin = binOf(10, 20, 30);
    struct Row
    {
        const char *name;
        std::vector<WeightedBox> boxes;
        std::string failure;
    };
    // An extent must lie between 1 and that of the bin. In the zero-extent row the width 10 - 0
    // fits and the height 5 - 5 = 0 is refused; the inverted box has the width 4 - 5 = -1. The
    // boxes of the last row would each be refused for their width, so its message shows that the
    // number of boxes is checked before their extents.
    const std::vector<Row> rows = {
        {"exactly the bin", boxesOf({{10, 20, 30}}), ""},
        {"one unit wider", boxesOf({{11, 20, 30}}), "Width of bin too small."},
        {"zero extent along y", {WeightedBox{{0, 5, 0, 10, 5, 30}, 0}}, "Height of bin too small."},
        {"one unit higher", boxesOf({{10, 21, 30}}), "Height of bin too small."},
        {"zero depth", boxesOf({{10, 20, 0}}), "Depth of bin too small."},
        {"one unit deeper", boxesOf({{1, 1, 31}}), "Depth of bin too small."},
        {"inverted box", {WeightedBox{{5, 0, 0, 4, 20, 30}, 0}}, "Width of bin too small."},
        {"10,000 boxes, each too wide", std::vector<WeightedBox>(10000, WeightedBox{{0, 0, 0, 99, 1, 1}, 0}),
         "too big instance"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(failureOf([&] { (void)packBoxes(bin, row.boxes, 0, 0); }), row.failure) << row.name;
    }
}

// One box less than the number refused in the table above. The bin has 100 × 100 × 1 = 10,000 unit
// cells, so all the boxes fit and one cell stays free.
TEST(PackBoxesInput, NineThousandNineHundredNinetyNineBoxesPackIntoOneBin)
{
    const Bins bins = packBoxes(binOf(100, 100, 1), std::vector<WeightedBox>(9999, WeightedBox{{0, 0, 0, 1, 1, 1}, 0}), 0, 0);
    ASSERT_EQ(bins.size(), 1u);
    EXPECT_EQ(bins[0].size(), 9999u);
}

TEST(PackBoxesInput, EmptyResultsAndWeightsIgnored)
{
    const std::vector<WeightedBox> heavy = boxesOf({{5, 5, 5}, {5, 5, 5}}, 1000);
    EXPECT_TRUE(packBoxes(IntegerBox{0, 0, 0, 10, -1, 10}, heavy, 0, 0).empty()) << "inverted bin";
    // A single box over the maximum weight (1000 against 999) fits no bin at all. The answer is an
    // empty result and not an exception, unlike a box that is too large.
    EXPECT_TRUE(packBoxes(binOf(10, 10, 10), heavy, 999, 0).empty()) << "heavier than the maximum";
    EXPECT_TRUE(packBoxes(binOf(10, 10, 10), {}, 0, 0).empty()) << "no boxes";
    // Zero and negative maxima both switch the weights off: the two boxes weigh 2000 together and
    // still share a bin.
    for (const std::int32_t maxWeight : {0, -5}) {
        const Bins bins = packBoxes(binOf(10, 10, 10), heavy, maxWeight, 0);
        ASSERT_EQ(bins.size(), 1u) << maxWeight;
        EXPECT_EQ(bins[0].size(), 2u) << maxWeight;
    }
    // With the weight on, each box needs a bin of its own.
    EXPECT_EQ(packBoxes(binOf(10, 10, 10), heavy, 1500, 0).size(), 2u);
}

// ---- placements fixed by the tie rules ----

std::vector<std::array<std::int32_t, 4>> contents(const std::vector<PackedBox> &bin)
{
    // Reduces a bin to index and position for comparison with the tables, keeping the order of the
    // boxes, so that order is part of what a pinned case fixes.
    std::vector<std::array<std::int32_t, 4>> out;
    for (const PackedBox &p : bin) {
        out.push_back({p.index, p.x, p.y, p.z});
        // The rotation has to be the identity: the engine places boxes as they come and does not
        // turn them. The check sits in this helper, so it covers each pinned case.
        EXPECT_EQ(p.rotation, (std::array<std::int32_t, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    }
    return out;
}

using Placed = std::vector<std::vector<std::array<std::int32_t, 4>>>;

TEST(PackBoxesPlacement, PinnedCases)
{
    struct Row
    {
        const char *name;
        IntegerBox bin;
        std::vector<Dims> dims;
        Placed expected;
    };
    // Each entry of a bin is the box's index in the input, counted from 0, then x, y, z. In the
    // second case 6 + 5 = 11 exceeds the depth of 10, so two bins are needed. In the last one the
    // bin spans -5 to 5, yet positions count from 0, that is from its lower corner; boxes 0 and 2
    // share a bin because 3 + 7 = 10.
    const std::vector<Row> rows = {
        {"two half-width boxes: the second at the origin", binOf(10, 4, 6), {{5, 4, 6}, {5, 4, 6}},
         {{{0, 5, 0, 0}, {1, 0, 0, 0}}}},
        {"two layers deeper than the bin together: the deeper first", binOf(10, 10, 10), {{10, 10, 6}, {10, 10, 5}},
         {{{0, 0, 0, 0}}, {{1, 0, 0, 0}}}},
        {"four quarter-depth layers stacked in layer order", binOf(8, 8, 8), {{8, 8, 2}, {8, 8, 2}, {8, 8, 2}, {8, 8, 2}},
         {{{0, 0, 0, 6}, {1, 0, 0, 4}, {2, 0, 0, 2}, {3, 0, 0, 0}}}},
        {"bins in number order, boxes in input order", IntegerBox{-5, -5, -5, 5, 5, 5}, {{3, 3, 3}, {10, 10, 10}, {7, 10, 10}},
         {{{1, 0, 0, 0}}, {{0, 7, 0, 0}, {2, 0, 0, 0}}}},
    };
    for (const Row &row : rows) {
        const Bins bins = packBoxes(row.bin, boxesOf(row.dims), 0, 0);
        Placed got;
        for (const auto &b : bins) {
            got.push_back(contents(b));
        }
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

// ---- lower bounds ----

TEST(PackingBounds, Table)
{
    struct Row
    {
        const char *name;
        std::vector<Dims> dims;
        // The expected result of columnBound; the next field is that of lowerBound, which may be
        // larger because of the volume.
        std::int32_t column;
        std::int32_t bound;
    };
    const std::vector<Dims> half(9, Dims{5, 5, 5});
    // Nine half boxes have the volume 9 · 125 = 1125 against 1000, so lowerBound gives 2 where
    // columnBound gives 1. The wide column is the opposite case: 360 + 500 = 860 would fit by
    // volume, but both boxes take the full width and 6 + 5 exceeds the height, as 6 + 10 does the
    // depth. A bound may lie below the real need: three cubes of 6 cannot share a bin, yet the
    // last row expects 1.
    const std::vector<Row> rows = {
        {"empty", {}, 0, 0},
        {"one box", {{3, 4, 5}}, 1, 1},
        {"two boxes over half in every extent", {{6, 6, 6}, {7, 8, 9}}, 1, 1},
        {"exactly half wide", {{5, 10, 10}, {5, 10, 10}, {5, 10, 10}}, 1, 2},
        {"eight half boxes", std::vector<Dims>(half.begin(), half.begin() + 8), 1, 1},
        {"nine half boxes", half, 1, 2},
        {"a wide column", {{10, 6, 6}, {10, 5, 10}}, 2, 2},
        {"three wide and high", {{6, 6, 6}, {6, 6, 6}, {6, 6, 6}}, 1, 1},
    };
    for (const Row &row : rows) {
        const BinPacking s = stateOf(10, 10, 10, row.dims);
        EXPECT_EQ(s.columnBound(s.boxes), row.column) << row.name;
        EXPECT_EQ(s.lowerBound(s.boxes), row.bound) << row.name;
    }
}

// ---- single-bin rules and search ----

TEST(SingleBin, FixedRules)
{
    {
        BinPacking s = stateOf(10, 10, 10, {{5, 5, 5}, {5, 5, 5}});
        ASSERT_TRUE(s.placeTwo(s.boxes));
        EXPECT_EQ(s.boxes[1].x, 5) << "along x although y would also do";
        EXPECT_EQ(s.boxes[1].y, 0);
    }
    {
        // Along x the boxes need 6 + 6 = 12 and along y 5 + 6 = 11, both over 10; along z 5 + 5 =
        // 10 just fits.
        BinPacking s = stateOf(10, 10, 10, {{6, 5, 5}, {6, 6, 5}});
        ASSERT_TRUE(s.placeTwo(s.boxes));
        EXPECT_EQ(s.boxes[1].z, 5) << "only along z";
    }
    {
        BinPacking s = stateOf(10, 10, 10, {{6, 6, 6}, {6, 6, 6}});
        EXPECT_FALSE(s.placeTwo(s.boxes));
    }
    {
        // The first box fills a slab of width 5 across the whole bin. The two others share the
        // remaining slab, side by side along y, and the expected positions put the full slab at
        // the upper end of x.
        BinPacking s = stateOf(10, 10, 10, {{5, 10, 10}, {5, 5, 10}, {5, 5, 10}});
        ASSERT_TRUE(s.placeThree(s.boxes));
        const auto at = [&](std::size_t k) { return std::array{s.boxes[k].x, s.boxes[k].y, s.boxes[k].z}; };
        EXPECT_EQ(at(0), (std::array{5, 0, 0}));
        EXPECT_EQ(at(1), (std::array{0, 0, 0}));
        EXPECT_EQ(at(2), (std::array{0, 5, 0}));
    }
    {
        // No slab works; only the L shape with B beside A along x and C beside A along y.
        BinPacking s = stateOf(10, 10, 10, {{6, 6, 10}, {4, 10, 10}, {6, 4, 10}});
        // All three have the full depth, so the question is flat: A covers 6 × 6, B 4 × 10 beside
        // it and C 6 × 4 above it, 36 + 40 + 24 = 100, the whole cross-section.
        ASSERT_TRUE(s.placeThree(s.boxes));
        s.verifyPacking(s.boxes);
    }
    {
        // The small cube would fit anywhere, but the two cubes of 6 need 12 along every axis, so
        // three boxes fail as soon as two of them cannot share the bin.
        BinPacking s = stateOf(10, 10, 10, {{6, 6, 6}, {6, 6, 6}, {1, 1, 1}});
        EXPECT_FALSE(s.placeThree(s.boxes));
    }
}

// The boxes fill height and depth, and 4 · 5 = 20 is exactly the width, so a row along x is the
// one possible shape. The test also fixes the order in the row: box k stands at 5 · k.
TEST(SingleBin, FourQuarterBoxesLineUpAlongX)
{
    BinPacking s = stateOf(20, 7, 3, std::vector<Dims>(4, Dims{5, 7, 3}));
    ASSERT_TRUE(s.startRelationSearch(s.boxes));
    for (std::int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(s.boxes[k].x, 5 * k);
        EXPECT_EQ(s.boxes[k].y, 0);
        EXPECT_EQ(s.boxes[k].z, 0);
    }
    EXPECT_TRUE(s.undo.empty() || s.found);
}

TEST(SingleBin, DecisionRefusesABoundOfTwoWithoutSearch)
{
    // Four boxes of more than the bin's volume; the first three in bin 1.
    BinPacking s = stateOf(10, 10, 10, {{10, 10, 3}, {10, 10, 3}, {10, 10, 3}, {10, 10, 3}});
    // The volume is 4 · 300 = 1200 against 1000, hence the bound of 2 that lets the decision
    // refuse at once.
    ASSERT_EQ(s.lowerBound(s.boxes), 2);
    for (PackBox &b : s.boxes) {
        b.bin = 1;
    }
    // Box 3 is taken out again: it is the candidate that the decision tests against the three
    // boxes of bin 1.
    s.boxes[3].bin = 0;
    // An arbitrary mark. A search would count its nodes here, so finding the value unchanged
    // proves that none was started.
    s.nodeCounter = 77;
    EXPECT_FALSE(s.oneBinDecision(3, 1));
    EXPECT_EQ(s.nodeCounter, 77) << "no search ran";
}

TEST(SingleBin, NodeLimitGivesUpWhereTheFullSearchFindsAPacking)
{
    // One bin cut into six boxes that the search needs some 1,800 nodes to place again.
    const Instance instance = packtest::guillotine(1, 6, {10, 10, 10}, 3);
    // The same instance is tried twice. With the limit, a result of false together with `abandon`
    // means that the search gave up and not that the boxes cannot fit, which the second run shows.
    BinPacking limited = packtest::stateFor(instance);
    limited.nodeLimit = BinPacking::closingNodeLimit;
    EXPECT_FALSE(limited.startRelationSearch(limited.boxes));
    EXPECT_TRUE(limited.abandon);

    BinPacking full = packtest::stateFor(instance);
    ASSERT_TRUE(full.startRelationSearch(full.boxes));
    // Shows that the limit was what stopped the first run: a search that needed fewer nodes than
    // the limit would make this test meaningless.
    EXPECT_GT(full.nodeCounter, BinPacking::closingNodeLimit);
    // The check looks for overlaps among packed boxes of the same bin, so the boxes have to be
    // marked before it can see any.
    for (PackBox &b : full.boxes) {
        b.packed = 1;
        b.bin = 1;
    }
    full.verifyPacking(full.boxes);
}

TEST(SingleBin, UndoStackStopsWhereMemoryStillHolds)
{
    BinPacking s = stateOf(10, 10, 10, std::vector<Dims>(4, Dims{1, 1, 1}));
    // The search is run for its side effect: it sizes the relations and domains of the four boxes,
    // which the changes below write to.
    ASSERT_TRUE(s.startRelationSearch(s.boxes));
    // About 100 MB of undo records at the limit.
    EXPECT_LE(BinPacking::undoLimit * sizeof(internal::DomainChange), std::size_t(128) << 20);
    // Fills the stack up to two records below the limit. The first change still has room; the
    // second meets the limit and throws instead of letting the stack grow on.
    s.undo.resize(BinPacking::undoLimit - 2);
    EXPECT_EQ(failureOf([&] { s.changeDomain(0, 2, internal::xLower, true); }), "");
    EXPECT_EQ(failureOf([&] { s.changeDomain(1, 2, internal::yLower, false); }), "stack filled");
}

// The single-bin search written as plain recursion over the same state, to compare the
// engine's explicit stack with: same nodes, same order, same positions.
struct RecursiveRelationSearch
{
    // The search works on the engine's own state and calls its propagatePositions and
    // changeDomain, so only the control flow is written a second time. A difference in the results
    // therefore points at the explicit stack and not at the placement rules.
    BinPacking &s;
    std::vector<PackBox> &list;
    // Fixed when the object is made and used for all index arithmetic, so `list` must keep its
    // size during the search. It is declared after `list` because it is initialised from it.
    std::size_t m = list.size();

    std::int32_t &rel(std::size_t i, std::size_t j) { return s.relations[i * m + j]; }
    // Seven flags per pair, in a square row-major layout. Flags 0 to 5 tell which relations are
    // still open for the pair; run() clears the seventh, and it is not tried.
    std::uint8_t *dom(std::size_t i, std::size_t j) { return &s.domains[(i * m + j) * 7]; }

    void undoTo(std::size_t mark)
    {
        // Goes back to the stack height `mark`, latest record first. The order matters where an
        // entry was changed more than once: the oldest record is applied last, and its value is
        // the one to keep. A domain record sets its flag open again, a relation record puts the
        // former relation back.
        for (; s.undo.size() > mark; s.undo.pop_back()) {
            const internal::DomainChange &c = s.undo.back();
            if (c.isDomain) {
                dom(c.row, c.column)[c.value] = 1;
            } else {
                rel(c.row, c.column) = c.value;
            }
        }
    }

    void search(std::size_t i, std::size_t j, std::int32_t r)
    {
        // Counted before any test, so calls that return at once because the search has ended count
        // too. The engine must arrive at the same number, so this line cannot move below the
        // tests.
        ++s.nodeCounter;
        // With a limit of 300 the 300th node is counted and then given up, so 299 are worked on. A
        // limit of 0 means none.
        if (s.nodeLimit != 0 && s.nodeCounter == s.nodeLimit) {
            s.abandon = true;
        }
        if (s.abandon) {
            return;
        }
        rel(i, j) = r;
        // Returning without an undo is correct here: this node has changed no domain yet, and the
        // caller resets the relation set above.
        if (!s.propagatePositions(m, list)) {
            return;
        }
        // The pair (m - 2, m - 1) is the last in the order, so all pairs are decided and the
        // positions in `list` form a packing. Setting `abandon` as well makes the remaining calls
        // return before propagatePositions, which would overwrite those positions.
        if (i + 2 == m && j + 1 == m) {
            s.found = s.abandon = true;
            return;
        }
        const std::size_t mark = s.undo.size();
        // Probes the undecided pairs before going deeper. Each relation still open is set on
        // trial, and one that allows no positions leaves the domain. The pairs of the last box are
        // left out: with m = 4 the probed pairs are (0, 1), (0, 2) and (1, 2).
        for (std::size_t p = 0; p + 1 < m; ++p) {
            for (std::size_t q = p + 1; q + 1 < m; ++q) {
                if (rel(p, q) != internal::undecided) {
                    continue;
                }
                for (std::int32_t v = 0; v < 6; ++v) {
                    if (dom(p, q)[v] != 0) {
                        rel(p, q) = v;
                        if (!s.propagatePositions(m, list)) {
                            s.changeDomain(p, q, v, true);
                        }
                    }
                }
                // The trial value must go before the domain is judged; otherwise the last relation
                // tried would stand as decided even when several are still open.
                rel(p, q) = internal::undecided;
                const std::uint8_t *d = dom(p, q);
                const int left = d[0] + d[1] + d[2] + d[3] + d[4] + d[5];
                // No relation is left for this pair, so the relations chosen so far lead nowhere.
                // What the probing changed in this node is taken back before returning to the
                // caller.
                if (left == 0) {
                    undoTo(mark);
                    return;
                }
                // With one relation left the pair is settled now, and the later probes of this
                // loop already profit from it. The position of the single 1 among the six flags is
                // the relation.
                if (left == 1) {
                    s.changeDomain(p, q, static_cast<std::int32_t>(std::find(d, d + 6, 1) - d), false);
                }
            }
        }
        // The pairs run column by column: (0, 1), (0, 2), (1, 2), (0, 3) and so on, so all pairs
        // among the first boxes are decided before the next box joins. From the start pair (0, 0)
        // the rule leads to (0, 1).
        const std::size_t ni = i + 1 < j ? i + 1 : 0;
        const std::size_t nj = i + 1 < j ? j : j + 1;
        const std::int32_t remembered = rel(ni, nj);
        for (std::int32_t v = 0; v < 6; ++v) {
            if (dom(ni, nj)[v] != 0) {
                search(ni, nj, v);
            }
        }
        // The relation goes back first, the undo follows. If the probing of this node fixed the
        // next pair, `remembered` holds that fixed relation, and the undo then returns it to
        // undecided. In the reverse order the fixed value would outlive the node.
        rel(ni, nj) = remembered;
        undoTo(mark);
    }

    // Sets up what the search reads, the way the engine starts. It does not reset nodeCounter, so
    // the state must be fresh for the counts to be comparable.
    bool run()
    {
        s.undo.clear();
        s.found = s.abandon = false;
        s.relationSize = m;
        s.relations.assign(m * m, internal::undecided);
        s.domains.assign(m * m * 7, 1);
        for (std::size_t e = 6; e < s.domains.size(); e += 7) {
            s.domains[e] = 0;
        }
        // Mirroring a packing along an axis gives another packing with lower and upper exchanged
        // on that axis. One direction per axis is therefore enough for the first pair, and no
        // solvable case is lost.
        dom(0, 1)[internal::xUpper] = dom(0, 1)[internal::yUpper] = dom(0, 1)[internal::zUpper] = 0;
        search(0, 0, internal::undecided);
        return s.found;
    }
};

TEST(SingleBin, ExplicitStackVisitsAsTheRecursionDoes)
{
    std::mt19937 random(38);
    for (int trial = 0; trial < 60; ++trial) {
        const int boxes = 4 + trial % 4;
        Instance instance = packtest::guillotine(1, boxes, {12, 10, 8}, 500 + trial);
        if (trial % 3 == 0) {
            // Not always a perfect fill: shrink one box.
            WeightedBox &b = instance.boxes[random() % instance.boxes.size()];
            // A box only one unit wide stays as it is, since its extent would become 0.
            b.upperX -= b.upperX - b.lowerX > 1 ? 1 : 0;
        }
        if (trial % 5 == 0) {
            // And sometimes too much for one bin.
            instance.boxes.push_back(instance.boxes.front());
        }
        // Without a limit the whole search is compared, with 300 the point where it gives up.
        // Positions are compared in both cases, even when nothing was found, because they show the
        // last state each search left behind.
        for (const std::int64_t limit : {0, 300}) {
            BinPacking engine = packtest::stateFor(instance);
            BinPacking reference = packtest::stateFor(instance);
            engine.nodeLimit = reference.nodeLimit = limit;
            const bool found = engine.startRelationSearch(engine.boxes);
            RecursiveRelationSearch recursion{reference, reference.boxes};
            EXPECT_EQ(recursion.run(), found) << trial;
            EXPECT_EQ(engine.nodeCounter, reference.nodeCounter) << trial;
            for (std::size_t k = 0; k < engine.boxes.size(); ++k) {
                EXPECT_EQ(std::tie(engine.boxes[k].x, engine.boxes[k].y, engine.boxes[k].z),
                          std::tie(reference.boxes[k].x, reference.boxes[k].y, reference.boxes[k].z))
                    << trial << " box " << k;
            }
        }
    }
}

// The assignment search written as plain recursion over the same state, closing included.
struct RecursiveAssignmentSearch
{
    BinPacking &s;

    // Whether the boxes of `list` (at the origin) fit into one bin, as the closing tests it.
    bool fits(std::vector<PackBox> &list)
    {
        // Up to three boxes are settled by the fixed rules. A single box fits by itself, since the
        // input checks refuse larger ones. An empty list does not get here: a bin below half its
        // volume is skipped before.
        if (list.size() <= 3) {
            return list.size() == 1 || (list.size() == 2 ? s.placeTwo(list) : s.placeThree(list));
        }
        if (s.lowerBound(list) > 1 || s.stop) {
            return false;
        }
        // Each closing attempt has its own node budget. Giving up counts as not fitting, which
        // costs little: the bin stays open and the search goes on branching over it.
        s.nodeCounter = 0;
        s.nodeLimit = BinPacking::closingNodeLimit;
        return s.startRelationSearch(list);
    }

    // Boxes before index `i` have a bin, the others have bin 0; `m` bins are open or closed so
    // far, and `lb` is the lower bound known on the way down. On return the state must be as it
    // was on entry, since the caller goes on with the same indices.
    void search(std::int64_t i, std::int32_t m, std::int32_t lb, std::int32_t depth)
    {
        // An assignment that already uses as many bins as the best solution cannot improve it, and
        // a best solution that meets the bound cannot be improved at all.
        if (s.z <= m || s.z == s.bound) {
            return;
        }
        if (i == std::int64_t(s.boxes.size())) {
            s.recordSolution(m);
            return;
        }
        bool closed = false;
        // Closing moves boxes out of s.boxes and so shifts the indices. Whole copies are kept
        // because that is simpler to take back than the single moves, and every exit after a
        // closing has to restore them.
        const auto saved = std::make_tuple(s.boxes, s.closedBoxes, s.closedBins, s.weightLeft, s.closedCount);
        // Tries to close each open bin, down to a limited depth. A closed bin keeps its boxes for
        // the whole subtree and takes no further ones.
        for (std::int32_t k = 1; depth <= BinPacking::closingDepth && k <= m; ++k) {
            if (s.closedBins[k]) {
                continue;
            }
            std::vector<PackBox> list;
            std::int64_t volume = 0;
            for (std::int64_t idx = 0; idx < i; ++idx) {
                if (s.boxes[idx].bin == k) {
                    list.push_back(s.boxes[idx]);
                    // Remembers the box's place in s.boxes, because the list is a copy and the
                    // positions found for it have to be written back.
                    list.back().source = idx;
                    volume += s.boxes[idx].volume;
                }
            }
            const std::size_t own = list.size();
            if (volume < s.binVolume / 2) {
                continue;
            }
            bool over = false;
            std::int64_t budget = s.weightLeft[k];
            // Collects the unassigned boxes that could each join bin k, within the weight still
            // left. If they all fit together with the bin's own boxes, the bin is closed with
            // them. Once the volume exceeds the bin, the whole list cannot fit, and the collecting
            // stops.
            for (std::size_t r = std::size_t(i); r < s.boxes.size() && !over; ++r) {
                if (!(s.maxWeight >= 1 && s.boxes[r].weight > budget) && s.oneBinDecision(r, k)) {
                    list.push_back(s.boxes[r]);
                    list.back().source = std::int64_t(r);
                    volume += s.boxes[r].volume;
                    budget -= s.boxes[r].weight;
                }
                over = volume > s.binVolume;
            }
            // The boxes of the bin may carry positions from earlier decisions, while fits()
            // expects its list at the origin.
            for (PackBox &e : list) {
                e.x = e.y = e.z = 0;
            }
            if (over || !fits(list)) {
                continue;
            }
            closed = true;
            ++s.closedCount;
            s.closedBins[k] = true;
            s.weightLeft[k] = budget;
            // This must come before s.boxes is rebuilt below, because `source` refers to the
            // indices as they are now.
            for (const PackBox &e : list) {
                PackBox &t = s.boxes[e.source];
                std::tie(t.x, t.y, t.z, t.packed, t.bin) = std::make_tuple(e.x, e.y, e.z, 1, k);
            }
            std::vector<PackBox> kept;
            for (const PackBox &b : s.boxes) {
                (b.bin == k ? s.closedBoxes : kept).push_back(b);
            }
            s.boxes = kept;
            // Only the bin's own boxes stood before `i`; those taken in stood at or after it. With
            // i = 5, two own boxes and three taken in, s.boxes loses five entries but `i` falls to
            // 3.
            i -= std::int64_t(own);
        }
        const auto restore = [&] { std::tie(s.boxes, s.closedBoxes, s.closedBins, s.weightLeft, s.closedCount) = saved; };
        if (closed && i == std::int64_t(s.boxes.size())) {
            s.recordSolution(m);
            restore();
            return;
        }
        if (closed) {
            // The old bound no longer describes the shorter list. The new one is the number of
            // closed bins plus the bound of the boxes that are left.
            lb = s.closedCount + s.lowerBound(s.boxes);
        }
        if (lb >= s.z) {
            if (closed) {
                restore();
            }
            return;
        }
        const std::int32_t w = s.boxes[i].weight;
        // The open bins come first and a new bin last, and this order decides which of several
        // equally good solutions is found first. Each assignment is taken back after its subtree,
        // with bin 0 meaning unassigned.
        for (std::int32_t k = 1; k <= m; ++k) {
            if (!s.closedBins[k] && !(s.maxWeight >= 1 && s.weightLeft[k] < w) && s.oneBinDecision(std::size_t(i), k)) {
                s.boxes[i].bin = k;
                s.weightLeft[k] -= w;
                search(i + 1, m, lb, depth + 1);
                s.boxes[i].bin = 0;
                s.weightLeft[k] += w;
            }
        }
        // In a bin of its own the box needs no decision: it stands at the origin.
        s.boxes[i].x = s.boxes[i].y = s.boxes[i].z = 0;
        s.boxes[i].bin = m + 1;
        s.closedBins[m + 1] = false;
        s.weightLeft[m + 1] -= w;
        search(i + 1, m + 1, lb, depth + 1);
        s.boxes[i].bin = 0;
        s.weightLeft[m + 1] += w;
        if (closed) {
            restore();
        }
    }
};

TEST(AssignmentSearch, ExplicitStackFindsWhatTheRecursionFinds)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // Cut bins, and random boxes with a weight limit that the search may have to exhaust.
        Instance instance = packtest::guillotine(2 + seed % 3, 5 + seed % 4, {100, 80, 60}, 900 + seed);
        if (seed > 12) {
            instance = packtest::randomClass(packtest::SizeClass::medium, 8 + seed % 4, seed);
            instance.maxWeight = 150;
        }
        BinPacking engine = packtest::stateFor(instance);
        // The preparation is the same for both searches. The heuristic runs three times with the
        // axes rotated after each run, which gives the first solution that the search tries to
        // beat.
        engine.sortByVolume();
        engine.bound = engine.lowerBound(engine.boxes);
        for (int run = 0; run < 3; ++run) {
            engine.layerHeuristic();
            engine.rotateAxes();
        }
        engine.sortByVolume();
        // Copied after the heuristic and the second sorting, so both searches start from the same
        // best solution, bound and box order. An earlier copy would compare different problems.
        BinPacking reference = engine;
        engine.oneBinHeuristic(0, 0, engine.bound, 1);
        RecursiveAssignmentSearch{reference}.search(0, 0, reference.bound, 1);
        EXPECT_EQ(engine.z, reference.z) << seed;
        ASSERT_EQ(engine.best.size(), reference.best.size()) << seed;
        // Where the search improves nothing, `best` is still the heuristic's solution, so what is
        // compared is the outcome of both searches whether or not they found something better.
        for (std::size_t k = 0; k < engine.best.size(); ++k) {
            const PackBox &a = engine.best[k];
            const PackBox &b = reference.best[k];
            EXPECT_EQ(std::tie(a.number, a.bin, a.x, a.y, a.z), std::tie(b.number, b.bin, b.x, b.y, b.z)) << seed;
        }
    }
}

// ---- the check of a packing ----

// The first fault of the list found by comparing every packed box with every other entry,
// as the engine's message; "" when there is none.
std::string allPairsFault(const std::vector<PackBox> &list)
{
    // Intervals are half-open: a box from 0 to 5 and one starting at 5 touch but do not meet,
    // since 5 < 5 is false.
    const auto meet = [](std::int32_t s1, std::int32_t e1, std::int32_t s2, std::int32_t e2) {
        return s2 < s1 + e1 && s1 < s2 + e2;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PackBox &p = list[i];
        // The inner loop starts at 0 and not after i, because a box that is not packed is passed
        // over as `p` but still counts as `q`. If entry 0 is not packed and entry 1 is packed with
        // the same number, the duplicate shows up only at i = 1, j = 0.
        for (std::size_t j = 0; j < list.size() && p.packed != 0; ++j) {
            const PackBox &q = list[j];
            if (j == i) {
                continue;
            }
            // Numbers must differ whatever the bins and whether or not the other box is packed. An
            // overlap needs both packed and in the same bin; two packed boxes with bin 0 count as
            // sharing one.
            if (q.number == p.number) {
                return "duplicated Box " + std::to_string(p.number);
            }
            if (q.packed != 0 && q.bin == p.bin && meet(p.x, p.dx, q.x, q.dx) && meet(p.y, p.dy, q.y, q.dy)
                && meet(p.z, p.dz, q.z, q.dz)) {
                std::ostringstream m;
                m << "overlap Box " << p.number << "," << q.number << ": [" << p.dx << "," << p.dy << "," << p.dz
                  << "] [" << q.dx << "," << q.dy << "," << q.dz << "]";
                return m.str();
            }
        }
    }
    return {};
}

// The check compares a box with the boxes of its bin only: seeded lists with overlaps,
// copies of a box, boxes not packed and boxes of no bin, sparse and crowded, must give the
// fault the all-pairs comparison finds first.
TEST(PackingCheck, ReportsTheFirstFaultOfEveryPair)
{
    const BinPacking s = stateOf(100, 100, 100, {});
    std::mt19937 random(41);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::size_t faults = 0;
    for (int round = 0; round < 400; ++round) {
        // Crowded lists and sparse ones in turn. Positions reach 90 at most and extents 8, so no
        // box ends beyond 98 in the bin of 100, and no fault occurs that allPairsFault does not
        // know.
        const int spread = round % 2 == 0 ? 12 : 90;
        std::vector<PackBox> list(static_cast<std::size_t>(uniform(1, 25)));
        for (std::size_t k = 0; k < list.size(); ++k) {
            PackBox &b = list[k];
            // About one box in 31 draws its number from 1 to k + 1, so it may copy an earlier box
            // or happen to keep its own number.
            b.number = uniform(0, 30) == 0 ? uniform(1, int(k) + 1) : int(k) + 1;
            b.bin = uniform(0, 3);
            b.packed = uniform(0, 5) == 0 ? 0 : 1;
            b.dx = uniform(1, 8);
            b.dy = uniform(1, 8);
            b.dz = uniform(1, 8);
            b.x = uniform(0, spread);
            b.y = uniform(0, spread);
            b.z = uniform(0, spread);
        }
        const std::string expected = allPairsFault(list);
        faults += expected.empty() ? 0 : 1;
        EXPECT_EQ(failureOf([&] { s.verifyPacking(list); }), expected) << "round " << round;
    }
    // Both kinds of list occur.
    EXPECT_GT(faults, 100u);
    EXPECT_LT(faults, 350u);
}

// ---- corner packings ----

// A plain corner packing: each box of the order goes to the first corner, in the order of
// `corners`, where it overlaps no placed box of the bin, every corner tested against every
// box; the boxes left over go on to the next bin.
std::int32_t plainCornerPacking(std::vector<PackBox> &boxes, const std::vector<std::size_t> &order, std::int32_t W,
                                std::int32_t H, std::int32_t D, std::int32_t maxWeight, internal::CornerOrder corners)
{
    using Point = std::array<std::int32_t, 3>;
    std::vector<std::size_t> remaining = order;
    std::int32_t bin = 0;
    // This ends because an empty bin takes the first remaining box at the origin. The condition is
    // that each box fits the bin by itself and does not exceed the maximum weight; a box that did
    // would be deferred forever.
    while (!remaining.empty()) {
        ++bin;
        std::vector<const PackBox *> placed;
        std::int64_t weight = 0;
        std::vector<std::size_t> deferred;
        for (const std::size_t i : remaining) {
            PackBox &b = boxes[i];
            std::vector<Point> candidates;
            if (placed.empty()) {
                candidates.push_back({0, 0, 0});
            }
            // Each placed box gives one corner per axis: its lower corner moved by its extent on
            // that axis. A box of 5 × 4 × 6 at the origin gives (5, 0, 0), (0, 4, 0) and (0, 0,
            // 6). All the x corners come first, then the y and the z corners, which is the order
            // of axisRuns.
            for (int axis = 0; axis < 3; ++axis) {
                for (const PackBox *p : placed) {
                    Point c{p->x, p->y, p->z};
                    c[axis] += axis == 0 ? p->dx : axis == 1 ? p->dy : p->dz;
                    candidates.push_back(c);
                }
            }
            if (corners == internal::CornerOrder::lowest) {
                // Sorts by z, then y, then x, so the deepest level is filled before the next one
                // is begun.
                std::stable_sort(candidates.begin(), candidates.end(), [](const Point &a, const Point &c) {
                    return std::tie(a[2], a[1], a[0]) < std::tie(c[2], c[1], c[0]);
                });
            }
            const auto free = [&](const Point &c) {
                if (c[0] + b.dx > W || c[1] + b.dy > H || c[2] + b.dz > D) {
                    return false;
                }
                return std::none_of(placed.begin(), placed.end(), [&](const PackBox *p) {
                    return c[0] < p->x + p->dx && p->x < c[0] + b.dx && c[1] < p->y + p->dy && p->y < c[1] + b.dy
                        && c[2] < p->z + p->dz && p->z < c[2] + b.dz;
                });
            };
            const bool light = maxWeight <= 0 || weight + b.weight <= maxWeight;
            const auto at = light ? std::find_if(candidates.begin(), candidates.end(), free) : candidates.end();
            // No corner is free or the box is too heavy for this bin. It waits for the next bin
            // while later boxes of the order may still go into this one; the deferred boxes keep
            // their order.
            if (at == candidates.end()) {
                deferred.push_back(i);
                continue;
            }
            b.x = (*at)[0];
            b.y = (*at)[1];
            b.z = (*at)[2];
            b.bin = bin;
            placed.push_back(&b);
            weight += b.weight;
        }
        remaining = std::move(deferred);
    }
    return bin;
}

// The corner packing refuses most boxes and corners early (by the free reach of each
// corner, the longest reach in the bin, the smallest failure): it must still place every
// box where the plain packing does, for both corner orders, with and without weights, and
// give the same packing with an instant to stop at that it does not reach.
TEST(CornerPacking, PlacesEveryBoxWhereThePlainPackingDoes)
{
    struct Case
    {
        std::string name;
        Instance instance;
    };
    std::vector<Case> cases{{"guillotine", packtest::guillotine(12, 10, {100, 80, 60}, 31)},
                            {"one small bin", packtest::randomClass(packtest::SizeClass::small, 120, 32)}};
    for (const auto c : {packtest::SizeClass::small, packtest::SizeClass::medium, packtest::SizeClass::large}) {
        cases.push_back({packtest::className(c), packtest::randomClass(c, 400, 33)});
    }
    const auto notReached = std::chrono::steady_clock::now() + std::chrono::hours(1);
    for (const Case &c : cases) {
        const std::vector<PackBox> boxes = packtest::workingBoxes(c.instance);
        std::vector<std::size_t> order(boxes.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::vector<std::size_t> byVolume = order;
        // The stable sort leaves boxes of equal volume in input order, so both packings work from
        // one well-defined order.
        std::stable_sort(byVolume.begin(), byVolume.end(),
                         [&](std::size_t a, std::size_t b) { return boxes[a].volume > boxes[b].volume; });
        for (const auto &[orderName, o] : {std::pair{"by volume", byVolume}, std::pair{"input", order}}) {
            for (const auto corners : {internal::CornerOrder::axisRuns, internal::CornerOrder::lowest}) {
                for (const std::int32_t maxWeight : {0, 400}) {
                    const std::string name = c.name + ", " + orderName + (corners == internal::CornerOrder::lowest ? ", lowest" : ", axis runs")
                        + ", weight " + std::to_string(maxWeight);
                    const IntegerBox &bin = c.instance.bin;
                    const std::int32_t W = bin.upperX - bin.lowerX, H = bin.upperY - bin.lowerY, D = bin.upperZ - bin.lowerZ;
                    // Three copies, because a packing writes bins and positions into the boxes it
                    // is given.
                    std::vector<PackBox> plain = boxes;
                    std::vector<PackBox> fast = boxes;
                    std::vector<PackBox> timed = boxes;
                    const std::int32_t count = plainCornerPacking(plain, o, W, H, D, maxWeight, corners);
                    EXPECT_EQ(internal::cornerPacking(fast, o, W, H, D, maxWeight, corners), count) << name;
                    EXPECT_EQ(internal::cornerPacking(timed, o, W, H, D, maxWeight, corners, notReached), count) << name;
                    // The first box placed elsewhere, if any.
                    const auto where = [](const PackBox &b) { return std::array{b.number, b.bin, b.x, b.y, b.z}; };
                    for (const std::vector<PackBox> *packed : {&fast, &timed}) {
                        const auto differ = std::mismatch(plain.begin(), plain.end(), packed->begin(),
                                                          [&](const PackBox &a, const PackBox &b) { return where(a) == where(b); });
                        // The message reads the box at `differ`, which does not exist when
                        // everything agrees. That is harmless because the streamed text is
                        // evaluated only when the expectation fails.
                        EXPECT_TRUE(differ.first == plain.end())
                            << name << ": box " << differ.first->number << " in bin " << differ.second->bin << " at "
                            << differ.second->x << "," << differ.second->y << "," << differ.second->z << ", not in bin "
                            << differ.first->bin << " at " << differ.first->x << "," << differ.first->y << "," << differ.first->z;
                    }
                }
            }
        }
    }
}

// ---- generated instances against the outside checker ----

class PackingOracle : public ::testing::Test
{
protected:
    void SetUp() override { ZORV_REQUIRE(zorvtest::pythonModulesMissing({})); }
};

// The engine's result form of working boxes with bins and positions.
Bins binsOf(const std::vector<PackBox> &boxes, std::int32_t count)
{
    Bins bins(static_cast<std::size_t>(count));
    for (const PackBox &b : boxes) {
        // Working boxes count bins and numbers from 1, the result counts from 0. A box still
        // without a bin makes at() throw, since 0 - 1 becomes a huge index, instead of being
        // written outside the vector.
        bins.at(static_cast<std::size_t>(b.bin - 1)).push_back(PackedBox{b.number - 1, b.x, b.y, b.z});
    }
    for (auto &bin : bins) {
        std::sort(bin.begin(), bin.end(), [](const PackedBox &a, const PackedBox &b) { return a.index < b.index; });
    }
    return bins;
}

// A corner packing that is late either gives up or finishes at once, each box that does
// not fit the open bin opening the next; the series of trials always keeps its first.
// The hasty packings must still be complete and free of overlaps, with and without weights.
TEST_F(PackingOracle, LateCornerPackingsFinishInHasteOrGiveUp)
{
    const auto passed = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    std::vector<std::string> lines;
    for (const auto c : {packtest::SizeClass::small, packtest::SizeClass::medium, packtest::SizeClass::large}) {
        for (const std::int32_t maxWeight : {0, 300}) {
            Instance instance = packtest::randomClass(c, 500, 51);
            // The packing functions get the maximum as an argument; it is also set in the instance
            // because caseLine passes that value on to the checker.
            instance.maxWeight = maxWeight;
            const std::string name = std::string(packtest::className(c)) + " weight " + std::to_string(maxWeight);
            const std::vector<PackBox> boxes = packtest::workingBoxes(instance);
            std::vector<std::size_t> order(boxes.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            for (const auto corners : {internal::CornerOrder::axisRuns, internal::CornerOrder::lowest}) {
                std::vector<PackBox> dropped = boxes;
                EXPECT_EQ(internal::cornerPacking(dropped, order, 100, 100, 100, maxWeight, corners, passed,
                                                  internal::WhenLate::drop),
                          0)
                    << name;
                std::vector<PackBox> hasty = boxes;
                const std::int32_t count = internal::cornerPacking(hasty, order, 100, 100, 100, maxWeight, corners, passed,
                                                                   internal::WhenLate::finishNextFit);
                ASSERT_GT(count, 0) << name;
                lines.push_back(packtest::caseLine(name + " hasty", instance, binsOf(hasty, count)));
            }
            std::int32_t bins = 0;
            const std::vector<PackBox> first =
                internal::bestCornerPacking(boxes, 100, 100, 100, maxWeight, passed, passed, bins);
            ASSERT_GT(bins, 0) << name;
            lines.push_back(packtest::caseLine(name + " first of the series", instance, binsOf(first, bins)));
        }
    }
    EXPECT_EQ(checkerFailures(lines), "");
}

// The bins of the layer heuristic alone on the instance.
std::int32_t heuristicBins(const Instance &instance)
{
    BinPacking s = packtest::stateFor(instance);
    s.sortByVolume();
    // The state starts with z at n + 1, more bins than boxes, so the first solution counts as an
    // improvement. z then holds the best of the three runs.
    for (int run = 0; run < 3; ++run) {
        s.layerHeuristic();
        s.rotateAxes();
    }
    return s.z;
}

std::int32_t boundOf(const Instance &instance)
{
    const BinPacking s = packtest::stateFor(instance);
    return s.lowerBound(s.boxes);
}

TEST_F(PackingOracle, GuillotineCutsGiveTheirOptimum)
{
    std::vector<std::string> lines;
    for (int k = 1; k <= 3; ++k) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            const int perBin = seed <= 4 ? 6 : 8;
            // k and the seed together give each instance a random seed of its own, such as 203 for
            // k = 2 and seed 3.
            const Instance instance = packtest::guillotine(k, perBin, {100, 80, 60}, 100 * k + seed);
            const std::string name = "guillotine k=" + std::to_string(k) + " seed " + std::to_string(seed) + " "
                + std::to_string(perBin) + " per bin";
            // A lower bound above the known optimum would be wrong, and the search would stop at
            // it too early.
            EXPECT_LE(boundOf(instance), k) << name;
            const Bins exact = packBoxes(instance.bin, instance.boxes, 0, 0);
            EXPECT_EQ(binCount(exact), std::size_t(k)) << name;
            lines.push_back(packtest::caseLine(name + " exact", instance, exact));
        }
    }
    EXPECT_EQ(checkerFailures(lines), "");
}

TEST_F(PackingOracle, TimeLimitsGiveValidPackings)
{
    std::vector<std::string> lines;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Instance instance = packtest::guillotine(4, 12, {100, 100, 100}, seed);
        const std::string name = "guillotine k=4 seed " + std::to_string(seed);
        EXPECT_LE(boundOf(instance), 4) << name;
        const Bins bins = packBoxes(instance.bin, instance.boxes, 0, 100);
        EXPECT_LE(binCount(bins), std::size_t(heuristicBins(instance))) << name;
        // The boxes fill four bins exactly, so fewer than four would mean that boxes are missing
        // or overlap.
        EXPECT_GE(binCount(bins), 4u) << name;
        lines.push_back(packtest::caseLine(name + " 100 ms", instance, bins));
    }
    for (const auto c : {packtest::SizeClass::small, packtest::SizeClass::medium, packtest::SizeClass::large}) {
        for (const std::int32_t maxWeight : {0, 250}) {
            Instance instance = packtest::randomClass(c, 60, 7);
            instance.maxWeight = maxWeight;
            const std::string name = std::string(packtest::className(c)) + " weight " + std::to_string(maxWeight);
            for (const std::int64_t limit : {1, 100}) {
                lines.push_back(packtest::caseLine(name + " " + std::to_string(limit) + " ms", instance,
                                                   packBoxes(instance.bin, instance.boxes, maxWeight, limit)));
            }
        }
    }
    EXPECT_EQ(checkerFailures(lines), "");
}

// More time never costs packages: the guillotine instances of known optimum and the
// random classes packed at 100 ms and at 1000 ms, every packing checked from outside, the
// longer one at most as many packages and never below the optimum or the bound.
TEST_F(PackingOracle, LongerLimitsNeverGiveMorePackages)
{
    struct Case
    {
        std::string name;
        Instance instance;
        // The known number of bins, or 0 for random boxes, where the lower bound takes its place
        // in the comparison below.
        int optimum;
    };
    std::vector<Case> cases{{"guillotine 10 bins", packtest::guillotine(10, 10, {100, 80, 60}, 1010), 10}};
    for (const auto c : {packtest::SizeClass::small, packtest::SizeClass::medium, packtest::SizeClass::large}) {
        cases.push_back({std::string(packtest::className(c)) + " 300 boxes", packtest::randomClass(c, 300, 2300), 0});
    }
    std::vector<std::string> lines;
    for (const Case &c : cases) {
        const Bins quick = packBoxes(c.instance.bin, c.instance.boxes, 0, 100);
        const Bins longer = packBoxes(c.instance.bin, c.instance.boxes, 0, 1000);
        EXPECT_LE(binCount(longer), binCount(quick)) << c.name;
        EXPECT_GE(binCount(longer), std::size_t(c.optimum > 0 ? c.optimum : boundOf(c.instance))) << c.name;
        lines.push_back(packtest::caseLine(c.name + " 100 ms", c.instance, quick));
        lines.push_back(packtest::caseLine(c.name + " 1000 ms", c.instance, longer));
    }
    EXPECT_EQ(checkerFailures(lines), "");
}

// Both calls work on the same input at the same time. The comparison covers bins, indices and
// positions, so search state shared between the calls could show up as a difference.
TEST(PackingRuns, TwoThreadsGiveIdenticalResults)
{
    // A search of some 100 ms from the heuristic's 7 bins down to 4.
    const Instance instance = packtest::guillotine(4, 8, {100, 80, 60}, 1);
    Bins first;
    Bins second;
    std::thread a([&] { first = packBoxes(instance.bin, instance.boxes, 0, 0); });
    std::thread b([&] { second = packBoxes(instance.bin, instance.boxes, 0, 0); });
    a.join();
    b.join();
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(packtest::binsText(first), packtest::binsText(second));
}

TEST(PackingRuns, LimitZeroNeverStopsAndAPassedLimitStillGivesAPacking)
{
    // Started an hour ago: a limit of 0 or less is no limit, a limit of 1 ms has passed.
    // The layer heuristic needs 4 bins here; the search takes some 100 ms to find 3.
    const Instance instance = packtest::guillotine(3, 10, {100, 80, 60}, 1);
    // The rest of the test relies on this gap between the heuristic's 4 bins and the 3 of the full
    // search; without it a stopped run could not be told from a finished one.
    ASSERT_EQ(heuristicBins(instance), 4);
    for (const std::int64_t limit : {0, -1, 1}) {
        BinPacking s(instance.boxes.size(), 0, limit);
        // Moving the start back replaces waiting: for the limit of 1 ms the time is over before
        // solve() begins.
        s.start -= std::chrono::hours(1);
        s.solve(100, 80, 60, packtest::workingBoxes(instance));
        EXPECT_EQ(s.stop, limit == 1) << limit;
        EXPECT_EQ(s.best.size(), instance.boxes.size()) << limit;
        if (limit <= 0) {
            EXPECT_EQ(s.z, 3) << limit;
        } else {
            // A stopped run falls back on the heuristic's solution, which is complete, as the
            // number of boxes checked above shows.
            EXPECT_EQ(s.z, heuristicBins(instance));
        }
    }
}

// The CPU time of the calling thread in milliseconds.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The limit holds for thousands of boxes: here the first corner packing alone once took
// ten times the limit. The engine's limit counts wall time, which bounds the CPU time of
// this thread from above, so the test reads the CPU time: a busy machine cannot make it
// fail, a call that works on past its limit does.
TEST_F(PackingOracle, FourThousandBoxesEndNearTheirLimit)
{
    const Instance instance = packtest::randomClass(packtest::SizeClass::medium, 4000, 61);
    const double before = threadMilliseconds();
    const Bins bins = packBoxes(instance.bin, instance.boxes, 0, 50);
    // Three times the limit leaves room for the work between two looks at the clock and for
    // preparing the result.
    EXPECT_LT(threadMilliseconds() - before, 150.0);
    EXPECT_EQ(checkerFailures({packtest::caseLine("medium 4000 boxes at 50 ms", instance, bins)}), "");
}

// ---- resources ----

TEST(PackingResources, DeepSearchesRunOnASmallStack)
{
    constexpr std::size_t stack = 512 * 1024;
    // Each box weighs the maximum: the assignment search goes one level per box.
    runWithStack(stack, [] {
        // Two boxes would weigh 14 against a maximum of 7, so 3000 bins result although all the
        // boxes together fill only 72,000 of the 1,000,000 units of one bin.
        const std::vector<WeightedBox> boxes = boxesOf(std::vector<Dims>(3000, Dims{2, 3, 4}), 7);
        EXPECT_EQ(packBoxes(binOf(100, 100, 100), boxes, 7, 0).size(), 3000u);
    });
    // A bin of 150 small boxes.
    runWithStack(stack, [] {
        const Instance instance = packtest::randomClass(packtest::SizeClass::small, 150, 11);
        const Bins bins = packBoxes(instance.bin, instance.boxes, 0, 300);
        // What the search reaches within its 300 ms may vary from run to run, so only the number
        // of placed boxes is checked and not the number of bins.
        std::size_t placed = 0;
        for (const auto &b : bins) {
            placed += b.size();
        }
        EXPECT_EQ(placed, 150u);
    });
    // A single-bin search 190 pairs deep: twenty boxes in a row.
    runWithStack(stack, [] {
        // Twenty boxes make 20 · 19 / 2 = 190 pairs, and the search goes one level down per pair.
        // They fill the cross-section of 3 × 3, so the row along x is forced.
        BinPacking s = stateOf(40, 3, 3, std::vector<Dims>(20, Dims{2, 3, 3}));
        ASSERT_TRUE(s.startRelationSearch(s.boxes));
        for (std::int32_t k = 0; k < 20; ++k) {
            EXPECT_EQ(s.boxes[k].x, 2 * k);
        }
    });
}

// The peak resident memory of the process in KiB.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Linux reports the high-water mark in this line. The six characters of the label are cut
        // off, and std::stol skips the blanks before the number and stops at the unit after it.
        // Where the line is absent the result is -1, which the caller's check for a positive value
        // catches.
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

TEST(PackingResources, TwoThousandBoxesStayFarBelowSquareMatrices)
{
    const Instance instance = packtest::randomClass(packtest::SizeClass::medium, 2000, 5);
    // The peak belongs to the whole process and does not fall when memory is released, so the
    // difference shows what this packing adds above everything that ran before it.
    const long before = peakKiB();
    ASSERT_GT(before, 0);
    const Bins bins = packBoxes(instance.bin, instance.boxes, 0, 100);
    EXPECT_FALSE(bins.empty());
    // Matrices over all boxes would take 11 · 2000² bytes, about 43,000 KiB.
    EXPECT_LT(peakKiB() - before, 8000);
}

} // namespace

