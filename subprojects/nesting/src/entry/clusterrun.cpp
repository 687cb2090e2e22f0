/*
 * Groups instances of a part into clusters and offers each cluster to the sheet search as one
 * larger part. The constructor searches a small box for parts with enough demand and keeps the
 * groups it finds. Each nestNext then repeats the last sheet, or builds an input of clusters and
 * single instances from the counts still open, searches one sheet and turns its clusters back into
 * their members. The counters of placed instances link these steps, so a sheet must be accounted
 * for before the next input is built.
 */
#include "entry/clusterrun.hpp"

#include "nesting/api/preprocessing.hpp"
#include "entry/clusteroutline.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vnnest {

namespace {

// The small box of the cluster search spans this share of the boundary's width and
// height; limits that scale with the area scale with its square.
constexpr double clusterBoxScale = 0.0625;
// 1/16 squared is 1/256, so an area-bound limit of 512 for the whole boundary becomes 2 for the
// small box.
constexpr double clusterAreaScale = clusterBoxScale * clusterBoxScale;
// Of the clusters the remaining minimum would hold, this share is offered, so that some
// single instances are left to fill the gaps.
constexpr double clusterShare = 0.9375;
// Under a time budget a cluster search, of one part in a small box, counts as this share
// of a sheet's search.
constexpr double clusterSearchWeight = 0.25;

// trunc(floor(d / s) * share): the clusters of s members to offer for d instances.
std::int64_t clusterCount(std::int64_t d, std::int64_t s)
{
    // The integer division drops the incomplete cluster first. For d = 10 and s = 3 it gives 3,
    // times 0.9375 is 2.81, so 2 clusters are offered. With only one full cluster the result is 0,
    // so at least 2 * s instances are needed.
    return static_cast<std::int64_t>(static_cast<double>(d / s) * clusterShare);
}

// A placement p of a group mapped by q: q after p.
vngeo::CoordinateSystem<double, 2> composed(const vngeo::CoordinateSystem<double, 2> &q,
                                            const vngeo::CoordinateSystem<double, 2> &p)
{
    // Applies only the matrix of q. The origin of q is added once, to the mapped origin of p,
    // because the axes are directions and must not be shifted.
    const auto map = [&](double x, double y) {
        return vngeo::Vector<double, 2>{x * q.unitaryMatrix(0, 0) + y * q.unitaryMatrix(0, 1),
                                        x * q.unitaryMatrix(1, 0) + y * q.unitaryMatrix(1, 1)};
    };
    vngeo::CoordinateSystem<double, 2> result;
    result.origin = q.origin + map(p.origin.x(), p.origin.y());
    for (std::size_t column = 0; column < 2; ++column) {
        const vngeo::Vector<double, 2> axis = map(p.unitaryMatrix(0, column), p.unitaryMatrix(1, column));
        result.unitaryMatrix(0, column) = axis.x();
        result.unitaryMatrix(1, column) = axis.y();
    }
    return result;
}

} // namespace

ClusterRun::ClusterRun(PreparedNesting prepared, SheetNestor sheetNestor, SearchBudget searchBudget)
    : input(std::move(prepared))
    , nestor(std::move(sheetNestor))
    , budget(searchBudget)
    , partCounters(input.parts.size())
{
    // The cluster searches run during construction and use the input, the nestor, the budget and
    // the counters, so all of these must be set by now.
    buildClusters();
}

void ClusterRun::buildClusters()
{
    const api::GlobalSettings &settings = input.settings;
    const vngeo::Box<double, 2> &bounds = settings.boundary.polygon.boundingBox();
    // A copy in which only the boundary differs, so the cluster search keeps the spacing and
    // search settings of the sheets.
    api::GlobalSettings small = settings;
    small.boundary.polygon = vngeo::d2::oriented(
        vngeo::d2::createRectangle(0, 0, (bounds.upper.x() - bounds.lower.x()) * clusterBoxScale,
                                   (bounds.upper.y() - bounds.lower.y()) * clusterBoxScale),
        1);
    small.boundary.area = small.boundary.polygon.area();
    small.boundary.partLimit = settings.boundary.partLimit * clusterAreaScale;

    // Clusters only make the sheets' searches easier: once half of the call's time is
    // gone, the sheets get the rest.
    const std::optional<std::chrono::steady_clock::time_point> lastStart =
        budget.deadline ? std::optional(budget.start + (*budget.deadline - budget.start) / 2) : std::nullopt;
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        // Leaves the loop instead of skipping one part: the clusters found so far stay in use, and
        // the remaining parts are offered as single instances only.
        if (lastStart && std::chrono::steady_clock::now() >= *lastStart) {
            break;
        }
        const api::PreprocessedIop &part = input.parts[i];
        // During construction nothing has been placed yet, so d is the part's minCount.
        const std::int64_t d = std::int64_t{part.minCount} - partCounters.placed[i];
        // A cluster has two members at least and fewer than the instances wanted.
        if (d < 3) {
            continue;
        }
        const api::PreprocessedIop record = api::preprocessIop(
            part.polygon, part.rotations, small, part.preprocessed, static_cast<std::int32_t>(d), part.limitValue,
            static_cast<std::int32_t>(std::int64_t{part.maxCount} - partCounters.placed[i]), part.sourceIndex);
        PreparedNesting one = prepareNesting({record}, small, input.fitnessWeights, nullptr, budget.preparationDeadline());
        if (nothingPlaceable(one)) {
            continue;
        }
        // The total counts this part and those after it at a quarter each, plus the sheets
        // expected. With 4 parts, i = 1 and 5 sheets to come, this search weighs 0.25 out of 5.75.
        budget.limit(one.settings.geneticAlgorithm, clusterSearchWeight,
                     clusterSearchWeight * double(input.parts.size() - i) +
                         budget.sheetsLeft(sheetsToCome(input.parts, partCounters.placed, settings.boundary.area),
                                           producedSheets));
        const OneSheetResult r = nestor(one);
        if (!r.nested || r.sheets.empty()) {
            continue;
        }
        const std::int64_t s = static_cast<std::int64_t>(r.sheets.back().placements.size());
        // One member brings no gain, and a cluster that uses up the whole demand leaves no single
        // instance for the gaps. The last test also drops cases such as d = 5 and s = 3, where no
        // cluster would ever be offered.
        if (s <= 1 || d <= s || clusterCount(d, s) == 0) {
            continue;
        }
        Cluster cluster;
        cluster.members = r.sheets.back().placements;
        // The search numbered the members within its one-record input. They must index input.parts
        // before clusterOutline reads them, and nextInput and expandClusters rely on the same
        // numbering.
        for (api::NestedPart &member : cluster.members) {
            member.partIndex = static_cast<std::uint32_t>(i);
        }
        cluster.outline = clusterOutline(input.parts, cluster.members);
        cluster.partIndex = static_cast<std::uint32_t>(i);
        // Prepared with the full settings, not the small box's, because the cluster is placed on
        // real sheets. It is offered unrotated only.
        cluster.preprocessed =
            preprocessPart(cluster.outline, {0.0}, settings, api::PreprocessedData{cluster.outline, {}});
        runClusters.push_back(std::move(cluster));
    }
}

bool ClusterRun::canRepeatLast() const
{
    return partCounters.canRepeatLast(input.parts, producedSheets);
}

void ClusterRun::account(const NestedSheet &sheet)
{
    partCounters.account(input.parts, sheet);
}

// Builds the records for one sheet from the counts still open: clusters first, then the single
// instances they leave over. The clusters are returned too, because expandClusters needs them to
// undo the grouping.
ClusteredInput ClusterRun::nextInput() const
{
    std::vector<api::PreprocessedIop> records;
    std::vector<Cluster> inUse;
    for (const Cluster &c : runClusters) {
        const api::PreprocessedIop &part = input.parts[c.partIndex];
        const std::int64_t s = static_cast<std::int64_t>(c.members.size());
        const std::int64_t rem = std::int64_t{part.minCount} - partCounters.placed[c.partIndex];
        // A cluster is dropped for this sheet once the open minimum no longer exceeds its size,
        // which happens as sheets fill up.
        if (!(rem > s && s > 1)) {
            continue;
        }
        const std::int64_t k = clusterCount(rem, s);
        if (k == 0) {
            continue;
        }
        api::PreprocessedIop record;
        record.polygon = c.outline;
        record.minCount = static_cast<std::int32_t>(k);
        record.maxCount = static_cast<std::int32_t>(k);
        record.rotations = {0.0};
        record.preprocessed = c.preprocessed;
        record.netArea = c.outline.area();
        record.limitValue = static_cast<double>(s) * part.limitValue;
        // Marks the record as a cluster; expandClusters tells clusters from single parts by this
        // value alone.
        record.sourceIndex = -1;
        records.push_back(std::move(record));
        Cluster copy = c;
        // The copy's index now points into records, while the cluster kept in runClusters still
        // points into input.parts.
        copy.partIndex = static_cast<std::uint32_t>(records.size() - 1);
        inUse.push_back(std::move(copy));
    }
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        std::int64_t asked = 0;
        for (const Cluster &c : inUse) {
            const auto members = std::count_if(c.members.begin(), c.members.end(),
                                               [&](const api::NestedPart &m) { return m.partIndex == i; });
            asked += members * records[c.partIndex].minCount;
        }
        const api::PreprocessedIop &part = input.parts[i];
        const std::int64_t taken = partCounters.placed[i] + asked;
        // Takes what the clusters use off the part's own demand. With a minimum and maximum of 10
        // and clusters of 3, two clusters take 6 and the single record asks for 4. A part already
        // at its maximum gets no record.
        if (std::int64_t{part.maxCount} - partCounters.placed[i] > asked) {
            api::PreprocessedIop record = part;
            record.minCount = static_cast<std::int32_t>(part.minCount - taken);
            record.maxCount = static_cast<std::int32_t>(part.maxCount - taken);
            // Replaces the caller's source index by the index into input.parts, so that a
            // placement can be traced back through the record.
            record.sourceIndex = static_cast<std::int32_t>(i);
            records.push_back(std::move(record));
        }
    }
    return {prepareNesting(records, input.settings, input.fitnessWeights, noFitCache.get(),
                           budget.preparationDeadline()),
            std::move(inUse)};
}

// Adds one sheet, or one more copy of the last, and answers false when all maxima are reached,
// nothing can be placed or the search finds no sheet.
bool ClusterRun::nestNext()
{
    if (input.parts.empty() || partCounters.allMaxReached()) {
        return false;
    }
    // A repeat costs no search. If the last sheet holds 4 of a part with a maximum of 10, it is
    // used twice; then 2 remain and a new search is due.
    if (canRepeatLast()) {
        account(producedSheets.back());
        ++producedSheets.back().multiplicity;
        return true;
    }
    ClusteredInput next = nextInput();
    if (nothingPlaceable(next.input)) {
        return false;
    }
    budget.limit(next.input.settings.geneticAlgorithm, 1.0,
                 budget.sheetsLeft(sheetsToCome(input.parts, partCounters.placed, input.settings.boundary.area),
                                   producedSheets));
    const OneSheetResult r = nestor(next.input);
    if (!r.nested || r.sheets.empty()) {
        return false;
    }
    // Must come before account, which counts by the indices of input.parts and not by those of the
    // records.
    NestedSheet sheet = expandClusters(next.input.parts, next.clusters, r.sheets);
    account(sheet);
    producedSheets.push_back(std::move(sheet));
    return true;
}

bool nothingPlaceable(const PreparedNesting &prepared)
{
    // An input without parts also counts as not placeable, as both sizes are then zero.
    return prepared.information.concepts.empty() || unplaceableParts(prepared).size() == prepared.parts.size();
}

// Expands the last of the given sheets only. Single parts keep their placement and get back their
// index in input.parts.
NestedSheet expandClusters(const std::vector<api::PreprocessedIop> &parts, const std::vector<Cluster> &clusters,
                           const std::vector<NestedSheet> &sheets)
{
    NestedSheet expanded;
    if (sheets.empty()) {
        return expanded;
    }
    for (const api::NestedPart &q : sheets.back().placements) {
        const api::PreprocessedIop &record = parts.at(q.partIndex);
        if (record.sourceIndex != -1) {
            expanded.placements.push_back({static_cast<std::uint32_t>(record.sourceIndex), q.placement});
            continue;
        }
        const auto cluster = std::find_if(clusters.begin(), clusters.end(),
                                          [&](const Cluster &c) { return c.partIndex == q.partIndex; });
        if (cluster == clusters.end()) {
            throw VNexception("sheet places cluster record " + std::to_string(q.partIndex) + ", which has no cluster");
        }
        for (const api::NestedPart &m : cluster->members) {
            // A cluster put at (100, 50) without a turn moves its member at (10, 5) to (110, 55).
            expanded.placements.push_back({m.partIndex, composed(q.placement, m.placement)});
        }
    }
    return expanded;
}

} // namespace vnnest
