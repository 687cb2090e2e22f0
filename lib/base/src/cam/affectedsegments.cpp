/*
 * Collects the hole edges that lie close enough to a bend line to be affected by the lower die.
 * Each bend line becomes a rectangular band, hole segments overlapping it are cut at its boundary,
 * and the pieces inside are kept. Hole segments of the bend zones are then appended whole. Outer
 * contours are not examined.
 */
#include "zorvbase/cam/affectedsegments.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/polygonrelations.hpp"

#include <optional>

namespace zorv::cam {

namespace {

using vngeo::Point2d;
using vngeo::Vector2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

constexpr double tolerance = 1e-4;

bool coincide(Point2d a, Point2d b)
{
    return vngeo::squaredDistance(a, b) < vngeo::d2::coincidentSquared;
}

// Whether the piece lies inside the band: its middle sample inside and off the boundary.
// Pieces too short for three samples never do.
bool isInside(const Segment &piece, const Polygon &band)
{
    const auto samples = vngeo::d2::discretize(piece);
    if (samples.size() <= 2) {
        return false;
    }
    const Point2d middle = samples[samples.size() / 2];
    // contains may accept points on the boundary within the tolerance, so the second test drops
    // pieces that run along the band's edge.
    return band.contains(middle, tolerance) && !vngeo::d2::isNear(band.path, middle, tolerance);
}

// The pieces of s inside the band, cut at its crossings with the band's boundary; the
// pieces come from the end of s towards its start.
void appendPiecesInside(const Segment &s, const Polygon &band, std::vector<Segment> &out)
{
    const auto crossings = vngeo::d2::intersections(Path{s}, band.path, tolerance);
    // Without a crossing the segment is taken whole and untested, so the caller must already know
    // that it overlaps the band.
    if (crossings.empty()) {
        out.push_back(s);
        return;
    }
    const auto keep = [&](const Segment &piece) {
        if (isInside(piece, band)) {
            out.push_back(piece);
        }
    };
    std::optional<Segment> rest = s;
    // Walking backwards lets each split take the tail off what remains. With s from x = 0 to 10
    // and crossings at 3 and 6, 6..10 is dropped, 3..6 kept and 0..3 dropped after the loop.
    for (auto p = crossings.rbegin(); p != crossings.rend() && rest; ++p) {
        if (coincide(*p, rest->to)) {
            continue;
        }
        if (coincide(*p, rest->from)) {
            keep(*rest);
            rest.reset();
            break;
        }
        auto [first, second] = vngeo::d2::split(*rest, *p);
        keep(second);
        rest = first;
    }
    if (rest) {
        keep(*rest);
    }
}

} // namespace

std::optional<Polygon> lowerDieAffectZone(const std::vector<Segment> &bendLine, double d)
{
    // The negated comparison also turns away a NaN distance.
    if (bendLine.empty() || !(d >= minimumAffectDistance)) {
        return std::nullopt;
    }
    const Point2d p = bendLine.front().from;
    const Point2d q = bendLine.back().to;
    if (coincide(p, q)) {
        return std::nullopt;
    }
    const double length = vngeo::norm(q - p);
    // The chord turned left and scaled to length d: p = (0, 0), q = (10, 0), d = 2 give g = (0,
    // 2), so the band is 4 wide. Inner points of the bend line play no part.
    const Vector2d g((p.y() - q.y()) * d / length, (q.x() - p.x()) * d / length);
    return Polygon(Path{Segment(p + g, p - g), Segment(p - g, q - g), Segment(q - g, q + g), Segment(q + g, p + g)});
}

std::vector<Segment> affectedSegments(const std::vector<vngeo::d2::InnerOuterPolygon> &contours,
                                      const std::vector<std::vector<Segment>> &bendLines,
                                      const std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> &bendZones,
                                      const std::vector<double> &distances)
{
    // The pointers refer into contours, which must stay unchanged during the call.
    std::vector<const Segment *> holeSegments;
    for (const auto &contour : contours) {
        for (const auto &hole : contour.innerPolygons) {
            for (const auto &s : hole.path) {
                holeSegments.push_back(&s);
            }
        }
    }

    std::vector<Segment> result;
    for (std::size_t i = 0; i < bendLines.size(); ++i) {
        // Distances pair with bend lines by index; a missing one counts as 0.
        const double d = i < distances.size() ? distances[i] : 0.0;
        const auto area = lowerDieAffectZone(bendLines[i], d);
        if (!area) {
            continue;
        }
        // A segment reaching into the bands of two bend lines adds pieces for both; duplicates
        // stay in.
        for (const Segment *s : holeSegments) {
            if (vngeo::d2::overlaps(*s, *area, tolerance)) {
                appendPiecesInside(*s, *area, result);
            }
        }
    }
    for (const auto &zone : bendZones) {
        for (const auto &contour : zone) {
            for (const auto &hole : contour.innerPolygons) {
                result.insert(result.end(), hole.path.begin(), hole.path.end());
            }
        }
    }
    return result;
}

std::vector<Segment> affectedSegments(const TwoDimRepresentation &representation, const std::vector<double> &distances)
{
    return affectedSegments(representation.innerOuterPolygons, representation.bendLines, representation.bendZones,
                            distances);
}

} // namespace zorv::cam
