#pragma once

// The general nesting fed with clusters: groups of instances of one part, nested once
// into a small box, that the nestor places as single parts. Before every new sheet the
// run offers the clusters that the remaining counts still call for next to the single
// parts (prepared again, with the no-fit polygons of earlier sheets reused), has one
// sheet nested, and expands the clusters on it back into instances. A
// sheet that can simply be produced once more is repeated instead, without nesting.

#include "nesting/api/nestingrecords.hpp"
#include "entry/sheetbookkeeping.hpp"
#include "nesting/ga/searchbudget.hpp"
#include "presteps/polygoninformation.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vnnest {

struct Cluster
{
    // partIndex of each member: the part in the run's part list; placement: the member in
    // cluster coordinates.
    std::vector<api::NestedPart> members;
    vngeo::d2::InnerOuterPolygon outline;
    // In the run's own list: the clustered part. In the list of one sheet's input: the
    // record that stands for the cluster there.
    std::uint32_t partIndex = 0;
    // The outline prepared at the single rotation 0.
    api::PreprocessedData preprocessed;
};

struct OneSheetResult
{
    bool nested = false;
    std::vector<NestedSheet> sheets;
};

// Nests one sheet of a prepared input.
using SheetNestor = std::function<OneSheetResult(const PreparedNesting &)>;

// The input of one new sheet: a record per cluster in use (sourceIndex -1) followed by a
// record per part that needs instances beyond them (sourceIndex: the run's part index).
struct ClusteredInput
{
    PreparedNesting input;
    std::vector<Cluster> clusters; // partIndex: the cluster's record in input.parts
};

class ClusterRun
{
public:
    // Finds the clusters at once, nesting with `nestor` into a box of 1/16 of the
    // boundary's width and height. With a budget, each search that the nestor is given
    // gets its share of the time that remains (a cluster search a small one).
    ClusterRun(PreparedNesting input, SheetNestor nestor, SearchBudget budget = {});

    // Adds a new sheet or one more use of the last one; false when nothing more can be
    // produced. An exception leaves counters and sheets as they were.
    bool nestNext();
    [[nodiscard]] ClusteredInput nextInput() const;

    [[nodiscard]] bool canRepeatLast() const;
    void account(const NestedSheet &sheet);

    [[nodiscard]] const std::vector<Cluster> &clusters() const { return runClusters; }
    [[nodiscard]] const std::vector<NestedSheet> &sheets() const { return producedSheets; }
    [[nodiscard]] const PartCounters &counters() const { return partCounters; }

private:
    void buildClusters();

    PreparedNesting input;
    SheetNestor nestor;
    SearchBudget budget;
    // The no-fit polygons of the preparations before the sheets: the parts and clusters
    // that remain are the same records from sheet to sheet, so each pair is computed once.
    std::shared_ptr<NoFitCache> noFitCache = std::make_shared<NoFitCache>();
    std::vector<Cluster> runClusters;
    std::vector<NestedSheet> producedSheets;
    PartCounters partCounters;
};

// No part of the input can be placed: every listed angle concept finds every part
// unplaceable, or no concept has information at all because no part fits at any
// rotation (then the concepts list no unplaceable part either). True without parts.
[[nodiscard]] bool nothingPlaceable(const PreparedNesting &prepared);

// The last sheet with every cluster record replaced by the cluster's members, their
// placements composed with the record's, and every index mapped to the run's parts.
// Throws VNexception for a cluster record that has no cluster.
[[nodiscard]] NestedSheet expandClusters(const std::vector<api::PreprocessedIop> &parts,
                                         const std::vector<Cluster> &clusters, const std::vector<NestedSheet> &sheets);

} // namespace vnnest
