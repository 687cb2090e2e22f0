// The nesting update of a sheet vertex: its failures, the nesting representation and the
// model that only small nestings get.

#include "cam/nestingupdate.hpp"

#include "nest2fixtures.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "vngeo3d/d3/assembly.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <vector>

namespace {

using namespace nest2test;
using namespace zorv::cam;

// Makes a sheet step that already has a representation and a model. Both are set on purpose: a
// test can then tell whether an update kept, replaced or removed them.
WorkStep sheetStep(double thickness)
{
    WorkStep step;
    step.type = WorkStepType::sheet;
    step.data = initialWorkStepData(WorkStepType::sheet);
    // The data must hold the sheet alternative before this line, since std::get throws for any
    // other one; the line above sees to that.
    std::get<WorkStepDataContent<WorkStepType::sheet>>(step.data).thickness = thickness;
    // What an earlier update left behind.
    step.twoDimRep = std::make_shared<const TwoDimRepresentation>();
    step.assembly = vngeo::d3::Assembly::create();
    return step;
}

WorkStepUpdateInput<WorkStepType::sheet> update(NestorInput input)
{
    return {std::move(input), {2000, 0}};
}

// A reply without an entry for sheets gives an empty list, so a comparison with an expected
// indicator fails cleanly instead of reading through an empty entry.
std::vector<std::int32_t> sheetIndicators(const WorkStepReply &reply)
{
    const auto &entry = reply.indicators[WorkStepType::sheet];
    return entry ? entry->indicators : std::vector<std::int32_t>{};
}

TEST(NestingUpdate, Failures)
{
    const auto fits = update(sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 100, 100), 2)}));

    WorkStep noSheetData = sheetStep(1);
    // The step's type still says sheet while its data is that of a tube. This mismatch is the
    // failure tested here; the nesting input itself would fit.
    noSheetData.data = initialWorkStepData(WorkStepType::tube);
    const WorkStepReply undefined = createTwoDimRepresentation(noSheetData, fits);
    EXPECT_EQ(undefined.status, 0);
    EXPECT_EQ(sheetIndicators(undefined), std::vector<std::int32_t>{0}) << "undefinedError";
    EXPECT_EQ(undefined.workStep.twoDimRep, noSheetData.twoDimRep) << "the step stays as it was";
    EXPECT_EQ(undefined.workStep.assembly, noSheetData.assembly);

    const WorkStep step = sheetStep(1);
    const WorkStepReply failed =
        createTwoDimRepresentation(step, update(sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 1100, 1100), 1)})));
    EXPECT_EQ(failed.status, 0);
    EXPECT_EQ(sheetIndicators(failed), std::vector<std::int32_t>{1}) << "nestingFailed";
    // Unlike the failure above, a failed nesting removes the old representation and model, so a
    // step does not go on showing a result that no longer belongs to its input.
    EXPECT_FALSE(failed.workStep.twoDimRep);
    EXPECT_FALSE(failed.workStep.assembly);
    EXPECT_EQ(failed.workStep.type, WorkStepType::sheet);
}

TEST(NestingUpdate, ModelOnlyUpTo1024PlacedSegments)
{
    struct Row
    {
        const char *name;
        std::size_t segments; // of the one part, placed once
        bool model;
    };
    // The two rows stand on either side of the limit, which is inclusive: 1024 segments still get
    // a model and 1025 do not. The part is placed once, so its own segments are the placed ones.
    // The update succeeds in both cases, and only the model is left out.
    for (const Row &row : {Row{"1024 segments", 1024, true}, Row{"1025 segments", 1025, false}}) {
        SCOPED_TRACE(row.name);
        const WorkStep step = sheetStep(3);
        const auto input =
            update(sheetInput(1000, 1000, {nestorPart(InnerOuterPolygon{ngon(row.segments, 200), {}}, 1, {0})}));
        const WorkStepReply reply = createTwoDimRepresentation(step, input);
        ASSERT_EQ(reply.status, 1);
        EXPECT_TRUE(reply.indicators.empty());
        ASSERT_TRUE(reply.workStep.twoDimRep);
        // The representation must be a new one; the step came in with an older one that would also
        // pass a mere check for null.
        EXPECT_NE(reply.workStep.twoDimRep, step.twoDimRep);
        const TwoDimRepresentation &rep = *reply.workStep.twoDimRep;
        EXPECT_TRUE(rep.isNesting());
        EXPECT_TRUE(rep.innerOuterPolygons.empty());
        EXPECT_TRUE(rep.bendLines.empty());
        EXPECT_TRUE(rep.engravings.isEmpty());
        EXPECT_TRUE(rep.isValid());
        EXPECT_EQ(static_cast<bool>(reply.workStep.assembly), row.model);
        if (row.model) {
            ASSERT_EQ(reply.workStep.assembly->subAssemblyCount(), 1u);
            // The model has two levels: the root's child is the placement and the body hangs below
            // it. The body reaches down to -3 for the thickness of 3 given to the step.
            const auto body = reply.workStep.assembly->subAssemblies()[0]->subAssemblies().at(0);
            EXPECT_NEAR(vngeo::d3::boundingBox3d(*body).lower.z(), -3.0, 1e-3) << "the sheet's thickness";
        }
    }
}

// Updates of one step from one input on several threads at once, as pool tasks run them:
// the inputs are only read and every update builds its own representation and model.
TEST(NestingUpdate, ConcurrentUpdatesShareTheirInputs)
{
    const WorkStep step = sheetStep(2);
    const auto input = update(sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 300, 200), 3),
                                                      nestorPart(InnerOuterPolygon{ngon(12, 80, 100, 100), {}}, 2)}));
    std::vector<std::future<WorkStepReply>> tasks;
    for (int t = 0; t < 4; ++t) {
        // Step and input are captured by reference, so the tasks really share them. The async
        // policy asks for separate threads; deferred calls would run one by one in get().
        tasks.push_back(std::async(std::launch::async, [&] { return createTwoDimRepresentation(step, input); }));
    }
    std::vector<std::shared_ptr<const TwoDimRepresentation>> representations;
    for (auto &task : tasks) {
        const WorkStepReply reply = task.get();
        ASSERT_EQ(reply.status, 1);
        ASSERT_TRUE(reply.workStep.twoDimRep && reply.workStep.assembly);
        std::size_t placed = 0;
        for (const auto &nesting : reply.workStep.twoDimRep->nestingResult.nestings) {
            // A nesting can stand for several equal sheets, so its parts count once per sheet. The
            // total must be 3 rectangles plus 2 polygons, however they are spread over the
            // nestings.
            placed += nesting.nestedParts.size() * std::size_t(nesting.multiplicity);
        }
        EXPECT_EQ(placed, 5u);
        for (const auto &other : representations) {
            EXPECT_NE(other, reply.workStep.twoDimRep);
        }
        // Keeping the pointers also keeps the representations alive. A freed one could hand its
        // address to a later update, and the comparison above would then report sharing where
        // there is none.
        representations.push_back(reply.workStep.twoDimRep);
    }
}

// A sheet vertex made again holds the nesting of its earlier update aside; the update after
// a change of counts adjusts it (the placements there stay, the new instance comes beside
// them) and lets go of it.
TEST(NestingUpdate, AdjustsTheNestingHeldAside)
{
    const auto before = update(sheetInput(1000, 1000, {nestorPart(rectangle(0, 0, 300, 200), 2),
                                                       nestorPart(InnerOuterPolygon{ngon(12, 80), {}}, 1)}, 5));
    const WorkStepReply first = createTwoDimRepresentation(sheetStep(2), before);
    ASSERT_EQ(first.status, 1);
    WorkStep remade = sheetStep(2);
    // The remade step has no current representation; the earlier one is reachable only through the
    // internal details set on the next line.
    remade.twoDimRep = nullptr;
    remade.internalDetails.previousNesting = first.workStep.twoDimRep;
    auto after = before;
    // Lower and upper count are set together, so exactly two copies of the polygon are asked for,
    // one more than before. The change is made in a copy of the input, and the rectangle's count
    // stays as it was.
    after.nestorInput.parts[1].minCount = after.nestorInput.parts[1].maxCount = 2;
    const WorkStepReply reply = createTwoDimRepresentation(remade, after);
    ASSERT_EQ(reply.status, 1);
    ASSERT_TRUE(reply.workStep.twoDimRep);
    // The reply's step no longer holds the earlier nesting, so it cannot be used for a second
    // adjustment or kept in memory by this step.
    EXPECT_FALSE(reply.workStep.internalDetails.previousNesting);
    const auto &was = first.workStep.twoDimRep->nestingResult.nestings;
    const auto &now = reply.workStep.twoDimRep->nestingResult.nestings;
    ASSERT_EQ(was.size(), 1u);
    ASSERT_EQ(now.size(), 1u);
    // One more copy was asked for, so the list grows by exactly one. This has to be asserted
    // before the comparison below, which reads as many entries from the new list as the old one
    // has.
    ASSERT_EQ(now[0].nestedParts.size(), was[0].nestedParts.size() + 1);
    // The earlier placements must be the beginning of the new list, in the same order and with
    // exactly equal frames. A fresh nesting that merely holds the right counts would not be
    // enough.
    EXPECT_TRUE(std::equal(was[0].nestedParts.begin(), was[0].nestedParts.end(), now[0].nestedParts.begin(),
                           [](const auto &a, const auto &b) {
                               return a.partIndex == b.partIndex && a.placement == b.placement;
                           }));
}

} // namespace
