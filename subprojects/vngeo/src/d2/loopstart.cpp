// The start of a closed offset's loop at the sample nearest to the path's start, found from
// the loop's segments near it alone.

#include "d2/linebuffers.hpp"

#include "d2/internal.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vngeo::d2::Internal {

namespace {

// Lines whose samples lie at least this far apart keep all of them in a polygon: none
// coincides with another, so only those near the point need be made.
constexpr double plainlySampled = 1e-3;
// nearestSampleRanges counts samples whose squared distance lies below the least one
// plus this margin as nearest.
constexpr double nearestMargin = 1e-4;
// Near-ties with that bound are left to the samples themselves.
constexpr double nearestTie = 1e-9;
// Beyond this many segments near the point the samples are taken after all.
constexpr std::size_t nearestCandidateLimit = 256;
// Arcs about the point of at least this many samples are not sampled between their ends.
constexpr std::size_t aboutPSamples = 8;
// How far an arc's centre may lie from the point, relative to the coordinates' scale, for
// the arc to count as one about it; and the relative rounding of squared distances.
constexpr double aboutPRounding = 1e-9;
constexpr double squaredRounding = 8 * std::numeric_limits<double>::epsilon();

// A lower bound of the squared distance of the segment's points from p.
double squaredDistanceBound(const Segment &s, Point2d p)
{
    if (isArc(s)) {
        const double off = std::abs(std::sqrt(dist2(s.center, p)) - s.radius);
        return off * off;
    }
    const double gx = std::max({std::min(s.from.x(), s.to.x()) - p.x(), p.x() - std::max(s.from.x(), s.to.x()), 0.0});
    const double gy = std::max({std::min(s.from.y(), s.to.y()) - p.y(), p.y() - std::max(s.from.y(), s.to.y()), 0.0});
    return gx * gx + gy * gy;
}

bool lexicographicallyBefore(Point2d a, Point2d b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}

// A sample of a candidate segment, as the polygon of the loop makes it.
struct Sample
{
    std::size_t segment, index; // index among the segment's samples
    bool last;                  // the segment's last sample
    Point2d at;
    double squared;        // from p
    std::size_t following; // the index of the segment's sample that comes next among those made
    // How far the squared distances of the samples not made between this one and the
    // next may lie from this one's.
    double spread = 0;
};

// The search for the sample of the loop nearest to p from the samples of the segments
// near p (the candidates) alone: the candidates, the segments that the polygon samples,
// the segment starts near p (which tell where a sample opens another segment's samples),
// the candidates' samples, and the run of the nearest among them.
class NearestStart
{
public:
    NearestStart(Path &loop, Point2d p)
        : loop(loop)
        , p(p)
        , m(loop.size())
    {
    }

    bool run()
    {
        if (m < 2 || !foundCandidates() || !markedSampled()) {
            return false;
        }
        if (squaredRounding * bound > nearestMargin) {
            return turnedPastArcAboutP();
        }
        keepStartsNear();
        if (!sampledCandidates() || samples.empty()) {
            return false;
        }

        const std::optional<std::size_t> runEnd = nearestRunEnd();
        return runEnd && turnedTo(samples[*runEnd]);
    }

private:
    // The segments that can hold a nearest sample: those whose lower bound of the distance
    // lies below the nearest start's distance (starts are samples, or lie within the
    // coincidence distance of one) and the margin. False beyond the limit.
    bool foundCandidates()
    {
        bound = std::numeric_limits<double>::infinity();
        for (const Segment &s : loop) {
            bound = std::min(bound, dist2(s.from, p));
        }
        bound = sq(std::sqrt(bound) + usualTolerance) + nearestMargin;
        for (std::size_t k = 0; k < m; ++k) {
            if (squaredDistanceBound(loop[k], p) < bound) {
                if (candidates.size() == nearestCandidateLimit) {
                    return false;
                }
                candidates.push_back(k);
            }
        }
        return true;
    }

    // The polygon samples each segment but one of a single sample without extent, which
    // it passes over; every segment's start opens its samples. False where it samples none.
    bool markedSampled()
    {
        const auto passedOver = [](const Segment &s) {
            return (s.type == Segment::Type::undefined || sampleMeasure(s) == 2) && coincide(s.from, s.to);
        };
        sampled.resize(m);
        bool anySampled = false;
        for (std::size_t k = 0; k < m; ++k) {
            sampled[k] = !passedOver(loop[k]);
            anySampled = anySampled || sampled[k];
        }
        return anySampled;
    }

    [[nodiscard]] std::size_t nextSampled(std::size_t k) const
    {
        do {
            k = (k + 1) % m;
        } while (!sampled[k]);
        return k;
    }

    // A sample that coincides with the one before, or with a following segment start, is
    // merged away; the starts, sorted, tell which points are starts. Only the candidates'
    // samples and the starts that follow them are looked up among the starts, and a start
    // equal to one of them lies as far from p. So the starts kept are those no farther
    // than the farthest point of a candidate, with a margin for the rounding of samples: a
    // few of a long loop, which sorting all of them would cost.
    void keepStartsNear()
    {
        double reach = 0;
        for (const std::size_t k : candidates) {
            if (!sampled[k]) {
                continue;
            }
            const Segment &s = loop[k];
            const double farthest = isArc(s) ? std::sqrt(dist2(s.center, p)) + s.radius
                                             : std::sqrt(std::max(dist2(s.from, p), dist2(s.to, p)));
            reach = std::max({reach, farthest, std::sqrt(dist2(loop[nextSampled(k)].from, p))});
        }
        const double keptSquared = sq(reach + usualTolerance);
        for (std::size_t k = 0; k < m; ++k) {
            if (sampled[k] && dist2(loop[k].from, p) <= keptSquared) {
                starts.push_back(loop[k].from);
            }
        }
        std::sort(starts.begin(), starts.end(), lexicographicallyBefore);
    }

    [[nodiscard]] std::ptrdiff_t startCount(Point2d q) const
    {
        const auto [lo, hi] = std::equal_range(starts.begin(), starts.end(), q, lexicographicallyBefore);
        return hi - lo;
    }

    void add(std::size_t k, std::size_t i, bool last, Point2d at)
    {
        const double squared = dist2(at, p);
        samples.push_back({k, i, last, at, squared, i + 1});
        least = std::min(least, squared);
    }

    // The candidates' samples in loop order, and the least squared distance among them,
    // which is the least of all samples. False where a start is met twice (a loop that
    // touches itself there is sampled where the polygon first meets it, which these
    // samples cannot tell) or a sample lies on another segment's start.
    bool sampledCandidates()
    {
        for (const std::size_t k : candidates) {
            const Segment &s = loop[k];
            if (!sampled[k]) {
                continue;
            }
            if (startCount(s.from) != 1) {
                return false;
            }
            // Far out a join about p may have more samples than can be held; only the few
            // near p are made, numbered as ints.
            const double measure = sampleMeasure(s);
            if (!(measure <= std::numeric_limits<int>::max())) {
                return false;
            }
            const auto count = static_cast<std::size_t>(measure) - 1;
            const double steps = static_cast<double>(count);
            if (s.type == Segment::Type::line && std::sqrt(dist2(s.from, s.to)) / steps >= plainlySampled) {
                sampleLine(k, count);
                continue;
            }
            if (isArc(s) && s.length / steps >= plainlySampled && s.radius > 0) {
                const std::optional<bool> done = sampledArc(k, count);
                if (done && !*done) {
                    return false;
                }
                if (done) {
                    continue;
                }
            }
            if (!sampledAsThePolygonKeepsThem(k)) {
                return false;
            }
        }
        return true;
    }

    // Of a line's samples only those within the bound can be nearest: the ones whose
    // distance along it from p's foot stays below what the bound leaves beside the line.
    // The rest, most of a long side, are not made.
    void sampleLine(std::size_t k, std::size_t count)
    {
        const Segment &s = loop[k];
        const double steps = static_cast<double>(count);
        const double dx = s.to.x() - s.from.x(), dy = s.to.y() - s.from.y();
        const double l = std::sqrt(dx * dx + dy * dy);
        const double along = ((p.x() - s.from.x()) * dx + (p.y() - s.from.y()) * dy) / l;
        const double off = ((p.y() - s.from.y()) * dx - (p.x() - s.from.x()) * dy) / l;
        const double reach = std::sqrt(std::max(0.0, bound - off * off));
        const double step = l / steps;
        const double first = std::floor((along - reach) / step) - 1, last = std::ceil((along + reach) / step) + 1;
        const std::size_t from = first <= 0 ? 0 : static_cast<std::size_t>(std::min(first, steps));
        const std::size_t to = last >= steps - 1 ? count - 1 : static_cast<std::size_t>(std::max(last, 0.0));
        for (std::size_t i = from; i <= to && from < count; ++i) {
            const double f = static_cast<double>(i);
            add(k, i, i + 1 == count, i == 0 ? s.from : Point2d(s.from.x() + f * dx / steps, s.from.y() + f * dy / steps));
        }
    }

    // Of an arc's samples likewise only those within the bound: a sample at the angle t
    // from p's direction about the center lies sqrt(c^2 + r^2 - 2 c r cos t) from p, c
    // being p's distance from the center. Absent where no sample lies within the bound
    // (left to the polygon's samples); false where a sample lies on another segment's start.
    std::optional<bool> sampledArc(std::size_t k, std::size_t count)
    {
        const Segment &s = loop[k];
        const double steps = static_cast<double>(count);
        const double c = std::sqrt(dist2(s.center, p)), r = s.radius;
        if (count >= aboutPSamples && 4 * c * r < nearestMargin / 4) {
            return sampledArcAboutP(k, count);
        }
        const double cosBound = c > 0 ? (c * c + r * r - bound) / (2 * c * r) : -2;
        if (!(cosBound > -1)) {
            return std::nullopt;
        }
        const Internal::ArcSweep sweep = Internal::arcSweep(s);
        const double half = cosBound >= 1 ? 0 : std::acos(cosBound);
        double toP = sweep.sense * (angleOf(p, s.center) - sweep.start);
        toP -= twoPi * std::floor(toP / twoPi);
        const double step = sweep.total / steps;
        // The window about p's direction, met at most three times on the turn that the
        // arc's angles cover; one sample more on each side, as for the line.
        std::size_t next = 0;
        for (const double turn : {-twoPi, 0.0, twoPi}) {
            const double first = std::floor((toP + turn - half) / step) - 1;
            const double last = std::ceil((toP + turn + half) / step) + 1;
            if (last < 0 || first > steps - 1) {
                continue;
            }
            std::size_t i = first <= 0 ? 0 : static_cast<std::size_t>(first);
            const std::size_t to = last >= steps - 1 ? count - 1 : static_cast<std::size_t>(last);
            for (i = std::max(i, next); i <= to; ++i) {
                const Point2d q = i == 0 ? s.from : Internal::arcSamplePoint(s, sweep, static_cast<int>(i), steps);
                if (i > 0 && startCount(q) != 0) {
                    return false;
                }
                add(k, i, i + 1 == count, q);
            }
            next = std::max(next, to + 1);
        }
        return true;
    }

    // An arc about p: its samples lie as far from p but for less than the margin (4 c r
    // apart at most), so they are nearest all together or none of them, and of their run
    // only its ends tell. Its first two samples and its last two are made, the second
    // followed by the one before the last; the rest, as many as the arc's length over the
    // spacing (an outward offset's join about the path's start, whatever the distance), are
    // not. False where a start lies inside the arc, which would open that one's samples.
    bool sampledArcAboutP(std::size_t k, std::size_t count)
    {
        const Segment &s = loop[k];
        const Internal::ArcSweep sweep = Internal::arcSweep(s);
        const double inside = usualTolerance / s.radius;
        for (const Point2d q : starts) {
            double toQ = sweep.sense * (angleOf(q, s.center) - sweep.start);
            toQ -= twoPi * std::floor(toQ / twoPi);
            if (std::abs(std::sqrt(dist2(q, s.center)) - s.radius) <= usualTolerance && toQ > inside &&
                toQ < sweep.total - inside) {
                return false;
            }
        }
        const double steps = static_cast<double>(count);
        const double spread = 4 * std::sqrt(dist2(s.center, p)) * s.radius;
        for (const std::size_t i : {std::size_t{0}, std::size_t{1}, count - 2, count - 1}) {
            add(k, i, i + 1 == count, i == 0 ? s.from : Internal::arcSamplePoint(s, sweep, static_cast<int>(i), steps));
            samples.back().spread = spread;
        }
        samples[samples.size() - 3].following = count - 2;
        return true;
    }

    // The segment's samples as the polygon keeps them; false where one lies on another
    // segment's start, which would open that one's samples there.
    bool sampledAsThePolygonKeepsThem(std::size_t k)
    {
        const Segment &s = loop[k];
        discretized.clear();
        appendDiscretized(s, discretized);
        const Point2d following = loop[nextSampled(k)].from;
        const std::size_t opened = samples.size();
        Point2d kept = s.from;
        for (std::size_t i = 0; i < discretized.size(); ++i) {
            const Point2d q = discretized[i];
            const Point2d next = i + 1 < discretized.size() ? discretized[i + 1] : following;
            if (i > 0) {
                if (startCount(q) != 0) {
                    return false;
                }
                if (coincide(q, kept) || (coincide(q, next) && startCount(next) != 0)) {
                    continue;
                }
            }
            add(k, samples.size() - opened, false, q);
            kept = q;
        }
        samples.back().last = true;
        return true;
    }

    // The last sample of the one run of nearest samples; it may wrap past the loop's last
    // sample. Absent where the nearest make several runs or one lies at the margin's bound
    // (or a sample not made might).
    [[nodiscard]] std::optional<std::size_t> nearestRunEnd() const
    {
        const double threshold = least + nearestMargin;
        const std::size_t count = samples.size();
        std::vector<bool> near(count);
        for (std::size_t j = 0; j < count; ++j) {
            if (std::abs(samples[j].squared - threshold) < nearestTie + samples[j].spread) {
                return std::nullopt;
            }
            near[j] = samples[j].squared < threshold;
        }
        // Whether sample j comes right after sample i in the loop.
        const auto follows = [&](std::size_t i, std::size_t j) {
            const Sample &a = samples[i], &b = samples[j];
            return (a.segment == b.segment && a.following == b.index) ||
                (a.last && nextSampled(a.segment) == b.segment && b.index == 0);
        };
        std::size_t runs = 0;
        std::optional<std::size_t> runEnd;
        for (std::size_t j = 0; j < count; ++j) {
            if (!near[j]) {
                continue;
            }
            const std::size_t before = (j + count - 1) % count, after = (j + 1) % count;
            if (!(near[before] && follows(before, j))) {
                ++runs;
            }
            if (!(near[after] && follows(j, after))) {
                runEnd = j;
            }
        }
        if (runs != 1) {
            return std::nullopt;
        }
        return runEnd;
    }

    // Far from p (d = 1e7 from it and more) the rounding of squared distances exceeds the
    // nearness margin, and the samples of the sides beside an arc about p (an outward
    // join about the path's start) count as near as the arc's own. The run of those
    // nearest then ends where the arc does: the loop turned to start right after it. False
    // where no arc or several lie about p.
    bool turnedPastArcAboutP()
    {
        std::optional<std::size_t> arc;
        for (const std::size_t k : candidates) {
            const Segment &s = loop[k];
            const double scale = s.radius + std::max(std::abs(p.x()), std::abs(p.y()));
            if (isArc(s) && dist2(s.center, p) <= sq(aboutPRounding * scale)) {
                if (arc) {
                    return false;
                }
                arc = k;
            }
        }
        if (!arc) {
            return false;
        }
        std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>((*arc + 1) % m), loop.end());
        return true;
    }

    // The loop from the sample round to it, as a polygon's sub-path from a sample to itself
    // gives it: at a sample on the segment's start the loop turned to start there, else
    // the segment cut at the sample (whole on the side where the sample coincides with its
    // end). False for a sample on both ends of a segment.
    bool turnedTo(const Sample &e)
    {
        const Segment &s = loop[e.segment];
        const auto first = loop.begin() + static_cast<std::ptrdiff_t>(e.segment);
        const bool atStart = coincide(e.at, s.from), atEnd = coincide(e.at, s.to);
        if (atStart && !atEnd) {
            std::rotate(loop.begin(), first, loop.end());
            return true;
        }
        if (atStart) {
            return false;
        }
        const auto [before, after] = split(s, e.at);
        const Segment closing = atEnd ? s : before;
        *first = after;
        std::rotate(loop.begin(), first, loop.end());
        loop.push_back(closing);
        return true;
    }

    Path &loop;
    Point2d p;
    std::size_t m;
    double bound = 0;
    std::vector<std::size_t> candidates;
    std::vector<bool> sampled;
    std::vector<Point2d> starts;
    std::vector<Sample> samples;
    std::vector<Point2d> discretized;
    double least = std::numeric_limits<double>::infinity();
};

} // namespace

bool startAtNearest(Path &loop, Point2d p)
{
    return NearestStart(loop, p).run();
}

} // namespace vngeo::d2::Internal
