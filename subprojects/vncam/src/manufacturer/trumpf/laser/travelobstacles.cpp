// Cut polygons as travel obstacles: a convex outline around the part grown by a safety
// margin, a wider outline whose corners become the nodes of the travel graph, and the
// nodes that the new outline covers taken out of the graph.

#include "manufacturer/trumpf/laser/travelobstacles.hpp"

#include "manufacturer/trumpf/laser/integerrings.hpp"
#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include <boost/polygon/polygon.hpp>
#include "vngeo/d2/integerring.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vncam::manufacturer::trumpf::laser {

using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;

namespace {

namespace bp = boost::polygon;

// The set-packed form of a node: x in the high, y in the low 32 bits.
std::uint64_t packed(IntPoint p)
{
    return (std::uint64_t(std::uint32_t(p.x)) << 32) | std::uint32_t(p.y);
}

// The outline grown by the margin, read back as plain rings (holes joined into them).
std::vector<IntegerRing> grownRings(const std::vector<IntegerSetPoint> &outline, bp::direction_1d winding,
                                    std::int32_t margin)
{
    IntegerPolygonSet set;
    set.insert_vertex_sequence(outline.begin(), outline.end(), winding, false);
    set.resize(margin);
    std::vector<bp::polygon_data<std::int32_t>> pieces;
    set.get(pieces);
    std::vector<IntegerRing> rings;
    rings.reserve(pieces.size());
    for (const auto &piece : pieces) {
        IntegerRing ring;
        for (auto it = piece.begin(); it != piece.end(); ++it) {
            ring.push_back({it->x(), it->y()});
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

std::array<std::int32_t, 4> boxOf(const IntegerRing &ring)
{
    std::array<std::int32_t, 4> box{ring.front().x, ring.front().y, ring.front().x, ring.front().y};
    for (const IntPoint &p : ring) {
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    }
    return box;
}

// The ring shrunk towards the mean of its corners far enough that every point of the result
// lies at least `depth` inside the ring: with the largest ball round the mean inside the ring
// of radius r, the copy scaled by 1 - depth / r about the mean does. Nothing for rings that
// are not convex round their mean or too thin.
void appendCore(const IntegerRing &ring, double depth, std::vector<std::array<double, 2>> &points)
{
    const std::size_t n = ring.size();
    if (n < 3) {
        return;
    }
    double cx = 0;
    double cy = 0;
    for (const IntPoint &p : ring) {
        cx += p.x;
        cy += p.y;
    }
    cx /= double(n);
    cy /= double(n);
    const double orientation = vngeo::d2::doubledSignedArea(ring) >= 0 ? 1.0 : -1.0;
    double inner = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint a = ring[i];
        const IntPoint b = ring[i + 1 == n ? 0 : i + 1];
        const double ex = double(b.x) - a.x;
        const double ey = double(b.y) - a.y;
        const double length = std::hypot(ex, ey);
        if (length == 0) {
            continue;
        }
        const double side = orientation * (ex * (cy - a.y) - ey * (cx - a.x)) / length;
        if (side <= 0) {
            return;
        }
        inner = std::min(inner, side);
    }
    if (inner <= 2 * depth) {
        return;
    }
    const double scale = 1.0 - depth / inner;
    for (const IntPoint &p : ring) {
        points.push_back({cx + scale * (p.x - cx), cy + scale * (p.y - cy)});
    }
}

// A monotone stand-in for the angle of (x, y), in [0, 4): cheaper than atan2 and enough to
// order directions round a point.
double pseudoAngle(double x, double y)
{
    if (y >= 0) {
        return x >= 0 ? y / (x + y) : 1.0 - x / (y - x);
    }
    return x < 0 ? 2.0 - y / (-x - y) : 3.0 + x / (x - y);
}

} // namespace

bool lineHitsObstacle(IntPoint from, IntPoint to, const TravelObstacle &obstacle)
{
    const auto &[minX, minY, maxX, maxY] = obstacle.box;
    if ((from.x <= minX && to.x <= minX) || (from.y <= minY && to.y <= minY) || (from.x >= maxX && to.x >= maxX) ||
        (from.y >= maxY && to.y >= maxY)) {
        return false;
    }
    // Edges meet the line when the parameters on both lie in [0, 1] within 1e-6; parallel
    // edges (sine of the angle within 1e-6) never do.
    constexpr double tolerance = 1e-6;
    const IntegerRing &ring = obstacle.outline;
    const double dx = double(to.x) - from.x;
    const double dy = double(to.y) - from.y;
    const double travel2 = dx * dx + dy * dy;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint a = ring[i];
        const IntPoint b = ring[i + 1 == ring.size() ? 0 : i + 1];
        const double ex = double(b.x) - a.x;
        const double ey = double(b.y) - a.y;
        const double denominator = dx * ey - dy * ex;
        if (denominator * denominator <= tolerance * tolerance * travel2 * (ex * ex + ey * ey)) {
            continue;
        }
        const double ax = double(a.x) - from.x;
        const double ay = double(a.y) - from.y;
        const double t = (ax * ey - ay * ex) / denominator;
        const double u = (ax * dy - ay * dx) / denominator;
        if (t >= -tolerance && t <= 1.0 + tolerance && u >= -tolerance && u <= 1.0 + tolerance) {
            return true;
        }
    }
    // No edge crossed: a hit only when the whole line lies inside.
    const bool inBox = from.x > minX && from.x < maxX && from.y > minY && from.y < maxY;
    return inBox && locateInRing(ring, from) == RingLocation::inside;
}

std::size_t firstObstacleHit(const std::vector<TravelObstacle> &obstacles, IntPoint from, IntPoint to,
                             std::size_t first)
{
    for (std::size_t k = first; k < obstacles.size(); ++k) {
        if (lineHitsObstacle(from, to, obstacles[k])) {
            return k;
        }
    }
    return obstacles.size();
}

namespace {

// Box margin when filing an obstacle into cells: a line through a cell corner still meets
// the obstacles of the cells it touches only there.
constexpr double fileMargin = 1.0;

// Brings an append-only grid up to date with its list: the items added since are filed
// into the cells, unless one falls outside the grid or the list has grown past four times
// what the grid was made for; then the grid is made again for the whole list.
template <typename Item, typename Inside, typename Rebuild, typename File>
void appendOrRebuild(const std::vector<Item> &items, std::size_t &indexed, Inside &&inside, Rebuild &&rebuild,
                     File &&file)
{
    if (indexed == items.size()) {
        return;
    }
    bool fits = indexed > 0 && items.size() <= 4 * indexed;
    for (std::size_t k = indexed; fits && k < items.size(); ++k) {
        fits = inside(items[k]);
    }
    if (!fits) {
        rebuild();
        return;
    }
    for (std::size_t k = indexed; k < items.size(); ++k) {
        file(items[k], static_cast<std::uint32_t>(k));
    }
    indexed = items.size();
}

} // namespace

void ObstacleGrid::rebuild(const std::vector<TravelObstacle> &obstacles)
{
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = maxX;
    double side = 0;
    for (const TravelObstacle &o : obstacles) {
        minX = std::min(minX, double(o.box[0]));
        minY = std::min(minY, double(o.box[1]));
        maxX = std::max(maxX, double(o.box[2]));
        maxY = std::max(maxY, double(o.box[3]));
        side += double(o.box[2] - o.box[0]) + double(o.box[3] - o.box[1]);
    }
    // Room round the present boxes for those still to come, so that rebuilds stay rare; cells
    // about as wide as an average obstacle.
    const double room = std::max(500.0, 0.5 * std::max(maxX - minX, maxY - minY));
    originX = minX - room;
    originY = minY - room;
    const double width = maxX - minX + 2 * room;
    const double height = maxY - minY + 2 * room;
    cellSize = std::max({8.0, side / (2.0 * double(obstacles.size())), std::max(width, height) / 1024.0});
    columns = static_cast<std::int32_t>(width / cellSize) + 1;
    rows = static_cast<std::int32_t>(height / cellSize) + 1;
    std::vector<std::vector<std::uint32_t>>(std::size_t(columns) * std::size_t(rows)).swap(cells);
    coreStart.assign(1, 0);
    corePoints.clear();
    for (std::size_t k = 0; k < obstacles.size(); ++k) {
        insert(obstacles[k], static_cast<std::uint32_t>(k));
    }
    indexed = obstacles.size();
}

void ObstacleGrid::insert(const TravelObstacle &obstacle, std::uint32_t index)
{
    const auto cell = [this](double v, double origin, std::int32_t count) {
        return std::clamp(static_cast<std::int32_t>(std::floor((v - origin) / cellSize)), 0, count - 1);
    };
    const std::int32_t x0 = cell(obstacle.box[0] - fileMargin, originX, columns);
    const std::int32_t x1 = cell(obstacle.box[2] + fileMargin, originX, columns);
    const std::int32_t y0 = cell(obstacle.box[1] - fileMargin, originY, rows);
    const std::int32_t y1 = cell(obstacle.box[3] + fileMargin, originY, rows);
    for (std::int32_t y = y0; y <= y1; ++y) {
        for (std::int32_t x = x0; x <= x1; ++x) {
            cells[std::size_t(y) * std::size_t(columns) + std::size_t(x)].push_back(index);
        }
    }
    appendCore(obstacle.outline, coreDepth, corePoints);
    coreStart.push_back(static_cast<std::uint32_t>(corePoints.size()));
}

void ObstacleGrid::update(const std::vector<TravelObstacle> &obstacles)
{
    const auto inside = [this](const TravelObstacle &o) {
        return o.box[0] - fileMargin >= originX && o.box[1] - fileMargin >= originY &&
               o.box[2] + fileMargin < originX + columns * cellSize && o.box[3] + fileMargin < originY + rows * cellSize;
    };
    // A grid made for few obstacles gets cells fitted to the many.
    appendOrRebuild(
        obstacles, indexed, inside, [&] { rebuild(obstacles); },
        [this](const TravelObstacle &o, std::uint32_t k) { insert(o, k); });
}

bool ObstacleGrid::anyHit(const std::vector<TravelObstacle> &obstacles, IntPoint from, IntPoint to,
                          std::size_t first) const
{
    if (first >= indexed) {
        return false;
    }
    // The line clipped to the grid (every obstacle lies inside it).
    double t0 = 0;
    double t1 = 1;
    const double dx = double(to.x) - from.x;
    const double dy = double(to.y) - from.y;
    const auto clip = [&](double p, double q) {
        if (p == 0) {
            return q >= 0;
        }
        const double r = q / p;
        if (p < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        return t0 <= t1;
    };
    const double endX = originX + columns * cellSize;
    const double endY = originY + rows * cellSize;
    if (!clip(-dx, from.x - originX) || !clip(dx, endX - from.x) || !clip(-dy, from.y - originY) ||
        !clip(dy, endY - from.y)) {
        return false;
    }
    // Each obstacle is tested once even when it covers several of the cells crossed.
    thread_local std::vector<std::uint32_t> testedIn;
    thread_local std::uint32_t stamp = 0;
    if (testedIn.size() < indexed) {
        testedIn.resize(indexed, 0);
    }
    if (++stamp == 0) {
        std::fill(testedIn.begin(), testedIn.end(), 0);
        stamp = 1;
    }
    const auto hitsIn = [&](std::int32_t x, std::int32_t y) {
        for (const std::uint32_t k : cells[std::size_t(y) * std::size_t(columns) + std::size_t(x)]) {
            if (k >= first && testedIn[k] != stamp) {
                testedIn[k] = stamp;
                if (lineHitsObstacle(from, to, obstacles[k])) {
                    return true;
                }
            }
        }
        return false;
    };
    // The cells along the line, from the start (where a hit is likeliest on a crowded sheet).
    const double sx = (from.x + t0 * dx - originX) / cellSize;
    const double sy = (from.y + t0 * dy - originY) / cellSize;
    const double ex = (from.x + t1 * dx - originX) / cellSize;
    const double ey = (from.y + t1 * dy - originY) / cellSize;
    std::int32_t x = std::clamp(static_cast<std::int32_t>(std::floor(sx)), 0, columns - 1);
    std::int32_t y = std::clamp(static_cast<std::int32_t>(std::floor(sy)), 0, rows - 1);
    const std::int32_t lastX = std::clamp(static_cast<std::int32_t>(std::floor(ex)), 0, columns - 1);
    const std::int32_t lastY = std::clamp(static_cast<std::int32_t>(std::floor(ey)), 0, rows - 1);
    const std::int32_t stepX = dx > 0 ? 1 : -1;
    const std::int32_t stepY = dy > 0 ? 1 : -1;
    const double inf = std::numeric_limits<double>::infinity();
    const double deltaX = dx != 0 ? std::abs(1.0 / (ex - sx)) : inf;
    const double deltaY = dy != 0 ? std::abs(1.0 / (ey - sy)) : inf;
    double nextX = dx != 0 ? (dx > 0 ? (x + 1 - sx) : (sx - x)) * deltaX : inf;
    double nextY = dy != 0 ? (dy > 0 ? (y + 1 - sy) : (sy - y)) * deltaY : inf;
    const std::int32_t steps = std::abs(lastX - x) + std::abs(lastY - y);
    if (hitsIn(x, y)) {
        return true;
    }
    for (std::int32_t s = 0; s < steps; ++s) {
        if ((nextX < nextY && x != lastX) || y == lastY) {
            x += stepX;
            nextX += deltaX;
        } else {
            y += stepY;
            nextY += deltaY;
        }
        if (hitsIn(x, y)) {
            return true;
        }
    }
    return false;
}

namespace {

// The directions of a horizon: bins of equal pseudo-angle.
constexpr std::uint32_t horizonBins = 128;
constexpr double horizonBinWidth = 4.0 / horizonBins;

std::uint32_t horizonBinOf(double x, double y)
{
    return std::min(horizonBins - 1, static_cast<std::uint32_t>(pseudoAngle(x, y) / horizonBinWidth));
}

constexpr double open = std::numeric_limits<double>::infinity();

// The shadow of a core seen from a point: the directions (pseudo-angles from `from` to `to`,
// at most 4 beyond it) in which a line from the point longer than `far` passes through the
// core.
struct Shadow
{
    double from = 0;
    double to = 0;
    double far = 0;
};

bool earlierShadow(const Shadow &a, const Shadow &b)
{
    return a.from < b.from;
}

// The shadow of the core whose corners are points[begin, end), seen from (px, py), appended;
// nothing for an empty core or a point inside it. The extreme directions from the point to
// the corners lie in one open half-plane exactly when the point lies outside the core.
void appendShadowOf(const std::vector<std::array<double, 2>> &points, std::uint32_t begin, std::uint32_t end,
                    double px, double py, std::vector<Shadow> &shadows)
{
    if (begin == end) {
        return;
    }
    double minX = points[begin][0] - px;
    double minY = points[begin][1] - py;
    double maxX = minX;
    double maxY = minY;
    double far2 = minX * minX + minY * minY;
    for (std::uint32_t i = begin + 1; i < end; ++i) {
        const double vx = points[i][0] - px;
        const double vy = points[i][1] - py;
        far2 = std::max(far2, vx * vx + vy * vy);
        if (maxX * vy - maxY * vx > 0) {
            maxX = vx;
            maxY = vy;
        }
        if (vx * minY - vy * minX > 0) {
            minX = vx;
            minY = vy;
        }
    }
    if (minX * maxY - minY * maxX <= 0) {
        return;
    }
    for (std::uint32_t i = begin; i < end; ++i) {
        const double vx = points[i][0] - px;
        const double vy = points[i][1] - py;
        if (minX * vy - minY * vx < 0 || vx * maxY - vy * maxX < 0) {
            return;
        }
    }
    const double from = pseudoAngle(minX, minY);
    double to = pseudoAngle(maxX, maxY);
    shadows.push_back({from, to < from ? to + 4 : to, std::sqrt(far2)});
}

// The directions in which the area ends within a radius of a point inside it (nothing of the
// area lies beyond the radius there), sorted by `from`, none wrapping past 4; none from a point
// outside the area.
struct AreaArcs
{
    std::array<Shadow, 5> arcs;
    std::size_t count = 0;
};

AreaArcs areaArcsAt(const std::array<double, 4> &area, double px, double py, bool inArea, double radius)
{
    AreaArcs result;
    if (!inArea) {
        return result;
    }
    const auto side = [&](double gap, auto direction) {
        const double c = gap / radius;
        if (c < 1) {
            const double s = std::sqrt(1 - c * c);
            const auto [fromX, fromY, toX, toY] = direction(c, s);
            const double from = pseudoAngle(fromX, fromY);
            const double to = pseudoAngle(toX, toY);
            if (to < from) {
                result.arcs[result.count++] = {from, 4.0, 0};
                result.arcs[result.count++] = {0.0, to, 0};
            } else {
                result.arcs[result.count++] = {from, to, 0};
            }
        }
    };
    side(area[2] - px, [](double c, double s) { return std::array{c, -s, c, s}; });
    side(area[3] - py, [](double c, double s) { return std::array{s, c, -s, c}; });
    side(px - area[0], [](double c, double s) { return std::array{-c, s, -c, -s}; });
    side(py - area[1], [](double c, double s) { return std::array{-s, -c, s, -c}; });
    // Five arcs at most: an insertion sort.
    for (std::size_t i = 1; i < result.count; ++i) {
        for (std::size_t j = i; j > 0 && earlierShadow(result.arcs[j], result.arcs[j - 1]); --j) {
            std::swap(result.arcs[j], result.arcs[j - 1]);
        }
    }
    return result;
}

// The pieces (sorted by `from`, none wrapping past 4) no farther than the limit and the area's
// arcs cover every direction.
bool coversEveryDirection(const std::vector<Shadow> &pieces, double limit, const AreaArcs &area)
{
    std::size_t a = 0;
    double reached = 0;
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
        const bool piece = i < pieces.size();
        if (piece && pieces[i].far > limit) {
            continue;
        }
        for (; a < area.count && (!piece || area.arcs[a].from <= pieces[i].from); ++a) {
            if (area.arcs[a].from > reached) {
                return false;
            }
            reached = std::max(reached, area.arcs[a].to);
        }
        if (piece) {
            if (pieces[i].from > reached) {
                return false;
            }
            reached = std::max(reached, pieces[i].to);
        }
    }
    return reached >= 4;
}

// The shadows no farther than r as pieces (one that wraps past 4 split in two), and the total
// width of those shadows.
double shadowsWithin(const std::vector<Shadow> &shadows, double r, std::vector<Shadow> &pieces)
{
    pieces.clear();
    double width = 0;
    for (const Shadow &shadow : shadows) {
        if (shadow.far <= r) {
            width += shadow.to - shadow.from;
            if (shadow.to > 4) {
                pieces.push_back({shadow.from, 4.0, shadow.far});
                pieces.push_back({0.0, shadow.to - 4, shadow.far});
            } else {
                pieces.push_back(shadow);
            }
        }
    }
    return width;
}

// Per horizon bin, how far a line from (px, py) inside the area runs in a direction of the bin
// before it leaves the area: at most the farthest exit, which lies in one of the bin's bounding
// directions or towards a corner of the area.
std::array<double, horizonBins> areaExits(const std::array<double, 4> &area, double px, double py)
{
    const auto exitAt = [&](double a) {
        const double t = a - std::floor(a);
        const auto quarter = static_cast<int>(std::floor(a)) & 3;
        const double dx = quarter == 0 ? 1 - t : quarter == 1 ? -t : quarter == 2 ? -(1 - t) : t;
        const double dy = quarter == 0 ? t : quarter == 1 ? 1 - t : quarter == 2 ? -t : -(1 - t);
        double e = open;
        if (dx > 0) {
            e = std::min(e, (area[2] - px) / dx);
        } else if (dx < 0) {
            e = std::min(e, (area[0] - px) / dx);
        }
        if (dy > 0) {
            e = std::min(e, (area[3] - py) / dy);
        } else if (dy < 0) {
            e = std::min(e, (area[1] - py) / dy);
        }
        return e * std::sqrt(dx * dx + dy * dy);
    };
    std::array<double, horizonBins> exits;
    double previous = exitAt(0);
    for (std::uint32_t b = 0; b < horizonBins; ++b) {
        const double next = exitAt((b + 1) * horizonBinWidth);
        exits[b] = std::max(previous, next);
        previous = next;
    }
    for (const auto &[cx, cy] : {std::pair{area[0], area[1]}, std::pair{area[2], area[1]},
                                 std::pair{area[2], area[3]}, std::pair{area[0], area[3]}}) {
        double &e = exits[horizonBinOf(cx - px, cy - py)];
        e = std::max(e, std::hypot(cx - px, cy - py));
    }
    return exits;
}

// The horizon of (px, py) at the radius: per bin the radius, less where the area ends and, in
// a bin wholly inside a shadow met, the shadow's distance. Rounded up to floats: a horizon too
// far only costs a test.
void fillHorizon(const std::vector<Shadow> &shadows, const std::array<double, 4> &area, double px, double py,
                 bool inArea, double radius, std::vector<float> &horizon)
{
    std::array<double, horizonBins> bins;
    bins.fill(radius);
    if (inArea) {
        const std::array<double, horizonBins> exits = areaExits(area, px, py);
        for (std::uint32_t b = 0; b < horizonBins; ++b) {
            bins[b] = std::min(bins[b], exits[b]);
        }
    }
    for (const Shadow &shadow : shadows) {
        const auto first = static_cast<std::uint32_t>(std::ceil(shadow.from / horizonBinWidth));
        const auto last = static_cast<std::uint32_t>(std::floor(shadow.to / horizonBinWidth));
        for (std::uint32_t b = first; b < last; ++b) {
            double &h = bins[b % horizonBins];
            h = std::min(h, shadow.far);
        }
    }
    horizon.resize(horizonBins);
    for (std::uint32_t b = 0; b < horizonBins; ++b) {
        float h = static_cast<float>(bins[b]);
        if (double(h) < bins[b]) {
            h = std::nextafter(h, std::numeric_limits<float>::infinity());
        }
        horizon[b] = h;
    }
}

// The cores met in one search, per thread: each call takes a fresh stamp instead of clearing
// the marks.
struct CoreMarks
{
    std::vector<std::uint32_t> stampOf;
    std::uint32_t stamp = 0;

    void startSearch(std::size_t cores)
    {
        if (stampOf.size() < cores) {
            stampOf.resize(cores, 0);
        }
        if (++stamp == 0) {
            std::fill(stampOf.begin(), stampOf.end(), 0);
            stamp = 1;
        }
    }
    // True the first time the core is met in this search.
    bool firstMeeting(std::uint32_t core)
    {
        if (stampOf[core] == stamp) {
            return false;
        }
        stampOf[core] = stamp;
        return true;
    }
};

// A square of grid cells, columns x0 to x1 and rows y0 to y1; empty when x1 < x0.
struct CellSquare
{
    std::int32_t x0 = 0;
    std::int32_t x1 = -1;
    std::int32_t y0 = 0;
    std::int32_t y1 = -1;

    [[nodiscard]] double cellCount() const { return double(x1 - x0 + 1) * double(y1 - y0 + 1); }
};

// Every obstacle listed in the cells of the square outside the inner square (walked before),
// handed to `take`; an obstacle in several cells more than once.
template <class Take>
void forObstaclesInRing(const std::vector<std::vector<std::uint32_t>> &cells, std::int32_t columns,
                        const CellSquare &square, const CellSquare &inner, Take &&take)
{
    for (std::int32_t y = square.y0; y <= square.y1; ++y) {
        const bool innerRow = y >= inner.y0 && y <= inner.y1;
        for (std::int32_t x = square.x0; x <= square.x1; ++x) {
            if (innerRow && x == inner.x0) {
                x = inner.x1;
                continue;
            }
            for (const std::uint32_t k : cells[std::size_t(y) * std::size_t(columns) + std::size_t(x)]) {
                take(k);
            }
        }
    }
}

} // namespace

bool isBeyondHorizon(const std::vector<float> &horizon, IntPoint from, IntPoint to)
{
    if (horizon.empty() || from == to) {
        return false;
    }
    const double dx = double(to.x) - from.x;
    const double dy = double(to.y) - from.y;
    const double limit = horizon[horizonBinOf(dx, dy)];
    return dx * dx + dy * dy >= limit * limit;
}

double ObstacleGrid::hiddenBeyond(IntPoint p, const std::array<double, 4> &area, double reach,
                                  std::vector<float> *horizon) const
{
    if (horizon) {
        horizon->clear();
    }
    if (indexed == 0) {
        return open;
    }
    const double px = p.x;
    const double py = p.y;
    const bool inArea = px > area[0] && px < area[2] && py > area[1] && py < area[3];
    thread_local std::vector<Shadow> shadows;
    thread_local std::vector<Shadow> pieces;
    thread_local CoreMarks met;
    met.startSearch(indexed);
    shadows.clear();
    const auto take = [&](std::uint32_t k) {
        if (met.firstMeeting(k)) {
            appendShadowOf(corePoints, coreStart[k], coreStart[k + 1], px, py, shadows);
        }
    };
    const auto coveredWithin = [&](double radius) {
        return coversEveryDirection(pieces, radius, areaArcsAt(area, px, py, inArea, radius));
    };
    const auto hiddenAt = [&](double radius) {
        if (horizon) {
            fillHorizon(shadows, area, px, py, inArea, radius, *horizon);
        }
        return radius;
    };
    const auto cell = [this](double v, double origin, std::int32_t count) {
        return std::clamp(static_cast<std::int32_t>(std::floor((v - origin) / cellSize)), 0, count - 1);
    };
    // Cores wholly outside the area and away from p meet no line from p into the area.
    const double boundX0 = std::min(area[0], px);
    const double boundY0 = std::min(area[1], py);
    const double boundX1 = std::max(area[2], px);
    const double boundY1 = std::max(area[3], py);
    // The cells of the last round's square, already gathered.
    CellSquare gathered;
    bool allGathered = false;
    for (double r = std::max(2 * cellSize, 32.0);; r *= 2) {
        // The cores in the cells of the square round p, each once; every core when that is less work.
        const CellSquare square{cell(std::max(px - r, boundX0), originX, columns),
                                cell(std::min(px + r, boundX1), originX, columns),
                                cell(std::max(py - r, boundY0), originY, rows),
                                cell(std::min(py + r, boundY1), originY, rows)};
        if (!allGathered && square.cellCount() > double(indexed)) {
            allGathered = true;
            for (std::uint32_t k = 0; k < indexed; ++k) {
                take(k);
            }
        } else if (!allGathered) {
            forObstaclesInRing(cells, columns, square, gathered, take);
            gathered = square;
        }
        // Only shadows within r count; a cheap test of their total width first.
        double width = shadowsWithin(shadows, r, pieces);
        const AreaArcs arcs = areaArcsAt(area, px, py, inArea, r);
        for (std::size_t a = 0; a < arcs.count; ++a) {
            width += arcs.arcs[a].to - arcs.arcs[a].from;
        }
        if (width >= 4) {
            std::sort(pieces.begin(), pieces.end(), earlierShadow);
            if (coveredWithin(r)) {
                // The nearest shadows that suffice lie beyond r / 2 (the last round found too few):
                // the least of 5/8, 6/8, 7/8 and all of r that still covers.
                for (const double part : {0.625, 0.75, 0.875}) {
                    if (coveredWithin(part * r)) {
                        return hiddenAt(part * r);
                    }
                }
                return hiddenAt(r);
            }
        }
        if (r >= reach) {
            return hiddenAt(open);
        }
    }
}

void NodeGrid::rebuild(const std::vector<IntPoint> &nodes)
{
    double minX = nodes.front().x;
    double minY = nodes.front().y;
    double maxX = minX;
    double maxY = minY;
    for (const IntPoint &p : nodes) {
        minX = std::min(minX, double(p.x));
        minY = std::min(minY, double(p.y));
        maxX = std::max(maxX, double(p.x));
        maxY = std::max(maxY, double(p.y));
    }
    // About two of the present nodes per cell, and room round them for those still to come.
    cellSize = std::max(8.0, std::sqrt(std::max(1.0, (maxX - minX) * (maxY - minY)) /
                                       std::max(1.0, double(nodes.size()) / 2)));
    const double room = std::max(500.0, 0.25 * std::max(maxX - minX, maxY - minY));
    originX = minX - room;
    originY = minY - room;
    const double width = maxX - minX + 2 * room;
    const double height = maxY - minY + 2 * room;
    columns = static_cast<std::uint32_t>(width / cellSize) + 1;
    rows = static_cast<std::uint32_t>(height / cellSize) + 1;
    std::vector<std::vector<std::uint32_t>>(std::size_t(columns) * rows).swap(cells);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        cells[cellOf(nodes[i])].push_back(i);
    }
    indexed = nodes.size();
}

std::uint32_t NodeGrid::cellOf(IntPoint p) const
{
    const auto cell = [this](double v, double origin, std::uint32_t count) {
        return static_cast<std::uint32_t>(std::clamp((v - origin) / cellSize, 0.0, double(count - 1)));
    };
    return cell(p.y, originY, rows) * columns + cell(p.x, originX, columns);
}

void NodeGrid::update(const std::vector<IntPoint> &nodes)
{
    const auto inside = [this](IntPoint p) {
        return p.x >= originX && p.y >= originY && p.x < originX + columns * cellSize && p.y < originY + rows * cellSize;
    };
    appendOrRebuild(
        nodes, indexed, inside, [&] { rebuild(nodes); },
        [this](IntPoint p, std::uint32_t k) { cells[cellOf(p)].push_back(k); });
}

void NodeGrid::near(IntPoint p, double r, std::vector<std::uint32_t> &out) const
{
    out.clear();
    if (indexed == 0) {
        return;
    }
    const std::uint32_t first = cellOf({static_cast<std::int32_t>(std::max(p.x - r, -2e9)),
                                        static_cast<std::int32_t>(std::max(p.y - r, -2e9))});
    const std::uint32_t last = cellOf({static_cast<std::int32_t>(std::min(p.x + r, 2e9)),
                                       static_cast<std::int32_t>(std::min(p.y + r, 2e9))});
    for (std::uint32_t y = first / columns; y <= last / columns; ++y) {
        for (std::uint32_t x = first % columns; x <= last % columns; ++x) {
            const std::vector<std::uint32_t> &cell = cells[y * columns + x];
            out.insert(out.end(), cell.begin(), cell.end());
        }
    }
}

void SheetProgramBuilder::markPolygonCut(std::uint32_t polygon, std::int32_t cutValue, bool registerObstacle)
{
    polygonCut[polygon] = true;
    polygonCutValue[polygon] = cutValue;
    vngeo::d1::IndexRanges().swap(cutIntervals[polygon]);
    currentPolygon = static_cast<std::int32_t>(polygon);
    if (registerObstacle) {
        registerTravelObstacle(polygon);
    }
}

void SheetProgramBuilder::registerTravelObstacle(std::uint32_t polygon)
{
    if (!qualifiesAsObstacle(polygon)) {
        return;
    }
    // A part held by microjoints tilts less: a narrower margin suffices.
    const std::int32_t margin = partHandler->microjointPositions[polygon].empty() ? 30 : 15;
    const std::vector<IntPoint> outline = integerOutline(partHandler->polygons[polygon]);
    std::vector<IntegerSetPoint> points;
    points.reserve(outline.size());
    for (const IntPoint &p : outline) {
        points.emplace_back(p.x, p.y);
    }
    const IntegerRing ring(outline.begin(), outline.end());
    const bp::direction_1d winding =
        outline.size() <= 2 || vngeo::d2::doubledSignedArea(ring) >= 0 ? bp::COUNTERCLOCKWISE : bp::CLOCKWISE;
    const std::vector<IntegerRing> inner = grownRings(points, winding, margin);
    const std::vector<IntegerRing> outer = grownRings(points, winding, margin + 3);
    if (inner.empty() || outer.empty()) {
        return;
    }
    const IntegerRing hull = convexHullOfRings(inner);
    const IntegerRing outerHull = convexHullOfRings(outer);

    for (std::size_t i = 0; i < travelNodes.size(); ++i) {
        if (travelNodeValid[i] && locateInRing(hull, travelNodes[i]) != RingLocation::outside) {
            travelNodeValid[i] = false;
        }
    }
    for (const IntPoint &p : outerHull) {
        if (!isOnSheet(p) || travelNodeSet.contains(packed(p))) {
            continue;
        }
        const bool covered = std::any_of(obstacles.begin(), obstacles.end(), [&](const TravelObstacle &o) {
            return locateInRing(o.outline, p) != RingLocation::outside;
        });
        if (!covered) {
            travelNodeSet.insert(packed(p));
            travelNodes.push_back(p);
            travelNodeValid.push_back(true);
        }
    }
    obstacles.push_back({boxOf(hull), hull, outerHull, static_cast<std::int32_t>(polygon)});
    travelPending = true;
}

} // namespace vncam::manufacturer::trumpf::laser
