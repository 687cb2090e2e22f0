// The cut order of a sheet: holes before their outline, parts in holes before the part
// around them, the same order every time, and the run cut of the search against the
// standard library's shuffle. The program prices only the insertions that can win; a
// plain search that prices every position, written here, must give the same orders.

#include "sheetcontours.hpp"

#include "vncam/manufacturer/trumpf/laser/cutorder.hpp"
#include "vncam/manufacturer/trumpf/laser/motiontime.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>

#include <unistd.h>

namespace {

using namespace vncam::manufacturer::trumpf::laser;
using namespace sheettest;

std::vector<std::uint32_t> values(const std::vector<PolygonDescriptor> &order)
{
    std::vector<std::uint32_t> out;
    for (const PolygonDescriptor d : order) {
        out.push_back(d.value());
    }
    return out;
}

// ---- the plain search, every position priced ------------------------------------------

vngeo::Point2d start(const PartHandler &h, PolygonDescriptor d)
{
    return h.polygon(d).path.front().from;
}

template <typename Leg, typename Insert>
std::vector<std::uint32_t> plainSearch(std::vector<std::uint32_t> current, Leg &&leg, Insert &&insert)
{
    const std::size_t n = current.size();
    std::vector<std::uint32_t> best = current;
    double bestTime = std::numeric_limits<double>::max();
    vnstd::Xoroshiro128Plus generator(0x9e3779b97f4a7c15ULL, 0xbf58476d1ce4e5b9ULL);
    for (int round = 0; round < 64; ++round) {
        std::vector<std::uint32_t> removed;
        ruinSequence(generator, current, removed);
        for (const std::uint32_t r : removed) {
            if (current.empty()) {
                current.push_back(r);
            } else {
                insert(current, r);
            }
        }
        double total = leg(current.back(), current.front());
        for (std::size_t k = 0; k + 1 < current.size(); ++k) {
            total += leg(current[k], current[k + 1]);
        }
        if (total < bestTime) {
            bestTime = total;
            best = current;
        } else {
            current = best;
        }
    }
    return best.size() == n ? best : std::vector<std::uint32_t>{};
}

// Inserts r at the cheapest place p in [lo, hi), between cur[p - 1] and cur[p], where that
// costs less than `cost`; else at `place`.
template <typename Leg>
void insertCheapest(std::vector<std::uint32_t> &cur, std::uint32_t r, const Leg &leg, std::size_t lo, std::size_t hi,
                    std::size_t place, double cost)
{
    for (std::size_t p = lo; p < hi; ++p) {
        const double c = leg(cur[p - 1], r) + leg(r, cur[p]) - leg(cur[p - 1], cur[p]);
        if (c < cost) {
            cost = c;
            place = p;
        }
    }
    cur.insert(cur.begin() + static_cast<std::ptrdiff_t>(place), r);
}

std::vector<PolygonDescriptor> plainContourOrder(const PartHandler &h, const std::vector<PolygonDescriptor> &contours)
{
    if (contours.empty()) {
        return {};
    }
    const auto leg = [&](std::uint32_t a, std::uint32_t b) {
        const double d = vngeo::squaredDistance(start(h, contours[a]), start(h, contours[b]));
        return d < 1e-8 ? 0.0 : travelTime(std::sqrt(d));
    };
    std::vector<std::uint32_t> initial(contours.size());
    std::iota(initial.begin(), initial.end(), 0U);
    const auto insert = [&](std::vector<std::uint32_t> &cur, std::uint32_t r) {
        // Closing the tour, unless a place inside it costs less.
        insertCheapest(cur, r, leg, 1, cur.size(), cur.size(),
                       leg(cur.back(), r) + leg(r, cur.front()) - leg(cur.back(), cur.front()));
    };
    std::vector<PolygonDescriptor> out;
    for (const std::uint32_t k : plainSearch(initial, leg, insert)) {
        out.push_back(contours[k]);
    }
    return out;
}

std::vector<PolygonDescriptor> plainPartOrder(const PartHandler &h)
{
    const auto &parts = h.outerPolygons;
    const std::size_t m = parts.size();
    if (m == 0) {
        return {};
    }
    std::vector<std::vector<PolygonDescriptor>> sequences(m);
    for (std::size_t k = 0; k < m; ++k) {
        sequences[k] = plainContourOrder(h, h.children[parts[k].value()]);
        sequences[k].push_back(parts[k]);
    }
    const auto leg = [&](std::uint32_t a, std::uint32_t b) {
        return a == b ? 0.0
                      : travelTime(vngeo::distance(start(h, sequences[a].back()), start(h, sequences[b].front())));
    };
    std::vector<std::uint32_t> initial(m);
    std::iota(initial.begin(), initial.end(), 0U);
    std::stable_sort(initial.begin(), initial.end(), [&](std::uint32_t a, std::uint32_t b) {
        return h.outerInsidePolygons[parts[a].value()].size() < h.outerInsidePolygons[parts[b].value()].size();
    });
    const auto insert = [&](std::vector<std::uint32_t> &cur, std::uint32_t c) {
        // Before the first part that holds it.
        std::size_t hi = cur.size();
        for (std::size_t e = 0; e < cur.size(); ++e) {
            const auto &held = h.outerInsidePolygons[parts[cur[e]].value()];
            if (std::find(held.begin(), held.end(), parts[c]) != held.end()) {
                hi = e;
                break;
            }
        }
        std::size_t lo = 1;
        const auto &inside = h.outerInsidePolygons[parts[c].value()];
        for (std::size_t e = cur.size(); e-- > 0;) {
            if (std::find(inside.begin(), inside.end(), parts[cur[e]]) != inside.end()) {
                lo = e + 1;
                break;
            }
        }
        insertCheapest(cur, c, leg, lo, hi, hi, std::numeric_limits<double>::max());
    };
    std::vector<PolygonDescriptor> out;
    for (const std::uint32_t k : plainSearch(initial, leg, insert)) {
        out.insert(out.end(), sequences[k].begin(), sequences[k].end());
    }
    return out;
}

// ---- sheets ---------------------------------------------------------------------------

// Square parts of side 30 in a jittered grid, each with up to three round holes; every
// fourth hole holds a small part with a hole of its own. With each contour the one that
// immediately encloses it as the sheet is built (-1: none).
struct RandomSheet
{
    std::vector<Contour> contours;
    std::vector<int> enclosing;
};

RandomSheet randomSheet(std::uint64_t seed, int parts)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    RandomSheet sheet;
    const auto add = [&](Polygon polygon, int declared, int around) {
        sheet.contours.push_back({std::move(polygon), declared});
        sheet.enclosing.push_back(around);
        return static_cast<int>(sheet.contours.size()) - 1;
    };
    const int columns = static_cast<int>(std::ceil(std::sqrt(parts)));
    for (int k = 0; k < parts; ++k) {
        const double x = 50.0 * (k % columns) + 10 * unit(random);
        const double y = 50.0 * (k / columns) + 10 * unit(random);
        const int part = add(rectangle(x, y, x + 30, y + 30), outer, -1);
        const int holes = static_cast<int>(random() % 4);
        for (int h = 0; h < holes; ++h) {
            const double cx = x + 6 + 9 * h;
            const double cy = y + 8 + 14 * unit(random);
            const int hole = add(circle(cx, cy, 3.5), inner, part);
            if ((k + h) % 4 == 0) {
                const int small = add(rectangle(cx - 2, cy - 2, cx + 2, cy + 2), outer, hole);
                add(circle(cx, cy, 1), inner, small);
            }
        }
    }
    return sheet;
}

// The travel between contours is the motion model's move from rest to rest at 10 m/s² and
// 200 m/min, in closed form.
TEST(CutOrder, TravelTime)
{
    for (const double d : {0.0, 1e-6, 0.5, 10.0, 1111.0, 1111.2, 1200.0, 5000.0}) {
        EXPECT_NEAR(travelTime(d), vncam::manufacturer::trumpf::moveTime(d, 0, 0, 10000.0, 3333.3333333333335), 1e-10)
            << d;
    }
}

TEST(CutOrder, SmallSheets)
{
    {
        Sheet none({});
        ASSERT_TRUE(none.handler->process());
        EXPECT_TRUE(partCutOrder(*none.handler).empty());
        EXPECT_TRUE(contourCutOrder(*none.handler, {}).empty());
    }
    {
        Sheet one({{rectangle(0, 0, 10, 10), outer}});
        ASSERT_TRUE(one.handler->process());
        EXPECT_EQ(values(partCutOrder(*one.handler)), (std::vector<std::uint32_t>{0}));
    }
    // Three holes, then their outline; a single hole comes back.
    {
        Sheet part({{rectangle(0, 0, 100, 100), outer},
                    {circle(80, 50, 5), inner},
                    {circle(20, 50, 5), inner},
                    {circle(50, 50, 5), inner}});
        ASSERT_TRUE(part.handler->process());
        const auto order = values(partCutOrder(*part.handler));
        ASSERT_EQ(order.size(), 4U);
        EXPECT_EQ(order.back(), 0U);
        EXPECT_EQ(std::vector<std::uint32_t>(order.begin(), order.end() - 1),
                  values(plainContourOrder(*part.handler, part.handler->children[0])));
        EXPECT_EQ(values(contourCutOrder(*part.handler, descriptors({2}))), (std::vector<std::uint32_t>{2}));
    }
    // A small part in the hole of a large one is cut first, each part's contours together.
    {
        Sheet nested({{rectangle(0, 0, 100, 100), outer},
                      {rectangle(20, 20, 80, 80), inner},
                      {rectangle(40, 40, 60, 60), outer},
                      {circle(50, 50, 3), inner},
                      {rectangle(120, 0, 150, 30), outer}});
        ASSERT_TRUE(nested.handler->process());
        const auto order = values(partCutOrder(*nested.handler));
        ASSERT_EQ(order.size(), 5U);
        const auto at = [&](std::uint32_t d) { return std::find(order.begin(), order.end(), d) - order.begin(); };
        EXPECT_LT(at(2), at(0));
        EXPECT_EQ(at(3) + 1, at(2));
        EXPECT_EQ(at(1) + 1, at(0));
    }
    // Two outlines that start at one point: no travel between them, both are cut.
    {
        Sheet touching({{rectangle(0, 0, 10, 10), outer}, {rectangle(-10, -10, 0, 0), outer}});
        touching.handler->polygons[1] = rotatedStart(rectangle(-10, -10, 0, 0), 2);
        ASSERT_TRUE(touching.handler->process());
        EXPECT_EQ(travelTime(0), 0);
        EXPECT_EQ(partCutOrder(*touching.handler).size(), 2U);
    }
}

TEST(CutOrder, EqualsThePlainSearch)
{
    for (const auto &[seed, parts] : {std::pair{1ULL, 1}, {2ULL, 2}, {3ULL, 7}, {4ULL, 40}, {5ULL, 150}, {6ULL, 400}}) {
        const RandomSheet built = randomSheet(seed, parts);
        Sheet sheet(built.contours);
        ASSERT_TRUE(sheet.handler->process()) << sheet.errors.str();
        const auto fast = values(partCutOrder(*sheet.handler));
        EXPECT_EQ(fast, values(plainPartOrder(*sheet.handler))) << seed;
        EXPECT_EQ(fast.size(), sheet.handler->polygons.size()) << seed;
        EXPECT_EQ(fast, values(partCutOrder(*sheet.handler))) << "a second run, seed " << seed;

        // Every contour once, and each before every contour around it as the sheet was
        // built: holes before their outline, a part in a hole before that hole and the
        // part around it.
        std::vector<std::ptrdiff_t> at(built.contours.size(), -1);
        for (std::size_t k = 0; k < fast.size(); ++k) {
            ASSERT_LT(fast[k], at.size()) << seed;
            EXPECT_EQ(at[fast[k]], -1) << "contour " << fast[k] << " twice, seed " << seed;
            at[fast[k]] = static_cast<std::ptrdiff_t>(k);
        }
        for (std::size_t c = 0; c < built.contours.size(); ++c) {
            EXPECT_NE(at[c], -1) << "contour " << c << " left out, seed " << seed;
            for (int around = built.enclosing[c]; around >= 0; around = built.enclosing[static_cast<std::size_t>(around)]) {
                EXPECT_LT(at[c], at[static_cast<std::size_t>(around)]) << c << " inside " << around << ", seed " << seed;
            }
        }
    }
}

// The order of a sheet in this process and in a child process of this test binary.
TEST(CutOrder, SameInAnotherProcess)
{
    Sheet sheet(randomSheet(11, 60).contours);
    ASSERT_TRUE(sheet.handler->process());
    std::ostringstream text;
    for (const std::uint32_t d : values(partCutOrder(*sheet.handler))) {
        text << d << ' ';
    }
    if (const char *out = std::getenv("VNCAM_CUT_ORDER_OUT")) {
        std::ofstream(out) << text.str();
        return;
    }
    const std::string file = zorvtest::makeTempDir("cutorder") + "/order.txt";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string command = "VNCAM_CUT_ORDER_OUT=" + file + " '" + self +
                                "' --gtest_filter=CutOrder.SameInAnotherProcess > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(file);
    const std::string other((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(other, text.str());
    EXPECT_FALSE(other.empty());
}

// The generator as the standard library's algorithms draw from it.
struct StandardGenerator
{
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() { return generator.next(); }
    vnstd::Xoroshiro128Plus &generator;
};

// The generator's stream is xoroshiro128+ with the rotations and shift 55, 14 and 36: from
// the state (s0, s1) it returns s0 + s1, then t = s0 ^ s1, s0 = rotl(s0, 55) ^ t ^ (t << 14),
// s1 = rotl(t, 36).
TEST(CutOrder, GeneratorIsXoroshiro128Plus)
{
    std::mt19937_64 seeds(7);
    for (int c = 0; c < 4; ++c) {
        std::uint64_t s0 = seeds() | 1;
        std::uint64_t s1 = seeds();
        vnstd::Xoroshiro128Plus generator(s0, s1);
        for (int k = 0; k < 1000; ++k) {
            ASSERT_EQ(generator.next(), s0 + s1) << "seed " << c << ", step " << k;
            const std::uint64_t t = s0 ^ s1;
            s0 = std::rotl(s0, 55) ^ t ^ (t << 14);
            s1 = std::rotl(t, 36);
        }
    }
}

// A run cut: the run from position x1 mod n up to (x2 mod n) + 1, wrapping around the end
// where that is lower (x1 and x2 the generator's next two numbers), comes out and is
// shuffled as the standard library's shuffle does it (libstdc++: two swaps per draw, the
// draw by multiply and reject) with the same generator; the rest keeps its order.
TEST(CutOrder, RunCutsAreRunsShuffledAsTheStandardShuffle)
{
    std::mt19937_64 seeds(5);
    bool emptyRun = false;
    bool wrapped = false;
    for (const std::uint32_t n : {1U, 1U, 2U, 3U, 5U, 8U, 13U, 40U, 100U, 1000U}) {
        const std::uint64_t s0 = seeds() | 1;
        const std::uint64_t s1 = seeds();
        vnstd::Xoroshiro128Plus generator(s0, s1);
        vnstd::Xoroshiro128Plus peer(s0, s1);
        for (int cut = 0; cut < 10; ++cut) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", cut " << cut);
            std::vector<std::uint32_t> sequence(n);
            std::iota(sequence.begin(), sequence.end(), 0U);
            std::vector<std::uint32_t> removed;
            ruinSequence(generator, sequence, removed);

            const std::uint32_t first = static_cast<std::uint32_t>(peer.next() % n);
            const std::uint32_t end = static_cast<std::uint32_t>(peer.next() % n + 1);
            std::vector<std::uint32_t> run;
            std::vector<std::uint32_t> kept;
            for (std::uint32_t k = 0; k < n; ++k) {
                const bool inRun = end >= first ? k >= first && k < end : k >= first || k < end;
                (inRun ? run : kept).push_back(k);
            }
            if (end < first) {
                // The run starts at its first position and goes on over the end.
                std::rotate(run.begin(), std::find(run.begin(), run.end(), first), run.end());
                wrapped = true;
            }
            std::shuffle(run.begin(), run.end(), StandardGenerator{peer});
            EXPECT_EQ(sequence, kept);
            EXPECT_EQ(removed, run);
            emptyRun = emptyRun || removed.empty();
        }
    }
    // An empty run (i = j) and a run over the end happen among these cuts.
    EXPECT_TRUE(emptyRun);
    EXPECT_TRUE(wrapped);
}

} // namespace
