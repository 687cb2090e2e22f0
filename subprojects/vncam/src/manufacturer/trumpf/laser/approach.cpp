/*
 * Works out how the beam enters and leaves the contours of a sheet: where a contour starts, which
 * lead-in fits there, and which stretches are run again or passed with the laser suppressed. A
 * start search goes through startCandidates and isApproachPossible to checkApproach, which builds
 * the lead-in with approachAt and tests it against its own contour, neighbours, fragments and the
 * sheet edge. approachPath then looks for a longer lead-in, and fallbackApproach tries a plain
 * line where the regular one fails. Results live in memos with a mutex each, and several methods
 * return references into them. LaserTechnologyContext adds the lengths used near the end of a
 * contour.
 */
#include "vncam/manufacturer/trumpf/laser/approach.hpp"

#include "manufacturer/trumpf/laser/actionlists.hpp"
#include "manufacturer/trumpf/laser/boxgrid.hpp"
#include "manufacturer/trumpf/laser/keyhash.hpp"
#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"
#include "manufacturer/trumpf/laser/tiltanalysis.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnologydata.hpp"
#include "vncam/manufacturer/trumpf/laser/technologycode.hpp"

#include "vngeo/d2/polygonrelations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>

namespace vncam::manufacturer::trumpf::laser {

namespace {

using approachdetail::MemoKey;
using vngeo::Point2d;
using vngeo::d1::IntervalIndex;
using vngeo::d2::Path;
using vngeo::d2::Segment;

constexpr double contactTolerance = 1e-4;
constexpr double nearTolerance = 0.01;

// One bit each, so that every combination of the four conditions gives a different number in a
// memo key: forward with a fragment check is 1 + 4 = 5.
constexpr std::uint32_t forwardFlag = 1;
constexpr std::uint32_t fragmentedFlag = 2;
constexpr std::uint32_t fragmentsFlag = 4;
constexpr std::uint32_t reducedFlag = 8;

std::uint32_t flags(bool forward, bool fragmented, bool checkFragments, bool reduced)
{
    return (forward ? forwardFlag : 0) | (fragmented ? fragmentedFlag : 0) | (checkFragments ? fragmentsFlag : 0) |
           (reduced ? reducedFlag : 0);
}

Point2d plus(Point2d p, Point2d v, double f)
{
    return Point2d(p.x() + f * v.x(), p.y() + f * v.y());
}

Point2d mid(Point2d a, Point2d b)
{
    return Point2d((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}

IntervalIndex at(std::uint32_t i)
{
    return IntervalIndex(i);
}

// The remainder of a negative number is negative in C++, hence the second step: -3 with n = 100
// goes to 97. n must not be zero.
std::uint32_t wrap(std::int64_t i, std::uint32_t n)
{
    return static_cast<std::uint32_t>(((i % n) + n) % n);
}

action::Movement movement(const Segment &s, bool suppressed)
{
    action::Movement m;
    m.segment = s;
    m.laserSuppressed = suppressed;
    return m;
}

action::LaserOn laserOn(std::int32_t mode, std::string_view name, std::int32_t pierce, std::int32_t code)
{
    action::LaserOn on;
    on.mode = mode;
    on.technologyName = std::string(name);
    on.value = pierce;
    on.extra = code;
    return on;
}

// The segment from end to start, arc direction exchanged.
Segment reversedSegment(const Segment &s)
{
    return vngeo::d2::reversed(Path{s}).front();
}

// The parts of the path farther than `radius` from `centre`: a line clipped to the outside
// of the circle, an arc that ends at the centre shortened by the sweep whose chord is the
// radius; other arcs stay whole.
Path outsideCircle(const Path &path, Point2d centre, double radius)
{
    Path out;
    const double r2 = radius * radius;
    for (const Segment &s : path) {
        if (vngeo::d2::isArc(s)) {
            // Only an arc arriving at the centre is shortened; the tolerance is on the squared
            // distance, so the end may be off by 1e-6.
            if (vngeo::squaredDistance(s.to, centre) > 1e-12) {
                out.push_back(s);
                continue;
            }
            // A chord c on radius r spans 2 asin(c / 2r): with both at 5 that is 60 degrees. When
            // the wanted chord exceeds the diameter, the limit of 1 keeps asin defined and yields
            // half a turn.
            const double sweep = 2 * std::asin(std::min(1.0, radius / (2 * s.radius)));
            // An arc no longer than the sweep lies wholly within the circle, so nothing of it
            // remains.
            if (sweep * s.radius >= s.length) {
                continue;
            }
            // Back from the end against the arc's direction.
            const double turn = s.type == Segment::Type::arcCcw ? -sweep : sweep;
            // The end point is turned about the arc's own centre by that angle, and the split
            // keeps the part from the start to there.
            const double ex = s.to.x() - s.center.x();
            const double ey = s.to.y() - s.center.y();
            const Point2d cut(s.center.x() + ex * std::cos(turn) - ey * std::sin(turn),
                              s.center.y() + ex * std::sin(turn) + ey * std::cos(turn));
            out.push_back(vngeo::d2::split(s, cut).first);
            continue;
        }
        // |from + t (to - from) - centre|² = r² on the line.
        const double dx = s.to.x() - s.from.x();
        const double dy = s.to.y() - s.from.y();
        const double fx = s.from.x() - centre.x();
        const double fy = s.from.y() - centre.y();
        const double a = dx * dx + dy * dy;
        const double b = 2 * (fx * dx + fy * dy);
        const double c = fx * fx + fy * fy - r2;
        const double disc = b * b - 4 * a * c;
        // Without two distinct crossings the circle removes nothing. A line of zero length also
        // comes here, which keeps the divisions by a below defined.
        if (a <= 0 || disc <= 0) {
            out.push_back(s);
            continue;
        }
        const double root = std::sqrt(disc);
        const double t1 = (-b - root) / (2 * a);
        const double t2 = (-b + root) / (2 * a);
        const auto at = [&](double t) { return Point2d(s.from.x() + t * dx, s.from.y() + t * dy); };
        // t1 and t2 are where the line enters and leaves the circle, and the limits 0 and 1 keep
        // the pieces on the segment. From (0, 0) to (10, 0) with centre (10, 0) and radius 2 they
        // are 0.8 and 1.2, so (0, 0) to (8, 0) remains. A line wholly inside has t1 <= 0 and t2 >=
        // 1 and leaves nothing.
        if (t1 > 0) {
            out.emplace_back(s.from, at(std::min(t1, 1.0)));
        }
        if (t2 < 1) {
            out.emplace_back(at(std::max(t2, 0.0)), s.to);
        }
    }
    return out;
}

// `inserted` sees every new entry, under the mutex.
template <typename Value, typename Compute, typename Inserted>
const Value &memoised(approachdetail::Memo<Value> &memo, std::mutex &mutex, MemoKey key, Compute &&compute,
                      Inserted &&inserted)
{
    // The lock is held while compute runs, so compute must not come back to the same memo:
    // std::mutex is not recursive and the thread would block itself. Going into another memo works
    // as long as the order stays one-way, as startSample does with the feasibility memo and that
    // one with the grid.
    const std::lock_guard lock(mutex);
    if (const auto found = memo.find(key); found != memo.end()) {
        return found->second;
    }
    Value value = compute();
    // The result is a reference into the memo and inserted may keep the address of the entry, so
    // the memo must hold its entries in place when it grows.
    const auto &entry = *memo.emplace(std::move(key), std::move(value)).first;
    inserted(entry);
    return entry.second;
}

template <typename Value, typename Compute>
const Value &memoised(approachdetail::Memo<Value> &memo, std::mutex &mutex, MemoKey key, Compute &&compute)
{
    return memoised(memo, mutex, std::move(key), std::forward<Compute>(compute), [](const auto &) {});
}

} // namespace

namespace approachdetail {

// Equal keys must give equal hashes, so a field may be mixed in only if the comparison of MemoKey
// looks at it too. Leaving a field out would merely cost more collisions.
std::size_t MemoKeyHash::operator()(const MemoKey &key) const noexcept
{
    std::size_t h = std::hash<std::string>()(key.technology);
    h = keyhash::mix(h, static_cast<std::uint32_t>(key.sizeClass));
    h = keyhash::mix(h, key.flags);
    h = keyhash::mix(h, static_cast<std::uint64_t>(key.first));
    h = keyhash::mix(h, static_cast<std::uint64_t>(key.second));
    h = keyhash::mix(h, key.polygon);
    for (const double v : key.values) {
        h = keyhash::mix(h, keyhash::bits(v));
    }
    return h;
}

} // namespace approachdetail

// The size class indexes the table without a check here. Values from sizeClassOf lie between 0 and
// 2.
ApproachParameters approachParameters(const CutTechnology &technology, std::size_t sizeClass)
{
    const ContourApproachEntry &e = technology.contourData[sizeClass];
    return {e.approachValue1, e.approachValue2, e.approachValue3, static_cast<std::uint32_t>(e.approachKind)};
}

// ---- small services -------------------------------------------------------------------------

std::int32_t Approach::sizeClassOf(std::int32_t contourCode)
{
    // Codes in the 300s are class 0 and those in the 200s class 1; everything else, including 100,
    // 400 and unknown codes, falls into class 2.
    if (contourCode >= 300 && contourCode <= 399) {
        return 0;
    }
    if (contourCode >= 200 && contourCode <= 299) {
        return 1;
    }
    return 2;
}

// For the classes 0, 1 and 2 this is the way back from sizeClassOf: they give 300, 200 and 100,
// which map to the same classes again. The callers in this class pass such a size class.
std::int32_t Approach::contourCodeOf(std::int32_t contourType)
{
    switch (contourType) {
    case 1:
        return 200;
    case 2:
        return 100;
    case 3:
        return 400;
    case 4:
        return 500;
    case 5:
        return 600;
    default:
        return 300;
    }
}

std::int32_t Approach::pierceTypeOf(std::int32_t index)
{
    return index == 1 ? 10 : 11;
}

std::int32_t Approach::sizeClass(std::uint32_t polygon) const
{
    return sizeClassOf(sheetData->vendorPolygonData[polygon].contourCode);
}

std::int32_t Approach::pierceMode(std::uint32_t polygon) const
{
    // Kinds that are not listed, 7 and 8 among them, get mode 1. Being a local static, the table
    // is built once, at the first call, even with several threads.
    static const std::map<std::int32_t, std::int32_t> modes{{1, 1}, {3, 1}, {5, 1}, {9, 1},  {11, 1},
                                                            {2, 2}, {4, 2}, {6, 2}, {10, 2}, {12, 2}};
    const auto found = modes.find(sheetData->vendorPolygonData[polygon].polygonKind);
    return found == modes.end() ? 1 : found->second;
}

// Pierce and cut modes go in pairs, 1 with 5 and 2 with 6, so both laser-on actions of a lead-in
// agree about the polygon.
std::int32_t Approach::cutMode(std::uint32_t polygon) const
{
    return pierceMode(polygon) == 2 ? 6 : 5;
}

CutTechnology Approach::technology(std::string_view name) const
{
    return technologyByName(technologies, machineCode, sheetThickness, name);
}

bool Approach::allowsSuppressedRun(std::string_view technologyName) const
{
    // A machine code that parses settles the matter without looking up the technology; otherwise
    // only technology kind 0 allows the run.
    return parseTechnologyCode(machineCode) || technology(technologyName).technologyKind == 0;
}

std::pair<std::uint32_t, bool> Approach::suppressedRunSamples(std::string_view technologyName) const
{
    const bool allowed = allowsSuppressedRun(technologyName);
    return {allowed ? suppressedSampleCount : 0, allowed};
}

double Approach::approachSpan(std::string_view technologyName, std::uint32_t polygon) const
{
    const ApproachParameters p =
        approachParameters(technology(technologyName), static_cast<std::size_t>(sizeClass(polygon)));
    // Uses the full radius of the technology, not the one capped for the polygon, so the span is
    // an upper value for polygons with a smaller cap.
    return p.maxLength + 2 * p.radius;
}

// A negative limit means that the polygon sets none. With radius 3, a limit of 1.5 gives 1.5 and a
// limit of -1 gives 3; a limit of 0 removes the arc from the lead-in.
double Approach::approachRadiusCap(std::uint32_t polygon, const ApproachParameters &parameters) const
{
    const double limit = sheetData->vendorPolygonData[polygon].maxApproachRadius;
    return limit >= 0 && limit < parameters.radius ? limit : parameters.radius;
}

double Approach::closingValue(std::string_view technologyName) const
{
    return microjointWidthByThickness(parseTechnologyCode(machineCode), technology(technologyName).gas, sheetThickness);
}

Approach::Approach() = default;
Approach::~Approach() = default;

std::vector<std::uint32_t> Approach::polygonsNear(const Path &path, double distance) const
{
    const BoxGrid *grid = nullptr;
    {
        // The grid is built at the first query and kept, so the polygons of the sheet must not
        // change afterwards. The lock covers the building alone; the query below runs outside it
        // and may overlap with others.
        const std::lock_guard lock(gridMutex);
        if (!polygonGrid) {
            polygonGrid = std::make_unique<BoxGrid>(sheetData->polygons, 0.0);
        }
        grid = polygonGrid.get();
    }
    vngeo::Box2d box;
    // Starts inside out so that the first segment sets all four bounds. An empty path would leave
    // it that way, so callers need at least one segment.
    box.lower = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    box.upper = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const Segment &s : path) {
        const vngeo::Box2d b = vngeo::d2::boundingBox(s);
        box.lower = {std::min(box.lower.x(), b.lower.x()), std::min(box.lower.y(), b.lower.y())};
        box.upper = {std::max(box.upper.x(), b.upper.x()), std::max(box.upper.y(), b.upper.y())};
    }
    // Beyond the distance the tolerances of the tests.
    const double grow = distance + 1e-3;
    box.lower = {box.lower.x() - grow, box.lower.y() - grow};
    box.upper = {box.upper.x() + grow, box.upper.y() + grow};
    std::vector<std::uint32_t> near;
    // What comes back are polygons found by box, a preselection: exact distances are left to the
    // caller, which also has to skip the polygon it is working on.
    grid->overlappingShared(box, near);
    return near;
}

bool Approach::isFragmented(std::uint32_t polygon) const
{
    return sheetData->polygonFlags[polygon] == 1;
}

// ---- approaches ---------------------------------------------------------------------------------

PathActions Approach::approachFromLine(std::string_view technologyName, std::uint32_t polygon,
                                       const ApproachParameters &parameters, Point2d start, Point2d end,
                                       bool noCorrection) const
{
    // The contour code follows from the size class, not from the code stored with the polygon:
    // class 0 gives 300, and 310 for the first part of kinds 2 and 3.
    const std::int32_t k = sizeClass(polygon);
    const std::int32_t code = contourCodeOf(k);
    const std::int32_t pierce = pierceTypeOf(pierceSelection[static_cast<std::size_t>(k)]);
    const std::int32_t m1 = pierceMode(polygon);
    const std::int32_t m2 = cutMode(polygon);
    const std::int32_t side = sheetData->vendorPolygonData[polygon].correctionSide;
    const bool correction = !noCorrection && side != 0;
    PathActions out;
    // Must be called after a laser-on and before the movement that reaches the contour, since the
    // actions go into the list in the order of the calls.
    const auto correct = [&] {
        if (correction) {
            out.actions.emplace_back(action::LaserCorrection{side});
        }
    };
    const auto move = [&](Point2d a, Point2d b) {
        const Segment s(a, b);
        out.segments.push_back(s);
        out.actions.emplace_back(movement(s, false));
    };
    const Point2d m = mid(start, end);
    switch (parameters.kind) {
    // Kind 1 pierces and cuts the line in one go, with the correction in force for all of it.
    case 1:
        out.actions.emplace_back(laserOn(m1, technologyName, pierce, code));
        correct();
        move(start, end);
        break;
    // Kind 2 pierces and cuts to the middle under the code plus 10, then switches on again with no
    // pierce and with the correction for the rest. From (0, 0) to (0, 4) the change is at (0, 2).
    case 2:
        out.actions.emplace_back(laserOn(m1, technologyName, pierce, code + 10));
        move(start, m);
        out.actions.emplace_back(laserOn(m2, technologyName, 0, code));
        correct();
        move(m, end);
        break;
    // Kind 3 cuts to the middle and back first, then runs the whole line with correction from the
    // start point. The path therefore has three segments, and the first still begins at the pierce
    // point.
    case 3:
        out.actions.emplace_back(laserOn(m1, technologyName, pierce, code + 10));
        move(start, m);
        move(m, start);
        out.actions.emplace_back(laserOn(m2, technologyName, 0, code));
        correct();
        move(start, end);
        break;
    // An unknown kind yields neither segments nor actions.
    default:
        break;
    }
    return out;
}

std::vector<Action> Approach::approachActionsFromLine(std::string_view technologyName, std::uint32_t polygon,
                                                      const ApproachParameters &parameters, Point2d start,
                                                      Point2d end, bool noCorrection) const
{
    return approachFromLine(technologyName, polygon, parameters, start, end, noCorrection).actions;
}

PathActions Approach::approachAt(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                                 double length, const ApproachParameters &parameters, bool forward) const
{
    const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
    const Point2d p = shape.samplePoints().first[sample];
    const bool smooth = shape.isSmoothAt(at(sample));
    // d points the way the contour is travelled at the sample. Going backward, that is the
    // incoming direction reversed, and the side of the interior changes along with it.
    Point2d d = forward ? shape.outgoingDirection(at(sample)) : shape.incomingDirection(at(sample));
    bool side = forward ? shape.isClockwise() : !shape.isClockwise();
    if (!forward) {
        d = Point2d(-d.x(), -d.y());
    }
    const std::int32_t kind = static_cast<std::int32_t>(sheetData->contourKind[polygon]);
    // For kind 0 the lead-in starts inside the contour, as approachHitsOwnContour demands; for the
    // other kinds it comes from the opposite side.
    if (kind != 0) {
        side = !side;
    }
    // Into the scrap.
    const Point2d n = side ? Point2d(d.y(), -d.x()) : Point2d(-d.y(), d.x());
    const double r = approachRadiusCap(polygon, parameters);
    std::optional<Segment> arc;
    Point2d lineStart;
    Point2d lineEnd = p;
    // A quarter circle that meets the contour along d, preceded by a line that meets the arc
    // tangentially. With p at the origin, d = (1, 0), n = (0, -1), radius 2 and length 3, the
    // centre is (0, -2), the arc starts at (-2, -2) and the line at (-2, -5). Radii under 0.01 go
    // without the arc.
    if (smooth && r >= 0.01) {
        const Point2d centre = plus(p, n, r);
        const Point2d a = plus(plus(p, d, -r), n, r);
        arc = Segment(a, p, centre, side ? Segment::Type::arcCw : Segment::Type::arcCcw);
        lineStart = plus(a, n, length);
        lineEnd = a;
    } else if (smooth) {
        lineStart = plus(p, n, length);
    } else {
        const bool convex = shape.isConvexAt(at(sample));
        const bool bisector = kind == 0 ? convex : kind == 1 ? !convex : true;
        if (bisector) {
            const Point2d out = shape.outgoingDirection(at(sample));
            const Point2d in = shape.incomingDirection(at(sample));
            // The difference of the two directions points into the angle of the corner: in (1, 0)
            // and out (0, -1) give (-1, -1) before scaling. The division needs the directions to
            // differ, as they do at a corner.
            const double ux = out.x() - in.x();
            const double uy = out.y() - in.y();
            const double norm = std::sqrt(ux * ux + uy * uy);
            lineStart = plus(p, Point2d(ux / norm, uy / norm), length);
        } else {
            // At the other corners the line prolongs the contour backward from the sample, so the
            // beam arrives already heading along d.
            lineStart = plus(p, d, -length);
        }
    }
    PathActions out = approachFromLine(technologyName, polygon, parameters, lineStart, lineEnd, false);
    // The arc follows under the laser-on and correction of the line, so it needs no actions of its
    // own besides the movement.
    if (arc) {
        out.segments.push_back(*arc);
        out.actions.emplace_back(movement(*arc, false));
    }
    return out;
}

bool Approach::checkApproach(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                             bool reducedClearance, double length, bool forward, bool checkFragments,
                             const ApproachParameters &parameters) const
{
    const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
    const auto kind = static_cast<std::int32_t>(sheetData->contourKind[polygon]);
    // Corners where approachAt would take the bisector are refused for kinds 0 and 1 before
    // anything is built. The other corners and smooth samples go on to the geometric tests.
    if (!shape.isSmoothAt(at(sample))) {
        const bool convex = shape.isConvexAt(at(sample));
        if ((kind == 0 && convex) || (kind == 1 && !convex)) {
            return false;
        }
    }
    const Path segments = approachAt(technologyName, polygon, sample, length, parameters, forward).segments;
    // Without a segment there is no approach to cut.
    if (segments.empty()) {
        return false;
    }
    const double minLength = parameters.minLength;
    // The distance to neighbours is the minimum length but at least 0.5: a minimum of 3 asks for
    // 3, or for 0.5 with reduced clearance.
    const double c = minLength < 0.5 || reducedClearance ? 0.5 : minLength;
    if (approachHitsOwnContour(segments, polygon, reducedClearance, 0.5 * minLength)) {
        return false;
    }
    // The search distance must be no smaller than the clearance tested below, or a neighbour that
    // is too near would never be looked at. Crossing is tested segment by segment first, then the
    // distance of the whole path.
    for (const std::uint32_t j : polygonsNear(segments, c)) {
        if (j == polygon) {
            continue;
        }
        const vngeo::d2::Polygon &other = sheetData->polygons[j];
        for (const Segment &s : segments) {
            if (vngeo::d2::intersects(s, other, false, contactTolerance)) {
                return false;
            }
        }
        if (vngeo::d2::intersects(segments, other, c, nearTolerance)) {
            return false;
        }
    }
    if (checkFragments && approachHitsFragments(segments, polygon, reducedClearance)) {
        return false;
    }
    // The pierce point has to keep 2 from each edge of the sheet; the rest of the path is not
    // compared with the edges.
    const Point2d s = segments.front().from;
    return s.x() >= 2 && s.x() <= sheetWidth - 2 && s.y() >= 2 && s.y() <= sheetHeight - 2;
}

bool Approach::isApproachPossible(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                                  bool reducedClearance, bool forward, bool checkFragments) const
{
    // The polygon and the sample are both in the key, since the answer depends on the neighbours
    // at that place. The technology is looked up inside the computation, so a hit does without it.
    MemoKey key{std::string(technologyName), sizeClass(polygon),
                flags(forward, isFragmented(polygon), checkFragments, reducedClearance), sample, 0, polygon, {}};
    return memoised(feasibilityMemo, feasibilityMutex, std::move(key), [&] {
        const ApproachParameters p =
            approachParameters(technology(technologyName), static_cast<std::size_t>(sizeClass(polygon)));
        // Feasibility is judged at the minimum length; approachPath may lengthen the lead-in
        // afterwards.
        return checkApproach(technologyName, polygon, sample, reducedClearance, p.minLength, forward, checkFragments,
                             p);
    });
}

// approachFits recognises the entry of a sample by this key and approachPath stores it under the
// same one, so both must build it here. The reduced flag stays unset because approachPath works
// with full clearance.
MemoKey Approach::approachKey(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                              bool forward, bool checkFragments) const
{
    return {std::string(technologyName), sizeClass(polygon), flags(forward, isFragmented(polygon), checkFragments, false),
            sample, 0, polygon, {}};
}

bool Approach::approachFits(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                            bool reducedClearance, double length, bool forward, bool checkFragments) const
{
    const ApproachParameters p =
        approachParameters(technology(technologyName), static_cast<std::size_t>(sizeClass(polygon)));
    if (!checkApproach(technologyName, polygon, sample, reducedClearance, length, forward, checkFragments, p)) {
        return false;
    }
    const Path segments = approachAt(technologyName, polygon, sample, length, p, forward).segments;
    const MemoKey own = approachKey(technologyName, polygon, sample, forward, checkFragments);
    // Lead-ins already made for the polygon count as obstacles, except the one for this very
    // sample. The length found can therefore depend on the order in which samples are asked for.
    // The list is read without a lock here; approachPath calls this while holding approachMutex,
    // under which the list grows.
    for (const auto *made : approachesByPolygon[polygon]) {
        if (!(made->first == own) && vngeo::d2::areNear(made->second.segments, segments, p.maxLength, contactTolerance)) {
            return false;
        }
    }
    return true;
}

const PathActions &Approach::approachPath(std::string_view technologyName, std::uint32_t polygon,
                                          std::uint32_t sample, bool forward, bool checkFragments) const
{
    return memoised(approachMemo, approachMutex, approachKey(technologyName, polygon, sample, forward, checkFragments),
                    [&] {
                        const ApproachParameters p = approachParameters(
                            technology(technologyName), static_cast<std::size_t>(sizeClass(polygon)));
                        double lo = p.minLength;
                        double hi = p.maxLength;
                        const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
                        // In an inner circle a lead-in longer than the radius would pass the
                        // centre. With lengths 2 to 6 and radius 4 the upper end becomes 4; with
                        // radius 1 it becomes 2, never less than the minimum.
                        if (sheetData->contourKind[polygon] == ContourKind::inner && shape.isCircle()) {
                            hi = std::min(std::max(lo, shape.path.front().radius), hi);
                        }
                        const auto fits = [&](double length) {
                            return approachFits(technologyName, polygon, sample, false, length, forward,
                                                checkFragments);
                        };
                        // If not even the minimum fits, the lead-in is still built at that length,
                        // so a result from here is no proof that it keeps clear. That question is
                        // for isApproachPossible.
                        double length = lo;
                        if (fits(lo)) {
                            if (fits(hi)) {
                                length = hi;
                            } else {
                                // Bisection with lo known to fit and hi known not to, until they
                                // are at most 1 apart. For 2 to 10 with a true limit of 5.5 the
                                // probes are 6, 4 and 5, and the length is 5. Ending on lo keeps
                                // to a length that was tested.
                                for (int probe = 0; probe < 8 && hi - lo > 1; ++probe) {
                                    const double m = (lo + hi) / 2;
                                    (fits(m) ? lo : hi) = m;
                                }
                                length = lo;
                            }
                        }
                        return approachAt(technologyName, polygon, sample, length, p, forward);
                    },
                    [&](const auto &entry) { approachesByPolygon[polygon].push_back(&entry); });
}

bool Approach::admitsApproach(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                              bool forward) const
{
    // The regular lead-in is tried with reduced clearance and without fragments; the fallback is
    // computed only if that fails. An empty fallback path means that the sample cannot be used.
    return isApproachPossible(technologyName, polygon, sample, true, forward, false) ||
           !fallbackApproach(technologyName, polygon, sample, forward).segments.empty();
}

// ---- the fallback -----------------------------------------------------------------------------------

const PathActions &Approach::fallbackApproach(std::string_view technologyName, std::uint32_t polygon,
                                              std::uint32_t sample, bool forward) const
{
    const bool fragmented = isFragmented(polygon);
    MemoKey key{std::string(technologyName), sizeClass(polygon), flags(forward, fragmented, false, false), sample, 0,
                polygon, {}};
    return memoised(fallbackMemo, fallbackMutex, std::move(key), [&] {
        const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
        const Point2d p = shape.samplePoints().first[sample];
        const Point2d out = shape.outgoingDirection(at(sample));
        const Point2d in = shape.incomingDirection(at(sample));
        // The sum of the two directions serves as the tangent, so corners are handled like smooth
        // samples. Its length is 2 where the contour is smooth and less at a corner, which
        // shortens the first trial line accordingly.
        Point2d s(out.x() + in.x(), out.y() + in.y());
        bool cw = shape.isClockwise();
        if (!forward) {
            s = Point2d(-s.x(), -s.y());
            cw = !cw;
        }
        // Chooses the same side as approachAt: inward for inner contours, outward for the others,
        // with both cases exchanged when travelling backward.
        if (sheetData->contourKind[polygon] != ContourKind::inner) {
            cw = !cw;
        }
        Point2d n = cw ? Point2d(s.y(), -s.x()) : Point2d(-s.y(), s.x());
        if (n.x() * n.x() + n.y() * n.y() < 1e-4) {
            // The tangents cancel at a cusp.
            n = Point2d(0.4 * in.x(), 0.4 * in.y());
        }
        // Judges a straight line from q to the contour by the same kinds of test as checkApproach,
        // but with reduced clearances throughout. The search distance for neighbours equals the
        // clearance that approachHitsPolygon applies for these arguments.
        const auto clear = [&](Point2d q) {
            const Path approach{Segment(q, p)};
            if (!(q.x() >= 2 && q.x() <= sheetWidth - 2 && q.y() >= 2 && q.y() <= sheetHeight - 2) ||
                approachHitsOwnContour(approach, polygon, true, 0.4)) {
                return false;
            }
            for (const std::uint32_t j : polygonsNear(approach, std::max(0.5, halfKerf))) {
                if (j != polygon && approachHitsPolygon(approach, j, true, 0.4)) {
                    return false;
                }
            }
            return !fragmented || !approachHitsFragments(approach, polygon, true);
        };
        // On a smooth contour the first line is 16 long, as the normal has length 2. Halving gives
        // 8, 4, 2 and 1 for the loop; the 0.5 that remains is below 0.8 and gets its one test
        // after it.
        Point2d q = plus(p, n, 8);
        bool fits = false;
        for (int pass = 0; pass < 8 && std::sqrt(vngeo::squaredDistance(q, p)) >= 0.8; ++pass) {
            if (clear(q)) {
                fits = true;
                break;
            }
            q = mid(q, p);
        }
        // The shortest line is cut only when it too keeps clear: a lead-in that crosses a
        // contour or pierces next to one burns into the part, and another start sample is
        // to be chosen instead.
        if (!fits && !(vngeo::squaredDistance(q, p) > 0 && clear(q))) {
            // The empty result is stored as well, so a hopeless sample is not searched again.
            // Callers have to check for it before cutting.
            return PathActions{};
        }

        const ApproachParameters parameters =
            approachParameters(technology(technologyName), static_cast<std::size_t>(sizeClass(polygon)));
        const std::int32_t side = sheetData->vendorPolygonData[polygon].correctionSide;
        const double length = std::sqrt(vngeo::squaredDistance(q, p));
        PathActions result;
        if (parameters.kind == 2) {
            // f is the share of the line cut after the second laser-on. With correction that piece
            // aims at 0.8: a line of 4 gives 0.2 and so 0.8, while one of 16 is held at 0.1 and
            // gives 1.6. Without correction it is a tenth of the line.
            const double f = side == 0 ? 0.1 : std::clamp(0.8 / length, 0.1, 0.5);
            const Point2d r((1 - f) * p.x() + f * q.x(), (1 - f) * p.y() + f * q.y());
            const std::int32_t k = sizeClass(polygon);
            result.actions.emplace_back(laserOn(pierceMode(polygon), technologyName,
                                                pierceTypeOf(pierceSelection[static_cast<std::size_t>(k)]),
                                                contourCodeOf(k) + 10));
            // Segments and movements are kept in step, the two pieces meeting at r, with the
            // second laser-on and the correction between them in the list of actions.
            result.segments = {Segment(q, r), Segment(r, p)};
            result.actions.emplace_back(movement(result.segments[0], false));
            result.actions.emplace_back(laserOn(cutMode(polygon), technologyName, 0, contourCodeOf(k)));
            if (side != 0) {
                result.actions.emplace_back(action::LaserCorrection{side});
            }
            result.actions.emplace_back(movement(result.segments[1], false));
        } else {
            // Kinds 1 and 3 are those of a line approach.
            result = approachFromLine(technologyName, polygon, parameters, q, p, false);
        }
        return result;
    });
}

bool Approach::approachHitsOwnContour(const Path &approach, std::uint32_t polygon, bool reducedClearance,
                                      double distance) const
{
    const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
    // A distance of 1.5 becomes 1.44; below 0.55, or with reduced clearance, the minimum pierce
    // clearance takes its place. Half the kerf is the lower limit in either case.
    const double d = std::max(reducedClearance || distance < 0.55 ? minimumPierceClearance : distance - 0.06, halfKerf);
    if (approach.empty()) {
        return false;
    }
    const Point2d start = approach.front().from;
    if (shape.isNear(start, d, nearTolerance)) {
        return true;
    }
    // The pierce point has to be on the proper side of the contour: inside for kind 0, outside for
    // kind 1. A line that crosses nothing could otherwise still start within the part.
    const bool inside = shape.contains(start, nearTolerance);
    const auto kind = static_cast<std::int32_t>(sheetData->contourKind[polygon]);
    if ((kind == 0 && !inside) || (kind == 1 && inside)) {
        return true;
    }
    const auto crosses = [&](const Segment &s) {
        return std::any_of(shape.path.begin(), shape.path.end(), [&](const Segment &c) {
            return vngeo::d2::intersects(s, c, true, true, contactTolerance);
        });
    };
    // The last segment, short of the samples next to the contour.
    const Segment &last = approach.back();
    // The lead-in ends on the contour, so its last stretch would always count as a crossing. k
    // sets how many points from the end the tested part stops.
    std::uint32_t k = 3;
    if (vngeo::d2::isArc(last)) {
        // An arc arrives along the contour and stays close to it for longer. The angle at which it
        // is 0.1 away has the cosine (r - 0.1) / r; at ten points per unit of length, radius 2
        // adds 6 points and k is 9. Radii under 0.05 have no such angle and keep 3.
        const double r = last.radius;
        const double t = (r - 0.1) / r;
        if (t * t <= 1) {
            k = 3 + static_cast<std::uint32_t>(std::floor(10 * r * std::asin(std::sqrt(1 - t * t))));
        }
    }
    const std::vector<Point2d> points = vngeo::d2::discretize(last);
    // With 50 points and k = 3 the cut is at index 48, one before the end. A last segment with
    // fewer than k points is too short to be tested this way.
    if (points.size() >= k && crosses(vngeo::d2::split(last, points[points.size() - k + 1]).first)) {
        return true;
    }
    // Counts from the segment before the last down to the first, which have no reason to touch the
    // contour and are tested whole. A path of a single segment skips the loop.
    for (std::size_t i = approach.size() - 1; i-- > 0;) {
        if (crosses(approach[i])) {
            return true;
        }
    }
    // Away from where it arrives, the kerf of the approach stays off the part: the approach
    // keeps half the kerf from its own contour but within the kerf of the contour's start
    // (and the radius of an arc that arrives along the contour).
    if (halfKerf > 0) {
        // With half a kerf of 0.15 and an arc of radius 2, the part within 2.3 of the arrival
        // point is exempt; for a straight arrival it is 0.3.
        const double arrival = 2 * halfKerf + (vngeo::d2::isArc(last) ? last.radius : 0.0);
        for (const Segment &piece : outsideCircle(approach, last.to, arrival)) {
            if (vngeo::d2::isNear(piece, shape, halfKerf, nearTolerance)) {
                return true;
            }
        }
    }
    return false;
}

bool Approach::approachHitsPolygon(const Path &approach, std::uint32_t polygon, bool reducedClearance,
                                   double distance) const
{
    const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
    for (const Segment &s : approach) {
        if (vngeo::d2::intersects(s, shape, false, contactTolerance)) {
            return true;
        }
    }
    // The distance passed in counts only from 0.5 upward and without reduced clearance; in the
    // other cases it is 0.5. A wide kerf raises either value to half its width.
    const double d = std::max(distance >= 0.5 && !reducedClearance ? distance : 0.5, halfKerf);
    return vngeo::d2::intersects(approach, shape, d, nearTolerance);
}

bool Approach::approachHitsFragments(const Path &approach, std::uint32_t polygon, bool reducedClearance) const
{
    // Without fragmenting there are no fragments to hit, so the test passes for every path.
    if (fragmenting == nullptr) {
        return false;
    }
    const Fragment f = fragmenting->fragment(PolygonDescriptor(polygon));
    const double d = reducedClearance ? 0.5 : 1.4;
    // The paths in use are bounded by pathCount. The clearances of 0.5 and 1.4 are the same as in
    // startCandidates, which tests single samples rather than the whole lead-in.
    for (std::uint32_t k = 0; k < f.pathCount; ++k) {
        if (vngeo::d2::intersects(approach, f.paths[k], contactTolerance) ||
            vngeo::d2::areNear(approach, f.paths[k], d, nearTolerance)) {
            return true;
        }
    }
    return false;
}

// ---- re-entry, run-out, normals -------------------------------------------------------------------

const PathActions &Approach::reentry(std::string_view technologyName, std::uint32_t polygon, std::uint32_t start,
                                     std::int32_t stop, bool forward, const ContourStart &startRecord) const
{
    const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
    const auto n = static_cast<std::uint32_t>(shape.samplePoints().first.size());
    const std::uint32_t s = suppressedSampleCount;
    // -1 stands for no stop. A stop closer behind the start than the normal suppressed and re-cut
    // stretch is ignored, and this is done before the key is made so that such calls share one
    // entry.
    if (stop != -1 && wrap(static_cast<std::int64_t>(start) - stop, n) < s + recutSampleCount) {
        stop = -1;
    }
    const bool explicitDistance = startRecord.mode == 2;
    // The mode and distance belong to the key: an explicit re-cut is an entry of its own.
    MemoKey key{std::string(technologyName), sizeClass(polygon), flags(forward, false, false, false), stop, start,
                polygon, {static_cast<double>(startRecord.mode == 2 ? 2 : 0), explicitDistance ? startRecord.distance : 0, 0}};
    return memoised(reentryMemo, reentryMutex, std::move(key), [&] {
        // Distances become samples at ten per unit, with the fraction dropped: 1.27 gives 12.
        const std::uint32_t recut =
            explicitDistance ? static_cast<std::uint32_t>(std::trunc(startRecord.distance * 10)) : recutSampleCount;
        std::uint32_t back = s + recut;
        if (stop != -1) {
            back = std::min(back, wrap(static_cast<std::int64_t>(start) - stop, n));
        }
        PathActions out;
        // The value 0 in place of a pierce type and the cut mode make this a plain switching-on,
        // as in the second part of a kind 2 lead-in.
        out.actions.emplace_back(laserOn(cutMode(polygon), technologyName, 0, contourCodeOf(sizeClass(polygon))));
        const std::int32_t side = sheetData->vendorPolygonData[polygon].correctionSide;
        const auto append = [&out](const Segment &seg, bool suppressed) {
            out.segments.push_back(seg);
            out.actions.emplace_back(movement(seg, suppressed));
        };
        const auto &points = shape.samplePoints().first;
        const std::int64_t sign = forward ? -1 : 1;
        // Both points are behind the start as seen in the direction of travel. With start 100, 20
        // suppressed and 10 re-cut samples, forward travel gives a = 70 and b = 90: suppressed
        // from 70 to 90, then cut to 100. Backward they are 130 and 110.
        const std::uint32_t a = wrap(static_cast<std::int64_t>(start) + sign * back, n);
        const std::uint32_t b = wrap(static_cast<std::int64_t>(start) + sign * recut, n);
        if (side != 0) {
            out.actions.emplace_back(action::LaserCorrection{side});
            const Point2d pa = points[a];
            const Point2d t = forward ? shape.outgoingDirection(at(a)) : shape.incomingDirection(at(a));
            // With correction, a suppressed run of 0.6 in line with the contour comes first, so
            // there is a movement between the correction and the point a. It starts before a in
            // the direction of travel, hence the change of sign.
            append(Segment(plus(pa, t, forward ? -0.6 : 0.6), pa), true);
        }
        if (forward) {
            for (const Segment &seg : shape.subPath(at(a), at(b))) {
                append(seg, true);
            }
            for (const Segment &seg : shape.subPath(at(b), at(start))) {
                append(seg, false);
            }
        } else {
            // subPath follows the contour's own direction, so for backward travel the segments are
            // taken from last to first and each one is turned round. Doing just one of the two
            // would break the path.
            const Path &suppressed = shape.subPath(at(b), at(a));
            for (auto seg = suppressed.rbegin(); seg != suppressed.rend(); ++seg) {
                append(reversedSegment(*seg), true);
            }
            const Path &cut = shape.subPath(at(start), at(b));
            for (auto seg = cut.rbegin(); seg != cut.rend(); ++seg) {
                append(reversedSegment(*seg), false);
            }
        }
        return out;
    });
}

const PathActions &Approach::runOut(std::string_view technologyName, std::uint32_t polygon, std::uint32_t end,
                                    std::int32_t stop, bool forward) const
{
    MemoKey key{std::string(technologyName), sizeClass(polygon), flags(forward, false, false, false), stop, end,
                polygon, {}};
    return memoised(runOutMemo, runOutMutex, std::move(key), [&] {
        PathActions out;
        // Technologies that do not allow a suppressed run get an empty result, and that is stored
        // too.
        const auto [count, allowed] = suppressedRunSamples(technologyName);
        if (!allowed) {
            return out;
        }
        const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
        const auto n = static_cast<std::uint32_t>(shape.samplePoints().first.size());
        const auto interval = [](std::uint32_t lo, std::uint32_t hi) { return vngeo::d1::IndexRange(at(lo), at(hi)); };
        std::uint32_t w = wrap(static_cast<std::int64_t>(end) + (forward ? 1 : -1) * static_cast<std::int64_t>(count), n);
        if (stop != -1) {
            const auto h = static_cast<std::uint32_t>(stop);
            // A stop within the run shortens it to end there. The interval is given in contour
            // direction, so its ends change places for backward travel.
            if (vngeo::d1::isInCyclicInterval(at(h), forward ? interval(end, w) : interval(w, end))) {
                w = h;
            }
        }
        // Reached when the count is 0 or the stop is the end itself. There is nothing to run then,
        // and subPath is not asked for a range with equal ends.
        if (w == end) {
            return out;
        }
        const auto append = [&out](const Segment &seg) {
            out.segments.push_back(seg);
            // Each movement is suppressed, and no laser action is added here.
            out.actions.emplace_back(movement(seg, true));
        };
        if (forward) {
            for (const Segment &seg : shape.subPath(at(end), at(w))) {
                append(seg);
            }
        } else {
            const Path &path = shape.subPath(at(w), at(end));
            for (auto seg = path.rbegin(); seg != path.rend(); ++seg) {
                append(reversedSegment(*seg));
            }
        }
        return out;
    });
}

namespace {

// Lengths by sheet thickness (keys in tenths of a millimetre) for technology kinds 0 and 1;
// the other kinds have none.
ThicknessTable thicknessLengths(std::int32_t kind)
{
    if (kind == 0) {
        return {{10, 4.0}, {25, 3.5}, {40, 1.0}, {50, 0.0}, {80, 0.0}, {100, 0.0}};
    }
    if (kind == 1) {
        return {{10, 10.0}, {25, 9.0}, {30, 8.0}, {40, 7.0}, {50, 5.0}, {80, 2.0}, {100, 1.5}};
    }
    return {};
}

} // namespace

double Approach::lengthByThickness(std::string_view technologyName) const
{
    return thicknessTableLookup(thicknessLengths(technology(technologyName).technologyKind), sheetThickness);
}

const std::vector<Segment> &Approach::normalSegment(std::string_view technologyName, std::uint32_t polygon, double x,
                                                    double y, double length) const
{
    // Zero asks for the length by thickness. It is replaced before the key is made, which is why
    // the key can do without the technology: the result depends on the polygon, the point and the
    // length alone.
    if (length == 0) {
        length = lengthByThickness(technologyName);
    }
    MemoKey key{{}, 0, 0, 0, 0, polygon, {length, x, y}};
    return memoised(normalMemo, normalMutex, std::move(key), [&] {
        const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
        const IntervalIndex d = shape.nearestSampleIndex(x, y);
        const Point2d out = shape.outgoingDirection(d);
        const Point2d in = shape.incomingDirection(d);
        // The mean of both directions, scaled to the length. At a right-angled corner the mean is
        // about 0.71 long, and the segment is shorter by that factor.
        Point2d w((out.x() + in.x()) * length / 2, (out.y() + in.y()) * length / 2);
        // Opposite directions cancel out, and the incoming one then serves alone.
        if (w.x() * w.x() + w.y() * w.y() < 1e-4) {
            w = Point2d(in.x() * length, in.y() * length);
        }
        // The segment goes to the left of w on a clockwise contour and to the right otherwise,
        // which is away from the interior in both cases: clockwise with w = (3, 0) it ends 3 above
        // the point.
        const Point2d e = shape.isClockwise() ? Point2d(x - w.y(), y + w.x()) : Point2d(x + w.y(), y - w.x());
        return std::vector<Segment>{Segment(Point2d(x, y), e)};
    });
}

// ---- start points -------------------------------------------------------------------------------------

std::vector<std::uint32_t> Approach::startCandidates(std::string_view technologyName, std::uint32_t polygon,
                                                     bool reducedClearance, bool useFragments) const
{
    const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
    const auto &points = shape.samplePoints().first;
    const auto n = static_cast<std::uint32_t>(points.size());
    const Fragment fragment = fragmenting != nullptr ? fragmenting->fragment(PolygonDescriptor(polygon)) : Fragment{};
    const double distance = reducedClearance ? 0.5 : 1.4;
    const auto isFree = [&](std::uint32_t i) {
        // In this mode a sample needs only its distance from the fragments and no feasible
        // lead-in; without fragments every sample is free. The other mode runs the full test,
        // fragments included.
        if (useFragments) {
            for (std::uint32_t k = 0; k < fragment.pathCount; ++k) {
                if (vngeo::d2::isNear(fragment.paths[k], points[i], distance, contactTolerance)) {
                    return false;
                }
            }
            return true;
        }
        return isApproachPossible(technologyName, polygon, i, reducedClearance, true, true);
    };
    // Runs are half-open: first is free and the second index is the first sample that is not.
    vngeo::d1::IndexRanges runs;
    bool open = false;
    std::uint32_t first = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const bool free = isFree(i);
        if (free && !open) {
            first = i;
            open = true;
        } else if (!free && open) {
            runs.emplace_back(at(first), at(i));
            open = false;
        }
    }
    // A run that reaches the last sample ends at 0, so merging can join it to one that begins at
    // 0. With ten samples, 0 to 2 and 7 to 9 free give (0, 3) and (7, 0). If all are free, the run
    // is (0, 0).
    if (open) {
        runs.emplace_back(at(first), at(0));
    }
    return candidatesOfRuns(std::move(runs), n);
}

std::vector<std::uint32_t> Approach::candidatesOfRuns(vngeo::d1::IndexRanges runs, std::uint32_t n)
{
    vngeo::d2::mergeOverlappingIndexRanges(runs);
    std::vector<std::uint32_t> candidates;
    // A single run with equal ends is the whole contour, not an empty range; taking its length
    // with wrap would give 0. Every sample is a candidate then.
    if (runs.size() == 1 && runs.front().first == runs.front().second) {
        for (std::uint32_t i = 0; i < n; ++i) {
            candidates.push_back(i);
        }
        return candidates;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> halves;
    for (const auto &[a, b] : runs) {
        // Half the length and the middle of the run, across index 0 if need be: (7, 3) of ten
        // samples is 6 long, so half is 3 and the middle is sample 0.
        const std::uint32_t half = wrap(static_cast<std::int64_t>(b.value()) - a.value(), n) / 2;
        halves.emplace_back(half, wrap(static_cast<std::int64_t>(a.value()) + half, n));
    }
    // Sorting by half length puts the longest run at the back, where it is read next, and places
    // duplicates side by side for unique.
    std::sort(halves.begin(), halves.end());
    halves.erase(std::unique(halves.begin(), halves.end()), halves.end());
    const std::uint32_t largest = halves.empty() ? 0 : halves.back().first;
    for (const auto &[half, m] : halves) {
        // The longest runs stay whatever their size. Others need a half length of at least 8 and
        // no more than 22 below the largest: of 5, 20 and 40 the last two remain. No runs give no
        // candidates.
        if (half == largest || (half >= 8 && half + 22 >= largest)) {
            candidates.push_back(m);
        }
    }
    return candidates;
}

std::uint32_t Approach::startSample(std::string_view technologyName, std::uint32_t polygon,
                                    std::uint32_t nearSample) const
{
    MemoKey key{std::string(technologyName), 0, 0, 0, 0, polygon, {}};
    return memoised(startMemo, startMutex, std::move(key), [&]() -> std::uint32_t {
        std::vector<std::uint32_t> candidates;
        // From strict to lenient: full clearance, reduced clearance, then distance from the
        // fragments alone, full and reduced. The first step with a result decides, so the last two
        // may name samples whose lead-in was not found feasible.
        for (const auto &[reduced, fragments] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            candidates = startCandidates(technologyName, polygon, reduced, fragments);
            if (!candidates.empty()) {
                break;
            }
        }
        // Sample 0 also stands for no candidate at all, so the caller cannot tell the two apart
        // from the return value.
        if (candidates.empty()) {
            return 0;
        }
        const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
        const auto &points = shape.samplePoints().first;
        const auto sum = [&](std::uint32_t i) { return points[i].x() + points[i].y(); };
        const auto difference = [&](std::uint32_t i) { return points[i].x() - points[i].y(); };
        std::uint32_t minSum = candidates.front();
        std::uint32_t maxSum = minSum;
        std::uint32_t minDiff = minSum;
        std::uint32_t maxDiff = minSum;
        // Finds the candidates lying farthest towards the four box corners: least x + y is lower
        // left, greatest upper right, least x - y upper left and greatest lower right. On equal
        // values the minima keep the earlier candidate and the maxima take the later.
        for (const std::uint32_t c : candidates) {
            minSum = sum(c) < sum(minSum) ? c : minSum;
            maxSum = sum(c) >= sum(maxSum) ? c : maxSum;
            minDiff = difference(c) < difference(minDiff) ? c : minDiff;
            maxDiff = difference(c) >= difference(maxDiff) ? c : maxDiff;
        }
        // The largest value of the type means that no near sample is given. Otherwise the fewest
        // samples along the contour decide, and on a tie the earlier in the order of the list
        // wins.
        if (nearSample != std::numeric_limits<std::uint32_t>::max()) {
            std::uint32_t best = minSum;
            for (const std::uint32_t c : {minSum, maxDiff, minDiff, maxSum}) {
                if (shape.indexDistance(at(c), at(nearSample)) < shape.indexDistance(at(best), at(nearSample))) {
                    best = c;
                }
            }
            return best;
        }
        const auto &box = shape.boundingBox();
        // The direction at a candidate counts up to 100 and the squared distance to its box corner
        // counts against it, so a full match outweighs 10 units of distance. A lower left
        // candidate 3 from the corner with the contour running straight down scores 100 - 9 = 91.
        const auto score = [&](std::uint32_t c, double tangent, double cx, double cy) {
            const double dx = points[c].x() - cx;
            const double dy = points[c].y() - cy;
            return 100 * tangent - (dx * dx + dy * dy);
        };
        const auto t = [&](std::uint32_t c) { return shape.incomingDirection(at(c)); };
        const std::array<std::pair<double, std::uint32_t>, 4> scored{{
            {score(minSum, -t(minSum).y(), box.lower.x(), box.lower.y()), minSum},
            {score(maxSum, t(maxSum).y(), box.upper.x(), box.upper.y()), maxSum},
            {score(minDiff, -t(minDiff).x(), box.lower.x(), box.upper.y()), minDiff},
            {score(maxDiff, t(maxDiff).x(), box.upper.x(), box.lower.y()), maxDiff},
        }};
        double best = -std::numeric_limits<double>::infinity();
        for (const auto &[value, c] : scored) {
            best = std::max(best, value);
        }
        // The exact comparison holds because best is a copy of one of the values. Equal scores go
        // to the first in the array, and minSum is left for scores that are not numbers.
        for (const auto &[value, c] : scored) {
            if (value == best) {
                return c;
            }
        }
        return minSum;
    });
}

std::uint32_t Approach::approachSampleSpan(const vngeo::d2::Polygon &polygon, std::int32_t sizeClass,
                                           std::string_view technologyName, double width) const
{
    const CutTechnology t = technology(technologyName);
    // The thickness lengths of the technology's kind.
    const double l = thicknessTableLookup(thicknessLengths(t.technologyKind), sheetThickness);
    const double r = approachParameters(t, static_cast<std::size_t>(sizeClass)).radius;
    double span = 0;
    // Without a radius the span is the length less half the width, not below zero.
    if (std::abs(r) < 1e-4) {
        span = std::max(l - width / 2, 0.0);
    } else {
        // With an arc it is the leg of a right triangle with hypotenuse l + rr and other leg rr.
        // Length 4, radius 1 and width 0 give the root of 25 - 1, about 4.9, which
        // samplesForLength turns into 50 samples.
        const double rr = r + width / 2;
        span = std::sqrt((l + rr) * (l + rr) - rr * rr);
    }
    return samplesForLength(polygon, span);
}

// ---- the technology context -----------------------------------------------------------------------------

CutTechnology LaserTechnologyContext::technology(std::string_view name) const
{
    return technologyByName(technologies, machineCode, sheetThickness, name);
}

std::optional<Segment> LaserTechnologyContext::firstArcSegment(const std::vector<Segment> &path)
{
    for (const Segment &s : path) {
        if (vngeo::d2::isArc(s)) {
            return s;
        }
    }
    return std::nullopt;
}

double LaserTechnologyContext::approachClearanceLength(std::string_view technologyName, std::uint32_t contourIndex,
                                                       const std::vector<Segment> &approachPath,
                                                       std::uint32_t sampleIndex, double kerfFactor,
                                                       bool before) const
{
    // The base length is a multiple of the kerf. h is the half kerf by which a corrected contour
    // is offset and stays 0 without correction.
    const double kerf = technology(technologyName).kerfs[2];
    double l = kerfFactor * kerf;
    const double h = sheetData->vendorPolygonData[contourIndex].correctionSide != 0 ? kerf / 2 : 0;
    const vngeo::d2::Polygon &contour = sheetData->polygons[contourIndex];
    const auto arc = firstArcSegment(approachPath);
    if (!arc) {
        if (!approachPath.empty()) {
            const Segment &first = approachPath.front();
            const double dx = first.to.x() - first.from.x();
            const double dy = first.to.y() - first.from.y();
            const Point2d t = contour.incomingDirection(at(sampleIndex));
            // The cosine of the angle between the lead-in and the contour arriving at the sample.
            // The flatter the angle, the longer the two stay together: at 30 degrees the length
            // doubles. The lower limit of 0.0625 keeps the factor at about 16; leads that come
            // against the contour leave the length as it is.
            const double c = (dx * t.x() + dy * t.y()) / std::sqrt(dx * dx + dy * dy);
            if (c > 0) {
                l /= std::sin(std::max(std::acos(std::min(c, 1.0)), 0.0625));
            }
        }
        return l;
    }
    const double radius = arc->radius;
    const double m = std::min(l, h);
    // An arc no larger than the offset leaves no radius to calculate with, so the plain length
    // stands.
    if (m >= radius) {
        return l;
    }
    const auto &samples = contour.samplePoints();
    const auto s = static_cast<std::uint32_t>(samples.first.size());
    if (s == 0) {
        // No contour to look along.
        return l;
    }
    // Looks along the contour as far as the arc is wide, at ten samples per unit and at most half
    // way round. Adding s - k instead of subtracting k keeps the unsigned index from running below
    // zero.
    const auto nr = static_cast<std::uint32_t>(10 * radius);
    const std::uint32_t k = std::min(nr, s / 2);
    const std::uint32_t j = (sampleIndex + (before ? s - k : k)) % s;
    const Segment &beside = contour.path[samples.second[j]];
    const double w = std::max(radius - m, 0.0);
    const double c = l + w;
    // Along a straight contour the length is the leg of a right triangle with hypotenuse l + w and
    // other leg w: for l = 0.3 and w = 1 that is about 0.83.
    double e = std::sqrt(c * c - w * w);
    if (beside.type == Segment::Type::line) {
        return e;
    }
    // An allowance for arcs bending the same way, larger the closer the radii are. The lower limit
    // of 0.5 holds it to twice radiusAllowance and avoids a division by zero.
    const double v = beside.type == arc->type
                         ? radiusAllowance / std::max(std::abs(beside.radius - radius), 0.5)
                         : 0.0;
    const bool arcTest = before ? beside.type == arc->type : beside.type != arc->type;
    const double f = std::max(beside.radius - m, 0.0);
    if (vngeo::d2::isArc(beside) && arcTest && f > w) {
        const double hh = vngeo::squaredDistance(arc->center, beside.center);
        const double i = std::sqrt(hh) * f;
        // The law of cosines in the triangle of both centres and the meeting point, with sides f,
        // c and the distance of the centres. x is the cosine of the angle at the centre of the
        // contour's arc, and f times that angle is the length along it.
        const double x = (f * f + hh - c * c) * 0.5 / i;
        // Beyond 1 the circles do not meet and acos has no value, so a length from the tangent
        // angle takes over. In both branches the result is never less than the one for a straight
        // contour.
        if (std::abs(x) <= 1) {
            e = std::max(e, f * std::acos(x));
        } else {
            const double alpha = std::asin(w / f);
            e = std::max(e, std::max(c - std::sqrt(f * f + hh - 2 * i * std::cos(alpha)), 0.0) + f * alpha);
        }
    }
    return v + e;
}

double LaserTechnologyContext::contourEndLength(std::uint32_t polygon, std::uint32_t nozzleSample,
                                                std::string_view technologyName,
                                                const std::vector<Segment> &approachSegments, std::uint32_t startSample,
                                                bool forward) const
{
    const vngeo::d2::Polygon &shape = sheetData->polygons[polygon];
    const auto &box = shape.boundingBox();
    const double e = std::max(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
    // Rises in step with the larger side of the box and without a jump: 8 up to 200, 24 at 300 and
    // 40 from 400 on.
    const double f = e <= 200 ? 8 : e < 400 ? 8 + 0.16 * (e - 200) : 40;
    const double g = tiltAnalysis->maxTiltRise(polygon, static_cast<std::int32_t>(nozzleSample),
                                               static_cast<std::int32_t>(startSample));
    double h = minimumEndLength;
    // The tilt lengthens the end only for a polygon with at most one linked polygon; the others
    // keep the minimum. The outer maximum comes last, so the minimum holds even against a smaller
    // upper limit.
    if (sheetData->linkedPolygons[polygon].size() <= 1) {
        h = std::max(std::min(std::pow(g / f, 1 / tiltAnalysis->sagExponent) * tiltScale, maximumEndLength),
                     minimumEndLength);
    }
    // The same correction for a flat angle as in approachClearanceLength. It is repeated because
    // that method applies it only to its own length, which is added afterwards.
    if (!approachSegments.empty() && !firstArcSegment(approachSegments)) {
        const Segment &first = approachSegments.front();
        const double dx = first.to.x() - first.from.x();
        const double dy = first.to.y() - first.from.y();
        const double len = std::sqrt(dx * dx + dy * dy);
        const Point2d v = shape.incomingDirection(at(startSample));
        const double c = (dx * v.x() + dy * v.y()) / len;
        if (c > 0) {
            h /= std::sin(std::max(std::acos(std::min(c, 1.0)), 0.0625));
        }
    }
    return h + approachClearanceLength(technologyName, polygon, approachSegments, startSample, junctionFactor, forward);
}

// Takes an index into the paths, so it fits algorithms that run over indices. It holds plain
// pointers: the paths and the sheet data must outlive it.
bool LaserTechnologyContext::SampleNearPath::operator()(std::size_t k) const
{
    return vngeo::d2::isNear((*paths)[k], polygon->samplePoints().first[sample], distance, contactTolerance);
}

LaserTechnologyContext::SampleNearPath LaserTechnologyContext::sampleNearPath(const std::vector<Path> &paths,
                                                                              double distance, std::uint32_t polygon,
                                                                              std::uint32_t sample) const
{
    return {&paths, distance, &sheetData->polygons[polygon], sample};
}

// A strict order on sample indices, as the standard algorithms need: samples with equal sums
// compare as equivalent. The least is the one farthest to the lower left, as minSum in
// startSample.
bool LaserTechnologyContext::LessAlongSum::operator()(std::uint32_t j, std::uint32_t k) const
{
    const auto &p = polygon->samplePoints().first;
    return p[j].x() + p[j].y() < p[k].x() + p[k].y();
}

// The counterpart along the other diagonal, with the upper left first and the lower right last.
bool LaserTechnologyContext::LessAlongDifference::operator()(std::uint32_t j, std::uint32_t k) const
{
    const auto &p = polygon->samplePoints().first;
    return p[j].x() - p[j].y() < p[k].x() - p[k].y();
}

LaserTechnologyContext::LessAlongSum LaserTechnologyContext::lessAlongSum(std::uint32_t polygon) const
{
    return {&sheetData->polygons[polygon]};
}

LaserTechnologyContext::LessAlongDifference LaserTechnologyContext::lessAlongDifference(std::uint32_t polygon) const
{
    return {&sheetData->polygons[polygon]};
}

} // namespace vncam::manufacturer::trumpf::laser
