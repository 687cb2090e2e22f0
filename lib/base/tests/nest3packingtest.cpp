// The box packing of parts: normalised integer boxes, engine weights, chunks, packages
// built from the engine's bins, unpacked layers and the merge of packages.

#include "cam/nest3packing.hpp"

#include "nest3fixtures.hpp"

#include "allocationwatch.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace zorv::cam::nest3;
using namespace nest3test;

PackError errorOf(const PackOutcome &outcome)
{
    EXPECT_TRUE(std::holds_alternative<PackError>(outcome));
    return std::holds_alternative<PackError>(outcome) ? std::get<PackError>(outcome) : PackError{-1};
}

const std::vector<ResultBox> &packagesOf(const PackOutcome &outcome)
{
    static const std::vector<ResultBox> none;
    EXPECT_TRUE(std::holds_alternative<std::vector<ResultBox>>(outcome));
    return std::holds_alternative<std::vector<ResultBox>>(outcome) ? std::get<std::vector<ResultBox>>(outcome) : none;
}

IntegerBox ibox(int x0, int y0, int z0, int x1, int y1, int z1)
{
    IntegerBox b;
    b.lower = vngeo::Point<std::int32_t, 3>(x0, y0, z0);
    b.upper = vngeo::Point<std::int32_t, 3>(x1, y1, z1);
    return b;
}

bool inside(const Box3 &inner, const Box3 &outer, double tolerance)
{
    for (std::size_t a = 0; a < 3; ++a) {
        if (inner.lower[a] < outer.lower[a] - tolerance || inner.upper[a] > outer.upper[a] + tolerance) {
            return false;
        }
    }
    return true;
}

// ---- normalised boxes --------------------------------------------------------------------

struct NormalisingCase
{
    const char *name;
    Box3 box;
    Box3 turned;    // the box mapped by the system
    int axes[3][3]; // rows: a1, a2, a3
};

TEST(Nest3Normalising, LongestSideAlongXShortestAlongZWithoutMirror)
{
    const NormalisingCase cases[] = {
        {"y x -z", box(0, 0, 0, 10.25, 30, 5.5), box(0, 0, 0, 30, 10.25, 5.5), {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {"already normal", box(0, 0, 0, 3, 2, 1), box(0, 0, 0, 3, 2, 1), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"equal sizes keep x y z", box(-5, -5, -5, 5, 5, 5), box(0, 0, 0, 10, 10, 10),
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"z longest, moved box", box(10, 20, 30, 12, 21, 40), box(0, 0, 0, 10, 2, 1),
         {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CS system = normalisingSystem(c.box);
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t col = 0; col < 3; ++col) {
                EXPECT_EQ(system.unitaryMatrix(r, col), c.axes[r][col]) << r << "," << col;
            }
        }
        const Box3 turned = mappedBox(system, c.box);
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_DOUBLE_EQ(turned.lower[a], c.turned.lower[a]);
            EXPECT_DOUBLE_EQ(turned.upper[a], c.turned.upper[a]);
        }
    }
}

TEST(Nest3Normalising, PartBoxRoundedOutwardsAndIntegerBinTurnedToTheOrigin)
{
    const PackRecord record = packRecord({boxPart(10.25, 30, 5.5), 3, 1.0});
    EXPECT_EQ(record.box, ibox(0, 0, 0, 30, 11, 6));

    // A bin given upside down and off the origin: its corners truncated towards zero,
    // sorted per axis, turned like the parts.
    const PackingBin packing = packingBinOf({box(-10.7, 50.9, 4, 29.5, 0, 24.2), 1});
    EXPECT_EQ(packing.box, ibox(0, 0, 0, 50, 39, 20));
    // Back in the bin's frame the packing bin's corner is the integer bin's.
    const auto corner = vngeo::mapToParent(packing.inverseBinSystem, vngeo::Point<double, 3>(0.0, 0.0, 0.0));
    const auto far = vngeo::mapToParent(packing.inverseBinSystem, vngeo::Point<double, 3>(50.0, 39.0, 20.0));
    const Box3 back = vngeo::boxOf(corner, far);
    EXPECT_EQ(back, box(-10, 0, 4, 29, 50, 24));

    // Corners in the engine's range, an extent beyond it; the lowest corner turned.
    EXPECT_THROW((void)packingBinOf({box(-2e9, 0, 0, 2e9, 10, 10), 1}), VNexception);
    const PackingBin lowest = packingBinOf({box(0, -2147483648.0, 0, 10, -1, 10), 1});
    EXPECT_EQ(lowest.box, ibox(0, 0, 0, 2147483647, 10, 10));
    EXPECT_EQ(vngeo::mapToParent(lowest.inverseBinSystem, vngeo::Point<double, 3>(0.0, 0.0, 0.0)).y(), -2147483648.0);
}

TEST(Nest3Normalising, PartWithoutAssemblyOrGeometryIsRefused)
{
    EXPECT_THROW((void)packRecord({vngeo::d3::Assembly::create(), 1, 1.0}), VNexception);
    EXPECT_THROW((void)packRecord({nullptr, 1, 1.0}), VNexception);
    // Without copies the part is never looked at.
    EXPECT_NO_THROW((void)packRecord({vngeo::d3::Assembly::create(), 0, 1.0}));
}

// ---- engine weights and errors before the engine -----------------------------------------

TEST(Nest3Weights, MassesScaledToTheCapacity)
{
    EXPECT_EQ(static_cast<std::int32_t>(engineWeight(7.5, 30)), 268435455);
    EXPECT_EQ(engineWeight(30, 30), 1073741823.0);
    // A part exactly as heavy as the bin allows still packs.
    const PackOutcome outcome = prepareParts({{boxPart(10, 10, 10), 2, 30}}, bin(100, 100, 100, 30));
    EXPECT_EQ(packagesOf(outcome).size(), 2u);
}

struct RefusedCase
{
    const char *name;
    std::vector<std::int32_t> multiplicities;
    double mass;
    double maxWeight;
    PackError error;
};

TEST(Nest3Weights, RefusedBeforeTheEngineWithoutLargeAllocation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const RefusedCase cases[] = {
        {"no part", {}, 1, 10, PackError::itemCountOutOfRange},
        {"every multiplicity 0", {0, 0}, 1, 10, PackError::itemCountOutOfRange},
        {"16385 copies", {16000, 385}, 1e-3, 1e6, PackError::itemCountOutOfRange},
        {"multiplicity 2^31-1", {most}, 1, 10, PackError::itemCountOutOfRange},
        {"sum beyond 32 bits", {most, most, 3}, 1, 10, PackError::itemCountOutOfRange},
        {"part heavier than the bin", {1}, 10.5, 10, PackError::noPacking},
        {"layer twice the maximum", {4}, 25, 10, PackError::noPacking},
        {"mass far beyond int32", {1}, 1e300, 10, PackError::noPacking},
        {"mass not a number", {1}, nan, 10, PackError::noPacking},
        {"maxWeight 0", {1}, 1, 0, PackError::noPacking},
        {"maxWeight negative", {1}, 1, -5, PackError::noPacking},
        {"maxWeight not finite", {1}, 1, inf, PackError::noPacking},
        {"maxWeight not a number", {1}, 1, nan, PackError::noPacking},
    };
    const auto part = boxPart(1, 1, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PackPart> parts;
        for (const std::int32_t m : c.multiplicities) {
            parts.push_back({part, m, c.mass});
        }
        PackOutcome outcome;
        const std::size_t largest =
            zorvtest::largestAllocationDuring([&] { outcome = prepareParts(parts, bin(100, 100, 100, c.maxWeight)); });
        EXPECT_EQ(errorOf(outcome), c.error);
        EXPECT_LT(largest, 1u << 20);
    }
}

TEST(Nest3Weights, ExactMassesCheckedAfterTheEnginePackedTruncatedWeights)
{
    // Each engine weight is truncated to 357913941, three fill the capacity exactly,
    // but the three masses weigh a little more than the bin allows.
    const PackOutcome outcome = prepareParts({{boxPart(10, 10, 10), 3, 1.0000000001}}, bin(100, 100, 100, 3));
    EXPECT_EQ(errorOf(outcome), PackError::weightExceeded);
}

TEST(Nest3Weights, PartLargerThanTheBinEndsWithTheEnginesMessage)
{
    try {
        (void)prepareParts({{boxPart(120, 10, 10), 1, 1}}, bin(100, 100, 100, 10));
        FAIL() << "no exception";
    } catch (const VNexception &e) {
        EXPECT_EQ(e.what(), "Width of bin too small.");
    }
}

// ---- chunks --------------------------------------------------------------------------------

struct ChunkCase
{
    std::size_t items;
    std::vector<std::size_t> sizes;
    std::vector<std::int32_t> counts;
};

TEST(Nest3Chunks, NearlyEqualChunksAndRepeatsCountedOnce)
{
    const ChunkCase cases[] = {
        {1, {1}, {1}},
        {1024, {1024}, {1}},
        {1025, {513, 512}, {1, 1}},
        {2048, {1024}, {2}},
        {3000, {1000}, {3}},
        {16384, {1024}, {16}},
        {16385, {}, {}},
        {0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        const std::vector<PackItem> items(c.items, PackItem{ibox(0, 0, 0, 3, 2, 1), 7});
        const std::vector<std::int32_t> owners(c.items, 0);
        const auto chunks = splitIntoChunks(items, owners);
        ASSERT_EQ(chunks.size(), c.sizes.size());
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].items.size(), c.sizes[i]);
            EXPECT_EQ(chunks[i].owners.size(), c.sizes[i]);
            EXPECT_EQ(chunks[i].count, c.counts[i]);
        }
    }
}

TEST(Nest3Chunks, EqualityByBoxesAndWeightsNotOwners)
{
    std::vector<PackItem> items;
    std::vector<std::int32_t> owners;
    for (int i = 0; i < 2048; ++i) {
        // Both halves hold the same boxes; their owners differ.
        items.push_back({ibox(0, 0, 0, 1 + i % 1024, 1, 1), 1});
        owners.push_back(i < 1024 ? 0 : 1);
    }
    EXPECT_EQ(splitIntoChunks(items, owners).size(), 1u);
    items.back().weight = 2;
    EXPECT_EQ(splitIntoChunks(items, owners).size(), 2u);
    items.back().weight = 1;
    items.back().box.upper.z() = 2;
    EXPECT_EQ(splitIntoChunks(items, owners).size(), 2u);
    // Two empty boxes of different corners count as equal.
    items.back().box = ibox(5, 5, 5, 1, 1, 1);
    items[1023].box = ibox(9, 9, 9, 0, 0, 0);
    EXPECT_EQ(splitIntoChunks(items, owners).size(), 1u);
}

TEST(Nest3Chunks, RepeatedChunksShareTheirPackages)
{
    // One cube fills a bin: 2048 copies give two equal chunks of 1024 and 2048 packages,
    // the second half the first one's assemblies again.
    const auto packages = packagesOf(prepareParts({{boxPart(10, 10, 10), 2048, 1}}, bin(10, 10, 10, 1)));
    ASSERT_EQ(packages.size(), 2048u);
    for (std::size_t i = 0; i < 1024; ++i) {
        EXPECT_EQ(packages[i].assembly, packages[i + 1024].assembly);
    }
    EXPECT_NE(packages[0].assembly, packages[1].assembly);

    // 1025 copies: chunks of 513 and 512 packed apart, no package shared.
    const auto apart = packagesOf(prepareParts({{boxPart(10, 10, 10), 1025, 1}}, bin(10, 10, 10, 1)));
    ASSERT_EQ(apart.size(), 1025u);
    EXPECT_NE(apart[0].assembly, apart[513].assembly);
}

TEST(Nest3Chunks, TheMostItemsArePacked)
{
    const auto packages = packagesOf(prepareParts({{boxPart(10, 10, 10), 16000, 1}, {boxPart(10, 10, 10), 384, 1}},
                                                  bin(100, 100, 100, 1000)));
    EXPECT_EQ(bodyCount(packages), 16384u);
    for (const auto &package : packages) {
        EXPECT_LE(package.weight, 1000);
    }
}

// ---- packages --------------------------------------------------------------------------------

TEST(Nest3Packages, PartsLieTurnedInsideTheBinsFrame)
{
    // A bin off the origin with its long side along z; the part is turned and placed
    // into it, its mesh box inside the bin.
    const InputBin offset{box(100, 200, 300, 120, 230, 400), 10};
    const auto parts = std::vector<PackPart>{{boxPart(90, 25, 18, at(-7, 3, 2)), 1, 1}};
    const auto packages = packagesOf(prepareParts(parts, offset));
    ASSERT_EQ(packages.size(), 1u);
    const auto boxes = bodyBoxes(packages[0]);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(inside(boxes[0], offset.box, 1e-9));
    EXPECT_NEAR(boxes[0].upper.z() - boxes[0].lower.z(), 90, 1e-9);
    EXPECT_NEAR(boxes[0].upper.y() - boxes[0].lower.y(), 25, 1e-9);
    // The source assembly keeps its placement.
    EXPECT_EQ(parts[0].assembly->coordinateSystem(), at(-7, 3, 2));
}

TEST(Nest3Packages, LayerGoesIntoThePackageAsItsParts)
{
    auto layer = vngeo::d3::Assembly::create();
    layer->addSubAssembly(boxPart(30, 20, 5, at(0, 0, 0), "a"));
    layer->addSubAssembly(boxPart(30, 20, 5, at(40, 0, 0), "b"));
    const PackPart unpacked{layer, 1, 2, std::nullopt, std::nullopt, 1};
    const auto packages = packagesOf(prepareParts({unpacked}, bin(100, 100, 100, 10)));
    ASSERT_EQ(packages.size(), 1u);
    const auto children = packages[0].assembly->subAssemblies();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->name(), "a");
    EXPECT_EQ(children[1]->name(), "b");
    EXPECT_TRUE(children[0]->brep() && children[1]->brep());
    // The two keep their distance of 10 beside each other.
    const Box3 a = vngeo::d3::worldMeshBoundingBox(*children[0]);
    const Box3 b = vngeo::d3::worldMeshBoundingBox(*children[1]);
    EXPECT_NEAR(b.lower.x() - a.upper.x(), 10, 1e-9);
    EXPECT_NEAR(b.lower.y(), a.lower.y(), 1e-9);
    EXPECT_TRUE(inside(a, bin(100, 100, 100, 10).box, 1e-9) && inside(b, bin(100, 100, 100, 10).box, 1e-9));
    EXPECT_EQ(packages[0].weight, 2);
}

TEST(Nest3Packages, FlattenOpensTheGivenLevels)
{
    auto root = vngeo::d3::Assembly::create();
    auto group = vngeo::d3::Assembly::create();
    group->addSubAssembly(boxPart(1, 1, 1, {}, "a"));
    group->addSubAssembly(boxPart(1, 1, 1, {}, "b"));
    root->addSubAssembly(std::move(group));
    root->addSubAssembly(boxPart(1, 1, 1, {}, "c"));
    const auto names = [](const auto &list) {
        std::string s;
        for (const auto &a : list) {
            s += a->name().empty() ? "_" : a->name();
        }
        return s;
    };
    EXPECT_EQ(names(flattenAssembly(root, 0)), "_");
    EXPECT_EQ(names(flattenAssembly(root, 1)), "_c");
    EXPECT_EQ(names(flattenAssembly(root, 2)), "ab");
}

// ---- merging -------------------------------------------------------------------------------

ResultBox package(const Box3 &content, double weight)
{
    auto assembly = vngeo::d3::Assembly::create();
    const auto size = content.upper - content.lower;
    const CS corner = at(content.lower.x(), content.lower.y(), content.lower.z());
    assembly->addSubAssembly(boxPart(size.x(), size.y(), size.z(), corner));
    return {assembly, weight};
}

struct MergeCase
{
    const char *name;
    Box3 p;
    double weightP;
    Box3 b;
    double weightB;
    std::size_t packages;
    Box3 movedB; // where B's content lies after a merge
};

TEST(Nest3Merge, ContentBesideTheOtherWithinBinAndWeight)
{
    const MergeCase cases[] = {
        {"along y by 40", box(0, 0, 0, 60, 40, 30), 10, box(0, 0, 0, 30, 50, 20), 5, 1, box(0, 40, 0, 30, 90, 20)},
        {"too heavy together", box(0, 0, 0, 60, 40, 30), 16, box(0, 0, 0, 30, 50, 20), 5, 2, {}},
        // B's content does not start at the bin's side: it moves to P's upper side, not by
        // P's size (which would take it to y 70..120, out of the bin).
        {"B off the corner", box(0, 0, 0, 60, 40, 30), 10, box(0, 30, 0, 30, 80, 20), 5, 1, box(0, 40, 0, 30, 90, 20)},
        // P's content ends at y 90: B beside it along y would leave the bin; x serves.
        {"P off the corner", box(0, 50, 0, 60, 90, 30), 10, box(0, 0, 0, 30, 50, 20), 5, 1, box(60, 0, 0, 90, 50, 20)},
        {"no axis fits", box(0, 0, 0, 80, 80, 80), 1, box(0, 0, 0, 30, 30, 30), 1, 2, {}},
    };
    const InputBin bin{box(0, 0, 0, 100, 100, 100), 20};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ResultBox p = package(c.p, c.weightP);
        const ResultBox b = package(c.b, c.weightB);
        const auto merged = mergeBoxes(bin, {p, b});
        ASSERT_EQ(merged.size(), c.packages);
        // The inputs stay as they were.
        EXPECT_EQ(p.assembly->subAssemblyCount(), 1u);
        EXPECT_EQ(vngeo::d3::worldMeshBoundingBox(*b.assembly),
                  vngeo::d3::worldMeshBoundingBox(*package(c.b, 0).assembly));
        if (c.packages == 2) {
            continue;
        }
        EXPECT_EQ(merged[0].weight, c.weightP + c.weightB);
        const auto boxes = bodyBoxes(merged[0]);
        ASSERT_EQ(boxes.size(), 2u);
        // The kit's boxes carry a small margin that the move takes along.
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(boxes[1].lower[a], c.movedB.lower[a], 1e-2) << a;
            EXPECT_NEAR(boxes[1].upper[a], c.movedB.upper[a], 1e-2) << a;
        }
        for (const Box3 &body : boxes) {
            EXPECT_TRUE(inside(body, bin.box, 1e-2));
        }
    }
}

} // namespace
