#pragma once

// The laser program of one nested sheet. The builder takes the contours of the sheet one
// by one in the cutting order and turns each into laser actions: the contour is cut
// between its microjoints, every stretch with its approach and lead-out, the head lifted
// and moved between cuts (around parts already cut when the sheet is cut with nitrogen),
// one label per part, and the program's head and close around it. Every action passes a
// model of the machine state, so a switch that changes nothing is never written.
//
// One builder serves one sheet on the caller's thread; only the visibility cache of the
// travel search has a lock of its own. Lengths mm, levels mm, times s, feeds mm/min.
// Callers outside the library write sheet programs through SheetProgramWriter.

#include "vncam/manufacturer/trumpf/laser/action.hpp"
#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"
#include "vncam/manufacturer/trumpf/laser/sheetprogramwriter.hpp"

#include "vngeo/d1/intervalindex.hpp"
#include "vngeo/d2/integertypes.hpp"
#include "vngeo/d2/path.hpp"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

class BoxGrid;
class NodeGrid;
class ObstacleGrid;

// ---- collaborators of the builder ---------------------------------------------------------

// Optional contour analysis: whether paths keep clear of contours, and how high the head
// has to pass over a cut contour. The sheet programs of LST jobs are made without one.
class ContourAnalyser
{
public:
    virtual ~ContourAnalyser() = default;
    // The path keeps clear of the polygon (cut with the value) by the margin.
    [[nodiscard]] virtual bool isPathClear(const vngeo::d2::Path &path, std::uint32_t polygon, std::int32_t cutValue,
                                           bool checkTilt, double margin) const = 0;
    // Clearance values of a cut polygon; the first is the extra head level.
    [[nodiscard]] virtual std::array<double, 3> clearanceValues(std::uint32_t polygon, std::int32_t cutValue) const = 0;
    // The path keeps clear of the stretch of the polygon between the samples.
    [[nodiscard]] virtual bool isIntervalClear(const vngeo::d2::Path &path, std::uint32_t polygon, std::uint32_t from,
                                               std::uint32_t to) const = 0;
    // A cut polygon may become a travel obstacle.
    [[nodiscard]] virtual bool acceptsObstacle(std::uint32_t polygon) const = 0;
};

// Optional lengths by which the end of a cut is shortened (before the microjoint width
// factor): at a joint, and at the end of a whole contour that may tilt.
class AuxiliaryInput
{
public:
    virtual ~AuxiliaryInput() = default;
    [[nodiscard]] virtual double jointTrimLength(std::uint32_t polygon, std::uint32_t endSample,
                                                 std::string_view technologyName, const vngeo::d2::Path &leadPath,
                                                 std::uint32_t sample, bool forward) const = 0;
    [[nodiscard]] virtual double tiltTrimLength(std::uint32_t polygon, std::string_view technologyName,
                                                const vngeo::d2::Path &leadPath, std::uint32_t sample,
                                                double tiltSafetyLength, bool forward) const = 0;
};

// ---- what a call of the part processing cuts ---------------------------------------------

// A stretch (start, end) of a contour in samples; start == end is the whole contour
// beginning and ending there.
struct ContourSection
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// A pair (from, to) of sample indices of a contour, cyclic; from == to is the whole contour.
using SampleInterval = vngeo::d1::IndexRange;

// The stretch from..to of a contour that a joint leaves uncut (kind 0), or that the
// machine microjoints (1) or nanojoints (2) at the end of the cut reaching it.
struct MicrojointInterval
{
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t kind = 0;

    friend bool operator==(const MicrojointInterval &, const MicrojointInterval &) = default;
};

// An approach asked for one section: kind 1 takes the explicit approach of the parameters
// (their first value is its length); kind 0 the usual choice.
struct SectionSetting
{
    ApproachParameters parameters;
    std::uint8_t kind = 0;
};

struct PolygonProcessingOptions
{
    // The sample at which the cut of the polygon is meant to end.
    std::int32_t endSample = 0;
    // Cut in increasing sample order.
    bool forward = true;
    // The section processed last; -1 the last one.
    std::int32_t startSection = -1;
    bool closingPathAllowed = false;
    // Per section index; null or short for none.
    const std::vector<SectionSetting> *sectionSettings = nullptr;
    // (w, o): the cut is offset by 0.5 w + o and w is the kerf of the joint widths.
    std::optional<std::pair<double, double>> approachOverride;
    // Long stretches get a pre-cut of their first 50 samples.
    bool preCutLongIntervals = false;
};

struct IntervalCutOptions
{
    // The joint kind of the cut's last movement (1 machine microjoint, 2 nanojoint).
    std::int32_t kind = 0;
    bool forward = true;
    // Travel straight to the approach, without the detour search.
    bool directTravel = false;
    std::int32_t leadOutParameter = -1;
    std::int32_t reentryParameter = -1;
    const SectionSetting *sectionSetting = nullptr;
    // The cut ends at a joint: its end is a switch sample and it may be shortened.
    bool endsAtJoint = false;
    // The lowest level of the travel to the approach.
    double travelLevel = 0;
    std::optional<std::pair<double, double>> approachOverride;
};

// ---- travel planning --------------------------------------------------------------------

// The outline around a cut polygon that the head keeps away from (grown by the safety
// margin), its wider outline, and the box of the outline; whole millimetres.
struct TravelObstacle
{
    // Minimum x, minimum y, maximum x, maximum y.
    std::array<std::int32_t, 4> box{};
    vngeo::d2::IntegerRing outline;
    vngeo::d2::IntegerRing outerOutline;
    std::int32_t polygon = 0;
};

// What the visibility of a pair of travel nodes is known for: the obstacles tested so far
// (from the front of the list) and the answer.
struct VisibilityEntry
{
    std::uint32_t checkedObstacles = 0;
    bool visible = false;
};

// The travel nodes seen from one node: those below checkedNodes, tested against the first
// checkedObstacles obstacles. Every point of the sheet at least hiddenBeyond away from the node
// is hidden from it by those obstacles (infinity when that is not known), and so is every point
// beyond the horizon (per range of directions a distance; empty when not known).
struct VisibleNeighbours
{
    std::uint32_t checkedNodes = 0;
    std::uint32_t checkedObstacles = 0;
    std::vector<std::uint32_t> nodes;
    double hiddenBeyond = std::numeric_limits<double>::infinity();
    std::vector<float> horizon;
};

// The visibility of node pairs, keyed by (lower index, higher index): one open-addressing
// table of plain entries, so a lookup costs one probe into a flat array in most cases (the
// search asks it for every edge it pops, millions of times on a crowded sheet).
class VisibilityCache
{
public:
    // The pair's entry, made (nothing checked yet) when new.
    VisibilityEntry &operator[](std::pair<std::uint32_t, std::uint32_t> key);
    // The pair's entry; std::out_of_range when the pair was never asked for.
    [[nodiscard]] const VisibilityEntry &at(std::pair<std::uint32_t, std::uint32_t> key) const;
    [[nodiscard]] std::size_t size() const { return count; }
    void clear();

private:
    struct Slot
    {
        std::uint64_t key = emptyKey;
        VisibilityEntry entry;
    };
    static constexpr std::uint64_t emptyKey = ~std::uint64_t{0};
    [[nodiscard]] std::size_t slotOf(std::uint64_t key) const;
    void grow();

    std::vector<Slot> slots;
    std::size_t count = 0;
    // 64 less the bits of the slot count: the product's top bits pick the slot.
    unsigned shift = 64;
};

// The travel of one search: node indices below startIndex are travel nodes, startIndex
// is the start point and targetIndex the target point.
struct TravelSearchContext
{
    std::uint32_t startIndex = 0;
    std::uint32_t targetIndex = 0;
    vngeo::d2::IntPoint start;
    vngeo::d2::IntPoint target;
};

// Where a later cut may re-enter a contour: the sample and the direction of that cut.
struct ResumeKey
{
    std::uint32_t sample = 0;
    bool forward = true;

    friend bool operator==(const ResumeKey &, const ResumeKey &) = default;
};
struct ResumeKeyHash
{
    std::size_t operator()(const ResumeKey &key) const noexcept
    {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(key.sample) << 1) | (key.forward ? 1 : 0));
    }
};

// ---- the builder ------------------------------------------------------------------------

class SheetProgramBuilder
{
public:
    // The streams and shared objects belong to the caller; the log must outlive the builder.
    SheetProgramBuilder(std::shared_ptr<const Approach> approach, LaserTechnology technology,
                        std::shared_ptr<const Microjoint> microjoint, std::shared_ptr<const AuxiliaryInput> auxiliaryInput,
                        std::shared_ptr<PartHandler> partHandler, std::shared_ptr<const ContourAnalyser> contourAnalyser,
                        std::ostream &log);
    SheetProgramBuilder(const SheetProgramBuilder &) = delete;
    SheetProgramBuilder &operator=(const SheetProgramBuilder &) = delete;

    // ---- program bracketing ---------------------------------------------------------------
    // Empties the action list and writes the program head; takes the set-up's header and
    // footer statements over.
    void writeMainProgram(const ProgramSetup &setup);
    // The header statements (and, for a subprogram, relative coordinates) after the head.
    void startProgram(bool subprogramMode);
    // Laser off, the post-processing of the list, the footer statements and the end of the
    // program or subprogram. Called once.
    void finishProgram();

    // ---- action recording against the machine state --------------------------------------
    // Appends the action when it changes the machine state or has none to compare.
    void recordAction(const Action &action);
    void recordComment(std::string text);
    void recordLaserOn(int mode, std::string technologyName, int value, int extra);
    // Laser on in mode 6 unless the laser mode is already 2, 4 or 6.
    void recordLaserOnMode6(std::string technologyName);
    void recordLaserOff(int argument);
    // The level raised to the minimum level and limited to 120 mm.
    void recordLevel(double level);
    void flushPartEnd();
    // Gas off and a wait of 0.15 s (the wait even when the gas was off).
    void recordGasSuppressAndWait();
    void recordGasResume();
    // Synchronous positioning suppressed.
    void recordSyncSuppressOn();
    [[nodiscard]] static Action statementAction(const ByteCodeLine &line);
    void recordMovement(const vngeo::d2::Segment &segment, bool laserSuppressed, int jointKind,
                        const ByteCodeLine &leadingWords);
    // Every segment in order; the last with lastJointKind, the others with kind 0.
    void recordPath(const vngeo::d2::Path &path, bool laserSuppressed, int lastJointKind);
    // The actions with every movement moved by (dx, dy) and the laser corrections removed.
    [[nodiscard]] static std::vector<Action> translatedActions(std::vector<Action> &&actions, double dx, double dy);

    // ---- labels, closing paths, joints, tilt safety ---------------------------------------
    // The label of the polygon's part at the part's label position, once per part.
    void recordPartLabel(std::uint32_t polygon);
    // A path away from (x, y), where the polygon's cut ended, that keeps clear of what is
    // cut; shortened while it conflicts; nothing when no acceptable path remains.
    [[nodiscard]] std::optional<vngeo::d2::Path> closingPath(std::string_view technologyName, std::int32_t polygon,
                                                             double x, double y) const;
    // The polygon's joints as sample intervals; a joint too near an earlier one is dropped.
    [[nodiscard]] std::vector<MicrojointInterval> microjointIntervals(std::string_view technologyName,
                                                                      std::uint32_t polygon, bool ignoreKerf,
                                                                      double kerf, bool perPositionWidth) const;
    // How much shorter the cut of a medium-sized part of a thick steel sheet ends with
    // nitrogen; 0 unless tilt safety is on.
    [[nodiscard]] double tiltSafetyLength(std::uint32_t polygon, LaserGas gas) const;

    // ---- part processing --------------------------------------------------------------------
    // Cuts the polygon's sections between its joints (or marks them); false when a stretch
    // or a pre-cut fails or there is no section.
    bool processPolygon(std::string_view technologyName, std::uint32_t polygonIndex,
                        const std::vector<ContourSection> &sections, CutPass pass, double markRadius,
                        const PolygonProcessingOptions &options);
    bool processPolygon(std::string_view technologyName, std::uint32_t polygonIndex,
                        const std::vector<ContourSection> &sections, CutPass pass, double markRadius,
                        std::int32_t endSample, bool forward, std::int32_t startSection, bool closingPathAllowed,
                        const std::vector<SectionSetting> *sectionSettings);
    // The first samples of a long stretch cut backwards and then along an offset copy, so that
    // the stretch's cut starts in an open kerf; false when either cut fails.
    bool preCutStretchStart(std::string_view technologyName, std::uint32_t polygonIndex, SampleInterval start,
                            CutPass pass, double markRadius, std::uint32_t endSample,
                            const IntervalCutOptions &options);
    // The closing path away from where the polygon's cut ended, if one is acceptable; the
    // laser mode is switched first when it ends near the sheet's edge.
    void recordClosingPath(std::string_view technologyName, std::uint32_t polygonIndex);
    // One stretch: approach (unless the cut simply continues), cut, joint, lead-out.
    // False only when the approach has no path.
    bool cutContourInterval(std::string_view technologyName, std::uint32_t polygonIndex, SampleInterval interval,
                            CutPass pass, double markRadius, std::uint32_t endSample,
                            const IntervalCutOptions &options);
    bool cutContourInterval(std::string_view technologyName, std::uint32_t polygonIndex, SampleInterval interval,
                            CutPass pass, double markRadius, std::uint32_t endSample, std::int32_t kind, bool forward,
                            bool directTravel, std::int32_t leadOutParameter, std::int32_t reentryParameter,
                            const SectionSetting *sectionSetting, bool endsAtJoint, double travelLevel);
    // A dot (pass 2) or circle (pass 3) mark at the point; false for other passes.
    bool markAt(std::string_view technologyName, CutPass pass, bool directTravel, vngeo::Point2d point,
                double markRadius, double travelLevel);

    // ---- free paths ---------------------------------------------------------------------------
    // Cuts a path that is no stretch of a contour, with the pierce and lead-in of the
    // contour class and the laser mode switched at the sheet's edge band.
    bool cutPath(std::string_view technologyName, const std::vector<vngeo::d2::Segment> &path, CutPass pass,
                 bool directTravel, double markRadius, double travelLevel, int contourClass, int correctionSide,
                 bool fixedMode);
    void measureSheetThickness(LaserGas gas, double x, double y);
    bool cutPathAsPiercing(std::string_view technologyName, const std::vector<vngeo::d2::Segment> &path,
                           bool engraving, double value);
    bool cutPathAsEvaporating(std::string_view technologyName, const std::vector<vngeo::d2::Segment> &path,
                              bool engraving, double value);

    // ---- travel checks ------------------------------------------------------------------------
    [[nodiscard]] bool isNearSheetEdge(double x, double y) const;
    [[nodiscard]] bool isFarOutsideSheet(double x, double y) const;
    [[nodiscard]] bool isOnSheet(vngeo::d2::IntPoint p) const;
    [[nodiscard]] double travelLengthLevel(const vngeo::d2::Path &path) const;
    [[nodiscard]] double travelClearance(const vngeo::d2::Path &path) const;
    [[nodiscard]] double cutPolygonClearance(const vngeo::d2::Path &path, std::uint32_t polygon, std::int32_t cutValue,
                                             bool isCurrentPolygon) const;
    [[nodiscard]] bool isDirectlyReachable(std::uint32_t polygon, double x, double y) const;
    [[nodiscard]] std::optional<vngeo::d2::IntPoint> findReachablePoint(std::uint32_t polygon,
                                                                        const vngeo::d2::IntegerRing &ring) const;
    [[nodiscard]] bool segmentHitsObstacle(vngeo::d2::IntPoint from, vngeo::d2::IntPoint to,
                                           const TravelObstacle &obstacle) const;
    [[nodiscard]] vngeo::Point2d gasResumePoint(double ax, double ay, double tx, double ty) const;
    [[nodiscard]] bool isVisible(std::uint32_t a, std::uint32_t b, std::uint32_t startIndex, std::uint32_t targetIndex,
                                 vngeo::d2::IntPoint start, vngeo::d2::IntPoint target) const;
    // The valid travel nodes visible from travel node u (ascending) and the distance beyond
    // which nothing is, brought up to date with the nodes and obstacles added since they were
    // last asked for. The entry stays as it is until nodes or obstacles are added.
    [[nodiscard]] const VisibleNeighbours &visibleNodesOf(std::uint32_t u) const;
    // The grid of the obstacles, holding all of them.
    [[nodiscard]] const ObstacleGrid &currentObstacleGrid() const;
    // The grid of the travel nodes, holding all of them.
    [[nodiscard]] const NodeGrid &currentNodeGrid() const;
    // The sheet with a millimetre round it (minimum x, minimum y, maximum x, maximum y): every
    // travel node lies inside.
    [[nodiscard]] std::array<double, 4> travelArea() const;
    [[nodiscard]] double nodeDistance(std::uint32_t a, std::uint32_t b, std::uint32_t startIndex,
                                      std::uint32_t targetIndex, vngeo::d2::IntPoint start,
                                      vngeo::d2::IntPoint target) const;
    [[nodiscard]] bool qualifiesAsObstacle(std::uint32_t polygon) const;

    // ---- travel moves -------------------------------------------------------------------------
    // The head travels with the laser off from the position to (x, y): feed for the pending
    // travel time, level, and around cut parts with nitrogen unless `direct`.
    void travelTo(LaserGas gas, bool direct, double x, double y, double minLevel);
    // Appends the travel path; true when it fell back to the straight segment.
    bool planTravelPath(const std::vector<vngeo::Point2d> &prefix, std::vector<vngeo::d2::Segment> &out,
                        vngeo::Point2d from, vngeo::Point2d to);
    // The node sequence from goal to source, empty when there is none.
    [[nodiscard]] std::vector<std::uint32_t> searchTravelPath(std::uint32_t nodeCount, std::uint32_t goal,
                                                              std::uint32_t source,
                                                              const TravelSearchContext &context) const;

    // ---- travel obstacles ---------------------------------------------------------------------
    void markPolygonCut(std::uint32_t polygon, std::int32_t cutValue, bool registerObstacle);
    void registerTravelObstacle(std::uint32_t polygon);

    // ---- inputs ---------------------------------------------------------------------------------
    std::shared_ptr<const Approach> approach;
    LaserTechnology technology;
    std::shared_ptr<const Microjoint> microjoint;
    std::shared_ptr<const AuxiliaryInput> auxiliaryInput;
    std::shared_ptr<PartHandler> partHandler;
    std::shared_ptr<const ContourAnalyser> contourAnalyser;
    std::ostream &log;

    // ---- output ---------------------------------------------------------------------------------
    std::shared_ptr<Sheet> sheet;

    // ---- flags and settings ---------------------------------------------------------------------
    std::vector<bool> labelHandled;
    std::vector<bool> labelEmitted;
    double startLevel = 120.0;
    std::int32_t currentPolygon = -1;
    double microjointWidthFactor = 1.0;
    bool processingOption = false;
    // Negative: no limit.
    double lengthLimit = -1.0;
    bool tiltSafetyEnabled = false;
    bool syncSuppressAfterTravel = true;
    double minimumLevel = 4.0;
    bool travelPending = false;
    bool machineMicrojointPending = false;

    // ---- machine state ----------------------------------------------------------------------------
    vngeo::Point2d position{0.0, 0.0};
    bool laserOn = false;
    bool gasFlowing = true;
    int laserMode = 0;
    int laserValue = 0;
    int laserExtra = 0;
    std::string laserTechnologyName;
    // The time budget of the next travel.
    double travelTime = 0.0;
    double level = -1.0;
    int laserCorrection = 0;
    // -2: nothing pending.
    int pendingPartEnd = -2;

    // ---- per-polygon working tables (index 0 the cutting pass, 1 the other passes) --------------
    std::array<std::vector<std::unordered_map<ResumeKey, double, ResumeKeyHash>>, 2> resumePoints;
    std::array<std::vector<std::vector<vngeo::d2::Path>>, 2> approachPaths;
    std::array<std::vector<std::unordered_set<std::uint32_t>>, 2> switchSamples;
    // Overlap pieces of free path cuts; a later path starting at one's end re-cuts it first.
    std::vector<vngeo::d2::Path> deferredPaths;
    // -1 until the polygon is marked cut.
    std::vector<std::int32_t> polygonCutValue;
    // Per polygon, the stretches of its contour cut so far.
    std::vector<vngeo::d1::IndexRanges> cutIntervals;

    // ---- travel planning data -----------------------------------------------------------------
    std::vector<vngeo::d2::Path> obstaclePaths;
    std::vector<TravelObstacle> obstacles;
    std::vector<vngeo::d2::IntPoint> travelNodes;
    // The travel nodes as packed points (x in the high, y in the low 32 bits).
    std::unordered_set<std::uint64_t> travelNodeSet;
    std::vector<bool> travelNodeValid;
    // Total length of the cut paths recorded so far.
    double cutLength = 0.0;
    mutable VisibilityCache visibilityCache;
    // Per travel node, the nodes visible from it (under visibilityMutex): what a search
    // offers from a node, instead of every node, most of them hidden on a crowded sheet.
    mutable std::vector<VisibleNeighbours> visibleNeighbours;
    // The obstacles' boxes on a grid, brought up to date before lines are tested.
    mutable std::shared_ptr<ObstacleGrid> obstacleGrid;
    // The travel nodes on a grid, brought up to date before nodes near a point are asked for.
    mutable std::shared_ptr<NodeGrid> nodeGrid;
    mutable std::mutex visibilityMutex;
    // The contours' boxes on a grid, made on first use: a travel is tested only against the
    // contours near it.
    mutable std::shared_ptr<const BoxGrid> contourGrid;
    std::vector<bool> polygonCut;

    // ---- program bracketing ---------------------------------------------------------------------
    std::vector<ByteCodeLine> headerStatements;
    std::vector<ByteCodeLine> footerStatements;
    bool subprogramMode = false;

    // ---- distance gate of the sheet-thickness measurement ----------------------------------------
    // Zero or negative: every measurement is written.
    double measureSpacing = -1.0;
    vngeo::Point2d lastMeasurePosition{0.0, 0.0};
    bool lastMeasureValid = false;
};

// ---- contour helpers of the part processing ---------------------------------------------

// The 0.1 mm sample points of a path, segment by segment, each without its end point.
[[nodiscard]] std::vector<vngeo::Point2d> pathSamples(const vngeo::d2::Path &path);

// The stretches of a section that are cut between the joints, merged: from the section's
// start (unless it lies inside a joint) and every joint's end, to every joint's start and
// the section's end.
[[nodiscard]] vngeo::d1::IndexRanges cutIntervalsBetweenJoints(ContourSection section,
                                                               const std::vector<MicrojointInterval> &joints);

// The polygon's outline on whole millimetres (coordinates truncated towards zero).
[[nodiscard]] std::vector<vngeo::d2::IntPoint> integerOutline(const vngeo::d2::Polygon &polygon);

// From j heading along dj to k heading along dk: the arc tangent to both directions, or the
// line j → k when they are parallel (within the tolerance), when no one arc is tangent to
// both, or when the arc's radius would exceed radiusLimit (an almost straight corner).
[[nodiscard]] vngeo::d2::Path tangentContinuousConnection(vngeo::Point2d j, vngeo::Point2d dj, vngeo::Point2d k,
                                                          vngeo::Point2d dk, double radiusLimit, double tolerance);

} // namespace vncam::manufacturer::trumpf::laser
