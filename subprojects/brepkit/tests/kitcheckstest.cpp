// The invariant checks of plain regions and of the crossing split: regions that keep the
// conventions pass and each broken convention is named; a real split passes and the same
// split with its pieces out of order, a piece missing or a crossing vertex unshared fails.

#include "kitchecks.hpp"

#include "testsupport.hpp"
#include "vnstd/vnexception.hpp"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Vertex.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using brepkit::Internal::checkCrossingSplit;
using brepkit::Internal::checkPlainRegion;
using brepkit::Internal::CrossingSplit;
using brepkit::Internal::PlainPoint;
using brepkit::Internal::PlainRegion;
using Ring = std::vector<PlainPoint>;

// A region of the faces given as rings, each face's outer ring first.
PlainRegion regionOf(const std::vector<std::vector<Ring>> &faces)
{
    PlainRegion region;
    for (const std::vector<Ring> &face : faces) {
        for (const Ring &ring : face) {
            region.points.insert(region.points.end(), ring.begin(), ring.end());
            region.ringEnds.push_back(static_cast<std::uint32_t>(region.points.size()));
        }
        region.faceEnds.push_back(static_cast<std::uint32_t>(region.ringEnds.size()));
    }
    return region;
}

// What the check says: empty when it passes.
constexpr auto failureOf = [](auto &&check) { return zorvtest::thrownMessage<VNexception>(check); };

TEST(KitChecks, PlainRegionConventions)
{
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring hole{{2, 2}, {2, 8}, {8, 8}, {8, 2}};
    struct Case
    {
        std::string name;
        PlainRegion region;
        std::string failure; // a part of the message; empty: passes
    };
    PlainRegion shortEnds = regionOf({{square}});
    shortEnds.ringEnds.back() = 3;
    const std::vector<Case> cases = {
        {"square", regionOf({{square}}), ""},
        {"square with hole", regionOf({{square, hole}}), ""},
        {"faces meeting at a corner", regionOf({{square}, {{{10, 10}, {20, 10}, {20, 20}}}}), ""},
        {"empty", PlainRegion{}, ""},
        {"clockwise outer", regionOf({{Ring(square.rbegin(), square.rend())}}), "not counter-clockwise"},
        {"counter-clockwise hole", regionOf({{square, Ring(hole.rbegin(), hole.rend())}}), "not clockwise"},
        {"folded ring", regionOf({{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, -2}}}}), "crosses"},
        {"hole across the outer ring", regionOf({{square, {{5, 5}, {5, 15}, {8, 15}, {8, 5}}}}), "crosses"},
        {"two points", regionOf({{{{0, 0}, {1, 0}}}}), "fewer than three"},
        {"repeated point", regionOf({{{{0, 0}, {10, 0}, {10, 0}, {0, 10}}}}), "repeats"},
        {"ends short of the points", shortEnds, "do not cover"},
    };
    for (const Case &c : cases) {
        const std::string failure = failureOf([&] { checkPlainRegion(c.region, "test"); });
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "") << c.name;
        } else {
            EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
            EXPECT_EQ(failure.rfind("test: ", 0), 0U) << c.name << ": " << failure;
        }
    }
}

TopoDS_Edge line(double x0, double y0, double x1, double y1)
{
    return BRepBuilderAPI_MakeEdge(gp_Pnt(x0, y0, 0), gp_Pnt(x1, y1, 0)).Edge();
}

TEST(KitChecks, CrossingSplitChains)
{
    // One edge crossed by two: three pieces of the first, two of each of the others.
    const std::vector<TopoDS_Edge> first{line(0, 0, 10, 0)};
    const std::vector<TopoDS_Edge> second{line(3, -1, 3, 1), line(7, -1, 7, 1)};
    const CrossingSplit split = brepkit::Internal::splitAtCrossings(first, second, 1e-4);
    ASSERT_EQ(split.pieces.size(), 3U);
    EXPECT_EQ(failureOf([&] { checkCrossingSplit(split, first, second); }), "");

    const void *long_ = first[0].TShape().get();
    ASSERT_EQ(split.pieces.at(long_).size(), 3U);
    const std::vector<std::pair<std::string, std::function<void(CrossingSplit &)>>> damages = {
        {"pieces out of order", [&](CrossingSplit &s) { std::swap(s.pieces[long_][0], s.pieces[long_][1]); }},
        {"a piece missing", [&](CrossingSplit &s) { s.pieces[long_].pop_back(); }},
        {"split and left to the fuse", [&](CrossingSplit &s) { s.unclear[0].push_back(first[0]); }},
        {"a crossing of one side only", [&](CrossingSplit &s) { s.pieces.erase(second[0].TShape().get()); }},
    };
    for (const auto &[name, damage] : damages) {
        CrossingSplit damaged = split;
        damage(damaged);
        const std::string failure = failureOf([&] { checkCrossingSplit(damaged, first, second); });
        EXPECT_EQ(failure.rfind("crossing split: ", 0), 0U) << name << ": " << failure;
    }
}

} // namespace
