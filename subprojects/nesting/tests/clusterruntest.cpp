// The cluster run over a stand-in sheet nestor: which parts get a cluster, how the input
// of a sheet offers clusters and single instances, how sheets are expanded, repeated or
// refused.

#include "entry/clusterrun.hpp"

#include "nesting/api/preprocessing.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vnnest;
using namespace vngeo::d2;

// Drives ClusterRun with a fake sheet nestor and checks the clusters, inputs, sheets and counters
// that come out. `prepared` turns squares into a nesting task, and StandInNestor hands out a
// callable that lays instances in rows and counts its calls, so a test can tell whether a nesting
// took place at all. Constructing the run already performs the cluster searches; after that
// nextInput offers the records for one sheet, while nestNext nests, expands and books a sheet.
// Placements follow from counts alone, so the expected numbers can be worked out by hand.
constexpr double boundarySide = 1600; // the cluster box is 100 x 100
const std::array<double, 4> weights{65.0, 17.0, 1.0, 15.0};

api::GlobalSettings settings()
{
    return api::GlobalSettings({AngleConcept::general}, oriented(createRectangle(0, 0, boundarySide, boundarySide), 1),
                               0, 1e6);
}

// The arguments arrive as minimum, maximum, index and limit value, but preprocessIop takes the
// limit value between minimum and maximum. The index ends up as the record's sourceIndex, by which
// expanded placements and the counters refer to the part.
api::PreprocessedIop square(double side, std::int32_t minCount, std::int32_t maxCount, std::int32_t index,
                            double limitValue = 0)
{
    InnerOuterPolygon outline;
    outline.outerPolygon = oriented(createRectangle(0, 0, side, side), 1);
    return api::preprocessIop(outline, {0.0}, settings(), {}, minCount, limitValue, maxCount, index);
}

api::NestedPart at(std::uint32_t partIndex, double x, double y)
{
    api::NestedPart p;
    p.partIndex = partIndex;
    p.placement.origin = {x, y};
    return p;
}

// Places up to `groupSize` instances of the one part of a cluster search, and up to
// `perRecord` instances of every record of a sheet's input, side by side.
struct StandInNestor
{
    std::int64_t groupSize = 8;
    std::int64_t perRecord = 1000;
    bool nests = true;
    int clusterSearches = 0;
    int sheetNestings = 0;

    // The lambda holds `this`, so the object must outlive the run it feeds. Limits are read at
    // call time, and the two counters can be inspected while the run still exists.
    SheetNestor nestor()
    {
        return [this](const PreparedNesting &p) {
            // A cluster search is recognised by its smaller boundary: 100 x 100 gives 10,000
            // against 2,560,000 for the sheet. The comparison is strict, so a nesting on the full
            // boundary counts as a sheet.
            const bool search = p.settings.boundary.area < boundarySide * boundarySide;
            ++(search ? clusterSearches : sheetNestings);
            OneSheetResult result{nests, {}};
            if (!nests) {
                return result;
            }
            NestedSheet sheet;
            for (std::size_t r = 0; r < p.parts.size(); ++r) {
                // Capping at the minimum, not the maximum, means that a part with minimum 1 and
                // maximum 100 gets one instance per sheet, which the repetition test relies on.
                const std::int64_t n = std::min<std::int64_t>(p.parts[r].minCount, search ? groupSize : perRecord);
                for (std::int64_t k = 0; k < n; ++k) {
                    // The index stored here is the record's position in this input, not the part's
                    // own index. The run has to translate it back, both for cluster members and
                    // for expanded sheets.
                    sheet.placements.push_back(at(static_cast<std::uint32_t>(r), 12.0 * k, 12.0 * r));
                }
            }
            result.sheets.push_back(std::move(sheet));
            return result;
        };
    }
};

PreparedNesting prepared(std::vector<api::PreprocessedIop> parts)
{
    return prepareNesting(parts, settings(), weights);
}

TEST(ClusterRun, FindsAClusterWhereTheMinimumCallsForSeveralGroups)
{
    struct Case
    {
        std::string name;
        std::vector<api::PreprocessedIop> parts;
        std::int64_t groupSize;
        std::vector<std::uint32_t> clustered; // part indices
        // A search may run and still yield no cluster. By the share checked in the next test, nine
        // instances hold one group of eight and trunc(1 * 0.9375) = 0, while twenty hold two
        // groups and trunc(2 * 0.9375) = 1.
        int searches;
    } cases[] = {
        // Fewer than three instances wanted can form no cluster: no search for them.
        {"minimum 1 never", {square(10, 1, 5, 0)}, 8, {}, 0},
        {"d = 20, s = 8", {square(10, 1, 1, 0), square(10, 20, 20, 1)}, 8, {1}, 1},
        {"d = 9, s = 8", {square(10, 9, 9, 0)}, 8, {}, 1},
        {"a group of one", {square(10, 20, 20, 0)}, 1, {}, 1},
        {"larger than the cluster box", {square(150, 20, 20, 0)}, 8, {}, 0},
        {"limit value above 1/256 of the part limit", {square(10, 20, 20, 0, 1e6 / 200)}, 8, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandInNestor stand;
        stand.groupSize = c.groupSize;
        const ClusterRun run(prepared(c.parts), stand.nestor());
        // The count is complete right after construction, before any sheet is asked for.
        EXPECT_EQ(stand.clusterSearches, c.searches);
        ASSERT_EQ(run.clusters().size(), c.clustered.size());
        for (std::size_t k = 0; k < c.clustered.size(); ++k) {
            const Cluster &cluster = run.clusters()[k];
            EXPECT_EQ(cluster.partIndex, c.clustered[k]);
            ASSERT_EQ(cluster.members.size(), static_cast<std::size_t>(c.groupSize));
            for (const api::NestedPart &m : cluster.members) {
                // In the second case the search sees its one part as record 0, yet the members
                // must carry index 1.
                EXPECT_EQ(m.partIndex, c.clustered[k]) << "members carry the run's index";
            }
            // Eight squares of 10 in a row 12 apart: one hull of 94 x 10.
            EXPECT_NEAR(cluster.outline.area(), 940, 1e-6);
            EXPECT_FALSE(cluster.preprocessed.variants.empty());
        }
    }
}

TEST(ClusterRun, NextInputOffersClustersAndTheRest)
{
    StandInNestor stand;
    ClusterRun run(prepared({square(10, 100, 100, 0, 2.0)}), stand.nestor());
    ASSERT_EQ(run.clusters().size(), 1u);

    const ClusteredInput first = run.nextInput();
    ASSERT_EQ(first.input.parts.size(), 2u);
    const api::PreprocessedIop &clusterRecord = first.input.parts[0];
    // A source index of -1 marks a cluster record; the entry at the same position in `clusters`
    // tells which part it stands for.
    EXPECT_EQ(clusterRecord.sourceIndex, -1);
    EXPECT_EQ(clusterRecord.minCount, 11) << "trunc(12 * 0.9375)";
    EXPECT_EQ(clusterRecord.maxCount, 11);
    // The limit value grows with the members: 8 * 2.0 = 16.
    EXPECT_EQ(clusterRecord.limitValue, 16.0);
    // The net area is that of the hull, 94 x 10, and not the 800 of the eight squares.
    EXPECT_NEAR(clusterRecord.netArea, 940, 1e-6);
    EXPECT_EQ(first.input.parts[1].sourceIndex, 0);
    EXPECT_EQ(first.input.parts[1].minCount, 12) << "100 - 88";
    EXPECT_EQ(first.input.parts[1].maxCount, 12);
    ASSERT_EQ(first.clusters.size(), 1u);
    EXPECT_EQ(first.clusters[0].partIndex, 0u);

    NestedSheet ninetyTwo;
    for (int k = 0; k < 92; ++k) {
        ninetyTwo.placements.push_back(at(0, k, 0));
    }
    // Booking 92 of 100 leaves 8. The earlier nextInput must not have booked anything itself, or
    // the remainder would be smaller.
    run.account(ninetyTwo);
    const ClusteredInput rest = run.nextInput();
    ASSERT_EQ(rest.input.parts.size(), 1u) << "rem = 8 is no more than one cluster of 8";
    EXPECT_EQ(rest.input.parts[0].sourceIndex, 0);
    EXPECT_EQ(rest.input.parts[0].minCount, 8);
    EXPECT_TRUE(rest.clusters.empty());
}

TEST(ClusterRun, StepsSheetByExpandedSheet)
{
    StandInNestor stand;
    ClusterRun run(prepared({square(10, 1, 1, 0), square(10, 40, 40, 1)}), stand.nestor());
    ASSERT_EQ(run.clusters().size(), 1u);
    ASSERT_TRUE(run.nestNext());
    ASSERT_EQ(run.sheets().size(), 1u);
    // 4 clusters of 8 and 8 single instances of part 1, one instance of part 0.
    EXPECT_EQ(countPartInstances(1, run.sheets()[0]), 40);
    EXPECT_EQ(countPartInstances(0, run.sheets()[0]), 1);
    // Counters hold part instances, not clusters: 4 * 8 + 8 = 40 for part 1.
    EXPECT_EQ(run.counters().placed, (std::vector<std::int32_t>{1, 40}));
    // The third member of the second cluster: the cluster record placed at (12, 0),
    // the member at (24, 0) inside the cluster.
    EXPECT_EQ(run.sheets()[0].placements[10].placement.origin, (vngeo::Vector<double, 2>{36, 0}));
    EXPECT_FALSE(run.nestNext()) << "every maximum reached";
    EXPECT_EQ(stand.sheetNestings, 1);
}

TEST(ClusterRun, RepeatsWithoutNestingAndRefusesWhatCannotBeNested)
{
    {
        StandInNestor stand;
        ClusterRun run(prepared({square(10, 1, 100, 0)}), stand.nestor());
        ASSERT_TRUE(run.nestNext());
        ASSERT_TRUE(run.nestNext());
        EXPECT_EQ(stand.sheetNestings, 1) << "a repeated sheet runs no nesting";
        ASSERT_EQ(run.sheets().size(), 1u);
        // The first sheet already meets the minimum of 1, so the second call raises the
        // multiplicity of the stored sheet instead of adding another, and the booked count rises
        // with it.
        EXPECT_EQ(run.sheets()[0].multiplicity, 2u);
        EXPECT_EQ(run.counters().placed[0], 2);
    }
    {
        StandInNestor stand;
        ClusterRun run(prepared({square(2000, 1, 1, 0)}), stand.nestor());
        EXPECT_FALSE(run.nestNext()) << "nothing fits the boundary";
        EXPECT_EQ(stand.sheetNestings, 0);
    }
    {
        StandInNestor stand;
        stand.nests = false;
        ClusterRun run(prepared({square(10, 1, 1, 0)}), stand.nestor());
        EXPECT_FALSE(run.nestNext());
        EXPECT_TRUE(run.sheets().empty());
        // A refused nesting must leave the counters alone, or later inputs would ask for too few
        // instances.
        EXPECT_EQ(run.counters().placed[0], 0);
    }
    {
        StandInNestor stand;
        ClusterRun run(prepared({}), stand.nestor());
        EXPECT_FALSE(run.nestNext());
        EXPECT_EQ(stand.sheetNestings, 0);
    }
}

TEST(ClusterRun, ExpansionComposesPlacements)
{
    std::vector<api::PreprocessedIop> records{square(10, 1, 1, -1), square(10, 1, 1, 7)};
    Cluster cluster;
    cluster.members = {at(3, 0, 0), at(3, 1, 2)};
    cluster.partIndex = 0;
    api::NestedPart q = at(0, 10, 0);
    // The matrix is a quarter turn that maps (x, y) to (-y, x). The member at (1, 2) turns to (-2,
    // 1) and, moved by (10, 0), lands at (8, 1).
    q.placement.unitaryMatrix(0, 0) = 0;
    q.placement.unitaryMatrix(1, 0) = 1;
    q.placement.unitaryMatrix(0, 1) = -1;
    q.placement.unitaryMatrix(1, 1) = 0;
    const NestedSheet expanded = expandClusters(records, {cluster}, {NestedSheet{{q, at(1, 50, 60)}, 3}});
    // The input sheet has multiplicity 3; expansion describes a single sheet and starts again at
    // 1.
    EXPECT_EQ(expanded.multiplicity, 1u);
    ASSERT_EQ(expanded.placements.size(), 3u);
    EXPECT_EQ(expanded.placements[0].partIndex, 3u);
    EXPECT_EQ(expanded.placements[0].placement, q.placement);
    EXPECT_EQ(expanded.placements[1].placement.origin, (vngeo::Vector<double, 2>{8, 1}));
    EXPECT_EQ(expanded.placements[1].placement.unitaryMatrix, q.placement.unitaryMatrix);
    EXPECT_EQ(expanded.placements[2].partIndex, 7u);
    EXPECT_EQ(expanded.placements[2].placement.origin, (vngeo::Vector<double, 2>{50, 60}));

    // A cluster record that has no cluster is a fault of the caller, never dropped.
    EXPECT_THROW((void)expandClusters(records, {}, {NestedSheet{{q}, 1}}), VNexception);
}

} // namespace
