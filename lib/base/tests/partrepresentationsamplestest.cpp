// The flat representation of the shared STEP samples against the maker's flat drawings
// (read with ezdxf): with bend zones at K = 0.47 the part's extents, its holes and its bend
// lines, each placed in the frame of the outline's smallest rectangle, agree with the
// drawing's outline and its CENTERX2 lines.

#include "cam/partrepresentation.hpp"

#include "flatpattern.hpp"
#include "oraclesupport.hpp"
#include "sampleparts.hpp"

#include <bendgraph.hpp>
#include <unfolding.hpp>

#include <d3support.hpp>
#include <testsupport.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace bg = vncad::bendgraph;
using zorv::cam::TwoDimRepresentation;

// The representation's largest contour and all its bend-line pieces, as the oracle reads
// them.
std::string ringsOf(const TwoDimRepresentation &rep)
{
    const vngeo::d2::InnerOuterPolygon *largest = nullptr;
    for (const auto &c : rep.innerOuterPolygons) {
        if (!largest || c.area() > largest->area()) {
            largest = &c;
        }
    }
    std::string json = reptest::contourJson(*largest);
    json.pop_back();
    json += ",\"bends\":[";
    bool first = true;
    for (const auto &pieces : rep.bendLines) {
        for (const auto &s : pieces) {
            json += (first ? "[" : ",[") + std::to_string(s.from.x()) + "," + std::to_string(s.from.y()) + ","
                + std::to_string(s.to.x()) + "," + std::to_string(s.to.y()) + "]";
            first = false;
        }
    }
    return json + "]}";
}

TEST(PartRepresentationSamples, BendLinesMatchTheMakersDrawings)
{
    ZORV_REQUIRE_SHARED_DATA("step");
    ZORV_REQUIRE_SHARED_DATA("dxf");
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    struct Sample
    {
        const char *step;
        const char *dxf;
        // How much shorter our lines are than the drawing's.
        double lineShortfall;
    };
    const Sample samples[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF", 0},
        // The four bends of the panel meet at its corners, where their zones widen in
        // curves towards the neighbour's: the line through the middle of a zone ends 0.66
        // before the zone's outer edge, along which the drawing's lines run (380.66 and
        // 160.86 against 379.34 and 159.54).
        {"openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.00.00.00.001_Front_panel_flat.DXF", 1.32},
    };
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.step);
        const auto part = sampletest::samplePart(sample.step);
        ASSERT_TRUE(part);
        const auto deducted = flattest::kFactorDeducted(bg::createBendGraph(part, true), 0.47);
        const TwoDimRepresentation rep = zorv::cam::defaultTwoDimRepresentationFromPart(*deducted, false);
        ASSERT_FALSE(rep.innerOuterPolygons.empty());
        const std::string dxf = (d3test::sharedStepDir().parent_path() / "dxf" / sample.dxf).string();
        const auto theirs = nlohmann::json::parse(reptest::runPython(BEND_LINE_ORACLE_SCRIPT, "dxf '" + dxf + "'"), nullptr, false);
        const std::string input = ringsOf(rep);
        const auto ours = nlohmann::json::parse(reptest::runPython(BEND_LINE_ORACLE_SCRIPT, "rings /dev/stdin", input), nullptr, false);
        ASSERT_TRUE(theirs.is_object());
        ASSERT_TRUE(ours.is_object());
        EXPECT_NEAR(ours["rectLong"].get<double>(), theirs["rectLong"].get<double>(), 0.1);
        EXPECT_NEAR(ours["rectShort"].get<double>(), theirs["rectShort"].get<double>(), 0.1);
        EXPECT_EQ(ours["holes"], theirs["holes"]);
        const auto &lines = ours["bendLines"];
        const auto &expected = theirs["bendLines"];
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i][0].get<double>(), expected[i][0].get<double>(), 0.1) << "bend line " << i << " along";
            EXPECT_NEAR(lines[i][1].get<double>(), expected[i][1].get<double>(), 0.1) << "bend line " << i << " across";
            EXPECT_NEAR(lines[i][2].get<double>() + sample.lineShortfall, expected[i][2].get<double>(), 0.1)
                << "bend line " << i << " length";
            EXPECT_NEAR(lines[i][3].get<double>(), expected[i][3].get<double>(), 1e-3) << "bend line " << i << " angle";
        }
    }
}

} // namespace
