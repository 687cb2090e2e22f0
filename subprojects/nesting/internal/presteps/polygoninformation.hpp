#pragma once

// The precomputed polygon information of one boundary and its parts, per angle concept:
// the fitting rotations of every part, the inner-fit region of each in the boundary and
// the no-fit polygon of every unordered pair of them, in flat tables addressed by index
// arithmetic alone. Computed once before a nesting's search, on worker pools, then only
// read (also concurrently); the no-fit polygons that a preparation out of time left are
// computed when the search first reads them.
//
// Flat numbers: variant v of part p is offsets[p] + v. The pair of flat numbers i <= j is
// entry i + j (j + 1) / 2 of the triangular table and holds B + (-A), A the variant with
// the smaller number: A moved by t overlaps B exactly when t lies inside it.

#include "nesting/api/globalsettings.hpp"
#include "nesting/api/nestingrecords.hpp"
#include "nesting/intpolygon/inttypes.hpp"
#include "nesting/presteps/rectilinearsum.hpp"

#include "vnstd/vnstrongtype.hpp"

#include <boost/polygon/polygon.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vnnest {

struct InputDescriptorTag;
// The index of a part record in the part list of a computation.
using InputDescriptor = detail::VNStrongTypeBaseMinimal<unsigned int, InputDescriptorTag>;

using vngeo::d2::AngleConcept;

template <AngleConcept>
struct ModelTypes;

template <>
struct ModelTypes<AngleConcept::rectilinear>
{
    using Ring = vngeo::d2::RectilinearPolygon;
    using Polygon = vngeo::d2::RectilinearPolygonWithHoles;
    using InnerFitSet = boost::polygon::polygon_90_set_data<std::int32_t>;
};

template <>
struct ModelTypes<AngleConcept::general>
{
    using Ring = vngeo::d2::IntegerRing;
    using Polygon = vngeo::d2::IntegerPolygon;
    using InnerFitSet = boost::polygon::polygon_set_data<std::int32_t>;
};

// Writes the exclusive prefix sums of the counts into `offsets`; returns their total.
std::uint64_t exclusiveOffsets(const std::vector<std::uint64_t> &counts, std::vector<std::uint64_t> &offsets);
// n (n + 1) / 2 in checked 64-bit arithmetic; throws VNexception naming n when it
// overflows or exceeds `limit` entries.
[[nodiscard]] std::uint64_t triangleSize(std::uint64_t n, std::uint64_t limit);

// One entry per variant of every part (plain), or per unordered pair of them (triangular).
template <typename T>
struct OffsetTable
{
    std::vector<std::uint64_t> offsets;
    std::vector<T> data;

    [[nodiscard]] static OffsetTable plain(const std::vector<std::uint64_t> &counts)
    {
        OffsetTable table;
        table.data.resize(exclusiveOffsets(counts, table.offsets));
        return table;
    }
    [[nodiscard]] static OffsetTable triangular(const std::vector<std::uint64_t> &counts)
    {
        OffsetTable table;
        table.data.resize(triangleSize(exclusiveOffsets(counts, table.offsets), table.data.max_size()));
        return table;
    }

    [[nodiscard]] std::uint64_t flatNumber(InputDescriptor part, std::uint32_t variant) const
    {
        return offsets[part.value()] + variant;
    }
    [[nodiscard]] static std::uint64_t pairIndex(std::uint64_t i, std::uint64_t j)
    {
        return i <= j ? i + j * (j + 1) / 2 : j + i * (i + 1) / 2;
    }
};

// The preprocessed records of every part that belong to the present settings, in the
// order of the part's normalised rotations.
using PreprocessedTable = std::vector<std::vector<std::shared_ptr<const api::PreprocessedIopImpl>>>;

namespace presteps {

// One rotation of one part in the model's form, holes too small to take any part dropped.
template <AngleConcept concept_>
struct NfpSource
{
    typename ModelTypes<concept_>::Polygon shape;
    vngeo::CoordinateSystem<double, 2> coordinateSystem;
    // The preprocessed record the shape was made of: with the count of holes kept, it names
    // the shape across the preparations that share the record.
    const void *origin = nullptr;
};

template <AngleConcept concept_>
using VariantTable = std::vector<std::vector<NfpSource<concept_>>>;

// The smallest absolute doubled area of the outer ring of the model's outline over all
// records; the largest 64-bit value without records.
template <AngleConcept concept_>
[[nodiscard]] std::int64_t smallestPartArea(const PreprocessedTable &parts);
// The sources of every record, keeping the holes of doubled area at least `threshold`.
template <AngleConcept concept_>
[[nodiscard]] VariantTable<concept_> buildNfpSources(const PreprocessedTable &parts, std::int64_t threshold);

template <AngleConcept concept_>
struct VariantInnerFitResult
{
    InputDescriptor input;
    std::vector<NfpSource<concept_>> variants; // those with an inner-fit region
    std::vector<typename ModelTypes<concept_>::InnerFitSet> innerFitSets; // parallel to variants
    std::vector<vngeo::d2::IntBox> innerFitBoxes;                         // parallel to variants
};

struct NfpConfig
{
    InputDescriptor first;
    std::uint32_t firstVariant = 0;
    InputDescriptor second;
    std::uint32_t secondVariant = 0;
    friend bool operator==(const NfpConfig &, const NfpConfig &) = default;
};

template <AngleConcept concept_>
struct NoFitInfo
{
    NfpConfig config;
    typename ModelTypes<concept_>::Polygon polygon;
};

// The translations at which a part of box `part` lies in a rectangular boundary of box
// `boundary`: a box, which is a segment or a point when the part fits exactly in width or
// height; the inverted box when it does not fit.
[[nodiscard]] vngeo::d2::IntBox rectangleInnerFitBox(const vngeo::d2::IntBox &boundary, const vngeo::d2::IntBox &part);

// The variants of one part that fit into the boundary, with their inner-fit regions
// coarsened inward. In a rectangular boundary (`rectangular`) the region is the exact
// inner-fit box, kept also where it has no area.
template <AngleConcept concept_>
[[nodiscard]] VariantInnerFitResult<concept_>
computeInnerFit(InputDescriptor input, const std::vector<NfpSource<concept_>> &variants,
                const typename ModelTypes<concept_>::Ring &boundary, const vngeo::d2::IntPoint &boundaryMin,
                const vngeo::d2::IntPoint &boundaryMax, bool rectangular, double partLimit, double scale,
                const nesting::Input &nestingInput);

// An inner-fit ring of the general model shrunk by the margin that covers the rounding of
// edge crossings onto the grid, then coarsened inward: regions whose every point is a safe
// placement.
[[nodiscard]] std::vector<vngeo::d2::IntegerPolygon> safeInnerFitRegions(const vngeo::d2::IntegerRing &ring,
                                                                         double scale);

// B + (-A) of the key's two variants, coarsened outward; in the general model first grown
// by the crossing rounding margin, unless the sum is exact on the grid (two convex rings
// without holes, or two rings of axis-parallel edges).
template <AngleConcept concept_>
[[nodiscard]] NoFitInfo<concept_> computeNoFit(const NfpConfig &key, const VariantTable<concept_> &table,
                                               double scale);

// Job lists of at least this many jobs run on a worker pool, unless one thread is asked for.
inline constexpr std::size_t poolJobThreshold = 20;
[[nodiscard]] bool runsOnPool(std::size_t jobCount, std::uint32_t threadCount);
// The no-fit keys of every unordered pair of fitting variants, per part in `placeable`
// order, the variant paired with itself included.
[[nodiscard]] std::vector<NfpConfig> noFitKeys(const std::vector<InputDescriptor> &placeable,
                                               const std::vector<std::uint64_t> &counts);

} // namespace presteps

// No-fit polygons of earlier preparations, for later preparations of the same parts (a
// run that prepares its remaining parts before every sheet computes each pair once). A
// pair is known by the records its two shapes come from, the holes each keeps and the
// integer scale; the records must outlive the cache. Not for concurrent use.
class NoFitCache
{
public:
    struct Key
    {
        const void *first = nullptr;
        std::size_t firstHoles = 0;
        const void *second = nullptr;
        std::size_t secondHoles = 0;
        double scale = 0;
        friend auto operator<=>(const Key &, const Key &) = default;
    };

    template <AngleConcept concept_>
    [[nodiscard]] std::map<Key, typename ModelTypes<concept_>::Polygon> &polygons()
    {
        if constexpr (concept_ == AngleConcept::general) {
            return general;
        } else {
            return rectilinear;
        }
    }
    // The no-fit polygons computed so far in preparations that used the cache.
    [[nodiscard]] std::uint64_t computed() const { return computedCount; }
    void countComputed(std::uint64_t count) { computedCount += count; }

private:
    std::map<Key, ModelTypes<AngleConcept::general>::Polygon> general;
    std::map<Key, ModelTypes<AngleConcept::rectilinear>::Polygon> rectilinear;
    std::uint64_t computedCount = 0;
};

// The no-fit polygons that a preparation left to the search when its time ran out. Each
// is computed when the search first asks for it, once, by whichever worker asks first, and
// is then shared by every copy of the information. Safe for concurrent use.
template <AngleConcept concept_>
class PendingNoFits
{
public:
    using Polygon = typename ModelTypes<concept_>::Polygon;

    // `entries`: the size of the triangular table; `pending`: its entries left to compute.
    PendingNoFits(presteps::VariantTable<concept_> variants, double scale, std::uint64_t entries,
                  const std::vector<std::uint64_t> &pending);

    [[nodiscard]] bool holds(std::uint64_t entry) const { return isPending[entry] != 0; }
    // The polygon of a pending entry; `config` names its two variants, the one of the lower
    // flat number first.
    [[nodiscard]] const Polygon &polygon(std::uint64_t entry, const presteps::NfpConfig &config) const;

private:
    presteps::VariantTable<concept_> variants;
    double scale;
    std::vector<std::uint8_t> isPending;
    std::unique_ptr<std::atomic<bool>[]> ready;
    mutable std::vector<Polygon> polygons;
    mutable std::array<std::mutex, 64> locks;
};

template <AngleConcept concept_>
struct PolygonInformation
{
    typename ModelTypes<concept_>::Ring boundary;
    double boundaryArea = 0;
    double partLimit = 0;
    presteps::VariantTable<concept_> variants;
    OffsetTable<typename ModelTypes<concept_>::Polygon> noFitPolygons;
    OffsetTable<typename ModelTypes<concept_>::InnerFitSet> innerFitSets;
    // The exact inner-fit box of every variant in a rectangular boundary, also where it is
    // a segment or a point that the sets cannot hold; inverted boxes in other boundaries
    // (and an empty table where nobody filled it).
    OffsetTable<vngeo::d2::IntBox> innerFitBoxes;
    std::vector<InputDescriptor> unplaceableInputs;
    // The entries of noFitPolygons that the preparation left to the search; none when it
    // computed them all.
    std::shared_ptr<const PendingNoFits<concept_>> pendingNoFits;

    // The no-fit polygon of two variants given by part and variant index, as the table holds
    // it for the lower flat number (computed now when the preparation left it).
    [[nodiscard]] const typename ModelTypes<concept_>::Polygon &noFitPolygon(InputDescriptor firstPart,
                                                                             std::uint32_t firstVariant,
                                                                             InputDescriptor secondPart,
                                                                             std::uint32_t secondVariant) const
    {
        std::uint64_t i = noFitPolygons.flatNumber(firstPart, firstVariant);
        std::uint64_t j = noFitPolygons.flatNumber(secondPart, secondVariant);
        const std::uint64_t entry = noFitPolygons.pairIndex(i, j);
        if (!pendingNoFits || !pendingNoFits->holds(entry)) {
            return noFitPolygons.data[entry];
        }
        presteps::NfpConfig config{firstPart, firstVariant, secondPart, secondVariant};
        if (i > j) {
            config = {secondPart, secondVariant, firstPart, firstVariant};
        }
        return pendingNoFits->polygon(entry, config);
    }
};

struct PolygonInformationPerConcept
{
    std::vector<AngleConcept> concepts;
    PolygonInformation<AngleConcept::general> general;
    PolygonInformation<AngleConcept::rectilinear> rectilinear;
};

namespace presteps {

// With a cache, the no-fit polygons it holds are taken from it and those computed are
// added to it.
template <AngleConcept concept_>
[[nodiscard]] PolygonInformation<concept_> polygonInformation(const vngeo::d2::IntegerRing &boundary,
                                                              const nesting::Input &input,
                                                              const PreprocessedTable &preprocessed,
                                                              const api::GlobalSettings &settings,
                                                              NoFitCache *cache = nullptr,
                                                              std::optional<std::chrono::steady_clock::time_point>
                                                                  deadline = std::nullopt);

} // namespace presteps

// With a deadline, the no-fit polygons not computed by then are left to the search
// (PendingNoFits): a call whose time limit is shorter than its preparation still ends in time.
[[nodiscard]] PolygonInformationPerConcept
computePolygonInformation(const nesting::Input &input, const api::GlobalSettings &settings, NoFitCache *cache = nullptr,
                          std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// Everything a nesting run reads.
struct PreparedNesting
{
    std::vector<api::PreprocessedIop> parts;
    api::GlobalSettings settings;
    PolygonInformationPerConcept information;
    std::array<double, 4> fitnessWeights{};
};

[[nodiscard]] PreparedNesting prepareNesting(const std::vector<api::PreprocessedIop> &parts,
                                             const api::GlobalSettings &settings,
                                             std::array<double, 4> fitnessWeights, NoFitCache *cache = nullptr,
                                             std::optional<std::chrono::steady_clock::time_point> deadline =
                                                 std::nullopt);
// The parts that every listed angle concept finds unplaceable, ascending.
[[nodiscard]] std::vector<std::int32_t> unplaceableParts(const PreparedNesting &prepared);

} // namespace vnnest
