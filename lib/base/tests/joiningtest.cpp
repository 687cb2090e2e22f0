// The joining work step: which steps become joining steps, one source per distinct part
// with its occurrences, the joined assembly and the default sequence with every part copy
// where it occurs, and the cover assembly of the shared samples.

#include "cam/joining.hpp"

#include "d3support.hpp"

#include "testsupport.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using vngeo::CoordinateSystem;
using vngeo::d3::Assembly;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepType;

namespace {

// With the defaults the node is a pure group: no solid, and a placement that moves nothing.
std::shared_ptr<Assembly> node(const std::string &name, std::shared_ptr<const vngeo::d3::Brep> brep = nullptr,
                               const CoordinateSystem<double, 3> &cs = {})
{
    auto n = Assembly::create();
    n->setName(name);
    n->setBrep(std::move(brep));
    n->setCoordinateSystem(cs);
    return n;
}

std::shared_ptr<Assembly> add(const std::shared_ptr<Assembly> &parent, std::shared_ptr<Assembly> child)
{
    // The second pointer keeps the child reachable after the move into the parent, so a caller can
    // build the tree and hold on to the node in one expression.
    auto raw = child;
    parent->addSubAssembly(std::move(child));
    return raw;
}

// A quarter turn about z, then a move.
CoordinateSystem<double, 3> turnedAt(double x, double y, double z)
{
    // The turn makes a placement more than an offset: a copy that took over the origin and lost
    // the axes would pass with d3test::at() but fails here on the axis entries.
    CoordinateSystem<double, 3> cs = d3test::at(x, y, z);
    cs.unitaryMatrix.entries = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    return cs;
}

void expectSamePlacement(const CoordinateSystem<double, 3> &a, const CoordinateSystem<double, 3> &b,
                         const std::string &what)
{
    // Composed placements are sums and products of doubles, so they are compared within 1e-12 and
    // not bit by bit. All twelve numbers are checked, three of the origin and nine of the axes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.origin[i], b.origin[i], 1e-12) << what << ", origin " << i;
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(a.unitaryMatrix.entries[i], b.unitaryMatrix.entries[i], 1e-12) << what << ", axis entry " << i;
    }
}

WorkStep stepOf(WorkStepType type, std::shared_ptr<const Assembly> input)
{
    // Just the type and the input are set. A test that depends on the resulting assembly or on the
    // data of the step has to fill them itself.
    WorkStep w;
    w.type = type;
    w.inputAssembly = std::move(input);
    return w;
}

// Root with parts A1, B, A3 (A1 and A3 the same part, placed differently).
struct ThreeParts
{
    // Members are initialised in declaration order, and the initialisers rely on it: both solids
    // and the root must exist before the parts are added, and the order of the parts gives the
    // children A, B, A. The two solids are separate objects, so the parts differ by solid as well
    // as by name.
    std::shared_ptr<const vngeo::d3::Brep> a = vngeo::d3::Brep::create();
    std::shared_ptr<const vngeo::d3::Brep> b = vngeo::d3::Brep::create();
    std::shared_ptr<Assembly> root = node("root");
    std::shared_ptr<Assembly> a1 = add(root, node("A", a, d3test::at(1, 0, 0)));
    std::shared_ptr<Assembly> bb = add(root, node("B", b, d3test::at(0, 2, 0)));
    std::shared_ptr<Assembly> a3 = add(root, node("A", a, turnedAt(3, 0, 0)));
};

} // namespace

TEST(Joining, CreationByTypeAndShape)
{
    const auto brep = vngeo::d3::Brep::create();
    // All children share one solid, so the cases count occurrences and not distinct parts: two
    // copies of the same part are already enough for a joining step.
    const auto withChildren = [&](int count) {
        auto r = node("r");
        for (int i = 0; i < count; ++i) {
            add(r, node("p" + std::to_string(i), brep));
        }
        return r;
    };
    // Both trees have a top node with a single child. The decision has to look below it: the first
    // holds three parts there and becomes a joining step, the second holds one and does not.
    auto nested = node("top");
    add(nested, withChildren(3));
    auto single = node("top");
    add(single, withChildren(1));

    struct Case
    {
        std::string name;
        WorkStepType type;
        std::shared_ptr<const Assembly> input;
        int status;
    };
    // The shape matters only for a type that is still open to change. Sheet, sheetBending and tube
    // stay as they are even with five parts, while undefined, joining and userDefinedBase become
    // joining with two.
    const std::vector<Case> cases{
        {"undefined", WorkStepType::undefined, withChildren(2), 1},
        {"joining", WorkStepType::joining, withChildren(2), 1},
        {"userDefinedBase", WorkStepType::userDefinedBase, withChildren(2), 1},
        {"sheet", WorkStepType::sheet, withChildren(5), 0},
        {"sheetBending", WorkStepType::sheetBending, withChildren(5), 0},
        {"tube", WorkStepType::tube, withChildren(5), 0},
        {"no input", WorkStepType::undefined, nullptr, 0},
        {"one part", WorkStepType::undefined, withChildren(1), 0},
        {"no part", WorkStepType::undefined, withChildren(0), 0},
        {"three parts below a single child", WorkStepType::undefined, nested, 1},
        {"one part below a single child", WorkStepType::undefined, single, 0},
    };
    for (const auto &c : cases) {
        // Input, assembly and data are all filled, so the checks below can show that a refused
        // step comes back with its type and both assemblies unchanged, and that an accepted one
        // swaps type and data but keeps the assemblies.
        auto input = stepOf(c.type, c.input);
        input.assembly = c.input;
        input.data = zorv::cam::initialWorkStepData(c.type);
        const auto reply = zorv::cam::createWorkStep<WorkStepType::joining>(input, std::nullopt);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_TRUE(reply.indicators.empty()) << c.name;
        EXPECT_EQ(reply.workStep.type, c.status == 1 ? WorkStepType::joining : c.type) << c.name;
        EXPECT_EQ(reply.workStep.inputAssembly, c.input) << c.name;
        EXPECT_EQ(reply.workStep.assembly, c.input) << c.name;
        // The data of the previous type is dropped.
        EXPECT_EQ(reply.workStep.data.index(), static_cast<std::size_t>(reply.workStep.type) + 1) << c.name;
    }
}

TEST(Joining, SourcesGroupEqualParts)
{
    ThreeParts t;
    // Groups come in the order of their first member, and members in the order of the tree. From
    // A, B, A this gives {a1, a3} and then {b}; the turned placement of a3 does not split the
    // group.
    const auto result = zorv::cam::joiningSourceQuery(stepOf(WorkStepType::joining, t.root));
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(result.sources.size(), 2u);
    const auto &a = result.sources[0];
    ASSERT_EQ(a.assemblies.size(), 2u);
    EXPECT_EQ(a.assemblies[0], t.a1);
    EXPECT_EQ(a.assemblies[1], t.a3);
    const auto &b = result.sources[1];
    ASSERT_EQ(b.assemblies.size(), 1u);
    EXPECT_EQ(b.assemblies[0], t.bb);
    // Each source's part is a copy of its first member at the origin, without parent.
    for (const auto &[source, first] : {std::pair{&a, t.a1}, std::pair{&b, t.bb}}) {
        // The copy is a new node that shares the solid by pointer. Its placement is reset: a1 sits
        // at (1, 0, 0), its copy at the origin.
        const auto &part = source->workStep.inputAssembly;
        ASSERT_TRUE(part);
        EXPECT_NE(part, first);
        EXPECT_EQ(part->brep(), first->brep());
        EXPECT_EQ(part->name(), first->name());
        EXPECT_FALSE(part->parent());
        expectSamePlacement(part->coordinateSystem(), {}, first->name());
        EXPECT_EQ(source->workStep.type, WorkStepType::undefined);
    }

    // Below two parts there is nothing to join, so the query reports status 0 and gives no source,
    // not even for the one part.
    for (const int parts : {0, 1}) {
        auto r = node("r");
        for (int i = 0; i < parts; ++i) {
            add(r, node("p", t.a));
        }
        const auto none = zorv::cam::joiningSourceQuery(stepOf(WorkStepType::joining, r));
        EXPECT_EQ(none.status, 0) << parts << " parts";
        EXPECT_TRUE(none.sources.empty()) << parts << " parts";
    }
}

TEST(Joining, FillAndDefaultSequencePlaceEveryOccurrence)
{
    // The parts sit inside a placed sub-assembly, so the world placement of an instance
    // includes it; the source's own step moved its part, which every copy carries.
    const auto brep = vngeo::d3::Brep::create();
    auto root = node("root");
    auto group = add(root, node("group", nullptr, d3test::at(0, 0, 10)));
    auto i1 = add(group, node("P", brep, d3test::at(1, 0, 0)));
    auto i2 = add(group, node("P", brep, turnedAt(0, 5, 0)));
    auto processed = node("P", brep, d3test::at(0, 0, 0.5));

    // Four kinds of source: one complete, one with a part but no instances, one with an instance
    // but no assembly, and one whose assembly holds no solid. Just the complete one can add copies
    // to the joined assembly.
    zorv::cam::WorkStepSource used;
    used.workStep.assembly = processed;
    used.assemblies = {i1, i2};
    zorv::cam::WorkStepSource noInstances;
    noInstances.workStep.assembly = processed;
    zorv::cam::WorkStepSource noAssembly;
    noAssembly.assemblies = {i1};
    zorv::cam::WorkStepSource emptyAssembly;
    emptyAssembly.workStep.assembly = Assembly::create();
    emptyAssembly.assemblies = {i2};
    // An unusable source stands before and after the complete one, so the copies have the indices
    // 0 and 1 only if such sources leave no gap.
    const std::vector<zorv::cam::WorkStepSource> sources{noAssembly, used, emptyAssembly, noInstances};

    const auto input = stepOf(WorkStepType::joining, root);
    const auto reply = zorv::cam::fillJoiningFromSources(input, sources);
    EXPECT_EQ(reply.status, 1);
    EXPECT_TRUE(reply.indicators.empty());
    EXPECT_EQ(reply.workStep.inputAssembly, root);
    ASSERT_TRUE(reply.workStep.assembly);
    const auto &joined = *reply.workStep.assembly;
    EXPECT_FALSE(joined.parent());
    EXPECT_FALSE(joined.brep());
    expectSamePlacement(joined.coordinateSystem(), {}, "joined");
    ASSERT_EQ(joined.subAssemblyCount(), 2u);
    // Placements are composed from the outside in: group, instance, then the part's own move. For
    // i1 this is z 10 plus x 1 plus z 0.5, so (1, 0, 10.5). For i2 the origin is (0, 5, 10.5) and
    // the quarter turn must be kept.
    const std::vector<CoordinateSystem<double, 3>> expected{
        d3test::at(1, 0, 10.5),
        vngeo::d3::compose(vngeo::d3::compose(d3test::at(0, 0, 10), turnedAt(0, 5, 0)), d3test::at(0, 0, 0.5))};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto &copy = joined.childList()[k];
        EXPECT_EQ(copy->brep(), brep);
        EXPECT_NE(copy, processed);
        expectSamePlacement(copy->coordinateSystem(), expected[k], "copy " + std::to_string(k));
    }
    // The source's part serves every instance, so placements must go onto copies. Written onto the
    // part itself, the first instance would shift the second.
    expectSamePlacement(processed->coordinateSystem(), d3test::at(0, 0, 0.5), "the source's part stays");

    // One step per source with a part, also without instances.
    const auto steps = zorv::cam::defaultJoining(sources);
    ASSERT_EQ(steps.size(), 2u);
    ASSERT_EQ(steps[0].entries.size(), 2u);
    EXPECT_TRUE(steps[1].entries.empty());
    EXPECT_TRUE(steps[0].comment.empty());
    EXPECT_FALSE(steps[0].cameraOrientation);
    // The sequence has to show the parts exactly where the joined assembly has them, hence the
    // same expected placements.
    for (std::size_t k = 0; k < 2; ++k) {
        expectSamePlacement(steps[0].entries[k].assembly->coordinateSystem(), expected[k],
                            "entry " + std::to_string(k));
    }
}

TEST(Joining, FillWithoutUsableSources)
{
    ThreeParts t;
    const auto input = stepOf(WorkStepType::joining, t.root);
    // An empty source list is an error: status 0, the first indicator of the joining type, and no
    // assembly.
    const auto none = zorv::cam::fillJoiningFromSources(input, {});
    EXPECT_EQ(none.status, 0);
    ASSERT_TRUE(none.indicators[WorkStepType::joining]);
    EXPECT_EQ(zorv::cam::indicatorNames(WorkStepType::joining)[0], "undefinedError");
    EXPECT_EQ(none.indicators, zorv::cam::singleIndicator(WorkStepType::joining, 0));
    EXPECT_FALSE(none.workStep.assembly);

    // A list whose sources all lack an assembly is no error. The status is 1 and the joined
    // assembly exists but has no children, so a caller cannot take status 1 to mean that there are
    // parts.
    zorv::cam::WorkStepSource noAssembly;
    noAssembly.assemblies = {t.a1, t.a3};
    const auto empty = zorv::cam::fillJoiningFromSources(input, {noAssembly, noAssembly});
    EXPECT_EQ(empty.status, 1);
    ASSERT_TRUE(empty.workStep.assembly);
    EXPECT_EQ(empty.workStep.assembly->subAssemblyCount(), 0u);
    EXPECT_TRUE(zorv::cam::defaultJoining({noAssembly}).empty());
}

TEST(Joining, RecomputedSequenceKeepsTheEdits)
{
    // The user commented the step of part A; B is added later. The merged sequence puts
    // B first and keeps the comment on A's step, which now holds the fresh copies.
    ThreeParts t;
    const auto step = stepOf(WorkStepType::joining, t.root);
    // The query fills just the input of each source's step, while defaultJoining() skips sources
    // without a resulting assembly. Taking the input as the result stands for processing that
    // changed nothing.
    auto sourcesOf = [&](const std::shared_ptr<const Assembly> &root) {
        auto query = zorv::cam::joiningSourceQuery(stepOf(WorkStepType::joining, root));
        for (auto &s : query.sources) {
            s.workStep.assembly = s.workStep.inputAssembly;
        }
        return query.sources;
    };
    // The older tree has the same two A parts, the second at another place (x = 7, later x = 3 and
    // turned). The step must still be recognised, so placements may not take part in the match.
    auto before = node("root");
    add(before, node("A", t.a, d3test::at(1, 0, 0)));
    add(before, node("A", t.a, d3test::at(7, 0, 0)));
    auto stored = zorv::cam::defaultJoining(sourcesOf(before));
    ASSERT_EQ(stored.size(), 1u);
    stored[0].comment = "weld A";

    const auto fresh = zorv::cam::defaultJoining(sourcesOf(step.inputAssembly));
    const auto merged = zorv::cam::mergeJoining(stored, fresh);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].entries.size(), 1u);
    EXPECT_EQ(merged[0].entries[0].assembly->name(), "B");
    EXPECT_EQ(merged[1].comment, "weld A");
    ASSERT_EQ(merged[1].entries.size(), 2u);
    // Pointer equality shows that the entries come from the fresh sequence, so the kept comment
    // goes with the new placements and not with the stored ones.
    EXPECT_EQ(merged[1].entries[0].assembly, fresh[0].entries[0].assembly);
}

TEST(Joining, CoverAssemblyGivesOneSourcePerDistinctSolid)
{
    const auto root = d3test::finishedAssembly(d3test::readFile(d3test::stepSample("openamr_MMP.01.00.00.000_Cover_assembly.STEP")));
    ASSERT_TRUE(root);
    auto input = stepOf(WorkStepType::undefined, root);
    const auto created = zorv::cam::createWorkStep<WorkStepType::joining>(input, std::nullopt);
    ASSERT_EQ(created.status, 1);

    // What the file holds, counted without the grouping: the solid of each part below the
    // single children, and how often it occurs.
    std::map<const vngeo::d3::Brep *, int> occurrences;
    // The solid's address is the key, so each part needs one; a null key would lump parts without
    // a solid together.
    for (const auto &part : vngeo::d3::descendSingleChildren(std::shared_ptr<const Assembly>(root))->subAssemblies()) {
        ASSERT_TRUE(part->brep()) << part->name();
        ++occurrences[part->brep().get()];
    }
    const auto result = zorv::cam::joiningSourceQuery(created.workStep);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.sources.size(), occurrences.size());
    // The distinct solids of the whole tree are a second count, taken without descending first.
    EXPECT_EQ(result.sources.size(), vngeo::d3::collectBreps(*root).size());
    std::map<const vngeo::d3::Brep *, int> counted;
    for (const auto &source : result.sources) {
        ASSERT_TRUE(source.workStep.inputAssembly);
        const auto *brep = source.workStep.inputAssembly->brep().get();
        // Checked before the assignment below, which would otherwise overwrite the count of an
        // earlier source with the same solid.
        EXPECT_EQ(counted.count(brep), 0u) << "a solid in two sources";
        counted[brep] = static_cast<int>(source.assemblies.size());
        for (const auto &instance : source.assemblies) {
            EXPECT_EQ(instance->brep().get(), brep);
        }
    }
    // Equal maps mean the same solids with the same counts: a solid that occurs four times in the
    // file needs one source with four instances.
    EXPECT_EQ(counted, occurrences);
}
