// The packaging work step: creation on each type, the refusals of the fill, the layout of
// the packages side by side, the prism body of sheet-metal sources, packings checked from
// outside (boxes, a bent strip, a tube, the OpenAMR cover assembly's parts) and fills
// running at the same time over shared sources.

#include "cam/dispatch.hpp"
#include "cam/packaging.hpp"

#include "nest3oracle.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vncad/part.hpp"
#include "vncad/partdetection.hpp"
#include "vngeo3d/d3/axesframe.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "sheetfixtures.hpp"
#include "tubefixtures.hpp"

#include "testsupport.hpp"
#include "vnstd/vnexception.hpp"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nest3test;
using zorv::cam::PackagingInput;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepDataContent;
using zorv::cam::WorkStepReply;
using zorv::cam::WorkStepSource;
using zorv::cam::WorkStepType;
using V3 = vngeo::Vector<double, 3>;
using Packaging = WorkStepDataContent<WorkStepType::packaging>;

// Indicator numbers handed to singleIndicator for the packaging type; the refusal rows compare a
// reply's indicators with the result.
constexpr std::int32_t undefinedError = 0;
constexpr std::int32_t overweightParts = 2;

// The reference points into the reply, which has to outlive it. std::get throws when the step
// holds the data of another type, so CreationOnEachType reads it only after the refused types have
// been skipped.
const Packaging &packagingData(const WorkStepReply &reply)
{
    return std::get<Packaging>(reply.workStep.data);
}

// A packaging vertex as made from a userDefined one.
WorkStep packagingStep()
{
    WorkStep userDefined;
    userDefined.type = WorkStepType::userDefined;
    userDefined.data = zorv::cam::initialWorkStepData(WorkStepType::userDefined);
    return zorv::cam::createWorkStep<WorkStepType::packaging>(userDefined, std::nullopt).workStep;
}

WorkStepSource boxSource(const std::string &name, double dx, double dy, double dz)
{
    // The part stays null, so such a source has no prism body and is packed as a box.
    WorkStepSource source;
    source.workStep.type = WorkStepType::userDefined;
    source.workStep.assembly = boxPart(dx, dy, dz, {}, name);
    return source;
}

// The solid as a source whose root `name` holds it below one level, placed by
// `placement`; the part is the leading reading of the solid.
WorkStepSource solidSource(const std::string &name, const brepkit::Solid &solid, const CS &placement = {},
                           const CS &rootPlacement = {})
{
    const auto brep = sheettest::brepOf(solid);
    auto body = vngeo::d3::Assembly::create();
    body->setBrep(brep);
    body->setCoordinateSystem(placement);
    auto root = vngeo::d3::Assembly::create();
    root->setName(name);
    root->setCoordinateSystem(rootPlacement);
    root->addSubAssembly(std::move(body));
    WorkStepSource source;
    source.workStep.type = WorkStepType::userDefined;
    source.workStep.assembly = root;
    // Detection reads the very B-rep object set on the body, not a copy: findAssemblyOfBrep
    // matches by identity, and prismBodyOf gives nothing for a sheet whose B-rep the tree does not
    // hold. Without a reading the part stays null.
    auto parts = vncad::detectParts(*brep, true);
    if (!parts.empty()) {
        source.workStep.part = std::make_shared<const vncad::Part>(std::move(parts.front()));
    }
    return source;
}

// A U profile, extruded along z by 50.
brepkit::Solid uStrip()
{
    return sheettest::bentStrip({40, 30, 40}, {+1, +1}, 2, 3, 50);
}

PackagingInput packagingInput(const Box3 &package, double maxWeight, std::vector<double> masses,
                              std::vector<std::int32_t> multiplicities)
{
    PackagingInput input;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The casts drop fractions, and each corner has to fit 32 bits. The corners at -2e9 and
        // 2e9 used in the refusal test still do, although the extent of 4e9 between them does not.
        input.package.lower[axis] = static_cast<std::int32_t>(package.lower[axis]);
        input.package.upper[axis] = static_cast<std::int32_t>(package.upper[axis]);
    }
    input.maxWeight = maxWeight;
    input.masses = std::move(masses);
    input.multiplicities = std::move(multiplicities);
    return input;
}

// The packages of a layout back in the bin's frame (the packing returns them unmoved),
// with the step's weights.
std::vector<zorv::cam::nest3::ResultBox> packagesOfLayout(const WorkStepReply &reply)
{
    std::vector<zorv::cam::nest3::ResultBox> packages;
    const auto placed = reply.workStep.assembly->subAssemblies();
    for (std::size_t p = 0; p < placed.size(); ++p) {
        // Works on a copy so that resetting the frame leaves the reply's layout as it was: a
        // package standing at x = 200 in the reply comes back here at the origin. Package p
        // belongs to weight p, and at() throws if there are fewer weights than packages.
        auto package = vngeo::d3::Assembly::deepCopy(*placed[p], nullptr);
        package->setCoordinateSystem(CS{});
        packages.push_back({package, packagingData(reply).containerWeights.at(p)});
    }
    return packages;
}

// The case of the fill's sources as the checker reads it.
Case caseOfSources(const std::string &name, const std::vector<WorkStepSource> &sources, const PackagingInput &input)
{
    Case c{name, {}, {}, 0};
    // Sources, masses and multiplicities are parallel lists, so the input needs an entry in both
    // of the others for each source. The box and limit are taken from the input as well, so the
    // checker measures against the same whole-number package the fill was given.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        c.parts.push_back({sources[i].workStep.assembly, input.multiplicities[i], input.masses[i]});
    }
    c.bin.maxWeight = input.maxWeight;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        c.bin.box.lower[axis] = input.package.lower[axis];
        c.bin.box.upper[axis] = input.package.upper[axis];
    }
    return c;
}

// A step that packed: as many weights as packages, one placed package each, summing to
// every copy's mass, none above the limit.
void expectPackedEverything(const WorkStepReply &reply, const PackagingInput &input)
{
    // A failed ASSERT leaves only this helper; the calling test runs on, so callers that index
    // into the reply need their own size check.
    ASSERT_EQ(reply.status, 1);
    EXPECT_TRUE(reply.indicators.empty());
    const Packaging &data = packagingData(reply);
    ASSERT_GT(data.containerCount, 0);
    EXPECT_EQ(data.containerWeights.size(), static_cast<std::size_t>(data.containerCount));
    EXPECT_EQ(reply.workStep.assembly->subAssemblyCount(), static_cast<std::size_t>(data.containerCount));
    double expected = 0;
    for (std::size_t i = 0; i < input.masses.size(); ++i) {
        // For MixedSources this gives 1.5*6 + 2*5 + 0.9*1 + 0.7*3 = 22, which at a limit of 8
        // takes at least three packages. The weights are compared with the sum relative to its
        // size, since adding the copies in another order rounds differently.
        expected += input.masses[i] * input.multiplicities[i];
    }
    EXPECT_NEAR(std::accumulate(data.containerWeights.begin(), data.containerWeights.end(), 0.0), expected,
                1e-9 * expected);
    for (const double weight : data.containerWeights) {
        // The relative slack only absorbs rounding from summing the masses of a package that is
        // filled right up to its limit.
        EXPECT_LE(weight, input.maxWeight * (1 + 1e-12));
    }
}

// Boxes, a bent strip (packed in layers by its prism body), a tube.
struct MixedSources
{
    // The order counts: the masses and multiplicities of `input` follow it, and
    // MixedSourcesPassTheChecker takes index 2 to be the strip.
    std::vector<WorkStepSource> sources{boxSource("plate", 60, 40, 3), boxSource("cube", 25, 25, 25),
                                        solidSource("ustrip", uStrip()),
                                        solidSource("tube", tubetest::tube(10, 8, 100))};
    // One strip: strips side by side in a layer reach into each other's boxes, which the
    // checker, comparing boxes, would take for an overlap.
    PackagingInput input = packagingInput(box(0, 0, 0, 150, 120, 80), 8, {1.5, 2, 0.9, 0.7}, {6, 5, 1, 3});
};

TEST(PackagingStep, CreationOnEachType)
{
    for (std::size_t t = 0; t < zorv::cam::workStepTypeCount; ++t) {
        const auto type = static_cast<WorkStepType>(t);
        SCOPED_TRACE(std::string(vnenumNames(WorkStepType{})[t]));
        WorkStep step = boxSource("box", 1, 2, 3).workStep;
        step.type = type;
        // Gives the step an input assembly as well, so that the test can see both pointers carried
        // over into the new step.
        step.inputAssembly = step.assembly;
        step.data = zorv::cam::initialWorkStepData(type);
        const auto reply = zorv::cam::createWorkStep<WorkStepType::packaging>(step, zorv::cam::CreateWorkStepOptions{});
        EXPECT_TRUE(reply.indicators.empty());
        // Only these three types can be followed by a packaging step. For the others the refusal
        // shows in the status, the undefined type and the missing assembly, while the indicators
        // stay empty just as they do on success.
        if (type != WorkStepType::userDefined && type != WorkStepType::packaging && type != WorkStepType::transform) {
            EXPECT_EQ(reply.status, 0);
            EXPECT_EQ(reply.workStep.type, WorkStepType::undefined);
            EXPECT_EQ(reply.workStep.assembly, nullptr);
            continue;
        }
        EXPECT_EQ(reply.status, 1);
        EXPECT_EQ(reply.workStep.type, WorkStepType::packaging);
        // A count of -1 marks a step that has not been filled; a refused fill reports the same
        // value, which keeps it apart from a real number of packages.
        EXPECT_EQ(packagingData(reply).containerCount, -1);
        EXPECT_TRUE(packagingData(reply).containerWeights.empty());
        EXPECT_EQ(reply.workStep.assembly, step.assembly);
        EXPECT_EQ(reply.workStep.inputAssembly, step.inputAssembly);
    }
}

TEST(PackagingStep, FillRefusalsAndTheWeightLimit)
{
    const double limit = 10;
    struct Row
    {
        const char *name;
        std::size_t sources;
        std::vector<double> masses;
        std::vector<std::int32_t> multiplicities;
        double maxWeight;
        bool secondWithoutAssembly;
        std::optional<std::int32_t> indicator; // none: packed
    };
    // The limit is inclusive to the last bit: nextafter gives the smallest double above 10, and
    // that mass is refused while 10 itself is packed. With masses {1, 10} and copies {1, 2}, each
    // heavy cube fills a package alone and the light one needs a third. The too heavy mass comes
    // second, so a check of the first mass alone would not pass the row.
    const std::vector<Row> rows{
        {"no source", 0, {}, {}, limit, false, undefinedError},
        {"two sources, three masses", 2, {1, 1, 1}, {1, 1}, limit, false, undefinedError},
        {"two sources, one multiplicity", 2, {1, 1}, {1}, limit, false, undefinedError},
        {"a source without assembly", 2, {1, 1}, {1, 1}, limit, true, undefinedError},
        {"a mass equal to the limit", 2, {1, limit}, {1, 2}, limit, false, std::nullopt},
        {"a mass just above the limit after a fine one", 2, {1, std::nextafter(limit, 11.0)}, {1, 1}, limit, false,
         overweightParts},
        {"no copies to pack", 2, {1, 1}, {0, 0}, limit, false, undefinedError},
        {"a limit of zero packs nothing", 1, {0}, {1}, 0, false, undefinedError},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WorkStep step = packagingStep();
        // A separate assembly, so that the comparison after the fill shows the input assembly
        // passing through both a refusal and a success.
        step.inputAssembly = boxPart(1, 1, 1);
        std::vector<WorkStepSource> sources;
        for (std::size_t i = 0; i < row.sources; ++i) {
            sources.push_back(boxSource("s" + std::to_string(i), 20, 20, 20));
        }
        // Needs a row with at least two sources, as at(1) throws otherwise.
        if (row.secondWithoutAssembly) {
            sources.at(1).workStep.assembly.reset();
        }
        const PackagingInput input =
            packagingInput(box(0, 0, 0, 100, 100, 100), row.maxWeight, row.masses, row.multiplicities);
        const auto reply = zorv::cam::fillPackagingFromSources(step, sources, input);
        EXPECT_EQ(reply.workStep.type, WorkStepType::packaging);
        EXPECT_EQ(reply.workStep.inputAssembly, step.inputAssembly);
        ASSERT_NE(reply.workStep.assembly, nullptr);
        if (!row.indicator) {
            expectPackedEverything(reply, input);
            continue;
        }
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.indicators, zorv::cam::singleIndicator(WorkStepType::packaging, *row.indicator));
        // A refused fill returns an empty assembly in the identity frame rather than a null
        // pointer, along with the data of an unfilled step.
        EXPECT_TRUE(reply.workStep.assembly->isEmpty());
        EXPECT_EQ(reply.workStep.assembly->coordinateSystem(), CS{});
        EXPECT_EQ(packagingData(reply).containerCount, -1);
        EXPECT_TRUE(packagingData(reply).containerWeights.empty());
    }
    // A package beyond the packing's integers is broken input: the packing's error passes.
    EXPECT_THROW((void)zorv::cam::fillPackagingFromSources(
                     packagingStep(), {boxSource("s", 20, 20, 20)},
                     packagingInput(box(-2e9, 0, 0, 2e9, 100, 100), limit, {1}, {1})),
                 VNexception);
}

TEST(PackagingStep, PackagesSideBySideAtTwiceTheWidthSoFar)
{
    // One 100 mm cube per package (each weighs the limit): the packages start at 0, 2w,
    // 6w and 14w whether the package is as wide as its content or wider.
    struct Row
    {
        const char *name;
        Box3 package;
    };
    for (const Row &row : {Row{"package as wide as the cube", box(0, 0, 0, 100, 100, 100)},
                           Row{"package wider than the cube", box(0, 0, 0, 300, 100, 100)},
                           Row{"package given upper corner first", box(100, 100, 100, 0, 0, 0)}}) {
        SCOPED_TRACE(row.name);
        const std::vector<WorkStepSource> sources{boxSource("cube", 100, 100, 100)};
        const PackagingInput input = packagingInput(row.package, 1, {1}, {4});
        const auto reply = zorv::cam::fillPackagingFromSources(packagingStep(), sources, input);
        expectPackedEverything(reply, input);
        EXPECT_EQ(packagingData(reply).containerWeights, (std::vector<double>{1, 1, 1, 1}));
        const auto placed = reply.workStep.assembly->subAssemblies();
        ASSERT_EQ(placed.size(), 4u);
        // Each package starts at twice the width reached so far: the first ends at 100, so the
        // second starts at 200 and ends at 300, the third starts at 600 and ends at 700, and the
        // fourth starts at 1400. The width is that of the content, so the 300 wide package gives
        // the same offsets.
        const std::vector<double> offsets{0, 200, 600, 1400};
        for (std::size_t p = 0; p < placed.size(); ++p) {
            // The solids' boxes carry the kernel's margin, doubled with every package.
            const auto origin = placed[p]->coordinateSystem().origin;
            // The tolerance grows with the offset: it is 0 for the first package, which must
            // therefore stand exactly at the origin, and 0.014 for the one at 1400.
            EXPECT_NEAR(origin.x(), offsets[p], 1e-5 * offsets[p]) << p;
            EXPECT_EQ(origin.y(), 0) << p;
            EXPECT_EQ(origin.z(), 0) << p;
            EXPECT_EQ(placed[p]->parent(), reply.workStep.assembly);
            // Measures the geometry in world coordinates, which shows that the offset really moves
            // the cube and does not stretch it. Its position has only a lower bound, since a cube
            // need not touch the near wall of a wider package.
            const Box3 body = vngeo::d3::worldMeshBoundingBox(*placed[p]);
            EXPECT_NEAR(body.upper.x() - body.lower.x(), 100, 1e-6);
            EXPECT_GE(body.lower.x(), offsets[p] - 1e-6);
        }
    }
}

// Rotations as the images of the first two axes.
CS turned(const V3 &x, const V3 &y)
{
    return vngeo::d3::coordinateSystemFromAxes(V3{}, x, y);
}

TEST(PackagingPrismBody, CameraLooksAlongTheWorldDirection)
{
    const CS identity;
    // The third axis follows from the first two: (0, 0, -1) x (0, 1, 0) = (1, 0, 0), so the
    // strip's extrusion along z ends up along x.
    const CS zToX = turned({0, 0, -1}, {0, 1, 0}); // a quarter turn about y
    const CS xToY = turned({0, 1, 0}, {-1, 0, 0}); // a quarter turn about z
    struct Row
    {
        const char *name;
        CS body;
        CS root;
        V3 axis; // the world direction up to its sign
        V3 up;
    };
    // The body's placement acts first and the root's second. In the last row z goes to x through
    // the body and then x to y through the root; the reverse order would leave z on x, because
    // xToY keeps z where it is.
    const std::vector<Row> rows{
        {"extruded along z", identity, identity, {0, 0, 1}, {1, 0, 0}},
        {"body turned to x", zToX, identity, {1, 0, 0}, {0, 1, 0}},
        {"root turned to x", identity, zToX, {1, 0, 0}, {0, 1, 0}},
        {"body to x, root x to y", zToX, xToY, {0, 1, 0}, {1, 0, 0}},
    };
    const WorkStepSource reference = solidSource("ustrip", uStrip());
    ASSERT_NE(reference.workStep.part, nullptr);
    const auto brep = reference.workStep.part->brep();
    // The volume of a prism is its profile area times its length, and 50 is the extrusion length
    // in uStrip. The two have to change together.
    const double profileArea = brep->volume() / 50;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const WorkStepSource source = solidSource("ustrip", uStrip(), row.body, row.root);
        const auto prism = zorv::cam::prismBodyOf(*source.workStep.part, source.workStep.assembly);
        ASSERT_TRUE(prism);
        // The eye is checked below to be the origin, so the coordinates of the centre are also the
        // viewing direction.
        const V3 direction(prism->camera.center.x(), prism->camera.center.y(), prism->camera.center.z());
        // The absolute value accepts a view from either end of the extrusion. The area below is
        // taken without its sign for the same reason, as a profile seen from behind runs the other
        // way round.
        EXPECT_NEAR(std::abs(vngeo::dot(direction, row.axis)), 1, 1e-9);
        EXPECT_EQ(prism->camera.eye, (vngeo::Point<double, 3>(0.0, 0.0, 0.0)));
        EXPECT_EQ(prism->camera.up, row.up);
        // Seen along its extrusion the strip shows its profile.
        EXPECT_NEAR(std::abs(prism->shadow.signedArea()), profileArea, 0.02 * profileArea);
    }
    // Directions next to the yz plane.
    EXPECT_EQ(zorv::cam::prismBodyCamera(V3(1e-4, 1, 0)).up, V3(1, 0, 0));
    // The two directions lie on either side of the switch: with an x component of 1e-4 the up
    // vector is still the x axis, with one of -1.5e-4 it is the y axis. This agrees with the rows
    // above, where only the view along x has y as its up vector.
    EXPECT_EQ(zorv::cam::prismBodyCamera(V3(-1.5e-4, 1, 0)).up, V3(0, 1, 0));
}

TEST(PackagingPrismBody, SourcesWithoutPrismBody)
{
    const WorkStepSource strip = solidSource("ustrip", uStrip());
    const WorkStepSource tube = solidSource("tube", tubetest::tube(10, 8, 100));
    const WorkStepSource plate = solidSource("plate", sheettest::bentStrip({80}, {}, 2, 3, 50));
    // Makes sure both solids were recognised as what they are meant to be. Otherwise a missing
    // prism body could come from a failed detection and the rows below would prove nothing.
    ASSERT_TRUE(tube.workStep.part && tube.workStep.part->hasCircularTube());
    ASSERT_TRUE(plate.workStep.part && plate.workStep.part->hasSheet());
    // The same strip in a tree that holds another B-rep object of the same geometry.
    auto elsewhere = vngeo::d3::Assembly::create();
    elsewhere->setBrep(vngeo::d3::Brep::create(*strip.workStep.part->brep()));
    struct Row
    {
        const char *name;
        // Refers to a part owned by one of the sources above, which must stay alive while the rows
        // are used.
        const vncad::Part &part;
        std::shared_ptr<const vngeo::d3::Assembly> assembly;
    };
    for (const Row &row : {Row{"circular tube", *tube.workStep.part, tube.workStep.assembly},
                           Row{"flat plate without bends", *plate.workStep.part, plate.workStep.assembly},
                           Row{"sheet not held by the tree", *strip.workStep.part, elsewhere}}) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(zorv::cam::prismBodyOf(row.part, row.assembly));
    }
}

TEST(PackagingPrismBody, FindAssemblyOfBrepDepthFirstByIdentity)
{
    const auto brep = boxPart(1, 1, 1)->brep();
    // root -> a -> (a0, a1 holding it), b holding it: a1 is found before b.
    auto root = vngeo::d3::Assembly::create();
    auto a = vngeo::d3::Assembly::create();
    auto a0 = vngeo::d3::Assembly::create();
    // A copy with the same geometry, placed where a depth-first search looks before a1. A search
    // comparing shapes instead of objects would stop here and fail the test.
    a0->setBrep(vngeo::d3::Brep::create(*brep));
    auto a1 = vngeo::d3::Assembly::create();
    a1->setBrep(brep);
    // Taken before the move below, which leaves a1 empty.
    const vngeo::d3::Assembly *expected = a1.get();
    a->addSubAssembly(std::move(a0));
    a->addSubAssembly(std::move(a1));
    auto b = vngeo::d3::Assembly::create();
    b->setBrep(brep);
    root->addSubAssembly(std::move(a));
    root->addSubAssembly(std::move(b));
    EXPECT_EQ(zorv::cam::findAssemblyOfBrep(root, brep).get(), expected);
    EXPECT_EQ(zorv::cam::findAssemblyOfBrep(root, boxPart(1, 1, 1)->brep()), nullptr);
    // The root holds no B-rep, so a plain comparison of pointers would match null with null and
    // return the root; a null B-rep has to find nothing.
    EXPECT_EQ(zorv::cam::findAssemblyOfBrep(root, nullptr), nullptr);
    // The assembly the search starts from is itself a candidate, not just those below it.
    EXPECT_EQ(zorv::cam::findAssemblyOfBrep(root->childList().back(), brep), root->childList().back());
}

TEST(PackagingOracle, MixedSourcesPassTheChecker)
{
    const MixedSources mixed;
    // Without a prism body the strip would be packed as a box, and the test would pass without
    // covering the layers.
    ASSERT_TRUE(zorv::cam::prismBodyOf(*mixed.sources[2].workStep.part, mixed.sources[2].workStep.assembly));
    const auto reply = zorv::cam::fillPackagingFromSources(packagingStep(), mixed.sources, mixed.input);
    expectPackedEverything(reply, mixed.input);
    // The checker compares against the package box of the input, so the packages are first moved
    // back from their places in the row into the frame of that box.
    expectCheckerPasses(
        "[" + caseJson(caseOfSources("mixed sources", mixed.sources, mixed.input), packagesOfLayout(reply)) + "]", 1,
        "packagingmixed");
}

// Whether two bodies of one package have overlapping boxes.
bool boxesInterlock(const WorkStepReply &reply)
{
    for (const auto &package : packagesOfLayout(reply)) {
        const auto boxes = bodyBoxes(package);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // Taking j below i visits each pair once and never compares a body with itself.
            for (std::size_t j = 0; j < i; ++j) {
                bool overlap = true;
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    // On each axis the shared length is the smaller upper bound minus the larger
                    // lower one: [0, 10] and [8, 20] share 2, while [0, 10] and [10, 20] share 0
                    // and merely touch. The boxes overlap only if this exceeds 1e-6 on all three
                    // axes. That says nothing of the bodies themselves, which may reach into each
                    // other's boxes without meeting.
                    overlap = overlap && std::min(boxes[i].upper[axis], boxes[j].upper[axis]) -
                                                 std::max(boxes[i].lower[axis], boxes[j].lower[axis]) >
                                             1e-6;
                }
                if (overlap) {
                    return true;
                }
            }
        }
    }
    return false;
}

TEST(PackagingOracle, PrismBodiesReachTheLayerNesting)
{
    // Only the nesting of their profiles on the floor lets U strips reach into each
    // other: without a part (no prism body) they are packed as boxes.
    const PackagingInput input = packagingInput(box(0, 0, 0, 150, 120, 80), 8, {0.9}, {4});
    const std::vector<WorkStepSource> withPrism{solidSource("ustrip", uStrip())};
    std::vector<WorkStepSource> withoutPrism = withPrism;
    // Clears the pointer in the copied source only; withPrism keeps its part, and both fills read
    // the same assembly.
    withoutPrism.front().workStep.part.reset();
    const auto layered = zorv::cam::fillPackagingFromSources(packagingStep(), withPrism, input);
    const auto plain = zorv::cam::fillPackagingFromSources(packagingStep(), withoutPrism, input);
    expectPackedEverything(layered, input);
    expectPackedEverything(plain, input);
    EXPECT_TRUE(boxesInterlock(layered));
    EXPECT_FALSE(boxesInterlock(plain));
}

TEST(PackagingOracle, CoverAssemblyPartsThroughTheFill)
{
    const Case cover = coverParts();
    ASSERT_FALSE(cover.parts.empty());
    std::vector<WorkStepSource> sources;
    // The masses and multiplicities start empty and grow in the loop together with the sources,
    // which keeps the three lists the same length as the fill demands.
    PackagingInput input = packagingInput(cover.bin.box, cover.bin.maxWeight, {}, {});
    std::size_t prismBodies = 0;
    for (const auto &part : cover.parts) {
        WorkStepSource source;
        source.workStep.type = WorkStepType::userDefined;
        source.workStep.assembly = part.assembly;
        auto readings = vncad::detectParts(*part.assembly->brep(), true);
        // A part without a reading still goes into the fill, packed as a box.
        if (!readings.empty()) {
            source.workStep.part = std::make_shared<const vncad::Part>(std::move(readings.front()));
            prismBodies += zorv::cam::prismBodyOf(*source.workStep.part, part.assembly) ? 1 : 0;
        }
        sources.push_back(std::move(source));
        input.masses.push_back(part.mass);
        input.multiplicities.push_back(part.multiplicity);
    }
    // Only noted in the test report, with no expectation on how many parts have a prism body.
    RecordProperty("prismBodies", static_cast<int>(prismBodies));
    const auto reply = zorv::cam::fillPackagingFromSources(packagingStep(), sources, input);
    expectPackedEverything(reply, input);
    expectCheckerPasses("[" + caseJson(caseOfSources("cover assembly", sources, input), packagesOfLayout(reply)) + "]",
                        1, "packagingcover");
}

TEST(PackagingStep, ThroughTheDispatch)
{
    // The dispatch hands a packaging vertex its fill input; without one it is not filled.
    const MixedSources mixed;
    const WorkStep step = packagingStep();
    // The alternative is chosen by the number of the step type, so the alternatives of FillInput
    // have to stay in the order of WorkStepType.
    const zorv::cam::FillInput input(std::in_place_index<static_cast<std::size_t>(WorkStepType::packaging)>,
                                     zorv::cam::WorkStepFillInput<WorkStepType::packaging>{mixed.input});
    expectPackedEverything(zorv::cam::fillWorkStepFromSources(step, mixed.sources, input), mixed.input);
    const auto refused = zorv::cam::fillWorkStepFromSources(step, mixed.sources, zorv::cam::FillInput{});
    EXPECT_EQ(refused.status, 0);
}

TEST(PackagingStep, ConcurrentFillsOverSharedSources)
{
    // Eight fills on pool tasks, through the dispatch as the handler calls it, read the
    // same step and sources; the replies come back through promises, which a thread
    // checker sees synchronise.
    const MixedSources mixed;
    const WorkStep step = packagingStep();
    const zorv::cam::FillInput input(std::in_place_index<static_cast<std::size_t>(WorkStepType::packaging)>,
                                     zorv::cam::WorkStepFillInput<WorkStepType::packaging>{mixed.input});
    // Sized once and not changed afterwards: the tasks hold references to the elements, which a
    // reallocation would leave dangling.
    std::vector<std::promise<WorkStepReply>> promises(8);
    std::vector<std::future<WorkStepReply>> fills;
    for (auto &promise : promises) {
        // The future is taken before the task starts, so fetching it does not run alongside the
        // task setting the result.
        fills.push_back(promise.get_future());
        QThreadPool::globalInstance()->start([&step, &mixed, &input, &promise] {
            try {
                promise.set_value(zorv::cam::fillWorkStepFromSources(step, mixed.sources, input));
            } catch (...) {
                // Carries an exception over to the get() below, where it fails the test, instead
                // of letting it escape on a pool thread.
                promise.set_exception(std::current_exception());
            }
        });
    }
    for (auto &fill : fills) {
        // get() waits for its fill. The tasks refer to the locals of this test, which therefore
        // have to live until the results are in; a failed ASSERT in the helper does not cut the
        // loop short.
        expectPackedEverything(fill.get(), mixed.input);
    }
}

} // namespace
