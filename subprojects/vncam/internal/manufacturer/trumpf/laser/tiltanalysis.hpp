#pragma once

// Whether a part of a nested sheet that comes free rests safely on the slats of the
// machine's pallet: the support points under it, how far it tips and rises when it is cut
// free at a point of its contour, and whether a path keeps clear of a part that may tilt.
// Translated copies that see the same slats form one group and are evaluated once; every
// expensive result is kept in an insert-only cache with a mutex of its own, so the object
// can be shared by the threads that plan the contours of one sheet.
//
// Lock order (outer first): leverMutex or riseMutex, hullMutex, templateMutex; the part
// handler's net-area mutex is innermost and held only for short look-ups.

#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"
#include "manufacturer/trumpf/laser/slatpositions.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vngeo/d2/path.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

// Truncation toward zero; a value outside the 32-bit range (or not a number) gives the
// smallest 32-bit value.
[[nodiscard]] std::int32_t toInt32(double value);
// Round half away from zero: the value plus 0.49999999999999994 with its sign, truncated.
[[nodiscard]] double roundHalfAway(double value);

struct TiltParameters
{
    // mm.
    double thickness = 1;
    // 2 aluminium (lighter, sags more), 0 and the others steel.
    std::int32_t materialClass = 0;
    // Slat distance along x and support-tooth distance along a slat, mm; at least 1.
    double slatPitch = 100;
    double toothPitch = 15;
    // Multiplier of the sag angle.
    double sagCoefficient = 1.0;
};

// Slats at known places, sorted by x.
struct ExactSlats
{
    std::vector<ExactSlatPosition> positions;
    // Moves the outermost slats under a polygon inwards.
    std::int32_t edgeInset = 0;
};

// Slats every slatPitch, at a shift that is not known: every shift of the range is
// evaluated. shiftBegin = the largest 32-bit value evaluates none.
struct PeriodicSlats
{
    std::int32_t shiftBegin = 0;
    std::int32_t shiftEnd = 0;
};

// Exact slats, periodic slats, or none (no group, no support).
using SlatConfiguration = std::variant<ExactSlats, PeriodicSlats, std::monostate>;

[[nodiscard]] ExactSlats makeExactSlats(std::vector<ExactSlatPosition> positions, double inset);
[[nodiscard]] PeriodicSlats makePeriodicSlats(double first, double last);
// Every shift within one slat pitch.
[[nodiscard]] PeriodicSlats makePeriodicSlats(const TiltParameters &parameters);

struct IntPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const IntPoint &, const IntPoint &) = default;
};

// The closed convex ring of the support points under a polygon (the first point repeated
// at the end), sheet coordinates; empty for no support.
using SupportHull = std::vector<IntPoint>;

// Where a slat line at x meets a polygon's boundary lowest and highest.
struct SlatCrossing
{
    std::int32_t x = 0;
    std::int32_t yMin = 0;
    std::int32_t yMax = 0;

    friend bool operator==(const SlatCrossing &, const SlatCrossing &) = default;
};

// A hull computed for one polygon, reused by its translated copies.
struct HullTemplate
{
    vngeo::Point2d reference;
    SupportHull hull;
};

struct PartLoad
{
    vngeo::Point2d centroid;
    double weight = 0;
    vngeo::Point2d nozzle;
    double gasForce = 0;
};

struct TiltResult
{
    double rise = 0;
    double angle = 0;
    double moment = 0;
};

// The lengths of a part on both sides of the edge it tips over: behind (>= 0, on the
// support side) and beyond (<= 0).
struct LeverPair
{
    double behind = 0;
    double beyond = 0;

    friend bool operator==(const LeverPair &, const LeverPair &) = default;
};

struct LeverKey
{
    double centroidY = 0;
    double centroidX = 0;
    double area = 0;
    std::uint8_t fragmented = 0;
    std::uint8_t linked = 0;
    std::int32_t sample = 0;
    std::int32_t xResidue = 0;
    std::uint32_t representative = 0;

    friend bool operator==(const LeverKey &, const LeverKey &) = default;
};

class TiltAnalysis;

// The slat shifts and tooth phases evaluated for a group.
struct ShiftRange
{
    const TiltAnalysis *analysis = nullptr;
    std::uint32_t representative = 0;
    std::int32_t shiftBegin = 0;
    std::int32_t shiftStep = 1;
    std::int32_t phaseStep = 1;
    std::int32_t shiftEnd = 0;
    std::int32_t phaseEnd = 0;

    // Calls f(shift, phase), the phase in the inner loop.
    template <typename F>
    void forEach(F &&f) const
    {
        if (shiftBegin == std::numeric_limits<std::int32_t>::max()) {
            return;
        }
        for (std::int64_t shift = shiftBegin; shift < shiftEnd; shift += shiftStep) {
            for (std::int64_t phase = 0; phase < phaseEnd; phase += phaseStep) {
                f(static_cast<std::int32_t>(shift), static_cast<std::int32_t>(phase));
            }
        }
    }
};

namespace tiltdetail {

// Field-wise hashes of the cache keys.
struct KeyHash
{
    std::size_t operator()(const std::tuple<std::int32_t, std::int32_t, std::uint32_t> &k) const noexcept;
    std::size_t operator()(const std::tuple<std::int32_t, std::int32_t, std::int32_t> &k) const noexcept;
    std::size_t operator()(const std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint32_t> &k) const noexcept;
    std::size_t operator()(const LeverKey &k) const noexcept;
};

} // namespace tiltdetail

class TiltAnalysis
{
public:
    // Throws VNexception when slatPitch or toothPitch is below 1.
    TiltAnalysis(TiltParameters parameters, CutTechnology &&technology, std::string_view technologyCode,
                 std::shared_ptr<const PartHandler> &&partHandler, SlatConfiguration &&slats);
    TiltAnalysis(const TiltAnalysis &) = delete;
    TiltAnalysis &operator=(const TiltAnalysis &) = delete;

    // ---- groups --------------------------------------------------------------------------
    void rebuildGroups();
    void groupByExactSlats();
    void groupByPeriodicSlats();
    [[nodiscard]] std::uint32_t groupRepresentative(std::uint32_t polygon) const;
    // Empties the hull, lever and auxiliary caches; no query may run meanwhile.
    void clearCaches();
    // The reach of the polygon's vertices to the left of the directed line, scaled by the
    // direction's length; at least 0.
    [[nodiscard]] double largestOffsetFromLine(std::uint32_t polygon, vngeo::Point2d origin,
                                               vngeo::Point2d direction) const;

    // ---- the cut technology, read by name -----------------------------------------------
    [[nodiscard]] const std::string &approachCode() const { return technology.nozzle; }
    [[nodiscard]] double nozzleDiameter() const { return 2 * technology.nozzleRadius; }
    [[nodiscard]] double gasPressure() const;
    [[nodiscard]] const CutTechnology &cutTechnology() const { return technology; }

    // ---- support hulls ---------------------------------------------------------------------
    // The hull of the polygon under the slat grid moved by shift (x) and phase (y), cached.
    [[nodiscard]] const SupportHull &supportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const;
    // Computes and stores the hull of the current slat configuration (no look-up first).
    void ensureSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const;
    [[nodiscard]] std::vector<SlatCrossing> periodicSlatCrossings(std::uint32_t polygon, std::int32_t shift) const;
    [[nodiscard]] std::vector<SlatCrossing> exactSlatCrossings(std::uint32_t polygon) const;
    [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>>
    verticalExtent(std::uint32_t polygon, double x, const vngeo::Box<double, 2> &box) const;
    [[nodiscard]] static SupportHull supportPointsHull(std::vector<SlatCrossing> crossings, std::int32_t phase,
                                                       std::int32_t toothPitch);

    // ---- loads and tipping -------------------------------------------------------------------
    [[nodiscard]] PartLoad loadAt(std::uint32_t polygon, std::uint32_t nozzleSample) const;
    [[nodiscard]] double sagAngle(double moment) const;
    [[nodiscard]] TiltResult tiltRise(std::uint32_t polygon, std::uint32_t nozzleSample, const SupportHull &hull,
                                      std::uint32_t pivotSample) const;
    [[nodiscard]] LeverPair tippingLever(std::uint32_t polygon, const SupportHull &hull, vngeo::Point2d point) const;
    [[nodiscard]] std::pair<double, double> extentAcross(std::uint32_t polygon, vngeo::Point2d a,
                                                         vngeo::Point2d b) const;
    [[nodiscard]] LeverPair tippingLevers(std::uint32_t polygon, std::uint32_t nozzleSample,
                                          const SupportHull &hull) const;

    // ---- queries -----------------------------------------------------------------------------
    [[nodiscard]] ShiftRange slatShiftRange(std::uint32_t representative) const;
    // Worst case over the evaluated shifts; a reference into the lever cache.
    [[nodiscard]] const LeverPair &tiltLever(std::uint32_t polygon, std::int32_t sample, bool ignoreLinks) const;
    [[nodiscard]] double maxTiltRise(std::uint32_t polygon, std::int32_t nozzleSample, std::int32_t pivotSample) const;
    [[nodiscard]] bool isTiltProne(std::uint32_t polygon, std::int32_t sample) const;
    [[nodiscard]] bool hasTiltProneSample(std::uint32_t polygon) const;
    [[nodiscard]] bool isPathClear(const vngeo::d2::Path &path, std::uint32_t polygon, std::int32_t sample,
                                   bool checkVertices, double extraDistance) const;
    [[nodiscard]] bool arePolygonsApartForTilt(std::uint32_t a, std::uint32_t b, std::int32_t sample, double distance1,
                                               double distance2) const;
    [[nodiscard]] bool isPathClearOfPolygon(const vngeo::d2::Path &path, std::uint32_t polygon, double distance) const;
    [[nodiscard]] bool isPathClearOfSubPath(const vngeo::d2::Path &path, std::uint32_t polygon,
                                            std::int32_t fromSample, std::int32_t toSample, double distance) const;

    // ---- state ---------------------------------------------------------------------------------
    double thickness = 1;
    std::int32_t materialClass = 0;
    double slatPitch = 1;
    double toothPitch = 1;
    // Multiplier of the sag angle; no technology record holds it.
    double sagCoefficient = 1.0;
    CutTechnology technology;
    std::string technologyCode;
    std::shared_ptr<const PartHandler> partHandler;
    SlatConfiguration slatConfiguration;
    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::uint32_t> groupOf;
    // Extra clearance of a part that is neither linked nor fragmented.
    double clearanceMargin = 5.0;
    // The lever reported for a fragmented polygon.
    double fragmentedLever = 0.0;
    double sagExponent = 3.0;

    using HullKey = std::tuple<std::int32_t, std::int32_t, std::uint32_t>;
    using TemplateKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    using RiseKey = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint32_t>;
    mutable std::unordered_map<HullKey, SupportHull, tiltdetail::KeyHash> hullCache;
    mutable std::mutex hullMutex;
    mutable std::unordered_map<TemplateKey, HullTemplate, tiltdetail::KeyHash> hullTemplateCache;
    mutable std::mutex templateMutex;
    mutable std::unordered_map<LeverKey, LeverPair, tiltdetail::KeyHash> leverCache;
    mutable std::mutex leverMutex;
    // Reserved for the part handler's own use; cleared with the hulls and levers.
    mutable std::unordered_map<HullKey, double, tiltdetail::KeyHash> auxiliaryCache;
    mutable std::mutex auxiliaryMutex;
    mutable std::mutex riseMutex;
    mutable std::unordered_map<RiseKey, double, tiltdetail::KeyHash> riseCache;

private:
    // Both run with hullMutex held and take templateMutex.
    void computePeriodicSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const;
    void computeExactSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const;
    void computeSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const;
    // The hull from a template of the key, else computed from the crossings and stored as
    // a template too; templateMutex is taken here.
    void fillHull(const TemplateKey &key, std::uint32_t polygon, std::int32_t shift, std::int32_t phase,
                  const std::function<std::vector<SlatCrossing>()> &crossings) const;
    void storeHull(const TemplateKey &key, std::uint32_t polygon, std::int32_t shift, std::int32_t phase,
                   const std::vector<SlatCrossing> &crossings) const;
    [[nodiscard]] std::int32_t xResidue(std::uint32_t polygon) const;
    [[nodiscard]] double technologyClearance(double lever) const;
    [[nodiscard]] double margin(std::uint32_t polygon) const;
    [[nodiscard]] std::uint32_t clampedSample(std::uint32_t polygon, std::int32_t sample) const;
    void evaluateTippingAxis(std::uint32_t polygon, vngeo::Point2d pivot, vngeo::Point2d u, const PartLoad &load,
                             TiltResult &best) const;
};

} // namespace vncam::manufacturer::trumpf::laser
