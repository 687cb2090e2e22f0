/*
 * Derives bent sheet-metal test parts from a short profile description, both as a solid for part
 * detection to read and as analytic values to compare with. A profile goes through makeBentPart()
 * to walk(), whose single pass yields the outline pieces and the virtual sharps, so both rest on
 * the same geometry. solidOf() turns the pieces into curves, loops, faces and an extrusion, and
 * detection then runs on the result. bentPart() keeps finished parts in a mutex-guarded map that
 * lives as long as the process.
 */
#include "measurefixtures.hpp"

#include "vncad/partdetection.hpp"
#include "sheetfixtures.hpp"

#include "brepkit/brepkit.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace measuretest {

namespace {

using V2 = vngeo::Vector<double, 2>;
V2 left(V2 h) { return {-h[1], h[0]}; }
V2 rotate(V2 v, double a) { return {v[0] * std::cos(a) - v[1] * std::sin(a), v[0] * std::sin(a) + v[1] * std::cos(a)}; }

// Unwraps a kit result or throws with the name of the failed step, so a fixture that cannot be
// built stops there instead of passing on an empty value.
template <typename T>
T valueOf(brepkit::Result<T> r, const char *what)
{
    if (!r) {
        throw std::runtime_error(std::string(what) + ": " + r.error().message);
    }
    return std::move(r).value();
}

double deflection(double includedDegrees) { return (180 - includedDegrees) * std::numbers::pi / 180; }

// The point where the line through a along u meets the line through b along w.
V2 meet(V2 a, V2 u, V2 b, V2 w) { return a + u * (vngeo::cross(b - a, w) / vngeo::cross(u, w)); }

// One straight piece or arc of the profile's outline.
struct Piece
{
    bool arc = false;
    V2 from{};
    V2 to{};
    V2 centre{};
    double radius = 0;
    // Holds even for a right turn, which the walk runs clockwise; from and to stay in walking
    // order.
    double start = 0; // arc: counter-clockwise from start to end
    double end = 0;
};

struct Walk
{
    std::vector<Piece> pieces; // both sides
    V2 firstA{}, firstB{}, lastA{}, lastB{};
    std::vector<std::array<V2, 2>> apexes;
};

// Carries a point p on the centre line and a unit heading h through flats and bends, offsetting
// both by t/2 for the sides. For L at 90° (r = 2, t = 2) the first flat ends at (40, -1), the arc
// centre is (40, 2) and the next flat starts at (43, 2); the sharps are (42, 0) on side A and (44,
// -2) on side B.
Walk walk(const BentProfile &profile)
{
    const double t = profile.thickness;
    const double rc = profile.innerRadius + t / 2;
    Walk w;
    V2 p{0, -t / 2};
    V2 h{1, 0};
    w.firstA = p + left(h) * (t / 2);
    w.firstB = p - left(h) * (t / 2);
    for (std::size_t i = 0; i < profile.flats.size(); ++i) {
        const V2 q = p + h * profile.flats[i];
        for (const double side : {+1.0, -1.0}) {
            const V2 off = left(h) * (side * t / 2);
            w.pieces.push_back({false, p + off, q + off});
        }
        p = q;
        // An open profile ends on a flat; a closed one has a turn for its last flat too, which
        // brings p back to the start.
        if (i >= profile.turns.size()) {
            break;
        }
        const double s = profile.turns[i];
        const double phi = deflection(profile.angles[i]);
        const V2 c = p + left(h) * (s * rc);
        const V2 hNext = rotate(h, s * phi);
        const V2 pNext = c + rotate(p - c, s * phi);
        const double a0 = std::atan2(p[1] - c[1], p[0] - c[0]);
        const double a1 = std::atan2(pNext[1] - c[1], pNext[0] - c[0]);
        std::array<V2, 2> apex{};
        for (const double side : {+1.0, -1.0}) {
            // The left side lies towards the centre on a left turn.
            const double radius = rc - s * side * t / 2;
            // A right turn sweeps from a0 down to a1, so its counter-clockwise start is a1. Adding
            // phi, rather than using the other atan2 value, keeps end above start when the arc
            // crosses ±π.
            const double from = s > 0 ? a0 : a1;
            Piece arc{true, c + (p - c) * (radius / rc), c + (pNext - c) * (radius / rc), c, radius, from, from + phi};
            w.pieces.push_back(arc);
            apex[side > 0 ? 0 : 1] = meet(p + left(h) * (side * t / 2), h, pNext + left(hNext) * (side * t / 2), hNext);
        }
        w.apexes.push_back(apex);
        p = pNext;
        h = hNext;
    }
    w.lastA = p + left(h) * (t / 2);
    w.lastB = p - left(h) * (t / 2);
    return w;
}

brepkit::Curve curveOf(const Piece &piece)
{
    if (!piece.arc) {
        return valueOf(brepkit::Curve::line({piece.from[0], piece.from[1], 0}, {piece.to[0], piece.to[1], 0}), "line");
    }
    brepkit::Placement placement;
    placement.origin = {piece.centre[0], piece.centre[1], 0};
    return valueOf(brepkit::Curve::arc(placement, piece.radius, piece.start, piece.end), "arc");
}

brepkit::Solid solidOf(const BentProfile &profile, const Walk &w)
{
    std::vector<brepkit::Curve> curves;
    for (const Piece &piece : w.pieces) {
        // Inner radius 0: the inner side turns at a corner.
        if (!piece.arc || piece.radius > 0) {
            curves.push_back(curveOf(piece));
        }
    }
    // An open strip needs its two ends joined across the thickness to bound an area. In a closed
    // ring each side already closes on itself, giving an outer and an inner loop.
    if (!profile.closed) {
        const auto cap = [&](V2 a, V2 b) {
            curves.push_back(valueOf(brepkit::Curve::line({a[0], a[1], 0}, {b[0], b[1], 0}), "cap"));
        };
        cap(w.firstA, w.firstB);
        cap(w.lastA, w.lastB);
    }
    const auto loops = valueOf(brepkit::findPlanarLoops(std::move(curves), 1e-7), "loops");
    const auto faces = valueOf(brepkit::buildPlanarFaces(loops, 1e-7), "faces");
    return valueOf(brepkit::extrude(faces, {0, 0, profile.width}), "extrude");
}

BentProfile withAngle(std::string name, std::vector<double> flats, std::vector<int> turns, double angle)
{
    BentProfile p;
    p.name = std::move(name);
    p.flats = std::move(flats);
    p.turns = std::move(turns);
    p.angles.assign(p.turns.size(), angle);
    // Exact comparison works because callers pass whole degrees; angles other than 90 and 120 get
    // radius 3.
    p.innerRadius = angle == 90 ? 2 : angle == 120 ? 1 : 3;
    return p;
}

} // namespace

BentPart makeBentPart(const BentProfile &profile)
{
    const std::size_t bends = profile.turns.size();
    // For an open profile without flats the unsigned subtraction wraps to a huge number, so that
    // is refused as well.
    if (profile.angles.size() != bends || bends != profile.flats.size() - (profile.closed ? 0 : 1)) {
        throw std::invalid_argument("bent profile: one turn and one angle per bend");
    }
    BentPart part;
    part.profile = profile;
    const Walk w = walk(profile);
    part.brep = sheettest::brepOf(solidOf(profile, w));
    auto parts = vncad::detectSheetParts(*part.brep, false);
    for (vncad::Part &found : parts) {
        if (found.hasSheet()) {
            // Takes the first part with a sheet; if there is none, the pointer stays null for the
            // test to check.
            part.part = std::make_shared<const vncad::Part>(std::move(found));
            break;
        }
    }
    part.flangeLengths = profile.flats;
    part.outerLegs = profile.flats;
    const double outerRadius = profile.innerRadius + profile.thickness;
    for (std::size_t i = 0; i < bends; ++i) {
        // Distance from a bend line to the outer sharp. For U at 90° it is 4·tan 45° = 4, so the
        // legs become 44, 38 and 44, the middle flange gaining at both ends.
        const double setback = outerRadius * std::tan(deflection(profile.angles[i]) / 2);
        part.outerLegs[i] += setback;
        // The modulo matters for a closed profile, where the last bend adds to flange 0.
        part.outerLegs[(i + 1) % profile.flats.size()] += setback;
        part.apexes.push_back({P3{w.apexes[i][0][0], w.apexes[i][0][1], 0}, P3{w.apexes[i][1][0], w.apexes[i][1][1], 0}});
        part.innerSide.push_back(profile.turns[i] > 0 ? 0 : 1);
    }
    return part;
}

const std::vector<std::string> &profileNames()
{
    static const std::vector<std::string> names{"L", "U", "Z", "hat"};
    return names;
}

const std::vector<double> &profileAngles()
{
    static const std::vector<double> angles{90, 120, 135};
    return angles;
}

BentProfile profile(const std::string &name, double angle)
{
    if (name == "L") {
        return withAngle(name, {40, 30}, {+1}, angle);
    }
    if (name == "U") {
        return withAngle(name, {40, 30, 40}, {+1, +1}, angle);
    }
    if (name == "Z") {
        return withAngle(name, {40, 30, 40}, {+1, -1}, angle);
    }
    if (name == "hat") {
        return withAngle(name, {20, 30, 40, 30, 20}, {+1, -1, -1, +1}, angle);
    }
    if (name == "box") {
        return boxProfile();
    }
    throw std::invalid_argument("no bent profile " + name);
}

BentProfile boxProfile()
{
    // Equal opposite flats and four left turns of 90° bring the walk back to its start point and
    // heading, which the closed flag relies on.
    BentProfile p = withAngle("box", {40, 30, 40, 30}, {+1, +1, +1, +1}, 90);
    p.closed = true;
    return p;
}

const BentPart &bentPart(const std::string &name, double angle)
{
    static std::mutex guard;
    static std::map<std::pair<std::string, double>, std::unique_ptr<const BentPart>> built;
    const std::lock_guard lock(guard);
    // The box ignores the requested angle, so it shares one entry whatever angle is passed.
    auto &slot = built[{name, name == "box" ? 90 : angle}];
    // The lock is held during the build, so a second caller waits instead of building again. If
    // the build throws, the slot stays null and the next call retries.
    if (!slot) {
        slot = std::make_unique<const BentPart>(makeBentPart(profile(name, angle)));
    }
    return *slot;
}

} // namespace measuretest
