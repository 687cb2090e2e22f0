// The LST job files of nested sheets: the parameters' checks, the program names, and the
// jobs of nestings by hand and by the nesting run, read back by the tests' own LST reader.

#include "logcapture.hpp"

#include <zorvbase/cam/lst/lstcreation.hpp>
#include <cam/lst/parthandlerinput.hpp>
#include <zorvbase/cam/twodimrep.hpp>

#include <vngeo/d2/path.hpp>

#include <testsupport.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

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

// The LST file and the contours of its nestings, for lstcreationcheck.py.
std::string writeForCheck(const std::string &text, const NestingResult &result, const std::string &job)
{
    const std::string file = zorvtest::makeTempDir("lstcreation") + "/job.lst";
    std::ofstream(file, std::ios::binary) << text;
    std::ofstream contours(file + ".contours");
    contours.precision(17);
    contours << "job " << job << '\n';
    for (std::size_t i = 0; i < result.nestings.size(); ++i) {
        const auto &nesting = result.nestings[i];
        const auto &box = result.boundaries[nesting.boundaryIndex].polygon.boundingBox();
        contours << "sheet " << job << i << ' ' << box.upper.x() - box.lower.x() << ' ' << box.upper.y() - box.lower.y()
                 << ' ' << nesting.multiplicity << '\n';
        for (const auto &item : sheet::createPartHandlerInput(nesting, result).items) {
            contours << "contour";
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
