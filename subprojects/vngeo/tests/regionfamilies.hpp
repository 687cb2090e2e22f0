#pragma once

// Seeded families of regions for the geometry checks and benchmarks, each drawn from a
// generator so that every seed gives another shape of the kind: blobs with holes, discs
// with needles and wedges, orthogonal footprints whose walls are shared, plates whose
// holes touch each other and the outline at single points, rings with degenerate
// corners and sides, and the outlines of text. The ring generators of the other kinds
// (random walks, random Koch rings, random regions with arcs) are in shapefixtures.hpp
// and kochring.hpp.

#include "shapefixtures.hpp"

#include <random>
#include <string>
#include <vector>

namespace vngeotest {

// The corners of a regular polygon about the centre, counter-clockwise from the phase.
std::vector<Point2d> regularPolygon(Point2d centre, double radius, int corners, double phase);

// n discs (24 lines, radii 30 to 80) in clusters of about 40 around seeded centres,
// united (uniteRegions), less small discs (12 lines, radii 3 to 8) at seeded points that
// lie clear of the union's boundary and of each other: several regions with holes.
std::vector<InnerOuterPolygon> blobsWithHoles(std::mt19937 &random, int n);

// A disc of radius 500 (256 lines) with n needles 100 long on the base, their sides
// meeting the disc at a wedge, turned by the phase.
InnerOuterPolygon needleDisc(int n, double base, double phase);

// Building footprints along streets: `houses` axis-parallel houses in rows, the
// neighbours of a row sharing their side walls (a wall moved by 1e-9 now and then, so
// that they overlap or leave a gap of that width), some with a wing behind that shares a
// stretch of the back wall, all walls on multiples of 0.5 from `corner`. Each house is
// one region; neighbours touch along their walls, so the footprint is their union.
std::vector<InnerOuterPolygon> footprints(std::mt19937 &random, int houses, Point2d corner);

// A rectangular plate with about `holes` holes in rows: diamonds (squares turned by 45
// degrees) whose side corners touch the next one's, triangles that touch at their
// corners, the first of some rows touching the plate's left side at a point. Valid for
// GEOS: the rings meet at single points only.
InnerOuterPolygon touchingHolesPlate(std::mt19937 &random, int holes, Point2d corner);

// A simple ring of about n corners (a random star of radius 100) with degenerate
// features: sides split into collinear pieces, sides of 1e-9 to 1e-6 after a corner,
// spikes and notches 1e-7 to 1e-4 wide, and a sliver hole of such a width; every ring
// stays simple and without repeated points.
InnerOuterPolygon degenerateRing(std::mt19937 &random, int n);

// The stroke outlines of one line of random text (digits and capitals) of the height:
// the buffers (segmentBuffers) of its strokes at the half width, one region each; their
// union is the text's outline, letters such as A, B, 0 and 8 with holes.
std::vector<InnerOuterPolygon> textStrokes(std::mt19937 &random, int letters, double height, double halfWidth,
                                           Point2d corner);

} // namespace vngeotest
