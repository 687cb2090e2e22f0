// The cutting of a polygon's contour: the stretches between its joints, each with its
// approach (unless the cut simply continues), the cut itself, its joint and its lead-out;
// the closing path after the polygon, and the dot and circle marks of the marking passes.

#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include <d2/pathoffset.hpp>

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
    // The samples of each segment, in order.
    const auto &segmentOf = polygon.samplePoints().second;
    std::vector<std::vector<std::uint32_t>> samplesOf(polygon.path.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t k = segmentOf[IntervalIndex(i)];
        if (k < samplesOf.size()) {
            samplesOf[k].push_back(i);
        }
    }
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
        const SectionSetting *setting =
            options.sectionSettings != nullptr && static_cast<std::size_t>(k) < options.sectionSettings->size()
                ? &(*options.sectionSettings)[static_cast<std::size_t>(k)]
                : nullptr;

        IndexRanges intervals;
        // Every slide of a joint covers one short piece for good; the bound only guards
        // against joints that overlap each other.
        for (std::size_t slides = 0; slides <= joints.size() * 4 + 4; ++slides) {
            intervals = cutIntervalsBetweenJoints(section, joints);
            if (section.start == section.end) {
                const IntervalIndex a(section.start);
                for (std::size_t i = 0; i < intervals.size(); ++i) {
                    const IndexRange r = intervals[i];
                    if (r.first != a && r.second != a && vngeo::d1::isInCyclicInterval(a, r)) {
                        intervals[i] = {r.first, a};
                        intervals.insert(intervals.begin() + static_cast<std::ptrdiff_t>(i) + 1, {a, r.second});
                        break;
                    }
                }
                const auto first = std::find_if(intervals.begin(), intervals.end(),
                                                [&](const IndexRange &r) { return r.first == a; });
                if (first != intervals.end()) {
                    std::rotate(intervals.begin(), first, intervals.end());
                }
            }
            bool slid = false;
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
                slid = true;
                break;
            }
            if (!slid) {
                break;
            }
        }
        if (k == s && endsOnStartSection && !intervals.empty()) {
            e = intervals.back().second.value();
        }

        for (const IndexRange &r : intervals) {
            std::uint32_t o = r.first.value();
            const std::uint32_t l = r.second.value();
            SampleInterval interval = r;
            std::int32_t kind = 0;
            bool endsAtJoint = false;
            for (const MicrojointInterval &j : joints) {
                const bool counts = processingOption || j.kind != 0;
                if (!counts || !(options.forward ? j.from == l : j.to == o)) {
                    continue;
                }
                if (options.forward) {
                    interval.second = IntervalIndex(j.to);
                    if (e == l) {
                        e = j.to;
                    }
                } else if (e == o) {
                    e = j.from;
                }
                kind = j.kind == 1 || j.kind == 2 ? static_cast<std::int32_t>(j.kind) : 0;
                endsAtJoint = true;
                break;
            }
            IntervalCutOptions cutOptions;
            cutOptions.forward = options.forward;
            cutOptions.sectionSetting = setting;
            cutOptions.approachOverride = options.approachOverride;
            if (!endsAtJoint && options.preCutLongIntervals && o != section.start && stretchLength(o, l, n) > 50) {
                // The first 50 samples are cut backwards and along an offset copy first, so
                // that the long stretch starts in an open kerf.
                const std::uint32_t preEnd = (o + 50) % n;
                IntervalCutOptions backwards = cutOptions;
                backwards.forward = !options.forward;
                if (!cutContourInterval(technologyName, polygonIndex, {IntervalIndex(o), IntervalIndex(preEnd)}, pass,
                                        markRadius, e, backwards)) {
                    return false;
                }
                const double offset =
                    h.approachOffset(technology, technologyName, polygonIndex, options.approachOverride).value_or(0.0);
                const Path offsetCopy =
                    vngeo::d2::offsetPath(polygon.subPath(IntervalIndex(o), IntervalIndex(preEnd)), offset);
                if (!cutPath(technologyName, offsetCopy, pass, false, markRadius, 0.0, 2, 0, false)) {
                    return false;
                }
                recordLaserOff(3);
                o = preEnd;
                interval.first = IntervalIndex(o);
            }
            cutOptions.kind = kind;
            cutOptions.endsAtJoint = endsAtJoint && processingOption;
            if (!cutContourInterval(technologyName, polygonIndex, interval, pass, markRadius, e, cutOptions)) {
                return false;
            }
            lastEndedAtJoint = endsAtJoint;
        }
    }

    if (options.closingPathAllowed && approach->closingValue(technologyName) >= 0.8 &&
        h.polygonFlags[polygonIndex] != 1 && !lastEndedAtJoint) {
        if (const std::optional<Path> closing =
                closingPath(technologyName, static_cast<std::int32_t>(polygonIndex), position.x(), position.y())) {
            if (!closing->empty()) {
                const Point2d end = closing->back().to;
                const double w = technology.sheet.dimX;
                const double hh = technology.sheet.dimY;
                const bool wellInside = end.x() >= 4.99 && end.x() <= w - 4.99 && end.y() >= 4.99 && end.y() <= hh - 4.99;
                if (!wellInside && vngeo::d2::length(*closing) > 1.0) {
                    recordLaserOnMode6(std::string(technologyName));
                }
            }
            recordPath(*closing, true, 0);
        }
    }
    return true;
}

// ---- a stretch of a contour -------------------------------------------------------------------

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
    const bool forward = options.forward;
    const std::uint32_t start = forward ? from : to;
    const std::uint32_t end = forward ? to : from;
    const std::string name(technologyName);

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
    const std::size_t set = passSet(pass);
    if (pass == CutPass::cutting) {
        vngeo::d1::uniteIntervals(cutSoFar, {interval});
    }

    const std::optional<double> offset =
        h.approachOffset(technology, technologyName, polygonIndex, options.approachOverride);
    Point2d normal{0.0, 0.0};
    if (offset) {
        const Point2d t = polygon.outgoingDirection(IntervalIndex(start));
        const double length = std::hypot(t.x(), t.y());
        if (length > 0) {
            normal = Point2d{t.y() * *offset / length, -t.x() * *offset / length};
        }
    }
    auto &switches = switchSamples[set][polygonIndex];
    if (options.endsAtJoint || options.kind == 1) {
        switches.insert(end);
    }
    switches.insert(start);

    const CutTechnology cut = technologyByName(technology, technologyName);
    Path cutPath = forward ? polygon.subPath(IntervalIndex(start), IntervalIndex(end))
                           : vngeo::d2::reversed(Path(polygon.subPath(IntervalIndex(end), IntervalIndex(start))));

    // The end of a cut at a joint, or of a whole contour that may tilt, stops short by the
    // length the auxiliary input gives; without one there is no such length.
    const bool wholeContourOnly = cutSoFar.size() == 1 && cutSoFar.front().first == cutSoFar.front().second;
    if (options.kind == 0 && auxiliaryInput &&
        (options.endsAtJoint || (wholeContourOnly && tiltSafetyLength(polygonIndex, cut.gas) != 0))) {
        const std::uint32_t j = to;
        const Path &lead = approach->isApproachPossible(technologyName, polygonIndex, j, true, forward, false)
                               ? approach->approachPath(technologyName, polygonIndex, j, forward, false).segments
                               : approach->fallbackApproach(technologyName, polygonIndex, j, forward).segments;
        const double trim =
            options.endsAtJoint
                ? auxiliaryInput->jointTrimLength(polygonIndex, endSample, technologyName, lead, j, forward) *
                      microjointWidthFactor
                : auxiliaryInput->tiltTrimLength(polygonIndex, technologyName, lead, j,
                                                 tiltSafetyLength(polygonIndex, cut.gas), forward);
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
    if (offset) {
        cutPath = vngeo::d2::offsetPath(cutPath, forward ? *offset : -*offset);
    }
    const Point2d startPoint = cutPath.empty()
                                   ? Point2d{polygon.samplePoints().first[IntervalIndex(start)].x() + normal.x(),
                                             polygon.samplePoints().first[IntervalIndex(start)].y() + normal.y()}
                                   : cutPath.front().from;

    const bool samePassKind = pass == CutPass::cutting ? laserExtra != 400 : laserExtra == 400;
    const bool continues = samePassKind && !machineMicrojointPending && laserOn &&
                           vngeo::squaredDistance(position, startPoint) < 1e-8;
    if (!continues) {
        machineMicrojointPending = false;
        const PathActions *chosen = nullptr;
        PathActions explicitApproach;
        const auto newApproach = [&]() -> const PathActions & {
            return approach->isApproachPossible(technologyName, polygonIndex, start, true, forward, false)
                       ? approach->approachPath(technologyName, polygonIndex, start, forward, false)
                       : approach->fallbackApproach(technologyName, polygonIndex, start, forward);
        };
        auto &resumes = resumePoints[set][polygonIndex];
        auto &madePaths = approachPaths[set][polygonIndex];
        bool isNew = false;
        if (options.sectionSetting != nullptr && options.sectionSetting->kind == 1) {
            explicitApproach = approach->approachAt(technologyName, polygonIndex, start, options.sectionSetting->parameters.minLength,
                                     options.sectionSetting->parameters, forward);
            chosen = &explicitApproach;
        } else if (const auto resume = resumes.find({start, forward}); resume != resumes.end()) {
            chosen = &approach->reentry(technologyName, polygonIndex, start, options.reentryParameter, forward, {});
            if (lengthLimit >= 0 && cutLength > lengthLimit + resume->second) {
                // Long after that cut the kerf may have closed again: re-enter only where an
                // earlier approach of the contour lies close by.
                const PathActions &candidate = newApproach();
                const bool nearEarlier = std::any_of(madePaths.begin(), madePaths.end(), [&](const Path &q) {
                    return vngeo::d2::areNear(candidate.segments, q, 16.0, 1e-4);
                });
                if (!nearEarlier) {
                    chosen = nullptr;
                }
            }
        }
        if (chosen == nullptr) {
            chosen = &newApproach();
            isNew = true;
        }
        // An approach without a path has no point to travel to.
        if (chosen->segments.empty()) {
            log << "Warning: no approach for polygon " << polygonIndex << " at sample " << start << ".\n";
            return false;
        }
        if (isNew) {
            madePaths.push_back(chosen->segments);
            const Point2d first = chosen->segments.front().from;
            if (markAt(technologyName, pass, options.directTravel, {first.x() + normal.x(), first.y() + normal.y()},
                       markRadius, options.travelLevel)) {
                return true;
            }
        }
        double dx = 0;
        double dy = 0;
        if (offset) {
            dx = startPoint.x() - chosen->segments.back().to.x();
            dy = startPoint.y() - chosen->segments.back().to.y();
        }
        const Path approachPath = vngeo::d2::translated(chosen->segments, dx, dy);
        travelTo(cut.gas, options.directTravel, approachPath.front().from.x(), approachPath.front().from.y(),
                 options.travelLevel);
        if (pass == CutPass::cutting) {
            std::vector<Action> actions = chosen->actions;
            if (offset) {
                actions = translatedActions(std::move(actions), dx, dy);
            }
            for (const Action &a : actions) {
                recordAction(a);
            }
        } else {
            recordLaserOn(5, name, 0, 400);
            recordPath(approachPath, false, 0);
        }
    }

    cutLength += vngeo::d2::length(cutPath);
    recordPath(cutPath, false, options.kind);
    if (options.kind == 1) {
        machineMicrojointPending = true;
    }

    const std::uint32_t r = approach->totalSampleCount();
    auto &resumes = resumePoints[set][polygonIndex];
    const auto covered = [&](std::uint32_t a, std::uint32_t b) {
        return vngeo::d1::isCoveredByAny({IntervalIndex(a % n), IntervalIndex(b % n)}, cutSoFar);
    };
    if (!options.endsAtJoint && options.kind != 1) {
        const bool beforeEndCut = forward ? covered(end + n - r % n, end) : covered(end, end + r);
        if (beforeEndCut) {
            resumes.emplace(ResumeKey{end, forward}, cutLength);
        }
    }
    const bool afterStartCut = forward ? covered(start, start + r) : covered(start + n - r % n, start);
    if (afterStartCut) {
        resumes.emplace(ResumeKey{start, !forward}, cutLength);
    }

    if (!switches.contains(end) && !endAlreadyCut) {
        std::vector<Action> leadOut =
            approach->runOut(technologyName, polygonIndex, end, options.leadOutParameter, forward).actions;
        const auto firstMovement = std::find_if(leadOut.begin(), leadOut.end(), [](const Action &a) {
            return std::holds_alternative<action::Movement>(a);
        });
        if (firstMovement != leadOut.end() && offset) {
            const Point2d from = std::get<action::Movement>(*firstMovement).segment.from;
            leadOut = translatedActions(std::move(leadOut), position.x() - from.x(), position.y() - from.y());
        }
        for (const Action &a : leadOut) {
            recordAction(a);
        }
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
