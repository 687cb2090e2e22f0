#include "vngeo/d2/polygon.hpp"

#include "d2/internal.hpp"

#include "vnstd/vnmeasure.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace vngeo::d2 {

Internal::PolygonComputations Internal::polygonComputations;

using namespace Internal;

namespace {

// Arcs shorter or narrower than this are dropped by the cleaning pass.
constexpr double degenerateArc = 1e-4;
// Orientation 0 below this absolute signed area.
constexpr double orientationArea = 1e-4;
// Every reducedStride-th sample is kept in the reduced samples, and the first sample of
// every segment at least reducedSegmentLength long.
constexpr std::uint32_t reducedStride = 32;
constexpr double reducedSegmentLength = 0.2;
// "No previous sample" when the samples are thinned: far from every real contour.
constexpr double noSampleYet = 99999.99999999999;


// The polygon path of an arbitrary path: joined into a closed chain, then cleaned of
// degenerate segments.
Path joinedAndCleaned(const Path &input)
{
    const std::size_t n = input.size();
    Path path;
    path.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        path.push_back(input[k]);
        if (k > 0) {
            path.back() = rebuilt(path.back(), path[k - 1].to, path.back().to);
        }
        const Point2d b = path.back().from;
        const Point2d c = input[(k + 1) % n].from;
        const bool nextStartsHere = coincide(b, c);
        const bool degenerate = coincide(b, path.back().to);
        if (nextStartsHere == degenerate) {
            path.back() = rebuilt(path.back(), b, c);
        }
    }
    Path cleaned;
    cleaned.reserve(path.size());
    std::optional<Point2d> carried;
    for (const Segment &s : path) {
        if (!carried) {
            if (s.type == Segment::Type::line && coincide(s.from, s.to)) {
                carried = s.from;
            } else if (isArc(s) && (s.length < degenerateArc || s.radius < degenerateArc)) {
                carried = s.from;
            } else {
                cleaned.push_back(s);
            }
            continue;
        }
        bool drop = false;
        if (s.type == Segment::Type::line) {
            drop = coincide(s.from, s.to) && coincide(*carried, s.to);
        } else if (isArc(s)) {
            drop = (s.length <= degenerateArc || s.radius <= degenerateArc) && coincide(*carried, s.to);
        } else {
            drop = coincide(*carried, s.to);
        }
        if (!drop) {
            cleaned.push_back(rebuilt(s, *carried, s.to));
            carried.reset();
        }
    }
    if (carried && !cleaned.empty()) {
        cleaned.front() = withStart(cleaned.front(), *carried);
    }
    cleaned.shrink_to_fit();
    return cleaned;
}

// Arcs shorter than this have fewer than four samples (`sampleCount`: a chord of 0.1
// spans at least 0.1 of arc), so the vertex list holds their start alone; the margin
// absorbs rounding in the count.
constexpr double shortArc = 1.9 * sampleSpacing;
// Chords shorter than this may fall within the coincidence distance of each other and be
// skipped in the vertex list; such arcs are walked sample by sample.
constexpr double closedFormChord = 1e-3;

// Appends the vertices that an arc adds to the vertex list: the points of its
// discretisation but the last (or the only one); the first (the arc's start) unless the
// caller took it already, each further one unless it coincides with the one taken before.
template <typename Vector>
void appendArcVertices(const Segment &s, Vector &out, bool includeStart = true)
{
    const auto q = discretize(s);
    const std::size_t m = std::max<std::size_t>(q.size(), 2) - 1;
    Point2d lastTaken = q.front();
    if (includeStart) {
        out.push_back(lastTaken);
    }
    for (std::size_t k = 1; k < m; ++k) {
        if (!coincide(q[k], lastTaken)) {
            out.push_back(q[k]);
            lastTaken = q[k];
        }
    }
}

// Segments that add their start alone to the vertex list: lines, and arcs too short for
// an inner sample.
bool addsStartOnly(const Segment &s)
{
    return s.type == Segment::Type::line || (isArc(s) && s.length < shortArc);
}

// The shoelace terms, about the origin, of a run of segments that add their start alone,
// after `previous`; leaves `s` at the first other segment. Kept out of line as a leaf
// without calls, so that the running values stay in registers.
[[gnu::noinline]] double startRunTerms(const Segment *&s, const Segment *end, Point2d &previous,
                                       vnmeasure::Origin2 origin)
{
    const Segment *const first = s;
    // The coordinates about the origin: the terms are of the contour's own size.
    double px = previous.x() - origin.x;
    double py = previous.y() - origin.y;
    // Four sums, so that consecutive additions do not wait for each other; each term
    // needs only the starts of two neighbouring segments.
    double sum0 = 0;
    double sum1 = 0;
    double sum2 = 0;
    double sum3 = 0;
    for (; s + 3 < end && addsStartOnly(s[0]) && addsStartOnly(s[1]) && addsStartOnly(s[2]) && addsStartOnly(s[3]);
         s += 4) {
        const double x0 = s[0].from.x() - origin.x;
        const double y0 = s[0].from.y() - origin.y;
        const double x1 = s[1].from.x() - origin.x;
        const double y1 = s[1].from.y() - origin.y;
        const double x2 = s[2].from.x() - origin.x;
        const double y2 = s[2].from.y() - origin.y;
        const double x3 = s[3].from.x() - origin.x;
        const double y3 = s[3].from.y() - origin.y;
        sum0 += px * y0 - x0 * py;
        sum1 += x0 * y1 - x1 * y0;
        sum2 += x1 * y2 - x2 * y1;
        sum3 += x2 * y3 - x3 * y2;
        px = x3;
        py = y3;
    }
    for (; s != end && addsStartOnly(*s); ++s) {
        const double x = s->from.x() - origin.x;
        const double y = s->from.y() - origin.y;
        sum0 += px * y - x * py;
        px = x;
        py = y;
    }
    if (s != first) {
        previous = s[-1].from;
    }
    return (sum0 + sum1) + (sum2 + sum3);
}

// The signed angle that the arc sweeps, as `sweepAngle` gives it, from one arc tangent
// of the two radius vectors instead of two angles.
double sweep(const Segment &s)
{
    const bool ccw = s.type == Segment::Type::arcCcw;
    if (coincide(s.from, s.to)) {
        return ccw ? twoPi : -twoPi;
    }
    const double ax = s.from.x() - s.center.x();
    const double ay = s.from.y() - s.center.y();
    const double bx = s.to.x() - s.center.x();
    const double by = s.to.y() - s.center.y();
    const double a = std::atan2(crossOf(ax, ay, bx, by), ax * bx + ay * by);
    if (ccw) {
        return a <= 0 ? a + twoPi : a;
    }
    return a >= 0 ? a - twoPi : a;
}

// The shoelace terms, about the origin, of an arc's vertices after `previous`: its start,
// then its inner samples but the last, all on the circle and `step` apart. With o the
// origin and a = v - centre, cross(v_k - o, v_k+1 - o) = cross(centre - o, v_k+1 - v_k) +
// cross(a_k, a_k+1): the first terms telescope and each second term is r^2 sin(step), so
// the run costs O(1).
double arcTerms(const Segment &s, Point2d &previous, vnmeasure::Origin2 origin)
{
    double sum = origin.chord(previous.x(), previous.y(), s.from.x(), s.from.y());
    previous = s.from;
    // The count alone: the closed form below takes no sample, so an arc with more samples
    // than can be held has its area all the same.
    const double n = sampleMeasure(s);
    if (n < 4) {
        return sum; // no inner sample is taken
    }
    const double step = sweep(s) / (n - 1);
    if (std::abs(step) * s.radius < closedFormChord) {
        std::vector<Point2d> run;
        appendArcVertices(s, run, false);
        for (const Point2d &p : run) {
            sum += origin.chord(previous.x(), previous.y(), p.x(), p.y());
            previous = p;
        }
        return sum;
    }
    // The last inner sample taken lies two steps before the end.
    const double sinStep = std::sin(step);
    const double cosStep = std::cos(step);
    const double sin2 = 2 * sinStep * cosStep;
    const double cos2 = 1 - 2 * sinStep * sinStep;
    const double ex = s.to.x() - s.center.x();
    const double ey = s.to.y() - s.center.y();
    const Point2d last(s.center.x() + ex * cos2 + ey * sin2, s.center.y() - ex * sin2 + ey * cos2);
    sum += origin.displacement(s.center.x(), s.center.y(), last.x() - previous.x(), last.y() - previous.y())
        + (n - 3) * s.radius * s.radius * sinStep;
    previous = last;
    return sum;
}

// The point about which a contour's measures are summed: its first vertex.
vnmeasure::Origin2 originOf(Point2d firstVertex)
{
    return {firstVertex.x(), firstVertex.y()};
}

} // namespace

// ---- life cycle ------------------------------------------------------------------

Polygon::Polygon()
    : subPathMutex(std::make_unique<std::mutex>())
{
    assignFutures();
}

Polygon::Polygon(const Path &path)
    : Polygon()
{
    this->path = joinedAndCleaned(path);
}

namespace {

// Joined: every segment starts exactly where the one before it ends, the first where the
// last ends; clean: no line or arc that the cleaning pass drops. Joining and cleaning such a
// path would only rebuild each segment between its own ends.
bool isJoinedAndClean(const Path &path)
{
    const std::size_t n = path.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Segment &s = path[k];
        if (!(s.to == path[(k + 1) % n].from)) {
            return false;
        }
        if (s.type == Segment::Type::line) {
            if (coincide(s.from, s.to)) {
                return false;
            }
        } else if (!isArc(s) || s.length < degenerateArc || s.radius < degenerateArc) {
            return false;
        }
    }
    return true;
}

} // namespace

Polygon polygonFromStoredPath(Path path)
{
    if (!path.empty() && isJoinedAndClean(path)) {
        return Polygon(std::move(path));
    }
    return Polygon(path);
}

Polygon::Polygon(std::vector<Segment> &&segments)
    : path(std::move(segments))
    , subPathMutex(std::make_unique<std::mutex>())
{
    assignFutures();
}

Polygon::Polygon(const Polygon &other)
    : path(other.path)
    , subPathMutex(std::make_unique<std::mutex>())
{
    assignFutures();
}

Polygon::Polygon(Polygon &&other) noexcept
    : path(std::move(other.path))
    , subPathMutex(std::make_unique<std::mutex>())
{
    assignFutures();
    other.releaseMovedFrom();
}

Polygon &Polygon::operator=(const Polygon &other)
{
    if (this != &other) {
        path = other.path;
        assignFutures();
    }
    return *this;
}

Polygon &Polygon::operator=(Polygon &&other) noexcept
{
    if (this != &other) {
        path = std::move(other.path);
        assignFutures();
        other.releaseMovedFrom();
    }
    return *this;
}

Polygon::~Polygon() = default;

void Polygon::assignFutures()
{
    samplePointsValue.reset();
    reducedSamplesValue.reset();
    pointsValue.reset();
    boundingBoxValue.reset();
    centroidValue.reset();
    isCircleValue.reset();
    signedAreaValue.reset();
    resetCache();
}

void Polygon::resetCache() const
{
    if (subPathMutex) {
        const std::lock_guard lock(*subPathMutex);
        subPathCache.clear();
    } else {
        subPathCache.clear();
    }
}

void Polygon::releaseMovedFrom() noexcept
{
    path.clear();
    // Values computed before the move describe segments this polygon no longer has.
    if (samplePointsValue.isComputed() || reducedSamplesValue.isComputed() || pointsValue.isComputed()
        || boundingBoxValue.isComputed() || centroidValue.isComputed() || isCircleValue.isComputed()
        || signedAreaValue.isComputed()) {
        assignFutures();
    } else {
        resetCache();
    }
}

// ---- lazily computed values --------------------------------------------------------

const Polygon::SamplePoints &Polygon::samplePoints() const
{
    return samplePointsValue.get([this] { return computeSamplePoints(); });
}

const Polygon::ReducedSamples &Polygon::reducedSamples() const
{
    return reducedSamplesValue.get([this] { return computeReducedSamples(); });
}

const vnstd::vector<Point2d> &Polygon::points() const
{
    return pointsValue.get([this] { return computePoints(); });
}

const Box<double, 2> &Polygon::boundingBox() const
{
    return boundingBoxValue.get([this] { return computeBoundingBox(); });
}

const Point2d &Polygon::centroid() const
{
    return centroidValue.get([this] { return computeCentroid(); });
}

const bool &Polygon::isCircle() const
{
    return isCircleValue.get([this] { return computeIsCircle(); });
}

const double &Polygon::signedArea() const
{
    return signedAreaValue.get([this] { return computeSignedArea(); });
}

Polygon::SamplePoints Polygon::computeSamplePoints() const
{
    polygonComputations.samplePoints.fetch_add(1, std::memory_order_relaxed);
    return d2::samplePoints(path);
}

Polygon::ReducedSamples Polygon::computeReducedSamples() const
{
    polygonComputations.reducedSamples.fetch_add(1, std::memory_order_relaxed);
    const auto &[points, segmentOf] = samplePoints();
    const auto n = static_cast<std::uint32_t>(points.size());
    ReducedSamples reduced;
    reduced.first.reserve(n / reducedStride + path.size());
    reduced.second.reserve(n / reducedStride + path.size());
    std::uint32_t current = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto segment = static_cast<std::uint32_t>(segmentOf[i]);
        if (i % reducedStride == 0) {
            reduced.first.push_back(points[i]);
            reduced.second.push_back(d1::IntervalIndex(i));
        } else if (segment != current) {
            current = segment;
            if (path[segment].length >= reducedSegmentLength) {
                reduced.first.push_back(points[i]);
                reduced.second.push_back(d1::IntervalIndex(i));
            }
        }
    }
    reduced.first.shrink_to_fit();
    reduced.second.shrink_to_fit();
    return reduced;
}

vnstd::vector<Point2d> Polygon::computePoints() const
{
    polygonComputations.points.fetch_add(1, std::memory_order_relaxed);
    vnstd::vector<Point2d> vertices;
    vertices.reserve(path.size());
    for (const Segment &s : path) {
        if (s.type == Segment::Type::line) {
            vertices.push_back(s.from);
            continue;
        }
        if (!isArc(s)) {
            break;
        }
        appendArcVertices(s, vertices);
    }
    vertices.shrink_to_fit();
    return vertices;
}

Box<double, 2> Polygon::computeBoundingBox() const
{
    polygonComputations.boundingBox.fetch_add(1, std::memory_order_relaxed);
    Box<double, 2> box;
    for (const Segment &s : path) {
        box = united(box, d2::boundingBox(s));
    }
    return box;
}

Point2d Polygon::computeCentroid() const
{
    polygonComputations.centroid.fetch_add(1, std::memory_order_relaxed);
    const auto &p = points();
    const double a = signedArea();
    const std::size_t n = p.size();
    if (n == 0) {
        return Point2d(0, 0);
    }
    // About the first vertex, as the signed area.
    const vnmeasure::Origin2 origin = originOf(p[0]);
    vnmeasure::RingSums sums(origin);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d &u = p[i];
        const Point2d &v = i + 1 < n ? p[i + 1] : p[0];
        sums.add(u.x(), u.y(), v.x(), v.y());
    }
    const double f = 0.16666666666666666 / a;
    const auto [cx, cy] = sums.centroid(f);
    const Point2d centroid(cx, cy);
    if (a != 0 && std::isfinite(centroid.x()) && std::isfinite(centroid.y())) {
        return centroid;
    }
    // No area to divide by: the centre of the contour line itself (its chords weighted
    // by length), or the only vertex when the contour has no length either.
    double wx = 0;
    double wy = 0;
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d &u = p[i];
        const Point2d &v = p[(i + 1) % n];
        const double l = std::sqrt(dist2(u, v));
        wx += l * ((u.x() - origin.x) + (v.x() - origin.x)) / 2;
        wy += l * ((u.y() - origin.y) + (v.y() - origin.y)) / 2;
        total += l;
    }
    if (total > 0) {
        return Point2d(origin.x + wx / total, origin.y + wy / total);
    }
    return p.front();
}

bool Polygon::computeIsCircle() const
{
    polygonComputations.isCircle.fetch_add(1, std::memory_order_relaxed);
    if (path.empty() || !isArc(path.front())) {
        return false;
    }
    const Segment &first = path.front();
    for (const Segment &s : path) {
        if (s.type != first.type || !coincide(s.center, first.center)) {
            return false;
        }
    }
    return true;
}

// The shoelace sum over the vertex list of `points`, taken in one pass over the segments
// without building that list, about the first vertex.
double Polygon::computeSignedArea() const
{
    polygonComputations.signedArea.fetch_add(1, std::memory_order_relaxed);
    if (pointsValue.isComputed()) {
        // The vertex list is there already (the centroid asks for it first): one pass
        // over it needs no arc sampling.
        const auto &p = points();
        const std::size_t n = p.size();
        if (n == 0) {
            return 0;
        }
        const vnmeasure::Origin2 origin = originOf(p[0]);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Point2d &u = p[i];
            const Point2d &v = i + 1 < n ? p[i + 1] : p[0];
            sum += origin.chord(u.x(), u.y(), v.x(), v.y());
        }
        return 0.5 * sum;
    }
    if (path.empty() || !(path.front().type == Segment::Type::line || isArc(path.front()))) {
        return 0;
    }
    // The first vertex is the first segment's start; starting with it as the previous
    // vertex adds a zero term, and so does the closing chord back to it.
    const Point2d first = path.front().from;
    const vnmeasure::Origin2 origin = originOf(first);
    Point2d previous = first;
    double sum = 0;
    const Segment *s = path.data();
    const Segment *const end = s + path.size();
    while (true) {
        sum += startRunTerms(s, end, previous, origin);
        if (s == end || !isArc(*s)) {
            break; // the walk ends at a segment of another type, as the vertex list does
        }
        sum += arcTerms(*s, previous, origin);
        ++s;
    }
    return 0.5 * (sum + origin.chord(previous.x(), previous.y(), first.x(), first.y()));
}

// ---- exact crossing count --------------------------------------------------------

namespace {

// The crossing count without a tolerance band follows the half-open rule: a piece of the
// contour crosses the line at height y when one of its ends lies strictly above that line
// and the other at or below it. A vertex on the line so counts once where the contour
// passes through the line and twice or not at all where it touches the line and turns
// back, whichever way the contour runs and wherever it starts. The pieces are lines and
// the quarter-circle parts of arcs, each monotone in x and in y, so the one point where a
// crossing piece meets the line is found from its ends alone at an end on the line, and
// is held between its ends otherwise.

// Whether the monotone piece from a to b crosses the ray from (origin, y) towards +x,
// meeting it at or right of the origin; atHeight gives the piece's x at height y when y
// lies strictly between the ends' heights.
template <typename AtHeight>
bool pieceCrossesRay(Point2d a, Point2d b, double origin, double y, AtHeight atHeight)
{
    if ((a.y() > y) == (b.y() > y)) {
        return false;
    }
    if (a.y() == y) {
        return a.x() >= origin;
    }
    if (b.y() == y) {
        return b.x() >= origin;
    }
    const double left = std::min(a.x(), b.x());
    const double right = std::max(a.x(), b.x());
    if (left >= origin) {
        return true;
    }
    if (right < origin) {
        return false;
    }
    return std::clamp(atHeight(), left, right) >= origin;
}

bool lineCrossesRay(Point2d a, Point2d b, double origin, double y)
{
    return pieceCrossesRay(a, b, origin, y, [&] {
        const Point2d &low = a.y() < b.y() ? a : b;
        const Point2d &high = a.y() < b.y() ? b : a;
        return low.x() + (y - low.y()) * (high.x() - low.x()) / (high.y() - low.y());
    });
}

// The quarter of the circle about c in which p lies, counted counter-clockwise from +x,
// each quarter holding the extreme point where it begins: 0 for angles in [0, pi/2), 1
// for [pi/2, pi), 2 for [pi, 3 pi/2), 3 for the rest.
int quarterOf(Point2d p, Point2d c)
{
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    if (dx > 0 && dy >= 0) {
        return 0;
    }
    if (dx <= 0 && dy > 0) {
        return 1;
    }
    if (dx < 0 && dy <= 0) {
        return 2;
    }
    return 3;
}

// Crossings of the ray by the arc, cut at the extreme points of its circle (top, left,
// bottom, right) that it passes. The direction does not change the count, so a clockwise
// arc is walked counter-clockwise from its end.
int arcCrossings(const Segment &s, double origin, double y)
{
    const Point2d c = s.center;
    const double r = s.radius;
    if ((c.y() + r <= y && std::max(s.from.y(), s.to.y()) <= y) || (c.y() - r > y && std::min(s.from.y(), s.to.y()) > y)) {
        return 0; // every piece lies on one side of the line
    }
    const bool ccw = s.type == Segment::Type::arcCcw;
    const Point2d first = ccw ? s.from : s.to;
    const Point2d last = ccw ? s.to : s.from;
    const int start = quarterOf(first, c);
    // The extreme points passed: the quarters from the first end's to the last end's, and
    // a whole turn more where the sweep says so (a full circle, or an arc that comes back
    // into the quarter where it began).
    int passed = (quarterOf(last, c) - start + 4) % 4;
    if (std::abs(sweepAngle(s)) - passed * (std::numbers::pi / 2) > std::numbers::pi) {
        passed += 4;
    }
    const std::array<Point2d, 4> extremes{Point2d(c.x(), c.y() + r), Point2d(c.x() - r, c.y()),
                                          Point2d(c.x(), c.y() - r), Point2d(c.x() + r, c.y())};
    int count = 0;
    Point2d a = first;
    for (int k = 0; k <= passed; ++k) {
        const int quarter = (start + k) % 4;
        const Point2d b = k < passed ? extremes[quarter] : last;
        const bool rightHalf = quarter == 0 || quarter == 3;
        count += pieceCrossesRay(a, b, origin, y, [&] {
            const double half = std::sqrt(std::max(0.0, r * r - sq(y - c.y())));
            return rightHalf ? c.x() + half : c.x() - half;
        });
        a = b;
    }
    return count;
}

// Crossings of the ray from (origin, y) towards +x by the contour of the path.
int exactCrossings(const Path &path, double origin, double y)
{
    // The contour is the chain of its defined segments, closed by a line wherever one
    // segment does not end exactly where the next one starts (and from the last back to
    // the first), so that every vertex is the end of one piece and the start of another.
    int count = 0;
    std::optional<Point2d> firstStart;
    Point2d at;
    for (const Segment &s : path) {
        if (s.type != Segment::Type::line && !isArc(s)) {
            continue;
        }
        if (!firstStart) {
            firstStart = s.from;
        } else if (!sameCoordinates(at, s.from)) {
            count += lineCrossesRay(at, s.from, origin, y);
        }
        count += s.type == Segment::Type::line ? lineCrossesRay(s.from, s.to, origin, y) : arcCrossings(s, origin, y);
        at = s.to;
    }
    if (firstStart && !sameCoordinates(at, *firstStart)) {
        count += lineCrossesRay(at, *firstStart, origin, y);
    }
    return count;
}

} // namespace

// ---- accessors -------------------------------------------------------------------

double Polygon::area() const
{
    return std::abs(signedArea());
}

bool Polygon::isClockwise() const
{
    return signedArea() < 0;
}

int Polygon::orientation() const
{
    const double a = signedArea();
    if (std::abs(a) < orientationArea) {
        return 0;
    }
    return a >= 0 ? 1 : -1;
}

double Polygon::width() const
{
    const auto &box = boundingBox();
    return box.upper.x() - box.lower.x();
}

double Polygon::height() const
{
    const auto &box = boundingBox();
    return box.upper.y() - box.lower.y();
}

double Polygon::length() const
{
    return d2::length(path);
}

double Polygon::distance(Point2d p, double tolerance) const
{
    double best = std::numeric_limits<double>::max();
    for (const Segment &s : path) {
        best = std::min(best, squaredDistance(s, p, tolerance));
    }
    return std::sqrt(best);
}

bool Polygon::contains(double x, double y, double tolerance) const
{
    const double t = tolerance;
    const auto &box = boundingBox();
    if (!(t > 0)) {
        // Without a band the box rejects only what lies beyond it: a point on its right or
        // bottom side may lie on a right or bottom edge, which counts as inside.
        const double origin = x - t;
        if (path.empty() || origin < box.lower.x() || origin > box.upper.x() || y < box.lower.y() || y > box.upper.y()) {
            return false;
        }
        return exactCrossings(path, origin, y) % 2 == 1;
    }
    if (box.lower.x() - x >= t || x - box.upper.x() >= t || box.lower.y() - y >= t || y - box.upper.y() >= t) {
        return false;
    }
    const std::size_t n = path.size();
    if (n == 0) {
        return false;
    }
    const Point2d p(x, y);
    auto onRay = [&](Point2d v) { return v.x() > x - t && std::abs(v.y() - y) < t; };
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment &s = path[i];
        if (!onRay(s.from)) {
            if (crossesHorizontalRay(s, p, t)) {
                inside = !inside;
            }
            continue;
        }
        if (s.type == Segment::Type::line && std::abs(s.to.y() - y) < t) {
            continue; // runs along the ray
        }
        if (s.type != Segment::Type::line && onRay(path[(i + 1) % n].from)) {
            // An arc from the ray back to it counts only when every start of the contour
            // lies on the ray.
            bool allOnRay = true;
            for (std::size_t k = 1; k < n && allOnRay; ++k) {
                allOnRay = onRay(path[(i + k) % n].from);
            }
            if (!allOnRay) {
                continue;
            }
        }
        const bool up = s.type == Segment::Type::line ? s.to.y() > y : isArcAboveStart(s, t);
        // The segment that arrives at this vertex from off the ray.
        std::size_t q = (i + 1) % n;
        for (std::size_t k = 1; k < n; ++k) {
            const std::size_t candidate = (i + n - k) % n;
            if (!onRay(path[candidate].from)) {
                q = candidate;
                break;
            }
        }
        const Segment &arriving = path[q];
        const bool fromAbove =
            arriving.type == Segment::Type::line ? arriving.from.y() > y : isArcAboveEnd(arriving, t);
        const bool crosses = crossesHorizontalRay(s, p, t);
        if (up != fromAbove ? crosses : !crosses) {
            inside = !inside;
        }
    }
    return inside;
}

// ---- free functions ----------------------------------------------------------------

Polygon::SamplePoints samplePoints(const Path &path)
{
    // Each segment's discretization in turn, but a segment that is one sample and has no
    // extent; `kept` lists those segments.
    std::vector<std::size_t> kept;
    kept.reserve(path.size());
    std::size_t total = 0;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const Segment &s = path[k];
        const std::size_t count = s.type == Segment::Type::undefined ? 1 : static_cast<std::size_t>(Internal::sampleCount(s)) - 1;
        if (count == 1 && coincide(s.from, s.to)) {
            continue;
        }
        kept.push_back(k);
        total += count;
    }
    Polygon::SamplePoints result;
    if (kept.empty()) {
        return result;
    }
    // The samples equal to a segment's start (every discretization begins with it): their
    // first one is always kept. A bit table of the starts' hashes passes over the other
    // samples without a look-up.
    std::unordered_map<Point2d, bool, ExactPointHash> pending;
    pending.reserve(kept.size());
    std::size_t bits = 64;
    while (bits < 8 * kept.size()) {
        bits *= 2;
    }
    std::vector<std::uint64_t> startBits(bits / 64, 0);
    const ExactPointHash hash;
    const auto bitOf = [&](Point2d p) { return hash(p) & (bits - 1); };
    for (const std::size_t k : kept) {
        const Point2d p = path[k].from;
        pending.emplace(p, true);
        const std::size_t b = bitOf(p);
        startBits[b / 64] |= std::uint64_t(1) << (b % 64);
    }
    const auto mayStart = [&](Point2d p) {
        const std::size_t b = bitOf(p);
        return (startBits[b / 64] >> (b % 64) & 1) != 0;
    };
    result.first.reserve(total);
    result.second.reserve(total);
    Point2d last(noSampleYet, noSampleYet);
    std::vector<Point2d> samples;
    for (std::size_t j = 0; j < kept.size(); ++j) {
        const std::size_t k = kept[j];
        samples.clear();
        Internal::appendDiscretized(path[k], samples);
        // After a segment's last sample comes the next kept segment's first, its start.
        const Point2d following = path[kept[(j + 1) % kept.size()]].from;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Point2d p = samples[i];
            const Point2d next = i + 1 < samples.size() ? samples[i + 1] : following;
            const auto found = mayStart(p) ? pending.find(p) : pending.end();
            if (found != pending.end() && found->second) {
                found->second = false;
            } else if (coincide(p, last)) {
                continue;
            } else if (coincide(p, next) && mayStart(next) && pending.count(next) != 0) {
                continue;
            }
            result.first.push_back(p);
            result.second.push_back(k);
            last = p;
        }
    }
    // Giving back a little capacity is not worth another copy.
    if (result.first.size() + result.first.size() / 8 < result.first.capacity()) {
        result.first.shrink_to_fit();
        result.second.shrink_to_fit();
    }
    return result;
}

std::vector<Point2d> samplePointList(const Path &path)
{
    std::vector<Point2d> list;
    if (path.empty()) {
        return list;
    }
    const auto samples = samplePoints(path);
    list.assign(samples.first.begin(), samples.first.end());
    if (!coincide(path.back().to, path.front().from)) {
        list.push_back(path.back().to);
    }
    return list;
}

Polygon oriented(Polygon &&polygon, int orientation)
{
    if (orientation == polygon.orientation()) {
        return Polygon(std::move(polygon.path));
    }
    const Path reversedPath = reversed(std::move(polygon.path));
    return Polygon(reversedPath);
}

Polygon createRectangle(double x0, double y0, double x1, double y1)
{
    const Path sides{Segment(Point2d(x0, y0), Point2d(x0, y1)), Segment(Point2d(x0, y1), Point2d(x1, y1)),
                     Segment(Point2d(x1, y1), Point2d(x1, y0)), Segment(Point2d(x1, y0), Point2d(x0, y0))};
    return Polygon(sides);
}

std::optional<Polygon> scaled(const Polygon &polygon, double sx, double sy)
{
    const auto path = scaled(polygon.path, sx, sy);
    if (!path || path->empty()) {
        return std::nullopt;
    }
    const Path closedPath = reconnected(*path);
    return Polygon(closedPath);
}

Polygon translated(const Polygon &polygon, double dx, double dy)
{
    const Path moved = translated(polygon.path, dx, dy);
    return Polygon(moved);
}

Polygon rotated(const Polygon &polygon, double angle)
{
    const Path turned = rotated(polygon.path, angle);
    return Polygon(turned);
}

bool isOutsideBoundingBox(const Polygon &polygon, Point2d p, double margin)
{
    const auto &box = polygon.boundingBox();
    return box.lower.x() - p.x() >= margin || p.x() - box.upper.x() >= margin || box.lower.y() - p.y() >= margin
        || p.y() - box.upper.y() >= margin;
}

bool isOutsideBoundingBox(const Segment &s, const Polygon &polygon, double margin)
{
    const auto &box = polygon.boundingBox();
    const double m = margin;
    if (s.type == Segment::Type::line) {
        auto beyond = [&](auto side) { return side(s.from) && side(s.to); };
        return beyond([&](Point2d p) { return box.lower.x() - p.x() >= m; })
            || beyond([&](Point2d p) { return p.x() - box.upper.x() >= m; })
            || beyond([&](Point2d p) { return box.lower.y() - p.y() >= m; })
            || beyond([&](Point2d p) { return p.y() - box.upper.y() >= m; });
    }
    if (!isArc(s)) {
        return false;
    }
    const double mr = m + s.radius;
    const Point2d c = s.center;
    return box.lower.x() - c.x() >= mr || c.x() - box.upper.x() >= mr || box.lower.y() - c.y() >= mr
        || c.y() - box.upper.y() >= mr;
}

double distance(const Polygon &a, const Polygon &b, double tolerance)
{
    // A box around each segment (an arc's whole circle) bounds the distance from below:
    // pairs whose boxes lie at least the best distance so far (plus the tolerance) apart
    // cannot lower it.
    const auto box = [](const Segment &s) {
        if (isArc(s)) {
            return std::array{s.center.x() - s.radius, s.center.y() - s.radius, s.center.x() + s.radius,
                              s.center.y() + s.radius};
        }
        return std::array{std::min(s.from.x(), s.to.x()), std::min(s.from.y(), s.to.y()), std::max(s.from.x(), s.to.x()),
                          std::max(s.from.y(), s.to.y())};
    };
    std::vector<std::array<double, 4>> boxes;
    boxes.reserve(b.path.size());
    for (const Segment &q : b.path) {
        boxes.push_back(box(q));
    }
    double best = std::numeric_limits<double>::max();
    for (const Segment &s : a.path) {
        const auto sb = box(s);
        for (std::size_t k = 0; k < b.path.size(); ++k) {
            const auto &qb = boxes[k];
            const double dx = std::max({0.0, qb[0] - sb[2], sb[0] - qb[2]});
            const double dy = std::max({0.0, qb[1] - sb[3], sb[1] - qb[3]});
            if (best < std::numeric_limits<double>::max() && std::sqrt(dx * dx + dy * dy) - tolerance >= best) {
                continue;
            }
            best = std::min(best, distance(s, b.path[k], tolerance));
        }
    }
    return best;
}

bool isEqual(const Polygon &a, const Polygon &b, double tolerance)
{
    return isEqual(a.path, b.path, tolerance);
}

bool isEqual(const Path &path, const Polygon &polygon, double dx, double dy, double tolerance)
{
    if (path.size() != polygon.path.size()) {
        return false;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!isEqual(path[i], polygon.path[i], dx, dy, tolerance)) {
            return false;
        }
    }
    return true;
}

std::string toConstructorString(const Polygon &polygon, const std::string &name)
{
    std::ostringstream out;
    out << "vngeo::d2::Polygon " << name << "{\nvngeo::d2::Path{\n";
    for (const Segment &s : polygon.path) {
        out << "\t" << toConstructorString(s) << ",\n";
    }
    out << "},\n}";
    if (!name.empty()) {
        out << ";";
    }
    out << "\n";
    return out.str();
}

} // namespace vngeo::d2
