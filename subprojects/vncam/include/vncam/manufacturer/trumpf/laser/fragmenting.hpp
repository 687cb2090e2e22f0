#pragma once

// Cutting the scrap inside the holes of a nested sheet into pieces small enough to fall
// between the slats: a grid of straight cuts along the long side of each hole, its chords
// kept clear of the contour, and the size, length and effort of the cuts. Congruent holes
// are planned once and moved. The object is shared by the threads that plan one sheet;
// every cache has a mutex of its own, held while a missing entry is computed.
//
// Lock order (outer first): effort, cut length, fragment cache; the clearance mutex is a
// leaf taken at any depth.

#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vngeo/d1/intervalindex.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

class BoxGrid;
using vngeo::d1::IntervalIndex;

// The cuts that break up the scrap of one hole.
struct Fragment
{
    PolygonDescriptor polygonId;
    std::uint32_t pathCount = 0;
    // One full cut per usable grid line; pathPoints and lineEnds run parallel to it.
    std::vector<vngeo::d2::Path> paths;
    // The crossings with the other grid lines on each cut.
    std::vector<std::vector<vngeo::Point2d>> pathPoints;
    // The two contour samples each cut runs between.
    std::vector<std::pair<IntervalIndex, IntervalIndex>> lineEnds;
    // Cuts from near the middle of a grid line outwards to the contour.
    std::vector<vngeo::d2::Path> halfPaths;
    double cellDiagonal = 0;
};

struct FragmentKey
{
    double size = 0;
    std::uint32_t sampleCount = 0;
    std::uint32_t shapeClass = 0;

    friend bool operator==(const FragmentKey &, const FragmentKey &) = default;
};

// How the pieces are sized; set where the sheet's program is planned.
struct FragmentingSettings
{
    double lengthA = 0;
    // The approach-code cell limits apply only for 0 and 1.
    std::uint32_t selector = 0;
    std::string technologyCode;
    // 1 takes baseSizeA, any other value baseSizeB.
    std::uint32_t baseSelector = 0;
    // How far cut ends stay off the contour.
    double retractWidth = 0;
    std::string approachCode;
    double lengthB = 0;
    double sizeFactor = 1;
    double baseSizeA = 0;
    double baseSizeB = 0;
    // Used unchanged when not 0.
    double fixedFragmentSize = 0;
    // The longest total cut for which a hole is fragmented; 0 for no limit.
    double maxFragmentCutLength = 0;
};

namespace fragmentdetail {

struct SizeClassHash
{
    std::size_t operator()(const std::pair<double, std::int32_t> &key) const noexcept;
};
struct FragmentKeyHash
{
    std::size_t operator()(const FragmentKey &key) const noexcept;
};

// The chords of the grid line at `level` (y of a horizontal line, x of a vertical one) over
// the sample points: pairs of samples where the line runs inside the polygon.
void gridLineChords(const vnstd::vector<vngeo::Point2d> &samples, double level, bool horizontal,
                    std::vector<std::pair<IntervalIndex, IntervalIndex>> &out);
// Pushes ends of different chords that meet the contour fewer than 27 samples apart away
// from each other, never nearer than that to the other end of their own chord.
void separateChordEnds(std::vector<std::pair<IntervalIndex, IntervalIndex> *> &chords, std::uint32_t sampleCount);

} // namespace fragmentdetail

class Fragmenting
{
public:
    // The part handler must outlive the object and keep its polygons.
    Fragmenting(const PartHandler &partData, FragmentingSettings settings);
    ~Fragmenting();
    Fragmenting(const Fragmenting &) = delete;
    Fragmenting &operator=(const Fragmenting &) = delete;

    // The smallest distance from the polygon to its parent and its parent's other
    // children; the largest double for a polygon without parent. Computed once.
    [[nodiscard]] double clearance(std::uint32_t polygon) const;
    [[nodiscard]] double fragmentSize(std::uint32_t polygon) const;
    // (largest cell edge, approach value) for the two approach codes that limit cells;
    // (0, 0) otherwise.
    [[nodiscard]] std::pair<double, double> approachCodeCellLimits() const;

    // The cuts of a grid of chords (pairs of sample indices) over a polygon turned by
    // angle, turned back.
    [[nodiscard]] Fragment convertPointPairsToFragment(
        PolygonDescriptor polygonId, const vngeo::d2::Polygon &polygon, const vnstd::vector<vngeo::Point2d> &samples,
        double angle, const vnstd::vector<std::pair<IntervalIndex, IntervalIndex>> &horizontalLines,
        const vnstd::vector<std::pair<IntervalIndex, IntervalIndex>> &verticalLines, double xSpacing,
        double ySpacing) const;
    // The point at which a cut from sample n towards target stops short of the contour.
    [[nodiscard]] vngeo::Point2d retractFromContour(PolygonDescriptor polygonId, const vngeo::d2::Polygon &polygon,
                                                    const vnstd::vector<vngeo::Point2d> &samples, std::uint32_t n,
                                                    vngeo::Point2d target) const;
    [[nodiscard]] Fragment computeFragment(PolygonDescriptor polygonId, double size) const;
    // The cuts of the polygon: computed once per key, moved for congruent copies.
    [[nodiscard]] Fragment fragment(PolygonDescriptor polygonId) const;

    [[nodiscard]] double fragmentCutLength(std::uint32_t polygon) const;
    [[nodiscard]] double fragmentingEffort(std::uint32_t polygon) const;
    [[nodiscard]] bool isFragmentable(std::uint32_t polygon) const;

    const PartHandler *partData;
    double lengthA;
    std::uint32_t selector;
    std::string technologyCode;
    std::uint32_t baseSelector;
    double retractWidth;
    std::string approachCode;
    double lengthB;
    double sizeFactor;
    double baseSizeA;
    double baseSizeB;
    double fixedFragmentSize;
    double maxFragmentCutLength;
    mutable std::unordered_map<std::pair<double, std::int32_t>, double, fragmentdetail::SizeClassHash> effortCache;
    mutable std::mutex effortMutex;
    mutable std::unordered_map<FragmentKey, Fragment, fragmentdetail::FragmentKeyHash> fragmentCache;
    mutable std::mutex fragmentMutex;
    mutable std::unordered_map<std::pair<double, std::int32_t>, double, fragmentdetail::SizeClassHash> cutLengthCache;
    mutable std::mutex cutLengthMutex;
    // Negative: not computed yet.
    mutable std::vector<double> clearanceCache;
    mutable std::mutex clearanceMutex;
    // The boxes of the polygons, for the clearances; made on first use under clearanceMutex.
    mutable std::unique_ptr<BoxGrid> siblingGrid;
};

} // namespace vncam::manufacturer::trumpf::laser
