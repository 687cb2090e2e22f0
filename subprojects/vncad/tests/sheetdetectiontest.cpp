// Finding the sheet in the shared STEP samples read through the STEP import, checked
// against the samples' own data, the makers' flat patterns and Open CASCADE's reading of
// the same surfaces.

#include "vncad/bend.hpp"
#include "sheetdetection.hpp"
#include "vncad/vncadexception.hpp"
#include "vnstd/lentthreads.hpp"
#include "sampleparts.hpp"

#include "d3support.hpp"
#include "occtsheetsurfaces.hpp"
#include "testmodels.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <numbers>
#include <string>
#include <vector>

namespace {

using vngeo::d3::Brep;
using vngeo::d3::FaceDescriptor;
using vngeo::d3::graph::FaceGraph;
constexpr double degree = std::numbers::pi / 180;

struct Bend
{
    double angle = 0; // |angle| in radians
    double innerRadius = 0;
    // By angle (equal within 1e-3 rad), then by radius.
    friend bool operator<(const Bend &a, const Bend &b)
    {
        return a.angle < b.angle - 1e-3 || (std::abs(a.angle - b.angle) <= 1e-3 && a.innerRadius < b.innerRadius);
    }
};

struct Measured
{
    bool found = false;
    double thickness = 0;
    std::size_t flanges = 0;
    std::vector<Bend> bends; // sorted
    int positive = 0;        // bends of positive angle on the upper side
};

Measured measure(const vncad::Sheet *sheet)
{
    Measured m;
    if (!sheet) {
        return m;
    }
    m.found = true;
    m.thickness = sheet->thickness;
    const FaceGraph &upper = sheet->surfaceGraph;
    for (const auto v : upper.vertices()) {
        m.flanges += upper[v].upwardFaces.empty() ? 0 : 1;
    }
    for (const auto &e : upper.edges()) {
        const auto [a, r] = vncad::bendAngleAndRadius(e, upper);
        double inner = std::abs(r);
        if (const auto other = sheet->oppositeBend(e)) {
            inner = std::min(inner, std::abs(vncad::bendAngleAndRadius(*other, sheet->lowerSurfaceGraph).second));
        }
        m.bends.push_back({std::abs(a), inner});
        m.positive += a > 0 ? 1 : 0;
    }
    std::sort(m.bends.begin(), m.bends.end());
    return m;
}

Measured measure(const std::optional<vncad::Sheet> &sheet)
{
    return measure(sheet ? &*sheet : nullptr);
}

std::string stepText(const char *file)
{
    return d3test::readFile(d3test::stepSample(file));
}

struct SampleRow
{
    const char *file;
    bool found;
    double thickness;
    std::size_t flanges;
    std::vector<Bend> bends; // sorted by angle
    int positive;            // -1: not checked
    const char *flatPattern; // the maker's flat DXF, or null
};

Bend b(double degrees, double innerRadius)
{
    return {degrees * degree, innerRadius};
}

const std::vector<SampleRow> &sampleRows()
{
    static const std::vector<SampleRow> rows{
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", true, 2.0, 5, {b(90, 2.4), b(90, 2.4), b(90, 2.4), b(90, 2.4)}, 2,
         "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"},
        {"openamr_MMP.00.00.00.001_Front_panel.STEP", true, 2.0, 5, {b(90, 2.4), b(90, 2.4), b(90, 2.4), b(90, 2.4)}, 0,
         "openamr_MMP.00.00.00.001_Front_panel_flat.DXF"},
        {"openamr_MMP.01.00.00.001_Cover.STEP",
         true,
         0.8,
         11,
         {b(41.89, 1.2), b(41.89, 1.2), b(90, 1.2), b(90, 1.2), b(90, 1.2), b(90, 1.2), b(90, 1.2), b(90, 1.2), b(180, 0.05),
          b(180, 0.05)},
         -1,
         "openamr_MMP.01.00.00.001_Cover_flat.DXF"},
        // Four bends of inner radius 0.737 (the sample data names three): beyond one bend
        // face the flange is two separate coplanar tabs, each its own vertex. Without the
        // merging of split flanges only rings are merged, and these tabs hang on a tree.
        {"ender3_Sheetmetal_enclosure_bottom.step", true, 0.8, 5, {b(90, 0.737), b(90, 0.737), b(90, 0.737), b(90, 0.737)}, -1,
         nullptr},
        // The sharp bend is not found: the upright is narrower than the base, so its outer
        // face and the end face of the base are one face, and the inner base face borders
        // both faces of the upright. That makes the base face a side face of the upright's
        // pair while it lies on a side of the base pair; of the two conflicting pairs the
        // one of smaller area (the upright) is dropped.
        {"ender3_E_motor_bracket.step", true, 2.5, 1, {}, -1, nullptr},
        // The U-channel's 1.5 mm candidate has a third flange, an end tab bent off the base
        // with a sharp inside. On that side the tab's face meets the base and both legs
        // along straight edges (a ring of five bends); on the other side the tab meets only
        // the base (three bends). Graphs of different size are refused before rings are
        // resolved; what remains is the 40 mm "plate" between the outer faces of the legs.
        {"ender3_Support_frame.step", true, 40.0, 1, {}, -1, nullptr},
        // No bent sheet: thick plates across the solid, as the rules set no upper bound.
        {"ender3_Support_tube.step", true, 86.0, 1, {}, -1, nullptr},
        {"nist_ctc_01_asme1_ap242.stp", true, 215.0, 1, {}, -1, nullptr},
    };
    return rows;
}

void expectMeasured(const Measured &m, const SampleRow &row, const std::string &name)
{
    ASSERT_EQ(m.found, row.found) << name;
    EXPECT_NEAR(m.thickness, row.thickness, 1e-4) << name;
    EXPECT_EQ(m.flanges, row.flanges) << name;
    ASSERT_EQ(m.bends.size(), row.bends.size()) << name;
    for (std::size_t k = 0; k < m.bends.size(); ++k) {
        EXPECT_NEAR(m.bends[k].angle, row.bends[k].angle, 1e-3) << name << " bend " << k;
        EXPECT_NEAR(m.bends[k].innerRadius, row.bends[k].innerRadius, 5e-3) << name << " bend " << k;
    }
    if (row.positive >= 0) {
        EXPECT_EQ(m.positive, row.positive) << name;
    }
}

TEST(SheetSamples, ThicknessFlangesAndBends)
{
    for (const SampleRow &row : sampleRows()) {
        const auto brep = d3test::onlyBrep(stepText(row.file));
        ASSERT_TRUE(brep) << row.file;
        expectMeasured(measure(vncad::detectSheet(*brep, false)), row, row.file);
    }
}

// The detection hands its faces' outlines and its seeds' searches to the threads lent to
// it: the sheet is the one found in order, whatever loop is lent.
TEST(SheetSamples, SameSheetWhateverThreadsAreLent)
{
    for (const SampleRow &row : sampleRows()) {
        const auto brep = d3test::onlyBrep(stepText(row.file));
        ASSERT_TRUE(brep) << row.file;
        const std::optional<vncad::Sheet> inOrder = vncad::detectSheet(*brep, false);
        for (const vnstd::ParallelLoop &loop : sampletest::lentLoops()) {
            const vnstd::LentThreads lent(loop);
            const std::optional<vncad::Sheet> found = vncad::detectSheet(*brep, false);
            ASSERT_EQ(found.has_value(), inOrder.has_value()) << row.file;
            if (!found) {
                continue;
            }
            EXPECT_EQ(found->thickness, inOrder->thickness) << row.file;
            EXPECT_TRUE(found->surfaceGraph == inOrder->surfaceGraph) << row.file;
            EXPECT_TRUE(found->lowerSurfaceGraph == inOrder->lowerSurfaceGraph) << row.file;
        }
    }
}

// Open CASCADE's own surfaces: the thickness is a distance of two opposite planes, and
// each bend's inner and outer radius are the radii of a pair of coaxial cylinders.
TEST(SheetSamples, SurfacesAgreeWithOpenCascade)
{
    for (const SampleRow &row : sampleRows()) {
        if (row.bends.empty()) {
            continue;
        }
        const std::string text = stepText(row.file);
        const auto brep = d3test::onlyBrep(text);
        ASSERT_TRUE(brep);
        const Measured m = measure(vncad::detectSheet(*brep, false));
        const auto occt = brepkit::testmodels::occtSheetSurfaces(text, 2 * m.thickness);
        EXPECT_TRUE(std::any_of(occt.planeDistances.begin(), occt.planeDistances.end(),
                                [&](double d) { return std::abs(d - m.thickness) < 1e-4; }))
            << row.file;
        for (const Bend &bend : m.bends) {
            EXPECT_TRUE(std::any_of(occt.coaxialRadii.begin(), occt.coaxialRadii.end(), [&](const auto &pair) {
                return std::abs(pair.first - bend.innerRadius) < 1e-3 && std::abs(pair.second - bend.innerRadius - m.thickness) < 1e-3;
            })) << row.file << " inner radius " << bend.innerRadius;
        }
    }
}

// The makers' flat patterns draw one bend line per bend.
TEST(SheetSamples, BendCountMatchesTheFlatPatterns)
{
    ZORV_REQUIRE(zorvtest::pythonModulesMissing({"ezdxf"}));
    for (const SampleRow &row : sampleRows()) {
        if (!row.flatPattern) {
            continue;
        }
        const std::string dxf = zorvtest::samplePath(std::string("dxf/") + row.flatPattern);
        const std::string command = zorvtest::python() + " -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); print(sum(1 for e "
                                                         "in d.modelspace() if e.dxftype()=='LINE' and "
                                                         "e.dxf.linetype.upper()=='CENTERX2'))\" '" + dxf + "'";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        int lines = -1;
        EXPECT_EQ(std::fscanf(pipe, "%d", &lines), 1) << command;
        pclose(pipe);
        EXPECT_EQ(static_cast<std::size_t>(lines), row.bends.size()) << row.flatPattern;
    }
}

// Merging split flanges joins the enclosure's two tabs beyond one bend face into one
// flange, which gives the three bends of the sample data.
TEST(SheetSamples, MergedSplitFlangesOfTheEnclosure)
{
    const auto brep = d3test::onlyBrep(stepText("ender3_Sheetmetal_enclosure_bottom.step"));
    ASSERT_TRUE(brep);
    expectMeasured(measure(vncad::detectSheet(*brep, true)),
                   {"merged", true, 0.8, 4, {b(90, 0.737), b(90, 0.737), b(90, 0.737)}, -1, nullptr},
                   "enclosure bottom, merged");
}

TEST(SheetSamples, CoverFlangesOfTheAssembly)
{
    const auto tree = d3test::finishedAssembly(stepText("openamr_MMP.01.00.00.000_Cover_assembly.STEP"));
    ASSERT_TRUE(tree);
    auto breps = vngeo::d3::collectBreps(*tree);
    std::sort(breps.begin(), breps.end());
    breps.erase(std::unique(breps.begin(), breps.end()), breps.end());
    std::vector<Measured> thin;
    for (const auto &brep : breps) {
        Measured m = measure(vncad::detectSheet(*brep, false));
        if (m.found && std::abs(m.thickness - 0.8) < 1e-4 && m.bends.size() < 10) {
            thin.push_back(std::move(m));
        }
    }
    // One definition serves both cover flanges; the other 0.8 mm solid (a spring washer)
    // reads as a flat plate.
    ASSERT_EQ(thin.size(), 2u);
    std::sort(thin.begin(), thin.end(), [](const Measured &x, const Measured &y) { return x.bends.size() > y.bends.size(); });
    const SampleRow flange{"cover flange", true, 0.8, 9,
                           {b(33.9926, 1.2), b(33.9926, 1.2), b(122.74, 1.2), b(122.74, 1.2), b(132, 1.2), b(180, 0.05),
                            b(180, 0.05), b(180, 0.05)},
                           -1, nullptr};
    expectMeasured(thin[0], flange, flange.file);
    expectMeasured(thin[1], {"spring washer", true, 0.8, 1, {}, -1, nullptr}, "spring washer");
}

// ---- a part grown from one selected face

FaceDescriptor largestPlanarFace(const Brep &brep)
{
    FaceDescriptor best(0);
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        if (brep.isPlanar(FaceDescriptor(f)) && brep.faceArea(FaceDescriptor(f)) > brep.faceArea(best)) {
            best = FaceDescriptor(f);
        }
    }
    return best;
}

std::string failureOf(const Brep &brep, FaceDescriptor face)
{
    try {
        (void)vncad::detectSheetFromFace(brep, face, false);
    } catch (const vncad::Exception &e) {
        return e.what();
    }
    return "no exception";
}

TEST(SheetFromFace, SampleSurfaceBodyAndUnusedFace)
{
    const auto brep = d3test::onlyBrep(stepText("openamr_MMP.03.00.00.003_Motor_bracket.STEP"));
    ASSERT_TRUE(brep);
    const auto part = vncad::detectSheetFromFace(*brep, largestPlanarFace(*brep), false);
    ASSERT_TRUE(part->hasSheet());
    const Measured m = measure(&part->sheet());
    EXPECT_NEAR(m.thickness, 2.0, 1e-4);
    EXPECT_EQ(m.flanges, 5u);
    EXPECT_EQ(m.bends.size(), 4u);
    // The selected face lies on the upper side.
    const auto &upper = part->sheet().surfaceGraph;
    EXPECT_TRUE(upper.nodeOfFace(largestPlanarFace(*brep)));

    EXPECT_EQ(failureOf(*brep, FaceDescriptor(brep->faceCount() + 3)), "Invalid face selected");
    const auto lamp = d3test::onlyBrep(brepkit::testmodels::openShell());
    ASSERT_TRUE(lamp);
    EXPECT_EQ(failureOf(*lamp, FaceDescriptor(0)), "Shell in stepfile is 2d");
}

TEST(SheetFromFace, SameAnswersFromOneAndEightThreads)
{
    const auto brep = d3test::onlyBrep(stepText("openamr_MMP.03.00.00.003_Motor_bracket.STEP"));
    ASSERT_TRUE(brep);
    const FaceDescriptor face = largestPlanarFace(*brep);
    const auto alone = vncad::detectSheetFromFace(*brep, face, false);
    std::vector<std::future<std::shared_ptr<vncad::Part>>> runs;
    for (int k = 0; k < 8; ++k) {
        runs.push_back(std::async(std::launch::async, [&] { return vncad::detectSheetFromFace(*brep, face, false); }));
    }
    for (auto &run : runs) {
        const auto part = run.get();
        ASSERT_EQ(part->featureCount(), alone->featureCount());
        ASSERT_TRUE(part->hasSheet());
        EXPECT_TRUE(part->sheet().surfaceGraph == alone->sheet().surfaceGraph);
        EXPECT_TRUE(part->sheet().lowerSurfaceGraph == alone->sheet().lowerSurfaceGraph);
        EXPECT_EQ(part->sheet().thickness, alone->sheet().thickness);
    }
}

} // namespace
