// Planar faces from loose curves (the loop finder and the face builder) and the rectangle
// and disc primitives.

#include "brepkitinternal.hpp"
#include "plainrings.hpp"

#include <vnstd/vnmeasure.hpp>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Builder.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomProjLib.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <sstream>
#include <tuple>
#include <unordered_map>

namespace brepkit {

using Internal::Access;
using Internal::fromOcct;
using Internal::toOcct;

namespace {

struct Box2
{
    double x0 = Box3::huge;
    double y0 = Box3::huge;
    double x1 = -Box3::huge;
    double y1 = -Box3::huge;

    void add(double x, double y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void widen(double d)
    {
        x0 -= d;
        y0 -= d;
        x1 += d;
        y1 += d;
    }
    [[nodiscard]] bool contains(const Box2 &b) const { return x0 <= b.x0 && y0 <= b.y0 && x1 >= b.x1 && y1 >= b.y1; }
};

struct XY
{
    double x;
    double y;
};

std::string pointText(double x, double y)
{
    std::ostringstream s;
    s.precision(10);
    s << "(" << x << ", " << y << ")";
    return s.str();
}

// One closed loop found among the curves.
struct FoundLoop
{
    TopoDS_Wire wire;        // its edges in traversal order, as traversed
    // For a loop of lines: its vertices' points in traversal order (the plain form).
    std::optional<std::vector<Internal::PlainPoint>> corners;
    double cornerTolerance = 0; // the largest tolerance of those vertices
    std::vector<XY> outline; // chord polygon in traversal order, closing point left out
    double signedArea = 0;   // of the outline, positive counter-clockwise
    Box2 box;                // of the outline, widened by its chord error and the tolerance
    XY probe{0, 0};          // a point of the loop itself, away from its vertices
    int parent = -1;         // the smallest loop around it
    int depth = 0;           // how many loops are around it
    // Whether the area is more than the tolerance times the extent: a loop without is a
    // feature narrower than the tolerance (a needle whose base fell into one vertex).
    bool enclosesArea = false;
};

} // namespace

struct PlanarLoops::Impl
{
    std::vector<FoundLoop> loops;
    Point3 planePoint;
    Vector3 planeNormal{0, 0, 1};
};

PlanarLoops::PlanarLoops()
    : impl(std::make_unique<Impl>())
{
}
PlanarLoops::~PlanarLoops() = default;
PlanarLoops::PlanarLoops(PlanarLoops &&) noexcept = default;
PlanarLoops &PlanarLoops::operator=(PlanarLoops &&) noexcept = default;

std::size_t PlanarLoops::loopCount() const
{
    return impl->loops.size();
}

Point3 PlanarLoops::planePoint() const
{
    return impl->planePoint;
}

Vector3 PlanarLoops::planeNormal() const
{
    return impl->planeNormal;
}

PlanarLoops Internal::Access::planarLoops()
{
    return PlanarLoops();
}

namespace {

// One input curve on its way into a loop.
struct Piece
{
    Handle(Geom_Curve) curve;
    double first = 0;
    double last = 0;
    std::vector<gp_Pnt> samples; // of the curve as given, both ends included, for the plane
    int startVertex = -1;
    int endVertex = -1;
    TopoDS_Edge edge;
};

struct Cluster
{
    gp_XYZ sum;
    gp_Pnt representative; // the first end that founded it
    std::vector<int> ends; // 2 i for the start of piece i, 2 i + 1 for its end
};

gp_Pnt endPoint(const Piece &p, bool atEnd)
{
    return p.curve->Value(atEnd ? p.last : p.first);
}

// The unit tangent of the piece in the direction it is run over, at its start (leaving)
// or its end (arriving).
gp_Vec runTangent(const Piece &p, bool forward, bool arriving)
{
    const bool atLast = forward == arriving;
    gp_Pnt point;
    gp_Vec d;
    p.curve->D1(atLast ? p.last : p.first, point, d);
    if (!forward) {
        d.Reverse();
    }
    d.SetZ(0);
    return d.Magnitude() > 0 ? d.Normalized() : d;
}

// Joins curve ends that lie within the tolerance; a grid of cells of that size finds
// the candidates.
class VertexClusters
{
public:
    explicit VertexClusters(double tolerance) : tolerance(tolerance) {}

    int add(const gp_Pnt &p, int end)
    {
        const auto [ix, iy] = cellOf(p);
        int best = -1;
        double bestDistance = tolerance * tolerance;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = cells.find(key(ix + dx, iy + dy));
                if (found == cells.end()) {
                    continue;
                }
                for (const int c : found->second) {
                    const double d = clusters[static_cast<std::size_t>(c)].representative.SquareDistance(p);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = c;
                    }
                }
            }
        }
        if (best < 0) {
            best = static_cast<int>(clusters.size());
            clusters.push_back({gp_XYZ(0, 0, 0), p, {}});
            cells[key(ix, iy)].push_back(best);
        }
        Cluster &c = clusters[static_cast<std::size_t>(best)];
        c.sum += p.XYZ();
        c.ends.push_back(end);
        return best;
    }

    std::vector<Cluster> clusters;

private:
    // Cells of coordinates far out of the integer range (a drawing at 10^12 with a
    // tolerance of 10^-7) are clamped to the range's edge: their vertices share a cell,
    // and the distance test still tells them apart.
    std::int64_t cellOf(double coordinate) const
    {
        constexpr double edge = 4.0e18;
        const double cell = std::floor(coordinate / tolerance);
        if (!(std::abs(cell) < edge)) {
            return std::isnan(cell) ? 0 : static_cast<std::int64_t>(std::copysign(edge, cell));
        }
        return static_cast<std::int64_t>(cell);
    }
    std::pair<std::int64_t, std::int64_t> cellOf(const gp_Pnt &p) const { return {cellOf(p.X()), cellOf(p.Y())}; }
    // Wrapping arithmetic: cells far from the origin overflow the product.
    static std::uint64_t key(std::int64_t ix, std::int64_t iy)
    {
        return static_cast<std::uint64_t>(ix) * 73856093U ^ static_cast<std::uint64_t>(iy) * 19349663U;
    }

    double tolerance;
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
};

// The next piece at a vertex where more than two ends meet: the input neighbour of the
// last piece if it is there (the curves of one contour usually come in order), else the
// one that turns least.
int chooseNext(const std::vector<int> &candidates, const std::vector<Piece> &pieces, int last, bool lastForward,
               int vertex)
{
    for (const int step : {1, -1}) {
        if (std::find(candidates.begin(), candidates.end(), last + step) != candidates.end()) {
            return last + step;
        }
    }
    const gp_Vec in = runTangent(pieces[static_cast<std::size_t>(last)], lastForward, true);
    int best = candidates.front();
    double bestTurn = 10;
    for (const int c : candidates) {
        const Piece &p = pieces[static_cast<std::size_t>(c)];
        const gp_Vec out = runTangent(p, p.startVertex == vertex, false);
        const double turn = std::abs(std::atan2(in.Crossed(out).Z(), in.Dot(out)));
        if (turn < bestTurn) {
            bestTurn = turn;
            best = c;
        }
    }
    return best;
}

// Newell's normal of a closed point sequence.
gp_Vec newellNormal(const std::vector<gp_Pnt> &points)
{
    gp_Vec n(0, 0, 0);
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const gp_Pnt &a = points[i];
        const gp_Pnt &b = points[(i + 1) % count];
        n.SetX(n.X() + (a.Y() - b.Y()) * (a.Z() + b.Z()));
        n.SetY(n.Y() + (a.Z() - b.Z()) * (a.X() + b.X()));
        n.SetZ(n.Z() + (a.X() - b.X()) * (a.Y() + b.Y()));
    }
    return n;
}

// Chord polygon of a flat piece in the direction it is run over, its last point left out.
void appendOutline(std::vector<XY> &outline, const Piece &p, bool forward)
{
    std::vector<XY> points;
    if (!Handle(Geom_Line)::DownCast(Internal::basisOf(p.curve)).IsNull()) {
        const gp_Pnt a = p.curve->Value(p.first);
        const gp_Pnt b = p.curve->Value(p.last);
        points = {{a.X(), a.Y()}, {b.X(), b.Y()}};
    } else {
        const gp_Pnt a = p.curve->Value(p.first);
        const gp_Pnt b = p.curve->Value(p.last);
        const gp_Pnt m = p.curve->Value((p.first + p.last) / 2);
        const double size = std::max(a.Distance(m) + m.Distance(b), 1e-9);
        GeomAdaptor_Curve adaptor(p.curve, p.first, p.last);
        GCPnts_QuasiUniformDeflection sampler(adaptor, 1e-4 * size, p.first, p.last);
        if (!sampler.IsDone() || sampler.NbPoints() < 2) {
            throw Standard_Failure("a curve could not be sampled");
        }
        for (int i = 1; i <= sampler.NbPoints(); ++i) {
            const gp_Pnt q = sampler.Value(i);
            points.push_back({q.X(), q.Y()});
        }
    }
    if (!forward) {
        std::reverse(points.begin(), points.end());
    }
    outline.insert(outline.end(), points.begin(), points.end() - 1);
}

// The curve projected along z into the plane z = 0: lines and circles parallel to it
// stay lines and circles, anything else goes through Open CASCADE's projection.
Handle(Geom_Curve) flattened(const Handle(Geom_Curve) &curve, const Handle(Geom_Plane) &ground)
{
    const double first = curve->FirstParameter();
    const double last = curve->LastParameter();
    const Handle(Geom_Curve) basis = Internal::basisOf(curve);
    const auto down = [](gp_Pnt p) {
        p.SetZ(0);
        return p;
    };
    if (!Handle(Geom_Line)::DownCast(basis).IsNull()) {
        const gp_Pnt a = down(curve->Value(first));
        const gp_Pnt b = down(curve->Value(last));
        if (a.Distance(b) <= gp::Resolution()) {
            return {};
        }
        return new Geom_TrimmedCurve(new Geom_Line(a, gp_Dir(gp_Vec(a, b))), 0, a.Distance(b));
    }
    if (const auto circle = Handle(Geom_Circle)::DownCast(basis)) {
        if (circle->Axis().Direction().IsParallel(gp::DZ(), 1e-12)) {
            gp_Ax2 position = circle->Position();
            position.SetLocation(down(position.Location()));
            return new Geom_TrimmedCurve(new Geom_Circle(position, circle->Radius()), first, last);
        }
    }
    return GeomProjLib::ProjectOnPlane(curve, ground, gp::DZ(), Standard_True);
}

// The bounded curves, each a piece with its own parameter range.
Result<std::vector<Piece>> piecesOf(const std::vector<Curve> &curves)
{
    std::vector<Piece> pieces;
    pieces.reserve(curves.size());
    for (const Curve &c : curves) {
        if (c.isNull()) {
            continue;
        }
        Piece p;
        p.curve = Access::curve(c);
        p.first = p.curve->FirstParameter();
        p.last = p.curve->LastParameter();
        if (!std::isfinite(p.first) || !std::isfinite(p.last) || !(p.first < p.last)) {
            return Error{"loop finding: a curve is not bounded"};
        }
        pieces.push_back(std::move(p));
    }
    if (pieces.empty()) {
        return Error{"loop finding: no curves"};
    }
    return pieces;
}

// Samples of the curves as given, for the plane; then the curves flattened into z = 0.
Status flattenPieces(std::vector<Piece> &pieces)
{
    const Handle(Geom_Plane) ground = new Geom_Plane(gp::XOY());
    for (Piece &p : pieces) {
        constexpr int sampleCount = 8;
        bool flat = true;
        for (int k = 0; k <= sampleCount; ++k) {
            p.samples.push_back(p.curve->Value(p.first + (p.last - p.first) * k / sampleCount));
            flat = flat && p.samples.back().Z() == 0;
        }
        if (!flat) {
            Handle(Geom_Curve) projected = flattened(p.curve, ground);
            if (projected.IsNull()) {
                return Error{"loop finding: a curve could not be flattened into z = 0"};
            }
            p.curve = projected;
            p.first = projected->FirstParameter();
            p.last = projected->LastParameter();
        }
    }
    return {};
}

// The pieces' ends joined into vertices; every vertex must hold an even number of ends.
Status joinEnds(std::vector<Piece> &pieces, VertexClusters &clusters)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int end = static_cast<int>(2 * i);
        pieces[i].startVertex = clusters.add(endPoint(pieces[i], false), end);
        pieces[i].endVertex = clusters.add(endPoint(pieces[i], true), end + 1);
    }
    for (const Cluster &c : clusters.clusters) {
        if (c.ends.size() % 2 != 0) {
            const gp_Pnt &p = c.representative;
            return Error{c.ends.size() == 1 ? "loop finding: the curves do not close: the curve end at " +
                                                  pointText(p.X(), p.Y()) + " meets no other curve end"
                                            : "loop finding: an odd number of curve ends meets at " +
                                                  pointText(p.X(), p.Y())};
        }
    }
    return {};
}

// A vertex's point and its tolerance.
using VertexPoint = std::pair<gp_Pnt, double>;

// One vertex per cluster, at the mean of its ends and tolerant enough to hold them all.
std::vector<VertexPoint> vertexPointsOf(const std::vector<Piece> &pieces, const std::vector<Cluster> &clusters)
{
    std::vector<VertexPoint> vertexPoints(clusters.size());
    for (std::size_t v = 0; v < clusters.size(); ++v) {
        const Cluster &c = clusters[v];
        const gp_Pnt mean(c.sum / static_cast<double>(c.ends.size()));
        double reach = 0;
        for (const int end : c.ends) {
            reach = std::max(reach, mean.Distance(endPoint(pieces[static_cast<std::size_t>(end / 2)], end % 2 == 1)));
        }
        vertexPoints[v] = {mean, std::max(Internal::modelTolerance, 1.001 * reach)};
    }
    return vertexPoints;
}

// The vertices, and an edge of every piece between its vertices.
void makeEdges(std::vector<Piece> &pieces, const std::vector<VertexPoint> &vertexPoints, BRep_Builder &builder)
{
    std::vector<TopoDS_Vertex> vertices(vertexPoints.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        builder.MakeVertex(vertices[v], vertexPoints[v].first, vertexPoints[v].second);
    }
    for (Piece &p : pieces) {
        builder.MakeEdge(p.edge, p.curve, Internal::modelTolerance);
        builder.Add(p.edge, vertices[static_cast<std::size_t>(p.startVertex)].Oriented(TopAbs_FORWARD));
        builder.Add(p.edge, vertices[static_cast<std::size_t>(p.endVertex)].Oriented(TopAbs_REVERSED));
        builder.Range(p.edge, p.first, p.last);
    }
}

// A closed walk: the pieces in the order they are run over, each with whether it is run
// from its start to its end.
using Walk = std::vector<std::pair<int, bool>>;

// Walk the loops: from an unused piece on, always to an unused piece at the current
// vertex, until the walk is back at its first vertex. A line whose ends fall into one
// vertex (shorter than the tolerance) is merged into that vertex and walked by none.
Result<std::vector<Walk>> walkLoops(const std::vector<Piece> &pieces, const std::vector<Cluster> &clusters)
{
    std::vector<bool> used(pieces.size(), false);
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        used[s] = pieces[s].startVertex == pieces[s].endVertex &&
                  !Handle(Geom_Line)::DownCast(Internal::basisOf(pieces[s].curve)).IsNull();
    }
    std::vector<Walk> walks;
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        if (used[s]) {
            continue;
        }
        used[s] = true;
        Walk walk{{static_cast<int>(s), true}};
        const int startVertex = pieces[s].startVertex;
        int vertex = pieces[s].endVertex;
        while (vertex != startVertex) {
            std::vector<int> candidates;
            for (const int end : clusters[static_cast<std::size_t>(vertex)].ends) {
                if (!used[static_cast<std::size_t>(end / 2)]) {
                    candidates.push_back(end / 2);
                }
            }
            if (candidates.empty()) {
                const gp_Pnt &p = clusters[static_cast<std::size_t>(vertex)].representative;
                return Error{"loop finding: the curves do not close at " + pointText(p.X(), p.Y())};
            }
            const int next = candidates.size() == 1
                                 ? candidates.front()
                                 : chooseNext(candidates, pieces, walk.back().first, walk.back().second, vertex);
            used[static_cast<std::size_t>(next)] = true;
            const Piece &p = pieces[static_cast<std::size_t>(next)];
            const bool forward = p.startVertex == vertex;
            walk.emplace_back(next, forward);
            vertex = forward ? p.endVertex : p.startVertex;
        }
        walks.push_back(std::move(walk));
    }
    return walks;
}

// The loop of a walk: its wire (where the pieces have edges), its outline with area and
// box, and its probe.
FoundLoop loopOf(const Walk &walk, const std::vector<Piece> &pieces, const std::vector<VertexPoint> &vertexPoints,
                         double tolerance, BRep_Builder &builder, bool withWire)
{
    FoundLoop loop;
    if (withWire) {
        builder.MakeWire(loop.wire);
    }
    loop.corners.emplace();
    for (const auto &[index, forward] : walk) {
        const Piece &p = pieces[static_cast<std::size_t>(index)];
        if (withWire) {
            builder.Add(loop.wire, forward ? p.edge : TopoDS::Edge(p.edge.Reversed()));
        }
        appendOutline(loop.outline, p, forward);
        if (loop.corners) {
            const auto &[point, vertexTolerance] = vertexPoints[static_cast<std::size_t>(forward ? p.startVertex : p.endVertex)];
            const Internal::PlainPoint corner{point.X(), point.Y()};
            if (Handle(Geom_Line)::DownCast(Internal::basisOf(p.curve)).IsNull() || point.Z() != 0 ||
                (!loop.corners->empty() && loop.corners->back() == corner)) {
                loop.corners.reset();
                continue;
            }
            loop.corners->push_back(corner);
            loop.cornerTolerance = std::max(loop.cornerTolerance, vertexTolerance);
        }
    }
    if (loop.corners && (loop.corners->size() < 3 || loop.corners->back() == loop.corners->front())) {
        loop.corners.reset();
    }
    if (withWire) {
        loop.wire.Closed(Standard_True);
    }
    double twiceArea = 0;
    const std::size_t n = loop.outline.size();
    // About the outline's first point, so that a small loop far from the origin keeps its
    // area and its sign.
    const vnmeasure::Origin2 origin = n > 0 ? vnmeasure::Origin2{loop.outline[0].x, loop.outline[0].y}
                                            : vnmeasure::Origin2{};
    for (std::size_t i = 0; i < n; ++i) {
        const XY a = loop.outline[i];
        const XY b = loop.outline[(i + 1) % n];
        twiceArea += origin.chord(a.x, a.y, b.x, b.y);
        loop.box.add(a.x, a.y);
    }
    loop.signedArea = twiceArea / 2;
    const Piece &firstPiece = pieces[static_cast<std::size_t>(walk.front().first)];
    const gp_Pnt probe = firstPiece.curve->Value((firstPiece.first + firstPiece.last) / 2);
    loop.probe = {probe.X(), probe.Y()};
    const double size = std::max(loop.box.x1 - loop.box.x0, loop.box.y1 - loop.box.y0);
    loop.enclosesArea = n >= 3 && std::abs(loop.signedArea) > tolerance * size;
    loop.box.widen(1e-4 * size + tolerance);
    return loop;
}

// The loops' outlines in bands and their boxes in a grid (see RingBandIndex), so that a
// probe meets only the loops whose boxes hold it and, of each, the sides of its height.
// Side k of an outline runs between its points k - 1 and k.
class OutlineBands
{
public:
    explicit OutlineBands(const std::vector<FoundLoop> &loops)
        : loops(loops)
        , index(loopBoxes(loops), sideCounts(loops), [&](std::uint32_t i, const auto &f) {
            const std::vector<XY> &outline = loops[i].outline;
            const std::size_t n = outline.size();
            for (std::uint32_t k = 0; k < n; ++k) {
                const double a = outline[k].y, b = outline[k == 0 ? n - 1 : k - 1].y;
                f(k, std::min(a, b), std::max(a, b));
            }
        })
    {
    }

    // The loops whose boxes may hold p.
    [[nodiscard]] std::span<const std::uint32_t> near(XY p) const { return index.ringsAt({p.x, p.y}); }

    // Whether the ray from p towards +x crosses the outline of loop i an odd number of
    // times, counted over the sides of p's band only.
    [[nodiscard]] bool inside(std::uint32_t i, XY p) const
    {
        const std::vector<XY> &outline = loops[i].outline;
        const std::size_t n = outline.size();
        bool odd = false;
        for (const std::uint32_t k : index.sidesAt(i, p.y)) {
            const XY a = outline[k];
            const XY b = outline[k == 0 ? n - 1 : k - 1];
            if ((a.y > p.y) != (b.y > p.y)) {
                const double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (p.x < x) {
                    odd = !odd;
                }
            }
        }
        return odd;
    }

private:
    static std::vector<Internal::PlainBox> loopBoxes(const std::vector<FoundLoop> &loops)
    {
        std::vector<Internal::PlainBox> boxes;
        for (const FoundLoop &loop : loops) {
            boxes.push_back({loop.box.x0, loop.box.y0, loop.box.x1, loop.box.y1});
        }
        return boxes;
    }

    static std::vector<std::uint32_t> sideCounts(const std::vector<FoundLoop> &loops)
    {
        std::vector<std::uint32_t> counts;
        for (const FoundLoop &loop : loops) {
            counts.push_back(static_cast<std::uint32_t>(loop.outline.size()));
        }
        return counts;
    }

    const std::vector<FoundLoop> &loops;
    Internal::RingBandIndex index;
};

// Nesting: each loop's parent is the smallest larger loop that holds its probe (of equal
// areas, the one that comes first), found among the loops whose boxes hold the probe.
void nestLoops(std::vector<FoundLoop> &loops)
{
    std::vector<std::size_t> order(loops.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::abs(loops[a].signedArea) > std::abs(loops[b].signedArea);
    });
    std::vector<std::size_t> rank(loops.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        rank[order[k]] = k;
    }
    const OutlineBands bands(loops);
    std::vector<std::uint32_t> candidates;
    for (std::size_t k = 1; k < order.size(); ++k) {
        auto &loop = loops[order[k]];
        candidates.clear();
        for (const std::uint32_t i : bands.near(loop.probe)) {
            if (rank[i] < k && loops[i].box.contains(loop.box)) {
                candidates.push_back(i);
            }
        }
        std::sort(candidates.begin(), candidates.end(), [&](std::uint32_t a, std::uint32_t b) { return rank[a] > rank[b]; });
        for (const std::uint32_t i : candidates) {
            if (bands.inside(i, loop.probe)) {
                loop.parent = static_cast<int>(i);
                loop.depth = loops[i].depth + 1;
                break;
            }
        }
    }
}

// The plane of the curves as they were given, through the walk of the largest loop:
// the mean of its samples and Newell's normal.
std::pair<Point3, Vector3> planeOf(const Walk &walk, const std::vector<Piece> &pieces)
{
    std::vector<gp_Pnt> samples;
    for (const auto &[index, forward] : walk) {
        // Each piece's samples without its last one, which the next piece starts with.
        const auto &s = pieces[static_cast<std::size_t>(index)].samples;
        if (forward) {
            samples.insert(samples.end(), s.begin(), s.end() - 1);
        } else {
            samples.insert(samples.end(), s.rbegin(), s.rend() - 1);
        }
    }
    gp_XYZ centre(0, 0, 0);
    for (const gp_Pnt &p : samples) {
        centre += p.XYZ();
    }
    centre /= static_cast<double>(samples.size());
    const gp_Vec normal = newellNormal(samples);
    return {fromOcct(gp_Pnt(centre)), normal.Magnitude() > 0 ? fromOcct(normal.Normalized()) : Vector3{0, 0, 1}};
}

} // namespace

Result<PlanarLoops> findPlanarLoops(std::vector<Curve> curves, double tolerance)
{
    return Internal::guarded("loop finding", [&]() -> Result<PlanarLoops> {
        tolerance = std::abs(tolerance);
        if (!(tolerance > 0)) {
            return Error{"loop finding: the tolerance must be positive"};
        }
        Result<std::vector<Piece>> found = piecesOf(curves);
        if (!found) {
            return found.error();
        }
        std::vector<Piece> &pieces = found.value();
        if (const Status flat = flattenPieces(pieces); !flat) {
            return flat.error();
        }
        VertexClusters clusters(tolerance);
        if (const Status joined = joinEnds(pieces, clusters); !joined) {
            return joined.error();
        }
        // Loops of lines only become faces in their plain form (see buildPlanarFaces), with
        // no use for edges and wires; they are made only where a loop has no such form.
        const bool lines = std::all_of(pieces.begin(), pieces.end(), [](const Piece &p) {
            return !Handle(Geom_Line)::DownCast(Internal::basisOf(p.curve)).IsNull();
        });
        BRep_Builder builder;
        const std::vector<VertexPoint> vertexPoints = vertexPointsOf(pieces, clusters.clusters);
        if (!lines) {
            makeEdges(pieces, vertexPoints, builder);
        }
        const Result<std::vector<Walk>> walks = walkLoops(pieces, clusters.clusters);
        if (!walks) {
            return walks.error();
        }
        if (walks.value().empty()) {
            return Error{"loop finding: every curve is shorter than the tolerance"};
        }

        PlanarLoops result = Access::planarLoops();
        auto &impl = Access::planarLoops(result);
        std::size_t largest = 0;     // among the loops kept
        std::size_t largestWalk = 0; // the walk of that loop
        std::optional<XY> withoutArea; // the probe of the first loop that encloses none
        const auto makeLoops = [&](bool withWires) {
            for (std::size_t w = 0; w < walks.value().size(); ++w) {
                FoundLoop loop = loopOf(walks.value()[w], pieces, vertexPoints, tolerance, builder, withWires);
                if (!loop.enclosesArea) {
                    withoutArea = withoutArea.value_or(loop.probe);
                    continue;
                }
                if (std::abs(loop.signedArea) > std::abs(impl.loops.empty() ? 0 : impl.loops[largest].signedArea)) {
                    largest = impl.loops.size();
                    largestWalk = w;
                }
                impl.loops.push_back(std::move(loop));
            }
        };
        makeLoops(!lines);
        if (lines && !std::all_of(impl.loops.begin(), impl.loops.end(), [](const FoundLoop &l) { return l.corners; })) {
            impl.loops.clear();
            largest = largestWalk = 0;
            makeEdges(pieces, vertexPoints, builder);
            makeLoops(true);
        }
        // Loops narrower than the tolerance go where others bound faces.
        if (impl.loops.empty()) {
            return Error{"loop finding: the loop through " + pointText(withoutArea->x, withoutArea->y) +
                         " encloses no area"};
        }
        nestLoops(impl.loops);
        std::tie(impl.planePoint, impl.planeNormal) = planeOf(walks.value()[largestWalk], pieces);
        return result;
    });
}

namespace {

// The faces of loops of lines only as their plain form: each outer loop (even depth)
// counter-clockwise with its holes (its children) clockwise after it, in the order of the
// outer loops.
Internal::PlainRegion plainOfLoops(const std::vector<FoundLoop> &loops)
{
    std::vector<int> faceOfLoop(loops.size(), -1);
    int faceCount = 0;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].depth % 2 == 0) {
            faceOfLoop[i] = faceCount++;
        }
    }
    std::vector<std::vector<std::vector<Internal::PlainPoint>>> rings(static_cast<std::size_t>(faceCount));
    double largest = Internal::modelTolerance;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const auto &loop = loops[i];
        const bool outer = loop.depth % 2 == 0;
        const auto face = static_cast<std::size_t>(faceOfLoop[outer ? i : static_cast<std::size_t>(loop.parent)]);
        std::vector<Internal::PlainPoint> ring = *loop.corners;
        if ((loop.signedArea > 0) != outer) {
            std::reverse(ring.begin(), ring.end());
        }
        if (outer) {
            rings[face].insert(rings[face].begin(), std::move(ring));
        } else {
            rings[face].push_back(std::move(ring));
        }
        largest = std::max(largest, loop.cornerTolerance);
    }
    Internal::PlainRegion plain;
    for (const auto &face : rings) {
        for (const auto &ring : face) {
            plain.points.insert(plain.points.end(), ring.begin(), ring.end());
            plain.ringEnds.push_back(static_cast<std::uint32_t>(plain.points.size()));
        }
        plain.faceEnds.push_back(static_cast<std::uint32_t>(plain.ringEnds.size()));
    }
    plain.tolerance = largest;
    Internal::noteTouchPoints(plain); // loops that touch stay apart
    return plain;
}

} // namespace

Result<Brep> buildPlanarFaces(const PlanarLoops &planarLoops, double tolerance)
{
    return Internal::guarded("face building", [&]() -> Result<Brep> {
        const auto &loops = Access::planarLoops(planarLoops).loops;
        if (loops.empty()) {
            return Error{"face building: no loops"};
        }
        // Loops of lines only make faces that are their plain form; their topology is made
        // from it when asked for, so that booleans need not read the rings from the
        // topology and the stored text reads back the same rings from the same corners (a
        // reversed hole wire would start its ring at another one).
        if (std::all_of(loops.begin(), loops.end(), [](const auto &loop) { return loop.corners.has_value(); })) {
            return Access::plainBrep(plainOfLoops(loops), tolerance);
        }
        const Handle(Geom_Plane) plane = new Geom_Plane(gp::XOY());
        BRep_Builder builder;
        std::vector<TopoDS_Face> faces;
        std::vector<int> faceOfLoop(loops.size(), -1);
        for (std::size_t i = 0; i < loops.size(); ++i) {
            const auto &loop = loops[i];
            if (loop.depth % 2 != 0) {
                continue;
            }
            TopoDS_Face face;
            builder.MakeFace(face, plane, Internal::modelTolerance);
            builder.Add(face, loop.signedArea > 0 ? loop.wire : TopoDS::Wire(loop.wire.Reversed()));
            faceOfLoop[i] = static_cast<int>(faces.size());
            faces.push_back(face);
        }
        for (const auto &loop : loops) {
            if (loop.depth % 2 == 0) {
                continue;
            }
            TopoDS_Face &face = faces[static_cast<std::size_t>(faceOfLoop[static_cast<std::size_t>(loop.parent)])];
            builder.Add(face, loop.signedArea < 0 ? loop.wire : TopoDS::Wire(loop.wire.Reversed()));
        }
        return Access::brep(Internal::compoundOf(faces), tolerance);
    });
}

// ---- primitives ---------------------------------------------------------------------------------

namespace {

gp_Ax3 frameOf(const Placement &placement)
{
    const gp_Vec x = toOcct(placement.xAxis);
    const gp_Vec y = toOcct(placement.yAxis);
    return gp_Ax3(toOcct(placement.origin), gp_Dir(x.Crossed(y)), gp_Dir(x));
}

} // namespace

Result<Brep> rectangle(const Placement &placement, double width, double height, double tolerance)
{
    return Internal::guarded("rectangle", [&]() -> Result<Brep> {
        if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
            return Error{"rectangle: width and height must be positive"};
        }
        const gp_Ax3 frame = frameOf(placement);
        const gp_Pnt o = frame.Location();
        const gp_Vec x = gp_Vec(frame.XDirection()) * width;
        const gp_Vec y = gp_Vec(frame.YDirection()) * height;
        BRepBuilderAPI_MakePolygon polygon(o, o.Translated(x), o.Translated(x + y), o.Translated(y), Standard_True);
        if (!polygon.IsDone()) {
            return Error{"rectangle: the outline could not be made"};
        }
        BRepBuilderAPI_MakeFace face(gp_Pln(frame), polygon.Wire(), Standard_True);
        if (!face.IsDone()) {
            return Error{"rectangle: the face could not be made"};
        }
        return Access::brep(Internal::compoundOf({face.Face()}), tolerance);
    });
}

Result<Brep> disc(const Placement &placement, double radius, double tolerance)
{
    return Internal::guarded("disc", [&]() -> Result<Brep> {
        if (!(radius > 0) || !std::isfinite(radius)) {
            return Error{"disc: the radius must be positive"};
        }
        const gp_Ax3 frame = frameOf(placement);
        BRepBuilderAPI_MakeEdge edge(gp_Circ(frame.Ax2(), radius));
        if (!edge.IsDone()) {
            return Error{"disc: the circle could not be made"};
        }
        BRepBuilderAPI_MakeFace face(gp_Pln(frame), BRepBuilderAPI_MakeWire(edge.Edge()).Wire(), Standard_True);
        if (!face.IsDone()) {
            return Error{"disc: the face could not be made"};
        }
        return Access::brep(Internal::compoundOf({face.Face()}), tolerance);
    });
}

} // namespace brepkit
