/*
 * Sorts the flat contour of an unrolled tube into the layers of a cutting drawing. The outline is
 * split into lines on its lowest or highest y, which form the seam, and the remaining contour
 * pieces. Where only one border has a seam piece, a filler line on the other closes the gap;
 * touching pieces are then merged, and notch halves on opposite borders are joined into one path.
 * The order matters, because two halves are only recognised once their ends mirror each other.
 * Closed results become inner contours, open ones outer contours.
 */
#include "cam/tubecuttinglayers.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zorv::cam::tubeCutting {

namespace {

using vngeo::Box2d;
using vngeo::Point2d;

// A segment end on a border, a point on a path, a path that is closed.
constexpr double onBorderTolerance = 1e-4;
// Two heights or two x values are the same.
constexpr double equalCoordinateTolerance = 1e-6;
// How far the tube outline lines reach beyond the outline on each side.
constexpr double outlineOverhang = 20;

[[nodiscard]] bool coincide(Point2d a, Point2d b)
{
    return vngeo::squaredDistance(a, b) < vngeo::d2::coincidentSquared;
}

[[nodiscard]] bool sameCoordinate(double a, double b)
{
    return std::abs(a - b) < equalCoordinateTolerance;
}

// The path must hold at least one segment, as front() on an empty path is undefined; the same goes
// for lastPoint.
[[nodiscard]] Point2d firstPoint(const Path &path)
{
    return path.front().from;
}

[[nodiscard]] Point2d lastPoint(const Path &path)
{
    return path.back().to;
}

[[nodiscard]] Segment reversedSegment(const Segment &s)
{
    return vngeo::d2::reversed(Path{s}).front();
}

[[nodiscard]] Path concatenated(Path first, const Path &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The other border's height for a height on one border.
[[nodiscard]] double mirroredHeight(double y, const Box2d &box)
{
    // A height that is not on the lower border is taken to be on the upper one, so this only makes
    // sense for points on a border. With borders at 0 and 100, 0 gives 100 and 100 gives 0.
    return std::abs(y - box.lower.y()) < equalCoordinateTolerance ? box.upper.y() : box.lower.y();
}

[[nodiscard]] Point2d mirrored(Point2d p, const Box2d &box)
{
    return {p.x(), mirroredHeight(p.y(), box)};
}

// Both ends must lie on the same border; a line from one border to the other, such as a straight
// tube end, stays a contour piece. Segments other than lines are never seam.
[[nodiscard]] bool isSeamSegment(const Segment &s, const Box2d &box)
{
    if (s.type != Segment::Type::line) {
        return false;
    }
    const auto onHeight = [&](double y) {
        return std::abs(s.from.y() - y) < onBorderTolerance && std::abs(s.to.y() - y) < onBorderTolerance;
    };
    return onHeight(box.upper.y()) || onHeight(box.lower.y());
}

[[nodiscard]] bool anyPathNear(const std::vector<Path> &paths, Point2d p)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&](const Path &path) { return vngeo::d2::isNear(path, p, onBorderTolerance); });
}

// The line on the border at height `border` from p (or its mirror image) to q (or its
// mirror image).
[[nodiscard]] Segment fillerLine(Point2d p, Point2d q, double border, const Box2d &box)
{
    const Point2d start = sameCoordinate(border, p.y()) ? p : mirrored(p, box);
    const Point2d end = sameCoordinate(q.y(), start.y()) ? q : mirrored(q, box);
    return Segment(start, end);
}

} // namespace

bool segmentTouchesPath(const Segment &segment, const Path &path)
{
    if (path.empty()) {
        return false;
    }
    const Point2d first = firstPoint(path);
    const Point2d last = lastPoint(path);
    return coincide(segment.from, first) || coincide(segment.from, last) || coincide(segment.to, first)
        || coincide(segment.to, last);
}

bool pathsTouch(const Path &first, const Path &second)
{
    if (first.empty() || second.empty()) {
        return false;
    }
    for (const Point2d a : {firstPoint(first), lastPoint(first)}) {
        for (const Point2d b : {firstPoint(second), lastPoint(second)}) {
            if (coincide(a, b)) {
                return true;
            }
        }
    }
    return false;
}

// Only the end points are compared, in either direction, since the two halves of a notch need not
// have the same shape.
bool isMirroredPath(const Path &candidate, const Box2d &box, const Path &notch)
{
    if (candidate.empty() || notch.empty()) {
        return false;
    }
    const Point2d first = mirrored(firstPoint(candidate), box);
    const Point2d last = mirrored(lastPoint(candidate), box);
    return (coincide(first, firstPoint(notch)) && coincide(last, lastPoint(notch)))
        || (coincide(last, firstPoint(notch)) && coincide(first, lastPoint(notch)));
}

// Each segment is compared only with the end of the newest path, so the segments must come in
// outline order. An outline that starts in the middle of a run yields that run as two paths; for
// contour pieces mergeTouchingPaths joins them again.
std::vector<Path> chainSegments(const std::vector<Segment> &segments)
{
    std::vector<Path> paths;
    for (const Segment &s : segments) {
        if (paths.empty() || !coincide(s.from, lastPoint(paths.back()))) {
            paths.push_back({s});
        } else {
            paths.back().push_back(s);
        }
    }
    return paths;
}

// The cover of a border changes only at the ends of seam paths, so between two neighbouring ends
// one test at the middle decides for the whole stretch. A stretch covered on both borders or on
// neither gets no filler. With borders at 0 and 100, ends (0, 0) and (50, 100) and only the lower
// border covered at x = 25, the filler runs from (0, 100) to (50, 100).
std::vector<Segment> seamGapFillers(const std::vector<Path> &seamPaths, const Box2d &box)
{
    std::vector<Point2d> ends;
    for (const Path &path : seamPaths) {
        if (!path.empty()) {
            ends.push_back(firstPoint(path));
            ends.push_back(lastPoint(path));
        }
    }
    std::stable_sort(ends.begin(), ends.end(), [](Point2d a, Point2d b) { return a.x() < b.x(); });

    std::vector<Segment> fillers;
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        const Point2d p = ends[i];
        const Point2d q = ends[i + 1];
        const double mirroredP = mirroredHeight(p.y(), box);
        const double mirroredQ = mirroredHeight(q.y(), box);
        // own: the height of p's border; other: the height of the other border.
        double own = 0;
        double other = 0;
        if (sameCoordinate(p.y(), q.y())) {
            own = (p.y() + q.y()) / 2;
            other = (mirroredQ + mirroredP) / 2;
        } else {
            own = (p.y() + mirroredQ) / 2;
            other = (q.y() + mirroredP) / 2;
        }
        const double middle = (p.x() + q.x()) / 2;
        const bool onOwn = anyPathNear(seamPaths, {middle, own});
        const bool onOther = anyPathNear(seamPaths, {middle, other});
        if (onOwn && !onOther) {
            fillers.push_back(fillerLine(p, q, other, box));
        } else if (onOther && !onOwn) {
            fillers.push_back(fillerLine(p, q, own, box));
        }
    }
    return fillers;
}

// Each segment extends only the first path it touches, so a filler that bridges two paths leaves
// them touching but separate until mergeTouchingPaths runs. A segment that touches none starts a
// path that later segments can extend.
std::vector<Path> attachSegmentsToPaths(std::vector<Path> paths, const std::vector<Segment> &segments)
{
    for (const Segment &s : segments) {
        const auto path =
            std::find_if(paths.begin(), paths.end(), [&](const Path &p) { return segmentTouchesPath(s, p); });
        if (path == paths.end()) {
            paths.push_back({s});
            continue;
        }
        if (coincide(s.from, lastPoint(*path))) {
            path->push_back(s);
        } else if (coincide(s.to, lastPoint(*path))) {
            path->push_back(reversedSegment(s));
        } else if (coincide(s.to, firstPoint(*path))) {
            path->insert(path->begin(), s);
        } else {
            path->insert(path->begin(), reversedSegment(s));
        }
    }
    return paths;
}

// Grows one path until no other touches it, then starts the next. Each join takes a path off the
// list, so the loops end. Paths may come out reversed and in another order.
std::vector<Path> mergeTouchingPaths(std::vector<Path> paths)
{
    std::vector<Path> result;
    while (!paths.empty()) {
        Path joined = std::move(paths.back());
        paths.pop_back();
        for (;;) {
            const auto touching =
                std::find_if(paths.begin(), paths.end(), [&](const Path &r) { return pathsTouch(joined, r); });
            if (touching == paths.end()) {
                break;
            }
            Path other = std::move(*touching);
            paths.erase(touching);
            if (coincide(lastPoint(joined), firstPoint(other))) {
                joined = concatenated(std::move(joined), other);
            } else if (coincide(lastPoint(other), firstPoint(joined))) {
                joined = concatenated(std::move(other), joined);
            } else if (coincide(lastPoint(joined), lastPoint(other))) {
                joined = concatenated(std::move(joined), vngeo::d2::reversed(std::move(other)));
            } else {
                // Here the two starts meet; turning `joined` round puts its start at the end,
                // where `other` begins.
                joined = concatenated(vngeo::d2::reversed(std::move(joined)), other);
            }
        }
        result.push_back(std::move(joined));
    }
    return result;
}

// Handles notches that cross the seam and so appear as one half on each border. Paths that are
// empty, already closed or run between different heights, like the tube ends, pass through
// unchanged, as do those without a partner.
std::vector<Path> joinNotchesAcrossSeam(std::vector<Path> paths, const Box2d &box)
{
    std::vector<Path> final;
    while (!paths.empty()) {
        Path notch = std::move(paths.back());
        paths.pop_back();
        if (notch.empty() || coincide(firstPoint(notch), lastPoint(notch))
            || std::abs(firstPoint(notch).y() - lastPoint(notch).y()) > equalCoordinateTolerance) {
            final.push_back(std::move(notch));
            continue;
        }
        const auto partner =
            std::find_if(paths.begin(), paths.end(), [&](const Path &n) { return isMirroredPath(n, box, notch); });
        if (partner == paths.end()) {
            final.push_back(std::move(notch));
            continue;
        }
        Path other = std::move(*partner);
        paths.erase(partner);
        // The halves must run head to tail, so the partner is reversed if it does not begin at the
        // x where the notch ends.
        if (std::abs(lastPoint(notch).x() - firstPoint(other).x()) > equalCoordinateTolerance) {
            other = vngeo::d2::reversed(std::move(other));
        }
        // For a notch ending at (170, 100) and a partner starting at (170, 0) the shift is (0,
        // 100) and the partner moves up by 100. With the roles swapped it is (0, -100), and the
        // notch moves up by the negated shift.
        const vngeo::Vector2d shift = lastPoint(notch) - firstPoint(other);
        // The piece on the lower border is moved up onto the upper one.
        if (shift.y() > 0) {
            final.push_back(concatenated(std::move(notch), vngeo::d2::translated(other, shift.x(), shift.y())));
        } else {
            final.push_back(concatenated(vngeo::d2::translated(notch, -shift.x(), -shift.y()), other));
        }
    }
    return final;
}

// Each bend zone polygon gives its lowest and highest y, and equal heights are kept once, so
// neighbouring zones do not draw a shared line twice. For a box from x = 0 to 300 the lines run
// from -20 to 320.
std::vector<Segment> tubeOutlineLines(const std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> &bendZones,
                                      const Box2d &box)
{
    std::vector<double> heights;
    const auto keep = [&](double y) {
        if (std::none_of(heights.begin(), heights.end(), [&](double h) { return sameCoordinate(h, y); })) {
            heights.push_back(y);
        }
    };
    for (const auto &zone : bendZones) {
        for (const auto &polygon : zone) {
            const Box2d &zoneBox = polygon.outerPolygon.boundingBox();
            keep(zoneBox.lower.y());
            keep(zoneBox.upper.y());
        }
    }
    std::vector<Segment> lines;
    lines.reserve(heights.size());
    for (const double y : heights) {
        lines.emplace_back(Point2d{box.lower.x() - outlineOverhang, y}, Point2d{box.upper.x() + outlineOverhang, y});
    }
    return lines;
}

// Gives nothing unless there is exactly one region and its outline has both seam pieces and other
// pieces.
std::optional<vngeo::d2::Layered> cuttingLayers(const TwoDimRepresentation &representation)
{
    if (representation.innerOuterPolygons.size() != 1) {
        return std::nullopt;
    }
    const vngeo::d2::InnerOuterPolygon &flat = representation.innerOuterPolygons.front();
    const Box2d box = flat.outerPolygon.boundingBox();

    std::vector<Segment> seamSegments;
    std::vector<Segment> contourSegments;
    for (const Segment &s : flat.outerPolygon.path) {
        (isSeamSegment(s, box) ? seamSegments : contourSegments).push_back(s);
    }
    const std::vector<Path> seamPaths = chainSegments(seamSegments);
    std::vector<Path> contourPaths = chainSegments(contourSegments);
    if (seamPaths.empty() || contourPaths.empty()) {
        return std::nullopt;
    }
    contourPaths = mergeTouchingPaths(attachSegmentsToPaths(std::move(contourPaths), seamGapFillers(seamPaths, box)));
    contourPaths = joinNotchesAcrossSeam(std::move(contourPaths), box);

    vngeo::d2::Layered layered;
    layered.layers = {{"black", 0}, {"red", 8}, {"cyan", 4}, {"blue", 5}};
    for (Path &contour : contourPaths) {
        // Tested before the next statement moves the contour away. A tube end stays open because
        // it runs from one border to the other.
        const bool closed = vngeo::d2::isClosed(contour, onBorderTolerance);
        layered.layeredPaths.emplace_back(closed ? innerContourLayer : outerContourLayer, std::move(contour));
    }
    for (const Path &seam : seamPaths) {
        layered.layeredPaths.emplace_back(seamLayer, seam);
    }
    for (const vngeo::d2::Polygon &hole : flat.innerPolygons) {
        layered.layeredPaths.emplace_back(innerContourLayer, hole.path);
    }
    for (const Segment &line : tubeOutlineLines(representation.bendZones, box)) {
        layered.layeredPaths.emplace_back(outlineLayer, Path{line});
    }
    vngeo::d2::buildLayerIndex(layered);
    return layered;
}

} // namespace zorv::cam::tubeCutting
