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

#include <gtest/gtest.h>

#include <string>

namespace {

namespace bg = vncad::bendgraph;
using zorv::cam::TwoDimRepresentation;

TEST(PartRepresentationSamples, BendLinesMatchTheMakersDrawings)
{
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
        const std::string dxf = zorvtest::samplePath(std::string("dxf/") + sample.dxf);
        EXPECT_TRUE(reptest::matchesMakersDrawing(rep, dxf, sample.lineShortfall));
    }
}

} // namespace
