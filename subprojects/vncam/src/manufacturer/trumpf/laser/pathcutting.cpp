// The cutting of free paths (paths that are no stretch of a contour): the laser mode by the
// sheet's edge band, the pierce and lead-in of the contour class, the overlap pieces a later
// path re-cuts first, and the measurement of the sheet's thickness.

#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include <algorithm>
#include <cmath>

namespace vncam::manufacturer::trumpf::laser {

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Segment;

namespace {

// The path before and after its sample with the index; all of it before when it has no
// such sample.
std::pair<Path, Path> splitAtSample(const Path &path, std::size_t index)
{
    // The split point is one of the path's own samples, which lets callers state a length as a
    // sample index.
    const std::vector<Point2d> samples = pathSamples(path);
    if (index >= samples.size()) {
        return {path, {}};
    }
    return vngeo::d2::split(path, samples[index], 0.01);
}

} // namespace

// Puts a matching overlap piece in front, travels to the start, switches the laser on as the pass
// and contour class require, records the path and stores its ends for later paths. The result is
// false only for an approach kind other than 1, 2 or 3, and by then the travel is already
// recorded.
bool SheetProgramBuilder::cutPath(std::string_view technologyName, const std::vector<Segment> &path, CutPass pass,
                                  bool directTravel, double markRadius, double travelLevel, int contourClass,
                                  int correctionSide, bool fixedMode)
{
    if (path.empty()) {
        return true;
    }
    const std::string name(technologyName);
    Path work = path;
    Point2d p0 = work.front().from;
    // Class 0 gives code 300, class 1 gives 200 and any other class 100. The lead-in code is 10
    // higher, for example 210 for class 1.
    const std::size_t sizeClass = contourClass == 0 ? 0 : contourClass == 1 ? 1 : 2;
    const int contourCode = sizeClass == 0 ? 300 : sizeClass == 1 ? 200 : 100;
    const int leadCode = contourCode + 10;
    const int pierce = Approach::pierceTypeOf(approach->pierceSelection[sizeClass]);

    bool continuing = false;
    bool tryJoin = false;
    if (pass == CutPass::cutting) {
        // The limit 1e-8 is a squared distance, so the head counts as being at the start within
        // 0.0001.
        const bool atHead = laserOn && vngeo::squaredDistance(p0, position) < 1e-8;
        // These three codes are the ones recorded for evaporating, engraving and piercing. A laser
        // left on with one of them is not carried over into a cut, which then gets its own travel
        // and laser-on.
        continuing = atHead && laserExtra != 400 && laserExtra != 500 && laserExtra != 600;
        tryJoin = !continuing;
    }
    bool joined = false;
    if (tryJoin) {
        const auto piece = std::find_if(deferredPaths.begin(), deferredPaths.end(), [&](const Path &d) {
            return !d.empty() && vngeo::squaredDistance(d.back().to, p0) < 1e-8;
        });
        if (piece != deferredPaths.end()) {
            // The piece is copied and stays in the list, so a further path starting at the same
            // point can use it too. The start point moves to the beginning of the piece, and the
            // travel and band checks below rely on that.
            Path joinedPath = *piece;
            joinedPath.insert(joinedPath.end(), work.begin(), work.end());
            work = std::move(joinedPath);
            p0 = work.front().from;
            joined = true;
        }
    }
    const double w = technology.sheet.dimX;
    const double h = technology.sheet.dimY;
    // A negative margin widens the sheet instead of narrowing it. For a width of 1000, the margin
    // 4.99 accepts x from 4.99 to 995.01, and -2.99 accepts x from -2.99 to 1002.99.
    const auto inBand = [&](Point2d p, double margin) {
        return p.x() >= margin && p.x() <= w - margin && p.y() >= margin && p.y() <= h - margin;
    };
    const bool nearEdge = !inBand(p0, 4.99);
    const bool outside = !inBand(p0, -2.99);
    const bool innerStart = !fixedMode && !nearEdge && !continuing && pass == CutPass::cutting;
    const int leadMode = innerStart ? 1 : 2;
    const int cutMode = innerStart ? 5 : 6;
    const CutTechnology cut = technologyByName(technology, technologyName);

    if (!continuing) {
        // Measuring moves the head, so it has to come before the travel to the path's start.
        if (pass == CutPass::cutting && !innerStart) {
            measureSheetThickness(cut.gas, p0.x(), p0.y());
        }
        travelTo(cut.gas, directTravel, p0.x(), p0.y(), travelLevel);
    }

    // Remembers where the mode was last settled; the loop below ignores band crossings too close
    // to this point.
    Point2d reference = p0;
    // A continuing cut keeps the laser on without piercing and begins in mode 6. This agrees with
    // innerStart, which is false here, so the loop below changes to mode 5 once the path is inside
    // the band.
    if (continuing || pass == CutPass::evaporation) {
        recordLaserOn(6, name, 0, pass == CutPass::evaporation ? 400 : nearEdge ? leadCode : contourCode);
    } else if (pass == CutPass::dotMark || pass == CutPass::circleMark) {
        markAt(technologyName, pass, directTravel, p0, markRadius, travelLevel);
        return true;
    } else if (outside || joined) {
        // No pierce type is passed when the path begins beyond the sheet's border or on an overlap
        // piece put in front of it.
        recordLaserOn(cutMode, name, 0, nearEdge ? leadCode : contourCode);
    } else {
        const ContourApproachEntry &entry = cut.contourData[sizeClass];
        const auto kind = entry.approachKind;
        if (kind == 1) {
            recordLaserOn(leadMode, name, pierce, contourCode);
        } else if (kind == 2 || kind == 3) {
            double leadLength = kind == 2 ? entry.approachValue1 : entry.approachValue4;
            // With a correction side, the lead-in takes at most half of the path, which leaves a
            // stretch for the corrected movement.
            if (correctionSide != 0) {
                leadLength = std::min(leadLength, 0.5 * vngeo::d2::length(work));
            }
            // Lengths become sample indices at ten per unit: a lead of 2.55 splits at sample 25.
            // When the path has too few samples, all of it becomes the lead and the rest is empty.
            auto [lead, rest] = splitAtSample(work, static_cast<std::size_t>(std::floor(10 * leadLength)));
            work = std::move(rest);
            recordLaserOn(leadMode, name, pierce, leadCode);
            recordPath(lead, false, 0);
            // Kind 2 runs the lead once and changes to the contour code only if more than 0.3 of
            // the path remains. The reference then moves to the end of the lead, so no mode change
            // follows directly after this one.
            if (kind == 2) {
                if (vngeo::d2::length(work) > 0.3) {
                    recordLaserOn(cutMode, name, 0, contourCode);
                    reference = position;
                }
            } else {
                // Kind 3 runs the lead forward, back and forward again, the last time already with
                // the cutting mode and contour code. The copy is needed because the lead is
                // recorded once more afterwards.
                recordPath(vngeo::d2::reversed(Path(lead)), false, 0);
                recordLaserOn(cutMode, name, 0, contourCode);
                recordPath(lead, false, 0);
            }
        } else {
            return false;
        }
    }
    // The correction begins after the lead-in, so the lead itself is recorded without it.
    if (correctionSide != 0) {
        recordAction(action::LaserCorrection{correctionSide});
    }
    if (pass != CutPass::cutting) {
        recordPath(path, false, 0);
        return true;
    }

    // The inner laser mode holds inside the edge band, the edge mode outside it; the mode
    // switches where the path crosses the band's inner border.
    bool inner = innerStart;
    // The lead may have used up the whole path, hence the fallback to the start point.
    const Point2d last = work.empty() ? p0 : work.back().to;
    for (const Segment &segment : work) {
        Segment rest = segment;
        std::optional<int> modeAfterSegment;
        // A fixed mode takes no samples, so no crossing is looked for and each segment is recorded
        // in one piece.
        const std::vector<Point2d> samples = fixedMode ? std::vector<Point2d>{} : vngeo::d2::discretize(segment);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Point2d u = samples[i];
            // 0.09 is 0.3 squared. Crossings nearer than 0.3 to the last mode change or to the
            // path's end are passed over, which keeps the laser from switching in quick succession
            // along the border.
            if (vngeo::squaredDistance(u, reference) < 0.09 || vngeo::squaredDistance(u, last) < 0.09) {
                continue;
            }
            if (inner == inBand(u, 4.99)) {
                continue;
            }
            inner = !inner;
            reference = u;
            const int mode = inner ? 5 : 6;
            // At the first sample the new mode goes before the segment, and at the last it has to
            // wait until the segment is recorded. In between, the segment is split and only its
            // remainder is left for further crossings.
            if (i == 0) {
                recordLaserOn(mode, name, 0, contourCode);
            } else if (i + 1 == samples.size()) {
                modeAfterSegment = mode;
            } else {
                auto [before, after] = vngeo::d2::split(rest, u);
                recordMovement(before, false, 0, {});
                rest = after;
                recordLaserOn(mode, name, 0, contourCode);
            }
        }
        recordMovement(rest, false, 0, {});
        if (modeAfterSegment) {
            recordLaserOn(*modeAfterSegment, name, 0, contourCode);
        }
    }

    // The last and first 0.9 mm of the path as passed in, the first reversed: a later path
    // that starts at one of the path's ends re-cuts that piece first.
    const std::size_t count = pathSamples(path).size();
    if (count <= 8) {
        deferredPaths.push_back(path);
        deferredPaths.push_back(vngeo::d2::reversed(Path(path)));
    } else {
        // With 100 samples the tail starts at index 91 and the head ends at index 8. The split
        // uses the path as passed in, so a piece put in front of it is not stored again.
        Path tail = splitAtSample(path, count - 9).second;
        if (!tail.empty()) {
            deferredPaths.push_back(std::move(tail));
        }
        deferredPaths.push_back(vngeo::d2::reversed(splitAtSample(path, 8).first));
    }
    return true;
}

void SheetProgramBuilder::measureSheetThickness(LaserGas gas, double x, double y)
{
    const double w = technology.sheet.dimX;
    const double h = technology.sheet.dimY;
    // A point too near the border is moved to 5 inside it. The inner maximum keeps the clamp
    // bounds in order on a narrow sheet: a height of 8 would give an upper bound of 3, below the
    // lower one of 5.
    if (x < 4.99 || x > w - 4.99 || y < 4.99 || y > h - 4.99) {
        x = std::clamp(x, 5.0, std::max(5.0, w - 5.0));
        y = std::clamp(y, 5.0, std::max(5.0, h - 5.0));
    }
    travelTo(gas, false, x, y, 0.0);
    recordLaserOff(3);
    recordAction(action::SheetThicknessMeasurement{});
    // STOPRE is a preprocessing stop: the control does not prepare later blocks until the earlier
    // ones have run. It therefore has to follow the measurement.
    ByteCodeLine line;
    line.emplace_back(asl::Opcode::STOPRE, 0);
    recordAction(statementAction(line));
}

namespace {

// Travel to the path's start, laser on with the code, and the path.
bool cutWithCode(SheetProgramBuilder &b, std::string_view technologyName, const std::vector<Segment> &path, int code)
{
    if (path.empty()) {
        return true;
    }
    b.travelTo(technologyByName(b.technology, technologyName).gas, false, path.front().from.x(),
               path.front().from.y(), 0.0);
    // The whole path runs in mode 5 without piercing; unlike cutPath, nothing here switches at the
    // edge band or stores overlap pieces.
    b.recordLaserOn(5, std::string(technologyName), 0, code);
    b.recordPath(path, false, 0);
    return true;
}

} // namespace

// Engraving uses code 400, the same as the evaporation pass of cutPath; otherwise the code is 600.
bool SheetProgramBuilder::cutPathAsPiercing(std::string_view technologyName, const std::vector<Segment> &path,
                                            bool engraving, double)
{
    return cutWithCode(*this, technologyName, path, engraving ? 400 : 600);
}

// Differs from cutPathAsPiercing only in the code used without engraving, 500 instead of 600.
bool SheetProgramBuilder::cutPathAsEvaporating(std::string_view technologyName, const std::vector<Segment> &path,
                                               bool engraving, double)
{
    return cutWithCode(*this, technologyName, path, engraving ? 400 : 500);
}

} // namespace vncam::manufacturer::trumpf::laser
