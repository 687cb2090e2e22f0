// Planar faces from loose curves (the loop finder and the face builder) and the rectangle
// and disc primitives.

#include "brepkitinternal.hpp"
#include "plainrings.hpp"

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
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <sstream>
#include <tuple>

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
    // Whether the outline's area is told from zero beyond its rounding: a loop without
    // runs back over itself (a line there and back, a needle whose base fell into one
    // vertex). A thin loop of any width encloses area.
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
    // Of the curve as given, both ends included, for the plane; empty where the curve lies
    // in z = 0 by its numbers (then the curve as given is the curve flattened).
    std::vector<gp_Pnt> samples;
    // Of the flattened curve: whether its basis is a line, and its points at first and last.
    bool line = false;
    std::array<gp_Pnt, 2> ends;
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
    return p.ends[atEnd ? 1 : 0];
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

// Points of the plane in a grid of square cells: the points near a point are those of
// the nine cells about its own.
class PointGrid
{
public:
    explicit PointGrid(double cell) : cell(cell) {}

    void insert(const gp_Pnt &p, int index)
    {
        const auto [ix, iy] = cellOf(p);
        if (2 * (used + 1) > slots.size()) {
            grow();
        }
        Slot &slot = slotOf(key(ix, iy));
        const auto at = static_cast<std::size_t>(index);
        if (next.size() <= at) {
            next.resize(at + 1, -1);
        }
        next[at] = -1;
        if (slot.first < 0) {
            slot.first = index;
            ++used;
        } else {
            next[static_cast<std::size_t>(slot.last)] = index;
        }
        slot.last = index;
    }

    // Calls f with every point index of the cells about p's: all those within the cell
    // size of p, and some farther.
    template <typename F>
    void around(const gp_Pnt &p, F &&f) const
    {
        const auto [ix, iy] = cellOf(p);
        if (used == 0) {
            return;
        }
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const Slot *slot = find(key(ix + dx, iy + dy));
                for (int i = slot ? slot->first : -1; i >= 0; i = next[static_cast<std::size_t>(i)]) {
                    f(i);
                }
            }
        }
    }

private:
    // Cells of coordinates far out of the integer range (a drawing at 10^12 with a
    // tolerance of 10^-7) are clamped to the range's edge: their points share a cell,
    // and the distance tests of the callers still tell them apart.
    std::int64_t cellOf(double coordinate) const
    {
        constexpr double edge = 4.0e18;
        const double c = std::floor(coordinate / cell);
        if (!(std::abs(c) < edge)) {
            return std::isnan(c) ? 0 : static_cast<std::int64_t>(std::copysign(edge, c));
        }
        return static_cast<std::int64_t>(c);
    }
    std::pair<std::int64_t, std::int64_t> cellOf(const gp_Pnt &p) const { return {cellOf(p.X()), cellOf(p.Y())}; }
    // Wrapping arithmetic: cells far from the origin overflow the product.
    static std::uint64_t key(std::int64_t ix, std::int64_t iy)
    {
        return static_cast<std::uint64_t>(ix) * 73856093U ^ static_cast<std::uint64_t>(iy) * 19349663U;
    }

    // A cell's points in the order they came, chained through `next`, in an open table.
    struct Slot
    {
        std::uint64_t key = 0;
        int first = -1; // none: the slot is free
        int last = -1;
    };

    static std::size_t spread(std::uint64_t k) { return static_cast<std::size_t>((k * 0x9e3779b97f4a7c15ULL) >> 20); }

    Slot &slotOf(std::uint64_t k)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = spread(k) & mask;; i = (i + 1) & mask) {
            if (slots[i].first < 0 || slots[i].key == k) {
                slots[i].key = k;
                return slots[i];
            }
        }
    }

    [[nodiscard]] const Slot *find(std::uint64_t k) const
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = spread(k) & mask;; i = (i + 1) & mask) {
            if (slots[i].first < 0) {
                return nullptr;
            }
            if (slots[i].key == k) {
                return &slots[i];
            }
        }
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots);
        slots.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
        for (const Slot &o : old) {
            if (o.first >= 0) {
                slotOf(o.key) = o;
            }
        }
    }

    double cell;
    std::vector<Slot> slots;
    std::size_t used = 0; // slots taken
    std::vector<int> next;
};

// Joins curve ends that lie within the distance, each to the nearest cluster founded
// within it.
class VertexClusters
{
public:
    explicit VertexClusters(double distance) : distance(distance), grid(distance) {}

    int add(const gp_Pnt &p, int end)
    {
        int best = -1;
        double bestDistance = distance * distance;
        grid.around(p, [&](int c) {
            const double d = clusters[static_cast<std::size_t>(c)].representative.SquareDistance(p);
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        });
        if (best < 0) {
            best = static_cast<int>(clusters.size());
            clusters.push_back({gp_XYZ(0, 0, 0), p, {}});
            grid.insert(p, best);
        }
        Cluster &c = clusters[static_cast<std::size_t>(best)];
        c.sum += p.XYZ();
        c.ends.push_back(end);
        return best;
    }

    std::vector<Cluster> clusters;

private:
    double distance;
    PointGrid grid;
};

// The clusters of ends that meet within the model's precision joined with every cluster
// within the tolerance of them where one holds an odd number of ends (a gap in a chain of
// curves), and with the one cluster of another chain within the tolerance where the two
// chains come that near at that pair of corners alone (`chainOf`: clusters that curves
// link share a chain); the new index of each cluster. A chain whose curves meet end to
// end keeps every corner, however near another corner of its own lies (a needle's base, a
// short side), and two chains that come near at several corners keep the strip between
// them: only gaps close within the tolerance, and corners where two chains touch.
std::vector<int> closeGaps(std::vector<Cluster> &clusters, const std::vector<int> &chainOf, double tolerance)
{
    const std::size_t n = clusters.size();
    std::vector<int> root(n);
    std::iota(root.begin(), root.end(), 0);
    // Curves that all meet end to end in one chain leave no gap.
    if (std::all_of(clusters.begin(), clusters.end(), [](const Cluster &c) { return c.ends.size() % 2 == 0; }) &&
        std::all_of(chainOf.begin(), chainOf.end(), [&](int c) { return c == chainOf.front(); })) {
        return root;
    }
    const auto find = [&](int i) {
        while (root[static_cast<std::size_t>(i)] != i) {
            root[static_cast<std::size_t>(i)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(i)])];
            i = root[static_cast<std::size_t>(i)];
        }
        return i;
    };
    PointGrid grid(tolerance);
    for (std::size_t i = 0; i < n; ++i) {
        grid.insert(clusters[i].representative, static_cast<int>(i));
    }
    std::vector<std::array<int, 4>> across; // (chain, other chain, cluster, other cluster) of near corners
    for (std::size_t i = 0; i < n; ++i) {
        const bool gap = clusters[i].ends.size() % 2 != 0;
        const gp_Pnt &p = clusters[i].representative;
        grid.around(p, [&](int j) {
            const auto k = static_cast<std::size_t>(j);
            if (!(clusters[k].representative.SquareDistance(p) < tolerance * tolerance)) {
                return;
            }
            if (gap) {
                const int a = find(static_cast<int>(i)), b = find(j);
                root[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
            } else if (chainOf[i] < chainOf[k]) {
                across.push_back({chainOf[i], chainOf[k], static_cast<int>(i), j});
            }
        });
    }
    // Two chains that come that near at one corner only touch there; where they do at more,
    // the strip between them is kept.
    std::sort(across.begin(), across.end());
    for (std::size_t a = 0; a < across.size();) {
        std::size_t b = a + 1;
        while (b < across.size() && across[b][0] == across[a][0] && across[b][1] == across[a][1]) {
            ++b;
        }
        if (b == a + 1) {
            const int u = find(across[a][2]), v = find(across[a][3]);
            root[static_cast<std::size_t>(std::max(u, v))] = std::min(u, v);
        }
        a = b;
    }
    std::vector<int> index(n, -1);
    std::vector<Cluster> joined;
    for (std::size_t i = 0; i < n; ++i) {
        const auto r = static_cast<std::size_t>(find(static_cast<int>(i)));
        if (index[r] < 0) {
            index[r] = static_cast<int>(joined.size());
            joined.push_back({gp_XYZ(0, 0, 0), clusters[r].representative, {}});
        }
        index[i] = index[r];
        Cluster &c = joined[static_cast<std::size_t>(index[i])];
        c.sum += clusters[i].sum;
        c.ends.insert(c.ends.end(), clusters[i].ends.begin(), clusters[i].ends.end());
    }
    clusters = std::move(joined);
    return index;
}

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

// Chord polygon of a flat piece in the direction it is run over, its last point left out;
// the chords of a curve keep within 1e-4 of its size (the two chords through its middle).
void appendOutline(std::vector<XY> &outline, const Piece &p, bool forward)
{
    std::vector<XY> points;
    if (p.line) {
        const gp_Pnt &a = p.ends[0];
        const gp_Pnt &b = p.ends[1];
        points = {{a.X(), a.Y()}, {b.X(), b.Y()}};
    } else {
        const Handle(Geom_Curve) basis = Internal::basisOf(p.curve);
        const gp_Pnt &a = p.ends[0];
        const gp_Pnt &b = p.ends[1];
        const gp_Pnt m = p.curve->Value((p.first + p.last) / 2);
        const double size = std::max(a.Distance(m) + m.Distance(b), 1e-9);
        const double deflection = 1e-4 * size;
        if (const auto circle = Handle(Geom_Circle)::DownCast(basis)) {
            // Chords of one angle (the circle's parameter), each of a sagitta r (1 - cos
            // (angle / 2)) within the deflection, their ends turned on from the start: far
            // fewer evaluations than the sampler's.
            const double r = circle->Radius();
            const double most = deflection < 2 * r ? 2 * std::acos(1 - deflection / r) : std::numbers::pi;
            const int chords = std::max(1, static_cast<int>(std::ceil((p.last - p.first) / most)));
            const double angle = (p.last - p.first) / chords;
            const gp_Ax2 &frame = circle->Position();
            const gp_XYZ c = frame.Location().XYZ(), x = r * frame.XDirection().XYZ(), y = r * frame.YDirection().XYZ();
            const double turnCos = std::cos(angle), turnSin = std::sin(angle);
            double cosine = std::cos(p.first), sine = std::sin(p.first);
            points.push_back({a.X(), a.Y()});
            for (int i = 1; i < chords; ++i) {
                const double turned = cosine * turnCos - sine * turnSin;
                sine = sine * turnCos + cosine * turnSin;
                cosine = turned;
                const gp_XYZ q = c + cosine * x + sine * y;
                points.push_back({q.X(), q.Y()});
            }
            points.push_back({b.X(), b.Y()});
        } else {
            GeomAdaptor_Curve adaptor(p.curve, p.first, p.last);
            GCPnts_QuasiUniformDeflection sampler(adaptor, deflection, p.first, p.last);
            if (!sampler.IsDone() || sampler.NbPoints() < 2) {
                throw Standard_Failure("a curve could not be sampled");
            }
            for (int i = 1; i <= sampler.NbPoints(); ++i) {
                const gp_Pnt q = sampler.Value(i);
                points.push_back({q.X(), q.Y()});
            }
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

// Samples of a curve as given over its range, both ends included, for the plane.
std::vector<gp_Pnt> samplesOf(const Handle(Geom_Curve) &curve, double first, double last)
{
    constexpr int sampleCount = 8;
    std::vector<gp_Pnt> samples;
    samples.reserve(sampleCount + 1);
    for (int k = 0; k <= sampleCount; ++k) {
        samples.push_back(curve->Value(first + (last - first) * k / sampleCount));
    }
    return samples;
}

// Whether every point of the curve has z = 0 exactly by its numbers: a line whose point
// and direction, or a circle whose centre and axes in its plane have z = 0 (each point
// of it is such a sum with zero terms in z).
bool liesInGround(const Handle(Geom_Curve) &curve)
{
    const Handle(Geom_Curve) basis = Internal::basisOf(curve);
    if (const auto line = Handle(Geom_Line)::DownCast(basis)) {
        return line->Position().Location().Z() == 0 && line->Position().Direction().Z() == 0;
    }
    if (const auto circle = Handle(Geom_Circle)::DownCast(basis)) {
        const gp_Ax2 &frame = circle->Position();
        return frame.Location().Z() == 0 && frame.XDirection().Z() == 0 && frame.YDirection().Z() == 0 &&
               std::isfinite(circle->Radius());
    }
    return false;
}

// Samples of the curves as given, for the plane, where they do not lie in z = 0 by their
// numbers; then those curves flattened into z = 0 where a sample lies off it.
Status flattenPieces(std::vector<Piece> &pieces)
{
    const Handle(Geom_Plane) ground = new Geom_Plane(gp::XOY());
    for (Piece &p : pieces) {
        bool flat = liesInGround(p.curve);
        if (!flat) {
            p.samples = samplesOf(p.curve, p.first, p.last);
            flat = std::all_of(p.samples.begin(), p.samples.end(), [](const gp_Pnt &q) { return q.Z() == 0; });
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
        p.line = !Handle(Geom_Line)::DownCast(Internal::basisOf(p.curve)).IsNull();
        p.ends = {p.curve->Value(p.first), p.curve->Value(p.last)};
    }
    return {};
}

// The pieces' ends joined into vertices (see closeGaps); every vertex must hold an even
// number of ends.
Result<std::vector<Cluster>> joinEnds(std::vector<Piece> &pieces, double tolerance)
{
    VertexClusters meeting(std::min(tolerance, Internal::modelTolerance));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int end = static_cast<int>(2 * i);
        pieces[i].startVertex = meeting.add(endPoint(pieces[i], false), end);
        pieces[i].endVertex = meeting.add(endPoint(pieces[i], true), end + 1);
    }
    std::vector<Cluster> clusters = std::move(meeting.clusters);
    if (tolerance > Internal::modelTolerance) {
        // The chains: clusters linked by the curves between them.
        std::vector<int> chainOf(clusters.size());
        std::iota(chainOf.begin(), chainOf.end(), 0);
        const auto chain = [&](int i) {
            while (chainOf[static_cast<std::size_t>(i)] != i) {
                i = chainOf[static_cast<std::size_t>(i)] = chainOf[static_cast<std::size_t>(chainOf[static_cast<std::size_t>(i)])];
            }
            return i;
        };
        for (const Piece &p : pieces) {
            const int a = chain(p.startVertex), b = chain(p.endVertex);
            chainOf[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
        for (std::size_t i = 0; i < chainOf.size(); ++i) {
            chainOf[i] = chain(static_cast<int>(i));
        }
        const std::vector<int> index = closeGaps(clusters, chainOf, tolerance);
        for (Piece &p : pieces) {
            p.startVertex = index[static_cast<std::size_t>(p.startVertex)];
            p.endVertex = index[static_cast<std::size_t>(p.endVertex)];
        }
    }
    for (const Cluster &c : clusters) {
        if (c.ends.size() % 2 != 0) {
            const gp_Pnt &p = c.representative;
            return Error{c.ends.size() == 1 ? "loop finding: the curves do not close: the curve end at " +
                                                  pointText(p.X(), p.Y()) + " meets no other curve end"
                                            : "loop finding: an odd number of curve ends meets at " +
                                                  pointText(p.X(), p.Y())};
        }
    }
    return clusters;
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
        used[s] = pieces[s].startVertex == pieces[s].endVertex && pieces[s].line;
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
            if (!p.line || point.Z() != 0 ||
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
    double magnitude = 0; // of the terms, for the rounding of their sum
    const std::size_t n = loop.outline.size();
    // About the outline's first point, so that a small loop far from the origin keeps its
    // area and its sign.
    const XY o = n > 0 ? loop.outline[0] : XY{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const XY a = loop.outline[i];
        const XY b = loop.outline[(i + 1) % n];
        const double l = (a.x - o.x) * (b.y - o.y);
        const double m = (a.y - o.y) * (b.x - o.x);
        twiceArea += l - m;
        magnitude += std::abs(l) + std::abs(m);
        loop.box.add(a.x, a.y);
    }
    loop.signedArea = twiceArea / 2;
    const Piece &firstPiece = pieces[static_cast<std::size_t>(walk.front().first)];
    const gp_Pnt probe = firstPiece.curve->Value((firstPiece.first + firstPiece.last) / 2);
    loop.probe = {probe.X(), probe.Y()};
    const double size = std::max(loop.box.x1 - loop.box.x0, loop.box.y1 - loop.box.y0);
    constexpr double eps = std::numeric_limits<double>::epsilon();
    loop.enclosesArea = n >= 3 && std::abs(twiceArea) > 4 * eps * magnitude * static_cast<double>(n);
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
        const Piece &p = pieces[static_cast<std::size_t>(index)];
        const std::vector<gp_Pnt> s = p.samples.empty() ? samplesOf(p.curve, p.first, p.last) : p.samples;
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
        Result<std::vector<Cluster>> joined = joinEnds(pieces, tolerance);
        if (!joined) {
            return joined.error();
        }
        const std::vector<Cluster> &clusters = joined.value();
        // Loops of lines only become faces in their plain form (see buildPlanarFaces), with
        // no use for edges and wires; they are made only where a loop has no such form.
        const bool lines = std::all_of(pieces.begin(), pieces.end(), [](const Piece &p) { return p.line; });
        BRep_Builder builder;
        const std::vector<VertexPoint> vertexPoints = vertexPointsOf(pieces, clusters);
        if (!lines) {
            makeEdges(pieces, vertexPoints, builder);
        }
        const Result<std::vector<Walk>> walks = walkLoops(pieces, clusters);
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
        // Loops without area go where others bound faces.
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
