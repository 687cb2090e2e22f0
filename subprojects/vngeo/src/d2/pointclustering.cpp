#include "d2/pointclustering.hpp"

#include "d2/internal.hpp"

#include <cmath>

namespace vngeo::d2 {

using namespace Internal;

namespace {

struct Cluster
{
    std::vector<std::size_t> members; // in joining order
    double minX, minY, maxX, maxY;

    [[nodiscard]] bool proper() const { return !(minX > maxX) && !(minY > maxY); }
    [[nodiscard]] bool holds(Point2d p) const { return minX <= p.x() && p.x() <= maxX && minY <= p.y() && p.y() <= maxY; }
    [[nodiscard]] bool overlaps(const Cluster &o) const
    {
        return std::max(minX, o.minX) <= std::min(maxX, o.maxX) && std::max(minY, o.minY) <= std::min(maxY, o.maxY);
    }
};

double crossOf(Point2d a, Point2d b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double dotOf(Point2d a, Point2d b)
{
    return a.x() * b.x() + a.y() * b.y();
}

Point2d chord(const Segment &s)
{
    return Point2d(s.to.x() - s.from.x(), s.to.y() - s.from.y());
}

// The turn that compensates for the other segment's curvature.
Segment turnedFor(const Segment &s, const Segment &other, double t)
{
    if (other.type == Segment::Type::arcCcw) {
        return rotated(s, -std::asin(t / 2 / other.radius));
    }
    if (other.type == Segment::Type::arcCw) {
        return rotated(s, std::asin(t / 2 / other.radius));
    }
    return s;
}

} // namespace

std::vector<Point2d> clusterPoints(const std::vector<Point2d> &points, double distance)
{
    const double d = distance;
    std::vector<Cluster> clusters;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point2d p = points[i];
        Cluster *taker = nullptr;
        for (Cluster &c : clusters) {
            if (!c.proper() || !c.holds(p)) {
                continue;
            }
            for (const std::size_t m : c.members) {
                if (dist2(points[m], p) < d * d) {
                    taker = &c;
                    break;
                }
            }
            if (taker) {
                break;
            }
        }
        if (taker) {
            taker->members.push_back(i);
            taker->minX = std::min(taker->minX, p.x() - d);
            taker->minY = std::min(taker->minY, p.y() - d);
            taker->maxX = std::max(taker->maxX, p.x() + d);
            taker->maxY = std::max(taker->maxY, p.y() + d);
        } else {
            clusters.push_back(Cluster{{i}, p.x() - d, p.y() - d, p.x() + d, p.y() + d});
        }
    }
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        std::size_t m = k + 1;
        while (m < clusters.size()) {
            Cluster &a = clusters[k];
            const Cluster &b = clusters[m];
            if (a.proper() && b.proper() && a.overlaps(b)) {
                a.members.insert(a.members.end(), b.members.begin(), b.members.end());
                a.minX = std::min(a.minX, b.minX);
                a.minY = std::min(a.minY, b.minY);
                a.maxX = std::max(a.maxX, b.maxX);
                a.maxY = std::max(a.maxY, b.maxY);
                clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(m));
            } else {
                ++m;
            }
        }
    }
    std::vector<Point2d> result = points;
    for (const Cluster &c : clusters) {
        double sx = 0;
        double sy = 0;
        for (const std::size_t m : c.members) {
            sx += points[m].x();
            sy += points[m].y();
        }
        const double f = 1.0 / static_cast<double>(c.members.size());
        for (const std::size_t m : c.members) {
            result[m] = Point2d(sx * f, sy * f);
        }
    }
    return result;
}

bool precedesClockwise(const Segment &first, const Segment &second)
{
    const bool firstLine = first.type == Segment::Type::line;
    const bool secondLine = second.type == Segment::Type::line;
    if (firstLine) {
        return crossOf(startDirection(first), chord(second)) < 0;
    }
    if (secondLine) {
        return crossOf(chord(first), startDirection(second)) < 0;
    }
    if (first.type != second.type) {
        return first.type == Segment::Type::arcCcw;
    }
    if (second.radius > first.radius) {
        return first.type == Segment::Type::arcCcw;
    }
    if (first.radius > second.radius) {
        return first.type == Segment::Type::arcCw;
    }
    return crossOf(startDirection(first), startDirection(second)) < 0;
}

bool compareOutgoingDirections::operator()(const Segment &a, const Segment &b) const
{
    const double t = tolerance;
    const Point2d junction = reference.from;
    const Point2d r = startDirection(reference);
    const Segment a1 = within(junction, a.from, t) ? a : reversedSegment(a);
    const Segment b1 = within(junction, b.from, t) ? b : reversedSegment(b);
    const Segment a2 = turnedFor(a1, b1, t);
    const Segment b2 = turnedFor(b1, a1, t);
    const Point2d u = startDirection(a2);
    const Point2d v = startDirection(b2);
    const double x = crossOf(u, v);
    const double k = crossOf(r, u);
    const double l = crossOf(r, v);
    const bool uAlongV = std::abs(x) < t && dotOf(u, v) > 0;
    const bool uAlongR = std::abs(k) < t && dotOf(r, u) > 0;
    const bool vAlongR = std::abs(l) < t && dotOf(r, v) > 0;
    const bool referenceArc = isArc(reference);
    if ((isArc(a) || isArc(b)) && uAlongV) {
        if (uAlongR) {
            const bool aFirst = precedesClockwise(reference, a2);
            if (aFirst != precedesClockwise(reference, b2)) {
                return aFirst;
            }
        }
        return precedesClockwise(a2, b2);
    }
    if ((referenceArc || isArc(a)) && uAlongR) {
        return precedesClockwise(reference, a2);
    }
    if ((referenceArc || isArc(b)) && vAlongR) {
        return !precedesClockwise(reference, b2);
    }
    if (uAlongV) {
        return false;
    }
    if (uAlongR) {
        return true;
    }
    if (vAlongR) {
        return false;
    }
    if (k < 0 && l > 0) {
        return true;
    }
    if (l < 0 && k > 0) {
        return false;
    }
    return x < 0;
}

bool compareOutgoingDirections::operator()(const Path &a, const Path &b) const
{
    const Point2d junction = reference.from;
    auto touching = [&](const Path &p) -> const Segment * {
        if (p.empty()) {
            return nullptr;
        }
        if (p.front().from == junction) {
            return &p.front();
        }
        if (p.back().to == junction) {
            return &p.back();
        }
        return nullptr;
    };
    const Segment *sa = touching(a);
    const Segment *sb = touching(b);
    if (!sa || !sb) {
        return false;
    }
    return (*this)(*sa, *sb);
}

} // namespace vngeo::d2
