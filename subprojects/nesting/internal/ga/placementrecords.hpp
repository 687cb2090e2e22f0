#pragma once

// The records of one placement of a chromosome: the decoded requests, the running layout
// state, and one full snapshot per request, so that a later placement sharing a prefix
// of requests continues from the snapshot instead of placing again. A finished placement
// is immutable and shared (held as shared_ptr<const>) by every individual that carries it.

#include "ga/chromosome.hpp"
#include "nesting/intpolygon/inttypes.hpp"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace vnnest {

// Instances of one part offered to one boundary.
struct PartDemand
{
    std::uint32_t partIndex = 0;
    std::int32_t count = 0;
    friend bool operator==(const PartDemand &, const PartDemand &) = default;
};

} // namespace vnnest

namespace vnnest::ga {

inline constexpr vngeo::d2::IntPoint notPlaced{INT_MAX, INT_MAX};

struct PlacementRequest
{
    std::uint32_t demandIndex = 0;
    std::uint32_t partIndex = 0;
    std::int32_t rotationIndex = -1; // among the part's kept rotations; -1 without any
    std::int32_t mode = 0;           // 0 leftmost candidate, 1 lowest candidate
    friend bool operator==(const PlacementRequest &, const PlacementRequest &) = default;
};

struct PartRotation
{
    std::uint32_t partIndex = 0;
    std::int32_t rotationIndex = 0;
    friend bool operator==(const PartRotation &, const PartRotation &) = default;
};

struct RotationUse
{
    std::uint64_t count = 0;       // instances placed in this rotation
    std::int64_t rotationArea = 0; // doubled area of the rotation's polygon; 0 until used
    friend bool operator==(const RotationUse &, const RotationUse &) = default;
};

struct LayoutState
{
    double startArea = 0;
    std::int64_t boundaryDoubledArea = 0;
    vngeo::d2::IntBox boundaryBox{{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    double freeArea = 0;
    vngeo::d2::IntPoint extent{INT_MIN, INT_MIN}; // largest x and y reached
    std::vector<std::vector<RotationUse>> rotationUse; // [demand entry][rotation]

    void recordRotationUse(std::uint32_t row, std::uint32_t column, std::int64_t rotationArea)
    {
        RotationUse &cell = rotationUse[row][column];
        ++cell.count;
        cell.rotationArea = rotationArea;
    }
    friend bool operator==(const LayoutState &, const LayoutState &) = default;
};

struct PlacedPartRecord
{
    PlacementRequest request;
    vngeo::d2::IntPoint position = notPlaced;
    LayoutState state;                      // after this request
    std::vector<PartRotation> failedRotations; // up to and including this request

    [[nodiscard]] bool isPlaced() const { return !(position == notPlaced); }
    friend bool operator==(const PlacedPartRecord &, const PlacedPartRecord &) = default;
};

struct PlacementRecord
{
    std::vector<PlacementRequest> requests;
    std::vector<PlacedPartRecord> placedParts; // one per request, same order
    friend bool operator==(const PlacementRecord &, const PlacementRecord &) = default;
};

using SharedPlacement = std::shared_ptr<const PlacementRecord>;

// Instances that found a position; 0 without a placement.
[[nodiscard]] std::size_t placedInstanceCount(const SharedPlacement &placement);

} // namespace vnnest::ga

namespace vnnest::fitness {

// Lower is better; DBL_MAX means that nothing was found. Compared by value alone.
struct Fitness
{
    double value = DBL_MAX;
    ga::SharedPlacement placement;
};

} // namespace vnnest::fitness

namespace vnnest::ga {

using Individual = vnalgorithm::genetic::individual::Individual<Chromosome, fitness::Fitness>;

// What the termination reads of a boundary search.
struct BestRecord
{
    double bestFitness = DBL_MAX;
    SharedPlacement bestPlacement;
};

} // namespace vnnest::ga
