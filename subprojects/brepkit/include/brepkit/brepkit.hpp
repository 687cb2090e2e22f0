#pragma once

// The geometry kit: boundary representations of planar regions (faces with holes,
// bounded by lines, circular arcs and free curves) and the operations that the geometry
// code needs on them: building faces from loose curves, traversal of faces, loops and
// edges, edge evaluation and tessellation, boxes, rigid transforms, booleans, rectangle
// and disc primitives and a lossless text form.
//
// Open CASCADE does the geometry. This library is the only code of the program that
// includes an Open CASCADE header, and none of its types shows here. Every exception
// that Open CASCADE throws is caught inside and handed back as an Error.
//
// Conventions: planar faces lie in the plane z = 0. A B-rep built by this library holds
// a list of faces and nothing else; every face is bounded by one outer loop and any
// number of hole loops, and the loops of one face neither cross nor overlap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brepkit {

struct Point3
{
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const Point3 &, const Point3 &) = default;
};

struct Vector3
{
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const Vector3 &, const Vector3 &) = default;
};

// Axis-aligned box; the default box is empty (lower above upper).
struct Box3
{
    static constexpr double huge = std::numeric_limits<double>::max();
    Point3 lower{huge, huge, huge};
    Point3 upper{-huge, -huge, -huge};

    [[nodiscard]] bool isEmpty() const { return lower.x > upper.x || lower.y > upper.y || lower.z > upper.z; }
};

// A frame in space: a point p of the frame lies at origin + p.x xAxis + p.y yAxis +
// p.z (xAxis x yAxis) in the world. The axes must be orthonormal.
struct Placement
{
    Point3 origin;
    Vector3 xAxis{1, 0, 0};
    Vector3 yAxis{0, 1, 0};
};

// What went wrong, in words that name the failed step.
struct Error
{
    std::string message;
    // The operation's own reason code where it names one (readStep: StepRefusal), else 0.
    int code = 0;
};

// A value or the Error that prevented it.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    [[nodiscard]] T &value() & { return std::get<0>(state); }
    [[nodiscard]] const T &value() const & { return std::get<0>(state); }
    // By value, so that a loop over value() of a temporary result is safe.
    [[nodiscard]] T value() && { return std::get<0>(std::move(state)); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    // Only when !ok().
    [[nodiscard]] const Error &error() const { return std::get<1>(state); }

private:
    std::variant<T, Error> state;
};

// Success or the Error of an operation without a value.
class [[nodiscard]] Status
{
public:
    Status() = default;
    Status(Error error) : failure(std::move(error)) {}

    [[nodiscard]] bool ok() const { return !failure; }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    [[nodiscard]] const Error &error() const { return *failure; }

private:
    std::optional<Error> failure;
};

namespace Internal {
struct Access;
}

// A curve in space, handed to findPlanarLoops. Immutable; copies share the geometry.
class Curve
{
public:
    // The null curve.
    Curve();
    ~Curve();
    Curve(const Curve &);
    Curve(Curve &&) noexcept;
    Curve &operator=(const Curve &);
    Curve &operator=(Curve &&) noexcept;

    // The straight line from `from` to `to`; the points must be distinct.
    static Result<Curve> line(Point3 from, Point3 to);
    // The arc of the circle of the radius about the placement's origin in its xy-plane,
    // counter-clockwise about its z-axis from startAngle to endAngle (radians, endAngle
    // above startAngle, at most 2 pi further: 2 pi gives the full circle).
    static Result<Curve> arc(const Placement &placement, double radius, double startAngle, double endAngle);

    [[nodiscard]] bool isNull() const;
    // The points at the start and the end of the curve's parameter range.
    [[nodiscard]] Result<std::array<Point3, 2>> endPoints() const;

private:
    friend struct Internal::Access;
    struct Impl;
    std::shared_ptr<const Impl> impl;
};

enum class CurveKind { line, circle, other };

struct Circle
{
    Point3 center;
    Vector3 normal; // unit normal of the circle's plane, the direction it turns about
    double radius = 0;
};

// An edge of a B-rep. Its curve runs over the parameter range [u0, u1], u0 < u1. Handles
// of the topology are cheap to copy and keep the B-rep's data alive.
class Edge
{
public:
    Edge();
    ~Edge();
    Edge(const Edge &);
    Edge(Edge &&) noexcept;
    Edge &operator=(const Edge &);
    Edge &operator=(Edge &&) noexcept;

    [[nodiscard]] std::array<double, 2> parameterRange() const;
    [[nodiscard]] CurveKind curveKind() const;
    [[nodiscard]] Result<Point3> point(double u) const;
    // The points of the vertices at the start (u0) and the end (u1) of the range, which
    // every edge that meets there shares; the curve's own values there part from them
    // (and from each other's) by rounding.
    [[nodiscard]] Result<std::array<Point3, 2>> vertexPoints() const;
    // First derivative of the curve, not normalised.
    [[nodiscard]] Result<Vector3> derivative(double u) const;
    [[nodiscard]] Result<double> length() const;
    // The circle the edge lies on: its own curve when that is a circle, else a planar
    // curve that stays within 1e-4 of the circle through its start, middle and end and
    // does not stay that close to the line through its ends (nothing for such a curve).
    [[nodiscard]] Result<std::optional<Circle>> circle() const;
    // Points of the curve over [ua, ub] (ua <= ub), the ends included, no chord farther
    // than chordTolerance from the curve. Lines give their two end points.
    [[nodiscard]] Result<std::vector<Point3>> tessellate(double ua, double ub, double chordTolerance) const;
    // The same, and consecutive chords turn by at most angleLimit (radians).
    [[nodiscard]] Result<std::vector<Point3>> tessellate(double ua, double ub, double chordTolerance,
                                                         double angleLimit) const;
    // A copy of the curve over the edge's range, for building new B-reps.
    [[nodiscard]] Result<Curve> trimmedCurve() const;

private:
    friend struct Internal::Access;
    struct Impl;
    std::shared_ptr<const Impl> impl;
};

// An edge as a loop runs over it: with the edge's direction (from u0 to u1) or against it.
class EdgeUse
{
public:
    EdgeUse();
    ~EdgeUse();
    EdgeUse(const EdgeUse &);
    EdgeUse(EdgeUse &&) noexcept;
    EdgeUse &operator=(const EdgeUse &);
    EdgeUse &operator=(EdgeUse &&) noexcept;

    [[nodiscard]] Edge edge() const;
    [[nodiscard]] bool runsWithEdge() const;

private:
    friend struct Internal::Access;
    struct Impl;
    std::shared_ptr<const Impl> impl;
};

// A closed loop of a face.
class LoopUse
{
public:
    LoopUse();
    ~LoopUse();
    LoopUse(const LoopUse &);
    LoopUse(LoopUse &&) noexcept;
    LoopUse &operator=(const LoopUse &);
    LoopUse &operator=(LoopUse &&) noexcept;

    // In traversal order: each edge use starts where the previous one ends.
    [[nodiscard]] Result<std::vector<EdgeUse>> edgeUses() const;

    // An edge use with what a reading of its loop asks of its edge, found in one pass:
    // the same values as the edge's own queries give.
    struct Reading
    {
        EdgeUse use;
        CurveKind kind = CurveKind::other;
        // The curve at the start (u0) and the end (u0 + (u1 - u0)) of the edge's range.
        std::array<Point3, 2> curveEnds;
        // Edge::vertexPoints; absent for an edge with an open end.
        std::optional<std::array<Point3, 2>> vertices;
        // Edge::circle.
        std::optional<Circle> circle;
        // For a circular edge: Edge::length (absent where it is unknown), and
        // Edge::derivative at the end of the range where the use starts.
        std::optional<double> length;
        Vector3 startDerivative;
    };
    // The edge uses in traversal order (edgeUses) with their readings.
    [[nodiscard]] Result<std::vector<Reading>> readings() const;

private:
    friend struct Internal::Access;
    struct Impl;
    std::shared_ptr<const Impl> impl;
};

class Face
{
public:
    Face();
    ~Face();
    Face(const Face &);
    Face(Face &&) noexcept;
    Face &operator=(const Face &);
    Face &operator=(Face &&) noexcept;

    // The outer loop first, then the holes.
    [[nodiscard]] Result<std::vector<LoopUse>> loops() const;
    // The edge uses of all loops, loop after loop.
    [[nodiscard]] Result<std::vector<EdgeUse>> edgeUses() const;
    // Each edge of the face once.
    [[nodiscard]] std::vector<Edge> edges() const;
    // The unit normal of the face's side, +z or -z for the faces of a planar region.
    [[nodiscard]] Result<Vector3> normal() const;

private:
    friend struct Internal::Access;
    struct Impl;
    std::shared_ptr<const Impl> impl;
};

// Reads of the topology's structure (lists of faces and edges, directions, ranges) are
// plain; everything that computes geometry returns a Result.

// Exact comparison: the same surface, and loop by loop, edge use by edge use, the same
// direction, the same curve data and the same parameter range.
[[nodiscard]] bool identical(const Face &a, const Face &b);
// The edges' curves agree within the tolerance at 32 samples of each edge's own range:
// u0 + (k/32)(u1 - u0) for k = 0 .. 31, ascending when `a` runs with its edge and
// descending from u1 otherwise, for both edges alike. Both comparisons give false when
// the data of a face or an edge cannot be evaluated.
[[nodiscard]] bool edgeUsesEqual(const EdgeUse &a, const EdgeUse &b, double tolerance);

// How much wider Brep::boundingBox is than the region on every side at least.
inline constexpr double boundingBoxMargin = 2e-4;

// A B-rep: a list of faces (possibly none) and a tolerance, the distance within which
// curve ends count as meeting. No operation changes a shape in place (each builds a new
// one), so copies share it; its numbers are kept such that the text form reads back
// bit for bit.
// A region bounded by straight segments only, as plain point rings. Every ring is closed
// implicitly (its last point joins its first), has at least three points and no two
// consecutive points alike. A face is its outer ring (counter-clockwise seen from +z)
// followed by its holes (clockwise), so the region lies on the left of every ring. The
// faces of a region are disjoint; rings of one region may meet at single points but
// neither cross nor overlap.
struct PlainPoint
{
    double x = 0;
    double y = 0;
    friend bool operator==(const PlainPoint &, const PlainPoint &) = default;
};

struct PlainRegion
{
    std::vector<PlainPoint> points;     // the rings one after the other
    std::vector<std::uint32_t> ringEnds; // one past each ring's last point in `points`
    std::vector<std::uint32_t> faceEnds; // one past each face's last ring in `ringEnds`
    // The largest tolerance of the vertices and edges that the points come from: nearer
    // than that, two of them may count as one.
    double tolerance = 0;
    // Whether rings share points (a hole touching its outline or another hole, faces
    // meeting at a corner), and the points (their indices in `points`, ascending) that
    // another ring passes too.
    bool touching = false;
    std::vector<std::uint32_t> touchPoints;

    [[nodiscard]] std::size_t faceCount() const { return faceEnds.size(); }
    [[nodiscard]] std::size_t ringCount() const { return ringEnds.size(); }
    [[nodiscard]] std::uint32_t ringBegin(std::size_t ring) const { return ring == 0 ? 0 : ringEnds[ring - 1]; }
    [[nodiscard]] std::uint32_t faceBegin(std::size_t face) const { return face == 0 ? 0 : faceEnds[face - 1]; }
};

class Brep
{
public:
    // A B-rep without faces; the tolerance is taken as its absolute value.
    explicit Brep(double tolerance);
    ~Brep();
    Brep(const Brep &other);
    Brep(Brep &&) noexcept;
    Brep &operator=(const Brep &other);
    Brep &operator=(Brep &&) noexcept;

    [[nodiscard]] double tolerance() const;
    void setTolerance(double tolerance);

    [[nodiscard]] std::size_t faceCount() const;
    [[nodiscard]] std::vector<Face> faces() const;
    // Whether the B-rep holds any vertex or edge, with or without faces.
    [[nodiscard]] bool hasGeometry() const;
    // The faces as point rings, in the order of faces(), where every face lies in z = 0
    // and is bounded by lines only; null otherwise. Made from the topology once where
    // the B-rep did not start from them. Valid while the B-rep lives unchanged.
    [[nodiscard]] const PlainRegion *plainRegion() const;

    // A quick box that holds the whole B-rep, widened by at least boundingBoxMargin on
    // every side; empty without geometry.
    [[nodiscard]] Result<Box3> boundingBox() const;
    // The exact box of the vertices and edge curves; empty without geometry.
    [[nodiscard]] Result<Box3> tightBoundingBox() const;

    // Maps every point p to placement(p) + translation. Faces keep their order; a
    // mirror in the plane (an x or y axis turned over) turns the faces' normals over.
    Status transform(const Placement &placement, Vector3 translation = {});
    // Scales about the origin by (sx, sy, 1). Unequal factors turn lines and arcs into
    // free curves; a factor that is not positive fails.
    Status scale(double sx, double sy);

    // The lossless text form: the tolerance and every number exactly, a checksum, one
    // B-rep per text. Plain ASCII lines.
    Status write(std::ostream &stream) const;
    // Reads one text written by write(). Fails on anything else, naming what is wrong.
    static Result<Brep> read(std::istream &stream);

private:
    friend struct Internal::Access;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The first line of every B-rep text.
inline constexpr const char *brepTextHeader = "brepkit-text 1";

// Closed loops found among loose curves, with their nesting: which loops are outer
// boundaries and which are holes of which.
class PlanarLoops
{
public:
    PlanarLoops();
    ~PlanarLoops();
    PlanarLoops(PlanarLoops &&) noexcept;
    PlanarLoops &operator=(PlanarLoops &&) noexcept;

    [[nodiscard]] std::size_t loopCount() const;
    // The plane of the curves as found: a point on it and its unit normal (the normal of
    // the largest loop).
    [[nodiscard]] Point3 planePoint() const;
    [[nodiscard]] Vector3 planeNormal() const;

private:
    friend struct Internal::Access;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Orders the curves (in any order and direction; null curves are skipped) into closed
// loops, joining ends that lie within the tolerance, and nests them: a loop inside an
// even number of loops bounds a face, one inside an odd number is a hole of the smallest
// loop around it. Ends that meet each other (within the model's precision) keep their own
// vertex however near another corner of their chain of curves lies, so a loop drawn end
// to end keeps every corner; only where ends leave a gap, or where corners of different
// chains come within the tolerance, do they join (at their mean). A loop is taken however
// thin; only one without area (a curve run there and back) is refused. The curves are
// flattened into z = 0. Fails when a curve end meets no other end, when every loop is
// without area, or when there are no curves.
Result<PlanarLoops> findPlanarLoops(std::vector<Curve> curves, double tolerance);
// One face in z = 0 with normal +z per outer loop, outer loop counter-clockwise and
// holes clockwise seen from +z.
Result<Brep> buildPlanarFaces(const PlanarLoops &loops, double tolerance);
// The one face with normal +z bounded by the first ring with the others as its holes,
// the rings given as points in any orientation (faceEnds is not read), where they make
// that face as they stand: the face that findPlanarLoops and buildPlanarFaces would give
// for the rings' sides as lines. Absent otherwise: a ring of fewer than three points or
// without area, a side shorter than twice the tolerance, sides that cross or come
// nearer than that to each other (neighbours but at their common corner), a ring but the
// first outside it or inside another one. Its topology is built when first asked for.
std::optional<Brep> plainFace(PlainRegion rings, double tolerance);
// The same for several faces, each given by faceEnds as its outer ring followed by its
// holes: the faces that findPlanarLoops and buildPlanarFaces would give for the rings'
// sides as lines, in the order given. Absent also where a face's outer ring lies inside
// another ring, or a hole inside a ring but its own face's outer ring.
std::optional<Brep> plainFaces(PlainRegion rings, double tolerance);
// plainFaces, but for any rings that are valid polygons, however thin: sides of any length
// (a side shorter than the tolerance), as near to each other as they come without meeting
// (a needle, a sliver triangle), rings touching other rings at single points (a corner
// inside another ring's side becomes a corner of that side too) without crossing there,
// and corners of different rings one point or at least the tolerance apart; such rings
// keep their corners and their area exactly. Where the rings do not make faces so, the
// same for the rings with their features narrower than twice the tolerance merged: a side
// shorter than that loses a corner, the tip of a needle or of a wedge whose sides come that
// near to each other goes with the thin triangle between them, and a ring that keeps no
// area goes (a face with its holes). What the faces gain or lose then lies within that
// distance of the rings given. Absent where the merged rings do not make faces either.
std::optional<Brep> plainFacesMerging(PlainRegion rings, double tolerance);

// The rectangle [0, width] x [0, height] of the placement's xy-plane as one face.
Result<Brep> rectangle(const Placement &placement, double width, double height, double tolerance);
// The disc of the radius about the placement's origin as one face.
Result<Brep> disc(const Placement &placement, double radius, double tolerance);

enum class BooleanOperation { unite, intersect, subtract, symmetricDifference };

// The boolean of two planar B-reps in z = 0 (subtract: points of a not in b), each a
// list of disjoint faces. Neither operand changes. The result keeps a's tolerance; its
// faces have normal +z, lines and arcs that continue each other are one edge, and loops
// may meet each other at single points. Fails for a face outside z = 0.
Result<Brep> boolean(const Brep &a, const Brep &b, BooleanOperation operation);

} // namespace brepkit
