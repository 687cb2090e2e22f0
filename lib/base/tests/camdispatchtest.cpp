// The dispatch of work-step creation, source query and fill by work-step type, and the
// detection of the part in a vertex's input assembly.

#include "cam/dispatch.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vncad/part.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/extrusion.hpp"

#include "sheetfixtures.hpp"
#include "tubefixtures.hpp"

#include "brepkit/brepkit.hpp"
#include "brepkit/solid.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using vngeo::d3::Assembly;
using zorv::cam::FillInput;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepReply;
using zorv::cam::WorkStepSource;
using zorv::cam::WorkStepType;

constexpr WorkStepType typeValue(int value)
{
    return static_cast<WorkStepType>(value);
}

const char *typeName(WorkStepType t)
{
    const auto i = static_cast<std::size_t>(t);
    return i < zorv::cam::workStepTypeCount ? zorv::cam::vnenumNames(t)[i].data() : "out of range";
}

std::shared_ptr<Assembly> plateAssembly(double width)
{
    const vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, width, 5), {}};
    return vngeo::d3::assemblyFromIop(region, "plate", 2);
}

// Two different plates: an assembly to be joined.
std::shared_ptr<const Assembly> twoPlates()
{
    auto root = Assembly::create();
    root->addSubAssembly(plateAssembly(10));
    root->addSubAssembly(plateAssembly(20));
    return root;
}

// A step of the type with its data, an input assembly and a flat representation.
WorkStep stepOf(WorkStepType type)
{
    WorkStep s;
    s.type = type;
    s.inputAssembly = twoPlates();
    s.twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    if (static_cast<std::size_t>(type) < zorv::cam::workStepTypeCount) {
        s.data = zorv::cam::initialWorkStepData(type);
    }
    s.internalDetails.createWorkStepOptions = {true, true, type};
    return s;
}

void expectDefaultReply(const WorkStepReply &r)
{
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.indicators.empty());
    const WorkStep &s = r.workStep;
    EXPECT_EQ(s.type, WorkStepType::undefined);
    EXPECT_FALSE(s.part || s.inputAssembly || s.assembly || s.twoDimRep || s.twoDimInput);
    EXPECT_EQ(s.data.index(), 0U);
    EXPECT_FALSE(s.internalDetails.bendGraph || s.internalDetails.deductionBendGraph);
    EXPECT_EQ(s.internalDetails.createWorkStepOptions, zorv::cam::CreateWorkStepOptions{});
}

// The reply's step is the given one, untouched, and no indicator is set.
void expectCopy(const WorkStepReply &r, const WorkStep &given)
{
    EXPECT_TRUE(r.indicators.empty());
    EXPECT_EQ(r.workStep.type, given.type);
    EXPECT_EQ(r.workStep.inputAssembly, given.inputAssembly);
    EXPECT_EQ(r.workStep.twoDimRep, given.twoDimRep);
    EXPECT_EQ(r.workStep.data.index(), given.data.index());
    EXPECT_EQ(r.workStep.internalDetails.createWorkStepOptions, given.internalDetails.createWorkStepOptions);
}

const std::optional<zorv::cam::CreateWorkStepOptions> someOptions =
    zorv::cam::CreateWorkStepOptions{true, false, WorkStepType::sheetCutting};

TEST(WorkStepDispatch, TargetsWithoutACreatorGiveTheDefaultReply)
{
    for (int given = 0; given < 11; ++given) {
        for (const int target : {0, 11, 12, -1, std::numeric_limits<std::int32_t>::max()}) {
            SCOPED_TRACE(testing::Message() << typeName(typeValue(given)) << " to " << target);
            expectDefaultReply(zorv::cam::createWorkStep(stepOf(typeValue(given)), typeValue(target), someOptions));
        }
    }
}

// Sheets and user-defined steps are made only from their own type, as they are.
// A step of the given type created as the target, and the status expected.
struct CreationCase
{
    WorkStepType given;
    WorkStepType target;
    int status;
};

TEST(WorkStepDispatch, SheetAndUserDefinedKeepTheirType)
{
    const CreationCase cases[] = {
        {WorkStepType::sheet, WorkStepType::sheet, 1},
        {WorkStepType::userDefined, WorkStepType::userDefined, 1},
        {WorkStepType::joining, WorkStepType::userDefined, 0},
        {WorkStepType::sheet, WorkStepType::userDefined, 0},
        {WorkStepType::undefined, WorkStepType::sheet, 0},
        {WorkStepType::userDefined, WorkStepType::sheet, 0},
        {WorkStepType::sheetCutting, WorkStepType::sheet, 0},
    };
    for (const CreationCase &c : cases) {
        SCOPED_TRACE(testing::Message() << typeName(c.given) << " to " << typeName(c.target));
        const WorkStep given = stepOf(c.given);
        for (const auto &options : {someOptions, std::optional<zorv::cam::CreateWorkStepOptions>()}) {
            const WorkStepReply r = zorv::cam::createWorkStep(given, c.target, options);
            if (c.status == 0) {
                expectDefaultReply(r);
            } else {
                EXPECT_EQ(r.status, c.status);
                expectCopy(r, given);
            }
        }
    }
}

// Each target reaches the creator of its own type: the types whose creators make a step
// from these inputs answer with a step of that type.
TEST(WorkStepDispatch, TargetsReachTheirCreators)
{
    const CreationCase cases[] = {
        {WorkStepType::undefined, WorkStepType::joining, 1},
        {WorkStepType::undefined, WorkStepType::userDefinedBase, 1},
        {WorkStepType::sheet, WorkStepType::userDefinedBase, 0},
        {WorkStepType::tube, WorkStepType::userDefinedBase, 0},
        {WorkStepType::userDefined, WorkStepType::transform, 1},
        {WorkStepType::sheet, WorkStepType::transform, 0},
        {WorkStepType::sheet, WorkStepType::packaging, 0},
    };
    for (const CreationCase &c : cases) {
        SCOPED_TRACE(testing::Message() << typeName(c.given) << " to " << typeName(c.target));
        const WorkStepReply r = zorv::cam::createWorkStep(stepOf(c.given), c.target, someOptions);
        EXPECT_EQ(r.status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(r.workStep.type, c.target);
            EXPECT_EQ(r.workStep.data.index(), static_cast<std::size_t>(c.target) + 1);
        }
    }
}

TEST(WorkStepDispatch, SourcesByType)
{
    struct Case
    {
        WorkStepType type;
        int status;
        bool sources;
    };
    const Case cases[] = {
        {WorkStepType::sheet, 1, false},
        {WorkStepType::userDefinedBase, 1, false},
        {WorkStepType::tube, 1, false},
        {WorkStepType::undefined, 0, false},
        {WorkStepType::userDefined, 0, false},
        {WorkStepType::packaging, 0, false},
        {WorkStepType::transform, 0, false},
        {typeValue(11), 0, false},
        {typeValue(-1), 0, false},
        // The joining query: one source per distinct plate.
        {WorkStepType::joining, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(typeName(c.type));
        const zorv::cam::SourceQueryResult r = zorv::cam::createSources(stepOf(c.type));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.sources.size(), c.sources ? 2U : 0U);
    }
}

TEST(WorkStepDispatch, FillsByTypeAndSourceCount)
{
    const FillInput none;
    const FillInput packaging(std::in_place_index<static_cast<std::size_t>(WorkStepType::packaging)>);
    const FillInput sheet(std::in_place_index<static_cast<std::size_t>(WorkStepType::sheet)>);
    struct Case
    {
        WorkStepType type;
        std::size_t sources;
        const FillInput *input;
        int status;
    };
    const Case cases[] = {
        {WorkStepType::undefined, 0, &none, 0},
        {typeValue(11), 0, &none, 0},
        {WorkStepType::sheet, 0, &none, 1},
        {WorkStepType::sheet, 1, &none, 0},
        {WorkStepType::userDefinedBase, 0, &none, 1},
        {WorkStepType::userDefinedBase, 2, &none, 0},
        {WorkStepType::sheetCutting, 2, &none, 1},
        {WorkStepType::tubeCutting, 0, &none, 1},
        {WorkStepType::tube, 3, &packaging, 1},
        {WorkStepType::sheetBending, 1, &none, 1},
        {WorkStepType::sheetBending, 2, &none, 0},
        {WorkStepType::sheetBending, 0, &none, 0},
        // Packaging without its own input is not filled, whatever the sources.
        {WorkStepType::packaging, 1, &none, 0},
        {WorkStepType::packaging, 1, &sheet, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << typeName(c.type) << " with " << c.sources << " sources");
        const WorkStep given = stepOf(c.type);
        const std::vector<WorkStepSource> sources(c.sources, WorkStepSource{stepOf(WorkStepType::sheetCutting), {}});
        const WorkStepReply r = zorv::cam::fillWorkStepFromSources(given, sources, *c.input);
        EXPECT_EQ(r.status, c.status);
        expectCopy(r, given);
    }
}

// The types that fill from their sources reach their own fill.
TEST(WorkStepDispatch, FillsReachTheStepsOfTheirType)
{
    const WorkStep source = stepOf(WorkStepType::sheetBending);
    const std::vector<WorkStepSource> one{{source, {}}};

    const WorkStepReply user = zorv::cam::fillWorkStepFromSources(stepOf(WorkStepType::userDefined), one, {});
    EXPECT_EQ(user.status, 1);
    EXPECT_EQ(user.workStep.type, WorkStepType::userDefined);
    EXPECT_EQ(user.workStep.inputAssembly, source.inputAssembly);

    const WorkStepReply transform = zorv::cam::fillWorkStepFromSources(stepOf(WorkStepType::transform), one, {});
    EXPECT_EQ(transform.status, 1);
    EXPECT_EQ(transform.workStep.type, WorkStepType::transform);
    EXPECT_EQ(transform.workStep.twoDimRep, source.twoDimRep);

    // Without sources both a transform and a joining report their error.
    for (const WorkStepType t : {WorkStepType::transform, WorkStepType::joining}) {
        SCOPED_TRACE(typeName(t));
        const WorkStepReply r = zorv::cam::fillWorkStepFromSources(stepOf(t), {}, {});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.indicators[t]);
        EXPECT_EQ(r.workStep.type, t);
    }
}

// ---- part detection ---------------------------------------------------------------

// A 100 x 60 x 2 plate with four round holes.
std::shared_ptr<const vngeo::d3::Brep> plateWithHoles()
{
    brepkit::Solid plate = sheettest::box(0, 0, 0, 100, 60, 2);
    for (const auto &[x, y] : {std::pair{20.0, 15.0}, {80.0, 15.0}, {20.0, 45.0}, {50.0, 30.0}}) {
        brepkit::Placement at;
        at.origin = {x, y, -1};
        auto cut = brepkit::boolean(plate, brepkit::makeCylinder(at, 4, 4).value(), brepkit::BooleanOperation::subtract);
        if (!cut) {
            throw std::runtime_error(cut.error().message);
        }
        plate = std::move(cut).value();
    }
    return sheettest::brepOf(plate);
}

std::shared_ptr<Assembly> holding(const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    auto node = Assembly::create();
    node->setBrep(brep);
    return node;
}

// The node below `depth` single children.
std::shared_ptr<Assembly> below(std::shared_ptr<Assembly> node, int depth)
{
    for (int i = 0; i < depth; ++i) {
        auto parent = Assembly::create();
        parent->addSubAssembly(std::move(node));
        node = std::move(parent);
    }
    return node;
}

enum class Found { nothing, sheet, tube };

Found found(const std::shared_ptr<const vncad::Part> &part)
{
    if (!part) {
        return Found::nothing;
    }
    EXPECT_TRUE(part->hasSheet() || part->hasCircularTube());
    return part->hasCircularTube() ? Found::tube : Found::sheet;
}

TEST(WorkStepDispatch, PartsOfTheCandidateTypes)
{
    const auto plate = plateWithHoles();
    const auto tube = sheettest::brepOf(tubetest::tube(20, 18, 150));
    using T = WorkStepType;
    using Types = std::vector<T>;
    struct Case
    {
        const char *name;
        std::shared_ptr<const Assembly> assembly;
        // None: the form that takes every type.
        std::optional<Types> candidates;
        Found expected;
    };
    const Case cases[] = {
        {"plate for bending", holding(plate), Types{T::sheetBending}, Found::sheet},
        {"plate for cutting", holding(plate), Types{T::joining, T::sheetCutting}, Found::sheet},
        {"plate for joining", holding(plate), Types{T::joining, T::packaging}, Found::nothing},
        {"plate for nothing", holding(plate), Types{}, Found::nothing},
        {"plate below single children", below(holding(plate), 3), Types{T::sheetCutting}, Found::sheet},
        {"tube for tube cutting", holding(tube), Types{T::tubeCutting}, Found::tube},
        {"tube for every type", below(holding(tube), 1), std::nullopt, Found::tube},
        // Without tube cutting only the sheet-metal reading counts: the wall as a rolled sheet.
        {"tube for bending", holding(tube), Types{T::sheetBending, T::sheetCutting}, Found::sheet},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto part = c.candidates ? zorv::cam::detectPart(*c.assembly, *c.candidates)
                                       : zorv::cam::detectPart(*c.assembly);
        EXPECT_EQ(found(part), c.expected);
        if (part) {
            EXPECT_EQ(part->brep(), vngeo::d3::descendSingleChildren(c.assembly)->brep());
        }
    }
}

TEST(WorkStepDispatch, NoPartWithoutASingleSolid)
{
    auto two = Assembly::create();
    two->addSubAssembly(holding(plateWithHoles()));
    two->addSubAssembly(holding(plateWithHoles()));
    EXPECT_FALSE(zorv::cam::detectPart(*two));
    EXPECT_FALSE(zorv::cam::detectPart(*below(Assembly::create(), 2)));
}

// An assembly that no shared pointer holds.
class LooseAssembly : public Assembly
{
};

TEST(WorkStepDispatch, DetectionNeedsASharedAssembly)
{
    const LooseAssembly loose;
    EXPECT_THROW((void)zorv::cam::detectPart(loose, {WorkStepType::sheetBending}), std::bad_weak_ptr);
    EXPECT_THROW((void)zorv::cam::detectPart(loose), std::bad_weak_ptr);
    // Candidates that need no part do not look at the assembly at all.
    EXPECT_FALSE(zorv::cam::detectPart(loose, {WorkStepType::joining, WorkStepType::packaging}));
}

} // namespace
