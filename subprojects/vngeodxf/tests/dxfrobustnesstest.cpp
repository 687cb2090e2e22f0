// DXF text is outside input: cut, damaged, random and oversized texts must give a result
// (recognised or not, with or without a drawing) in bounded time and memory, never a
// crash. Run under the sanitizer build too.

#include "dxfsupport.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "d2/dxf/dxfreader.hpp"

#include "allocationwatch.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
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
    // The code page matters for the layer name below: its bytes 82 A0 are one character of two
    // bytes in code page 932.
    const std::string header =
        groups({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_932"}, {9, "$INSUNITS"}, {70, "1"},
                {9, "$ANGBASE"}, {50, "10"}, {9, "$ANGDIR"}, {70, "1"}});
    // The handles form a chain: the circle further down names 1F as its owner, the block record 1F
    // points to 22, and 22 is the layout among the objects. A change to one of these numbers
    // breaks the link.
    const std::string tables = dxftest::layerTable({{"A", 1}, {"\x82\xA0", 3}})
        + groups({{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"}, {340, "22"}, {0, "ENDTAB"}});
    const std::string objects = groups({{0, "LAYOUT"}, {5, "22"}, {100, "AcDbLayout"}, {1, "Layout1"}});
    // Two entities that give one path each wherever the block is inserted.
    const std::string inner = dxftest::line(0, 0, 1, 0, "A")
        + groups({{0, "ARC"}, {8, "A"}, {62, "5"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "0"}, {51, "120"}});
    // The insert writes the name in small letters although the block is INNER; the count of ten
    // paths depends on its being found. The unequal factors 2 and 0.5 turn the arc into part of an
    // ellipse.
    const std::string blocks = dxftest::block("INNER", 1, 1, inner)
        + dxftest::block("OUTER", 0, 0, dxftest::insert("inner", 3, 0, {{41, "2"}, {42, "0.5"}, {50, "30"}}));
    // The circle has the extrusion direction (0, 0, -1), which mirrors its x in DXF's object
    // coordinates. The spline's numbers fit together: three control points of degree 2 need 3 + 2
    // + 1 = 6 knots. An entity changed here also changes the number of paths that the next test
    // expects.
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
    // Six paths come from the line, the circle, the two polylines, the ellipse and the spline, two
    // from INNER inside OUTER and two from INNER directly. TEXT gives none.
    EXPECT_EQ(result.layered.layeredPaths.size(), 10u);
}

TEST(DxfRobustness, EveryPrefixGivesAResult)
{
    const std::string text = everyFeature();
    int converted = 0;
    // Reads the text again for each length, so the time grows with the square of its size; the
    // drawing should stay small.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const LayeredImport result = layeredFromDxf(text.substr(0, length));
        // Unrecognised text must not carry a status of success or some other code.
        if (!result.recognised) {
            EXPECT_EQ(result.status, 1);
        }
        converted += result.status == 0 ? 1 : 0;
        // Success and a drawing go together in both directions: no success without paths, and no
        // paths left behind in a failed result.
        EXPECT_EQ(result.status == 0, !result.layered.layeredPaths.empty()) << length;
    }
    // Without this the test could pass with each prefix failing, because the equivalence above
    // holds for failures too.
    EXPECT_GT(converted, 0); // prefixes ending after an ENDSEC keep their entities
}

// Damage of the kinds a broken file shows: values replaced by hostile numbers or words,
// lines dropped or doubled, bytes flipped.
std::string damaged(const std::string &text, std::mt19937 &random)
{
    // Numbers that are not finite or lie at the limits of int and double, markers of the format in
    // wrong places, the name of a block that exists (which can make an INSERT point elsewhere),
    // and bytes that are broken text in the code page.
    static const std::vector<std::string> values{"nan", "-inf", "1e308", "-1e308", "2147483647", "-2147483648",
                                                 "0", "", "VERTEX", "SEQEND", "SECTION", "ENDSEC", "BLOCK",
                                                 "ENDBLK", "INSERT", "OUTER", "TABLE", "ENDTAB", "1e-300", "\xFF\x82"};
    std::vector<std::string> lines;
    std::string current;
    // A line enters the list when its LF is met; bytes after the last LF are not carried over.
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // One to six edits. A few leave most of the drawing readable, so the damage reaches the later
    // stages of the import and not just the first check.
    const int edits = 1 + static_cast<int>(random() % 6);
    // Erasing can empty the list, and the modulo below would then divide by zero.
    for (int k = 0; k < edits && !lines.empty(); ++k) {
        const std::size_t at = random() % lines.size();
        switch (random() % 4) {
        case 0: lines[at] = values[random() % values.size()]; break;
        case 1: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 2: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]); break;
        default:
            // An empty line has no byte to change, so the edit is skipped. The new byte may itself
            // be a line end, which splits the line in two.
            if (!lines[at].empty()) {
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

// The outcome is not fixed in advance, since damage may be harmless or fatal. The test asks for a
// result that fits together and, by coming to its end, for no crash or hang.
TEST(DxfRobustness, DamagedTextsGiveAResult)
{
    const std::string text = everyFeature();
    // One engine serves all rounds, so round i depends on the draws before it. To look at one
    // failing round the loop has to run up to it.
    std::mt19937 random(20261218);
    for (int i = 0; i < 1500; ++i) {
        const LayeredImport result = layeredFromDxf(damaged(text, random));
        // Checked in both directions: a text that is not recognised or gives no path must not
        // report status 0, and one with paths must not report an error.
        EXPECT_EQ(result.status == 0, result.recognised && !result.layered.layeredPaths.empty()) << i;
    }
}

TEST(DxfRobustness, RandomBytesAreNoDxf)
{
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        // The length is 1 to 4000 bytes; the empty text has its own case further down.
        std::string bytes(1 + random() % 4000, '\0');
        for (char &c : bytes) {
            c = static_cast<char>(random() % 256);
        }
        EXPECT_FALSE(layeredFromDxf(bytes).recognised);
    }
}

TEST(DxfRobustness, HostileCountsAndSizesStayBounded)
{
    // The time covers building the texts as well as both imports.
    const auto start = std::chrono::steady_clock::now();
    // Counts that would reserve gigabytes if believed.
    const std::string tables = groups({{0, "TABLE"}, {2, "LAYER"}, {70, "2147483647"}, {0, "LAYER"}, {2, "A"},
                                       {62, "1"}, {0, "ENDTAB"}});
    // The counts claim 2147483647 knots and control points, and one of each follows. An importer
    // must go by the groups that are there.
    const std::string spline = groups({{0, "SPLINE"}, {71, "2147483647"}, {72, "2147483647"}, {73, "2147483647"},
                                       {40, "0"}, {10, "0"}, {20, "0"}});
    const LayeredImport counts = layeredFromDxf(
        dxftest::drawing(Drawing{.tables = tables, .entities = spline + dxftest::line(0, 0, 1, 0, "A")}));
    // The spline cannot be drawn, but the line beside it can, and that is enough for status 0.
    EXPECT_EQ(counts.status, 0);

    // Many layers and many entities, each on its own layer and with its own colour.
    std::vector<std::pair<std::string, int>> layers;
    std::string entities;
    // Layer colours run through 0 to 249 and entity colours through 0 to 6, so layer and colour
    // vary independently. The end point rises with i, which keeps the lines from being copies of
    // each other.
    for (int i = 0; i < 20000; ++i) {
        layers.emplace_back("L" + std::to_string(i), i % 250);
        entities += groups({{0, "LINE"}, {8, "L" + std::to_string(i)}, {62, std::to_string(i % 7)}, {10, "0"},
                            {20, "0"}, {11, "1"}, {21, std::to_string(i)}});
    }
    const LayeredImport many =
        layeredFromDxf(dxftest::drawing(Drawing{.tables = dxftest::layerTable(layers), .entities = entities}));
    ASSERT_EQ(many.status, 0);
    // One path for each line exactly, so none is lost or merged. The layers are bounded from below
    // only.
    EXPECT_EQ(many.layered.layeredPaths.size(), 20000u);
    EXPECT_GE(many.layered.layers.size(), 20000u);

    // A guard against a hang only: a loaded machine stretches the run, and speed is measured
    // by the benchmarks.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 200.0);
}

// A chain of blocks C0 -> C1 -> ... -> C(levels), the last holding a line.
std::string insertChain(int levels)
{
    // For levels = 2 this gives C0 with an INSERT of C1, C1 with an INSERT of C2, and C2 with the
    // line. The INSERT of C0 among the entities comes on top, so 64 levels mean 65 blocks and 65
    // INSERTs.
    std::string blocks;
    for (int i = 0; i < levels; ++i) {
        blocks += dxftest::block("C" + std::to_string(i), 0, 0, dxftest::insert("C" + std::to_string(i + 1), 1, 0));
    }
    blocks += dxftest::block("C" + std::to_string(levels), 0, 0, dxftest::line(0, 0, 1, 0));
    return dxftest::drawing(Drawing{.blocks = blocks, .entities = dxftest::insert("C0", 0, 0)});
}

// k INSERTs of the next block on each of d levels: k^d lines if expanded.
std::string insertFan(int k, int d)
{
    // The text grows with k times d while the expansion grows with k to the power d: k = 10 and d
    // = 4 write 40 INSERTs in the blocks and stand for 10000 lines.
    std::string blocks;
    for (int level = 0; level < d; ++level) {
        std::string inserts;
        for (int i = 0; i < k; ++i) {
            inserts += dxftest::insert("F" + std::to_string(level + 1), i, level);
        }
        blocks += dxftest::block("F" + std::to_string(level), 0, 0, inserts);
    }
    blocks += dxftest::block("F" + std::to_string(d), 0, 0, dxftest::line(0, 0, 1, 0));
    return dxftest::drawing(Drawing{.blocks = blocks, .entities = dxftest::insert("F0", 0, 0)});
}

// A closed LWPOLYLINE square of side 4 whose first x is written as given.
std::string squareWithFirstX(const std::string &x)
{
    // The string goes into the file unchanged, so words, an empty line or 1e309 reach the reader
    // as written. With 0 it is a proper square, which shows that the failing cases fail through
    // this one value.
    return groups({{0, "LWPOLYLINE"}, {70, "1"}, {10, x}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "4"}, {20, "4"},
                   {10, "0"}, {20, "4"}});
}

std::string manyLayers(int count)
{
    std::vector<std::pair<std::string, int>> layers;
    std::string entities;
    for (int i = 0; i < count; ++i) {
        // Colours run from 1 to 255 and so leave out 0 and 256, which DXF uses for BYBLOCK and
        // BYLAYER.
        layers.emplace_back("L" + std::to_string(i), 1 + i % 255);
        // Parallel lines one unit apart, which do not touch, so each stays a path of its own.
        entities += dxftest::line(0, i, 1, i, "L" + std::to_string(i));
    }
    return dxftest::drawing(Drawing{.tables = dxftest::layerTable(layers), .entities = entities});
}

std::string randomBytes(std::size_t size, unsigned seed)
{
    // Has its own engine, so the bytes depend on size and seed alone and not on which cases ran
    // before.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes) {
        c = static_cast<char>(random() % 256);
    }
    return bytes;
}

std::string entities(const std::string &body)
{
    return dxftest::drawing(Drawing{.entities = body});
}

// Outside files at their worst: each ends within seconds with the expected outcome and
// the reason that the log shows.
TEST(DxfRobustness, HostileInputsEndWithTheirOutcomeAndReason)
{
    struct Case
    {
        const char *name;
        // A function and not a string, so that a text is built when its turn comes and the large
        // ones are not all in memory together.
        std::function<std::string()> text;
        bool recognised;
        std::int32_t status;
        // Compared word for word and empty on success. A changed message in the importer has to be
        // changed here as well.
        std::string reason;
        std::size_t paths;
    };
    const std::string line = dxftest::line(0, 0, 1, 0);
    // The binary header is given its length, 22, because it ends in a zero byte at which a plain
    // literal would stop. 4294967306 is 2^32 + 10: cut to 32 bits it would pass for the ordinary
    // code 10. As no code it ends the reading before the ENDSEC, so the section is dropped
    // together with the good line ahead of it, hence "no entities". The chains of 64 and 65 levels
    // fix the nesting limit from both sides.
    const Case cases[] = {
        {"Empty", [] { return std::string(); }, false, 1, "no entities", 0},
        {"BinaryDxf", [] { return std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + randomBytes(500, 1); }, false, 1,
         "binary DXF", 0},
        {"RandomBytes", [] { return randomBytes(1 << 20, 2); }, false, 1, "no entities", 0},
        {"CodeBeyond32Bits", [&] { return entities(line + "4294967306\nLINE\n" + line); }, false, 1, "no entities", 0},
        {"HugeCounts",
         [&] {
             // The two paths are the LWPOLYLINE with its two vertices and the line. The spline,
             // with one knot and one point for degree 3, gives nothing and does not spoil the
             // rest.
             return dxftest::drawing(Drawing{
                 .tables = groups({{0, "TABLE"}, {2, "LAYER"}, {70, "2147483647"}, {0, "LAYER"}, {2, "A"}, {62, "1"},
                                   {0, "ENDTAB"}}),
                 .entities = groups({{0, "SPLINE"}, {71, "3"}, {72, "2147483647"}, {73, "2147483647"}, {40, "0"},
                                     {10, "0"}, {20, "0"}, {0, "LWPOLYLINE"}, {90, "2147483647"}, {10, "0"},
                                     {20, "0"}, {10, "1"}, {20, "1"}})
                     + line});
         },
         true, 0, "", 2},
        {"NotANumber", [] { return entities(groups({{0, "LINE"}, {10, "nan"}, {20, "0"}, {11, "1"}, {21, "0"}})); },
         true, 1, "LINE with a non-finite group 10", 0},
        {"Infinity", [] { return entities(groups({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "inf"}})); }, true, 1,
         "CIRCLE with a non-finite group 40", 0},
        {"Coordinates1e300", [] { return entities(dxftest::line(0, 0, 1e300, 1e300)); }, true, 1,
         "LINE with coordinates out of range", 0},
        {"HugeCoordinatesInInches",
         [&] {
             // 1e307 is a finite double, but in inches it becomes 2.54e308 mm, above the largest
             // double of about 1.8e308. The overflow thus arises in the conversion, after the
             // numbers of the file have passed, and the reason names inf. The line number in the
             // reason counts the header too, so a longer header would change it.
             return dxftest::drawing(Drawing{.header = groups({{9, "$INSUNITS"}, {70, "1"}}),
                                             .entities = dxftest::line(1e307, 0, 1e307, 1e150)});
         },
         true, 1, "the LINE at line 15 has a coordinate of inf mm, beyond the 1e+08 mm within which the kit's tolerance holds",
         0},
        {"HugeEllipse",
         [] {
             // A half axis of 1e300 is refused through the expansion limit and not through the
             // coordinate range, as the LINE of the same size is.
             return entities(groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "1e300"}, {21, "0"}, {40, "1"},
                                     {41, "0"}, {42, "6"}}));
         },
         true, 1, "expansion limit", 0},
        {"SelfInsertingBlock",
         [&] {
             // The block also holds a line, which could be drawn at each level on the way down.
             // Reaching the limit must discard these lines, so no path is left.
             return dxftest::drawing(Drawing{.blocks = dxftest::block("S", 0, 0, line + dxftest::insert("S", 0, 1)),
                                             .entities = dxftest::insert("S", 0, 0)});
         },
         true, 1, "nesting deeper than 64", 0},
        {"BlocksInsertingEachOther",
         [&] {
             // Neither block inserts itself directly, so looking for a block's own name among its
             // INSERTs would miss this cycle; the depth limit ends it.
             return dxftest::drawing(Drawing{.blocks = dxftest::block("A", 0, 0, dxftest::insert("B", 0, 0))
                                                 + dxftest::block("B", 0, 0, line + dxftest::insert("A", 0, 0)),
                                             .entities = dxftest::insert("A", 0, 0)});
         },
         true, 1, "nesting deeper than 64", 0},
        {"SixtyFourLevels", [] { return insertChain(64); }, true, 0, "", 1},
        {"SixtyFiveLevels", [] { return insertChain(65); }, true, 1, "nesting deeper than 64", 0},
        {"TenInsertsOnTwentyLevels", [] { return insertFan(10, 20); }, true, 1, "expansion limit", 0},
        // A vertex or bulge that holds no number fails the polyline instead of being passed
        // over, which turned the square into a triangle.
        {"VertexXAsText", [] { return entities(squareWithFirstX("abc")); }, true, 1,
         "LWPOLYLINE with a vertex whose group 10 is no number", 0},
        {"VertexXEmpty", [] { return entities(squareWithFirstX("")); }, true, 1,
         "LWPOLYLINE with a vertex whose group 10 is no number", 0},
        {"VertexXBeyondDouble", [] { return entities(squareWithFirstX("1e309")); }, true, 1,
         "LWPOLYLINE with a vertex whose group 10 is no number", 0},
        {"BulgeAsText",
         [] {
             // The bulge belongs to the first vertex, whose coordinates are good. Reading it as 0
             // would silently replace an arc by a straight side.
             return entities(groups({{0, "LWPOLYLINE"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "round"}, {10, "4"},
                                     {20, "0"}, {10, "4"}, {20, "4"}}));
         },
         true, 1, "LWPOLYLINE with a vertex whose group 42 is no number", 0},
        {"HeavyBulgeAsText",
         [] {
             // In the old form the bulge stands in the groups of a VERTEX, yet the reason names
             // the POLYLINE, the entity that fails as a whole.
             return entities(groups({{0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "0"}, {20, "0"}, {42, "x"},
                                     {0, "VERTEX"}, {10, "4"}, {20, "0"}, {0, "SEQEND"}}));
         },
         true, 1, "POLYLINE with a group 42 that is no number", 0},
        {"SplineKnotAsText",
         [] {
             // The counts are right, two points of degree 1 need 2 + 1 + 1 = 4 knots, so the
             // second knot, x, is the one thing wrong.
             return entities(groups({{0, "SPLINE"}, {71, "1"}, {72, "4"}, {73, "2"}, {40, "0"}, {40, "x"}, {40, "1"},
                                     {40, "1"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"}}));
         },
         true, 1, "SPLINE with a knot that is no number", 0},
        {"SquareAsWritten", [] { return entities(squareWithFirstX("0")); }, true, 0, "", 1},
        {"HundredThousandLayers", [] { return manyLayers(100000); }, true, 0, "", 100000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built before the clock starts, so that the time is that of the import alone.
        const std::string text = c.text();
        const auto start = std::chrono::steady_clock::now();
        const LayeredImport result = layeredFromDxf(text);
        // A guard against a hang only (see above).
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 120.0);
        // EXPECT and not ASSERT: a wrong outcome then shows its status, reason and number of paths
        // together, and the remaining cases still run.
        EXPECT_EQ(result.recognised, c.recognised);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.layered.layeredPaths.size(), c.paths);
    }
}

// Blocks that fan out to 10^10 copies of a line, written in 3 KB: refused by counting
// before anything is built, not after building copies up to the limit (1.16 GB).
TEST(DxfRobustness, BlockFanOutIsRefusedBeforeItIsBuilt)
{
    // Ten levels of ten INSERTs, a hundred in the blocks, stand for 10^10 lines.
    const std::string text = insertFan(10, 10);
    // Keeps the premise of the test true: the input stays small, so a large allocation can come
    // only from the expansion.
    EXPECT_LT(text.size(), 8192u);
    // Declared outside the lambda so that the result can still be checked after the measurement.
    LayeredImport result;
    const std::size_t bytes = zorvtest::bytesAllocatedDuring([&] { result = layeredFromDxf(text); });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.reason, "expansion limit");
    // 16 << 20 is 16777216 bytes. The bound lies far above what reading the text needs and far
    // below the cost of building copies, so it does not depend on exact figures.
    EXPECT_LT(bytes, std::size_t{16} << 20);
    // Within the limit the same structure still imports: 10^4 lines.
    const LayeredImport fan = layeredFromDxf(insertFan(10, 4));
    // Shows that the refusal goes by the number of copies and not by the pattern of blocks, which
    // is the same here.
    EXPECT_EQ(fan.status, 0) << fan.reason;
    EXPECT_EQ(fan.layered.layeredPaths.size(), 10000u);
}

// Every sample drawing cut at 16 places: a result, and a reason exactly when there is no
// drawing.
TEST(DxfRobustness, EverySampleCutAnywhereGivesAResult)
{
    for (const auto &entry : std::filesystem::directory_iterator(zorvtest::samplePath("dxf"))) {
        // Takes each file that is no .md, whatever its ending, so a file of another sort put into
        // this folder would be read as a drawing.
        if (entry.path().extension() == ".md") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = dxftest::readFile(entry.path().string());
        for (int k = 1; k <= 16; ++k) {
            // Cuts at 1/17 to 16/17 of the size, so never at the full text: 1700 bytes are cut at
            // 100, 200 and so on up to 1600. Multiplying before dividing keeps the steps even for
            // small files.
            const LayeredImport result = layeredFromDxf(text.substr(0, text.size() * static_cast<std::size_t>(k) / 17));
            // A reason without a failure is as wrong as a failure without a reason.
            EXPECT_EQ(result.status == 0, result.reason.empty()) << k;
            EXPECT_EQ(result.status == 0, !result.layered.layeredPaths.empty()) << k;
            // An unrecognised text has one status, 1, while for a recognised one the checks above
            // leave the value of a failure open.
            if (!result.recognised) {
                EXPECT_EQ(result.status, 1);
            }
        }
    }
}

} // namespace
