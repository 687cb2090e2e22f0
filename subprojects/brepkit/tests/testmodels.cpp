/*
 * Builds small models with Open CASCADE's primitives and booleans, hands them back as STEP texts,
 * and measures STEP texts with Open CASCADE's own readers. A model goes from a shape to a named
 * label of a fresh document, through placed components where it is an assembly, and leaves through
 * write() as a string; nothing touches the disk. On the measuring side occtFigures takes the whole
 * placed model, while OcctParts and occtReadAndMesh take the distinct parts that readParts finds.
 * Failures do not share one sign: the builders return an empty string where they check a step,
 * occtFigures returns untouched Figures, OcctParts holds no parts, and occtReadAndMesh gives -1.
 */
#include "testmodels.hpp"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Interface_Static.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>
#include <gp_Circ.hxx>

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace brepkit::testmodels {

namespace {

// A 100 x 60 x 2 plate with four corner holes of radius 4 and a middle one of radius 10. It has 6
// + 5 = 11 faces and the volume 12000 - 2 * pi * (4 * 16 + 100), about 10969.6; changing a hole
// changes both.
TopoDS_Shape plateShape()
{
    TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(100, 60, 2)).Shape();
    const auto hole = [](double x, double y, double r) {
        // The cylinder runs from z = -1 to z = 3, past both sides of the plate, so that no end
        // face of the tool lies in a face of the plate.
        return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -1), gp_Dir(0, 0, 1)), r, 4).Shape();
    };
    for (const auto &[x, y, r] : {std::array<double, 3>{10, 10, 4}, {90, 10, 4}, {90, 50, 4}, {10, 50, 4}, {50, 30, 10}}) {
        plate = BRepAlgoAPI_Cut(plate, hole(x, y, r)).Shape();
    }
    return plate;
}

// The solid swept 'width' along y from a closed profile in the xz-plane: the sides run from
// each point to the next and from the last back to the first; a side with a middle point
// is the arc through it, the others are straight.
TopoDS_Shape sweptProfile(const std::vector<gp_Pnt> &points, const std::vector<std::optional<gp_Pnt>> &middles,
                          double width)
{
    BRepBuilderAPI_MakeWire wire;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const gp_Pnt &from = points[k];
        // The modulo closes the profile: after the last point comes the first again.
        const gp_Pnt &to = points[(k + 1) % points.size()];
        // The list of middles may be shorter than the list of points; the sides beyond its end are
        // straight. The callers here give 6 middles for 8 points, so sides 6 and 7 need no entry.
        if (k < middles.size() && middles[k]) {
            wire.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(from, *middles[k], to).Value()));
        } else {
            wire.Add(BRepBuilderAPI_MakeEdge(from, to));
        }
    }
    // The flag asks for a plane face only, so the points and middles must all lie in one plane.
    // With the profile at y = 0 the solid fills y from 0 to width.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True);
    return BRepPrimAPI_MakePrism(face, gp_Vec(0, width, 0)).Shape();
}

// A sheet t thick bent by 90 degrees with inner radius r: a flange along x from 0 to a on
// z in [0, t], the bend about the axis (a, y, r + t), a flange of height h up z.
TopoDS_Shape angleShape(double a, double h, double t, double r, double width)
{
    // Each bend arc through its middle, so that both run the quarter turn between them.
    const double s = std::sqrt(0.5);
    // Both arcs have their centre at (a, r + t) in the xz-plane, and their middles lie 45 degrees
    // round it. For a = 40, t = 2, r = 3 the outer middle is about (43.54, 1.46) and the inner one
    // (42.12, 2.88).
    const gp_Pnt outerMiddle(a + (r + t) * s, 0, (r + t) * (1 - s)), innerMiddle(a + r * s, 0, r + t - r * s);
    // The order of the points fixes which side is an arc: side 1 goes round the outside of the
    // bend, side 5 comes back round the inside. A point put in or taken out moves the places of
    // the middles too.
    return sweptProfile({{0, 0, 0}, {a, 0, 0}, {a + r + t, 0, r + t}, {a + r + t, 0, r + t + h}, {a + r, 0, r + t + h},
                         {a + r, 0, r + t}, {a, 0, t}, {0, 0, t}},
                        {std::nullopt, outerMiddle, std::nullopt, std::nullopt, std::nullopt, innerMiddle}, width);
}

// A sheet t thick folded back on itself by a half turn with inner radius r (a hem): a
// lower flange along x from 0 to a on z in [0, t], the fold about the axis (a, y, t + r),
// an upper flange of length b back over the lower one.
TopoDS_Shape hemShape(double a, double b, double t, double r, double width)
{
    // The fold's height: two sheets and the gap of 2r between them. The radius must be above zero,
    // since at r = 0 both ends and the middle of the inner arc fall on (a, 0, t) and no circle
    // goes through them.
    const double top = 2 * (t + r);
    const gp_Pnt outerMiddle(a + r + t, 0, t + r), innerMiddle(a + r, 0, t + r);
    return sweptProfile({{0, 0, 0}, {a, 0, 0}, {a, 0, top}, {a - b, 0, top}, {a - b, 0, top - t}, {a, 0, top - t},
                         {a, 0, t}, {0, 0, t}},
                        {std::nullopt, outerMiddle, std::nullopt, std::nullopt, std::nullopt, innerMiddle}, width);
}

TopoDS_Shape bracketShape()
{
    // With the bend it reaches x = 40 + 3 + 2 = 45 and z = 5 + 30 = 35. The profile's area is 80 +
    // 60 + 4 * pi, which over the width of 50 gives a volume of about 7628.3.
    return angleShape(40, 30, 2, 3, 50);
}

std::string write(const Handle(TDocStd_Document) &doc)
{
    STEPCAFControl_Writer writer;
    writer.SetNameMode(Standard_True);
    if (!writer.Transfer(doc, STEPControl_AsIs)) {
        return {};
    }
    // The writer's finished model is printed to a string stream. SendModel has to come before
    // Print, as it lays out the text that Print then puts out.
    StepData_StepWriter out(writer.ChangeWriter().Model());
    out.SendModel(Handle(StepData_Protocol)::DownCast(writer.ChangeWriter().WS()->Protocol()));
    std::ostringstream text;
    out.Print(text);
    return text.str();
}

Handle(TDocStd_Document) newDocument()
{
    return new TDocStd_Document("MDTV-XCAF");
}

// Adds the shape as a part of its own and returns its label. Components refer to that label, so a
// part placed many times is still one definition in the document.
TDF_Label addPart(const Handle(XCAFDoc_ShapeTool) &tool, const TopoDS_Shape &shape, const char *name)
{
    const TDF_Label label = tool->NewShape();
    tool->SetShape(label, shape);
    TDataStd_Name::Set(label, name);
    return label;
}

std::string singlePart(const TopoDS_Shape &shape, const char *name)
{
    const Handle(TDocStd_Document) doc = newDocument();
    addPart(XCAFDoc_DocumentTool::ShapeTool(doc->Main()), shape, name);
    return write(doc);
}

TopLoc_Location placed(double x, double y, double z, double angleAboutZ)
{
    gp_Trsf rotation;
    rotation.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), angleAboutZ);
    gp_Trsf translation;
    translation.SetTranslation(gp_Vec(x, y, z));
    // The product turns first and shifts after, so the turn is about the part's own origin. With
    // (0, 100, 0) and a quarter turn the point (45, 0, 0) goes to (0, 45, 0) and then to (0, 145,
    // 0); the other order would end at (-100, 45, 0). The angle is in radians.
    return TopLoc_Location(translation * rotation);
}

struct CountedPart
{
    TopoDS_Shape shape;
    const char *name;
    // Instances in the assembly; the part is added to the document once, whatever the count.
    int count;
};

// The assembly `name` of the parts, each placed as often as its count: the k-th part's
// copies in a column at x = k * columnStep, one every rowStep along y.
std::string countedAssembly(const char *name, const std::vector<CountedPart> &parts, double columnStep, double rowStep)
{
    const Handle(TDocStd_Document) doc = newDocument();
    const Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const TDF_Label top = tool->NewShape();
    TDataStd_Name::Set(top, name);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const TDF_Label label = addPart(tool, parts[k].shape, parts[k].name);
        for (int i = 0; i < parts[k].count; ++i) {
            tool->AddComponent(top, label, placed(columnStep * static_cast<double>(k), rowStep * i, 0, 0));
        }
    }
    // Rebuilds the assemblies' shapes from their components, so it comes after the last
    // AddComponent and before the document is written.
    tool->UpdateAssemblies();
    return write(doc);
}

} // namespace

std::string plateWithHoles()
{
    return singlePart(plateShape(), "plate");
}

std::string cube()
{
    return singlePart(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 10)).Shape(), "cube");
}

// Lays the holes out row by row on a grid as near to square as it can be. 10 holes give ceil(3.16)
// = 4 columns and (10 + 3) / 4 = 3 rows, a plate of 40 x 30 x 2 whose last row has only 2 holes.
// There must be at least one hole: none would give no rows and a plate without depth.
std::string perforatedPlate(int holes)
{
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes)))));
    const int rows = (holes + columns - 1) / columns;
    const double pitch = 10;
    const TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(columns * pitch, rows * pitch, 2)).Shape();
    TopTools_ListOfShape tools;
    for (int k = 0; k < holes; ++k) {
        // The middle of the hole's own cell: with 4 columns, hole 5 is in column 1 of row 1,
        // centred at (15, 15). Radius 3 in a cell of 10 leaves 4 between neighbours, so the holes
        // never meet.
        const gp_Pnt centre((k % columns + 0.5) * pitch, (k / columns + 0.5) * pitch, -1);
        tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(centre, gp_Dir(0, 0, 1)), 3, 4).Shape());
    }
    TopTools_ListOfShape arguments;
    arguments.Append(plate);
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    // All cylinders go into one cut as its tools, instead of one cut a hole as in plateShape,
    // where each cut would work on the result of the one before.
    cut.SetTools(tools);
    cut.Build();
    if (!cut.IsDone()) {
        return {};
    }
    return singlePart(cut.Shape(), "perforated");
}

std::string bentBracket()
{
    return singlePart(bracketShape(), "bracket");
}

// Three levels deep: the frame holds the plate and three times the pair, and the pair holds the
// bracket twice. That makes 2 distinct parts but 1 + 3 * 2 = 7 placed solids.
std::string assemblyWithRepeats()
{
    const Handle(TDocStd_Document) doc = newDocument();
    const Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const TDF_Label plate = addPart(tool, plateShape(), "plate");
    const TDF_Label bracket = addPart(tool, bracketShape(), "bracket");
    const TDF_Label pair = tool->NewShape();
    TDataStd_Name::Set(pair, "pair");
    tool->AddComponent(pair, bracket, placed(0, 0, 0, 0));
    tool->AddComponent(pair, bracket, placed(0, 100, 0, M_PI / 2));
    const TDF_Label frame = tool->NewShape();
    TDataStd_Name::Set(frame, "frame");
    // Lowered by its thickness, so that the plate's top is at z = 0, where the brackets stand.
    tool->AddComponent(frame, plate, placed(0, 0, -2, 0));
    for (int i = 0; i < 3; ++i) {
        tool->AddComponent(frame, pair, placed(200.0 * i, 0, 0, 0));
    }
    tool->UpdateAssemblies();
    return write(doc);
}

// Seven distinct parts in 3 + 2 + 2 + 1 + 4 + 1 + 2 = 15 instances. The radius goes to both hems,
// whose sheet is 1 thick, and must be above zero as hemShape needs it.
std::string sheetPartsAssembly(double hemRadius)
{
    return countedAssembly("Sheet parts",
                           {
                               {hemShape(40, 20, 1, hemRadius, 30), "Hem strip", 3},
                               {hemShape(25, 12, 1, hemRadius, 16), "Hem clip", 2},
                               {angleShape(30, 20, 1, 1, 25), "Angle bracket", 2},
                               {BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(60, 40, 1)).Shape(), "Plate", 1},
                               {BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(20, 20, 0.5)).Shape(), "Shim", 4},
                               {BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(3200, 60, 2)).Shape(), "Long bar", 1},
                               {BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 5), 5).Shape(), "Ball", 2},
                           },
                           100, 50);
}

std::string tubePartsAssembly()
{
    const gp_Ax2 axis(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    // Both cylinders share axis and length, so the cut leaves a tube open at both ends, with a
    // wall of 30 - 27 = 3 and a volume of pi * (900 - 729) * 400.
    BRepAlgoAPI_Cut tube(BRepPrimAPI_MakeCylinder(axis, 30, 400).Shape(), BRepPrimAPI_MakeCylinder(axis, 27, 400).Shape());
    if (!tube.IsDone()) {
        return {};
    }
    return countedAssembly("Tube parts",
                           {
                               {tube.Shape(), "Frame tube", 4},
                               {angleShape(30, 20, 2, 2, 25), "Corner bracket", 4},
                               {BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(200, 100, 3)).Shape(), "Base plate", 1},
                           },
                           300, 100);
}

std::string encoderAssembly()
{
    const auto plate = [](double w, double h, double t, std::initializer_list<std::array<double, 3>> holes) {
        TopoDS_Shape shape = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(w, h, t)).Shape();
        // Here the third number is a diameter, halved below, while plateShape lists radii.
        for (const auto &[x, y, d] : holes) {
            const TopoDS_Shape hole =
                BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -1), gp_Dir(0, 0, 1)), d / 2, t + 2).Shape();
            shape = BRepAlgoAPI_Cut(shape, hole).Shape();
        }
        return shape;
    };
    const Handle(TDocStd_Document) doc = newDocument();
    const Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const TDF_Label top = tool->NewShape();
    TDataStd_Name::Set(top, "Encoder");
    const TDF_Label board = addPart(tool, plate(40, 50, 1.5, {{8.143, 26.243, 0.9}, {30, 10, 3}}), "Encoder board");
    const TDF_Label bracket = addPart(tool, plate(30, 20, 2, {{15, 10, 4}}), "Encoder bracket");
    tool->AddComponent(top, board, placed(0, 0, 0, 0));
    tool->AddComponent(top, bracket, placed(60, 0, 0, 0));
    tool->UpdateAssemblies();
    return write(doc);
}

// Only the first face that the explorer meets on the cone goes into the compound, so the model has
// a surface but no solid.
std::string openShell()
{
    BRep_Builder builder;
    TopoDS_Compound c;
    builder.MakeCompound(c);
    const TopoDS_Shape cone = BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 10, 5, 20).Shape();
    TopExp_Explorer coneFace(cone, TopAbs_FACE);
    builder.Add(c, coneFace.Current());
    return singlePart(c, "lamp");
}

Figures occtFigures(const std::string &stepText)
{
    Figures f;
    STEPControl_Reader reader;
    std::istringstream in(stepText);
    if (reader.ReadStream("step", in) != IFSelect_RetDone) {
        return f;
    }
    // The roots must be transferred before OneShape, which gathers their results into one shape
    // with the instances in place.
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    GProp_GProps volume;
    BRepGProp::VolumeProperties(shape, volume);
    GProp_GProps surface;
    BRepGProp::SurfaceProperties(shape, surface);
    f.volume = volume.Mass();
    f.area = surface.Mass();
    Bnd_Box box;
    // The two flags leave out triangulations and tolerances, so the box fits the geometry itself
    // and can be compared with exact sizes.
    BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
    // Get gives the three lower bounds first, then the three upper ones. It throws on an empty
    // box, so the text must hold some geometry.
    box.Get(f.box[0], f.box[1], f.box[2], f.box[3], f.box[4], f.box[5]);
    // The explorer meets a shared solid once for each placement: assemblyWithRepeats counts 7
    // solids here, while OcctParts finds 2 parts.
    for (TopExp_Explorer ex(shape, TopAbs_SOLID); ex.More(); ex.Next()) {
        ++f.solids;
    }
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        ++f.faces;
    }
    return f;
}

namespace {

// The distinct parts (simple shapes) of the file as Open CASCADE's document reader gives
// them; none when the text does not read.
std::vector<TopoDS_Shape> readParts(const std::string &stepText)
{
    STEPCAFControl_Reader reader;
    reader.SetColorMode(Standard_True);
    reader.SetNameMode(Standard_True);
    std::istringstream in(stepText);
    if (reader.ChangeReader().ReadStream("step", in) != IFSelect_RetDone) {
        return {};
    }
    Handle(TDocStd_Document) doc = newDocument();
    if (!reader.Transfer(doc)) {
        return {};
    }
    const Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    TDF_LabelSequence labels;
    tool->GetShapes(labels);
    std::vector<TopoDS_Shape> parts;
    for (const TDF_Label &label : labels) {
        // The labels include the assemblies, whose shapes repeat those of their parts; leaving
        // them out keeps each part once, without the placements of its instances.
        if (XCAFDoc_ShapeTool::IsSimpleShape(label)) {
            parts.push_back(XCAFDoc_ShapeTool::GetShape(label));
        }
    }
    return parts;
}

} // namespace

struct OcctParts::Impl
{
    std::vector<TopoDS_Shape> parts;
};

OcctParts::OcctParts(const std::string &stepText)
    : impl(std::make_unique<Impl>(Impl{readParts(stepText)}))
{
}

// Defined here, where Impl is complete and can be destroyed.
OcctParts::~OcctParts() = default;

std::size_t OcctParts::size() const
{
    return impl->parts.size();
}

double OcctParts::boxDiagonals(bool optimal) const
{
    double sum = 0;
    for (const TopoDS_Shape &shape : impl->parts) {
        Bnd_Box box;
        if (optimal) {
            BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
        } else {
            BRepBndLib::Add(shape, box, Standard_False);
        }
        // An empty box has no diagonal and adds nothing. A 10 x 10 x 10 cube adds sqrt(300), about
        // 17.32, with the optimal box; the plain one may be larger, as it takes in tolerances.
        sum += box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
    }
    return sum;
}

namespace {

long readAndMesh(const std::string &stepText, double relativeDeflection, double angle, bool parallel)
{
    const std::vector<TopoDS_Shape> parts = readParts(stepText);
    if (parts.empty()) {
        return -1;
    }
    long triangles = 0;
    for (const TopoDS_Shape &shape : parts) {
        Bnd_Box box;
        BRepBndLib::Add(shape, box, Standard_False);
        // Without a box there is no size to take the deflection from, and Get would throw; the
        // part is passed over and the others are still counted.
        if (box.IsVoid()) {
            continue;
        }
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        const double extent = std::max({x1 - x0, y1 - y0, z1 - z0});
        // The constructor meshes at once and leaves the triangles on the shape's faces. The
        // deflection is passed as an absolute length, a share of the part's longest side: 0.001 on
        // a bar 3200 long is about 3.2. The angle is in radians.
        BRepMesh_IncrementalMesh mesh(shape, relativeDeflection * extent, Standard_False, angle, parallel);
        TopTools_IndexedMapOfShape faces;
        // The map holds a face once even if the part uses it twice, so its triangles are not
        // counted again. Its indices start at 1.
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i) {
            TopLoc_Location loc;
            const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(TopoDS::Face(faces(i)), loc);
            // A face that got no mesh has no triangulation and adds nothing, so a result of 0
            // means parts without triangles, while -1 means no parts or a failure.
            if (!tri.IsNull()) {
                triangles += tri->NbTriangles();
            }
        }
    }
    return triangles;
}

} // namespace

long occtReadAndMesh(const std::string &stepText, double relativeDeflection, double angle, bool parallel)
{
    // Reading and meshing report some failures by throwing; here they end in the same -1 as a text
    // without parts.
    try {
        return readAndMesh(stepText, relativeDeflection, angle, parallel);
    } catch (const Standard_Failure &) {
        return -1;
    }
}

} // namespace brepkit::testmodels
