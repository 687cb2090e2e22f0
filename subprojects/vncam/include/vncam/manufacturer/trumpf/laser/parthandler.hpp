#pragma once

// The contours of one nested sheet for the laser: a flat list of closed contours (the
// outlines and holes of the placed parts, each with its vendor data) and extra marks, made
// by process() into parts with holes and parts in holes, with the kind of every contour,
// the owners of the marks, classes of equal contours and equal parts, and a table of all
// segments. The laser program of the sheet reads it; what it cuts first is decided by the
// cut order (cutorder.hpp).

#include "vncam/manufacturer/trumpf/laser/bytecode.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vncam/laser/polygondescriptor.hpp"
#include "vngeo/d2/segment.hpp"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vncam::manufacturer::trumpf {
struct Program;
struct LaserTechnology;
} // namespace vncam::manufacturer::trumpf

namespace vncam::manufacturer::trumpf::laser {

using vncam::laser::ContourKind;
using vncam::laser::PolygonDescriptor;

namespace polygonHandling {

// What the laser needs to know of one contour beyond its geometry. The members without a
// meaning of their own here keep the values the sheet's contours are made with; the laser
// part processing fills them.
struct VendorPolygonData
{
    static constexpr std::uint32_t classVersion = 1;

    // The side of the kerf compensation, the NC text's code: 0 none, 1 left, 2 right.
    std::int32_t correctionSide = 0;
    std::int32_t polygonKind = -1;
    std::int32_t extraCode = -1;
    // 300, 200, 100, 500, 400 or 600 by the contour's kind; -1 until assigned.
    std::int32_t contourCode = -1;
    std::array<std::uint64_t, 4> extraCounts{};
    // The kind the contour was drawn with: 0 inner, 1 outer (others count as neither).
    std::int32_t declaredKind = 1;
    std::uint32_t partNumber = 0;
    std::int32_t extraIndex = -1;
    std::int32_t extraValue = 0;
    // Negative: no limit.
    double maxApproachRadius = -1.0;
    // -2: no label.
    std::int32_t labelNumber = -2;
    std::int32_t extraFlag = 0;
    double extraLength = -1.0;

    friend bool operator==(const VendorPolygonData &, const VendorPolygonData &) = default;
};

// Three lists of extra marks (paths that belong to some part).
struct VendorExtraData
{
    std::array<std::vector<vngeo::d2::Path>, 3> marks;
};

} // namespace polygonHandling

using polygonHandling::VendorExtraData;
using polygonHandling::VendorPolygonData;

// Pairs (from, to) of sample indices of a contour.
using SampleIntervals = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// What the program of a sheet starts with: the identifiers of the job's data sets that
// it names, and statements written before and after the parts.
struct ProgramSetup
{
    std::string sheetLoadIdentifier;
    std::string sheetTechnologyIdentifier;
    std::string microjointTechnologyIdentifier;
    // Empty: the sheet is not measured.
    std::string sheetMeasureIdentifier;
    std::vector<ByteCodeLine> headerStatements;
    std::vector<ByteCodeLine> footerStatements;
};

struct ContourItem
{
    vngeo::d2::Polygon polygon;
    SampleIntervals intervals;
    VendorPolygonData data;
};

// The contours of a sheet as the part handler is made from them.
struct PartHandlerInput
{
    std::vector<ContourItem> items;
    VendorExtraData extraMarks;
    ProgramSetup programSetup;
};

// Maps a point p of an earlier instance of a part onto a later one: R(angle)·p + (dx, dy),
// R turning counter-clockwise.
struct Placement
{
    double angle = 0;
    double dx = 0;
    double dy = 0;

    friend bool operator==(const Placement &, const Placement &) = default;
};

// A pair of segment ids, the key of the arcs that sharp corners replace.
struct SegmentPair
{
    std::uint32_t before = 0;
    std::uint32_t after = 0;

    friend bool operator==(const SegmentPair &, const SegmentPair &) = default;
};
struct SegmentPairHash
{
    std::size_t operator()(const SegmentPair &pair) const noexcept
    {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(pair.before) << 32) | pair.after);
    }
};

// A joint of a contour: the sample it starts at and its kind (0 an uncut stretch, 1 a
// machine microjoint, 2 a nanojoint).
struct MicrojointPosition
{
    std::uint32_t sample = 0;
    std::int32_t kind = 0;

    friend bool operator==(const MicrojointPosition &, const MicrojointPosition &) = default;
};

// A part label: where it is written and its number.
struct PartLabel
{
    vngeo::Point2d position;
    std::int32_t number = 0;

    friend bool operator==(const PartLabel &, const PartLabel &) = default;
};

// The area of what comes out of the sheet in one piece when a contour is cut, and its centroid.
struct NetAreaAndCentroid
{
    double area = 0;
    vngeo::Point2d centroid;
};

class PartHandler
{
public:
    // Takes the contours over. The streams belong to the caller and must outlive the
    // handler; the shared reference is kept.
    PartHandler(PartHandlerInput input, std::shared_ptr<const void> sharedReference, std::ostream &warningStream,
                std::ostream &errorStream);

    // Builds the structure of the sheet. False, with the reason on the error stream, for a
    // polygon without segments, two equal polygons, or a polygon inside two polygons of
    // which neither lies inside the other.
    bool process();

    // The innermost polygon that holds the middle of the mark; -1 when none does.
    [[nodiscard]] std::int32_t associateExtraMark(const vngeo::d2::Path &mark) const;

    // Rounds the corner at which the polygon starts with an arc of startCornerRadius.
    void roundStartCorner(PolygonDescriptor polygon);

    // Polygon b equals polygon a moved by the difference of their start points, and so do
    // the polygons and the marks inside them (tolerance 1e-4).
    [[nodiscard]] bool isSameContour(PolygonDescriptor a, PolygonDescriptor b) const;

    // Names the part outlines, warns about crossing polygons, and matches the part list of
    // the job (PARTS_IN_PROGRAM, PARTS_IN_PROGRAM_POS) to the outlines.
    void readPartList(const Program &program);

    // Gives every contour without a contour code that of its kind by area and thickness.
    void assignContourCodes(double sheetThickness);

    [[nodiscard]] const vngeo::d2::Polygon &polygon(PolygonDescriptor d) const { return polygons[d.value()]; }

    // Stores the net area and centroid of the piece the contour cuts free: its area less
    // the holes whose slugs fall out. A child held by microjoints keeps its slug, whose own
    // holes fall out again. The caller holds netAreaMutex; the values are the same on a
    // second call.
    void computeAreaCentroid(PolygonDescriptor polygon) const;
    // The net values of the contour, computed first when missing, under netAreaMutex.
    [[nodiscard]] NetAreaAndCentroid netAreaAndCentroid(PolygonDescriptor polygon) const;

    // The signed sideways offset of the contour's cut for (w, o): 0.5 w + o, less half the
    // kerf of the contour's size when the machine does not compensate the kerf, negated
    // for the left side. Nothing without (w, o).
    [[nodiscard]] std::optional<double> approachOffset(const LaserTechnology &technology,
                                                       std::string_view technologyName, std::uint32_t polygon,
                                                       const std::optional<std::pair<double, double>> &widthAndOffset) const;

    // ---- the sheet's structure, filled by process() -----------------------------------
    std::uint32_t polygonCount = 0;
    // Ascending.
    std::vector<PolygonDescriptor> outerPolygons;
    std::uint32_t segmentCount = 0;
    std::uint32_t partClassCount = 0;
    std::shared_ptr<const void> sharedReference;
    // The radius of the arc that replaces the start corner; 0 (or not a number) for none.
    double startCornerRadius = 0;
    // Arcs below this radius between two lines become sharp corners; 0 for none.
    double cornerArcRadiusLimit = 0;
    std::vector<vngeo::d2::Polygon> polygons;
    std::vector<SampleIntervals> inputIntervals;
    // The same intervals, sorted by their first index; clamped when a start corner is rounded.
    std::vector<SampleIntervals> polygonIntervals;
    std::vector<std::uint8_t> polygonFlags;
    std::vector<VendorPolygonData> vendorPolygonData;
    std::vector<VendorExtraData> polygonMarks;
    VendorExtraData extraMarks;
    VendorExtraData unassociatedMarks;
    ProgramSetup programSetup;
    std::ostream *warningStream = nullptr;
    std::ostream *errorStream = nullptr;

    // The segment table: every segment gets an id; arcs of sharp corners get none.
    std::vector<PolygonDescriptor> segmentPolygon;
    std::vector<std::vector<std::uint32_t>> polygonSegments;
    std::vector<vngeo::d2::Segment> segmentTable;
    // The segments with the moved ends of sharp corners.
    std::vector<vngeo::d2::Segment> adjustedSegments;
    std::unordered_map<std::uint32_t, vngeo::Point2d> newSegmentStart;
    std::unordered_map<std::uint32_t, vngeo::Point2d> newSegmentEnd;
    std::unordered_map<SegmentPair, vngeo::d2::Segment, SegmentPairHash> cornerArcs;

    // Per polygon, ascending: the polygons inside it, those of them that are outlines, its
    // immediate children and those of them that are outlines.
    std::vector<std::vector<PolygonDescriptor>> insidePolygons;
    std::vector<std::vector<PolygonDescriptor>> outerInsidePolygons;
    std::vector<std::vector<PolygonDescriptor>> children;
    std::vector<std::vector<PolygonDescriptor>> outerChildren;
    std::vector<Placement> placements;
    // The immediate parent; -1 for a polygon on the sheet.
    std::vector<std::int32_t> parent;
    std::vector<std::int32_t> contourClass;
    // The part class of an outline; -1 for the others.
    std::vector<std::int32_t> partClass;
    std::vector<std::uint64_t> partClassInstanceCount;
    std::vector<ContourKind> contourKind;

    // ---- what the laser part processing reads per contour ----------------------------
    // process() gives every contour an entry and keeps entries set before.
    // The contours whose cuts are joined to this one.
    std::vector<std::vector<PolygonDescriptor>> linkedPolygons;
    // A contour with entries in its reduction list costs less to fragment; one with
    // entries in its exclusion list is never fragmented.
    std::vector<std::vector<PolygonDescriptor>> reductionLists;
    std::vector<std::vector<PolygonDescriptor>> exclusionLists;
    std::vector<std::vector<MicrojointPosition>> microjointPositions;
    std::vector<PartLabel> labels;
    // Every contour in the order it is cut.
    std::vector<PolygonDescriptor> cuttingOrder;
    // The machine's technology code ("L41").
    std::string machineCode;

    // ---- net areas: filled by computeAreaCentroid, reset by process() ------------------
    mutable std::vector<double> netArea;
    mutable std::vector<vngeo::Point2d> netCentroid;
    mutable std::vector<bool> netAreaComputed;
    std::unique_ptr<std::mutex> netAreaMutex = std::make_unique<std::mutex>();

    // ---- the part list, filled by readPartList ----------------------------------------
    std::vector<std::string> partNames;
    std::vector<std::uint8_t> partNamedFromPositions;
    std::vector<std::int32_t> partPositionValues;

private:
    bool findDuplicates();
    void findContainment();
    bool findParents();
    void classifyKinds();
    void associateMarks();
    void findContourClasses();
    void buildSegmentTable();
    // The id of the segment at the position of the polygon, given when first asked for.
    std::uint32_t registerSegment(PolygonDescriptor polygon, std::size_t position,
                                  std::unordered_map<std::size_t, std::uint32_t> &ids);
    void findPartClasses();
    void warn(const std::string &text) const;
    void fail(const std::string &text) const;
};

// ---- equal parts ------------------------------------------------------------------------

// The placement that maps polygon i of handler a (with all inside it) onto polygon j of b.
[[nodiscard]] std::optional<Placement> findPlacement(const PartHandler &a, PolygonDescriptor i, const PartHandler &b,
                                                     PolygonDescriptor j);

// The two handlers and polygons that a placement is searched for.
struct PlacementContext
{
    const PartHandler &a;
    PolygonDescriptor i;
    const PartHandler &b;
    PolygonDescriptor j;
};

// The placement that turns the chord a1 → a2 onto b1 → b2, when isSamePart accepts it.
[[nodiscard]] std::optional<Placement> placementFromChords(const PlacementContext &context, vngeo::Point2d a1,
                                                           vngeo::Point2d a2, vngeo::Point2d b1, vngeo::Point2d b2);

// Polygon i of a, turned by the angle and moved by (dx, dy), equals polygon j of b, and so
// do their children and marks (tolerance 0.1).
[[nodiscard]] bool isSamePart(const PartHandler &a, PolygonDescriptor i, const PartHandler &b, PolygonDescriptor j,
                              double angle, double dx, double dy);

// Every path of a, turned and moved, equals a different path of b, and the counts agree.
[[nodiscard]] bool matchPathLists(const std::vector<vngeo::d2::Path> &a, const std::vector<vngeo::d2::Path> &b,
                                  double angle, double dx, double dy);

} // namespace vncam::manufacturer::trumpf::laser
