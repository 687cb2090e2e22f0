/*
 * Turns parts and a bin with real dimensions into whole-number boxes for a box-packing engine, and
 * turns the engine's answer back into assemblies. packRecord and packingBinOf each choose a frame
 * with the longest side on x and the lower corner at the origin, and both keep the transform for
 * later. splitIntoChunks cuts the item list into runs, and packChunk packs one run and composes
 * the kept transforms so that the copies land in the bin's own coordinates. mergeBoxes compares
 * finished packages with the bin in those same coordinates, so it comes after packChunk. Unusable
 * input throws, while a failed packing comes back as a PackError value.
 */
#include "cam/nest3packing.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "nesting/packing/boxpacking.hpp"
#include "vngeo3d/d3/axesframe.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace zorv::cam::nest3 {

namespace {

using CS = vngeo::CoordinateSystem<double, 3>;
using Vector3 = vngeo::Vector<double, 3>;

template <typename T>
std::array<vngeo::Point<T, 3>, 8> corners(const vngeo::Box<T, 3> &box)
{
    std::array<vngeo::Point<T, 3>, 8> result;
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Bit number axis of i selects the upper or lower bound: i = 5 is binary 101, so it
            // gives upper x, lower y, upper z.
            result[i][axis] = (i >> axis) & 1u ? box.upper[axis] : box.lower[axis];
        }
    }
    return result;
}

// Maps all eight corners, because after a turn the images of lower and upper alone need not be the
// extremes. For a turn that is not a multiple of 90 degrees the result is larger than the turned
// box itself.
template <typename T>
vngeo::Box<T, 3> cornerBox(const vngeo::CoordinateSystem<T, 3> &system, const vngeo::Box<T, 3> &box)
{
    vngeo::Box<T, 3> result;
    for (const auto &corner : corners(box)) {
        result = vngeo::extended(result, vngeo::mapToParent(system, corner));
    }
    return result;
}

// Builds a pure rotation plus a move. The third axis is the cross product of the first two, not
// simply the shortest side's unit vector, so the system never mirrors a part. Sizes (5, 2, 3) give
// the axes x, z and -y; a box starting at 0 then spans -2 to 0 on the third axis, and the origin
// (0, 0, 2) lifts it back to 0.
template <typename T>
vngeo::CoordinateSystem<T, 3> normalising(const vngeo::Box<T, 3> &box)
{
    const vngeo::Vector<T, 3> size = box.upper - box.lower;
    std::array<std::size_t, 3> order{0, 1, 2};
    // The stable sort keeps equal sides in x, y, z order, so a cube is not turned at all.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return size[a] > size[b]; });
    const auto unit = [](std::size_t axis) {
        vngeo::Vector<T, 3> v;
        v[axis] = T(1);
        return v;
    };
    const vngeo::Vector<T, 3> a1 = unit(order[0]);
    const vngeo::Vector<T, 3> a2 = unit(order[1]);
    const vngeo::Vector<T, 3> a3 = vngeo::cross(a1, a2);
    vngeo::CoordinateSystem<T, 3> system;
    // Row r of the matrix is a(r + 1): p maps to (a1 . p, a2 . p, a3 . p).
    for (std::size_t c = 0; c < 3; ++c) {
        system.unitaryMatrix(0, c) = a1[c];
        system.unitaryMatrix(1, c) = a2[c];
        system.unitaryMatrix(2, c) = a3[c];
    }
    // The origin is still unset here, so this box shows where the turn alone puts the lower
    // corner.
    const vngeo::Box<T, 3> turned = cornerBox(system, box);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        system.origin[axis] = -turned.lower[axis];
    }
    return system;
}

// Empty boxes count as equal whatever bounds they store.
bool sameBox(const IntegerBox &a, const IntegerBox &b)
{
    return (a.isEmpty() && b.isEmpty()) || a == b;
}

// Items are compared in sequence, so the same items in another order, or a different number of
// them, do not match.
bool sameItems(const Chunk &a, const Chunk &b)
{
    const auto sameItem = [](const PackItem &x, const PackItem &y) {
        return x.weight == y.weight && sameBox(x.box, y.box);
    };
    return std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(), sameItem);
}

vnnest::packing::IntegerBox toEngine(const IntegerBox &box)
{
    return {box.lower.x(), box.lower.y(), box.lower.z(), box.upper.x(), box.upper.y(), box.upper.z()};
}

vnnest::packing::WeightedBox toEngine(const PackItem &item)
{
    const IntegerBox &b = item.box;
    return {{b.lower.x(), b.lower.y(), b.lower.z(), b.upper.x(), b.upper.y(), b.upper.z()}, item.weight};
}

// Where the engine put the item: the turn given by its axes, then the move that brings
// the turned box's lower corner to the engine's position.
CS placementOf(const vnnest::packing::PackedBox &placed, const PackItem &item, const IntegerBox &packingBin)
{
    const auto &r = placed.rotation;
    const Vector3 axisA(r[0], r[1], r[2]);
    const Vector3 axisB(r[3], r[4], r[5]);
    // Built with a zero origin first, so that turned.lower measures the effect of the rotation
    // alone. If the turned box starts at x = -3 and the wanted position is x = 10, the origin
    // becomes 13.
    CS placement = vngeo::d3::coordinateSystemFromAxes({}, axisA, axisB);
    vngeo::Box<double, 3> itemBox;
    itemBox.lower = vngeo::Point<double, 3>(item.box.lower.x(), item.box.lower.y(), item.box.lower.z());
    itemBox.upper = vngeo::Point<double, 3>(item.box.upper.x(), item.box.upper.y(), item.box.upper.z());
    const vngeo::Box<double, 3> turned = cornerBox(placement, itemBox);
    const Vector3 position(placed.x + packingBin.lower.x(), placed.y + packingBin.lower.y(),
                           placed.z + packingBin.lower.z());
    placement.origin = position - vngeo::asVector(turned.lower);
    return placement;
}

// A coordinate the engine can take: within int32 after rounding, never NaN.
std::int32_t engineCoordinate(double value)
{
    // The range test is written as a negation because every comparison with NaN is false: NaN then
    // ends up in the throw instead of in a cast with undefined behaviour.
    if (!(value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())) {
        throw VNexception("Coordinate " + std::to_string(value) + " is out of the packing's range.");
    }
    return static_cast<std::int32_t>(value);
}

// Takes two opposite corners in either order and sorts each axis separately, so lower never
// exceeds upper.
IntegerBox sortedBox(const std::array<std::int32_t, 3> &a, const std::array<std::int32_t, 3> &b)
{
    IntegerBox box;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        box.lower[axis] = std::min(a[axis], b[axis]);
        box.upper[axis] = std::max(a[axis], b[axis]);
    }
    return box;
}

} // namespace

vngeo::CoordinateSystem<double, 3> normalisingSystem(const vngeo::Box<double, 3> &box)
{
    return normalising(box);
}

// Subtracts and negates in int32, so the extents and negated bounds must fit that type.
// packingBinOf uses the double version for this reason.
vngeo::CoordinateSystem<std::int32_t, 3> normalisingSystem(const IntegerBox &box)
{
    return normalising(box);
}

vngeo::Box<double, 3> mappedBox(const vngeo::CoordinateSystem<double, 3> &system, const vngeo::Box<double, 3> &box)
{
    return cornerBox(system, box);
}

IntegerBox mappedBox(const vngeo::CoordinateSystem<std::int32_t, 3> &system, const IntegerBox &box)
{
    return cornerBox(system, box);
}

// Prepares one part for packing. The record keeps the normalisation together with the integer box,
// since packChunk needs the same transform again to place the real geometry. A part with no copies
// returns before its geometry is looked at, so it may be empty without causing an error.
PackRecord packRecord(const PackPart &part)
{
    if (!part.assembly) {
        throw VNexception("Assembly missing.");
    }
    PackRecord record;
    record.assembly = part.assembly;
    record.multiplicity = part.multiplicity;
    record.mass = part.mass;
    record.unpackDepth = part.unpackDepth;
    if (part.multiplicity <= 0) {
        return record; // no copy of it is packed
    }
    // The box is in world coordinates, so the normalisation applies on top of the assembly's own
    // coordinate system, which is the order packChunk composes them in.
    const vngeo::Box<double, 3> box = vngeo::d3::worldMeshBoundingBox(*part.assembly);
    if (box.isEmpty()) {
        throw VNexception("A part without geometry cannot be packed.");
    }
    record.normalisation = normalisingSystem(box);
    const vngeo::Box<double, 3> normalised = mappedBox(record.normalisation, box);
    std::array<std::int32_t, 3> lower{};
    std::array<std::int32_t, 3> upper{};
    // A bound within a millionth of a whole number is that number: the residue of placing
    // and turning would otherwise cost a whole unit, and a layer that fills its floor
    // exactly would no longer fit its bin.
    const auto snapped = [](double v) {
        const double whole = std::round(v);
        // The tolerance is relative above 1: 3000.002 snaps to 3000 because 0.002 is below 0.003,
        // while 10.001 stays and is later rounded up to 11.
        return std::abs(v - whole) <= 1e-6 * std::max(1.0, std::abs(v)) ? whole : v;
    };
    // Lower bounds go down and upper bounds go up, so the integer box encloses the part apart from
    // the snapped residue.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        lower[axis] = engineCoordinate(std::floor(snapped(normalised.lower[axis])));
        upper[axis] = engineCoordinate(std::ceil(snapped(normalised.upper[axis])));
    }
    record.box = sortedBox(lower, upper);
    return record;
}

// Returns the turned integer bin together with the inverse of its turn, which packChunk uses to
// bring placements back into the frame of the given bin.
PackingBin packingBinOf(const InputBin &bin)
{
    // Turned in double and only then made integers: the corners of a bin in range may lie
    // further apart than the engine's integers reach, and turning may negate -2^31.
    vngeo::Box<double, 3> truncated;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Bounds are cut toward zero: 99.9 becomes 99 and -0.9 becomes 0. Swapped bounds are put
        // in order just below.
        const std::int32_t lower = engineCoordinate(std::trunc(bin.box.lower[axis]));
        const std::int32_t upper = engineCoordinate(std::trunc(bin.box.upper[axis]));
        truncated.lower[axis] = std::min(lower, upper);
        truncated.upper[axis] = std::max(lower, upper);
    }
    const CS binSystem = normalisingSystem(truncated);
    const vngeo::Box<double, 3> turned = mappedBox(binSystem, truncated);
    std::array<std::int32_t, 3> lower{};
    std::array<std::int32_t, 3> upper{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Checked a second time because the move to the origin can enlarge a coordinate: bounds of
        // -2e9 and 2e9 each pass on their own, but the turned upper bound of 4e9 throws.
        lower[axis] = engineCoordinate(turned.lower[axis]);
        upper[axis] = engineCoordinate(turned.upper[axis]);
    }
    return {sortedBox(lower, upper), vngeo::d3::inverse(binSystem)};
}

// Puts a mass on the engine's scale, where maxWeight corresponds to engineCapacity, so half of
// maxWeight gives half the capacity. maxWeight is the divisor and must not be zero.
double engineWeight(double mass, double maxWeight)
{
    // Scaled after the multiplication, so that a mass equal to maxWeight gives exactly
    // the capacity.
    return engineCapacity * mass / maxWeight;
}

// The two lists run in parallel: owners[i] is the index of the record that items[i] came from, and
// each chunk takes the same range of both.
std::vector<Chunk> splitIntoChunks(const std::vector<PackItem> &items, const std::vector<std::int32_t> &owners)
{
    const auto n = static_cast<std::int64_t>(items.size());
    // Rounded up, the smallest number of chunks that respects chunkSize.
    const std::int64_t k = (n + chunkSize - 1) / chunkSize;
    // Must come before the next division, since k is 0 for an empty list. Too many items also give
    // an empty result, not an exception.
    if (n == 0 || n > maxPackItems) {
        return {};
    }
    // Spreads the items evenly instead of filling chunks to the limit. With a chunkSize of 100,
    // 250 items would give k = 3 and g = 84, hence runs of 84, 84 and 82. g never exceeds
    // chunkSize.
    const std::int64_t g = (n + k - 1) / k;
    std::vector<Chunk> chunks;
    for (std::int64_t begin = 0; begin < n; begin += g) {
        const std::int64_t end = std::min(begin + g, n);
        Chunk chunk;
        chunk.items.assign(items.begin() + begin, items.begin() + end);
        chunk.owners.assign(owners.begin() + begin, owners.begin() + end);
        const auto equal =
            std::find_if(chunks.begin(), chunks.end(), [&](const Chunk &c) { return sameItems(c, chunk); });
        if (equal != chunks.end()) {
            ++equal->count;
        } else {
            chunks.push_back(std::move(chunk));
        }
    }
    return chunks;
}

// Collects the nodes exactly depth levels down: 0 or less gives the assembly itself, 1 its
// children, 2 its grandchildren.
std::vector<std::shared_ptr<const vngeo::d3::Assembly>>
flattenAssembly(const std::shared_ptr<const vngeo::d3::Assembly> &assembly, std::int32_t depth)
{
    if (depth <= 0) {
        return {assembly};
    }
    std::vector<std::shared_ptr<const vngeo::d3::Assembly>> result;
    for (const auto &child : assembly->subAssemblies()) {
        const auto below = flattenAssembly(child, depth - 1);
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

// Packs one chunk and builds an assembly per bin the engine returns. The index of each placed box
// leads to the item, and through owners to the record with mass and geometry. Any error abandons
// the whole chunk, including packages already built.
PackOutcome packChunk(const IntegerBox &packingBin, const vngeo::CoordinateSystem<double, 3> &inverseBinSystem,
                      const Chunk &chunk, const std::vector<PackRecord> &records, double maxWeight)
{
    std::vector<vnnest::packing::WeightedBox> boxes;
    boxes.reserve(chunk.items.size());
    for (const PackItem &item : chunk.items) {
        boxes.push_back(toEngine(item));
    }
    const auto bins = vnnest::packing::packBoxes(toEngine(packingBin), boxes,
                                                 static_cast<std::int32_t>(engineCapacity), chunkTimeLimitMs);
    if (bins.empty()) {
        return PackError::noPacking;
    }
    std::vector<ResultBox> packages;
    packages.reserve(bins.size());
    for (const auto &bin : bins) {
        auto package = vngeo::d3::Assembly::create();
        double weight = 0;
        for (const auto &placed : bin) {
            const auto itemIndex = static_cast<std::size_t>(placed.index);
            const PackRecord &record = records[static_cast<std::size_t>(chunk.owners[itemIndex])];
            // The engine limits weight on its own scale; here the real masses are summed and held
            // against maxWeight again.
            weight += record.mass;
            if (weight > maxWeight) {
                return PackError::weightExceeded;
            }
            const CS placement = placementOf(placed, chunk.items[itemIndex], packingBin);
            auto copy = vngeo::d3::Assembly::deepCopy(*record.assembly, nullptr);
            // Applied from the inside out: the copy's own system, the normalisation, the engine's
            // placement, then the way back from the packing bin to the given bin. The steps do not
            // commute.
            copy->setCoordinateSystem(vngeo::d3::compose(
                inverseBinSystem,
                vngeo::d3::compose(placement, vngeo::d3::compose(record.normalisation, copy->coordinateSystem()))));
            for (const auto &unpacked : flattenAssembly(copy, record.unpackDepth)) {
                if (unpacked == copy) {
                    // Nobody else holds the copy: it goes into the package as it is.
                    package->addSubAssembly(std::move(copy));
                    // copy has been moved from and must not be used again; in this case the list
                    // held nothing else.
                    break;
                }
                auto loose = vngeo::d3::Assembly::deepCopy(*unpacked, nullptr);
                // Once detached, the piece no longer inherits from its parents, so it takes over
                // its full world system. That already contains the placement, because copy was
                // positioned before being flattened.
                loose->setCoordinateSystem(unpacked->worldCoordinateSystem());
                package->addSubAssembly(std::move(loose));
            }
        }
        packages.push_back({std::move(package), weight});
    }
    return packages;
}

// Greedy first fit: each package joins the first earlier one that has weight and room left along
// some axis, otherwise it opens a new entry. The outcome therefore depends on the order of the
// packages.
std::vector<ResultBox> mergeBoxes(const InputBin &bin, std::vector<ResultBox> packages)
{
    const Vector3 binSize = bin.box.upper - bin.box.lower;
    std::vector<ResultBox> out;
    std::vector<vngeo::Box<double, 3>> outBoxes; // the content box of each package of out
    for (ResultBox &b : packages) {
        const vngeo::Box<double, 3> boxB = vngeo::d3::boundingBox3d(*b.assembly);
        const Vector3 sizeB = boxB.upper - boxB.lower;
        std::array<std::size_t, 3> order{0, 1, 2};
        // Axes are tried from B's longest side to its shortest, and the first that fits is taken.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return sizeB[i] > sizeB[j]; });
        bool merged = false;
        for (std::size_t p = 0; p < out.size() && !merged; ++p) {
            ResultBox &target = out[p];
            if (b.weight + target.weight > bin.maxWeight) {
                continue;
            }
            const vngeo::Box<double, 3> &boxP = outBoxes[p];
            const Vector3 sizeP = boxP.upper - boxP.lower;
            // Beside P along t: both sizes fit into the bin's, and B placed at P's upper
            // side stays inside the bin also where P's content does not start at the
            // bin's lower side.
            const auto axis = std::find_if(order.begin(), order.end(), [&](std::size_t t) {
                return sizeB[t] + sizeP[t] <= binSize[t] && boxP.upper[t] + sizeB[t] <= bin.box.upper[t];
            });
            if (axis == order.end()) {
                continue;
            }
            // B's content starts where P's ends.
            Vector3 offset;
            // Only the chosen axis moves. With P at 0 to 40, B at 5 to 30 and a bin from 0 to 100,
            // the offset is 35, B lands at 40 to 65 and the united box spans 0 to 65.
            offset[*axis] = boxP.upper[*axis] - boxB.lower[*axis];
            // A new tree replaces the target's assembly, so anyone still holding the former one
            // sees no change.
            auto combined = vngeo::d3::Assembly::deepCopy(*target.assembly, nullptr);
            for (const auto &child : b.assembly->subAssemblies()) {
                auto moved = vngeo::d3::Assembly::deepCopy(*child, nullptr);
                CS system = moved->coordinateSystem();
                system.origin = system.origin + offset;
                moved->setCoordinateSystem(system);
                combined->addSubAssembly(std::move(moved));
            }
            target.assembly = std::move(combined);
            target.weight += b.weight;
            vngeo::Box<double, 3> shifted = boxB;
            shifted.lower = shifted.lower + offset;
            shifted.upper = shifted.upper + offset;
            outBoxes[p] = vngeo::united(boxP, shifted);
            merged = true;
        }
        if (!merged) {
            // out and outBoxes grow together, so the same index always refers to the same package.
            outBoxes.push_back(boxB);
            out.push_back(std::move(b));
        }
    }
    return out;
}

} // namespace zorv::cam::nest3
