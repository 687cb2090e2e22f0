/*
 * Builds bent strips as solids and then finds their faces again from the same profile description.
 * Both directions rest on walk, which turns legs and turns into straight and arc pieces: bentStrip
 * makes curves from the pieces and extrudes them, while stripFaces uses each piece's middle and
 * outward direction to look up its face. Legs, turns, thickness, radius and width must therefore
 * be the same in both calls. stripSheet and stripGraph then join the found face uses purely by
 * list index, so the order of the walk carries through to the end. A failed kit call or a face
 * that isn't found ends in a std::runtime_error.
 */
#include "sheetfixtures.hpp"

#include "vncad/bend.hpp"

#include "vngeo3d/d3/breptopology.hpp"
#include "vngeo3d/d3/brepshareddata.hpp"

#include "brepkit/brepkit.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sheettest {

using P3 = vngeo::Point<double, 3>;
using V3 = vngeo::Vector<double, 3>;

namespace {

struct V2
{
    double x;
    double y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
// Quarter turn counter-clockwise: (1, 0) becomes (0, 1).
V2 left(V2 h) { return {-h.y, h.x}; }

// Unwraps a kit result or throws with `what` in front of the kit's message, so a failing fixture
// names the step that broke.
template <typename T>
T valueOf(brepkit::Result<T> r, const char *what)
{
    if (!r) {
        throw std::runtime_error(std::string(what) + ": " + r.error().message);
    }
    return std::move(r).value();
}

// The straight pieces and arcs of one side of the strip, walking the centre line.
struct Piece
{
    bool arc;
    V2 from;
    V2 to;
    // Centre and radius carry values for arcs only; straight pieces leave them zero.
    V2 centre;
    double radius;
    // Lies on the piece itself, for an arc on the curve and not on its chord, since faceAt
    // compares it with a point of the face.
    V2 middle;
    // Unit vector pointing out of the material, so on the inner arc of a bend it points to the
    // centre.
    V2 outward; // at the middle
};

// Both lists grow in step, one piece per side for each leg or bend, so equal indices are opposite
// faces of the strip.
struct StripPath
{
    std::vector<Piece> sideA; // left of travel
    std::vector<Piece> sideB;
};

StripPath walk(const std::vector<double> &legs, const std::vector<int> &turns, double t, double r)
{
    // Radius of the centre line in a bend. It must not be 0, because the unit vectors below divide
    // by it.
    const double rc = r + t / 2;
    StripPath path;
    V2 p{0, -t / 2};
    V2 h{1, 0};
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const V2 q = p + h * legs[i];
        // A leg of length 0 gets no pieces, as its lines would have no extent.
        for (const int side : legs[i] > 0 ? std::vector<int>{+1, -1} : std::vector<int>{}) {
            const V2 off = left(h) * (side * t / 2);
            Piece piece{false, p + off, q + off, {}, 0, (p + q) * 0.5 + off, left(h) * side};
            (side > 0 ? path.sideA : path.sideB).push_back(piece);
        }
        p = q;
        // The last leg has no turn after it. Legs beyond turns.size() + 1 are ignored.
        if (i >= turns.size()) {
            break;
        }
        const int s = turns[i];
        if (s == 0) {
            continue;
        }
        // The centre lies rc to the left for s = +1 and rc to the right for s = -1.
        const V2 c = p + left(h) * (s * rc);
        const V2 hNext = left(h) * s;
        const V2 pNext = c - left(hNext) * (s * rc);
        // With t = 2 and r = 3, rc is 4: a left turn gives side A radius 3 and side B radius 5, a
        // right turn the reverse.
        for (const int side : {+1, -1}) {
            // Left of travel lies towards the centre on a left turn.
            const double radius = rc - s * side * t / 2;
            const V2 u0 = (p - c) * (1 / rc);
            const V2 u1 = (pNext - c) * (1 / rc);
            // The sum of the two perpendicular unit vectors points to the middle of the arc. Its
            // length is sqrt(2), so dividing by n is sound: (0, -1) and (1, 0) give about (0.71,
            // -0.71).
            V2 um = u0 + u1;
            const double n = std::sqrt(um.x * um.x + um.y * um.y);
            um = um * (1 / n);
            Piece piece{true, c + u0 * radius, c + u1 * radius, c, radius, c + um * radius, um * (s * side > 0 ? -1.0 : 1.0)};
            (side > 0 ? path.sideA : path.sideB).push_back(piece);
        }
        p = pNext;
        h = hNext;
    }
    return path;
}

brepkit::Curve curveOf(const Piece &piece)
{
    if (!piece.arc) {
        return valueOf(brepkit::Curve::line({piece.from.x, piece.from.y, 0}, {piece.to.x, piece.to.y, 0}), "line");
    }
    double a0 = std::atan2(piece.from.y - piece.centre.y, piece.from.x - piece.centre.x);
    double a1 = std::atan2(piece.to.y - piece.centre.y, piece.to.x - piece.centre.x);
    // The quarter turn counter-clockwise from one end to the other.
    double d = a1 - a0;
    // atan2 jumps at 180 degrees, so the raw difference can be a full turn off. From 180 to -90 it
    // is -270, which becomes +90.
    while (d <= -std::numbers::pi) {
        d += 2 * std::numbers::pi;
    }
    while (d > std::numbers::pi) {
        d -= 2 * std::numbers::pi;
    }
    // A right turn runs clockwise, so its arc starts at the far end: from 90 to 0 degrees it is
    // built as 0 to 90. The direction of travel is lost here.
    const double start = d > 0 ? a0 : a1;
    brepkit::Placement placement;
    placement.origin = {piece.centre.x, piece.centre.y, 0};
    return valueOf(brepkit::Curve::arc(placement, piece.radius, start, start + std::abs(d)), "arc");
}

} // namespace

std::shared_ptr<const Brep> brepOf(const brepkit::Solid &solid)
{
    return Brep::fromTopology(
        std::make_shared<vngeo::d3::BrepSharedData>(std::make_unique<vngeo::d3::detail::BrepTopology>(solid)));
}

brepkit::Solid box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return valueOf(brepkit::makeBox({x0, y0, z0}, {x1, y1, z1}), "box");
}

// The profile needs at least one piece, since the caps read the first and last piece of each side.
brepkit::Solid bentStrip(const std::vector<double> &legs, const std::vector<int> &turns, double t, double r, double width)
{
    const StripPath path = walk(legs, turns, t, r);
    std::vector<brepkit::Curve> curves;
    for (const auto *side : {&path.sideA, &path.sideB}) {
        for (const Piece &piece : *side) {
            // Inner radius 0: the inner side turns at a corner.
            if (!piece.arc || piece.radius > 0) {
                curves.push_back(curveOf(piece));
            }
        }
    }
    const auto cap = [&](V2 a, V2 b) { curves.push_back(valueOf(brepkit::Curve::line({a.x, a.y, 0}, {b.x, b.y, 0}), "cap")); };
    // The caps join the two sides at the start and end of the strip, closing the outline before
    // the loops are searched.
    cap(path.sideA.front().from, path.sideB.front().from);
    cap(path.sideA.back().to, path.sideB.back().to);
    const auto loops = valueOf(brepkit::findPlanarLoops(std::move(curves), 1e-7), "loops");
    const auto faces = valueOf(brepkit::buildPlanarFaces(loops, 1e-7), "faces");
    return valueOf(brepkit::extrude(faces, {0, 0, width}), "extrude");
}

int faceAt(const Brep &brep, const P3 &p)
{
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        // The bound is on the squared distance, so a face matches within 1e-4. The lowest index
        // wins if several do.
        if (vngeo::squaredDistance(brep.facePoint(vngeo::d3::FaceDescriptor(f), 0.5, 0.5), p) < 1e-8) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

FaceUseDescriptor outwardUse(const Brep &brep, int face, const V3 &outward)
{
    // Has to come before the cast, which would turn -1 into a huge unsigned index.
    if (face < 0) {
        throw std::runtime_error("no face at the expected point");
    }
    // Face f has the uses 2f and its opposite; the sign of the dot product picks between them.
    const FaceUseDescriptor even(2 * static_cast<unsigned>(face));
    return vngeo::dot(vncad::detail::orientedFaceNormal(brep, even, 0.5, 0.5), outward) > 0 ? even
                                                                                             : Brep::oppositeFaceUse(even);
}

// Throws if a piece has no face at its middle. That includes the inner side of a bend with r = 0,
// which is a corner without a face.
StripFaces stripFaces(const Brep &brep, const std::vector<double> &legs, const std::vector<int> &turns, double t, double r,
                      double width, const brepkit::Placement &placement)
{
    const auto &x = placement.xAxis;
    const auto &y = placement.yAxis;
    const V3 ax{x.x, x.y, x.z};
    const V3 ay{y.x, y.y, y.z};
    // Completes a right-handed frame; the placement's x and y axes must be perpendicular unit
    // vectors for the lookup to fit a rigidly moved strip.
    const V3 az = vngeo::cross(ax, ay);
    // Rotates only. Points get the origin added afterwards, while outward directions must not.
    const auto turn = [&](double px, double py, double pz) { return ax * px + ay * py + az * pz; };
    const StripPath path = walk(legs, turns, t, r);
    StripFaces faces;
    const auto add = [&](const std::vector<Piece> &side, std::vector<FaceUseDescriptor> &flanges,
                         std::vector<FaceUseDescriptor> &bends) {
        for (const Piece &piece : side) {
            const V3 at = turn(piece.middle.x, piece.middle.y, width / 2)
                + V3{placement.origin.x, placement.origin.y, placement.origin.z};
            const int f = faceAt(brep, {at[0], at[1], at[2]});
            (piece.arc ? bends : flanges).push_back(outwardUse(brep, f, turn(piece.outward.x, piece.outward.y, 0.0)));
        }
    };
    add(path.sideA, faces.flangesA, faces.bendsA);
    add(path.sideB, faces.flangesB, faces.bendsB);
    return faces;
}

const std::vector<Profile> &bentProfiles()
{
    static const std::vector<Profile> profiles{
        {"L", {40, 30}, {+1}},
        {"U", {40, 30, 40}, {+1, +1}},
        {"Z", {40, 30, 40}, {+1, -1}},
        {"hat", {20, 30, 40, 30, 20}, {+1, -1, -1, +1}},
    };
    return profiles;
}

// Bend i joins flanges i and i + 1, so there must be one more flange than bends. Profiles with a
// leg of length 0 or a turn of 0 break that count.
vngeo::d3::graph::FaceGraph stripGraph(const std::shared_ptr<const Brep> &brep, const std::vector<FaceUseDescriptor> &flanges,
                                       const std::vector<FaceUseDescriptor> &bends)
{
    vngeo::d3::graph::FaceGraph graph(brep);
    for (const FaceUseDescriptor f : flanges) {
        graph.addNode({{f}});
    }
    for (std::size_t i = 0; i < bends.size(); ++i) {
        vngeo::d3::graph::EdgeBlock block;
        block.upwardFaces = {bends[i]};
        block.boundaryEUsFrom = vncad::detail::sharedEdgeUses(*brep, {flanges[i]}, {bends[i]});
        block.boundaryEUsTo = vncad::detail::sharedEdgeUses(*brep, {flanges[i + 1]}, {bends[i]});
        graph.vngeo::d3::graph::BaseGraph::addEdge(i, i + 1, block);
    }
    graph.rebuildFaceUseMaps();
    return graph;
}

vncad::Sheet stripSheet(const std::shared_ptr<const Brep> &brep, const StripFaces &faces, double t)
{
    vncad::Sheet sheet(brep);
    sheet.thickness = t;
    sheet.surfaceGraph = stripGraph(brep, faces.flangesA, faces.bendsA);
    sheet.lowerSurfaceGraph = stripGraph(brep, faces.flangesB, faces.bendsB);
    sheet.faceDistances = vngeo::d3::FaceDistanceMatrix(brep, t);
    auto relations = std::make_shared<vncad::SurfaceRelations>();
    // Links two face uses as partners in both directions and enters each under its own key, so
    // either side leads to the other.
    const auto pair = [&](FaceUseDescriptor a, FaceUseDescriptor b) {
        auto pa = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{a}, {}});
        auto pb = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{b}, {}});
        pa->opposite = pb;
        pb->opposite = pa;
        (*relations)[a] = pa;
        (*relations)[b] = pb;
    };
    for (std::size_t i = 0; i < faces.flangesA.size(); ++i) {
        pair(faces.flangesA[i], faces.flangesB[i]);
    }
    for (std::size_t i = 0; i < faces.bendsA.size(); ++i) {
        pair(faces.bendsA[i], faces.bendsB[i]);
    }
    sheet.surfaceRelations = relations;
    return sheet;
}

} // namespace sheettest
