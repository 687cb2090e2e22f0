/*
 * Packs boxes into as few equal bins as it can find, keeping each box's orientation in the bin.
 * packBoxes checks the input, obtains a quick corner packing and hands it to BinPacking::solve,
 * which computes a lower bound, stacks layers along each axis and then searches over the
 * assignment of boxes to bins. These stages share z, the best bin count so far, and `best`, its
 * packing; a branch that cannot get below z is cut. For every bin tried, the search asks whether
 * its boxes fit together, by direct tests for up to three boxes and by a search over pairwise
 * relations for more. Once the time limit sets `stop`, the searches unwind and the best packing
 * stands.
 */
#include "packing/binpacking.hpp"
#include "packing/cornerpacking.hpp"
#include "nesting/packing/boxpacking.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <ranges>
#include <string>
#include <tuple>
#include <utility>

namespace vnnest::packing {
namespace internal {

namespace {

// Thrown for boxes that do not fit the bin as well as for failed internal checks, so the type
// alone does not tell the two apart.
class BinPackingErrorException : public VNexception
{
public:
    using VNexception::VNexception;
};

[[noreturn]] void fail(std::string message)
{
    throw BinPackingErrorException(std::move(message));
}

// Box extents and positions by axis number (0 x, 1 y, 2 z).
std::int32_t extent(const PackBox &box, int axis)
{
    return axis == 0 ? box.dx : axis == 1 ? box.dy : box.dz;
}

// Returns a reference, through which placeThree and propagatePositions write coordinates by axis
// number.
std::int32_t &position(PackBox &box, int axis)
{
    return axis == 0 ? box.x : axis == 1 ? box.y : box.z;
}

// The bin and the boxes seen in one of the three axis rotations: rotation r reads the
// extents along axes r, r + 1, r + 2 (mod 3) as its x, y, z.
struct Frame
{
    // Kept in 64 bits because the bounds multiply extents with each other and with bin counts.
    std::int64_t W = 0;
    std::int64_t H = 0;
    std::int64_t D = 0;
    int ax = 0;
    int ay = 1;
    int az = 2;
};

// For a bin of 10 × 20 × 30, rotation 1 reads the axes 1, 2, 0 and gives W = 20, H = 30, D = 10.
Frame rotated(std::int32_t W, std::int32_t H, std::int32_t D, int rotation)
{
    const std::array<std::int64_t, 3> e{W, H, D};
    Frame f;
    f.ax = rotation % 3;
    f.ay = (rotation + 1) % 3;
    f.az = (rotation + 2) % 3;
    f.W = e[f.ax];
    f.H = e[f.ay];
    f.D = e[f.az];
    return f;
}

// The sorted distinct extents along `axis` that do not exceed `limit`.
std::vector<std::int64_t> distinctSizes(const std::vector<PackBox> &list, int axis, std::int64_t limit)
{
    std::vector<std::int64_t> sizes;
    for (const PackBox &b : list) {
        if (extent(b, axis) <= limit) {
            sizes.push_back(extent(b, axis));
        }
    }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// The boxes wider than half the bin in x and deeper than half in z cannot stand beside
// each other in the x-z plane: a one-dimensional bound along y.
std::int32_t columnBoundIn(const std::vector<PackBox> &list, const Frame &f)
{
    if (list.empty()) {
        return 0;
    }
    std::vector<PackBox> column;
    for (const PackBox &b : list) {
        if (extent(b, f.ax) > f.W / 2 && extent(b, f.az) > f.D / 2) {
            column.push_back(b);
        }
    }
    if (column.empty()) {
        // Without such a box the bound says no more than that a list with boxes needs a bin.
        return 1;
    }
    const std::int64_t H = f.H;
    const std::int64_t halfH = H / 2;
    std::int64_t result = 1;
    // Each threshold p gives a valid bound, and the largest counts. Example with H = 10, p = 3 and
    // heights 8, 6, 4, 4, 3: 8 is big, as nothing of height 3 fits with it, 6 is medium with room
    // for one piece of height 3, and the other three are small. By count u = ceil((3 - 1) / 3) =
    // 1, by height v = ceil((11 + 6 - 10) / 10) = 1, so the bound is 1 + 1 + 1 = 3 bins.
    for (const std::int64_t p : distinctSizes(column, f.ay, halfH)) {
        std::int64_t big = 0, medium = 0, small = 0;
        std::int64_t mediumSum = 0, beside = 0, smallSum = 0;
        for (const PackBox &b : column) {
            const std::int64_t dy = extent(b, f.ay);
            if (dy > H - p) {
                ++big;
            } else if (dy > halfH) {
                ++medium;
                mediumSum += dy;
                beside += (H - dy) / p;
            } else if (dy >= p) {
                ++small;
                smallSum += dy;
            }
        }
        const auto u = static_cast<std::int64_t>(std::ceil(double(small - beside) / double(H / p)));
        auto v = static_cast<std::int64_t>(std::ceil((1.0 / double(H)) * double(smallSum + mediumSum - H * medium)));
        v = std::max<std::int64_t>(v, 0);
        const std::int64_t candidate = u < 0 ? big + medium + v : big + medium + std::max(u, v);
        result = std::max(result, candidate);
    }
    return static_cast<std::int32_t>(result);
}

bool byVolume(const PackBox &a, const PackBox &b)
{
    // Larger volumes come first, and equal ones by falling number. With distinct numbers the order
    // is total, so std::sort gives the same order on every run.
    return a.volume != b.volume ? a.volume > b.volume : a.number > b.number;
}

std::size_t checkedCount(std::size_t count)
{
    // The extra entry that the constructor adds is counted: 9999 boxes pass, 10000 are refused.
    if (count + 1 > 10000) {
        fail("too big instance");
    }
    return count;
}

} // namespace

// Bins count from 1 and there are at most as many as boxes, so the per-bin vectors have one entry
// more than there are boxes. The clock starts here, so the corner packings that packBoxes runs
// before solve use up the same time limit.
BinPacking::BinPacking(std::size_t count, std::int32_t maxWeight, std::int64_t timeLimitMs)
    : closedBins(checkedCount(count) + 1, false)
    , weightLeft(count + 1, maxWeight)
    , start(std::chrono::steady_clock::now())
    , maxWeight(maxWeight)
    , timeLimit(timeLimitMs)
{
    closedBoxes.reserve(count);
}

// Expects boxes that each fit the bin and, if `start` is not empty, a packing of the same boxes in
// startBins bins. Afterwards z and `best` hold the result in the input frame. The order matters:
// the bound and the given packing must be in place before the layers, and the layers before the
// search, since each stage is cut off by what the earlier ones found.
void BinPacking::solve(std::int32_t width, std::int32_t height, std::int32_t depth, std::vector<PackBox> working,
                       const std::vector<PackBox> &start, std::int32_t startBins)
{
    boxes = std::move(working);
    sortByVolume();
    W = width;
    H = height;
    D = depth;
    binVolume = std::int64_t(W) * H * D;
    n = static_cast<std::int64_t>(boxes.size());
    // One more than a bin for every box, so that the first packing found counts as an improvement.
    z = static_cast<std::int32_t>(n + 1);
    closedCount = 0;
    heuristicCount = static_cast<std::int32_t>(n);
    // With a given packing at hand, the layers end once the time is up, and the call then
    // ends with that packing. It is stored before the layers so that they store (and
    // verify) a packing of theirs only when it has as few bins or fewer: it stands as one
    // bin more, which the layers replace on a tie.
    givenPacking = !start.empty();
    if (givenPacking) {
        best = start;
        for (PackBox &b : best) {
            b.packed = 1;
        }
        z = std::min(z, startBins + 1);
    }
    bound = lowerBound(boxes);
    // Layers stacked along z, then x, then y of the input; after the third rotation the
    // boxes, the stored solution and the bin are back in the input frame.
    for (int run = 0; run < 3; ++run) {
        layerHeuristic();
        rotateAxes();
    }
    // The given packing where it beats the layers.
    if (givenPacking && z > startBins) {
        z = startBins;
        heuristicCount = startBins;
    }
    // The layers leave bins, positions and their own order in the boxes. The search needs
    // unassigned boxes with the largest volume first, and this call restores both.
    sortByVolume();
    oneBinHeuristic(0, 0, bound, 1);
}

// The old y becomes x, z becomes y and x becomes z: a box of 1 × 2 × 3 turns into 2 × 3 × 1, then
// 3 × 1 × 2, and is back after three calls. `best` turns along with the boxes, so a packing stored
// in any of the three runs ends in the input frame.
void BinPacking::rotateAxes()
{
    for (std::vector<PackBox> *list : {&boxes, &best}) {
        for (PackBox &b : *list) {
            b = PackBox{b.number, b.dy, b.dz, b.dx, b.weight, b.y, b.z, b.x, b.bin, b.packed, b.volume, b.source};
        }
    }
    std::tie(W, H, D) = std::make_tuple(H, D, W);
}

bool BinPacking::timeIsUp() const
{
    // The comparison may convert milliseconds to nanoseconds, a factor of a million. A limit too
    // large for that counts as no limit, as do zero and negative ones.
    constexpr std::int64_t maxMs = std::numeric_limits<std::int64_t>::max() / 1000000;
    if (timeLimit <= 0 || timeLimit > maxMs) {
        return false;
    }
    return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeLimit);
}

void BinPacking::checkTime()
{
    // The flag is only ever set here and not cleared, so every loop that tests it ends soon after.
    if (timeIsUp()) {
        stop = true;
    }
}

void BinPacking::tickWork()
{
    // Reads the clock on every thousandth call, since the placements of up to three boxes that it
    // counts are cheap compared with a clock reading.
    if (workCounter == 999) {
        workCounter = 0;
        checkTime();
    } else {
        ++workCounter;
    }
}

// Besides sorting, this wipes the positions, bins and packed marks and computes the volumes that
// lowerBound and closeBins read. It must therefore not run while an assignment is still needed.
void BinPacking::sortByVolume()
{
    for (PackBox &b : boxes) {
        b.x = b.y = b.z = b.bin = b.packed = 0;
        b.volume = std::int64_t(b.dx) * b.dy * b.dz;
    }
    std::sort(boxes.begin(), boxes.end(), byVolume);
}

// Takes the current assignment over as the new best packing. The open boxes and the boxes of
// closed bins together must make up all n boxes, and the bin count must be strictly below z; a
// caller that has not tested this gets an exception.
void BinPacking::recordSolution(std::int32_t binCount)
{
    if (binCount >= z) {
        fail("not improved");
    }
    z = binCount;
    best.clear();
    for (const PackBox &b : boxes) {
        if (b.bin <= 0 || b.bin > binCount) {
            fail("illegal bin " + std::to_string(b.bin) + ", Box " + std::to_string(b.number));
        }
        best.push_back(b);
        best.back().packed = 1;
    }
    for (const PackBox &b : closedBoxes) {
        best.push_back(b);
        best.back().packed = 1;
    }
    if (static_cast<std::int64_t>(best.size()) != n) {
        fail("not correct amount of Boxes");
    }
    verifyPacking(best);
}

void BinPacking::verifyPacking(const std::vector<PackBox> &list) const
{
    const auto apart = [](std::int64_t s1, std::int64_t e1, std::int64_t s2, std::int64_t e2) {
        // Touching faces do not overlap: the stretch from 0 to 4 and the one from 4 to 7 are
        // apart.
        return !(s2 < s1 + e1 && s1 < s2 + e2);
    };
    // Only boxes of one bin can overlap, and only equal numbers are duplicates: the list
    // positions sorted by bin and by number, so that a box is compared with the boxes of
    // its bin only. The first fault in list order is reported, as a comparison of every
    // pair would find it.
    using Keyed = std::vector<std::pair<std::int32_t, std::size_t>>;
    const auto keyedBy = [&](std::int32_t PackBox::*field) {
        Keyed keyed;
        keyed.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            keyed.emplace_back(list[i].*field, i);
        }
        // Pairs sort by key and then by list position. Within one key the positions thus rise,
        // which lets the loops below stop at the first hit and still report the earliest fault.
        std::sort(keyed.begin(), keyed.end());
        return keyed;
    };
    const Keyed byBin = keyedBy(&PackBox::bin);
    const Keyed byNumber = keyedBy(&PackBox::number);
    // The entries of one key, as a range of the sorted list (no std::ranges view: clang 14,
    // the compiler of the fuzzing build, cannot instantiate one over libstdc++ 12).
    struct KeyRange
    {
        Keyed::const_iterator first;
        Keyed::const_iterator last;
        [[nodiscard]] Keyed::const_iterator begin() const { return first; }
        [[nodiscard]] Keyed::const_iterator end() const { return last; }
    };
    const auto withKey = [](const Keyed &keyed, std::int32_t value) {
        const auto first = std::lower_bound(keyed.begin(), keyed.end(), value,
                                            [](const Keyed::value_type &e, std::int32_t v) { return e.first < v; });
        const auto last = std::upper_bound(first, keyed.end(), value,
                                           [](std::int32_t v, const Keyed::value_type &e) { return v < e.first; });
        return KeyRange{first, last};
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PackBox &p = list[i];
        if (p.packed == 0) {
            continue;
        }
        std::size_t duplicate = list.size();
        for (const auto &[number, j] : withKey(byNumber, p.number)) {
            if (j != i) {
                duplicate = j;
                break;
            }
        }
        std::size_t overlap = list.size();
        for (const auto &[bin, j] : withKey(byBin, p.bin)) {
            // A duplicate at this position or before it would be reported first, so overlaps from
            // here on no longer matter. Without a duplicate the value is list.size() and the whole
            // bin is searched.
            if (j >= duplicate) {
                break;
            }
            const PackBox &q = list[j];
            if (j != i && q.packed != 0 && !apart(p.x, p.dx, q.x, q.dx) && !apart(p.y, p.dy, q.y, q.dy)
                && !apart(p.z, p.dz, q.z, q.dz)) {
                overlap = j;
                break;
            }
        }
        if (duplicate < overlap) {
            fail("duplicated Box " + std::to_string(p.number));
        }
        if (overlap < list.size()) {
            const PackBox &q = list[overlap];
            std::string message = "overlap Box ";
            message.append(std::to_string(p.number)).append(",").append(std::to_string(q.number)).append(": ");
            for (const PackBox *b : {&p, &q}) {
                message.append(b == &q ? " [" : "[").append(std::to_string(b->dx)).append(",");
                message.append(std::to_string(b->dy)).append(",").append(std::to_string(b->dz)).append("]");
            }
            fail(std::move(message));
        }
    }
}

// ---- lower bounds ----

std::int32_t BinPacking::columnBound(const std::vector<PackBox> &list) const
{
    return columnBoundIn(list, rotated(W, H, D, 0));
}

// Reads the stored volumes, so these must be computed before. For sizes p and q, a box wider than
// W - p and deeper than D - q leaves no place beside it for a box of at least p × q, so the volume
// of those has to go into the height left over. With a bin of 10 × 10 × 10, one column bin, 8 of
// its height taken and a volume of 700, 200 fit on top and 500 need ceil(0.5) = 1 more bin: 2 in
// all. The largest value over the three rotations counts, and an empty list gives 0.
std::int32_t BinPacking::lowerBound(const std::vector<PackBox> &list) const
{
    std::int64_t result = 0;
    const double perBin = 1.0 / double(binVolume);
    for (int rotation = 0; rotation < 3; ++rotation) {
        const Frame f = rotated(W, H, D, rotation);
        const std::int64_t columns = columnBoundIn(list, f);
        std::int64_t value = columns;
        const double footprint = double(f.W * f.D);
        const std::vector<std::int64_t> widths = distinctSizes(list, f.ax, f.W / 2);
        const std::vector<std::int64_t> depths = distinctSizes(list, f.az, f.D / 2);
        for (const std::int64_t p : widths) {
            // Every pair gives a bound, so those computed when the time is up give one too.
            if (timeIsUp()) {
                break;
            }
            for (const std::int64_t q : depths) {
                std::int64_t height = 0; // of the boxes that no box of at least p × q can stand beside
                std::int64_t volume = 0;
                for (const PackBox &b : list) {
                    const std::int64_t bx = extent(b, f.ax);
                    const std::int64_t bz = extent(b, f.az);
                    if (bx > f.W - p && bz > f.D - q) {
                        height += extent(b, f.ay);
                    } else if (bx >= p && bz >= q) {
                        volume += b.volume;
                    }
                }
                auto k = static_cast<std::int64_t>(
                    std::ceil(perBin * (double(volume) - double(f.H * columns - height) * footprint)));
                // The room left over may exceed the volume, which makes k negative; the column
                // bound still holds then.
                value = std::max(value, columns + std::max<std::int64_t>(k, 0));
            }
        }
        result = std::max(result, value);
    }
    return static_cast<std::int32_t>(result);
}

// ---- layer heuristic ----

void BinPacking::layerHeuristic()
{
    for (PackBox &b : boxes) {
        b.x = b.y = b.z = b.bin = b.packed = 0;
    }
    std::vector<Layer> layers;
    // The boxes that fillLayer sorts by height are the deepest ones whose faces add up to at most
    // twice the layer's area. For a layer of 10 × 10 they are collected until the sum would pass
    // 200.
    const std::int64_t layerArea = 2 * std::int64_t(W) * H;
    std::size_t first = 0;
    for (std::int32_t a = 1; first < boxes.size(); ++a) {
        // With a packing at hand, the layers end with the time (the boxes are sorted
        // again before the search).
        if (hasPacking() && timeIsUp()) {
            return;
        }
        std::sort(boxes.begin() + first, boxes.end(), [](const PackBox &p, const PackBox &q) {
            return p.dz != q.dz ? p.dz > q.dz : p.number > q.number;
        });
        std::size_t sortedEnd = first;
        std::int64_t area = 0;
        for (std::size_t k = first; k < boxes.size(); ++k) {
            area += std::int64_t(boxes[k].dx) * boxes[k].dy;
            if (area > layerArea) {
                break;
            }
            sortedEnd = k;
        }
        // Each round places at least one box: the first one opens a strip of its own width in an
        // empty layer, and packBoxes has checked that it fits the bin and the weight. The loop
        // therefore ends.
        fillLayer(first, sortedEnd, boxes.size() - 1, a);

        std::int64_t weight = 0;
        for (std::size_t k = first; k < boxes.size(); ++k) {
            if (boxes[k].packed == a) {
                weight += boxes[k].weight;
            }
        }
        // The boxes of the new layer to the front, unplaced ones to the back.
        std::size_t lo = first;
        std::size_t hi = boxes.size();
        while (true) {
            while (lo < hi && boxes[lo].packed != 0) {
                ++lo;
            }
            while (hi > lo && boxes[hi - 1].packed == 0) {
                --hi;
            }
            if (hi - lo < 2) {
                break;
            }
            std::swap(boxes[lo], boxes[hi - 1]);
        }
        // The placed boxes now stand from first up to lo, and the deepest of them sets the depth
        // of the layer.
        std::int32_t depth = 0;
        for (std::size_t k = first; k < lo; ++k) {
            depth = std::max(depth, boxes[k].dz);
        }
        layers.push_back(Layer{a, depth, a, 0, 0, weight});
        first = lo;
    }

    std::int32_t bins = 0;
    if (!layers.empty()) {
        std::vector<std::int64_t> depthLeft(layers.size(), D);
        std::vector<std::int64_t> weightLeftOfBin(layers.size(), maxWeight);
        // What remains is a one-dimensional problem: layers with a depth and a weight go into bins
        // of depth D. Taking the deepest first makes the first-fit search find good assignments
        // early.
        std::sort(layers.begin(), layers.end(), [](const Layer &p, const Layer &q) {
            return p.depth != q.depth ? p.depth > q.depth : p.number > q.number;
        });
        layerSearchCounter = 1;
        // One more than a bin for each layer, so that the first complete assignment is accepted.
        bins = static_cast<std::int32_t>(layers.size()) + 1;
        // The deepest layer is fixed in bin 1. Empty bins are alike, so no assignment is lost by
        // this.
        depthLeft[0] -= layers[0].depth;
        weightLeftOfBin[0] -= layers[0].weight;
        layers[0].currentBin = 1;
        packLayers(layers, depthLeft, weightLeftOfBin, bins);
        // Back in the order of their numbers, so that the layer numbered b.packed is found at
        // index b.packed - 1 below.
        std::sort(layers.begin(), layers.end(), [](const Layer &p, const Layer &q) { return p.number < q.number; });
        std::vector<std::int64_t> height(layers.size() + 2, 0);
        for (Layer &l : layers) {
            // Layers of one bin are stacked in the order of their numbers: depths 5 and 3 in the
            // same bin get z = 0 and z = 5.
            l.z = static_cast<std::int32_t>(height[l.bestBin]);
            height[l.bestBin] += l.depth;
        }
    }
    for (PackBox &b : boxes) {
        const Layer &l = layers[b.packed - 1];
        b.z = l.z;
        b.bin = l.bestBin;
    }
    // Keeps the smallest count of the runs so far. Without boxes there are no layers and `bins` is
    // 0, which records an empty packing.
    heuristicCount = std::min(heuristicCount, bins);
    if (heuristicCount < z) {
        recordSolution(heuristicCount);
    }
}

// Fills one layer with strips that stand side by side along x, each stacked with boxes along y.
// The sorted candidates come first, tallest in front, and the rest up to `last` follow in falling
// depth to fill gaps. Boxes that find no place keep packed = 0 and wait for the next layer.
void BinPacking::fillLayer(std::size_t first, std::size_t sortedEnd, std::size_t last, std::int32_t layer)
{
    std::sort(boxes.begin() + first, boxes.begin() + sortedEnd + 1, [](const PackBox &p, const PackBox &q) {
        return p.dy != q.dy ? p.dy > q.dy : p.number > q.number;
    });
    std::int64_t widthLeft = W;
    std::int64_t weightBudget = maxWeight;
    // Strips count from 1; entry 0 only precedes the first strip.
    std::vector<std::int64_t> stripWidth{0};
    std::vector<std::int64_t> stripFill{0};
    std::vector<std::int64_t> stripX{0};
    const auto openStrip = [&](const PackBox &opener) {
        stripX.push_back(stripX.back() + stripWidth.back());
        stripFill.push_back(0);
        // An opener wider than what is left does not fit its own strip, but the strip takes the
        // remaining width and narrower boxes after it can still use it.
        if (opener.dx > widthLeft) {
            stripWidth.push_back(widthLeft);
            widthLeft = 0;
        } else {
            stripWidth.push_back(opener.dx);
            widthLeft -= opener.dx;
        }
    };
    openStrip(boxes[first]);
    for (std::size_t j = first; j <= last;) {
        PackBox &b = boxes[j];
        bool placed = false;
        // Tries the newest strip first and goes back to strip 1. The height limits each strip,
        // whereas the weight budget is shared by the whole layer.
        for (std::size_t s = stripWidth.size() - 1; s >= 1 && !placed; --s) {
            if ((maxWeight <= 0 || weightBudget >= b.weight) && stripWidth[s] >= b.dx && stripFill[s] + b.dy <= H) {
                b.x = static_cast<std::int32_t>(stripX[s]);
                b.y = static_cast<std::int32_t>(stripFill[s]);
                b.packed = layer;
                stripFill[s] += b.dy;
                weightBudget -= b.weight;
                placed = true;
            }
        }
        // Each strip opened uses up width, until none is left and the box is passed over, so
        // trying the same box again comes to an end.
        if (!placed && widthLeft > 0) {
            openStrip(b); // and try the box again in the new strip
            continue;
        }
        ++j;
    }
}

// Expects layer 0 to be in bin 1 already, with its depth and weight deducted. Better assignments
// go to bestBin and bestCount as they are found; if the step limit or the time ends the search,
// the last one stored stands.
void BinPacking::packLayers(std::vector<Layer> &layers, std::vector<std::int64_t> &depthLeft,
                            std::vector<std::int64_t> &weightLeftOfBin, std::int32_t &bestCount)
{
    // Depth-first, first fit in bin order; `placed` is the bin that holds the frame's layer
    // while its child runs.
    struct Node
    {
        std::size_t next;
        std::int32_t bins;
        std::int32_t k;
        std::int32_t placed;
    };
    // Once one assignment is found, the search also ends with the time limit. The clock is
    // read every 1024 steps whatever the step would do: most steps are cut off by the bound,
    // and a test behind that cut would seldom run.
    bool found = false;
    bool over = false;
    const auto enter = [&](std::size_t next, std::int32_t bins) {
        over = over || ++layerSearchCounter > layerSearchLimit ||
               (found && layerSearchCounter % 1024 == 0 && timeIsUp());
        // An equal count is cut off too, so each assignment stored after the first uses fewer bins
        // than the one before.
        if (over || bestCount <= bins) {
            return false;
        }
        if (next == layers.size()) {
            found = true;
            bestCount = bins;
            for (Layer &l : layers) {
                l.bestBin = l.currentBin;
            }
            return false;
        }
        return true;
    };
    std::vector<Node> stack;
    // With a single layer the assignment is already complete: this call stores it with one bin and
    // nothing goes on the stack.
    if (enter(1, 1)) {
        stack.push_back(Node{1, 1, 1, 0});
    }
    while (!stack.empty() && !over) {
        Node &node = stack.back();
        Layer &l = layers[node.next];
        // The child has finished, so the layer leaves its bin before the next one is tried.
        if (node.placed != 0) {
            depthLeft[node.placed - 1] += l.depth;
            weightLeftOfBin[node.placed - 1] += l.weight;
            node.placed = 0;
        }
        std::int32_t bin = 0;
        while (bin == 0 && node.k <= node.bins) {
            const std::int32_t k = node.k++;
            if (depthLeft[k - 1] >= l.depth && (maxWeight <= 0 || weightLeftOfBin[k - 1] >= l.weight)) {
                bin = k;
            }
        }
        // When the bins in use have been tried, a single new one follows, since further empty bins
        // would only repeat it. The counter then stands at bins + 2 and the next visit pops the
        // node.
        if (bin == 0 && node.k == node.bins + 1) {
            bin = node.k++;
        }
        if (bin == 0) {
            stack.pop_back();
            continue;
        }
        depthLeft[bin - 1] -= l.depth;
        weightLeftOfBin[bin - 1] -= l.weight;
        l.currentBin = bin;
        node.placed = bin;
        const std::size_t next = node.next + 1;
        const std::int32_t bins = std::max(node.bins, bin);
        if (enter(next, bins)) {
            // The push may move the stack's storage, so `node` must not be used after it.
            stack.push_back(Node{next, bins, 1, 0});
        }
    }
}

// ---- bin assignment search ----

struct BinPacking::Saved
{
    // The state from before a node closed bins. Closing removes boxes from `boxes`, so the indices
    // that outer nodes hold into it are right again only once this is moved back.
    std::vector<PackBox> boxes;
    std::vector<PackBox> closedBoxes;
    std::vector<bool> closedBins;
    std::vector<std::int64_t> weightLeft;
    std::int32_t closedCount;
};

struct BinPacking::AssignmentFrame
{
    std::int64_t next = 0;     // the box this node branches on
    std::int32_t bins = 0;     // bins in use
    std::int32_t bound = 0;    // lower bound on this path
    std::int32_t depth = 0;
    bool closed = false;       // the node closed bins and holds a saved state
    std::int32_t k = 1;        // the next bin to try; bins + 1 is a new bin
    std::int32_t assigned = 0; // the bin that holds the box while the child runs
};

// Depth-first search that gives box `next` each open bin that can hold it and then one new bin,
// before it goes on to the following box. The boxes before `next` are the assigned ones. The nodes
// lie on an explicit stack, and `saves` runs beside it with one entry for each node that closed
// bins.
void BinPacking::oneBinHeuristic(std::int64_t next, std::int32_t binsInUse, std::int32_t pathBound, std::int32_t depth)
{
    std::vector<Saved> saves;
    std::vector<AssignmentFrame> stack;
    AssignmentFrame root;
    if (enterAssignment(next, binsInUse, pathBound, depth, saves, root)) {
        stack.push_back(root);
    }
    while (!stack.empty()) {
        AssignmentFrame &f = stack.back();
        const auto i = static_cast<std::size_t>(f.next);
        // Back from the child, which has restored any bins it closed, so index i means the same
        // box as when it was assigned.
        if (f.assigned != 0) {
            boxes[i].bin = 0;
            weightLeft[f.assigned] += boxes[i].weight;
            f.assigned = 0;
        }
        std::int32_t bin = 0;
        // Once the time is up every node returns at once, without trying further bins.
        while (bin == 0 && f.k <= f.bins && !stop) {
            const std::int32_t k = f.k++;
            if (closedBins[k] || (maxWeight >= 1 && weightLeft[k] < boxes[i].weight)) {
                continue;
            }
            if (oneBinDecision(i, k)) {
                bin = k;
            }
        }
        if (bin == 0 && f.k == f.bins + 1 && !stop) {
            bin = f.k++;
            boxes[i].x = boxes[i].y = boxes[i].z = 0;
            closedBins[bin] = false;
        }
        if (bin == 0) {
            // The node's own closing is undone last, after all of its bins were tried, so that the
            // parent finds its boxes in their old places.
            if (f.closed) {
                restoreSaved(saves);
            }
            stack.pop_back();
            continue;
        }
        boxes[i].bin = bin;
        weightLeft[bin] -= boxes[i].weight;
        f.assigned = bin;
        AssignmentFrame child;
        if (enterAssignment(f.next + 1, std::max(f.bins, bin), f.bound, f.depth + 1, saves, child)) {
            stack.push_back(child);
        }
    }
}

void BinPacking::restoreSaved(std::vector<Saved> &saves)
{
    // Closings nest like the nodes, so the latest state saved is the first to be restored.
    Saved &s = saves.back();
    boxes = std::move(s.boxes);
    closedBoxes = std::move(s.closedBoxes);
    closedBins = std::move(s.closedBins);
    weightLeft = std::move(s.weightLeft);
    closedCount = s.closedCount;
    saves.pop_back();
}

// Decides whether a node is worth opening. It is not when it cannot beat z, when the time is up or
// when the last box is assigned, which records the packing. On false any state saved here has been
// restored; on true with `closed` set, the node must restore it when it is popped.
bool BinPacking::enterAssignment(std::int64_t next, std::int32_t binsInUse, std::int32_t pathBound,
                                 std::int32_t depth, std::vector<Saved> &saves, AssignmentFrame &frame)
{
    if (z <= binsInUse || z == bound) {
        return false;
    }
    checkTime();
    if (stop) {
        return false;
    }
    if (next == static_cast<std::int64_t>(boxes.size())) {
        recordSolution(binsInUse);
        return false;
    }
    // Closing is costly and is tried only down to closingDepth. The call lowers `next` by the
    // assigned boxes that leave the list, hence the second test for a complete assignment below.
    const bool closed = depth <= closingDepth && binsInUse >= 1 && closeBins(next, binsInUse, saves);
    if (closed) {
        if (next == static_cast<std::int64_t>(boxes.size())) {
            recordSolution(binsInUse);
            restoreSaved(saves);
            return false;
        }
        // Closed bins count in full, and the boxes still open need at least their own bound: 2
        // closed bins and a bound of 3 make 5, which is cut when z is 5.
        pathBound = closedCount + lowerBound(boxes);
        if (pathBound >= z) {
            restoreSaved(saves);
            return false;
        }
    } else if (pathBound >= z) {
        return false;
    }
    frame = AssignmentFrame{next, binsInUse, pathBound, depth, closed, 1, 0};
    return true;
}

// Closes a bin when its boxes and the later boxes that passed the tests for it fit in together:
// the bin takes them all and drops out of the search. The state is saved once, before the first
// closing, and the return value tells the caller that there is something to restore.
bool BinPacking::closeBins(std::int64_t &next, std::int32_t binsInUse, std::vector<Saved> &saves)
{
    bool closedAny = false;
    std::vector<PackBox> list;
    // A closing needs every box that could join the bin tested: none is made once the
    // time is up.
    for (std::int32_t k = 1; k <= binsInUse && !stop; ++k) {
        if (closedBins[k]) {
            continue;
        }
        list.clear();
        std::int64_t volume = 0;
        for (std::int64_t idx = 0; idx < next; ++idx) {
            if (boxes[idx].bin == k) {
                list.push_back(boxes[idx]);
                list.back().source = idx;
                volume += boxes[idx].volume;
            }
        }
        const std::size_t assigned = list.size();
        if (assigned == 0) {
            fail("bin with no Boxes");
        }
        // A bin filled to less than half of its volume is left open without a test.
        if (volume < binVolume / 2) {
            continue;
        }
        std::int64_t budget = weightLeft[k];
        bool full = false;
        for (std::size_t r = static_cast<std::size_t>(next); r < boxes.size() && !full && !stop; ++r) {
            if (boxes[r].number < 1 || boxes[r].number > n) {
                fail("bad no");
            }
            // The boxes from `next` on have no bin yet, so each candidate is tested with the
            // assigned boxes alone and not with the other candidates. A success rewrites the
            // positions of the bin's boxes; they remain valid without the candidate.
            if (!(maxWeight >= 1 && boxes[r].weight > budget) && oneBinDecision(r, k)) {
                list.push_back(boxes[r]);
                list.back().source = static_cast<std::int64_t>(r);
                volume += boxes[r].volume;
                budget -= boxes[r].weight;
            }
            // More volume than the bin has cannot fit, so further candidates need no test.
            full = volume > binVolume;
        }
        if (full || stop) {
            continue;
        }
        for (PackBox &e : list) {
            e.x = e.y = e.z = 0;
        }
        if (!closable(list)) {
            continue;
        }
        if (!closedAny) {
            saves.push_back(Saved{boxes, closedBoxes, closedBins, weightLeft, closedCount});
            closedAny = true;
        }
        ++closedCount;
        closedBins[k] = true;
        for (std::size_t e = 0; e < list.size(); ++e) {
            PackBox &target = boxes[list[e].source];
            target.x = list[e].x;
            target.y = list[e].y;
            target.z = list[e].z;
            target.packed = 1;
            target.bin = k;
            // The assigned boxes stand first in the list and had their weight deducted when they
            // were assigned; only the boxes that joined are still to be counted.
            if (e >= assigned) {
                weightLeft[k] -= list[e].weight;
            }
        }
        // The partition is stable, so the remaining boxes stay in order, assigned ones before
        // unassigned ones, which the index `next` depends on.
        const auto kept = std::stable_partition(boxes.begin(), boxes.end(), [k](const PackBox &b) { return b.bin != k; });
        closedBoxes.insert(closedBoxes.end(), kept, boxes.end());
        boxes.erase(kept, boxes.end());
        // Boxes that joined stood at or after `next` and do not shift it. With next = 6, two
        // assigned boxes and one that joined, the list gets three shorter and `next` becomes 4.
        next -= static_cast<std::int64_t>(assigned);
    }
    return closedAny;
}

// Leaves the positions in the list when it returns true. For more than three boxes the search is
// capped at closingNodeLimit, and a search that gives up counts as not closable, which merely
// leaves the bin open.
bool BinPacking::closable(std::vector<PackBox> &list)
{
    switch (list.size()) {
    case 0:
        fail("no Boxes in oneBinHeuristic");
    case 1:
        return true;
    case 2:
        return placeTwo(list);
    case 3:
        return placeThree(list);
    default:
        if (lowerBound(list) > 1 || stop) {
            return false;
        }
        nodeCounter = 0;
        nodeLimit = closingNodeLimit;
        if (!startRelationSearch(list)) {
            return false;
        }
        verifyPacking(list);
        return true;
    }
}

// ---- single-bin feasibility ----

bool BinPacking::oneBinDecision(std::size_t box, std::int32_t bin)
{
    // Gathers the boxes before `box` that are in this bin and adds the box itself, as copies that
    // remember their index in `boxes`. Work on the copies leaves the bin's current packing alone
    // until a new one is found.
    std::vector<PackBox> list;
    for (std::size_t idx = 0; idx < box; ++idx) {
        if (boxes[idx].bin == bin) {
            list.push_back(boxes[idx]);
            list.back().source = static_cast<std::int64_t>(idx);
        }
    }
    list.push_back(boxes[box]);
    list.back().packed = 1;
    list.back().source = static_cast<std::int64_t>(box);
    for (PackBox &e : list) {
        // placeTwo and placeThree set only the coordinates that they move away from 0, so old ones
        // must be cleared first.
        e.x = e.y = e.z = 0;
    }
    bool fits = false;
    if (list.size() <= 3) {
        fits = list.size() == 1 || (list.size() == 2 ? placeTwo(list) : placeThree(list));
        tickWork();
    } else if (lowerBound(list) <= 1 && !stop) {
        nodeCounter = 0;
        // No cap here, unlike in closable: a wrong no would cut off assignments that exist. Only
        // the time limit can end this search early, and the answer is no then.
        nodeLimit = 0;
        fits = startRelationSearch(list);
        if (fits) {
            verifyPacking(list);
        }
    }
    if (fits) {
        for (const PackBox &e : list) {
            PackBox &target = boxes[e.source];
            target.x = e.x;
            target.y = e.y;
            target.z = e.z;
            target.packed = 1;
        }
    }
    return fits;
}

// Two boxes that each fit the bin fit together exactly when they fit one after the other along
// some axis. The first stays at the origin: with W = 10 and widths 6 and 4 the second gets x = 6.
bool BinPacking::placeTwo(std::vector<PackBox> &list) const
{
    const PackBox &a = list[0];
    PackBox &b = list[1];
    if (std::int64_t(W) >= std::int64_t(a.dx) + b.dx) {
        b.x = a.dx;
    } else if (std::int64_t(H) >= std::int64_t(a.dy) + b.dy) {
        b.y = a.dy;
    } else if (std::int64_t(D) >= std::int64_t(a.dz) + b.dz) {
        b.z = a.dz;
    } else {
        return false;
    }
    return true;
}

// Tries the ways in which three boxes can stand in one bin: slabs first, then L shapes. Expects
// positions of 0 and writes only after a complete test, so a failure leaves the list as it was.
bool BinPacking::placeThree(std::vector<PackBox> &list) const
{
    const std::array<std::int64_t, 3> E{W, H, D};
    const auto ext = [&](std::size_t box, int axis) -> std::int64_t { return extent(list[box], axis); };
    // Slabs: S at the far end of axis X, P and Q sharing the rest, separated along Y.
    constexpr std::array<std::array<std::size_t, 3>, 3> slabs{{{2, 0, 1}, {0, 1, 2}, {1, 2, 0}}};
    for (const auto &[s, p, q] : slabs) {
        for (int X = 0; X < 3; ++X) {
            const std::int64_t slab = E[X] - ext(s, X);
            if (slab < ext(p, X) || slab < ext(q, X)) {
                continue;
            }
            for (int Y = 0; Y < 3; ++Y) {
                // Along the slab axis only the part that S leaves free is shared. With W = 10, S
                // of width 4 and two boxes of width 3 along x, the slab is 6 and the room just
                // suffices: Q gets x = 3 and S gets x = 6.
                const std::int64_t room = Y == X ? slab : E[Y];
                if (room >= ext(p, Y) + ext(q, Y)) {
                    position(list[s], X) = static_cast<std::int32_t>(slab);
                    position(list[q], Y) = static_cast<std::int32_t>(ext(p, Y));
                    return true;
                }
            }
        }
    }
    // L shapes: A at the origin, B beyond A along alpha, C beyond A along beta, and B and
    // C separated along gamma (`mover` placed beyond `other`).
    struct Shape
    {
        int alpha, beta, gamma;
        std::size_t mover, other;
    };
    constexpr std::array<Shape, 6> shapes{{{0, 1, 2, 2, 1}, {0, 2, 1, 2, 1}, {1, 0, 2, 1, 2},
                                           {1, 2, 0, 2, 1}, {2, 1, 0, 1, 2}, {2, 0, 1, 2, 1}}};
    for (const Shape &sh : shapes) {
        if (E[sh.alpha] >= ext(0, sh.alpha) + ext(1, sh.alpha) && E[sh.beta] >= ext(0, sh.beta) + ext(2, sh.beta)
            && E[sh.gamma] >= ext(1, sh.gamma) + ext(2, sh.gamma)) {
            position(list[1], sh.alpha) = static_cast<std::int32_t>(ext(0, sh.alpha));
            position(list[2], sh.beta) = static_cast<std::int32_t>(ext(0, sh.beta));
            position(list[sh.mover], sh.gamma) = static_cast<std::int32_t>(ext(sh.other, sh.gamma));
            return true;
        }
    }
    return false;
}

// A node of the pair search. A relation code v stands for axis v / 2; an even code puts box i
// before box j and an odd one puts j before i, so 3 means that j comes before i along y.
struct BinPacking::RelationFrame
{
    std::size_t i = 0; // the pair this node branches on
    std::size_t j = 0;
    std::int32_t remembered = undecided;
    std::size_t mark = 0; // undo stack size when the node started filtering
    std::int32_t value = 0; // the next relation to give the pair
};

// Tests whether the boxes of the list fit one bin by giving each pair a relation along one axis
// and deriving the positions from these. The caller sets nodeCounter and nodeLimit beforehand. On
// success the list keeps the positions found, because `abandon` then stops the remaining nodes
// before they compute others.
bool BinPacking::startRelationSearch(std::vector<PackBox> &list)
{
    const std::size_t m = list.size();
    undo.clear();
    found = false;
    abandon = false;
    // Only the pairs of this list take part: the matrices are sized to it.
    relationSize = m;
    relations.assign(m * m, undecided);
    domains.assign(m * m * 7, 1);
    for (std::size_t e = 6; e < domains.size(); e += 7) {
        domains[e] = 0;
    }
    if (m >= 2) {
        // Box 0 lies before box 1 along some axis.
        std::uint8_t *d = domain(0, 1);
        d[xUpper] = d[yUpper] = d[zUpper] = 0;
    }
    std::vector<RelationFrame> stack;
    RelationFrame root;
    // The root enters with the diagonal pair (0, 0), which the step to the next pair turns into
    // (0, 1).
    if (enterRelation(0, 0, undecided, m, list, root)) {
        stack.push_back(root);
    }
    while (!stack.empty()) {
        RelationFrame &f = stack.back();
        const std::uint8_t *d = domain(f.i, f.j);
        std::int32_t value = -1;
        while (value < 0 && f.value < 6) {
            const std::int32_t v = f.value++;
            if (d[v] != 0) {
                value = v;
            }
        }
        if (value < 0) {
            // The order matters: `remembered` was read after the node's filtering and may be a
            // relation that this filtering fixed. Undoing afterwards takes the pair back to
            // undecided; the other way round the fixed value would survive.
            relation(f.i, f.j) = f.remembered;
            undoTo(f.mark);
            stack.pop_back();
            continue;
        }
        RelationFrame child;
        if (enterRelation(f.i, f.j, value, m, list, child)) {
            stack.push_back(child);
        }
    }
    return found;
}

// Gives pair (i, j) the relation `code`, checks that the positions still fit, narrows the choices
// of the undecided pairs and names the next pair in `frame`. On false the filtering done here has
// been undone and the node is not opened.
bool BinPacking::enterRelation(std::size_t i, std::size_t j, std::int32_t code, std::size_t m,
                               std::vector<PackBox> &list, RelationFrame &frame)
{
    if (stop) {
        return false;
    }
    ++nodeCounter;
    // A limit of 0 means none. Once the cap is reached, the whole search ends without a packing.
    if (nodeLimit != 0 && nodeCounter == nodeLimit) {
        abandon = true;
    }
    // A node of a full bin costs many propagations (some m^4 steps for m boxes), so the
    // clock is read at every node and between the pairs of one, not every 1000 nodes.
    checkTime();
    if (abandon || stop) {
        return false;
    }
    relation(i, j) = code;
    // Pairs are decided column by column: (0, 1), (0, 2), (1, 2), (0, 3), ...
    for (std::size_t q = 1; q <= j; ++q) {
        for (std::size_t p = 0; p < (q == j ? i : q); ++p) {
            if (relation(p, q) == undecided) {
                fail("relation error " + std::to_string(p) + " " + std::to_string(q));
            }
        }
    }
    if (!propagatePositions(m, list)) {
        return false;
    }
    // (m - 2, m - 1) is the last pair in column order, so every pair is decided and the positions
    // just computed are a packing.
    if (i + 2 == m && j + 1 == m) {
        found = true;
        abandon = true;
        return false;
    }
    const std::size_t mark = undo.size();
    // Remove relations that cannot hold any more; fix pairs left with a single one.
    for (std::size_t p = 0; p + 1 < m; ++p) {
        checkTime();
        if (stop) {
            undoTo(mark);
            return false;
        }
        for (std::size_t q = p + 1; q + 1 < m; ++q) {
            if (relation(p, q) != undecided) {
                continue;
            }
            std::uint8_t *d = domain(p, q);
            for (std::int32_t v = 0; v < 6; ++v) {
                if (d[v] != 0) {
                    relation(p, q) = v;
                    // Each remaining relation is tried on its own; one that already breaks the
                    // bin's limits or makes a cycle can be struck out for the whole subtree. The
                    // trial overwrites the positions in the list, which mean nothing until a
                    // packing is found.
                    if (!propagatePositions(m, list)) {
                        changeDomain(p, q, v, true);
                    }
                }
            }
            relation(p, q) = undecided;
            const int left = d[0] + d[1] + d[2] + d[3] + d[4] + d[5];
            // A pair without any relation left makes the node a dead end, and the choices struck
            // out so far must be given back first.
            if (left == 0) {
                undoTo(mark);
                return false;
            }
            if (left == 1) {
                changeDomain(p, q, static_cast<std::int32_t>(std::find(d, d + 6, 1) - d), false);
            }
        }
    }
    // Down the column, then on to the next one: (1, 3) is followed by (2, 3), and (2, 3) by (0,
    // 4).
    frame.i = i + 1 < j ? i + 1 : 0;
    frame.j = i + 1 < j ? j : j + 1;
    frame.remembered = relation(frame.i, frame.j);
    frame.mark = mark;
    frame.value = 0;
    return true;
}

// Every change made by the filtering goes through here, so that undoTo can take it back: either a
// choice is struck out or a relation is fixed, with its old value stored before it is overwritten.
void BinPacking::changeDomain(std::size_t row, std::size_t column, std::int32_t value, bool isDomain)
{
    if (isDomain) {
        domain(row, column)[value] = 0;
        undo.push_back(DomainChange{row, column, value, true});
    } else {
        undo.push_back(DomainChange{row, column, relation(row, column), false});
        relation(row, column) = value;
    }
    if (undo.size() >= undoLimit) {
        fail("stack filled");
    }
}

void BinPacking::undoTo(std::size_t mark)
{
    // Takes the newest change back first, down to the size that the stack had at the mark.
    while (undo.size() > mark) {
        const DomainChange &c = undo.back();
        if (c.isDomain) {
            domain(c.row, c.column)[c.value] = 1;
        } else {
            relation(c.row, c.column) = c.value;
        }
        undo.pop_back();
    }
}

// Starts every box at 0 and pushes the later box of each decided pair past the earlier one until
// nothing moves. With widths 4 and 3 and code 0 the second box gets x = 4 and ends at 7. Undecided
// pairs are ignored and may overlap, so true is final only when all pairs are decided.
bool BinPacking::propagatePositions(std::size_t count, std::vector<PackBox> &list) const
{
    if (count == 0) {
        return false;
    }
    for (std::size_t e = 0; e < count; ++e) {
        list[e].x = list[e].y = list[e].z = 0;
    }
    const std::array<std::int64_t, 3> E{W, H, D};
    for (std::size_t pass = 0; pass < count; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                const std::int32_t r = relation(i, j);
                if (r == undecided) {
                    continue;
                }
                const int axis = r / 2;
                // The box that must come first along the axis, and the one after it.
                PackBox &before = r % 2 == 0 ? list[i] : list[j];
                PackBox &after = r % 2 == 0 ? list[j] : list[i];
                const std::int64_t end = std::int64_t(position(before, axis)) + extent(before, axis);
                if (end > position(after, axis)) {
                    position(after, axis) = static_cast<std::int32_t>(end);
                    changed = true;
                    if (end + extent(after, axis) > E[axis]) {
                        return false;
                    }
                }
            }
        }
        if (!changed) {
            return true;
        }
    }
    // Relations without a cycle settle before the last pass, which then changes nothing. Boxes
    // still moving after `count` passes wait for each other in a circle.
    return false;
}

} // namespace internal

// Returns one list per bin, each box with its input index and its position measured from the bin's
// lower corner. An inverted bin or a box heavier than a positive maxWeight gives the empty result,
// whereas a box without extent or larger than the bin throws.
std::vector<std::vector<PackedBox>> packBoxes(const IntegerBox &bin, const std::vector<WeightedBox> &boxes,
                                              std::int32_t maxWeight, std::int64_t timeLimitMs)
{
    using internal::PackBox;
    if (bin.upperX < bin.lowerX || bin.upperY < bin.lowerY || bin.upperZ < bin.lowerZ) {
        return {};
    }
    if (maxWeight > 0) {
        for (const WeightedBox &b : boxes) {
            if (b.weight > maxWeight) {
                return {};
            }
        }
    }
    internal::BinPacking state(boxes.size(), maxWeight, timeLimitMs);
    const auto W = static_cast<std::int32_t>(std::int64_t(bin.upperX) - bin.lowerX);
    const auto H = static_cast<std::int32_t>(std::int64_t(bin.upperY) - bin.lowerY);
    const auto D = static_cast<std::int32_t>(std::int64_t(bin.upperZ) - bin.lowerZ);
    std::vector<PackBox> working;
    working.reserve(boxes.size());
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const WeightedBox &b = boxes[k];
        std::int64_t dx = 0, dy = 0, dz = 0;
        // An inverted box keeps the extents 0 and is refused by the width test below.
        if (b.lowerX <= b.upperX && b.lowerY <= b.upperY && b.lowerZ <= b.upperZ) {
            dx = std::int64_t(b.upperX) - b.lowerX;
            dy = std::int64_t(b.upperY) - b.lowerY;
            dz = std::int64_t(b.upperZ) - b.lowerZ;
        }
        if (dx <= 0 || dx > W) {
            internal::fail("Width of bin too small.");
        }
        if (dy > H || dy <= 0) {
            internal::fail("Height of bin too small.");
        }
        if (dz <= 0 || dz > D) {
            internal::fail("Depth of bin too small.");
        }
        PackBox p;
        // Numbers start at 1, and the input index is recovered from them at the end, since the
        // sorting in between loses the input order.
        p.number = static_cast<std::int32_t>(k + 1);
        p.dx = static_cast<std::int32_t>(dx);
        p.dy = static_cast<std::int32_t>(dy);
        p.dz = static_cast<std::int32_t>(dz);
        p.weight = b.weight;
        working.push_back(p);
    }
    // The quick corner packings first, started within half of the time: the exact search
    // then starts from the best of them and can only improve on it. At nine tenths of the
    // time they end, the first one finishing in haste if it still runs, so that what
    // follows (sorts and the first steps of the bound and the layers, which then end at
    // once) still ends about in time.
    std::int32_t cornerBins = 0;
    std::optional<std::chrono::steady_clock::time_point> cornerDeadline;
    std::optional<std::chrono::steady_clock::time_point> cornersLate;
    // Limits too large for the multiplication leave both deadlines unset, as does a limit that is
    // not positive. For 2000 ms the deadlines lie 1 s and 1.8 s after the start.
    if (timeLimitMs > 0 && timeLimitMs < std::numeric_limits<std::int64_t>::max() / 10000000) {
        cornerDeadline = state.start + std::chrono::microseconds(timeLimitMs * 500);
        cornersLate = state.start + std::chrono::microseconds(timeLimitMs * 900);
    }
    const std::vector<PackBox> corners =
        internal::bestCornerPacking(working, W, H, D, maxWeight, cornerDeadline, cornersLate, cornerBins);
    state.solve(W, H, D, std::move(working), corners, cornerBins);

    std::vector<std::vector<PackedBox>> result(static_cast<std::size_t>(state.z));
    std::vector<const PackBox *> byNumber(boxes.size() + 1, nullptr);
    for (const PackBox &b : state.best) {
        byNumber[b.number] = &b;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PackBox &b = *byNumber[i + 1];
        // Going through the boxes by number lists each bin's boxes in input order; bins count from
        // 1, hence the index b.bin - 1.
        result[b.bin - 1].push_back(PackedBox{static_cast<std::int32_t>(i), b.x, b.y, b.z});
    }
    return result;
}

} // namespace vnnest::packing
