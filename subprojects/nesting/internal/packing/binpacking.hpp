#pragma once

// The state of one box packing call and its operations: lower bounds, the layer heuristic,
// the branch-and-bound over bin assignments and the single-bin feasibility search. Every
// call owns one BinPacking; nothing is shared between calls. Positions are relative to the
// bin's lower corner. Both searches run on explicit stacks so that deep searches do not
// depend on the size of the calling thread's stack.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vnnest::packing::internal {

// Working record of one box.
struct PackBox
{
    std::int32_t number = 0; // 1-based position in the input
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
    std::int32_t weight = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t bin = 0;    // 1-based; 0: not assigned
    std::int32_t packed = 0; // 1 once placed; the layer number while the layer heuristic runs
    std::int64_t volume = 0;
    std::int64_t source = -1; // index in the working list of the box this copy stands for
};

// One layer of the layer heuristic.
struct Layer
{
    std::int32_t number = 0;
    std::int32_t depth = 0;
    std::int32_t bestBin = 0;
    std::int32_t z = 0;
    std::int32_t currentBin = 0;
    std::int64_t weight = 0;
};

// The relative position of two boxes i < j in the single-bin search.
enum BoxRelation : std::int32_t {
    xLower = 0, // box i before box j along x
    xUpper = 1, // box j before box i along x
    yLower = 2,
    yUpper = 3,
    zLower = 4,
    zUpper = 5,
    undecided = 6,
};

// One undo record of the single-bin search: a relation removed from a pair's domain, or
// the relation a pair held before it was fixed.
struct DomainChange
{
    std::uint64_t row = 0;
    std::uint64_t column = 0;
    std::int32_t value = 0;
    bool isDomain = false;
};

class BinPacking
{
public:
    // The most undo records a single-bin search may hold (about 100 MB).
    static constexpr std::size_t undoLimit = std::size_t(1) << 22;
    // The most calls of one stacking search of the layer heuristic.
    static constexpr std::int64_t layerSearchLimit = 1000000;
    // Nodes of the single-bin search allowed when testing whether a bin can be closed.
    static constexpr std::int64_t closingNodeLimit = 1000;
    // Bins are closed only this close to the root of the assignment search.
    static constexpr std::int32_t closingDepth = 16;

    // The state for `count` boxes; throws for 10,000 boxes or more.
    BinPacking(std::size_t count, std::int32_t maxWeight, std::int64_t timeLimitMs);

    // Sets the bin and the working boxes, computes the lower bound, runs the layer
    // heuristic in the three axis rotations and the branch-and-bound; a packing of
    // `startBins` bins given as `start` (boxes with bins and positions) replaces the
    // layers' where it has fewer bins, and is the solution the branch-and-bound must beat.
    void solve(std::int32_t width, std::int32_t height, std::int32_t depth, std::vector<PackBox> working,
               const std::vector<PackBox> &start = {}, std::int32_t startBins = 0);

    void sortByVolume();
    void recordSolution(std::int32_t binCount);
    void verifyPacking(const std::vector<PackBox> &list) const;

    [[nodiscard]] std::int32_t columnBound(const std::vector<PackBox> &list) const;
    [[nodiscard]] std::int32_t lowerBound(const std::vector<PackBox> &list) const;

    void layerHeuristic();
    void fillLayer(std::size_t first, std::size_t sortedEnd, std::size_t last, std::int32_t layer);
    void packLayers(std::vector<Layer> &layers, std::vector<std::int64_t> &depthLeft,
                    std::vector<std::int64_t> &weightLeft, std::int32_t &best);

    void oneBinHeuristic(std::int64_t next, std::int32_t binsInUse, std::int32_t bound, std::int32_t depth);

    [[nodiscard]] bool oneBinDecision(std::size_t box, std::int32_t bin);
    [[nodiscard]] bool placeTwo(std::vector<PackBox> &list) const;
    [[nodiscard]] bool placeThree(std::vector<PackBox> &list) const;
    [[nodiscard]] bool startRelationSearch(std::vector<PackBox> &list);
    void changeDomain(std::size_t row, std::size_t column, std::int32_t value, bool isDomain);
    [[nodiscard]] bool propagatePositions(std::size_t count, std::vector<PackBox> &list) const;

    // Rotates the axes of the working boxes, the best solution and the bin:
    // (x, y, z) becomes (y, z, x).
    void rotateAxes();
    // Sets stop once the time limit has passed.
    void checkTime();
    // A packing is at hand: one recorded, or the one given to solve.
    [[nodiscard]] bool hasPacking() const { return givenPacking || z <= n; }

    std::vector<PackBox> boxes;
    std::vector<PackBox> closedBoxes;
    std::vector<PackBox> best;
    std::vector<bool> closedBins;
    std::vector<std::int64_t> weightLeft;
    std::chrono::steady_clock::time_point start;
    std::int32_t W = 0;
    std::int32_t H = 0;
    std::int32_t D = 0;
    std::int64_t binVolume = 0;
    std::int64_t n = 0;
    std::int32_t closedCount = 0;
    std::int32_t maxWeight = 0;
    std::int32_t bound = 0;
    std::int32_t z = 0;
    bool givenPacking = false;
    std::int32_t heuristicCount = 0;
    std::int64_t timeLimit = 0;
    bool stop = false;

    // The single-bin search over the first m boxes of a list: relation codes and domains
    // of its m × m pairs (row-major, m columns), the undo stack and the counters.
    std::size_t relationSize = 0;
    std::vector<std::int32_t> relations;
    std::vector<std::uint8_t> domains; // 7 bytes per pair
    std::vector<DomainChange> undo;
    std::int64_t nodeCounter = 0;
    std::int64_t nodeLimit = 0;
    bool found = false;
    bool abandon = false;
    std::int32_t workCounter = 0;

    std::int64_t layerSearchCounter = 0;

private:
    struct Saved;
    struct AssignmentFrame;
    struct RelationFrame;
    bool enterAssignment(std::int64_t next, std::int32_t binsInUse, std::int32_t pathBound, std::int32_t depth,
                         std::vector<Saved> &saves, AssignmentFrame &frame);
    bool closeBins(std::int64_t &next, std::int32_t binsInUse, std::vector<Saved> &saves);
    bool closable(std::vector<PackBox> &list);
    bool enterRelation(std::size_t i, std::size_t j, std::int32_t code, std::size_t m, std::vector<PackBox> &list,
                       RelationFrame &frame);
    void restoreSaved(std::vector<Saved> &saves);
    void undoTo(std::size_t mark);
    void tickWork();
    [[nodiscard]] bool timeIsUp() const;
    std::int32_t &relation(std::size_t i, std::size_t j) { return relations[i * relationSize + j]; }
    [[nodiscard]] std::int32_t relation(std::size_t i, std::size_t j) const { return relations[i * relationSize + j]; }
    std::uint8_t *domain(std::size_t i, std::size_t j) { return &domains[(i * relationSize + j) * 7]; }
};

} // namespace vnnest::packing::internal
