// Written DXF files beside outside readers: ezdxf (tests/dxfwriterpeer.py) reads them,
// its audit finds no error, and entities, layers, line types, bend data and geometry are
// those of the scene. The program's own import reads them back to the same segments.

#include "dxfrandomscene.hpp"

#include "vngeodxf/d2/dxf/dxfexport.hpp"
#include "vngeodxf/d2/dxf/dxfimport.hpp"

#include "testsupport.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vngeo::d2;
using namespace vngeo::d2::dxf;
using vngeo::Point2d;

// Eight decimals are written: the outside reader must see the scene to that precision.
constexpr double writtenPrecision = 1e-8;
// Every end of a written segment, as a reader computes it, lies this close to the
// segment's end, whatever the radius of an arc.
constexpr double endTolerance = 1e-6;

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string writtenText(const Scene &scene)
{
    DocumentBuilder builder{scene};
    EXPECT_TRUE(builder.createDocument());
    return generate(builder.document());
}

// What ezdxf reads from the text.
nlohmann::json readByEzdxf(const std::string &text, const std::string &name)
{
    const std::string dir = zorvtest::makeTempDir(name);
    const std::string file = dir + "/written.dxf";
    const std::string report = dir + "/report.json";
    std::ofstream(file, std::ios::binary) << text;
    const std::string command =
        "'" + zorvtest::python() + "' '" VNGEO_DXF_WRITER_PEER_SCRIPT "' '" + file + "' > '" + report + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto parsed = nlohmann::json::parse(readFile(report), nullptr, false);
    EXPECT_FALSE(parsed.is_discarded());
    return parsed;
}

scene::Style style(scene::Color color, scene::StrokeStyle stroke = scene::StrokeStyle::continuous)
{
    scene::Style s;
    s.strokeColor = color;
    s.strokeStyle = stroke;
    return s;
}

scene::SceneData sceneData(std::string material, double thickness)
{
    scene::SceneData d;
    d.material = std::move(material);
    d.thickness = thickness;
    return d;
}

struct Expected
{
    const Segment *segment;
    std::string layer;
    std::string lineType;
    bool bend;
};

const char *layerNames[24] = {"WHITE", "WHITE", "GREEN", "YELLOW", "CYAN",  "BLUE",  "MAGENTA", "WHITE",
                              "WHITE", "WHITE", "WHITE", "WHITE",  "WHITE", "WHITE", "WHITE",   "WHITE",
                              "WHITE", "WHITE", "WHITE", "WHITE",  "YELLOW", "GREEN", "GREEN",  "GREEN"};

// The segments of a scene of plain segments and paths, in the order they are drawn
// (all at zValue 0, so in the order of adding within each kind: segments, then paths).
std::vector<Expected> expectedEntities(const Scene &scene)
{
    std::vector<Expected> out;
    auto add = [&](const Segment &s, const scene::Style &st, const scene::ObjectData &d) {
        if (s.type != Segment::Type::undefined) {
            out.push_back({&s, layerNames[static_cast<int>(st.strokeColor)],
                           st.strokeStyle == scene::StrokeStyle::dashed ? "HIDDEN" : "CONTINUOUS",
                           d.bendAngle != 0});
        }
    };
    for (const auto &o : scene.segments) {
        add(o.value, o.style, o.objectData);
    }
    for (const auto &o : scene.paths) {
        for (const Segment &s : o.value) {
            add(s, o.style, o.objectData);
        }
    }
    return out;
}

Point2d pointAt(const nlohmann::json &row, std::size_t i)
{
    return Point2d(row[i].get<double>(), row[i + 1].get<double>());
}

void expectNear(Point2d a, Point2d b, double tolerance, const std::string &what)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance) << what;
    EXPECT_NEAR(a.y(), b.y(), tolerance) << what;
}

// How far the middle of an arc lies from the line through its ends.
double chordDeviation(const Segment &arc)
{
    const double middle = std::atan2(arc.from.y() - arc.center.y(), arc.from.x() - arc.center.x()) + sweepAngle(arc) / 2;
    const Point2d m(arc.center.x() + arc.radius * std::cos(middle), arc.center.y() + arc.radius * std::sin(middle));
    const auto d = arc.to - arc.from;
    return std::abs(d.x() * (m.y() - arc.from.y()) - d.y() * (m.x() - arc.from.x())) / vngeo::norm(d);
}

// Everything that ezdxf read agrees with the scene.
void expectReadAsScene(const nlohmann::json &read, const Scene &scene)
{
    EXPECT_EQ(read["errors"], 0);
    EXPECT_EQ(read["version"], "AC1009"); // R12: no header variables, handles or blocks
    const std::pair<const char *, int> layers[] = {{"BLACK", 1}, {"YELLOW", 2},  {"GREEN", 3}, {"CYAN", 4},
                                                   {"BLUE", 5},  {"MAGENTA", 6}, {"WHITE", 7}};
    for (const auto &[name, colour] : layers) {
        ASSERT_TRUE(read["layers"].contains(name)) << name;
        EXPECT_EQ(read["layers"][name][0], colour) << name;
        EXPECT_EQ(read["layers"][name][1], "CONTINUOUS") << name;
    }
    ASSERT_TRUE(read["linetypes"].contains("CONTINUOUS"));
    ASSERT_TRUE(read["linetypes"].contains("HIDDEN"));
    EXPECT_EQ(read["linetypes"]["CONTINUOUS"], nlohmann::json::parse(R"(["Solid line", [0.0]])"));
    EXPECT_EQ(read["linetypes"]["HIDDEN"],
              nlohmann::json::parse(R"([" _ _ _ _ _ _ _ _ _ _ _", [0.375, 0.25, -0.125]])"));

    const std::vector<Expected> expected = expectedEntities(scene);
    const auto &rows = read["entities"];
    ASSERT_EQ(rows.size(), expected.size());
    bool anyBend = false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto &row = rows[i]["row"];
        const Segment &s = *expected[i].segment;
        const std::string at = "entity " + std::to_string(i);
        EXPECT_EQ(row[1], expected[i].layer) << at;
        EXPECT_EQ(row[2], expected[i].lineType) << at;
        if (s.type == Segment::Type::line || row[0] == "LINE") {
            ASSERT_EQ(row[0], "LINE") << at;
            if (s.type != Segment::Type::line) {
                EXPECT_LT(chordDeviation(s), 1e-6) << at << ": only an arc this straight is written as its chord";
            }
            expectNear(pointAt(row, 3), s.from, writtenPrecision, at);
            expectNear(pointAt(row, 6), s.to, writtenPrecision, at);
        } else {
            ASSERT_NE(row[0], "LINE") << at;
            expectNear(pointAt(row, 3), s.center, writtenPrecision, at);
            EXPECT_NEAR(row[6].get<double>(), s.radius, writtenPrecision) << at;
            if (row[0] == "ARC") {
                // The DXF arc runs counter-clockwise from its start angle to its end angle;
                // ezdxf's own start and end points follow the angles.
                const bool ccw = s.type == Segment::Type::arcCcw;
                expectNear(pointAt(row, 9), ccw ? s.from : s.to, endTolerance, at + " start");
                expectNear(pointAt(row, 11), ccw ? s.to : s.from, endTolerance, at + " end");
            } else {
                EXPECT_EQ(row[0], "CIRCLE") << at;
            }
        }
        const auto &xdata = rows[i]["xdata"];
        if (expected[i].bend) {
            anyBend = true;
            EXPECT_EQ(xdata.size(), 10u) << at;
        } else {
            EXPECT_TRUE(xdata.empty()) << at;
        }
    }
    if (anyBend) {
        EXPECT_NE(std::find(read["appids"].begin(), read["appids"].end(), "TC_BEND_DATA"), read["appids"].end());
    }
}

Segment arc(Point2d from, Point2d to, Point2d center, Segment::Type type)
{
    return Segment(from, to, center, type);
}

// A part outline with a hole, an engraving, arcs both ways and a dashed bend line whose
// die group holds a line end.
Scene smallScene()
{
    using T = Segment::Type;
    Scene s(sceneData("1.4301", 1.5));
    s.add(arc({30, 10}, {30, 10}, {28, 10}, T::arcCcw), style(scene::Color::closedInnerContour));
    s.add(arc({10, 5}, {5, 10}, {5, 5}, T::arcCcw), style(scene::Color::engraving));
    s.add(arc({10, 5}, {5, 10}, {5, 5}, T::arcCw), style(scene::Color::cyan, scene::StrokeStyle::dashed));
    scene::ObjectData bend;
    bend.bendAngle = std::numbers::pi / 2;
    bend.innerRadius = 1.5;
    bend.upperDieGroup = "P30";
    bend.lowerDieGroup = "V12\nsecond line";
    s.add(Segment(20, 0, 20, 20), style(scene::Color::bendLineUp, scene::StrokeStyle::dashed), bend);
    s.add(createRectangle(0, 0, 40, 20).path, style(scene::Color::closedOuterContour));
    return s;
}

TEST(DxfWriterPeer, EzdxfReadsASmallScene)
{
    ZORV_REQUIRE_PYTHON("ezdxf");
    const Scene scene = smallScene();
    const nlohmann::json read = readByEzdxf(writtenText(scene), "dxfwritersmall");
    expectReadAsScene(read, scene);
    const auto &bendRow = read["entities"][3];
    const std::vector<std::string> xdata = bendRow["xdata"];
    const std::vector<std::string> expected{
        "TC_MATERIAL: 1.4301-15",   "TC_THICKNESS: 1.500000",   "TC_BEND_PROCESS: NORMAL",
        "TC_BEND_METHOD: 2",        "TC_BEND_ANGLE: 90.000000", "TC_BEND_PREANGLE: 0.000000",
        "TC_BEND_RADIUS: 1.500000", "TC_BEND_FACTOR: 0.000000", "TC_BEND_PISTON_ID: P30",
        "TC_BEND_DIE_ID: V12 second line"};
    EXPECT_EQ(xdata, expected);
}

TEST(DxfWriterPeer, EzdxfReadsTenToTheFiveRandomSegments)
{
    ZORV_REQUIRE_PYTHON("ezdxf");
    const Scene scene = dxftest::randomSegmentScene(100000, 28);
    expectReadAsScene(readByEzdxf(writtenText(scene), "dxfwriterrandom"), scene);
}

// The segments that the import reads back from a written file are the written ones: arcs
// counter-clockwise (a clockwise arc comes back reversed), full circles from any start, an
// arc within 1e-6 of its chord as that line; every end within 1e-6 of the written one.
void expectSameSegments(const std::vector<Segment> &written, const Layered &read, const std::string &what)
{
    std::vector<Segment> back;
    for (const auto &[layer, path] : read.layeredPaths) {
        back.insert(back.end(), path.begin(), path.end());
    }
    ASSERT_EQ(back.size(), written.size()) << what;
    for (std::size_t i = 0; i < back.size(); ++i) {
        const Segment &s = written[i];
        const Segment &r = back[i];
        const std::string at = what + ", segment " + std::to_string(i);
        const double tolerance = 1e-6 * (1 + std::abs(s.radius));
        if (s.type == Segment::Type::line || r.type == Segment::Type::line) {
            ASSERT_EQ(r.type, Segment::Type::line) << at;
            if (s.type != Segment::Type::line) {
                EXPECT_LT(chordDeviation(s), 1e-6) << at << ": only an arc this straight is written as its chord";
            }
            expectNear(r.from, s.from, endTolerance, at + " from");
            expectNear(r.to, s.to, endTolerance, at + " to");
            continue;
        } else {
            ASSERT_EQ(r.type, Segment::Type::arcCcw) << at;
            expectNear(r.center, s.center, tolerance, at);
            EXPECT_NEAR(r.radius, s.radius, tolerance) << at;
        }
        if (isArc(s) && vngeo::squaredDistance(s.from, s.to) < 1e-8) {
            EXPECT_LT(vngeo::squaredDistance(r.from, r.to), 1e-8) << at << ": a full circle, from any start";
            continue;
        }
        const bool reversed = s.type == Segment::Type::arcCw;
        expectNear(r.from, reversed ? s.to : s.from, endTolerance, at + " from");
        expectNear(r.to, reversed ? s.from : s.to, endTolerance, at + " to");
    }
}

// The program's own import reads a written scene back to the same segments (on one layer,
// since the import orders its paths by layer).
TEST(DxfWriterPeer, TheImportReadsTheSameSegmentsBack)
{
    const Scene scene = dxftest::randomSegmentScene(2000, 7, false);
    const LayeredImport back = layeredFromDxf(writtenText(scene));
    ASSERT_TRUE(back.recognised);
    ASSERT_EQ(back.status, 0) << back.reason;
    std::vector<Segment> written;
    for (const Expected &e : expectedEntities(scene)) {
        written.push_back(*e.segment);
    }
    expectSameSegments(written, back.layered, "random scene");
}

// Whether the contours of a written file close, as ezdxf reads it (tests/dxfclosure.py).
nlohmann::json closureByEzdxf(const std::string &text, const std::string &name)
{
    const std::string file = zorvtest::makeTempDir(name) + "/written.dxf";
    std::ofstream(file, std::ios::binary) << text;
    const zorvtest::CheckerRun run = zorvtest::runPythonChecker(VNGEO_DXF_CLOSURE_SCRIPT, file);
    EXPECT_EQ(run.status, 0) << run.output;
    auto parsed = nlohmann::json::parse(run.output, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << run.output;
    return parsed;
}

// Arcs from nearly straight (radius 2.1e8, as unfoldings keep flange edges) to half
// circles, each closed by two lines through a point on the centre's side: ezdxf finds every
// end within 1e-6 of the arc's, and every contour closed; the import does so for the
// contours within the reach of models and refuses the drawing of all of them. Arcs whose
// ends lie within 1e-4 are full circles to the geometry and are left out.
TEST(DxfWriterPeer, ArcsOfAnyRadiusKeepTheirEnds)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    const double radii[] = {10, 1e4, 1e6, 2.1e8};
    const double sweeps[] = {1e-9, 1e-6, 1e-3, 0.1, 1, std::numbers::pi};
    Scene scene;
    std::vector<Segment> written;
    // The contours within the reach of models (10^8 mm): an arc lies within its length of
    // its middle, near the origin.
    Scene nearScene;
    std::vector<Segment> nearWritten;
    int contours = 0;
    for (const double r : radii) {
        for (const double sweep : sweeps) {
            // The arc's middle near the part, its centre far off in an oblique direction.
            const Point2d middle(120.25, -35.5);
            const double towards = 0.6 + contours * 0.37;
            const Point2d inward(-std::cos(towards), -std::sin(towards));
            const Point2d centre(middle.x() + r * inward.x(), middle.y() + r * inward.y());
            const auto at = [&](double a) {
                return Point2d(centre.x() + r * std::cos(towards + a), centre.y() + r * std::sin(towards + a));
            };
            const Point2d a = at(-sweep / 2);
            const Point2d b = at(sweep / 2);
            if (vngeo::squaredDistance(a, b) < 1e-8) {
                continue;
            }
            // Both turning senses: every other arc runs clockwise from b to a.
            const bool ccw = contours % 2 == 0;
            const Segment arc(ccw ? a : b, ccw ? b : a, centre, ccw ? Segment::Type::arcCcw : Segment::Type::arcCw);
            const Point2d corner((a.x() + b.x()) / 2 + inward.x(), (a.y() + b.y()) / 2 + inward.y());
            const Segment in(arc.to, corner);
            const Segment out(corner, arc.from);
            scene.add(Path{arc, in, out});
            written.insert(written.end(), {arc, in, out});
            if (r * sweep < 0.99e8) {
                nearScene.add(Path{arc, in, out});
                nearWritten.insert(nearWritten.end(), {arc, in, out});
            }
            ++contours;
        }
    }
    ASSERT_EQ(contours, 21);
    const std::string text = writtenText(scene);

    expectReadAsScene(readByEzdxf(text, "dxfwriterarcs"), scene);
    const nlohmann::json closure = closureByEzdxf(text, "dxfwriterarcsclosed");
    EXPECT_EQ(closure["entities"], written.size());
    EXPECT_EQ(closure["openEnds"], 0);
    EXPECT_LE(closure["worstGap"].get<double>(), endTolerance);
    EXPECT_EQ(closure["leftOver"], 0);

    // The widest arcs reach beyond: the drawing is refused, naming one of them.
    const LayeredImport all = layeredFromDxf(text);
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.reason.find("mm, beyond the 1e+08 mm within which the kit's tolerance holds"), std::string::npos)
        << all.reason;
    ASSERT_LT(nearWritten.size(), written.size());
    const LayeredImport back = layeredFromDxf(writtenText(nearScene));
    ASSERT_EQ(back.status, 0) << back.reason;
    expectSameSegments(nearWritten, back.layered, "arcs");
}

// Every imported sample drawing, drawn in one style and written, reads back to the same
// segments; engraving and dashed put every entity on YELLOW with the line type HIDDEN.
TEST(DxfWriterPeer, SampleDrawingsWrittenAgain)
{
    const std::filesystem::path folder = zorvtest::samplePath("dxf");
    int drawings = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension != ".dxf") {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const LayeredImport sample = layeredFromDxf(readFile(entry.path().string()));
        if (sample.status != 0) {
            continue;
        }
        ++drawings;
        for (const bool engraving : {false, true}) {
            Scene scene;
            std::vector<Segment> written;
            for (const auto &[layer, path] : sample.layered.layeredPaths) {
                scene.add(path, engraving ? style(scene::Color::engraving, scene::StrokeStyle::dashed)
                                          : scene::Style{});
                written.insert(written.end(), path.begin(), path.end());
            }
            DocumentBuilder builder{scene};
            ASSERT_TRUE(builder.createDocument());
            for (const GroupList &e : builder.document().entities) {
                EXPECT_EQ(e.at(1), (GroupRecord{6, engraving ? "HIDDEN" : "CONTINUOUS"})) << name;
                EXPECT_EQ(e.at(2), (GroupRecord{8, engraving ? "YELLOW" : "WHITE"})) << name;
            }
            const LayeredImport back = layeredFromDxf(generate(builder.document()));
            ASSERT_EQ(back.status, 0) << name << ": " << back.reason;
            ASSERT_EQ(back.layered.layers.size(), 1u) << name;
            EXPECT_EQ(back.layered.layers[0].name, engraving ? "YELLOW" : "WHITE") << name;
            expectSameSegments(written, back.layered, name);
        }
    }
    EXPECT_GE(drawings, 5);
}

} // namespace
