// The work-step records: replies, indicator merge, initial data, accessors and their
// stored forms.

#include "cam/workstepsarchive.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vncad/bendgraph.hpp"
#include "circulartube.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/part.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zorv::cam::ReplyStateIndicatorMap;
using zorv::cam::ReplyStateIndicators;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepDataContent;
using zorv::cam::WorkStepType;

// Reads into T{}, so T needs a default constructor. The reading archive is a new one, so objects
// behind shared pointers come back as new objects, and sharing can be checked only within the
// result.
template <typename T>
T roundTrip(const T &value)
{
    std::stringstream stream;
    {
        // The output archive is destroyed before reading begins, since cereal promises complete
        // output only then.
        cereal::PortableBinaryOutputArchive out(stream);
        out(value);
    }
    cereal::PortableBinaryInputArchive in(stream);
    T read{};
    in(read);
    return read;
}

std::shared_ptr<const vngeo::d3::Assembly> plate(double thickness)
{
    const vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, 10, 5), {}};
    return vngeo::d3::assemblyFromIop(region, "plate", thickness);
}

// Flanges in a row joined by `bends` bends, the part's frame as graph property.
std::shared_ptr<const vncad::bendgraph::BendGraph> chain(std::size_t bends, const vngeo::CoordinateSystem<double, 3> &frame = {})
{
    // Edge i joins the flanges i and i + 1, so chain(2) gives the vertices 0, 1, 2 and two edges.
    // The vertex numbers are also stored on the edge, the lower one in lhs. With no bends a single
    // flange remains.
    vncad::bendgraph::BendGraph graph(bends + 1);
    for (std::size_t i = 0; i < bends; ++i) {
        const auto e = boost::add_edge(i, i + 1, graph).first;
        graph[e].lhs.vertex = i;
        graph[e].rhs.vertex = i + 1;
    }
    graph[boost::graph_bundle].coordinateSystem = frame;
    return std::make_shared<const vncad::bendgraph::BendGraph>(std::move(graph));
}

TEST(WorkStepRecords, TheDefaultReplyIsEmpty)
{
    const zorv::cam::WorkStepReply reply;
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.indicators.empty());
    EXPECT_EQ(reply.workStep.type, WorkStepType::undefined);
    EXPECT_EQ(reply.workStep.data.index(), 0u);
    EXPECT_FALSE(reply.workStep.twoDimInput);
    EXPECT_EQ(reply.workStep.internalDetails.createWorkStepOptions, zorv::cam::CreateWorkStepOptions{});
}

TEST(WorkStepRecords, InitialDataHoldsTheTypesAlternative)
{
    // Runs over the type values from 0 up to the count, so a new type without a matching
    // alternative fails here. Position 0 is left for a step with no data.
    for (std::size_t t = 0; t < zorv::cam::workStepTypeCount; ++t) {
        EXPECT_EQ(zorv::cam::initialWorkStepData(static_cast<WorkStepType>(t)).index(), t + 1) << t;
    }
    const auto packaging = zorv::cam::initialWorkStepData(WorkStepType::packaging);
    EXPECT_EQ(std::get<WorkStepDataContent<WorkStepType::packaging>>(packaging).containerCount, -1);
    const auto tube = zorv::cam::initialWorkStepData(WorkStepType::tube);
    EXPECT_FALSE(std::get<WorkStepDataContent<WorkStepType::tube>>(tube).tubeNestingResult);
}

// ---- indicator merge

ReplyStateIndicatorMap entry(WorkStepType type, std::vector<std::int32_t> codes,
                             std::optional<std::vector<std::uint32_t>> faces = std::nullopt)
{
    ReplyStateIndicatorMap map;
    // operator[] creates the entry even when the codes are empty and the faces unset, so a case
    // can tell an entry without indicators from a type with no entry.
    map[type] = ReplyStateIndicators{std::move(codes), std::move(faces)};
    return map;
}

TEST(WorkStepRecords, MergeIsTheUnionInEitherOrder)
{
    const auto bend = WorkStepType::sheetBending;
    constexpr std::int32_t invalidBend = 3;
    ReplyStateIndicatorMap both = entry(WorkStepType::sheet, {1});
    both[WorkStepType::tube] = ReplyStateIndicators{{0}};
    struct Case
    {
        const char *name;
        ReplyStateIndicatorMap first, second, expected;
    };
    // Codes and faces are both merged as sorted sets: faces 7, 3 and 3, 5 give 3, 5, 7, and codes
    // 3, 0 and 1, 3 give 0, 1, 3. Faces held on one side are taken over.
    const Case cases[] = {
        {"faces joined, sorted, once each", entry(bend, {}, std::vector<std::uint32_t>{7, 3}),
         entry(bend, {invalidBend}, std::vector<std::uint32_t>{3, 5}),
         entry(bend, {invalidBend}, std::vector<std::uint32_t>{3, 5, 7})},
        {"different entries kept unchanged", entry(WorkStepType::sheet, {1}), entry(WorkStepType::tube, {0}), both},
        {"two empty maps", {}, {}, {}},
        {"an entry set without indicators", entry(bend, {}), {}, entry(bend, {})},
        {"indicators set in either", entry(bend, {3, 0}), entry(bend, {1, 3}), entry(bend, {0, 1, 3})},
        {"faces in one only", entry(bend, {0}), entry(bend, {}, std::vector<std::uint32_t>{9}),
         entry(bend, {0}, std::vector<std::uint32_t>{9})},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zorv::cam::error::merge(c.first, c.second), c.expected) << c.name;
        EXPECT_EQ(zorv::cam::error::merge(c.second, c.first), c.expected) << c.name << ", swapped";
    }
}

TEST(WorkStepRecords, IndicatorNamesAndTheUndetectedFeaturesCode)
{
    // With five names the codes run from 0 to 4, and undetected features have the last one. For
    // the two cutting types the code is 1. Packaging has none, so the result is optional and must
    // be checked before use.
    EXPECT_EQ(zorv::cam::indicatorNames(WorkStepType::sheetBending).size(), 5u);
    EXPECT_EQ(zorv::cam::undetectedFeaturesCode(WorkStepType::sheetBending), 4);
    EXPECT_EQ(zorv::cam::undetectedFeaturesCode(WorkStepType::sheetCutting), 1);
    EXPECT_EQ(zorv::cam::undetectedFeaturesCode(WorkStepType::tubeCutting), 1);
    EXPECT_FALSE(zorv::cam::undetectedFeaturesCode(WorkStepType::packaging));
    // Code 1 is the undetected-features code of this type. Given with faces, it is expressed
    // through the sorted face list alone and the code list stays empty: 4, 2 becomes 2, 4.
    EXPECT_EQ(zorv::cam::singleIndicator(WorkStepType::sheetCutting, 1, {4, 2}),
              entry(WorkStepType::sheetCutting, {}, std::vector<std::uint32_t>{2, 4}));
}

// ---- accessors

WorkStep sheetStep(double thickness)
{
    WorkStep step;
    step.type = WorkStepType::sheet;
    step.data = WorkStepDataContent<WorkStepType::sheet>{thickness};
    return step;
}

std::shared_ptr<const vncad::Part> partWith(std::vector<vncad::Feature> features)
{
    // Built at the first call and shared by the parts made here. The solid is 2 thick whatever the
    // features say, so a sheet feature of another thickness shows whether an accessor reads the
    // feature or the body.
    static const auto solid = plate(2);
    return std::make_shared<const vncad::Part>(*solid->brep(), std::move(features));
}

vncad::Sheet sheetOf(double thickness)
{
    vncad::Sheet sheet(nullptr);
    sheet.thickness = thickness;
    return sheet;
}

// Two half circles about the origin, counter-clockwise or clockwise.
vngeo::d2::Polygon circle(double r, bool ccw)
{
    using vngeo::d2::Segment;
    const auto type = ccw ? Segment::Type::arcCcw : Segment::Type::arcCw;
    return vngeo::d2::Polygon(std::vector<Segment>{Segment({r, 0}, {-r, 0}, {0, 0}, type),
                                                   Segment({-r, 0}, {r, 0}, {0, 0}, type)});
}

TEST(WorkStepAccessors, SheetThickness)
{
    // An annulus of radii 10 and 8 extruded along its axis: a tube of wall 2.
    const auto tubeSolid =
        vngeo::d3::assemblyFromIop(vngeo::d2::InnerOuterPolygon{circle(10, true), {circle(8, false)}}, "tube", 40);
    const auto tubeFeature = vncad::detectCircularTube(*tubeSolid->brep());
    ASSERT_TRUE(tubeFeature);
    WorkStep tube;
    tube.type = WorkStepType::tubeCutting;
    tube.part = std::make_shared<const vncad::Part>(*tubeSolid->brep(), std::vector<vncad::Feature>{*tubeFeature});
    // The input says 3 while the wall measures 10 - 8 = 2. The 2 expected below shows that the
    // tube found in the part wins over the two-dimensional input.
    tube.twoDimInput = WorkStep::TwoDimInput{nullptr, 3};

    WorkStep cutting;
    cutting.type = WorkStepType::sheetCutting;
    cutting.part = partWith({sheetOf(0.00005)});
    WorkStep flat;
    flat.type = WorkStepType::sheetCutting;
    flat.twoDimInput = WorkStep::TwoDimInput{nullptr, 3};
    WorkStep neither;
    neither.type = WorkStepType::sheetBending;
    neither.part = partWith({vncad::Pocket{}});
    struct Case
    {
        const char *name;
        WorkStep step;
        std::optional<double> expected;
    };
    // The limit of 0.0001 is inclusive and belongs to the step's own sheet data: 0.00005 yields no
    // value there, but the same 0.00005 from the part's sheet feature is returned.
    const Case cases[] = {
        {"sheet below the limit", sheetStep(0.00005), std::nullopt},
        {"sheet at the limit", sheetStep(0.0001), 0.0001},
        {"the part's sheet, no limit", cutting, 0.00005},
        {"two-dimensional input", flat, 3.0},
        {"a part without sheet, no input", neither, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.step.sheetThickness(), c.expected) << c.name;
    }
    // The wall is measured from the fitted cylinders.
    ASSERT_TRUE(tube.sheetThickness());
    EXPECT_NEAR(*tube.sheetThickness(), 2.0, 1e-6);
    WorkStep broken = sheetStep(2);
    // The type still says sheet, but the data are back at the empty alternative. Such a mismatch
    // throws and is not reported as a missing thickness, so whoever changes a step must keep type
    // and data matched.
    broken.data = {};
    EXPECT_THROW((void)broken.sheetThickness(), std::bad_variant_access);
}

TEST(WorkStepAccessors, FewerUpperSideFeatures)
{
    const auto pocket = [](std::int32_t side) {
        vncad::Pocket p;
        // 1 marks an upper pocket and 0 a lower one; another value, such as 2, counts for neither
        // side.
        p.upperSurfaceGraphFlag = side;
        return vncad::Feature(p);
    };
    vncad::Protrusion upperProtrusion;
    struct Case
    {
        const char *name;
        std::vector<vncad::Feature> features;
        bool expected;
    };
    // The comparison is strict, so 1 against 1 and 0 against 0 are false. In the last case the
    // pocket with 2 is skipped, which leaves 0 upper against 1 lower and gives true; counted as
    // upper, it would make 1 against 1 and give false.
    const Case cases[] = {
        {"two upper, three lower", {pocket(1), pocket(1), pocket(0), pocket(0), pocket(0)}, true},
        {"equal counts", {pocket(1), pocket(0)}, false},
        {"no pockets", {}, false},
        {"other flags and features not counted",
         {pocket(2), pocket(0), vncad::Feature(upperProtrusion), vncad::Feature(vncad::Countersinking{}),
          vncad::Feature(vncad::Countersinking{})},
         true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zorv::cam::fewerUpperSideFeatures(*partWith(c.features)), c.expected) << c.name;
    }
}

TEST(WorkStepAccessors, TheRepresentationsFrameIn3d)
{
    using Frame = vngeo::CoordinateSystem<double, 3>;
    // The representation turned by a: x axis (cos a, -sin a), origin (2, 1).
    const double a = 0.5;
    zorv::cam::TwoDimRepresentation turned;
    turned.coordinateSystem.origin = {2, 1};
    turned.coordinateSystem.unitaryMatrix = {{std::cos(a), -std::sin(a), std::sin(a), std::cos(a)}};
    const auto rep = std::make_shared<const zorv::cam::TwoDimRepresentation>(turned);
    // The part's frame: X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0), origin (1, 2, 3).
    Frame part;
    part.origin = {1, 2, 3};
    part.unitaryMatrix = {{0, 1, 0, 0, 0, 1, 1, 0, 0}};

    // With neither a bend graph nor a two-dimensional input, nothing says where the flat part lies
    // in space, so a representation alone yields no frame.
    WorkStep none;
    none.twoDimRep = rep;
    EXPECT_FALSE(zorv::cam::twoDimRepTransformation(none));

    WorkStep bent;
    bent.twoDimRep = rep;
    bent.internalDetails.bendGraph = chain(1, part);
    const auto f = zorv::cam::twoDimRepTransformation(bent);
    ASSERT_TRUE(f);
    // The flat frame is carried through the part's frame. The origin is (1, 2, 3) + 2 * X + 1 * Y
    // = (1, 4, 4). The x axis is cos a * X - sin a * Y = (0, cos a, -sin a), the y axis follows
    // likewise, and the normal stays Z = (1, 0, 0).
    const Frame expected{{1, 2 + 2, 3 + 1},
                         {{0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 1, 0, 0}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(f->origin[i], expected.origin[i], 1e-12) << i;
    }
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(f->unitaryMatrix.entries[i], expected.unitaryMatrix.entries[i], 1e-12) << i;
    }
    bent.twoDimRep.reset();
    EXPECT_FALSE(zorv::cam::twoDimRepTransformation(bent)) << "bend data without representation";

    WorkStep flat;
    flat.twoDimInput = WorkStep::TwoDimInput{rep, 2};
    EXPECT_FALSE(zorv::cam::twoDimRepTransformation(flat)) << "the step's own representation is missing";
    flat.twoDimRep = rep;
    const auto lifted = zorv::cam::twoDimRepTransformation(flat);
    ASSERT_TRUE(lifted);
    // With no bend graph the representation lies in the plane z = 0, so the origin gets a third
    // value of 0 and the normal is (0, 0, 1).
    EXPECT_EQ(lifted->origin, (vngeo::Vector<double, 3>{2, 1, 0}));
    // The first index is the component and the second the axis: (1, 0) is the y part of the x
    // axis, -sin 0.5 or about -0.479. With the indices swapped the sign would be positive.
    EXPECT_NEAR(lifted->unitaryMatrix(1, 0), -std::sin(a), 1e-15);
    EXPECT_NEAR(lifted->unitaryMatrix(2, 2), 1, 1e-15);
    EXPECT_EQ(lifted->unitaryMatrix(2, 0), 0);
}

// ---- stored forms

TEST(WorkStepStoredForms, OptionsKeepTheFlagsOnly)
{
    const zorv::cam::CreateWorkStepOptions options{true, true, WorkStepType::sheetBending};
    // The type is not written, so it comes back as undefined although it was set.
    EXPECT_EQ(roundTrip(options), (zorv::cam::CreateWorkStepOptions{true, true, WorkStepType::undefined}));

    // Class version 2 carried an optional 8-byte value after the flags.
    for (const bool present : {false, true}) {
        std::stringstream stream;
        {
            cereal::PortableBinaryOutputArchive out(stream);
            // cereal stores an optional as a flag that is true when it is empty, followed by the
            // value if there is one; hence !present.
            out(std::uint32_t(2), true, false, !present);
            if (present) {
                out(std::uint64_t(77));
            }
            out(std::int32_t(12345));
        }
        cereal::PortableBinaryInputArchive in(stream);
        zorv::cam::CreateWorkStepOptions read;
        std::int32_t after = 0;
        in(read, after);
        EXPECT_EQ(read, (zorv::cam::CreateWorkStepOptions{true, false})) << present;
        EXPECT_EQ(after, 12345) << "the dropped value is read completely, " << present;
    }
}

TEST(WorkStepStoredForms, IndicatorMapsRoundTrip)
{
    ReplyStateIndicatorMap map = entry(WorkStepType::sheetBending, {0, 1, 3}, std::vector<std::uint32_t>{2, 8});
    map[WorkStepType::packaging] = ReplyStateIndicators{{2}};
    // A face list that is set but empty, next to entries with no list at all. The stored form has
    // to keep the two apart.
    map[WorkStepType::tubeCutting] = ReplyStateIndicators{{}, std::vector<std::uint32_t>{}};
    map[WorkStepType::joining] = ReplyStateIndicators{};
    EXPECT_EQ(roundTrip(map), map);
    EXPECT_EQ(roundTrip(ReplyStateIndicatorMap{}), ReplyStateIndicatorMap{});
    // A code the type does not have would be lost: refused.
    std::stringstream stream;
    cereal::PortableBinaryOutputArchive out(stream);
    // The writer itself throws, so the loss is noticed while the data still exist and not at the
    // next reading.
    EXPECT_THROW(out(entry(WorkStepType::sheet, {2})), VNCerealException);
}

TEST(WorkStepStoredForms, AnOlderIndicatorVersionReadsTheFirstIndicators)
{
    // The sheet-bending entry stored with class version 2: undefinedError and
    // multipleOuterContours only. The map itself with class version 6: six type entries.
    std::stringstream stream;
    {
        cereal::PortableBinaryOutputArchive out(stream);
        // Optional entries: each flag says "empty".
        out(std::uint32_t(6));
        for (int t = 0; t < 6; ++t) {
            // Five flags say empty. The sixth, at t = 5, announces the entry written next, which
            // is read as the sheet-bending one.
            out(t != 5);
        }
        // The entry's version, then its two flags. The first is set and becomes code 1; the second
        // is unset and adds nothing. No further indicators or faces follow in this version, so
        // they stay unset.
        out(std::uint32_t(2), true, false);
        out(std::int32_t(4242));
    }
    cereal::PortableBinaryInputArchive in(stream);
    ReplyStateIndicatorMap read;
    std::int32_t after = 0;
    in(read, after);
    EXPECT_EQ(read, entry(WorkStepType::sheetBending, {1}));
    EXPECT_EQ(after, 4242);
}

WorkStep stepWith(WorkStepType type, zorv::cam::WorkStepData data)
{
    WorkStep step;
    step.type = type;
    step.data = std::move(data);
    // The type put here is dropped by the stored form. The check for undefined after reading
    // proves something only because a step has it set before.
    step.internalDetails.createWorkStepOptions = {true, false, type};
    return step;
}

TEST(WorkStepStoredForms, EachTypesDataRoundTrips)
{
    using zorv::cam::CommandContent;
    using zorv::cam::CommandType;
    vngeo::d2::Layered layered;
    layered.layers = {{"black", 0}, {"cyan", 2}};
    layered.layeredPaths = {{0, vngeo::d2::Path{vngeo::d2::Segment({0, 0}, {5, 0})}}};
    // The index is derived from the layers and paths, so it has to be built after both are filled.
    // Reading must give the same index back.
    vngeo::d2::buildLayerIndex(layered);
    CommandContent<CommandType::setColor> colour;
    // One face with a path and one edge without, so that two kinds of descriptor and an empty path
    // pass through the archive.
    colour.entities = {{vngeo::d3::AssemblyPath{{0, 2}}, vngeo::d3::FaceDescriptor(4)},
                       {vngeo::d3::AssemblyPath{{}}, vngeo::d3::EdgeDescriptor{7}}};
    colour.color = {0.25, 0.5, 1};
    zorv::cam::TubeNestingResult nesting{1200, {{{vngeo::CoordinateSystem<double, 3>{}}, 3}}};
    nesting.nestings[0].transformations[0].origin.entries = {1, 2, 3};

    const std::vector<WorkStep> steps{
        WorkStep{},
        stepWith(WorkStepType::sheet, WorkStepDataContent<WorkStepType::sheet>{2.5}),
        stepWith(WorkStepType::sheetCutting, WorkStepDataContent<WorkStepType::sheetCutting>{}),
        stepWith(WorkStepType::tubeCutting,
                 WorkStepDataContent<WorkStepType::tubeCutting>{250, zorv::cam::RectangularShape{40, 20}, layered}),
        stepWith(WorkStepType::sheetBending,
                 WorkStepDataContent<WorkStepType::sheetBending>{{{1.5, 2.25}, {-0.5, 3}}}),
        stepWith(WorkStepType::packaging, WorkStepDataContent<WorkStepType::packaging>{2, {1.5, 2.5}}),
        stepWith(WorkStepType::transform, WorkStepDataContent<WorkStepType::transform>{{colour, colour}}),
        stepWith(WorkStepType::tube, WorkStepDataContent<WorkStepType::tube>{nesting}),
    };
    for (const auto &step : steps) {
        const WorkStep read = roundTrip(step);
        const auto name = std::to_string(static_cast<int>(step.type));
        EXPECT_EQ(read.type, step.type) << name;
        // This has to be fatal: with another alternative in read.data, the std::get below would
        // throw.
        ASSERT_EQ(read.data.index(), step.data.index()) << name;
        EXPECT_EQ(read.internalDetails.createWorkStepOptions.flipSide, step.internalDetails.createWorkStepOptions.flipSide);
        EXPECT_EQ(read.internalDetails.createWorkStepOptions.workStepType, WorkStepType::undefined) << name;
        // Visiting the original picks the content type, and the same type is then taken from the
        // copy. Contents without a branch, such as those of the empty step and of sheet cutting,
        // are checked by index alone.
        std::visit(
            [&](const auto &content) {
                using Content = std::decay_t<decltype(content)>;
                const auto &back = std::get<Content>(read.data);
                if constexpr (std::is_same_v<Content, WorkStepDataContent<WorkStepType::sheet>>) {
                    EXPECT_EQ(back.thickness, content.thickness);
                } else if constexpr (std::is_same_v<Content, WorkStepDataContent<WorkStepType::tubeCutting>>) {
                    EXPECT_EQ(back.profileExtrusionLength, content.profileExtrusionLength);
                    EXPECT_EQ(back.profileShape, content.profileShape);
                    EXPECT_EQ(back.layered.layers, content.layered.layers);
                    EXPECT_EQ(back.layered.layerToLayeredPathDescriptors, content.layered.layerToLayeredPathDescriptors);
                } else if constexpr (std::is_same_v<Content, WorkStepDataContent<WorkStepType::sheetBending>>) {
                    EXPECT_EQ(back.bendDeductions, content.bendDeductions);
                } else if constexpr (std::is_same_v<Content, WorkStepDataContent<WorkStepType::packaging>>) {
                    EXPECT_EQ(back.containerCount, content.containerCount);
                    EXPECT_EQ(back.containerWeights, content.containerWeights);
                } else if constexpr (std::is_same_v<Content, WorkStepDataContent<WorkStepType::transform>>) {
                    ASSERT_EQ(back.commands.size(), 2u);
                    // The second command is looked at because it comes out right only if the first
                    // was read to its exact end.
                    const auto &c = std::get<0>(back.commands[1]);
                    EXPECT_EQ(c.color, colour.color);
                    ASSERT_EQ(c.entities.size(), 2u);
                    EXPECT_EQ(c.entities[0].assemblyPath, colour.entities[0].assemblyPath);
                    EXPECT_EQ(c.entities[0].descriptor, colour.entities[0].descriptor);
                    EXPECT_EQ(c.entities[1].descriptor, colour.entities[1].descriptor);
                } else if constexpr (std::is_same_v<Content, WorkStepDataContent<WorkStepType::tube>>) {
                    EXPECT_EQ(back.tubeNestingResult, content.tubeNestingResult);
                }
            },
            step.data);
    }
}

TEST(WorkStepStoredForms, HandlesAreSharedAndRepliesKeepTheirParts)
{
    auto flat = std::make_shared<zorv::cam::TwoDimRepresentation>();
    flat->innerOuterPolygons.push_back({vngeo::d2::createRectangle(0, 0, 10, 5), {}});
    zorv::cam::WorkStepReply reply;
    reply.status = 2;
    reply.indicators = entry(WorkStepType::sheetCutting, {2});
    reply.workStep.type = WorkStepType::sheetCutting;
    reply.workStep.data = WorkStepDataContent<WorkStepType::sheetCutting>{};
    reply.workStep.inputAssembly = plate(2);
    reply.workStep.assembly = reply.workStep.inputAssembly;
    reply.workStep.twoDimRep = flat;
    reply.workStep.twoDimInput = WorkStep::TwoDimInput{flat, 2};

    const auto read = roundTrip(reply);
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(read.indicators, reply.indicators);
    const WorkStep &s = read.workStep;
    ASSERT_TRUE(s.inputAssembly && s.twoDimRep && s.twoDimInput);
    // cereal writes an object behind a shared pointer once and repeats just its id afterwards, so
    // handles that were equal before writing are equal after reading.
    EXPECT_EQ(s.assembly, s.inputAssembly) << "one object stays one object";
    EXPECT_EQ(s.twoDimInput->twoDimRep, s.twoDimRep);
    EXPECT_EQ(s.twoDimInput->sheetThickness, 2);
    EXPECT_NEAR(s.twoDimRep->innerOuterPolygons.at(0).area(), 50, 1e-9);
    ASSERT_TRUE(s.inputAssembly->brep());
    EXPECT_EQ(s.inputAssembly->brep()->faceCount(), 6u);
}

TEST(WorkStepStoredForms, OlderStepLayouts)
{
    // After the type (and in version 0 an unused int32): part and input assembly, in
    // version 2 the two-dimensional input, then assembly, representation, data and details.
    for (const std::uint32_t version : {0u, 1u, 2u}) {
        std::stringstream stream;
        {
            cereal::PortableBinaryOutputArchive out(stream);
            out(version, std::int32_t(1));
            if (version == 0) {
                out(std::int32_t(0));
            }
            // A zero id is how cereal stores an empty shared pointer; these two are the part and
            // the input assembly.
            out(std::uint32_t(0), std::uint32_t(0));
            if (version == 2) {
                out(true);
            }
            // Empty handles for the assembly and the representation, then the variant index 2,
            // which is the stored type 1 plus one. The class version of the sheet data and the
            // thickness 2.5 follow.
            out(std::uint32_t(0), std::uint32_t(0), std::int32_t(2), std::uint32_t(5), 2.5);
            // The details with their class version and two empty handles, then the options with
            // theirs and the two flags. The first flag is the flipSide checked below.
            out(std::uint32_t(2), std::uint32_t(0), std::uint32_t(0), std::uint32_t(3), true, false);
            out(std::int32_t(99));
        }
        cereal::PortableBinaryInputArchive in(stream);
        WorkStep read;
        std::int32_t after = 0;
        in(read, after);
        EXPECT_EQ(after, 99) << version;
        EXPECT_EQ(read.type, WorkStepType::sheet) << version;
        EXPECT_EQ(read.sheetThickness(), 2.5) << version;
        EXPECT_TRUE(read.internalDetails.createWorkStepOptions.flipSide) << version;
        EXPECT_FALSE(read.twoDimInput) << version;
    }
}

TEST(WorkStepStoredForms, BrokenStepsAreRefused)
{
    const auto refusal = [](const auto &write) -> std::string {
        std::stringstream stream;
        {
            cereal::PortableBinaryOutputArchive out(stream);
            write(out);
        }
        cereal::PortableBinaryInputArchive in(stream);
        WorkStep read;
        // The exception's text is returned, so a test can tell which check refused the step;
        // "read" means that none did.
        try {
            in(read);
        } catch (const std::exception &e) {
            return e.what();
        } catch (const VNexception &e) {
            return e.what();
        }
        return "read";
    };
    // The stream ends right after the type. Getting this text, and not one about missing data,
    // shows that the type is checked before more is read.
    EXPECT_EQ(refusal([](auto &out) { out(std::uint32_t(3), std::int32_t(11)); }), "Invalid work-step type");
    // After the type: the part and input-assembly handles, no two-dimensional input, the
    // assembly and representation handles, then the data alternative.
    EXPECT_EQ(refusal([](auto &out) {
                  // The type and the handles before the variant index are acceptable, which leaves
                  // the index 12 as the one reason for refusal. As with other optionals, true
                  // stands for empty.
                  const bool noInput = true;
                  out(std::uint32_t(3), std::int32_t(2), std::uint32_t(0), std::uint32_t(0), noInput, std::uint32_t(0),
                      std::uint32_t(0), std::int32_t(12));
              }),
              "Invalid 'index' selector when deserializing std::variant");

}

TEST(WorkStepStoredForms, BendGraphsRoundTripAndStayShared)
{
    WorkStep step = stepWith(WorkStepType::sheetBending, WorkStepDataContent<WorkStepType::sheetBending>{});
    step.internalDetails.bendGraph = chain(2);
    // The deduction graph is given the very handle the step holds and not a copy; otherwise the
    // check for sharing after reading could not succeed.
    step.internalDetails.deductionBendGraph =
        std::make_shared<const vncad::bendgraph::DeductionBendGraph>(step.internalDetails.bendGraph, true);
    const WorkStep read = roundTrip(step);
    ASSERT_TRUE(read.hasBendData() && read.hasDeferredData());
    EXPECT_EQ(boost::num_edges(*read.bendData()), 2u);
    EXPECT_EQ(read.internalDetails.deductionBendGraph->bendGraph(), read.internalDetails.bendGraph)
        << "the graph both hold is read once";
    EXPECT_TRUE(read.internalDetails.deductionBendGraph->shapeImprovement());
    // Addresses are compared here: deferredData gives the bend graph object itself, not an equal
    // copy.
    EXPECT_EQ(&read.deferredData(), read.bendData()) << "without corrections the deduction gives the graph itself";
}

} // namespace
