/*
 * Divides the inside of a hole into pieces by a grid of cuts and reports how long and how costly
 * those cuts are. A piece size is derived from the room around the contour. The contour is then
 * turned so that its long side lies along x, grid lines become chords between contour samples, and
 * the chords become cuts that are turned back at the end. Results are shared between polygons of
 * the same size and contour class, the later ones being shifted copies. The query methods are
 * const but fill caches, each under its own mutex, and they lock in the order effort, cut length,
 * fragment.
 */
#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"

#include "manufacturer/trumpf/laser/boxgrid.hpp"
#include "manufacturer/trumpf/laser/keyhash.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnologydata.hpp"
#include "vncam/manufacturer/trumpf/laser/technologycode.hpp"

#include "vngeo/d2/hull.hpp"
#include "vngeo/d2/polygonrelations.hpp"
#include "vngeo/d2/segment.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

namespace vncam::manufacturer::trumpf::laser {

namespace {

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Segment;
using Line = std::pair<IntervalIndex, IntervalIndex>;

constexpr double contactTolerance = 1e-4;
// Squared 0.6: shorter cuts and pieces are left out.
constexpr double shortSquared = 0.36;
// Chord ends of different cuts stay this many samples apart along the contour.
constexpr std::uint32_t minimumChordEndGap = 27;

using keyhash::bits;
using keyhash::mix;

// The order of the pair counts: (3, 7) and (7, 3) are different keys, so a lookup must use the
// line exactly as it was stored, not with its ends swapped.
struct LineHash
{
    std::size_t operator()(const Line &l) const noexcept
    {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(l.first.value()) << 32) | l.second.value());
    }
};

// Hashes the exact bits of the coordinates. A point is found again if it was copied, but not if it
// was recomputed with a slightly different rounding.
struct PointHash
{
    std::size_t operator()(const Point2d &p) const noexcept { return mix(bits(p.x()), bits(p.y())); }
};

Point2d mid(Point2d a, Point2d b)
{
    return Point2d((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}

double dist2(Point2d a, Point2d b)
{
    return vngeo::squaredDistance(a, b);
}

Point2d rotatedPoint(Point2d p, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Point2d(p.x() * c - p.y() * s, p.x() * s + p.y() * c);
}

double pathLength(const Path &path)
{
    double length = 0;
    for (const Segment &s : path) {
        length += s.length;
    }
    return length;
}

// Finds where a grid line runs inside the closed contour. Consecutive samples near the level form
// runs, the runs are sorted along the line, and a chord is opened at one crossing and closed at
// the next. Chords are appended to out as sample indices, so earlier contents stay.
template <typename Along, typename Across>
void chordsOfLine(const vnstd::vector<Point2d> &samples, double level, Along along, Across across,
                  std::vector<Line> &out)
{
    const std::size_t n = samples.size();
    // A crossing is noticed through samples within 0.1 of the level, so the samples must be dense
    // enough for one to fall into that band.
    const auto on = [&](std::size_t i) { return std::abs(across(samples[i]) - level) < 0.1; };
    // The walk has to begin at a sample off the line. Starting inside a run would split that run
    // into two at the wrap from the last index to 0.
    std::size_t start = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!on(i)) {
            start = i;
            break;
        }
    }
    if (start == n) {
        // Every sample lies on the line: nothing to walk from.
        return;
    }
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    bool inRun = false;
    std::size_t first = 0;
    std::size_t last = 0;
    // Counting up to n inclusive brings the walk back to the start sample. That one is off the
    // line, so a run still open at that point is closed and stored.
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t i = (start + step) % n;
        if (on(i)) {
            if (!inRun) {
                first = i;
                inRun = true;
            }
            last = i;
        } else if (inRun) {
            runs.emplace_back(first, last);
            inRun = false;
        }
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const auto &a, const auto &b) { return along(samples[a.first]) < along(samples[b.first]); });
    // Two neighbouring runs whose extents overlap or touch along the line have no clear order, so
    // both are dropped. The scan then restarts, because the removal makes new neighbours; it ends
    // once a full scan removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
            if (along(samples[runs[k].second]) >= along(samples[runs[k + 1].first])) {
                runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k), runs.begin() + static_cast<std::ptrdiff_t>(k + 2));
                removed = true;
                break;
            }
        }
    }
    bool open = false;
    std::size_t openIndex = 0;
    const auto index = [](std::size_t i) { return IntervalIndex(static_cast<std::uint32_t>(i)); };
    for (const auto &[a, b] : runs) {
        // The samples just outside the run show from which side the contour arrives and to which
        // it leaves. Adding n before subtracting 1 keeps the unsigned index from wrapping below
        // zero when a is 0.
        const Point2d &before = samples[(a + n - 1) % n];
        const Point2d &after = samples[(b + 1) % n];
        // The contour may pass the run in either direction, so the ends are named by their
        // position along the line, not by walking order.
        const bool reversed = along(samples[a]) > along(samples[b]);
        const std::size_t left = reversed ? b : a;
        const std::size_t right = reversed ? a : b;
        // Different sides before and after mean that the contour passes through the line, so
        // inside and outside swap. With equal sides it merely touches the line.
        const bool crosses = (level > across(before)) != (level > across(after));
        if (crosses && !open) {
            openIndex = right;
            open = true;
        } else if (crosses) {
            out.emplace_back(index(openIndex), index(left));
            open = false;
        } else if (open && a != b) {
            // A stretch that touches the line inside the contour splits the chord in two. With
            // crossings at 0 and 20 and a touching stretch from 10 to 14, the chords run from 0 to
            // 10 and from 14 to 20. A touch by a single sample does not split.
            out.emplace_back(index(openIndex), index(left));
            openIndex = right;
        }
    }
}

} // namespace

namespace fragmentdetail {

// Fixes which coordinate is the level and which runs along the line: a horizontal line has y at
// the level and is followed in x. The chords are added behind those already in out, which lets the
// caller collect many lines in one vector.
void gridLineChords(const vnstd::vector<Point2d> &samples, double level, bool horizontal, std::vector<Line> &out)
{
    if (horizontal) {
        chordsOfLine(samples, level, [](Point2d q) { return q.x(); }, [](Point2d q) { return q.y(); }, out);
    } else {
        chordsOfLine(samples, level, [](Point2d q) { return q.y(); }, [](Point2d q) { return q.x(); }, out);
    }
}

// Pushes ends of different chords apart along the contour when they are fewer than 27 samples from
// each other. The chords are changed in place through the pointers, and n is the number of samples
// on the contour. Pairs are visited once, in sequence, so the order of the chords affects the
// result.
void separateChordEnds(std::vector<Line *> &chords, std::uint32_t n)
{
    // Brings an index into 0 to n - 1 even when it is negative, where % alone would give a
    // negative result: with n = 100, -3 becomes 97.
    const auto mod = [n](std::int64_t v) { return static_cast<std::uint32_t>(((v % n) + n) % n); };
    const auto room = [&](std::uint32_t from, std::uint32_t to) {
        // How far `from` may move towards `to`'s side beyond the gap.
        return std::max<std::int64_t>(0, static_cast<std::int64_t>(mod(static_cast<std::int64_t>(from) - to)) -
                                             minimumChordEndGap);
    };
    for (std::size_t q = 0; q < chords.size(); ++q) {
        for (std::size_t p = q + 1; p < chords.size(); ++p) {
            Line &P = *chords[p];
            Line &Q = *chords[q];
            // All four combinations of ends are compared. Values are read again for each, so a
            // shift made for one combination is seen by the next.
            const std::array<std::pair<IntervalIndex *, IntervalIndex *>, 4> pairs{{
                {&P.first, &Q.first}, {&P.second, &Q.first}, {&P.first, &Q.second}, {&P.second, &Q.second}}};
            for (const auto &[uEnd, vEnd] : pairs) {
                IntervalIndex *uOther = uEnd == &P.first ? &P.second : &P.first;
                IntervalIndex *vOther = vEnd == &Q.first ? &Q.second : &Q.first;
                const std::uint32_t u = uEnd->value();
                const std::uint32_t v = vEnd->value();
                // Samples from v forward to u, across the wrap if needed. The opposite direction
                // is tested further down, since either end may be the one in front.
                const std::uint32_t d = mod(static_cast<std::int64_t>(u) - v);
                if (d <= minimumChordEndGap - 1) {
                    // Each end takes half of what is missing. With v = 100 and u = 111 the gap is
                    // 11 and 16 are missing, so v goes back 8 to 92 and u forward 8 to 119, which
                    // makes 27.
                    const std::int64_t half = (minimumChordEndGap - d) / 2;
                    // The shift is limited by the room to the chord's own other end, so that
                    // widening the gap to one chord does not bring the two ends of this chord
                    // closer than the gap.
                    const std::int64_t mv = std::min(half, room(v, vOther->value()));
                    *vEnd = IntervalIndex(mod(static_cast<std::int64_t>(v) - mv));
                    const std::int64_t mu = std::min(half, room(uOther->value(), u));
                    *uEnd = IntervalIndex(mod(static_cast<std::int64_t>(u) + mu));
                    continue;
                }
                const std::uint32_t d2 = mod(static_cast<std::int64_t>(v) - u);
                if (d2 <= minimumChordEndGap - 1) {
                    const std::int64_t half = (minimumChordEndGap - d2) / 2;
                    const std::int64_t mu = std::min(half, room(u, uOther->value()));
                    *uEnd = IntervalIndex(mod(static_cast<std::int64_t>(u) - mu));
                    const std::int64_t mv = std::min(half, room(vOther->value(), v));
                    *vEnd = IntervalIndex(mod(static_cast<std::int64_t>(v) + mv));
                }
            }
        }
    }
}

std::size_t SizeClassHash::operator()(const std::pair<double, std::int32_t> &key) const noexcept
{
    return mix(bits(key.first), static_cast<std::uint32_t>(key.second));
}

std::size_t FragmentKeyHash::operator()(const FragmentKey &key) const noexcept
{
    return mix(mix(bits(key.size), key.sampleCount), key.shapeClass);
}

} // namespace fragmentdetail

// Keeps a pointer to the part data, which must therefore outlive this object. The clearance cache
// starts at -1 for each polygon, a value no distance can have, to mark entries not yet worked out.
Fragmenting::Fragmenting(const PartHandler &partData, FragmentingSettings settings)
    : partData(&partData)
    , lengthA(settings.lengthA)
    , selector(settings.selector)
    , technologyCode(std::move(settings.technologyCode))
    , baseSelector(settings.baseSelector)
    , retractWidth(settings.retractWidth)
    , approachCode(std::move(settings.approachCode))
    , lengthB(settings.lengthB)
    , sizeFactor(settings.sizeFactor)
    , baseSizeA(settings.baseSizeA)
    , baseSizeB(settings.baseSizeB)
    , fixedFragmentSize(settings.fixedFragmentSize)
    , maxFragmentCutLength(settings.maxFragmentCutLength)
    , clearanceCache(partData.polygons.size(), -1.0)
{
}

Fragmenting::~Fragmenting() = default;

// ---- sizes ----------------------------------------------------------------------------------

double Fragmenting::clearance(std::uint32_t polygon) const
{
    // Held for the whole calculation, since it guards both the cached values and the creation of
    // the sibling grid.
    const std::lock_guard lock(clearanceMutex);
    double &cached = clearanceCache[polygon];
    if (cached >= 0) {
        return cached;
    }
    const std::int32_t p = partData->parent[polygon];
    if (p < 0) {
        // Nothing around it limits the pieces.
        cached = std::numeric_limits<double>::max();
        return cached;
    }
    const auto &polygons = partData->polygons;
    const vngeo::d2::Polygon &self = polygons[polygon];
    cached = vngeo::d2::distance(self, polygons[static_cast<std::size_t>(p)], contactTolerance);
    // The parent's other children nearer than the value so far: their boxes meet the
    // polygon's box grown by it. A first look close by makes the value small; within a
    // look the nearest boxes go first, and a box as far as the value ends it.
    if (!siblingGrid) {
        siblingGrid = std::make_unique<BoxGrid>(polygons, 0.0);
    }
    const auto &box = self.boundingBox();
    // The gap between the two boxes, 0 when they overlap. A contour lies within its box, so this
    // serves as a lower bound for the distance between the contours.
    const auto boxDistance = [&box](const vngeo::Box2d &b) {
        const double dx = std::max({0.0, b.lower.x() - box.upper.x(), box.lower.x() - b.upper.x()});
        const double dy = std::max({0.0, b.lower.y() - box.upper.y(), box.lower.y() - b.upper.y()});
        return std::sqrt(dx * dx + dy * dy);
    };
    const double reach = std::max(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
    std::vector<std::uint32_t> near;
    std::vector<std::pair<double, std::uint32_t>> candidates;
    std::vector<std::uint32_t> measured;
    // The close look reaches no further than the polygon's own larger side, which keeps the query
    // small when the parent is far away. The second look uses the value lowered by the first and
    // covers what is still in question.
    for (const bool close : {true, false}) {
        const double grow = close ? std::min(cached, reach) : cached;
        // At distance 0 nothing can be nearer, so there is no point in searching.
        if (!(grow > 0)) {
            break;
        }
        vngeo::Box2d query;
        query.lower = {box.lower.x() - grow, box.lower.y() - grow};
        query.upper = {box.upper.x() + grow, box.upper.y() + grow};
        siblingGrid->overlapping(query, near);
        candidates.clear();
        for (const std::uint32_t k : near) {
            if (k != polygon && partData->parent[k] == p &&
                !std::binary_search(measured.begin(), measured.end(), k)) {
                candidates.emplace_back(boxDistance(polygons[k].boundingBox()), k);
            }
        }
        std::sort(candidates.begin(), candidates.end());
        for (const auto &[gap, k] : candidates) {
            // Candidates are sorted by box gap, so from here on none can lower the value.
            if (gap >= cached) {
                break;
            }
            const double d = vngeo::d2::distance(self, polygons[k], contactTolerance);
            if (d < cached) {
                cached = d;
            }
            // Kept sorted because the second look uses a binary search here to skip siblings
            // already measured.
            measured.insert(std::upper_bound(measured.begin(), measured.end(), k), k);
        }
    }
    return cached;
}

// A fixed size other than 0 wins outright. Otherwise the clearance is used, raised to at least
// sizeFactor times the base and then capped at 16.4. If that product is 8, a clearance of 5 gives
// 8 and one of 30 gives 16.4; a polygon without a parent also ends up at 16.4, its clearance being
// the largest double.
double Fragmenting::fragmentSize(std::uint32_t polygon) const
{
    if (fixedFragmentSize != 0) {
        return fixedFragmentSize;
    }
    const double base = baseSelector == 1 ? baseSizeA : baseSizeB;
    return std::min(std::max(sizeFactor * base, clearance(polygon)), 16.4);
}

// Returns the largest cell side and the approach value that computeFragment compares its cells
// with. A pair of zeros switches the refinement off there, because no cell side is smaller than 0.
std::pair<double, double> Fragmenting::approachCodeCellLimits() const
{
    if (!parseTechnologyCode(technologyCode) || selector > 1 || (approachCode != "EAV30" && approachCode != "EAU100")) {
        return {0, 0};
    }
    const double t = lengthA + lengthB;
    // The side of a square whose diagonal is t, but at least 6; both branches meet at t * t = 72.
    // For t = 10 the side is about 7.07. The lower bound also lets the loops that add rows and
    // columns come to an end.
    const double largestCell = t * t < 72 ? 6.0 : std::sqrt(t * t / 2);
    return {largestCell, nozzleBaseValue(approachCode, tryParseTechnologyCode(technologyCode))};
}

// ---- cut paths from chords ---------------------------------------------------------------------

Point2d Fragmenting::retractFromContour(PolygonDescriptor polygonId, const vngeo::d2::Polygon &polygon,
                                        const vnstd::vector<Point2d> &samples, std::uint32_t n, Point2d target) const
{
    // The full width counts when the polygon has a correction side, half of it otherwise.
    const double b = retractWidth * (partData->vendorPolygonData[polygonId.value()].correctionSide != 0 ? 1.0 : 0.5);
    const Point2d l = samples[n];
    const double length = std::sqrt(dist2(l, target));
    if (length == 0) {
        // No direction to retract along.
        return l;
    }
    const double ux = (l.x() - target.x()) / length;
    const double uy = (l.y() - target.y()) / length;
    const std::size_t count = polygon.samplePoints().first.size();
    // The samples were taken on the unturned polygon, while the directions are read from the
    // turned one. An index beyond that polygon's own samples falls back to 0.
    const IntervalIndex m(n < count ? n : 0);
    const Point2d tIn = polygon.incomingDirection(m);
    const Point2d tOut = polygon.outgoingDirection(m);
    // The cosine of the dot product itself keeps the factor between cos 1 and 1.
    const double cIn = std::cos(tIn.x() * ux + tIn.y() * uy);
    const double cOut = std::cos(tOut.x() * ux + tOut.y() * uy);
    // A cut at a right angle to the contour has a dot product of 0 and is shortened by b. A cut
    // along the contour is shortened by b / cos 1, about 1.85 b. Each side is capped at 1.2 and
    // the larger one wins, so at a corner the less favourable direction decides.
    const double w = std::max(std::min(b / cIn, 1.2), std::min(b / cOut, 1.2));
    // The end moves from the sample towards the target by w, without regard to the length. It can
    // pass a target that is nearer than w, which appendHalfCut checks for.
    return Point2d(l.x() - w * ux, l.y() - w * uy);
}

namespace {

// The crossings of every horizontal with every vertical grid line, and per line the indices
// of the crossings on it.
struct GridCrossings
{
    std::vector<Point2d> points;
    std::unordered_map<Line, std::vector<std::size_t>, LineHash> ofLine;
};

GridCrossings gridCrossings(const vnstd::vector<Point2d> &samples, const vnstd::vector<Line> &horizontalLines,
                            const vnstd::vector<Line> &verticalLines)
{
    GridCrossings crossings;
    for (const Line &h : horizontalLines) {
        const Segment sh(samples[h.first.value()], samples[h.second.value()]);
        for (const Line &v : verticalLines) {
            const Segment sv(samples[v.first.value()], samples[v.second.value()]);
            if (vngeo::d2::intersects(sh, sv, false, false, contactTolerance)) {
                // Both lines refer to the same stored point, so when a crossing is moved later the
                // two cuts bend at the same place.
                crossings.ofLine[h].push_back(crossings.points.size());
                crossings.ofLine[v].push_back(crossings.points.size());
                // Calculated from the chords themselves and not from the grid levels: chord ends
                // sit on samples and may have been shifted, so a line need not be exactly parallel
                // to an axis.
                crossings.points.push_back(vngeo::d2::lineIntersection(sh, sv));
            }
        }
    }
    return crossings;
}

// The crossing moved away from the contour samples it sees within the radius, each pushing by
// its nearness up to the target distances tx and ty; unmoved on a sample (no direction leads
// away from it) or seeing none.
Point2d movedFromContour(Point2d p, const vngeo::d2::Polygon &polygon, double tx, double ty, double r)
{
    double ax = 0;
    double ay = 0;
    double weight = 0;
    for (const Point2d &c : polygon.samplePoints().first) {
        const double dx = p.x() - c.x();
        const double dy = p.y() - c.y();
        const double q = dx * dx + dy * dy;
        if (!(q < r * r)) {
            continue;
        }
        // Samples hidden behind another part of the contour must not push. For those nearer than
        // 0.7 the costly sight test is left out and they count as seen.
        if (q >= 0.48999999999999994 && vngeo::d2::intersects(Segment(p, c), polygon.path, true, contactTolerance)) {
            continue;
        }
        const double trueDistance = std::sqrt(q);
        if (trueDistance == 0) {
            return p;
        }
        // The distance used for weighting is held at 0.03 or more, so a crossing very close to a
        // sample does not let that sample outweigh all others. The direction still comes from the
        // true distance.
        const double d = q < 0.0008999999999999999 ? 0.03 : trueDistance;
        const double ux = dx / trueDistance;
        const double uy = dy / trueDistance;
        if (tx > d) {
            ax += ux * (tx - d / 2) / d;
        }
        if (ty > d) {
            ay += uy * (ty - d / 2) / d;
        }
        // Samples beyond the target distances add weight without pushing and so dampen the move.
        weight += 1 / d;
    }
    // The move is 2.5 times the mean push, weighted by 1 / d. With one sample seen at distance 2
    // to the left and tx = 4, ax is (4 - 1) / 2 = 1.5 and the weight 0.5, which gives 7.5 to the
    // right. Equal samples on opposite sides cancel out.
    return weight != 0 ? Point2d(p.x() + 2.5 * ax / weight, p.y() + 2.5 * ay / weight) : p;
}

// One pass that moves every crossing away from the contour it can see: `relaxed` holds the
// crossings moved, the result their new places.
std::unordered_set<Point2d, PointHash> relaxCrossings(const vngeo::d2::Polygon &polygon, double xSpacing,
                                                      double ySpacing, const std::vector<Point2d> &crossings,
                                                      std::vector<Point2d> &relaxed)
{
    // Targets are two thirds of the spacing and the radius is twice the larger spacing, but at
    // least 12. Spacings of 9 and 6 give targets of 6 and 4 and a radius of 18.
    const double tx = 2.0 / 3.0 * xSpacing;
    const double ty = 2.0 / 3.0 * ySpacing;
    const double r = std::max({3 * tx, 12.0, 3 * ty});
    std::unordered_set<Point2d, PointHash> moved;
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        // Each move starts from the original crossings, not from moved ones, so the order of the
        // crossings has no influence. The caller must pass relaxed with the same number of
        // entries.
        const Point2d p = crossings[k];
        const Point2d to = movedFromContour(p, polygon, tx, ty, r);
        // Moves shorter than 1e-4 count as none; the crossing then keeps its place and does not
        // bend a cut.
        if (dist2(to, p) >= 1e-8) {
            relaxed[k] = to;
            moved.insert(to);
        }
    }
    return moved;
}

// The grid lines in the order they are cut, each with its direction (a line of both families
// counts as vertical): the lines across the polygon's longer side first.
std::vector<std::pair<const Line *, bool>> cutOrder(const vngeo::d2::Polygon &polygon,
                                                    const vnstd::vector<Line> &horizontalLines,
                                                    const vnstd::vector<Line> &verticalLines)
{
    std::unordered_map<Line, bool, LineHash> horizontal;
    for (const Line &l : horizontalLines) {
        horizontal[l] = true;
    }
    for (const Line &l : verticalLines) {
        horizontal[l] = false;
    }
    std::vector<std::pair<const Line *, bool>> order;
    // A polygon 20 wide and 8 high gets its vertical lines first. The result points into the two
    // line vectors, which have to stay unchanged while it is used.
    const bool horizontalFirst = polygon.height() > polygon.width();
    for (const auto *family : horizontalFirst ? std::array{&horizontalLines, &verticalLines}
                                              : std::array{&verticalLines, &horizontalLines}) {
        for (const Line &l : *family) {
            order.emplace_back(&l, horizontal[l]);
        }
    }
    return order;
}

// The crossings that bend a cut: the moved ones and their neighbours on the line.
std::vector<Point2d> bendPointsOf(const std::vector<Point2d> &onLine, const std::unordered_set<Point2d, PointHash> &moved)
{
    std::vector<Point2d> bendPoints;
    for (std::size_t k = 0; k < onLine.size(); ++k) {
        // Unmoved neighbours are kept as vertices so that the bend stays local and the cut is back
        // on its straight course there. If the third of five crossings moved, the second, third
        // and fourth become bend points.
        if (moved.contains(onLine[k]) || (k > 0 && moved.contains(onLine[k - 1])) ||
            (k + 1 < onLine.size() && moved.contains(onLine[k + 1]))) {
            bendPoints.push_back(onLine[k]);
        }
    }
    return bendPoints;
}

// A grid line from its start sample s to its end sample e along its axis, with the crossings
// that bend its cut, in order.
struct BentLine
{
    IntervalIndex startIndex;
    IntervalIndex endIndex;
    Point2d s;
    Point2d e;
    std::vector<Point2d> bendPoints;
};

// The whole cut of the line, from its retracted start through the bend points to its
// retracted end, appended with the crossings on it; nothing for a cut without pieces.
template <class Retract>
void appendFullCut(const BentLine &line, const std::vector<Point2d> &onLine, Retract &&retract, Fragment &f)
{
    const std::vector<Point2d> &bendPoints = line.bendPoints;
    // Each end is retracted towards the vertex it is cut to, which is the nearest bend point or,
    // on a straight line, the opposite end.
    const Point2d a = retract(line.startIndex, bendPoints.empty() ? line.e : bendPoints.front());
    const Point2d b = retract(line.endIndex, bendPoints.empty() ? line.s : bendPoints.back());
    Path full;
    Point2d last = a;
    for (const Point2d &k : bendPoints) {
        full.emplace_back(last, k);
        last = k;
    }
    // A last piece shorter than 0.6 is dropped, and the cut then ends at the last bend point.
    // Without bend points nothing is left and the line adds no cut.
    if (dist2(b, last) >= shortSquared) {
        full.emplace_back(last, b);
    }
    if (!full.empty()) {
        // The three lists grow together, because fragment reads the path, its crossings and its
        // line ends by the same index.
        f.paths.push_back(std::move(full));
        f.pathPoints.push_back(onLine);
        f.lineEnds.emplace_back(line.startIndex, line.endIndex);
    }
}

// Where the two half cuts of the line start: between the bend points on either side of its
// middle (the middle itself without bend points); and the first bend point beyond the middle.
template <class Axis>
std::pair<Point2d, std::size_t> halfCutStart(const BentLine &line, Axis &&axis)
{
    const std::vector<Point2d> &bendPoints = line.bendPoints;
    // With the line from 0 to 30 and bend points at 5 and 20, the middle is 15, the first bend
    // point beyond it has index 1 and the cuts start at 12.5. With a single bend point at 5 they
    // start halfway between 5 and 30, at 17.5.
    const Point2d m = mid(line.s, line.e);
    std::size_t first = bendPoints.size();
    for (std::size_t k = 0; k < bendPoints.size(); ++k) {
        if (axis(bendPoints[k]) > axis(m)) {
            first = k;
            break;
        }
    }
    Point2d split = m;
    if (!bendPoints.empty()) {
        split = first == 0                  ? mid(line.s, bendPoints.front())
                : first == bendPoints.size() ? mid(bendPoints.back(), line.e)
                                             : mid(bendPoints[first - 1], bendPoints[first]);
    }
    return {split, first};
}

// The half cut from the split point through the bend points back to the start or on to the
// end, appended unless it has no pieces; false when the retracted end lies on the wrong side
// of the last vertex.
template <class Axis, class Retract>
bool appendHalfCut(const BentLine &line, Point2d split, std::size_t first, bool towardsStart, Axis &&axis,
                   Retract &&retract, Fragment &f)
{
    const std::vector<Point2d> &bendPoints = line.bendPoints;
    Path half;
    Point2d v = split;
    const auto step = [&](std::size_t k) {
        half.emplace_back(v, bendPoints[k]);
        v = bendPoints[k];
    };
    if (towardsStart) {
        // Runs from first - 1 down to 0; testing before the decrement keeps the unsigned counter
        // from wrapping.
        for (std::size_t k = first; k-- > 0;) {
            step(k);
        }
    } else {
        for (std::size_t k = first; k < bendPoints.size(); ++k) {
            step(k);
        }
    }
    const Point2d end = retract(towardsStart ? line.startIndex : line.endIndex, v);
    // Retracting can carry the end past the vertex it is cut from when the two are close. The cut
    // would then run backwards, so the bent grid is refused.
    if (towardsStart ? !(axis(end) < axis(v)) : !(axis(end) > axis(v))) {
        return false;
    }
    if (dist2(end, v) >= shortSquared) {
        half.emplace_back(v, end);
    }
    // An empty half is not an error, it is just not added. The half cuts therefore do not match
    // the full cuts by index.
    if (!half.empty()) {
        f.halfPaths.push_back(std::move(half));
    }
    return true;
}

// The cuts of one grid line bent through its moved crossings: the whole cut and the two half
// cuts from near its middle. False when the grid is given up: crossings not strictly between
// the line's ends, or a half cut whose retracted end turns back. A line shorter than a cut
// adds nothing.
template <class Retract>
bool appendBentCuts(const Line &chord, bool isHorizontal, const vnstd::vector<Point2d> &samples,
                    const GridCrossings &crossings, const std::vector<Point2d> &relaxed,
                    const std::unordered_set<Point2d, PointHash> &moved, Retract &&retract, Fragment &f)
{
    const auto axis = [isHorizontal](Point2d p) { return isHorizontal ? p.x() : p.y(); };
    BentLine line{chord.first, chord.second, samples[chord.first.value()], samples[chord.second.value()], {}};
    // From here on the start is the end with the smaller coordinate along the axis, which the
    // sorting and the comparisons below depend on. The crossings are still looked up by the
    // unswapped chord, since that is their key.
    if (axis(line.s) > axis(line.e)) {
        std::swap(line.s, line.e);
        std::swap(line.startIndex, line.endIndex);
    }
    if (dist2(line.s, line.e) < shortSquared) {
        return true;
    }
    std::vector<Point2d> onLine;
    if (const auto found = crossings.ofLine.find(chord); found != crossings.ofLine.end()) {
        for (const std::size_t k : found->second) {
            onLine.push_back(relaxed[k]);
        }
    }
    std::sort(onLine.begin(), onLine.end(), [&](Point2d a, Point2d b) { return axis(a) < axis(b); });
    // A crossing pushed onto or past an end of the line would make the cut leave the chord and
    // come back.
    if (!onLine.empty() && !(axis(line.s) < axis(onLine.front()) && axis(onLine.back()) < axis(line.e))) {
        return false;
    }
    line.bendPoints = bendPointsOf(onLine, moved);
    appendFullCut(line, onLine, retract, f);
    const auto [split, first] = halfCutStart(line, axis);
    // The second half is not tried once the first has failed. Cuts already added stay in the
    // fragment, and the caller clears them.
    return appendHalfCut(line, split, first, true, axis, retract, f) &&
           appendHalfCut(line, split, first, false, axis, retract, f);
}

// The cuts without relaxation: straight between the retracted chord ends (with the crossings
// near each cut), and from each chord's middle to its two retracted ends.
template <class Retract>
void appendStraightCuts(const std::vector<std::pair<const Line *, bool>> &order, const vnstd::vector<Point2d> &samples,
                        const GridCrossings &crossings, Retract &&retract, Fragment &f)
{
    for (const auto &[line, isHorizontal] : order) {
        const auto [i, j] = *line;
        const Point2d si = samples[i.value()];
        const Point2d sj = samples[j.value()];
        const Point2d a = retract(i, sj);
        const Point2d b = retract(j, si);
        if (dist2(a, b) >= shortSquared) {
            const Segment cut(a, b);
            std::vector<Point2d> points;
            if (const auto found = crossings.ofLine.find(*line); found != crossings.ofLine.end()) {
                for (const std::size_t k : found->second) {
                    // The cut is shorter than the chord because both ends are retracted, so
                    // crossings near the contour may lie off it and are left out. The unmoved
                    // crossings are used here.
                    if (cut.isNear(crossings.points[k], contactTolerance)) {
                        points.push_back(crossings.points[k]);
                    }
                }
            }
            f.paths.push_back({cut});
            f.lineEnds.push_back(*line);
            f.pathPoints.push_back(std::move(points));
        }
        const Point2d m = mid(si, sj);
        const Point2d c = retract(i, m);
        if (dist2(c, m) >= shortSquared) {
            f.halfPaths.push_back({Segment(m, c)});
        }
        const Point2d d = retract(j, m);
        if (dist2(d, m) >= shortSquared) {
            f.halfPaths.push_back({Segment(m, d)});
        }
    }
}

// The fragment's cuts and crossings turned back from the grid's frame by the angle.
void turnBack(Fragment &f, double angle)
{
    for (Path &p : f.paths) {
        p = vngeo::d2::rotated(p, -angle);
    }
    for (Path &p : f.halfPaths) {
        p = vngeo::d2::rotated(p, -angle);
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (auto &points : f.pathPoints) {
        for (Point2d &p : points) {
            p = Point2d(p.x() * c + p.y() * s, p.y() * c - p.x() * s);
        }
    }
}

} // namespace

// Turns the chords into cuts in the turned frame, first bent around the contour and, if that
// fails, straight. The choice covers the whole grid: one unusable line makes all lines straight,
// so bent and straight cuts are not mixed at shared crossings.
Fragment Fragmenting::convertPointPairsToFragment(PolygonDescriptor polygonId, const vngeo::d2::Polygon &polygon,
                                                  const vnstd::vector<Point2d> &samples, double angle,
                                                  const vnstd::vector<Line> &horizontalLines,
                                                  const vnstd::vector<Line> &verticalLines, double xSpacing,
                                                  double ySpacing) const
{
    const auto retract = [&](IntervalIndex n, Point2d target) {
        return retractFromContour(polygonId, polygon, samples, n.value(), target);
    };
    const GridCrossings crossings = gridCrossings(samples, horizontalLines, verticalLines);
    // Starts as a full copy because relaxCrossings writes just the entries that move.
    std::vector<Point2d> relaxed = crossings.points;
    const std::unordered_set<Point2d, PointHash> moved =
        relaxCrossings(polygon, xSpacing, ySpacing, crossings.points, relaxed);
    const std::vector<std::pair<const Line *, bool>> order = cutOrder(polygon, horizontalLines, verticalLines);

    Fragment f;
    f.polygonId = polygonId;
    bool abandoned = false;
    for (const auto &[line, isHorizontal] : order) {
        if (!appendBentCuts(*line, isHorizontal, samples, crossings, relaxed, moved, retract, f)) {
            abandoned = true;
            break;
        }
    }
    if (!abandoned) {
        // Moving the crossings can push a full cut across the contour, which shows only once the
        // whole path is known.
        abandoned = std::any_of(f.paths.begin(), f.paths.end(), [&](const Path &p) {
            return vngeo::d2::intersects(p, polygon.path, contactTolerance);
        });
    }
    if (abandoned) {
        // All four lists must be emptied, since the attempt may have stopped halfway and left some
        // lines in them.
        f.paths.clear();
        f.pathPoints.clear();
        f.lineEnds.clear();
        f.halfPaths.clear();
        appendStraightCuts(order, samples, crossings, retract, f);
    }
    turnBack(f, angle);
    f.pathCount = static_cast<std::uint32_t>(f.paths.size());
    f.cellDiagonal = std::sqrt(xSpacing * xSpacing + ySpacing * ySpacing);
    return f;
}

// ---- the grid of a hole -----------------------------------------------------------------------

Fragment Fragmenting::computeFragment(PolygonDescriptor polygonId, double size) const
{
    const vngeo::d2::Polygon &p = partData->polygons[polygonId.value()];
    const auto &pointList = p.points();
    const auto rectangle =
        vngeo::d2::minimumAreaRectangle(vngeo::d2::convexHull(std::vector<Point2d>(pointList.begin(), pointList.end())));
    const auto &[c0, c1, c2, c3] = rectangle.corners;
    const bool firstLonger = dist2(c0, c1) > dist2(c1, c2);
    const double vx = firstLonger ? c0.x() - c1.x() : c1.x() - c2.x();
    const double vy = firstLonger ? c0.y() - c1.y() : c1.y() - c2.y();
    // Turns the long side of the rectangle parallel to x.
    const double angle = std::atan2(-vy, vx);

    const vngeo::d2::Polygon r(vngeo::d2::rotated(p.path, angle));
    vnstd::vector<Point2d> samples;
    // The polygon's own samples are turned instead of sampling the turned contour anew, so the
    // chord indices remain valid for the original contour.
    for (const Point2d &q : p.samplePoints().first) {
        samples.push_back(rotatedPoint(q, angle));
    }

    const double w = r.width();
    const auto &box = r.boundingBox();
    const double boxWidth = box.upper.x() - box.lower.x();
    const double step = boxWidth < 8 ? 0.25 * boxWidth : 2.0;
    // The height is the largest span found on vertical scan lines, which can be less than the
    // height of the box, for example for a slanted shape. A box 6 wide is scanned in steps of 1.5,
    // a box 20 wide in steps of 2.
    double h = 0;
    for (double x = box.lower.x(); x <= box.upper.x(); x += step) {
        if (const auto span = keyhash::verticalSpan(r.path, x, box.lower.y() - 0.01, box.upper.y() + 0.01)) {
            h = std::max(h, span->second - span->first);
        }
        if (step <= 0) {
            // A contour without width is scanned once.
            break;
        }
    }

    vnstd::vector<Line> horizontalLines;
    vnstd::vector<Line> verticalLines;
    double sx = 0;
    double sy = 0;
    if (size > 0) {
        // The extra 0.01 keeps a side that is an exact multiple of the size from losing a cell to
        // rounding. With size 5, w = 12 and h = 7, kx is 2 and ky is 1, which gives 3 columns and
        // 2 rows, hence two vertical lines and one horizontal.
        const auto kx = static_cast<std::int64_t>((w + 0.01) / size);
        const auto ky = static_cast<std::int64_t>((h + 0.01) / size);
        std::int64_t columns = 0;
        std::int64_t rows = 0;
        if (kx >= 1) {
            columns = kx + 1;
            rows = ky + 1;
        } else if (ky >= 1) {
            columns = 1;
            rows = ky + 1;
        } else if (w < h) {
            // A hole smaller than the size in both directions is still cut once, across its longer
            // side.
            columns = 1;
            rows = 2;
        } else {
            columns = 2;
            rows = 1;
        }
        const auto [largestCell, approach] = approachCodeCellLimits();
        // If either cell side is smaller than the approach value, cells are made smaller until
        // neither side exceeds the largest cell. With w = 20, two columns and a largest cell of 6,
        // the sides go from 10 over 6.67 to 5, so four columns result.
        if (approach > w / static_cast<double>(columns) || approach > h / static_cast<double>(rows)) {
            while (w / static_cast<double>(columns) > largestCell) {
                ++columns;
            }
            while (h / static_cast<double>(rows) > largestCell) {
                ++rows;
            }
        }
        sx = (w + 0.01) / static_cast<double>(columns);
        sy = (h + 0.01) / static_cast<double>(rows);
        std::vector<Line> chords;
        // Centres the rows - 1 lines within the height. Three rows over a height of 9 give a
        // spacing of about 3 and lines at about 3 and 6; with two rows the single line lies at
        // half the height.
        double y = box.lower.y() + (h - static_cast<double>(rows - 2) * sy) / 2;
        for (std::int64_t k = 0; k + 1 < rows; ++k, y += sy) {
            fragmentdetail::gridLineChords(samples, y, true, chords);
        }
        // Marks where the vertical chords begin, so the common list can be divided again below.
        const std::size_t horizontalCount = chords.size();
        double x = box.lower.x() + (w - static_cast<double>(columns - 2) * sx) / 2;
        for (std::int64_t k = 0; k + 1 < columns; ++k, x += sx) {
            fragmentdetail::gridLineChords(samples, x, false, chords);
        }
        // Both directions are spread together, since a horizontal and a vertical chord can end
        // close to each other on the contour. The pointers are taken after the last chord was
        // added, because a growing vector would invalidate them.
        std::vector<Line *> sequence;
        for (Line &l : chords) {
            sequence.push_back(&l);
        }
        fragmentdetail::separateChordEnds(sequence, static_cast<std::uint32_t>(samples.size()));
        horizontalLines.assign(chords.begin(), chords.begin() + static_cast<std::ptrdiff_t>(horizontalCount));
        verticalLines.assign(chords.begin() + static_cast<std::ptrdiff_t>(horizontalCount), chords.end());
    }
    return convertPointPairsToFragment(polygonId, r, samples, angle, horizontalLines, verticalLines, sx, sy);
}

// Returns a copy of the polygon's fragment, built once per key. Other polygons with that key get
// the stored cuts shifted, so a contour class must hold contours that differ by nothing but a
// translation.
Fragment Fragmenting::fragment(PolygonDescriptor polygonId) const
{
    const std::uint32_t i = polygonId.value();
    // Worked out before the fragment lock is taken, as it may lock the clearance cache itself.
    const double size = fragmentSize(i);
    const vngeo::d2::Polygon &p = partData->polygons[i];
    const FragmentKey key{size, static_cast<std::uint32_t>(p.samplePoints().first.size()),
                          static_cast<std::uint32_t>(partData->contourClass[i])};
    const std::lock_guard lock(fragmentMutex);
    const auto found = fragmentCache.find(key);
    if (found == fragmentCache.end()) {
        return fragmentCache.emplace(key, computeFragment(polygonId, size)).first->second;
    }
    const Fragment &stored = found->second;
    // The first point of each contour serves as the reference for the shift. If the stored contour
    // starts at (10, 5) and this one at (40, 5), all points move 30 in x.
    const Point2d from = partData->polygons[stored.polygonId.value()].path.front().from;
    const Point2d to = p.path.front().from;
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    Fragment moved;
    moved.polygonId = polygonId;
    for (std::uint32_t k = 0; k < stored.pathCount; ++k) {
        moved.paths.push_back(vngeo::d2::translated(stored.paths[k], dx, dy));
        std::vector<Point2d> points;
        for (const Point2d &q : stored.pathPoints[k]) {
            points.emplace_back(q.x() + dx, q.y() + dy);
        }
        moved.pathPoints.push_back(std::move(points));
        // Sample indices do not change with a shift, so they are copied as they are.
        moved.lineEnds.push_back(stored.lineEnds[k]);
    }
    for (const Path &half : stored.halfPaths) {
        moved.halfPaths.push_back(vngeo::d2::translated(half, dx, dy));
    }
    moved.pathCount = static_cast<std::uint32_t>(moved.paths.size());
    moved.cellDiagonal = stored.cellDiagonal;
    return moved;
}

// ---- queries -----------------------------------------------------------------------------------

double Fragmenting::fragmentCutLength(std::uint32_t polygon) const
{
    const std::pair<double, std::int32_t> key{fragmentSize(polygon), partData->contourClass[polygon]};
    // Stays locked while fragment takes its own lock. Code reached from fragment must therefore
    // not call back into this method, or it would block itself.
    const std::lock_guard lock(cutLengthMutex);
    if (const auto found = cutLengthCache.find(key); found != cutLengthCache.end()) {
        return found->second;
    }
    const Fragment f = fragment(PolygonDescriptor(polygon));
    double length = 0;
    for (std::uint32_t k = 0; k < f.pathCount; ++k) {
        length += pathLength(f.paths[k]);
    }
    return cutLengthCache.emplace(key, length).first->second;
}

double Fragmenting::fragmentingEffort(std::uint32_t polygon) const
{
    // Taken before the cut length lock inside fragmentCutLength. A new method that needs both must
    // keep this order to avoid a deadlock.
    const std::lock_guard lock(effortMutex);
    const std::pair<double, std::int32_t> key{fragmentSize(polygon), partData->contourClass[polygon]};
    if (const auto found = effortCache.find(key); found != effortCache.end()) {
        return found->second;
    }
    // The factors multiply. A cut length of 10 on a circle with a correction side gives 10 * 6 *
    // 1.8 = 108, and a non-empty reduction list lowers that to 64.8.
    double effort = fragmentCutLength(polygon);
    if (!partData->reductionLists[polygon].empty()) {
        effort *= 0.6;
    }
    if (partData->vendorPolygonData[polygon].correctionSide != 0) {
        effort *= 6;
    }
    if (partData->polygons[polygon].isCircle()) {
        effort *= 1.8;
    }
    return effortCache.emplace(key, effort).first->second;
}

bool Fragmenting::isFragmentable(std::uint32_t polygon) const
{
    // The cheap tests come first, so no grid is built for contours that are ruled out anyway.
    if (partData->contourKind[polygon] != ContourKind::inner || !partData->exclusionLists[polygon].empty()) {
        return false;
    }
    // A limit of 0 means no limit and also spares the calculation of the cuts. A cut length equal
    // to the limit is still accepted.
    return maxFragmentCutLength == 0 || fragmentCutLength(polygon) <= maxFragmentCutLength;
}

} // namespace vncam::manufacturer::trumpf::laser
