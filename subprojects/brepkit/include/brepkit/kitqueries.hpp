#pragma once

// Further kit operations for the 3-D geometry layer: tests on the curves of edges, new
// curves (moved copies, fits through points, curves unrolled from a cylinder onto a
// plane), non-rational B-spline curves from degree, poles and knots, and the exact and
// tolerant comparisons of edges, faces and solids.
//
// Like the rest of the kit: standard headers only, and every Open CASCADE failure comes
// back as an Error (or as false / nothing where the operation says so).

#include "brepkit/solid.hpp"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace brepkit {

// ---- curves of edges

// The unit normal of the plane the edge's curve lies in within the tolerance; nothing
// for a curve that leaves every plane (a straight curve gives some normal).
[[nodiscard]] std::optional<Vector3> curvePlaneNormal(const Edge &edge, double tolerance);
// Whether the edge's curve is a straight line within the tolerance.
[[nodiscard]] bool isStraight(const Edge &edge, double tolerance);
// Parameters at which the curve's definition changes (the knots of a B-spline inside
// the edge's range, the range's ends included); empty for curves without such points.
[[nodiscard]] std::vector<double> characteristicParameters(const Edge &edge);

// ---- curves

// The placement applied to every point of the curve: p -> placement(p).
[[nodiscard]] Result<Curve> transformed(const Curve &curve, const Placement &placement);
// The curve's parameter range.
[[nodiscard]] Result<std::array<double, 2>> parameterRange(const Curve &curve);
[[nodiscard]] Result<Point3> pointAt(const Curve &curve, double u);
// 1 for lines, the degree of B-spline and Bezier curves, 2 for conics.
[[nodiscard]] Result<int> degree(const Curve &curve);
// A B-spline curve that stays within the tolerance of the points, from the first point
// to the last; at least two points.
[[nodiscard]] Result<Curve> approximateThroughPoints(const std::vector<Point3> &points, double tolerance);
// The B-spline curve through the points: degree 1 for two points, 2 for three and 3 for
// more; with one tangent per point the curve follows them.
[[nodiscard]] Result<Curve> interpolateThroughPoints(const std::vector<Point3> &points,
                                                     const std::vector<Vector3> &tangents);

// The unrolling of a cylinder onto the plane that touches it along a line: the
// cylinder of the radius around the axis through axisPoint along axisDirection, and the
// unit direction from the axis towards the touching line. A point goes to (arc length
// from the touching line around the axis, signed so that the plane's own points near
// the touching line stay where they are; the same coordinate along the axis; the
// distance from the cylinder). With axisPoint (0, 0, r), axis (0, 1, 0) and touching
// direction (0, 0, -1) for r > 0 the plane is z = 0 and the touching line the y axis.
// Angles about the axis, from the touching line towards the plane's side, run over one
// turn from startAngle on: by default from three eighths of a turn behind the touching
// line to five eighths ahead, so that the far edge of a half turn (a hem) lies ahead like
// the rest of its face, and a face centred on the touching line (half a tube wall, edges
// at a quarter turn either side) keeps both its edges.
struct CylinderUnrolling
{
    Point3 axisPoint;
    Vector3 axisDirection{0, 1, 0};
    Vector3 touchDirection{0, 0, -1};
    double radius = 1;
    // The largest distance of the unrolled curve from the unrolled points.
    double tolerance = 1e-2;
    double startAngle = -0.75 * 3.141592653589793;
};

[[nodiscard]] Point3 unrolledPoint(const CylinderUnrolling &unrolling, Point3 point);
// The curve's image under the unrolling, ends mapped exactly: a line where the image is
// straight, else a B-spline fitted within the smaller of the unrolling's tolerance and
// the given one. The image is one piece: its middle point lies in the turn from
// startAngle, and the rest follows the curve around the axis without a jump, so that a
// curve reaching the end of the turn (a full circle from a seam) ends there.
[[nodiscard]] Result<Curve> unrolled(const Curve &curve, const CylinderUnrolling &unrolling, double tolerance);

// ---- B-spline curves of degree, poles and knots (all weights 1)

class BSplineCurve
{
public:
    BSplineCurve();
    ~BSplineCurve();
    BSplineCurve(const BSplineCurve &);
    BSplineCurve(BSplineCurve &&) noexcept;
    BSplineCurve &operator=(const BSplineCurve &);
    BSplineCurve &operator=(BSplineCurve &&) noexcept;

    // The flat knot vector (repeated values for multiple knots) must have
    // poles + degree + 1 non-decreasing entries.
    static Result<BSplineCurve> create(int degree, const std::vector<Point3> &poles, const std::vector<double> &knots);

    [[nodiscard]] std::array<double, 2> parameterRange() const;
    [[nodiscard]] Result<Point3> point(double u) const;
    // Points in parameter order from the start to the end of the range: every knot span
    // is halved while the curve leaves its chord by more than the chord tolerance or
    // turns against the chord by more than angleLimit (radians), as long as the halves
    // stay at least minimumStep times the range long.
    [[nodiscard]] Result<std::vector<Point3>> bisectionPoints(double chordTolerance, double angleLimit,
                                                              double minimumStep) const;
    [[nodiscard]] Curve curve() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl;
};

// ---- comparison

// Exactly the same curve data and the same parameter range.
[[nodiscard]] bool identical(const Edge &a, const Edge &b);
// The same counts of vertices, edges and faces, and face by face the same numbers of
// loops and of edge uses in each loop.
[[nodiscard]] bool sameStructure(const Solid &a, const Solid &b);
// Both points unset, or both set and the sum of the absolute coordinate differences
// below (the largest absolute coordinate of a + 1) * 1e-12.
[[nodiscard]] bool exactlyEqualPoints(const Point3 &a, const Point3 &b);
// The absolute parameter box (umin, vmin, umax, vmax) of the face and the point of its
// surface at absolute parameters.
[[nodiscard]] std::array<double, 4> parameterBox(const Face &face);
[[nodiscard]] Result<Point3> surfacePoint(const Face &face, double u, double v);
// The edge uses of every edge, edge by edge in index order: for every occurrence of the
// edge in a loop of a face (faces in index order) the use as the loop runs over it and
// the opposite use, as the face's other side sees it.
[[nodiscard]] Result<std::vector<EdgeUse>> allEdgeUses(const Solid &solid);

} // namespace brepkit
