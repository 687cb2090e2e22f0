// The import beside an outside reader: ezdxf (tests/dxfpeer.py) reads the same file, and
// the paths (count, closed areas, boxes) and, for drawings without block references, the
// layers must agree. On the shared samples and on drawings that ezdxf writes itself.

#include "dxfsupport.hpp"
#include "pathmeasures.hpp"

#include "d2/dxf/dxfinterpretation.hpp"
#include "d2/dxf/dxfreader.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "vngeo/d2/segment.hpp"

#include "testsupport.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vngeo::d2 {
void PrintTo(const Layer &layer, std::ostream *out)
{
    *out << '{' << layer.name << ", " << layer.number << '}';
}
} // namespace vngeo::d2

namespace {

using namespace vngeo::d2;
namespace fs = std::filesystem;

struct PathSummary
{
    bool closed = false;
    double area = 0;
    double box[4] = {0, 0, 0, 0};
};

std::string run(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[65536];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

nlohmann::json peerOf(const std::string &file)
{
    const std::string out =
        run("'" + zorvtest::python() + "' '" VNGEO_DXF_PEER_SCRIPT "' '" + file + "' " + std::string("2>&1"));
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << out.substr(0, 2000);
    return parsed;
}

std::vector<PathSummary> summaries(const Layered &layered)
{
    std::vector<PathSummary> out;
    for (const auto &[layer, path] : layered.layeredPaths) {
        PathSummary s;
        s.closed = isClosed(path, 1e-4);
        if (s.closed) {
            s.area = std::abs(pathtest::enclosedArea(path));
        }
        auto box = boundingBox(path.front());
        for (const Segment &segment : path) {
            const auto b = boundingBox(segment);
            box.lower = vngeo::Point2d(std::min(box.lower.x(), b.lower.x()), std::min(box.lower.y(), b.lower.y()));
            box.upper = vngeo::Point2d(std::max(box.upper.x(), b.upper.x()), std::max(box.upper.y(), b.upper.y()));
        }
        s.box[0] = box.lower.x();
        s.box[1] = box.lower.y();
        s.box[2] = box.upper.x();
        s.box[3] = box.upper.y();
        out.push_back(s);
    }
    return out;
}

std::vector<PathSummary> summaries(const nlohmann::json &peer)
{
    std::vector<PathSummary> out;
    for (const auto &p : peer.at("paths")) {
        PathSummary s;
        s.closed = p.at("closed").get<bool>();
        s.area = p.at("area").get<double>();
        for (int i = 0; i < 4; ++i) {
            s.box[i] = p.at("box").at(i).get<double>();
        }
        out.push_back(s);
    }
    return out;
}

bool near(double a, double b, double scale)
{
    return std::abs(a - b) <= 1e-3 * std::max({std::abs(a), std::abs(b), scale});
}

bool matches(const PathSummary &a, const PathSummary &b)
{
    const double size = std::max({a.box[2] - a.box[0], a.box[3] - a.box[1], 1e-3});
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a.box[i] - b.box[i]) > 1e-3 * size + 1e-6) {
            return false;
        }
    }
    return a.closed == b.closed && (!a.closed || near(a.area, b.area, 0));
}

// Every path of ours finds its own partner among the peer's, whatever the order (the
// peer reads model and paper spaces apart, the import reads the file in order).
void expectSamePaths(const Layered &layered, const nlohmann::json &peer)
{
    const auto ours = summaries(layered);
    auto theirs = summaries(peer);
    EXPECT_EQ(ours.size(), theirs.size());
    std::vector<double> ourAreas;
    std::vector<double> theirAreas;
    for (const PathSummary &s : ours) {
        const auto partner = std::find_if(theirs.begin(), theirs.end(), [&](const PathSummary &t) { return matches(s, t); });
        if (partner == theirs.end()) {
            ADD_FAILURE() << "no partner for the path with box (" << s.box[0] << ", " << s.box[1] << ") - (" << s.box[2]
                          << ", " << s.box[3] << "), closed " << s.closed << ", area " << s.area;
            continue;
        }
        if (s.closed) {
            ourAreas.push_back(s.area);
            theirAreas.push_back(partner->area);
        }
        theirs.erase(partner);
    }
    for (const PathSummary &t : theirs) {
        ADD_FAILURE() << "no partner for ezdxf's path with box (" << t.box[0] << ", " << t.box[1] << ") - ("
                      << t.box[2] << ", " << t.box[3] << "), closed " << t.closed << ", area " << t.area;
    }
    std::sort(ourAreas.begin(), ourAreas.end());
    std::sort(theirAreas.begin(), theirAreas.end());
    ASSERT_EQ(ourAreas.size(), theirAreas.size());
    for (std::size_t i = 0; i < ourAreas.size(); ++i) {
        EXPECT_TRUE(near(ourAreas[i], theirAreas[i], 0)) << ourAreas[i] << " vs " << theirAreas[i];
    }
}

void expectSameLayers(const Layered &layered, const nlohmann::json &peer)
{
    if (!peer.contains("layers")) {
        return;
    }
    std::vector<Layer> expected;
    for (const auto &l : peer.at("layers")) {
        expected.push_back({l.at(0).get<std::string>(), l.at(1).get<std::int32_t>()});
    }
    EXPECT_EQ(layered.layers, expected);
}

void compareWithPeer(const std::string &file)
{
    const nlohmann::json peer = peerOf(file);
    ASSERT_TRUE(peer.is_object());
    const LayeredImport result = layeredFromDxf(dxftest::readFile(file));
    ASSERT_TRUE(result.recognised) << result.reason;
    ASSERT_EQ(result.status, 0) << result.reason;
    expectSamePaths(result.layered, peer);
    expectSameLayers(result.layered, peer);
}

std::vector<std::string> sampleFiles()
{
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(zorvtest::samplePath("dxf"))) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".dxf" || ext == ".DXF") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DxfPeer, EverySampleImportsAsEzdxfReadsIt)
{
    ZORV_REQUIRE_PYTHON("ezdxf");
    const auto files = sampleFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string &file : files) {
        SCOPED_TRACE(fs::path(file).filename().string());
        compareWithPeer(file);
    }
}

// Drawings that ezdxf writes: every entity kind, nested and transformed block
// references, a paper layout, units and code pages, in three DXF versions.
TEST(DxfPeer, DrawingsWrittenByEzdxfImportAlike)
{
    ZORV_REQUIRE_PYTHON("ezdxf");
    const std::string dir = zorvtest::makeTempDir("dxfpeer");
    const std::string out = run("'" + zorvtest::python() + "' '" VNGEO_DXF_PEER_SCRIPT "' --write '" + dir + "' 2>&1");
    const auto written = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(written.is_array()) << out.substr(0, 2000);
    ASSERT_GE(written.size(), 10u);
    for (const auto &name : written) {
        SCOPED_TRACE(name.get<std::string>());
        compareWithPeer(dir + "/" + name.get<std::string>());
    }
}

// An elliptic arc whose end parameter lies below its start runs counter-clockwise through
// 2 pi, as ezdxf draws it: from (2.837, -4.795) past (9.900, -0.706) to (5.403, 4.207),
// never through the far side at x = -10. Also with the extrusion turned round.
TEST(DxfPeer, EllipseArcPastTwoPiAsEzdxfDrawsIt)
{
    ZORV_REQUIRE_PYTHON("ezdxf");
    const std::string dir = zorvtest::makeTempDir("dxfellipse");
    for (const std::string extrusion : {"", "210\n0\n220\n0\n230\n-1\n"}) {
        SCOPED_TRACE(extrusion.empty() ? "along +z" : "along -z");
        const std::string file = dir + (extrusion.empty() ? "/up.dxf" : "/down.dxf");
        // Millimetres, so that ezdxf does not take the file for one in metres.
        std::ofstream(file) << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                            << "0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
                            << extrusion << "40\n0.5\n41\n5.0\n42\n1.0\n0\nENDSEC\n0\nEOF\n";
        const LayeredImport result = layeredFromDxf(dxftest::readFile(file));
        ASSERT_EQ(result.status, 0) << result.reason;
        ASSERT_EQ(result.layered.layeredPaths.size(), 1u);
        expectSamePaths(result.layered, peerOf(file));
    }
}

// Imports on threads are independent: eight at once give what one gives alone.
TEST(DxfPeer, EightThreadsGiveTheOneThreadResults)
{
    const auto files = sampleFiles();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> texts;
    std::vector<LayeredImport> alone;
    for (int i = 0; i < 8; ++i) {
        texts.push_back(dxftest::readFile(files[static_cast<std::size_t>(i) % files.size()]));
        alone.push_back(layeredFromDxf(texts.back()));
    }
    std::vector<LayeredImport> together(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { together[i] = layeredFromDxf(texts[i]); });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(together[i].status, alone[i].status);
        EXPECT_EQ(together[i].layered.layers, alone[i].layered.layers);
        ASSERT_EQ(together[i].layered.layeredPaths.size(), alone[i].layered.layeredPaths.size());
        for (std::size_t k = 0; k < alone[i].layered.layeredPaths.size(); ++k) {
            EXPECT_TRUE(together[i].layered.layeredPaths[k].second == alone[i].layered.layeredPaths[k].second);
        }
    }
}

// A coordinate in its shortest exact form, so that ends written twice read as one point.
std::string shortest(double v)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// A seeded sheet of separate LINE entities in the style of a large cutting drawing: short
// lines with random starts on 3000 x 1500 and ends within 5 of them, and among them closed
// contours and open chains whose lines meet end to end (every other line of a contour
// drawn backwards). Enough entities that the import converts them on several threads.
struct LineSheet
{
    std::string text;
    std::size_t lines = 0;
    std::size_t contours = 0;
    std::size_t chainEnds = 0;
};

LineSheet lineSheet(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> sheetX(0, 3000);
    std::uniform_real_distribution<double> sheetY(0, 1500);
    std::uniform_real_distribution<double> offset(-5, 5);
    LineSheet sheet;
    std::string &t = sheet.text;
    t = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const auto line = [&](double x1, double y1, double x2, double y2) {
        t += "0\nLINE\n8\n0\n10\n" + shortest(x1) + "\n20\n" + shortest(y1) + "\n11\n" + shortest(x2) + "\n21\n" +
             shortest(y2) + "\n";
        ++sheet.lines;
    };
    for (int k = 0; k < 2400; ++k) {
        const double x = sheetX(random);
        const double y = sheetY(random);
        if (k % 20 == 5) {
            // A contour of 3 to 6 lines round (x, y).
            const int corners = 3 + k / 20 % 4;
            std::vector<std::pair<double, double>> at;
            for (int c = 0; c < corners; ++c) {
                const double a = 2 * std::numbers::pi * c / corners + 0.3 * k;
                at.emplace_back(x + 4 * std::cos(a), y + 4 * std::sin(a));
            }
            for (int c = 0; c < corners; ++c) {
                const auto &[ax, ay] = at[static_cast<std::size_t>(c)];
                const auto &[bx, by] = at[static_cast<std::size_t>((c + 1) % corners)];
                c % 2 == 0 ? line(ax, ay, bx, by) : line(bx, by, ax, ay);
            }
            ++sheet.contours;
        } else if (k % 20 == 15) {
            // An open chain of three lines.
            double ax = x, ay = y;
            for (int c = 0; c < 3; ++c) {
                const double bx = ax + offset(random), by = ay + offset(random);
                line(ax, ay, bx, by);
                ax = bx, ay = by;
            }
            sheet.chainEnds += 2;
        } else {
            line(x, y, x + offset(random), y + offset(random));
        }
    }
    t += "0\nENDSEC\n0\nEOF\n";
    return sheet;
}

// The ends of the import's paths that no other path shares, and its closed contours: runs
// of paths, joined at shared ends, in which every end is shared by exactly two paths.
std::pair<std::size_t, std::size_t> openEndsAndContours(const Layered &layered)
{
    std::map<std::pair<double, double>, std::vector<std::size_t>> ends;
    const auto &paths = layered.layeredPaths;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (const vngeo::Point2d p : {paths[i].second.front().from, paths[i].second.back().to}) {
            ends[{p.x(), p.y()}].push_back(i);
        }
    }
    std::vector<std::size_t> root(paths.size());
    std::iota(root.begin(), root.end(), std::size_t{0});
    const auto find = [&](std::size_t i) {
        while (root[i] != i) {
            i = root[i] = root[root[i]];
        }
        return i;
    };
    std::size_t open = 0;
    std::map<std::size_t, bool> closedRun; // root -> every end of the run shared by two
    for (const auto &[point, users] : ends) {
        open += users.size() == 1 ? 1 : 0;
        for (const std::size_t u : users) {
            root[find(u)] = find(users.front());
        }
    }
    for (const auto &[point, users] : ends) {
        auto [it, added] = closedRun.try_emplace(find(users.front()), true);
        it->second = it->second && users.size() == 2;
    }
    std::size_t contours = 0;
    for (const auto &[run, closed] : closedRun) {
        contours += closed ? 1 : 0;
    }
    return {open, contours};
}

// Separate short lines, some meeting end to end, beside ezdxf's reading: one path of one
// line per LINE entity, each with ezdxf's ends, and the ends that meet and the contours
// they close as ezdxf's ends and shapely's polygonize find them (tests/dxfclosure.py). The
// import keeps the lines as drawn: lines that meet are not joined into one path.
TEST(DxfPeer, SeparateLinesImportAsEzdxfReadsThem)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    const LineSheet sheet = lineSheet(23);
    const std::string file = zorvtest::makeTempDir("dxflines") + "/lines.dxf";
    std::ofstream(file, std::ios::binary) << sheet.text;
    const LayeredImport result = layeredFromDxf(sheet.text);
    ASSERT_EQ(result.status, 0) << result.reason;
    const Layered &layered = result.layered;
    ASSERT_EQ(layered.layeredPaths.size(), sheet.lines);
    EXPECT_TRUE(std::all_of(layered.layeredPaths.begin(), layered.layeredPaths.end(),
                            [](const LayeredPath &p) { return p.second.size() == 1 && !isArc(p.second.front()); }));
    expectSamePaths(layered, peerOf(file));

    const zorvtest::CheckerRun closure = zorvtest::runPythonChecker(VNGEO_DXF_CLOSURE_SCRIPT, file);
    ASSERT_EQ(closure.status, 0) << closure.output;
    const auto byEzdxf = nlohmann::json::parse(closure.output, nullptr, false);
    ASSERT_TRUE(byEzdxf.is_object()) << closure.output;
    ASSERT_EQ(byEzdxf.at("entities").get<std::size_t>(), sheet.lines);
    const auto [open, contours] = openEndsAndContours(layered);
    EXPECT_EQ(open, byEzdxf.at("openEnds").get<std::size_t>());
    EXPECT_EQ(contours, byEzdxf.at("polygons").get<std::size_t>());
    // The drawing as made: every separate line has two open ends, a chain two.
    const std::size_t separate = 2400 - sheet.contours - sheet.chainEnds / 2;
    EXPECT_EQ(open, 2 * separate + sheet.chainEnds);
    EXPECT_EQ(contours, sheet.contours);
}

// A segment of ours against one of ezdxf's (dxfpolylines.py): what differs, or nothing.
std::string segmentDifference(const Segment &s, const nlohmann::json &theirs)
{
    const auto near = [](vngeo::Point2d p, const nlohmann::json &q) {
        const double x = q.at(0).get<double>(), y = q.at(1).get<double>();
        return std::abs(p.x() - x) <= 1e-9 * std::max(1.0, std::abs(x)) &&
               std::abs(p.y() - y) <= 1e-9 * std::max(1.0, std::abs(y));
    };
    const bool arc = theirs.at("kind") == "arc";
    if (isArc(s) != arc || !near(s.from, theirs.at("from")) || !near(s.to, theirs.at("to"))) {
        return "ends or kind";
    }
    if (arc) {
        const double radius = theirs.at("radius").get<double>();
        if (!near(s.center, theirs.at("center")) || (s.type == Segment::Type::arcCcw) != theirs.at("ccw").get<bool>() ||
            std::abs(std::hypot(s.from.x() - s.center.x(), s.from.y() - s.center.y()) - radius) > 1e-9 * radius) {
            return "centre, radius or sense";
        }
    }
    return {};
}

// Polylines of tens of thousands of vertices, each of more groups than are ever held
// together, read in pieces on several threads and converted as they are read: bulges,
// widths, closed and open, the extrusion turned round, VERTEX records of 2-D and 3-D
// polylines, a polygon mesh (nothing drawn), with short entities around them. Beside
// ezdxf's reading (tests/dxfpolylines.py): every segment's ends, kind, centre, radius and
// sense, and each path's layer. A vertex damaged deep inside such a polyline refuses the
// drawing with the reason that names the damage.
TEST(DxfPeer, LongPolylinesConvertedAsReadAgreeWithEzdxf)
{
    ZORV_REQUIRE_PYTHON("ezdxf");
    const std::string dir = zorvtest::makeTempDir("dxfpolylines");
    const std::string out = run("'" + zorvtest::python() + "' '" VNGEO_DXF_POLYLINES_SCRIPT "' '" + dir + "' 2>&1");
    const auto peer = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(peer.is_object()) << out.substr(0, 2000);
    ASSERT_EQ(peer.size(), 2u);
    for (const auto &[name, entities] : peer.items()) {
        SCOPED_TRACE(name);
        const std::string text = dxftest::readFile(dir + "/" + name);
        const vngeo::d2::dxf::ReadLayered read =
            vngeo::d2::dxf::layeredAsRead(text, vngeo::d2::dxf::Internal::entityPieceBytes);
        ASSERT_TRUE(read.recognised);
        ASSERT_TRUE(read.layered) << "the drawing was not converted as read";
        const Layered &layered = *read.layered;
        ASSERT_EQ(layered.layeredPaths.size(), entities.size());
        for (std::size_t p = 0; p < entities.size(); ++p) {
            SCOPED_TRACE("path " + std::to_string(p));
            const nlohmann::json &theirs = entities[p];
            const auto &[layer, path] = layered.layeredPaths[p];
            const std::int32_t colour = theirs.at("color").get<std::int32_t>();
            EXPECT_EQ(layered.layers.at(layer).name,
                      theirs.at("layer").get<std::string>() + (colour == 256 ? "" : "_" + std::to_string(colour)));
            if (theirs.contains("circle")) {
                ASSERT_EQ(path.size(), 1u);
                EXPECT_TRUE(isArc(path.front()));
                EXPECT_NEAR(path.front().radius, theirs.at("circle").at(2).get<double>(), 1e-12);
                continue;
            }
            const nlohmann::json &segments = theirs.at("segments");
            ASSERT_EQ(path.size(), segments.size());
            std::size_t differing = 0;
            std::string first;
            for (std::size_t k = 0; k < path.size(); ++k) {
                if (const std::string d = segmentDifference(path[k], segments[k]); !d.empty()) {
                    if (differing++ == 0) {
                        first = "segment " + std::to_string(k) + ": " + d;
                    }
                }
            }
            EXPECT_EQ(differing, 0u) << first;
        }
    }

    // The x of the 15,000th vertex of the closed LWPOLYLINE no number.
    std::string text = dxftest::readFile(dir + "/lightweight.dxf");
    const std::size_t entity = text.find("\nLWPOLYLINE\n");
    ASSERT_NE(entity, std::string::npos);
    std::size_t at = entity;
    for (int k = 0; k < 15000; ++k) {
        at = text.find("\n 10\n", at + 1);
        ASSERT_NE(at, std::string::npos);
    }
    const std::size_t value = at + 5;
    text.replace(value, text.find('\n', value) - value, "abc");
    EXPECT_FALSE(vngeo::d2::dxf::layeredAsRead(text, vngeo::d2::dxf::Internal::entityPieceBytes).layered);
    const LayeredImport damaged = layeredFromDxf(text);
    EXPECT_NE(damaged.status, 0);
    EXPECT_NE(damaged.reason.find("LWPOLYLINE"), std::string::npos) << damaged.reason;
    EXPECT_NE(damaged.reason.find("group 10 is no number"), std::string::npos) << damaged.reason;
}
} // namespace
