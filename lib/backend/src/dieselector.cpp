/*
 * Turns a table of bend deductions per die pair into a ranked list of die choices for one bend.
 * selectDieGroupsImpl checks the query and the rows, then builds a DieSelector and calls select,
 * which keeps the rows nearest in thickness, groups them by die pair, interpolates each group at
 * the bend angle and sorts the results with Order. The index maps are filled in the constructor
 * and hold positions in the selector's own vectors, so those vectors must not change order
 * afterwards. Table rows hold angles in degrees, while queries hold them in radians.
 */
#include "dieselector.hpp"

#include "zorvbase/cam/sheetbending.hpp"

#include "vncad/bendformulas.hpp"
#include "vngeo/modellimits.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <utility>

namespace zorv::backend {

namespace {

constexpr double degreesPerRadian = 57.29577951308232;
constexpr double radiansPerDegree = 0.017453292519943295;
// Bends of 150 degrees or more are hems: they are closed onto the constructed radius.
constexpr double hemAngle = 2.6179938779914944;

// |x| to the nearest multiple of 1/32, halves rounding up, with the sign of x.
double rounded(double x)
{
    // 0.02 gives 0.64, then floor(1.14) = 1, so 1/32 = 0.03125. Rounding the magnitude and
    // restoring the sign afterwards makes negative values mirror positive ones.
    return std::copysign(std::floor(std::abs(x) * 32 + 0.5) / 32, x);
}

} // namespace

// The order of choices: suitable database choices by priority, then by how near their
// rounded inner radius lies to the target, then the smaller upper die radius and the
// narrower lower die opening; then the neutral-axis choice; then the unsuitable choices,
// nearest first.
struct DieSelector::Order
{
    // Both references are borrowed, so an Order must not outlive the select call that makes it.
    const DieSelector &selector;
    const Query &query;
    double targetRadius;

    // With a target of 1.01, a radius of 0.5 is unsuitable (1.75 * 0.5 = 0.875) while 0.6 is not
    // (1.05). An unknown lower die group sets no limit on the opening.
    bool unsuitable(const BendDieChoice &c) const
    {
        if (targetRadius > 1.75 * c.baseClass.innerRadius) {
            return true;
        }
        const LowerDieGroup *lower = selector.lowerDieGroup(c.lowerDieGroupId);
        return lower && lower->openingWidth > query.maxOpeningWidth;
    }

    double distance(const BendDieChoice &c) const { return std::abs(rounded(c.baseClass.innerRadius) - targetRadius); }

    // Compares by distance first and looks at the die groups only on an exact tie, which the
    // rounding to 1/32 makes likely. If a needed group is unknown, neither choice is closer, and
    // the stable sort keeps them in their incoming order.
    bool closer(const BendDieChoice &a, const BendDieChoice &b) const
    {
        const double da = distance(a);
        const double db = distance(b);
        if (db > da) {
            return true;
        }
        if (da > db) {
            return false;
        }
        const UpperDieGroup *ua = selector.upperDieGroup(a.upperDieGroupId);
        const UpperDieGroup *ub = selector.upperDieGroup(b.upperDieGroupId);
        if (!ua || !ub) {
            return false;
        }
        if (ub->radius != ua->radius) {
            return ub->radius > ua->radius;
        }
        const LowerDieGroup *la = selector.lowerDieGroup(a.lowerDieGroupId);
        const LowerDieGroup *lb = selector.lowerDieGroup(b.lowerDieGroupId);
        return la && lb && lb->openingWidth > la->openingWidth;
    }

    // A higher priority wins whatever the distance; closeness only separates equal priorities.
    bool byPriority(const BendDieChoice &a, const BendDieChoice &b) const
    {
        const std::int32_t pa = selector.pairPriority(a);
        const std::int32_t pb = selector.pairPriority(b);
        return pa > pb || (pa == pb && closer(a, b));
    }

    // Must stay a strict weak ordering, as std::stable_sort requires: equal choices give false
    // both ways. A choice that is not from the database ranks after a suitable database choice and
    // before an unsuitable one. Priority is ignored between two unsuitable choices, where
    // closeness alone decides.
    bool operator()(const BendDieChoice &a, const BendDieChoice &b) const
    {
        const bool aDatabase = a.type == BendDieChoiceType::database;
        const bool bDatabase = b.type == BendDieChoiceType::database;
        if (aDatabase && !bDatabase) {
            return !unsuitable(a);
        }
        if (!aDatabase && bDatabase) {
            return unsuitable(b);
        }
        if (!aDatabase) {
            return byPriority(a, b);
        }
        const bool aUnsuitable = unsuitable(a);
        const bool bUnsuitable = unsuitable(b);
        if (aUnsuitable) {
            return bUnsuitable && closer(a, b);
        }
        return bUnsuitable || byPriority(a, b);
    }
};

DieSelector::DieSelector(std::vector<Option> options, std::vector<UpperDieGroup> upperDieGroups,
                         std::vector<LowerDieGroup> lowerDieGroups, std::vector<DieGroupPriority> dieGroupPriorities,
                         bool addNeutralAxisChoice)
    : options(std::move(options))
    , upperDieGroups(std::move(upperDieGroups))
    , lowerDieGroups(std::move(lowerDieGroups))
    , dieGroupPriorities(std::move(dieGroupPriorities))
    , addNeutralAxisChoice(addNeutralAxisChoice)
{
    // The members are read through this-> because the parameters of the same name have been moved
    // from. try_emplace keeps the first entry, so of several groups with one identifier the
    // earliest is used; the same holds for repeated priority pairs.
    for (std::size_t i = 0; i < this->upperDieGroups.size(); ++i) {
        upperIndex.try_emplace(this->upperDieGroups[i].identifier, i);
    }
    for (std::size_t i = 0; i < this->lowerDieGroups.size(); ++i) {
        lowerIndex.try_emplace(this->lowerDieGroups[i].identifier, i);
    }
    for (std::size_t i = 0; i < this->dieGroupPriorities.size(); ++i) {
        const DieGroupPriority &p = this->dieGroupPriorities[i];
        priorityIndex.try_emplace(std::pair(p.upperDieGroupId, p.lowerDieGroupId), i);
    }
}

const DieSelector::UpperDieGroup *DieSelector::upperDieGroup(const QString &identifier) const
{
    const auto it = upperIndex.find(identifier);
    return it == upperIndex.end() ? nullptr : &upperDieGroups[it->second];
}

const DieSelector::LowerDieGroup *DieSelector::lowerDieGroup(const QString &identifier) const
{
    const auto it = lowerIndex.find(identifier);
    return it == lowerIndex.end() ? nullptr : &lowerDieGroups[it->second];
}

// A pair without an entry counts as 0, so a negative priority ranks a pair below the unlisted
// ones.
std::int32_t DieSelector::pairPriority(const BendDieChoice &choice) const
{
    const auto it = priorityIndex.find(std::pair(choice.upperDieGroupId, choice.lowerDieGroupId));
    return it == priorityIndex.end() ? 0 : dieGroupPriorities[it->second].priority;
}

// Takes the rows of one die pair and thickness, with the angle in degrees, and returns one row for
// that angle, or nothing when the table does not reach it. The group is taken by value because it
// is sorted, thinned and extended here.
std::optional<DieSelector::Option> DieSelector::interpolateDeduction(std::vector<Option> group, double angle) const
{
    if (group.empty()) {
        return std::nullopt;
    }
    std::stable_sort(group.begin(), group.end(),
                     [](const Option &a, const Option &b) { return a.bendAngle < b.bendAngle; });
    // Equal neighbours are merged so that a row listed twice counts as a single row below.
    group.erase(std::unique(group.begin(), group.end()), group.end());
    // One row gives no slope, so it serves only angles less than half a degree away: a row at 90
    // serves 89.6 but not 89.5. It is returned with its own angle, not the requested one.
    if (group.size() == 1) {
        if (std::abs(angle - group.front().bendAngle) < 0.5) {
            return group.front();
        }
        return std::nullopt;
    }
    // A table ending at 120 still serves 125 by extending the line through its last two rows;
    // anything beyond that is refused.
    if (angle > group.back().bendAngle + 5) {
        return std::nullopt;
    }
    // Bends below the first tabulated angle interpolate towards a flat, wide-open bend.
    Option flat = group.front();
    // With a first row at 90 of radius 1 and deduction -2, an angle of 45 gives radius (1 - 5000)
    // * 45 / 90 + 5000 = 2500.5 and deduction -1.
    flat.bendAngle = 0;
    flat.innerRadius = 5000;
    flat.sharpDeduction = 0;
    group.insert(group.begin(), flat);

    const auto above = std::find_if(group.begin(), group.end(), [&](const Option &o) { return o.bendAngle >= angle; });
    // hi stays at least 1 so that group[hi - 1] exists, also for an angle of 0 or less, where the
    // search stops at the flat row. Past the last row, the last two rows are used.
    std::size_t hi = 1;
    if (above == group.end()) {
        hi = group.size() - 1;
    } else if (above != group.begin()) {
        hi = static_cast<std::size_t>(above - group.begin());
    }
    const Option &lo = group[hi - 1];
    const Option &up = group[hi];

    Option result = group.front();
    // Only the stored angle is limited to a half turn; the interpolation below uses the angle as
    // given, which may be up to 5 degrees past the last row.
    result.bendAngle = std::max(std::min(angle, 180.0), -180.0);
    // The width can be 0 only at the ends: a tabulated row at 0 beside the flat row, or two last
    // rows sharing an angle. Elsewhere the lower row lies strictly below the angle.
    const double width = up.bendAngle - lo.bendAngle;
    if (width == 0) {
        // Two rows at one angle bracket nothing: the upper row holds.
        result.innerRadius = up.innerRadius;
        result.sharpDeduction = up.sharpDeduction;
    } else {
        result.innerRadius = (up.innerRadius - lo.innerRadius) * (angle - lo.bendAngle) / width + lo.innerRadius;
        result.sharpDeduction = (angle - lo.bendAngle) * (up.sharpDeduction - lo.sharpDeduction) / width + lo.sharpDeduction;
    }
    // Extending past the last row can push the radius below 0: 1 at 90 and 0.1 at 120 give -0.05
    // at 125, which is raised to this minimum.
    result.innerRadius = std::max(result.innerRadius, 0.0002);
    return result;
}

// The table's radius is replaced by the one resulting from the lower die's opening; without a
// known, nonzero opening it stands as tabulated. The round deduction is derived from the outer
// radius, hence radius plus thickness.
BendDieChoice DieSelector::makeDatabaseChoice(const Option &row) const
{
    const double angle = row.bendAngle * radiansPerDegree;
    double radius = row.innerRadius;
    if (const LowerDieGroup *lower = lowerDieGroup(row.lowerDieGroupId); lower && lower->openingWidth != 0) {
        radius = cam::resultingInnerRadius(row.innerRadius, angle, lower->openingWidth);
    }
    BendDieChoice choice;
    choice.baseClass.innerRadius = radius;
    choice.baseClass.roundDeduction =
        vncad::bendgraph::roundDeductionFromSharp(angle, radius + row.thickness, row.sharpDeduction);
    choice.upperDieGroupId = row.upperDieGroupId;
    choice.lowerDieGroupId = row.lowerDieGroupId;
    choice.thickness = row.thickness;
    choice.type = BendDieChoiceType::database;
    choice.sharpDeduction = row.sharpDeduction;
    return choice;
}

BendDieChoice DieSelector::makeNeutralAxisChoice(const Query &query, double innerRadius)
{
    BendDieChoice choice;
    // The arc at mid-thickness is longer than the inner arc by angle * thickness / 2, entered as a
    // negative deduction: a right angle in thickness 2 gives about -1.571.
    choice.baseClass.roundDeduction = query.bendAngle * query.thickness * -0.5;
    choice.baseClass.innerRadius = innerRadius;
    choice.thickness = query.thickness;
    choice.type = BendDieChoiceType::neutralAxis;
    choice.sharpDeduction = 0;
    return choice;
}

std::vector<BendDieChoice> DieSelector::select(const Query &query, double innerRadius) const
{
    // Starting from 0, a row counts only if it is nearer to the wanted thickness than 0 is: for
    // thickness 1, rows of thickness 3 alone yield no candidates. On a tie the earlier row wins.
    double nearest = 0.0;
    for (const Option &o : options) {
        if (std::abs(o.thickness - query.thickness) < std::abs(nearest - query.thickness)) {
            nearest = o.thickness;
        }
    }
    std::vector<Option> candidates;
    std::copy_if(options.begin(), options.end(), std::back_inserter(candidates),
                 [&](const Option &o) { return std::abs(o.thickness - nearest) < 0.05; });

    // Groups of one die pair and thickness, each holding its rows in their order, taken
    // from the group of the last remaining row backwards: the group whose last row comes
    // latest first. One pass over the rows, so that large tables do not cost the square.
    std::map<std::tuple<QString, QString, double>, std::size_t> groupOf;
    std::vector<std::vector<Option>> groups;
    std::vector<std::size_t> lastRow;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Option &o = candidates[i];
        // The key copies the identifiers before the row is moved into its group, so the order of
        // these steps matters.
        const auto [it, added] =
            groupOf.try_emplace(std::tuple(o.upperDieGroupId, o.lowerDieGroupId, o.thickness), groups.size());
        if (added) {
            groups.emplace_back();
            lastRow.push_back(i);
        }
        groups[it->second].push_back(std::move(o));
        lastRow[it->second] = i;
    }
    std::vector<std::size_t> groupOrder(groups.size());
    std::iota(groupOrder.begin(), groupOrder.end(), std::size_t{0});
    // Last rows differ between groups, so this order has no ties. It also decides the final order
    // of choices that Order finds equal.
    std::sort(groupOrder.begin(), groupOrder.end(),
              [&](std::size_t a, std::size_t b) { return lastRow[a] > lastRow[b]; });

    std::vector<BendDieChoice> choices;
    const double angle = query.bendAngle * degreesPerRadian;
    for (const std::size_t g : groupOrder) {
        if (const auto row = interpolateDeduction(std::move(groups[g]), angle)) {
            choices.push_back(makeDatabaseChoice(*row));
        }
    }
    if (addNeutralAxisChoice) {
        choices.push_back(makeNeutralAxisChoice(query, innerRadius));
    }

    const bool hem = std::abs(query.bendAngle) >= hemAngle;
    const auto closeHems = [&] {
        if (hem) {
            for (BendDieChoice &c : choices) {
                c.baseClass.innerRadius = innerRadius;
            }
        }
    };
    // The small addition breaks ties towards the larger radius: for 1.015625, the radii 1 and
    // 1.03125 are equally far, but against 1.025625 the second is nearer.
    const Order order{*this, query, innerRadius + 0.01};
    // For hems this order matters. With a radius of at least the thickness, choices are ranked by
    // their computed radii and then overwritten; with a smaller one they are overwritten first, so
    // all lie equally near and priority, upper die radius and opening decide.
    if (innerRadius >= query.thickness) {
        std::stable_sort(choices.begin(), choices.end(), order);
        closeHems();
    } else {
        closeHems();
        std::stable_sort(choices.begin(), choices.end(), order);
    }
    return choices;
}

// Refused input is logged and gives an empty list. Accepted input gives at least the neutral-axis
// choice, even without options, so an empty result means refusal.
std::vector<BendDieChoice> selectDieGroupsImpl(const std::vector<DieSelector::Option> &options,
                                               const std::vector<DieSelector::UpperDieGroup> &upperDieGroups,
                                               const std::vector<DieSelector::LowerDieGroup> &lowerDieGroups,
                                               const std::vector<DieSelector::DieGroupPriority> &priorities,
                                               double innerRadius, const DieSelector::Query &query)
{
    constexpr const char *object = "cam.bend";
    const auto identifiers = [](const auto &groups) {
        std::set<QString> ids;
        for (const auto &g : groups) {
            ids.insert(g.identifier);
        }
        return ids;
    };
    const std::set<QString> upperIds = identifiers(upperDieGroups);
    const std::set<QString> lowerIds = identifiers(lowerDieGroups);
    // Ensures that the group lookups during ranking succeed for each database choice. Priorities
    // are not checked; one for an unlisted pair has no effect.
    for (const auto &o : options) {
        if (!upperIds.contains(o.upperDieGroupId)) {
            SPDLOG_ERROR("{}.selectDieGroups(): Invalid option submitted. Expecting upperDieGroup of each option to be "
                         "part of submitted upperDieGroups",
                         object);
            return {};
        }
        if (!lowerIds.contains(o.lowerDieGroupId)) {
            SPDLOG_ERROR("{}.selectDieGroups(): Invalid option submitted. Expecting lowerDieGroup of each option to be "
                         "part of submitted lowerDieGroups",
                         object);
            return {};
        }
    }
    // A number that is not finite would make the order of the choices undefined.
    if (!std::isfinite(query.thickness) || !std::isfinite(query.bendAngle) || !std::isfinite(query.maxOpeningWidth)
        || !std::isfinite(innerRadius)) {
        SPDLOG_ERROR("{}.selectDieGroups(): Invalid query submitted. Expecting finite numbers", object);
        return {};
    }
    // So would one in the rows (a table cell read from null), besides giving values
    // computed from a hole in the table. A row that no bend can use is refused as well,
    // rather than left out of every choice or taken as it stands: a thickness or a size
    // below 0 or beyond every length, a deduction beyond every length (deductions are
    // signed, and most tabulated ones lie below 0), an angle outside the range of the row of
    // angle 0 that the interpolation starts from and the half turn, in degrees.
    const auto length = [](double value) { return std::isfinite(value) && std::abs(value) <= vngeo::largestLength; };
    const auto size = [&](double value) { return length(value) && value >= 0; };
    const bool rowsInRange =
        std::all_of(options.begin(), options.end(),
                    [&](const auto &o) {
                        // The angle needs no finiteness check of its own, since comparisons with
                        // NaN are false and infinity exceeds 180.
                        return size(o.thickness) && o.thickness > 0 && o.bendAngle >= 0 && o.bendAngle <= 180
                               && size(o.innerRadius) && length(o.sharpDeduction);
                    })
        && std::all_of(upperDieGroups.begin(), upperDieGroups.end(), [&](const auto &g) { return size(g.radius); })
        && std::all_of(lowerDieGroups.begin(), lowerDieGroups.end(), [&](const auto &g) { return size(g.openingWidth); });
    if (!rowsInRange) {
        SPDLOG_ERROR("{}.selectDieGroups(): Invalid rows submitted. Expecting finite numbers, thicknesses above 0, sizes "
                     "not below 0, sizes and deductions of at most 1e8 and angles from 0 to 180 degrees",
                     object);
        return {};
    }
    return DieSelector(options, upperDieGroups, lowerDieGroups, priorities, true).select(query, innerRadius);
}

} // namespace zorv::backend
