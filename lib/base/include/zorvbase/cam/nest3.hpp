#pragma once

// Packing of parts into as few packages of one kind as possible. A package kind is a bin:
// a box with a maximum weight. Prism-shaped parts (those that carry a shadow and the
// camera that cast it) are first nested footprint by footprint into layers on the bin's
// floor; the layers and the remaining parts are then packed as boxes, and so are the
// plain parts without layers. The request returns whichever packing needs fewer packages.
//
// Everything runs on the calling thread; the parts' assemblies are shared and only read,
// every assembly that receives a placement is a fresh copy.

#include "vngeo/d2/polygon.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vngeo3d/d3/camera.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::cam::nest3 {

struct InputBin
{
    vngeo::Box<double, 3> box;
    double maxWeight = 0; // in the unit of the parts' mass
};

struct PackPart
{
    // Without a parent: its own coordinate system places it.
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    std::int32_t multiplicity = 1; // number of copies
    double mass = 0;               // of one copy
    // The outline the part casts as seen by `camera`, whose view runs along its parallel
    // bends; a part with both takes part in the layer nesting.
    std::optional<vngeo::d2::Polygon> shadow{};
    std::optional<vngeo::d3::Camera3> camera{};
    // Assembly levels opened when the part goes into a package: 0 for a part, 1 for a
    // layer, whose parts then lie in the package one by one.
    std::int32_t unpackDepth = 0;
};

// The part that callers (the script object, the packaging step) hand to the packing: a
// copy of the assembly without parent, unpackDepth 0.
[[nodiscard]] PackPart packPartOf(const vngeo::d3::Assembly &assembly, std::int32_t multiplicity, double mass,
                                  std::optional<vngeo::d2::Polygon> shadow,
                                  std::optional<vngeo::d3::Camera3> camera);

// One package: its content placed in the bin's frame and the summed mass of it.
struct ResultBox
{
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    double weight = 0;
};

enum class PackError : std::int32_t {
    noPacking = 0,           // the box packing found no packing of a chunk
    weightExceeded = 1,      // the parts of one package are heavier than the bin allows
    itemCountOutOfRange = 2, // nothing to pack, or more than maxPackItems copies
};

using PackOutcome = std::variant<std::vector<ResultBox>, PackError>;

// The most copies one packing takes.
inline constexpr std::int64_t maxPackItems = 16384;

// A part of the layer nesting: where it lies when its camera looks along z.
struct PrismPart
{
    std::int32_t partIndex = 0; // position in the request's parts
    vngeo::CoordinateSystem<double, 3> coordinateSystem; // the view after the assembly's own system
    vngeo::d2::Polygon footprint{};
    double depth = 0; // extent along z in that system
    std::int32_t multiplicity = 0;
    double mass = 0;
};

struct LayerItem
{
    std::int32_t partIndex = 0; // position in the request's parts
    vngeo::CoordinateSystem<double, 3> coordinateSystem; // of the copy in the layer
};

// One floor nesting turned into a part: in the floor frame (x and y on the floor, z the
// height), every placed part resting on z = 0.
struct Layer
{
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    std::vector<LayerItem> items;
    std::int32_t count = 0; // identical layers this one stands for
    double mass = 0;        // of one layer
};

// The packages of the parts. timeLimit (milliseconds, 0 none) bounds only the layer
// nesting; the box packing bounds itself. Empty when neither packing succeeds.
// Exceptions of the box packing (a part too large for the bin) and of the geometry pass.
[[nodiscard]] std::vector<ResultBox> nest(const std::vector<PackPart> &parts, const InputBin &bin,
                                          std::int32_t timeLimit);

// The parts with both a shadow and a camera, in order.
[[nodiscard]] std::vector<PrismPart> prismParts(const std::vector<PackPart> &parts);
// Layers of the prism parts on the bin's floor; none without prism parts or floor.
[[nodiscard]] std::vector<Layer> buildLayers(const std::vector<PackPart> &parts, const InputBin &bin,
                                             std::int32_t timeLimit);
// The layers, each standing for its count, followed by the copies of every part that
// the layers leave over (parts wholly taken up by layers do not appear).
[[nodiscard]] std::vector<PackPart> layeredParts(const std::vector<PackPart> &parts, const std::vector<Layer> &layers);
// The packing that needs fewer packages; a tie keeps the layered one, a failed packing
// loses against a successful one, and two failures give nothing.
[[nodiscard]] std::vector<ResultBox> choosePacking(const PackOutcome &layered, const PackOutcome &plain);
// The packages of a successful outcome, nothing for an error.
[[nodiscard]] std::vector<ResultBox> toResultBoxes(const PackOutcome &outcome);

// Packs the parts as boxes (longest side along x, shortest along z) into copies of the
// bin, then merges packages whose contents fit side by side into one bin. A maxWeight
// that is not a positive finite number packs nothing (noPacking).
[[nodiscard]] PackOutcome prepareParts(const std::vector<PackPart> &parts, const InputBin &bin);

} // namespace zorv::cam::nest3
