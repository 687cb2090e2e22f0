/*
 * Answers topological and geometric questions about one solid by forwarding them to the kit's
 * B-rep and turning its results into this library's types. Copies of a Brep share one constant
 * data object, while the face colours belong to each copy. A failed kit call does not throw here:
 * points and vectors come back with unset coordinates, lengths and areas as 0, and optional
 * results as empty. Faces, loops and edges have oriented uses, and the adjacency queries walk
 * these from a face to its loops, to their edge uses and on to the partner uses.
 */
#include "vngeo3d/d3/brep.hpp"

#include "d3/brepcompare.hpp"
#include "vngeo3d/d3/facefit.hpp"
#include "vngeo3d/d3/geometryqueries.hpp"

#include <algorithm>
#include <cmath>

namespace vngeo::d3 {

namespace {

using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;

// Gives make_shared public constructors that pass on to those of Brep.
struct BrepEnabler : Brep
{
    BrepEnabler() = default;
    explicit BrepEnabler(std::shared_ptr<const BrepSharedData> d) : Brep(std::move(d)) {}
    explicit BrepEnabler(const Brep &other) : Brep(other) {}
};

// A failed result becomes a point with all three coordinates unset, so callers must test for that
// value before computing with it.
P3 toPoint(const brepkit::Result<brepkit::Point3> &p)
{
    return p ? P3(p->x, p->y, p->z) : P3(unsetCoordinate, unsetCoordinate, unsetCoordinate);
}
V3 toVector(const brepkit::Result<brepkit::Vector3> &v)
{
    return v ? V3(v->x, v->y, v->z) : V3(unsetCoordinate, unsetCoordinate, unsetCoordinate);
}
V3 toVector(const brepkit::Vector3 &v)
{
    return V3(v.x, v.y, v.z);
}
P3 toPoint(const brepkit::Point3 &p)
{
    return P3(p.x, p.y, p.z);
}
brepkit::Point3 toKit(const P3 &p)
{
    return {p.x(), p.y(), p.z()};
}

} // namespace

// Starts with an empty data object rather than a null pointer, so data can be dereferenced.
Brep::Brep()
    : data(std::make_shared<const BrepSharedData>())
{
}

Brep::Brep(std::shared_ptr<const BrepSharedData> d)
    : data(std::move(d))
{
    // Reads through data, which the initializer list has set by now.
    colors = attributeFaceColors();
}

// The copy starts without an owner of its own, shares the data and gets separate colours, so
// recolouring it leaves the other solid alone.
Brep::Brep(const Brep &other)
    : std::enable_shared_from_this<Brep>()
    , data(other.data)
    , colors(other.colors)
{
}

// Leaves the other solid with null data and no colours. Assign to it before calling area, volume
// or polyBrep again, as these read data without a null test.
Brep::Brep(Brep &&other) noexcept
    : std::enable_shared_from_this<Brep>()
    , data(std::move(other.data))
    , colors(std::move(other.colors))
{
    other.colors.clear();
}

Brep::~Brep() = default;

Brep &Brep::operator=(const Brep &other)
{
    data = other.data;
    colors = other.colors;
    return *this;
}

Brep &Brep::operator=(Brep &&other) noexcept
{
    data = std::move(other.data);
    colors = std::move(other.colors);
    other.colors.clear();
    return *this;
}

std::shared_ptr<Brep> Brep::create()
{
    return std::make_shared<BrepEnabler>();
}

std::shared_ptr<Brep> Brep::create(const Brep &other)
{
    return std::make_shared<BrepEnabler>(other);
}

// The topology must be in place before this call: the constructor reads the face colours from it
// once, and from here on the data is held as const.
std::shared_ptr<Brep> Brep::fromTopology(std::shared_ptr<BrepSharedData> d)
{
    return std::make_shared<BrepEnabler>(std::shared_ptr<const BrepSharedData>(std::move(d)));
}

// Falls back to 1e-4 while there is no topology to ask.
double Brep::kitTolerance() const
{
    return data && data->topology ? data->topology->kitBrep().tolerance() : 1e-4;
}

Vector<double, 3> Brep::attributeFaceColor(FaceDescriptor f) const
{
    if (!data || !data->topology) {
        return defaultFaceColor;
    }
    const auto &kitColors = data->topology->kitBrep().faceColors();
    // The kit's list may be shorter than the face count or have no entry for a face; both cases
    // give the default colour.
    if (f.value() < kitColors.size() && kitColors[f.value()]) {
        const auto &c = *kitColors[f.value()];
        return {c.red, c.green, c.blue};
    }
    return defaultFaceColor;
}

// Gives one entry per face, indexed by the face number, with defaults filled in. Without topology
// the list is empty.
vnstd::vector<Vector<double, 3>> Brep::attributeFaceColors() const
{
    vnstd::vector<Vector<double, 3>> result;
    if (!data || !data->topology) {
        return result;
    }
    result.reserve(faceCount());
    for (unsigned f = 0; f < faceCount(); ++f) {
        result.push_back(attributeFaceColor(FaceDescriptor(f)));
    }
    return result;
}

bool Brep::isGeometricallyEqual(const Brep &other) const
{
    return detail::isGeometricallyEqual(topology(), other.topology());
}

bool Brep::isGeometricallyEqual(const Brep &other, double tolerance) const
{
    return detail::isGeometricallyEqual(topology(), other.topology(), tolerance);
}

// Only the kit's B-reps are compared, so the colours stored in the Brep objects take no part.
bool detail::isGeometricallyEqual(const BrepTopology &a, const BrepTopology &b)
{
    return areKitBrepsIdentical(a.kitBrep(), b.kitBrep());
}

bool detail::isGeometricallyEqual(const BrepTopology &a, const BrepTopology &b, double tolerance)
{
    return areKitBrepsEqual(a.kitBrep(), b.kitBrep(), tolerance);
}

// ---- topology ----------------------------------------------------------------------

vnstd::vector<LoopDescriptor> Brep::innerLoops(FaceDescriptor f) const
{
    // The range is inclusive and starts with the outer loop: {4, 6} gives inner loops 5 and 6. The
    // second loop condition matters for a face without loops whose outer is 0: last then wraps to
    // the largest value, and l <= last alone would not stop.
    const auto [outer, last] = tables().faceLoopRange[f.value()];
    vnstd::vector<LoopDescriptor> result;
    // A face without loops has last = outer - 1 (wrapping below 0).
    for (LoopDescriptor l = outer + 1; l <= last && last + 1 != outer; ++l) {
        result.push_back(l);
    }
    return result;
}

vnstd::vector<LoopUseDescriptor> Brep::innerLoopUses(FaceUseDescriptor u) const
{
    vnstd::vector<LoopUseDescriptor> result;
    for (const LoopDescriptor l : innerLoops(face(u))) {
        // A loop use is twice the loop number plus the side bit of the face use. For face use 7
        // the bit is 1, so loops 5 and 6 give uses 11 and 13.
        result.push_back(2 * l + (u.value() & 1u));
    }
    return result;
}

// Even uses have the stored order. An odd use sees the loop from the other side, so both the order
// and each edge use are turned round: [a, b, c] becomes the mates of c, b and a, and the boundary
// still runs head to tail.
vnstd::vector<EdgeUseDescriptor> Brep::loopUseEdgeUses(LoopUseDescriptor lu) const
{
    const auto &stored = loopEdgeUses(lu / 2);
    if ((lu & 1u) == 0) {
        return stored;
    }
    vnstd::vector<EdgeUseDescriptor> result;
    result.reserve(stored.size());
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        result.push_back(mateEdgeUse(*it));
    }
    return result;
}

// Takes the next use around the edge, or the previous one if the next is the use's own mate. In
// the list [a, a', b, b'], a is followed by its mate and so gets b', while b' is followed by a, so
// partners point at each other. If a and a' are the only uses, a gets a'.
EdgeUseDescriptor Brep::partnerEdgeUse(EdgeUseDescriptor e) const
{
    const auto &list = edgeUses(edge(e));
    const std::size_t n = list.size();
    const std::size_t i = static_cast<std::size_t>(std::find(list.begin(), list.end(), e) - list.begin());
    // A use missing from its edge's list is treated as if it had no neighbour, so its mate is
    // returned.
    if (i >= n) {
        return mateEdgeUse(e);
    }
    const EdgeUseDescriptor next = list[(i + 1) % n];
    return next == mateEdgeUse(e) ? list[(i + n - 1) % n] : next;
}

vnstd::vector<FaceUseDescriptor> Brep::adjacentFaceUses(FaceUseDescriptor u) const
{
    vnstd::vector<EdgeUseDescriptor> uses = loopUseEdgeUses(outerLoopUse(u));
    for (const LoopUseDescriptor lu : innerLoopUses(u)) {
        const auto more = loopUseEdgeUses(lu);
        uses.insert(uses.end(), more.begin(), more.end());
    }
    vnstd::vector<FaceUseDescriptor> result;
    result.reserve(uses.size());
    for (const EdgeUseDescriptor e : uses) {
        // The partner leads to the neighbouring face, whereas the mate belongs to the other side
        // of the same loop.
        result.push_back(faceUse(partnerEdgeUse(e)));
    }
    // commonEdges does a binary search in this result, so it must stay sorted. Removing duplicates
    // leaves one entry for a neighbour met along several edges.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

vnstd::vector<EdgeDescriptor> Brep::commonEdges(FaceUseDescriptor a, FaceUseDescriptor b) const
{
    vnstd::vector<EdgeDescriptor> result;
    const auto adjacent = adjacentFaceUses(a);
    if (!std::binary_search(adjacent.begin(), adjacent.end(), b)) {
        return result;
    }
    const auto usesB = loopUseEdgeUses(outerLoopUse(b));
    // Edges come in the order of the outer loop of a. Inner loops count for the adjacency test
    // above but are not searched here.
    for (const EdgeUseDescriptor e : loopUseEdgeUses(outerLoopUse(a))) {
        const EdgeDescriptor ea = edge(e);
        if (std::any_of(usesB.begin(), usesB.end(), [&](EdgeUseDescriptor x) { return edge(x) == ea; })) {
            result.push_back(ea);
        }
    }
    return result;
}

// ---- values of the whole solid ------------------------------------------------------

const PolyBrep &Brep::polyBrep() const
{
    return data->polyBrep.get();
}

double Brep::area() const
{
    // Area, volume and centroid are parts of one result kept in the shared data, so copies of this
    // solid use the same one.
    return data->areaVolumeCentroid.get().area;
}

double Brep::widestGap() const
{
    return data && data->topology ? data->topology->kitBrep().widestGap() : 0;
}

double Brep::volume() const
{
    return data->areaVolumeCentroid.get().volume;
}

Point<double, 3> Brep::centroid() const
{
    return data->areaVolumeCentroid.get().centroid;
}

const Box<double, 3> &Brep::boundingBox() const
{
    return data->boundingBox.get();
}

const Box<double, 3> &Brep::tightBoundingBox() const
{
    return data->tightBoundingBox.get();
}

double Brep::tessellatedVolume() const
{
    // Measures the triangle mesh, so on curved solids it can differ from volume().
    return polyBrep().volume();
}

// ---- faces -----------------------------------------------------------------------------

double Brep::faceArea(FaceDescriptor f) const
{
    const auto a = topology().kitBrep().faceArea(f.value());
    return a ? a.value() : 0.0;
}

double Brep::tessellatedFaceArea(FaceDescriptor f) const
{
    const PolyBrep &mesh = polyBrep();
    double sum = 0;
    // A face beyond the end of the mesh's list has no triangles and gives 0.
    if (f.value() < mesh.faceDescriptorToPolyTriangleDescriptors.size()) {
        for (const auto t : mesh.faceDescriptorToPolyTriangleDescriptors[f.value()]) {
            sum += mesh.triangleArea(t);
        }
    }
    return sum;
}

Point<double, 3> Brep::facePoint(FaceDescriptor f, double s, double t) const
{
    return toPoint(topology().kitBrep().facePoint(f.value(), s, t));
}

Vector<double, 3> Brep::faceNormal(FaceDescriptor f, double s, double t) const
{
    return toVector(topology().kitBrep().faceNormal(f.value(), s, t));
}

std::pair<Vector<double, 3>, Vector<double, 3>> Brep::faceDerivatives(FaceDescriptor f, double s, double t) const
{
    const auto d = topology().kitBrep().faceDerivatives(f.value(), s, t);
    if (!d) {
        const V3 unset(unsetCoordinate, unsetCoordinate, unsetCoordinate);
        return {unset, unset};
    }
    return {toVector(d.value()[0]), toVector(d.value()[1])};
}

Box<double, 2> Brep::faceParameterBox(FaceDescriptor f) const
{
    // The kit keeps the trimmed extent as the face's parameter box itself.
    (void)f;
    return boxOf(Point<double, 2>(0.0, 0.0), Point<double, 2>(1.0, 1.0));
}

// Takes two kit calls: one finds the parameters of the nearest point, the other evaluates the face
// there. Failure in either gives unset coordinates.
Point<double, 3> Brep::closestFacePoint(const Point<double, 3> &p, FaceDescriptor f) const
{
    const auto st = topology().kitBrep().closestFaceParameters(f.value(), toKit(p));
    if (!st) {
        return P3(unsetCoordinate, unsetCoordinate, unsetCoordinate);
    }
    return facePoint(f, st.value()[0], st.value()[1]);
}

// The point need not lie on the face, as the normal is taken at the point closest to it. It is the
// normal of the face itself, not turned for a face use.
Vector<double, 3> Brep::faceNormalAt(const Point<double, 3> &p, FaceDescriptor f) const
{
    const auto st = topology().kitBrep().closestFaceParameters(f.value(), toKit(p));
    if (!st) {
        return V3(unsetCoordinate, unsetCoordinate, unsetCoordinate);
    }
    return faceNormal(f, st.value()[0], st.value()[1]);
}

std::optional<std::pair<Point<double, 3>, Point<double, 3>>> Brep::closestFacePoints(FaceDescriptor a,
                                                                                  FaceDescriptor b) const
{
    const auto r = topology().kitBrep().closestFacePoints(a.value(), b.value());
    // Two cases give nullopt: the kit call failed, or it succeeded without finding a pair.
    if (!r || !r.value()) {
        return std::nullopt;
    }
    return std::pair{toPoint((*r.value())[0]), toPoint((*r.value())[1])};
}

bool Brep::isInFrontOfFaceUse(FaceUseDescriptor u, const Point<double, 3> &q) const
{
    const FaceDescriptor f = face(u);
    if (!isPlanar(f)) {
        return false;
    }
    const V3 n = faceNormal(f, 0.5, 0.5);
    const P3 p = facePoint(f, 0.5, 0.5);
    // Compares positions along the normal, so any point of the plane serves as reference. For the
    // plane z = 2 with normal +z, a point at z = 5 gives 5 >= 2 and lies in front of the aligned
    // use, not of the opposite one. A point in the plane counts as in front of both.
    const double nq = dot(n, asVector(q));
    const double np = dot(n, asVector(p));
    return isAlignedWithFace(u) ? nq >= np : nq <= np;
}

bool Brep::areFacingFaceUses(FaceUseDescriptor a, FaceUseDescriptor b) const
{
    if (!arePlanarFacesParallel(*this, face(a), *this, face(b))) {
        return false;
    }
    V3 nb = faceNormal(face(b), 0.5, 0.5);
    V3 na = faceNormal(face(a), 0.5, 0.5);
    // The kit's normals belong to the faces, so they are flipped where a use runs against its
    // face, before the directions are compared.
    if (!isAlignedWithFace(b)) {
        nb = -nb;
    }
    if (!isAlignedWithFace(a)) {
        na = -na;
    }
    // The faces are parallel here, so the dot product of unit normals is close to 1 or -1, and
    // this test keeps only opposed ones.
    if (dot(na, nb) >= 1e-4) {
        return false;
    }
    // One side is enough to test. With opposed normals on parallel planes, a lies in front of b
    // exactly when b lies in front of a.
    return isInFrontOfFaceUse(b, facePoint(face(a), 0.5, 0.5));
}

// ---- edges -----------------------------------------------------------------------------

Point<double, 3> Brep::edgePoint(EdgeDescriptor e, double r) const
{
    return toPoint(topology().kitBrep().edgePoint(e, r));
}

Vector<double, 3> Brep::edgeTangent(EdgeDescriptor e, double r) const
{
    return toVector(topology().kitBrep().edgeTangent(e, r));
}

double Brep::edgeLength(EdgeDescriptor e) const
{
    const auto l = topology().kitBrep().edgeLength(e);
    return l ? l.value() : 0.0;
}

// The points run from r0 to r1 even when r0 is larger. The kit is asked for the ascending range,
// and the result is reversed: 0.8 to 0.2 is computed as 0.2 to 0.8. A failed call gives an empty
// list.
vnstd::vector<Point<double, 3>> Brep::edgePolyline(EdgeDescriptor e, double r0, double r1, double chordTolerance) const
{
    const bool reversed = r0 > r1;
    const auto points = topology().kitBrep().edgePolyline(e, std::min(r0, r1), std::max(r0, r1), chordTolerance);
    vnstd::vector<Point<double, 3>> result;
    if (points) {
        for (const auto &p : points.value()) {
            result.push_back(toPoint(p));
        }
    }
    if (reversed) {
        std::reverse(result.begin(), result.end());
    }
    return result;
}

bool Brep::isStraightEdge(EdgeDescriptor e) const
{
    return topology().kitBrep().isStraightEdge(e, 1e-4);
}

bool Brep::isCircularEdge(EdgeDescriptor e) const
{
    const auto c = topology().kitBrep().edgeCircle(e);
    // The call may succeed and still report that the edge is no circle, so both levels are tested.
    return c && c.value().has_value();
}

double Brep::edgeCircleRadius(EdgeDescriptor e) const
{
    const auto c = topology().kitBrep().edgeCircle(e);
    return c && c.value() ? c.value()->radius : 0.0;
}

// An edge that is no circle gives the origin, which could also be a real centre, so ask
// isCircularEdge first. The radius is 0 in that case.
Point<double, 3> Brep::edgeCircleCenter(EdgeDescriptor e) const
{
    const auto c = topology().kitBrep().edgeCircle(e);
    return c && c.value() ? toPoint(c.value()->center) : P3(0.0, 0.0, 0.0);
}

Point<double, 3> Brep::closestEdgePoint(EdgeDescriptor e, const Point<double, 3> &p) const
{
    const auto r = topology().kitBrep().closestEdgeParameter(e, toKit(p));
    if (!r) {
        return P3(unsetCoordinate, unsetCoordinate, unsetCoordinate);
    }
    return edgePoint(e, r.value());
}

std::optional<std::pair<Point<double, 3>, Point<double, 3>>> Brep::closestEdgePoints(EdgeDescriptor a,
                                                                                  EdgeDescriptor b) const
{
    const auto r = topology().kitBrep().closestEdgePoints(a, b);
    if (!r || !r.value()) {
        return std::nullopt;
    }
    return std::pair{toPoint((*r.value())[0]), toPoint((*r.value())[1])};
}

bool Brep::areEdgesCollinear(EdgeDescriptor a, EdgeDescriptor b) const
{
    if (!isStraightEdge(a) || !isStraightEdge(b) || !areStraightEdgesParallel(*this, a, *this, b)) {
        return false;
    }
    // The edges are known to be straight and parallel by now, so one point of a lying on the line
    // of b proves that they are collinear. The edges need not touch or overlap.
    const P3 m = edgePoint(a, 0.5);
    const P3 s = edgePoint(b, 0.0);
    const V3 t = edgeTangent(b, 0.5);
    // The line is given by two points, the start of b and that point moved along the tangent.
    const auto [foot, d] = projectOntoLine(m, s, s + t);
    (void)d;
    // The limit is a squared distance, so 1e-8 stands for 1e-4. A gap of 0.00005 gives 2.5e-9 and
    // passes.
    return squaredDistance(m, foot) < 1e-8;
}

// ---- parallelism -------------------------------------------------------------------------

bool arePlanarFacesParallel(const Brep &a, FaceDescriptor fa, const Brep &b, FaceDescriptor fb)
{
    // Both solids may be the same object, as in areFacingFaceUses.
    return arePlanarFacesParallel(nullptr, a, fa, nullptr, b, fb);
}

bool areStraightEdgesParallel(const Brep &a, EdgeDescriptor ea, const Brep &b, EdgeDescriptor eb)
{
    return areStraightEdgesParallel(nullptr, a, ea, nullptr, b, eb);
}

} // namespace vngeo::d3
