// Flat parts from the cutting and engraving segments of a drawing: the reports for
// drawings that are no part, the normalised contour, the engraving scene, and a real
// drawing through the DXF import whose area shapely confirms.

#include "zorvbase/cam/twodimimport.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "testsupport.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "vngeo/d2/scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace vngeo::d2;
using vngeo::Point2d;
using zorv::cam::TwoDimImportResultType;

namespace {

// Counter-clockwise unless `clockwise`.
std::vector<Segment> square(double x0, double y0, double x1, double y1, bool clockwise = false)
{
    if (clockwise) {
        return {Segment(x0, y0, x0, y1), Segment(x0, y1, x1, y1), Segment(x1, y1, x1, y0), Segment(x1, y0, x0, y0)};
    }
    return {Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1), Segment(x0, y1, x0, y0)};
}

std::vector<Segment> plus(std::vector<Segment> a, const std::vector<Segment> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::optional<Point2d> pointOf(const zorv::cam::TwoDimImportResult &r)
{
    if (const auto *p = std::get_if<zorv::cam::TwoDimImportResultPartInvalid>(&r)) {
        return p->problematicPoint;
    }
    if (const auto *e = std::get_if<zorv::cam::TwoDimImportResultEngravingInvalid>(&r)) {
        return e->problematicPoint;
    }
    return std::nullopt;
}

} // namespace

TEST(TwoDimImport, ReportsWhyADrawingIsNoPart)
{
    const auto plate = square(0, 0, 10, 10);
    struct Case
    {
        std::string name;
        std::vector<Segment> cutting;
        std::vector<Segment> engravings;
        TwoDimImportResultType type;
        std::vector<Point2d> points; // one of them is reported; none expected when empty
    };
    const std::vector<Case> cases{
        {"no cutting segments", {}, {Segment(1, 1, 2, 2)}, TwoDimImportResultType::partInvalid, {}},
        // Three sides: the builder names a free end.
        {"open contour", {plate[0], plate[1], plate[2]}, {}, TwoDimImportResultType::partInvalid, {{0, 0}, {0, 10}}},
        {"engraving outside", plate, {Segment(20, 20, 30, 20)}, TwoDimImportResultType::engravingInvalid, {{20, 20}}},
        {"engraving crossing the outline", plate, {Segment(5, 5, 15, 5)}, TwoDimImportResultType::engravingInvalid,
         {{10, 5}}},
        {"crossing an arc of the outline",
         {Segment(0, 0, 10, 0), Segment({10, 0}, {10, 10}, {10, 5}, Segment::Type::arcCcw), Segment(10, 10, 0, 10),
          Segment(0, 10, 0, 0)},
         {Segment(5, 5, 20, 5)},
         TwoDimImportResultType::engravingInvalid,
         // Where it crosses the arc, not the arc's chord.
         {{15, 5}}},
        {"the first offending engraving", plate, {Segment(1, 1, 2, 2), Segment(5, 8, 5, 12), Segment(8, 5, 12, 5)},
         TwoDimImportResultType::engravingInvalid, {{5, 10}}},
        // The test for engravings outside runs over all engravings before the one for
        // crossings.
        {"outside before crossing", plate, {Segment(5, 5, 15, 5), Segment(-5, -5, -6, -6)},
         TwoDimImportResultType::engravingInvalid, {{-5, -5}}},
        {"engraving in a hole", plus(plate, square(3, 3, 7, 7, true)), {Segment(4, 4, 6, 6)},
         TwoDimImportResultType::success, {}},
    };
    for (const auto &c : cases) {
        const auto result = zorv::cam::twoDimRepFromLayered(c.cutting, c.engravings, 0.001, 1);
        EXPECT_EQ(zorv::cam::resultType(result), c.type) << c.name;
        const auto point = pointOf(result);
        if (c.points.empty()) {
            EXPECT_FALSE(point) << c.name;
            continue;
        }
        ASSERT_TRUE(point) << c.name;
        bool found = false;
        for (const auto &p : c.points) {
            found = found || vngeo::distance(p, *point) < 1e-9;
        }
        EXPECT_TRUE(found) << c.name << ": reported " << point->x() << ", " << point->y();
    }
}

TEST(TwoDimImport, ContourIsNormalisedAndEngravingsStyled)
{
    // The outline clockwise with a counter-clockwise hole, scaled by 2.
    const auto cutting = plus(square(0, 0, 10, 10, true), square(3, 3, 7, 7));
    const std::vector<Segment> engravings{Segment(1, 1, 2, 1), Segment(1, 2, 2, 2),
                                          Segment({1, 8}, {2, 9}, {1, 9}, Segment::Type::arcCcw)};
    const auto result = zorv::cam::twoDimRepFromLayered(cutting, engravings, 0.001, 2);
    ASSERT_EQ(zorv::cam::resultType(result), TwoDimImportResultType::success);
    const auto &rep = *std::get<zorv::cam::TwoDimImportResultSuccess>(result).twoDimRep;
    ASSERT_EQ(rep.innerOuterPolygons.size(), 1u);
    const auto &contour = rep.innerOuterPolygons[0];
    EXPECT_EQ(contour.outerPolygon.orientation(), 1);
    ASSERT_EQ(contour.innerPolygons.size(), 1u);
    EXPECT_EQ(contour.innerPolygons[0].orientation(), -1);
    EXPECT_NEAR(contour.area(), 4 * (100 - 16), 1e-9);
    EXPECT_TRUE(rep.overlappingAreas.empty());
    EXPECT_TRUE(rep.bendLines.empty());
    EXPECT_TRUE(rep.bendZones.empty());

    // The engravings stay as drawn (the scale applies to the contour), in input order.
    const Scene &scene = rep.engravings;
    EXPECT_EQ(scene.size(), 3u);
    ASSERT_EQ(scene.segments.size(), 3u);
    EXPECT_EQ(scene.sceneData, scene::SceneData{});
    scene::Style style;
    style.strokeColor = scene::Color::engraving;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.segments[i].sequenceNumber, static_cast<std::int32_t>(i));
        EXPECT_EQ(scene.segments[i].style, style);
        EXPECT_EQ(scene.segments[i].objectData, scene::ObjectData{});
        EXPECT_TRUE(isEqual(scene.segments[i].value, engravings[i], 1e-12)) << i;
    }
}

TEST(TwoDimImport, RealDrawingThroughTheDxfImport)
{
    // A nesting board with seven defects on layer 0 and four quality zones on layers of
    // their own; the fourth zone reaches over the board's upper edge, where its edge from
    // (7335, 0) to (7405, -23) lies wholly outside the board.
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    const std::string path = zorvtest::samplePath("dxf/ordatasets_BALDACCI_Test1_o_0.dxf");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto import = layeredFromDxf(text.str());
    ASSERT_TRUE(import.recognised);
    ASSERT_EQ(import.status, 0) << import.reason;
    const auto segmentsOf = [&](const std::vector<std::string> &layers) {
        std::vector<Segment> out;
        for (const auto &[layer, p] : import.layered.layeredPaths) {
            for (const auto &name : layers) {
                if (import.layered.layers.at(layer).name == name) {
                    out.insert(out.end(), p.begin(), p.end());
                }
            }
        }
        return out;
    };
    // The import names a layer missing from the table "Default", the others by name and
    // colour.
    const auto cutting = segmentsOf({"Default"});
    const auto zones = segmentsOf({"zone_0_q1_40", "zone_1_q1_40", "zone_2_q1_40"});

    const auto result = zorv::cam::twoDimRepFromLayered(cutting, zones, 0.001, 1);
    ASSERT_EQ(zorv::cam::resultType(result), TwoDimImportResultType::success)
        << "at " << pointOf(result).value_or(Point2d(0, 0)) << ", " << cutting.size() << " cutting segments";
    const auto &rep = *std::get<zorv::cam::TwoDimImportResultSuccess>(result).twoDimRep;
    ASSERT_EQ(rep.innerOuterPolygons.size(), 1u);
    EXPECT_EQ(rep.engravings.segments.size(), zones.size());

    const std::string out = zorvtest::makeTempDir("flatarea") + "/area.txt";
    const std::string command =
        zorvtest::python() + " " + FLAT_AREA_ORACLE_SCRIPT + " '" + path + "' 0 > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream figures(out);
    double area = 0;
    std::size_t holes = 0;
    figures >> area >> holes;
    EXPECT_EQ(rep.innerOuterPolygons[0].innerPolygons.size(), holes);
    EXPECT_NEAR(rep.innerOuterPolygons[0].area(), area, 1e-9 * area);

    const auto crossing = zorv::cam::twoDimRepFromLayered(cutting, segmentsOf({"zone_3_q1_40"}), 0.001, 1);
    ASSERT_EQ(zorv::cam::resultType(crossing), TwoDimImportResultType::engravingInvalid);
    EXPECT_EQ(pointOf(crossing), Point2d(7335, 0));
}
