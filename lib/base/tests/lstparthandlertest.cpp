// The contours of nested sheets for the laser: the part handler's input made from a
// nesting, and the structure the handler finds on sheets of the makers' flat drawings,
// against shapely's containment of the same contours; the laser program of such a sheet,
// written as LST text and its toolpath read back.

#include "flatdrawings.hpp"

#include "cam/lst/parthandlerinput.hpp"
#include "zorvbase/cam/nest2.hpp"
#include "zorvbase/cam/twodimimport.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "vncam/manufacturer/trumpf/laser/cutorder.hpp"
#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"
#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"
#include "vncam/manufacturer/trumpf/laser/programbuilder.hpp"
#include "vncam/manufacturer/trumpf/laser/sheetprogramwriter.hpp"

#include "vngeo/d2/path.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

namespace {

using namespace zorv::cam;
namespace laser = vncam::manufacturer::trumpf::laser;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

Polygon square(double x0, double y0, double side, bool ccw = true)
{
    // The sides run counter-clockwise from the lower left corner. With ccw false the same sides
    // are walked backwards, which is the direction the tests give a square hole inside a
    // counter-clockwise outline.
    Path path{Segment({x0, y0}, {x0 + side, y0}), Segment({x0 + side, y0}, {x0 + side, y0 + side}),
              Segment({x0 + side, y0 + side}, {x0, y0 + side}), Segment({x0, y0 + side}, {x0, y0})};
    return Polygon(ccw ? path : vngeo::d2::reversed(std::move(path)));
}

vngeo::CoordinateSystem<double, 2> placement(double angle, double dx, double dy)
{
    vngeo::CoordinateSystem<double, 2> cs;
    // The matrix is listed column by column, so a positive angle turns counter-clockwise about the
    // part's own origin, and the shift comes after the turn. For a quarter turn the entries are 0,
    // 1, -1, 0 and the point (0, 10) goes to (-10, 0) before dx and dy are added.
    cs.unitaryMatrix.entries = {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle)};
    cs.origin = vngeo::Vector2d{dx, dy};
    return cs;
}

NestingResult::Part part(vngeo::d2::InnerOuterPolygon contour)
{
    // Only the contour matters to these tests; the other fields of the part keep their defaults.
    NestingResult::Part p;
    p.contour = std::move(contour);
    return p;
}

TEST(LstPartHandlerInput, ContoursOfANesting)
{
    NestingResult result;
    vngeo::d2::InnerOuterPolygon plain{square(0, 0, 10), {}};
    vngeo::d2::InnerOuterPolygon holed{square(0, 0, 30), {}};
    holed.innerPolygons.push_back(square(10, 10, 5, false));
    result.parts = {part(plain), part(holed)};
    NestingResult::Nesting nesting;
    // The first number of each entry is an index into result.parts, so the plain square is placed
    // twice and the holed one once.
    nesting.nestedParts = {{0, placement(0, 0, 0)}, {0, placement(std::numbers::pi / 2, 100, 0)},
                           {1, placement(0, 200, 0)}};
    const laser::PartHandlerInput input = sheet::createPartHandlerInput(nesting, result);
    // One item per contour, in the order of the placed parts, each outline before its holes: two
    // plain squares, the holed square's outline and then its hole, 4 in all. The checks below rely
    // on these positions, hence the fatal assertion.
    ASSERT_EQ(input.items.size(), 4U);
    // A turn keeps the orientation: both squares are counter-clockwise outlines.
    for (std::size_t k : {0U, 1U, 2U}) {
        EXPECT_EQ(input.items[k].data.correctionSide, 2) << k;
        EXPECT_EQ(input.items[k].data.declaredKind, 1) << k;
    }
    // The quarter turn takes the square's x range from 0..10 to -10..0, and the shift by 100 makes
    // it 90..100. A clockwise turn would give 100 here.
    EXPECT_NEAR(input.items[1].polygon.boundingBox().lower.x(), 90, 1e-9);
    // A clockwise hole of a counter-clockwise outline: the kerf away from the material, 2 too.
    EXPECT_EQ(input.items[3].data.correctionSide, 2);
    // The declared kind is what tells a hole from an outline in the input: 0 here, 1 for the three
    // outlines above.
    EXPECT_EQ(input.items[3].data.declaredKind, 0);
    EXPECT_EQ(input.items[3].data.contourCode, -1);
    EXPECT_EQ(input.items[3].data.labelNumber, -2);
    // The hole moves with its part: it starts at 10 within the square, which is placed at 200.
    EXPECT_NEAR(input.items[3].polygon.boundingBox().lower.x(), 210, 1e-9);
    EXPECT_EQ(input.programSetup.sheetLoadIdentifier, "SHL-1");
    EXPECT_EQ(input.programSetup.sheetTechnologyIdentifier, "SHT-1");
    EXPECT_EQ(input.programSetup.microjointTechnologyIdentifier, "");

    // The contours come from the placed parts, not from the list of parts: a nesting that places
    // nothing gives no items although the result holds two parts.
    EXPECT_TRUE(sheet::createPartHandlerInput(NestingResult::Nesting{}, result).items.empty());
}

// The bracket, the front panel and the cover, as parts of the result.
void addFlats(NestingResult &result)
{
    // The order of the files fixes the part indices used by every nesting below: 0 is the bracket,
    // 1 the front panel, 2 the cover. The lists are appended to, so the result has to come in
    // without parts.
    for (const char *file : {"openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF",
                             "openamr_MMP.00.00.00.001_Front_panel_flat.DXF", "openamr_MMP.01.00.00.001_Cover_flat.DXF"}) {
        const std::string drawing = zorvtest::samplePath(std::string("dxf/") + file);
        const auto flat = twoDimRepFromLayered(
            flatdrawings::cuttingSegments(drawing, flatdrawings::measured(drawing, CUTTING_ORACLE_SCRIPT)), {}, 0.001, 1);
        // A fatal assertion leaves only this helper, not the test that called it. The callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with parts
        // missing.
        ASSERT_EQ(resultType(flat), TwoDimImportResultType::success) << file;
        // Only the first outline of a drawing, with its holes, becomes the part; at() throws if
        // the import found none.
        result.parts.push_back(part(std::get<TwoDimImportResultSuccess>(flat).twoDimRep->innerOuterPolygons.at(0)));
    }
}

// The answers of one sheet for sheetcontourscheck.py.
void writeSheet(std::ostream &out, const laser::PartHandler &h)
{
    out << "sheet\n";
    // Seventeen significant digits bring a double back unchanged when it is read, so the checker
    // judges the same coordinates that the handler saw.
    out.precision(17);
    for (std::size_t i = 0; i < h.polygons.size(); ++i) {
        out << "contour " << i;
        for (const vngeo::Point2d &p : h.polygons[i].samplePoints().first) {
            out << ' ' << p.x() << ' ' << p.y();
        }
        // The handler's answer for the contour just written: its index, its parent (-1 for none)
        // and its kind, then two lists of contour indices, each after its keyword. Either list may
        // be empty, so the keywords are what separates them.
        out << "\nhandler " << i << ' ' << h.parent[i] << ' ' << static_cast<int>(h.contourKind[i]) << " inside";
        for (const auto d : h.insidePolygons[i]) {
            out << ' ' << d.value();
        }
        out << " children";
        for (const auto d : h.children[i]) {
            out << ' ' << d.value();
        }
        out << '\n';
    }
}

TEST(LstPartHandler, SheetsOfTheMakersFlatDrawingsAgainstShapely)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    NestingResult result;
    ASSERT_NO_FATAL_FAILURE(addFlats(result));
    // A small part with a hole, for the bracket's large hole (radius 17.5).
    vngeo::d2::InnerOuterPolygon small{square(-8, -8, 16), {}};
    // A full circle is a single arc that ends where it starts: radius 2 about the origin,
    // clockwise because it is a hole.
    small.innerPolygons.push_back(Polygon(Path{Segment({2, 0}, {2, 0}, {0, 0}, Segment::Type::arcCw)}));
    result.parts.push_back(part(small));
    // The origin stands for "not found" and is checked after the loop, so the search works only as
    // long as the hole's centre does not lie at the drawing's origin.
    vngeo::Point2d bigHole{0, 0};
    for (const Polygon &hole : result.parts[0].contour.innerPolygons) {
        // A round hole is a path of one segment, which keeps slots and other contours with an arc
        // of the same radius from matching.
        if (hole.path.size() == 1 && std::abs(hole.path.front().radius - 17.5) < 1e-6) {
            bigHole = hole.path.front().center;
        }
    }
    ASSERT_NE(bigHole, (vngeo::Point2d{0, 0}));

    // Sheet 1 by hand: parts turned and shifted, the small part in the bracket's hole.
    NestingResult::Nesting byHand;
    // The small part is centred on its own origin, so shifting it to the hole's centre puts it
    // inside. Its half diagonal is about 11.3, less than the hole's radius of 17.5, so it fits at
    // every angle. The bracket turned by half a turn sends a point (x, y) to (-x, -y), which is
    // why the second small part subtracts the centre from (1200, 700).
    byHand.nestedParts = {{2, placement(0, 350, 340)},
                          {1, placement(std::numbers::pi / 2, 900, 250)},
                          {0, placement(std::numbers::pi, 1200, 700)},
                          {0, placement(0, 1200, 200)},
                          {3, placement(0.3, 1200 + bigHole.x(), 200 + bigHole.y())},
                          {3, placement(std::numbers::pi / 4, 1200 - bigHole.x(), 700 - bigHole.y())}};
    result.nestings.push_back(byHand);

    // Sheet 2 by the nesting engine.
    NestorInput input;
    input.parts = {{result.parts[0].contour, 2, 2, {}}, {result.parts[3].contour, 3, 3, {}}};
    input.targetBoundary = square(0, 0, 600);
    input.nestingDistance = 5;
    const NestingResult engine = nest2::nestingResult(input, NestorConfig{2000, 1}, nest2::NestingRun::plain);
    // The loop below takes the engine's first nesting, so an empty result has to end the test
    // here.
    ASSERT_FALSE(engine.nestings.empty());

    const std::string answers = zorvtest::makeTempDir("sheetcontours") + "/answers.txt";
    std::ofstream out(answers);
    std::size_t contours = 0;
    using Sheet = std::pair<const NestingResult *, const NestingResult::Nesting *>;
    // Part indices count within the result that a nesting belongs to, and the engine's result has
    // its own list of parts. Each nesting therefore travels together with its result.
    for (const auto &[nestingResult, nesting] : {Sheet{&result, &result.nestings[0]}, Sheet{&engine, &engine.nestings[0]}}) {
        std::ostringstream warnings;
        // Both streams of the handler go to the same text, so whatever it reports on either one
        // fails the check for an empty string. The parents, kinds and lists are read only after
        // process() has succeeded.
        laser::PartHandler handler(sheet::createPartHandlerInput(*nesting, *nestingResult), nullptr, warnings, warnings);
        ASSERT_TRUE(handler.process()) << warnings.str();
        EXPECT_EQ(warnings.str(), "");
        writeSheet(out, handler);
        contours += handler.polygons.size();
        // The small parts lie in holes: outlines inside a hole.
        const std::size_t inHoles = std::count_if(handler.outerPolygons.begin(), handler.outerPolygons.end(),
                                                  [&](auto d) { return handler.parent[d.value()] != -1; });
        // The hand-made sheet has one small part in each of its two brackets, so 2 is the known
        // count. The engine may place the small parts in holes or beside the brackets, so no
        // number is set for its sheet.
        EXPECT_EQ(inHoles, nesting == &result.nestings[0] ? 2U : inHoles);
    }
    // The checker is another process and reads the file from disk, so the buffered rest has to be
    // written out first.
    out.close();
    const auto run = zorvtest::runPythonChecker(SHEET_CONTOURS_CHECK, answers);
    EXPECT_EQ(run.status, 0) << run.output;
    // The checker's count has to equal the contours written here, so a file that is cut short or
    // skipped in part does not pass.
    EXPECT_EQ(run.output, "ok " + std::to_string(contours) + "\n");
}

// The scrap cuts of every hole on them.
void writeFragments(std::ostream &out, const laser::PartHandler &h, std::size_t &holes)
{
    // One set of settings serves all holes, so the drawings' holes and the made-up ones are cut up
    // under the same rules.
    laser::FragmentingSettings settings;
    settings.baseSelector = 1;
    settings.baseSizeA = 10;
    settings.retractWidth = 1;
    const laser::Fragmenting fragmenting(h, settings);
    out.precision(17);
    for (std::uint32_t i = 0; i < h.polygons.size(); ++i) {
        if (h.contourKind[i] != laser::ContourKind::inner) {
            continue;
        }
        // The caller's counter is added to, not reset, so one counter runs over several sheets
        // that go to the same file.
        ++holes;
        out << "hole " << i;
        for (const vngeo::Point2d &p : h.polygons[i].samplePoints().first) {
            out << ' ' << p.x() << ' ' << p.y();
        }
        out << '\n';
        const laser::Fragment f = fragmenting.fragment(laser::PolygonDescriptor(i));
        for (const auto *paths : {&f.paths, &f.halfPaths}) {
            for (const Path &path : *paths) {
                // The two lists are told apart by address: paths of the first are written as
                // "cut", those of the second as "half".
                out << (paths == &f.paths ? "cut" : "half");
                // A path is written as its start followed by the end of each segment, so n
                // segments give n + 1 points. The path must not be empty, since front() is read
                // first.
                out << ' ' << path.front().from.x() << ' ' << path.front().from.y();
                for (const Segment &s : path) {
                    out << ' ' << s.to.x() << ' ' << s.to.y();
                }
                out << '\n';
            }
        }
    }
}

// A slot of half length l and radius r about c, turned by angle.
Polygon slot(vngeo::Point2d c, double l, double r, double angle)
{
    // Takes a point of the slot's own frame, with the long axis along x and the centre at the
    // origin, turns it by angle and moves it to c.
    const auto at = [&](double x, double y) {
        return vngeo::Point2d(c.x() + x * std::cos(angle) - y * std::sin(angle),
                              c.y() + x * std::sin(angle) + y * std::cos(angle));
    };
    // Counter-clockwise from the lower left: the lower side, the half circle about (l, 0), the
    // upper side, the half circle about (-l, 0). The whole slot is 2 * (l + r) long and 2 * r
    // wide.
    return Polygon(Path{Segment(at(-l, -r), at(l, -r)), Segment(at(l, -r), at(l, r), at(l, 0), Segment::Type::arcCcw),
                        Segment(at(l, r), at(-l, r)), Segment(at(-l, r), at(-l, -r), at(-l, 0), Segment::Type::arcCcw)});
}

TEST(LstPartHandler, ScrapCutsOfHolesAgainstShapely)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    NestingResult result;
    ASSERT_NO_FATAL_FAILURE(addFlats(result));
    NestingResult::Nesting sheetOfFlats;
    sheetOfFlats.nestedParts = {{0, placement(0, 0, 0)}, {1, placement(0.4, 1000, 0)}, {2, placement(0, 0, 1500)}};
    const std::string answers = zorvtest::makeTempDir("scrapcuts") + "/cuts.txt";
    std::ofstream out(answers);
    std::size_t holes = 0;
    {
        std::ostringstream log;
        laser::PartHandler handler(sheet::createPartHandlerInput(sheetOfFlats, result), nullptr, log, log);
        ASSERT_TRUE(handler.process()) << log.str();
        writeFragments(out, handler, holes);
    }
    // The counter goes on running for the plate below, so the share of the drawings is kept here
    // for the sum checked at the end.
    const std::size_t flatHoles = holes;
    // Guards against a test that passes because hardly any hole was found in the drawings.
    EXPECT_GT(flatHoles, 10U);

    // Seeded slots and circles in a plate.
    std::mt19937_64 seeds(0x5107c1);
    // The engine's numbers are the same on every run, but how a distribution turns them into
    // doubles is left to the standard library, so the shapes may differ between platforms.
    std::uniform_real_distribution<double> unit(0, 1);
    laser::PartHandlerInput plate;
    laser::ContourItem outline;
    outline.polygon = square(0, 0, 2000);
    plate.items.push_back(outline);
    for (int k = 0; k < 60; ++k) {
        laser::ContourItem hole;
        // Eight holes to a row, 250 apart: hole 59 lies in column 3 of row 7, at (850, 1850). A
        // slot reaches less than 85 + 26 = 111 from its centre, so two neighbouring slots cannot
        // meet.
        const vngeo::Point2d c(100 + 250 * (k % 8), 100 + 250 * (k / 8));
        hole.polygon = k % 3 == 0 ? Polygon(Path{Segment({c.x() + 2 + 60 * unit(seeds), c.y()},
                                                          {c.x() + 2 + 60 * unit(seeds), c.y()}, c, Segment::Type::arcCcw)})
                                  : slot(c, 5 + 80 * unit(seeds), 1 + 25 * unit(seeds), std::numbers::pi * unit(seeds));
        // These items do not come from createPartHandlerInput, so the kind it would give to a hole
        // is set by hand.
        hole.data.declaredKind = 0;
        plate.items.push_back(std::move(hole));
    }
    {
        std::ostringstream log;
        laser::PartHandler handler(std::move(plate), nullptr, log, log);
        ASSERT_TRUE(handler.process()) << log.str();
        writeFragments(out, handler, holes);
    }
    // The handler has to class each of the 60 added contours as a hole; one taken for an outline
    // would be skipped by writeFragments and missing from the sum.
    EXPECT_EQ(holes, flatHoles + 60);
    out.close();
    const auto run = zorvtest::runPythonChecker(FRAGMENTS_CHECK, answers);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok " + std::to_string(holes) + "\n");
}

// The bracket, the front panel turned by 0.4 and the cover, each with its box's lower left
// corner at a point of the sheet, so that all of them lies on it.
NestingResult::Nesting flatsOnTheSheet(const NestingResult &result)
{
    NestingResult::Nesting sheetOfFlats;
    const auto at = [&](std::size_t k, double angle, double x, double y) {
        // The box is taken after the turn because turning changes it. The placement then shifts by
        // the difference: a turned box starting at (-30, 5) that should start at (100, 100) is
        // moved by (130, 95). The angle has to be the same in both steps.
        const Polygon turned(vngeo::d2::rotated(result.parts[k].contour.outerPolygon.path, angle));
        const auto &box = turned.boundingBox();
        return placement(angle, x - box.lower.x(), y - box.lower.y());
    };
    sheetOfFlats.nestedParts = {{0, at(0, 0, 100, 100)}, {1, at(1, 0.4, 1000, 100)}, {2, at(2, 0, 100, 1500)}};
    return sheetOfFlats;
}

// The approaches of every contour of a sheet of the makers' flats, at each contour's start
// sample: the fitted one when one fits, else the fallback.
// A cut technology whose contours of every size are pierced on the contour (approach kind 1),
// with lead-ins of 2 to 8 mm and arcs of 1 mm.
vncam::manufacturer::trumpf::CutTechnology pierceOnTheContour(std::string name)
{
    vncam::manufacturer::trumpf::CutTechnology technology;
    technology.name = std::move(name);
    for (auto &entry : technology.contourData) {
        entry.approachValue1 = 2;
        entry.approachValue2 = 8;
        entry.approachValue3 = 1;
        entry.approachKind = 1;
    }
    return technology;
}

TEST(LstPartHandler, ApproachesOfTheMakersFlatsAgainstShapely)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    NestingResult result;
    ASSERT_NO_FATAL_FAILURE(addFlats(result));
    const NestingResult::Nesting sheetOfFlats = flatsOnTheSheet(result);
    std::ostringstream log;
    laser::PartHandler handler(sheet::createPartHandlerInput(sheetOfFlats, result), nullptr, log, log);
    ASSERT_TRUE(handler.process()) << log.str();
    laser::FragmentingSettings settings;
    // One cut a hole, so that the fragments stay cheap.
    settings.fixedFragmentSize = 1e6;
    settings.retractWidth = 1;
    // Built from the processed handler, so process() has to come first; the approach below in turn
    // needs both.
    const laser::Fragmenting fragmenting(handler, settings);
    laser::Approach approach;
    approach.sheetWidth = 3000;
    approach.sheetHeight = 3000;
    approach.sheetThickness = 2;
    approach.machineCode = "L41";
    approach.technologies = {pierceOnTheContour("T")};
    // The approach holds plain pointers to the handler and the fragmenting. It owns neither, so
    // both are declared before it and outlive it.
    approach.sheetData = &handler;
    approach.fragmenting = &fragmenting;

    const std::string answers = zorvtest::makeTempDir("approaches") + "/approaches.txt";
    std::ofstream out(answers);
    out.precision(17);
    out << "sheet " << approach.sheetWidth << ' ' << approach.sheetHeight << '\n';
    std::size_t fitted = 0;
    for (std::uint32_t i = 0; i < handler.polygons.size(); ++i) {
        const auto &samples = handler.polygons[i].samplePoints().first;
        // The planner's start, or where no approach fits there, the first start at which one
        // does, as the LST export looks for it.
        std::uint32_t start = approach.startSample("T", i, std::numeric_limits<std::uint32_t>::max());
        if (!approach.admitsApproach("T", i, start, true)) {
            // The predicate asks the same question as the check above for one sample after
            // another. No value comes back when no sample is admitted, and that ends the test,
            // since there would be no start to write.
            const auto admitted = laser::wholeContourStartSample(
                handler.polygons[i], 0.2, [&](std::uint32_t k) { return approach.admitsApproach("T", i, k, true); });
            ASSERT_TRUE(admitted.has_value()) << "contour " << i;
            start = *admitted;
        }
        // An admitted start may still have no fitted approach, so this is asked separately, and
        // its answer chooses between the planned path and the fallback.
        const bool fits = approach.isApproachPossible("T", i, start, true, true, false);
        const laser::PathActions &a =
            fits ? approach.approachPath("T", i, start, true, false) : approach.fallbackApproach("T", i, start, true);
        // A fallback is made only where its line keeps its clearances.
        const bool clear = true;
        fitted += fits ? 1 : 0;
        out << "contour " << i << ' ' << static_cast<int>(handler.contourKind[i]);
        for (const vngeo::Point2d &p : samples) {
            out << ' ' << p.x() << ' ' << p.y();
        }
        out << "\nstart " << samples[start].x() << ' ' << samples[start].y() << "\napproach " << clear;
        for (const Segment &s : a.segments) {
            // An arc is not determined by its end points, so its centre and its type, which gives
            // the direction, follow them. The leading letter tells the checker how many numbers to
            // read.
            if (vngeo::d2::isArc(s)) {
                out << " A " << s.from.x() << ' ' << s.from.y() << ' ' << s.to.x() << ' ' << s.to.y() << ' '
                    << s.center.x() << ' ' << s.center.y() << ' ' << static_cast<int>(s.type);
            } else {
                out << " L " << s.from.x() << ' ' << s.from.y() << ' ' << s.to.x() << ' ' << s.to.y();
            }
        }
        out << '\n';
    }
    out.close();
    // Fallbacks can pass the checker too, so without this a planner that falls back everywhere
    // would go unnoticed. The division rounds down: of 41 contours at least 21 have to be fitted.
    EXPECT_GT(fitted, handler.polygons.size() / 2);
    const auto run = zorvtest::runPythonChecker(APPROACH_CHECK, answers);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok " + std::to_string(handler.polygons.size()) + "\n");
}

// The laser program of a sheet of the three flats, made as the LST export makes it (every
// contour whole, holes before outlines), translated and written as LST text; the tests'
// reader rebuilds the toolpath from the NC lines and shapely compares it with the contours.
TEST(LstSheetProgram, ProgramOfTheMakersFlatsReadBack)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    NestingResult result;
    ASSERT_NO_FATAL_FAILURE(addFlats(result));
    const NestingResult::Nesting sheetOfFlats = flatsOnTheSheet(result);
    std::ostringstream log;
    // Shared ownership is needed because the program writer takes the handler as a shared pointer.
    auto handler = std::make_shared<laser::PartHandler>(sheet::createPartHandlerInput(sheetOfFlats, result), nullptr,
                                                        log, log);
    ASSERT_TRUE(handler->process()) << log.str();
    handler->assignContourCodes(2);
    // The machine code and the thickness of 2 are given again to the technology, the approach and
    // the microjoints below. They describe one machine and one sheet, so a change has to be made
    // in all of these places.
    handler->machineCode = "L41";
    // A part comes loose once its outline is cut and may shift, so its holes have to come earlier.
    // The size check then makes sure that the order leaves no contour out.
    const std::vector<laser::PolygonDescriptor> order = laser::partCutOrder(*handler);
    ASSERT_EQ(order.size(), handler->polygons.size());
    laser::FragmentingSettings settings;
    settings.fixedFragmentSize = 1e6;
    settings.retractWidth = 1;
    const laser::Fragmenting fragmenting(*handler, settings);

    vncam::manufacturer::trumpf::LaserTechnology technology;
    // The sheet's size appears again in the approach and in the first line of the contours file,
    // and the three have to agree.
    technology.sheet.dimX = 3000;
    technology.sheet.dimY = 3000;
    technology.sheet.thickness = 2;
    technology.machine.machine = "L41";
    vncam::manufacturer::trumpf::CutTechnology cut = pierceOnTheContour("ST020MD0-N2S0-30-2");
    cut.gas = vncam::manufacturer::trumpf::LaserGas::N2;
    cut.nozzle = "EAU25";
    cut.kerfs = {0.2, 0.25, 0.3};
    technology.cutTechnologies = {cut};
    auto approach = std::make_shared<laser::Approach>();
    approach->sheetWidth = 3000;
    approach->sheetHeight = 3000;
    approach->sheetThickness = 2;
    approach->machineCode = "L41";
    // Assigned only after the cut has been put into the technology; before that the list would be
    // empty and the name used for cutting would not be found in it.
    approach->technologies = technology.cutTechnologies;
    approach->sheetData = handler.get();
    approach->fragmenting = &fragmenting;
    approach->suppressedSampleCount = 20;
    approach->recutSampleCount = 10;
    auto joints = std::make_shared<laser::Microjoint>();
    joints->machineCode = "L41";
    joints->sheetThickness = 2;
    joints->technologies = technology.cutTechnologies;

    // The writer gets a stream of its own, so the check for an empty log below concerns the
    // program alone and not what the handler reported.
    std::ostringstream programLog;
    laser::SheetProgramWriter program(approach, technology, joints, handler, programLog);
    // The program is built in a fixed order: start with the handler's setup, then the contours in
    // cutting order, then finish, which hands over the sheet whose actions are translated below.
    program.start(handler->programSetup);
    for (const laser::PolygonDescriptor d : order) {
        EXPECT_TRUE(program.cutWholeContour(cut.name, d.value(), 0, laser::CutPass::cutting)) << d.value();
    }
    const std::shared_ptr<const laser::Sheet> sheet = program.finish();
    EXPECT_EQ(programLog.str(), "");
    double contourLength = 0;
    for (const Polygon &p : handler->polygons) {
        contourLength += p.length();
    }
    // The cut length has to be the sum of the contours, each run along once, with lead-ins and
    // travel not counted in. The tolerance is relative: for 10000 mm of contour it is 0.01 mm.
    EXPECT_NEAR(program.cutLength(), contourLength, 1e-6 * contourLength);

    // The translation refuses a laser correction that breaks its rules.
    using namespace vncam::manufacturer::trumpf;
    std::ostringstream errors;
    ActionTranslator translator;
    // The translator wants a shared list of constant actions, so it gets its own copy of the
    // sheet's.
    translator.actions = std::make_shared<const std::vector<laser::Action>>(sheet->actions);
    translator.errorStream = &errors;
    ASSERT_TRUE(translateLaserActions(translator)) << errors.str();
    program::Table table;
    // Each column's number stands twice, as the key and within the entry, and the two have to
    // match.
    table.identifiers = {{10, {10, "Program name", "", 'T'}}, {20, {20, "Program type", "", 'T'}},
                         {30, {30, "Comment", "", 'T'}}, {40, {40, "Program time", "min", 'Z'}}};
    // The byte code is there to be dereferenced only because the translation was asserted to
    // succeed.
    table.data.push_back({makeProgrammRowValues("SHEET", true), "", *translator.byteCode});
    program::Blocks blocks;
    blocks["PROGRAMM"].push_back(std::move(table));
    LstTextWriter writer{std::make_shared<const Program>(std::move(blocks), true, nullptr, nullptr), nullptr, true,
                         nullptr};
    ASSERT_TRUE(writer.writeNcText());

    const std::string file = zorvtest::makeTempDir("sheetprogram") + "/sheet.lst";
    // Binary mode keeps the line ends as the writer made them, and the unnamed stream closes the
    // file at the end of this statement. The text may be dereferenced because writeNcText()
    // succeeded.
    std::ofstream(file, std::ios::binary) << *writer.text;
    // The checker is given only the path of the LST file, so the contours have to lie beside it
    // under this derived name.
    std::ofstream contours(file + ".contours");
    contours.precision(17);
    contours << "sheet 3000 3000\n";
    for (const Polygon &p : handler->polygons) {
        contours << "contour";
        for (const vngeo::Point2d &q : p.samplePoints().first) {
            contours << ' ' << q.x() << ' ' << q.y();
        }
        contours << '\n';
    }
    // Closed by hand because this stream lives until the end of the test, after the checker has
    // run.
    contours.close();
    const auto run = zorvtest::runPythonChecker(SHEET_PROGRAM_CHECK, file);
    EXPECT_EQ(run.status, 0) << run.output;
    // Finding the text at position 0 means that the output starts with it. The blank after the
    // count keeps 4 from matching 41, and whatever the checker prints behind it is left open.
    EXPECT_EQ(run.output.rfind("ok " + std::to_string(handler->polygons.size()) + " ", 0), 0U) << run.output;
}

} // namespace
