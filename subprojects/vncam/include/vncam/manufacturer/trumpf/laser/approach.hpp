#pragma once

// How the laser enters and leaves the contours of one nested sheet: the lead-in from a
// pierce point in the scrap (the longest approach of the technology that keeps clear of
// every contour, fragment cut and the sheet edge, else a straight fallback along the
// normal), the re-entry into a contour already cut, the run-out over the kerf with the beam
// suppressed, the start points, and the lengths the cut leaves at the approach. Planning
// repeats for the same contours many times, so every result is kept in a table with a
// mutex of its own; stored values keep their addresses for the object's lifetime.
//
// Lock order: start-sample memo, then feasibility memo, then the fragmenting object's
// locks; the approach memo, then the fragmenting object's locks.

#include "vncam/manufacturer/trumpf/laser/action.hpp"
#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vngeo/d2/path.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

// The least distance of a pierce point from every contour, its own too (mm).
inline constexpr double minimumPierceClearance = 0.49;

class BoxGrid;
class TiltAnalysis;

// The approach of one contour size class: {approachValue1, approachValue2, approachValue3,
// approachKind} of the technology's approach data.
struct ApproachParameters
{
    double minLength = 0;
    double maxLength = 0;
    double radius = 0;
    std::uint32_t kind = 0;
};

// Size class 0 small, 1 medium, 2 big.
[[nodiscard]] ApproachParameters approachParameters(const CutTechnology &technology, std::size_t sizeClass);

// Planned movements in cutting order and the laser actions that go with them.
struct PathActions
{
    std::vector<vngeo::d2::Segment> segments;
    std::vector<Action> actions;
};

// How the per-part step asks a contour to be resumed: mode 1 explicit approach parameters,
// 2 an explicit re-cut distance (mm).
struct ContourStart
{
    std::uint8_t mode = 0;
    double distance = 0;
};

// Free samples from `first` to the blocked sample `end` (0 when the run reaches the last).
struct FreeRun
{
    std::uint32_t first = 0;
    std::uint32_t end = 0;
};

namespace approachdetail {

// The key of every memo table; fields a table does not use stay zero.
struct MemoKey
{
    std::string technology;
    std::int32_t sizeClass = 0;
    std::uint32_t flags = 0;
    std::int64_t first = 0;
    std::int64_t second = 0;
    std::uint32_t polygon = 0;
    std::array<double, 3> values{};

    friend bool operator==(const MemoKey &, const MemoKey &) = default;
};
struct MemoKeyHash
{
    std::size_t operator()(const MemoKey &key) const noexcept;
};
template <typename Value>
using Memo = std::unordered_map<MemoKey, Value, MemoKeyHash>;

} // namespace approachdetail

class Approach
{
public:
    // ---- set where the sheet's program is planned -------------------------------------------
    double sheetWidth = 0;
    double sheetHeight = 0;
    double sheetThickness = 0;
    std::string machineCode;
    std::vector<CutTechnology> technologies;
    const PartHandler *sheetData = nullptr;
    // Null for a sheet without scrap cuts.
    const Fragmenting *fragmenting = nullptr;
    // Samples run over an existing kerf with the beam suppressed, and samples cut again
    // before the start on re-entry.
    std::uint32_t suppressedSampleCount = 0;
    std::uint32_t recutSampleCount = 0;
    // Per size class: 0 reduced piercing (11), 1 normal piercing (10).
    std::array<std::int32_t, 3> pierceSelection{};
    // Half the widest kerf of the sheet's technologies: no lead-in comes nearer to a contour
    // than that, but where it arrives at its own.
    double halfKerf = 0;
    // How far a lead-in's pierce point keeps from every contour: the least clearance, or
    // half the kerf where that is wider.
    [[nodiscard]] double pierceClearance() const { return std::max(minimumPierceClearance, halfKerf); }

    // ---- small services ---------------------------------------------------------------------
    [[nodiscard]] static std::int32_t sizeClassOf(std::int32_t contourCode);
    [[nodiscard]] static std::int32_t contourCodeOf(std::int32_t contourType);
    [[nodiscard]] static std::int32_t pierceTypeOf(std::int32_t index);
    [[nodiscard]] std::int32_t sizeClass(std::uint32_t polygon) const;
    [[nodiscard]] std::int32_t pierceMode(std::uint32_t polygon) const;
    [[nodiscard]] std::int32_t cutMode(std::uint32_t polygon) const;
    [[nodiscard]] std::uint32_t totalSampleCount() const { return suppressedSampleCount + recutSampleCount; }
    [[nodiscard]] std::uint32_t recutSamples() const { return recutSampleCount; }
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> shiftBySuppressed(std::uint32_t index,
                                                                            std::uint32_t other) const
    {
        return {index + suppressedSampleCount, other};
    }
    // The record of that name, else the first, else the default of the machine and thickness.
    [[nodiscard]] CutTechnology technology(std::string_view name) const;
    [[nodiscard]] bool allowsSuppressedRun(std::string_view technologyName) const;
    [[nodiscard]] std::pair<std::uint32_t, bool> suppressedRunSamples(std::string_view technologyName) const;
    [[nodiscard]] double approachSpan(std::string_view technologyName, std::uint32_t polygon) const;
    [[nodiscard]] double approachRadiusCap(std::uint32_t polygon, const ApproachParameters &parameters) const;
    // The width of the closing piece of a contour: the microjoint width of the machine, the
    // technology's gas and the sheet thickness.
    [[nodiscard]] double closingValue(std::string_view technologyName) const;

    // ---- approaches ---------------------------------------------------------------------------
    [[nodiscard]] PathActions approachFromLine(std::string_view technologyName, std::uint32_t polygon,
                                               const ApproachParameters &parameters, vngeo::Point2d start,
                                               vngeo::Point2d end, bool noCorrection) const;
    [[nodiscard]] std::vector<Action> approachActionsFromLine(std::string_view technologyName, std::uint32_t polygon,
                                                              const ApproachParameters &parameters,
                                                              vngeo::Point2d start, vngeo::Point2d end,
                                                              bool noCorrection) const;
    [[nodiscard]] PathActions approachAt(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                                         double length, const ApproachParameters &parameters, bool forward) const;

    [[nodiscard]] bool checkApproach(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                                     bool reducedClearance, double length, bool forward, bool checkFragments,
                                     const ApproachParameters &parameters) const;
    [[nodiscard]] bool isApproachPossible(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                                          bool reducedClearance, bool forward, bool checkFragments) const;
    // The caller holds approachMutex.
    [[nodiscard]] bool approachFits(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                                    bool reducedClearance, double length, bool forward, bool checkFragments) const;
    [[nodiscard]] const PathActions &approachPath(std::string_view technologyName, std::uint32_t polygon,
                                                  std::uint32_t sample, bool forward, bool checkFragments) const;

    // An approach can be cut at the sample: the planner's own where one fits, else the
    // fallback where it keeps clear. Where neither does, the fallback is empty.
    [[nodiscard]] bool admitsApproach(std::string_view technologyName, std::uint32_t polygon, std::uint32_t sample,
                                      bool forward) const;
    [[nodiscard]] const PathActions &fallbackApproach(std::string_view technologyName, std::uint32_t polygon,
                                                      std::uint32_t sample, bool forward) const;
    [[nodiscard]] bool approachHitsOwnContour(const vngeo::d2::Path &approach, std::uint32_t polygon,
                                              bool reducedClearance, double distance) const;
    [[nodiscard]] bool approachHitsPolygon(const vngeo::d2::Path &approach, std::uint32_t polygon,
                                           bool reducedClearance, double distance) const;
    [[nodiscard]] bool approachHitsFragments(const vngeo::d2::Path &approach, std::uint32_t polygon,
                                             bool reducedClearance) const;

    // ---- re-entry, run-out, normals -------------------------------------------------------------
    // stop: a sample the back-off must not pass, -1 for none.
    [[nodiscard]] const PathActions &reentry(std::string_view technologyName, std::uint32_t polygon,
                                             std::uint32_t start, std::int32_t stop, bool forward,
                                             const ContourStart &startRecord) const;
    [[nodiscard]] const PathActions &runOut(std::string_view technologyName, std::uint32_t polygon, std::uint32_t end,
                                            std::int32_t stop, bool forward) const;
    [[nodiscard]] double lengthByThickness(std::string_view technologyName) const;
    [[nodiscard]] const std::vector<vngeo::d2::Segment> &normalSegment(std::string_view technologyName,
                                                                       std::uint32_t polygon, double x, double y,
                                                                       double length) const;

    // ---- start points -----------------------------------------------------------------------------
    [[nodiscard]] std::vector<std::uint32_t> startCandidates(std::string_view technologyName, std::uint32_t polygon,
                                                             bool reducedClearance, bool useFragments) const;
    // The middles of the longest free runs (merged first); every sample when one run is the
    // whole contour.
    [[nodiscard]] static std::vector<std::uint32_t> candidatesOfRuns(vngeo::d1::IndexRanges runs, std::uint32_t n);
    // nearSample: all bits set for none.
    [[nodiscard]] std::uint32_t startSample(std::string_view technologyName, std::uint32_t polygon,
                                            std::uint32_t nearSample) const;
    [[nodiscard]] std::uint32_t approachSampleSpan(const vngeo::d2::Polygon &polygon, std::int32_t sizeClass,
                                                   std::string_view technologyName, double width) const;

    // ---- memo tables ------------------------------------------------------------------------------
    mutable approachdetail::Memo<PathActions> reentryMemo;
    mutable std::mutex reentryMutex;
    mutable approachdetail::Memo<PathActions> fallbackMemo;
    mutable std::mutex fallbackMutex;
    mutable approachdetail::Memo<PathActions> runOutMemo;
    mutable std::mutex runOutMutex;
    mutable approachdetail::Memo<std::vector<vngeo::d2::Segment>> normalMemo;
    mutable std::mutex normalMutex;
    mutable approachdetail::Memo<bool> feasibilityMemo;
    mutable std::mutex feasibilityMutex;
    mutable approachdetail::Memo<PathActions> approachMemo;
    // The entries of approachMemo by polygon (under approachMutex).
    mutable std::unordered_map<std::uint32_t, std::vector<const std::pair<const approachdetail::MemoKey, PathActions> *>>
        approachesByPolygon;
    mutable std::mutex approachMutex;
    mutable approachdetail::Memo<std::uint32_t> startMemo;
    mutable std::mutex startMutex;
    // The polygons by their boxes, made on first use: an approach is tested only against the
    // polygons near it.
    mutable std::unique_ptr<BoxGrid> polygonGrid;
    mutable std::mutex gridMutex;

    Approach();
    ~Approach();
    Approach(const Approach &) = delete;
    Approach &operator=(const Approach &) = delete;

private:
    [[nodiscard]] approachdetail::MemoKey approachKey(std::string_view technologyName, std::uint32_t polygon,
                                                      std::uint32_t sample, bool forward, bool checkFragments) const;
    [[nodiscard]] bool isFragmented(std::uint32_t polygon) const;
    // The polygons whose boxes come within the distance of the path's box, ascending.
    [[nodiscard]] std::vector<std::uint32_t> polygonsNear(const vngeo::d2::Path &path, double distance) const;
};

// The technology of a sheet for the part handler: the lengths its cut leaves at the
// approach and the predicates of the start-point search.
class LaserTechnologyContext
{
public:
    std::vector<CutTechnology> technologies;
    std::string machineCode;
    double sheetThickness = 0;
    const PartHandler *sheetData = nullptr;
    const TiltAnalysis *tiltAnalysis = nullptr;
    double junctionFactor = 0;
    double tiltScale = 1;
    double minimumEndLength = 0;
    double maximumEndLength = 0;
    double radiusAllowance = 0;

    [[nodiscard]] CutTechnology technology(std::string_view name) const;
    // How far the cut of a contour stops short of its start: more for a part that may rise
    // when cut free, and for an approach that meets the contour at a flat angle.
    [[nodiscard]] double contourEndLength(std::uint32_t polygon, std::uint32_t nozzleSample,
                                          std::string_view technologyName,
                                          const std::vector<vngeo::d2::Segment> &approachSegments,
                                          std::uint32_t startSample, bool forward) const;
    // The stretch of the contour beside the approach that its cut takes up.
    [[nodiscard]] double approachClearanceLength(std::string_view technologyName, std::uint32_t contourIndex,
                                                 const std::vector<vngeo::d2::Segment> &approachPath,
                                                 std::uint32_t sampleIndex, double kerfFactor, bool before) const;
    [[nodiscard]] static std::optional<vngeo::d2::Segment> firstArcSegment(const std::vector<vngeo::d2::Segment> &path);

    // Path k of the list comes within the distance of the polygon's sample.
    struct SampleNearPath
    {
        const std::vector<vngeo::d2::Path> *paths = nullptr;
        double distance = 0;
        const vngeo::d2::Polygon *polygon = nullptr;
        std::uint32_t sample = 0;
        [[nodiscard]] bool operator()(std::size_t k) const;
    };
    [[nodiscard]] SampleNearPath sampleNearPath(const std::vector<vngeo::d2::Path> &paths, double distance,
                                                std::uint32_t polygon, std::uint32_t sample) const;
    // Orders samples of one polygon by x + y, and by x - y.
    struct LessAlongSum
    {
        const vngeo::d2::Polygon *polygon = nullptr;
        [[nodiscard]] bool operator()(std::uint32_t j, std::uint32_t k) const;
    };
    struct LessAlongDifference
    {
        const vngeo::d2::Polygon *polygon = nullptr;
        [[nodiscard]] bool operator()(std::uint32_t j, std::uint32_t k) const;
    };
    [[nodiscard]] LessAlongSum lessAlongSum(std::uint32_t polygon) const;
    [[nodiscard]] LessAlongDifference lessAlongDifference(std::uint32_t polygon) const;
};

} // namespace vncam::manufacturer::trumpf::laser
