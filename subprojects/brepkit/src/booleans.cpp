// Booleans of planar B-reps, built on the boundaries.
//
// Open CASCADE's face boolean classifies points against whole faces over and over, so its
// cost grows with the number of holes times the number of pieces: a sheet with a
// thousand holes against a few dozen cut-outs takes seconds. In the plane a boolean
// needs far less: split the boundary edges of both operands at each other (Open
// CASCADE's general fuse of edges, quick), keep the pieces that bound the result (by
// the side of the other operand they lie on), trace the kept pieces into loops and join
// pieces that continue each other again. Loops whose boxes meet no loop box of the other
// operand stay out of the split: they lie wholly on one side of it. Every boundary
// piece is oriented with its region on the left (outer loops counter-clockwise, holes
// clockwise, seen from +z), so the rules are:
//
//   piece of a, not on b's boundary:   unite/subtract keep it outside b, intersect
//                                      inside b; symmetric difference keeps it either
//                                      way, reversed inside b
//   piece of b, not on a's boundary:   unite keeps it outside a, intersect inside a,
//                                      subtract inside a reversed; symmetric
//                                      difference like a's pieces
//   piece on both boundaries:          regions on the same side: unite and intersect
//                                      keep it once; on opposite sides: subtract keeps
//                                      a's piece; the others drop it

#include "brepkitinternal.hpp"
#include "booleansplit.hpp"
#include "boxgrid.hpp"
#include "crossingsplit.hpp"
#include "loopparity.hpp"

#include "vnstd/vnmeasure.hpp"

#include <BOPTools_AlgoTools.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <IntTools_Context.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace brepkit {

using Internal::Access;
using Internal::BoxGrid;

namespace {

using Faces = std::vector<TopoDS_Face>;

// The box of the shape's edges widened by their tolerances and by `widening`: lines and
// arcs in z = 0 from their curves, other edges by Open CASCADE.
Bnd_Box boxOf(const TopoDS_Shape &shape, double widening)
{
    Bnd_Box box;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
        if (!Internal::addPlanarEdgeBox(edge, box)) {
            BRepBndLib::Add(edge, box, Standard_False);
        }
    }
    box.Enlarge(widening);
    return box;
}

// Whether the face lies in the plane z = 0.
bool liesInGround(const TopoDS_Face &face, double tolerance)
{
    TopLoc_Location location;
    const auto plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, location));
    if (plane.IsNull()) {
        return false;
    }
    const gp_Pln pln = plane->Pln().Transformed(location.Transformation());
    return std::abs(std::abs(pln.Axis().Direction().Z()) - 1) < 1e-12 && std::abs(pln.Location().Z()) <= tolerance;
}

const Handle(Geom_Plane) &ground()
{
    static const Handle(Geom_Plane) plane = new Geom_Plane(gp::XOY());
    return plane;
}

// The face in z = 0 (normal +z) bounded by one loop that runs counter-clockwise.
TopoDS_Face faceInside(const TopoDS_Wire &counterClockwise)
{
    BRep_Builder builder;
    TopoDS_Face face;
    builder.MakeFace(face, ground(), Internal::modelTolerance);
    builder.Add(face, counterClockwise);
    return face;
}

// Which side of a loop a point is on; the loop's classifier is made when first needed.
class LoopClassifier
{
public:
    LoopClassifier(TopoDS_Wire counterClockwise, const Bnd_Box &box, double tolerance)
        : wire(std::move(counterClockwise)), box(box), tolerance(tolerance)
    {
    }

    // Points clearly inside or outside a loop of lines and arcs are decided from the
    // curves; the others by Open CASCADE's classifier. Where that finds the point on the
    // loop, within the operation's tolerance, the curves decide once more down to the
    // tolerances of the loop's own edges and vertices: a point that near the loop but
    // not on it still lies on one side (a piece between crossings a hair apart, or passing
    // a vertex of the other operand closely), and taking it as outside would break the
    // result's loops.
    TopAbs_State state(const gp_Pnt &p)
    {
        if (box.IsOut(p)) {
            return TopAbs_OUT;
        }
        if (!parity) {
            parity.emplace(Internal::LoopParity::of(wire, parityMargin * tolerance));
        }
        if (*parity && p.Z() == 0) {
            if (const auto inside = (*parity)->inside(p.X(), p.Y())) {
                return *inside ? TopAbs_IN : TopAbs_OUT;
            }
        }
        if (!classifier) {
            classifier = std::make_unique<BRepTopAdaptor_FClass2d>(faceInside(wire), tolerance);
        }
        const TopAbs_State state = classifier->Perform(gp_Pnt2d(p.X(), p.Y()));
        if (state == TopAbs_ON && *parity && p.Z() == 0) {
            if (!fineParity) {
                fineParity.emplace(Internal::LoopParity::of(wire, 0, 2));
            }
            if (*fineParity) {
                if (const auto inside = (*fineParity)->inside(p.X(), p.Y())) {
                    return *inside ? TopAbs_IN : TopAbs_OUT;
                }
            }
        }
        return state;
    }

private:
    // How far from the loop, in tolerances, a point is decided from the curves. Beyond the
    // tolerance Open CASCADE's classifier finds the side that the curves give; a few
    // tolerances keep the points it would find on the loop well inside the band it decides.
    // (A wider band sends every point near the other operand's boundary, as pieces next
    // to crossings are, to a classifier built for the whole loop.)
    static constexpr double parityMargin = 4;

    TopoDS_Wire wire;
    Bnd_Box box;
    double tolerance;
    std::optional<std::optional<Internal::LoopParity>> parity; // made with the first point
    std::optional<std::optional<Internal::LoopParity>> fineParity; // made with the first point on the loop
    std::unique_ptr<BRepTopAdaptor_FClass2d> classifier;
};

// A closed loop of an operand's boundary, its edges as its face runs over them.
struct BoundaryLoop
{
    TopoDS_Wire wire; // as its face (facing up) runs over it
    std::vector<TopoDS_Edge> uses;
    Bnd_Box box;
    bool ofA = true;
    bool outer = true;      // the first loop of its face; the holes of the face follow it
    bool takesPart = false; // meets the other operand's loops, so it goes into the split
};

// Point-in-region tests against faces facing up: inside an outer loop and in none of
// its holes. A point outside a loop's box is outside the loop, so only the faces and
// holes whose boxes' cells hold the point are asked, in their order.
class RegionClassifier
{
public:
    RegionClassifier(const std::vector<BoundaryLoop> &loops, bool ofA, double tolerance)
    {
        std::vector<const Bnd_Box *> outerBoxes;
        std::vector<std::vector<const Bnd_Box *>> holeBoxes;
        for (const BoundaryLoop &l : loops) {
            if (l.ofA != ofA) {
                continue;
            }
            if (l.outer) {
                faces.push_back({LoopClassifier(l.wire, l.box, tolerance), {}, {}});
                outerBoxes.push_back(&l.box);
                holeBoxes.emplace_back();
            } else {
                faces.back().holes.emplace_back(TopoDS::Wire(l.wire.Reversed()), l.box, tolerance);
                holeBoxes.back().push_back(&l.box);
            }
        }
        faceGrid.emplace(outerBoxes);
        for (std::size_t f = 0; f < faces.size(); ++f) {
            faces[f].holeGrid.emplace(holeBoxes[f]);
        }
    }

    TopAbs_State state(const gp_Pnt &p)
    {
        for (const std::size_t index : faceGrid->at(p)) {
            FaceLoops &f = faces[index];
            const TopAbs_State outer = f.outer.state(p);
            if (outer != TopAbs_IN) {
                if (outer == TopAbs_ON) {
                    return TopAbs_ON;
                }
                continue;
            }
            bool inHole = false;
            for (const std::size_t h : f.holeGrid->at(p)) {
                const TopAbs_State state = f.holes[h].state(p);
                if (state == TopAbs_ON) {
                    return TopAbs_ON;
                }
                if (state == TopAbs_IN) {
                    inHole = true; // an island face in this hole may still hold the point
                    break;
                }
            }
            if (!inHole) {
                return TopAbs_IN;
            }
        }
        return TopAbs_OUT;
    }

private:
    struct FaceLoops
    {
        LoopClassifier outer;
        std::vector<LoopClassifier> holes;
        std::optional<BoxGrid> holeGrid;
    };
    std::vector<FaceLoops> faces;
    std::optional<BoxGrid> faceGrid;
};

// A piece of the split boundary and the operands whose boundary runs over it.
struct Piece
{
    TopoDS_Edge edge;        // forward
    std::optional<bool> inA; // a runs over it: with (true) or against (false) its direction
    std::optional<bool> inB;
    int asideLoop = -1;      // the loop it belongs to when that loop was kept out of the split
    bool bothWays[2] = {false, false}; // a, b run over it both ways
};

const void *keyOf(const TopoDS_Shape &s)
{
    return s.TShape().get();
}

gp_Pnt pointAt(const TopoDS_Edge &edge, double t)
{
    double first = 0, last = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, first, last);
    return c->Value(first + t * (last - first));
}

bool isLine(const TopoDS_Edge &edge)
{
    return BRepAdaptor_Curve(edge).GetType() == GeomAbs_Line;
}

// The unit tangent of an oriented edge where a walk along it leaves (atStart) or arrives.
gp_Vec walkTangent(const TopoDS_Edge &edge, bool atStart)
{
    BRepAdaptor_Curve curve(edge);
    const bool reversed = edge.Orientation() == TopAbs_REVERSED;
    const double u = atStart != reversed ? curve.FirstParameter() : curve.LastParameter();
    gp_Pnt p;
    gp_Vec d;
    curve.D1(u, p, d);
    if (reversed) {
        d.Reverse();
    }
    d.SetZ(0);
    return d.Magnitude() > 0 ? d.Normalized() : d;
}

TopoDS_Vertex walkStart(const TopoDS_Edge &edge)
{
    return TopExp::FirstVertex(edge, Standard_True);
}

TopoDS_Vertex walkEnd(const TopoDS_Edge &edge)
{
    return TopExp::LastVertex(edge, Standard_True);
}

// Twice the signed area swept by the edge as the loop runs over it, about the origin: the
// integral of x dy - y dx, exact for lines and arcs, from chords for other curves.
double sweptArea(const TopoDS_Edge &e, vnmeasure::Origin2 origin)
{
    double first = 0, last = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(e, first, last);
    const Handle(Geom_Curve) basis = Internal::basisOf(c);
    const bool reversed = e.Orientation() == TopAbs_REVERSED;
    double twice = 0;
    if (!Handle(Geom_Line)::DownCast(basis).IsNull()) {
        const gp_Pnt p = c->Value(first);
        const gp_Pnt q = c->Value(last);
        twice = origin.chord(p.X(), p.Y(), q.X(), q.Y());
    } else if (const auto circle = Handle(Geom_Circle)::DownCast(basis)) {
        // The circle's own parameter runs counter-clockwise about its axis.
        const gp_Pnt center = circle->Location();
        const double r = circle->Radius();
        const gp_Pnt p = c->Value(first);
        const gp_Pnt q = c->Value(last);
        const double sense = circle->Axis().Direction().Z() > 0 ? 1 : -1;
        twice = sense * r * r * (last - first) + origin.displacement(center.X(), center.Y(), q.X() - p.X(), q.Y() - p.Y());
    } else {
        GeomAdaptor_Curve adaptor(c, first, last);
        const double size = c->Value(first).Distance(c->Value((first + last) / 2)) +
                            c->Value((first + last) / 2).Distance(c->Value(last));
        GCPnts_QuasiUniformDeflection sampler(adaptor, std::max(1e-4 * size, 1e-9), first, last);
        if (!sampler.IsDone()) {
            throw Standard_Failure("a boundary piece could not be sampled");
        }
        for (int i = 1; i < sampler.NbPoints(); ++i) {
            const gp_Pnt p = sampler.Value(i);
            const gp_Pnt q = sampler.Value(i + 1);
            twice += origin.chord(p.X(), p.Y(), q.X(), q.Y());
        }
    }
    return reversed ? -twice : twice;
}

// The signed area of a closed loop, about a point of its first edge: its terms are of the
// loop's own size, so that a small loop far from the origin keeps its sign.
double signedAreaOf(const std::vector<TopoDS_Edge> &loop)
{
    if (loop.empty()) {
        return 0;
    }
    const TopoDS_Vertex v = TopExp::FirstVertex(loop.front());
    const gp_Pnt start = v.IsNull() ? gp_Pnt() : BRep_Tool::Pnt(v);
    const vnmeasure::Origin2 origin{start.X(), start.Y()};
    double twice = 0;
    for (const TopoDS_Edge &e : loop) {
        twice += sweptArea(e, origin);
    }
    return twice / 2;
}

// The loops of the faces, each face's outer loop first: for a planar face the loop with
// the largest box (it holds the boxes of the holes).
std::vector<BoundaryLoop> loopsOf(const Faces &faces, bool ofA, double tolerance)
{
    std::vector<BoundaryLoop> loops;
    for (const TopoDS_Face &f : faces) {
        const std::size_t first = loops.size();
        double largest = -1;
        std::size_t outer = first;
        for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) {
            BoundaryLoop loop;
            loop.wire = TopoDS::Wire(w.Current());
            for (TopExp_Explorer e(loop.wire, TopAbs_EDGE); e.More(); e.Next()) {
                loop.uses.push_back(TopoDS::Edge(e.Current()));
            }
            loop.box = boxOf(loop.wire, tolerance);
            loop.ofA = ofA;
            loop.outer = false;
            double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
            loop.box.Get(x0, y0, z0, x1, y1, z1);
            if ((x1 - x0) * (y1 - y0) > largest) {
                largest = (x1 - x0) * (y1 - y0);
                outer = loops.size();
            }
            loops.push_back(std::move(loop));
        }
        if (outer < loops.size()) {
            loops[outer].outer = true;
            std::swap(loops[first], loops[outer]);
        }
    }
    return loops;
}

// Marks the loops whose boxes meet a loop box of the other operand, and with them every
// loop that shares a vertex with one of those (the split may replace such a vertex).
void markTakingPart(std::vector<BoundaryLoop> &loops)
{
    std::vector<std::size_t> ofOperand[2];
    std::vector<const Bnd_Box *> boxes[2];
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const int side = loops[i].ofA ? 0 : 1;
        ofOperand[side].push_back(i);
        boxes[side].push_back(&loops[i].box);
    }
    const BoxGrid grids[2] = {BoxGrid(boxes[0]), BoxGrid(boxes[1])};
    for (BoundaryLoop &l : loops) {
        const int other = l.ofA ? 1 : 0;
        for (const std::size_t m : grids[other].meeting(l.box)) {
            if (!l.box.IsOut(loops[ofOperand[other][m]].box)) {
                l.takesPart = true;
                break;
            }
        }
    }
    // Then the loops that share a vertex with a marked loop, until none is added: every
    // vertex with its loops, sorted, links the loops of each vertex that has several.
    std::vector<std::pair<const void *, std::size_t>> vertexLoops;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        for (const TopoDS_Edge &e : loops[i].uses) {
            for (TopoDS_Iterator v(e); v.More(); v.Next()) {
                vertexLoops.emplace_back(keyOf(v.Value()), i);
            }
        }
    }
    std::sort(vertexLoops.begin(), vertexLoops.end());
    vertexLoops.erase(std::unique(vertexLoops.begin(), vertexLoops.end()), vertexLoops.end());
    std::unordered_map<std::size_t, std::vector<std::size_t>> linked;
    for (std::size_t k = 1; k < vertexLoops.size(); ++k) {
        std::size_t first = k - 1;
        while (first > 0 && vertexLoops[first - 1].first == vertexLoops[k].first) {
            --first;
        }
        if (vertexLoops[k].first == vertexLoops[first].first) {
            linked[vertexLoops[first].second].push_back(vertexLoops[k].second);
            linked[vertexLoops[k].second].push_back(vertexLoops[first].second);
        }
    }
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].takesPart && linked.count(i) != 0) {
            pending.push_back(i);
        }
    }
    while (!pending.empty()) {
        const std::size_t i = pending.back();
        pending.pop_back();
        for (const std::size_t j : linked[i]) {
            if (!loops[j].takesPart) {
                loops[j].takesPart = true;
                pending.push_back(j);
            }
        }
    }
}

// Whether the piece, on one operand's boundary only, lies inside the other operand.
bool liesInside(const Piece &p, RegionClassifier &regionA, RegionClassifier &regionB)
{
    RegionClassifier &other = p.inA ? regionB : regionA;
    TopAbs_State state = other.state(pointAt(p.edge, 0.5));
    for (const double t : {0.25, 0.75}) {
        if (state == TopAbs_ON) {
            state = other.state(pointAt(p.edge, t));
        }
    }
    return state == TopAbs_IN;
}

// Which pieces bound the result, each oriented with the result on its left; absent for
// a piece that does not. `inside`: the piece lies inside the other operand (pieces on
// one boundary only).
std::optional<TopoDS_Edge> selected(const Piece &p, BooleanOperation operation, bool inside)
{
    const auto oriented = [&](bool forward) {
        return forward ? p.edge : TopoDS::Edge(p.edge.Reversed());
    };
    if (p.inA && p.inB) {
        const bool sameSide = *p.inA == *p.inB;
        switch (operation) {
        case BooleanOperation::unite:
        case BooleanOperation::intersect:
            return sameSide ? std::optional(oriented(*p.inA)) : std::nullopt;
        case BooleanOperation::subtract:
            return sameSide ? std::nullopt : std::optional(oriented(*p.inA));
        default:
            return std::nullopt;
        }
    }
    const bool ofA = p.inA.has_value();
    const bool forward = ofA ? *p.inA : *p.inB;
    switch (operation) {
    case BooleanOperation::unite:
        return inside ? std::nullopt : std::optional(oriented(forward));
    case BooleanOperation::intersect:
        return inside ? std::optional(oriented(forward)) : std::nullopt;
    case BooleanOperation::subtract:
        if (ofA) {
            return inside ? std::nullopt : std::optional(oriented(forward));
        }
        return inside ? std::optional(oriented(!forward)) : std::nullopt;
    default:
        return oriented(inside ? !forward : forward);
    }
}

// Walks the oriented pieces into closed loops. Where more than two pieces meet, a walk
// turns as far left as it can, so that every loop bounds one face of the arrangement.
Result<std::vector<std::vector<TopoDS_Edge>>> tracedLoops(const std::vector<TopoDS_Edge> &pieces)
{
    std::unordered_map<const void *, std::vector<std::size_t>> leaving;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        leaving[keyOf(walkStart(pieces[i]))].push_back(i);
    }
    std::vector<bool> used(pieces.size(), false);
    std::vector<std::vector<TopoDS_Edge>> loops;
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        if (used[s]) {
            continue;
        }
        used[s] = true;
        std::vector<TopoDS_Edge> loop{pieces[s]};
        const void *startVertex = keyOf(walkStart(pieces[s]));
        std::size_t last = s;
        for (;;) {
            const void *vertex = keyOf(walkEnd(pieces[last]));
            const auto found = leaving.find(vertex);
            std::vector<std::size_t> candidates;
            if (found != leaving.end()) {
                for (const std::size_t c : found->second) {
                    if (!used[c] || (c == s && vertex == startVertex)) {
                        candidates.push_back(c);
                    }
                }
            }
            if (candidates.empty()) {
                return Error{"boolean: the boundary of the result does not close"};
            }
            std::size_t next = candidates.front();
            if (candidates.size() > 1) {
                const gp_Vec in = walkTangent(pieces[last], false);
                double bestTurn = -10;
                for (const std::size_t c : candidates) {
                    const gp_Vec out = walkTangent(pieces[c], true);
                    const double turn = std::atan2(in.Crossed(out).Z(), in.Dot(out));
                    if (turn > bestTurn) {
                        bestTurn = turn;
                        next = c;
                    }
                }
            }
            if (next == s) {
                break;
            }
            used[next] = true;
            loop.push_back(pieces[next]);
            last = next;
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The loops as loops that pass no vertex twice: where a walk comes back to a vertex, the
// stretch since it was there is a loop of its own. Turning as far left as it can, a walk
// runs from an outline into a hole that touches it at a point, or from one hole into
// another, and back: one ring that touches itself there. Rings that touch at a point are
// separate rings of the region, the outline and the hole, or the two holes.
std::vector<std::vector<TopoDS_Edge>> withoutRepeatedVertices(std::vector<std::vector<TopoDS_Edge>> loops)
{
    std::vector<std::vector<TopoDS_Edge>> result;
    result.reserve(loops.size());
    std::unordered_map<const void *, std::size_t> placeOf; // a kept piece's start, its place
    for (std::vector<TopoDS_Edge> &loop : loops) {
        if (loop.size() < 3) {
            result.push_back(std::move(loop));
            continue;
        }
        placeOf.clear();
        std::vector<TopoDS_Edge> kept;
        kept.reserve(loop.size());
        for (TopoDS_Edge &e : loop) {
            const void *start = keyOf(walkStart(e));
            const auto [at, fresh] = placeOf.try_emplace(start, kept.size());
            if (!fresh) {
                const std::size_t from = at->second;
                for (std::size_t k = from + 1; k < kept.size(); ++k) {
                    placeOf.erase(keyOf(walkStart(kept[k])));
                }
                result.emplace_back(std::make_move_iterator(kept.begin() + static_cast<std::ptrdiff_t>(from)),
                                    std::make_move_iterator(kept.end()));
                kept.resize(from);
            }
            kept.push_back(std::move(e));
        }
        result.push_back(std::move(kept));
    }
    return result;
}

// Below minus this cosine, a piece that leaves a vertex turns back along the one arriving.
constexpr double reversedCosine = 1 - 1e-9;

// Whether the loop runs back on itself: a piece that leaves where the one before it
// arrived and returns to within the tolerance of that one's start, along it or with
// one of them longer than the tolerance (a needle narrower than the tolerance, its tip
// at the turn), or a line that leaves back along the line before it, straight from its
// end or across lines shorter than the tolerance there (a needle of no width, however
// long either is). Split by operand, an operand's own edges are not split at each other,
// so where two of its faces touch along a wall the wall stays two edges with vertices of
// their own; where the other operand leaves a stretch of the wall uncovered, both edges'
// pieces there are kept, one each way, and the loop passes from one face's corner out
// along the one and back along the other to the other face's corner.
bool runsBackOnItself(const std::vector<TopoDS_Edge> &loop, double tolerance)
{
    const std::size_t n = loop.size();
    if (n == 2) { // out and back: of no width along lines, a region between arcs
        return std::all_of(loop.begin(), loop.end(), isLine);
    }
    for (std::size_t i = 0; n > 2 && i < n; ++i) {
        const TopoDS_Edge &in = loop[i], &out = loop[(i + 1) % n];
        const gp_Pnt from = BRep_Tool::Pnt(walkStart(in)), tip = BRep_Tool::Pnt(walkEnd(in)),
                     back = BRep_Tool::Pnt(walkEnd(out));
        const bool reversed = walkTangent(in, false).Dot(walkTangent(out, true)) < -reversedCosine;
        if (from.Distance(back) <= tolerance &&
            (std::max(from.Distance(tip), tip.Distance(back)) > tolerance || reversed)) {
            return true;
        }
        if (from.Distance(tip) <= tolerance || !isLine(in)) {
            continue;
        }
        // The line back may leave across short lines at the tip.
        std::size_t k = (i + 1) % n;
        gp_Pnt end = tip;
        for (std::size_t steps = 0; steps + 2 < n; ++steps) {
            const gp_Pnt next = BRep_Tool::Pnt(walkEnd(loop[k]));
            if (tip.Distance(next) > tolerance || !isLine(loop[k])) {
                break;
            }
            end = next;
            k = (k + 1) % n;
        }
        if (k == i || !isLine(loop[k]) || BRep_Tool::Pnt(walkEnd(loop[k])).Distance(end) <= tolerance) {
            continue;
        }
        if (walkTangent(in, false).Dot(walkTangent(loop[k], true)) < -reversedCosine) {
            return true;
        }
    }
    return false;
}

// Consecutive pieces of a loop that continue each other (split where the other
// operand left no corner): lines on one line, arcs on one circle turning the same way,
// meeting at a vertex no other kept piece touches.
enum class Carrier { line, circle, other };

struct CarrierOf
{
    Carrier kind = Carrier::other;
    gp_Vec direction;       // lines: the walk's unit direction
    gp_Circ circle;         // circles, with the axis +z
    bool counterClockwise = true;
};

CarrierOf carrierOf(const TopoDS_Edge &edge)
{
    CarrierOf c;
    double first = 0, last = 0;
    const Handle(Geom_Curve) curve = Internal::basisOf(BRep_Tool::Curve(edge, first, last));
    if (const auto line = Handle(Geom_Line)::DownCast(curve)) {
        c.kind = Carrier::line;
        c.direction = gp_Vec(line->Position().Direction());
        if (edge.Orientation() == TopAbs_REVERSED) {
            c.direction.Reverse();
        }
        c.direction.SetZ(0);
        c.direction = c.direction.Magnitude() > 0 ? c.direction.Normalized() : c.direction;
    } else if (const auto circle = Handle(Geom_Circle)::DownCast(curve)) {
        c.kind = Carrier::circle;
        const bool up = circle->Axis().Direction().Z() > 0;
        c.circle = gp_Circ(gp_Ax2(circle->Location(), gp::DZ()), circle->Radius());
        c.counterClockwise = up == (edge.Orientation() != TopAbs_REVERSED);
    }
    return c;
}

bool continues(const CarrierOf &a, const CarrierOf &b, double tolerance)
{
    if (a.kind != b.kind) {
        return false;
    }
    switch (a.kind) {
    case Carrier::line:
        return a.direction.Dot(b.direction) > 0 && a.direction.Crossed(b.direction).Magnitude() < 1e-12;
    case Carrier::circle:
        return a.counterClockwise == b.counterClockwise && a.circle.Location().Distance(b.circle.Location()) < tolerance &&
               std::abs(a.circle.Radius() - b.circle.Radius()) < tolerance;
    default:
        return false;
    }
}

// One edge for a run of pieces that continue each other, in the walk's direction; absent
// where the run's ends do not lie on the carrier within their tolerance (arcs of circles
// whose centres differ by less than the tolerance but more than the vertices allow).
std::optional<TopoDS_Edge> joinedRun(const std::vector<TopoDS_Edge> &run, const CarrierOf &carrier)
{
    const TopoDS_Vertex start = walkStart(run.front());
    const TopoDS_Vertex end = walkEnd(run.back());
    if (carrier.kind == Carrier::line) {
        BRepBuilderAPI_MakeEdge edge(start, end);
        if (!edge.IsDone()) {
            throw Standard_Failure("continuing lines could not be joined");
        }
        return edge.Edge();
    }
    BRepBuilderAPI_MakeEdge edge(carrier.circle, carrier.counterClockwise ? start : end,
                                 carrier.counterClockwise ? end : start);
    if (edge.Error() == BRepBuilderAPI_PointProjectionFailed) {
        return std::nullopt;
    }
    if (!edge.IsDone()) {
        throw Standard_Failure("continuing arcs could not be joined");
    }
    return carrier.counterClockwise ? edge.Edge() : TopoDS::Edge(edge.Edge().Reversed());
}

std::vector<TopoDS_Edge> withJoinedRuns(const std::vector<TopoDS_Edge> &loop,
                                        const std::unordered_map<const void *, int> &degree, double tolerance)
{
    const std::size_t n = loop.size();
    if (n < 2) {
        return loop;
    }
    std::vector<CarrierOf> carriers;
    carriers.reserve(n);
    for (const TopoDS_Edge &e : loop) {
        carriers.push_back(carrierOf(e));
    }
    // joins[i]: piece i continues piece i - 1.
    std::vector<bool> joins(n, false);
    bool any = false;
    bool all = true;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t previous = (i + n - 1) % n;
        const auto d = degree.find(keyOf(walkStart(loop[i])));
        joins[i] = d != degree.end() && d->second == 2 && continues(carriers[previous], carriers[i], tolerance);
        any = any || joins[i];
        all = all && joins[i];
    }
    if (!any) {
        return loop;
    }
    if (all) {
        // One closed run: a full circle (lines cannot close on their own).
        if (auto circle = joinedRun(loop, carriers.front())) {
            return {*circle};
        }
        return loop;
    }
    std::size_t first = 0;
    while (joins[first]) {
        ++first;
    }
    std::vector<TopoDS_Edge> result;
    std::vector<TopoDS_Edge> run;
    const auto flush = [&](const CarrierOf &carrier) {
        std::optional<TopoDS_Edge> joined = run.size() == 1 ? std::nullopt : joinedRun(run, carrier);
        if (joined) {
            result.push_back(*joined);
        } else {
            result.insert(result.end(), run.begin(), run.end());
        }
        run.clear();
    };
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (first + k) % n;
        if (!joins[i] && !run.empty()) {
            flush(carriers[(i + n - 1) % n]);
        }
        run.push_back(loop[i]);
    }
    flush(carriers[(first + n - 1) % n]);
    return result;
}

// The length of a loop's edges.
double lengthOf(const std::vector<TopoDS_Edge> &loop)
{
    double length = 0;
    for (const TopoDS_Edge &e : loop) {
        length += GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(e));
    }
    return length;
}

// A loop of the result as its faces are made of it.
struct Loop
{
    TopoDS_Wire wire;
    double area;
    gp_Pnt probe; // a point on the loop
    const std::vector<TopoDS_Edge> *edges;
};

// Whether an outer loop's probe lies inside a larger outer loop and in none of that one's
// holes (an island in a hole lies in the hole). Outer loops by growing area.
bool outerStartsInAnotherFace(const std::vector<Loop> &outers, std::vector<LoopClassifier> &outerRegions, const BoxGrid &grid,
                              const std::vector<std::vector<const Loop *>> &holesOf, const std::vector<Loop> &holes,
                              double tolerance)
{
    std::vector<std::optional<LoopClassifier>> holeRegions(holes.size());
    for (std::size_t i = 0; i < outers.size(); ++i) {
        const gp_Pnt &probe = outers[i].probe;
        for (const std::size_t c : grid.at(probe)) {
            if (c == i || outers[c].area < outers[i].area || outerRegions[c].state(probe) != TopAbs_IN) {
                continue;
            }
            const bool inAHole = std::any_of(holesOf[c].begin(), holesOf[c].end(), [&](const Loop *h) {
                std::optional<LoopClassifier> &region = holeRegions[static_cast<std::size_t>(h - holes.data())];
                if (!region) {
                    region.emplace(TopoDS::Wire(h->wire.Reversed()), boxOf(h->wire, tolerance), tolerance);
                }
                return region->state(probe) != TopAbs_OUT;
            });
            if (!inAHole) {
                return true;
            }
        }
    }
    return false;
}

// Faces from closed loops: counter-clockwise loops are outer boundaries, clockwise ones
// holes of the smallest outer loop around them. With `dropSlivers`, holes narrower than
// the tolerance (twice their area over their length) bound nothing: where the split took
// the operands' edges within the tolerance as one, such a hole is what the vertices it
// moved within their tolerances left between two pieces, and it need not lie inside its
// face in the edges' own coordinates. Where `overlapping` is given, it is set to whether
// an outer loop starts inside another face (inside its outer loop and in none of its
// holes): where an operand's faces touch along a wall, pieces of both faces' walls that
// the split kept apart can bound a sliver that a face of the result covers as well.
Result<Faces> facesFromLoops(const std::vector<std::vector<TopoDS_Edge>> &loops, double tolerance, bool dropSlivers,
                             bool *overlapping = nullptr)
{
    BRep_Builder builder;
    std::vector<Loop> outers;
    std::vector<Loop> holes;
    for (const auto &edges : loops) {
        Loop loop;
        builder.MakeWire(loop.wire);
        for (const TopoDS_Edge &e : edges) {
            builder.Add(loop.wire, e);
        }
        loop.wire.Closed(Standard_True);
        loop.area = signedAreaOf(edges);
        if (loop.area == 0 || (edges.size() == 2 && std::all_of(edges.begin(), edges.end(), isLine))) {
            // There and back over the same pieces' ends, or two lines between the same two
            // vertices (apart only within the vertices' tolerances): it bounds nothing, and
            // as a ring it would hold two points.
            continue;
        }
        if (dropSlivers && loop.area < 0 && -2 * loop.area <= tolerance * lengthOf(edges)) {
            continue;
        }
        loop.probe = pointAt(edges.front(), 0.5);
        loop.edges = &edges;
        (loop.area > 0 ? outers : holes).push_back(std::move(loop));
    }
    std::sort(outers.begin(), outers.end(), [](const Loop &a, const Loop &b) { return a.area < b.area; });
    std::vector<LoopClassifier> outerRegions;
    outerRegions.reserve(outers.size());
    std::vector<Bnd_Box> outerBoxes;
    outerBoxes.reserve(outers.size());
    std::vector<std::vector<const Loop *>> holesOf(outers.size());
    for (const Loop &o : outers) {
        outerBoxes.push_back(boxOf(o.wire, tolerance));
        outerRegions.emplace_back(o.wire, outerBoxes.back(), tolerance);
    }
    std::vector<const Bnd_Box *> boxes;
    for (const Bnd_Box &b : outerBoxes) {
        boxes.push_back(&b);
    }
    // The smallest outer loop around the hole: outer loops whose boxes miss the probe do
    // not hold it, so only those of its cell are asked, smallest first.
    const BoxGrid grid(boxes);
    for (const Loop &h : holes) {
        std::size_t k = outers.size();
        for (const std::size_t candidate : grid.at(h.probe)) {
            if (outers[candidate].area >= -h.area && outerRegions[candidate].state(h.probe) == TopAbs_IN) {
                k = candidate;
                break;
            }
        }
        if (k == outers.size()) {
            // A loop that turns clockwise but lies in no face, narrower than the tolerance:
            // a sliver whose sense the rounding of its area decided. It bounds no more
            // than the tolerance allows to be lost.
            if (-h.area <= tolerance * lengthOf(*h.edges)) {
                continue;
            }
            return Error{"boolean: a hole of the result lies in no face"};
        }
        holesOf[k].push_back(&h);
    }
    if (overlapping) {
        *overlapping = outerStartsInAnotherFace(outers, outerRegions, grid, holesOf, holes, tolerance);
    }
    Faces faces;
    for (std::size_t k = outers.size(); k-- > 0;) {
        TopoDS_Face face = faceInside(outers[k].wire);
        for (const Loop *h : holesOf[k]) {
            builder.Add(face, h->wire);
        }
        faces.push_back(face);
    }
    return faces;
}

Faces facingUp(const Faces &faces)
{
    Faces result;
    result.reserve(faces.size());
    for (const TopoDS_Face &f : faces) {
        result.push_back(Internal::facingUp(f));
    }
    return result;
}

// How the boundaries are split at each other. Lines and arcs are split at their crossings
// from the curves where every crossing is clear (`crossings`); otherwise Open CASCADE's
// general fuse splits them, with the edges of each operand as one argument, so that only
// edges of different operands are intersected (the edges of one valid operand meet only
// at their shared vertices), or with each edge as an argument of its own, which also
// splits an operand's edges at each other.
enum class SplitMethod { crossingsOrByOperand, crossings, byOperand, eachEdge };

// In tolerances, the stretch over which two operands' edges running within the tolerance
// of each other make the fuse take them as one: lines at a sine below 2 / alongStretch,
// arcs overlapping that far on nearly one circle. Shorter stretches are crossings at a
// clear angle, which the fuse finds as it is.
constexpr double alongStretch = 100;

// The loops of both operands, a's first. Only loops that come near the other operand are
// marked to take part in the split; the others keep their edges and lie wholly inside or
// outside the other operand.
std::vector<BoundaryLoop> boundaryLoopsOf(const Faces &a, const Faces &b, double tolerance)
{
    std::vector<BoundaryLoop> loops = loopsOf(a, true, tolerance);
    std::vector<BoundaryLoop> loopsB = loopsOf(b, false, tolerance);
    loops.insert(loops.end(), std::make_move_iterator(loopsB.begin()), std::make_move_iterator(loopsB.end()));
    markTakingPart(loops);
    return loops;
}

// The edges of the loops that take part in the split: a's, then b's, in loop order.
std::array<std::vector<TopoDS_Edge>, 2> takingPartEdges(const std::vector<BoundaryLoop> &loops)
{
    std::array<std::vector<TopoDS_Edge>, 2> edges;
    for (const BoundaryLoop &l : loops) {
        if (l.takesPart) {
            std::vector<TopoDS_Edge> &side = edges[l.ofA ? 0 : 1];
            side.insert(side.end(), l.uses.begin(), l.uses.end());
        }
    }
    return edges;
}

// The fuse's arguments after a split at the crossings: the edges near unclear crossings,
// each operand's as one argument.
TopTools_ListOfShape unclearCrossingArguments(const Internal::CrossingSplit &crossing)
{
    TopTools_ListOfShape arguments;
    for (const std::vector<TopoDS_Edge> &edges : crossing.unclear) {
        if (!edges.empty()) {
            arguments.Append(Internal::compoundOf(edges));
        }
    }
    return arguments;
}

// Every edge that takes part as an argument of its own.
TopTools_ListOfShape eachEdgeArguments(const std::array<std::vector<TopoDS_Edge>, 2> &edges)
{
    TopTools_ListOfShape arguments;
    for (const std::vector<TopoDS_Edge> &side : edges) {
        for (const TopoDS_Edge &e : side) {
            arguments.Append(e);
        }
    }
    return arguments;
}

// Each operand's edges as one argument, of them only those whose boxes meet an edge box of
// the other operand: the fuse finds interferences only where its boxes (those of the edges
// with their tolerances, within these) meet. Every other edge and its vertices stay as
// they are.
TopTools_ListOfShape meetingEdgeArguments(const std::array<std::vector<TopoDS_Edge>, 2> &edges, double tolerance)
{
    std::vector<Bnd_Box> boxes[2];
    std::vector<const Bnd_Box *> pointers[2];
    for (int side = 0; side < 2; ++side) {
        for (const TopoDS_Edge &e : edges[side]) {
            boxes[side].push_back(boxOf(e, tolerance));
        }
        for (const Bnd_Box &b : boxes[side]) {
            pointers[side].push_back(&b);
        }
    }
    const BoxGrid grids[2] = {BoxGrid(pointers[0]), BoxGrid(pointers[1])};
    TopTools_ListOfShape arguments;
    for (int side = 0; side < 2; ++side) {
        std::vector<TopoDS_Edge> meeting;
        for (std::size_t i = 0; i < edges[side].size(); ++i) {
            for (const std::size_t j : grids[1 - side].meeting(boxes[side][i])) {
                if (!boxes[side][i].IsOut(boxes[1 - side][j])) {
                    meeting.push_back(edges[side][i]);
                    break;
                }
            }
        }
        if (!meeting.empty()) {
            arguments.Append(Internal::compoundOf(meeting));
        }
    }
    return arguments;
}

// The boundaries that take part, split at each other: at the clear crossings from the
// curves, the rest by Open CASCADE's general fuse (absent where nothing is left for it).
struct BoundarySplit
{
    bool alongEachOther = false; // the fuse took edges within the tolerance of each other as one
    std::optional<Internal::CrossingSplit> crossing;
    std::unique_ptr<BRepAlgoAPI_BuilderAlgo> fuse;
};

// `alongEachOther`: the fuse may take edges that run within the tolerance of each other as
// one (see below).
Result<BoundarySplit> splitBoundaries(const std::vector<BoundaryLoop> &loops, SplitMethod method, double tolerance,
                                      bool alongEachOther)
{
    BoundarySplit split;
    const std::array<std::vector<TopoDS_Edge>, 2> edges = takingPartEdges(loops);
    if (method == SplitMethod::crossingsOrByOperand || method == SplitMethod::crossings) {
        split.crossing = Internal::splitAtCrossings(edges[0], edges[1], tolerance);
        if (method == SplitMethod::crossings &&
            (!split.crossing->unclear[0].empty() || !split.crossing->unclear[1].empty())) {
            return Error{"boolean: the crossings of the boundaries are not all clear"};
        }
    }
    const TopTools_ListOfShape arguments = split.crossing ? unclearCrossingArguments(*split.crossing)
                                           : method == SplitMethod::eachEdge ? eachEdgeArguments(edges)
                                                                              : meetingEdgeArguments(edges, tolerance);
    if (arguments.IsEmpty()) {
        return split;
    }
    split.fuse = std::make_unique<BRepAlgoAPI_BuilderAlgo>();
    split.fuse->SetArguments(arguments);
    split.fuse->SetNonDestructive(Standard_True);
    split.fuse->SetRunParallel(Standard_False); // every operation runs on its caller's thread
    // Where the operands' edges run within the tolerance of each other along a stretch, the
    // fuse takes them as one there: it cuts each at the ends' projections onto the other
    // and shares the piece between, so that both operands pass the same vertices and the
    // piece counts as on both boundaries. Left apart (their own tolerances are smaller),
    // the edges would cross somewhere along the stretch or not at all, and a piece taken
    // as inside the other operand before a corner could lie outside it after the corner,
    // with no vertex where the result's boundary could switch operands.
    const std::vector<TopoDS_Edge> *fused = split.crossing ? split.crossing->unclear : edges.data();
    if (alongEachOther && Internal::runAlongEachOther(fused[0], fused[1], tolerance, alongStretch * tolerance)) {
        split.fuse->SetFuzzyValue(tolerance);
        split.alongEachOther = true;
    }
    split.fuse->Build();
    if (split.fuse->HasErrors() || !split.fuse->IsDone()) {
        const std::string text = Internal::dumpedErrors(*split.fuse);
        return Error{"boolean: the boundaries could not be split" + (text.empty() ? std::string() : ": " + text)};
    }
    return split;
}

// The forward pieces of one edge use of a loop that takes part in the split, each with
// whether the use runs along it; `settledPieces` gets those split from the curves.
std::vector<std::pair<TopoDS_Edge, bool>> piecesOfUse(const TopoDS_Edge &use, const BoundarySplit &split,
                                                      const Handle(IntTools_Context) &context,
                                                      std::unordered_set<const void *> &settledPieces)
{
    std::vector<std::pair<TopoDS_Edge, bool>> parts;
    const bool along = use.Orientation() != TopAbs_REVERSED;
    const TopTools_ListOfShape *splits = split.fuse ? &split.fuse->Modified(use) : nullptr;
    if (split.crossing) {
        if (const auto crossed = split.crossing->pieces.find(keyOf(use)); crossed != split.crossing->pieces.end()) {
            for (const TopoDS_Edge &part : crossed->second) {
                parts.emplace_back(part, along);
                settledPieces.insert(keyOf(part));
            }
            return parts;
        }
    }
    if (!splits || splits->IsEmpty()) {
        // An edge shorter than the tolerance whose ends the fuse took into one vertex is
        // gone from the split; its old vertices meet nothing of the split any more.
        if (split.fuse && split.fuse->IsDeleted(use)) {
            return parts;
        }
        parts.emplace_back(TopoDS::Edge(use.Oriented(TopAbs_FORWARD)), along);
        return parts;
    }
    for (const TopoDS_Shape &s : *splits) {
        const TopoDS_Edge part = TopoDS::Edge(s.Oriented(TopAbs_FORWARD));
        parts.emplace_back(part, !BOPTools_AlgoTools::IsSplitToReverse(part, use, context));
    }
    return parts;
}

// The pieces of the split boundaries, each with the operands that run over it and in
// which direction.
std::vector<Piece> piecesOf(const std::vector<BoundaryLoop> &loops, const BoundarySplit &split,
                            std::unordered_set<const void *> &settledPieces)
{
    const Handle(IntTools_Context) context = new IntTools_Context();
    std::size_t uses = 0;
    for (const BoundaryLoop &l : loops) {
        uses += l.uses.size();
    }
    std::vector<Piece> pieces;
    pieces.reserve(uses);
    std::unordered_map<const void *, std::size_t> pieceIndex;
    pieceIndex.reserve(uses);
    for (std::size_t l = 0; l < loops.size(); ++l) {
        const BoundaryLoop &loop = loops[l];
        for (const TopoDS_Edge &use : loop.uses) {
            const std::vector<std::pair<TopoDS_Edge, bool>> parts =
                loop.takesPart ? piecesOfUse(use, split, context, settledPieces)
                               : std::vector{std::pair(TopoDS::Edge(use.Oriented(TopAbs_FORWARD)),
                                                       use.Orientation() != TopAbs_REVERSED)};
            for (const auto &[part, along] : parts) {
                const auto [at, inserted] = pieceIndex.emplace(keyOf(part), pieces.size());
                if (inserted) {
                    pieces.push_back({part, std::nullopt, std::nullopt, loop.takesPart ? -1 : static_cast<int>(l)});
                }
                Piece &piece = pieces[at->second];
                std::optional<bool> &runs = loop.ofA ? piece.inA : piece.inB;
                piece.bothWays[loop.ofA ? 0 : 1] |= runs && *runs != along;
                runs = along;
            }
        }
    }
    // An operand that runs over a piece both ways lies on the same side of it on both:
    // the two sides of a spike or a slit narrower than the tolerance, which the split took
    // onto one edge. Its boundary does not pass there, so the piece is the other
    // operand's alone, or nobody's; kept as a one-way piece of the operand, it would leave
    // a run that no loop of the result can close.
    for (Piece &p : pieces) {
        if (p.bothWays[0]) {
            p.inA.reset();
        }
        if (p.bothWays[1]) {
            p.inB.reset();
        }
    }
    std::erase_if(pieces, [](const Piece &p) { return !p.inA && !p.inB; });
    return pieces;
}

// The pieces that bound the result, each oriented with the result on its left, and how
// many of them meet at each vertex.
struct ResultBoundary
{
    std::vector<TopoDS_Edge> pieces;
    std::unordered_map<const void *, int> degree;
};

// A loop kept out of the split lies on one side of the other operand as a whole, so one
// of its pieces decides for all.
ResultBoundary resultBoundary(const std::vector<Piece> &pieces, const std::vector<BoundaryLoop> &loops,
                              BooleanOperation operation, double tolerance)
{
    RegionClassifier regionA(loops, true, tolerance);
    RegionClassifier regionB(loops, false, tolerance);
    std::vector<std::optional<bool>> loopInside(loops.size());
    ResultBoundary boundary;
    boundary.degree.reserve(pieces.size());
    for (const Piece &p : pieces) {
        bool inside = false;
        if (!(p.inA && p.inB)) {
            if (p.asideLoop >= 0) {
                auto &known = loopInside[static_cast<std::size_t>(p.asideLoop)];
                if (!known) {
                    known = liesInside(p, regionA, regionB);
                }
                inside = *known;
            } else {
                inside = liesInside(p, regionA, regionB);
            }
        }
        if (auto e = selected(p, operation, inside)) {
            boundary.pieces.push_back(*e);
            ++boundary.degree[keyOf(walkStart(*e))];
            ++boundary.degree[keyOf(walkEnd(*e))];
        }
    }
    return boundary;
}

// The faces that the pieces bound: traced into loops, with the runs of pieces that
// continue each other joined. Where `needles` is given, it is set to whether a loop runs
// back on itself.
Result<Faces> facesBoundedBy(const ResultBoundary &boundary, double tolerance, bool dropSlivers, bool *needles)
{
    auto walked = tracedLoops(boundary.pieces);
    if (!walked) {
        return walked.error();
    }
    if (needles) {
        *needles = std::any_of(walked->begin(), walked->end(),
                               [&](const auto &loop) { return runsBackOnItself(loop, tolerance); });
    }
    const std::vector<std::vector<TopoDS_Edge>> traced = withoutRepeatedVertices(std::move(walked.value()));
    std::vector<std::vector<TopoDS_Edge>> joined;
    joined.reserve(traced.size());
    for (const auto &loop : traced) {
        joined.push_back(withJoinedRuns(loop, boundary.degree, tolerance));
    }
    bool overlapping = false;
    auto faces = facesFromLoops(joined, tolerance, dropSlivers, needles ? &overlapping : nullptr);
    if (needles) {
        *needles = *needles || overlapping;
    }
    return faces;
}

// `settledPieces` gets the pieces split from the curves: copies of operand edges with their
// settled curves, which need no settling again.
// `tookAlong` is set where the fuse took edges within the tolerance of each other as one.
// `needles`: see facesBoundedBy.
Result<Faces> planarBoolean(const Faces &a, const Faces &b, BooleanOperation operation, double tolerance,
                            SplitMethod method, bool alongEachOther, bool *needles, bool &tookAlong,
                            std::unordered_set<const void *> &settledPieces)
{
    const std::vector<BoundaryLoop> loops = boundaryLoopsOf(a, b, tolerance);
    const auto split = splitBoundaries(loops, method, tolerance, alongEachOther);
    if (!split) {
        return split.error();
    }
    tookAlong = tookAlong || split->alongEachOther;
    const std::vector<Piece> pieces = piecesOf(loops, split.value(), settledPieces);
    return facesBoundedBy(resultBoundary(pieces, loops, operation, tolerance), tolerance, split->alongEachOther,
                          needles);
}
} // namespace

namespace {

// Regions bounded by lines only: the exact boolean of their point rings; absent unless
// both operands are plain and the exact way decides how they meet (else the tolerant
// boolean decides).
std::optional<Brep> plainBooleanOf(const Brep &a, const Brep &b, BooleanOperation operation)
{
    // The plain form of b is made only where a has one.
    const Internal::PlainRegion *plainA = Access::plain(a);
    const Internal::PlainRegion *plainB = plainA ? Access::plain(b) : nullptr;
    if (!plainB) {
        return std::nullopt;
    }
    // The same rings (a copy of a region against itself): the union and the intersection
    // are the region, the differences are empty.
    if (plainA->points == plainB->points && plainA->ringEnds == plainB->ringEnds &&
        plainA->faceEnds == plainB->faceEnds) {
        const bool keeps = operation == BooleanOperation::unite || operation == BooleanOperation::intersect;
        Internal::PlainRegion same = keeps ? *plainA : Internal::PlainRegion{};
        same.tolerance = Internal::modelTolerance;
        return Access::plainBrep(std::move(same), a.tolerance());
    }
    const double near = 2 * std::max({plainA->tolerance, plainB->tolerance, Internal::modelTolerance});
    auto plain = Internal::plainBoolean(*plainA, *plainB, operation, near);
    if (!plain) {
        return std::nullopt;
    }
    plain->tolerance = Internal::modelTolerance;
    return Access::plainBrep(std::move(*plain), a.tolerance());
}

// What the boolean keeps where an operand has no faces.
Faces withEmptyOperand(const Faces &facesA, const Faces &facesB, BooleanOperation operation)
{
    const bool keepsA = operation != BooleanOperation::intersect;
    const bool keepsB = operation == BooleanOperation::unite || operation == BooleanOperation::symmetricDifference;
    Faces result;
    if (keepsA) {
        result.insert(result.end(), facesA.begin(), facesA.end());
    }
    if (keepsB) {
        result.insert(result.end(), facesB.begin(), facesB.end());
    }
    return result;
}

// Whether two of the faces come within the tolerance of each other by their boxes, as
// faces of one region that touch along a wall do.
bool facesMayTouch(const Faces &faces, double tolerance)
{
    if (faces.size() < 2) {
        return false;
    }
    std::vector<Bnd_Box> boxes;
    boxes.reserve(faces.size());
    for (const TopoDS_Face &f : faces) {
        boxes.push_back(boxOf(f, tolerance));
    }
    std::vector<const Bnd_Box *> pointers;
    pointers.reserve(boxes.size());
    for (const Bnd_Box &b : boxes) {
        pointers.push_back(&b);
    }
    const BoxGrid grid(pointers);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (const std::size_t j : grid.meeting(boxes[i])) {
            if (j != i && !boxes[i].IsOut(boxes[j])) {
                return true;
            }
        }
    }
    return false;
}

// The boolean of faces with the boundaries split as given; without a choice, split at
// the crossings where they are clear, else by operand, and should that fail, again with
// every edge on its own. Each way first lets the fuse take edges that run within the
// tolerance of each other as one; where that was so and no way closed the result's
// boundary, the ways are tried again with the fuse finding only what the edges' own
// tolerances allow. Where an operand's faces may touch, a result with a loop that runs
// back on itself (faces that touch along a wall, whose edges only the split of every edge
// on its own takes onto each other) is set aside for the next way; it answers only where
// no later way closes the result's boundary. Needles of one face's own (spikes narrower
// than the tolerance) are the same whichever way splits, and are not looked for.
Result<Faces> planarBooleanOf(const Faces &facesA, const Faces &facesB, BooleanOperation operation, double tolerance,
                              std::optional<SplitMethod> method, std::unordered_set<const void *> &settledPieces)
{
    const std::vector<SplitMethod> ways =
        method ? std::vector{*method} : std::vector{SplitMethod::crossingsOrByOperand, SplitMethod::eachEdge};
    const bool touching = facesMayTouch(facesA, tolerance) || facesMayTouch(facesB, tolerance);
    bool tookAlong = false;
    std::optional<Result<Faces>> faces;
    std::optional<std::pair<Faces, std::unordered_set<const void *>>> needled; // the first result with needles
    for (const bool alongEachOther : {true, false}) {
        if (!alongEachOther && !tookAlong) {
            break;
        }
        for (const SplitMethod way : ways) {
            settledPieces.clear(); // a failed attempt's pieces are gone
            bool needles = false;
            faces = Internal::guarded("boolean", [&] {
                return planarBoolean(facesA, facesB, operation, tolerance, way, alongEachOther,
                                     touching && way != ways.back() ? &needles : nullptr, tookAlong, settledPieces);
            });
            if (*faces && !needles) {
                return std::move(*faces);
            }
            if (*faces && !needled) {
                needled.emplace(std::move(*faces).value(), std::move(settledPieces));
            }
        }
    }
    if (needled) { // the last way failed
        settledPieces = std::move(needled->second);
        return std::move(needled->first);
    }
    return std::move(*faces);
}

// The boolean with the boundaries split as `method` says (see planarBooleanOf). Plain
// operands go the exact way of their point rings first where `plain`.
Result<Brep> booleanOf(const Brep &a, const Brep &b, BooleanOperation operation,
                       std::optional<SplitMethod> method, bool plain)
{
    return Internal::guarded("boolean", [&]() -> Result<Brep> {
        if (plain && !method) {
            if (auto exact = plainBooleanOf(a, b, operation)) {
                return std::move(*exact);
            }
        }
        const double tolerance = std::max({a.tolerance(), b.tolerance(), Internal::modelTolerance});
        const Faces facesA = facingUp(Internal::facesOf(Access::shape(a)));
        const Faces facesB = facingUp(Internal::facesOf(Access::shape(b)));
        for (const Faces *faces : {&facesA, &facesB}) {
            for (const TopoDS_Face &f : *faces) {
                if (!liesInGround(f, tolerance)) {
                    return Error{"boolean: an operand has a face outside the plane z = 0"};
                }
            }
        }
        // Edges that need no settling in the result: the operands' edges that it takes
        // over unchanged, and their pieces split from the curves.
        std::unordered_set<const void *> settledEdges;
        Faces result;
        if (facesA.empty() || facesB.empty()) {
            result = withEmptyOperand(facesA, facesB, operation);
        } else {
            auto faces = planarBooleanOf(facesA, facesB, operation, tolerance, method, settledEdges);
            if (!faces) {
                return faces.error();
            }
            result = std::move(faces).value();
        }
        for (const Brep *operand : {&a, &b}) {
            for (TopExp_Explorer e(Access::shape(*operand), TopAbs_EDGE); e.More(); e.Next()) {
                settledEdges.insert(keyOf(e.Current()));
            }
        }
        return Access::brep(Internal::compoundOf(result), a.tolerance(), settledEdges);
    });
}

} // namespace

Result<Brep> boolean(const Brep &a, const Brep &b, BooleanOperation operation)
{
    return booleanOf(a, b, operation, std::nullopt, true);
}

Result<Brep> Internal::booleanOfCurves(const Brep &a, const Brep &b, BooleanOperation operation)
{
    return booleanOf(a, b, operation, std::nullopt, false);
}

Result<Brep> Internal::booleanSplittingEachEdge(const Brep &a, const Brep &b, BooleanOperation operation)
{
    return booleanOf(a, b, operation, SplitMethod::eachEdge, false);
}

Result<Brep> Internal::booleanSplittingByOperand(const Brep &a, const Brep &b, BooleanOperation operation)
{
    return booleanOf(a, b, operation, SplitMethod::byOperand, false);
}

Result<Brep> Internal::booleanSplittingAtCrossings(const Brep &a, const Brep &b, BooleanOperation operation)
{
    return booleanOf(a, b, operation, SplitMethod::crossings, false);
}

} // namespace brepkit
