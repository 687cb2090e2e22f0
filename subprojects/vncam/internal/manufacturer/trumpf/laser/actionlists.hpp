#pragma once

// Rewriting of a sheet's action list (joining movements that continue each other,
// cutting back cut ends that run over their own beginning, moving a program to its first
// movement) and the sample counts of contour stretches.

#include "vncam/manufacturer/trumpf/laser/action.hpp"

#include "vngeo/d1/intervalindex.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vngeo::d2 {
class Polygon;
}

namespace vncam::manufacturer::trumpf::laser {

// Tolerance of the geometric tests of the list rewriting, mm.
inline constexpr double actionListTolerance = 0.01;

// Joins runs of movements whose segments continue each other, with the same beam
// suppression, into one movement; a jointed movement, one that carries leading words and
// the first movement after a laser correction take no successor. Returns the number of
// joins.
int mergeMovements(std::vector<Action> &actions);

// Rebuilds the cutting movements of every run (laser on to laser off) from their segments
// with the run's end cut back where it runs over the run's own path; runs of codes 400,
// 500 and 600 keep their ends.
void trimCutOverlaps(std::vector<Action> &actions);

// The sheet without the first movement before the laser is first switched on, and with
// every movement from that switch on moved back by that movement's displacement; and the
// displacement. The identifiers are the sheet's.
[[nodiscard]] std::pair<Sheet, vngeo::Vector<double, 2>> relocateToFirstMovement(const Sheet &sheet);

// A length along the contour as a count of samples (one per 0.1 mm, halves up, plus one),
// at most the polygon's sample count; 0 for a negative count.
[[nodiscard]] std::uint32_t samplesForLength(const vngeo::d2::Polygon &polygon, double length);

// The samples of an interval of the given length at a sample (less 0.45 mm, plus the
// technology's length), measured along the arc when the contour is curved there.
[[nodiscard]] std::uint32_t intervalSampleCount(const vngeo::d2::Polygon &polygon, vngeo::d1::IntervalIndex sample,
                                                double intervalLength, double technologyLength);

} // namespace vncam::manufacturer::trumpf::laser
