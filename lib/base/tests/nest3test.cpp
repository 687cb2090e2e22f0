// The packing request: prism parts seen by their cameras, layers of placed footprints,
// the parts that layers leave over and the choice between the layered and the plain
// packing.

#include "zorvbase/cam/nest3.hpp"
#include "cam/nest3floor.hpp"

#include "nest3fixtures.hpp"

#include "vngeo3d/d3/d3tod2.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace {

using namespace zorv::cam::nest3;
using namespace nest3test;

// Looks down along -z from above the origin.
const vngeo::d3::Camera3 fromAbove{{0.0, 0.0, 100.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};

// Gives the part both a camera and a shadow, the pair that prismParts asks for. The shadow is
// computed with the same camera that the part stores, so footprint and viewing direction agree.
// The assembly itself is passed on as a shared pointer, so parts made from one body refer to the
// same object.
PackPart prism(std::shared_ptr<vngeo::d3::Assembly> assembly, std::int32_t multiplicity, double mass)
{
    PackPart part{assembly, multiplicity, mass};
    part.camera = fromAbove;
    part.shadow = vngeo::d3::shadow(assembly, fromAbove);
    return part;
}

// The source hangs under a root that is shifted by 100. The expected frame is still (1, 2, 3), so
// the copy keeps its own local frame and the root's shift is not folded in.
TEST(Nest3Prisms, CallersPartIsACopyWithoutParent)
{
    auto root = vngeo::d3::Assembly::create();
    root->setCoordinateSystem(at(100, 0, 0));
    root->addSubAssembly(boxPart(3, 2, 1, at(1, 2, 3)));
    const auto &source = *root->childList().front();
    const PackPart part = packPartOf(source, 4, 2.5, std::nullopt, fromAbove);
    ASSERT_TRUE(part.assembly);
    // The copy is another assembly object but holds the same brep pointer: the structure is copied
    // while the shape is shared.
    EXPECT_NE(part.assembly.get(), &source);
    EXPECT_FALSE(part.assembly->parent());
    EXPECT_EQ(part.assembly->coordinateSystem(), at(1, 2, 3));
    EXPECT_EQ(part.assembly->brep(), source.brep());
    EXPECT_EQ(part.multiplicity, 4);
    EXPECT_EQ(part.mass, 2.5);
    EXPECT_EQ(part.camera, fromAbove);
    EXPECT_FALSE(part.shadow);
    EXPECT_EQ(part.unpackDepth, 0);
}

TEST(Nest3Prisms, OnlyPartsWithShadowAndCamera)
{
    const auto body = boxPart(30, 20, 10, at(5, 5, 40));
    PackPart shadowOnly{body, 2, 1};
    shadowOnly.shadow = vngeo::d2::createRectangle(0, 0, 30, 20);
    PackPart cameraOnly{body, 2, 1};
    cameraOnly.camera = fromAbove;
    const auto prisms = prismParts({shadowOnly, cameraOnly, prism(body, 7, 2.5)});
    ASSERT_EQ(prisms.size(), 1u);
    // The index refers to the list handed in, not to the filtered one. The two parts passed over
    // still count, so the single prism found has index 2.
    EXPECT_EQ(prisms[0].partIndex, 2);
    EXPECT_EQ(prisms[0].multiplicity, 7);
    EXPECT_EQ(prisms[0].mass, 2.5);
    EXPECT_NEAR(prisms[0].depth, 10, 1e-9);
    // In its system the camera looks along z: the part lies 50 to 60 below the eye.
    auto copy = vngeo::d3::Assembly::deepCopy(*body, nullptr);
    // The prism's frame is set on a deep copy because the body is shared with the parts above; the
    // last check of this test relies on the body's own frame being unchanged.
    copy->setCoordinateSystem(prisms[0].coordinateSystem);
    const Box3 seen = vngeo::d3::worldMeshBoundingBox(*copy);
    // The body reaches from z = 40 to 50 and the eye is at z = 100, so its underside lies at 40 -
    // 100 = -60. The x value stays at 5 because the camera stands above the origin with y as its
    // up direction.
    EXPECT_NEAR(seen.lower.z(), -60, 1e-9);
    EXPECT_NEAR(seen.lower.x(), 5, 1e-9);
    EXPECT_EQ(body->coordinateSystem(), at(5, 5, 40));
}

struct LayerCase
{
    const char *name;
    vngeo::CoordinateSystem<double, 2> placement;
    Box3 expected; // the copy's mesh box in the layer
    double zAxis;  // the copy's z axis along the layer's z
};

// The pair (a, b) is the first matrix column, the image of the x axis, and (c, d) is the image of
// the y axis. A point (x, y) goes to (tx + a x + c y, ty + b x + d y): the quarter turn below with
// tx = 20 sends (30, 20) to (0, 30).
vngeo::CoordinateSystem<double, 2> placement2d(double tx, double ty, double a, double b, double c, double d)
{
    vngeo::CoordinateSystem<double, 2> p;
    p.origin = vngeo::Vector<double, 2>(tx, ty);
    p.unitaryMatrix(0, 0) = a;
    p.unitaryMatrix(1, 0) = b;
    p.unitaryMatrix(0, 1) = c;
    p.unitaryMatrix(1, 1) = d;
    return p;
}

TEST(Nest3Layers, PlacedFootprintsRestOnTheFloor)
{
    const LayerCase cases[] = {
        {"moved", placement2d(10, 20, 1, 0, 0, 1), box(10, 20, 0, 40, 40, 10), 1},
        {"quarter turn", placement2d(20, 0, 0, 1, -1, 0), box(0, 0, 0, 20, 30, 10), 1},
        // A mirroring placement turns the part upside down; it still rests on 0.
        {"mirrored", placement2d(50, 0, -1, 0, 0, 1), box(20, 0, 0, 50, 20, 10), -1},
    };
    // The first part is no prism, so prism 0 is part 1, and the placements below number the prisms
    // while the layer's items must number the parts. The prism starts at z = 3, which shows that a
    // layer puts it on 0 whatever its own height was.
    const std::vector<PackPart> parts{{boxPart(1, 1, 1), 1, 1}, prism(boxPart(30, 20, 10, at(0, 0, 3)), 4, 1.5)};
    const auto prisms = prismParts(parts);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Layer layer = buildLayer({{{0, c.placement}, {0, placement2d(60, 60, 1, 0, 0, 1)}}, 3}, prisms, parts);
        EXPECT_EQ(layer.count, 3);
        // The mass is that of a single layer: two footprints of 1.5 each give 3. The count of 3
        // layers does not enter into it.
        EXPECT_EQ(layer.mass, 3);
        ASSERT_EQ(layer.items.size(), 2u);
        EXPECT_EQ(layer.items[0].partIndex, 1);
        const auto children = layer.assembly->subAssemblies();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0]->coordinateSystem(), layer.items[0].coordinateSystem);
        const Box3 placed = vngeo::d3::worldMeshBoundingBox(*children[0]);
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(placed.lower[a], c.expected.lower[a], 1e-9) << a;
            EXPECT_NEAR(placed.upper[a], c.expected.upper[a], 1e-9) << a;
        }
        // The mirroring placement has determinant -1 in the plane. With the z axis turned to -1 as
        // well, the 3-D frame has determinant 1 again and remains a pure rotation.
        EXPECT_DOUBLE_EQ(children[0]->coordinateSystem().unitaryMatrix(2, 2), c.zAxis);
    }
}

TEST(Nest3Layers, LayersStandForTheCopiesTheyHold)
{
    const auto body = boxPart(1, 1, 1);
    const std::vector<PackPart> parts{{body, 10, 1}, {body, 5, 2}, {body, 3, 3}};
    // This layer holds part 0 three times and is needed twice, so it takes 6 of the 10 copies and
    // leaves 4. The next one takes 3 times 1 copy of part 2 and leaves none.
    Layer three{body, {{0, {}}, {0, {}}, {0, {}}}, 2, 3};
    Layer allOfPart2{body, {{2, {}}}, 3, 3};
    const auto layered = layeredParts(parts, {three, allOfPart2});
    struct Expected
    {
        std::int32_t multiplicity;
        double mass;
        std::int32_t unpackDepth;
    };
    // Layers come first, then the leftovers in the order of the parts. Part 2 is used up and gets
    // no entry at all, rather than one with multiplicity 0. An unpack depth of 1 marks the entries
    // that stand for a layer.
    const std::vector<Expected> expected{{2, 3, 1}, {3, 3, 1}, {4, 1, 0}, {5, 2, 0}};
    ASSERT_EQ(layered.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layered[i].multiplicity, expected[i].multiplicity);
        EXPECT_EQ(layered[i].mass, expected[i].mass);
        EXPECT_EQ(layered[i].unpackDepth, expected[i].unpackDepth);
        EXPECT_FALSE(layered[i].shadow);
    }
}

// Makes a successful outcome of n packages whose weight is misused as a tag, so that a test can
// tell afterwards which of two outcomes was chosen. The vector converts to the outcome type on
// return.
PackOutcome packages(std::size_t n, double tag)
{
    return std::vector<ResultBox>(n, ResultBox{nullptr, tag});
}

TEST(Nest3Choice, FewerPackagesWinTiesKeepTheLayers)
{
    struct ChoiceCase
    {
        const char *name;
        PackOutcome layered;
        PackOutcome plain;
        std::size_t count;
        // The count alone cannot tell the two outcomes apart in a tie, where both have 3 packages;
        // the tag can.
        double tag; // 1 layered, 2 plain
    };
    const ChoiceCase cases[] = {
        {"tie", packages(3, 1), packages(3, 2), 3, 1},
        {"plain fewer", packages(3, 1), packages(2, 2), 2, 2},
        {"layered fewer", packages(2, 1), packages(3, 2), 2, 1},
        {"layered failed", PackError::noPacking, packages(4, 2), 4, 2},
        {"plain failed", packages(4, 1), PackError::weightExceeded, 4, 1},
        {"both failed", PackError::noPacking, PackError::itemCountOutOfRange, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = choosePacking(c.layered, c.plain);
        ASSERT_EQ(chosen.size(), c.count);
        // When both packings fail the choice is an empty list and not an error, so there is no
        // first package to look at.
        if (!chosen.empty()) {
            EXPECT_EQ(chosen[0].weight, c.tag);
        }
    }
}

TEST(Nest3Request, WithoutLayersOnePlainPacking)
{
    const auto body = boxPart(40, 30, 20);
    const InputBin bin{box(0, 0, 0, 100, 100, 100), 50};
    PackPart shadowOnly{body, 6, 4};
    shadowOnly.shadow = vngeo::d2::createRectangle(0, 0, 40, 30);
    const struct
    {
        const char *name;
        std::vector<PackPart> parts;
        InputBin bin;
    } cases[] = {
        {"no prism part", {shadowOnly, {boxPart(10, 10, 10), 3, 1}}, bin},
        // Every prism is higher than the bin's extents: no floor, no layers.
        {"bin too flat", {prism(boxPart(10, 10, 60), 6, 4)}, {box(0, 0, 0, 60, 50, 40), 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(buildLayers(c.parts, c.bin, 0).empty());
        const auto result = nest(c.parts, c.bin, 0);
        // The expected result comes from the plain route itself, preparation followed by
        // conversion to packages. Only the numbers of packages and bodies are compared, not where
        // the bodies lie.
        const auto plain = toResultBoxes(prepareParts(c.parts, c.bin));
        EXPECT_EQ(result.size(), plain.size());
        EXPECT_EQ(bodyCount(result), bodyCount(plain));
    }
}

TEST(Nest3Request, PrismsPackedInLayers)
{
    // Flat plates: 16 of them stand side by side on the floor of each layer.
    const std::vector<PackPart> parts{prism(boxPart(25, 25, 5), 40, 0.5), {boxPart(20, 10, 10), 3, 1}};
    const InputBin bin{box(0, 0, 0, 100, 100, 50), 100};
    const auto layers = buildLayers(parts, bin, 0);
    ASSERT_FALSE(layers.empty());
    std::int64_t inLayers = 0;
    for (const Layer &layer : layers) {
        // A layer entry stands for count equal layers, so its copies are count times items. The
        // sum of 40 means that no plate was left over. The count is widened first so that the
        // product is formed in 64 bits.
        inLayers += std::int64_t{layer.count} * static_cast<std::int64_t>(layer.items.size());
    }
    EXPECT_EQ(inLayers, 40);
    const auto result = nest(parts, bin, 0);
    ASSERT_FALSE(result.empty());
    // 40 plates and 3 plain boxes: the layers are taken apart again in the result, so single
    // bodies are counted and not layers.
    EXPECT_EQ(bodyCount(result), 43u);
    double weight = 0;
    for (const auto &package : result) {
        weight += package.weight;
    }
    // 40 times 0.5 plus 3 times 1 gives 23, so the mass of a plate is counted once although it
    // passes through a layer.
    EXPECT_DOUBLE_EQ(weight, 23);
}

TEST(Nest3Request, ErrorsGiveNoPackages)
{
    const InputBin bin{box(0, 0, 0, 100, 100, 100), 10};
    EXPECT_TRUE(nest({}, bin, 0).empty());
    // One copy weighs 11 against the bin's 10, which ends in an empty result. The next line has a
    // part of length 101 for a bin of 100, and that throws instead, so callers have to be ready
    // for both.
    EXPECT_TRUE(nest({{boxPart(10, 10, 10), 2, 11}}, bin, 0).empty());
    EXPECT_THROW((void)nest({{boxPart(10, 10, 101), 1, 1}}, bin, 0), VNexception);
    PackPart noAssembly{nullptr, 1, 1};
    EXPECT_THROW((void)nest({noAssembly}, bin, 0), VNexception);
    // With camera and shadow set, the part without an assembly meets the conditions for a prism.
    // The missing assembly must therefore throw on this route too, as it does for a plain part
    // above.
    noAssembly.camera = fromAbove;
    noAssembly.shadow = vngeo::d2::createRectangle(0, 0, 1, 1);
    EXPECT_THROW((void)nest({noAssembly}, bin, 0), VNexception);
}

TEST(Nest3Request, ConcurrentRequestsOnSharedPartsLeaveThemAsTheyWere)
{
    // The plain part's mesh is first made by the concurrent requests.
    const std::vector<PackPart> parts{prism(boxPart(25, 25, 5, at(1, 2, 3)), 12, 0.5),
                                      {boxPart(20, 10, 10, at(-4, 0, 0)), 5, 1}};
    const InputBin bin{box(0, 0, 0, 100, 100, 50), 100};
    // Declared after the parts and the bin, which the tasks use by reference. The futures are
    // destroyed first, and a future from std::async waits for its task, so no task outlives its
    // input.
    std::vector<std::future<std::vector<ResultBox>>> runs;
    for (int i = 0; i < 3; ++i) {
        // The async policy demands a thread for each request. With the default policy the calls
        // could be deferred to get() and run one after another.
        runs.push_back(std::async(std::launch::async, [&] { return nest(parts, bin, 0); }));
    }
    for (auto &run : runs) {
        EXPECT_EQ(bodyCount(run.get()), 17u);
    }
    EXPECT_EQ(parts[0].assembly->coordinateSystem(), at(1, 2, 3));
    EXPECT_EQ(parts[1].assembly->coordinateSystem(), at(-4, 0, 0));
    // The requests must not hang their copies under the caller's assembly, so it still has no
    // children.
    EXPECT_EQ(parts[0].assembly->subAssemblyCount(), 0u);
}

} // namespace
