/*
 * Turns a flat list of contours into a nesting tree, sorts the contours into inner and outer, and
 * groups equal contours and equal parts into classes. The constructor splits the input into tables
 * that share one index per polygon, and process fills the derived tables in a fixed order, since
 * each step reads what earlier ones left. Duplicates, containment and parents come first, then
 * kinds, marks and classes. When process returns false it has stopped midway, and the tables of
 * the later steps are not filled.
 */
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "manufacturer/trumpf/laser/boxgrid.hpp"
#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"
#include "manufacturer/trumpf/laser/parthandlerarchive.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygonrelations.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <ostream>

namespace vncam::manufacturer::trumpf::laser {

namespace {

// Containment, point tests and equal contours.
constexpr double tolerance = 1e-4;
// The farthest a polygon's bounding box reaches beyond its sample points (arcs between two
// samples 0.1 apart), with room to spare: a polygon whose box reaches farther out of
// another's box has a sample outside it.
constexpr double sampleMargin = 0.1;

std::size_t at(PolygonDescriptor d)
{
    return d.value();
}

PolygonDescriptor descriptor(std::size_t index)
{
    return PolygonDescriptor(static_cast<std::uint32_t>(index));
}

// The binary search needs an ascending list; findContainment sorts insidePolygons for this.
bool contains(const std::vector<PolygonDescriptor> &sorted, PolygonDescriptor d)
{
    return std::binary_search(sorted.begin(), sorted.end(), d);
}

// A hash of a path's exact values, equal for paths that operator== finds equal (zeros of
// either sign hash alike).
std::size_t exactHash(const vngeo::d2::Path &path)
{
    std::size_t h = path.size();
    const auto mix = [&h](double value) {
        // 0.0 and -0.0 compare equal but differ in their bits. Without this case two equal paths
        // could land in different buckets and findDuplicates would miss them.
        const std::uint64_t bits = value == 0 ? 0 : std::bit_cast<std::uint64_t>(value);
        h ^= std::hash<std::uint64_t>()(bits) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    for (const vngeo::d2::Segment &s : path) {
        for (const double v : {s.from.x(), s.from.y(), s.to.x(), s.to.y(), s.center.x(), s.center.y(), s.radius,
                               s.length}) {
            mix(v);
        }
        mix(static_cast<double>(s.type));
    }
    return h;
}

} // namespace

// Both streams are kept by address, so they must outlive the handler. The item at position i
// supplies entry i of each table filled here, and that index is the polygon's descriptor from then
// on.
PartHandler::PartHandler(PartHandlerInput input, std::shared_ptr<const void> sharedReference,
                         std::ostream &warningStream, std::ostream &errorStream)
    : sharedReference(std::move(sharedReference))
    , extraMarks(std::move(input.extraMarks))
    , programSetup(std::move(input.programSetup))
    , warningStream(&warningStream)
    , errorStream(&errorStream)
{
    const std::size_t n = input.items.size();
    polygons.reserve(n);
    inputIntervals.reserve(n);
    polygonIntervals.reserve(n);
    vendorPolygonData.reserve(n);
    for (ContourItem &item : input.items) {
        polygons.push_back(std::move(item.polygon));
        // Copied before the next line moves the same intervals away; in the other order
        // inputIntervals would receive what the move left behind.
        inputIntervals.push_back(item.intervals);
        polygonIntervals.push_back(std::move(item.intervals));
        vendorPolygonData.push_back(item.data);
    }
}

void PartHandler::warn(const std::string &text) const
{
    *warningStream << text;
}

void PartHandler::fail(const std::string &text) const
{
    *errorStream << text;
}

// Returns false after writing an error when a path is empty, a contour occurs twice or a polygon
// has two parents. Marks must be associated before the class steps, because isSameContour and the
// part key both read polygonMarks.
bool PartHandler::process()
{
    const std::size_t n = polygons.size();
    polygonCount = static_cast<std::uint32_t>(n);
    polygonFlags.assign(n, 0);
    // resize, unlike the assign calls around it, keeps entries that are already there, so links,
    // reductions, exclusions and microjoints set before the call survive it.
    for (auto *lists : {&linkedPolygons, &reductionLists, &exclusionLists}) {
        lists->resize(n);
    }
    microjointPositions.resize(n);
    {
        // netAreaAndCentroid reads and fills these tables under the same mutex. Clearing the flags
        // makes it compute each area afresh from the contours and children found below.
        const std::lock_guard lock(*netAreaMutex);
        netArea.assign(n, 0.0);
        netCentroid.assign(n, vngeo::Point2d(0, 0));
        netAreaComputed.assign(n, false);
    }
    // Every later step starts from a polygon's first segment.
    if (std::any_of(polygons.begin(), polygons.end(), [](const vngeo::d2::Polygon &p) { return p.path.empty(); })) {
        fail("Error: a polygon has no segments.\n");
        return false;
    }
    // A radius of 0 or NaN means no rounding. The step runs ahead of the duplicate and containment
    // tests so that they work on the contours as roundStartCorner leaves them.
    if (startCornerRadius != 0 && !std::isnan(startCornerRadius)) {
        for (std::size_t i = 0; i < n; ++i) {
            roundStartCorner(descriptor(i));
        }
    }
    if (!findDuplicates()) {
        return false;
    }
    findContainment();
    if (!findParents()) {
        return false;
    }
    classifyKinds();

    outerPolygons.clear();
    outerInsidePolygons.assign(n, {});
    outerChildren.assign(n, {});
    const auto isOuter = [this](PolygonDescriptor d) { return contourKind[at(d)] == ContourKind::outer; };
    for (std::size_t i = 0; i < n; ++i) {
        if (contourKind[i] == ContourKind::outer) {
            outerPolygons.push_back(descriptor(i));
        }
        // copy_if keeps the order of its source, so outerInsidePolygons stays ascending like
        // insidePolygons.
        std::copy_if(insidePolygons[i].begin(), insidePolygons[i].end(), std::back_inserter(outerInsidePolygons[i]),
                     isOuter);
        std::copy_if(children[i].begin(), children[i].end(), std::back_inserter(outerChildren[i]), isOuter);
    }
    polygonMarks.assign(n, {});

    associateMarks();
    findContourClasses();
    buildSegmentTable();
    findPartClasses();
    return true;
}

// Finds only exact repeats, with no tolerance. The hash depends on the order of the segments, and
// a bucket merely narrows the search: operator== decides, so a hash collision cannot raise a false
// error.
bool PartHandler::findDuplicates()
{
    // Only paths of equal hash can be equal: the pairs are tested within a bucket.
    std::unordered_map<std::size_t, std::vector<std::size_t>> buckets;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        std::vector<std::size_t> &bucket = buckets[exactHash(polygons[i].path)];
        for (const std::size_t earlier : bucket) {
            if (vngeo::d2::operator==(polygons[earlier].path, polygons[i].path)) {
                fail("Error: a polygon is cut twice.\n");
                return false;
            }
        }
        bucket.push_back(i);
    }
    return true;
}

// Fills insidePolygons with the polygons inside each one at any depth, not just the immediate
// children, which findParents picks out afterwards.
void PartHandler::findContainment()
{
    const std::size_t n = polygons.size();
    insidePolygons.assign(n, {});
    // Only a polygon whose box meets the container's box can lie inside it.
    const BoxGrid grid(polygons, tolerance);
    std::vector<std::uint32_t> candidates;
    for (std::size_t c = 0; c < n; ++c) {
        const vngeo::Box2d &box = polygons[c].boundingBox();
        grid.overlapping(box, candidates);
        for (const std::uint32_t v : candidates) {
            if (v == c) {
                continue;
            }
            const vngeo::Box2d &inner = polygons[v].boundingBox();
            // Cheap test ahead of the costly isWithin. With a container starting at x = 10, an
            // inner box starting at 9.95 goes on to the exact test, while one starting at 9.85 is
            // skipped.
            if (inner.lower.x() < box.lower.x() - sampleMargin || inner.lower.y() < box.lower.y() - sampleMargin ||
                inner.upper.x() > box.upper.x() + sampleMargin || inner.upper.y() > box.upper.y() + sampleMargin) {
                continue;
            }
            if (vngeo::d2::isWithin(polygons[v], polygons[c], false, tolerance)) {
                insidePolygons[c].push_back(descriptor(v));
            }
        }
        // Ascending order is relied on by the binary search in contains and by isSameContour,
        // which pairs the inner polygons by position.
        std::sort(insidePolygons[c].begin(), insidePolygons[c].end());
    }
}

// Reduces containment at any depth to a tree with at most one parent per polygon. parent stays -1
// for a polygon that lies in no other.
bool PartHandler::findParents()
{
    const std::size_t n = polygons.size();
    parent.assign(n, -1);
    children.assign(n, {});
    // The polygons each polygon lies inside, ascending.
    std::vector<std::vector<PolygonDescriptor>> containers(n);
    for (std::size_t o = 0; o < n; ++o) {
        for (const PolygonDescriptor b : insidePolygons[o]) {
            containers[at(b)].push_back(descriptor(o));
        }
    }
    // The polygons inside the container being looked at, marked with its index.
    std::vector<std::size_t> insideOf(n, n);
    // The marks need no clearing between rounds, since each round compares with its own index o.
    // The starting value n matches no polygon.
    for (std::size_t o = 0; o < n; ++o) {
        for (const PolygonDescriptor r : insidePolygons[o]) {
            insideOf[at(r)] = o;
        }
        for (const PolygonDescriptor b : insidePolygons[o]) {
            // b is an immediate child of o when no other container of b lies inside o.
            const std::vector<PolygonDescriptor> &around = containers[at(b)];
            // Say 0 holds 1 and 2, and 1 holds 2. For o = 0, polygon 2 has container 1 marked with
            // 0, so it is not immediate, while polygon 1 is. For o = 1 neither container of 2 is
            // marked with 1, so 2 becomes a child of 1.
            const bool immediate =
                std::none_of(around.begin(), around.end(), [&](PolygonDescriptor r) { return insideOf[at(r)] == o; });
            if (!immediate) {
                continue;
            }
            children[o].push_back(b);
            std::int32_t &up = parent[at(b)];
            // A second parent turns up when two containers of b do not lie in one another, as with
            // contours that cross around it. The nesting is then no tree, and the walk in
            // classifyKinds would reach b twice.
            if (up == -1) {
                up = static_cast<std::int32_t>(o);
            } else if (up != static_cast<std::int32_t>(o)) {
                fail("Error: a polygon has more than one parent-polygon.\n");
                return false;
            }
        }
    }
    return true;
}

void PartHandler::classifyKinds()
{
    const std::size_t n = polygons.size();
    contourKind.assign(n, ContourKind::unassigned);
    // Depth first from every polygon on the sheet, children in list order. The walk keeps
    // its own stack: nestings may be deeper than the thread's stack allows recursion.
    std::vector<std::size_t> stack;
    // Gives all children of p one common kind and queues them. The position in the tree outranks
    // the declared kinds, which decide only below an outer contour.
    const auto classifyChildren = [&](std::size_t p) {
        const std::vector<PolygonDescriptor> &inside = children[p];
        if (inside.empty()) {
            return;
        }
        std::size_t declaredInner = 0;
        std::size_t declaredOuter = 0;
        for (const PolygonDescriptor c : inside) {
            const std::int32_t declared = vendorPolygonData[at(c)].declaredKind;
            declaredInner += declared == 0 ? 1 : 0;
            declaredOuter += declared == 1 ? 1 : 0;
        }
        ContourKind childKind;
        if (contourKind[p] == ContourKind::inner) {
            if (declaredInner > 0) {
                warn("Warning: Found an inner contour in an inner contour.\n");
            }
            childKind = ContourKind::outer;
        } else if (contourKind[p] == ContourKind::outer) {
            // The majority wins and a tie, including no declarations at all, means inner. One
            // child declared 0 and two declared 1 make all three outer, with the warning below.
            childKind = declaredInner >= declaredOuter ? ContourKind::inner : ContourKind::outer;
            if (declaredInner > 0 && declaredOuter > 0) {
                warn("Warning: Found both inner and outer contours inside an outer contour.\n");
            }
        } else {
            return;
        }
        for (const PolygonDescriptor c : inside) {
            contourKind[at(c)] = childKind;
        }
        // Pushed in reverse so that the first child is popped first, which keeps the warnings in
        // list order.
        for (auto c = inside.rbegin(); c != inside.rend(); ++c) {
            stack.push_back(at(*c));
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] != -1) {
            continue;
        }
        // A polygon without a parent is outer whatever its declared kind says.
        contourKind[i] = ContourKind::outer;
        stack.push_back(i);
        while (!stack.empty()) {
            const std::size_t p = stack.back();
            stack.pop_back();
            classifyChildren(p);
        }
    }
}

// Returns the index of the innermost polygon around the middle of the mark, or -1 for an empty
// mark or one outside every polygon. Only the middle counts, so a mark whose ends stick out of a
// contour can still belong to it.
std::int32_t PartHandler::associateExtraMark(const vngeo::d2::Path &mark) const
{
    if (mark.empty()) {
        return -1;
    }
    const vngeo::Point2d middle =
        vngeo::d2::moveAlongPath(mark, false, mark.front().from, vngeo::d2::length(mark) / 2, tolerance);
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].contains(middle, tolerance)) {
            candidates.push_back(i);
        }
    }
    if (candidates.empty()) {
        return -1;
    }
    // Each round removes one enclosing polygon until the innermost is left. With 0 around 1 and 1
    // around 2, the list {0, 1, 2} shrinks to {1, 2} and then to {2}.
    while (candidates.size() > 1) {
        // Drop the first candidate that holds another one.
        bool dropped = false;
        for (const std::size_t b : candidates) {
            const auto holder = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t a) {
                return a != b && contains(insidePolygons[a], descriptor(b));
            });
            if (holder != candidates.end()) {
                candidates.erase(holder);
                dropped = true;
                // The erase has invalidated the iterators of the loop over candidates, so the
                // search must start again.
                break;
            }
        }
        // None of the remaining candidates holds another, so nesting cannot decide; the one with
        // the lowest index is taken.
        if (!dropped) {
            warn("Warning, could not associate an extra mark to a unique polygonDescriptor.  Using " +
                 std::to_string(candidates.front()) + ".\n");
            break;
        }
    }
    return static_cast<std::int32_t>(candidates.front());
}

// Appending in input order matters: isSameContour compares the marks of two polygons by their
// position in each list.
void PartHandler::associateMarks()
{
    for (std::size_t list = 0; list < extraMarks.marks.size(); ++list) {
        for (const vngeo::d2::Path &mark : extraMarks.marks[list]) {
            const std::int32_t owner = associateExtraMark(mark);
            if (owner < 0) {
                unassociatedMarks.marks[list].push_back(mark);
            } else {
                polygonMarks[static_cast<std::size_t>(owner)].marks[list].push_back(mark);
            }
        }
    }
}

// True when shifting a by (dx, dy) lays it on b, together with the polygons inside it. The shift
// is taken from the two start points, so both paths need a segment; turned copies are left to
// findPlacement in findPartClasses.
bool PartHandler::isSameContour(PolygonDescriptor a, PolygonDescriptor b) const
{
    const vngeo::d2::Polygon &pa = polygon(a);
    const vngeo::d2::Polygon &pb = polygon(b);
    const double dx = pb.path.front().from.x() - pa.path.front().from.x();
    const double dy = pb.path.front().from.y() - pa.path.front().from.y();
    if (!vngeo::d2::isEqual(pa.path, pb, dx, dy, tolerance)) {
        return false;
    }
    const auto &insideA = insidePolygons[at(a)];
    const auto &insideB = insidePolygons[at(b)];
    if (insideA.size() != insideB.size()) {
        return false;
    }
    // The k-th inner polygon of a is compared only with the k-th of b, under the same shift, so
    // the inner polygons must come in matching index order.
    for (std::size_t k = 0; k < insideA.size(); ++k) {
        if (!vngeo::d2::isEqual(polygon(insideA[k]).path, polygon(insideB[k]), dx, dy, tolerance)) {
            return false;
        }
    }
    for (std::size_t list = 0; list < 3; ++list) {
        const auto &marksA = polygonMarks[at(a)].marks[list];
        const auto &marksB = polygonMarks[at(b)].marks[list];
        for (std::size_t k = 0; k < std::min(marksA.size(), marksB.size()); ++k) {
            const vngeo::d2::Path &x = marksA[k];
            const vngeo::d2::Path &y = marksB[k];
            const bool equal = x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [&](const auto &s, const auto &t) {
                                   return vngeo::d2::isEqual(s, t, dx, dy, tolerance);
                               });
            if (!equal) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// What two contours must share exactly to be the same contour: their segment types in
// order and the number of polygons inside them.
std::size_t shapeKey(const vngeo::d2::Path &path, std::size_t insideCount)
{
    // Coordinates stay out of the key: they differ between shifted copies and may differ within
    // the tolerance, which would part contours that isSameContour finds equal.
    std::size_t h = std::hash<std::size_t>()(insideCount) ^ (path.size() << 1);
    for (const vngeo::d2::Segment &s : path) {
        h = h * 31 + static_cast<std::size_t>(s.type);
    }
    return h;
}

} // namespace

// Numbers the classes from 0 in order of first appearance. Each polygon joins its bucket, not just
// the first of a class, so a later one can match any earlier member and take over its class.
void PartHandler::findContourClasses()
{
    const std::size_t n = polygons.size();
    contourClass.assign(n, -1);
    std::int32_t next = 0;
    // Earlier polygons with the same key, in index order.
    std::unordered_map<std::size_t, std::vector<std::size_t>> earlier;
    for (std::size_t c = 0; c < n; ++c) {
        std::vector<std::size_t> &bucket = earlier[shapeKey(polygons[c].path, insidePolygons[c].size())];
        const auto same = std::find_if(bucket.begin(), bucket.end(),
                                       [&](std::size_t e) { return isSameContour(descriptor(c), descriptor(e)); });
        contourClass[c] = same != bucket.end() ? contourClass[*same] : next++;
        bucket.push_back(c);
    }
}

// Groups the outer polygons that findPlacement can lay on one another. Other polygons keep class
// -1, and the first part of a class keeps a default Placement.
void PartHandler::findPartClasses()
{
    const std::size_t n = polygons.size();
    partClass.assign(n, -1);
    placements.assign(n, Placement{});
    partClassInstanceCount.clear();
    // What a placement needs the two parts to share exactly.
    const auto key = [this](std::size_t q) {
        std::size_t h = polygons[q].path.size();
        for (const std::size_t count : {children[q].size(), outerChildren[q].size(), polygonMarks[q].marks[0].size(),
                                        polygonMarks[q].marks[1].size(), polygonMarks[q].marks[2].size()}) {
            h = h * 1000003 + count;
        }
        return h;
    };
    std::unordered_map<std::size_t, std::vector<std::size_t>> earlier;
    for (const PolygonDescriptor q : outerPolygons) {
        std::vector<std::size_t> &bucket = earlier[key(at(q))];
        std::optional<Placement> found;
        std::size_t match = 0;
        for (const std::size_t b : bucket) {
            // The placement kept is the one between q and the matched part b, the earliest in the
            // bucket that fits, which need not be the first part of its class.
            found = findPlacement(*this, descriptor(b), *this, q);
            if (found) {
                match = b;
                break;
            }
        }
        if (found) {
            const std::int32_t cls = partClass[match];
            partClass[at(q)] = cls;
            ++partClassInstanceCount[static_cast<std::size_t>(cls)];
            placements[at(q)] = *found;
        } else {
            // The number of classes so far is the next free class number. If the first and third
            // of three parts match, they get classes 0, 1, 0 and the instance counts end as {2,
            // 1}.
            partClass[at(q)] = static_cast<std::int32_t>(partClassInstanceCount.size());
            partClassInstanceCount.push_back(1);
        }
        bucket.push_back(at(q));
    }
    partClassCount = static_cast<std::uint32_t>(partClassInstanceCount.size());
}

// Fills in only codes that are still -1; one that came with the input or from an earlier call
// stays, even if the thickness differs now.
void PartHandler::assignContourCodes(double sheetThickness)
{
    for (std::size_t i = 0; i < polygons.size() && i < vendorPolygonData.size(); ++i) {
        std::int32_t &code = vendorPolygonData[i].contourCode;
        if (code == -1) {
            // The sign of the area depends on the contour's direction, so only its magnitude goes
            // into the choice of type.
            code = contourCode(contourType(std::abs(polygons[i].signedArea()), sheetThickness));
        }
    }
}

} // namespace vncam::manufacturer::trumpf::laser
