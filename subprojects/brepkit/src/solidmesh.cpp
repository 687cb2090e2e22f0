// Tessellation of a solid, face by face.
//
// Meshing writes into the shape it meshes (every face gets its triangulation, every edge
// its polygons), and the shapes of a Solid are shared by all its readers. So the
// tessellation meshes a private copy: prepare() copies the shape, sews the copy when it
// has free edges (once with the sewing tolerance, a second time with eight times it
// while free edges remain), builds Open CASCADE's discrete model and discretises all
// edges, so that neighbouring faces share their boundary points (the edges in chunks that
// may run at once: Open CASCADE discretises every edge on its own). Then every face
// is meshed by its own call, the calls for different faces in parallel if the caller
// wishes (Open CASCADE's face algorithms work on their face alone), and each call reads
// its face's triangles back right away. finish() stores the edge polygons and collects
// one polyline per edge, the edges at once.

#include "solidinternal.hpp"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepMesh_Context.hxx>
#include <BRepMesh_EdgeDiscret.hxx>
#include <IMeshData_Model.hxx>
#include <IMeshTools_ModelAlgo.hxx>
#include <Standard_ProgramError.hxx>
#include <BRepMesh_MeshAlgoFactory.hxx>
#include <BRep_Tool.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Surface.hxx>
#include <IMeshData_Face.hxx>
#include <IMeshData_Model.hxx>
#include <IMeshTools_MeshAlgo.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>

#include <atomic>
#include <cmath>

namespace brepkit {

namespace {

using Internal::SolidAccess;

// Edges discretised by one call of the edge algorithm.
constexpr int edgesPerChunk = 16;

// A run of the edges of a discrete model, so that the edge algorithm, which walks all
// edges of the model it is given, works on one chunk. Faces are the whole model's.
class EdgeRange : public IMeshData_Model
{
public:
    EdgeRange(const Handle(IMeshData_Model) &model, int first, int count)
        : IMeshData_Model(model->GetShape())
        , model(model)
        , first(first)
        , count(count)
    {
    }

    Standard_Real GetMaxSize() const override { return model->GetMaxSize(); }
    Standard_Integer FacesNb() const override { return model->FacesNb(); }
    const IMeshData::IFaceHandle &AddFace(const TopoDS_Face &) override
    {
        throw Standard_ProgramError("an edge range adds no faces");
    }
    const IMeshData::IFaceHandle &GetFace(const Standard_Integer index) const override { return model->GetFace(index); }
    Standard_Integer EdgesNb() const override { return count; }
    const IMeshData::IEdgeHandle &AddEdge(const TopoDS_Edge &) override
    {
        throw Standard_ProgramError("an edge range adds no edges");
    }
    const IMeshData::IEdgeHandle &GetEdge(const Standard_Integer index) const override
    {
        return model->GetEdge(first + index);
    }

private:
    Handle(IMeshData_Model) model;
    int first;
    int count;
};

// Discretises every edge of the context's model, the chunks through `parallel`. The edge
// algorithm keeps the model it works on in itself, so every chunk has an algorithm of its
// own (the one the context would run on all edges).
bool discretizeEdges(const Handle(IMeshTools_Context) &context, const IMeshTools_Parameters &parameters,
                     const ParallelFor &parallel)
{
    const Handle(IMeshData_Model) &model = context->GetModel();
    if (model.IsNull()) {
        return false;
    }
    const int edges = model->EdgesNb();
    const auto chunks = static_cast<std::size_t>((edges + edgesPerChunk - 1) / edgesPerChunk);
    std::atomic<bool> ok{true};
    forEachIndex(parallel, chunks, [&](std::size_t chunk) {
        const int first = static_cast<int>(chunk) * edgesPerChunk;
        const Handle(IMeshData_Model) range = new EdgeRange(model, first, std::min(edgesPerChunk, edges - first));
        const Handle(IMeshTools_ModelAlgo) algo = new BRepMesh_EdgeDiscret();
        if (!algo->Perform(range, parameters, Message_ProgressRange())) {
            ok = false;
        }
    });
    return ok;
}

IMeshTools_Parameters meshParameters(const TessellationSettings &settings)
{
    IMeshTools_Parameters p;
    p.Deflection = settings.chordHeight;
    p.Angle = settings.angle;
    // Open CASCADE's own defaults for the interior, as BRepMesh_IncrementalMesh sets them.
    p.DeflectionInterior = settings.chordHeight;
    p.AngleInterior = 2 * settings.angle;
    p.MinSize = std::max(IMeshTools_Parameters::RelMinSize() * settings.chordHeight, Precision::Confusion());
    p.InParallel = Standard_False; // the caller runs the faces in parallel
    p.Relative = Standard_False;
    return p;
}

gp_Vec triangleNormal(const gp_Pnt &a, const gp_Pnt &b, const gp_Pnt &c)
{
    return gp_Vec(a, b).Crossed(gp_Vec(a, c));
}

// Reads the face's triangulation: nodes in world coordinates, normals on the face's side
// in its solid (`outward`), triangles wound counter-clockwise seen from that side.
FaceMesh readFaceMesh(const TopoDS_Face &face, bool reversedInSolid)
{
    FaceMesh mesh;
    TopLoc_Location loc;
    const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull()) {
        return mesh;
    }
    const bool moved = !loc.IsIdentity();
    const gp_Trsf trsf = loc.Transformation();
    const int n = tri->NbNodes();
    mesh.nodes.reserve(n);
    for (int i = 1; i <= n; ++i) {
        mesh.nodes.push_back(Internal::fromOcct(moved ? tri->Node(i).Transformed(trsf) : tri->Node(i)));
    }
    // Normals of the surface, turned to the face's side.
    std::vector<gp_Vec> normals(n, gp_Vec(0, 0, 0));
    std::vector<bool> defined(n, false);
    TopLoc_Location surfaceLoc;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face, surfaceLoc);
    const double side = reversedInSolid ? -1.0 : 1.0;
    if (!surface.IsNull() && tri->HasUVNodes()) {
        GeomLProp_SLProps props(surface, 1, 1e-9);
        for (int i = 1; i <= n; ++i) {
            const gp_Pnt2d uv = tri->UVNode(i);
            props.SetParameters(uv.X(), uv.Y());
            if (props.IsNormalDefined()) {
                gp_Vec normal(props.Normal());
                if (!surfaceLoc.IsIdentity()) {
                    normal.Transform(surfaceLoc.Transformation());
                }
                normals[i - 1] = normal * side;
                defined[i - 1] = true;
            }
        }
    }
    const auto point = [&](int i) { return Internal::toOcct(mesh.nodes[i]); };
    std::vector<gp_Vec> fallback(n, gp_Vec(0, 0, 0));
    const int triangles = tri->NbTriangles();
    mesh.triangles.reserve(triangles);
    // Winding as stored relative to the surface, decided by the majority of triangles
    // that have defined normals at their corners.
    int agree = 0;
    int disagree = 0;
    for (int t = 1; t <= triangles; ++t) {
        int a, b, c;
        tri->Triangle(t).Get(a, b, c);
        const gp_Vec g = triangleNormal(point(a - 1), point(b - 1), point(c - 1));
        const gp_Vec s = normals[a - 1] + normals[b - 1] + normals[c - 1];
        const double dot = g.Dot(s);
        if (dot > 0) {
            ++agree;
        } else if (dot < 0) {
            ++disagree;
        }
    }
    const bool flipAll = disagree > agree || (agree == 0 && disagree == 0 && reversedInSolid);
    for (int t = 1; t <= triangles; ++t) {
        int a, b, c;
        tri->Triangle(t).Get(a, b, c);
        if (flipAll) {
            std::swap(b, c);
        }
        const std::array<std::uint32_t, 3> corners{std::uint32_t(a - 1), std::uint32_t(b - 1), std::uint32_t(c - 1)};
        mesh.triangles.push_back(corners);
        const gp_Vec g = triangleNormal(point(corners[0]), point(corners[1]), point(corners[2]));
        for (const auto corner : corners) {
            fallback[corner] += g;
        }
    }
    mesh.normals.reserve(n);
    for (int i = 0; i < n; ++i) {
        gp_Vec v = defined[i] ? normals[i] : fallback[i];
        if (v.SquareMagnitude() > 1e-300) {
            v.Normalize();
        }
        mesh.normals.push_back(Internal::fromOcct(v));
    }
    return mesh;
}

} // namespace

struct Tessellation::Impl
{
    TopoDS_Shape copy;
    Handle(IMeshTools_Context) context;
    Handle(IMeshTools_MeshAlgoFactory) factory;
    IMeshTools_Parameters parameters;
    std::vector<TopoDS_Face> faces;    // the copy's face of each face index (null when lost)
    std::vector<bool> reversed;        // the source face's side in its solid
    std::vector<int> modelFace;        // the discrete model's face of each face index
    std::vector<TopoDS_Edge> edges;    // the copy's edge of each edge index
    std::vector<FaceMesh> meshes;
    std::unique_ptr<std::atomic<bool>[]> started;
    int sewingPasses = 0;
    std::uint32_t freeEdges = 0;
};

Tessellation::Tessellation() = default;
Tessellation::~Tessellation() = default;
Tessellation::Tessellation(Tessellation &&) noexcept = default;
Tessellation &Tessellation::operator=(Tessellation &&) noexcept = default;

std::uint32_t Tessellation::faceCount() const
{
    return impl ? static_cast<std::uint32_t>(impl->faces.size()) : 0;
}

int Tessellation::sewingPasses() const
{
    return impl ? impl->sewingPasses : 0;
}

std::uint32_t Tessellation::freeEdgesLeft() const
{
    return impl ? impl->freeEdges : 0;
}

Result<Tessellation> Tessellation::prepare(const Solid &solid, const TessellationSettings &settings,
                                          const ParallelFor &parallel)
{
    return Internal::guarded("tessellation", [&]() -> Result<Tessellation> {
        if (!(settings.chordHeight > 0) || !(settings.angle > 0)) {
            return Error{"tessellation: chord height and angle must be positive"};
        }
        auto d = std::make_unique<Impl>();
        if (solid.isNull()) {
            // No shape, no faces: the tessellation of nothing.
            d->started = std::make_unique<std::atomic<bool>[]>(1);
            Tessellation t;
            t.impl = std::move(d);
            return t;
        }
        const Solid::Impl &source = SolidAccess::impl(solid);
        const int faceCount = source.faces.Extent();
        const int edgeCount = source.edges.Extent();
        d->faces.resize(faceCount);
        d->reversed.resize(faceCount);
        d->edges.resize(edgeCount);
        d->modelFace.assign(faceCount, -1);
        d->meshes.resize(faceCount);
        d->started = std::make_unique<std::atomic<bool>[]>(std::max(faceCount, 1));
        for (int f = 0; f < faceCount; ++f) {
            d->reversed[f] = source.faces(f + 1).Orientation() == TopAbs_REVERSED;
        }
        const std::uint32_t freeEdges = solid.freeEdgeCount();
        // Sewing may rebuild geometry, so that copy takes its own; meshing alone only
        // adds to the topology and can share the curves and surfaces.
        BRepBuilderAPI_Copy copier(source.shape, freeEdges > 0, Standard_False);
        d->copy = copier.Shape();
        for (int f = 0; f < faceCount; ++f) {
            d->faces[f] = TopoDS::Face(copier.ModifiedShape(source.faces(f + 1)));
        }
        for (int e = 0; e < edgeCount; ++e) {
            d->edges[e] = TopoDS::Edge(copier.ModifiedShape(source.edges(e + 1)));
        }
        d->freeEdges = freeEdges;
        for (double tolerance = settings.sewingTolerance; d->freeEdges > 0 && d->sewingPasses < 2; tolerance *= 8) {
            BRepBuilderAPI_Sewing sewing(tolerance);
            sewing.Add(d->copy);
            sewing.Perform();
            if (sewing.SewedShape().IsNull()) {
                break;
            }
            ++d->sewingPasses;
            for (auto &face : d->faces) {
                if (sewing.IsModified(face)) {
                    face = TopoDS::Face(sewing.Modified(face));
                } else if (sewing.IsModifiedSubShape(face)) {
                    face = TopoDS::Face(sewing.ModifiedSubShape(face));
                }
            }
            for (auto &edge : d->edges) {
                if (sewing.IsModifiedSubShape(edge)) {
                    const TopoDS_Shape modified = sewing.ModifiedSubShape(edge);
                    if (modified.ShapeType() == TopAbs_EDGE) {
                        edge = TopoDS::Edge(modified);
                    }
                }
            }
            d->copy = sewing.SewedShape();
            d->freeEdges = static_cast<std::uint32_t>(sewing.NbFreeEdges());
        }

        d->parameters = meshParameters(settings);
        d->context = new BRepMesh_Context();
        d->context->SetShape(d->copy);
        d->context->ChangeParameters() = d->parameters;
        if (!d->context->BuildModel() || !discretizeEdges(d->context, d->parameters, parallel) ||
            !d->context->HealModel() || !d->context->PreProcessModel()) {
            return Error{"tessellation: the edges could not be discretised"};
        }
        d->factory = new BRepMesh_MeshAlgoFactory();
        TopTools_DataMapOfShapeInteger faceIndex;
        for (int f = 0; f < faceCount; ++f) {
            if (!d->faces[f].IsNull()) {
                faceIndex.Bind(d->faces[f], f);
            }
        }
        const Handle(IMeshData_Model) &model = d->context->GetModel();
        for (int i = 0; i < model->FacesNb(); ++i) {
            const int *f = faceIndex.Seek(model->GetFace(i)->GetFace());
            if (f) {
                d->modelFace[*f] = i;
            }
        }
        Tessellation t;
        t.impl = std::move(d);
        return t;
    });
}

Status Tessellation::tessellateFace(std::uint32_t face)
{
    return Internal::guarded("tessellate face", [&]() -> Status {
        if (!impl || face >= impl->faces.size()) {
            return Error{"tessellate face: face index out of range"};
        }
        if (impl->started[face].exchange(true)) {
            return Error{"tessellate face: face already tessellated"};
        }
        const int index = impl->modelFace[face];
        if (index < 0 || impl->context.IsNull()) {
            return Error{"tessellate face: the face is not in the mesh model"};
        }
        const IMeshData::IFaceHandle &dface = impl->context->GetModel()->GetFace(index);
        if (dface->IsSet(IMeshData_Failure)) {
            return Error{"tessellate face: the face's boundary could not be discretised"};
        }
        if (!dface->IsSet(IMeshData_Reused)) {
            const Handle(IMeshTools_MeshAlgo) algo =
                impl->factory->GetAlgo(dface->GetSurface()->GetType(), impl->parameters);
            if (algo.IsNull()) {
                return Error{"tessellate face: no meshing algorithm for the surface"};
            }
            algo->Perform(dface, impl->parameters, Message_ProgressRange());
        }
        impl->meshes[face] = readFaceMesh(impl->faces[face], impl->reversed[face]);
        return {};
    });
}

Result<TessellationResult> Tessellation::finish(const ParallelFor &parallel)
{
    return Internal::guarded("tessellation", [&]() -> Result<TessellationResult> {
        TessellationResult result;
        if (!impl) {
            return result;
        }
        if (!impl->context.IsNull()) {
            impl->context->PostProcessModel();
            impl->context->Clean();
        }
        // Faces whose triangulation arrived only with the post-processing.
        for (std::size_t f = 0; f < impl->faces.size(); ++f) {
            if (impl->meshes[f].triangles.empty() && impl->started[f] && !impl->faces[f].IsNull()) {
                impl->meshes[f] = readFaceMesh(impl->faces[f], impl->reversed[f]);
            }
        }
        // Each edge's polygon on the mesh of its first face (by face index).
        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        if (!impl->copy.IsNull()) {
            TopExp::MapShapesAndUniqueAncestors(impl->copy, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        }
        TopTools_DataMapOfShapeInteger faceIndex;
        for (std::size_t f = 0; f < impl->faces.size(); ++f) {
            if (!impl->faces[f].IsNull()) {
                faceIndex.Bind(impl->faces[f], static_cast<int>(f));
            }
        }
        result.edges.resize(impl->edges.size());
        // Each edge reads the copy and writes its own polyline only.
        forEachIndex(parallel, impl->edges.size(), [&](std::size_t e) {
            const TopoDS_Edge &edge = impl->edges[e];
            const TopTools_ListOfShape *faces = edge.IsNull() ? nullptr : edgeFaces.Seek(edge);
            if (!faces) {
                return;
            }
            int best = -1;
            for (const TopoDS_Shape &face : *faces) {
                const int *f = faceIndex.Seek(face);
                if (f && (best < 0 || *f < best) && !impl->meshes[*f].nodes.empty()) {
                    best = *f;
                }
            }
            if (best < 0) {
                return;
            }
            TopLoc_Location loc;
            const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(impl->faces[best], loc);
            const Handle(Poly_PolygonOnTriangulation) polygon = BRep_Tool::PolygonOnTriangulation(edge, tri, loc);
            if (polygon.IsNull()) {
                return;
            }
            EdgePolyline &line = result.edges[e];
            line.face = static_cast<std::uint32_t>(best);
            const int n = polygon->NbNodes();
            for (int i = 1; i <= n; ++i) {
                line.nodes.push_back(static_cast<std::uint32_t>(polygon->Node(i) - 1));
            }
            // From the edge's start: compare the ends with the curve's first point.
            double u0 = 0, u1 = 0;
            TopLoc_Location curveLoc;
            const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, curveLoc, u0, u1);
            if (!curve.IsNull() && n > 1) {
                gp_Pnt start = curve->Value(u0);
                if (!curveLoc.IsIdentity()) {
                    start.Transform(curveLoc.Transformation());
                }
                const auto &nodes = impl->meshes[best].nodes;
                const gp_Pnt first = Internal::toOcct(nodes[line.nodes.front()]);
                const gp_Pnt last = Internal::toOcct(nodes[line.nodes.back()]);
                if (last.SquareDistance(start) < first.SquareDistance(start)) {
                    std::reverse(line.nodes.begin(), line.nodes.end());
                }
            }
        });
        result.faces = std::move(impl->meshes);
        impl.reset();
        return result;
    });
}

} // namespace brepkit
