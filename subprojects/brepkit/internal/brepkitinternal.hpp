#pragma once

// The inside of the kit handles and the helpers shared by the kit's sources. Included by
// the kit's .cpp files only: it pulls in Open CASCADE.

#include "brepkit/brepkit.hpp"
#include "plainregion.hpp"

#include <Geom_Curve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

class Bnd_Box;

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>

namespace brepkit {

struct Curve::Impl
{
    Handle(Geom_Curve) curve; // bounded: a trimmed curve or a B-spline
};

struct Edge::Impl
{
    TopoDS_Edge edge; // oriented forward
};

struct EdgeUse::Impl
{
    TopoDS_Edge edge; // oriented as the loop runs over it
};

struct LoopUse::Impl
{
    TopoDS_Wire wire; // as explored from its face
    TopoDS_Face face;
};

struct Face::Impl
{
    TopoDS_Face face;
};

namespace Internal {

// The two forms of a B-rep's faces: Open CASCADE's topology (a compound of faces, or an
// empty compound), and for faces in z = 0 whose edges are all lines the plain region of
// their vertices. A B-rep starts with one of them; the other is made from it when first
// asked for and kept. Neither changes once made, so the copies of a B-rep share their
// forms, also across threads.
class BrepForms
{
public:
    explicit BrepForms(TopoDS_Shape shape);
    explicit BrepForms(PlainRegion region);
    // Both forms of the same faces.
    BrepForms(TopoDS_Shape shape, PlainRegion region);

    const TopoDS_Shape &shape();
    // Null where the faces are not plain.
    const PlainRegion *plain();
    // The plain region where it is at hand without building anything: null while only the
    // topology is known.
    [[nodiscard]] const PlainRegion *plainAtHand() const;
    [[nodiscard]] bool shapeAtHand() const { return shapeMade.load(std::memory_order_acquire); }

private:
    std::mutex mutex;
    std::atomic<bool> shapeMade{false};
    std::atomic<bool> plainMade{false};
    TopoDS_Shape shapeValue;
    std::optional<PlainRegion> plainValue;
};

// The shape of a plain region: one face in z = 0 (normal +z) per face of the region, its
// edges lines between the region's points, their numbers such that the text form reads
// back bit for bit.
TopoDS_Shape shapeOfPlain(const PlainRegion &region);
// The plain region of a shape's faces; absent where a face does not lie in z = 0 or an
// edge is not a line.
std::optional<PlainRegion> plainOfShape(const TopoDS_Shape &shape);
// The region's points mapped as Open CASCADE maps vertices; absent where the map takes
// the plane z = 0 elsewhere.
std::optional<PlainRegion> mappedPlain(const PlainRegion &region, const gp_Trsf &map);

} // namespace Internal

struct Brep::Impl
{
    std::shared_ptr<Internal::BrepForms> forms;
    double tolerance = 0;
};

namespace Internal {

// Makes and opens handles; the only place that reaches into their Impl.
struct Access
{
    static Curve curve(Handle(Geom_Curve) c);
    static const Handle(Geom_Curve) &curve(const Curve &c) { return c.impl->curve; }
    static Edge edge(const TopoDS_Edge &e);
    static const TopoDS_Edge &edge(const Edge &e) { return e.impl->edge; }
    static EdgeUse edgeUse(const TopoDS_Edge &e);
    static const TopoDS_Edge &edgeUse(const EdgeUse &e) { return e.impl->edge; }
    static LoopUse loopUse(const TopoDS_Wire &w, const TopoDS_Face &f);
    static const LoopUse::Impl &loopUse(const LoopUse &l) { return *l.impl; }
    static Face face(const TopoDS_Face &f);
    static const TopoDS_Face &face(const Face &f) { return f.impl->face; }
    static Brep brep(TopoDS_Shape shape, double tolerance);
    // The shape's edges whose TShape is in `settledEdges` are kit edges taken over unchanged.
    static Brep brep(TopoDS_Shape shape, double tolerance, const std::unordered_set<const void *> &settledEdges);
    // A shape known to write and read back bit for bit, taken as it is.
    static Brep settledBrep(TopoDS_Shape shape, double tolerance);
    static const TopoDS_Shape &shape(const Brep &b) { return b.impl->forms->shape(); }
    // The shape with its plain form (the same faces).
    static Brep brep(TopoDS_Shape shape, double tolerance, PlainRegion plain);
    // A B-rep of a plain region; its topology is built when first asked for.
    static Brep plainBrep(PlainRegion region, double tolerance);
    // The plain region of the B-rep's faces, made once; null where they are not plain.
    static const PlainRegion *plain(const Brep &b) { return b.impl->forms->plain(); }
    static PlanarLoops planarLoops();
    static PlanarLoops::Impl &planarLoops(PlanarLoops &l) { return *l.impl; }
    static const PlanarLoops::Impl &planarLoops(const PlanarLoops &l) { return *l.impl; }
};

// Tolerance of the vertices and edges that the kit makes itself, where nothing asks for
// a larger one.
inline constexpr double modelTolerance = 1e-7; // Precision::Confusion()

inline gp_Pnt toOcct(const Point3 &p)
{
    return gp_Pnt(p.x, p.y, p.z);
}
inline gp_Vec toOcct(const Vector3 &v)
{
    return gp_Vec(v.x, v.y, v.z);
}
inline Point3 fromOcct(const gp_Pnt &p)
{
    return {p.X(), p.Y(), p.Z()};
}
inline Vector3 fromOcct(const gp_Vec &v)
{
    return {v.X(), v.Y(), v.Z()};
}

// The curve under any trimming.
inline Handle(Geom_Curve) basisOf(Handle(Geom_Curve) c)
{
    while (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(c)) {
        c = trimmed->BasisCurve();
    }
    return c;
}

// Runs f and turns whatever it throws into an Error that names the step. f returns the
// Result (or Status) itself.
template <typename F>
auto guarded(const char *step, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const Standard_Failure &failure) {
        const char *what = failure.GetMessageString();
        return Error{std::string(step) + ": " + failure.DynamicType()->Name() +
                     (what && *what ? std::string(": ") + what : std::string())};
    } catch (const std::bad_alloc &) {
        return Error{std::string(step) + ": out of memory"};
    } catch (const std::exception &e) {
        return Error{std::string(step) + ": " + e.what()};
    } catch (...) {
        return Error{std::string(step) + ": unknown failure"};
    }
}

// The errors an Open CASCADE algorithm reported (its DumpErrors text), without the
// trailing line breaks.
template <typename Algorithm>
std::string dumpedErrors(const Algorithm &algorithm)
{
    std::ostringstream errors;
    algorithm.DumpErrors(errors);
    std::string text = errors.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The same curve data exactly: the same kind, frames, radii, poles, knots and weights.
bool identicalCurves(const Handle(Geom_Curve) &a, const Handle(Geom_Curve) &b);

// Whether the curve is a trimmed line or circle whose bytes Open CASCADE's binary reader
// turns back into the same numbers bit for bit, told without writing or reading them.
// False for every other curve, whatever its bytes do.
bool readsBackAsItIs(const Handle(Geom_Curve) &curve);

// The shape, or an equal one whose numbers survive writing and reading bit for bit.
TopoDS_Shape canonical(const TopoDS_Shape &shape);
// The same, passing over the edges whose TShape is in `settledEdges`: edges taken over
// unchanged from kit B-reps, whose geometry is settled already.
TopoDS_Shape canonical(const TopoDS_Shape &shape, const std::unordered_set<const void *> &settledEdges);

// A box that holds every face, edge and vertex of the shape with their tolerances,
// widened by boundingBoxMargin on every side; void for a shape without geometry.
Bnd_Box quickBox(const TopoDS_Shape &shape);
// The box of the exact geometry without tolerance margins (Open CASCADE's optimal box).
Bnd_Box tightBox(const TopoDS_Shape &shape);
Box3 fromOcct(const Bnd_Box &box);

// The faces of a shape in exploration order, each as it is met (orientation composed).
std::vector<TopoDS_Face> facesOf(const TopoDS_Shape &shape);
// A compound holding the faces, or the edges.
TopoDS_Shape compoundOf(const std::vector<TopoDS_Face> &faces);
TopoDS_Shape compoundOf(const std::vector<TopoDS_Edge> &edges);
// The outer wire first, then the others in their stored order.
std::vector<TopoDS_Wire> wiresOf(const TopoDS_Face &face);
// The normal of the face's side (the surface normal, turned over for a reversed face) at
// the middle of its parameter box; not normalised.
gp_Vec sideNormal(const TopoDS_Face &face);
// The z component of the face's unit side normal (+1 or -1 for faces in z = 0).
double normalZ(const TopoDS_Face &face);
// The face turned so that its side normal is +z.
TopoDS_Face facingUp(const TopoDS_Face &face);

} // namespace Internal
} // namespace brepkit
