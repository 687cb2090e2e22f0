// What the cutting of a contour needs around it: the offset of its cut, the part label,
// the closing path after the cut, the joints as sample intervals, the tilt safety length,
// and the small contour helpers (cut stretches between joints, integer outline, tangent
// corner connection).

#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include "manufacturer/trumpf/laser/actionlists.hpp"
#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnologydata.hpp"

#include "vngeo/d2/pathoffset.hpp"

#include <algorithm>
#include <cmath>

namespace vncam::manufacturer::trumpf::laser {

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Segment;
using vngeo::d1::IndexRange;
using vngeo::d1::IndexRanges;
using vngeo::d1::IntervalIndex;

// Turns a requested width into a number of samples on this polygon. The requested width counts
// relative to 0.45: at exactly 0.45 the result is the machine's own width for this gas and sheet
// thickness, and narrower requests eat into that width. A negative sum is clamped to 0 before the
// conversion; a width of 0 with a machine width of 0.2 gives -0.25 and so converts a length of 0.
std::uint32_t Microjoint::defaultMicrojointWidth(const vngeo::d2::Polygon &polygon, std::int32_t,
                                                 std::string_view technologyName, double width) const
{
    const CutTechnology cut = technologyByName(technologies, machineCode, sheetThickness, technologyName);
    const double machineWidth = microjointWidthByThickness(parseTechnologyCode(machineCode), cut.gas, sheetThickness);
    return samplesForLength(polygon, std::max(0.0, width - 0.45 + machineWidth));
}

std::optional<double> PartHandler::approachOffset(const LaserTechnology &technology, std::string_view technologyName,
                                                  std::uint32_t polygon,
                                                  const std::optional<std::pair<double, double>> &widthAndOffset) const
{
    if (!widthAndOffset) {
        return std::nullopt;
    }
    double v = 0.5 * widthAndOffset->first + widthAndOffset->second;
    const VendorPolygonData &data = vendorPolygonData[polygon];
    switch (data.correctionSide) {
    case 0: {
        const CutTechnology cut = technologyByName(technology, technologyName);
        v -= 0.5 * cut.kerfs[static_cast<std::size_t>(Approach::sizeClassOf(data.contourCode))];
        break;
    }
    case 1:
        v = -v;
        break;
    default:
        break;
    }
    return v;
}

// Records the label of the part that this contour belongs to. A contour that is not an outline is
// mapped to its parent first, so whichever contour of a part comes first triggers the label and
// the later ones find the flag set.
void SheetProgramBuilder::recordPartLabel(std::uint32_t polygon)
{
    const PartHandler &h = *partHandler;
    std::uint32_t part = polygon;
    if (h.contourKind[polygon] != ContourKind::outer && h.parent[polygon] >= 0) {
        part = static_cast<std::uint32_t>(h.parent[polygon]);
    }
    if (labelEmitted[part]) {
        return;
    }
    const std::int32_t number = h.vendorPolygonData[part].labelNumber;
    // Both this exit and the failed lookup below leave labelEmitted unset, so a later contour of
    // the same part goes through the lookup again.
    if (number == -2) {
        return;
    }
    const auto label =
        std::find_if(h.labels.begin(), h.labels.end(), [&](const PartLabel &l) { return l.number == number; });
    if (label == h.labels.end()) {
        return;
    }
    // The order matters: laser off comes before the travel, and the travel starts at the current
    // head position and ends at the label, so that the label action follows the arrival there.
    recordLaserOff(3);
    recordMovement(Segment(position, label->position), false, 0, {});
    recordAction(action::Label{number});
    labelEmitted[part] = true;
}

// Joins the points of the segments in path order without removing duplicates where segments meet.
// closingPath counts samples from the end of this list.
std::vector<Point2d> pathSamples(const Path &path)
{
    std::vector<Point2d> points;
    for (const Segment &s : path) {
        const std::vector<Point2d> more = vngeo::d2::discretize(s);
        points.insert(points.end(), more.begin(), more.end());
    }
    return points;
}

// Starts from a normal segment at (x, y) with length argument 2.0 and cuts pieces off its far end
// until it conflicts with neither the polygons nor the obstacle paths. The result is empty when
// trimming leaves too little of it.
std::optional<Path> SheetProgramBuilder::closingPath(std::string_view technologyName, std::int32_t n, double x,
                                                     double y) const
{
    const PartHandler &h = *partHandler;
    const auto own = static_cast<std::uint32_t>(n);
    Path p = approach->normalSegment(technologyName, own, x, y, 2.0);
    const CutTechnology cut = technologyByName(technology, technologyName);
    // The clearance for this nozzle, used in the distance tests against polygons; obstacle paths
    // have their own fixed distance of 5.0.
    const double e = interpolateTechnologyValue(technology.machine.machine, cut.nozzle, 3);
    constexpr double tolerance = 1e-4;

    // Tests only the stretches of polygon i listed in cutIntervals, so its joints do not block the
    // path. The flag chooses between the analyser and a plain intersection test; the distance test
    // runs in both cases.
    const auto nearSubPaths = [&](std::uint32_t i, bool withAnalyser) {
        for (const IndexRange &interval : cutIntervals[i]) {
            const Path &sub = h.polygons[i].subPath(interval.first, interval.second);
            if (withAnalyser && contourAnalyser &&
                !contourAnalyser->isIntervalClear(p, i, interval.first.value(), interval.second.value())) {
                return true;
            }
            if (!withAnalyser && vngeo::d2::intersects(sub, p, tolerance)) {
                return true;
            }
            if (vngeo::d2::areNear(sub, p, e, tolerance)) {
                return true;
            }
        }
        return false;
    };
    const auto conflicts = [&](std::uint32_t i) {
        const vngeo::d2::Polygon &polygon = h.polygons[i];
        if (i == own) {
            // The closing path begins at its own contour and would always be near it there, so 100
            // samples on either side of the nearest one are left out. With k = 500 and j = 30 the
            // tested stretch runs from 130 to 430. Up to 200 samples nothing would remain to test.
            // Adding k before subtracting 100 keeps the unsigned value from wrapping.
            const auto k = static_cast<std::uint32_t>(polygon.samplePoints().first.size());
            if (k <= 200) {
                return false;
            }
            const std::uint32_t j = polygon.nearestSampleIndex(x, y).value();
            const Path &sub = polygon.subPath(IntervalIndex((j + 100) % k), IntervalIndex((k + j - 100) % k));
            return vngeo::d2::intersects(sub, p, tolerance) || vngeo::d2::areNear(sub, p, e, tolerance);
        }
        const auto &inside = h.insidePolygons[i];
        // This case must come before the look at polygonCutValue: a polygon that lists the own
        // contour as inside it is judged by its cut stretches whatever its cut value is.
        if (std::find(inside.begin(), inside.end(), PolygonDescriptor(own)) != inside.end()) {
            return nearSubPaths(i, false);
        }
        if (polygonCutValue[i] == -1) {
            return nearSubPaths(i, true);
        }
        if (contourAnalyser && !contourAnalyser->isPathClear(p, i, polygonCutValue[i], true,
                                                             h.polygonFlags[i] == 1 ? 8.0 : 0.0)) {
            return true;
        }
        return vngeo::d2::areNear(p, polygon.path, e, tolerance);
    };
    const auto nearObstaclePath = [&] {
        return std::any_of(obstaclePaths.begin(), obstaclePaths.end(),
                           [&](const Path &q) { return vngeo::d2::areNear(p, q, 5.0, tolerance); });
    };

    for (std::uint32_t i = 0; i < h.polygonCount; ++i) {
        // Trims for one polygon until nothing conflicts. Polygons handled earlier need no second
        // look, because trimming only shortens the path.
        for (bool first = true;; first = false) {
            if (p.empty() || vngeo::d2::length(p) < 1.8) {
                if (first) {
                    break;
                }
                return std::nullopt;
            }
            if (!first) {
                const std::vector<Point2d> samples = pathSamples(p);
                // The cut goes through the tenth sample from the end: with 40 samples that is
                // index 30. With 10 samples it would be the start point, and with fewer the
                // unsigned index would wrap.
                if (samples.size() <= 10) {
                    return std::nullopt;
                }
                p = vngeo::d2::split(p, samples[samples.size() - 10], 0.01).first;
            }
            if (!conflicts(i) && !nearObstaclePath()) {
                break;
            }
        }
    }
    return p;
}

// Turns the joint positions of a contour into sample ranges that may wrap past the contour's
// start. Positions are taken in list order, and one that lies too close to a range already
// accepted is dropped, so the order of the list decides which joint survives.
std::vector<MicrojointInterval> SheetProgramBuilder::microjointIntervals(std::string_view technologyName,
                                                                         std::uint32_t n, bool ignoreKerf, double w,
                                                                         bool perPosition) const
{
    const PartHandler &h = *partHandler;
    const vngeo::d2::Polygon &polygon = h.polygons[n];
    const auto k = static_cast<std::uint32_t>(polygon.samplePoints().first.size());
    if (ignoreKerf) {
        w = 0;
    }
    const std::uint32_t defaultWidth = microjoint->defaultMicrojointWidth(
        polygon, Approach::sizeClassOf(h.vendorPolygonData[n].contourCode), technologyName, w);
    const CutTechnology cut = technologyByName(technology, technologyName);
    const double machineWidth = microjointWidthByThickness(parseTechnologyCode(technology.machine.machine), cut.gas,
                                                           technology.sheet.thickness);

    std::vector<MicrojointInterval> result;
    for (const MicrojointPosition &position : h.microjointPositions[n]) {
        const std::uint32_t width =
            perPosition ? intervalSampleCount(polygon, IntervalIndex(position.sample), w, machineWidth) : defaultWidth;
        // The cast drops the fraction: a width of 7 samples with a factor of 1.5 gives 10.
        const auto g = static_cast<std::uint32_t>(width * microjointWidthFactor);
        const std::uint32_t s = position.sample;
        // Kind 0 runs forward from its sample, other kinds end at it. With k = 100 and g = 10,
        // sample 95 gives 95 to 5, and sample 3 of another kind gives 93 to 3. The backward case
        // needs g to be at most s + k, since the subtraction is unsigned.
        MicrojointInterval next{s, (s + g) % k, static_cast<std::uint32_t>(position.kind)};
        if (position.kind != 0) {
            next.from = (s + k - g) % k;
            next.to = s;
        }
        const IndexRange range{IntervalIndex(next.from), IntervalIndex(next.to)};
        const bool conflict = std::any_of(result.begin(), result.end(), [&](const MicrojointInterval &q) {
            const IndexRange other{IntervalIndex(q.from), IntervalIndex(q.to)};
            if (!vngeo::d1::cyclicIntervalsDisjoint(range, other)) {
                return true;
            }
            // Disjoint ranges must also be at least as far apart as the longer of the two is long.
            // After 10 to 20, a joint at 25 to 35 leaves a gap of 5 and is dropped, while one at
            // 40 to 50 leaves 20 and stays.
            const std::uint32_t gap = next.to >= q.from ? next.from - q.to : q.from - next.to;
            return gap < std::max(vngeo::d1::intervalLength(range, k), vngeo::d1::intervalLength(other, k));
        });
        if (!conflict) {
            result.push_back(next);
        }
    }
    return result;
}

// The length is nonzero only for nitrogen cuts in materials other than aluminium, and only for
// parts whose net area lies in a band that depends on the thickness. A circle without joints gets
// 0; with joints it is treated like other shapes.
double SheetProgramBuilder::tiltSafetyLength(std::uint32_t n, LaserGas gas) const
{
    const PartHandler &h = *partHandler;
    if (!tiltSafetyEnabled || h.polygonFlags[n] == 1 || gas != LaserGas::N2 ||
        technology.sheet.material == LaserMaterial::alu) {
        return 0;
    }
    const bool jointed = !h.microjointPositions[n].empty();
    if (!jointed && h.polygons[n].isCircle()) {
        return 0;
    }
    const double area = h.netAreaAndCentroid(PolygonDescriptor(n)).area;
    const double t = technology.sheet.thickness;
    // The limits sit just under 5 and 3, so a thickness of 4.999 still counts as 5. The thicker
    // class returns at once and never falls through: an area of 4000 without joints gives 2.5 at
    // thickness 3 but 0 at thickness 5.
    if (t >= 4.99) {
        return area >= 4999 && area <= 17956 ? (jointed ? 0.6 : 1.5) : 0.0;
    }
    if (t >= 2.99) {
        return area >= 2999 && area <= 17956 ? (jointed ? 0.6 : 2.5) : 0.0;
    }
    return 0;
}

// ---- contour helpers ----------------------------------------------------------------------

IndexRanges cutIntervalsBetweenJoints(ContourSection section, const std::vector<MicrojointInterval> &joints)
{
    // The walk of the section against the joints is the subtraction of the joints from it.
    // Joints that touch (a slid joint meeting the next) are one joint: nothing is cut at the
    // sample they share.
    IndexRanges blockers;
    blockers.reserve(joints.size());
    for (const MicrojointInterval &j : joints) {
        blockers.emplace_back(IntervalIndex(j.from), IntervalIndex(j.to));
    }
    // Merging works in place and has to precede the subtraction. Joints 20 to 30 and 30 to 40
    // become 20 to 40, so a section from 0 to 100 keeps the stretch up to 20 and the one from 40.
    vngeo::d2::mergeOverlappingIndexRanges(blockers);
    return vngeo::d1::subtractIntervals({IntervalIndex(section.start), IntervalIndex(section.end)}, blockers);
}

std::vector<vngeo::d2::IntPoint> integerOutline(const vngeo::d2::Polygon &polygon)
{
    return vngeo::d2::toIntegerRing(polygon);
}

// Joins j to k by a single arc tangent to both directions, or by a straight segment when no such
// arc fits. Callers must therefore expect a line that is not tangent, and an empty path when the
// points coincide within the tolerance. The directions need not have unit length.
Path tangentContinuousConnection(Point2d j, Point2d dj, Point2d k, Point2d dk, double radiusLimit, double tolerance)
{
    const double lj = std::hypot(dj.x(), dj.y());
    const double lk = std::hypot(dk.x(), dk.y());
    const double chordX = k.x() - j.x();
    const double chordY = k.y() - j.y();
    const double chord = std::hypot(chordX, chordY);
    // This also guards the divisions by lj and lk below.
    if (chord < tolerance || lj < tolerance || lk < tolerance) {
        return chord < tolerance ? Path{} : Path{Segment(j, k)};
    }
    const double ux = dj.x() / lj;
    const double uy = dj.y() / lj;
    const double vx = dk.x() / lk;
    const double vy = dk.y() / lk;
    const double turn = ux * vy - uy * vx;
    // One arc leaves j along dj and reaches k along dk only when the chord bisects the two
    // directions: the angle between dj and the chord equals that between the chord and dk.
    const double side = ux * chordY - uy * chordX;
    // From (0, 0) heading (1, 0) to (10, 10) heading (0, 1), side and sideEnd are both 10 and turn
    // is 1, so an arc fits. Both values grow with the chord, hence the tolerance scaled by it.
    // Parallel directions, a U-turn included, have no turn and end as a line.
    const double sideEnd = chordX * vy - chordY * vx;
    if (std::abs(turn) < tolerance || std::abs(side - sideEnd) > tolerance * chord || side * turn <= 0) {
        return {Segment(j, k)};
    }
    // Centre on the normal of dj at j, equally far from j and k.
    const double nx = turn > 0 ? -uy : uy;
    const double ny = turn > 0 ? ux : -ux;
    // Follows from setting the centre's distance to k equal to r. In the example above the normal
    // is (0, 1), so r = 200 / 20 = 10 with the centre at (0, 10).
    const double r = chord * chord / (2 * (nx * chordX + ny * chordY));
    // Written as a negation so that a radius that is not a number also falls back to the line.
    if (!(r > 0) || r > radiusLimit) {
        return {Segment(j, k)};
    }
    const Point2d centre{j.x() + nx * r, j.y() + ny * r};
    Segment arc(j, k, centre, turn > 0 ? Segment::Type::arcCcw : Segment::Type::arcCw);
    return {arc};
}

} // namespace vncam::manufacturer::trumpf::laser
