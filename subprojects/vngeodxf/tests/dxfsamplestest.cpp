// Import of real DXF files that nobody here wrote (tests/data/dxf): flat patterns of
// sheet-metal parts and general drawings of several DXF versions.

#include "dxfsupport.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vngeo::d2;

// The sample's text; a missing sample fails the test with its name.
std::string sample(const std::string &name)
{
    return dxftest::readFile(zorvtest::samplePath("dxf/" + name));
}

vngeo::Box2d extents(const Layered &layered)
{
    vngeo::Box2d box;
    for (const Segment &s : dxftest::allSegments(layered)) {
        const vngeo::Box2d b = boundingBox(s);
        box.lower = vngeo::Point2d(std::min(box.lower.x(), b.lower.x()), std::min(box.lower.y(), b.lower.y()));
        box.upper = vngeo::Point2d(std::max(box.upper.x(), b.upper.x()), std::max(box.upper.y(), b.upper.y()));
    }
    return box;
}

std::size_t arcCount(const Layered &layered)
{
    std::size_t n = 0;
    for (const Segment &s : dxftest::allSegments(layered)) {
        n += isArc(s) ? 1 : 0;
    }
    return n;
}

struct SampleCase
{
    const char *name;
    const char *file;
    std::size_t paths;
    std::vector<std::pair<Layer, std::size_t>> layers; // each layer with its path count
    double width;                                      // extents, 0 where not checked
    double height;
};

void PrintTo(const SampleCase &c, std::ostream *out)
{
    *out << c.name;
}

class DxfSample : public testing::TestWithParam<SampleCase>
{
};

TEST_P(DxfSample, ImportsLayersPathsAndExtents)
{
    const SampleCase &c = GetParam();
    const std::string text = sample(c.file);
    const LayeredImport result = layeredFromDxf(text);
    ASSERT_TRUE(result.recognised);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.layered.layeredPaths.size(), c.paths);
    for (const auto &[layer, count] : c.layers) {
        const auto found = std::find(result.layered.layers.begin(), result.layered.layers.end(), layer);
        ASSERT_NE(found, result.layered.layers.end()) << layer.name;
        const auto descriptor = static_cast<std::size_t>(found - result.layered.layers.begin());
        EXPECT_EQ(result.layered.layerToLayeredPathDescriptors.at(descriptor).size(), count) << layer.name;
    }
    if (c.width > 0) {
        const vngeo::Box2d box = extents(result.layered);
        EXPECT_NEAR(box.upper.x() - box.lower.x(), c.width, 0.1); // the file's notes give one decimal
        EXPECT_NEAR(box.upper.y() - box.lower.y(), c.height, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DxfSample,
    testing::Values(
        // Flat patterns, R2000, millimetres: lines, bend lines, arcs and circles on layer 0.
        SampleCase{"MotorBracket", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF", 8 + 4 + 8 + 7,
                   {{{"0", 7}, 27}}, 175.8, 90.0},
        SampleCase{"FrontPanel", "openamr_MMP.00.00.00.001_Front_panel_flat.DXF", 40 + 4 + 20 + 14,
                   {{{"0", 7}, 78}}, 417.7, 197.9},
        SampleCase{"Cover", "openamr_MMP.01.00.00.001_Cover_flat.DXF", 44 + 10 + 4 + 14, {{{"0", 7}, 72}}, 661.3,
                   642.2},
        // R12 polylines with bulges, colour 20 on a layer of colour 2.
        SampleCase{"R12Polylines", "ezdxf_POLI-ALL210_12.DXF", 30, {{{"T-2DPLINE-ALL_20", 20}, 30}}, 0, 0},
        // R2018 nesting sheet: closed lightweight polylines, ellipses and circles.
        SampleCase{"Forms", "ezdxf_forms.dxf", 33 + 2 + 5, {{{"FORMS", 1}, 40}}, 0, 0},
        // One block inserted three times beside its own two entities.
        SampleCase{"CustomBlocks", "ezdxf_custom_blocks.dxf", 2 + 3 * 2, {}, 0, 0},
        // A converter's minimal file: the board and its defects on layer 0 (not in its
        // table, so on Default), quality zones of colour 40 on their own layers.
        SampleCase{"NestingBoard", "ordatasets_BALDACCI_Test1_o_0.dxf", 12,
                   {{{"Default", 0}, 8}, {{"zone_0_q1_40", 40}, 1}, {{"zone_3_q1_40", 40}, 1}}, 0, 0},
        // Its polyface mesh (a surface) draws nothing.
        SampleCase{"GeneralR12", "libredwg_example_r12.dxf", 1417, {{{"TAVOLO_2", 2}, 7}, {{"TAVOLO_3", 4}, 113}}, 0,
                   0}),
    [](const testing::TestParamInfo<SampleCase> &info) { return std::string(info.param.name); });

TEST(DxfSamples, PolylineBulgesBecomeArcs)
{
    const std::string text = sample("ezdxf_POLI-ALL210_12.DXF");
    const LayeredImport result = layeredFromDxf(text);
    ASSERT_EQ(result.status, 0);
    // 37 vertices carry a bulge; those that end an open polyline have no segment to bend.
    const std::size_t arcs = arcCount(result.layered);
    EXPECT_GT(arcs, 20u);
    EXPECT_LE(arcs, 37u);
}

TEST(DxfSamples, OneDrawingSavedInTwoVersionsImportsAlike)
{
    const std::string r2007 = sample("libredwg_example_2007.dxf");
    const std::string r2018 = sample("libredwg_example_2018.dxf");
    const LayeredImport a = layeredFromDxf(r2007);
    const LayeredImport b = layeredFromDxf(r2018);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(a.layered.layers, b.layered.layers);
    EXPECT_EQ(a.layered.layerToLayeredPathDescriptors, b.layered.layerToLayeredPathDescriptors);
    ASSERT_EQ(a.layered.layeredPaths.size(), b.layered.layeredPaths.size());
    for (std::size_t i = 0; i < a.layered.layeredPaths.size(); ++i) {
        EXPECT_TRUE(isEqual(a.layered.layeredPaths[i].second, b.layered.layeredPaths[i].second, 1e-6)) << i;
    }
    const std::vector<std::string> used{"Tavolo 3", "Tavolo 2"};
    for (const std::string &name : used) {
        EXPECT_TRUE(std::any_of(a.layered.layers.begin(), a.layered.layers.end(),
                                [&](const Layer &l) { return l.name == name; }))
            << name;
    }
    EXPECT_GT(arcCount(a.layered), 3000u); // the bulged lightweight polylines
}

// The text with every group's value replaced where the code and value match.
std::string replaceGroups(const std::string &text, const std::string &code, const std::string &from,
                          const std::string &to)
{
    std::istringstream in(text);
    std::string out;
    std::string codeLine;
    std::string valueLine;
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) {
            s.pop_back();
        }
        return s.substr(std::min(s.find_first_not_of(' '), s.size()));
    };
    while (std::getline(in, codeLine) && std::getline(in, valueLine)) {
        if (trim(codeLine) == code && trim(valueLine) == from) {
            valueLine = to;
        }
        out += codeLine + "\n" + valueLine + "\n";
    }
    return out;
}

TEST(DxfSamples, LayerNamesOfOlderFilesAreConvertedFromTheirCodePage)
{
    const std::string r2000 = sample("openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"); // AC1015, ANSI_1251
    const std::string r2007 = sample("libredwg_example_2007.dxf");                       // AC1021, UTF-8
    const std::string cyrillic = "\xCF\xF0\xE8";
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8";

    // Layer "0" renamed in the table (group 2) and in every entity (group 8).
    const std::string renamed = replaceGroups(replaceGroups(r2000, "8", "0", cyrillic), "2", "0", cyrillic);
    const LayeredImport older = layeredFromDxf(renamed);
    ASSERT_EQ(older.status, 0);
    const std::vector<Layer> expected{{utf8, 7}};
    EXPECT_EQ(older.layered.layers, expected);
    EXPECT_EQ(older.layered.layeredPaths.size(), 27u);

    // A newer file holds UTF-8 already: the same name arrives unchanged.
    const std::string renamedNewer =
        replaceGroups(replaceGroups(r2007, "8", "Tavolo 2", "Tavolo " + utf8), "2", "Tavolo 2", "Tavolo " + utf8);
    const LayeredImport newer = layeredFromDxf(renamedNewer);
    ASSERT_EQ(newer.status, 0);
    const Layer expectedNewer{"Tavolo " + utf8, 2};
    EXPECT_NE(std::find(newer.layered.layers.begin(), newer.layered.layers.end(), expectedNewer),
              newer.layered.layers.end());
}

TEST(DxfSamples, UnitsOfTheHeaderScaleToMillimetres)
{
    const std::string mm = sample("openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF");
    const std::string inches = replaceGroups(mm, "70", "4", "1"); // also other groups 70 of value 4
    const std::string unitless = replaceGroups(mm, "9", "$INSUNITS", "$NOUNITS");
    const LayeredImport a = layeredFromDxf(mm);
    const LayeredImport b = layeredFromDxf(inches);
    const LayeredImport c = layeredFromDxf(unitless);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(c.status, 0);
    const vngeo::Box2d boxA = extents(a.layered);
    const vngeo::Box2d boxB = extents(b.layered);
    const vngeo::Box2d boxC = extents(c.layered);
    EXPECT_NEAR(boxB.upper.x() - boxB.lower.x(), 25.4 * (boxA.upper.x() - boxA.lower.x()), 1e-6);
    EXPECT_NEAR(boxB.upper.y() - boxB.lower.y(), 25.4 * (boxA.upper.y() - boxA.lower.y()), 1e-6);
    EXPECT_EQ(boxC, boxA);
}

} // namespace
