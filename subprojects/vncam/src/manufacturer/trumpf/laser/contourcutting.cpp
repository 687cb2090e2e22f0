// The cutting of a polygon's contour: the stretches between its joints, each with its
// approach (unless the cut simply continues), the cut itself, its joint and its lead-out;
// the closing path after the polygon, and the dot and circle marks of the marking passes.

#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include "vngeo/d2/pathoffset.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace vncam::manufacturer::trumpf::laser {

using vngeo::Point2d;
using vngeo::d1::IndexRange;
using vngeo::d1::IndexRanges;
using vngeo::d1::IntervalIndex;
using vngeo::d2::Path;
using vngeo::d2::Segment;

namespace {

std::uint32_t sampleCount(const vngeo::d2::Polygon &polygon)
{
    return static_cast<std::uint32_t>(polygon.samplePoints().first.size());
}

// Samples from `from` to `to` in increasing cyclic order; n for the whole contour.
std::uint32_t stretchLength(std::uint32_t from, std::uint32_t to, std::uint32_t n)
{
    return from == to ? n : (to + n - from) % n;
}

std::size_t passSet(CutPass pass)
{
    return pass == CutPass::cutting ? 0 : 1;
}

// The samples of each segment, in order.
std::vector<std::vector<std::uint32_t>> samplesBySegment(const vngeo::d2::Polygon &polygon)
{
    const auto &segmentOf = polygon.samplePoints().second;
    std::vector<std::vector<std::uint32_t>> samplesOf(polygon.path.size());
    for (std::uint32_t i = 0; i < sampleCount(polygon); ++i) {
        const std::size_t k = segmentOf[IntervalIndex(i)];
        if (k < samplesOf.size()) {
            samplesOf[k].push_back(i);
        }
    }
    return samplesOf;
}

// The length of the last movement of a whole-contour cut that starts at the sample.
double endLengthAt(const vngeo::d2::Polygon &polygon, std::uint32_t sample)
{
    const Path &cut = polygon.subPath(IntervalIndex(sample), IntervalIndex(sample));
    return cut.empty() ? 0.0 : cut.back().length;
}

} // namespace

std::uint32_t wholeContourStartSample(const vngeo::d2::Polygon &polygon, double minimumEndLength)
{
    const std::uint32_t n = sampleCount(polygon);
    if (n == 0 || endLengthAt(polygon, 0) >= minimumEndLength) {
        return 0;
    }
    const std::vector<std::vector<std::uint32_t>> samplesOf = samplesBySegment(polygon);
    for (const std::vector<std::uint32_t> &samples : samplesOf) {
        if (samples.size() < 3) {
            continue;
        }
        const std::uint32_t middle = samples[samples.size() / 2];
        if (endLengthAt(polygon, middle) >= minimumEndLength &&
            polygon.subPath(IntervalIndex(middle), IntervalIndex(middle)).front().length >= minimumEndLength) {
            return middle;
        }
    }
    // No segment is twice as long: the whole of the longest one ends the cut.
    const auto longest = std::max_element(polygon.path.begin(), polygon.path.end(),
                                          [](const Segment &a, const Segment &b) { return a.length < b.length; });
    const auto next = static_cast<std::size_t>(longest - polygon.path.begin() + 1) % polygon.path.size();
    return samplesOf[next].empty() ? 0 : samplesOf[next].front();
}

namespace {

// The lengths of the last and the first movement of a whole-contour cut that starts at the
// sample, without the whole cut path.
std::pair<double, double> endLengthsAt(const vngeo::d2::Polygon &polygon, std::uint32_t sample)
{
    const auto &[points, segmentOf] = polygon.samplePoints();
    const std::size_t m = polygon.path.size();
    const std::size_t k = segmentOf[IntervalIndex(sample)];
    if (k >= m) {
        return {0.0, 0.0};
    }
    const Segment &s = polygon.path[k];
    const Point2d p = points[IntervalIndex(sample)];
    constexpr double onEnd = 1e-18;
    if (vngeo::squaredDistance(p, s.from) <= onEnd) {
        return {polygon.path[(k + m - 1) % m].length, s.length};
    }
    if (vngeo::squaredDistance(p, s.to) <= onEnd) {
        return {s.length, polygon.path[(k + 1) % m].length};
    }
    const auto [before, after] = vngeo::d2::split(s, p);
    return {before.length, after.length};
}

} // namespace

std::optional<std::uint32_t> wholeContourStartSample(const vngeo::d2::Polygon &polygon, double minimumEndLength,
                                                     const std::function<bool(std::uint32_t)> &admits)
{
    const std::uint32_t n = sampleCount(polygon);
    if (n == 0) {
        return std::nullopt;
    }
    std::vector<bool> tried(n, false);
    const auto tryAt = [&](std::uint32_t i) {
        if (tried[i]) {
            return false;
        }
        tried[i] = true;
        return admits(i);
    };
    if (const std::uint32_t first = wholeContourStartSample(polygon, minimumEndLength); tryAt(first)) {
        return first;
    }
    // The middles of the segments, as the first choice takes them.
    const std::vector<std::vector<std::uint32_t>> samplesOf = samplesBySegment(polygon);
    for (const std::vector<std::uint32_t> &samples : samplesOf) {
        if (samples.size() < 3) {
            continue;
        }
        const std::uint32_t middle = samples[samples.size() / 2];
        const auto [last, first] = endLengthsAt(polygon, middle);
        if (last >= minimumEndLength && first >= minimumEndLength && tryAt(middle)) {
            return middle;
        }
    }
    // Every sample, the coarse grid first so that a free stretch is met early.
    std::uint32_t step = 1;
    while (step <= n / 2) {
        step *= 2;
    }
    for (; step >= 1; step /= 2) {
        for (std::uint32_t i = 0; i < n; i += step) {
            if (tried[i]) {
                continue;
            }
            if (endLengthsAt(polygon, i).first < minimumEndLength) {
                tried[i] = true;
            } else if (tryAt(i)) {
                return i;
            }
        }
    }
    return std::nullopt;
}

// ---- a polygon ------------------------------------------------------------------------------

bool SheetProgramBuilder::processPolygon(std::string_view technologyName, std::uint32_t polygonIndex,
                                         const std::vector<ContourSection> &sections, CutPass pass,
                                         double markRadius, std::int32_t endSample, bool forward,
                                         std::int32_t startSection, bool closingPathAllowed,
                                         const std::vector<SectionSetting> *sectionSettings)
{
    PolygonProcessingOptions options;
    options.endSample = endSample;
    options.forward = forward;
    options.startSection = startSection;
    options.closingPathAllowed = closingPathAllowed;
    options.sectionSettings = sectionSettings;
    return processPolygon(technologyName, polygonIndex, sections, pass, markRadius, options);
}

namespace {

// The setting of section k, if the options give one.
const SectionSetting *sectionSettingOf(const PolygonProcessingOptions &options, std::int32_t k)
{
    const auto index = static_cast<std::size_t>(k);
    return options.sectionSettings != nullptr && index < options.sectionSettings->size()
               ? &(*options.sectionSettings)[index]
               : nullptr;
}

// A whole-contour section's stretches made to begin at its start: the stretch around the
// start is split there, and the stretches are turned so that the one from the start is first.
void beginAtSectionStart(IndexRanges &intervals, const ContourSection &section)
{
    if (section.start != section.end) {
        return;
    }
    const IntervalIndex a(section.start);
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const IndexRange r = intervals[i];
        if (r.first != a && r.second != a && vngeo::d1::isInCyclicInterval(a, r)) {
            intervals[i] = {r.first, a};
            intervals.insert(intervals.begin() + static_cast<std::ptrdiff_t>(i) + 1, {a, r.second});
            break;
        }
    }
    const auto first =
        std::find_if(intervals.begin(), intervals.end(), [&](const IndexRange &r) { return r.first == a; });
    if (first != intervals.end()) {
        std::rotate(intervals.begin(), first, intervals.end());
    }
}

// Moves the first joint that touches a stretch of at most 9 samples across that stretch, so
// that no cut is that short; the joint's switch samples move with it. False when no joint
// touches a short stretch.
bool slideJointOverShortStretch(const IndexRanges &intervals, std::vector<MicrojointInterval> &joints,
                                std::unordered_set<std::uint32_t> &switches, std::uint32_t n)
{
    for (const IndexRange &r : intervals) {
        const std::uint32_t from = r.first.value();
        const std::uint32_t to = r.second.value();
        const std::uint32_t length = stretchLength(from, to, n);
        if (length > 9) {
            continue;
        }
        const auto touching = std::find_if(joints.begin(), joints.end(), [&](const MicrojointInterval &j) {
            return j.to == from || j.from == to;
        });
        if (touching == joints.end()) {
            continue;
        }
        switches.erase(touching->from);
        switches.erase(touching->to);
        const std::uint32_t shift = touching->from == to ? n - length % n : length;
        touching->from = (touching->from + shift) % n;
        touching->to = (touching->to + shift) % n;
        switches.insert(touching->from);
        switches.insert(touching->to);
        return true;
    }
    return false;
}

// The stretches of the section cut between the joints, after the joints have slid off the
// stretches too short to cut.
IndexRanges sectionStretches(const ContourSection &section, std::vector<MicrojointInterval> &joints,
                             std::unordered_set<std::uint32_t> &switches, std::uint32_t n)
{
    IndexRanges intervals;
    // Every slide of a joint covers one short piece for good; the bound only guards
    // against joints that overlap each other.
    for (std::size_t slides = 0; slides <= joints.size() * 4 + 4; ++slides) {
        intervals = cutIntervalsBetweenJoints(section, joints);
        beginAtSectionStart(intervals, section);
        if (!slideJointOverShortStretch(intervals, joints, switches, n)) {
            break;
        }
    }
    return intervals;
}

// How a stretch ends: the interval that is cut (through the joint it runs into, when cut
// forwards), the joint's kind and whether it ends at a joint.
struct StretchEnd
{
    SampleInterval interval;
    std::int32_t kind = 0;
    bool endsAtJoint = false;
};

// The end of the stretch r at the first joint that it runs into (every joint, or with
// allJointsCount false only the machine's joints); the cut's end sample e moves across that
// joint when it was the stretch's end.
StretchEnd stretchEndAtJoint(const IndexRange &r, const std::vector<MicrojointInterval> &joints, bool forward,
                             bool allJointsCount, std::uint32_t &e)
{
    const std::uint32_t o = r.first.value();
    const std::uint32_t l = r.second.value();
    StretchEnd end{r};
    for (const MicrojointInterval &j : joints) {
        const bool counts = allJointsCount || j.kind != 0;
        if (!counts || !(forward ? j.from == l : j.to == o)) {
            continue;
        }
        if (forward) {
            end.interval.second = IntervalIndex(j.to);
            if (e == l) {
                e = j.to;
            }
        } else if (e == o) {
            e = j.from;
        }
        end.kind = j.kind == 1 || j.kind == 2 ? static_cast<std::int32_t>(j.kind) : 0;
        end.endsAtJoint = true;
        break;
    }
    return end;
}

} // namespace

bool SheetProgramBuilder::processPolygon(std::string_view technologyName, std::uint32_t polygonIndex,
                                         const std::vector<ContourSection> &sections, CutPass pass,
                                         double markRadius, const PolygonProcessingOptions &options)
{
    // Without sections there is nothing to cut, and no last section to end on.
    if (sections.empty()) {
        return false;
    }
    const PartHandler &h = *partHandler;
    const vngeo::d2::Polygon &polygon = h.polygons[polygonIndex];
    const std::uint32_t n = sampleCount(polygon);
    const auto m = static_cast<std::int32_t>(sections.size());
    const std::int32_t s = options.startSection >= 0 && options.startSection < m ? options.startSection : m - 1;
    const bool endsOnStartSection =
        options.endSample >= 0 && static_cast<std::uint32_t>(options.endSample) == sections[s].end;

    const CutTechnology cut = technologyByName(technology, technologyName);
    const VendorPolygonData &data = h.vendorPolygonData[polygonIndex];
    double kerf = cut.kerfs[static_cast<std::size_t>(Approach::sizeClassOf(data.contourCode))];
    bool ignoreKerf = data.correctionSide != 0;
    if (options.approachOverride) {
        kerf = options.approachOverride->first;
        ignoreKerf = false;
    }
    std::vector<MicrojointInterval> joints =
        microjointIntervals(technologyName, polygonIndex, ignoreKerf, kerf, options.preCutLongIntervals);
    auto &switches = switchSamples[passSet(pass)][polygonIndex];
    for (const MicrojointInterval &j : joints) {
        switches.insert(j.from);
        switches.insert(j.to);
    }
    machineMicrojointPending = false;
    auto e = static_cast<std::uint32_t>(options.endSample);
    bool lastEndedAtJoint = false;

    for (std::int32_t step = 1; step <= m; ++step) {
        const std::int32_t k = (s + step) % m;
        const ContourSection section = sections[static_cast<std::size_t>(k)];
        const SectionSetting *setting = sectionSettingOf(options, k);
        const IndexRanges intervals = sectionStretches(section, joints, switches, n);
        if (k == s && endsOnStartSection && !intervals.empty()) {
            e = intervals.back().second.value();
        }
        for (const IndexRange &r : intervals) {
            StretchEnd end = stretchEndAtJoint(r, joints, options.forward, processingOption, e);
            IntervalCutOptions cutOptions;
            cutOptions.forward = options.forward;
            cutOptions.sectionSetting = setting;
            cutOptions.approachOverride = options.approachOverride;
            const std::uint32_t o = r.first.value();
            if (!end.endsAtJoint && options.preCutLongIntervals && o != section.start &&
                stretchLength(o, r.second.value(), n) > 50) {
                const std::uint32_t preEnd = (o + 50) % n;
                if (!preCutStretchStart(technologyName, polygonIndex, {IntervalIndex(o), IntervalIndex(preEnd)}, pass,
                                        markRadius, e, cutOptions)) {
                    return false;
                }
                end.interval.first = IntervalIndex(preEnd);
            }
            cutOptions.kind = end.kind;
            cutOptions.endsAtJoint = end.endsAtJoint && processingOption;
            if (!cutContourInterval(technologyName, polygonIndex, end.interval, pass, markRadius, e, cutOptions)) {
                return false;
            }
            lastEndedAtJoint = end.endsAtJoint;
        }
    }

    if (options.closingPathAllowed && approach->closingValue(technologyName) >= 0.8 &&
        h.polygonFlags[polygonIndex] != 1 && !lastEndedAtJoint) {
        recordClosingPath(technologyName, polygonIndex);
    }
    return true;
}

bool SheetProgramBuilder::preCutStretchStart(std::string_view technologyName, std::uint32_t polygonIndex,
                                             SampleInterval start, CutPass pass, double markRadius,
                                             std::uint32_t endSample, const IntervalCutOptions &options)
{
    IntervalCutOptions backwards = options;
    backwards.forward = !options.forward;
    if (!cutContourInterval(technologyName, polygonIndex, start, pass, markRadius, endSample, backwards)) {
        return false;
    }
    const double offset =
        partHandler->approachOffset(technology, technologyName, polygonIndex, options.approachOverride).value_or(0.0);
    const Path offsetCopy =
        vngeo::d2::offsetPath(partHandler->polygons[polygonIndex].subPath(start.first, start.second), offset);
    if (!cutPath(technologyName, offsetCopy, pass, false, markRadius, 0.0, 2, 0, false)) {
        return false;
    }
    recordLaserOff(3);
    return true;
}

void SheetProgramBuilder::recordClosingPath(std::string_view technologyName, std::uint32_t polygonIndex)
{
    const std::optional<Path> closing =
        closingPath(technologyName, static_cast<std::int32_t>(polygonIndex), position.x(), position.y());
    if (!closing) {
        return;
    }
    if (!closing->empty()) {
        const Point2d end = closing->back().to;
        const double w = technology.sheet.dimX;
        const double h = technology.sheet.dimY;
        const bool wellInside = end.x() >= 4.99 && end.x() <= w - 4.99 && end.y() >= 4.99 && end.y() <= h - 4.99;
        if (!wellInside && vngeo::d2::length(*closing) > 1.0) {
            recordLaserOnMode6(std::string(technologyName));
        }
    }
    recordPath(*closing, true, 0);
}

// ---- a stretch of a contour -------------------------------------------------------------------

namespace {

// One stretch of a contour as it is cut: the polygon, the samples it starts and ends at in the
// direction of the cut, the pass and its set of working tables, and the sideways offset of the
// cut with its normal at the start (zero without an offset).
struct Stretch
{
    std::string_view technologyName;
    std::uint32_t polygon = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool forward = true;
    CutPass pass = CutPass::cutting;
    std::size_t set = 0;
    std::optional<double> offset;
    Point2d normal{0.0, 0.0};
};

// The offset of the cut across the contour's direction at the sample, to the right of it for
// a positive offset; zero without an offset or a direction.
Point2d offsetNormal(const vngeo::d2::Polygon &polygon, std::uint32_t sample, const std::optional<double> &offset)
{
    if (!offset) {
        return {0.0, 0.0};
    }
    const Point2d t = polygon.outgoingDirection(IntervalIndex(sample));
    const double length = std::hypot(t.x(), t.y());
    if (!(length > 0)) {
        return {0.0, 0.0};
    }
    return Point2d{t.y() * *offset / length, -t.x() * *offset / length};
}

// Where the cut of the stretch begins: the first point of its path, or the start sample moved
// by the offset when nothing is left to cut.
Point2d cutStartPoint(const Path &cutPath, const vngeo::d2::Polygon &polygon, const Stretch &s)
{
    if (!cutPath.empty()) {
        return cutPath.front().from;
    }
    const Point2d sample = polygon.samplePoints().first[IntervalIndex(s.start)];
    return Point2d{sample.x() + s.normal.x(), sample.y() + s.normal.y()};
}

// The approach the planner makes at the sample: its own when one is possible there, else the
// fallback.
const PathActions &plannedApproach(const Approach &approach, std::string_view technologyName, std::uint32_t polygon,
                                   std::uint32_t sample, bool forward)
{
    return approach.isApproachPossible(technologyName, polygon, sample, true, forward, false)
               ? approach.approachPath(technologyName, polygon, sample, forward, false)
               : approach.fallbackApproach(technologyName, polygon, sample, forward);
}

// The end of a cut at a joint, or of a whole contour that may tilt, stops short by the length
// the auxiliary input gives (at a joint times the microjoint width factor); without one there
// is no such length. `to` is the stretch's second sample, whose approach the length is for.
void shortenCutEnd(const SheetProgramBuilder &b, const Stretch &s, std::uint32_t to, std::uint32_t endSample,
                   const IntervalCutOptions &options, bool wholeContourOnly, LaserGas gas, Path &cutPath)
{
    if (!(options.kind == 0 && b.auxiliaryInput &&
          (options.endsAtJoint || (wholeContourOnly && b.tiltSafetyLength(s.polygon, gas) != 0)))) {
        return;
    }
    const Path &lead = plannedApproach(*b.approach, s.technologyName, s.polygon, to, s.forward).segments;
    const double trim =
        options.endsAtJoint
            ? b.auxiliaryInput->jointTrimLength(s.polygon, endSample, s.technologyName, lead, to, s.forward) *
                  b.microjointWidthFactor
            : b.auxiliaryInput->tiltTrimLength(s.polygon, s.technologyName, lead, to,
                                               b.tiltSafetyLength(s.polygon, gas), s.forward);
    if (!cutPath.empty() && vngeo::d2::length(cutPath) >= trim) {
        const Point2d last = cutPath.back().to;
        const Point2d p = vngeo::d2::moveAlongPath(cutPath, false, last, -trim, 1e-4);
        if (vngeo::squaredDistance(p, cutPath.front().from) < 0.01 * 0.01) {
            cutPath.clear();
        } else if (vngeo::squaredDistance(p, last) >= 1e-8) {
            cutPath = vngeo::d2::split(cutPath, p, 0.01).first;
        }
    }
}

// The approach of a stretch that does not simply continue the cut: the section's explicit
// one, the re-entry where an earlier cut of the contour left off (unless the kerf may have
// closed since that cut and no earlier approach of the contour lies close by), or a new one.
struct StretchApproach
{
    std::optional<PathActions> explicitApproach;
    // The planner's, when there is no explicit one.
    const PathActions *planned = nullptr;
    bool isNew = false;

    [[nodiscard]] const PathActions &actions() const { return explicitApproach ? *explicitApproach : *planned; }
};

StretchApproach chooseApproach(const SheetProgramBuilder &b, const Stretch &s, const IntervalCutOptions &options)
{
    const Approach &approach = *b.approach;
    StretchApproach chosen;
    if (options.sectionSetting != nullptr && options.sectionSetting->kind == 1) {
        chosen.explicitApproach =
            approach.approachAt(s.technologyName, s.polygon, s.start, options.sectionSetting->parameters.minLength,
                                options.sectionSetting->parameters, s.forward);
        return chosen;
    }
    const auto &resumes = b.resumePoints[s.set][s.polygon];
    if (const auto resume = resumes.find({s.start, s.forward}); resume != resumes.end()) {
        chosen.planned = &approach.reentry(s.technologyName, s.polygon, s.start, options.reentryParameter, s.forward, {});
        if (b.lengthLimit >= 0 && b.cutLength > b.lengthLimit + resume->second) {
            // Long after that cut the kerf may have closed again: re-enter only where an
            // earlier approach of the contour lies close by.
            const PathActions &candidate = plannedApproach(approach, s.technologyName, s.polygon, s.start, s.forward);
            const auto &madePaths = b.approachPaths[s.set][s.polygon];
            const bool nearEarlier = std::any_of(madePaths.begin(), madePaths.end(), [&](const Path &q) {
                return vngeo::d2::areNear(candidate.segments, q, 16.0, 1e-4);
            });
            if (!nearEarlier) {
                chosen.planned = nullptr;
            }
        }
    }
    if (chosen.planned == nullptr) {
        chosen.planned = &plannedApproach(approach, s.technologyName, s.polygon, s.start, s.forward);
        chosen.isNew = true;
    }
    return chosen;
}

// How the head came into a stretch: no approach with a path (nothing done), the mark of a
// marking pass set at a new approach (the stretch is done), or the approach travelled and
// recorded.
enum class StretchEntry { noApproach, marked, approached };

// The chosen approach, moved onto the offset cut: a mark at its first point in the marking
// passes, else the travel to it and the approach itself (its actions when cutting; laser on
// for evaporation and its path in the other passes).
StretchEntry enterStretch(SheetProgramBuilder &b, const Stretch &s, const IntervalCutOptions &options,
                          double markRadius, Point2d startPoint, LaserGas gas)
{
    b.machineMicrojointPending = false;
    const StretchApproach chosen = chooseApproach(b, s, options);
    const PathActions &approach = chosen.actions();
    // An approach without a path has no point to travel to.
    if (approach.segments.empty()) {
        b.log << "Warning: no approach for polygon " << s.polygon << " at sample " << s.start << ".\n";
        return StretchEntry::noApproach;
    }
    if (chosen.isNew) {
        b.approachPaths[s.set][s.polygon].push_back(approach.segments);
        const Point2d first = approach.segments.front().from;
        if (b.markAt(s.technologyName, s.pass, options.directTravel,
                     {first.x() + s.normal.x(), first.y() + s.normal.y()}, markRadius, options.travelLevel)) {
            return StretchEntry::marked;
        }
    }
    double dx = 0;
    double dy = 0;
    if (s.offset) {
        dx = startPoint.x() - approach.segments.back().to.x();
        dy = startPoint.y() - approach.segments.back().to.y();
    }
    const Path approachPath = vngeo::d2::translated(approach.segments, dx, dy);
    b.travelTo(gas, options.directTravel, approachPath.front().from.x(), approachPath.front().from.y(),
               options.travelLevel);
    if (s.pass == CutPass::cutting) {
        std::vector<Action> actions = approach.actions;
        if (s.offset) {
            actions = SheetProgramBuilder::translatedActions(std::move(actions), dx, dy);
        }
        for (const Action &a : actions) {
            b.recordAction(a);
        }
    } else {
        b.recordLaserOn(5, std::string(s.technologyName), 0, 400);
        b.recordPath(approachPath, false, 0);
    }
    return StretchEntry::approached;
}

// Where a later cut may re-enter the contour, with the cut length so far: the stretch's end
// when the samples before it (in the cut's direction) are cut and it ends at no joint, and its
// start, for a cut the other way, when the samples after it are.
void keepResumePoints(SheetProgramBuilder &b, const Stretch &s, const IntervalCutOptions &options, std::uint32_t n)
{
    const std::uint32_t r = b.approach->totalSampleCount();
    const IndexRanges &cutSoFar = b.cutIntervals[s.polygon];
    auto &resumes = b.resumePoints[s.set][s.polygon];
    const auto covered = [&](std::uint32_t a, std::uint32_t c) {
        return vngeo::d1::isCoveredByAny({IntervalIndex(a % n), IntervalIndex(c % n)}, cutSoFar);
    };
    const std::uint32_t start = s.start;
    const std::uint32_t end = s.end;
    if (!options.endsAtJoint && options.kind != 1) {
        const bool beforeEndCut = s.forward ? covered(end + n - r % n, end) : covered(end, end + r);
        if (beforeEndCut) {
            resumes.emplace(ResumeKey{end, s.forward}, b.cutLength);
        }
    }
    const bool afterStartCut = s.forward ? covered(start, start + r) : covered(start + n - r % n, start);
    if (afterStartCut) {
        resumes.emplace(ResumeKey{start, !s.forward}, b.cutLength);
    }
}

// The lead-out at the stretch's end, moved onto the offset cut's end.
void recordLeadOut(SheetProgramBuilder &b, const Stretch &s, const IntervalCutOptions &options)
{
    std::vector<Action> leadOut =
        b.approach->runOut(s.technologyName, s.polygon, s.end, options.leadOutParameter, s.forward).actions;
    const auto firstMovement = std::find_if(leadOut.begin(), leadOut.end(), [](const Action &a) {
        return std::holds_alternative<action::Movement>(a);
    });
    if (firstMovement != leadOut.end() && s.offset) {
        const Point2d from = std::get<action::Movement>(*firstMovement).segment.from;
        leadOut = SheetProgramBuilder::translatedActions(std::move(leadOut), b.position.x() - from.x(),
                                                         b.position.y() - from.y());
    }
    for (const Action &a : leadOut) {
        b.recordAction(a);
    }
}

} // namespace

bool SheetProgramBuilder::cutContourInterval(std::string_view technologyName, std::uint32_t polygonIndex,
                                             SampleInterval interval, CutPass pass, double markRadius,
                                             std::uint32_t endSample, std::int32_t kind, bool forward,
                                             bool directTravel, std::int32_t leadOutParameter,
                                             std::int32_t reentryParameter, const SectionSetting *sectionSetting,
                                             bool endsAtJoint, double travelLevel)
{
    IntervalCutOptions options;
    options.kind = kind;
    options.forward = forward;
    options.directTravel = directTravel;
    options.leadOutParameter = leadOutParameter;
    options.reentryParameter = reentryParameter;
    options.sectionSetting = sectionSetting;
    options.endsAtJoint = endsAtJoint;
    options.travelLevel = travelLevel;
    return cutContourInterval(technologyName, polygonIndex, interval, pass, markRadius, endSample, options);
}

bool SheetProgramBuilder::cutContourInterval(std::string_view technologyName, std::uint32_t polygonIndex,
                                             SampleInterval interval, CutPass pass, double markRadius,
                                             std::uint32_t endSample, const IntervalCutOptions &options)
{
    const PartHandler &h = *partHandler;
    const vngeo::d2::Polygon &polygon = h.polygons[polygonIndex];
    const std::uint32_t n = sampleCount(polygon);
    const std::uint32_t from = interval.first.value();
    const std::uint32_t to = interval.second.value();
    Stretch s{technologyName, polygonIndex, options.forward ? from : to, options.forward ? to : from,
              options.forward, pass, passSet(pass), std::nullopt, {0.0, 0.0}};
    const std::uint32_t start = s.start;
    const std::uint32_t end = s.end;

    if (!labelHandled[polygonIndex]) {
        recordPartLabel(polygonIndex);
        labelHandled[polygonIndex] = true;
    }
    if (from != to && stretchLength(from, to, n) <= 9) {
        log << "Warning: interval of length " << stretchLength(from, to, n) * 0.1 << "mm (" << polygonIndex << ": "
            << interval << ") produced.\n";
    }
    IndexRanges &cutSoFar = cutIntervals[polygonIndex];
    const bool endAlreadyCut = std::any_of(cutSoFar.begin(), cutSoFar.end(), [&](const IndexRange &r) {
        return vngeo::d1::isInCyclicInterval(IntervalIndex(end), r);
    });
    if (pass == CutPass::cutting) {
        vngeo::d1::uniteIntervals(cutSoFar, {interval});
    }

    s.offset = h.approachOffset(technology, technologyName, polygonIndex, options.approachOverride);
    s.normal = offsetNormal(polygon, start, s.offset);
    auto &switches = switchSamples[s.set][polygonIndex];
    if (options.endsAtJoint || options.kind == 1) {
        switches.insert(end);
    }
    switches.insert(start);

    const CutTechnology cut = technologyByName(technology, technologyName);
    Path cutPath = s.forward ? polygon.subPath(IntervalIndex(start), IntervalIndex(end))
                             : vngeo::d2::reversed(Path(polygon.subPath(IntervalIndex(end), IntervalIndex(start))));
    const bool wholeContourOnly = cutSoFar.size() == 1 && cutSoFar.front().first == cutSoFar.front().second;
    shortenCutEnd(*this, s, to, endSample, options, wholeContourOnly, cut.gas, cutPath);
    if (s.offset) {
        cutPath = vngeo::d2::offsetPath(cutPath, s.forward ? *s.offset : -*s.offset);
    }
    const Point2d startPoint = cutStartPoint(cutPath, polygon, s);

    // The cut simply continues when the laser is on for the same kind of pass at the start.
    const bool samePassKind = pass == CutPass::cutting ? laserExtra != 400 : laserExtra == 400;
    const bool continues = samePassKind && !machineMicrojointPending && laserOn &&
                           vngeo::squaredDistance(position, startPoint) < 1e-8;
    if (!continues) {
        const StretchEntry entry = enterStretch(*this, s, options, markRadius, startPoint, cut.gas);
        if (entry != StretchEntry::approached) {
            return entry == StretchEntry::marked;
        }
    }

    cutLength += vngeo::d2::length(cutPath);
    recordPath(cutPath, false, options.kind);
    if (options.kind == 1) {
        machineMicrojointPending = true;
    }
    keepResumePoints(*this, s, options, n);
    if (!switches.contains(end) && !endAlreadyCut) {
        recordLeadOut(*this, s, options);
    }
    return true;
}

// ---- marks ----------------------------------------------------------------------------------------

bool SheetProgramBuilder::markAt(std::string_view technologyName, CutPass pass, bool directTravel, Point2d point,
                                 double markRadius, double travelLevel)
{
    if (pass != CutPass::dotMark && pass != CutPass::circleMark) {
        return false;
    }
    const std::string name(technologyName);
    const LaserGas gas = technologyByName(technology, technologyName).gas;
    recordLaserOff(3);
    const bool dot = pass == CutPass::dotMark;
    const Point2d from = dot ? point : Point2d{point.x() - markRadius, point.y()};
    const Point2d centre = dot ? Point2d{point.x() + 0.01, point.y()} : point;
    travelTo(gas, directTravel, from.x(), from.y(), travelLevel);
    recordLaserOn(5, name, 0, 400);
    recordMovement(Segment(from, from, centre, Segment::Type::arcCcw), false, 0, {});
    if (dot) {
        recordAction(action::WaitG4{0.1});
    }
    recordLaserOff(4);
    laserOn = false;
    return true;
}

} // namespace vncam::manufacturer::trumpf::laser
