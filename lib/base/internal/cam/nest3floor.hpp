#pragma once

// The floor nesting of the layered packing: the face of the bin on which prism parts
// stand, and the two-dimensional nesting of their footprints on it. Each nesting is one
// kind of layer; its count says how many identical layers it stands for.

#include "zorvbase/cam/nest3.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vnnest::api {
struct GlobalSettings;
} // namespace vnnest::api

namespace zorv::cam::nest3 {

// One kind of part standing on its footprint.
struct FloorPart
{
    vngeo::d2::Polygon footprint; // no holes
    double height = 0;            // perpendicular to the footprint
    std::int32_t count = 0;
    double mass = 0; // of one copy
};

struct FloorItem
{
    std::int32_t partIndex = 0; // position in the FloorPart list
    vngeo::CoordinateSystem<double, 2> placement;
};

struct FloorNestingEntry
{
    std::vector<FloorItem> items;
    std::int32_t count = 0; // the nesting's multiplicity
};

struct FloorNesting
{
    std::vector<FloorNestingEntry> nestings;
    // Bin coordinates into the floor frame: u and v span the floor from (0, 0), w is the
    // height above it.
    vngeo::CoordinateSystem<double, 3> transformation;
};

// The floor chosen for parts up to maxHeight high: the first of the z, y and x extents
// that exceeds maxHeight stands up. The floor rectangle runs from (0, 0) to the floor's
// extents.
struct Floor
{
    vngeo::CoordinateSystem<double, 3> transformation;
    vngeo::Box<double, 2> rectangle;
};

// Nothing when no extent exceeds maxHeight or the bin is inverted on some axis.
[[nodiscard]] std::optional<Floor> chooseFloor(const vngeo::Box<double, 3> &bin, double maxHeight);

// Nothing without parts or without a floor. timeLimit in milliseconds, 0 for none.
[[nodiscard]] std::optional<FloorNesting> floorNesting(const InputBin &bin, const std::vector<FloorPart> &parts,
                                                       std::int32_t timeLimit);

[[nodiscard]] std::vector<FloorNestingEntry> nestOnRectangle(const vngeo::Box<double, 2> &rectangle,
                                                             const std::vector<FloorPart> &parts,
                                                             std::int32_t timeLimit, double weightCapacity);

// The layer of one floor nesting: a copy of each placed prism part in the floor frame,
// resting on height 0.
[[nodiscard]] Layer buildLayer(const FloorNestingEntry &entry, const std::vector<PrismPart> &prisms,
                               const std::vector<PackPart> &parts);

// The nesting settings of a floor: a small, quickly ending genetic search that may leave
// parts over.
[[nodiscard]] vnnest::api::GlobalSettings floorSettings(const vngeo::Box<double, 2> &rectangle, std::int32_t timeLimit,
                                                        double weightCapacity);

} // namespace zorv::cam::nest3
