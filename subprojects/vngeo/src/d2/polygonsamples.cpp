/*
 * Answers questions about a closed polygon through numbered samples along its boundary: the
 * nearest sample, the piece of boundary between two samples, direction, curvature and convexity at
 * a sample, and the stretches that keep clear of other parts. Indices wrap round, so the sample
 * after the last is 0. The queries at a sample build on each other: smoothness and convexity use
 * directions, directions use the neighbouring segments, and those come from subPath, which caches
 * what computeSubPath cuts out. The cache is shared between threads under subPathMutex, and
 * callers receive references into it.
 */
#include "vngeo/d2/polygon.hpp"

#include "d2/internal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vngeo::d2 {

using namespace Internal;
using d1::IntervalIndex;

namespace {

// (2 sin 1.5 degrees)^2: unit tangents closer than this turn by less than 3 degrees.
constexpr double smoothTurnSquared = 0.0027409304908522516;
// Samples lie about 0.1 apart: lengths become sample counts by this factor.
constexpr double samplesPerLength = 10;

// What a query answers for a sample index that the polygon does not have.
const Path &emptyPath()
{
    static const Path empty;
    return empty;
}

// The static object outlives the call, so outgoingSegment and incomingSegment can return a
// reference even where there is no piece.
const Segment &noSegment()
{
    static const Segment none;
    return none;
}

} // namespace

// A linear scan over the samples. The strict comparison gives ties to the lowest index, and a
// polygon without samples yields 0, which is then no valid sample.
IntervalIndex Polygon::nearestSampleIndex(double x, double y) const
{
    const auto &points = samplePoints().first;
    const Point2d q(x, y);
    std::uint32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const double d = dist2(points[i], q);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return IntervalIndex(best);
}

// Steps between two samples the shorter way round: with n = 10, samples 1 and 9 are min(8, 1 + 10
// - 9) = 2 apart. Both indices must be below n, or the unsigned arithmetic can wrap.
std::uint32_t Polygon::indexDistance(IntervalIndex a, IntervalIndex b) const
{
    const auto n = static_cast<std::uint32_t>(samplePoints().first.size());
    const std::uint32_t lo = std::min(a.value(), b.value());
    const std::uint32_t hi = std::max(a.value(), b.value());
    return std::min(hi - lo, lo + n - hi);
}

d1::IndexRanges Polygon::nearestSampleRanges(double x, double y) const
{
    const auto &points = samplePoints().first;
    return nearestIndexRanges(points, Point2d(x, y));
}

// The reference points into the cache, so an entry must not be erased or replaced while callers
// may hold it. An index out of range gives the empty path and stores nothing.
const Path &Polygon::subPath(IntervalIndex from, IntervalIndex to) const
{
    const std::size_t n = samplePoints().first.size();
    if (from.value() >= n || to.value() >= n) {
        return emptyPath();
    }
    // The order matters: (3, 7) and (7, 3) are the two complementary parts of the loop.
    const auto key = std::make_pair(from, to);
    {
        const std::lock_guard lock(*subPathMutex);
        const auto it = subPathCache.find(key);
        if (it != subPathCache.end()) {
            return it->second;
        }
    }
    // Computed without the lock; when two threads compute one key the first store wins.
    Path computed = computeSubPath(from, to);
    const std::lock_guard lock(*subPathMutex);
    if (subPathCache.bucket_count() < 16) {
        subPathCache.max_load_factor(1.0f);
        subPathCache.rehash(16);
    }
    // If another thread stored this key meanwhile, its entry is returned and the local result
    // dropped, so both callers see the same object.
    return subPathCache.try_emplace(key, std::move(computed)).first->second;
}

// Runs forward from one sample to the other, across the loop's start where needed; equal indices
// give the whole loop, not an empty path.
Path Polygon::computeSubPath(IntervalIndex from, IntervalIndex to) const
{
    const auto &[points, segmentOf] = samplePoints();
    const Point2d a = points[from];
    const Point2d b = points[to];
    const std::size_t count = path.size();
    const std::size_t p = segmentOf[from];
    std::size_t e = segmentOf[to];
    // A sample on a segment start ends the sub-path at the end of the previous segment.
    if (coincide(b, path[e].from) && !coincide(b, path[e].to)) {
        e = e == 0 ? count - 1 : e - 1;
    }
    // A segment is split only where the sample is not already its end; otherwise it is taken
    // whole.
    auto fromA = [&](const Segment &s) { return coincide(a, s.from) ? s : split(s, a).second; };
    auto upToB = [&](const Segment &s) { return coincide(b, s.to) ? s : split(s, b).first; };
    Path result;
    if (count == 1) {
        const Segment &s = path.front();
        // A full turn on a lone closed segment: its start is moved to the sample, and it ends
        // there too.
        if (from == to) {
            const Segment started = withStart(s, a);
            result.push_back(rebuilt(started, started.from, a));
        } else if (from < to) {
            result.push_back(upToB(fromA(s)));
        } else {
            // The piece crosses the segment's own start, so it comes in two parts; the second is
            // left out where b is that start.
            result.push_back(split(s, a).second);
            if (!coincide(b, s.from)) {
                result.push_back(split(s, b).first);
            }
        }
        return result;
    }
    if (p == e && from < to) {
        result.push_back(upToB(fromA(path[p])));
        return result;
    }
    // Sample 0 was moved back to the end of the last segment above, so the rest of that segment is
    // the answer. The general case below would go once round the loop instead.
    if (p == e && from > to && to.value() == 0) {
        result.push_back(fromA(path[p]));
        return result;
    }
    result.push_back(fromA(path[p]));
    // With four segments, p = 3 and e = 1, this adds segment 0 between the tail of 3 and the head
    // of 1. For p == e it adds all the others.
    for (std::size_t i = (p + 1) % count; i != e; i = (i + 1) % count) {
        result.push_back(path[i]);
    }
    result.push_back(upToB(path[e]));
    return result;
}

// At a corner this is the segment after it, while incomingSegment gives the one before; comparing
// the two is how the queries below detect a turn.
const Segment &Polygon::outgoingSegment(IntervalIndex i) const
{
    const auto n = static_cast<std::uint32_t>(samplePoints().first.size());
    const IntervalIndex next(i.value() + 1 == n ? 0 : i.value() + 1);
    const Path &piece = subPath(i, next);
    return piece.empty() ? noSegment() : piece.front();
}

const Segment &Polygon::incomingSegment(IntervalIndex i) const
{
    const auto n = static_cast<std::uint32_t>(samplePoints().first.size());
    const IntervalIndex previous(i.value() == 0 ? n - 1 : i.value() - 1);
    const Path &piece = subPath(previous, i);
    return piece.empty() ? noSegment() : piece.back();
}

Point2d Polygon::outgoingDirection(IntervalIndex i) const
{
    return startDirection(outgoingSegment(i));
}

Point2d Polygon::incomingDirection(IntervalIndex i) const
{
    return endDirection(incomingSegment(i));
}

// Unit vectors at an angle t are 2 sin(t/2) apart. A turn of 2 degrees gives about 0.0012 and
// passes; a right angle gives 2 and fails.
bool Polygon::isSmoothAt(IntervalIndex i) const
{
    return dist2(incomingDirection(i), outgoingDirection(i)) < smoothTurnSquared;
}

double Polygon::curvatureAt(IntervalIndex i) const
{
    if (!isSmoothAt(i)) {
        return std::numeric_limits<double>::max();
    }
    const Segment &in = incomingSegment(i);
    const Segment &out = outgoingSegment(i);
    if (isArc(out) && isArc(in)) {
        return 2 / (out.radius + in.radius);
    }
    if (isArc(out)) {
        return 1 / out.radius;
    }
    if (isArc(in)) {
        return 1 / in.radius;
    }
    return 0;
}

bool Polygon::isConvexAt(IntervalIndex i) const
{
    const Point2d u = incomingDirection(i);
    const Point2d v = outgoingDirection(i);
    // The cross product is positive for a left turn, which is convex on a counter-clockwise loop;
    // a negative area flips the test. Where it is exactly 0, the sample is neither convex nor
    // concave.
    const double w = u.x() * v.y() - u.y() * v.x();
    return signedArea() < 0 ? w < 0 : w > 0;
}

bool Polygon::isConcaveAt(IntervalIndex i) const
{
    const Point2d u = incomingDirection(i);
    const Point2d v = outgoingDirection(i);
    const double w = u.x() * v.y() - u.y() * v.x();
    return signedArea() < 0 ? w > 0 : w < 0;
}

// Marks samples that lie nearer than distance to a sample of another segment though at least
// minGap steps away along the loop, then returns the unmarked runs that are long enough. The step
// condition keeps neighbours around a joint from marking each other.
d1::IndexRanges Polygon::clearanceRanges(double minLength, double distance) const
{
    // Equal ends mean the whole loop, as in subPath.
    const d1::IndexRanges whole{{IntervalIndex(0), IntervalIndex(0)}};
    if (path.size() <= 1) {
        return whole;
    }
    const auto &points = samplePoints().first;
    const auto n = static_cast<std::uint32_t>(points.size());
    if (n == 0) {
        return whole;
    }
    // Truncated: a minLength of 0.55 becomes 5 steps.
    const auto minGap = static_cast<std::uint32_t>(minLength * samplesPerLength);
    auto next = [n](std::uint32_t i) { return i + 1 == n ? 0u : i + 1; };
    std::vector<std::uint32_t> marks;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const Segment &si = path[i];
        const std::uint32_t i0 = nearestSampleIndex(si.from).value();
        const std::uint32_t i1 = nearestSampleIndex(si.to).value();
        for (std::size_t j = i + 1; j < path.size(); ++j) {
            const Segment &sj = path[j];
            // This test and the one per sample below spare the inner loop for pairs that cannot be
            // close enough.
            if (d2::distance(si, sj, usualTolerance) >= distance) {
                continue;
            }
            const std::uint32_t j0 = nearestSampleIndex(sj.from).value();
            const std::uint32_t j1 = nearestSampleIndex(sj.to).value();
            // Stopping at next(j1) includes j1 and lets the walk pass the loop's start: with n =
            // 100, j0 = 95 and j1 = 0, t takes 95 to 99, then 0.
            for (std::uint32_t t = j0; t != next(j1); t = next(t)) {
                if (std::sqrt(squaredDistance(si, points[t], usualTolerance)) >= distance) {
                    continue;
                }
                for (std::uint32_t u = i0; u != next(i1); u = next(u)) {
                    if (indexDistance(IntervalIndex(u), IntervalIndex(t)) >= minGap
                        && std::sqrt(dist2(points[u], points[t])) < distance) {
                        marks.push_back(u);
                        marks.push_back(t);
                    }
                }
            }
        }
    }
    if (marks.empty()) {
        return whole;
    }
    std::sort(marks.begin(), marks.end());
    // The pass below needs ascending marks without repeats: a second m would meet open at m + 1
    // and add a false run from m + 1 to m - 1.
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    d1::IndexRanges runs;
    std::uint32_t open = 0;
    for (const std::uint32_t m : marks) {
        if (indexDistance(IntervalIndex(open), IntervalIndex(m)) != 0) {
            const std::uint32_t end = m == 0 ? n - 1 : m - 1;
            if (indexDistance(IntervalIndex(open), IntervalIndex(end)) != 0) {
                runs.emplace_back(IntervalIndex(open), IntervalIndex(end));
            }
        }
        open = next(m);
    }
    const std::uint32_t lastMark = marks.back();
    if (indexDistance(IntervalIndex(lastMark), IntervalIndex(n - 1)) != 0) {
        // With n = 100 and marks 10 and 40 the runs are (0, 9), (11, 39) and (41, 0). The last one
        // ends on 0, where it overlaps the first.
        runs.emplace_back(IntervalIndex(next(lastMark)), IntervalIndex(0));
    }
    mergeOverlappingIndexRanges(runs);
    d1::IndexRanges result;
    for (const auto &range : runs) {
        if (indexDistance(range.first, range.second) >= minGap) {
            result.push_back(range);
        }
    }
    return result;
}

} // namespace vngeo::d2
