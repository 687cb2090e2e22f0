// DXF text is outside input: cut, damaged, random and oversized texts must give a result
// (recognised or not, with or without a drawing) in bounded time and memory, never a
// crash. Run under the sanitizer build too.

#include "dxfsupport.hpp"

#include <d2/dxf/dxfimport.hpp>
#include <d2/dxf/dxfreader.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vngeo::d2;
using dxftest::Drawing;
using dxftest::groups;

// A drawing that uses every part of the reader: header variables, layers, block
// records, layouts, nested blocks and every entity kind.
std::string everyFeature()
{
    // The layer name made of two bytes above 0x7F appears both in the layer table and on an
    // entity, so it is read under the code page set here.
    const std::string header =
        groups({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_932"}, {9, "$INSUNITS"}, {70, "1"},
                {9, "$ANGBASE"}, {50, "10"}, {9, "$ANGDIR"}, {70, "1"}});
    const std::string tables = dxftest::layerTable({{"A", 1}, {"\x82\xA0", 3}})
        + groups({{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"}, {340, "22"}, {0, "ENDTAB"}});
    // The handles form a chain: the circle names its owner 1F, the block record 1F names the
    // layout 22, and that is this object. Changing one of these values alone breaks the link.
    const std::string objects = groups({{0, "LAYOUT"}, {5, "22"}, {100, "AcDbLayout"}, {1, "Layout1"}});
    const std::string inner = dxftest::line(0, 0, 1, 0, "A")
        + groups({{0, "ARC"}, {8, "A"}, {62, "5"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "0"}, {51, "120"}});
    // OUTER asks for "inner" in lower case, so the block is found only if the lookup ignores case.
    // The uneven scale of 2 and 0.5 turns the arc of radius 2 into part of an ellipse with the
    // half axes 4 and 1.
    const std::string blocks = dxftest::block("INNER", 1, 1, inner)
        + dxftest::block("OUTER", 0, 0, dxftest::insert("inner", 3, 0, {{41, "2"}, {42, "0.5"}, {50, "30"}}));
    // The counts of the spline fit together: 3 control points of degree 2 need 3 + 2 + 1 = 6
    // knots. An edit to one of them must carry the others along.
    const std::string entities = dxftest::line(0, 0, 10, 5, "\x82\xA0")
        + groups({{0, "CIRCLE"}, {330, "1F"}, {8, "A"}, {10, "1"}, {20, "2"}, {40, "3"}, {210, "0"}, {220, "0"},
                  {230, "-1"}})
        + groups({{0, "LWPOLYLINE"}, {8, "A"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "4"}, {20, "0"},
                  {10, "4"}, {20, "4"}})
        + groups({{0, "POLYLINE"}, {8, "A"}, {70, "1"}, {0, "VERTEX"}, {10, "0"}, {20, "0"}, {42, "-0.3"},
                  {0, "VERTEX"}, {10, "5"}, {20, "1"}, {0, "VERTEX"}, {10, "2"}, {20, "6"}, {0, "SEQEND"}})
        + groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "3"}, {21, "1"}, {40, "0.4"}, {41, "0.5"}, {42, "4"}})
        + groups({{0, "SPLINE"}, {71, "2"}, {72, "6"}, {73, "3"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"},
                  {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"}, {10, "10"}, {20, "0"}})
        + groups({{0, "TEXT"}, {1, "note"}}) + dxftest::insert("OUTER", 20, 20) + dxftest::insert("INNER", 0, -20);
    return dxftest::drawing(
        Drawing{.header = header, .tables = tables, .blocks = blocks, .entities = entities, .objects = objects});
}

TEST(DxfRobustness, TheFullDrawingImports)
{
    const LayeredImport result = layeredFromDxf(everyFeature());
    ASSERT_TRUE(result.recognised);
    ASSERT_EQ(result.status, 0);
    // Six entities draw directly: line, circle, two polylines, ellipse and spline. Each of the two
    // inserts adds the line and the arc of INNER, which makes 6 + 2 + 2 = 10; the text adds no
    // path.
    EXPECT_EQ(result.layered.layeredPaths.size(), 10u);
}

TEST(DxfRobustness, EveryPrefixGivesAResult)
{
    const std::string text = everyFeature();
    int converted = 0;
    // Both ends are included, so the empty text and the whole drawing are tried as well.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const LayeredImport result = layeredFromDxf(text.substr(0, length));
        if (!result.recognised) {
            EXPECT_EQ(result.status, 1);
        }
        converted += result.status == 0 ? 1 : 0;
        // Success and an empty drawing exclude each other: a cut that leaves no path must not
        // report status 0.
        EXPECT_EQ(result.status == 0, !result.layered.layeredPaths.empty()) << length;
    }
    EXPECT_GT(converted, 0); // prefixes ending after an ENDSEC keep their entities
}

// Damage of the kinds a broken file shows: values replaced by hostile numbers or words,
// lines dropped or doubled, bytes flipped.
std::string damaged(const std::string &text, std::mt19937 &random)
{
    // Besides extreme numbers the list holds structure words that open or close a part at the
    // wrong place. "OUTER" in place of "inner" even makes a block insert itself, so endless
    // nesting is among the cases.
    static const std::vector<std::string> values{"nan", "-inf", "1e308", "-1e308", "2147483647", "-2147483648",
                                                 "0", "", "VERTEX", "SEQEND", "SECTION", "ENDSEC", "BLOCK",
                                                 "ENDBLK", "INSERT", "OUTER", "TABLE", "ENDTAB", "1e-300", "\xFF\x82"};
    std::vector<std::string> lines;
    std::string current;
    for (const char c : text) {
        // Only lines that end in a newline are kept; a tail without one would be dropped.
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    const int edits = 1 + static_cast<int>(random() % 6);
    // One to six edits. The check for emptiness guards the modulo below, as deletions could use up
    // a very short text.
    for (int k = 0; k < edits && !lines.empty(); ++k) {
        const std::size_t at = random() % lines.size();
        switch (random() % 4) {
        case 0: lines[at] = values[random() % values.size()]; break;
        // DXF pairs a code line with a value line, so dropping or doubling a single line shifts
        // the pairing of all that follows: values are then read as codes.
        case 1: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
        // The standard library allows an element of the vector itself as the value to insert, even
        // when the storage moves.
        case 2: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]); break;
        default:
            if (!lines[at].empty()) {
                // The new byte may be a newline, which splits the line in two, or equal the old
                // one, which changes nothing.
                lines[at][random() % lines[at].size()] = static_cast<char>(random() % 256);
            }
        }
    }
    std::string out;
    for (const std::string &l : lines) {
        out += l + "\n";
    }
    return out;
}

TEST(DxfRobustness, DamagedTextsGiveAResult)
{
    const std::string text = everyFeature();
    // The seed is fixed and the edits use the generator's raw output, so the index in a failure
    // message leads back to the same damaged text on a later run.
    std::mt19937 random(20261218);
    for (int i = 0; i < 1500; ++i) {
        const LayeredImport result = layeredFromDxf(damaged(text, random));
        // Checked both ways: status 0 needs a recognised text with at least one path, and such a
        // text must not report an error.
        EXPECT_EQ(result.status == 0, result.recognised && !result.layered.layeredPaths.empty()) << i;
    }
}

TEST(DxfRobustness, RandomBytesAreNoDxf)
{
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 1 to 4000; the empty text is covered by the prefix test.
        std::string bytes(1 + random() % 4000, '\0');
        for (char &c : bytes) {
            c = static_cast<char>(random() % 256);
        }
        EXPECT_FALSE(layeredFromDxf(bytes).recognised);
    }
}

TEST(DxfRobustness, HostileCountsAndSizesStayBounded)
{
    const auto start = std::chrono::steady_clock::now();
    // Counts that would reserve gigabytes if believed.
    const std::string tables = groups({{0, "TABLE"}, {2, "LAYER"}, {70, "2147483647"}, {0, "LAYER"}, {2, "A"},
                                       {62, "1"}, {0, "ENDTAB"}});
    // Claims the largest 32-bit count for degree, knots and control points but brings one knot and
    // one point.
    const std::string spline = groups({{0, "SPLINE"}, {71, "2147483647"}, {72, "2147483647"}, {73, "2147483647"},
                                       {40, "0"}, {10, "0"}, {20, "0"}});
    const LayeredImport counts = layeredFromDxf(
        dxftest::drawing(Drawing{.tables = tables, .entities = spline + dxftest::line(0, 0, 1, 0, "A")}));
    // The plain line beside the spline is enough for success, so this does not say whether the
    // spline was drawn.
    EXPECT_EQ(counts.status, 0);

    // Many layers and many entities, each on its own layer and with its own colour.
    std::vector<std::pair<std::string, int>> layers;
    std::string entities;
    for (int i = 0; i < 20000; ++i) {
        layers.emplace_back("L" + std::to_string(i), i % 250);
        // Each line ends at a different height, from (1, 0) to (1, 19999), so no two entities are
        // alike.
        entities += groups({{0, "LINE"}, {8, "L" + std::to_string(i)}, {62, std::to_string(i % 7)}, {10, "0"},
                            {20, "0"}, {11, "1"}, {21, std::to_string(i)}});
    }
    const LayeredImport many =
        layeredFromDxf(dxftest::drawing(Drawing{.tables = dxftest::layerTable(layers), .entities = entities}));
    ASSERT_EQ(many.status, 0);
    EXPECT_EQ(many.layered.layeredPaths.size(), 20000u);
    EXPECT_GE(many.layered.layers.size(), 20000u);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The clock also covers building the texts, and the limit has to hold for the slower sanitizer
    // build too.
    EXPECT_LT(seconds, 30.0);
}

} // namespace
