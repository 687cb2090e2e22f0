/*
 * Nests parts by their circles, one sheet per step. The constructor turns each part into a circle
 * item, and nestNext then either repeats the last sheet or has packSheet pack a new one from the
 * items with copies left. Each sheet passes through account, which lowers the remaining counts
 * that the next packSheet reads. Items, parts and counters share one index, so a part that cannot
 * be placed keeps a dummy item.
 */
#include "entry/circlerun.hpp"

#include "entry/nestingmode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vnnest {

namespace {
// A packed circle belongs to the first kind when its radius and cost agree within this.
constexpr double kindTolerance = 1e-4;
} // namespace

CircleNestingRun::CircleNestingRun(std::vector<api::PreprocessedIop> &&partRecords, api::GlobalSettings &&runSettings)
    : parts(std::move(partRecords))
    , settings(std::move(runSettings))
    , box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
          -std::numeric_limits<double>::max()}
    , partCounters(parts.size())
{
    const vngeo::Box<double, 2> &bounds = settings.boundary.polygon.boundingBox();
    box = {bounds.lower.x(), bounds.lower.y(), bounds.upper.x(), bounds.upper.y()};
    // Each circle grows by half the distance, so touching circles leave the full distance between
    // parts: with distance 4, radii 10 and 6 become 12 and 8, and centres 20 apart leave a gap of
    // 4.
    const double half = 0.5 * settings.nestingDistance;
    bool anyPlaceable = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const api::PreprocessedIop &part = parts[i];
        const PartCircle circle = partCircle(part.polygon.outerPolygon);
        const double radius = circle.radius + half;
        // A part without extent has no circle to pack.
        const bool skipped = part.limitValue > settings.boundary.partLimit || !(radius > 0)
                             || 2 * radius > box.width() || 2 * radius > box.height();
        if (skipped) {
            // Marking both limits as reached keeps a skipped part from holding the run open, and
            // its zero remaining count keeps it out of packSheet.
            partCounters.minReached[i] = 1;
            partCounters.maxReached[i] = 1;
            skippedParts.push_back(static_cast<std::int32_t>(i));
            circleItems.push_back({-1, 0, 0, circle.centre.x(), circle.centre.y()});
            continue;
        }
        anyPlaceable = true;
        circleItems.push_back({radius, part.maxCount, part.limitValue, circle.centre.x(), circle.centre.y()});
    }
    // Without items nestNext returns false at once, so a single skipped part stops the run when
    // all parts are required.
    if (!anyPlaceable || (settings.allPartsRequired && !skippedParts.empty())) {
        circleItems.clear();
    }
}

bool CircleNestingRun::canRepeatLast() const
{
    return partCounters.canRepeatLast(parts, producedSheets);
}

void CircleNestingRun::account(const NestedSheet &sheet)
{
    const std::vector<std::int64_t> added = partCounters.account(parts, sheet);
    for (std::size_t i = 0; i < circleItems.size() && i < added.size(); ++i) {
        circleItems[i].remaining = static_cast<std::int32_t>(circleItems[i].remaining - added[i]);
    }
}

bool CircleNestingRun::nestNext()
{
    if (circleItems.empty() || parts.empty() || partCounters.allMaxReached()) {
        return false;
    }
    if (!producedSheets.empty()) {
        if (producedSheets.back().placements.empty()) {
            producedSheets.pop_back();
            return false;
        }
        // A repeat costs no packing: the same placements are counted again and only the
        // multiplicity grows.
        if (canRepeatLast()) {
            account(producedSheets.back());
            ++producedSheets.back().multiplicity;
            return true;
        }
    }
    NestedSheet sheet = packSheet();
    if (sheet.placements.empty()) {
        return false;
    }
    // Must come before the push, which moves the sheet's contents away.
    account(sheet);
    producedSheets.push_back(std::move(sheet));
    return true;
}

NestedSheet CircleNestingRun::packSheet() const
{
    NestedSheet sheet;
    std::vector<CircleType> candidates;
    for (std::size_t i = 0; i < circleItems.size(); ++i) {
        const CircleItem &item = circleItems[i];
        if (partCounters.maxReached[i] == 0 && item.remaining > 0) {
            candidates.push_back({item.radius, item.remaining, item.cost, static_cast<std::uint32_t>(i)});
        }
    }
    if (candidates.empty()) {
        return sheet;
    }
    const double budget = settings.boundary.partLimit;
    CircleType first = candidates.front();
    CircleType second = first;
    std::vector<PackedCircle> circles;
    if (candidates.size() == 1) {
        circles = packEqualCircles(first, box, budget);
    } else {
        // Only the smallest and the largest radius share a sheet: of 5, 8 and 12, the 8 waits
        // until another kind runs out. Two candidates need no sorting, as packTwoCircleSizes
        // orders them itself.
        if (candidates.size() > 2) {
            std::sort(candidates.begin(), candidates.end(),
                      [](const CircleType &a, const CircleType &b) { return a.radius < b.radius; });
        }
        first = candidates.front();
        second = candidates.back();
        circles = packTwoCircleSizes(first, second, box, budget);
    }
    // Packed circles carry no part index, so the kind is recognised by radius and cost. When both
    // kinds match, k caps the first: with 3 copies of it and 5 circles packed, 3 go to the first
    // and 2 to the second.
    std::int32_t k = 0;
    for (const PackedCircle &c : circles) {
        std::uint32_t j = second.partIndex;
        if (std::abs(c.radius - first.radius) < kindTolerance && std::abs(c.cost - first.cost) < kindTolerance
            && k < first.count) {
            j = first.partIndex;
            ++k;
        }
        api::NestedPart placement;
        placement.partIndex = j;
        // Shifts the part so that its circle's centre lands on the packed one: packed (12, 12) and
        // part centre (3, 5) give origin (9, 7).
        placement.placement.origin = {c.x - circleItems[j].centreX, c.y - circleItems[j].centreY};
        sheet.placements.push_back(placement);
    }
    return sheet;
}

} // namespace vnnest
