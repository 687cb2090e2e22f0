#pragma once

// Frames and measures of faces and bends of a sheet's surface graphs.
//
// Frames are right-handed orthonormal CoordinateSystems (origin; columns x, y, z). The
// frame of a bend side lies on that side's bend line: y along the line, z the oriented
// normal of the side, x (with counter-clockwise loop uses) in the flange plane, pointing
// from the bend line into the flange. Bend angles are signed and lie in (-2 pi, 2 pi);
// radii carry the angle's sign; one bend measured on the upper and on the lower surface
// has opposite angles and radii whose magnitudes differ by the thickness.
//
// Pure functions of an immutable B-rep and graph; they run on pool threads without locks.

#include "vncad/sheet.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <optional>
#include <utility>

namespace vncad {

using Frame = vngeo::CoordinateSystem<double, 3>;
using Vector3 = vngeo::Vector<double, 3>;
using Point3 = vngeo::Point<double, 3>;
using vngeo::d3::EdgeUseDescriptor;
using EdgeUses = vnstd::vector<EdgeUseDescriptor>;

// ---- frames
// The frame of one side of a bend: for a flange vertex without a bend the frame of its
// first face use, otherwise a frame on the vertex's bend line. Throws vncad::Exception
// (invalidEdgeBlockMessage) for a bend without a bend line on either side.
[[nodiscard]] Frame bendSideFrame(vngraph::Vertex vertex, const vngeo::d3::graph::FaceGraph &graph,
                                  const std::optional<BendRef> &bend);
// bendSideFrame of the bend's first vertex (or of `vertex` when useVertex) with x and y
// reversed.
[[nodiscard]] Frame firstBendSideFrame(const BendRef &bend, const vngeo::d3::graph::FaceGraph &graph,
                                       vngraph::Vertex vertex, bool useVertex);

// ---- measures
// (angle, radius) of the bend on this graph's surface.
[[nodiscard]] std::pair<double, double> bendAngleAndRadius(const BendRef &bend, const vngeo::d3::graph::FaceGraph &graph);
[[nodiscard]] bool isValidBend(const BendRef &bend, const vngeo::d3::graph::FaceGraph &graph);
[[nodiscard]] bool areEquivalentBends(const BendRef &a, const BendRef &b, const vngeo::d3::graph::FaceGraph &graph);
// The edge of the first bend-line edge use between the bend faces and its flange.
[[nodiscard]] std::optional<vngeo::d3::EdgeDescriptor> firstBendLineEdge(const vngeo::d3::graph::FaceGraph &graph,
                                                                        const BendRef &bend);
// Sum over the bends of the mesh areas of both end vertices, signed by the bend angle.
[[nodiscard]] double bendOrientationScore(const vngeo::d3::graph::FaceGraph &graph);

namespace detail {

// (a.b)^2 >= parallelCosine2 |a|^2 |b|^2: parallel or antiparallel within about 0.256
// degrees. The one parallel test of the sheet model for directions and normals.
inline constexpr double parallelCosine2 = 0.9999800001000001;
[[nodiscard]] bool isParallel(const Vector3 &a, const Vector3 &b);
// Both edges straight and their tangents at the middle parallel by isParallel. The sheet
// model uses this fixed angle and not the geometry layer's, which derives it from the
// B-rep tolerance ((1 - t)^2 on the squared cosine): imported parts carry their file's
// uncertainty (Brep::tolerance, 1e-8 .. 1e-4), so that angle would range from about
// 0.008 to 0.81 degrees and a bend's validity would depend on the file it came from.
[[nodiscard]] bool areStraightEdgesParallel(const vngeo::d3::Brep &brep, vngeo::d3::EdgeDescriptor a,
                                            vngeo::d3::EdgeDescriptor b);

[[nodiscard]] Vector3 orientedFaceNormal(const vngeo::d3::Brep &brep, FaceUseDescriptor use, double u, double v);
[[nodiscard]] Frame faceUseFrame(const vngeo::d3::Brep &brep, FaceUseDescriptor use);
[[nodiscard]] Point3 closestPointOnSegment(const Point3 &p, const Point3 &a, const Point3 &b);
// The edge uses on the faces of `a` whose partners lie on the faces of `b`, sorted.
[[nodiscard]] EdgeUses sharedEdgeUses(const vngeo::d3::Brep &brep, const FaceUses &a, const FaceUses &b);
[[nodiscard]] EdgeUses partnerEdgeUses(const vngeo::d3::Brep &brep, const EdgeUses &uses);

// The plane or cylinder fitted to the face of the use (tolerance 1).
[[nodiscard]] std::optional<vngeo::d3::FaceSurface> sampledFaceFrame(const vngeo::d3::Brep &brep, FaceUseDescriptor use);
[[nodiscard]] bool isCoincident(const vngeo::d3::FaceSurface &a, const vngeo::d3::FaceSurface &b);

[[nodiscard]] Vector3 normalized(const Vector3 &v);

// A planar face far narrower than any sheet: its width (twice its area over its
// perimeter) is below stripFaceWidth. Some writers put such a sliver where a bend is
// sharp inside; the sheet's surfaces run across it as across the corner of a sharp bend.
inline constexpr double stripFaceWidth = 1e-3;
[[nodiscard]] bool isStripFace(const vngeo::d3::Brep &brep, vngeo::d3::FaceDescriptor face);
// The strip faces that lie between the bend lines of a bend without bend faces (one
// across each edge of its first line, where there is one), sorted.
[[nodiscard]] FaceUses stripFacesOfBend(const vngeo::d3::Brep &brep, const vngeo::d3::graph::EdgeBlock &block);

// ---- counterparts on the other surface graph
[[nodiscard]] std::optional<vngraph::Vertex> oppositeVertex(vngraph::Vertex vertex, const vngeo::d3::graph::FaceGraph &from,
                                                            const vngeo::d3::graph::FaceGraph &to,
                                                            const SurfaceRelations &relations,
                                                            const vngeo::d3::FaceDistanceMatrix &distances, double thickness);
[[nodiscard]] std::optional<BendRef> oppositeBend(const BendRef &bend, const vngeo::d3::graph::FaceGraph &from,
                                                  const vngeo::d3::graph::FaceGraph &to, const SurfaceRelations &relations,
                                                  const vngeo::d3::FaceDistanceMatrix &distances, double thickness);
[[nodiscard]] std::optional<BendRef> coaxialBendAtThickness(const BendRef &bend, const vngeo::d3::graph::FaceGraph &from,
                                                            const vngeo::d3::graph::FaceGraph &to, double thickness);
// Some a of `a` and b of `b` whose middles lie at the thickness from the other's segment
// (compared on squared lengths within 1).
[[nodiscard]] bool hasEdgePairAtDistance(const vngeo::d3::Brep &brep, const EdgeUses &a, const EdgeUses &b, double thickness);
[[nodiscard]] bool isFaceAtDistance(FaceUseDescriptor use, const FaceUses &uses, const vngeo::d3::FaceDistanceMatrix &distances,
                                    double thickness);

// Bend lines `lineDistance` apart, (angle, radius) of a bend and of a candidate on the
// other surface: the candidate is the bend's other side when the lines lie a thickness
// apart, the angles cancel and the radii differ by the thickness.
[[nodiscard]] bool areOppositeBendMeasures(double lineDistance, std::pair<double, double> bend,
                                           std::pair<double, double> other, double thickness);
// The tolerances of the bend pairing across the sheet.
inline constexpr double bendLineDistanceTolerance = 0.05;
inline constexpr double oppositeAngleTolerance = 0.008726646259971648; // 0.5 degrees
inline constexpr double radiusSumTolerance = 0.05;

} // namespace detail

} // namespace vncad
