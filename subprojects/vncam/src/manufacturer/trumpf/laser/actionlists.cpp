/*
 * Rewrites the action lists of a sheet and turns lengths into counts of contour samples. One pass
 * joins movements that continue each other, another gathers the cutting movements between LaserOn
 * and LaserOff into a path and trims its end overlap, and a third drops the first positioning
 * movement and shifts what follows the first laser-on to make up for it. Each pass builds a new
 * list, so pointers into the old one do not survive. The two sample counters share
 * samplesForLength for rounding and clamping.
 */
#include "manufacturer/trumpf/laser/actionlists.hpp"

#include "manufacturer/trumpf/laser/actionarchive.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <algorithm>
#include <cmath>

namespace vncam::manufacturer::trumpf::laser {

namespace {

bool isLaserOn(const Action &a)
{
    return std::holds_alternative<action::LaserOn>(a) || std::holds_alternative<action::LaserMachiningOn>(a);
}

action::Movement movementOf(const vngeo::d2::Segment &segment, int jointKind = 0)
{
    action::Movement m;
    m.segment = segment;
    m.jointKind = jointKind;
    return m;
}

} // namespace

// The last kept action is the merge partner, so a joined movement can take in the next one too:
// three pieces in line can become one movement and count as two merges.
int mergeMovements(std::vector<Action> &actions)
{
    std::vector<Action> result;
    result.reserve(actions.size());
    int merges = 0;
    for (Action &q : actions) {
        auto *p = result.empty() ? nullptr : std::get_if<action::Movement>(&result.back());
        const auto *next = std::get_if<action::Movement>(&q);
        // At this point the last entry of result is the candidate p, so the entry before it tells
        // whether p directly follows a correction; such a movement stays on its own.
        const bool afterCorrection =
            result.size() >= 2 && std::holds_alternative<action::LaserCorrection>(result[result.size() - 2]);
        // A joint belongs to the end of its movement, so p must have none, while the joint of next
        // may pass to the end of the joined one. Equal segments are a repeated pass, not a
        // continuation, and stay separate.
        if (p != nullptr && next != nullptr && !afterCorrection && next->laserSuppressed == p->laserSuppressed
            && p->jointKind == 0 && p->leadingWords.empty() && next->leadingWords.empty()
            && !vngeo::d2::isEqual(p->segment, next->segment, actionListTolerance)
            && vngeo::d2::canMerge(p->segment, next->segment, actionListTolerance)) {
            action::Movement joined = movementOf(vngeo::d2::merged(p->segment, next->segment), next->jointKind);
            joined.laserSuppressed = p->laserSuppressed;
            *p = std::move(joined);
            ++merges;
        } else {
            result.push_back(std::move(q));
        }
    }
    actions = std::move(result);
    return merges;
}

// Segments wait in path until a joint, a LaserOff or another action flushes them. A LaserOn met
// inside a run flushes without trimming and leaves runCode at the value of the first one.
void trimCutOverlaps(std::vector<Action> &actions)
{
    std::vector<Action> result;
    result.reserve(actions.size());
    bool inRun = false;
    int runCode = 0;
    vngeo::d2::Path path;
    const auto emit = [&](bool trim, int jointKind) {
        if (trim && !path.empty()) {
            path = vngeo::d2::trimEndOverlap(path, actionListTolerance);
        }
        for (const vngeo::d2::Segment &s : path) {
            result.push_back(movementOf(s));
        }
        // The test comes after trimming, which may change the path; a path that still has segments
        // guarantees that the last result is a movement, as std::get requires.
        if (jointKind != 0 && !path.empty()) {
            std::get<action::Movement>(result.back()).jointKind = jointKind;
        }
        path.clear();
    };
    for (Action &a : actions) {
        if (!inRun) {
            if (const auto *on = std::get_if<action::LaserOn>(&a)) {
                inRun = true;
                runCode = on->extra;
            }
            result.push_back(std::move(a));
            continue;
        }
        const auto *m = std::get_if<action::Movement>(&a);
        // A cutting movement joins the run's path; one that carries words of its own is
        // kept whole, like any other action.
        if (m != nullptr && !m->laserSuppressed && m->leadingWords.empty()) {
            path.push_back(m->segment);
            if (m->jointKind != 0) {
                emit(true, m->jointKind);
            }
            continue;
        }
        if (std::holds_alternative<action::LaserOff>(a)) {
            // Runs started with code 400, 500 or 600 keep their overlap at the end.
            emit(runCode != 400 && runCode != 500 && runCode != 600, 0);
            result.push_back(std::move(a));
            inRun = false;
            runCode = 0;
            continue;
        }
        emit(false, 0);
        result.push_back(std::move(a));
    }
    emit(true, 0);
    actions = std::move(result);
}

// With a first movement from (0, 0) to (10, 5), later movements shift by (-10, -5) and the
// returned vector is (10, 5), which undoes the shift. Movements between the dropped one and the
// first laser-on keep their place.
std::pair<Sheet, vngeo::Vector<double, 2>> relocateToFirstMovement(const Sheet &sheet)
{
    const auto &actions = sheet.actions;
    const auto firstOn = std::find_if(actions.begin(), actions.end(), isLaserOn);
    const auto first = std::find_if(actions.begin(), firstOn,
                                    [](const Action &a) { return std::holds_alternative<action::Movement>(a); });
    if (first == firstOn) {
        return {sheet, {}};
    }
    const vngeo::d2::Segment &s = std::get<action::Movement>(*first).segment;
    const double dx = s.from.x() - s.to.x();
    const double dy = s.from.y() - s.to.y();
    if (dx == 0 && dy == 0) {
        return {sheet, {}};
    }
    Sheet moved = sheet;
    moved.actions.clear();
    moved.actions.reserve(actions.size() - 1);
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if (it == first) {
            continue;
        }
        moved.actions.push_back(*it);
        auto *m = std::get_if<action::Movement>(&moved.actions.back());
        if (m != nullptr && it >= firstOn) {
            m->segment = vngeo::d2::translated(m->segment, dx, dy);
        }
    }
    return {std::move(moved), vngeo::Vector<double, 2>(-dx, -dy)};
}

std::uint32_t samplesForLength(const vngeo::d2::Polygon &polygon, double length)
{
    // Rounds to tenths and adds one sample: 2.0 gives 21.5, cut to 21. Negative lengths end at 0
    // and long ones at the sample count.
    const auto k = static_cast<std::int64_t>((length + 0.1) * 10 + 0.5);
    const auto n = static_cast<std::int64_t>(polygon.samplePoints().first.size());
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(k, 0, n));
}

std::uint32_t intervalSampleCount(const vngeo::d2::Polygon &polygon, vngeo::d1::IntervalIndex sample,
                                  double intervalLength, double technologyLength)
{
    double length = intervalLength - 0.45 + technologyLength;
    const std::size_t n = polygon.samplePoints().first.size();
    const vngeo::d1::IntervalIndex next(sample.value() + 1 < n ? sample.value() + 1 : 0);
    const vngeo::d2::Path &piece = polygon.subPath(sample, next);
    if (!piece.empty() && piece.front().type != vngeo::d2::Segment::Type::line) {
        // On an arc the length is taken as a chord and becomes the arc length: radius 5 and chord
        // 5 give 5.236, hence 53 samples instead of 51.
        const double r = piece.front().radius;
        // A chord longer than the diameter has no arc: the most it spans is half the circle.
        length = 2 * r * std::asin(std::clamp(length / (2 * r), -1.0, 1.0));
    }
    return samplesForLength(polygon, length);
}

} // namespace vncam::manufacturer::trumpf::laser
