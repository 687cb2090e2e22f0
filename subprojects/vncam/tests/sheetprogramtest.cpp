// The laser program of a nested sheet: its head and close, the recording of actions against
// the machine state, labels, joints, closing paths, tilt safety, the cutting of contours
// between their joints, marks and free paths.

#include "sheetprogramfixture.hpp"

#include "manufacturer/trumpf/laser/actionlists.hpp"
#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnologydata.hpp"
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <unordered_set>

namespace {

using namespace sheetprogramtest;
using namespace vncam::manufacturer::trumpf::laser;
using sheettest::circle;
using sheettest::inner;
using sheettest::outer;
using sheettest::rectangle;
using vncam::manufacturer::trumpf::ByteCodeArgument;
using vncam::manufacturer::trumpf::ByteCodeLine;
using vncam::manufacturer::trumpf::ByteCodeList;
using vncam::manufacturer::trumpf::asl::Opcode;
using vngeo::Point2d;
using vngeo::d1::IndexRange;
using vngeo::d1::IntervalIndex;
using vngeo::d2::Path;
using vngeo::d2::Segment;

ByteCodeLine line(Opcode opcode, ByteCodeArgument argument)
{
    ByteCodeLine l;
    l.emplace_back(opcode, std::move(argument));
    return l;
}

ProgramSetup setup(std::string measure)
{
    ProgramSetup s;
    s.sheetLoadIdentifier = "SHL-7";
    s.sheetTechnologyIdentifier = "SHT-7";
    s.microjointTechnologyIdentifier = "MIJO-7";
    s.sheetMeasureIdentifier = std::move(measure);
    s.headerStatements = {line(Opcode::MSG, std::string("head"))};
    s.footerStatements = {line(Opcode::MSG, std::string("foot"))};
    return s;
}

TEST(SheetProgram, HeadOfTheMainProgram)
{
    SheetProgram p({{rectangle(10, 10, 60, 40)}});
    SheetProgramBuilder &b = p.build();
    b.sheet->actions.push_back(action::GasOn{});
    b.writeMainProgram(setup(""));
    const std::string head = "VERBATIM(Opcode::G(71) )\n"
                             "FEED(282000)\n"
                             "VERBATIM(Opcode::TC_MICROJOINT(\"MIJO-7\") )\n"
                             "VERBATIM(Opcode::TC_PCS_PIERCE(1) )\n"
                             "VERBATIM(Opcode::TC_POS_LEVEL(120) )\n"
                             "VERBATIM(Opcode::TC_POS_MODE(0) )\n"
                             "VERBATIM(Opcode::TC_SHEET_TECH(\"SHT-7\") )\n"
                             "VERBATIM(Opcode::TC_SHEET_LOAD(\"SHL-7\") )\n";
    const std::string tail = "COMMENT(\"GOTOF ENTRY_LASER\")\n"
                             "COMMENT(\"ENTRY_LASER:\")\n"
                             "VERBATIM(Opcode::G(90) Opcode::G(1) )\n";
    EXPECT_EQ(dumped(b.sheet->actions), head + tail);
    EXPECT_EQ(b.sheet->actions.size(), 11U);
    // The level is a double, the statement lists hold one value each.
    const auto &level = std::get<action::Verbatim>(b.sheet->actions[4]).line;
    EXPECT_EQ(level, line(Opcode::TC_POS_LEVEL, ByteCodeList{120.0}));

    // A second head replaces everything; the measuring statement follows the sheet load.
    b.writeMainProgram(setup("SHM-1"));
    EXPECT_EQ(dumped(b.sheet->actions), head + "VERBATIM(Opcode::TC_SHEET_MEASURE(\"SHM-1\") )\n" + tail);
    EXPECT_EQ(b.sheet->actions.size(), 12U);
    // The head leaves the machine state alone.
    EXPECT_EQ(b.level, -1.0);
    EXPECT_FALSE(b.laserOn);
    EXPECT_EQ(b.headerStatements, setup("").headerStatements);
    EXPECT_EQ(b.footerStatements, setup("").footerStatements);
}

TEST(SheetProgram, CloseOfMainProgramAndSubprogram)
{
    struct Case
    {
        const char *name;
        bool subprogram;
        bool laserOn;
        std::string expected;
    };
    const Case cases[] = {
        {"main, laser off", false, false,
         "VERBATIM(Opcode::MSG(head) )\nVERBATIM(Opcode::MSG(foot) )\nVERBATIM(Opcode::TC_LASER_OFF(2) )\nPARTEND(-1)\nVERBATIM(Opcode::M(30) )\n"},
        {"main, laser on", false, true,
         "VERBATIM(Opcode::MSG(head) )\nLASERON(\"T\", 5, 0, 300)\nLASEROFF(3)\nVERBATIM(Opcode::MSG(foot) )\n"
         "VERBATIM(Opcode::TC_LASER_OFF(2) )\nPARTEND(-1)\nVERBATIM(Opcode::M(30) )\n"},
        {"subprogram, laser off", true, false,
         "VERBATIM(Opcode::MSG(head) )\nRELATIVE\nVERBATIM(Opcode::MSG(foot) )\nABSOLUTE\nVERBATIM(Opcode::G(1) )\nVERBATIM(Opcode::M(17) )\n"},
        {"subprogram, laser on", true, true,
         "VERBATIM(Opcode::MSG(head) )\nRELATIVE\nLASERON(\"T\", 5, 0, 300)\nPOSLEVEL(120)\nLASEROFF(3)\n"
         "VERBATIM(Opcode::MSG(foot) )\nABSOLUTE\nVERBATIM(Opcode::G(1) )\nVERBATIM(Opcode::M(17) )\n"},
    };
    for (const Case &c : cases) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}});
        SheetProgramBuilder &b = p.build();
        b.writeMainProgram(setup(""));
        const std::size_t head = b.sheet->actions.size();
        b.startProgram(c.subprogram);
        if (c.laserOn) {
            b.recordLaserOn(5, "T", 0, 300);
        }
        b.finishProgram();
        EXPECT_EQ(dumped(b.sheet->actions, head), c.expected) << c.name;
        EXPECT_FALSE(b.laserOn) << c.name;
    }
}

TEST(SheetProgram, SetUpOfTheBuilder)
{
    // The lowest level: 4 mm up to 3 mm thickness, 1 mm above the sheet beyond.
    for (const auto &[thickness, level] : {std::pair{2.0, 4.0}, {3.0, 4.0}, {3.5, 4.5}, {10.0, 11.0}}) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}}, sheetTechnology(thickness));
        EXPECT_EQ(p.build().minimumLevel, level) << thickness;
    }
    SheetProgram p({{rectangle(10, 10, 60, 40)}, {rectangle(20, 20, 30, 30), inner}});
    SheetProgramBuilder &b = p.build();
    // The identifiers of the sheet-load and microjoint data sets that the job's SHEET_LOAD
    // and MICROJOINT blocks carry as their "Tabellenidentifikator".
    EXPECT_EQ(b.sheet->sheetLoad, "SHL-1");
    EXPECT_EQ(b.sheet->microjointTech, "MIJO-1");
    // Nothing is cut yet: a travel across both contours needs no height above them.
    const Path across{Segment({0, 25}, {70, 25})};
    EXPECT_EQ(b.travelClearance(across), 0.0);
    // No part end is pending and the gas flows: neither is written; stopping the gas is.
    b.flushPartEnd();
    b.recordAction(action::GasOn{});
    EXPECT_EQ(dumped(b.sheet->actions), "");
    b.recordAction(action::GasOff{});
    EXPECT_EQ(dumped(b.sheet->actions), "GASOFF\n");
    // Each contour has its tables in every pass: the hole is cut whole in the cutting pass
    // and in the evaporation pass, and then a travel across it keeps its distance.
    for (const CutPass pass : {CutPass::cutting, CutPass::evaporation}) {
        EXPECT_TRUE(b.cutContourInterval("T", 1, {IntervalIndex(0), IntervalIndex(0)}, pass, 0, 0, 0, true, false, -1,
                                         -1, nullptr, false, 0));
    }
    EXPECT_DOUBLE_EQ(b.cutLength, 80);
    EXPECT_GT(b.travelClearance(across), 0.0);

    // A sheet without contours still closes its program.
    SheetProgram empty({});
    SheetProgramBuilder &e = empty.build();
    EXPECT_TRUE(e.cutIntervals.empty());
    e.startProgram(false);
    e.finishProgram();
    EXPECT_EQ(dumped(e.sheet->actions), "VERBATIM(Opcode::TC_LASER_OFF(2) )\nPARTEND(-1)\nVERBATIM(Opcode::M(30) )\n");
}

TEST(SheetProgram, StateFilterOfTheRecording)
{
    struct Case
    {
        const char *name;
        double thickness;
        std::function<void(SheetProgramBuilder &)> steps;
        std::string expected;
    };
    const Path threeSegments{Segment({0, 0}, {10, 0}), Segment({10, 0}, {10, 10}), Segment({10, 10}, {0, 10})};
    const Case cases[] = {
        {"a second laser-on differing only in value", 1,
         [](SheetProgramBuilder &b) {
             b.recordLaserOn(1, "T", 11, 300);
             b.recordLaserOn(1, "T", 10, 300);
             b.recordLaserOn(5, "T", 0, 300);
         },
         "LASERON(\"T\", 1, 11, 300)\nLASERON(\"T\", 5, 0, 300)\n"},
        {"laser off while off, then on, correction and off", 1,
         [](SheetProgramBuilder &b) {
             b.recordLaserOff(3);
             b.recordLaserOn(1, "T", 11, 300);
             b.recordAction(action::LaserCorrection{2});
             b.recordLaserOff(3);
             b.recordLaserOff(3);
             EXPECT_EQ(b.laserCorrection, 0);
             EXPECT_EQ(b.laserMode, 0);
             EXPECT_EQ(b.laserTechnologyName, "T");
         },
         "LASERON(\"T\", 1, 11, 300)\nLASERCORR(T_RIGHT)\nLASEROFF(3)\n"},
        {"levels on a 1 mm sheet", 1,
         [](SheetProgramBuilder &b) {
             b.recordLevel(2.0);
             b.recordLevel(3.0);
             b.recordLevel(500.0);
             b.recordLevel(120.0);
             b.recordAction(action::PositionLevel{std::nan("")});
         },
         "POSLEVEL(4)\nPOSLEVEL(120)\n"},
        {"a minimum level above 120 gives 120", 130,
         [](SheetProgramBuilder &b) { b.recordLevel(2.0); }, "POSLEVEL(120)\n"},
        {"gas suppressed twice, resumed twice", 1,
         [](SheetProgramBuilder &b) {
             b.recordGasSuppressAndWait();
             b.recordGasSuppressAndWait();
             b.recordGasResume();
             b.recordGasResume();
         },
         "GASOFF\nWAIT(0.15)\nWAIT(0.15)\nGASON\n"},
        {"a path of three segments ending in a machine microjoint", 1,
         [&](SheetProgramBuilder &b) {
             b.currentPolygon = 4;
             b.recordPath(threeSegments, false, 1);
             b.recordPath({}, false, 1);
             EXPECT_EQ(b.position, Point2d(0, 10));
             EXPECT_EQ(b.currentPolygon, -1);
         },
         "MOVEMENT: Line from (0, 0) to (10, 0)\nMOVEMENT: Line from (10, 0) to (10, 10)\n"
         "MOVEMENT: machine-microjointed, Line from (10, 10) to (0, 10)\n"},
        {"laser on in mode 6 unless in 2, 4 or 6", 1,
         [](SheetProgramBuilder &b) {
             b.recordLaserOn(5, "T", 0, 300);
             b.recordLaserOnMode6("T");
             b.recordLaserOnMode6("T");
             b.recordLaserOff(3);
             b.laserMode = 2;
             b.recordLaserOnMode6("T");
         },
         "LASERON(\"T\", 5, 0, 300)\nLASERON(\"T\", 6, 0, 300)\nLASEROFF(3)\n"},
        {"a part end only when one is pending", 1,
         [](SheetProgramBuilder &b) {
             b.flushPartEnd();
             b.pendingPartEnd = 7;
             b.flushPartEnd();
             b.flushPartEnd();
         },
         "PARTEND(7)\n"},
    };
    for (const Case &c : cases) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}}, sheetTechnology(c.thickness));
        SheetProgramBuilder &b = p.build();
        c.steps(b);
        EXPECT_EQ(dumped(b.sheet->actions), c.expected) << c.name;
    }

    std::vector<Action> actions{action::Movement{Segment({0, 0}, {1, 0})}, action::LaserCorrection{1},
                                action::LaserOff{3}};
    EXPECT_EQ(dumped(SheetProgramBuilder::translatedActions(std::move(actions), 2, 3)),
              "MOVEMENT: Line from (2, 3) to (3, 3)\nLASEROFF(3)\n");
}

TEST(SheetProgram, SpacingOfTheThicknessMeasurements)
{
    // Measurements at x = 0, 3, 7 and 10: with a spacing of 5 mm only those at 0 and 7 are
    // written (3 and 10 lie within 5 mm of the last written one).
    struct Case
    {
        double spacing;
        std::size_t measurements;
    };
    for (const Case c : {Case{-1.0, 4}, Case{0.0, 4}, Case{5.0, 2}, Case{20.0, 1}}) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}});
        SheetProgramBuilder &b = p.build();
        b.measureSpacing = c.spacing;
        b.recordAction(action::SheetThicknessMeasurement{});
        for (const double x : {3.0, 7.0, 10.0}) {
            b.recordMovement(Segment(b.position, {x, 0}), false, 0, {});
            b.recordAction(action::SheetThicknessMeasurement{});
        }
        const auto count = std::count_if(b.sheet->actions.begin(), b.sheet->actions.end(), [](const Action &a) {
            return std::holds_alternative<action::SheetThicknessMeasurement>(a);
        });
        EXPECT_EQ(static_cast<std::size_t>(count), c.measurements) << c.spacing;
    }
}

TEST(SheetProgram, OffsetsOfTheCutBySideAndSize)
{
    SheetProgram p({{rectangle(10, 10, 60, 40)}});
    PartHandler &h = *p.handler;
    VendorPolygonData &data = h.vendorPolygonData[0];
    const std::optional<std::pair<double, double>> wo{{2.0, 1.0}};
    // Kerfs 0.2, 0.25 and 0.3 for small, medium and big contours.
    struct Case
    {
        std::int32_t side;
        std::int32_t code;
        double offset;
    };
    for (const Case c : {Case{0, 150, 1.85}, Case{0, 250, 1.875}, Case{0, 350, 1.9}, Case{0, 400, 1.85},
                         Case{1, 300, -2.0}, Case{2, 300, 2.0}}) {
        data.correctionSide = c.side;
        data.contourCode = c.code;
        const std::optional<double> v = h.approachOffset(p.technology, "T", 0, wo);
        ASSERT_TRUE(v.has_value());
        EXPECT_DOUBLE_EQ(*v, c.offset) << c.side << ' ' << c.code;
    }
    EXPECT_FALSE(h.approachOffset(p.technology, "T", 0, std::nullopt).has_value());
}

TEST(SheetProgram, OneLabelPerPart)
{
    // Two parts: one with a hole and the label 5, one with the label -2 (none), and a part
    // whose label number is missing from the label list.
    SheetProgram p({{rectangle(10, 10, 60, 40)},
                    {rectangle(20, 20, 30, 30), inner},
                    {rectangle(100, 10, 150, 40)},
                    {rectangle(200, 10, 250, 40)}});
    PartHandler &h = *p.handler;
    h.vendorPolygonData[0].labelNumber = 5;
    h.vendorPolygonData[1].labelNumber = 5;
    h.vendorPolygonData[3].labelNumber = 9;
    h.labels = {{{40, 35}, 5}, {{120, 35}, -2}};
    SheetProgramBuilder &b = p.build();
    b.recordLaserOn(5, "T", 0, 300);
    b.recordPartLabel(1);
    b.recordPartLabel(0);
    b.recordPartLabel(2);
    b.recordPartLabel(3);
    EXPECT_EQ(dumped(b.sheet->actions), "LASERON(\"T\", 5, 0, 300)\nLASEROFF(3)\n"
                                        "MOVEMENT: Line from (0, 0) to (40, 35)\nLABEL(5)\n");
    EXPECT_EQ(b.labelEmitted, (std::vector<bool>{true, false, false, false}));
}

TEST(SheetProgram, ClosingPathsAreShortenedOrRefused)
{
    // The closing path leaves the outline's bottom edge at (35, 10) straight down, 2 mm long.
    // A cut stretch lies 5.5, 4.5 or 3 mm below its end: far enough, near the end only
    // (the path loses its last millimetre), or near all of it.
    struct Case
    {
        const char *name;
        std::optional<double> obstacleY;
        std::optional<double> length;
    };
    const Case cases[] = {
        {"nothing near", std::nullopt, 2.0},
        {"5.5 mm below", 2.5, 2.0},
        {"4.5 mm below the end", 3.5, 1.0},
        {"near all of it", 5.0, std::nullopt},
    };
    for (const Case &c : cases) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}});
        SheetProgramBuilder &b = p.build();
        if (c.obstacleY) {
            b.obstaclePaths.push_back({Segment({0, *c.obstacleY}, {70, *c.obstacleY})});
        }
        const std::optional<Path> path = b.closingPath("T", 0, 35, 10);
        ASSERT_EQ(path.has_value(), c.length.has_value()) << c.name;
        if (path) {
            EXPECT_NEAR(vngeo::d2::length(*path), *c.length, 0.051) << c.name;
            EXPECT_EQ(path->front().from, Point2d(35, 10)) << c.name;
            EXPECT_NEAR(path->back().to.x(), 35, 1e-9) << c.name;
            EXPECT_LT(path->back().to.y(), 10) << c.name;
        }
    }
}

TEST(SheetProgram, JointsTooCloseToAnEarlierOneAreDropped)
{
    SheetProgram p({{rectangle(0, 0, 100, 100)}});
    PartHandler &h = *p.handler;
    const auto k = static_cast<std::uint32_t>(h.polygons[0].samplePoints().first.size());
    // Positions of kind 0 get joints from them, of kind 1 up to them; all 20 samples wide.
    h.microjointPositions[0] = {{0, 0}, {30, 0}, {45, 0}, {110, 1}, {k - 5, 0}, {200, 2}};
    SheetProgramBuilder &b = p.build();
    const double machineWidth = vncam::manufacturer::trumpf::microjointWidthByThickness(
        vncam::manufacturer::trumpf::parseTechnologyCode("L41"), LaserGas::O2, 1);
    const double w = 1.9 + 0.45 - machineWidth;
    const std::vector<MicrojointInterval> expected{{0, 20, 0}, {45, 65, 0}, {90, 110, 1}, {180, 200, 2}};
    EXPECT_EQ(b.microjointIntervals("T", 0, false, w, false), expected);
    // With the kerf ignored the joints are 0.45 mm narrower than the machine's joint width.
    const std::vector<MicrojointInterval> narrow = b.microjointIntervals("T", 0, true, w, false);
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(narrow.front().to, samplesForLength(h.polygons[0], machineWidth - 0.45));
    // The width factor scales every joint.
    b.microjointWidthFactor = 0.5;
    EXPECT_EQ(b.microjointIntervals("T", 0, false, w, false).front(), (MicrojointInterval{0, 10, 0}));
}

TEST(SheetProgram, TiltSafetyLengths)
{
    struct Case
    {
        const char *name;
        double thickness;
        double width;
        double height;
        bool joints;
        LaserGas gas;
        LaserMaterial material;
        bool enabled;
        double length;
    };
    const Case cases[] = {
        {"5 mm, 10000 mm²", 5, 100, 100, false, LaserGas::N2, LaserMaterial::mildSteel, true, 1.5},
        {"5 mm, 20000 mm²", 5, 200, 100, false, LaserGas::N2, LaserMaterial::mildSteel, true, 0},
        {"5 mm, 4000 mm²", 5, 80, 50, false, LaserGas::N2, LaserMaterial::mildSteel, true, 0},
        {"3 mm, 3000 mm² with joints", 3, 60, 50, true, LaserGas::N2, LaserMaterial::stainlessSteel, true, 0.6},
        {"3 mm, 3000 mm²", 3, 60, 50, false, LaserGas::N2, LaserMaterial::mildSteel, true, 2.5},
        {"2 mm", 2, 60, 50, false, LaserGas::N2, LaserMaterial::mildSteel, true, 0},
        {"oxygen", 5, 100, 100, false, LaserGas::O2, LaserMaterial::mildSteel, true, 0},
        {"aluminium", 5, 100, 100, false, LaserGas::N2, LaserMaterial::alu, true, 0},
        {"disabled", 5, 100, 100, false, LaserGas::N2, LaserMaterial::mildSteel, false, 0},
    };
    for (const Case &c : cases) {
        LaserTechnology t = sheetTechnology(c.thickness);
        t.sheet.material = c.material;
        SheetProgram p({{rectangle(10, 10, 10 + c.width, 10 + c.height)}}, t);
        if (c.joints) {
            p.handler->microjointPositions[0] = {{0, 0}};
        }
        SheetProgramBuilder &b = p.build();
        b.tiltSafetyEnabled = c.enabled;
        EXPECT_EQ(b.tiltSafetyLength(0, c.gas), c.length) << c.name;
    }
    // A circle without joints never tilts; marked contours get no length either.
    SheetProgram round({{circle(100, 100, 50)}, {rectangle(200, 10, 300, 110)}}, sheetTechnology(5));
    round.handler->polygonFlags[1] = 1;
    SheetProgramBuilder &b = round.build();
    b.tiltSafetyEnabled = true;
    EXPECT_EQ(b.tiltSafetyLength(0, LaserGas::N2), 0);
    EXPECT_EQ(b.tiltSafetyLength(1, LaserGas::N2), 0);
}

// The stretches of contour cut from one pierce to the next laser off or travel, as the
// samples of the polygon where each begins and ends (the pierce's approach movement and
// movements with the beam suppressed left out).
std::vector<std::pair<std::uint32_t, std::uint32_t>> cutStretches(const SheetProgramBuilder &b, std::uint32_t polygon,
                                                                  std::size_t first = 0)
{
    const vngeo::d2::Polygon &shape = b.partHandler->polygons[polygon];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    bool open = false;
    bool approachMovement = false;
    for (std::size_t i = first; i < b.sheet->actions.size(); ++i) {
        const Action &a = b.sheet->actions[i];
        if (const auto *on = std::get_if<action::LaserOn>(&a); on != nullptr && on->value != 0) {
            open = true;
            approachMovement = true;
        } else if (std::holds_alternative<action::LaserOff>(a) || std::holds_alternative<action::SyncPositioningOff>(a)) {
            open = false;
        } else if (const auto *m = std::get_if<action::Movement>(&a); m != nullptr && open && !m->laserSuppressed) {
            const std::uint32_t to = shape.nearestSampleIndex(m->segment.to).value();
            if (approachMovement) {
                out.emplace_back(to, to);
                approachMovement = false;
            } else {
                out.back().second = to;
            }
        }
    }
    return out;
}

using Stretches = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

std::size_t countOf(const std::vector<Action> &actions, const std::string &text)
{
    std::size_t n = 0;
    for (const Action &a : actions) {
        std::ostringstream out;
        out << a;
        n += out.str().find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

// The width in samples of the joints that processPolygon makes on a big contour: the kerf
// of big contours is chosen so that the joint is `samples` wide.
void setJointWidth(SheetProgramBuilder &b, std::uint32_t samples)
{
    const double machineWidth = vncam::manufacturer::trumpf::microjointWidthByThickness(
        vncam::manufacturer::trumpf::parseTechnologyCode("L41"), b.technology.cutTechnologies[0].gas,
        b.technology.sheet.thickness);
    b.technology.cutTechnologies[0].kerfs[2] = (samples - 1) * 0.1 + 0.45 - machineWidth;
}

TEST(SheetProgram, ContoursAreCutBetweenTheirJoints)
{
    // The outline (10, 10)-(60, 40), sampled counter-clockwise from (10, 10); sample 800 is
    // (50, 40).
    struct Case
    {
        const char *name;
        std::vector<MicrojointPosition> joints;
        std::uint32_t jointWidth;
        std::vector<ContourSection> sections;
        std::int32_t startSection;
        Stretches stretches;
        std::size_t machineJoints;
    };
    const Case cases[] = {
        {"the whole contour in one piece", {}, 20, {{0, 0}}, -1, {{0, 0}}, 0},
        {"the cut begins at the section's start, inside a stretch", {{100, 0}, {1500, 0}}, 20, {{0, 0}}, -1,
         {{0, 100}, {120, 1500}, {1520, 0}}, 0},
        {"a piece of 9 samples is taken into the joint", {{100, 0}, {114, 0}}, 5, {{0, 0}}, -1,
         {{0, 109}, {119, 0}}, 0},
        {"a piece of 10 samples stays", {{100, 0}, {115, 0}}, 5, {{0, 0}}, -1, {{0, 100}, {105, 115}, {120, 0}}, 0},
        {"a machine microjoint is cut over and forces a new approach", {{800, 1}}, 20, {{0, 0}}, -1,
         {{0, 800}, {800, 0}}, 1},
        {"start section 1 of three cuts 2, 0, 1", {}, 20, {{0, 300}, {400, 700}, {800, 1100}}, 1,
         {{800, 1100}, {0, 300}, {400, 700}}, 0},
    };
    for (const Case &c : cases) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}});
        p.handler->microjointPositions[0] = c.joints;
        SheetProgramBuilder &b = p.build();
        setJointWidth(b, c.jointWidth);
        EXPECT_TRUE(b.processPolygon("T", 0, c.sections, CutPass::cutting, 0, 0, true, c.startSection, false, nullptr))
            << c.name;
        EXPECT_EQ(cutStretches(b, 0), c.stretches) << c.name;
        EXPECT_EQ(countOf(b.sheet->actions, "machine-microjointed"), c.machineJoints) << c.name;
        EXPECT_EQ(p.log.str(), "") << c.name;
    }
}

TEST(SheetProgram, WholeContourCut)
{
    SheetProgram p({{rectangle(10, 10, 60, 40)}});
    SheetProgramBuilder &b = p.build();
    EXPECT_TRUE(b.processPolygon("T", 0, {{0, 0}}, CutPass::cutting, 0, 0, true, -1, false, nullptr));
    EXPECT_EQ(dumped(b.sheet->actions), "SYNCPOSOFF\n"
                                        "MOVEMENT: Line from (0, 0) to (5, 10)\n"
                                        "LASERON(\"T\", 1, 11, 100)\n"
                                        "MOVEMENT: Line from (5, 10) to (10, 10)\n"
                                        "MOVEMENT: Line from (10, 10) to (60, 10)\n"
                                        "MOVEMENT: Line from (60, 10) to (60, 40)\n"
                                        "MOVEMENT: Line from (60, 40) to (10, 40)\n"
                                        "MOVEMENT: Line from (10, 40) to (10, 10)\n");
    EXPECT_DOUBLE_EQ(b.cutLength, 160);
    EXPECT_EQ(b.switchSamples[0][0], (std::unordered_set<std::uint32_t>{0}));
    EXPECT_EQ(b.cutIntervals[0], (vngeo::d1::IndexRanges{{IntervalIndex(0), IntervalIndex(0)}}));
    EXPECT_TRUE(b.laserOn);

    // Without sections there is nothing to end on.
    EXPECT_FALSE(b.processPolygon("T", 0, {}, CutPass::cutting, 0, 0, true, -1, false, nullptr));
}

// A whole contour cut with laser correction ends on a movement at least as long as the
// translation's check needs: the start moves off a short last segment to the middle of
// the first segment that is long enough on both sides, else to the end of the longest.
TEST(SheetProgram, WholeContourStartAfterALongEnoughMovement)
{
    using vncam::manufacturer::trumpf::laserCorrectionMinimumLength;
    // A 50 x 30 rectangle from (10, 10) whose corners are rounded by quarter arcs 0.1 mm
    // long, the first segment an arc: the cut from sample 0 would end on one.
    const double r = 0.2 / std::numbers::pi;
    const auto ccw = Segment::Type::arcCcw;
    const vngeo::d2::Polygon rounded(Path{Segment({10 + r, 10}, {60 - r, 10}),
                                          Segment({60 - r, 10}, {60, 10 + r}, {60 - r, 10 + r}, ccw),
                                          Segment({60, 10 + r}, {60, 40 - r}),
                                          Segment({60, 40 - r}, {60 - r, 40}, {60 - r, 40 - r}, ccw),
                                          Segment({60 - r, 40}, {10 + r, 40}),
                                          Segment({10 + r, 40}, {10, 40 - r}, {10 + r, 40 - r}, ccw),
                                          Segment({10, 40 - r}, {10, 10 + r}),
                                          Segment({10, 10 + r}, {10 + r, 10}, {10 + r, 10 + r}, ccw)});
    // A circle of radius 3 as one chord of 0.19 mm and 99 of 0.1885 mm: no segment is long
    // enough, the longest ends the cut.
    Path chords;
    const double first = 2 * std::asin(0.19 / 6);
    const auto at = [&](int k) {
        const double a = k == 0 ? 0.0 : k == 100 ? 2 * std::numbers::pi : first + (2 * std::numbers::pi - first) * (k - 1) / 99;
        return Point2d(20 + 3 * std::cos(a), 20 + 3 * std::sin(a));
    };
    for (int k = 0; k < 100; ++k) {
        chords.emplace_back(at(k), at(k + 1));
    }
    const vngeo::d2::Polygon fine(chords);
    struct Row
    {
        const char *name;
        vngeo::d2::Polygon polygon;
        bool zero;
    };
    const std::vector<Row> rows{{"a plain rectangle", rectangle(10, 10, 60, 40), true},
                                {"a circle", circle(30, 30, 5), true},
                                {"rounded corners", rounded, false},
                                {"short chords only", fine, false}};
    for (const Row &row : rows) {
        const std::uint32_t start = wholeContourStartSample(row.polygon, laserCorrectionMinimumLength);
        EXPECT_EQ(start == 0, row.zero) << row.name;
        const Path &cut = row.polygon.subPath(IntervalIndex(start), IntervalIndex(start));
        const double longest = std::max_element(row.polygon.path.begin(), row.polygon.path.end(), [](auto &a, auto &b) {
                                   return a.length < b.length;
                               })->length;
        EXPECT_NEAR(vngeo::d2::length(cut), row.polygon.length(), 1e-9) << row.name;
        EXPECT_GE(cut.back().length, std::min(laserCorrectionMinimumLength, longest)) << row.name;
    }

    // Through the builder and the translation, with the correction on: from sample 0 the
    // rounded outline is refused with the check's message, from the chosen start it is
    // accepted.
    for (const bool chosen : {false, true}) {
        SheetProgram p({{rounded}});
        p.handler->vendorPolygonData[0].correctionSide = 1;
        SheetProgramBuilder &b = p.build();
        const std::uint32_t start = chosen ? wholeContourStartSample(rounded, laserCorrectionMinimumLength) : 0;
        ASSERT_TRUE(b.processPolygon("T", 0, {{start, start}}, CutPass::cutting, 0, static_cast<std::int32_t>(start),
                                     true, -1, false, nullptr));
        b.finishProgram();
        vncam::manufacturer::trumpf::ActionTranslator translator;
        translator.actions = std::make_shared<const std::vector<Action>>(b.sheet->actions);
        std::ostringstream errors;
        translator.errorStream = &errors;
        EXPECT_EQ(vncam::manufacturer::trumpf::translateLaserActions(translator), chosen);
        EXPECT_EQ(errors.str(), chosen ? "" : "Error: segment of length less than 0.2mm immediately before "
                                             "TC_LASER_OFF with turned on laser correction.\n");
    }
}

TEST(SheetProgram, AStretchBeginningWhereTheLastEndedContinues)
{
    // The first stretch ends at a joint (no lead-out); the second begins there with the laser
    // on: no travel, no approach. After a machine microjoint the same start needs both.
    for (const int kind : {0, 1}) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}});
        SheetProgramBuilder &b = p.build();
        EXPECT_TRUE(b.cutContourInterval("T", 0, {IntervalIndex(0), IntervalIndex(800)}, CutPass::cutting, 0, 0, kind,
                                         true, false, -1, -1, nullptr, kind == 0, 0));
        const std::size_t before = b.sheet->actions.size();
        EXPECT_TRUE(b.cutContourInterval("T", 0, {IntervalIndex(800), IntervalIndex(0)}, CutPass::cutting, 0, 0, 0,
                                         true, false, -1, -1, nullptr, false, 0));
        EXPECT_EQ(countOf({b.sheet->actions.begin() + static_cast<std::ptrdiff_t>(before), b.sheet->actions.end()},
                          "SYNCPOSOFF"),
                  kind == 0 ? 0U : 1U)
            << kind;
        const Stretches expected = kind == 0 ? Stretches{{0, 0}} : Stretches{{0, 800}, {800, 0}};
        EXPECT_EQ(cutStretches(b, 0), expected) << kind;
    }
}

TEST(SheetProgram, ShortStretchWarning)
{
    // Polygon 7 has 5000 samples.
    std::vector<sheettest::Contour> shapes;
    for (int i = 0; i < 7; ++i) {
        shapes.push_back({rectangle(10 + 60 * i, 10, 60 + 60 * i, 40)});
    }
    shapes.push_back({rectangle(10, 100, 160, 199.8)});
    SheetProgram p(shapes);
    SheetProgramBuilder &b = p.build();
    ASSERT_EQ(p.handler->polygons[7].samplePoints().first.size(), 5000U);
    EXPECT_TRUE(b.cutContourInterval("T", 7, {IntervalIndex(100), IntervalIndex(105)}, CutPass::cutting, 0, 0, 0,
                                     true, false, -1, -1, nullptr, false, 0));
    EXPECT_EQ(p.log.str(), "Warning: interval of length 0.5mm (7: [100, 105]) produced.\n");
    // The stretch is cut all the same.
    EXPECT_NEAR(b.cutLength, 0.5, 1e-3);
    // A stretch of ten samples, and the whole contour, are not short.
    p.log.str("");
    EXPECT_TRUE(b.cutContourInterval("T", 7, {IntervalIndex(200), IntervalIndex(210)}, CutPass::cutting, 0, 0, 0,
                                     true, false, -1, -1, nullptr, false, 0));
    EXPECT_TRUE(b.cutContourInterval("T", 6, {IntervalIndex(3), IntervalIndex(3)}, CutPass::cutting, 0, 0, 0, true,
                                     false, -1, -1, nullptr, false, 0));
    EXPECT_EQ(p.log.str(), "");
}

TEST(SheetProgram, AnApproachWithoutAPathCutsNothing)
{
    // Approach kind 0 gives neither a standard approach nor a fallback.
    SheetProgram p({{rectangle(10, 10, 60, 40)}}, sheetTechnology(1, cutTechnology(LaserGas::O2, 0)));
    SheetProgramBuilder &b = p.build();
    EXPECT_FALSE(b.processPolygon("T", 0, {{0, 0}}, CutPass::cutting, 0, 0, true, -1, false, nullptr));
    EXPECT_EQ(p.log.str(), "Warning: no approach for polygon 0 at sample 0.\n");
    EXPECT_EQ(dumped(b.sheet->actions), "");
}

TEST(SheetProgram, ClosingPathRules)
{
    // The whole outline is cut from its corner sample 0; the closing path leaves that corner
    // diagonally outwards (1.41 mm, accepted as it is). Nitrogen gives the closing value 0.8.
    const std::string closing = "MOVEMENT: laser supressed, Line from (10, 10) to (9, 9)\n";
    struct Case
    {
        const char *name;
        LaserGas gas;
        bool allowed;
        std::uint8_t marker;
        std::vector<MicrojointPosition> joints;
        double x0;
        std::string tail;
    };
    const Case cases[] = {
        {"recorded", LaserGas::N2, true, 0, {}, 10, closing},
        {"not allowed", LaserGas::N2, false, 0, {}, 10, ""},
        {"oxygen's closing value is below 0.8", LaserGas::O2, true, 0, {}, 10, ""},
        {"a marked contour", LaserGas::N2, true, 1, {}, 10, ""},
        {"the last stretch ends at a machine microjoint", LaserGas::N2, true, 0, {{0, 1}}, 10, ""},
        {"near the sheet's edge the laser goes to mode 6 first", LaserGas::N2, true, 0, {}, 3,
         "LASERON(\"T\", 6, 0, 100)\nMOVEMENT: laser supressed, Line from (3, 3) to (2, 2)\n"},
    };
    for (const Case &c : cases) {
        SheetProgram p({{rectangle(c.x0, c.x0, c.x0 + 50, c.x0 + 30)}}, sheetTechnology(1, cutTechnology(c.gas)));
        p.handler->polygonFlags[0] = c.marker;
        p.handler->microjointPositions[0] = c.joints;
        SheetProgramBuilder &b = p.build();
        PolygonProcessingOptions options;
        options.closingPathAllowed = c.allowed;
        EXPECT_TRUE(b.processPolygon("T", 0, {{0, 0}}, CutPass::cutting, 0, options)) << c.name;
        const std::string all = dumped(b.sheet->actions);
        const std::string cut = c.x0 == 10 ? "MOVEMENT: Line from (10, 40) to (10, 10)\n"
                                           : "MOVEMENT: Line from (3, 33) to (3, 3)\n";
        const std::string machineCut = "MOVEMENT: machine-microjointed, Line from (10, 40) to (10, 10)\n";
        const std::string last = c.joints.empty() ? cut : machineCut;
        ASSERT_GE(all.size(), last.size() + c.tail.size()) << c.name;
        EXPECT_EQ(all.substr(all.size() - last.size() - c.tail.size()), last + c.tail) << c.name;
    }
}

TEST(SheetProgram, EvaporationAfterCutting)
{
    SheetProgram p({{rectangle(10, 10, 60, 40)}});
    SheetProgramBuilder &b = p.build();
    EXPECT_TRUE(b.processPolygon("T", 0, {{0, 0}}, CutPass::cutting, 0, 0, true, -1, false, nullptr));
    const std::size_t before = b.sheet->actions.size();
    const double cutLength = b.cutLength;
    // The laser runs with a cutting code: the evaporation needs its own approach, and its
    // laser-on carries 400.
    EXPECT_TRUE(b.processPolygon("T", 0, {{0, 0}}, CutPass::evaporation, 0, 0, true, -1, false, nullptr));
    EXPECT_EQ(dumped(b.sheet->actions, before), "SYNCPOSOFF\n"
                                                "POSLEVEL(4)\n"
                                                "LASEROFF(3)\n"
                                                "MOVEMENT: Line from (10, 10) to (5, 10)\n"
                                                "LASERON(\"T\", 5, 0, 400)\n"
                                                "MOVEMENT: Line from (5, 10) to (10, 10)\n"
                                                "MOVEMENT: Line from (10, 10) to (60, 10)\n"
                                                "MOVEMENT: Line from (60, 10) to (60, 40)\n"
                                                "MOVEMENT: Line from (60, 40) to (10, 40)\n"
                                                "MOVEMENT: Line from (10, 40) to (10, 10)\n");
    // The passes keep their own tables; the cut intervals belong to cutting alone.
    EXPECT_EQ(b.switchSamples[1][0], (std::unordered_set<std::uint32_t>{0}));
    EXPECT_EQ(b.approachPaths[0][0].size(), 1U);
    EXPECT_EQ(b.approachPaths[1][0].size(), 1U);
    EXPECT_EQ(b.cutIntervals[0].size(), 1U);
    EXPECT_DOUBLE_EQ(b.cutLength, 2 * cutLength);
}

TEST(SheetProgram, DotAndCircleMarks)
{
    SheetProgram p({{rectangle(10, 10, 60, 40)}});
    SheetProgramBuilder &b = p.build();
    EXPECT_FALSE(b.markAt("T", CutPass::cutting, false, {10, 20}, 0, 0));
    EXPECT_FALSE(b.markAt("T", CutPass::evaporation, false, {10, 20}, 0, 0));
    EXPECT_TRUE(b.sheet->actions.empty());
    b.recordLaserOn(5, "T", 0, 300);
    EXPECT_TRUE(b.markAt("T", CutPass::dotMark, false, {10, 20}, 0, 0));
    EXPECT_FALSE(b.laserOn);
    EXPECT_TRUE(b.markAt("T", CutPass::circleMark, false, {30, 20}, 2, 0));
    EXPECT_EQ(dumped(b.sheet->actions, 1), "LASEROFF(3)\n"
                                           "SYNCPOSOFF\n"
                                           "MOVEMENT: Line from (0, 0) to (10, 20)\n"
                                           "LASERON(\"T\", 5, 0, 400)\n"
                                           "MOVEMENT: Arc (CCW) from (10, 20) to (10, 20) with radius 0.01 and center (10.01, 20)\n"
                                           "WAITG4(0.1)\n"
                                           "LASEROFF(4)\n"
                                           "SYNCPOSOFF\n"
                                           "MOVEMENT: Line from (10, 20) to (28, 20)\n"
                                           "LASERON(\"T\", 5, 0, 400)\n"
                                           "MOVEMENT: Arc (CCW) from (28, 20) to (28, 20) with radius 2 and center (30, 20)\n"
                                           "LASEROFF(4)\n");
    const auto &dot = std::get<action::Movement>(b.sheet->actions[5]).segment;
    EXPECT_NEAR(dot.length, 2 * std::numbers::pi * 0.01, 1e-12);

    // A marking pass marks each stretch's approach point instead of cutting it.
    SheetProgram q({{rectangle(10, 10, 60, 40)}});
    SheetProgramBuilder &m = q.build();
    EXPECT_TRUE(m.processPolygon("T", 0, {{0, 0}}, CutPass::dotMark, 0, 0, true, -1, false, nullptr));
    EXPECT_EQ(countOf(m.sheet->actions, "WAITG4"), 1U);
    EXPECT_EQ(countOf(m.sheet->actions, "Line from (0, 0) to (5, 10)"), 1U);
    EXPECT_EQ(m.cutLength, 0);
    EXPECT_TRUE(m.cutIntervals[0].empty());
}

TEST(SheetProgram, FreePathsWithTheirLeadIns)
{
    // Samples lie at most 0.1 mm apart: 171 steps along 17 mm (the first beyond 4.99 mm is
    // 5.088), 501 along 50 mm (a lead of 2 mm ends at sample 20, 101.996).
    const Path fromEdge{Segment({3, 100}, {20, 100})};
    const Path inside{Segment({100, 100}, {150, 100})};
    const std::string travelInside = "SYNCPOSOFF\nMOVEMENT: Line from (0, 0) to (100, 100)\n";
    const std::string measureAtFive = "SYNCPOSOFF\nMOVEMENT: Line from (0, 0) to (5, 100)\nSHEETTHICK\n"
                                      "VERBATIM(Opcode::STOPRE(0) )\nSYNCPOSOFF\nMOVEMENT: Line from (5, 100) to (3, 100)\n";
    struct Case
    {
        const char *name;
        int approachKind;
        Path path;
        CutPass pass;
        bool fixedMode;
        std::string expected;
        std::size_t deferred;
    };
    const Case cases[] = {
        {"pierce 3 mm from the left edge, inner mode from 5 mm on", 1, fromEdge, CutPass::cutting, false,
         measureAtFive + "LASERON(\"T\", 2, 11, 100)\nMOVEMENT: Line from (3, 100) to (5.08772, 100)\n"
                         "LASERON(\"T\", 5, 0, 100)\nMOVEMENT: Line from (5.08772, 100) to (20, 100)\n",
         2},
        {"a fixed mode keeps the edge mode", 1, fromEdge, CutPass::cutting, true,
         measureAtFive + "LASERON(\"T\", 2, 11, 100)\nMOVEMENT: Line from (3, 100) to (20, 100)\n", 2},
        {"lead-in along the path inside the sheet", 2, inside, CutPass::cutting, false,
         travelInside + "LASERON(\"T\", 1, 11, 110)\nMOVEMENT: Line from (100, 100) to (101.996, 100)\n"
                        "LASERON(\"T\", 5, 0, 100)\nMOVEMENT: Line from (101.996, 100) to (150, 100)\n",
         2},
        {"lead-in, back and again", 3, inside, CutPass::cutting, false,
         travelInside + "LASERON(\"T\", 1, 11, 110)\nMOVEMENT: Line from (100, 100) to (101.996, 100)\n"
                        "MOVEMENT: Line from (101.996, 100) to (100, 100)\nLASERON(\"T\", 5, 0, 100)\n"
                        "MOVEMENT: Line from (100, 100) to (101.996, 100)\nMOVEMENT: Line from (101.996, 100) to (150, 100)\n",
         2},
        {"evaporation", 1, inside, CutPass::evaporation, false,
         travelInside + "LASERON(\"T\", 6, 0, 400)\nMOVEMENT: Line from (100, 100) to (150, 100)\n", 0},
        {"an approach kind the technology does not know", 0, inside, CutPass::cutting, false, travelInside, 0},
    };
    for (const Case &c : cases) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}}, sheetTechnology(1, cutTechnology(LaserGas::O2, c.approachKind)));
        SheetProgramBuilder &b = p.build();
        EXPECT_EQ(b.cutPath("T", c.path, c.pass, false, 0, 0, 2, 0, c.fixedMode), c.approachKind != 0) << c.name;
        EXPECT_EQ(dumped(b.sheet->actions), c.expected) << c.name;
        EXPECT_EQ(b.deferredPaths.size(), c.deferred) << c.name;
    }
}

TEST(SheetProgram, AFreePathStartingAtAnEarlierEndRecutsItsLastPiece)
{
    SheetProgram p({{rectangle(10, 10, 60, 40)}});
    SheetProgramBuilder &b = p.build();
    EXPECT_TRUE(b.cutPath("T", {Segment({100, 100}, {150, 100})}, CutPass::cutting, false, 0, 0, 2, 0, false));
    ASSERT_EQ(b.deferredPaths.size(), 2U);
    // From nine samples before the end, and up to sample 8 backwards (501 samples, 0.0998 mm apart).
    EXPECT_NEAR(b.deferredPaths[0].front().from.x(), 100 + 492 * 50.0 / 501, 1e-9);
    EXPECT_EQ(b.deferredPaths[0].back().to, Point2d(150, 100));
    EXPECT_NEAR(b.deferredPaths[1].front().from.x(), 100 + 8 * 50.0 / 501, 1e-9);
    EXPECT_EQ(b.deferredPaths[1].back().to, Point2d(100, 100));
    b.recordLaserOff(3);
    const std::size_t before = b.sheet->actions.size();
    EXPECT_TRUE(b.cutPath("T", {Segment({150, 100}, {150, 150})}, CutPass::cutting, false, 0, 0, 2, 0, false));
    const std::string expected = "SYNCPOSOFF\nMOVEMENT: Line from (150, 100) to (149.102, 100)\n"
                                 "LASERON(\"T\", 5, 0, 100)\nMOVEMENT: Line from (149.102, 100) to (150, 100)\n"
                                 "MOVEMENT: Line from (150, 100) to (150, 150)\n";
    EXPECT_EQ(dumped(b.sheet->actions, before), expected);
}

// Shortens whole-contour ends by a fixed length and counts its calls.
class FixedTrim : public AuxiliaryInput
{
public:
    mutable int calls = 0;
    double jointTrimLength(std::uint32_t, std::uint32_t, std::string_view, const Path &, std::uint32_t,
                           bool) const override
    {
        ++calls;
        return 2.0;
    }
    double tiltTrimLength(std::uint32_t, std::string_view, const Path &, std::uint32_t, double length,
                          bool) const override
    {
        ++calls;
        EXPECT_EQ(length, 1.5);
        return 5.0;
    }
};

TEST(SheetProgram, CutEndsAreShortenedOnlyWithAnAuxiliaryInput)
{
    // A 5 mm mild steel sheet cut with nitrogen: the 100 x 100 part may tilt (1.5 mm).
    for (const bool withInput : {false, true}) {
        SheetProgram p({{rectangle(10, 10, 110, 110)}}, sheetTechnology(5, cutTechnology(LaserGas::N2)));
        auto trim = std::make_shared<FixedTrim>();
        SheetProgramBuilder &b = withInput ? p.build(trim) : p.build();
        b.tiltSafetyEnabled = true;
        ASSERT_EQ(b.tiltSafetyLength(0, LaserGas::N2), 1.5);
        EXPECT_TRUE(b.processPolygon("T", 0, {{0, 0}}, CutPass::cutting, 0, 0, true, -1, false, nullptr));
        EXPECT_NEAR(b.cutLength, withInput ? 395 : 400, 1e-6) << withInput;
        EXPECT_EQ(b.position, withInput ? Point2d(10, 15) : Point2d(10, 10)) << withInput;
        EXPECT_EQ(trim->calls, withInput ? 1 : 0);
    }
}

TEST(SheetProgram, LongStretchesArePreCut)
{
    // Joints at 0 and 1000 leave the stretches (20, 1000) and (1020, 0); the second does not
    // begin at the section's start and is longer than 50 samples: its first 50 samples are cut
    // backwards, then along a free path, before the rest.
    SheetProgram p({{rectangle(10, 10, 60, 40)}});
    p.handler->microjointPositions[0] = {{0, 0}, {1000, 0}};
    SheetProgramBuilder &b = p.build();
    setJointWidth(b, 20);
    PolygonProcessingOptions options;
    options.preCutLongIntervals = true;
    EXPECT_TRUE(b.processPolygon("T", 0, {{20, 20}}, CutPass::cutting, 0, options));
    // Sample 1020 is (38.2435, 40), 1070 (33.2535, 40) on the top edge. The free path starts
    // where the backward cut ended, with the laser on: it continues in the edge mode and
    // switches to the inner mode 0.4 mm on; the laser goes off before the rest is re-entered.
    const std::string preCut = "MOVEMENT: Line from (40.2395, 40) to (33.2535, 45)\n"
                               "LASERON(\"T\", 1, 11, 100)\n"
                               "MOVEMENT: Line from (33.2535, 45) to (33.2535, 40)\n"
                               "MOVEMENT: Line from (33.2535, 40) to (38.2435, 40)\n"
                               "LASERON(\"T\", 6, 0, 100)\n"
                               "MOVEMENT: Line from (38.2435, 40) to (37.8443, 40)\n"
                               "LASERON(\"T\", 5, 0, 100)\n"
                               "MOVEMENT: Line from (37.8443, 40) to (33.2535, 40)\n"
                               "LASEROFF(3)\n"
                               "SYNCPOSOFF\n"
                               "MOVEMENT: Line from (33.2535, 40) to (36.2475, 40)\n";
    EXPECT_NE(dumped(b.sheet->actions).find(preCut), std::string::npos) << dumped(b.sheet->actions);
    EXPECT_EQ(cutStretches(b, 0).front(), (std::pair<std::uint32_t, std::uint32_t>{20, 1000}));
    // The free path leaves its overlap pieces.
    EXPECT_EQ(b.deferredPaths.size(), 2U);
}

TEST(SheetProgram, ApproachChoice)
{
    // A section setting of kind 1 asks for the explicit approach of its parameters: 3 mm
    // instead of the 5 mm the length search finds; it is no new approach of the contour.
    {
        SheetProgram p({{rectangle(10, 10, 60, 40)}});
        SheetProgramBuilder &b = p.build();
        const std::vector<SectionSetting> settings{{ApproachParameters{3, 3, 0, 1}, 1}};
        EXPECT_TRUE(b.processPolygon("T", 0, {{0, 0}}, CutPass::cutting, 0, 0, true, -1, false, &settings));
        const std::string head = "SYNCPOSOFF\nMOVEMENT: Line from (0, 0) to (7, 10)\nLASERON";
        EXPECT_EQ(dumped(b.sheet->actions).substr(0, head.size()), head);
        EXPECT_TRUE(b.approachPaths[0][0].empty());
    }
    // Where an earlier cut ended the contour is re-entered (beam suppressed over the kerf, no
    // pierce); with a length limit, once more than that has been cut since, a new approach
    // is made unless an earlier approach of the contour lies close by.
    for (const double limit : {-1.0, 0.0}) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}, {rectangle(100, 10, 150, 40)}});
        SheetProgramBuilder &b = p.build();
        b.lengthLimit = limit;
        const auto cut = [&](std::uint32_t polygon, std::uint32_t from, std::uint32_t to) {
            EXPECT_TRUE(b.cutContourInterval("T", polygon, {IntervalIndex(from), IntervalIndex(to)}, CutPass::cutting,
                                             0, 0, 0, true, false, -1, -1, nullptr, false, 0));
        };
        cut(0, 0, 800);
        ASSERT_EQ(b.resumePoints[0][0].count({800, true}), 1U);
        cut(1, 0, 0);
        const std::size_t before = b.sheet->actions.size();
        cut(0, 800, 0);
        const std::vector<Action> last(b.sheet->actions.begin() + static_cast<std::ptrdiff_t>(before),
                                       b.sheet->actions.end());
        EXPECT_EQ(countOf(last, "LASERON(\"T\", 1, 11, 100)"), limit < 0 ? 0U : 1U) << limit;
        EXPECT_EQ(countOf(last, "laser supressed"), limit < 0 ? 1U : 0U) << limit;
        EXPECT_EQ(b.approachPaths[0][0].size(), limit < 0 ? 1U : 2U) << limit;
    }
}

TEST(SheetProgram, WithTheProcessingOptionJointsAreLeftByShorteningTheCut)
{
    // The stretch before the joint at 800 runs over it and ends short by the input's length
    // times the width factor (2 mm); without an input nothing shortens it.
    for (const bool withInput : {false, true}) {
        SheetProgram p({{rectangle(10, 10, 60, 40)}});
        p.handler->microjointPositions[0] = {{800, 0}};
        auto trim = std::make_shared<FixedTrim>();
        SheetProgramBuilder &b = withInput ? p.build(trim) : p.build();
        setJointWidth(b, 20);
        b.processingOption = true;
        EXPECT_TRUE(b.processPolygon("T", 0, {{0, 0}}, CutPass::cutting, 0, 0, true, -1, false, nullptr));
        EXPECT_NEAR(b.cutLength, withInput ? 158 : 160, 1e-6) << withInput;
        EXPECT_EQ(trim->calls, withInput ? 1 : 0);
        EXPECT_TRUE(b.switchSamples[0][0].contains(820)) << withInput;
    }
}

} // namespace
