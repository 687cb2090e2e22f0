#include "zorvbase/cam/nest2.hpp"

#include "nesting/api/globalsettings.hpp"
#include "nesting/api/preprocessing.hpp"
#include "nesting/entry/nestingentry.hpp"

#include "vngeo/d2/path.hpp"
#include "vnstd/lentthreads.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorv::cam::nest2 {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;

// Why a run in which every part must be placed gave no nesting: the parts (by input
// position) that fit the sheet at none of their rotations, or that none was placed.
std::string noNestingReason(const std::vector<vnnest::api::PreprocessedIop> &records,
                            const vnnest::api::NestResult &engine)
{
    if (records.empty()) {
        return "cam.nest2: no nesting: the input has no parts";
    }
    std::vector<std::int32_t> unfit;
    for (const vnnest::api::PreprocessedIop &record : records) {
        if (record.preprocessed.variants.empty()) {
            unfit.push_back(record.sourceIndex);
        }
    }
    for (const std::int32_t k : engine.unplaceableParts) {
        unfit.push_back(engine.parts.at(static_cast<std::size_t>(k)).sourceIndex);
    }
    if (unfit.empty()) {
        return "cam.nest2: no nesting: no part was placed";
    }
    std::sort(unfit.begin(), unfit.end());
    unfit.erase(std::unique(unfit.begin(), unfit.end()), unfit.end());
    std::string listed;
    for (const std::int32_t i : unfit) {
        listed += (listed.empty() ? "" : ", ") + std::to_string(i);
    }
    return "cam.nest2: no nesting: parts " + listed +
           " fit the sheet at none of their rotations with half the nesting distance around them";
}

using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Segment;

// Parts whose segment ends and centres lie this close nest as one part: far below any
// nesting distance, kerf or machine step, and far above the rounding that tells apart the
// flat parts of one solid imported at other places (about 1e-12 there).
constexpr double equalPartTolerance = 1e-6;
// Parts hash by their coordinates rounded to a grid this coarse, so that parts within the
// tolerance of each other hash alike unless one of their coordinates lies that close to a
// grid line; such parts then stay parts of their own.
constexpr double partHashGrid = 1e-3;

bool nearPoint(const vngeo::Point2d &a, const vngeo::Point2d &b)
{
    return std::abs(a.x() - b.x()) <= equalPartTolerance && std::abs(a.y() - b.y()) <= equalPartTolerance;
}

bool sameSegments(const vngeo::d2::Path &a, const vngeo::d2::Path &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Segment &s, const Segment &t) {
        return s.type == t.type && nearPoint(s.from, t.from) && nearPoint(s.to, t.to) && nearPoint(s.center, t.center);
    });
}

bool sameContour(const InnerOuterPolygon &a, const InnerOuterPolygon &b)
{
    return sameSegments(a.outerPolygon.path, b.outerPolygon.path)
        && std::equal(a.innerPolygons.begin(), a.innerPolygons.end(), b.innerPolygons.begin(), b.innerPolygons.end(),
                      [](const auto &p, const auto &q) { return sameSegments(p.path, q.path); });
}

// Equal parts are equal in every segment type, and in every segment end and centre within
// the tolerance, and have the same rotations.
bool samePart(const NestorInput::Part &a, const NestorInput::Part &b)
{
    return a.fixedRotations == b.fixedRotations && sameContour(a.iop, b.iop);
}

void mix(std::size_t &seed, double value)
{
    std::uint64_t bits = 0;
    // -0 and 0 are equal coordinates: both hash as 0.
    value = value == 0 ? 0.0 : value;
    std::memcpy(&bits, &value, sizeof bits);
    seed ^= std::hash<std::uint64_t>{}(bits) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Equal parts hash alike, wherever they lie and however they are turned, but for measures
// beside a grid line: the counts of their contours and segments, and their area and the
// length of their outline on the grid (such parts then stay parts of their own).
std::size_t contourHash(const InnerOuterPolygon &contour)
{
    std::size_t seed = contour.innerPolygons.size();
    const auto onGrid = [&seed](double v) { mix(seed, std::round(v / partHashGrid)); };
    mix(seed, static_cast<double>(contour.outerPolygon.path.size()));
    for (const auto &hole : contour.innerPolygons) {
        mix(seed, static_cast<double>(hole.path.size()));
    }
    double outline = 0;
    for (const Segment &segment : contour.outerPolygon.path) {
        outline += segment.length;
    }
    onGrid(outline);
    onGrid(contour.area());
    return seed;
}

std::size_t partHash(const NestorInput::Part &part)
{
    return contourHash(part.iop);
}

// Contours equal in place (sameContour) hash alike but for measures beside a grid line: as
// contourHash, and where the outline starts.
std::size_t placedContourHash(const InnerOuterPolygon &contour)
{
    std::size_t seed = contourHash(contour);
    if (!contour.outerPolygon.path.empty()) {
        const vngeo::Point2d &start = contour.outerPolygon.path.front().from;
        mix(seed, std::round(start.x() / partHashGrid));
        mix(seed, std::round(start.y() / partHashGrid));
    }
    return seed;
}

// A turn about the origin and a shift: p goes to turn * p + shift.
using Motion = vngeo::CoordinateSystem<double, 2>;

vngeo::Point2d moved(const Motion &m, const vngeo::Point2d &p)
{
    const auto &r = m.unitaryMatrix;
    return {r(0, 0) * p.x() + r(0, 1) * p.y() + m.origin[0], r(1, 0) * p.x() + r(1, 1) * p.y() + m.origin[1]};
}

// Whether the segment t is s moved by m, within the tolerance.
bool movedSegment(const Motion &m, const Segment &s, const Segment &t)
{
    if (s.type != t.type || !nearPoint(moved(m, s.from), t.from) || !nearPoint(moved(m, s.to), t.to)) {
        return false;
    }
    return s.type == Segment::Type::line || nearPoint(moved(m, s.center), t.center);
}

// Whether path b is path a moved by m, starting at segment `start` of b.
bool movedPath(const Motion &m, const vngeo::d2::Path &a, const vngeo::d2::Path &b, std::size_t start)
{
    const std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!movedSegment(m, a[i], b[(start + i) % n])) {
            return false;
        }
    }
    return true;
}

// Whether the closed path b is path a moved by m, from whichever of its segments it starts.
bool movedRing(const Motion &m, const vngeo::d2::Path &a, const vngeo::d2::Path &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    if (a.empty()) {
        return true;
    }
    const vngeo::Point2d first = moved(m, a.front().from);
    for (std::size_t k = 0; k < b.size(); ++k) {
        if (nearPoint(first, b[k].from) && movedPath(m, a, b, k)) {
            return true;
        }
    }
    return false;
}

vngeo::Vector2d chord(const Segment &s)
{
    return s.to - s.from;
}

double chordLength(const Segment &s)
{
    const vngeo::Vector2d c = chord(s);
    return std::hypot(c[0], c[1]);
}

// Chords shorter than this give no direction to turn a part by.
constexpr double shortestTurningChord = 1e-3;

// The motion that takes contour a onto contour b (every segment of b that of a moved, holes
// in the same order, each ring from any of its segments), if there is one: the longest
// chord of a's outline is turned onto each chord of b's outline of its type and length.
std::optional<Motion> motionBetween(const InnerOuterPolygon &a, const InnerOuterPolygon &b)
{
    const auto &outerA = a.outerPolygon.path;
    const auto &outerB = b.outerPolygon.path;
    if (outerA.size() != outerB.size() || outerA.empty() || a.innerPolygons.size() != b.innerPolygons.size()) {
        return std::nullopt;
    }
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < outerA.size(); ++i) {
        if (chordLength(outerA[i]) > chordLength(outerA[anchor])) {
            anchor = i;
        }
    }
    const double length = chordLength(outerA[anchor]);
    if (length < shortestTurningChord) {
        return std::nullopt;
    }
    const vngeo::Vector2d from = chord(outerA[anchor]);
    for (std::size_t k = 0; k < outerB.size(); ++k) {
        if (outerB[k].type != outerA[anchor].type || std::abs(chordLength(outerB[k]) - length) > equalPartTolerance) {
            continue;
        }
        const vngeo::Vector2d to = chord(outerB[k]);
        const double angle = std::atan2(to[1], to[0]) - std::atan2(from[1], from[0]);
        Motion m;
        m.unitaryMatrix(0, 0) = std::cos(angle);
        m.unitaryMatrix(1, 0) = std::sin(angle);
        m.unitaryMatrix(0, 1) = -std::sin(angle);
        m.unitaryMatrix(1, 1) = std::cos(angle);
        const vngeo::Point2d turned = moved(m, outerA[anchor].from);
        m.origin = outerB[k].from - turned;
        const std::size_t start = (k + outerB.size() - anchor) % outerB.size();
        if (!movedPath(m, outerA, outerB, start)) {
            continue;
        }
        const bool holes = std::equal(a.innerPolygons.begin(), a.innerPolygons.end(), b.innerPolygons.begin(),
                                      [&m](const auto &p, const auto &q) { return movedRing(m, p.path, q.path); });
        if (holes) {
            return m;
        }
    }
    return std::nullopt;
}

// The angle of the motion's turn in degrees, in [0, 360).
double turnDegrees(const Motion &m)
{
    const double degrees = std::atan2(m.unitaryMatrix(1, 0), m.unitaryMatrix(0, 0)) / radiansPerDegree;
    return degrees < 0 ? degrees + 360 : degrees;
}

// Two angles in degrees that differ by whole turns within this count as one.
constexpr double equalTurnDegrees = 1e-7;

bool sameAngle(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d <= equalTurnDegrees || 360.0 - d <= equalTurnDegrees;
}

// Whether part b, which is part a moved by m, nests at the places of a with its own
// rotations: each of b's fixed rotations turned by m is a's in the same order, or both
// take the quarter turns that parts without fixed rotations take and m turns by quarters.
bool rotationsAgree(const NestorInput::Part &a, const NestorInput::Part &b, const Motion &m)
{
    const double turn = turnDegrees(m);
    if (a.fixedRotations.empty() && b.fixedRotations.empty()) {
        return !a.iop.outerPolygon.isCircle() && sameAngle(std::round(turn / 90) * 90, turn);
    }
    return a.fixedRotations.size() == b.fixedRotations.size()
        && std::equal(a.fixedRotations.begin(), a.fixedRotations.end(), b.fixedRotations.begin(),
                      [turn](double ra, double rb) { return sameAngle(rb + turn, ra); });
}

// The input with the parts that are equal as one part whose counts are their sums, nested
// with the contour of the first of them, and the caller's parts of each, ascending. The
// engine nests equal parts as instances of one part (in clusters on the sheet step), while
// n copies of a part as parts of their own cost it the no-fit polygons of every pair: n
// squared. Parts are equal when their contours are the same within the tolerance and their
// rotations too; or when one is the first turned and moved (the flat parts of one solid
// imported turned), and its rotations turned with it are the first's: such a member keeps
// its own contour, and `motions` takes the first's contour onto it. A group whose counts
// would pass the 32-bit range starts a new one.
struct EqualParts
{
    NestorInput input;
    std::vector<std::vector<std::size_t>> members;
    // For each member of each group, the motion from the group's contour to its own; none
    // for a member that takes the group's contour.
    std::vector<std::vector<std::optional<Motion>>> motions;
};

EqualParts equalParts(const NestorInput &input)
{
    EqualParts groups;
    groups.input.targetBoundary = input.targetBoundary;
    groups.input.nestingDistance = input.nestingDistance;
    std::unordered_multimap<std::size_t, std::size_t> byHash;
    constexpr std::int64_t countLimit = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        const NestorInput::Part &part = input.parts[i];
        const std::size_t hash = partHash(part);
        const auto [from, to] = byHash.equal_range(hash);
        const auto room = [&](std::size_t g) {
            const NestorInput::Part &group = groups.input.parts[g];
            return std::int64_t{group.minCount} + part.minCount <= countLimit
                && std::int64_t{group.maxCount} + part.maxCount <= countLimit;
        };
        // A group equal in place comes before a turned one.
        std::optional<std::size_t> joined;
        std::optional<Motion> motion;
        for (auto at = from; at != to && !joined; ++at) {
            if (room(at->second) && samePart(groups.input.parts[at->second], part)) {
                joined = at->second;
            }
        }
        for (auto at = from; at != to && !joined; ++at) {
            const NestorInput::Part &group = groups.input.parts[at->second];
            if (!room(at->second)) {
                continue;
            }
            motion = motionBetween(input.parts[groups.members[at->second].front()].iop, part.iop);
            if (motion && rotationsAgree(group, part, *motion)) {
                joined = at->second;
            } else {
                motion.reset();
            }
        }
        if (!joined) {
            byHash.emplace(hash, groups.input.parts.size());
            groups.input.parts.push_back(part);
            groups.members.push_back({i});
            groups.motions.push_back({std::nullopt});
            continue;
        }
        NestorInput::Part &group = groups.input.parts[*joined];
        group.minCount += part.minCount;
        group.maxCount += part.maxCount;
        groups.members[*joined].push_back(i);
        groups.motions[*joined].push_back(motion);
    }
    return groups;
}

// The placement of a member whose contour is the group's moved by m, for an instance of
// the group placed by p: p after the inverse of m.
vngeo::CoordinateSystem<double, 2> placementOfMoved(const vngeo::CoordinateSystem<double, 2> &p, const Motion &m)
{
    const auto &a = p.unitaryMatrix;
    const auto &r = m.unitaryMatrix;
    vngeo::CoordinateSystem<double, 2> result;
    // a * r^T, with r^T the inverse of the turn.
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            result.unitaryMatrix(i, j) = a(i, 0) * r(j, 0) + a(i, 1) * r(j, 1);
        }
    }
    const auto &b = result.unitaryMatrix;
    const auto &d = m.origin;
    result.origin[0] = p.origin[0] - (b(0, 0) * d[0] + b(0, 1) * d[1]);
    result.origin[1] = p.origin[1] - (b(1, 0) * d[0] + b(1, 1) * d[1]);
    return result;
}

// The nesting of the grouped input told in the caller's parts: every member of a group is
// a part of its own (in the group's place, members ascending), and the placed instances
// of a group go to its members in member order, each first up to its least count, then
// up to its most. A layout whose instances go to different members on its repeated
// sheets becomes one layout for each run of sheets that are alike.
NestingResult perCallerPart(NestingResult &&grouped, const EqualParts &groups, const NestorInput &input)
{
    if (groups.input.parts.size() == input.parts.size()) {
        return std::move(grouped);
    }
    NestingResult result;
    result.boundaries = std::move(grouped.boundaries);
    // The positions in result.parts of the members of each part of the grouped result.
    // A part that names no group (none from the engine) stays as it is, a member of its own.
    std::vector<std::vector<std::uint32_t>> positions(grouped.parts.size());
    const std::vector<std::size_t> none;
    std::vector<const std::vector<std::size_t> *> membersOf(grouped.parts.size(), &none);
    // The motion from the group's contour to each part of the result, for members turned.
    std::vector<std::optional<Motion>> motionOf;
    for (std::size_t p = 0; p < grouped.parts.size(); ++p) {
        const NestingResult::Part &part = grouped.parts[p];
        if (part.partIndex >= 0 && static_cast<std::size_t>(part.partIndex) < groups.members.size()) {
            membersOf[p] = &groups.members[static_cast<std::size_t>(part.partIndex)];
        }
        if (membersOf[p]->empty()) {
            positions[p].push_back(static_cast<std::uint32_t>(result.parts.size()));
            motionOf.emplace_back();
            result.parts.push_back(part);
        }
        for (std::size_t k = 0; k < membersOf[p]->size(); ++k) {
            const std::size_t member = (*membersOf[p])[k];
            const std::optional<Motion> &motion = groups.motions[static_cast<std::size_t>(part.partIndex)][k];
            positions[p].push_back(static_cast<std::uint32_t>(result.parts.size()));
            motionOf.push_back(motion);
            result.parts.push_back({motion ? vngeo::d2::oriented(input.parts[member].iop, 1) : part.contour,
                                    static_cast<std::int32_t>(member), part.area, part.extraValue});
        }
    }
    // How many instances each member takes.
    std::vector<std::int64_t> placed(grouped.parts.size(), 0);
    for (const auto &nesting : grouped.nestings) {
        for (const auto &instance : nesting.nestedParts) {
            placed.at(instance.partIndex) += nesting.multiplicity;
        }
    }
    std::vector<std::vector<std::int64_t>> quota(grouped.parts.size());
    for (std::size_t p = 0; p < grouped.parts.size(); ++p) {
        const auto &members = *membersOf[p];
        std::int64_t left = placed[p];
        quota[p].assign(std::max<std::size_t>(members.size(), 1), 0);
        for (std::size_t k = 0; k < members.size(); ++k) {
            const std::int64_t least = std::min<std::int64_t>(std::max(input.parts[members[k]].minCount, 0), left);
            quota[p][k] = least;
            left -= least;
        }
        for (std::size_t k = 0; k < members.size() && left > 0; ++k) {
            const NestorInput::Part &part = input.parts[members[k]];
            const std::int64_t more = std::min<std::int64_t>(std::max(part.maxCount - part.minCount, 0), left);
            quota[p][k] += more;
            left -= more;
        }
        // Instances beyond every member's most count (none from the engine) go to the last.
        quota[p].back() += left;
    }
    // The member each group hands its next instance to, and what that member still takes.
    std::vector<std::size_t> cursor(grouped.parts.size(), 0);
    std::vector<std::int64_t> taken(grouped.parts.size(), 0);
    const auto nextMember = [&](std::uint32_t p) {
        while (cursor[p] + 1 < quota[p].size() && taken[p] >= quota[p][cursor[p]]) {
            ++cursor[p];
            taken[p] = 0;
        }
        ++taken[p];
        return positions[p][cursor[p]];
    };
    for (auto &nesting : grouped.nestings) {
        const bool single = std::all_of(nesting.nestedParts.begin(), nesting.nestedParts.end(),
                                        [&](const auto &instance) { return positions[instance.partIndex].size() == 1; });
        if (single) {
            for (auto &instance : nesting.nestedParts) {
                instance.partIndex = positions[instance.partIndex].front();
            }
            result.nestings.push_back(std::move(nesting));
            continue;
        }
        for (std::int32_t sheet = 0; sheet < nesting.multiplicity; ++sheet) {
            NestingResult::Nesting layout{nesting.boundaryIndex, {}, 1};
            layout.nestedParts.reserve(nesting.nestedParts.size());
            for (const auto &instance : nesting.nestedParts) {
                const std::uint32_t member = nextMember(instance.partIndex);
                const std::optional<Motion> &motion = motionOf[member];
                layout.nestedParts.push_back(
                    {member, motion ? placementOfMoved(instance.placement, *motion) : instance.placement});
            }
            NestingResult::Nesting *last = sheet > 0 ? &result.nestings.back() : nullptr;
            if (last && last->nestedParts.size() == layout.nestedParts.size()
                && std::equal(last->nestedParts.begin(), last->nestedParts.end(), layout.nestedParts.begin(),
                              [](const auto &a, const auto &b) { return a.partIndex == b.partIndex; })) {
                ++last->multiplicity;
            } else {
                result.nestings.push_back(std::move(layout));
            }
        }
    }
    return result;
}

// ---- a layout adjusted to new counts ---------------------------------------------------

// A kept layout keeps the nesting distance when its gaps fall short of it by no more than
// this: far below any distance a shop sets, above the rounding of the engine's integer
// placements told in doubles.
constexpr double keptDistanceTolerance = 1e-6;
// A placement turned within this many degrees of one of its part's rotations has it.
constexpr double keptRotationDegrees = 1e-6;
// Segments closer than this count as touching in the distance measure of kept layouts.
constexpr double segmentContactTolerance = 1e-9;

bool withinTurn(double a, double b, double degrees)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d <= degrees || 360.0 - d <= degrees;
}

// The box of an outline that is an axis-parallel rectangle of line segments; none for any
// other outline.
std::optional<vngeo::Box<double, 2>> rectangleBox(const vngeo::d2::Polygon &outline)
{
    constexpr double axisTolerance = 1e-9;
    const vngeo::Box<double, 2> &box = outline.boundingBox();
    if (outline.path.size() != 4 || box.isEmpty()) {
        return std::nullopt;
    }
    for (const Segment &s : outline.path) {
        if (s.type != Segment::Type::line
            || (std::abs(s.from.x() - s.to.x()) > axisTolerance && std::abs(s.from.y() - s.to.y()) > axisTolerance)) {
            return std::nullopt;
        }
    }
    return box;
}

// Whether the placement turns (without mirroring) the part by one of the rotations it is
// nested at: its fixed rotations, else the engine's default ones (none for a round part,
// else the right angles).
bool allowedPlacement(const NestorInput::Part &part, const vngeo::CoordinateSystem<double, 2> &placement)
{
    const auto &m = placement.unitaryMatrix;
    if (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0) <= 0) {
        return false;
    }
    const double degrees = std::atan2(m(1, 0), m(0, 0)) / radiansPerDegree;
    if (part.fixedRotations.empty()) {
        const bool round = part.iop.outerPolygon.isCircle();
        return round ? withinTurn(degrees, 0, keptRotationDegrees)
                     : withinTurn(degrees, std::round(degrees / 90) * 90, keptRotationDegrees);
    }
    return std::any_of(part.fixedRotations.begin(), part.fixedRotations.end(),
                       [degrees](double r) { return withinTurn(degrees, r, keptRotationDegrees); });
}

using SegmentBox = std::array<double, 4>; // x0, y0, x1, y1

// A box around the segment: its ends, or an arc's whole circle.
SegmentBox segmentBox(const Segment &s)
{
    if (vngeo::d2::isArc(s)) {
        return {s.center.x() - s.radius, s.center.y() - s.radius, s.center.x() + s.radius, s.center.y() + s.radius};
    }
    return {std::min(s.from.x(), s.to.x()), std::min(s.from.y(), s.to.y()), std::max(s.from.x(), s.to.x()),
            std::max(s.from.y(), s.to.y())};
}

// Whether two boxes lie less than d apart (in both axes).
bool boxesWithin(const SegmentBox &a, const SegmentBox &b, double d)
{
    return a[0] - b[2] < d && b[0] - a[2] < d && a[1] - b[3] < d && b[1] - a[3] < d;
}

// One placed part on its sheet: every ring's segments, the box of each and of the outline.
struct PlacedOutline
{
    std::vector<Segment> segments;
    std::vector<SegmentBox> boxes;
    SegmentBox box;
};

PlacedOutline placedOutline(const NestingResult &result, const NestingResult::NestedPart &placed)
{
    const InnerOuterPolygon &contour = result.parts[placed.partIndex].contour;
    PlacedOutline outline;
    const vngeo::d2::Polygon outer(vngeo::d2::transformed(contour.outerPolygon.path, placed.placement));
    const vngeo::Box<double, 2> &box = outer.boundingBox();
    outline.box = {box.lower.x(), box.lower.y(), box.upper.x(), box.upper.y()};
    outline.segments = outer.path;
    for (const auto &hole : contour.innerPolygons) {
        const vngeo::d2::Path path = vngeo::d2::transformed(hole.path, placed.placement);
        outline.segments.insert(outline.segments.end(), path.begin(), path.end());
    }
    outline.boxes.reserve(outline.segments.size());
    for (const Segment &s : outline.segments) {
        outline.boxes.push_back(segmentBox(s));
    }
    return outline;
}

// Whether no two segments of the outlines come closer than d (less the tolerance).
bool outlinesApart(const PlacedOutline &a, const PlacedOutline &b, double d)
{
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        if (!boxesWithin(a.boxes[i], b.box, d)) {
            continue;
        }
        for (std::size_t j = 0; j < b.segments.size(); ++j) {
            if (boxesWithin(a.boxes[i], b.boxes[j], d)
                && vngeo::d2::distance(a.segments[i], b.segments[j], segmentContactTolerance) < d - keptDistanceTolerance) {
                return false;
            }
        }
    }
    return true;
}

// Whether the layout on the rectangular sheet keeps the nesting distance d between its
// parts and half of it to the sheet's edges, as the engine places them. The layout was
// made by the engine, so its parts do not overlap; only the gaps are in question.
bool keepsDistance(const NestingResult &result, const NestingResult::Nesting &nesting,
                   const vngeo::Box<double, 2> &sheet, double d)
{
    std::vector<PlacedOutline> outlines;
    outlines.reserve(nesting.nestedParts.size());
    const double margin = d / 2 - keptDistanceTolerance;
    for (const auto &placed : nesting.nestedParts) {
        outlines.push_back(placedOutline(result, placed));
        const SegmentBox &box = outlines.back().box;
        if (box[0] - sheet.lower.x() < margin || box[1] - sheet.lower.y() < margin
            || sheet.upper.x() - box[2] < margin || sheet.upper.y() - box[3] < margin) {
            return false;
        }
    }
    if (d <= 0) {
        return true;
    }
    // A sweep along x: only outlines whose boxes come within d of each other are measured.
    std::vector<std::size_t> order(outlines.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return outlines[a].box[0] < outlines[b].box[0] || (outlines[a].box[0] == outlines[b].box[0] && a < b);
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        const PlacedOutline &a = outlines[order[i]];
        for (std::size_t j = i + 1; j < order.size() && outlines[order[j]].box[0] - a.box[2] < d; ++j) {
            const PlacedOutline &b = outlines[order[j]];
            if (boxesWithin(a.box, b.box, d) && !outlinesApart(a, b, d)) {
                return false;
            }
        }
    }
    return true;
}

using Nesting = NestingResult::Nesting;

bool holdsPart(const Nesting &nesting, std::uint32_t position)
{
    return std::any_of(nesting.nestedParts.begin(), nesting.nestedParts.end(),
                       [position](const NestingResult::NestedPart &p) { return p.partIndex == position; });
}

// Takes `surplus` instances of the part at `position` off the layouts, the last placed
// first: a layout of several sheets gives them up on one sheet of its own that follows it,
// and a layout left empty goes.
void removeInstances(std::vector<Nesting> &nestings, std::uint32_t position, std::int64_t surplus)
{
    for (std::size_t at = nestings.size(); at-- > 0 && surplus > 0;) {
        while (surplus > 0 && at < nestings.size() && holdsPart(nestings[at], position)) {
            std::size_t one = at;
            if (nestings[at].multiplicity > 1) {
                Nesting copy = nestings[at];
                copy.multiplicity = 1;
                --nestings[at].multiplicity;
                nestings.insert(nestings.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(copy));
                one = at + 1;
            }
            auto &parts = nestings[one].nestedParts;
            for (std::size_t k = parts.size(); k-- > 0 && surplus > 0;) {
                if (parts[k].partIndex == position) {
                    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(k));
                    --surplus;
                }
            }
            if (parts.empty()) {
                nestings.erase(nestings.begin() + static_cast<std::ptrdiff_t>(one));
            }
        }
    }
}

// The free rectangles of a rectangular sheet beside a layout that reach the sheet's upper
// right corner (where the engine, which places its parts leftmost or lowest, leaves its free
// room), largest first, each at least `side` plus the distance wide and high. Each keeps
// half the distance off the box of every placed outline, so that parts nested into it (which
// keep half of it to its edges) keep the whole distance to the layout's parts.
std::vector<vngeo::Box<double, 2>> freeCorners(const NestingResult &result, const Nesting &nesting,
                                               const vngeo::Box<double, 2> &sheet, double d, double side)
{
    std::vector<vngeo::Box<double, 2>> boxes;
    boxes.reserve(nesting.nestedParts.size());
    for (const auto &placed : nesting.nestedParts) {
        const vngeo::d2::Polygon outline(
            vngeo::d2::transformed(result.parts[placed.partIndex].contour.outerPolygon.path, placed.placement));
        boxes.push_back(outline.boundingBox());
    }
    // From the rightmost box leftwards: a rectangle from x to the sheet's right edge must lie
    // above every box that reaches past x.
    std::sort(boxes.begin(), boxes.end(), [](const auto &a, const auto &b) { return a.upper.x() > b.upper.x(); });
    std::vector<vngeo::Box<double, 2>> corners;
    double floor = sheet.lower.y();
    const auto add = [&](double x) {
        vngeo::Box<double, 2> corner;
        corner.lower = {x, floor};
        corner.upper = sheet.upper;
        if (corner.upper.x() - x >= side + d && corner.upper.y() - floor >= side + d) {
            corners.push_back(corner);
        }
    };
    for (const auto &box : boxes) {
        add(box.upper.x() + d / 2);
        floor = std::max(floor, box.upper.y() + d / 2);
    }
    add(sheet.lower.x());
    const auto area = [](const vngeo::Box<double, 2> &b) { return (b.upper.x() - b.lower.x()) * (b.upper.y() - b.lower.y()); };
    std::stable_sort(corners.begin(), corners.end(), [&](const auto &a, const auto &b) { return area(a) > area(b); });
    return corners;
}

// The engine searches of free rectangles that one adjustment makes at most, so that new
// instances without room cost little more than the fresh nesting that follows.
constexpr int freeCornerSearches = 4;

// The sheet area that the layout's parts leave free.
double freeArea(const NestingResult &result, const Nesting &nesting, const vngeo::Box<double, 2> &sheet)
{
    double area = (sheet.upper.x() - sheet.lower.x()) * (sheet.upper.y() - sheet.lower.y());
    for (const auto &placed : nesting.nestedParts) {
        area -= result.parts[placed.partIndex].area;
    }
    return area;
}

// The placedContourHash of contour(0) .. contour(count - 1), side by side on the threads
// lent to the task.
template <typename Contour>
std::vector<std::size_t> placedContourHashes(std::size_t count, Contour contour)
{
    std::vector<std::size_t> hashes(count);
    vnstd::LentThreads::forEach(count, [&](std::size_t k) { hashes[k] = placedContourHash(contour(k)); });
    return hashes;
}

// The parts of a previous result by their placed contour (placedContourHash), to find the
// part of each input contour: the first part of its hash, in the order in which the hash's
// multimap lists them, that is still free and sameContour. Copies of one part turned have
// outlines that start alike and so share a hash; each is compared only with the parts of
// its hash whose outline's first segment ends near its own (nearPoint, which sameContour
// asks of that end): the same first part, without comparing every copy with every other.
// Equal copies (of one part imported again and again) are all near each other: the parts
// near one end are kept in the hash's order once, and those taken from their front are
// passed over for good, so that every copy finds the next one in turn.
class PlacedContours
{
public:
    explicit PlacedContours(const NestingResult &result)
        : result(result)
    {
        // The hashes side by side (each measures its contour); the multimap takes them in
        // order, so that it lists a hash's parts as it would from one thread.
        const std::vector<std::size_t> hashes = placedContourHashes(
            result.parts.size(), [&result](std::size_t k) -> const InnerOuterPolygon & { return result.parts[k].contour; });
        std::unordered_multimap<std::size_t, std::uint32_t> byHash;
        for (std::size_t k = 0; k < result.parts.size(); ++k) {
            byHash.emplace(hashes[k], static_cast<std::uint32_t>(k));
        }
        for (auto at = byHash.begin(); at != byHash.end();) {
            const auto [from, to] = byHash.equal_range(at->first);
            Group &group = groups[at->first];
            for (auto member = from; member != to; ++member) {
                const std::uint32_t rank = static_cast<std::uint32_t>(group.parts.size());
                group.parts.push_back(member->second);
                const auto &outline = result.parts[member->second].contour.outerPolygon.path;
                if (outline.empty()) {
                    group.withoutOutline.ranks.push_back(rank);
                } else if (const double x = outline.front().to.x(); std::isfinite(x)) {
                    group.byEnd.emplace_back(x, rank);
                }
            }
            std::sort(group.byEnd.begin(), group.byEnd.end());
            at = to;
        }
    }

    // The first free part that is sameContour, or none; `free` tells a part not taken yet,
    // and a part once not free stays so. `hash` is the contour's placedContourHash.
    template <typename Free>
    [[nodiscard]] std::optional<std::uint32_t> find(const InnerOuterPolygon &contour, std::size_t hash, Free free)
    {
        const auto found = groups.find(hash);
        if (found == groups.end()) {
            return std::nullopt;
        }
        Group &group = found->second;
        const auto &outline = contour.outerPolygon.path;
        Candidates *candidates = &group.withoutOutline;
        if (!outline.empty()) {
            const double x = outline.front().to.x();
            if (!std::isfinite(x)) {
                return std::nullopt;
            }
            // Twice the reach, so that no rounding of the bounds leaves out a part within it.
            const auto &byEnd = group.byEnd;
            const auto low = std::lower_bound(byEnd.begin(), byEnd.end(),
                                              std::pair(x - 2 * equalPartTolerance, std::uint32_t{0}));
            const auto high = std::upper_bound(low, byEnd.end(),
                                               std::pair(x + 2 * equalPartTolerance, std::numeric_limits<std::uint32_t>::max()));
            const auto range = std::pair(static_cast<std::size_t>(low - byEnd.begin()),
                                         static_cast<std::size_t>(high - byEnd.begin()));
            auto [at, added] = group.near.try_emplace(range);
            if (added) {
                for (auto k = low; k != high; ++k) {
                    at->second.ranks.push_back(k->second);
                }
                std::sort(at->second.ranks.begin(), at->second.ranks.end());
            }
            candidates = &at->second;
        }
        auto &ranks = candidates->ranks;
        while (candidates->taken < ranks.size() && !free(group.parts[ranks[candidates->taken]])) {
            ++candidates->taken;
        }
        for (std::size_t i = candidates->taken; i < ranks.size(); ++i) {
            const std::uint32_t k = group.parts[ranks[i]];
            if (free(k) && sameContour(result.parts[k].contour, contour)) {
                return k;
            }
        }
        return std::nullopt;
    }

private:
    // Ranks in a group, ascending; those before `taken` are no longer free.
    struct Candidates
    {
        std::vector<std::uint32_t> ranks;
        std::size_t taken = 0;
    };
    struct Group
    {
        // In the multimap's order.
        std::vector<std::uint32_t> parts;
        // The x of the end of each outline's first segment with the part's rank in `parts`,
        // ascending; the parts without an outline apart.
        std::vector<std::pair<double, std::uint32_t>> byEnd;
        Candidates withoutOutline;
        // The parts near one end, by the range of `byEnd` they take.
        std::map<std::pair<std::size_t, std::size_t>, Candidates> near;
    };
    const NestingResult &result;
    std::unordered_map<std::size_t, Group> groups;
};

} // namespace

std::optional<NestingResult> adjustedNesting(const NestingResult &previous, const NestorInput &input,
                                             const NestorConfig &config)
{
    const std::size_t n = input.parts.size();
    if (previous.boundaries.size() != 1 || previous.parts.size() != n || previous.nestings.empty()
        || !(input.nestingDistance >= 0)) {
        return std::nullopt;
    }
    const std::optional<vngeo::Box<double, 2>> sheet = rectangleBox(input.targetBoundary);
    if (!sheet || !sameSegments(previous.boundaries.front().polygon.path, input.targetBoundary.path)) {
        return std::nullopt;
    }
    // The result's part of every input part (the parts may come in another order): one of
    // the same contour, each taken once; and counts the engine can take.
    PlacedContours contours(previous);
    const std::vector<std::size_t> inputHashes =
        placedContourHashes(n, [&input](std::size_t i) -> const InnerOuterPolygon & { return input.parts[i].iop; });
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> positionOf(n, none);
    std::vector<std::size_t> inputOf(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const NestorInput::Part &part = input.parts[i];
        if (part.minCount != part.maxCount || part.minCount < 0) {
            return std::nullopt;
        }
        const auto match = [&](const InnerOuterPolygon &contour, std::size_t hash) {
            const std::optional<std::uint32_t> k =
                contours.find(contour, hash, [&](std::uint32_t at) { return inputOf[at] == n; });
            if (k) {
                positionOf[i] = *k;
                inputOf[*k] = i;
            }
            return k.has_value();
        };
        // The result holds the contour oriented as the engine takes it, which most parts
        // already are.
        if (!match(part.iop, inputHashes[i])) {
            const InnerOuterPolygon oriented = vngeo::d2::oriented(part.iop, 1);
            if (!match(oriented, placedContourHash(oriented))) {
                return std::nullopt;
            }
        }
    }
    // The instances placed, every one at a rotation its part still takes.
    std::vector<std::int64_t> placed(n, 0);
    for (const Nesting &nesting : previous.nestings) {
        if (nesting.boundaryIndex != 0 || nesting.multiplicity < 1) {
            return std::nullopt;
        }
        for (const auto &p : nesting.nestedParts) {
            if (p.partIndex >= n || !allowedPlacement(input.parts[inputOf[p.partIndex]], p.placement)) {
                return std::nullopt;
            }
            placed[inputOf[p.partIndex]] += nesting.multiplicity;
        }
    }
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
        changed |= placed[i] != input.parts[i].minCount;
    }
    if (!changed) {
        return std::nullopt;
    }
    // The parts' contours copied side by side.
    NestingResult result;
    result.boundaries = previous.boundaries;
    result.nestings = previous.nestings;
    result.parts.resize(n);
    vnstd::LentThreads::forEach(n, [&](std::size_t k) { result.parts[k] = previous.parts[k]; });
    for (std::size_t k = 0; k < n; ++k) {
        result.parts[k].partIndex = static_cast<std::int32_t>(inputOf[k]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (placed[i] > input.parts[i].minCount) {
            removeInstances(result.nestings, positionOf[i], placed[i] - input.parts[i].minCount);
        }
    }
    // Each layout measured on its own, side by side.
    const double d = input.nestingDistance;
    std::vector<char> kept(result.nestings.size(), 0);
    vnstd::LentThreads::forEach(kept.size(), [&](std::size_t at) {
        kept[at] = keepsDistance(result, result.nestings[at], *sheet, d) ? 1 : 0;
    });
    if (std::find(kept.begin(), kept.end(), 0) != kept.end()) {
        return std::nullopt;
    }
    // The instances still wanted go into the free rectangles of the layouts of one sheet, the
    // last layout first; what finds no room there leaves the nesting to the engine.
    std::vector<std::int64_t> wanted(n, 0);
    std::int64_t left = 0;
    for (std::size_t i = 0; i < n; ++i) {
        wanted[i] = std::max<std::int64_t>(0, input.parts[i].minCount - placed[i]);
        left += wanted[i];
    }
    std::vector<std::size_t> order;
    if (left > 0) {
        order.push_back(result.nestings.size() - 1);
        for (std::size_t at = 0; at + 1 < result.nestings.size(); ++at) {
            order.push_back(at);
        }
    }
    // The smallest side and the least area of the parts wanted: a free rectangle narrower
    // than that side holds none, a layout with less free area neither.
    double side = std::numeric_limits<double>::max();
    double least = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < n; ++i) {
        if (wanted[i] > 0) {
            const vngeo::Box<double, 2> &box = input.parts[i].iop.outerPolygon.boundingBox();
            side = std::min({side, box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y()});
            least = std::min(least, previous.parts[positionOf[i]].area);
        }
    }
    const NestorConfig oneLayout{config.timeout, 1};
    int searches = 0;
    for (const std::size_t at : order) {
        if (result.nestings[at].multiplicity != 1 || freeArea(result, result.nestings[at], *sheet) < least) {
            continue;
        }
        // The rectangles in which the engine placed nothing.
        std::vector<vngeo::Box<double, 2>> refused;
        for (; searches < freeCornerSearches && left > 0; ++searches) {
            const std::vector<vngeo::Box<double, 2>> corners = freeCorners(result, result.nestings[at], *sheet, d, side);
            const auto corner = std::find_if(corners.begin(), corners.end(), [&](const auto &c) {
                return std::find(refused.begin(), refused.end(), c) == refused.end();
            });
            if (corner == corners.end()) {
                break;
            }
            NestorInput extra;
            extra.targetBoundary =
                vngeo::d2::createRectangle(corner->lower.x(), corner->lower.y(), corner->upper.x(), corner->upper.y());
            extra.nestingDistance = d;
            std::vector<std::size_t> partOf;
            for (std::size_t i = 0; i < n; ++i) {
                if (wanted[i] > 0) {
                    NestorInput::Part part = input.parts[i];
                    part.minCount = part.maxCount = static_cast<std::int32_t>(wanted[i]);
                    extra.parts.push_back(std::move(part));
                    partOf.push_back(i);
                }
            }
            const NestingResult added = nestingResult(extra, oneLayout, NestingRun::plain);
            if (added.nestings.empty() || added.nestings.front().nestedParts.empty()) {
                refused.push_back(*corner);
                continue;
            }
            for (const auto &p : added.nestings.front().nestedParts) {
                const std::size_t i = partOf.at(static_cast<std::size_t>(added.parts.at(p.partIndex).partIndex));
                result.nestings[at].nestedParts.push_back({positionOf[i], p.placement});
                --wanted[i];
                --left;
            }
        }
    }
    if (left > 0) {
        return std::nullopt;
    }
    return result;
}

NestingResult fromEngineResult(vnnest::api::NestResult &&engine)
{
    NestingResult result;
    result.parts.reserve(engine.parts.size());
    for (auto &part : engine.parts) {
        result.parts.push_back({std::move(part.polygon), part.sourceIndex, part.netArea, part.limitValue});
    }
    result.boundaries.reserve(engine.boundaries.size());
    for (auto &boundary : engine.boundaries) {
        result.boundaries.push_back({std::move(boundary.polygon), boundary.area, boundary.partLimit});
    }
    result.nestings.reserve(engine.nestings.size());
    for (auto &nesting : engine.nestings) {
        NestingResult::Nesting entry;
        entry.boundaryIndex = nesting.boundaryIndex;
        entry.multiplicity = static_cast<std::int32_t>(nesting.multiplicity);
        entry.nestedParts.reserve(nesting.nestedParts.size());
        for (const auto &placed : nesting.nestedParts) {
            entry.nestedParts.push_back({placed.partIndex, placed.placement});
        }
        result.nestings.push_back(std::move(entry));
    }
    return result;
}

NestorSettings nestorSettings(const NestorInput &input, const NestorConfig &config, NestingRun run)
{
    // The settings rebuild the outline from a copy of its segments, with caches of their own.
    vngeo::d2::Polygon boundary(std::vector<vngeo::d2::Segment>(input.targetBoundary.path));
    NestorSettings settings({vngeo::d2::AngleConcept::rectilinear}, std::move(boundary), input.nestingDistance, 0.0);
    settings.geneticAlgorithm.timeLimit = std::int64_t{config.timeout} * 1000;
    settings.keepHoles = true;
    settings.useClusters = run == NestingRun::repeating;
    settings.allPartsRequired = true;
    return settings;
}

std::int32_t nestingStepLimit(std::int32_t numRelevantNestings)
{
    return numRelevantNestings >= 1 ? numRelevantNestings : -1;
}

std::vector<vnnest::api::PreprocessedIop> nestingParts(const NestorInput &input, const NestorSettings &settings)
{
    std::vector<vnnest::api::PreprocessedIop> records;
    records.reserve(input.parts.size());
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        const NestorInput::Part &part = input.parts[i];
        const vngeo::d2::InnerOuterPolygon contour = vngeo::d2::oriented(part.iop, 1);
        std::vector<double> rotations;
        if (part.fixedRotations.empty()) {
            rotations = vnnest::api::defaultRotations(contour);
        } else {
            rotations.reserve(part.fixedRotations.size());
            for (const double degrees : part.fixedRotations) {
                rotations.push_back(degrees * radiansPerDegree);
            }
        }
        records.push_back(vnnest::api::preprocessIop(contour, rotations, settings, {contour, {}}, part.minCount, 0.0,
                                                     part.maxCount, static_cast<std::int32_t>(i)));
    }
    return records;
}

vnnest::api::NestResult engineNesting(const std::vector<vnnest::api::PreprocessedIop> &parts,
                                      const NestorSettings &settings, std::int32_t numRelevantNestings,
                                      std::chrono::steady_clock::time_point start)
{
    std::vector<vnnest::api::PreprocessedIop> records = parts;
    // Every sheet's search gets its share of what is left of the limit, not the full limit again.
    return vnnest::api::nest(records, settings, nestingStepLimit(numRelevantNestings), vnnest::defaultNestingSeed,
                             settings.geneticAlgorithm.timeLimit, start);
}

NestingResult runNesting(const std::vector<vnnest::api::PreprocessedIop> &parts, const NestorSettings &settings,
                         std::int32_t numRelevantNestings, std::chrono::steady_clock::time_point start)
{
    return fromEngineResult(engineNesting(parts, settings, numRelevantNestings, start));
}

std::vector<std::vector<std::size_t>> equalPartGroups(const NestorInput &input)
{
    return equalParts(input).members;
}

NestingResult nestingResult(const NestorInput &input, const NestorConfig &config, NestingRun run)
{
    // The time limit counts from here: the part records are made within it.
    const auto start = std::chrono::steady_clock::now();
    const NestorSettings settings = nestorSettings(input, config, run);
    const EqualParts groups = equalParts(input);
    return perCallerPart(runNesting(nestingParts(groups.input, settings), settings, config.numRelevantNestings, start),
                         groups, input);
}

std::optional<TwoDimRepresentation> nest(const NestorInput &input, const NestorConfig &config)
{
    const auto start = std::chrono::steady_clock::now();
    const NestorSettings settings = nestorSettings(input, config, NestingRun::plain);
    const std::vector<vnnest::api::PreprocessedIop> records = nestingParts(input, settings);
    vnnest::api::NestResult engine = engineNesting(records, settings, config.numRelevantNestings, start);
    if (engine.nestings.empty()) {
        spdlog::warn("{}", noNestingReason(records, engine));
        return std::nullopt;
    }
    TwoDimRepresentation representation;
    representation.nestingResult = fromEngineResult(std::move(engine));
    return representation;
}

vngeo::Box<double, 2> placedPartsBox(const NestingResult &result, const NestingResult::Nesting &nesting)
{
    vngeo::Box<double, 2> box; // empty: the neutral start of a union
    for (const auto &placed : nesting.nestedParts) {
        const vngeo::d2::Polygon outline(
            vngeo::d2::transformed(result.parts[placed.partIndex].contour.outerPolygon.path, placed.placement));
        box = vngeo::united(box, outline.boundingBox());
    }
    return box;
}

} // namespace zorv::cam::nest2
