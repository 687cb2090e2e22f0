// Nestings of benchmark instances (irregular parts on 1000 x 1000 bins) checked from
// outside: nest2check.py verifies with shapely on the exported contours that every part is
// placed once, inside its sheet, and at least the nesting distance from the others.

#include <zorvbase/cam/nest2.hpp>

#include "nest2fixtures.hpp"

#include <testsupport.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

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
        << ",\"sheets\":[";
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

} // namespace
