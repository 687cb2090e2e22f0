// Nestings of benchmark instances (irregular parts on 1000 x 1000 bins), and nestings
// adjusted to new counts, checked from outside: nest2check.py verifies with shapely on the
// exported contours that every part is placed as often as its count asks, inside its sheet,
// and at least the nesting distance from the others.

#include "zorvbase/cam/nest2.hpp"

#include "nest2fixtures.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nest2test;
using namespace zorv::cam;

// An instance file: the piece count, the bin's width and height, then per piece its
// vertex count and vertices.
NestorInput readInstance(const std::string &file, double distance)
{
    std::ifstream in(file);
    std::size_t pieces = 0;
    double width = 0, height = 0;
    in >> pieces >> width >> height;
    std::vector<NestorInput::Part> parts;
    for (std::size_t p = 0; p < pieces && in; ++p) {
        std::size_t n = 0;
        in >> n;
        std::vector<vngeo::Point2d> points(n);
        for (auto &point : points) {
            in >> point.x() >> point.y();
        }
        vngeo::d2::Path path;
        for (std::size_t i = 0; i < n; ++i) {
            path.emplace_back(points[i], points[(i + 1) % n]);
        }
        parts.push_back(nestorPart(InnerOuterPolygon{vngeo::d2::Polygon(path), {}}, 1));
    }
    EXPECT_TRUE(in) << file;
    return sheetInput(width, height, std::move(parts), distance);
}

void writeRing(std::ostream &out, const vngeo::d2::Polygon &ring)
{
    out << "[";
    for (std::size_t i = 0; i < ring.path.size(); ++i) {
        out << (i ? "," : "") << "[" << ring.path[i].from.x() << "," << ring.path[i].from.y() << "]";
    }
    out << "]";
}

std::string caseJson(const std::string &name, const NestorInput &input, const NestingResult &result)
{
    std::ostringstream out;
    out.precision(17);
    out << "{\"name\":\"" << name << "\",\"distance\":" << input.nestingDistance << ",\"parts\":" << input.parts.size()
        << ",\"counts\":[";
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        out << (i ? "," : "") << input.parts[i].minCount;
    }
    out << "],\"sheets\":[";
    bool firstSheet = true;
    for (const auto &nesting : result.nestings) {
        // A layout with several sheets stands for as many sheets of the same content.
        for (std::int32_t copy = 0; copy < nesting.multiplicity; ++copy) {
            out << (firstSheet ? "" : ",") << "{\"outline\":";
            firstSheet = false;
            writeRing(out, result.boundaries.at(nesting.boundaryIndex).polygon);
            out << ",\"placed\":[";
            for (std::size_t k = 0; k < nesting.nestedParts.size(); ++k) {
                const auto &placed = nesting.nestedParts[k];
                const auto &part = result.parts.at(placed.partIndex);
                InnerOuterPolygon contour = vngeo::d2::transformed(InnerOuterPolygon(part.contour), placed.placement);
                out << (k ? "," : "") << "{\"part\":" << part.partIndex << ",\"outer\":";
                writeRing(out, contour.outerPolygon);
                out << ",\"holes\":[";
                for (std::size_t h = 0; h < contour.innerPolygons.size(); ++h) {
                    out << (h ? "," : "");
                    writeRing(out, contour.innerPolygons[h]);
                }
                out << "]}";
            }
            out << "]}";
        }
    }
    out << "]}";
    return out.str();
}

TEST(Nest2Oracle, BinPackingInstances)
{
    ZORV_REQUIRE_PYTHON("shapely");
    struct Row
    {
        const char *instance;
        double distance;
    };
    std::string json = "[";
    std::size_t checked = 0;
    // Convex pieces, and pieces of which some are not convex; every piece leaves room for
    // the distance on the bin.
    for (const Row &row : {Row{"terashima1/TA001.txt", 0}, Row{"terashima1/TI003.txt", 5},
                           Row{"terashima2/TA018C10.txt", 2.5}}) {
        const std::string file = zorvtest::samplePath(std::string("nesting/binpacking/") + row.instance);
        SCOPED_TRACE(file);
        const NestorInput input = readInstance(file, row.distance);
        const auto representation = nest2::nest(input, {1000, 0});
        ASSERT_TRUE(representation);
        json += (checked++ ? "," : "") + caseJson(row.instance, input, representation->nestingResult);
    }
    json += "]";
    const std::string file = zorvtest::makeTempDir("nest2oracle") + "/cases.json";
    std::ofstream(file) << json;
    const zorvtest::CheckerRun check = zorvtest::runPythonChecker(NEST2_CHECK_SCRIPT, file);
    const std::string &lines = check.output;
    EXPECT_EQ(check.status, 0) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(checked)) << lines;
}

// The placements of each caller part over all layouts, each layout's as often as its sheets.
std::map<std::int32_t, std::vector<vngeo::CoordinateSystem<double, 2>>> placementsOf(const NestingResult &result)
{
    std::map<std::int32_t, std::vector<vngeo::CoordinateSystem<double, 2>>> placements;
    for (const auto &nesting : result.nestings) {
        for (std::int32_t copy = 0; copy < nesting.multiplicity; ++copy) {
            for (const auto &placed : nesting.nestedParts) {
                placements[result.parts.at(placed.partIndex).partIndex].push_back(placed.placement);
            }
        }
    }
    return placements;
}

std::int64_t sheetsUsed(const NestingResult &result)
{
    std::int64_t sheets = 0;
    for (const auto &nesting : result.nestings) {
        sheets += nesting.multiplicity;
    }
    return sheets;
}

// Whether every placement of `some` is one of `all`, each used once.
bool placedAmong(std::vector<vngeo::CoordinateSystem<double, 2>> some, std::vector<vngeo::CoordinateSystem<double, 2>> all)
{
    for (const auto &p : some) {
        const auto found = std::find(all.begin(), all.end(), p);
        if (found == all.end()) {
            return false;
        }
        all.erase(found);
    }
    return true;
}

// A sheet nested again after its counts changed: a part whose count stayed keeps every
// placement, one with fewer instances keeps some of its own, one with more keeps all of its
// own and gets the new ones beside them, on no more sheets; shapely checks the layout of the
// new counts (on the sheet, the nesting distance kept, every instance placed).
TEST(Nest2Oracle, AdjustedNestingKeepsThePlacementsThatStay)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const InnerOuterPolygon framed{vngeo::d2::createRectangle(0, 0, 150, 150), {vngeo::d2::createRectangle(40, 40, 110, 110)}};
    const NestorInput before = sheetInput(1000, 500,
                                          {nestorPart(rectangle(0, 0, 180, 90), 3), nestorPart({ngon(12, 60), {}}, 2),
                                           nestorPart(framed, 1), nestorPart({ngon(3, 70), {}}, 4),
                                           nestorPart(rectangle(0, 0, 60, 200), 2)},
                                          4);
    const NestorConfig config{2000, 0};
    const NestingResult previous = nest2::nestingResult(before, config, nest2::NestingRun::repeating);
    ASSERT_FALSE(previous.nestings.empty());
    struct Row
    {
        const char *name;
        std::map<std::size_t, std::int32_t> counts; // by part of `before`
        bool reversed;                              // the parts come in the other order
    };
    const std::vector<Row> rows{
        {"more of one part", {{1, 5}}, false},
        {"fewer of one part and more of another, in the other order", {{0, 1}, {3, 6}}, true},
        {"fewer of two parts", {{3, 1}, {4, 1}}, false},
    };
    std::string json = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row &row = rows[r];
        SCOPED_TRACE(row.name);
        NestorInput after = before;
        for (const auto &[part, count] : row.counts) {
            after.parts[part].minCount = after.parts[part].maxCount = count;
        }
        const std::size_t n = after.parts.size();
        // The position in `after` of each part of `before`.
        const auto at = [&](std::size_t part) { return row.reversed ? n - 1 - part : part; };
        if (row.reversed) {
            std::reverse(after.parts.begin(), after.parts.end());
        }
        const std::optional<NestingResult> adjusted = nest2::adjustedNesting(previous, after, config);
        ASSERT_TRUE(adjusted);
        EXPECT_LE(sheetsUsed(*adjusted), sheetsUsed(previous));
        auto was = placementsOf(previous);
        auto now = placementsOf(*adjusted);
        for (std::size_t part = 0; part < n; ++part) {
            SCOPED_TRACE(part);
            const auto &old = was[static_cast<std::int32_t>(part)];
            const auto &kept = now[static_cast<std::int32_t>(at(part))];
            EXPECT_EQ(std::ssize(kept), after.parts[at(part)].minCount);
            EXPECT_TRUE(kept.size() <= old.size() ? placedAmong(kept, old) : placedAmong(old, kept));
        }
        json += (r ? "," : "") + caseJson(row.name, after, *adjusted);
    }
    json += "]";
    const std::string file = zorvtest::makeTempDir("nest2adjusted") + "/cases.json";
    std::ofstream(file) << json;
    const zorvtest::CheckerRun check = zorvtest::runPythonChecker(NEST2_CHECK_SCRIPT, file);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(std::count(check.output.begin(), check.output.end(), '\n'), static_cast<long>(rows.size())) << check.output;
}

// Copies of one outline turned about its first corner by steps of 30 degrees all start at
// that corner with the same length and area: their placed contours hash alike, and pairs of
// them (turned by 30 and 330 degrees, by 90 and 270) end their first side at the same x.
// Adjusted to new counts with the parts in the other order, each copy still finds its own
// contour and keeps its placement, and so does each of equal copies; shapely checks the
// layouts.
TEST(Nest2Oracle, AdjustedNestingFindsEachOfManyCopiesThatStartAlike)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const InnerOuterPolygon angle{vngeo::d2::Polygon(vngeo::d2::Path{
                                      vngeo::d2::Segment({0, 0}, {30, 0}), vngeo::d2::Segment({30, 0}, {30, 10}),
                                      vngeo::d2::Segment({30, 10}, {10, 10}), vngeo::d2::Segment({10, 10}, {10, 25}),
                                      vngeo::d2::Segment({10, 25}, {0, 25}), vngeo::d2::Segment({0, 25}, {0, 0})}),
                                  {}};
    std::vector<NestorInput::Part> copies;
    for (int k = 0; k < 12; ++k) {
        const double c = std::cos(k * std::numbers::pi / 6), s = std::sin(k * std::numbers::pi / 6);
        vngeo::d2::Path path;
        for (const auto &segment : angle.outerPolygon.path) {
            const auto turn = [&](const vngeo::Point2d &p) { return vngeo::Point2d{c * p.x() - s * p.y(), s * p.x() + c * p.y()}; };
            path.emplace_back(turn(segment.from), turn(segment.to));
        }
        copies.push_back(nestorPart({vngeo::d2::Polygon(path), {}}, 1));
    }
    const NestorInput before = sheetInput(1000, 1000, copies, 4);
    const NestorConfig config{2000, 0};
    const NestingResult previous = nest2::nestingResult(before, config, nest2::NestingRun::repeating);
    ASSERT_FALSE(previous.nestings.empty());
    NestorInput after = before;
    after.parts[5].minCount = after.parts[5].maxCount = 3;
    std::reverse(after.parts.begin(), after.parts.end());
    const std::optional<NestingResult> adjusted = nest2::adjustedNesting(previous, after, config);
    ASSERT_TRUE(adjusted);
    auto was = placementsOf(previous);
    auto now = placementsOf(*adjusted);
    for (std::int32_t part = 0; part < 12; ++part) {
        SCOPED_TRACE(part);
        const auto &kept = now[11 - part];
        EXPECT_EQ(std::ssize(kept), part == 5 ? 3 : 1);
        EXPECT_TRUE(placedAmong(was[part], kept));
        // The copy at the same place in the result is the input's own contour.
        const auto &contour = adjusted->parts.at(static_cast<std::size_t>(std::find_if(
            adjusted->parts.begin(), adjusted->parts.end(), [&](const auto &p) { return p.partIndex == 11 - part; })
            - adjusted->parts.begin())).contour;
        EXPECT_NEAR(contour.outerPolygon.path.front().to.x(), copies[static_cast<std::size_t>(part)].iop.outerPolygon.path.front().to.x(), 1e-9);
        EXPECT_NEAR(contour.outerPolygon.path.front().to.y(), copies[static_cast<std::size_t>(part)].iop.outerPolygon.path.front().to.y(), 1e-9);
    }
    // Equal copies (one part imported again and again): every copy finds one of its own, and
    // the counts hold.
    const NestorInput equal = sheetInput(1000, 1000, std::vector<NestorInput::Part>(20, copies[1]), 4);
    const NestingResult equalBefore = nest2::nestingResult(equal, config, nest2::NestingRun::repeating);
    ASSERT_FALSE(equalBefore.nestings.empty());
    NestorInput equalAfter = equal;
    equalAfter.parts[7].minCount = equalAfter.parts[7].maxCount = 4;
    const std::optional<NestingResult> equalAdjusted = nest2::adjustedNesting(equalBefore, equalAfter, config);
    ASSERT_TRUE(equalAdjusted);
    auto equalNow = placementsOf(*equalAdjusted);
    for (std::int32_t part = 0; part < 20; ++part) {
        EXPECT_EQ(std::ssize(equalNow[part]), part == 7 ? 4 : 1) << part;
    }
    const std::string file = zorvtest::makeTempDir("nest2startalike") + "/cases.json";
    std::ofstream(file) << "[" + caseJson("copies that start alike", after, *adjusted) + ","
                               + caseJson("equal copies", equalAfter, *equalAdjusted) + "]";
    const zorvtest::CheckerRun check = zorvtest::runPythonChecker(NEST2_CHECK_SCRIPT, file);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(std::count(check.output.begin(), check.output.end(), '\n'), 2) << check.output;
}

} // namespace
