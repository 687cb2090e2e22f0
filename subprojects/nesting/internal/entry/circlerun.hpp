#pragma once

// The nesting of round parts on a rectangular boundary: every part stands in as its
// smallest enclosing circle grown by half the nesting distance, and each sheet is a
// packing of at most two kinds of circles into the boundary's box. Parts keep their
// orientation.

#include "nesting/api/nestingrecords.hpp"
#include "entry/circlepacking.hpp"
#include "entry/sheetbookkeeping.hpp"

#include <cstdint>
#include <vector>

namespace vnnest {

struct CircleItem
{
    double radius = -1; // -1 for a part that is never placed
    std::int32_t remaining = 0;
    double cost = 0;
    double centreX = 0;
    double centreY = 0;
};

class CircleNestingRun
{
public:
    CircleNestingRun(std::vector<api::PreprocessedIop> &&parts, api::GlobalSettings &&settings);

    // Adds a new sheet or one more use of the last one; false when nothing was added.
    bool nestNext();
    // The next sheet from the present counts; the counters stay as they are.
    [[nodiscard]] NestedSheet packSheet() const;

    [[nodiscard]] bool canRepeatLast() const;
    void account(const NestedSheet &sheet);

    [[nodiscard]] const std::vector<NestedSheet> &sheets() const { return producedSheets; }
    [[nodiscard]] std::vector<NestedSheet> takeSheets() { return std::move(producedSheets); }
    [[nodiscard]] const std::vector<CircleItem> &items() const { return circleItems; }
    [[nodiscard]] const PartCounters &counters() const { return partCounters; }
    // The parts whose circle fits the boundary nowhere or that exceed its part limit.
    [[nodiscard]] const std::vector<std::int32_t> &unplaceable() const { return skippedParts; }

private:
    std::vector<api::PreprocessedIop> parts;
    api::GlobalSettings settings;
    std::vector<NestedSheet> producedSheets;
    PackingBox box;
    std::vector<CircleItem> circleItems; // empty: the run produces nothing
    PartCounters partCounters;
    std::vector<std::int32_t> skippedParts;
};

} // namespace vnnest
