// The sheet-cutting step on the shared real files: the maker's flat drawings of the
// OpenAMR parts become cutting steps whose contours shapely confirms, and every STEP part
// gives a step or a stated reason, never an exception.

#include "cam/sheetcutting.hpp"

#include "zorvbase/cam/twodimimport.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "cuttingfixtures.hpp"
#include "flatdrawings.hpp"

#include "testsupport.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/part.hpp"
#include "vncad/unfolding.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zorv::cam;
using vngeo::d2::Segment;

namespace {

using flatdrawings::isBendLine;
using flatdrawings::Oracle;

Oracle measured(const std::string &drawing)
{
    return flatdrawings::measured(drawing, CUTTING_ORACLE_SCRIPT);
}

} // namespace

TEST(SheetCuttingSamples, MakersFlatDrawingsBecomeCuttingSteps)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    const struct
    {
        const char *file;
        double thickness;
    } rows[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF", 2},
        {"openamr_MMP.00.00.00.001_Front_panel_flat.DXF", 2},
        {"openamr_MMP.01.00.00.001_Cover_flat.DXF", 0.8},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = zorvtest::samplePath(std::string("dxf/") + row.file);
        const Oracle oracle = measured(path);
        ASSERT_FALSE(oracle.bendLines.empty());

        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto import = vngeo::d2::layeredFromDxf(text.str());
        ASSERT_EQ(import.status, 0) << import.reason;
        std::vector<Segment> cutting;
        std::size_t dropped = 0;
        for (const auto &[layer, segments] : import.layered.layeredPaths) {
            for (const auto &s : segments) {
                if (isBendLine(s, oracle.bendLines)) {
                    ++dropped;
                } else {
                    cutting.push_back(s);
                }
            }
        }
        ASSERT_EQ(dropped, oracle.bendLines.size());
        const auto flat = twoDimRepFromLayered(cutting, {}, 0.001, 1);
        ASSERT_EQ(resultType(flat), TwoDimImportResultType::success);

        WorkStep step;
        step.twoDimInput = WorkStep::TwoDimInput{std::get<TwoDimImportResultSuccess>(flat).twoDimRep, row.thickness};
        const auto &drawn = step.twoDimInput->twoDimRep->innerOuterPolygons.at(0).outerPolygon.boundingBox();
        for (const bool flip : {false, true}) {
            SCOPED_TRACE(flip ? "flip side" : "upright");
            const auto reply = createWorkStep<WorkStepType::sheetCutting>(step, CreateWorkStepOptions{.flipSide = flip});
            ASSERT_EQ(reply.status, 1);
            ASSERT_EQ(reply.workStep.twoDimRep->innerOuterPolygons.size(), 1U);
            const auto &contour = reply.workStep.twoDimRep->innerOuterPolygons[0];
            EXPECT_TRUE(contour.hasNormalizedOrientation());
            EXPECT_EQ(contour.innerPolygons.size(), oracle.holes);
            EXPECT_NEAR(contour.area(), oracle.area, 1e-4 * oracle.area);
            const auto &box = contour.outerPolygon.boundingBox();
            EXPECT_NEAR(box.lower.x(), flip ? -drawn.upper.x() : drawn.lower.x(), 1e-9);
            EXPECT_NEAR(box.upper.y(), drawn.upper.y(), 1e-9);
        }
        const auto sources = createSources<WorkStepType::sheetCutting>(step);
        ASSERT_EQ(sources.sources.size(), 1U);
        EXPECT_EQ(sources.sources[0].workStep.sheetThickness(), row.thickness);
    }
}

// Bent parts, a tube and parts with sharp bends: none of them is a flat plate. The part
// way declines the bent ones without remarks and names the faces it cannot make of the
// others, which it cuts as they stand when the type is forced; what is no sheet part at
// all it declines without remarks, forced or not; nothing throws.
TEST(SheetCuttingSamples, StepPartsGiveAStepOrAReason)
{
    const struct
    {
        const char *file;
        // The faces listed as undetected features; 0 for a part declined without remarks.
        std::size_t unassignedFaces;
        // For a part that no forced type makes a flat part: the start of the reason.
        const char *noSheetPart;
    } rows[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", 0, nullptr},
        {"openamr_MMP.00.00.00.001_Front_panel.STEP", 0, nullptr},
        {"openamr_MMP.01.00.00.001_Cover.STEP", 0, nullptr},
        {"ender3_Sheetmetal_enclosure_bottom.step", 0, nullptr},
        // A sharp L bracket is read as one flange that covers little. A sharp U channel is
        // read as a 40 mm "sheet" only 1.5 wide, the tube (turned) as a plate with two
        // protrusions: neither is a sheet part.
        {"ender3_E_motor_bracket.step", 33, nullptr},
        {"ender3_Support_frame.step", 0, "its sheet is 40 mm thick and its flat part only 1.5 x 17.5 mm"},
        {"ender3_Support_tube.step", 0, "it is a solid of revolution"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        WorkStep step;
        step.part = cuttingtest::samplePart(row.file);
        WorkStepReply reply;
        ASSERT_NO_THROW(reply = createWorkStep<WorkStepType::sheetCutting>(step, std::nullopt));
        ASSERT_TRUE(step.part);
        EXPECT_EQ(reply.status, 0);
        const auto &entry = reply.indicators[WorkStepType::sheetCutting];
        if (row.noSheetPart) {
            EXPECT_TRUE(reply.indicators.empty());
            EXPECT_EQ(reply.declined.rfind(row.noSheetPart, 0), 0U) << reply.declined;
            const CreateWorkStepOptions forced{.workStepType = WorkStepType::sheetCutting};
            const auto made = createWorkStep<WorkStepType::sheetCutting>(step, forced);
            EXPECT_EQ(made.status, 0);
            EXPECT_EQ(made.declined, reply.declined);
        } else if (row.unassignedFaces == 0) {
            EXPECT_TRUE(reply.indicators.empty());
        } else {
            ASSERT_TRUE(entry && entry->unassignedFaceDescriptors);
            EXPECT_EQ(entry->unassignedFaceDescriptors->size(), row.unassignedFaces);
            EXPECT_TRUE(entry->indicators.empty());
            // Forced, the one flange is cut as it stands; the faces stay listed.
            const CreateWorkStepOptions forced{.workStepType = WorkStepType::sheetCutting};
            WorkStepReply made;
            ASSERT_NO_THROW(made = createWorkStep<WorkStepType::sheetCutting>(step, forced));
            EXPECT_EQ(made.status, 2);
            EXPECT_EQ(made.indicators[WorkStepType::sheetCutting]->unassignedFaceDescriptors,
                      entry->unassignedFaceDescriptors);
            ASSERT_TRUE(made.workStep.twoDimRep);
            EXPECT_FALSE(made.workStep.twoDimRep->innerOuterPolygons.empty());
        }
    }
}

// The source that a bending step asks for: the part with its bend graph of several
// flanges and no input assembly. It becomes a cutting step of the existing unfolding, with
// the maker's holes; unfolded once from each surface, the two flats straddle the volume
// over the thickness (the mid-surface), and each lies within 3 % of the maker's flat.
TEST(SheetCuttingSamples, BendingSourcesOfTheOpenAmrParts)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    const struct
    {
        const char *part;
        const char *flat;
        std::size_t bends;
    } rows[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF", 4},
        {"openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.00.00.00.001_Front_panel_flat.DXF", 4},
        {"openamr_MMP.01.00.00.001_Cover.STEP", "openamr_MMP.01.00.00.001_Cover_flat.DXF", 10},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.part);
        const auto part = cuttingtest::samplePart(row.part);
        ASSERT_TRUE(part && part->hasSheet());
        const Oracle maker = measured(zorvtest::samplePath(std::string("dxf/") + row.flat));
        double sum = 0;
        for (const bool upper : {true, false}) {
            SCOPED_TRACE(upper ? "upper" : "lower");
            auto graph = std::make_shared<const vncad::bendgraph::BendGraph>(vncad::bendgraph::createBendGraph(part, upper));
            ASSERT_EQ(boost::num_edges(*graph), row.bends);
            WorkStep source;
            source.part = part;
            source.internalDetails.bendGraph = graph;
            source.internalDetails.deductionBendGraph =
                std::make_shared<const vncad::bendgraph::DeductionBendGraph>(graph, false);
            const auto reply = createWorkStep<WorkStepType::sheetCutting>(source, std::nullopt);
            ASSERT_EQ(reply.status, 1);
            ReplyStateIndicatorMap engagedEmpty;
            engagedEmpty[WorkStepType::sheetCutting].emplace();
            EXPECT_EQ(reply.indicators, engagedEmpty);
            EXPECT_EQ(reply.workStep.internalDetails.deductionBendGraph, source.internalDetails.deductionBendGraph);
            EXPECT_TRUE(reply.workStep.assembly);
            ASSERT_EQ(reply.workStep.twoDimRep->innerOuterPolygons.size(), 1U);
            const auto &contour = reply.workStep.twoDimRep->innerOuterPolygons[0];
            EXPECT_EQ(contour.innerPolygons.size(), maker.holes);
            const double area = cuttingtest::exactArea(contour);
            EXPECT_NEAR(area, maker.area, 0.03 * maker.area);
            sum += area;
        }
        const double midSurface = part->brep()->volume() / part->sheet().thickness;
        EXPECT_NEAR(sum / 2, midSurface, 1e-3 * midSurface);
    }
}
