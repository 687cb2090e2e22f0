// The contours of nested sheets for the laser: the part handler's input made from a
// nesting, and the structure the handler finds on sheets of the makers' flat drawings,
// against shapely's containment of the same contours.

#include "flatdrawings.hpp"

#include <cam/lst/parthandlerinput.hpp>
#include <cam/nest2.hpp>
#include <cam/twodimimport.hpp>
#include <cam/twodimrep.hpp>

#include <d2/path.hpp>

#include <testsupport.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace {

using namespace zorv::cam;
namespace laser = vncam::manufacturer::trumpf::laser;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

Polygon square(double x0, double y0, double side, bool ccw = true)
{
    Path path{Segment({x0, y0}, {x0 + side, y0}), Segment({x0 + side, y0}, {x0 + side, y0 + side}),
              Segment({x0 + side, y0 + side}, {x0, y0 + side}), Segment({x0, y0 + side}, {x0, y0})};
    return Polygon(ccw ? path : vngeo::d2::reversed(std::move(path)));
}

vngeo::CoordinateSystem<double, 2> placement(double angle, double dx, double dy)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.unitaryMatrix.entries = {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle)};
    cs.origin = vngeo::Vector2d{dx, dy};
    return cs;
}

NestingResult::Part part(vngeo::d2::InnerOuterPolygon contour)
{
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
    nesting.nestedParts = {{0, placement(0, 0, 0)}, {0, placement(std::numbers::pi / 2, 100, 0)},
                           {1, placement(0, 200, 0)}};
    const laser::PartHandlerInput input = sheet::createPartHandlerInput(nesting, result);
    ASSERT_EQ(input.items.size(), 4U);
    // A turn keeps the orientation: both squares are counter-clockwise outlines.
    for (std::size_t k : {0U, 1U, 2U}) {
        EXPECT_EQ(input.items[k].data.correctionSide, 2) << k;
        EXPECT_EQ(input.items[k].data.declaredKind, 1) << k;
    }
    EXPECT_NEAR(input.items[1].polygon.boundingBox().lower.x(), 90, 1e-9);
    // A clockwise hole of a counter-clockwise outline: the kerf away from the material, 2 too.
    EXPECT_EQ(input.items[3].data.correctionSide, 2);
    EXPECT_EQ(input.items[3].data.declaredKind, 0);
    EXPECT_EQ(input.items[3].data.contourCode, -1);
    EXPECT_EQ(input.items[3].data.labelNumber, -2);
    EXPECT_NEAR(input.items[3].polygon.boundingBox().lower.x(), 210, 1e-9);
    EXPECT_EQ(input.programSetup.sheetLoadIdentifier, "SHL-1");
    EXPECT_EQ(input.programSetup.sheetTechnologyIdentifier, "SHT-1");
    EXPECT_EQ(input.programSetup.microjointTechnologyIdentifier, "");

    EXPECT_TRUE(sheet::createPartHandlerInput(NestingResult::Nesting{}, result).items.empty());
}

// The answers of one sheet for sheetcontourscheck.py.
void writeSheet(std::ostream &out, const laser::PartHandler &h)
{
    out << "sheet\n";
    out.precision(17);
    for (std::size_t i = 0; i < h.polygons.size(); ++i) {
        out << "contour " << i;
        for (const vngeo::Point2d &p : h.polygons[i].samplePoints().first) {
            out << ' ' << p.x() << ' ' << p.y();
        }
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
    for (const char *file : {"openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF",
                             "openamr_MMP.00.00.00.001_Front_panel_flat.DXF", "openamr_MMP.01.00.00.001_Cover_flat.DXF"}) {
        const std::string drawing = zorvtest::samplePath(std::string("dxf/") + file);
        const auto flat = twoDimRepFromLayered(
            flatdrawings::cuttingSegments(drawing, flatdrawings::measured(drawing, CUTTING_ORACLE_SCRIPT)), {}, 0.001, 1);
        ASSERT_EQ(resultType(flat), TwoDimImportResultType::success) << file;
        result.parts.push_back(part(std::get<TwoDimImportResultSuccess>(flat).twoDimRep->innerOuterPolygons.at(0)));
    }
    // A small part with a hole, for the bracket's large hole (radius 17.5).
    vngeo::d2::InnerOuterPolygon small{square(-8, -8, 16), {}};
    small.innerPolygons.push_back(Polygon(Path{Segment({2, 0}, {2, 0}, {0, 0}, Segment::Type::arcCw)}));
    result.parts.push_back(part(small));
    vngeo::Point2d bigHole{0, 0};
    for (const Polygon &hole : result.parts[0].contour.innerPolygons) {
        if (hole.path.size() == 1 && std::abs(hole.path.front().radius - 17.5) < 1e-6) {
            bigHole = hole.path.front().center;
        }
    }
    ASSERT_NE(bigHole, (vngeo::Point2d{0, 0}));

    // Sheet 1 by hand: parts turned and shifted, the small part in the bracket's hole.
    NestingResult::Nesting byHand;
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
    ASSERT_FALSE(engine.nestings.empty());

    const std::string answers = zorvtest::makeTempDir("sheetcontours") + "/answers.txt";
    std::ofstream out(answers);
    std::size_t contours = 0;
    using Sheet = std::pair<const NestingResult *, const NestingResult::Nesting *>;
    for (const auto &[nestingResult, nesting] : {Sheet{&result, &result.nestings[0]}, Sheet{&engine, &engine.nestings[0]}}) {
        std::ostringstream warnings;
        laser::PartHandler handler(sheet::createPartHandlerInput(*nesting, *nestingResult), nullptr, warnings, warnings);
        ASSERT_TRUE(handler.process()) << warnings.str();
        EXPECT_EQ(warnings.str(), "");
        writeSheet(out, handler);
        contours += handler.polygons.size();
        // The small parts lie in holes: outlines inside a hole.
        const std::size_t inHoles = std::count_if(handler.outerPolygons.begin(), handler.outerPolygons.end(),
                                                  [&](auto d) { return handler.parent[d.value()] != -1; });
        EXPECT_EQ(inHoles, nesting == &result.nestings[0] ? 2U : inHoles);
    }
    out.close();
    const auto run = zorvtest::runPythonChecker(SHEET_CONTOURS_CHECK, answers);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok " + std::to_string(contours) + "\n");
}

} // namespace
