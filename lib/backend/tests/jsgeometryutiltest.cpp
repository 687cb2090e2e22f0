// The measures and comparisons of zorv.geo.util: volumes and areas of the three kinds of
// argument, boxes of assembly trees and of the STEP samples, and shape comparison of
// path sets; the scenes that scripts build.

#include "scriptobjectharness.hpp"

#include "testsupport.hpp"

#include "scripting/jsassembly.hpp"
#include "scripting/jsgeometryutil.hpp"

#include "scriptconversionimpl.hpp"

#include "vngeo/d2/scene.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vnqtbase/future.hpp"
#include "vngeo3d/d3/step.hpp"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using scripttest::js;
using AssemblyPtr = std::shared_ptr<const vngeo::d3::Assembly>;
using Point = std::array<double, 2>;

// Seventeen significant digits bring a double back unchanged from the JSON text. NaN and infinity
// have no JSON form, which is why such values are put into a parsed QVariant further below.
std::string number(double v)
{
    return QString::number(v, 'g', 17).toStdString();
}

std::string entries(Point p)
{
    return R"({"entries":[)" + number(p[0]) + "," + number(p[1]) + "]}";
}

// A line in the stored form of polygons.
std::string stored(Point p, Point q)
{
    // A line carries the members of an arc as well, with fixed fillers. The length is the true
    // distance of the ends, for example 10 for (0,0) to (10,0).
    return R"({"from":)" + entries(p) + R"(,"to":)" + entries(q) + R"(,"center":{"entries":[0,0]},"radius":-1,"length":)" +
           number(std::hypot(q[0] - p[0], q[1] - p[1])) + R"(,"type":1})";
}

// Takes the corners without repeating the first: the modulo leads the last segment back to the
// start, so four corners give four segments. No corners give an empty path.
std::string polygon(const std::vector<Point> &corners)
{
    std::string path;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (!path.empty()) {
            path += ',';
        }
        path += stored(corners[i], corners[(i + 1) % corners.size()]);
    }
    return R"({"path":[)" + path + "]}";
}

// A path of script segments through the points (closed when the last equals the first).
std::string scriptPath(const std::vector<Point> &points)
{
    std::string path;
    // Written as i + 1 < size() so that an empty list yields no segment; size() - 1 would wrap
    // around. Five points with the first repeated at the end give four segments.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (!path.empty()) {
            path += ',';
        }
        path += R"({"type":"line","content":{"from":)" + entries(points[i]) + R"(,"to":)" + entries(points[i + 1]) + "}}";
    }
    return "[" + path + "]";
}

// Scales about the origin first and shifts afterwards: (3,1) with scale 2 and dx 5 becomes (11,2).
// The points come by value, so the shared constants stay as they are.
std::vector<Point> moved(std::vector<Point> points, double dx, double dy, double scale = 1)
{
    for (Point &p : points) {
        p = {p[0] * scale + dx, p[1] * scale + dy};
    }
    return points;
}

// Open, as polygon() closes the contour itself; the three lists below repeat their first point, as
// scriptPath() needs it. Exchanging the two forms would give a segment of zero length or an open
// path.
const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<Point> unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
const std::vector<Point> ell{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
const std::vector<Point> mirroredEll{{0, 0}, {-3, 0}, {-3, 1}, {-1, 1}, {-1, 2}, {0, 2}, {0, 0}};

// Joins the script object under test with a second one that makes assemblies. Both work on the
// harness's references, so a handle returned by assemblies can be passed to object or looked up in
// referencer.
class GeoUtil : public ::testing::Test, public scripttest::ScriptObjectHarness<zorv::backend::JsGeometryUtil>
{
protected:
    // The harness is a base and thus constructed before the member, so the addresses passed here
    // belong to finished objects.
    GeoUtil()
        : assemblies(&activeReferencer, &profile)
    {
    }
    QVariant handle(const AssemblyPtr &a) { return zorv::backend::toQVariant(referencer, a); }
    // Gives null when the sample cannot be opened or read as STEP, so a caller should test the
    // pointer before measuring. Empty sub-assemblies are removed while the assembly can still be
    // changed, before it is returned as const.
    AssemblyPtr imported(const std::string &name)
    {
        QFile file(QString::fromStdString(zorvtest::samplePath(std::string("step/") + name)));
        if (!file.open(QIODevice::ReadOnly)) {
            return nullptr;
        }
        auto result = vngeo::d3::assemblyFromStep(file.readAll().toStdString());
        if (!result.ok) {
            return nullptr;
        }
        result.assembly->removeEmptySubAssemblies(nullptr);
        return result.assembly;
    }
    std::array<double, 3> sortedExtents(const QVariant &box)
    {
        std::array<double, 3> e{};
        const QVariantList lower = box.toMap()[QStringLiteral("lower")].toMap()[QStringLiteral("entries")].toList();
        const QVariantList upper = box.toMap()[QStringLiteral("upper")].toMap()[QStringLiteral("entries")].toList();
        for (int i = 0; i < 3; ++i) {
            e[static_cast<std::size_t>(i)] = upper.value(i).toDouble() - lower.value(i).toDouble();
        }
        // Sorted sizes do not depend on the axis along which a part was drawn.
        std::sort(e.begin(), e.end());
        return e;
    }
    zorv::backend::JsAssembly assemblies;
};

// The message names the whole variant and not the alternative that came closest, so one text
// covers the refusals below. It spells out the C++ types in their order, and changing the
// alternatives changes it.
const std::string variantError =
    "Error converting script argument of type zorv::backend::ApiVariant<vngeo::d2::Polygon, "
    "vngeo::d2::InnerOuterPolygon, std::shared_ptr<vngeo::d3::Assembly const> > for function \"volume\"";

TEST_F(GeoUtil, VolumeOfEachKindOfArgument)
{
    // A hole of 2 by 2 in a square of 10 by 10 leaves 100 - 4 = 96.
    const std::string iop = R"({"outerPolygon":)" + polygon(square) + R"(,"innerPolygons":[)" +
                            polygon({{4, 4}, {4, 6}, {6, 6}, {6, 4}}) + "]}";
    // Moves only the start of the second segment, from (10,0) to (10,gap), while the first still
    // ends at (10,0).
    const auto gapped = [](double gap) {
        return R"({"path":[)" + stored({0, 0}, {10, 0}) + "," + stored({10, gap}, {10, 10}) + "," +
               stored({10, 10}, {0, 10}) + "," + stored({0, 10}, {0, 0}) + "]}";
    };
    // The square with one member of its first segment replaced.
    const auto changed = [](const char *key, const QVariant &value) {
        // The corners are written out because the local variable hides the constant of the same
        // name, even within its own initializer. Map and list elements come out of a QVariant as
        // copies, so each level changed below has to be stored back into the one above it.
        QVariantMap square = js(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})).toMap();
        QVariantList path = square[QStringLiteral("path")].toList();
        QVariantMap first = path[0].toMap();
        first[QString::fromLatin1(key)] = value;
        path[0] = first;
        square[QStringLiteral("path")] = path;
        return QVariant(square);
    };
    const QVariant plate = assemblies.fromIop(js(iop), js("3"), js(R"("plate")"));
    // An assembly with neither children nor B-rep, for the case in which the volume is a valid 0
    // and not a refusal.
    auto group = vngeo::d3::Assembly::create();
    const AssemblyPtr empty = group;
    struct Case
    {
        const char *name;
        QVariant argument;
        double volume; // NaN: refused
        double tolerance = 1e-3; // a closed gap moves a corner
    };
    const double refused = std::nan("");
    // For plane arguments the result is the area, whatever the direction of the contour. The row
    // with both kinds of members expects 100 and not the 0.5 of its triangle, so the polygon
    // reading wins. The legacy row has its centre at (0.5,0), off the middle of the chord, yet
    // expects the half circle of radius 1, with area pi/2. Its type numbers differ from the
    // current ones: there 1 is the arc, here 1 is a line.
    const Case cases[] = {
        {"square", js(polygon(square)), 100},
        {"clockwise square", js(polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}})), 100},
        {"square with a hole", js(iop), 96},
        {"path and outerPolygon read as a polygon",
         js(polygon(square).insert(polygon(square).size() - 1,
                                   R"(,"outerPolygon":)" + polygon({{0, 0}, {1, 0}, {1, 1}}) + R"(,"innerPolygons":[])")),
         100},
        {"gap of 1e-5 is closed", js(gapped(1e-5)), 100},
        // Version 0 segments: an arc whose given centre lies on the chord is a half circle.
        {"legacy half circle",
         js(R"({"path":[{"serialization_version":0,"Type":1,"from":{"entries":[1,0]},"to":{"entries":[-1,0]},)"
            R"("center":{"entries":[0.5,0]}},{"Type":0,"from":{"entries":[-1,0]},"to":{"entries":[1,0]}}]})"),
         std::numbers::pi / 2, 5e-3}, // the area of a polygon with arcs is that of its samples
        {"gap of 1e-3 is refused", js(gapped(1e-3)), refused},
        {"empty path", js(R"({"path":[]})"), refused},
        {"segment type 4", changed("type", 4), refused},
        {"segment type -1", changed("type", -1), refused},
        {"radius not a number", changed("radius", std::nan("")), refused},
        {"infinite length", changed("length", HUGE_VAL), refused},
        {"assembly", plate, 96 * 3},
        {"assembly without B-rep", handle(empty), 0},
        {"number", js("5"), refused},
    };
    for (const Case &c : cases) {
        const QVariant v = object.volume(c.argument);
        // NaN is unequal to itself, so the mark has to be found with isnan. A refusal shows as an
        // invalid QVariant together with the error text, which keeps it apart from a volume of 0.
        if (std::isnan(c.volume)) {
            EXPECT_FALSE(v.isValid()) << c.name;
            EXPECT_EQ(takeErrors(), variantError) << c.name;
        } else {
            EXPECT_NEAR(v.toDouble(), c.volume, c.tolerance) << c.name;
            EXPECT_EQ(takeErrors(), "") << c.name;
        }
    }
}

TEST_F(GeoUtil, BoxesOfTrees)
{
    const QVariant plate = assemblies.fromIop(js(R"({"outerPolygon":)" + polygon(square) + R"(,"innerPolygons":[]})"),
                                              js("1"), js(R"("p")"));
    auto root = vngeo::d3::Assembly::create();
    // The assembly behind the handle is shared and const. A deep copy can be given its own
    // coordinate system and a parent without touching the original.
    auto child = vngeo::d3::Assembly::deepCopy(*referencer.find<vngeo::d3::Assembly>(
                                                   plate.toMap()[QStringLiteral("_referenceId")].toInt()),
                                               nullptr);
    vngeo::CoordinateSystem<double, 3> cs;
    cs.origin = vngeo::Vector<double, 3>(10, 0, 0);
    // Set before the move below, which hands the child over to the root and leaves the local
    // pointer unusable. The shift by 10 turns the x range 0 to 10 of the square into 10 to 20.
    child->setCoordinateSystem(cs);
    root->addSubAssembly(std::move(child));
    const QVariantMap box = object.boundingBox3d(handle(root)).toMap();
    const QVariantList lower = box[QStringLiteral("lower")].toMap()[QStringLiteral("entries")].toList();
    const QVariantList upper = box[QStringLiteral("upper")].toMap()[QStringLiteral("entries")].toList();
    EXPECT_NEAR(lower.value(0).toDouble(), 10, 1e-3);
    EXPECT_NEAR(upper.value(0).toDouble(), 20, 1e-3);
    // A plate of thickness 1 reaches down to z = -1 from the plane of its contour.
    EXPECT_NEAR(lower.value(2).toDouble(), -1, 1e-3);

    // Without geometry the box is inverted: lower holds the largest double and upper its negative.
    // A caller can recognise the empty box by lower being greater than upper.
    const QVariantMap none = object.boundingBox3d(handle(vngeo::d3::Assembly::create())).toMap();
    EXPECT_EQ(none[QStringLiteral("lower")].toMap()[QStringLiteral("entries")].toList().value(1).toDouble(),
              1.7976931348623157e308);
    EXPECT_EQ(none[QStringLiteral("upper")].toMap()[QStringLiteral("entries")].toList().value(2).toDouble(),
              -1.7976931348623157e308);
    EXPECT_FALSE(object.boundingBox3d(js(polygon(square))).isValid());
    EXPECT_EQ(takeErrors(), "Error converting script argument of type std::shared_ptr<vngeo::d3::Assembly const> for "
                            "function \"boundingBox3d\"");
}

// The samples against the sizes their README gives and the tube against its closed form.
TEST_F(GeoUtil, StepSamplesMeasureAsDrawn)
{
    struct Sample
    {
        const char *file;
        std::array<double, 3> extents; // sorted
        double tolerance;
    };
    for (const Sample &s : {Sample{"openamr_MMP.03.00.00.003_Motor_bracket.STEP", {20, 90, 146}, 0.05},
                            Sample{"openamr_MMP.00.00.00.001_Front_panel.STEP", {20, 165, 384.8}, 0.05},
                            Sample{"ender3_Support_tube.step", {32, 32, 100}, 0.05}}) {
        const AssemblyPtr a = imported(s.file);
        // Stops the test here, since a null assembly has no extents to compare.
        ASSERT_TRUE(a) << s.file;
        const auto e = sortedExtents(object.boundingBox3d(handle(a)));
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(e[i], s.extents[i], s.tolerance) << s.file << " extent " << i;
        }
    }
    // Two rings make up the tube: outer diameter 32 over a length of 86 and outer diameter 30 over
    // 14, both with a bore of 28. The lengths add up to the extent of 100. In numbers, pi/4 * (240
    // * 86 + 116 * 14) is about 17486, and the relative tolerance allows about 1.7.
    const double tube = std::numbers::pi / 4 * ((32.0 * 32 - 28.0 * 28) * 86 + (30.0 * 30 - 28.0 * 28) * 14);
    EXPECT_NEAR(object.volume(handle(imported("ender3_Support_tube.step"))).toDouble(), tube, 1e-4 * tube);
}

TEST_F(GeoUtil, IsomorphicAssemblies)
{
    const std::string region = R"({"outerPolygon":)" + polygon(square) + R"(,"innerPolygons":[]})";
    const QVariant a = assemblies.fromIop(js(region), js("1"), js(R"("a")"));
    // The same input as for a, but a separate call, which builds a B-rep of its own.
    const QVariant b = assemblies.fromIop(js(region), js("1"), js(R"("a")"));
    const auto find = [&](const QVariant &h) {
        return referencer.find<vngeo::d3::Assembly>(h.toMap()[QStringLiteral("_referenceId")].toInt());
    };
    // The copy differs from a at most in its name, so the comparisons with it show that the name
    // counts. That they can succeed at all, unlike the one with b, shows that a deep copy keeps
    // the B-rep of its source.
    const auto sameBrep = [&](const std::string &name) {
        auto copy = vngeo::d3::Assembly::deepCopy(*find(a), nullptr);
        copy->setName(name);
        return handle(copy);
    };
    // Each root receives fresh copies, so the same handle can be used in several pairs without one
    // sub-assembly ending up under two parents.
    const auto pair = [&](const QVariant &first, const QVariant &second) {
        auto root = vngeo::d3::Assembly::create();
        root->addSubAssembly(vngeo::d3::Assembly::deepCopy(*find(first), nullptr));
        root->addSubAssembly(vngeo::d3::Assembly::deepCopy(*find(second), nullptr));
        return handle(root);
    };
    EXPECT_TRUE(object.isIsomorphic(a, a).toBool());
    EXPECT_TRUE(object.isIsomorphic(a, sameBrep("a")).toBool());
    EXPECT_FALSE(object.isIsomorphic(a, sameBrep("other")).toBool());
    EXPECT_FALSE(object.isIsomorphic(a, b).toBool()) << "equal geometry in two B-reps";
    EXPECT_TRUE(object.isIsomorphic(pair(a, sameBrep("x")), pair(sameBrep("x"), a)).toBool()) << "order of children";
    EXPECT_EQ(takeErrors(), "");
}

TEST_F(GeoUtil, PathSetsUpToPositionAndSymmetry)
{
    const auto set = [](std::initializer_list<std::vector<Point>> paths) {
        std::string out;
        for (const auto &p : paths) {
            out += (out.empty() ? "" : ",") + scriptPath(p);
        }
        return js("[" + out + "]");
    };
    // The text replaced below is 24 characters long. It includes the key "from", which keeps the
    // search from matching the equal end point of the first segment.
    std::string gappedPath = scriptPath(unitSquare);
    // The second segment starts 0.001 beside the end of the first.
    gappedPath.replace(gappedPath.find(R"("from":{"entries":[1,0]})"), 24, R"("from":{"entries":[1.001,0]})");
    const QVariant gap = js("[" + gappedPath + "]");
    struct Case
    {
        const char *name;
        QVariant lhs, rhs;
        double tol;
        bool expected;
        const char *error;
    };
    // Size counts, but position and mirroring do not. In the row with two paths the L stays in
    // place while the square moves by (5,5), so each path is matched by its own motion and not by
    // one common to the set. The gap of 0.001 is far above the tolerance of 1e-6 and makes its
    // path invalid.
    const Case cases[] = {
        {"two empty sets", js("[]"), js("[]"), 1e-6, true, ""},
        {"one against two", set({unitSquare}), set({unitSquare, unitSquare}), 1e-6, false, ""},
        {"moved square", set({unitSquare}), set({moved(unitSquare, 100, 50)}), 1e-6, true, ""},
        {"mirrored L", set({ell}), set({mirroredEll}), 1e-6, true, ""},
        {"scaled L", set({ell}), set({moved(ell, 0, 0, 2)}), 1e-6, false, ""},
        {"two paths in the other order", set({ell, unitSquare}), set({moved(unitSquare, 5, 5), ell}), 1e-6, true, ""},
        {"gap in the first", gap, set({unitSquare}), 1e-6, false, "geo.util.pathsIsomorphic(): First path invalid"},
        {"gap in the second", set({unitSquare}), gap, 1e-6, false, "geo.util.pathsIsomorphic(): Second path invalid"},
    };
    for (const Case &c : cases) {
        // An invalid path still gives a proper false along with its message, whereas an argument
        // that cannot be converted gives an invalid QVariant, as the calls after the loop show.
        EXPECT_EQ(object.pathsIsomorphic(c.lhs, c.rhs, QVariant(c.tol)).toBool(), c.expected) << c.name;
        EXPECT_EQ(takeErrors(), c.error) << c.name;
    }

    const std::string pathsError =
        "Error converting script argument of type vnstd::vector<vnstd::vector<std::variant<zorv::backend::"
        "SegmentContent<(zorv::backend::SegmentType)0>, zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> "
        ">, 0ul>, 0ul> for function \"pathsIsomorphic\"";
    // One segment type that is not known and, below, one that differs only in its capital letter:
    // the names are matched exactly.
    const QVariant circle = js(R"([[{"type":"circle","content":{"from":{"entries":[0,0]},"to":{"entries":[1,0]}}}]])");
    const QVariant capital = js(R"([[{"type":"Line","content":{"from":{"entries":[0,0]},"to":{"entries":[1,0]}}}]])");
    EXPECT_FALSE(object.pathsIsomorphic(circle, js("[]"), QVariant(1.0)).isValid());
    EXPECT_EQ(takeErrors(), pathsError);
    EXPECT_FALSE(object.pathsIsomorphic(js("[]"), capital, QVariant(1.0)).isValid());
    EXPECT_EQ(takeErrors(), pathsError);
    EXPECT_FALSE(object.pathsIsomorphic(circle, js("[]"), js("{}")).isValid());
    EXPECT_EQ(takeErrors(), "Error converting script argument of type double for function \"pathsIsomorphic\"")
        << "the last argument is converted first";
}

class GeoScenes : public GeoUtil
{
protected:
    const QVariant noStyle = js("{}");
    // Builds a new scene on each call, so the tests do not see each other's objects.
    QVariant empty() { return object.createScene(js(R"({"material":"m","thickness":2,"identifier":"i","comment":"",)"
                                                    R"("globalMaterial":"g"})")); }
    std::shared_ptr<const vngeo::d2::Scene> scene(const QVariant &h)
    {
        return referencer.find<vngeo::d2::Scene>(h.toMap()[QStringLiteral("_referenceId")].toInt());
    }
    static std::string iop(const std::vector<Point> &outer, const std::vector<Point> &hole = {})
    {
        // Without a hole the list has to stay empty. Calling polygon() with no corners would put a
        // polygon with an empty path into it, which the conversion refuses.
        return R"({"outerPolygon":)" + polygon(outer) + R"(,"innerPolygons":[)" + (hole.empty() ? "" : polygon(hole)) +
               "]}";
    }
    static std::string list(const std::vector<std::string> &items)
    {
        std::string out;
        for (const auto &i : items) {
            out += (out.empty() ? "" : ",") + i;
        }
        return "[" + out + "]";
    }
};

// Equal contours give equal objects whatever their start point and direction.
TEST_F(GeoScenes, PolygonsStartAtTheirSmallestPointCounterClockwise)
{
    // Both contours start at (10,10), the first clockwise and the second counter-clockwise. After
    // normalisation both run counter-clockwise from (0,0), so their paths can be compared segment
    // by segment further down.
    const auto s = scene(object.addPolygonsToScene(
        empty(), js(list({polygon({{10, 10}, {10, 0}, {0, 0}, {0, 10}}), polygon({{10, 10}, {0, 10}, {0, 0}, {10, 0}})})),
        js(R"({"strokeColor":"engraving","zValue":2})")));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->polygons.size(), 2u);
    for (const auto &p : s->polygons) {
        EXPECT_EQ(p.value.path.front().from, vngeo::Point2d(0, 0));
        EXPECT_GT(p.value.signedArea(), 0);
        EXPECT_EQ(p.style.strokeColor, vngeo::d2::scene::Color::engraving);
        EXPECT_EQ(p.objectData.zValue, 2);
    }
    EXPECT_EQ(s->polygons[0].value.path, s->polygons[1].value.path);
    EXPECT_EQ(s->sceneData.material, "m");
    EXPECT_EQ(takeErrors(), "");
}

TEST_F(GeoScenes, InnerOuterPolygonsSortedByOuterBox)
{
    // The outer boxes span (0,0) to (10,5), (0,0) to (5,10) and, for the third, (2,0) to (10,5).
    // Tall comes first with upper x 5; the other two tie at 10 and are decided by lower x, 0
    // before 2.
    const std::string wide = iop({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    const std::string tall = iop({{0, 0}, {5, 0}, {5, 10}, {0, 10}});
    const std::string shifted = iop({{2, 0}, {10, 0}, {10, 5}, {2, 5}});
    const auto outers = [&](const std::vector<std::string> &items) {
        std::vector<vngeo::Box2d> boxes;
        for (const auto &o : scene(object.addInnerOuterPolygonsToScene(empty(), js(list(items)), noStyle))
                                 ->innerOuterPolygons) {
            boxes.push_back(o.value.outerPolygon.boundingBox());
        }
        return boxes;
    };
    const auto sorted = outers({wide, tall, shifted});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].upper.x(), 5) << "upper x first";
    EXPECT_EQ(sorted[1].lower.x(), 0) << "then lower x";
    EXPECT_EQ(sorted[2].lower.x(), 2);
    // The reverse input order must lead to the same boxes in the same order.
    EXPECT_EQ(outers({shifted, tall, wide}), sorted);

    // The hole given counter-clockwise is stored clockwise, starting at its smallest point.
    const auto s = scene(object.addInnerOuterPolygonsToScene(empty(), js(list({wide})), noStyle));
    const auto &hole = s->innerOuterPolygons.at(0).value.innerPolygons.at(0);
    EXPECT_LT(hole.signedArea(), 0);
    EXPECT_EQ(hole.path.front().from, vngeo::Point2d(1, 1));

    // Equal boxes keep the order given: the same scene on every run.
    const std::string a = iop({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const std::string b = iop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    std::vector<std::string> many;
    // The outer boxes are all equal, and the hole marks the items at 0, 3, 6 and so on, which
    // makes a change of order visible. Forty items are used because common library sorts handle
    // short ranges by insertion, which would hide an unstable sort.
    for (int i = 0; i < 40; ++i) {
        many.push_back(i % 3 ? a : b);
    }
    std::size_t i = 0;
    for (const auto &o : scene(object.addInnerOuterPolygonsToScene(empty(), js(list(many)), noStyle))->innerOuterPolygons) {
        EXPECT_EQ(o.value.innerPolygons.size(), i % 3 ? 0u : 1u) << i;
        // The numbers are expected in the stored order, from 0 upwards.
        EXPECT_EQ(o.sequenceNumber, static_cast<std::int32_t>(i));
        ++i;
    }
    EXPECT_EQ(takeErrors(), "");
}

// Numbers continue over calls and scenes; a label sits above the contours in the default style.
TEST_F(GeoScenes, ObjectNumbersLabelsAndCombination)
{
    const QVariant base = empty();
    // The three squares take the numbers 0 to 2, so the label added next gets 3. Equal contours
    // are kept as separate objects.
    const QVariant three = object.addPolygonsToScene(base, js(list({polygon(square), polygon(square), polygon(square)})),
                                                     noStyle);
    const QVariant labelled =
        object.addLabelsToScene(three, js(R"([{"position":{"entries":[1,2]},"text":"#1 ↑"}])"));
    const auto s = scene(labelled);
    ASSERT_EQ(s->texts.size(), 1u);
    EXPECT_EQ(s->texts[0].sequenceNumber, 3);
    EXPECT_EQ(s->texts[0].objectData.zValue, 3.0);
    EXPECT_EQ(s->texts[0].style, vngeo::d2::scene::Style{});
    EXPECT_EQ(s->texts[0].value.text, "#1 ↑");
    EXPECT_EQ(s->texts[0].value.position, vngeo::Point2d(1, 2));
    EXPECT_EQ(scene(three)->texts.size(), 0u) << "the given scene is not changed";

    // Starts again from base, which the earlier calls left unchanged, so numbering begins at 0.
    // The first line has equal ends and is dropped; the second becomes number 0 and the arc number
    // 1. An arc with ccw false is stored as a clockwise one.
    const auto segments = scene(object.addSegmentsToScene(
        base, js(R"([{"type":"line","content":{"from":{"entries":[0,0]},"to":{"entries":[0,0]}}},)"
                 R"({"type":"line","content":{"from":{"entries":[0,0]},"to":{"entries":[1,0]}}},)"
                 R"({"type":"arc","content":{"from":{"entries":[1,0]},"to":{"entries":[-1,0]},"center":{"entries":[0,0]},"ccw":false}}])"),
        noStyle));
    ASSERT_EQ(segments->segments.size(), 2u);
    EXPECT_EQ(segments->segments[1].sequenceNumber, 1) << "the coincident line takes no number";
    EXPECT_EQ(segments->segments[1].value.type, vngeo::d2::Segment::Type::arcCw);

    const auto other = object.createScene(js(R"({"material":"x","thickness":9,"identifier":"","comment":"",)"
                                             R"("globalMaterial":""})"));
    // The list is assembled from handles, which are QVariants and not JSON text. The first scene
    // brings three polygons and a label, the second one label, five objects in all. The last label
    // is numbered anew as 4, and the scene data are those of the first scene.
    const auto combined = scene(object.combineScenes(js("[]").toList() << labelled << object.addLabelsToScene(
                                                         other, js(R"([{"position":{"entries":[0,0]},"text":"a"}])"))));
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->sceneData.material, "m");
    EXPECT_EQ(combined->size(), 5u);
    EXPECT_EQ(combined->texts.back().sequenceNumber, 4);
    EXPECT_EQ(takeErrors(), "");
    // No scene comes of none: no null handle that every scene function refuses later.
    EXPECT_FALSE(object.combineScenes(js("[]")).isValid());
    EXPECT_EQ(takeErrors(), "geo.util.combineScenes(): No scene to combine");
}

// The array alternative reads every element, not only the first.
TEST_F(GeoScenes, BoxOfInnerOuterPolygonArrays)
{
    // The shifted square covers (100,200) to (110,210), so the common box must end at (110,210).
    // Giving the two in both orders shows that neither the first nor the last element alone
    // decides.
    const std::string far = iop(moved(square, 100, 200));
    const auto box = [&](const std::string &json) {
        // A QVariantMap keeps its keys sorted, so lower comes before upper and the compact text
        // can be compared as a whole.
        const QVariantMap b = object.boundingBox2d(js(json)).toMap();
        return QJsonDocument::fromVariant(b).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(box(list({iop(square), far})), R"({"lower":{"entries":[0,0]},"upper":{"entries":[110,210]}})");
    EXPECT_EQ(box(list({far, iop(square)})), R"({"lower":{"entries":[0,0]},"upper":{"entries":[110,210]}})");
    EXPECT_EQ(takeErrors(), "");
}

// One point object: its versions stand where the point's kind is first written.
TEST_F(GeoScenes, SceneBytesOfOnePoint)
{
    auto value = std::make_shared<vngeo::d2::Scene>();
    // The point is added to the scene value directly, without a script call, so its style and
    // object data are the defaults spelled out below.
    value->add(vngeo::Point2d(1.5, -2));
    const QByteArray got =
        object.serializeScene(zorv::backend::toQVariant(referencer, std::shared_ptr<const vngeo::d2::Scene>(value)))
            .toByteArray();
    QByteArray expected;
    // These three append a number byte for byte as it lies in memory, so the expected bytes follow
    // the byte order of the machine.
    const auto u32 = [&](std::uint32_t v) { expected.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u64 = [&](std::uint64_t v) { expected.append(reinterpret_cast<const char *>(&v), 8); };
    const auto f64 = [&](double v) { expected.append(reinterpret_cast<const char *>(&v), 8); };
    expected.append(char(1));
    u32(0);                      // scene data version
    // The comma operator evaluates from left to right, so the numbers are appended in the order
    // written.
    u64(0), f64(0), u64(0), u64(0), u64(0);
    u64(0);                      // texts
    u64(1), u32(0), u32(0);      // one point: object and point versions
    f64(1.5), f64(-2);
    u32(0), u32(0), u32(0), f64(1); // style version, colour, stroke style, width
    // The last number is the length of the font name that follows, ten characters without a
    // terminating zero.
    u32(0), f64(0.75), f64(0.75), f64(0.75), f64(1), f64(16), u64(10);
    expected.append("sans-serif");
    u32(0), f64(0), f64(0), f64(0), u64(0), u64(0), f64(0); // object data
    u32(0);                      // object number
    for (int i = 0; i < 5; ++i) {
        u64(0);
    }
    // Hexadecimal text keeps a mismatch readable; two digits stand for one byte, so the position
    // of a difference gives the offset.
    EXPECT_EQ(got.toHex().toStdString(), expected.toHex().toStdString());
}

// The scene is still the result when the script learns that the bend data do not fit.
TEST_F(GeoScenes, BendLinesBeforeABadDescriptorStay)
{
    // Makes a bend line from (x,0) to (x,1). Only the descriptor and the position vary, so the
    // descriptor is what separates the accepted line from the refused one.
    const auto bend = [](int d, double x) {
        return R"({"constructedInnerRadius":1,"resultingInnerRadius":1,"bendAngle":-5,"bendDescriptor":)" +
               std::to_string(d) + R"(,"segments":[{"type":"line","content":{"from":{"entries":[)" + number(x) +
               R"(,0]},"to":{"entries":[)" + number(x) + R"(,1]}}}]})";
    };
    const std::string data = R"({"zValue":0,"bendAngle":0,"innerRadius":0,"upperDieGroup":"","lowerDieGroup":"",)"
                             R"("sharpDeduction":0})";
    const QVariant base = empty();
    // The line with descriptor 2 is added before the one with descriptor 0 is refused. The call
    // then reports the error but returns the scene with what was added so far, and not an invalid
    // result.
    const auto s = scene(object.addBendLinesToScene(base, QVariant(true), js(list({bend(2, 2), bend(0, 1)})),
                                                    js(list({data, data}))));
    EXPECT_EQ(takeErrors(), "geo.util.addBendLinesToScene(): addBendLinesToScene called with illegal BendDescriptor in "
                            "bendLines or illegal objectDatas");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->groups.size(), 2u) << "the line and label groups of the first bend line";
    EXPECT_EQ(s->groups[0].style.strokeColor, vngeo::d2::scene::Color::bendLineDown);
    // The label carries the number 0 and a downward arrow, in agreement with the colour of the
    // line group.
    EXPECT_EQ(std::get<vngeo::d2::Text>(s->groups[1].value.elements.at(0)).text, "#0 \u2193");
    EXPECT_EQ(scene(base)->groups.size(), 0u);
}

// The shadow's future holds the direct shadow, computed at once or on the pool.
TEST_F(GeoScenes, ShadowFuturesHoldTheShadow)
{
    const QVariant plate = assemblies.fromIop(js(iop(square, {{2, 2}, {4, 2}, {4, 4}, {2, 4}})), js("2"), js(R"("p")"));
    const AssemblyPtr assembly =
        referencer.find<vngeo::d3::Assembly>(plate.toMap()[QStringLiteral("_referenceId")].toInt());
    const QVariant camera = js(R"({"eye":{"entries":[0,0,50]},"center":{"entries":[0,0,0]},"up":{"entries":[0,1,0]}})");
    const auto direct = vngeo::d3::shadow(assembly, vngeo::d3::Camera3{{0, 0, 50}, {0, 0, 0}, {0, 1, 0}});
    // Two empty paths would compare equal, so the reference must hold something before the futures
    // are measured against it.
    ASSERT_FALSE(direct.path.empty());
    // The same call runs both ways, and the path must equal the direct one exactly, without a
    // tolerance.
    for (const bool threads : {false, true}) {
        object.useThreads = threads;
        const QVariant handle = object.asyncShadow(plate, camera);
        const auto future = referencer.find<vnqtbase::Future<vngeo::d2::Polygon>>(
            handle.toMap()[QStringLiteral("_referenceId")].toInt());
        ASSERT_TRUE(future) << threads;
        EXPECT_EQ(future->result().path, direct.path) << threads;
    }
    object.useThreads = false;
    // A handle with id -1 refers to no assembly. It passes the conversion because its type name
    // matches, and the answer is again a handle with id -1, not an invalid QVariant.
    const QVariant none = object.asyncShadow(
        js(R"({"_type":")" + std::string(typeid(AssemblyPtr).name()) + R"(","_referenceId":-1})"), camera);
    EXPECT_EQ(none.toMap()[QStringLiteral("_referenceId")].toInt(), -1);
    // This camera lacks its up vector, and an incomplete camera is refused as a whole.
    EXPECT_FALSE(object.asyncShadow(plate, js(R"({"eye":{"entries":[0,0,1]},"center":{"entries":[0,0,0]}})")).isValid());
    EXPECT_EQ(takeErrors(), "Error converting script argument of type vngeo::d3::Camera3<double> for function "
                            "\"asyncShadow\"");
}

} // namespace
