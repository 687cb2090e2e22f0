#include "crossingsplit.hpp"

#include "boxgrid.hpp"
#include "brepkitinternal.hpp"
#include "kitchecks.hpp"

#include <BRepBndLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace brepkit::Internal {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// The margin in tolerances: edges that come within it of each other (an end near the
// other edge, curves nearly touching) stay in one group, and nearly concentric arcs within
// it are left to the fuse.
constexpr double marginFactor = 100;

// Nearness in tolerances: an end nearer than that to the other edge touches it, as the
// plain boolean takes a vertex within twice the tolerances of a boundary, and so do curves
// that come that near without crossing, or cross around a lens thinner than that: the fuse
// decides. Open CASCADE's fuse finds interferences within the sum of two edges'
// tolerances, never farther than the nearness, so farther apart it splits where the curves
// do. An end farther away lies on one side of the other curve however near, and a crossing
// near it lies on this edge or beyond its end by more than the nearness (the other curve
// passes the end that far away at least): it splits exactly one of the edges that meet at
// the end, this one or its neighbour there.
constexpr double nearFactor = 2;

// Crossings at a smaller sine of their angle are left to the fuse: the curves run within
// the nearness of each other for 2 nearness / sine (four margins) about them. Above it,
// each crossing keeps that stretch clear of other crossings on both edges; the ends keep
// clear of it by their own nearness.
constexpr double smallestSine = 0.01;

struct Xy
{
    double x = 0, y = 0;
};

double distance(Xy p, Xy q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

// A line or an arc of an edge, with the edge's own parameters.
struct Curve
{
    TopoDS_Edge edge; // forward
    bool clear = false; // a line or an arc in z = 0
    bool arc = false;
    double first = 0, last = 0;
    Xy origin;                 // lines: the point at parameter 0
    Xy direction;              // lines: the unit direction
    Xy center;                 // arcs
    double radius = 0;         // arcs
    double phase = 0;          // arcs: the angle (from +x) at parameter 0
    double sense = 1;          // arcs: +1 where the parameter runs counter-clockwise seen from +z
    Xy start, end;             // the points at first and last
    double margin = 0;         // of the edge alone
    double near = 0;           // of the edge alone
    Bnd_Box box;               // holding the edge, widened by its margin

    [[nodiscard]] Xy at(double u) const
    {
        if (!arc) {
            return {origin.x + u * direction.x, origin.y + u * direction.y};
        }
        const double angle = phase + sense * u;
        return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    }

    // The parameter of the point (on the curve), arcs' in [from, from + 2 pi).
    [[nodiscard]] double parameterOf(Xy p, double from) const
    {
        if (!arc) {
            return (p.x - origin.x) * direction.x + (p.y - origin.y) * direction.y;
        }
        double u = std::fmod(sense * (std::atan2(p.y - center.y, p.x - center.x) - phase) - from, twoPi);
        if (u < 0) {
            u += twoPi;
        }
        return from + u;
    }

    // Parameters per length along the curve.
    [[nodiscard]] double perLength() const { return arc ? 1 / radius : 1; }

    // Whether the point on the curve lies within the edge widened by `by` (a length) at
    // both ends; negative `by` asks for the point to lie that far inside.
    [[nodiscard]] bool holds(Xy p, double by) const
    {
        const double d = by * perLength();
        const double u = parameterOf(p, first - std::max(d, 0.0));
        return u >= first - d && u <= last + d;
    }

    // The distance of a point from the edge.
    [[nodiscard]] double distanceTo(Xy p) const
    {
        if (!arc) {
            const double t = std::clamp(parameterOf(p, 0), first, last);
            return distance(p, at(t));
        }
        if (p.x == center.x && p.y == center.y) {
            return radius;
        }
        if (holds(p, 0)) {
            return std::abs(distance(p, center) - radius);
        }
        return std::min(distance(p, start), distance(p, end));
    }
};

// Fills the curve's line or arc from its edge; false for other curves.
bool readCurve(Curve &c)
{
    TopLoc_Location location;
    double first = 0, last = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(c.edge, location, first, last);
    TopoDS_Vertex start, end;
    TopExp::Vertices(c.edge, start, end);
    if (curve.IsNull() || !location.IsIdentity() || !(last > first) || start.IsNull() || end.IsNull()) {
        return false;
    }
    c.first = first;
    c.last = last;
    const Handle(Geom_Curve) basis = basisOf(curve);
    if (const auto line = Handle(Geom_Line)::DownCast(basis)) {
        const gp_Ax1 &axis = line->Position();
        if (axis.Location().Z() != 0 || axis.Direction().Z() != 0) {
            return false;
        }
        c.origin = {axis.Location().X(), axis.Location().Y()};
        c.direction = {axis.Direction().X(), axis.Direction().Y()};
    } else if (const auto circle = Handle(Geom_Circle)::DownCast(basis)) {
        const gp_Ax2 &frame = circle->Position();
        if (frame.Location().Z() != 0 || std::abs(std::abs(frame.Direction().Z()) - 1) > 1e-12 ||
            last - first > twoPi * (1 + 1e-12) || circle->Radius() <= 2 * c.margin) {
            return false;
        }
        c.arc = true;
        c.center = {frame.Location().X(), frame.Location().Y()};
        c.radius = circle->Radius();
        c.phase = std::atan2(frame.XDirection().Y(), frame.XDirection().X());
        c.sense = frame.Direction().Z() > 0 ? 1 : -1;
    } else {
        return false;
    }
    c.start = c.at(first);
    c.end = c.at(last);
    return true;
}

// Adds the box of the line or arc: its ends and, for arcs, the points farthest along the
// axes that it passes.
void addBox(const Curve &c, Bnd_Box &box)
{
    box.Update(c.start.x, c.start.y, 0);
    box.Update(c.end.x, c.end.y, 0);
    if (c.arc) {
        for (const Xy d : {Xy{1, 0}, Xy{0, 1}, Xy{-1, 0}, Xy{0, -1}}) {
            const Xy p{c.center.x + c.radius * d.x, c.center.y + c.radius * d.y};
            if (c.parameterOf(p, c.first) <= c.last) {
                box.Update(p.x, p.y, 0);
            }
        }
    }
}

// The edge's line or arc; other curves, or curves out of the plane z = 0, are not `clear`.
Curve curveOf(const TopoDS_Edge &edge, double tolerance)
{
    Curve c;
    c.edge = edge;
    double largest = std::max(tolerance, BRep_Tool::Tolerance(edge));
    for (TopExp_Explorer v(edge, TopAbs_VERTEX); v.More(); v.Next()) {
        largest = std::max(largest, BRep_Tool::Tolerance(TopoDS::Vertex(v.Current())));
    }
    c.margin = marginFactor * largest;
    c.near = nearFactor * largest;
    c.clear = readCurve(c);
    if (c.clear) {
        addBox(c, c.box);
    } else {
        BRepBndLib::Add(edge, c.box, Standard_False);
    }
    c.box.Enlarge(c.margin);
    return c;
}

// A point where two edges cross, with its parameter on each and the length along the
// curves that it keeps clear of other crossings.
struct Crossing
{
    Xy point;
    double ua = 0, ub = 0;
    double keep = 0;
};

// How two edges meet: where they cross, and whether they come within the margin of each
// other (an end near the other edge), which keeps them in one group.
struct Meeting
{
    std::vector<Crossing> crossings;
    bool near = false;
};

// The perpendicular (turned a quarter counter-clockwise).
Xy turned(Xy v)
{
    return {-v.y, v.x};
}

// The crossings of two edges; absent where the two touch or nearly: an end within the
// nearness of the other edge, the curves coming within the nearness of each other on both
// edges without crossing (or around a lens that thin), nearly concentric arcs within the
// margin, or a crossing at too small an angle or not clearly on or off an edge.
std::optional<Meeting> meetingOf(const Curve &a, const Curve &b, double margin, double near)
{
    if (!a.clear || !b.clear) {
        return std::nullopt;
    }
    Meeting meeting;
    for (const auto &[edge, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        for (const Xy p : {edge->start, edge->end}) {
            const double d = other->distanceTo(p);
            if (d < near) {
                return std::nullopt;
            }
            meeting.near = meeting.near || d < margin;
        }
    }
    // Points of the whole curves where they cross (with the sine of the angle), and pairs
    // of points where their distance is smallest locally without a crossing.
    struct Candidate
    {
        Xy point;
        double sine;
    };
    std::vector<Candidate> candidates;
    std::vector<std::pair<Xy, Xy>> closest; // a point of a's curve, one of b's
    const Curve &line = a.arc ? b : a;
    const Curve &other = a.arc ? a : b;
    if (!a.arc && !b.arc) {
        const double cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
        if (cross != 0) {
            const Xy w{b.origin.x - a.origin.x, b.origin.y - a.origin.y};
            const double t = (w.x * b.direction.y - w.y * b.direction.x) / cross;
            candidates.push_back({a.at(t), std::abs(cross)});
        }
        // Lines that do not cross come nearest at an end, tested above.
    } else if (!line.arc) {
        const Xy &c = other.center;
        const double s = (c.x - line.origin.x) * line.direction.x + (c.y - line.origin.y) * line.direction.y;
        const Xy foot = line.at(s);
        const double d = distance(foot, c);
        const double r = other.radius;
        if (d < r) {
            const double h = std::sqrt(r * r - d * d);
            candidates.push_back({line.at(s - h), h / r});
            candidates.push_back({line.at(s + h), h / r});
        }
        if (d > 0) {
            const Xy onCircle{c.x + r * (foot.x - c.x) / d, c.y + r * (foot.y - c.y) / d};
            closest.push_back(&line == &a ? std::pair{foot, onCircle} : std::pair{onCircle, foot});
        }
    } else {
        const double d = distance(a.center, b.center);
        const double r1 = a.radius, r2 = b.radius;
        if (d < margin && std::abs(r1 - r2) < margin) {
            return std::nullopt; // on one circle, or nearly
        }
        if (d > 0) {
            const Xy u{(b.center.x - a.center.x) / d, (b.center.y - a.center.y) / d};
            if (d < r1 + r2 && d > std::abs(r1 - r2)) {
                const double along = (d * d + r1 * r1 - r2 * r2) / (2 * d);
                const double h = std::sqrt(std::max(0.0, r1 * r1 - along * along));
                const Xy n = turned(u);
                for (const double side : {-1.0, 1.0}) {
                    candidates.push_back({{a.center.x + along * u.x + side * h * n.x, a.center.y + along * u.y + side * h * n.y},
                                          h * d / (r1 * r2)});
                }
            }
            for (const double s1 : {-1.0, 1.0}) {
                for (const double s2 : {-1.0, 1.0}) {
                    closest.emplace_back(Xy{a.center.x + s1 * r1 * u.x, a.center.y + s1 * r1 * u.y},
                                         Xy{b.center.x + s2 * r2 * u.x, b.center.y + s2 * r2 * u.y});
                }
            }
        }
    }
    // Where the curves nearly touch they come that near without crossing, or cross twice
    // around a lens that deep.
    for (const auto &[p, q] : closest) {
        const double d = distance(p, q);
        if (d < near && a.holds(p, near) && b.holds(q, near)) {
            return std::nullopt; // the curves touch, or nearly, on both edges
        }
        meeting.near = meeting.near || (d < margin && a.holds(p, margin) && b.holds(q, margin));
    }
    // With every end farther than the nearness from the other edge, a crossing lies on an
    // edge or beyond its end by more than the nearness; the test by half of it only guards
    // against rounding.
    for (const Candidate &c : candidates) {
        if (!a.holds(c.point, near / 2) || !b.holds(c.point, near / 2)) {
            continue;
        }
        if (c.sine < smallestSine || !a.holds(c.point, -near / 2) || !b.holds(c.point, -near / 2)) {
            return std::nullopt;
        }
        meeting.crossings.push_back({c.point, a.parameterOf(c.point, a.first), b.parameterOf(c.point, b.first),
                                     2 * near / c.sine});
    }
    return meeting;
}

// Where an edge is split: the parameter and the vertex there, and the length along the
// curve kept clear of other crossings.
struct Split
{
    double u = 0;
    TopoDS_Vertex vertex;
    double keep = 0;
};


// Groups of edges joined by pairs of edges that cross or come within the margin of each
// other. A pair that does neither keeps apart by more than the margin, so the fuse finds
// nothing between its edges either, and they may be split apart.
class Groups
{
public:
    explicit Groups(std::size_t n) : parent(n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            parent[i] = i;
        }
    }
    std::size_t of(std::size_t i)
    {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void join(std::size_t i, std::size_t j) { parent[of(i)] = of(j); }

private:
    std::vector<std::size_t> parent;
};

// The edge's own tolerance: the largest of its and its vertices'.
double ownTolerance(const TopoDS_Edge &edge)
{
    double largest = BRep_Tool::Tolerance(edge);
    for (TopExp_Explorer v(edge, TopAbs_VERTEX); v.More(); v.Next()) {
        largest = std::max(largest, BRep_Tool::Tolerance(TopoDS::Vertex(v.Current())));
    }
    return largest;
}

// A stretch along which two edges run near each other: its length and the largest
// distance between them on it.
struct Stretch
{
    double length = 0;
    double farthest = 0;
};

// Of two lines: the stretch of a over which b lies within `within` of a's line, b's
// distance from it varying linearly along a between b's ends' feet.
Stretch linesStretch(const Curve &a, const Curve &b, double within)
{
    const auto along = [&](Xy p) { return a.parameterOf(p, 0); };
    const auto across = [&](Xy p) {
        return a.direction.x * (p.y - a.origin.y) - a.direction.y * (p.x - a.origin.x);
    };
    double s0 = along(b.start), s1 = along(b.end);
    double d0 = across(b.start), d1 = across(b.end);
    if (s1 < s0) {
        std::swap(s0, s1);
        std::swap(d0, d1);
    }
    double lo = std::max(s0, a.first), hi = std::min(s1, a.last);
    if (!(hi > lo)) {
        return {};
    }
    const double slope = (d1 - d0) / (s1 - s0);
    const auto distanceAt = [&](double s) { return d0 + slope * (s - s0); };
    if (slope != 0) {
        const double x = s0 + (-within - d0) / slope, y = s0 + (within - d0) / slope;
        lo = std::max(lo, std::min(x, y));
        hi = std::min(hi, std::max(x, y));
    } else if (std::abs(d0) > within) {
        return {};
    }
    if (!(hi > lo)) {
        return {};
    }
    return {hi - lo, std::max(std::abs(distanceAt(lo)), std::abs(distanceAt(hi)))};
}

// Of two arcs on circles within `within` of each other (centres and radii): the length
// of a over which b's angles overlap a's.
Stretch arcsStretch(const Curve &a, const Curve &b, double within)
{
    const double apart = distance(a.center, b.center) + std::abs(a.radius - b.radius);
    if (apart > within) {
        return {};
    }
    // Each arc as a counter-clockwise span of angles from its start.
    const auto span = [](const Curve &c) {
        const double u = c.sense > 0 ? c.first : c.last;
        return std::pair(c.phase + c.sense * u, c.last - c.first);
    };
    const auto [startA, spanA] = span(a);
    const auto [startB, spanB] = span(b);
    double t = std::fmod(startB - startA, twoPi);
    if (t < 0) {
        t += twoPi;
    }
    const double overlap = std::max(0.0, std::min(spanA, t + spanB) - t) + std::max(0.0, std::min(spanA, t + spanB - twoPi));
    return {overlap * a.radius, apart};
}

} // namespace

bool runAlongEachOther(const std::vector<TopoDS_Edge> &first, const std::vector<TopoDS_Edge> &second,
                       double tolerance, double stretch)
{
    if (first.empty() || second.empty()) {
        return false;
    }
    const auto curvesOf = [&](const std::vector<TopoDS_Edge> &edges) {
        std::vector<Curve> curves;
        curves.reserve(edges.size());
        for (const TopoDS_Edge &e : edges) {
            Curve c;
            c.edge = TopoDS::Edge(e.Oriented(TopAbs_FORWARD));
            if (readCurve(c)) {
                addBox(c, c.box);
                c.box.Enlarge(tolerance);
                c.near = ownTolerance(c.edge);
                curves.push_back(std::move(c));
            }
        }
        return curves;
    };
    const std::vector<Curve> curvesA = curvesOf(first);
    const std::vector<Curve> curvesB = curvesOf(second);
    std::vector<const Bnd_Box *> boxes;
    boxes.reserve(curvesB.size());
    for (const Curve &c : curvesB) {
        boxes.push_back(&c.box);
    }
    const BoxGrid grid(boxes);
    for (const Curve &a : curvesA) {
        for (const std::size_t j : grid.meeting(a.box)) {
            const Curve &b = curvesB[j];
            if (a.box.IsOut(b.box) || a.arc != b.arc) {
                continue;
            }
            const Stretch s = a.arc ? arcsStretch(a, b, tolerance) : linesStretch(a, b, tolerance);
            if (s.length > stretch && s.farthest > a.near + b.near) {
                return true;
            }
        }
    }
    return false;
}

bool addPlanarEdgeBox(const TopoDS_Edge &edge, Bnd_Box &box)
{
    Curve c;
    c.edge = edge;
    if (!readCurve(c)) {
        return false;
    }
    Bnd_Box own;
    addBox(c, own);
    own.Enlarge(BRep_Tool::Tolerance(edge));
    box.Add(own);
    return true;
}

CrossingSplit splitAtCrossings(const std::vector<TopoDS_Edge> &first, const std::vector<TopoDS_Edge> &second,
                               double tolerance)
{
    std::vector<Curve> curves[2];
    for (int side = 0; side < 2; ++side) {
        std::unordered_set<const void *> seen;
        const std::vector<TopoDS_Edge> &edges = side == 0 ? first : second;
        curves[side].reserve(edges.size());
        seen.reserve(edges.size());
        for (const TopoDS_Edge &e : edges) {
            if (seen.insert(e.TShape().get()).second) { // an edge of two faces of the operand once
                curves[side].push_back(curveOf(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), tolerance));
            }
        }
    }
    const std::size_t n0 = curves[0].size();
    std::vector<const Bnd_Box *> boxes;
    boxes.reserve(curves[1].size());
    for (const Curve &c : curves[1]) {
        boxes.push_back(&c.box);
    }
    const BoxGrid grid(boxes);
    std::vector<std::vector<Split>> splits[2] = {std::vector<std::vector<Split>>(n0),
                                                 std::vector<std::vector<Split>>(curves[1].size())};
    // Edges of the second operand are numbered after the first's.
    Groups groups(n0 + curves[1].size());
    std::vector<std::size_t> unclear;
    BRep_Builder builder;
    for (std::size_t i = 0; i < n0; ++i) {
        const Curve &a = curves[0][i];
        for (const std::size_t j : grid.meeting(a.box)) {
            const Curve &b = curves[1][j];
            if (a.box.IsOut(b.box)) {
                continue;
            }
            const auto meeting = meetingOf(a, b, std::max(a.margin, b.margin), std::max(a.near, b.near));
            if (!meeting) {
                groups.join(i, n0 + j);
                unclear.push_back(i);
                continue;
            }
            if (meeting->near || !meeting->crossings.empty()) {
                groups.join(i, n0 + j);
            }
            for (const Crossing &c : meeting->crossings) {
                // Midway between the curves' points, within the edges' tolerances of both.
                const Xy pa = a.at(c.ua), pb = b.at(c.ub);
                TopoDS_Vertex vertex;
                builder.MakeVertex(vertex, gp_Pnt((pa.x + pb.x) / 2, (pa.y + pb.y) / 2, 0),
                                   std::max(BRep_Tool::Tolerance(a.edge), BRep_Tool::Tolerance(b.edge)) +
                                       distance(pa, pb) / 2);
                splits[0][i].push_back({c.ua, vertex, c.keep});
                splits[1][j].push_back({c.ub, vertex, c.keep});
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        for (std::size_t i = 0; i < curves[side].size(); ++i) {
            std::vector<Split> &at = splits[side][i];
            std::sort(at.begin(), at.end(), [](const Split &x, const Split &y) { return x.u < y.u; });
            for (std::size_t k = 1; k < at.size(); ++k) {
                if ((at[k].u - at[k - 1].u) < std::max(at[k].keep, at[k - 1].keep) * curves[side][i].perLength()) {
                    unclear.push_back(side == 0 ? i : n0 + i); // crossings too near each other
                    break;
                }
            }
        }
    }
    // A group with an unclear pair goes to the fuse as a whole: no edge of it crosses or
    // comes near an edge outside it, so the fuse's vertices and the curves' ones never meet.
    std::unordered_set<std::size_t> fused;
    for (const std::size_t e : unclear) {
        fused.insert(groups.of(e));
    }
    CrossingSplit result;
    for (int side = 0; side < 2; ++side) {
        for (std::size_t i = 0; i < curves[side].size(); ++i) {
            const Curve &c = curves[side][i];
            if (!fused.empty() && fused.count(groups.of(side == 0 ? i : n0 + i)) != 0) {
                result.unclear[side].push_back(c.edge);
                continue;
            }
            const std::vector<Split> &at = splits[side][i];
            if (at.empty()) {
                continue;
            }
            TopoDS_Vertex startVertex, endVertex;
            TopExp::Vertices(c.edge, startVertex, endVertex);
            std::vector<TopoDS_Edge> &edgePieces = result.pieces[c.edge.TShape().get()];
            double from = c.first;
            TopoDS_Vertex fromVertex = startVertex;
            for (std::size_t k = 0; k <= at.size(); ++k) {
                const double to = k < at.size() ? at[k].u : c.last;
                const TopoDS_Vertex toVertex = k < at.size() ? at[k].vertex : endVertex;
                TopoDS_Edge piece = TopoDS::Edge(c.edge.EmptyCopied().Oriented(TopAbs_FORWARD));
                builder.Add(piece, fromVertex.Oriented(TopAbs_FORWARD));
                builder.Add(piece, toVertex.Oriented(TopAbs_REVERSED));
                builder.Range(piece, from, to);
                edgePieces.push_back(piece);
                from = to;
                fromVertex = toVertex;
            }
        }
    }
    ZORV_CHECK(checkCrossingSplit(result, first, second));
    return result;
}

} // namespace brepkit::Internal
