/*
 * Recolours chosen faces on a private copy of an assembly tree, and compares lists of 2D paths
 * regardless of order, position, quarter turns and mirroring. For colouring, each entity's
 * assembly path is validated, walked to its node, and the node's Brep is swapped for a coloured
 * copy. For comparison, pathsIsomorphic pairs the paths up, and each pair is moved to the origin,
 * turned through the symmetries and tested for coverage in both directions. Nothing is shared
 * between calls except the constant table of symmetries.
 */
#include "zorvbase/graph/geometryentity.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/brep.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <limits>

namespace zorv {

namespace {

using vngeo::d2::Path;
using vngeo::Point2d;

// The node of the (privately owned) tree that a valid path reaches, for editing it.
vngeo::d3::Assembly &resolveMutable(vngeo::d3::Assembly &root, const vngeo::d3::AssemblyPath &path)
{
    // The indices are followed unchecked, so the path must have passed isValidPath against this
    // same root. An empty path yields the root itself.
    vngeo::d3::Assembly *node = &root;
    for (const auto i : path.indices) {
        node = node->childList()[i].get();
    }
    return *node;
}

// A handle built without topology has no faces at all.
bool hasFace(const vngeo::d3::Brep &brep, vngeo::d3::FaceDescriptor face)
{
    return brep.sharedData() != nullptr && brep.sharedData()->topology != nullptr && brep.isValid(face);
}

// Column 0 receives (xx, xy) and column 1 (yx, yy), so axes(0, -1, 1, 0) gives the rows (0, 1) and
// (-1, 0).
vngeo::CoordinateSystem<double, 2> axes(double xx, double xy, double yx, double yy)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.unitaryMatrix(0, 0) = xx;
    cs.unitaryMatrix(1, 0) = xy;
    cs.unitaryMatrix(0, 1) = yx;
    cs.unitaryMatrix(1, 1) = yy;
    return cs;
}

// The quarter turns and mirrorings tried, identity first: matches found by an earlier
// system win.
const std::array<vngeo::CoordinateSystem<double, 2>, 8> &squareSymmetries()
{
    static const std::array<vngeo::CoordinateSystem<double, 2>, 8> systems{
        axes(1, 0, 0, 1),  axes(0, -1, 1, 0), axes(-1, 0, 0, -1), axes(0, 1, -1, 0),
        axes(1, 0, 0, -1), axes(0, 1, 1, 0),  axes(-1, 0, 0, 1),  axes(0, -1, -1, 0),
    };
    return systems;
}

bool matchesUnderSymmetry(const Path &a, const Path &movedB, double tolerance)
{
    for (const auto &cs : squareSymmetries()) {
        // Turning moves the path away from the origin, so it is shifted back before comparing. A
        // half turn takes a box of 0..4 by 0..2 to -4..0 by -2..0, which the shift returns to 0..4
        // by 0..2.
        const Path ta = moveToOrigin(vngeo::d2::transformed(a, cs));
        // Both directions are needed: a short path lying on a longer one is covered by it, but not
        // the reverse.
        if (isCoveredBy(ta, movedB, tolerance) && isCoveredBy(movedB, ta, tolerance)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::shared_ptr<vngeo::d3::Assembly> setFaceColors(const std::shared_ptr<const vngeo::d3::Assembly> &assembly,
                                                   const std::vector<GeometryEntity> &entities,
                                                   const vngeo::Vector<double, 3> &color)
{
    auto copy = vngeo::d3::Assembly::deepCopy(*assembly, nullptr);
    for (const GeometryEntity &entity : entities) {
        const auto *face = std::get_if<vngeo::d3::FaceDescriptor>(&entity.descriptor);
        if (face == nullptr) {
            SPDLOG_ERROR("setFaceColors():  Cannot set face of edge entity");
            continue;
        }
        if (!vngeo::d3::isValidPath(copy.get(), entity.assemblyPath)) {
            SPDLOG_ERROR("setFaceColors():  Ignoring invalid assembly path");
            continue;
        }
        vngeo::d3::Assembly &target = resolveMutable(*copy, entity.assemblyPath);
        if (!target.brep()) {
            SPDLOG_ERROR("setFaceColors():  Resolved assembly does not provide Brep");
            continue;
        }
        // The face is checked on the new Brep before that is installed, so a rejected descriptor
        // leaves the target as it was. Later entities on the same assembly start from the Brep set
        // here and keep the earlier colours.
        auto coloured = vngeo::d3::Brep::create(*target.brep());
        if (!hasFace(*coloured, *face)) {
            SPDLOG_ERROR("setFaceColors():  Ignoring invalid face descriptor");
            continue;
        }
        coloured->setFaceColor(*face, color);
        target.setBrep(std::move(coloured));
    }
    return copy;
}

// Each path of b can be claimed once, and the first fit is kept without backtracking. Every pair
// finds its own shift and symmetry, so the placement of the paths relative to one another does not
// count.
bool pathsIsomorphic(const std::vector<Path> &a, const std::vector<Path> &b, double tolerance)
{
    if (a.size() != b.size()) {
        return false;
    }
    std::vector<bool> used(b.size(), false);
    for (const Path &pathA : a) {
        bool matched = false;
        for (std::size_t j = 0; j < b.size() && !matched; ++j) {
            if (used[j]) {
                continue;
            }
            if (matchesUnderSymmetry(pathA, moveToOrigin(b[j]), tolerance)) {
                used[j] = true;
                matched = true;
            }
        }
        if (!matched) {
            return false;
        }
    }
    return true;
}

Path moveToOrigin(const Path &path)
{
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    for (const auto &segment : path) {
        const auto box = vngeo::d2::boundingBox(segment);
        minX = std::min(minX, box.lower.x());
        minY = std::min(minY, box.lower.y());
    }
    // Without segments both minima still hold the largest double, which must not be used as a
    // shift.
    if (path.empty()) {
        return path;
    }
    return vngeo::d2::translated(path, -minX, -minY);
}

// Only sample points of a are tested, each against all segments of b. If b is empty, the first
// sample point already gives false.
bool isCoveredBy(const Path &a, const Path &b, double tolerance)
{
    for (const Point2d &p : vngeo::d2::samplePointList(a)) {
        const bool near = std::any_of(b.begin(), b.end(), [&](const auto &s) { return s.isNear(p, tolerance); });
        if (!near) {
            return false;
        }
    }
    return true;
}

} // namespace zorv
