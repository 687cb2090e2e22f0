#pragma once

// The readings of one solid as a part: as sheet metal (the sheet with its formed
// features) and as a round tube, ranked by how much of the solid's surface the leading
// feature explains. The B-rep must be owned by a shared pointer (std::bad_weak_ptr
// otherwise, after the detection has run).

#include "part.hpp"

#include <vector>

namespace vncad {

using PartList = std::vector<Part>;

// Nothing, or one part with the features createSheetModel makes of the detected sheet
// (none when the sheet was rejected there). `mergeFlanges` as in detectSheet.
[[nodiscard]] PartList detectSheetParts(const vngeo::d3::Brep &brep, bool mergeFlanges);
// Nothing, or one part whose single feature is the tube.
[[nodiscard]] PartList detectCircularTubeParts(const vngeo::d3::Brep &brep);
// The parts (moved out of the list) by decreasing share of region 0's mesh area that
// their first feature covers: a sheet's flanges and bends (not its side faces), a
// tube's two walls (not its end faces), nothing for any other feature. Equal shares
// keep their order.
[[nodiscard]] PartList featureAreaRatios(PartList parts);
// The sheet reading, then the tube reading, ranked by featureAreaRatios.
[[nodiscard]] PartList detectParts(const vngeo::d3::Brep &brep, bool mergeFlanges);

namespace detail {
// The share of region 0's mesh area that the part's first feature covers (not capped;
// a face listed twice counts twice). std::bad_variant_access for a valueless feature.
[[nodiscard]] double featureAreaShare(const Part &part, double shellAreaReciprocal);
} // namespace detail

} // namespace vncad
