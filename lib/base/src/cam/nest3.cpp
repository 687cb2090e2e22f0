/*
 * Packs copies of 3D parts into packages for a bin in two ways and keeps the result with fewer
 * packages. In nest, buildLayers first sets parts that carry a shadow and a camera side by side on
 * a bin face, and layeredParts turns those layers into parts of their own, next to the leftover
 * copies. prepareParts then packs that list and the plain one, and choosePacking compares them.
 * Failures travel as PackError inside PackOutcome until toResultBoxes turns them into an empty
 * list.
 */
#include "zorvbase/cam/nest3.hpp"

#include "cam/nest3floor.hpp"
#include "cam/nest3packing.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/axesframe.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vnstd/vnexception.hpp"
#include <algorithm>
#include <cmath>
#include <utility>

namespace zorv::cam::nest3 {

namespace {

using CS = vngeo::CoordinateSystem<double, 3>;

// Copies of the part that no layer holds.
std::int64_t usedByLayers(const std::vector<Layer> &layers, std::int32_t partIndex)
{
    std::int64_t used = 0;
    for (const Layer &layer : layers) {
        const auto inLayer = std::count_if(layer.items.begin(), layer.items.end(),
                                           [&](const LayerItem &item) { return item.partIndex == partIndex; });
        // A layer laid twice that holds the part three times adds 2 * 3 = 6, so the sum is the
        // number of copies sitting in layers.
        used += std::int64_t{layer.count} * inLayer;
    }
    return used;
}

std::size_t packageCount(const PackOutcome &outcome)
{
    return std::get<std::vector<ResultBox>>(outcome).size();
}

} // namespace

PackPart packPartOf(const vngeo::d3::Assembly &assembly, std::int32_t multiplicity, double mass,
                    std::optional<vngeo::d2::Polygon> shadow, std::optional<vngeo::d3::Camera3> camera)
{
    return {vngeo::d3::Assembly::deepCopy(assembly, nullptr), multiplicity, mass, std::move(shadow), std::move(camera),
            0};
}

PackOutcome prepareParts(const std::vector<PackPart> &parts, const InputBin &bin)
{
    // The negated comparison turns down NaN along with zero and negative limits; infinity needs
    // the second test.
    if (!(bin.maxWeight > 0) || !std::isfinite(bin.maxWeight)) {
        return PackError::noPacking;
    }
    // Counted before anything is expanded: a single multiplicity may be near 2^31.
    std::int64_t itemCount = 0;
    for (const PackPart &part : parts) {
        // Negative multiplicities count as zero, so -3 and 5 give 5 items and one part cannot
        // cancel another's copies.
        itemCount += std::max(part.multiplicity, 0);
    }
    if (itemCount == 0 || itemCount > maxPackItems) {
        return PackError::itemCountOutOfRange;
    }

    std::vector<PackRecord> records;
    records.reserve(parts.size());
    for (const PackPart &part : parts) {
        records.push_back(packRecord(part));
        // A part without copies keeps its record, because owners refers to records by position,
        // but it skips the weight test and so cannot make the packing fail.
        if (part.multiplicity > 0) {
            // A part heavier than the whole bin has no packing; its weight is not cast.
            const double weight = engineWeight(part.mass, bin.maxWeight);
            // The test has to precede the cast: converting NaN or a double outside the int32 range
            // is undefined behaviour. NaN fails this form of the test too.
            if (!(weight >= 0 && weight <= engineCapacity)) {
                return PackError::noPacking;
            }
            records.back().weight = static_cast<std::int32_t>(weight);
        }
    }

    const PackingBin packing = packingBinOf(bin);
    std::vector<PackItem> items;
    std::vector<std::int32_t> owners;
    items.reserve(static_cast<std::size_t>(itemCount));
    owners.reserve(static_cast<std::size_t>(itemCount));
    // items and owners grow in step, so owners[k] names the record behind items[k]; record
    // multiplicities 2, 0, 1 give owners 0, 0, 2.
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::int32_t copy = 0; copy < records[r].multiplicity; ++copy) {
            items.push_back({records[r].box, records[r].weight});
            owners.push_back(static_cast<std::int32_t>(r));
        }
    }
    const std::vector<Chunk> chunks = splitIntoChunks(items, owners);
    if (chunks.empty()) {
        return PackError::itemCountOutOfRange;
    }

    std::vector<ResultBox> packages;
    for (const Chunk &chunk : chunks) {
        PackOutcome outcome = packChunk(packing.box, packing.inverseBinSystem, chunk, records, bin.maxWeight);
        if (const auto *error = std::get_if<PackError>(&outcome)) {
            return *error;
        }
        const auto &chunkPackages = std::get<std::vector<ResultBox>>(outcome);
        // A chunk is packed once and its packages repeated: 3 packages with a count of 4 add 12.
        for (std::int32_t repeat = 0; repeat < chunk.count; ++repeat) {
            packages.insert(packages.end(), chunkPackages.begin(), chunkPackages.end());
        }
    }
    return mergeBoxes(bin, std::move(packages));
}

std::vector<ResultBox> toResultBoxes(const PackOutcome &outcome)
{
    if (const auto *packages = std::get_if<std::vector<ResultBox>>(&outcome)) {
        return *packages;
    }
    return {};
}

std::vector<PrismPart> prismParts(const std::vector<PackPart> &parts)
{
    std::vector<PrismPart> prisms;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PackPart &part = parts[i];
        // Skipped parts shift the positions: with shadow and camera on parts 0 and 2 alone, prism
        // 1 stands for part 2. The stored partIndex keeps the way back.
        if (!part.shadow || !part.camera) {
            continue;
        }
        if (!part.assembly) {
            throw VNexception("Assembly missing.");
        }
        const CS system = vngeo::d3::compose(vngeo::d3::cameraCoordinateSystem(*part.camera),
                                             part.assembly->coordinateSystem());
        // Depth is the z extent once the part sits in the camera's frame, measured on a copy so
        // that the part keeps its own coordinate system.
        auto copy = vngeo::d3::Assembly::deepCopy(*part.assembly, nullptr);
        copy->setCoordinateSystem(system);
        const vngeo::Box<double, 3> box = vngeo::d3::worldMeshBoundingBox(*copy);
        prisms.push_back({static_cast<std::int32_t>(i), system, *part.shadow, box.upper.z() - box.lower.z(),
                          part.multiplicity, part.mass});
    }
    return prisms;
}

std::vector<Layer> buildLayers(const std::vector<PackPart> &parts, const InputBin &bin, std::int32_t timeLimit)
{
    const std::vector<PrismPart> prisms = prismParts(parts);
    if (prisms.empty()) {
        return {};
    }
    std::vector<FloorPart> floorParts;
    floorParts.reserve(prisms.size());
    for (const PrismPart &prism : prisms) {
        floorParts.push_back({prism.footprint, prism.depth, prism.multiplicity, prism.mass});
    }
    // The floor frame is kept: the box packing turns the layers as it needs.
    const std::optional<FloorNesting> floor = floorNesting(bin, floorParts, timeLimit);
    if (!floor) {
        return {};
    }
    std::vector<Layer> layers;
    layers.reserve(floor->nestings.size());
    for (const FloorNestingEntry &entry : floor->nestings) {
        layers.push_back(buildLayer(entry, prisms, parts));
    }
    return layers;
}

Layer buildLayer(const FloorNestingEntry &entry, const std::vector<PrismPart> &prisms,
                 const std::vector<PackPart> &parts)
{
    auto layerAssembly = vngeo::d3::Assembly::create();
    Layer layer;
    layer.count = entry.count;
    for (const FloorItem &item : entry.items) {
        // A floor item's partIndex is a position in prisms, since buildLayers adds one floor part
        // per prism in the same order; the prism then leads to the caller's part.
        const PrismPart &prism = prisms[static_cast<std::size_t>(item.partIndex)];
        const PackPart &part = parts[static_cast<std::size_t>(prism.partIndex)];
        // The placement lifted into space; a mirroring placement reverses the height too,
        // so that the lift stays a rotation.
        const auto &m = item.placement.unitaryMatrix;
        // The matrix columns become the x and y axes with no height. For mirroring columns (1, 0)
        // and (0, -1) the right-handed third axis is (0, 0, -1).
        const CS lift = vngeo::d3::coordinateSystemFromAxes<double>(
            {item.placement.origin.x(), item.placement.origin.y(), 0.0}, {m(0, 0), m(1, 0), 0.0},
            {m(0, 1), m(1, 1), 0.0});
        auto copy = vngeo::d3::Assembly::deepCopy(*part.assembly, nullptr);
        CS system = vngeo::d3::compose(lift, prism.coordinateSystem);
        copy->setCoordinateSystem(system);
        // The box has to be measured in the lifted position, which may lie at any height. A lowest
        // z of -12.5 raises the origin by 12.5, so the part rests on z = 0; the copy then needs
        // the changed system set again.
        system.origin.z() -= vngeo::d3::worldMeshBoundingBox(*copy).lower.z();
        copy->setCoordinateSystem(system);
        layerAssembly->addSubAssembly(std::move(copy));
        layer.items.push_back({prism.partIndex, system});
        layer.mass += prism.mass;
    }
    layer.assembly = std::move(layerAssembly);
    return layer;
}

std::vector<PackPart> layeredParts(const std::vector<PackPart> &parts, const std::vector<Layer> &layers)
{
    std::vector<PackPart> layered;
    for (const Layer &layer : layers) {
        layered.push_back({layer.assembly, layer.count, layer.mass, std::nullopt, std::nullopt, 1});
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::int64_t used = usedByLayers(layers, static_cast<std::int32_t>(i));
        // Parts used up exactly by the layers drop out. Of 10 copies with 6 in layers, 4 remain; a
        // negative rest is raised to 0. Leftovers follow the layers, so positions in this list do
        // not match those in parts.
        if (used != parts[i].multiplicity) {
            PackPart rest = parts[i];
            rest.multiplicity = static_cast<std::int32_t>(std::max<std::int64_t>(parts[i].multiplicity - used, 0));
            layered.push_back(std::move(rest));
        }
    }
    return layered;
}

std::vector<ResultBox> choosePacking(const PackOutcome &layered, const PackOutcome &plain)
{
    const bool layersOk = std::holds_alternative<std::vector<ResultBox>>(layered);
    const bool plainOk = std::holds_alternative<std::vector<ResultBox>>(plain);
    // If both succeeded, plain needs strictly fewer packages: 4 against 5 picks plain, 5 against 5
    // keeps the layers. packageCount throws on an error, so both flags are tested before it is
    // called. If both failed, the result is empty.
    if (plainOk && (!layersOk || packageCount(plain) < packageCount(layered))) {
        return toResultBoxes(plain);
    }
    return toResultBoxes(layered);
}

std::vector<ResultBox> nest(const std::vector<PackPart> &parts, const InputBin &bin, std::int32_t timeLimit)
{
    const std::vector<Layer> layers = buildLayers(parts, bin, timeLimit);
    if (layers.empty()) {
        return toResultBoxes(prepareParts(parts, bin));
    }
    // Both packings run: the layered one first, then the plain one.
    const PackOutcome withLayers = prepareParts(layeredParts(parts, layers), bin);
    // A layer counts as one item, so 600 copies in 50 layers are 50 items in the layered run but
    // 600 here; this run can exceed maxPackItems while the other stays within it.
    const PackOutcome plain = prepareParts(parts, bin);
    return choosePacking(withLayers, plain);
}

} // namespace zorv::cam::nest3
