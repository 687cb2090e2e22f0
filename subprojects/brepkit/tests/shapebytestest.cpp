// The kit's reader of the binary shape form against Open CASCADE's own (BinTools::Read):
// every shape it reads, written again by BinTools::Write, gives the bytes that the shape
// Open CASCADE reads from the same bytes gives, and the bytes read where those do. The
// shapes are the solids and areas of the documents in tests/data, the bodies of every
// STEP part there, and shapes made here with every kind of geometry and placement. Forms
// it does not read reach Open CASCADE's reader; damaged bytes give an error and never a
// shape that Open CASCADE would read otherwise.

#include "brepkit/solid.hpp"
#include "documentshapebytes.hpp"
#include "shapebytes.hpp"
#include "solidinternal.hpp"
#include "testsupport.hpp"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Hyperbola.hxx>
#include <Geom2d_Parabola.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace brepkit;
using Internal::ShapeBytesDamaged;
using Internal::ShapeBytesUnknown;

std::string written(const TopoDS_Shape &shape, BinTools_FormatVersion version = BinTools_FormatVersion_CURRENT,
                    bool triangles = false)
{
    std::ostringstream out(std::ios::out | std::ios::binary);
    BinTools::Write(shape, out, triangles, Standard_False, version);
    return std::move(out).str();
}

// Open CASCADE's reading of the bytes written again; nullopt where it refuses them.
std::optional<std::string> openCascadeRewritten(const std::string &bytes)
{
    try {
        std::istringstream in(bytes, std::ios::in | std::ios::binary);
        TopoDS_Shape shape;
        BinTools::Read(shape, in);
        return written(shape);
    } catch (const Standard_Failure &) {
        return std::nullopt;
    }
}

std::string fileText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Sample
{
    std::string name;
    std::string bytes;
};

std::vector<Sample> documentSamples()
{
    std::vector<Sample> samples;
    for (const auto &entry : std::filesystem::directory_iterator(zorvtest::samplePath("documents"))) {
        std::string archive;
        if (!documentshapes::inflatedArchive(fileText(entry.path()), archive)) {
            ADD_FAILURE() << entry.path() << " is not a document file";
            continue;
        }
        const std::string name = entry.path().filename().string();
        const auto solids = documentshapes::solidBytes(archive);
        const auto areas = documentshapes::areaBytes(archive);
        for (std::size_t i = 0; i < solids.size(); ++i) {
            samples.push_back({name + " solid " + std::to_string(i), solids[i]});
        }
        for (std::size_t i = 0; i < areas.size(); ++i) {
            samples.push_back({name + " area " + std::to_string(i), areas[i]});
        }
    }
    return samples;
}

void collectBodies(const StepModel &model, const std::string &name, std::vector<Sample> &samples)
{
    for (const StepDefinition &definition : model.definitions) {
        for (const StepBody &body : definition.bodies) {
            if (Internal::SolidAccess::holdsBody(body)) {
                samples.push_back({name + " body " + std::to_string(samples.size()),
                                   written(Internal::SolidAccess::impl(body).shape)});
            }
        }
    }
}

std::vector<Sample> stepSamples()
{
    std::vector<Sample> samples;
    for (const auto &entry : std::filesystem::directory_iterator(zorvtest::samplePath("step"))) {
        if (entry.path().extension() == ".md") {
            continue;
        }
        std::ostringstream messages;
        const Result<StepModel> model = readStep(fileText(entry.path()), messages);
        if (model) {
            collectBodies(model.value(), entry.path().filename().string(), samples);
        }
    }
    return samples;
}

// Whether the kit's reader reads the bytes as Open CASCADE does: the shape written again
// gives Open CASCADE's shape written again, and the bytes themselves where those do.
void expectReadAsOpenCascadeReads(const Sample &sample)
{
    SCOPED_TRACE(sample.name);
    bool settled = false;
    const Internal::ShapeBytesOutcome outcome = Internal::readOwnShapeBytes(sample.bytes, &settled);
    const auto *shape = std::get_if<TopoDS_Shape>(&outcome);
    ASSERT_NE(shape, nullptr) << (std::holds_alternative<ShapeBytesDamaged>(outcome)
                                      ? std::get<ShapeBytesDamaged>(outcome).what
                                      : std::string("a form the reader does not know"));
    const std::string ours = written(*shape);
    const std::optional<std::string> theirs = openCascadeRewritten(sample.bytes);
    ASSERT_TRUE(theirs.has_value());
    EXPECT_TRUE(ours == *theirs);
    if (*theirs == sample.bytes) {
        EXPECT_TRUE(ours == sample.bytes);
    }
    if (settled) {
        EXPECT_TRUE(ours == sample.bytes) << "bytes that the shape read does not write were taken as settled";
    }
}

TEST(ShapeBytes, ReadsEverySolidAndAreaOfTheSampleDocumentsAndStepParts)
{
    std::vector<Sample> samples = documentSamples();
    const std::size_t fromDocuments = samples.size();
    for (Sample &s : stepSamples()) {
        samples.push_back(std::move(s));
    }
    EXPECT_GT(fromDocuments, 80u);
    EXPECT_GT(samples.size() - fromDocuments, 20u);
    for (const Sample &sample : samples) {
        expectReadAsOpenCascadeReads(sample);
    }
    // Areas are taken as settled without a write where the reader sees it: every area of
    // the documents that writes back to its bytes.
    for (const Sample &sample : samples) {
        if (sample.name.find(" area ") != std::string::npos && openCascadeRewritten(sample.bytes) == sample.bytes) {
            bool settled = false;
            Internal::readOwnShapeBytes(sample.bytes, &settled);
            EXPECT_TRUE(settled) << sample.name;
        }
    }
}

// Shapes with every kind of curve and surface the reader reads, pcurves of every kind, seams,
// and solids placed by elementary, composed and inverted locations.
TopoDS_Edge edgeOn(const Handle(Geom_Curve) &curve)
{
    return BRepBuilderAPI_MakeEdge(curve).Edge();
}

// The knots of a B-spline of one span, 0 to `last`, each of multiplicity `m`.
std::pair<TColStd_Array1OfReal, TColStd_Array1OfInteger> oneSpan(double last, int m)
{
    std::pair<TColStd_Array1OfReal, TColStd_Array1OfInteger> span{TColStd_Array1OfReal(1, 2), TColStd_Array1OfInteger(1, 2)};
    span.first(1) = 0;
    span.first(2) = last;
    span.second(1) = m;
    span.second(2) = m;
    return span;
}

TopoDS_Shape curvesOfEveryKind()
{
    const gp_Ax2 frame(gp_Pnt(1, 2, 3), gp_Dir(0.2, 0.3, 0.9), gp_Dir(1, 0, 0));
    TColgp_Array1OfPnt points(1, 4);
    points(1) = gp_Pnt(0, 0, 0);
    points(2) = gp_Pnt(1, 2, 0);
    points(3) = gp_Pnt(2, -1, 1);
    points(4) = gp_Pnt(3, 0, 0);
    TColStd_Array1OfReal weights(1, 4);
    weights(1) = 1;
    weights(2) = 0.5;
    weights(3) = 2;
    weights(4) = 1;
    const auto [knots, multiplicities] = oneSpan(1, 4);
    TColStd_Array1OfReal periodicKnots(1, 5);
    TColStd_Array1OfInteger periodicMultiplicities(1, 5);
    for (int i = 1; i <= 5; ++i) {
        periodicKnots(i) = i - 1;
        periodicMultiplicities(i) = 1;
    }
    BRep_Builder builder;
    TopoDS_Compound c;
    builder.MakeCompound(c);
    builder.Add(c, edgeOn(new Geom_Circle(frame, 2)));
    builder.Add(c, edgeOn(new Geom_TrimmedCurve(new Geom_Ellipse(frame, 3, 1), 0.5, 2.5)));
    builder.Add(c, edgeOn(new Geom_TrimmedCurve(new Geom_Parabola(frame, 0.7), -1, 2)));
    builder.Add(c, edgeOn(new Geom_TrimmedCurve(new Geom_Hyperbola(frame, 2, 1), -1, 1)));
    builder.Add(c, edgeOn(new Geom_BezierCurve(points, weights)));
    builder.Add(c, edgeOn(new Geom_BezierCurve(points)));
    builder.Add(c, edgeOn(new Geom_BSplineCurve(points, weights, knots, multiplicities, 3)));
    builder.Add(c, edgeOn(new Geom_BSplineCurve(points, periodicKnots, periodicMultiplicities, 2, Standard_True)));
    builder.Add(c, edgeOn(new Geom_TrimmedCurve(new Geom_TrimmedCurve(new Geom_Circle(frame, 1), 0, 3), 1, 2)));
    return c;
}

TopoDS_Shape surfacesOfEveryKind()
{
    const gp_Ax2 frame(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    TColgp_Array2OfPnt poles(1, 3, 1, 3);
    TColStd_Array2OfReal weights(1, 3, 1, 3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            poles(i, j) = gp_Pnt(i, j, (i + j) % 2);
            weights(i, j) = 1 + 0.25 * i * j;
        }
    }
    const auto [knots, multiplicities] = oneSpan(2, 3);
    const Handle(Geom_Curve) profile = new Geom_TrimmedCurve(new Geom_Circle(gp_Ax2(gp_Pnt(5, 0, 0), gp_Dir(0, 1, 0)), 1), 0, 3);
    const std::vector<Handle(Geom_Surface)> surfaces = {
        new Geom_BezierSurface(poles),
        new Geom_BezierSurface(poles, weights),
        new Geom_BSplineSurface(poles, weights, knots, knots, multiplicities, multiplicities, 2, 2),
        new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, 2, 2),
        new Geom_SurfaceOfRevolution(profile, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))),
        new Geom_SurfaceOfLinearExtrusion(profile, gp_Dir(0.3, 0.1, 1)),
        new Geom_RectangularTrimmedSurface(new Geom_Plane(gp_Ax3(frame)), -1.0, 2.0, -3.0, 4.0),
    };
    BRep_Builder builder;
    TopoDS_Compound c;
    builder.MakeCompound(c);
    for (const Handle(Geom_Surface) &s : surfaces) {
        double u1, u2, v1, v2;
        s->Bounds(u1, u2, v1, v2);
        builder.Add(c, BRepBuilderAPI_MakeFace(s, u1, std::min(u2, u1 + 2), v1, std::min(v2, v1 + 2), 1e-7).Face());
    }
    builder.Add(c, BRepPrimAPI_MakeCylinder(2, 5).Shape());
    builder.Add(c, BRepPrimAPI_MakeCone(3, 1, 4).Shape());
    builder.Add(c, BRepPrimAPI_MakeSphere(2).Shape());
    builder.Add(c, BRepPrimAPI_MakeTorus(5, 1).Shape());
    return c;
}

// One edge on a plane with a pcurve of every kind the plane's parameters take.
TopoDS_Shape pcurvesOfEveryKind()
{
    const Handle(Geom_Surface) plane = new Geom_Plane(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    const gp_Ax22d frame(gp_Pnt2d(1, 2), gp_Dir2d(0.6, 0.8), gp_Dir2d(-0.8, 0.6));
    TColgp_Array1OfPnt2d points(1, 3);
    points(1) = gp_Pnt2d(0, 0);
    points(2) = gp_Pnt2d(1, 3);
    points(3) = gp_Pnt2d(2, 0);
    TColStd_Array1OfReal weights(1, 3);
    weights(1) = 1;
    weights(2) = 3;
    weights(3) = 1;
    const auto [knots, multiplicities] = oneSpan(1, 3);
    const std::vector<Handle(Geom2d_Curve)> curves = {
        new Geom2d_TrimmedCurve(new Geom2d_Ellipse(frame, 3, 2), 0, 1),
        new Geom2d_TrimmedCurve(new Geom2d_Parabola(frame, 0.5), 0, 1),
        new Geom2d_TrimmedCurve(new Geom2d_Hyperbola(frame, 3, 2), 0, 1),
        new Geom2d_BezierCurve(points, weights),
        new Geom2d_BSplineCurve(points, knots, multiplicities, 2),
    };
    BRep_Builder builder;
    TopoDS_Compound c;
    builder.MakeCompound(c);
    for (const Handle(Geom2d_Curve) &curve : curves) {
        TopoDS_Edge e;
        builder.MakeEdge(e);
        builder.UpdateEdge(e, curve, plane, TopLoc_Location(), 1e-7);
        builder.Range(e, plane, TopLoc_Location(), 0, 1);
        builder.Add(c, e);
    }
    return c;
}

TopoDS_Shape placedSolids()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    gp_Trsf move;
    move.SetTranslation(gp_Vec(100, -50, 7.25));
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp_Pnt(1, 2, 3), gp_Dir(1, 1, 1)), 0.7);
    const TopLoc_Location moved(move);
    const TopLoc_Location turned(turn);
    BRep_Builder builder;
    TopoDS_Compound inner;
    builder.MakeCompound(inner);
    builder.Add(inner, box.Moved(moved));
    builder.Add(inner, box.Moved(turned.Inverted()));
    TopoDS_Compound outer;
    builder.MakeCompound(outer);
    builder.Add(outer, box);
    builder.Add(outer, inner.Moved(turned));
    builder.Add(outer, inner.Moved(moved * turned).Reversed());
    builder.Add(outer, box.Moved(turned * turned * moved.Inverted()));
    return outer;
}

// A face that holds no surface, of a tolerance below the least an update would give.
TopoDS_Shape faceWithoutSurface()
{
    BRep_Builder builder;
    TopoDS_Face f;
    builder.MakeFace(f, Handle(Geom_Surface)(), TopLoc_Location(), 1e-300);
    return f;
}

TEST(ShapeBytes, ReadsEveryKindOfGeometryAndPlacement)
{
    const std::vector<std::pair<const char *, std::function<TopoDS_Shape()>>> shapes = {
        {"curves of every kind", curvesOfEveryKind},
        {"surfaces of every kind", surfacesOfEveryKind},
        {"pcurves of every kind", pcurvesOfEveryKind},
        {"solids placed by composed locations", placedSolids},
        {"a face without a surface", faceWithoutSurface},
    };
    for (const auto &[name, make] : shapes) {
        const std::string bytes = written(make());
        expectReadAsOpenCascadeReads({name, bytes});
        // What the kit reads and Open CASCADE reads are one shape, placed alike.
        const TopoDS_Shape shape = Internal::readShapeBytes(bytes);
        EXPECT_TRUE(written(shape) == *openCascadeRewritten(bytes)) << name;
    }
}

TEST(ShapeBytes, FormsItDoesNotReadGoToOpenCascadesReader)
{
    TopoDS_Shape meshed = BRepPrimAPI_MakeCylinder(2, 5).Shape();
    BRepMesh_IncrementalMesh(meshed, 0.1);
    const Handle(Geom_Curve) offset = new Geom_OffsetCurve(new Geom_Circle(gp_Ax2(), 2), 0.5, gp_Dir(0, 0, 1));
    const std::vector<std::pair<const char *, std::string>> forms = {
        {"triangulations", written(meshed, BinTools_FormatVersion_CURRENT, true)},
        {"format version 3", written(BRepPrimAPI_MakeBox(1, 2, 3).Shape(), BinTools_FormatVersion_VERSION_3)},
        {"format version 1", written(BRepPrimAPI_MakeBox(1, 2, 3).Shape(), BinTools_FormatVersion_VERSION_1)},
        {"an offset curve", written(edgeOn(offset))},
    };
    for (const auto &[name, bytes] : forms) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::holds_alternative<ShapeBytesUnknown>(Internal::readOwnShapeBytes(bytes)));
        bool fellBack = false;
        const TopoDS_Shape shape = Internal::readShapeBytes(bytes, &fellBack);
        EXPECT_TRUE(fellBack);
        std::istringstream in(bytes, std::ios::in | std::ios::binary);
        TopoDS_Shape theirs;
        BinTools::Read(theirs, in);
        EXPECT_TRUE(written(shape, BinTools_FormatVersion_CURRENT, true) == written(theirs, BinTools_FormatVersion_CURRENT, true));
    }
}

// The bytes with `text` put in place of the first `what` after the first `after`.
std::string replaced(std::string bytes, const std::string &after, const std::string &what, const std::string &text)
{
    const std::size_t at = bytes.find(what, bytes.find(after));
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? bytes : bytes.replace(at, what.size(), text);
}

std::string integerBytes(std::int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

std::string realBytes(double v)
{
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

TEST(ShapeBytes, DamagedBytesGiveAnErrorBeforeAnyAllocationTheyAskFor)
{
    const std::string box = written(BRepPrimAPI_MakeBox(1, 2, 3).Shape());
    const std::string curves = written(curvesOfEveryKind());
    // The first B-spline curve's pole count: after its kind (7), two flags and the degree.
    const std::string bspline = std::string("\x07\x01\x00\x03\x00", 5) + integerBytes(4);
    const std::vector<std::pair<const char *, std::string>> damaged = {
        {"empty", ""},
        {"shape count beyond the bytes", replaced(box, "TShapes", "TShapes 34", "TShapes 999999999")},
        {"surface count beyond the bytes", replaced(box, "Surfaces", "Surfaces 6", "Surfaces 2147483647")},
        {"a count of more digits than an integer holds", replaced(box, "Curves", "Curves 12", "Curves 99999999999999")},
        {"pole count beyond the bytes", replaced(curves, "Curves", bspline, bspline.substr(0, 5) + integerBytes(0x7fffffff))},
        {"negative pole count", replaced(curves, "Curves", bspline, bspline.substr(0, 5) + integerBytes(-4))},
        // A trimming of periodic geometry by NaN recurses without end in Open CASCADE.
        {"a bound that is not a number", replaced(written(surfacesOfEveryKind()), "Surfaces", '\x0a' + realBytes(-1) + realBytes(2),
                                                  '\x0a' + realBytes(-1) + realBytes(std::nan("")))},
        {"truncated in the shapes", box.substr(0, box.size() - 40)},
        {"truncated in the geometry", box.substr(0, box.find("Surfaces") + 20)},
        {"no final shape", box.substr(0, box.size() - 9)},
    };
    for (const auto &[name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const Internal::ShapeBytesOutcome outcome = Internal::readOwnShapeBytes(bytes);
        ASSERT_TRUE(std::holds_alternative<ShapeBytesDamaged>(outcome));
        EXPECT_FALSE(std::get<ShapeBytesDamaged>(outcome).what.empty());
        EXPECT_THROW(Internal::readShapeBytes(bytes), Standard_Failure);
    }
}

// Bytes that read to the shape Open CASCADE reads, but are not what the writer writes of
// it: the reader does not take them as settled (the shape writes other bytes).
TEST(ShapeBytes, BytesTheWriterWouldWriteOtherwiseAreNotTakenAsSettled)
{
    // A box as read once: the bytes of a settled shape (the box as made has checked faces).
    const std::string box = *openCascadeRewritten(written(BRepPrimAPI_MakeBox(1, 2, 3).Shape()));
    // The first shape is a vertex: kind, tolerance, point, the end of its points, then
    // its flags (free first, checked third).
    const std::size_t firstShape = box.find('\n', box.find("TShapes")) + 1;
    const std::size_t flags = firstShape + 1 + 8 + 24 + 1;
    std::string freeVertex = box;
    freeVertex[flags] = 1;
    std::string checkedVertex = box;
    checkedVertex[flags + 2] = 1;
    const std::vector<std::pair<const char *, std::string>> unsettled = {
        {"a sub-shape marked free", freeVertex},
        {"a shape marked checked", checkedVertex},
        {"a count with a leading zero", replaced(box, "TShapes", "TShapes 34", "TShapes 034")},
        {"a line break too many", replaced(box, "Surfaces", "Surfaces", "\nSurfaces")},
        {"bytes after the shape", box + "\n"},
    };
    ASSERT_EQ(box[flags + 2], 0);
    for (const auto &[name, bytes] : unsettled) {
        SCOPED_TRACE(name);
        bool settled = true;
        const Internal::ShapeBytesOutcome outcome = Internal::readOwnShapeBytes(bytes, &settled);
        ASSERT_TRUE(std::holds_alternative<TopoDS_Shape>(outcome));
        EXPECT_FALSE(settled);
        EXPECT_TRUE(written(std::get<TopoDS_Shape>(outcome)) == *openCascadeRewritten(bytes));
    }
    bool settled = false;
    Internal::readOwnShapeBytes(box, &settled);
    EXPECT_TRUE(settled);
}

// Bit flips, truncations and huge integers over the bytes of sample shapes: the reader never
// ends the program, a shape it reads is the shape Open CASCADE reads from the same bytes
// (unless Open CASCADE refuses them), and bytes it takes as settled are the bytes the
// shape writes.
TEST(ShapeBytes, MutatedBytesReadAsOpenCascadeReadsThemOrNotAtAll)
{
    const std::vector<std::string> samples = {
        written(placedSolids()), written(curvesOfEveryKind()), written(pcurvesOfEveryKind()),
        written(BRepPrimAPI_MakeCylinder(2, 5).Shape())};
    std::mt19937 random(20270102);
    int read = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = samples[static_cast<std::size_t>(round) % samples.size()];
        std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
        switch (round % 4) {
        case 0:
        case 1: // one to three flipped bits
            for (int flips = 1 + round % 3; flips > 0; --flips) {
                bytes[position(random)] ^= static_cast<char>(1 << (random() % 8));
            }
            break;
        case 2: // truncated
            bytes.resize(position(random));
            break;
        default: { // a huge or negative integer anywhere
            static const std::int32_t huge[] = {0x7fffffff, -1, 0x40000000, 65535, -2147483647 - 1};
            const std::string v = integerBytes(huge[random() % 5]);
            bytes.replace(std::min(position(random), bytes.size() - 4), 4, v);
            break;
        }
        }
        bool settled = false;
        const Internal::ShapeBytesOutcome outcome = Internal::readOwnShapeBytes(bytes, &settled);
        if (const auto *shape = std::get_if<TopoDS_Shape>(&outcome)) {
            ++read;
            const std::optional<std::string> theirs = openCascadeRewritten(bytes);
            if (theirs) {
                EXPECT_TRUE(written(*shape) == *theirs) << "round " << round;
            }
            if (settled) {
                EXPECT_TRUE(written(*shape) == bytes) << "round " << round << " taken as settled";
            }
        } else if (std::holds_alternative<ShapeBytesDamaged>(outcome)) {
            ++refused;
        }
    }
    // Flips in the numbers read as other numbers; the rest is refused.
    EXPECT_GT(read, 300);
    EXPECT_GT(refused, 1000);
}

} // namespace
