// The import beside an outside reader: ezdxf (tests/dxfpeer.py) reads the same file, and
// the paths (count, closed areas, boxes) and, for drawings without block references, the
// layers must agree. On the shared samples and on drawings that ezdxf writes itself.

#include "dxfsupport.hpp"
#include "pathmeasures.hpp"

#include <d2/dxf/dxfimport.hpp>
#include <d2/segment.hpp>

#include <testsupport.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vngeo::d2 {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Layer.
// It makes a failed comparison in expectSameLayers show names and numbers.
void PrintTo(const Layer &layer, std::ostream *out)
{
    *out << '{' << layer.name << ", " << layer.number << '}';
}
} // namespace vngeo::d2

namespace {

using namespace vngeo::d2;
namespace fs = std::filesystem;

// The common form to which both readers' paths are reduced before they are compared. The area of
// our own open paths stays 0, and matches looks at areas only when both paths are closed.
struct PathSummary
{
    bool closed = false;
    double area = 0;
    // Lower x, lower y, upper x, upper y; matches relies on this order for the size of the box.
    double box[4] = {0, 0, 0, 0};
};

std::string run(const std::string &command)
{
    // The command goes through the shell, which is why the callers put their paths in quotes. The
    // exit status is dropped and a pipe that can't be opened gives an empty text, so callers must
    // judge success by whether the output parses.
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
    // Standard error is joined to the output so that a Python traceback appears in the failure
    // message below. It also means that a warning printed there lands in the text to be parsed.
    const std::string out =
        run("'" + zorvtest::python() + "' '" VNGEO_DXF_PEER_SCRIPT "' '" + file + "' " + std::string("2>&1"));
    // With exceptions turned off, a bad text gives a discarded value. That value is no object, so
    // compareWithPeer stops at its first assertion.
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << out.substr(0, 2000);
    return parsed;
}

std::vector<PathSummary> summaries(const Layered &layered)
{
    std::vector<PathSummary> out;
    // The layer of each path is dropped here; expectSameLayers compares only the list of layers.
    for (const auto &[layer, path] : layered.layeredPaths) {
        PathSummary s;
        s.closed = isClosed(path, 1e-4);
        if (s.closed) {
            // Without the sign, only the size of the area counts in the comparison.
            s.area = std::abs(pathtest::enclosedArea(path));
        }
        // The box grows from that of the first segment, so a path must hold at least one segment.
        // Starting from a zero box instead would wrongly pull the origin into every path's box.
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
        // A missing key makes at() throw, which fails the test instead of comparing against a
        // default.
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
    // The tolerance is a thousandth of the largest of the three values: 1000 and 1000.9 agree,
    // since 0.9 is below 1.0009. With `scale` 0 nothing lifts the tolerance near zero, so 0 agrees
    // only with 0.
    return std::abs(a - b) <= 1e-3 * std::max({std::abs(a), std::abs(b), scale});
}

bool matches(const PathSummary &a, const PathSummary &b)
{
    // The tolerance of all four box values follows the longer side of `a`: a box of 100 by 1
    // allows about 0.1 in y as well as in x. The floor of 1e-3 leaves a point-like path a
    // tolerance of 2e-6.
    const double size = std::max({a.box[2] - a.box[0], a.box[3] - a.box[1], 1e-3});
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a.box[i] - b.box[i]) > 1e-3 * size + 1e-6) {
            return false;
        }
    }
    // Open paths match by their boxes alone, whatever area the peer gives for them.
    return a.closed == b.closed && (!a.closed || near(a.area, b.area, 0));
}

// Every path of ours finds its own partner among the peer's, whatever the order (the
// peer reads model and paper spaces apart, the import reads the file in order).
void expectSamePaths(const Layered &layered, const nlohmann::json &peer)
{
    const auto ours = summaries(layered);
    // A copy that can be changed, since each partner found is taken out of it.
    auto theirs = summaries(peer);
    EXPECT_EQ(ours.size(), theirs.size());
    std::vector<double> ourAreas;
    std::vector<double> theirAreas;
    for (const PathSummary &s : ours) {
        // Takes the first path left that fits, not the nearest one.
        const auto partner = std::find_if(theirs.begin(), theirs.end(), [&](const PathSummary &t) { return matches(s, t); });
        if (partner == theirs.end()) {
            ADD_FAILURE() << "no partner for the path with box (" << s.box[0] << ", " << s.box[1] << ") - (" << s.box[2]
                          << ", " << s.box[3] << "), closed " << s.closed << ", area " << s.area;
            // Carries on after a failure, so that one run names all the paths without a partner.
            continue;
        }
        if (s.closed) {
            ourAreas.push_back(s.area);
            theirAreas.push_back(partner->area);
        }
        // A partner serves once: two equal paths of ours against one of the peer's leave the
        // second without a match. The erase ends the life of the iterator, so the area is read
        // before it.
        theirs.erase(partner);
    }
    // What is left over was claimed by none of our paths.
    for (const PathSummary &t : theirs) {
        ADD_FAILURE() << "no partner for ezdxf's path with box (" << t.box[0] << ", " << t.box[1] << ") - ("
                      << t.box[2] << ", " << t.box[3] << "), closed " << t.closed << ", area " << t.area;
    }
    // Sorting sets the areas side by side by rank, independent of which partner each path was
    // given above.
    std::sort(ourAreas.begin(), ourAreas.end());
    std::sort(theirAreas.begin(), theirAreas.end());
    ASSERT_EQ(ourAreas.size(), theirAreas.size());
    for (std::size_t i = 0; i < ourAreas.size(); ++i) {
        EXPECT_TRUE(near(ourAreas[i], theirAreas[i], 0)) << ourAreas[i] << " vs " << theirAreas[i];
    }
}

void expectSameLayers(const Layered &layered, const nlohmann::json &peer)
{
    // A peer answer without this key skips the layer check; it does not count as an empty list.
    if (!peer.contains("layers")) {
        return;
    }
    std::vector<Layer> expected;
    for (const auto &l : peer.at("layers")) {
        expected.push_back({l.at(0).get<std::string>(), l.at(1).get<std::int32_t>()});
    }
    // Unlike the paths, layers must agree in order and number too, as this compares whole vectors.
    EXPECT_EQ(layered.layers, expected);
}

void compareWithPeer(const std::string &file)
{
    const nlohmann::json peer = peerOf(file);
    // A failed ASSERT leaves only this function, so the loops that call it go on to the next file.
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
    // The iterator gives the entries in no fixed order and does not enter subfolders. The sort
    // below makes the order repeatable, on which the choice of files in the thread test depends.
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
    // Without this check an empty folder would pass, having compared nothing.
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
    // The script answers with the names of the files it wrote, relative to `dir`. The lower bound
    // keeps a run that wrote next to nothing from passing.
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
    // The ellipse has the half axes 10 and 5 and runs from parameter 5.0 to 1.0 + 2 pi = 7.283.
    // Halfway, at 6.142, lies (10 cos, 5 sin) = (9.900, -0.706), the middle point named above.
    for (const std::string extrusion : {"", "210\n0\n220\n0\n230\n-1\n"}) {
        SCOPED_TRACE(extrusion.empty() ? "along +z" : "along -z");
        const std::string file = dir + (extrusion.empty() ? "/up.dxf" : "/down.dxf");
        // Millimetres, so that ezdxf does not take the file for one in metres.
        std::ofstream(file) << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                            << "0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
                            << extrusion << "40\n0.5\n41\n5.0\n42\n1.0\n0\nENDSEC\n0\nEOF\n";
        // The stream that wrote the file was a temporary, closed at the end of its statement, so
        // the text is complete on disk before both readers open it.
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
        // With fewer than eight samples the files repeat: of three, the fourth thread gets the
        // first again.
        texts.push_back(dxftest::readFile(files[static_cast<std::size_t>(i) % files.size()]));
        alone.push_back(layeredFromDxf(texts.back()));
    }
    // Sized before the threads start, so that each one writes to its own element and the vector
    // never moves under them.
    std::vector<LayeredImport> together(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while the threads run. The
        // vectors captured by reference outlive the threads, which are joined below before any
        // result is read.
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
            // An exact comparison with no tolerance: the same text must give the same numbers on
            // any thread.
            EXPECT_TRUE(together[i].layered.layeredPaths[k].second == alone[i].layered.layeredPaths[k].second);
        }
    }
}

} // namespace
