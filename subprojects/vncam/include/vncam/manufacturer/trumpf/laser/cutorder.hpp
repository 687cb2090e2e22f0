#pragma once

// The order in which the laser cuts the contours of a sheet: the holes of a part before its
// outline, a part in a hole before the part around it, and short travels of the head in
// between, found by cutting random runs out of the order and inserting them again where
// they cost least. The generator starts from the same seed in every call, so a sheet always
// gets the same order.

#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vnstd/vnrandom.hpp"

#include <cstdint>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

// The travel time of the head over a distance (mm), from rest to rest.
[[nodiscard]] double travelTime(double distance);

// The contours (the holes of one part) in cutting order; empty for none.
[[nodiscard]] std::vector<PolygonDescriptor> contourCutOrder(const PartHandler &handler,
                                                             const std::vector<PolygonDescriptor> &contours);

// Every contour of every part in cutting order, each part's holes first and its outline
// last; empty without parts.
[[nodiscard]] std::vector<PolygonDescriptor> partCutOrder(const PartHandler &handler);

// Moves a random run of the sequence (wrapping around its end) into `removed` and shuffles
// `removed`. The sequence must not be empty.
void ruinSequence(vnstd::Xoroshiro128Plus &generator, std::vector<std::uint32_t> &sequence,
                  std::vector<std::uint32_t> &removed);

} // namespace vncam::manufacturer::trumpf::laser
