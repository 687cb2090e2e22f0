#pragma once

// The steps of the box packing of parts: integer boxes in one canonical orientation,
// integer weights scaled to the bin's maximum weight, chunks small enough for the box
// packing engine, one package assembly per packed bin and the merge of packages whose
// contents fit side by side.

#include "zorvbase/cam/nest3.hpp"

#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace zorv::cam::nest3 {

using IntegerBox = vngeo::Box<std::int32_t, 3>;

// The engine weight that one bin holds; maxWeight maps to it.
inline constexpr double engineCapacity = 1073741823.0;
// Items per engine call and the search time of one call.
inline constexpr std::int64_t chunkSize = 1024;
inline constexpr std::int64_t chunkTimeLimitMs = 100;

struct PackRecord
{
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    std::int32_t multiplicity = 0;
    IntegerBox box; // the normalised box rounded outwards
    std::int32_t weight = 0;
    vngeo::CoordinateSystem<double, 3> normalisation;
    double mass = 0;
    std::int32_t unpackDepth = 0;
};

// One copy of one part for the engine.
struct PackItem
{
    IntegerBox box;
    std::int32_t weight = 0;
};

struct Chunk
{
    std::vector<PackItem> items;
    std::vector<std::int32_t> owners; // per item the position of its record
    std::int32_t count = 1;           // identical chunks this one stands for
};

// The rotation that turns the box's longest side to x and its shortest to z (equal sizes
// keep the order x, y, z; never a mirror), moved so that the turned box starts at the
// origin.
[[nodiscard]] vngeo::CoordinateSystem<double, 3> normalisingSystem(const vngeo::Box<double, 3> &box);
[[nodiscard]] vngeo::CoordinateSystem<std::int32_t, 3> normalisingSystem(const IntegerBox &box);


// The box of the eight corners of `box` mapped by the system.
[[nodiscard]] vngeo::Box<double, 3> mappedBox(const vngeo::CoordinateSystem<double, 3> &system,
                                              const vngeo::Box<double, 3> &box);
[[nodiscard]] IntegerBox mappedBox(const vngeo::CoordinateSystem<std::int32_t, 3> &system, const IntegerBox &box);

// The record of one part: its normalised box and system. A part without copies gets no
// box. Throws VNexception for a part without assembly or geometry, or beyond the
// engine's range.
[[nodiscard]] PackRecord packRecord(const PackPart &part);

// The bin as the engine sees it (turned like the parts, at the origin, its corners
// truncated to integers) and the system that turns packages back into the bin's frame.
struct PackingBin
{
    IntegerBox box;
    vngeo::CoordinateSystem<double, 3> inverseBinSystem;
};
[[nodiscard]] PackingBin packingBinOf(const InputBin &bin);

// The engine weight of one copy, in double so that no mass overflows it.
[[nodiscard]] double engineWeight(double mass, double maxWeight);

// At most 16 chunks of nearly equal size, none above chunkSize items; equal chunks are
// listed once with their count. Nothing for no items or more than maxPackItems.
[[nodiscard]] std::vector<Chunk> splitIntoChunks(const std::vector<PackItem> &items,
                                                 const std::vector<std::int32_t> &owners);

// Packs one chunk into copies of the packing bin (the bin turned like the parts, at the
// origin); inverseBinSystem turns the packages back into the bin's frame.
[[nodiscard]] PackOutcome packChunk(const IntegerBox &packingBin,
                                    const vngeo::CoordinateSystem<double, 3> &inverseBinSystem, const Chunk &chunk,
                                    const std::vector<PackRecord> &records, double maxWeight);

// The assembly itself for depth 0, else the flattened sub-assemblies one level down.
[[nodiscard]] std::vector<std::shared_ptr<const vngeo::d3::Assembly>>
flattenAssembly(const std::shared_ptr<const vngeo::d3::Assembly> &assembly, std::int32_t depth);

// Moves the content of later packages into earlier ones where it fits beside it within
// the bin and the weight allows. Works on copies: packages may share their assemblies.
[[nodiscard]] std::vector<ResultBox> mergeBoxes(const InputBin &bin, std::vector<ResultBox> packages);

} // namespace zorv::cam::nest3
