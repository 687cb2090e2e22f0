// The travel of the cutting head between cuts: how high it passes, what it can reach in a
// straight line, where the gas comes back on, the visibility of the travel graph's nodes,
// and the travel moves themselves with the detour search around cut parts.

#include "manufacturer/trumpf/laser/boxgrid.hpp"
#include "manufacturer/trumpf/laser/integerrings.hpp"
#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"
#include "manufacturer/trumpf/laser/travelobstacles.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygonrelations.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <queue>
#include <stdexcept>

namespace vncam::manufacturer::trumpf::laser {

using vngeo::Point2d;
using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;
using vngeo::d2::Path;
using vngeo::d2::Segment;

namespace {

// Tolerances of the geometric tests of the travel, each for its own purpose.
constexpr double pathTolerance = 1e-4;     // contacts of paths and contours
constexpr double splitTolerance = 0.01;    // finding a sample point on the travel path
constexpr double samePointDistance = 1e-4; // points that count as one

// The head may cross anything during the first 2 mm of a travel (21 samples) and near
// the contour it has just cut during the first 80 mm (801 samples).
constexpr std::size_t ignoredSamplesOfTravel = 20;
constexpr std::size_t ignoredSamplesNearCurrent = 800;

constexpr double largestFeed = 282000.0;
constexpr double liftedLevel = 120.0;
constexpr double longTravelLevel = 40.0;
constexpr double gasResumeDistance = 44.0;

double distance(Point2d a, Point2d b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double squaredDistance(Point2d a, Point2d b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

bool isSamePoint(Point2d a, Point2d b)
{
    return squaredDistance(a, b) < samePointDistance * samePointDistance;
}

Point2d toPoint(IntPoint p)
{
    return {double(p.x), double(p.y)};
}

IntPoint truncatedPoint(Point2d p)
{
    return {static_cast<std::int32_t>(p.x()), static_cast<std::int32_t>(p.y())};
}

// The part of the path after its (count + 1)-th sample point; nothing when it has no more
// samples than count.
std::optional<Path> pathAfterSamples(const Path &path, std::size_t count)
{
    std::size_t seen = 0;
    for (const Segment &segment : path) {
        const std::vector<Point2d> samples = vngeo::d2::discretize(segment);
        if (seen + samples.size() > count) {
            return vngeo::d2::split(path, samples[count - seen], splitTolerance).second;
        }
        seen += samples.size();
    }
    return std::nullopt;
}

double pathLength(const Path &path)
{
    double sum = 0;
    for (const Segment &segment : path) {
        sum += segment.length;
    }
    return sum;
}

// The feed (mm/min) that makes a travel of the length last the time.
double feedFor(double length, double time)
{
    if (length / time < 1.0 / 120.0) {
        return 1.0;
    }
    return std::min(length / time * 60.0 + 0.5, largestFeed);
}

// How often a corner's radius is halved before the corner is left sharp.
constexpr int maximumCornerHalvings = 4;

// The point lies inside the ring, more than a hair off its boundary.
bool isInsideOutline(const IntegerRing &ring, Point2d p)
{
    bool inside = false;
    double nearest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2d a = toPoint(ring[i]);
        const Point2d b = toPoint(ring[(i + 1) % ring.size()]);
        const double ex = b.x() - a.x();
        const double ey = b.y() - a.y();
        const double length2 = ex * ex + ey * ey;
        const double t = length2 > 0 ? std::clamp(((p.x() - a.x()) * ex + (p.y() - a.y()) * ey) / length2, 0.0, 1.0) : 0;
        nearest = std::min(nearest, std::hypot(p.x() - a.x() - t * ex, p.y() - a.y() - t * ey));
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < a.x() + (p.y() - a.y()) / ey * ex) {
            inside = !inside;
        }
    }
    return inside && nearest > samePointDistance;
}

// Some sample of the path lies inside an obstacle's outline.
bool entersObstacle(const std::vector<TravelObstacle> &obstacles, const Path &path)
{
    for (const Segment &segment : path) {
        std::vector<Point2d> samples = vngeo::d2::discretize(segment);
        samples.push_back(segment.to);
        for (const TravelObstacle &o : obstacles) {
            for (const Point2d &p : samples) {
                if (p.x() > o.box[0] && p.x() < o.box[2] && p.y() > o.box[1] && p.y() < o.box[3] &&
                    isInsideOutline(o.outline, p)) {
                    return true;
                }
            }
        }
    }
    return false;
}

struct EdgeCandidate
{
    std::uint32_t node = 0;
    std::uint32_t from = 0;
    double priority = 0;
    double length = 0;
    // Known visible when offered: no test when taken.
    bool visible = false;
};

struct DeferredExpansion
{
    std::uint32_t node = 0;
    double threshold = 0;
};

struct LaterEdge
{
    bool operator()(const EdgeCandidate &a, const EdgeCandidate &b) const { return a.priority > b.priority; }
};

struct LaterExpansion
{
    bool operator()(const DeferredExpansion &a, const DeferredExpansion &b) const { return a.threshold > b.threshold; }
};

// The contours whose boxes meet the path's box (grown by the path tolerance), ascending.
std::vector<std::uint32_t> contoursNear(const SheetProgramBuilder &builder, const Path &path)
{
    if (!builder.contourGrid) {
        builder.contourGrid = std::make_shared<const BoxGrid>(builder.partHandler->polygons, 0.0);
    }
    vngeo::Box2d box = vngeo::d2::boundingBox(path.front());
    for (const Segment &segment : path) {
        const vngeo::Box2d b = vngeo::d2::boundingBox(segment);
        box.lower = {std::min(box.lower.x(), b.lower.x()), std::min(box.lower.y(), b.lower.y())};
        box.upper = {std::max(box.upper.x(), b.upper.x()), std::max(box.upper.y(), b.upper.y())};
    }
    box.lower = {box.lower.x() - pathTolerance, box.lower.y() - pathTolerance};
    box.upper = {box.upper.x() + pathTolerance, box.upper.y() + pathTolerance};
    std::vector<std::uint32_t> near;
    builder.contourGrid->overlappingShared(box, near);
    return near;
}

} // namespace

// ---- travel checks ------------------------------------------------------------------------

bool SheetProgramBuilder::isNearSheetEdge(double x, double y) const
{
    constexpr double band = 4.99;
    return x < band || x > technology.sheet.dimX - band || !(y >= band) || y > technology.sheet.dimY - band;
}

bool SheetProgramBuilder::isFarOutsideSheet(double x, double y) const
{
    constexpr double reach = 2.99;
    return x < -reach || x > technology.sheet.dimX + reach || !(y >= -reach) || y > technology.sheet.dimY + reach;
}

bool SheetProgramBuilder::isOnSheet(IntPoint p) const
{
    const IntPoint size = roundedPoint(technology.sheet.dimX, technology.sheet.dimY);
    return p.x >= 0 && p.x < size.x && p.y >= 0 && p.y < size.y;
}

double SheetProgramBuilder::travelLengthLevel(const Path &path) const
{
    const double low = minimumLevel;
    const double level =
        low + (longTravelLevel - low) * 0.0025 * (pathLength(path) - 100.0);
    return std::min(std::max(level, low), longTravelLevel);
}

double SheetProgramBuilder::travelClearance(const Path &path) const
{
    const std::optional<Path> kept = pathAfterSamples(path, ignoredSamplesOfTravel);
    if (!kept) {
        return 0;
    }
    double clearance = 0;
    const auto contour = [&](std::uint32_t i) {
        if (polygonCutValue[i] == -1) {
            const vngeo::d2::Polygon &polygon = partHandler->polygons[i];
            for (const vngeo::d1::IndexRange &interval : cutIntervals[i]) {
                if (vngeo::d2::intersects(polygon.subPath(interval.first, interval.second), *kept, pathTolerance)) {
                    clearance = std::max(clearance, 20.0);
                    break;
                }
            }
        } else {
            clearance = std::max(clearance, cutPolygonClearance(*kept, i, polygonCutValue[i],
                                                                std::int32_t(i) == currentPolygon));
        }
    };
    if (contourAnalyser) {
        // The analyser may ask for height over any cut contour, near or far.
        for (std::uint32_t i = 0; i < partHandler->polygonCount; ++i) {
            contour(i);
        }
    } else {
        // Otherwise only contours that the travel touches count: those whose box meets its box.
        for (const std::uint32_t i : contoursNear(*this, *kept)) {
            contour(i);
        }
    }
    for (const Path &obstacle : obstaclePaths) {
        if (vngeo::d2::intersects(obstacle, *kept, pathTolerance)) {
            clearance = std::max(clearance, 80.0);
        }
    }
    return clearance;
}

double SheetProgramBuilder::cutPolygonClearance(const Path &path, std::uint32_t polygon, std::int32_t cutValue,
                                                bool isCurrentPolygon) const
{
    std::optional<Path> tested = path;
    if (isCurrentPolygon) {
        tested = pathAfterSamples(path, ignoredSamplesNearCurrent);
        if (!tested) {
            return 0;
        }
    }
    // Without an analyser every path counts as clear of the contour and no extra height is
    // asked: only a path that overlaps the cut contour lifts the head.
    const bool clear = !contourAnalyser || contourAnalyser->isPathClear(*tested, polygon, cutValue, false, 0.0);
    if (clear && !vngeo::d2::overlaps(*tested, partHandler->polygons[polygon], pathTolerance)) {
        return 0;
    }
    return 20.0 + (contourAnalyser ? contourAnalyser->clearanceValues(polygon, cutValue)[0] : 0.0);
}

bool SheetProgramBuilder::isDirectlyReachable(std::uint32_t polygon, double x, double y) const
{
    const Point2d target{x, y};
    constexpr double nearby = 0.61;
    if (squaredDistance(position, target) < nearby * nearby) {
        return true;
    }
    const double d = distance(position, target);
    // The first 0.6 mm leave the contour where the head stands.
    const double skipped = 0.6 / d;
    const Point2d from{position.x() + (x - position.x()) * skipped, position.y() + (y - position.y()) * skipped};
    const Segment segment(from, target);
    const vngeo::d2::Polygon &own = partHandler->polygons[polygon];
    if (vngeo::d2::intersects(segment, own, pathTolerance)) {
        return false;
    }
    for (const std::uint32_t i : contoursNear(*this, {segment})) {
        if (i == polygon || partHandler->polygonFlags[i] == 1 || !polygonCut[i]) {
            continue;
        }
        const vngeo::d2::Polygon &other = partHandler->polygons[i];
        if (!vngeo::d2::isOutsideBoundingBox(segment, other, pathTolerance) &&
            vngeo::d2::intersects(segment, other, pathTolerance)) {
            return false;
        }
    }
    const double margin = partHandler->microjointPositions[polygon].empty() ? 30.0 : 15.0;
    for (int k = 1; k <= 3; ++k) {
        const double fraction = k / 3.0;
        const Point2d p{position.x() + (x - position.x()) * fraction, position.y() + (y - position.y()) * fraction};
        if (own.isNear(p, std::min(fraction * 0.35 * d, margin), pathTolerance)) {
            return false;
        }
    }
    return true;
}

std::optional<IntPoint> SheetProgramBuilder::findReachablePoint(std::uint32_t polygon, const IntegerRing &ring) const
{
    if (ring.empty()) {
        return std::nullopt;
    }
    const auto reachable = [&](IntPoint p) { return isDirectlyReachable(polygon, p.x, p.y); };
    const IntPoint nearest = nearestRingPoint(ring, position.x(), position.y());
    if (reachable(nearest)) {
        return nearest;
    }
    for (const IntPoint &p : ring) {
        if (reachable(p)) {
            return p;
        }
    }
    // Points along the edges, about every 8 mm.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint a = ring[i];
        const IntPoint b = ring[(i + 1) % ring.size()];
        if (a == b) {
            continue;
        }
        const double length = std::sqrt(double(vngeo::d2::squaredLength(b - a)));
        const auto count = static_cast<std::int64_t>(std::floor(length)) / 8;
        for (std::int64_t j = 1; j <= count; ++j) {
            const double t = double(j) / double(count + 1);
            const IntPoint p = roundedPoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            if (reachable(p)) {
                return p;
            }
        }
    }
    return std::nullopt;
}

bool SheetProgramBuilder::segmentHitsObstacle(IntPoint from, IntPoint to, const TravelObstacle &obstacle) const
{
    return lineHitsObstacle(from, to, obstacle);
}

Point2d SheetProgramBuilder::gasResumePoint(double ax, double ay, double tx, double ty) const
{
    const Point2d a{ax, ay};
    const Point2d target{tx, ty};
    const IntPoint targetPoint = truncatedPoint(target);
    Point2d current = a;
    Point2d previous = a;
    Point2d lastClear = target;
    const auto midpoint = [](Point2d p, Point2d q) { return Point2d{(p.x() + q.x()) / 2, (p.y() + q.y()) / 2}; };
    for (int round = 0; round < 5; ++round) {
        const IntPoint from = truncatedPoint(current);
        const bool blocked = firstObstacleHit(obstacles, from, targetPoint, 0) < obstacles.size();
        if (blocked) {
            previous = current;
            current = midpoint(current, target);
        } else if (current.x() == previous.x() && current.y() == previous.y()) {
            return a;
        } else {
            lastClear = current;
            current = midpoint(current, previous);
        }
    }
    if (distance(current, target) <= gasResumeDistance) {
        return current;
    }
    if (distance(lastClear, target) <= gasResumeDistance) {
        const double d = distance(current, target);
        return {tx + (current.x() - tx) / d * gasResumeDistance, ty + (current.y() - ty) / d * gasResumeDistance};
    }
    return lastClear;
}

namespace {

IntPoint nodePoint(const std::vector<IntPoint> &nodes, std::uint32_t i, std::uint32_t startIndex,
                   std::uint32_t targetIndex, IntPoint start, IntPoint target)
{
    return i == startIndex ? start : i == targetIndex ? target : nodes[i];
}

} // namespace

std::size_t VisibilityCache::slotOf(std::uint64_t key) const
{
    // Fibonacci hashing spreads the packed index pairs, which are dense in both halves.
    const std::size_t mask = slots.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift);
    while (slots[i].key != key && slots[i].key != emptyKey) {
        i = (i + 1) & mask;
    }
    return i;
}

void VisibilityCache::grow()
{
    std::vector<Slot> old(slots.empty() ? 1024 : slots.size() * 2);
    old.swap(slots);
    shift = 64 - static_cast<unsigned>(std::countr_zero(slots.size()));
    for (const Slot &slot : old) {
        if (slot.key != emptyKey) {
            slots[slotOf(slot.key)] = slot;
        }
    }
}

VisibilityEntry &VisibilityCache::operator[](std::pair<std::uint32_t, std::uint32_t> key)
{
    const std::uint64_t packedKey = (std::uint64_t(key.first) << 32) | key.second;
    // Kept at most half full: probes stay short.
    if (2 * (count + 1) > slots.size()) {
        grow();
    }
    Slot &slot = slots[slotOf(packedKey)];
    if (slot.key == emptyKey) {
        slot.key = packedKey;
        ++count;
    }
    return slot.entry;
}

const VisibilityEntry &VisibilityCache::at(std::pair<std::uint32_t, std::uint32_t> key) const
{
    const std::uint64_t packedKey = (std::uint64_t(key.first) << 32) | key.second;
    if (!slots.empty()) {
        const Slot &slot = slots[slotOf(packedKey)];
        if (slot.key == packedKey) {
            return slot.entry;
        }
    }
    throw std::out_of_range("no visibility known for this node pair");
}

void VisibilityCache::clear()
{
    std::vector<Slot>().swap(slots);
    count = 0;
    shift = 64;
}

const ObstacleGrid &SheetProgramBuilder::currentObstacleGrid() const
{
    const std::lock_guard lock(visibilityMutex);
    if (!obstacleGrid) {
        obstacleGrid = std::make_shared<ObstacleGrid>();
    }
    obstacleGrid->update(obstacles);
    return *obstacleGrid;
}

bool SheetProgramBuilder::isVisible(std::uint32_t a, std::uint32_t b, std::uint32_t startIndex,
                                    std::uint32_t targetIndex, IntPoint start, IntPoint target) const
{
    const IntPoint pa = nodePoint(travelNodes, a, startIndex, targetIndex, start, target);
    const IntPoint pb = nodePoint(travelNodes, b, startIndex, targetIndex, start, target);
    const ObstacleGrid &grid = currentObstacleGrid();
    const auto hitFrom = [&](IntPoint from, IntPoint to, std::size_t first) {
        return grid.anyHit(obstacles, from, to, first);
    };
    if (a == startIndex || a == targetIndex || b == startIndex || b == targetIndex) {
        return pa == pb || !hitFrom(pa, pb, 0);
    }
    // Two nodes on one point are never an edge: the travel would stand still.
    if (pa == pb || !travelNodeValid[a] || !travelNodeValid[b]) {
        return false;
    }
    // Visibility between nodes is symmetric; the pair is kept once, tested from its lower node.
    const bool lowerFirst = a < b;
    const std::pair<std::uint32_t, std::uint32_t> key = lowerFirst ? std::pair{a, b} : std::pair{b, a};
    const IntPoint from = lowerFirst ? pa : pb;
    const IntPoint to = lowerFirst ? pb : pa;
    const std::lock_guard lock(visibilityMutex);
    VisibilityEntry &entry = visibilityCache[key];
    if (entry.checkedObstacles > 0 && !entry.visible) {
        return false;
    }
    // Obstacles are only appended: those tested before need no second test.
    const bool hit = hitFrom(from, to, entry.checkedObstacles);
    entry.checkedObstacles = static_cast<std::uint32_t>(obstacles.size());
    entry.visible = !hit;
    return entry.visible;
}

const NodeGrid &SheetProgramBuilder::currentNodeGrid() const
{
    const std::lock_guard lock(visibilityMutex);
    if (!nodeGrid) {
        nodeGrid = std::make_shared<NodeGrid>();
    }
    nodeGrid->update(travelNodes);
    return *nodeGrid;
}

std::array<double, 4> SheetProgramBuilder::travelArea() const
{
    return {-1.0, -1.0, technology.sheet.dimX + 1.0, technology.sheet.dimY + 1.0};
}

namespace {

// How far to look for the obstacles that hide everything beyond some distance: a distance
// longer than a quarter of the area's diagonal would spare few tests.
double hiddenReach(const std::array<double, 4> &area)
{
    return 0.25 * std::hypot(area[2] - area[0], area[3] - area[1]);
}

bool isInArea(const std::array<double, 4> &area, IntPoint p)
{
    return p.x > area[0] && p.x < area[2] && p.y > area[1] && p.y < area[3];
}

double pointDistance(IntPoint a, IntPoint b)
{
    return std::sqrt(double(vngeo::d2::squaredLength(a - b)));
}

} // namespace

const VisibleNeighbours &SheetProgramBuilder::visibleNodesOf(std::uint32_t u) const
{
    const auto m = static_cast<std::uint32_t>(travelNodes.size());
    const auto obstacleCount = static_cast<std::uint32_t>(obstacles.size());
    const std::lock_guard lock(visibilityMutex);
    if (visibleNeighbours.size() < m) {
        visibleNeighbours.resize(m);
    }
    const VisibleNeighbours &known = visibleNeighbours[u];
    if (known.checkedNodes == m && known.checkedObstacles == obstacleCount) {
        return known;
    }
    if (!obstacleGrid) {
        obstacleGrid = std::make_shared<ObstacleGrid>();
    }
    obstacleGrid->update(obstacles);
    const ObstacleGrid &grid = *obstacleGrid;
    const IntPoint pu = travelNodes[u];
    // As isVisible: the line of a pair is tested from its lower node.
    const auto clear = [&](std::uint32_t w, std::size_t first) {
        const IntPoint pw = travelNodes[w];
        return u < w ? !grid.anyHit(obstacles, pu, pw, first) : !grid.anyHit(obstacles, pw, pu, first);
    };
    VisibleNeighbours updated{m, obstacleCount, {}, known.hiddenBeyond, {}};
    if (travelNodeValid[u]) {
        // Obstacles are only appended and nodes only invalidated: a hidden node stays hidden, so
        // the nodes seen before are tested against the new obstacles alone, and only the nodes
        // added since against all of them.
        for (const std::uint32_t w : known.nodes) {
            if (travelNodeValid[w] && clear(w, known.checkedObstacles)) {
                updated.nodes.push_back(w);
            }
        }
        const std::array<double, 4> area = travelArea();
        updated.hiddenBeyond =
            std::min(updated.hiddenBeyond, grid.hiddenBeyond(pu, area, hiddenReach(area), &updated.horizon));
        // Only the nodes nearer than that can be seen: on a crowded sheet a few of them.
        thread_local std::vector<std::uint32_t> candidates;
        candidates.clear();
        if (std::isinf(updated.hiddenBeyond)) {
            for (std::uint32_t w = known.checkedNodes; w < m; ++w) {
                candidates.push_back(w);
            }
        } else {
            if (!nodeGrid) {
                nodeGrid = std::make_shared<NodeGrid>();
            }
            nodeGrid->update(travelNodes);
            nodeGrid->near(pu, updated.hiddenBeyond, candidates);
            std::erase_if(candidates, [&](std::uint32_t w) {
                return w < known.checkedNodes || pointDistance(pu, travelNodes[w]) >= updated.hiddenBeyond;
            });
        }
        const std::size_t seenBefore = updated.nodes.size();
        for (const std::uint32_t w : candidates) {
            if (w == u || !travelNodeValid[w] || travelNodes[w] == pu || isBeyondHorizon(updated.horizon, pu, travelNodes[w])) {
                continue;
            }
            // A node whose own list is up to date and covers u answers without a test.
            const VisibleNeighbours &other = visibleNeighbours[w];
            const bool visible = other.checkedObstacles == obstacleCount && other.checkedNodes > u
                                     ? std::binary_search(other.nodes.begin(), other.nodes.end(), u)
                                     : clear(w, 0);
            if (visible) {
                updated.nodes.push_back(w);
            }
        }
        // The candidates come cell by cell: the list is kept ascending.
        std::sort(updated.nodes.begin() + long(seenBefore), updated.nodes.end());
    }
    visibleNeighbours[u] = std::move(updated);
    return visibleNeighbours[u];
}

double SheetProgramBuilder::nodeDistance(std::uint32_t a, std::uint32_t b, std::uint32_t startIndex,
                                         std::uint32_t targetIndex, IntPoint start, IntPoint target) const
{
    const IntPoint pa = nodePoint(travelNodes, a, startIndex, targetIndex, start, target);
    const IntPoint pb = nodePoint(travelNodes, b, startIndex, targetIndex, start, target);
    return std::sqrt(double(vngeo::d2::squaredLength(pa - pb)));
}

bool SheetProgramBuilder::qualifiesAsObstacle(std::uint32_t polygon) const
{
    // Without an analyser no cut part is taken for an obstacle.
    if (!contourAnalyser || !contourAnalyser->acceptsObstacle(polygon) || partHandler->polygonFlags[polygon] == 1) {
        return false;
    }
    const double smallest = technology.sheet.thickness <= 1.51 ? 3.5 : 6.0;
    const vngeo::d2::Polygon &p = partHandler->polygons[polygon];
    return p.width() >= smallest && p.height() >= smallest;
}

// ---- travel moves -------------------------------------------------------------------------

void SheetProgramBuilder::travelTo(LaserGas gas, bool direct, double x, double y, double minLevel)
{
    const Point2d target{x, y};
    const double time = travelTime;
    if (isSamePoint(position, target)) {
        if (time <= 0.01) {
            return;
        }
        // Nothing to travel but time to spend: the head runs a 1 mm circle at the feed
        // that takes that long.
        const double keptLevel = level;
        if (laserOn) {
            recordLevel(liftedLevel);
            recordLaserOff(3);
        }
        const Segment circle(position, position, {position.x() + 1.0, position.y()}, Segment::Type::arcCcw);
        recordAction(action::Feed{feedFor(circle.length, time)});
        recordMovement(circle, false, 0, {});
        recordAction(action::Feed{largestFeed});
        travelTime = 0;
        if (level != keptLevel) {
            recordLevel(keptLevel);
        }
        return;
    }
    if (time > 0.01) {
        recordAction(action::Feed{feedFor(distance(position, target), time)});
    }
    currentPolygon = -1;

    const Segment straight(position, target);
    Path path{straight};
    bool split = false;
    if (direct || technology.sheet.thickness > 20.0 || gas != LaserGas::N2) {
        // Oxygen cuts and thick sheets leave nothing that tilts: straight travel.
    } else if (travelPending && !obstacles.empty() &&
               locateInRing(obstacles.back().outerOutline, roundedPoint(position.x(), position.y())) !=
                   RingLocation::outside) {
        // The head stands at the part just cut: leave it first.
        const TravelObstacle &newest = obstacles.back();
        const auto own = static_cast<std::uint32_t>(newest.polygon);
        const IntPoint from = roundedPoint(position.x(), position.y());
        const IntPoint to = roundedPoint(x, y);
        const bool othersClear = std::none_of(obstacles.begin(), obstacles.end() - 1, [&](const TravelObstacle &o) {
            return segmentHitsObstacle(from, to, o);
        });
        if (!(isDirectlyReachable(own, x, y) && othersClear)) {
            const std::optional<IntPoint> exit = findReachablePoint(own, newest.outerOutline);
            if (!exit || !isOnSheet(*exit)) {
                split = true;
            } else if (!isSamePoint(toPoint(*exit), target)) {
                Path planned;
                if (planTravelPath({position}, planned, toPoint(*exit), target)) {
                    split = true;
                } else {
                    path = std::move(planned);
                }
            }
        }
    } else {
        Path planned;
        split = planTravelPath({}, planned, position, target);
        if (!split) {
            path = std::move(planned);
        }
    }

    if (syncSuppressAfterTravel) {
        recordSyncSuppressOn();
    }
    travelPending = false;
    if (laserOn) {
        recordLevel(std::max({travelClearance(path), minLevel, travelLengthLevel(path)}));
        recordLaserOff(3);
    }
    flushPartEnd();
    if (split) {
        // No way around the parts: the gas stays off over them and comes back near the target.
        const Point2d a = straight.from;
        const Point2d b = straight.to;
        const Point2d resume = gasResumePoint(a.x(), a.y(), b.x(), b.y());
        if (!isSamePoint(resume, a)) {
            recordGasSuppressAndWait();
            recordMovement(Segment(a, resume), false, 0, {});
            recordGasResume();
        }
        if (!isSamePoint(resume, b)) {
            recordMovement(Segment(resume, b), false, 0, {});
        }
    } else {
        for (const Segment &segment : path) {
            recordMovement(segment, false, 0, {});
        }
    }
    if (time > 0.01) {
        recordAction(action::Feed{largestFeed});
    }
    travelTime = 0;
}

bool SheetProgramBuilder::planTravelPath(const std::vector<Point2d> &prefix, std::vector<Segment> &out, Point2d from,
                                         Point2d to)
{
    const IntPoint start = roundedPoint(from.x(), from.y());
    const IntPoint target = roundedPoint(to.x(), to.y());
    const auto m = static_cast<std::uint32_t>(travelNodes.size());
    const TravelSearchContext context{m, m + 1, start, target};
    const std::vector<std::uint32_t> nodes = searchTravelPath(m + 2, m, m + 1, context);

    double length = 0;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        length += nodeDistance(nodes[k - 1], nodes[k], m, m + 1, start, target);
    }
    // A detour of more than a metre beyond the straight line is not worth it.
    const bool fallback = nodes.empty() || length > distance(from, to) + 1000.0;

    std::vector<Point2d> points = prefix;
    points.push_back(from);
    if (!fallback) {
        for (std::size_t k = 1; k + 1 < nodes.size(); ++k) {
            points.push_back(toPoint(travelNodes[nodes[k]]));
        }
    }
    points.push_back(to);
    std::vector<Point2d> kept;
    for (const Point2d &p : points) {
        if (kept.empty() || !isSamePoint(p, kept.back())) {
            kept.push_back(p);
        }
    }

    // Corners rounded with up to 16 mm, at most half of the shorter leg. Where the path turns
    // sharply round an obstacle the arc would cut into its outline: such a corner is rounded
    // with half the radius, down to a sharp corner at the node. The corner where the head
    // leaves the part just cut is exempt: its first leg crosses that part's outline anyway.
    const auto cornerRadius = [](double leg) { return leg < 32.0 ? leg / 2 : 16.0; };
    Point2d current = kept.front();
    for (std::size_t k = 1; k + 1 < kept.size(); ++k) {
        const Point2d a = kept[k - 1];
        const Point2d b = kept[k];
        const Point2d c = kept[k + 1];
        const double ab = distance(a, b);
        const double bc = distance(b, c);
        const Point2d inDirection{(b.x() - a.x()) / ab, (b.y() - a.y()) / ab};
        const Point2d outDirection{(c.x() - b.x()) / bc, (c.y() - b.y()) / bc};
        const bool exempt = !prefix.empty() && b.x() == from.x() && b.y() == from.y();
        double r = std::min(cornerRadius(ab), cornerRadius(bc));
        Path corner;
        Point2d j = b;
        Point2d kPoint = b;
        for (int attempt = 0; attempt <= maximumCornerHalvings; ++attempt, r /= 2) {
            j = {b.x() - inDirection.x() * r, b.y() - inDirection.y() * r};
            kPoint = {b.x() + outDirection.x() * r, b.y() + outDirection.y() * r};
            corner = tangentContinuousConnection(j, inDirection, kPoint, outDirection, 16.0, 0.0001);
            if (exempt || !entersObstacle(obstacles, corner)) {
                break;
            }
            if (attempt == maximumCornerHalvings) {
                j = kPoint = b;
                corner.clear();
            }
        }
        if (!isSamePoint(current, j)) {
            out.emplace_back(current, j);
        }
        out.insert(out.end(), corner.begin(), corner.end());
        current = kPoint;
    }
    if (!isSamePoint(current, to)) {
        out.emplace_back(current, to);
    }
    return fallback;
}

namespace {

// One detour search: best first from the source to the goal over the travel nodes and the
// travel's own ends, an edge taken only when it is visible. Each expansion offers its k most
// promising edges at a time (by f = g + |u w| + |w goal|) and waits with the rest until the
// search gets as far as the next of them. Lines longer than an end's hidden distance, to a
// point of the sheet, are hidden: such edges are never offered; the same holds for the lines
// from a travel node beyond its own.
class TravelPathSearch
{
public:
    TravelPathSearch(const SheetProgramBuilder &builder, std::uint32_t nodeCount, std::uint32_t goal,
                     std::uint32_t source, const TravelSearchContext &context);

    // The node sequence from goal to source, empty when there is none.
    [[nodiscard]] std::vector<std::uint32_t> run();

private:
    // The node being expanded: its index and point, its distance from the source, and the
    // least f it offers (the ones below were offered before).
    struct Expansion
    {
        std::uint32_t node = 0;
        IntPoint point;
        double g = 0;
        double threshold = 0;
    };
    using CellEntry = std::pair<double, std::uint32_t>;

    [[nodiscard]] IntPoint pointOf(std::uint32_t i) const
    {
        return nodePoint(builder.travelNodes, i, context.startIndex, context.targetIndex, context.start,
                         context.target);
    }
    [[nodiscard]] double toGoal(IntPoint p) const { return pointDistance(p, goalPoint); }
    [[nodiscard]] bool visible(std::uint32_t a, std::uint32_t b) const
    {
        return builder.isVisible(a, b, context.startIndex, context.targetIndex, context.start, context.target);
    }
    [[nodiscard]] double hiddenDistanceOf(std::uint32_t end, std::vector<float> &horizon) const
    {
        return obstacleIndex.hiddenBeyond(pointOf(end), area, hiddenReach(area), &horizon);
    }
    // The distance from (px, py) to the box of cell (cx, cy) of the node grid.
    [[nodiscard]] double boxDistance(double px, double py, std::uint32_t cx, std::uint32_t cy) const;

    void expand(DeferredExpansion deferred);
    void expandTravelNode(const Expansion &e);
    void expandFreeEnd(const Expansion &e);
    void offer(const Expansion &e, std::uint32_t w, IntPoint pw, bool known);
    void offerGoal(const Expansion &e, double uHidden, const std::vector<float> &uHorizon, bool uInArea);
    // The edge taken from the queue: a shorter way to a node reached before, or a node reached
    // (true for the goal).
    bool take(const EdgeCandidate &edge);
    [[nodiscard]] std::vector<std::uint32_t> pathFromGoal() const;

    const SheetProgramBuilder &builder;
    const TravelSearchContext &context;
    const std::uint32_t n;
    const std::uint32_t goal;
    const std::uint32_t source;
    // Indices below this are travel nodes; the others are the travel's own ends.
    const std::uint32_t travelNodeCount;
    const IntPoint goalPoint;
    // Each expansion offers its k most promising edges at a time.
    const std::size_t k;
    const ObstacleGrid &obstacleIndex;
    const NodeGrid &grid;
    const std::array<double, 4> area;

    // Made only once a search gets that far: a short search on an open sheet would not repay them.
    std::vector<float> sourceHorizon;
    std::vector<float> goalHorizon;
    double sourceHidden = std::numeric_limits<double>::infinity();
    double goalHidden = std::numeric_limits<double>::infinity();
    bool sourceHiddenKnown;
    bool goalHiddenKnown;
    static constexpr std::size_t expansionsBeforeGoalHorizon = 8;
    std::size_t expansionCount = 0;
    const bool goalInArea;

    std::vector<double> best;
    std::vector<std::uint32_t> predecessor;
    std::vector<std::uint8_t> reached;
    std::priority_queue<EdgeCandidate, std::vector<EdgeCandidate>, LaterEdge> edges;
    std::priority_queue<DeferredExpansion, std::vector<DeferredExpansion>, LaterExpansion> expansions;

    // The node grid's cells, for the walks from a free end.
    const double minX;
    const double minY;
    const double cellSize;
    const std::uint32_t columns;
    const std::uint32_t rows;
    std::vector<CellEntry> cellHeap;
    // A max-heap on f of the k + 1 least candidates of the expansion so far.
    std::vector<EdgeCandidate> offered;
};

// The cells met in one walk from a free end, per thread: each walk takes a fresh stamp instead
// of clearing the marks.
struct CellMarks
{
    std::vector<std::uint32_t> seen;
    std::uint32_t stamp = 0;
};
thread_local CellMarks cellMarks;

bool earlierCandidate(const EdgeCandidate &a, const EdgeCandidate &b)
{
    return a.priority < b.priority;
}

bool laterCell(const std::pair<double, std::uint32_t> &a, const std::pair<double, std::uint32_t> &b)
{
    return a.first > b.first;
}

TravelPathSearch::TravelPathSearch(const SheetProgramBuilder &builder_, std::uint32_t nodeCount,
                                   std::uint32_t goal_, std::uint32_t source_, const TravelSearchContext &context_)
    : builder(builder_), context(context_), n(nodeCount), goal(goal_), source(source_),
      travelNodeCount(std::min({static_cast<std::uint32_t>(builder_.travelNodes.size()), context_.startIndex,
                                context_.targetIndex})),
      goalPoint(nodePoint(builder_.travelNodes, goal_, context_.startIndex, context_.targetIndex, context_.start,
                          context_.target)),
      k(std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(double(nodeCount))), 16, 64)),
      obstacleIndex(builder_.currentObstacleGrid()), grid(builder_.currentNodeGrid()), area(builder_.travelArea()),
      sourceHiddenKnown(source_ < travelNodeCount), goalHiddenKnown(goal_ < travelNodeCount),
      goalInArea(isInArea(area, goalPoint)), best(nodeCount, std::numeric_limits<double>::max()),
      predecessor(nodeCount, 0), reached(nodeCount, 0), minX(grid.origin()[0]), minY(grid.origin()[1]),
      cellSize(grid.cellSide()), columns(grid.columnCount()), rows(grid.rowCount())
{
    predecessor[source] = source;
    predecessor[goal] = goal;
    best[source] = 0;
    edges.push({source, source, 0.0, 0.0});
    if (cellMarks.seen.size() < std::size_t(columns) * rows) {
        cellMarks.seen.assign(std::size_t(columns) * rows, 0);
        cellMarks.stamp = 0;
    }
    offered.reserve(k + 1);
}

double TravelPathSearch::boxDistance(double px, double py, std::uint32_t cx, std::uint32_t cy) const
{
    const double x0 = minX + cx * cellSize;
    const double y0 = minY + cy * cellSize;
    const double ex = std::max({0.0, x0 - px, px - (x0 + cellSize)});
    const double ey = std::max({0.0, y0 - py, py - (y0 + cellSize)});
    return std::sqrt(ex * ex + ey * ey);
}

void TravelPathSearch::offer(const Expansion &e, std::uint32_t w, IntPoint pw, bool known)
{
    // Euclidean on the integer coordinates, as nodeDistance.
    const double length = pointDistance(e.point, pw);
    const double f = e.g + length + toGoal(pw);
    if (f < e.threshold) {
        return;
    }
    if (offered.size() <= k) {
        offered.push_back({w, e.node, f, length, known});
        std::push_heap(offered.begin(), offered.end(), earlierCandidate);
    } else if (f < offered.front().priority) {
        std::pop_heap(offered.begin(), offered.end(), earlierCandidate);
        offered.back() = {w, e.node, f, length, known};
        std::push_heap(offered.begin(), offered.end(), earlierCandidate);
    }
}

// The goal as a free end, unless one of the two ends hides it.
void TravelPathSearch::offerGoal(const Expansion &e, double uHidden, const std::vector<float> &uHorizon,
                                 bool uInArea)
{
    if (goal < travelNodeCount || reached[goal] || goal == e.node) {
        return;
    }
    const IntPoint pu = e.point;
    const double d = pointDistance(pu, goalPoint);
    if ((goalInArea && (d >= uHidden || isBeyondHorizon(uHorizon, pu, goalPoint))) ||
        (uInArea && (d >= goalHidden || isBeyondHorizon(goalHorizon, goalPoint, pu)))) {
        return;
    }
    offer(e, goal, goalPoint, false);
}

// From a travel node: the nodes known to be visible from it, each pushed when it comes nearer
// than before, and the goal.
void TravelPathSearch::expandTravelNode(const Expansion &e)
{
    const VisibleNeighbours &neighbours = builder.visibleNodesOf(e.node);
    // Plain pointers: the pushes below cannot move these arrays.
    const std::uint8_t *const isReached = reached.data();
    double *const nearest = best.data();
    const IntPoint *const points = builder.travelNodes.data();
    const IntPoint pu = e.point;
    const double g = e.g;
    for (const std::uint32_t w : neighbours.nodes) {
        if (!isReached[w]) {
            const IntPoint pw = points[w];
            const double length = pointDistance(pu, pw);
            if (g + length < nearest[w]) {
                nearest[w] = g + length;
                edges.push({w, e.node, g + length + toGoal(pw), length, true});
            }
        }
    }
    offerGoal(e, neighbours.hiddenBeyond, neighbours.horizon, true);
}

// From a free end the candidates are the nodes of the node grid, visited cell by cell in the
// order of the least f any point of a cell could have (f is bounded below by the distances to
// the cell's box); the walk stops once the cells left cannot beat the k + 1 best found, or lie
// beyond the end's hidden distance: it measures the nodes inside a narrow ellipse round the end
// and the goal instead of every node.
void TravelPathSearch::expandFreeEnd(const Expansion &e)
{
    const std::uint32_t u = e.node;
    const IntPoint pu = e.point;
    std::vector<float> otherHorizon;
    const double uHidden = u == source ? sourceHidden : hiddenDistanceOf(u, otherHorizon);
    const std::vector<float> &uHorizon = u == source ? sourceHorizon : otherHorizon;
    const bool uInArea = isInArea(area, pu);
    offerGoal(e, uHidden, uHorizon, uInArea);
    const double ux = pu.x;
    const double uy = pu.y;
    const double gx = goalPoint.x;
    const double gy = goalPoint.y;
    // The cells in reach: within the hidden distance of u.
    const auto cellBound = [&](std::uint32_t cell) {
        const std::uint32_t cx = cell % columns;
        const std::uint32_t cy = cell / columns;
        const double near = boxDistance(ux, uy, cx, cy);
        if (near >= uHidden) {
            return std::numeric_limits<double>::infinity();
        }
        // A little low, so that rounding never lets it pass a node's f.
        const double bound = e.g + near + boxDistance(gx, gy, cx, cy);
        return bound - 1e-9 * (1.0 + bound);
    };
    std::vector<std::uint32_t> &cellSeen = cellMarks.seen;
    if (++cellMarks.stamp == 0) {
        std::fill(cellSeen.begin(), cellSeen.end(), 0);
        cellMarks.stamp = 1;
    }
    const std::uint32_t stamp = cellMarks.stamp;
    cellHeap.clear();
    if (grid.size() > 0) {
        const std::uint32_t first = grid.cellOf(pu);
        cellSeen[first] = stamp;
        cellHeap.emplace_back(cellBound(first), first);
    }
    while (!cellHeap.empty()) {
        std::pop_heap(cellHeap.begin(), cellHeap.end(), laterCell);
        const auto [bound, cell] = cellHeap.back();
        cellHeap.pop_back();
        if (std::isinf(bound) || (offered.size() > k && bound >= offered.front().priority)) {
            break;
        }
        for (const std::uint32_t w : grid.nodesIn(cell)) {
            if (!reached[w] && builder.travelNodeValid[w]) {
                const IntPoint pw = builder.travelNodes[w];
                if (pointDistance(pu, pw) < uHidden && !isBeyondHorizon(uHorizon, pu, pw)) {
                    offer(e, w, pw, false);
                }
            }
        }
        const std::uint32_t cx = cell % columns;
        const std::uint32_t cy = cell / columns;
        for (std::uint32_t ny = cy == 0 ? 0 : cy - 1; ny <= std::min(rows - 1, cy + 1); ++ny) {
            for (std::uint32_t nx = cx == 0 ? 0 : cx - 1; nx <= std::min(columns - 1, cx + 1); ++nx) {
                const std::uint32_t next = ny * columns + nx;
                if (cellSeen[next] != stamp) {
                    cellSeen[next] = stamp;
                    cellHeap.emplace_back(cellBound(next), next);
                    std::push_heap(cellHeap.begin(), cellHeap.end(), laterCell);
                }
            }
        }
    }
}

void TravelPathSearch::expand(DeferredExpansion deferred)
{
    const std::uint32_t u = deferred.node;
    if (!goalHiddenKnown && ++expansionCount > expansionsBeforeGoalHorizon) {
        goalHidden = hiddenDistanceOf(goal, goalHorizon);
        goalHiddenKnown = true;
    }
    if (u == source && !sourceHiddenKnown && deferred.threshold > 0) {
        // The start expanded again: its first candidates did not lead far.
        sourceHidden = hiddenDistanceOf(source, sourceHorizon);
        sourceHiddenKnown = true;
    }
    const Expansion e{u, pointOf(u), best[u], deferred.threshold};
    offered.clear();
    if (u < travelNodeCount) {
        expandTravelNode(e);
    } else {
        expandFreeEnd(e);
    }
    if (offered.size() > k) {
        // The rest waits until the search gets as far as the next one of them.
        std::pop_heap(offered.begin(), offered.end(), earlierCandidate);
        expansions.push({u, offered.back().priority});
        offered.pop_back();
    }
    for (const EdgeCandidate &candidate : offered) {
        edges.push(candidate);
    }
}

bool TravelPathSearch::take(const EdgeCandidate &edge)
{
    const std::uint32_t v = edge.node;
    const std::uint32_t u = edge.from;
    if (reached[v]) {
        if (u != v && best[u] + edge.length < best[v] && (edge.visible || visible(v, u))) {
            best[v] = best[u] + edge.length;
            predecessor[v] = u;
        }
        return false;
    }
    if (v != u && !edge.visible && !visible(v, u)) {
        return false;
    }
    predecessor[v] = u;
    best[v] = best[u] + edge.length;
    if (v == goal) {
        return true;
    }
    reached[v] = 1;
    expansions.push({v, 0.0});
    return false;
}

std::vector<std::uint32_t> TravelPathSearch::pathFromGoal() const
{
    std::vector<std::uint32_t> result;
    result.push_back(goal);
    for (std::uint32_t v = goal; predecessor[v] != v && result.size() <= n;) {
        v = predecessor[v];
        result.push_back(v);
    }
    return result;
}

std::vector<std::uint32_t> TravelPathSearch::run()
{
    while (true) {
        if (!expansions.empty() && (edges.empty() || expansions.top().threshold < edges.top().priority)) {
            const DeferredExpansion expansion = expansions.top();
            expansions.pop();
            expand(expansion);
            continue;
        }
        if (edges.empty()) {
            return {};
        }
        const EdgeCandidate edge = edges.top();
        edges.pop();
        if (take(edge)) {
            return pathFromGoal();
        }
    }
}

} // namespace

std::vector<std::uint32_t> SheetProgramBuilder::searchTravelPath(std::uint32_t nodeCount, std::uint32_t goal,
                                                                 std::uint32_t source,
                                                                 const TravelSearchContext &context) const
{
    return TravelPathSearch(*this, nodeCount, goal, source, context).run();
}

} // namespace vncam::manufacturer::trumpf::laser
