// Transform and user-defined work steps: creation on each type, fills from their sources.

#include "cam/transformstep.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/part.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zorv::cam::CommandContent;
using zorv::cam::CommandType;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepDataContent;
using zorv::cam::WorkStepSource;
using zorv::cam::WorkStepType;

// Every call builds a new tree, so two calls give two different pointers. The rectangle's solid is
// not in the root but in its single child, reached with childList()[0] or the path {0}.
std::shared_ptr<const vngeo::d3::Assembly> plates()
{
    auto root = vngeo::d3::Assembly::create();
    const vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, 10, 5), {}};
    root->addSubAssembly(vngeo::d3::assemblyFromIop(region, "plate", 2));
    return root;
}


// A finished step of the type with every member set.
WorkStep fullStep(WorkStepType type)
{
    WorkStep s;
    s.type = type;
    s.inputAssembly = plates();
    // A second call to plates() rather than a copy of inputAssembly: the tests compare shared
    // pointers, and only distinct objects show which of the two assemblies a result took over.
    s.assembly = plates();
    s.part = std::make_shared<const vncad::Part>(*s.inputAssembly->childList().at(0)->brep(), std::vector<vncad::Feature>{});
    s.twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    // Shares its representation with twoDimRep, so a result that drops twoDimRep can still be
    // checked for it through twoDimInput.
    s.twoDimInput = WorkStep::TwoDimInput{s.twoDimRep, 2};
    s.data = zorv::cam::initialWorkStepData(type);
    s.internalDetails.bendGraph = std::make_shared<const vncad::bendgraph::BendGraph>(2);
    // Built from the bend graph set just before, so that member has to be filled first.
    s.internalDetails.deductionBendGraph =
        std::make_shared<const vncad::bendgraph::DeductionBendGraph>(s.internalDetails.bendGraph, false);
    // The options carry the step's own type as a marker: after a fill, workStepType tells whether
    // the options came from the source or from the filled step.
    s.internalDetails.createWorkStepOptions = {true, true, type};
    return s;
}

// A command that paints one face of the node at path {0}, which is the plate made by plates().
CommandContent<CommandType::setColor> colour(unsigned face, vngeo::Vector<double, 3> rgb)
{
    return {{{vngeo::d3::AssemblyPath{{0}}, vngeo::d3::FaceDescriptor(face)}}, rgb};
}

TEST(TransformSteps, CreationOnEachType)
{
    using Create = zorv::cam::WorkStepReply (*)(const WorkStep &, const std::optional<zorv::cam::CreateWorkStepOptions> &);
    // The target type is a template argument. Taking both instances as pointers of one function
    // type lets the loop pick the target at run time.
    const Create userDefinedBase = &zorv::cam::createWorkStep<WorkStepType::userDefinedBase>;
    const Create transform = &zorv::cam::createWorkStep<WorkStepType::transform>;
    // The cast and the name lookup both use t, so this relies on the enum values running from 0
    // without gaps and on the names being in value order.
    for (std::size_t t = 0; t < zorv::cam::workStepTypeCount; ++t) {
        const auto type = static_cast<WorkStepType>(t);
        const std::string name(vnenumNames(WorkStepType{})[t]);
        WorkStep input = fullStep(type);
        // Three commands go in, so the later check for an empty command list would notice if the
        // old data were carried over.
        if (type == WorkStepType::transform) {
            input.data = WorkStepDataContent<WorkStepType::transform>{{colour(0, {1, 0, 0}), colour(1, {0, 1, 0}),
                                                                       colour(2, {0, 0, 1})}};
        }
        for (const bool base : {true, false}) {
            const auto reply = (base ? userDefinedBase : transform)(input, zorv::cam::CreateWorkStepOptions{});
            // userDefinedBase can be made from every type but sheet and tube, transform from just
            // three types. For sheetCutting, for example, the first is made and the second is
            // refused.
            const bool made = base ? type != WorkStepType::sheet && type != WorkStepType::tube
                                   : type == WorkStepType::userDefined || type == WorkStepType::packaging ||
                                         type == WorkStepType::transform;
            const auto label = name + (base ? " to userDefinedBase" : " to transform");
            EXPECT_TRUE(reply.indicators.empty()) << label;
            // A refusal is reported by status 0 and a default step, without indicators. The
            // remaining checks dereference twoDimInput and read the data, so they must be skipped
            // here.
            if (!made) {
                EXPECT_EQ(reply.status, 0) << label;
                EXPECT_EQ(reply.workStep.type, WorkStepType::undefined) << label << ": the default work step";
                EXPECT_FALSE(reply.workStep.inputAssembly) << label;
                continue;
            }
            const WorkStep &s = reply.workStep;
            EXPECT_EQ(reply.status, 1) << label;
            EXPECT_EQ(s.type, base ? WorkStepType::userDefinedBase : WorkStepType::transform) << label;
            // The variant has one alternative ahead of those for the types, so the data of the
            // type with value t sits at index t + 1.
            EXPECT_EQ(s.data.index(), static_cast<std::size_t>(s.type) + 1) << label;
            if (!base) {
                EXPECT_TRUE(std::get<WorkStepDataContent<WorkStepType::transform>>(s.data).commands.empty())
                    << label << ": earlier commands are dropped";
            }
            // userDefinedBase starts again from the input: its result is the input assembly and it
            // has no 2D representation. A transform step continues from the earlier result and
            // keeps both.
            EXPECT_EQ(s.assembly, base ? input.inputAssembly : input.assembly) << label;
            EXPECT_EQ(s.twoDimRep, base ? nullptr : input.twoDimRep) << label;
            EXPECT_EQ(s.part, input.part) << label;
            EXPECT_EQ(s.inputAssembly, input.inputAssembly) << label;
            EXPECT_EQ(s.twoDimInput->twoDimRep, input.twoDimRep) << label;
            EXPECT_EQ(s.internalDetails.bendGraph, input.internalDetails.bendGraph) << label;
            EXPECT_EQ(s.internalDetails.createWorkStepOptions, input.internalDetails.createWorkStepOptions) << label;
        }
    }
    // Without input assembly a userDefinedBase step produces nothing either.
    WorkStep bare;
    // Status 1 therefore means that the step was created, not that it has an assembly. Options may
    // be left out as well.
    bare.type = WorkStepType::sheetCutting;
    const auto reply = zorv::cam::createWorkStep<WorkStepType::userDefinedBase>(bare, std::nullopt);
    EXPECT_EQ(reply.status, 1);
    EXPECT_FALSE(reply.workStep.assembly);
}

// The number of sources decides the outcome: none leaves the step alone, one hands over its
// content, and two clear the step's results.
TEST(TransformSteps, UserDefinedFill)
{
    WorkStep vertex = fullStep(WorkStepType::userDefined);
    WorkStep bending = fullStep(WorkStepType::sheetBending);
    // Gives the source data of its own kind, so the check on the variant shows that the result
    // holds userDefined data and not the source's.
    bending.data = WorkStepDataContent<WorkStepType::sheetBending>{{{1.5, 2}}};

    const auto none = zorv::cam::fillUserDefinedFromSources(vertex, {});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.workStep.assembly, vertex.assembly) << "the step unchanged";
    EXPECT_TRUE(none.indicators.empty());

    const auto one = zorv::cam::fillUserDefinedFromSources(vertex, {WorkStepSource{bending, {}}});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.workStep.type, WorkStepType::userDefined);
    EXPECT_TRUE(std::holds_alternative<WorkStepDataContent<WorkStepType::userDefined>>(one.workStep.data))
        << "the deductions are not kept";
    EXPECT_EQ(one.workStep.internalDetails.bendGraph, bending.internalDetails.bendGraph);
    EXPECT_EQ(one.workStep.internalDetails.deductionBendGraph, bending.internalDetails.deductionBendGraph);
    EXPECT_EQ(one.workStep.assembly, bending.assembly);
    // fullStep() marked the source's options with sheetBending, so this value proves that they
    // came from the source and not from the vertex.
    EXPECT_EQ(one.workStep.internalDetails.createWorkStepOptions.workStepType, WorkStepType::sheetBending);

    const auto two = zorv::cam::fillUserDefinedFromSources(vertex, {WorkStepSource{bending, {}}, WorkStepSource{bending, {}}});
    // Two sources are not merged, even when they are equal. The type and its data alternative
    // remain, while assembly, part and both 2D members end up empty, and no indicator is raised.
    EXPECT_EQ(two.status, 2);
    EXPECT_TRUE(two.indicators.empty());
    EXPECT_EQ(two.workStep.type, WorkStepType::userDefined);
    EXPECT_EQ(two.workStep.data.index(), static_cast<std::size_t>(WorkStepType::userDefined) + 1);
    EXPECT_FALSE(two.workStep.assembly || two.workStep.part || two.workStep.twoDimRep || two.workStep.twoDimInput);
}

TEST(TransformSteps, TransformFill)
{
    const WorkStep source = fullStep(WorkStepType::sheetBending);
    WorkStep vertex = fullStep(WorkStepType::transform);
    // With the vertex's own input removed, a twoDimInput in the result could only have come from
    // the source.
    vertex.twoDimInput.reset();

    // A transform needs exactly one source. Both too few and too many give status 0 with an
    // indicator, and the vertex keeps its assembly.
    for (const std::size_t count : {0u, 2u}) {
        const auto reply = zorv::cam::fillTransformFromSources(vertex, std::vector<WorkStepSource>(count, {source, {}}));
        EXPECT_EQ(reply.status, 0) << count;
        EXPECT_EQ(reply.indicators, zorv::cam::singleIndicator(WorkStepType::transform, 0)) << count;
        EXPECT_EQ(reply.workStep.assembly, vertex.assembly) << count;
    }

    const auto plain = zorv::cam::fillTransformFromSources(vertex, {{source, {}}});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.workStep.assembly, source.assembly) << "no commands: the same shared assembly";
    EXPECT_EQ(plain.workStep.type, WorkStepType::transform);
    EXPECT_FALSE(plain.workStep.twoDimInput) << "the vertex keeps its own input";
    EXPECT_EQ(plain.workStep.twoDimRep, source.twoDimRep);
    EXPECT_EQ(plain.workStep.part, source.part);
    EXPECT_EQ(plain.workStep.inputAssembly, source.inputAssembly);
    EXPECT_EQ(plain.workStep.internalDetails.bendGraph, source.internalDetails.bendGraph);
    // Unlike the user-defined fill, this one keeps the vertex's options, although the bend graph
    // beside them comes from the source.
    EXPECT_EQ(plain.workStep.internalDetails.createWorkStepOptions.workStepType, WorkStepType::transform);

    const vngeo::Vector<double, 3> red{1, 0, 0};
    const vngeo::Vector<double, 3> blue{0, 0, 1};
    // Commands run in list order: face 3 turns red and then blue, face 1 turns red, and face 0 is
    // not addressed and must keep its colour.
    vertex.data = WorkStepDataContent<WorkStepType::transform>{{colour(3, red), colour(3, blue), colour(1, red)}};
    // Read before the fill and used twice: for the untouched face 0 of the result and for all
    // faces of the source. Colouring has to work on a copy, since the source's assembly is shared.
    const auto before = source.assembly->childList()[0]->brep()->faceColors();
    const auto coloured = zorv::cam::fillTransformFromSources(vertex, {{source, {}}});
    EXPECT_EQ(coloured.status, 1);
    const auto &brep = *coloured.workStep.assembly->childList()[0]->brep();
    EXPECT_EQ(brep.faceColor(vngeo::d3::FaceDescriptor(3)), blue) << "the second colour wins";
    EXPECT_EQ(brep.faceColor(vngeo::d3::FaceDescriptor(1)), red);
    EXPECT_EQ(brep.faceColor(vngeo::d3::FaceDescriptor(0)), before[0]);
    EXPECT_EQ(source.assembly->childList()[0]->brep()->faceColors(), before) << "the source is never changed";
    // Applying the commands does not use them up; they remain in the step's data.
    EXPECT_EQ(std::get<WorkStepDataContent<WorkStepType::transform>>(coloured.workStep.data).commands.size(), 3u);

    // The type still says transform but the variant now holds other data. The fill reports this
    // mismatch by an exception, not by a status.
    vertex.data = WorkStepDataContent<WorkStepType::userDefined>{};
    EXPECT_THROW((void)zorv::cam::fillTransformFromSources(vertex, {{source, {}}}), std::bad_variant_access);
}

} // namespace
