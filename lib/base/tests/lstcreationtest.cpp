// The LST job files of nested sheets: the parameters' checks, the program names, and the
// jobs of nestings by hand and by the nesting run, read back by the tests' own LST reader.

#include "logcapture.hpp"

#include "zorvbase/cam/lst/lstcreation.hpp"
#include "cam/lst/parthandlerinput.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/path.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <tuple>

namespace {

using namespace zorv::cam;
using zorv::cam::sheet::LstCreationParameters;
using zorv::cam::sheet::SheetCorner;

LstCreationParameters goodParameters()
{
    LstCreationParameters p;
    p.programName = "Sheet 12/b";
    p.lttIdentifier = "T1-015-LS-N2S-30-2";
    p.sheetThickness = 1.5;
    p.sheetMaterial = "1.4301";
    return p;
}

TEST(LstCreation, ProgramNames)
{
    const struct
    {
        const char *given;
        const char *cleaned;
    } cases[] = {
        {"Sheet 12/b", "SHEET12B"},
        {"---", "ZORVPROGRAM"},
        {"", "ZORVPROGRAM"},
        {"x-y_z 42", "XYZ42"},
        {"my part-01 (copy)", "MYPART01COPY"},
        {"abcdefghijklmnopqrstuvwxyzabcd", "ABCDEFGHIJKLMNOPQRST"},
        // Letters beyond ASCII are no letters of the name.
        {"Bl\xc3\xa4" "ch 7", "BLCH7"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sheet::cleanedProgramName(c.given), c.cleaned) << c.given;
    }
}

// Values that would add lines or end a quoted value in the job's text are refused, and so
// is a thickness that no sheet has.
TEST(LstCreation, ParametersThatBreakTheJobAreRefused)
{
    EXPECT_NO_THROW(sheet::checkLstCreationParameters(goodParameters()));
    const auto withLtt = [](std::string ltt) {
        auto p = goodParameters();
        p.lttIdentifier = std::move(ltt);
        return p;
    };
    const auto withMaterial = [](std::string material) {
        auto p = goodParameters();
        p.sheetMaterial = std::move(material);
        return p;
    };
    const auto withThickness = [](double thickness) {
        auto p = goodParameters();
        p.sheetThickness = thickness;
        return p;
    };
    const LstCreationParameters refused[] = {
        withLtt("T1'X"), withLtt("T1\"X"), withLtt("T1\r\nDA,'x'"), withLtt(std::string("T1\0X", 4)),
        withLtt("T1\x7f"), withLtt("\x1f"), withMaterial("St'37"), withMaterial("St37\n"), withMaterial("\"St37\""),
        withThickness(0), withThickness(-1.5), withThickness(std::numeric_limits<double>::quiet_NaN()),
        withThickness(std::numeric_limits<double>::infinity()),
    };
    for (const auto &p : refused) {
        EXPECT_THROW(sheet::checkLstCreationParameters(p), sheet::InvalidLstParameters)
            << p.lttIdentifier << ' ' << p.sheetMaterial << ' ' << p.sheetThickness;
    }
    // Text beyond ASCII stays (a material name with an umlaut).
    EXPECT_NO_THROW(sheet::checkLstCreationParameters(withMaterial("Stahl gr\xc3\xbcn")));
}

vngeo::d2::Polygon square(double x0, double y0, double side)
{
    return vngeo::d2::Polygon(vngeo::d2::Path{vngeo::d2::Segment({x0, y0}, {x0 + side, y0}),
                                   vngeo::d2::Segment({x0 + side, y0}, {x0 + side, y0 + side}),
                                   vngeo::d2::Segment({x0 + side, y0 + side}, {x0, y0 + side}),
                                   vngeo::d2::Segment({x0, y0 + side}, {x0, y0})});
}

// A nesting that names a boundary or a part that is not there is refused before anything
// is written.
TEST(LstCreation, IndicesOutsideTheirListsAreRefused)
{
    NestingResult result;
    result.parts.push_back({{square(0, 0, 10), {}}, 0, 100, 0});
    result.boundaries.push_back({square(0, 0, 100), 10000, 0});
    NestingResult::Nesting nesting;
    nesting.nestedParts = {{0, {}}};
    for (const auto &[boundary, part] : {std::pair{1U, 0U}, std::pair{0U, 1U}, std::pair{7U, 7U}}) {
        NestingResult bad = result;
        nesting.boundaryIndex = boundary;
        nesting.nestedParts[0].partIndex = part;
        bad.nestings = {nesting};
        try {
            (void)sheet::createLstContent(bad, goodParameters());
            ADD_FAILURE() << boundary << ' ' << part;
        } catch (const sheet::InvalidNesting &error) {
            EXPECT_EQ(error.what(), "Invalid nesting: index out of range");
        }
    }
}

vngeo::d2::Polygon circle(double cx, double cy, double r)
{
    return vngeo::d2::Polygon(
        vngeo::d2::Path{vngeo::d2::Segment({cx + r, cy}, {cx + r, cy}, {cx, cy}, vngeo::d2::Segment::Type::arcCw)});
}

vngeo::CoordinateSystem<double, 2> at(double dx, double dy)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.origin = vngeo::Vector2d{dx, dy};
    return cs;
}

vngeo::d2::Polygon reversedSquare(double x0, double y0, double side)
{
    return vngeo::d2::Polygon(vngeo::d2::reversed(vngeo::d2::Path(square(x0, y0, side).path)));
}

// Nestings by hand: a plate with a square hole holding a small part with a round hole, and
// the small parts alone; the first nesting lies on the second boundary, which is not the
// size of the first.
NestingResult handNestings()
{
    NestingResult result;
    vngeo::d2::InnerOuterPolygon plate{square(0, 0, 100), {reversedSquare(30, 30, 40)}};
    vngeo::d2::InnerOuterPolygon small{square(0, 0, 20), {circle(10, 10, 3)}};
    result.parts = {{plate, 0, plate.area(), 0}, {small, 1, small.area(), 0}};
    result.boundaries = {{square(0, 0, 300), 90000, 0}, {vngeo::d2::createRectangle(0, 0, 400, 250), 100000, 0}};
    NestingResult::Nesting first;
    first.boundaryIndex = 1;
    first.multiplicity = 2;
    first.nestedParts = {{0, at(20, 20)}, {1, at(60, 60)}, {0, at(200, 40)}, {1, at(140, 150)}};
    NestingResult::Nesting second;
    second.boundaryIndex = 0;
    second.nestedParts = {{1, at(20, 20)}, {1, at(60, 20)}, {1, at(20, 60)}};
    result.nestings = {first, second};
    return result;
}

// The width of a contour's box, the lesser side.
double narrowSide(const vngeo::d2::Polygon &polygon)
{
    const vngeo::Box2d &box = polygon.boundingBox();
    return std::min(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
}

// The LST file and the contours of its nestings, for lstcreationcheck.py: contours whose
// box is narrower than leftOutBelow are those the job must leave uncut, and the laser runs
// along every other one `passes` times ("1", or "any" for at least once).
std::string writeForCheck(const std::string &text, const NestingResult &result, const std::string &job,
                          const char *passes = "1", double leftOutBelow = 0)
{
    const std::string file = zorvtest::makeTempDir("lstcreation") + "/job.lst";
    std::ofstream(file, std::ios::binary) << text;
    std::ofstream contours(file + ".contours");
    contours.precision(17);
    contours << "job " << job << "\npasses " << passes << '\n';
    for (std::size_t i = 0; i < result.nestings.size(); ++i) {
        const auto &nesting = result.nestings[i];
        const auto &box = result.boundaries[nesting.boundaryIndex].polygon.boundingBox();
        contours << "sheet " << job << i << ' ' << box.upper.x() - box.lower.x() << ' ' << box.upper.y() - box.lower.y()
                 << ' ' << nesting.multiplicity << '\n';
        for (const auto &item : sheet::createPartHandlerInput(nesting, result).items) {
            contours << (narrowSide(item.polygon) < leftOutBelow ? "left-out" : "contour");
            for (const vngeo::Point2d &p : item.polygon.samplePoints().first) {
                contours << ' ' << p.x() << ' ' << p.y();
            }
            contours << '\n';
        }
    }
    return file;
}

TEST(LstCreation, NestingsByHandAgainstTheReader)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const NestingResult result = handNestings();
    const std::string text = sheet::createLstContent(result, goodParameters());
    ASSERT_FALSE(text.empty());
    const auto run = zorvtest::runPythonChecker(LST_CREATION_CHECK, writeForCheck(text, result, "SHEET12B"));
    EXPECT_EQ(run.status, 0) << run.output;
    // Two plates and five small parts, each with a hole.
    EXPECT_EQ(run.output, "ok 2 14\n");
}

// The sheet stop is validated but written as the lower right corner: the text is the same.
TEST(LstCreation, TheSheetStopChangesNothing)
{
    const NestingResult result = handNestings();
    auto p = goodParameters();
    const std::string text = sheet::createLstContent(result, p);
    for (const SheetCorner corner : {SheetCorner::lowerLeft, SheetCorner::upperLeft, SheetCorner::upperRight}) {
        p.sheetMetalStop = corner;
        EXPECT_EQ(sheet::createLstContent(result, p), text);
    }
}

// A board of 1.591 mm with a hole 0.9 mm across, whose every point lies nearer than 0.49 mm
// to its edge, and a 3 mm hole; beside it a plate with a 6 mm hole. Three boards and the
// plate on the first sheet, one board on the second, cut twice.
NestingResult boardNestings()
{
    NestingResult result;
    vngeo::d2::InnerOuterPolygon board{vngeo::d2::createRectangle(0, 0, 40, 50),
                                       {circle(8.143, 26.243, 0.45), circle(30, 10, 1.5)}};
    vngeo::d2::InnerOuterPolygon plate{square(0, 0, 20), {circle(10, 10, 3)}};
    result.parts = {{board, 0, board.area(), 0}, {plate, 1, plate.area(), 0}};
    result.boundaries = {{vngeo::d2::createRectangle(0, 0, 400, 250), 100000, 0}};
    NestingResult::Nesting first;
    first.nestedParts = {{0, at(20, 20)}, {0, at(80, 20)}, {0, at(140, 20)}, {1, at(220, 40)}};
    NestingResult::Nesting second;
    second.multiplicity = 2;
    second.nestedParts = {{0, at(30, 100)}};
    result.nestings = {first, second};
    return result;
}

// The small hole of every board is left out of its sheet's job with a warning that names it,
// and the rest of each sheet is cut (the job read back: every other contour cut once, every
// pierce point and lead-in in the scrap; with evaporation, the laser along every other
// contour; the small holes never).
TEST(LstCreation, AHoleNoLeadInFitsIsLeftOutAndTheRestIsCut)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const NestingResult result = boardNestings();
    auto p = goodParameters();
    p.sheetThickness = 1.591;
    p.sheetMaterial = "1.0038";
    // Where the small hole of each board lies on its sheet: (nesting, placed part, x, y).
    const struct
    {
        std::uint32_t nesting;
        std::uint32_t placedPart;
        double x;
        double y;
    } small[] = {{0, 0, 20, 20}, {0, 1, 80, 20}, {0, 2, 140, 20}, {1, 0, 30, 100}};
    const struct
    {
        sheet::LstEvaporateMode evaporate;
        const char *passes;
    } modes[] = {{sheet::LstEvaporateMode::none, "1"},
                 {sheet::LstEvaporateMode::early, "any"},
                 {sheet::LstEvaporateMode::beforeEachPart, "any"}};
    for (const auto &mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode.evaporate));
        p.evaporate = mode.evaporate;
        d3test::LogCapture log("%l|%v");
        const sheet::LstJob job = sheet::createLstJob(result, p);
        const auto lines = log.lines();
        ASSERT_FALSE(job.text.empty());
        EXPECT_EQ(sheet::createLstContent(result, p), job.text);
        const auto run =
            zorvtest::runPythonChecker(LST_CREATION_CHECK, writeForCheck(job.text, result, "SHEET12B", mode.passes,
                                                                         2 * 0.49));
        EXPECT_EQ(run.status, 0) << run.output;
        // Three boards and a plate, then a board: 3 + 3 + 3 + 2 + 3 contours, 4 of them left out.
        EXPECT_EQ(run.output, "ok 2 10\n");

        ASSERT_EQ(job.leftOut.size(), std::size(small));
        for (std::size_t k = 0; k < std::size(small); ++k) {
            const sheet::LstContourLeftOut &c = job.leftOut[k];
            EXPECT_EQ(std::tuple(c.nesting, c.placedPart, c.part, c.hole),
                      std::tuple(small[k].nesting, small[k].placedPart, 0U, 0));
            const vngeo::Point2d lower(small[k].x + 7.693, small[k].y + 25.793);
            EXPECT_NEAR(c.box.lower.x(), lower.x(), 1e-9);
            EXPECT_NEAR(c.box.lower.y(), lower.y(), 1e-9);
            EXPECT_NEAR(c.box.upper.x() - c.box.lower.x(), 0.9, 1e-9);
            EXPECT_NEAR(c.box.upper.y() - c.box.lower.y(), 0.9, 1e-9);
            EXPECT_NE(c.reason.find("0.49 mm"), std::string::npos) << c.reason;
            // The warning names the sheet, the part's hole, its size and place, and why.
            const std::string named = fmt::format("hole 0 of part 0 (placed part {}), 0.900 x 0.900 mm from ({:.3f}, "
                                                  "{:.3f})",
                                                  small[k].placedPart, lower.x(), lower.y());
            const auto said = std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
                return line.starts_with(fmt::format("warning|Warning: sheet {} (program SHEET12B{})", small[k].nesting,
                                                    small[k].nesting)) &&
                       line.find(named) != std::string::npos && line.find("is left out of the job") != std::string::npos &&
                       line.find(c.reason) != std::string::npos;
            });
            EXPECT_EQ(said, 1) << named << '\n' << ::testing::PrintToString(lines);
        }
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.starts_with("error"); }),
                  0)
            << ::testing::PrintToString(lines);
    }
}

// Two equal contours on one sheet (two parts placed at the same spot): no job at all, and
// the handler's reason in the log.
TEST(LstCreation, TwoEqualContoursGiveNoJob)
{
    NestingResult result = handNestings();
    result.nestings[1].nestedParts.push_back(result.nestings[1].nestedParts.front());
    d3test::LogCapture log("%l|%v");
    EXPECT_EQ(sheet::createLstContent(result, goodParameters()), "");
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error|Error: a polygon is cut twice."), lines.end())
        << ::testing::PrintToString(lines);
}

} // namespace
