/*
 * Decides whether an OpenCASCADE shape is valid, and finds the edge or vertex with the largest
 * tolerance. When no face has more wires than a limit, the library's own analyzer answers.
 * Otherwise the code makes one check result per sub-shape, runs the contextual checks over that
 * map in parallel, and then walks the shape to read the statuses. The results are shared between
 * threads, so status lists are moved and searched under each result's own mutex. Filling the map,
 * checking and reading must happen in that order, because each step relies on what the one before
 * has stored.
 */
#include "shapecheck.hpp"

#include <BRepCheck.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_Edge.hxx>
#include <BRepCheck_Face.hxx>
#include <BRepCheck_IndexedDataMapOfShapeResult.hxx>
#include <BRepCheck_ListIteratorOfListOfStatus.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepCheck_Solid.hxx>
#include <BRepCheck_Vertex.hxx>
#include <BRepCheck_Wire.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box2d.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <OSD_Parallel.hxx>
#include <Precision.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace brepkit::Internal {

namespace {

using Results = BRepCheck_IndexedDataMapOfShapeResult;

// The lock of a result's status lists, which other faces' checks of the same edge or
// wire write to at the same time.
struct ResultLock : BRepCheck_Result
{
    // Naming the protected member through the derived struct gives a pointer to member that works
    // on any BRepCheck_Result, so no cast is needed. A result that has no mutex yields a null
    // pointer, and a sentry built on null locks nothing.
    static Standard_HMutex *of(const BRepCheck_Result &result) { return (result.*(&ResultLock::myMutex)).get(); }

    // Files the statuses found in the context of one shape under another.
    static void move(BRepCheck_Result &result, const TopoDS_Shape &from, const TopoDS_Shape &to)
    {
        // Held for the whole move, so that no other thread sees the list gone from one key and not
        // yet under the other.
        Standard_Mutex::Sentry lock(of(result));
        BRepCheck_DataMapOfShapeListOfStatus &map = result.*(&ResultLock::myMap);
        if (!map.IsBound(from)) {
            return;
        }
        // The handle keeps the list alive once UnBind has dropped the map's entry.
        const Handle(BRepCheck_HListOfStatus) found = map.Find(from);
        map.UnBind(from);
        if (!map.IsBound(to)) {
            map.Bind(to, found);
            return;
        }
        // Appending one list to another empties the appended one, so a copy is given up and the
        // found list keeps its contents.
        BRepCheck_ListOfStatus copy = *found;
        map.ChangeFind(to)->Append(copy);
    }
};

// Counts visits, so a wire that occurs twice in the face counts twice.
std::size_t wireCount(const TopoDS_Shape &face)
{
    std::size_t n = 0;
    for (TopExp_Explorer ex(face, TopAbs_WIRE); ex.More(); ex.Next()) {
        ++n;
    }
    return n;
}

bool hasFaceWithManyWires(const TopoDS_Shape &shape, std::size_t wireLimit)
{
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        // The comparison is strict: with a limit of 10, a face of 10 wires does not count and a
        // face of 11 does. The search stops at the first such face.
        if (wireCount(ex.Current()) > wireLimit) {
            return true;
        }
    }
    return false;
}

// The result of every sub-shape, as the analyzer makes them (each runs its minimum
// checks when made).
void put(const TopoDS_Shape &shape, Results &results)
{
    // A sub-shape shared by several parents gets a single result, and its own sub-shapes are not
    // walked again.
    if (results.Contains(shape)) {
        return;
    }
    Handle(BRepCheck_Result) result;
    switch (shape.ShapeType()) {
    case TopAbs_VERTEX:
        result = new BRepCheck_Vertex(TopoDS::Vertex(shape));
        break;
    case TopAbs_EDGE: {
        Handle(BRepCheck_Edge) edge = new BRepCheck_Edge(TopoDS::Edge(shape));
        edge->GeometricControls(Standard_True);
        result = edge;
        break;
    }
    case TopAbs_WIRE: {
        Handle(BRepCheck_Wire) wire = new BRepCheck_Wire(TopoDS::Wire(shape));
        wire->GeometricControls(Standard_True);
        result = wire;
        break;
    }
    case TopAbs_FACE: {
        Handle(BRepCheck_Face) face = new BRepCheck_Face(TopoDS::Face(shape));
        face->GeometricControls(Standard_True);
        result = face;
        break;
    }
    case TopAbs_SHELL:
        result = new BRepCheck_Shell(TopoDS::Shell(shape));
        break;
    case TopAbs_SOLID:
        result = new BRepCheck_Solid(TopoDS::Solid(shape));
        break;
    // Compounds and the other kinds without a checker keep a null result. They are still added, so
    // that lookups by key succeed, and readers of such a result have to test for null.
    default:
        break;
    }
    if (!result.IsNull()) {
        // Gives the result its mutex. This has to happen before the parallel run, since faces that
        // share an edge write to the same result.
        result->SetParallel(Standard_True);
    }
    results.Add(shape, result);
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
        put(it.Value(), results);
    }
}

// The point of a wire that the classification tests against the other wires: the middle
// of its first edge that is long enough, on the face's surface; none if no edge is.
std::optional<gp_Pnt2d> wirePoint(const TopoDS_Wire &wire, const TopoDS_Face &face)
{
    for (TopExp_Explorer ex(wire, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge &edge = TopoDS::Edge(ex.Current());
        double first = 0, last = 0;
        // From here on, first and last are the range of the curve in the face's parameter plane,
        // not of the 3D curve.
        const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        double parameter = 0;
        const bool lowOpen = Precision::IsNegativeInfinite(first);
        const bool highOpen = Precision::IsPositiveInfinite(last);
        if (!lowOpen && !highOpen) {
            // A range of 0 to 10 gives parameter 5. If half the range is below the parametric
            // tolerance, the edge is too short to give a reliable point and the next one is tried.
            parameter = (first + last) * 0.5;
            if (std::abs(parameter - first) < Precision::PConfusion()) {
                continue;
            }
            double first3d = 0, last3d = 0;
            const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first3d, last3d);
            // An edge without a 3D curve, such as a degenerated one, has no length to measure and
            // is passed over.
            if (curve.IsNull()) {
                continue;
            }
            // The start taken at the pcurve's first parameter, as the analyzer takes it.
            if (curve->Value(first).Distance(curve->Value((first3d + last3d) / 2.)) < Precision::Confusion()) {
                continue;
            }
        } else if (lowOpen && highOpen) {
            // With an unbounded range there is no middle. A range open on both sides takes 0, one
            // that only ends at 5 takes 4, and one that only starts at 5 takes 6.
            parameter = 0;
        } else if (lowOpen) {
            parameter = last - 1.;
        } else {
            parameter = first + 1.;
        }
        return pcurve->Value(parameter);
    }
    return std::nullopt;
}

// A wire of two edges between the same two vertices that runs back on itself: the
// analyzer accepts such an outer wire in either orientation.
bool thinWire(const TopoDS_Wire &wire, const TopoDS_Face &face)
{
    std::vector<TopoDS_Edge> edges;
    for (TopExp_Explorer ex(wire, TopAbs_EDGE); ex.More(); ex.Next()) {
        edges.push_back(TopoDS::Edge(ex.Current()));
    }
    if (edges.size() != 2) {
        return false;
    }
    TopoDS_Vertex a0, a1, b0, b1;
    TopExp::Vertices(edges[0], a0, a1);
    TopExp::Vertices(edges[1], b0, b1);
    // Closed edges are ruled out here, because an edge that starts and ends at one vertex cannot
    // be half of a there-and-back pair.
    if (a0.IsNull() || a1.IsNull() || b0.IsNull() || b1.IsNull() || a0.IsSame(a1) || b0.IsSame(b1)) {
        return false;
    }
    // Both ends of the first edge must be found on the second, in either order, since the second
    // edge may be stored running the other way.
    const bool startShared = a0.IsSame(b0) || a0.IsSame(b1);
    const bool endShared = a1.IsSame(b0) || a1.IsSame(b1);
    if (!startShared || !endShared) {
        return false;
    }
    double f0 = 0, l0 = 0, f1 = 0, l1 = 0;
    const Handle(Geom2d_Curve) c0 = BRep_Tool::CurveOnSurface(edges[0], face, f0, l0);
    const Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(edges[1], face, f1, l1);
    if (c0.IsNull() || c1.IsNull()) {
        return false;
    }
    const auto direction = [](const Handle(Geom2d_Curve) &c, double f, double l) {
        // The direction is the chord across the middle two hundredths of the range: for 0 to 10 it
        // runs from the point at 4.9 to the point at 5.1. Taking it at the middle keeps clear of
        // the ends, where the curves meet.
        const double d = std::abs(l - f) / 100.;
        const double m = (l + f) * 0.5;
        return gp_Vec2d(c->Value(m - d), c->Value(m + d));
    };
    // The one case refused is a dot product of zero or more together with equal orientations,
    // where neither the curves nor the orientations turn the second edge back against the first.
    return !(direction(c0, f0, l0) * direction(c1, f1, l1) >= 0. && edges[0].Orientation() == edges[1].Orientation());
}

// The analyzer's classification and orientation of the wires of a face (BRepCheck_Face's
// ClassifyWires and OrientationOfWires), a wire's point tested only against the wires
// whose box, widened by its own size on every side, holds it.
BRepCheck_Status wireOrientation(const TopoDS_Face &stored, BRepCheck_Face &result)
{
    // Crossings come first because the rest judges a whole wire by one of its points, which means
    // something only if no wire runs partly inside and partly outside another.
    const BRepCheck_Status crossing = result.IntersectWires();
    if (crossing != BRepCheck_NoError) {
        return crossing;
    }
    // The explorer combines the face's orientation with that of its wires. Reading them from the
    // forward face keeps a reversed face from flipping every wire.
    const TopoDS_Face face = TopoDS::Face(stored.Oriented(TopAbs_FORWARD));
    std::vector<TopoDS_Wire> wires;
    for (TopExp_Explorer ex(face, TopAbs_WIRE); ex.More(); ex.Next()) {
        wires.push_back(TopoDS::Wire(ex.Current()));
    }
    const std::size_t n = wires.size();
    std::vector<Bnd_Box2d> boxes(n);
    std::vector<std::optional<gp_Pnt2d>> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        BRepTools::AddUVBounds(face, wires[i], boxes[i]);
        points[i] = wirePoint(wires[i], face);
    }
    // The wires' points by their first coordinate.
    std::vector<std::pair<double, std::size_t>> byU;
    for (std::size_t j = 0; j < n; ++j) {
        // A wire without a usable point is left out here and so is never counted as lying inside
        // another.
        if (points[j]) {
            byU.emplace_back(points[j]->X(), j);
        }
    }
    // Sorting lets the loop below find the candidates for each box by binary search instead of
    // trying every pair of wires.
    std::sort(byU.begin(), byU.end());
    BRep_Builder builder;
    std::vector<bool> hole(n);            // the wire alone bounds the outside of a hole
    std::vector<std::size_t> holds(n, 0); // how many other wires lie inside each wire
    for (std::size_t i = 0; i < n; ++i) {
        // One classifier at a time: all of them at once would hold every wire's polygon.
        TopoDS_Face alone = TopoDS::Face(stored.EmptyCopied());
        // Set before the wire is added, to match the forward face the wires were read from, since
        // the builder stores a wire relative to its face's orientation.
        alone.Orientation(TopAbs_FORWARD);
        builder.Add(alone, wires[i]);
        const BRepTopAdaptor_FClass2d classifier(alone, Precision::PConfusion());
        // A point at infinity is outside the region of a wire that bounds a finite area. If it is
        // not outside, the wire's material side reaches to infinity, so the wire is the rim of a
        // hole.
        hole[i] = classifier.PerformInfinitePoint() != TopAbs_OUT;
        if (boxes[i].IsVoid()) {
            continue;
        }
        double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        boxes[i].Get(u0, v0, u1, v1);
        // A box of 0 to 4 by 0 to 2 gets a margin of just over 4, so points from about -4 to 8 in
        // u and -4 to 6 in v are tested. The small constant keeps the margin above zero for a box
        // of no size.
        const double margin = std::max(u1 - u0, v1 - v0) + 1e-6;
        u0 -= margin, v0 -= margin, u1 += margin, v1 += margin;
        // Pairing u0 with index 0 makes the search start at the first point whose u is at least
        // u0, including those exactly equal to it.
        auto it = std::lower_bound(byU.begin(), byU.end(), std::make_pair(u0, std::size_t(0)));
        for (; it != byU.end() && it->first <= u1; ++it) {
            const std::size_t j = it->second;
            const gp_Pnt2d &p = *points[j];
            // Neither the wire itself nor a second occurrence of the same wire counts as lying
            // inside it.
            if (j == i || p.Y() < v0 || p.Y() > v1 || wires[j].IsSame(wires[i])) {
                continue;
            }
            const TopAbs_State state = classifier.Perform(p, Standard_False);
            // For a hole the classifier's region is everything beyond the rim, so a point within
            // the rim reads as OUT. For an ordinary wire it reads as IN. A point on the boundary
            // counts for neither.
            if (hole[i] ? state == TopAbs_OUT : state == TopAbs_IN) {
                ++holds[i];
            }
        }
    }
    // One wire at most may hold others, and then all others.
    std::optional<std::size_t> outer;
    for (std::size_t i = 0; i < n; ++i) {
        if (holds[i] > 0) {
            if (outer) {
                return BRepCheck_InvalidImbricationOfWires;
            }
            outer = i;
        }
    }
    // With 5 wires the outer one must hold exactly 4. A count of 3 means that some wire lies
    // outside it or could not be placed.
    if (outer && holds[*outer] != n - 1) {
        return BRepCheck_InvalidImbricationOfWires;
    }
    const bool infinite = stored.Infinite();
    // A lone wire has no others to hold, so its count cannot mark it as outer. It is taken as
    // outer unless the face is infinite.
    if (n == 1) {
        outer = infinite ? std::nullopt : std::optional<std::size_t>(0);
    }
    // A finite face needs an outer wire, unless it has no wires at all. An infinite face may go on
    // without one, and then each of its wires must be a hole.
    if (!outer && !infinite) {
        return n > 0 ? BRepCheck_InvalidImbricationOfWires : BRepCheck_NoError;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (outer && k == *outer) {
            if (hole[k]) {
                return thinWire(wires[k], face) ? BRepCheck_NoError : BRepCheck_BadOrientationOfSubshape;
            }
        } else if (!hole[k]) {
            return BRepCheck_BadOrientationOfSubshape;
        }
    }
    return BRepCheck_NoError;
}

// The analyzer's checks of one shape in the context of its sub-shapes.
class ShapeChecks
{
public:
    // Keeps a reference to the map, not a copy, so the map must outlive this object and must not
    // grow while checks run.
    ShapeChecks(const Results &results, std::size_t wireLimit)
        : results(results)
        , wireLimit(wireLimit)
    {
    }

    void operator()(int index) const
    {
        // The parallel loop counts from 0 while the map's indices start at 1.
        const TopoDS_Shape &shape = results.FindKey(index + 1);
        const Handle(BRepCheck_Result) &result = results.FindFromIndex(index + 1);
        switch (shape.ShapeType()) {
        case TopAbs_EDGE:
            edge(shape, result);
            break;
        case TopAbs_FACE:
            face(shape, result);
            break;
        case TopAbs_SOLID:
            // Shells are checked in the context of their solid, and a failure in one is filed
            // under both shapes while the loop goes on to the next shell.
            for (TopExp_Explorer ex(shape, TopAbs_SHELL); ex.More(); ex.Next()) {
                const Handle(BRepCheck_Result) shell = results.FindFromKey(ex.Current());
                try {
                    OCC_CATCH_SIGNALS
                    shell->InContext(shape);
                } catch (const Standard_Failure &) {
                    failed(result, shape);
                    if (!shell.IsNull()) {
                        shell->SetFailStatus(ex.Current());
                        shell->SetFailStatus(shape);
                    }
                }
            }
            break;
        // The remaining kinds start no contextual checks. Vertices and wires are reached from the
        // edges and faces that hold them.
        default:
            break;
        }
    }

private:
    static void failed(const Handle(BRepCheck_Result) &result, const TopoDS_Shape &shape)
    {
        if (!result.IsNull()) {
            result->SetFailStatus(shape);
        }
    }

    // Checks every sub-shape of the kind in the shape's context; a failure is filed under
    // the owner, the shape whose result this is (the shape itself unless told).
    template <typename Each>
    void inContext(const TopoDS_Shape &shape, TopAbs_ShapeEnum kind, const Handle(BRepCheck_Result) &result,
                   Each &&each, const TopoDS_Shape &owner = TopoDS_Shape()) const
    {
        // The two differ when a face is checked in parts: the checks run against the part, but
        // failures must be found later under the real face.
        const TopoDS_Shape &context = owner.IsNull() ? shape : owner;
        // The explorer meets a vertex once for each edge that uses it, so vertices and edges are
        // checked on the first visit only. Wires skip this test.
        TopTools_MapOfShape seen;
        for (TopExp_Explorer ex(shape, kind); ex.More(); ex.Next()) {
            const Handle(BRepCheck_Result) &sub = results.FindFromKey(ex.Current());
            // The try block sits inside the loop so that a failure in one sub-shape does not keep
            // the others from being checked.
            try {
                OCC_CATCH_SIGNALS
                if (kind == TopAbs_WIRE || seen.Add(ex.Current())) {
                    sub->InContext(shape);
                    each(sub);
                }
            } catch (const Standard_Failure &) {
                failed(result, context);
                if (!sub.IsNull()) {
                    // Statuses recorded before the exception are still under the part, because the
                    // callback that moves them was not reached.
                    if (&context != &shape) {
                        ResultLock::move(*sub, shape, context);
                    }
                    sub->SetFailStatus(ex.Current());
                    sub->SetFailStatus(context);
                }
            }
        }
    }

    void edge(const TopoDS_Shape &shape, const Handle(BRepCheck_Result) &result) const
    {
        try {
            const Handle(BRepCheck_Edge) checks = Handle(BRepCheck_Edge)::DownCast(result);
            const BRepCheck_Status status = checks->CheckPolygonOnTriangulation(TopoDS::Edge(shape));
            if (status != BRepCheck_NoError) {
                // Filed on the edge itself, not on a face, so it shows up when the edge's own
                // status is read.
                checks->SetStatus(status);
            }
        } catch (const Standard_Failure &) {
            failed(result, shape);
        }
        inContext(shape, TopAbs_VERTEX, result, [](const Handle(BRepCheck_Result) &) {});
    }

    // Whether some status of the sub-shape on the shape is one of the listed.
    static bool statusOn(const Handle(BRepCheck_Result) &sub, const TopoDS_Shape &shape, bool anyError)
    {
        // Held through the iteration, because another thread checking a different face may add to
        // this result meanwhile.
        Standard_Mutex::Sentry lock(ResultLock::of(*sub));
        if (!sub->IsStatusOnShape(shape)) {
            return false;
        }
        for (BRepCheck_ListIteratorOfListOfStatus it(sub->StatusOnShape(shape)); it.More(); it.Next()) {
            const BRepCheck_Status s = it.Value();
            // With anyError set, every status but NoError counts. Otherwise only the four that
            // concern the edge's curve on the surface or its range do.
            if (anyError ? s != BRepCheck_NoError
                         : s == BRepCheck_NoCurveOnSurface || s == BRepCheck_InvalidCurveOnSurface ||
                               s == BRepCheck_InvalidRange || s == BRepCheck_InvalidCurveOnClosedSurface) {
                return true;
            }
        }
        return false;
    }

    // The faces that hold the wires of the face, each the wires that share vertices with
    // one another: the kit's checks of a vertex, an edge or a wire in a face's context go
    // over all of the face's edges, W squared on a face of W holes, while each sees only
    // the edges that meet the shape it checks.
    static std::vector<TopoDS_Face> wireGroups(const TopoDS_Shape &shape)
    {
        std::vector<TopoDS_Wire> wires;
        for (TopExp_Explorer ex(shape, TopAbs_WIRE); ex.More(); ex.Next()) {
            wires.push_back(TopoDS::Wire(ex.Current()));
        }
        // A union-find forest: each entry points towards its group's root, and a wire that points
        // to itself is a root. At the start every wire is its own group.
        std::vector<int> group(wires.size());
        std::iota(group.begin(), group.end(), 0);
        const auto root = [&](int i) {
            while (group[i] != i) {
                // Each step also points the entry at its grandparent, which shortens the path for
                // later searches.
                i = group[i] = group[group[i]];
            }
            return i;
        };
        TopTools_DataMapOfShapeInteger wireOfVertex;
        for (int i = 0; i < static_cast<int>(wires.size()); ++i) {
            for (TopExp_Explorer ex(wires[i], TopAbs_VERTEX); ex.More(); ex.Next()) {
                // The map remembers the first wire seen at each vertex, and later wires at that
                // vertex join its group. If wires 0 and 1 share a vertex, group[1] becomes 0; if
                // wire 2 then touches wire 1, it ends up under 0 as well.
                if (const int *j = wireOfVertex.Seek(ex.Current())) {
                    group[root(i)] = root(*j);
                } else {
                    wireOfVertex.Bind(ex.Current(), i);
                }
            }
        }
        std::vector<TopoDS_Face> faces;
        // Indexed by a group's root; -1 means that no face has been made for the group yet.
        std::vector<int> faceOfGroup(wires.size(), -1);
        BRep_Builder builder;
        for (int i = 0; i < static_cast<int>(wires.size()); ++i) {
            int &at = faceOfGroup[root(i)];
            if (at < 0) {
                at = static_cast<int>(faces.size());
                // The copy has the face's surface but none of its wires. It is a different shape
                // from the original, which is why statuses found on it have to be moved.
                faces.push_back(TopoDS::Face(shape.EmptyCopied()));
            }
            builder.Add(faces[at], wires[i]);
        }
        return faces;
    }

    void face(const TopoDS_Shape &shape, const Handle(BRepCheck_Result) &result) const
    {
        if (wireCount(shape) > wireLimit) {
            // Each part checks its sub-shapes in its own context, filed under the face's.
            for (const TopoDS_Face &part : wireGroups(shape)) {
                for (const TopAbs_ShapeEnum kind : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_WIRE}) {
                    inContext(part, kind, result, [&](const Handle(BRepCheck_Result) &sub) {
                        // Done after each sub-shape's check, so that the searches below and the
                        // final walk find the statuses under the real face.
                        ResultLock::move(*sub, part, shape);
                    }, shape);
                }
            }
        } else {
            for (const TopAbs_ShapeEnum kind : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_WIRE}) {
                inContext(shape, kind, result, [](const Handle(BRepCheck_Result) &) {});
            }
        }
        // Relies on the contextual checks above being finished and filed under this face. An edge
        // with a bad curve or range here makes any classification of the wires pointless.
        bool curvesOnFace = true;
        for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More() && curvesOnFace; ex.Next()) {
            curvesOnFace = !statusOn(results.FindFromKey(ex.Current()), shape, false);
        }
        // Starts from the edges' outcome, so the wires are not searched once an edge has failed.
        bool wiresSound = curvesOnFace;
        for (TopExp_Explorer ex(shape, TopAbs_WIRE); ex.More() && wiresSound; ex.Next()) {
            wiresSound = !statusOn(results.FindFromKey(ex.Current()), shape, true);
        }
        try {
            OCC_CATCH_SIGNALS
            const Handle(BRepCheck_Face) checks = Handle(BRepCheck_Face)::DownCast(result);
            if (!wiresSound) {
                // The orientation test is not run on wires already known to be faulty; the face is
                // marked unorientable instead.
                checks->SetUnorientable();
            } else if (wireCount(shape) <= wireLimit) {
                checks->OrientationOfWires(Standard_True);
            } else if (const BRepCheck_Status status = wireOrientation(TopoDS::Face(shape), *checks);
                       status != BRepCheck_NoError) {
                checks->SetStatus(status);
            }
        } catch (const Standard_Failure &) {
            failed(result, shape);
            // The exception does not tell which wire caused it, so every wire of the face is
            // marked as failed, both on its own and in the face's context.
            for (TopExp_Explorer ex(shape, TopAbs_WIRE); ex.More(); ex.Next()) {
                const Handle(BRepCheck_Result) &wire = results.FindFromKey(ex.Current());
                if (!wire.IsNull()) {
                    wire->SetFailStatus(ex.Current());
                    wire->SetFailStatus(shape);
                    result->SetFailStatus(ex.Current());
                }
            }
        }
    }

    const Results &results;
    std::size_t wireLimit;
};

// Whether every sub-shape of the kind has no error in the shape's context.
bool validSub(const Results &results, const TopoDS_Shape &shape, TopAbs_ShapeEnum kind)
{
    for (TopExp_Explorer ex(shape, kind); ex.More(); ex.Next()) {
        const Handle(BRepCheck_Result) &sub = results.FindFromKey(ex.Current());
        // The iterator's position is kept in the result itself, so this suits the single-threaded
        // walk after the parallel checks and not the checks themselves. It stops at the entry for
        // this shape.
        for (sub->InitContextIterator(); sub->MoreShapeInContext(); sub->NextShapeInContext()) {
            if (sub->ContextualShape().IsSame(shape)) {
                break;
            }
        }
        if (!sub->MoreShapeInContext()) {
            break;
        }
        // Called without an argument, StatusOnShape reads the list at the position where the loop
        // above stopped.
        for (BRepCheck_ListIteratorOfListOfStatus it(sub->StatusOnShape()); it.More(); it.Next()) {
            if (it.Value() != BRepCheck_NoError) {
                return false;
            }
        }
    }
    return true;
}

bool valid(const Results &results, const TopoDS_Shape &shape)
{
    const Handle(BRepCheck_Result) &result = results.FindFromKey(shape);
    // Compounds have a null result and are judged by their sub-shapes alone.
    if (!result.IsNull() && result->Status().First() != BRepCheck_NoError) {
        return false;
    }
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
        if (!valid(results, it.Value())) {
            return false;
        }
    }
    // A sub-shape can be valid by itself and still not fit its parent, for example an edge whose
    // curve strays from the face, so the statuses in context are read as well.
    switch (shape.ShapeType()) {
    case TopAbs_EDGE:
        return validSub(results, shape, TopAbs_VERTEX);
    case TopAbs_FACE:
        return validSub(results, shape, TopAbs_WIRE) && validSub(results, shape, TopAbs_EDGE) &&
               validSub(results, shape, TopAbs_VERTEX);
    case TopAbs_SOLID:
        return validSub(results, shape, TopAbs_SHELL);
    default:
        return true;
    }
}

} // namespace

bool validShape(const TopoDS_Shape &shape, std::size_t wireLimit)
{
    if (!hasFaceWithManyWires(shape, wireLimit)) {
        return BRepCheck_Analyzer(shape, Standard_True, Standard_True).IsValid();
    }
    Results results;
    put(shape, results);
    const ShapeChecks checks(results, wireLimit);
    // Returns only when every index has been handled, so the walk that follows reads finished
    // results.
    OSD_Parallel::For(0, results.Extent(), checks);
    return valid(results, shape);
}

// Edges go first and only a strictly larger tolerance replaces the current one, so at equal width
// the first edge found is kept over a vertex. With an edge at 0.01, a vertex at 0.01 changes
// nothing and one at 0.02 takes its place. A shape without edges or vertices returns the default
// gap.
ShapeGap widestGap(const TopoDS_Shape &shape)
{
    ShapeGap gap;
    for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
        if (const double width = BRep_Tool::Tolerance(TopoDS::Edge(ex.Current())); width > gap.width) {
            gap = {width, ex.Current()};
        }
    }
    for (TopExp_Explorer ex(shape, TopAbs_VERTEX); ex.More(); ex.Next()) {
        // A vertex is at least as tolerant as its edges: it counts where it is wider.
        if (const double width = BRep_Tool::Tolerance(TopoDS::Vertex(ex.Current())); width > gap.width) {
            gap = {width, ex.Current()};
        }
    }
    return gap;
}

} // namespace brepkit::Internal
