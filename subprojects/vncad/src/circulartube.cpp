/*
 * Decides whether a Brep is a circular tube and measures the tube found. Faces that fit a cylinder
 * are grouped by common surface, the groups are clustered by common axis, and the best scored
 * cluster supplies its innermost and outermost groups as the two walls. The faces left over are
 * then split into those that join both walls and the rest, which may not outweigh the tube. The
 * measuring methods fit the first face of a wall again on each call, so they need the Brep and
 * non-empty wall lists.
 */
#include "circulartube.hpp"

#include "vngeo3d/d3/facefit.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vncad {

using vngeo::d3::Brep;
using vngeo::d3::EdgeDescriptor;
using vngeo::d3::FaceCylinder;
using vngeo::d3::FaceDescriptor;
using vngeo::d3::FaceSurface;
using Point3 = vngeo::Point<double, 3>;
using Vector3 = vngeo::Vector<double, 3>;
using Fits = std::vector<std::optional<FaceSurface>>;

namespace {

// The coarse fit groups faces and measures the tube; the close fit compares the radii
// of the two walls.
constexpr double coarseFitTolerance = 1;
constexpr double closeFitTolerance = 1e-4;
// Squared distances below this make axis points coincide or lie on a line.
constexpr double axisLine2 = 1e-8;
// A point lies on a cylinder when its squared distance from the axis is within this of
// the squared radius; chords of a closed group add up to less than its square root.
constexpr double onCylinder2 = 1;
constexpr double closedChordSum2 = 1;

FaceCylinder closeCylinder(const Brep &brep, FaceUseDescriptor use)
{
    return detail::cylinderOf(brep.cylinderOfFace(Brep::face(use), closeFitTolerance));
}

Vector3 unit(const Vector3 &v)
{
    return v / vngeo::norm(v);
}

// Coordinates across a cylinder's axis: x along the circumference at the face's middle,
// y from the axis out through that middle, so x^2 + y^2 is the squared distance from
// the axis.
class CrossSection
{
public:
    CrossSection(const Brep &brep, FaceDescriptor face)
    {
        const FaceCylinder c = detail::cylinderOf(detail::faceSurfaceFit(brep, face));
        const Point3 p = brep.facePoint(face, 0.5, 0.5);
        foot = vngeo::d3::projectOntoLine(p, c.axisPoint, c.axisPoint2).first;
        radial = unit(p - foot);
        across = unit(vngeo::cross(radial, c.axisPoint2 - c.axisPoint));
    }

    // Both directions are perpendicular to the axis, so a point's position along the tube drops
    // out and points from different heights can be compared.
    [[nodiscard]] std::pair<double, double> operator()(const Point3 &p) const
    {
        const Vector3 d = p - foot;
        return {vngeo::dot(across, d), vngeo::dot(radial, d)};
    }

private:
    Point3 foot;
    Vector3 radial;
    Vector3 across;
};

bool isNear(const Point3 &a, const Point3 &b)
{
    return vngeo::squaredDistance(a, b) < axisLine2;
}

// Point p coincides with a or b or lies on the line through them.
bool liesOnLine(const Point3 &p, const Point3 &a, const Point3 &b)
{
    if (isNear(p, a) || isNear(p, b)) {
        return true;
    }
    return isNear(p, vngeo::d3::projectOntoLine(p, a, b).first);
}

// The cluster's axis lies on the group's axis line (a group without an axis line goes
// with any cluster).
bool isOnAxisOf(const FaceCylinder &clusterAxis, const FaceCylinder &group)
{
    if (isNear(group.axisPoint, group.axisPoint2)) {
        return true;
    }
    // Both axis points have to lie on the line; a single one would also admit an axis that merely
    // crosses it.
    return liesOnLine(clusterAxis.axisPoint, group.axisPoint, group.axisPoint2)
        && liesOnLine(clusterAxis.axisPoint2, group.axisPoint, group.axisPoint2);
}

// The first group with the smallest radius and the last one with the largest.
const detail::CylinderGroup &innermost(const detail::CylinderCluster &cluster)
{
    return *std::min_element(cluster.begin(), cluster.end(), [](const auto &a, const auto &b) {
        return a.cylinder.squaredRadius < b.cylinder.squaredRadius;
    });
}

const detail::CylinderGroup &outermost(const detail::CylinderCluster &cluster)
{
    // max_element keeps the first of equal elements, so the reverse iterators make it the last
    // group. With two groups of equal radius, this returns the second and innermost() the first,
    // not the same one twice.
    return *std::max_element(cluster.rbegin(), cluster.rend(), [](const auto &a, const auto &b) {
        return a.cylinder.squaredRadius < b.cylinder.squaredRadius;
    });
}

// The edges bounding the faces (outer and inner loops), sorted, each once.
std::vector<EdgeDescriptor> boundingEdges(const Brep &brep, const std::vector<FaceDescriptor> &faces)
{
    std::vector<EdgeDescriptor> edges;
    const auto addLoop = [&](vngeo::d3::LoopDescriptor loop) {
        for (const auto use : brep.loopEdgeUses(loop)) {
            edges.push_back(brep.edge(use));
        }
    };
    for (const FaceDescriptor f : faces) {
        addLoop(brep.outerLoop(f));
        for (const auto loop : brep.innerLoops(f)) {
            addLoop(loop);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

bool sharesEdge(const std::vector<EdgeDescriptor> &sortedA, const std::vector<EdgeDescriptor> &sortedB)
{
    auto a = sortedA.begin();
    auto b = sortedB.begin();
    // Advances the side with the smaller edge: with 2, 5, 9 against 3, 5 it passes 2, then 3, and
    // meets at 5.
    while (a != sortedA.end() && b != sortedB.end()) {
        if (*a == *b) {
            return true;
        }
        *a < *b ? ++a : ++b;
    }
    return false;
}

// Per face the use that the shells of region 0 give it (the last one listed), or
// nothing for a face outside them.
std::vector<std::optional<FaceUseDescriptor>> regionFaceUses(const Brep &brep)
{
    std::vector<std::optional<FaceUseDescriptor>> table(brep.faceCount());
    // Without regions no face has a use, so the caller ends up with no end faces and finds no
    // tube.
    if (brep.regionCount() == 0) {
        return table;
    }
    for (const auto shell : brep.regionShells(0)) {
        for (const FaceUseDescriptor use : brep.shellFaceUses(shell)) {
            table[Brep::face(use).value()] = use;
        }
    }
    return table;
}

FaceUses faceUsesOfFaces(const std::vector<std::optional<FaceUseDescriptor>> &table, const std::vector<FaceDescriptor> &faces)
{
    FaceUses uses;
    uses.reserve(faces.size());
    for (const FaceDescriptor f : faces) {
        if (const auto use = table[f.value()]) {
            uses.push_back(*use);
        }
    }
    return uses;
}

} // namespace

namespace detail {

std::optional<FaceSurface> faceSurfaceFit(const Brep &brep, FaceDescriptor face)
{
    return brep.cylinderOfFace(face, coarseFitTolerance);
}

FaceCylinder cylinderOf(const std::optional<FaceSurface> &fit)
{
    if (!fit) {
        throw std::bad_variant_access();
    }
    return std::get<FaceCylinder>(*fit);
}

std::vector<CylinderGroup> groupCoincidentCylinders(const Fits &fits)
{
    std::vector<CylinderGroup> groups;
    for (unsigned f = 0; f < fits.size(); ++f) {
        if (!fits[f] || !std::holds_alternative<FaceCylinder>(*fits[f])) {
            continue;
        }
        // A face is compared with the cylinder of the group's first face, which is not updated as
        // faces join, so the outcome can depend on the order of the faces.
        const auto match = std::find_if(groups.begin(), groups.end(), [&](const CylinderGroup &g) {
            return vngeo::d3::isSameFaceSurface(*fits[f], FaceSurface(g.cylinder), coarseFitTolerance);
        });
        if (match != groups.end()) {
            match->faces.emplace_back(f);
        } else {
            groups.push_back({{FaceDescriptor(f)}, std::get<FaceCylinder>(*fits[f])});
        }
    }
    return groups;
}

std::vector<CylinderCluster> clusterCoaxialGroups(std::vector<CylinderGroup> groups)
{
    std::vector<CylinderCluster> clusters;
    for (CylinderGroup &g : groups) {
        const auto match = std::find_if(clusters.begin(), clusters.end(), [&](const CylinderCluster &c) {
            return isOnAxisOf(c.front().cylinder, g.cylinder);
        });
        if (match != clusters.end()) {
            match->push_back(std::move(g));
        } else {
            clusters.push_back({std::move(g)});
        }
    }
    return clusters;
}

bool isClosedGroup(const CylinderGroup &group, const Brep &brep)
{
    const CrossSection across(brep, group.faces.front());
    double sx = 0;
    double sy = 0;
    // The chords of faces that together run all the way round add up to zero. Two half cylinders
    // of radius 10 give (20, 0) and (-20, 0), sum 0, closed; one half alone gives 400 for the
    // squared sum, so it counts as open.
    for (const FaceDescriptor f : group.faces) {
        const auto box = brep.faceParameterBox(f);
        const auto [lx, ly] = across(brep.facePoint(f, box.lower.x(), box.lower.y()));
        const auto [ux, uy] = across(brep.facePoint(f, box.upper.x(), box.upper.y()));
        sx += ux - lx;
        sy += uy - ly;
    }
    return sx * sx + sy * sy < closedChordSum2;
}

double innerCylinderScore(const CylinderCluster &cluster, const Brep &brep)
{
    const CylinderGroup &inner = innermost(cluster);
    const CrossSection across(brep, inner.faces.front());
    const auto isOnInner = [&](const Point3 &p) {
        const auto [x, y] = across(p);
        // The tolerance applies to squared distances, so the band narrows as the radius grows: at
        // radius 10 a distance of 10.04 is off by 0.80 and passes, at radius 100 a distance of
        // 100.01 is off by 2.00 and fails.
        return std::abs(x * x + y * y - inner.cylinder.squaredRadius) <= onCylinder2;
    };
    double score = 0;
    // All faces of the Brep are scored, not just the cluster's, so area away from the inner
    // cylinder lowers the score.
    for (unsigned i = 0; i < brep.faceCount(); ++i) {
        const FaceDescriptor f(i);
        const auto box = brep.faceParameterBox(f);
        bool onInner = true;
        // The samples run along the diagonal of the parameter box; one miss puts the whole area of
        // the face on the negative side.
        for (const double t : {0.1, 0.5, 0.9}) {
            const double s = box.lower.x() + (box.upper.x() - box.lower.x()) * t;
            const double u = box.lower.y() + (box.upper.y() - box.lower.y()) * t;
            if (!isOnInner(brep.facePoint(f, s, u))) {
                onInner = false;
                break;
            }
        }
        score += onInner ? brep.tessellatedFaceArea(f) : -brep.tessellatedFaceArea(f);
    }
    return score;
}

} // namespace detail

std::optional<CircularTube> detectCircularTube(const Brep &brep)
{
    const unsigned n = brep.faceCount();
    Fits fits(n);
    double cylinderArea = 0;
    double otherArea = 0;
    for (unsigned f = 0; f < n; ++f) {
        fits[f] = detail::faceSurfaceFit(brep, FaceDescriptor(f));
        const bool isCylinder = fits[f] && std::holds_alternative<FaceCylinder>(*fits[f]);
        (isCylinder ? cylinderArea : otherArea) += brep.tessellatedFaceArea(FaceDescriptor(f));
    }
    // A tube has to be long enough for its walls to outweigh its ends. With radii 10 and 5, a
    // length of 2 gives walls of about 188 against ends of 471 and is rejected, while a length of
    // 10 gives 942 and passes.
    if (otherArea > cylinderArea) {
        return std::nullopt;
    }

    std::vector<detail::CylinderCluster> clusters = detail::clusterCoaxialGroups(detail::groupCoincidentCylinders(fits));
    // A tube needs two radii on one axis.
    std::erase_if(clusters, [](const detail::CylinderCluster &c) { return c.size() < 2; });
    if (clusters.empty()) {
        return std::nullopt;
    }
    const detail::CylinderCluster *chosen = &clusters.front();
    double best = detail::innerCylinderScore(*chosen, brep);
    for (auto c = std::next(clusters.begin()); c != clusters.end(); ++c) {
        const double score = detail::innerCylinderScore(*c, brep);
        if (score > best) {
            best = score;
            chosen = &*c;
        }
    }

    const detail::CylinderGroup &inner = innermost(*chosen);
    const detail::CylinderGroup &outer = outermost(*chosen);
    if (&inner == &outer || !detail::isClosedGroup(inner, brep) || !detail::isClosedGroup(outer, brep)) {
        return std::nullopt;
    }

    const auto table = regionFaceUses(brep);
    CircularTube tube;
    tube.faceUses = faceUsesOfFaces(table, outer.faces);
    tube.otherFaceUses = faceUsesOfFaces(table, inner.faces);

    // Cylinders of the chosen cluster that lie between the two walls are not marked, so they are
    // sorted with the other faces below.
    std::vector<bool> inGroup(n, false);
    for (const auto *g : {&inner, &outer}) {
        for (const FaceDescriptor f : g->faces) {
            inGroup[f.value()] = true;
        }
    }
    const auto innerEdges = boundingEdges(brep, inner.faces);
    const auto outerEdges = boundingEdges(brep, outer.faces);
    std::vector<FaceDescriptor> endFaces;
    std::vector<FaceDescriptor> otherFaces;
    for (unsigned f = 0; f < n; ++f) {
        if (inGroup[f]) {
            continue;
        }
        const auto edges = boundingEdges(brep, {FaceDescriptor(f)});
        // The wall of a hole cut through the tube also touches both walls, so it counts here along
        // with the ring faces at the ends.
        const bool joinsWalls = sharesEdge(edges, innerEdges) && sharesEdge(edges, outerEdges);
        (joinsWalls ? endFaces : otherFaces).emplace_back(f);
    }
    tube.remainingFaceUses = faceUsesOfFaces(table, endFaces);
    if (tube.remainingFaceUses.empty()) {
        return std::nullopt;
    }
    const FaceUses others = faceUsesOfFaces(table, otherFaces);
    if (detail::meshArea(brep, others) > detail::meshArea(brep, tube.faces())) {
        return std::nullopt;
    }
    // The empty checks come first because front() needs an element. The strict comparison uses the
    // same faces and the same close fit as wallThickness(), so a tube that is returned does not
    // report a negative thickness there.
    if (tube.faceUses.empty() || tube.otherFaceUses.empty()
        || !(closeCylinder(brep, tube.faceUses.front()).squaredRadius
             > closeCylinder(brep, tube.otherFaceUses.front()).squaredRadius)) {
        return std::nullopt;
    }
    // The tube shares ownership of the Brep, which its face uses refer to; the Brep must therefore
    // already be held by a shared_ptr.
    tube.brep = brep.shared_from_this();
    return tube;
}

// Uses the coarse fit, so it need not match the close fit behind wallThickness() to the last
// digit.
double CircularTube::outerRadius() const
{
    return std::sqrt(detail::cylinderOf(detail::faceSurfaceFit(*brep, Brep::face(faceUses.front()))).squaredRadius);
}

double CircularTube::wallThickness() const
{
    // The thickness is a small difference of two larger radii, so both come from the close fit:
    // squared radii 400 and 324 give 20 - 18 = 2.
    return std::sqrt(closeCylinder(*brep, faceUses.front()).squaredRadius)
        - std::sqrt(closeCylinder(*brep, otherFaceUses.front()).squaredRadius);
}

// Not normalised: the length is the distance between the two axis points of the fit.
vngeo::Vector<double, 3> CircularTube::axisVector() const
{
    const FaceCylinder c = detail::cylinderOf(detail::faceSurfaceFit(*brep, Brep::face(faceUses.front())));
    return c.axisPoint2 - c.axisPoint;
}

} // namespace vncad
