#pragma once

// The records of one nesting call: the part record with its prepared rotations, the
// per-rotation record shared between part records, the part list of a computation, and
// the records of the result. Plain values; a copied part record shares the immutable
// per-rotation records of its source.

#include "nesting/api/globalsettings.hpp"
#include "nesting/intpolygon/inttypes.hpp"
#include "nesting/presteps/rectilinearsum.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vnnest::api {

// The part at one rotation. Made once by the preprocessing and then only shared.
struct PreprocessedIopImpl
{
    double angle = 0; // in [0, 2 pi)
    // The rotation by angle about the part's grid origin, which it moves onto the origin:
    // the part as drawn, mapped by it, is what `polygon` holds on the grid.
    vngeo::CoordinateSystem<double, 2> placement;
    GlobalSettings settings;
    // The part placed as above, grown by half the nesting distance, in integer coordinates.
    vngeo::d2::IntegerPolygon polygon;
    // The reduced outline of the rectilinear model; empty when that model is not listed.
    vngeo::d2::RectilinearPolygonWithHoles polygon90;
    // The reduced outline of the general model; empty when that model is not listed.
    vngeo::d2::IntegerPolygon simplifiedPolygon;
};

struct PreprocessedData
{
    vngeo::d2::InnerOuterPolygon polygon;
    std::vector<std::shared_ptr<const PreprocessedIopImpl>> variants;
};

struct PreprocessedIop
{
    vngeo::d2::InnerOuterPolygon polygon;
    std::int32_t minCount = 0;
    std::int32_t maxCount = 0;
    std::vector<double> rotations; // as the caller listed them
    PreprocessedData preprocessed;
    double netArea = 0;
    double limitValue = 0;
    std::int32_t sourceIndex = -1; // -1 for a record that stands for a cluster
};

struct NestedPart
{
    std::uint32_t partIndex = 0;
    vngeo::CoordinateSystem<double, 2> placement;
    friend bool operator==(const NestedPart &, const NestedPart &) = default;
};

struct Nesting
{
    std::uint32_t boundaryIndex = 0;
    std::vector<NestedPart> nestedParts;
    std::uint32_t multiplicity = 1;
    friend bool operator==(const Nesting &, const Nesting &) = default;
};

struct InputIop
{
    vngeo::d2::InnerOuterPolygon polygon;
    double netArea = 0;
    double limitValue = 0;
    std::int32_t sourceIndex = -1;
};

// The time limit of one boundary or cluster search of a call (0 for none) and when the
// search started, counted from the start of the call, both in microseconds.
struct SearchLimit
{
    std::int64_t start = 0;
    std::int64_t timeLimit = 0;
    friend bool operator==(const SearchLimit &, const SearchLimit &) = default;
};

struct NestResult
{
    std::vector<InputIop> parts;
    std::vector<BoundarySettings> boundaries;
    std::vector<Nesting> nestings;
    // The parts (indices into `parts`, ascending) that fit the boundary at none of their
    // rotations or exceed its part limit, so that no nesting holds them; with
    // allPartsRequired any of them leaves `nestings` empty.
    std::vector<std::int32_t> unplaceableParts;
    // Every genetic search of the call in the order they ran.
    std::vector<SearchLimit> searchLimits;
};

} // namespace vnnest::api

namespace vnnest::nesting {

// The part list of one computation; a part's position is its index.
struct Input
{
    std::vector<api::PreprocessedIop> parts;
};

} // namespace vnnest::nesting

namespace vnnest {

// One sheet layout of a run and how many sheets carry it.
struct NestedSheet
{
    std::vector<api::NestedPart> placements;
    std::uint32_t multiplicity = 1;
};

// Placements of the part on the sheet; the multiplicity is not applied.
[[nodiscard]] std::int64_t countPartInstances(std::uint32_t partIndex, const NestedSheet &sheet);

} // namespace vnnest
