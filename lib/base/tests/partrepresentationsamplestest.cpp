// The flat representation of the shared STEP samples against the maker's flat drawings
// (read with ezdxf): with bend zones at K = 0.47 the part's extents, its holes and its bend
// lines, each placed in the frame of the outline's smallest rectangle, agree with the
// drawing's outline and its CENTERX2 lines; and a flat part written as DXF closes.

#include "zorvbase/cam/nestingmodel.hpp"
#include "cam/partrepresentation.hpp"

#include "flatpattern.hpp"
#include "oraclesupport.hpp"
#include "sampleparts.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/unfolding.hpp"

#include "vngeodxf/d2/dxf/dxfexport.hpp"
#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "d3support.hpp"
#include "testsupport.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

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

// The Cover's flat outline has four straight edges beside its hems and 42 degree bends
// that the unfolding draws through free curves; they come out as lines, not as arcs of a
// radius of about 1e7 that only rounding decides. Written as DXF, the drawing closes:
// ezdxf finds every end on another entity's end within 1e-6 and shapely polygonizes all of
// it; the program's import reads back contours that close as tightly.
TEST(PartRepresentationSamples, CoverFlatPartWrittenAsDxfCloses)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    const auto part = sampletest::samplePart("openamr_MMP.01.00.00.001_Cover.STEP");
    ASSERT_TRUE(part);
    const auto deducted = flattest::kFactorDeducted(bg::createBendGraph(part, true), 0.47);
    const TwoDimRepresentation rep = zorv::cam::defaultTwoDimRepresentationFromPart(*deducted, false);
    const vngeo::d2::Scene scene = zorv::cam::addNestingToScene(rep, 1);
    const auto isLargeArc = [](const vngeo::d2::Segment &s) { return isArc(s) && s.radius > 1e6; };
    std::size_t largeArcs = 0;
    for (const auto &region : scene.innerOuterPolygons) {
        largeArcs += std::count_if(region.value.outerPolygon.path.begin(), region.value.outerPolygon.path.end(), isLargeArc);
    }
    EXPECT_EQ(largeArcs, 0u) << "straight edges kept as arcs of a huge radius";

    const std::string text = vngeo::d2::dxf::dxfText(scene);
    const std::string file = zorvtest::makeTempDir("coverdxf") + "/cover.dxf";
    std::ofstream(file, std::ios::binary) << text;
    const zorvtest::CheckerRun run = zorvtest::runPythonChecker(DXF_CLOSURE_SCRIPT, file);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto closure = nlohmann::json::parse(run.output);
    EXPECT_EQ(closure["openEnds"], 0) << run.output;
    EXPECT_LE(closure["worstGap"].get<double>(), 1e-6) << run.output;
    EXPECT_EQ(closure["leftOver"], 0) << run.output;
    EXPECT_GE(closure["polygons"], 1) << run.output;

    const vngeo::d2::LayeredImport back = vngeo::d2::layeredFromDxf(text);
    ASSERT_EQ(back.status, 0) << back.reason;
    std::vector<vngeo::Point2d> ends;
    std::vector<std::size_t> owners;
    for (const auto &[layer, path] : back.layered.layeredPaths) {
        for (const vngeo::d2::Segment &s : path) {
            if (isArc(s) && vngeo::squaredDistance(s.from, s.to) < 1e-8) {
                continue; // a circle
            }
            ends.insert(ends.end(), {s.from, s.to});
            owners.insert(owners.end(), 2, owners.size() / 2);
        }
    }
    ASSERT_FALSE(ends.empty());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        bool met = false;
        for (std::size_t j = 0; j < ends.size() && !met; ++j) {
            met = owners[j] != owners[i] && vngeo::squaredDistance(ends[i], ends[j]) <= 1e-12;
        }
        EXPECT_TRUE(met) << "end " << i << " at " << ends[i].x() << ", " << ends[i].y() << " meets no other";
    }
}

} // namespace
