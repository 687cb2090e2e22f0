#pragma once

// Quick packings that the exact search starts from: bins filled one after another, each
// box of an order put at the first free corner of the boxes already in the bin (or at the
// bin's origin), the boxes that do not fit going on to the next bin. Several orders of the
// boxes and of the corners are tried in a fixed sequence while time remains, so that a
// longer time limit can only find as few bins or fewer.

#include "packing/binpacking.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vnnest::packing::internal {

// How the corners of a bin are tried: every box's corner beyond it along x, then those
// along y, then along z, each run in the order the boxes were put in; or all corners
// from the lowest z, then y, then x.
enum class CornerOrder { axisRuns, lowest };

// What a packing does once it is late: give up, or finish at once, each box that does not
// fit the open bin opening the next one (the bins before stay as they were).
enum class WhenLate { drop, finishNextFit };

// A packing of `boxes` (bin and position set on each; bins 1-based) with the given order
// of the boxes; returns its number of bins, or 0 when dropped at `lateAt`.
std::int32_t cornerPacking(std::vector<PackBox> &boxes, const std::vector<std::size_t> &order, std::int32_t W,
                           std::int32_t H, std::int32_t D, std::int32_t maxWeight, CornerOrder corners,
                           std::optional<std::chrono::steady_clock::time_point> lateAt = std::nullopt,
                           WhenLate whenLate = WhenLate::drop);

// The best of the corner packings tried before `deadline` (the first always runs; the
// sequence ends early at the volume bound): orders by size, then the best order with a few
// boxes moved forward, a seeded sequence; without a deadline the orders by size only. At
// `lateAt` the first trial finishes at once, and a later one still running is dropped
// and ends the sequence, so that the call ends soon after `lateAt` with a packing. The
// boxes of the best one, with bins and positions; `bins` is its count.
std::vector<PackBox> bestCornerPacking(const std::vector<PackBox> &boxes, std::int32_t W, std::int32_t H,
                                       std::int32_t D, std::int32_t maxWeight,
                                       std::optional<std::chrono::steady_clock::time_point> deadline,
                                       std::optional<std::chrono::steady_clock::time_point> lateAt,
                                       std::int32_t &bins);

} // namespace vnnest::packing::internal
