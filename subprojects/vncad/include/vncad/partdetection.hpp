#pragma once

// The readings of one solid as a part: as sheet metal (the sheet with its formed
// features) and as a round tube, ranked by how much of the solid's surface the leading
// feature explains. The B-rep must be owned by a shared pointer (std::bad_weak_ptr
// otherwise, after the detection has run).

#include "vncad/part.hpp"

#include "vngeo/vngeotypes.hpp"

#include <string>
#include <vector>

namespace vncad {

using PartList = std::vector<Part>;

// Nothing, or one part with the features createSheetModel makes of the detected sheet
// (none when the sheet was rejected there). `mergeFlanges` as in detectSheet. The
// sheet's thickness is given at the B-rep's precision (atModelPrecision). Where the
// detection fails inside (rather than finding no sheet), why goes to `failure`.
[[nodiscard]] PartList detectSheetParts(const vngeo::d3::Brep &brep, bool mergeFlanges,
                                        std::string *failure = nullptr);
// Nothing, or one part whose single feature is the tube.
[[nodiscard]] PartList detectCircularTubeParts(const vngeo::d3::Brep &brep);
// The parts (moved out of the list) by decreasing share of region 0's mesh area that
// their first feature covers: a sheet's flanges and bends (not its side faces), a
// tube's two walls (not its end faces), nothing for any other feature. Equal shares
// keep their order.
[[nodiscard]] PartList featureAreaRatios(PartList parts);
// The sheet reading, then the tube reading, ranked by featureAreaRatios.
[[nodiscard]] PartList detectParts(const vngeo::d3::Brep &brep, bool mergeFlanges);

// The length rounded to the decimal place of the tolerance, the largest power of ten not
// above it. A distance measured between two faces carries the rounding of the arithmetic
// (6.000000000000001 for a 6 mm plate seen through its placement), and digits below the
// distance within which the solid's entities meet tell nothing of the solid: a STEP
// solid's tolerance is its file's uncertainty, kept between 1e-8 and 1e-4, so 4 to 8
// decimals stay. Unchanged for a tolerance that is not a positive finite number.
[[nodiscard]] double atModelPrecision(double length, double tolerance);

// Whether every face of the solid is turned about the line through its centroid along
// the direction: a plane across that line or a surface of revolution about it
// (cylinder, cone, sphere, torus), as in washers, rivets, pins and round nuts. Tested
// on a grid of points of each face, where the line along the face normal must meet the
// axis or run along it; within the B-rep's tolerance or a millionth of the solid's
// size, whichever is larger. False for a zero direction or a solid without faces.
[[nodiscard]] bool isSolidOfRevolution(const vngeo::d3::Brep &brep, const vngeo::Vector<double, 3> &direction);

namespace detail {
// The share of region 0's mesh area that the part's first feature covers (not capped;
// a face listed twice counts twice). std::bad_variant_access for a valueless feature.
[[nodiscard]] double featureAreaShare(const Part &part, double shellAreaReciprocal);
} // namespace detail

} // namespace vncad
