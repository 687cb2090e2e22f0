// zorv.geo.assembly on trees built here and on the shared STEP samples: navigation,
// paths, changed copies, one-part assemblies from polygons, STEP export read back, and
// the conversion errors with their fixed type texts.

#include "scriptobjectharness.hpp"

#include "logcapture.hpp"
#include "testsupport.hpp"

#include "scripting/jsassembly.hpp"
#include "scripting/jsutil.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/brepshareddata.hpp"
#include "vngeo3d/d3/breptopology.hpp"
#include "vngeo3d/d3/step.hpp"

#include "brepkit/solid.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

using scripttest::js;
using zorv::backend::JsAssembly;
using AssemblyPtr = std::shared_ptr<const vngeo::d3::Assembly>;
using vngeo::d3::Assembly;

std::string readAll(const std::string &path)
{
    // A file that cannot be opened gives an empty text, so a missing sample shows up later, where
    // the caller checks the parsed tree or the counts.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// The tree of a STEP text with its solids finished, as the import of a graph gives it.
AssemblyPtr imported(const std::string &text)
{
    auto result = vngeo::d3::assemblyFromStep(text);
    if (!result.ok) {
        return nullptr;
    }
    // AFailingStepWriterIsAScriptError calls assemblyFromStep() without this step and gets solids
    // that createStep() cannot write, so trees meant for export have to come through here.
    result.assembly->removeEmptySubAssemblies(nullptr);
    return result.assembly;
}

std::shared_ptr<Assembly> node(const std::string &name, double x = 0)
{
    auto a = Assembly::create();
    a->setName(name);
    // Only the origin is set, so a node is shifted along x and its axes stay as the default
    // coordinate system has them.
    vngeo::CoordinateSystem<double, 3> cs;
    cs.origin = vngeo::Vector<double, 3>(x, 0, 0);
    a->setCoordinateSystem(cs);
    return a;
}

// R with A (A1, A2) and B (B1); A at x = 10, A2 at x = 1.
AssemblyPtr builtTree()
{
    auto r = node("R");
    auto a = node("A", 10);
    auto b = node("B");
    auto a1 = node("A1");
    auto a2 = node("A2", 1);
    auto b1 = node("B1");
    a->addSubAssembly(std::move(a1));
    a->addSubAssembly(std::move(a2));
    b->addSubAssembly(std::move(b1));
    // The order of the addSubAssembly() calls fixes the path indices the tests use: A is [0], B is
    // [1], A2 is [0, 1] and B1 is [1, 0].
    r->addSubAssembly(std::move(a));
    r->addSubAssembly(std::move(b));
    return r;
}

// A line in the stored segment form.
std::string segment(std::array<double, 2> p, std::array<double, 2> q)
{
    // Seventeen significant digits carry a double through text unchanged, so corners shared by two
    // segments still meet exactly after parsing.
    const auto number = [](double v) { return QString::number(v, 'g', 17).toStdString(); };
    return R"({"from":{"entries":[)" + number(p[0]) + "," + number(p[1]) + R"(]},"to":{"entries":[)" + number(q[0]) +
           "," + number(q[1]) + R"(]},"center":{"entries":[0,0]},"radius":-1,"length":)" +
           number(std::hypot(q[0] - p[0], q[1] - p[1])) + R"(,"type":1})";
}

// A closed polygon through the corners.
std::string polygon(const std::vector<std::array<double, 2>> &corners)
{
    std::string path;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (!path.empty()) {
            path += ',';
        }
        // The modulo leads the last corner back to the first: four corners give four segments, the
        // last from corner 3 to corner 0.
        path += segment(corners[i], corners[(i + 1) % corners.size()]);
    }
    return R"({"path":[)" + path + "]}";
}

// A 10 × 10 square whose second side starts `gap` above the end of the first.
std::string squareWithGap(double gap)
{
    // Only the start of the second side moves: the first side ends at (10, 0) and the second
    // starts at (10, gap). All other ends meet exactly, so the gap alone decides whether the
    // outline is accepted.
    return R"({"outerPolygon":{"path":[)" + segment({0, 0}, {10, 0}) + "," + segment({10, gap}, {10, 10}) + "," +
           segment({10, 10}, {0, 10}) + "," + segment({0, 10}, {0, 0}) + R"(]},"innerPolygons":[]})";
}

// A 100 × 50 plate with a 20 × 10 hole: 4800 square units.
const std::string plateWithHole = R"({"outerPolygon":)" + polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}}) +
                                  R"(,"innerPolygons":[)" + polygon({{40, 20}, {40, 30}, {60, 30}, {60, 20}}) + "]}";

// Script functions take and return handles, which are maps with a _referenceId, while the tests
// want real nodes. The helpers translate both ways through the harness's referencer, so a handle
// is only good within the fixture that made it.
class GeoAssembly : public ::testing::Test, public scripttest::ScriptObjectHarness<JsAssembly>
{
protected:
    QVariant handle(const AssemblyPtr &a) { return zorv::backend::toQVariant(referencer, a); }
    AssemblyPtr resolved(const QVariant &h)
    {
        // An undefined result has no _referenceId and would be looked up as id 0, so check
        // isValid() before resolving a result that may be undefined.
        return referencer.find<Assembly>(h.toMap().value(QStringLiteral("_referenceId")).toInt());
    }
    std::string names(const QVariant &handles)
    {
        std::string out;
        // The names keep the order of the handles, so comparing the joined text checks order as
        // well as content.
        for (const QVariant &h : handles.toList()) {
            out += (out.empty() ? "" : " ") + resolved(h)->name();
        }
        return out;
    }
};

TEST_F(GeoAssembly, WalksTheTreeAndItsPaths)
{
    const AssemblyPtr root = builtTree();
    const QVariant r = handle(root);
    // The list runs from the deepest level up: A1, A2 and B1, then A and B, then the root. A plain
    // post-order walk would put A before B1.
    EXPECT_EQ(names(object.recursiveSubAssemblies(r)), "A1 A2 B1 A B R");
    EXPECT_EQ(names(object.subAssemblies(r)), "A B");
    const QVariant leaf = handle(root->subAssemblies()[1]->subAssemblies()[0]);
    EXPECT_TRUE(object.subAssemblies(leaf).toList().isEmpty());
    // The recursive list contains the node it starts from, so a leaf gives itself where
    // subAssemblies() gives nothing.
    EXPECT_EQ(names(object.recursiveSubAssemblies(leaf)), "B1");
    EXPECT_FALSE(object.brep(r).isValid()) << "a grouping node has no B-rep";
    EXPECT_EQ(object.name(r).toString(), QStringLiteral("R"));

    struct PathCase
    {
        const char *indices;
        const char *reached; // "" for undefined
    };
    // The empty path is the start node itself. The failing paths cover an index past the root's
    // two children, a negative one, one past A's two children, and a step below the leaf B1.
    for (const PathCase &c : {PathCase{"[]", "R"}, PathCase{"[0, 1]", "A2"}, PathCase{"[1, 0]", "B1"},
                              PathCase{"[2]", ""}, PathCase{"[-1]", ""}, PathCase{"[0, 2]", ""},
                              PathCase{"[1, 0, 0]", ""}}) {
        const QVariant found = object.resolvePath(r, js(std::string(R"({"indices":)") + c.indices + "}"));
        // An undefined result must not reach resolved(), so it is mapped to the empty text that
        // the table uses for it.
        EXPECT_EQ(found.isValid() ? resolved(found)->name() : "", c.reached) << c.indices;
    }
    // A path that leads nowhere is an ordinary undefined result and raises no script error.
    EXPECT_EQ(takeErrors(), "");

    const auto pathOf = [&](const QVariant &target) {
        return QJsonDocument::fromVariant(object.computePath(r, target)).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(pathOf(r), R"({"indices":[]})");
    EXPECT_EQ(pathOf(object.resolvePath(r, js(R"({"indices":[0,1]})"))), R"({"indices":[0,1]})");
    // The twin has the same names, placements and shape as the first tree, so only a comparison by
    // identity can fail to find its node A under r.
    const QVariant twin = handle(builtTree());
    EXPECT_FALSE(object.computePath(r, object.resolvePath(twin, js(R"({"indices":[0]})"))).isValid())
        << "nodes are compared by identity";
}

TEST_F(GeoAssembly, PlacementsAndChangedCopies)
{
    const AssemblyPtr root = builtTree();
    const QVariant a2 = object.resolvePath(handle(root), js(R"({"indices":[0,1]})"));
    // Reads the x entry only. A missing key or entry reads as 0, which is why the values expected
    // below are all different from 0.
    const auto origin = [](const QVariant &cs) {
        return cs.toMap()[QStringLiteral("origin")].toMap()[QStringLiteral("entries")].toList().value(0).toDouble();
    };
    EXPECT_EQ(origin(object.coordinateSystem(a2)), 1.0);
    // A2 sits at 1 within A, and A at 10 within R, so its world x is 10 + 1 = 11.
    EXPECT_EQ(origin(object.worldCoordinateSystem(a2)), 11.0);
    EXPECT_TRUE(object.coordinateSystem(a2).toMap().contains(QStringLiteral("unitaryMatrix")));

    // The node changed is A, at x = 10 in the input. The new matrix is a quarter turn about z, so
    // the call passes a real rotation and not just a shift.
    const QVariant moved = object.setCoordinateSystem(
        object.resolvePath(handle(root), js(R"({"indices":[0]})")),
        js(R"({"origin":{"entries":[5,6,7]},"unitaryMatrix":{"entries":[0,1,0,-1,0,0,0,0,1]}})"));
    EXPECT_EQ(origin(object.coordinateSystem(moved)), 5.0);
    EXPECT_EQ(origin(object.worldCoordinateSystem(moved)), 5.0) << "the copy is a root";
    EXPECT_EQ(names(object.recursiveSubAssemblies(moved)), "A1 A2 A");
    // The children come along with their own placements: A2 is still at 1 relative to its parent,
    // although that parent moved from 10 to 5.
    EXPECT_EQ(origin(object.coordinateSystem(object.resolvePath(moved, js(R"({"indices":[1]})")))), 1.0);
    EXPECT_EQ(root->subAssemblies()[0]->coordinateSystem().origin[0], 10.0) << "the input keeps its placement";

    // The legacy form of the coordinate system.
    const QVariant legacy = object.setCoordinateSystem(
        handle(root), js(R"({"serialization_version":0,"origin":{"entries":[1,2,3]},)"
                         R"("rotationMatrix":{"entries":[1,0,0,0,1,0,0,0,1]}})"));
    EXPECT_EQ(origin(object.coordinateSystem(legacy)), 1.0);
    // The same rotationMatrix without serialization_version is refused: the old key is accepted
    // only together with the version entry.
    EXPECT_FALSE(object.setCoordinateSystem(handle(root), js(R"({"origin":{"entries":[1,2,3]},)"
                                                             R"("rotationMatrix":{"entries":[1,0,0,0,1,0,0,0,1]}})"))
                     .isValid());
    EXPECT_EQ(takeErrors(), "Error converting script argument of type vngeo::CoordinateSystem<double, 3ul> for function "
                            "\"setCoordinateSystem\"");
}

TEST_F(GeoAssembly, ConversionErrorsNameTheTypesReadably)
{
    // Counting has to be on before the first call, because the counts at the end of the test
    // include the failed calls of the table.
    object.profile = true;
    const QVariant r = handle(builtTree());
    struct Case
    {
        // The call is stored and run later in the loop, so its error is read before the next case
        // adds another.
        std::function<QVariant()> call;
        std::string type;
        const char *function;
    };
    // Where several arguments are bad, the last one is named: resolvePath() with a bad handle and
    // a bad path reports the path, and setEntityColors() with three bad arguments reports the
    // colour.
    const Case cases[] = {
        {[&] { return object.brep(js("5")); }, "std::shared_ptr<vngeo::d3::Assembly const>", "brep"},
        {[&] { return object.resolvePath(r, js(R"({"indices":[{}]})")); }, "vngeo::d3::AssemblyPath", "resolvePath"},
        {[&] { return object.resolvePath(js("5"), js(R"({"indices":[{}]})")); }, "vngeo::d3::AssemblyPath",
         "resolvePath"},
        {[&] { return object.setEntityColors(js("1"), js("[1]"), js("{}")); }, "vngeo::Vector<double, 3ul>",
         "setEntityColors"},
        {[&] {
             // The handle and the colour are good here, so the entity list is what fails: "vertex"
             // is no accepted descriptor type, whereas "edge" and "face" are converted in the
             // colour test below.
             return object.setEntityColors(
                 r, js(R"([{"assemblyPath":{"indices":[]},"descriptor":{"type":"vertex","content":{"value":0}}}])"),
                 js(R"({"entries":[1,0,0]})"));
         },
         "vnstd::vector<zorv::GeometryEntity, 0ul>", "setEntityColors"},
        {[&] { return object.fromIop(js(plateWithHole), js("{}"), js(R"("n")")); }, "double", "fromIop"},
        {[&] { return object.fromIop(js(plateWithHole), js("2"), js("[]")); }, "QString", "fromIop"},
        {[&] { return object.fromIop(js(squareWithGap(1e-3)), js("2"), js(R"("n")")); },
         "vngeo::d2::InnerOuterPolygon", "fromIop"},
        {[&] { return object.createFileContent(r, js(R"("pdf")")); }, "zorv::FileType", "createFileContent"},
        {[&] { return object.renderIntoPng(r, js(R"({"eye":{}})")); }, "vngeo::d3::Camera3<double>", "renderIntoPng"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(c.call().isValid());
        EXPECT_EQ(takeErrors(), "Error converting script argument of type " + c.type + " for function \"" +
                                    c.function + "\"");
    }
    EXPECT_EQ(profile["geo.assembly.brep"].count, 1) << "a failed conversion is counted";
    // The three fromIop cases of the table. This has to stay ahead of the successful fromIop()
    // call below, which would be a fourth.
    EXPECT_EQ(profile["geo.assembly.fromIop"].count, 3);
    EXPECT_TRUE(object.fromIop(js(squareWithGap(1e-5)), js("2"), js(R"("n")")).isValid())
        << "a gap below 1e-4 is closed";
}

TEST_F(GeoAssembly, FromIopExtrudesByTheDepth)
{
    // Gives the lowest z, the highest z and the volume, which together show the direction and the
    // length of the extrusion.
    const auto extent = [&](const QVariant &h) {
        const auto box = vngeo::d3::boundingBox3d(*resolved(h));
        return std::array<double, 3>{box.lower[2], box.upper[2], vngeo::d3::assemblyVolume(*resolved(h))};
    };
    // A positive depth extrudes towards negative z: depth 2 fills z from -2 to 0.
    const QVariant down = object.fromIop(js(plateWithHole), js("2"), js(R"("plate")"));
    ASSERT_TRUE(down.isValid()) << takeErrors();
    EXPECT_EQ(object.name(down).toString(), QStringLiteral("plate"));
    const auto [low, high, volume] = extent(down);
    // The kit's boxes carry its tolerance.
    EXPECT_NEAR(low, -2, 1e-3);
    EXPECT_NEAR(high, 0, 1e-3);
    // The area is 100 × 50 - 20 × 10 = 4800, so depth 2 gives 9600. The volume does not come from
    // the padded box and is held to a much tighter bound.
    EXPECT_NEAR(volume, 4800 * 2, 1e-6);
    EXPECT_TRUE(object.brep(down).isValid());

    // A negative depth extrudes upwards, from 0 to 2. The name is given as the number 7, which
    // converts to a text, unlike the list refused in the conversion test.
    const auto up = extent(object.fromIop(js(plateWithHole), js("-2"), js("7")));
    EXPECT_NEAR(up[0], 0, 1e-3);
    EXPECT_NEAR(up[1], 2, 1e-3);
    // A text that reads as a number is accepted as the depth: "5" gives 4800 × 5 = 24000.
    EXPECT_NEAR(extent(object.fromIop(js(plateWithHole), js(R"("5")"), js(R"("t")")))[2], 4800 * 5, 1e-6);
    EXPECT_EQ(takeErrors(), "");
    // A text that is no number is no depth.
    EXPECT_FALSE(object.fromIop(js(plateWithHole), js(R"("five")"), js(R"("t")")).isValid());
    EXPECT_EQ(takeErrors(), "Error converting script argument of type double for function \"fromIop\"");
    // Zero converts well and is refused by the function's own range check, hence the different
    // kind of message.
    EXPECT_FALSE(object.fromIop(js(plateWithHole), js("0"), js(R"("t")")).isValid());
    EXPECT_EQ(takeErrors(), "geo.assembly.fromIop(): |depth| must be a finite number above 0 and at most 100000000, "
                            "not 0");
}

TEST_F(GeoAssembly, EntityColoursSkipInOrderAndLeaveTheInput)
{
    const QVariant plate = object.fromIop(js(plateWithHole), js("2"), js(R"("plate")"));
    auto root = node("R");
    // resolved() gives a const node, so a deep copy that can be changed goes into the tree, and
    // the plate behind the handle stays out of it.
    root->addSubAssembly(Assembly::deepCopy(*resolved(plate), nullptr));
    root->addSubAssembly(node("empty"));
    const AssemblyPtr tree = root;
    const auto brep = tree->subAssemblies()[0]->brep();
    // Face indices run from 0 to faces - 1, so the count itself is the smallest index that is out
    // of range.
    const unsigned faces = brep->faceCount();
    const auto entity = [](const char *path, const char *type, long value) {
        return std::string(R"({"assemblyPath":{"indices":)") + path + R"(},"descriptor":{"type":")" + type +
               R"(","content":{"value":)" + std::to_string(value) + "}}}";
    };
    // Four entities that must be skipped come before the one good face: an edge, a path to no
    // node, a node without a B-rep, and a face index one too high. The last entry shows that
    // skipping does not end the loop.
    const std::string entities = "[" + entity("[0]", "edge", 0) + "," + entity("[5]", "face", 0) + "," +
                                 entity("[1]", "face", 0) + "," + entity("[0]", "face", faces) + "," +
                                 entity("[0]", "face", 1) + "]";
    // Records level and message from here on, so it has to exist before the call whose log lines
    // are compared.
    d3test::LogCapture log("%l|%v");
    const QVariant coloured = object.setEntityColors(handle(tree), js(entities), js(R"({"entries":[1,0,0]})"));
    ASSERT_TRUE(coloured.isValid()) << takeErrors();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error|setFaceColors():  Cannot set face of edge entity",
                                                     "error|setFaceColors():  Ignoring invalid assembly path",
                                                     "error|setFaceColors():  Resolved assembly does not provide Brep",
                                                     "error|setFaceColors():  Ignoring invalid face descriptor"}));
    const auto copy = resolved(coloured)->subAssemblies()[0]->brep();
    EXPECT_EQ(copy->faceColor(vngeo::d3::FaceDescriptor(1)), (vngeo::Vector<double, 3>(1, 0, 0)));
    EXPECT_EQ(brep->faceColor(vngeo::d3::FaceDescriptor(1)), vngeo::d3::defaultFaceColor) << "the input is unchanged";
    // The input still holds the very same B-rep object, not an equal replacement.
    EXPECT_EQ(tree->subAssemblies()[0]->brep(), brep);
    // Skipped entities are only logged; the script sees no error.
    EXPECT_EQ(takeErrors(), "");
}

TEST_F(GeoAssembly, PicturesAsPng)
{
    // Shares the referencer with the object under test, so getFutureResult() can find the futures
    // that object hands out. Its errors go into the same list that takeErrors() reads.
    zorv::backend::JsUtil util(&activeReferencer, &profile);
    QObject::connect(&util, &zorv::backend::JsUtil::throwErrorSignal,
                     [this](const QString &message) { errors.push_back(message.toStdString()); });
    const QVariant plate = object.fromIop(js(plateWithHole), js("2"), js(R"("plate")"));
    const QVariant camera = object.computeDefaultCamera(plate);
    ASSERT_TRUE(camera.isValid()) << takeErrors();
    const QVariantMap view = camera.toMap();
    // A QVariantMap keeps its keys sorted, so this order is fixed.
    EXPECT_EQ(view.keys(), (QStringList{QStringLiteral("center"), QStringLiteral("eye"), QStringLiteral("up")}));
    const QByteArray bytes = object.renderIntoPng(plate, camera).toByteArray();
    const QImage image = QImage::fromData(bytes, "PNG");
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_TRUE(image.hasAlphaChannel());
    // The corner lies outside the plate and has to stay fully transparent.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    // The picture has 400 × 300 = 120000 pixels, so the plate must cover more than a twelfth of
    // them.
    EXPECT_GT(opaque, 10000) << "the plate drawn";

    d3test::LogCapture log("%l|%v");
    EXPECT_EQ(object.createFileContent(plate, js(R"("png")")).toByteArray(), bytes) << "the default camera's picture";
    // "dxf" is a known file type and passes the conversion, unlike "pdf" above; it is the assembly
    // function that refuses it.
    EXPECT_EQ(object.createFileContent(plate, js(R"("dxf")")).toByteArray(), QByteArray());
    EXPECT_EQ(takeErrors(), "geo.assembly.createFileContent(): Invalid file type for assembly: dxf");
    const std::string warning = "warning|geo.assembly.createFileContent(): This function is deprecated. Consider using "
                                "createStep() and renderPng() respectively.";
    // Both calls log the deprecation, the refused one too.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{warning, warning}));

    // With or without threads the script gets a future of the same type, and its result is byte
    // for byte the direct picture.
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads);
        object.useThreads = threads;
        const QVariant future = object.asyncRenderIntoPng(plate, camera);
        EXPECT_EQ(future.toMap().value(QStringLiteral("_type")), QStringLiteral("St10shared_ptrIKN8vnqtbase6FutureI10QByteArrayEEE"));
        EXPECT_EQ(util.getFutureResult(future).toByteArray(), bytes);
    }
    EXPECT_FALSE(object.renderIntoPng(plate, js(R"({"eye":{}})")).isValid());
    EXPECT_FALSE(object.asyncRenderIntoPng(js("{}"), camera).isValid());
    EXPECT_NE(takeErrors(), "");

    SCOPED_TRACE("an image that cannot be encoded gives nothing");
    EXPECT_FALSE(zorv::backend::pngBytes(QImage()).has_value());
    EXPECT_TRUE(zorv::backend::pngBytes(image).has_value());
}

namespace {

// A one-node tree whose solid's mesh has only triangles with two equal corners, which the
// compression refuses.
AssemblyPtr degenerateTree()
{
    vngeo::d3::PolyBrep mesh;
    mesh.polyVertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    mesh.polyNormals = {{{0, 0, 1}}};
    // The first triple of each triangle holds vertex indices: 0, 0, 1 and 2, 1, 1 each repeat one,
    // so both triangles have no area. The second triple points at the single normal.
    mesh.polyTriangles = {{{0, 0, 1}, {0, 0, 0}}, {{2, 1, 1}, {0, 0, 0}}};
    mesh.polyTriangleDescriptorToFaceDescriptor = {vngeo::d3::FaceDescriptor(0), vngeo::d3::FaceDescriptor(0)};
    // Works on the triangles and their face descriptors, so both have to be filled in first. Both
    // triangles belong to face 0, hence one face.
    mesh.buildFaceTriangleLists(1);
    mesh.updateBoundingBox();
    // The topology is a proper unit box; only the mesh put in its place is unusable, so the
    // failure comes from the compression and not from the solid.
    auto data = std::make_shared<vngeo::d3::BrepSharedData>(
        std::make_unique<vngeo::d3::detail::BrepTopology>(brepkit::makeBox({0, 0, 0}, {1, 1, 1}).value()));
    data->setPolyBrep(std::move(mesh));
    auto tree = node("bad");
    // Hands over the shared data, so the mesh has to be set before this line.
    tree->setBrep(vngeo::d3::Brep::fromTopology(std::move(data)));
    return tree;
}

} // namespace

// The glTF bytes, now or from a future, with threads and without; a compression that
// fails is the script's error with draco's reason, from the call or from the future.
TEST_F(GeoAssembly, GltfBytesNowAndFromTheFuture)
{
    zorv::backend::JsUtil util(&activeReferencer, &profile);
    QObject::connect(&util, &zorv::backend::JsUtil::throwErrorSignal,
                     [this](const QString &message) { errors.push_back(message.toStdString()); });
    const QVariant plate = object.fromIop(js(plateWithHole), js("2"), js(R"("plate")"));
    const QByteArray bytes = object.gltf(plate).toByteArray();
    // A binary glTF file begins with these four characters.
    EXPECT_TRUE(bytes.startsWith("glTF"));
    const QVariant bad = handle(degenerateTree());
    const std::string reason = "draco encoding failed: All triangles are degenerate.";
    EXPECT_FALSE(object.gltf(bad).isValid());
    EXPECT_EQ(takeErrors(), "geo.assembly.gltf(): " + reason);
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads);
        object.useThreads = threads;
        const QVariant future = object.asyncGltf(plate);
        EXPECT_EQ(future.toMap().value(QStringLiteral("_type")), QStringLiteral("St10shared_ptrIKN8vnqtbase6FutureI10QByteArrayEEE"));
        EXPECT_NE(object.asyncGltf(plate), future) << "each call its own handle";
        EXPECT_EQ(util.getFutureResult(future).toByteArray(), bytes);
        const QVariant failing = object.asyncGltf(bad);
        // With threads the call returns before the compression has failed, so the error appears
        // when the result is fetched and carries that function's name. Without threads the work
        // runs inside the call, which fails itself and gives no future.
        if (threads) {
            EXPECT_TRUE(failing.isValid());
            EXPECT_FALSE(util.getFutureResult(failing).isValid());
            EXPECT_EQ(takeErrors(), "util.getFutureResult(): " + reason);
        } else {
            EXPECT_FALSE(failing.isValid());
            EXPECT_EQ(takeErrors(), "geo.assembly.asyncGltf(): " + reason);
        }
    }
}

// The counts that the STEP text states: assembly usages and solids.
std::pair<int, int> countedByPython(const std::string &path)
{
    QProcess python;
    // The pattern wants "=" before the keyword and "(" after it, so only instances that define
    // such an entity count: "#7 = MANIFOLD_SOLID_BREP (" is one, while a longer keyword that
    // merely starts the same way is not.
    python.start(QString::fromStdString(zorvtest::python()),
                 {QStringLiteral("-c"),
                  QStringLiteral("import re, sys; t = open(sys.argv[1], 'rb').read();"
                                 "print(*(len(re.findall(rb'=\\s*' + k + rb'\\s*\\(', t)) for k in "
                                 "(b'NEXT_ASSEMBLY_USAGE_OCCURRENCE', b'MANIFOLD_SOLID_BREP')))"),
                  QString::fromStdString(path)});
    python.waitForFinished(60000);
    const QStringList counts = QString::fromLatin1(python.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    // If Python does not start or prints nothing, the missing values read as 0, and the caller's
    // check for 53 usages fails.
    return {counts.value(0).toInt(), counts.value(1).toInt()};
}

class CoverAssembly : public GeoAssembly
{
protected:
    // A summary of a tree that does not depend on node identity, so a tree and its re-imported
    // copy can be compared.
    struct Census
    {
        int leaves = 0;
        // Reference ids of the B-reps. Parts placed several times share one B-rep and one id, so
        // the size is the number of distinct solids.
        std::set<int> breps;
        // A multiset, because repeated parts carry the same name and each occurrence has to count.
        std::multiset<std::string> names;
        double volume = 0;
        bool operator==(const Census &) const = default;
    };
    Census census(const QVariant &root)
    {
        Census c;
        for (const QVariant &h : object.recursiveSubAssemblies(root).toList()) {
            const QVariant brep = object.brep(h);
            // Grouping nodes have no B-rep and are passed over.
            if (brep.isValid()) {
                ++c.leaves;
                c.breps.insert(brep.toMap().value(QStringLiteral("_referenceId")).toInt());
                c.names.insert(object.name(h).toString().toStdString());
                // Added once per placed part, so a solid used three times counts three times.
                c.volume += resolved(h)->brep()->volume();
            }
        }
        return c;
    }
};

TEST_F(CoverAssembly, CountsAsTheFileStatesAndSurvivesAStepRoundTrip)
{
    const std::string path = zorvtest::samplePath("step/openamr_MMP.01.00.00.000_Cover_assembly.STEP");
    const AssemblyPtr cover = imported(readAll(path));
    ASSERT_TRUE(cover);
    const auto [usages, solids] = countedByPython(path);
    // Guards the comparison below: a failed count of 0 could otherwise agree with an empty tree.
    ASSERT_EQ(usages, 53);
    const Census first = census(handle(cover));
    EXPECT_EQ(first.leaves, usages);
    EXPECT_EQ(static_cast<int>(first.breps.size()), solids);

    // Has to come before the export, because createStep() writes name and version into the file as
    // 'Zorvcli (1.16.3)'. Both settings belong to the whole process and stay set after this test.
    QCoreApplication::setApplicationName(QStringLiteral("Zorvcli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.16.3"));
    const QByteArray step = object.createStep(handle(cover)).toByteArray();
    EXPECT_EQ(takeErrors(), "");
    EXPECT_TRUE(step.startsWith("ISO-10303-21;")) << step.left(40).toStdString();
    EXPECT_TRUE(step.contains("'Zorvcli (1.16.3)'"));
    EXPECT_TRUE(step.contains("'Vantrel GmbH'"));
    EXPECT_TRUE(step.contains("'VNgeo'"));

    const QByteArray content = object.createFileContent(handle(cover), js(R"("step")")).toByteArray();
    EXPECT_TRUE(content.startsWith("ISO-10303-21;"));
    EXPECT_TRUE(content.contains("'Zorvcli (1.16.3)'"));

    const AssemblyPtr again = imported(step.toStdString());
    ASSERT_TRUE(again);
    const Census second = census(handle(again));
    EXPECT_EQ(second.leaves, first.leaves);
    // Only the numbers are compared, since the second tree's B-reps are new objects with ids of
    // their own.
    EXPECT_EQ(second.breps.size(), first.breps.size());
    EXPECT_EQ(second.names, first.names);
    // The bound is relative, one millionth of the total volume, because coordinates pass through
    // text on the way.
    EXPECT_NEAR(second.volume, first.volume, 1e-6 * first.volume);
}

TEST_F(GeoAssembly, AFailingStepWriterIsAScriptError)
{
    // An unfinished solid has no body to write.
    const auto result = vngeo::d3::assemblyFromStep(readAll(zorvtest::samplePath("step/ender3_Support_tube.step")));
    ASSERT_TRUE(result.ok);
    const QVariant bytes = object.createStep(handle(result.assembly));
    // A failed export still returns a byte array, an empty one, and not undefined; the script
    // learns of the failure from the error.
    EXPECT_EQ(bytes.userType(), QMetaType::QByteArray);
    EXPECT_TRUE(bytes.toByteArray().isEmpty());
    // rfind() from position 0 tests for a prefix: the function name is fixed, while the writer's
    // own reason after it is left open.
    EXPECT_EQ(takeErrors().rfind("geo.assembly.createStep(): ", 0), 0U);
}

} // namespace
