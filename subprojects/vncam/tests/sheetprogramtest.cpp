// The laser program of a nested sheet: its head and close, the recording of actions against
// the machine state, labels, joints, closing paths, tilt safety, the cutting of contours
// between their joints, marks and free paths.

#include "sheetprogramfixture.hpp"

#include <manufacturer/trumpf/laser/actionlists.hpp>
#include <manufacturer/trumpf/laser/lasertechnologydata.hpp>
#include <manufacturer/trumpf/laser/lasertechnologyutils.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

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
    const SheetProgramBuilder &b = p.build();
    EXPECT_EQ(b.polygonCutValue, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(b.cutIntervals.size(), 2U);
    EXPECT_EQ(b.resumePoints[1].size(), 2U);
    EXPECT_EQ(b.labelEmitted, (std::vector<bool>{false, false}));
    EXPECT_EQ(b.sheet->sheetLoad, "SHL-1");
    EXPECT_EQ(b.sheet->microjointTech, "MIJO-1");
    EXPECT_EQ(b.pendingPartEnd, -2);
    EXPECT_TRUE(b.gasFlowing);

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

} // namespace
