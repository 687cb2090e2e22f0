// Outlines of planar faces, opposite faces at the sheet thickness, the two sides of the
// material around a seed, and the surface relation map of a whole solid.

#include "sheetstages.hpp"

#include "vncad/bend.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo/d2/polygonrelations.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vngeo3d/d3/geometryqueries.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vncad::detail {

namespace {

using vngeo::d3::FaceDescriptor;

// Outlines are converted with this length for all three conversion tolerances.
constexpr double outlineTolerance = 0.01;
// Outlines of opposite faces must overlap by more than this.
constexpr double overlapTolerance = 1e-4;
// Faces whose distances differ by less than this are at the same distance.
constexpr double sameDistanceTolerance = 1e-4;

// Returns the outline in the frame faceUseFrame gives for this use, so whoever reads it must take
// the same frame again to place it, as computeOverlap does. The result is empty for a face that is
// not planar, for one whose region cannot be made, and for a region that does not convert to
// exactly one outer polygon with its holes.
PlanarFacePolygon planarOutline(const std::shared_ptr<const Brep> &brep, FaceUseDescriptor use)
{
    if (!brep->isPlanar(Brep::face(use))) {
        return std::nullopt;
    }
    const Frame frame = faceUseFrame(*brep, use);
    vngeo::d2::Area area;
    // A face whose region the kit cannot make (a sliver far narrower than its tolerance,
    // as some writers put a sharp bend) has no outline: it seeds no sheet and faces no
    // other face, and the sheet is sought among the others.
    try {
        area = vngeo::transformation::faceUseArea(*brep, use, frame, true, std::nullopt);
    } catch (const VNexception &e) {
        SPDLOG_WARN("Sheet detection: face {} has no outline: {}", Brep::face(use).value(), e.what());
        return std::nullopt;
    }
    auto polygons = vngeo::d2::innerOuterPolygons(area, outlineTolerance, outlineTolerance, outlineTolerance);
    // An area that falls into several pieces, or into none at this tolerance, cannot be held as
    // one outline, so it counts as having none.
    if (polygons.size() != 1) {
        return std::nullopt;
    }
    return std::move(polygons.front());
}

void sortUnique(FaceUses &uses)
{
    // std::unique only drops equal neighbours, so the sort must come first; it also makes the
    // order independent of how the uses were found.
    std::sort(uses.begin(), uses.end());
    uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
}

bool contains(const FaceUses &uses, FaceUseDescriptor use)
{
    // A linear search, because the lists passed in are grown by appending and need not be sorted.
    return std::find(uses.begin(), uses.end(), use) != uses.end();
}

Vector3 column(const Frame &f, std::size_t c)
{
    return {f.unitaryMatrix(0, c), f.unitaryMatrix(1, c), f.unitaryMatrix(2, c)};
}

bool facesEachOther(const Brep &brep, FaceUseDescriptor a, FaceUseDescriptor b)
{
    // The parallel test sees only the faces; which side of each face is meant enters through the
    // opposite uses in the second test.
    return vngeo::d3::arePlanarFacesParallel(brep, Brep::face(a), brep, Brep::face(b))
        && brep.areFacingFaceUses(Brep::oppositeFaceUse(a), Brep::oppositeFaceUse(b));
}

// The outline of the seed's inner use `o` seen in the frame of the candidate `i`, tested
// against the candidate's outline.
bool computeOverlap(SheetSearchContext &context, FaceUseDescriptor i, FaceUseDescriptor seed)
{
    const Brep &brep = context.brep;
    const FaceUseDescriptor o = Brep::oppositeFaceUse(seed);
    if (!brep.isPlanar(Brep::face(i)) || !brep.isPlanar(Brep::face(seed)) || !facesEachOther(brep, i, seed)) {
        return false;
    }
    // Reading these futures is what builds the outlines on first use, so the cheaper tests above
    // keep faces that cannot match from being converted.
    const PlanarFacePolygon &pi = context.planarFacePolygons.at(i.value()).get();
    const PlanarFacePolygon &po = context.planarFacePolygons.at(o.value()).get();
    if (!pi || !po) {
        return false;
    }
    const Frame fi = faceUseFrame(brep, i);
    const Frame fo = faceUseFrame(brep, o);
    const Vector3 xi = column(fi, 0);
    const Vector3 yi = column(fi, 1);
    const Vector3 d = fo.origin - fi.origin;
    const Vector3 xo = column(fo, 0);
    // The x axis of o is projected into the plane of i and scaled back to length one. With no
    // component in that plane there is no direction to turn by, and the division below would be by
    // zero.
    double x = vngeo::dot(xo, xi);
    double y = vngeo::dot(xo, yi);
    const double n = std::hypot(x, y);
    if (n == 0) {
        return false;
    }
    x /= n;
    y /= n;
    // Maps points from o's frame into i's. The second column is the first turned by a quarter, so
    // the map turns and shifts but cannot mirror. With x = 0 and y = 1, the point (2, 0) of o
    // lands at cs.origin + (0, 2).
    vngeo::CoordinateSystem<double, 2> cs;
    cs.origin = {vngeo::dot(d, xi), vngeo::dot(d, yi)};
    cs.unitaryMatrix(0, 0) = x;
    cs.unitaryMatrix(1, 0) = y;
    cs.unitaryMatrix(0, 1) = -y;
    cs.unitaryMatrix(1, 1) = x;
    vngeo::d2::InnerOuterPolygon mapped = vngeo::d2::transformed(vngeo::d2::InnerOuterPolygon(*po), cs);
    return vngeo::d2::overlaps(*pi, mapped, overlapTolerance);
}

bool overlapOf(SheetSearchContext &context, FaceUseDescriptor i, FaceUseDescriptor seed)
{
    // The smaller use goes first, so asking for (7, 3) after (3, 7) finds the same entry. The
    // order asked first is the one computed, and its answer, true or false, then serves both. The
    // cache holds bare indices and is therefore valid for one brep only.
    const FaceUsePair key = i < seed ? FaceUsePair{i, seed} : FaceUsePair{seed, i};
    if (const auto found = context.overlapCache.find(key); found != context.overlapCache.end()) {
        return found->second;
    }
    const bool result = computeOverlap(context, i, seed);
    context.overlapCache.emplace(key, result);
    return result;
}

double faceDistance(const Brep &brep, FaceDescriptor a, FaceDescriptor b)
{
    return vngeo::d3::planarFaceDistance(nullptr, brep, a, nullptr, brep, b);
}

// Collects planar faces parallel to the seed's face that pass the distance, facing and overlap
// tests. A positive thickness asks for that distance within the brep tolerance; zero or NaN asks
// for the nearest distance above the tolerance; a negative one finds nothing. The brep must be the
// one in the context, since overlaps are looked up there by index.
OppositeFaces oppositeOfSeed(FaceUseDescriptor seed, const Brep &brep, SheetSearchContext &context, double thickness)
{
    const FaceDescriptor f = Brep::face(seed);
    const FaceUseDescriptor o = Brep::oppositeFaceUse(seed);
    if (!brep.isPlanar(f) || thickness < 0) {
        return {};
    }
    const double tol = brep.tolerance();
    const auto shellOfO = brep.shell(o);
    std::vector<std::pair<FaceUseDescriptor, double>> found;
    for (unsigned k = 0; k < brep.faceUseCount(); ++k) {
        const FaceUseDescriptor i(k);
        const FaceDescriptor j = Brep::face(i);
        if (j == f || !brep.isPlanar(j) || !vngeo::d3::arePlanarFacesParallel(brep, j, brep, f) || brep.shell(i) == shellOfO) {
            continue;
        }
        const double d = std::abs(faceDistance(brep, j, f));
        // Both tests are written negated so that a NaN distance fails them and the face is
        // skipped.
        if (thickness > 0 ? !(std::abs(d - thickness) < tol) : !(d > tol)) {
            continue;
        }
        // The distance is measured from both faces and must agree, so a pair whose result depends
        // on the order is rejected.
        if (!(std::abs(d - std::abs(faceDistance(brep, f, j))) < tol)) {
            continue;
        }
        // The overlap comes last because it is the test that may have to build outlines.
        if (!brep.areFacingFaceUses(Brep::oppositeFaceUse(i), o) || !overlapOf(context, i, seed)) {
            continue;
        }
        found.emplace_back(i, d);
    }
    if (found.empty()) {
        return {};
    }
    // Keeps the nearest group. Distances 2.0, 1.0 and 1.00005 start with the first face, restart
    // at 1.0, then add the third, which is within 1e-4; the reported thickness stays 1.0.
    OppositeFaces result{{found.front().first}, found.front().second};
    for (std::size_t k = 1; k < found.size(); ++k) {
        const auto [use, d] = found[k];
        if (std::abs(d - result.thickness) < sameDistanceTolerance) {
            result.faceUses.push_back(use);
        } else if (d < result.thickness) {
            result = {{use}, d};
        }
    }
    return result;
}

// The list grown by its allowed parallel neighbours until nothing new joins.
FaceUses parallelClosure(FaceUses uses, const SearchScope &scope)
{
    for (;;) {
        const FaceUses more = adjacentParallelFaceUses(scope, uses);
        if (more.empty()) {
            return uses;
        }
        uses.insert(uses.end(), more.begin(), more.end());
    }
}

double summedFaceArea(const Brep &brep, const FaceUses &uses)
{
    double area = 0.0;
    for (const FaceUseDescriptor u : uses) {
        area += brep.faceArea(Brep::face(u));
    }
    return area;
}

void clearSide(SurfaceRelations &map, const SheetSurfaceProperty &side)
{
    // The entries are set to null, not erased: the key stays and marks the face as decided but on
    // no side.
    for (const FaceUseDescriptor u : side.faceUses) {
        map[u] = nullptr;
    }
}

} // namespace

// The table is indexed by face use value. Each outline is made on the first get() of its entry, in
// the calling thread, and kept for later calls; the shared handle keeps the brep alive for that.
// The brep must already be owned by a shared_ptr, or shared_from_this throws.
PlanarFacePolygons planarFaceToIopMap(const Brep &brep)
{
    const unsigned n = brep.faceUseCount();
    PlanarFacePolygons table;
    table.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        std::shared_ptr<const Brep> handle = brep.shared_from_this();
        table.push_back(std::async(std::launch::deferred, planarOutline, std::move(handle), FaceUseDescriptor(i)).share());
    }
    return table;
}

double surfaceGraphPolygonArea(const FaceGraph &graph, const PlanarFacePolygons &polygons)
{
    double sum = 0;
    for (const vngraph::Vertex v : graph.vertices()) {
        for (const FaceUseDescriptor u : graph[v].upwardFaces) {
            const PlanarFacePolygon &outline = polygons.at(u.value()).get();
            if (outline) {
                // Only the outer polygon counts and holes are not subtracted: a 10 by 10 face with
                // a 2 by 2 hole adds 100. The absolute value removes the effect of the polygon's
                // orientation.
                sum += std::abs(outline->outerPolygon.signedArea());
            }
        }
    }
    return sum;
}

OppositeFaces oppositeFaceUses(const FaceUses &uses, const Brep &brep, SheetSearchContext &context, double thickness)
{
    if (uses.empty()) {
        return {};
    }
    if (uses.size() == 1) {
        return oppositeOfSeed(uses.front(), brep, context, thickness);
    }
    if (thickness == 0 || std::isnan(thickness)) {
        // With several uses and no thickness given, the first use sets the distance and the others
        // are searched at that same one, so they cannot each settle on a different nearest face.
        thickness = oppositeOfSeed(uses.front(), brep, context, 0).thickness;
    }
    // For several uses only the face list is filled in; the thickness of the result keeps its
    // default.
    OppositeFaces result;
    for (const FaceUseDescriptor u : uses) {
        const FaceUses found = oppositeOfSeed(u, brep, context, thickness).faceUses;
        result.faceUses.insert(result.faceUses.end(), found.begin(), found.end());
    }
    sortUnique(result.faceUses);
    return result;
}

FaceUses adjacentParallelFaceUses(const SearchScope &scope, const FaceUses &uses)
{
    FaceUses result;
    if (uses.empty()) {
        return result;
    }
    const FaceDescriptor first = Brep::face(uses.front());
    for (const FaceUseDescriptor u : uses) {
        for (const FaceUseDescriptor a : scope.brep.adjacentFaceUses(u)) {
            if (contains(scope.allowed, a) && !contains(uses, a)
                && vngeo::d3::arePlanarFacesParallel(scope.brep, Brep::face(a), scope.brep, first)) {
                result.push_back(a);
            }
        }
    }
    // A face can border several of the given uses and is then found more than once.
    sortUnique(result);
    return result;
}

// Grows both sides in turn: the faces opposite the newest ones join the other side, spread to
// their parallel neighbours, and are searched from next. With seed 0 opposite 5, a is {0}, b
// becomes {5}, and the search back from 5 finds only 0, which ends the loop. The allowed list
// limits the spread to neighbours, not the opposite search.
SurfacePropertyPair growSheetSurfaces(FaceUseDescriptor seed, const FaceUses &allowed, const Brep &brep,
                                      SheetSearchContext &context, double thickness)
{
    const SearchScope scope{brep, allowed};
    auto a = std::make_shared<SheetSurfaceProperty>();
    auto b = std::make_shared<SheetSurfaceProperty>();
    a->faceUses = parallelClosure({seed}, scope);
    // The sides refer to each other by weak links, so the caller has to hold both to keep the pair
    // whole.
    a->opposite = b;
    b->opposite = a;
    FaceUses current = a->faceUses;
    SheetSurfaceProperty *other = b.get();
    SheetSurfaceProperty *searched = a.get();
    for (;;) {
        current = oppositeFaceUses(current, brep, context, thickness).faceUses;
        // Without dropping the uses already on that side, the search would bounce between the two
        // sides forever.
        std::erase_if(current, [&](FaceUseDescriptor u) { return contains(other->faceUses, u); });
        if (current.empty()) {
            break;
        }
        current = parallelClosure(std::move(current), scope);
        other->faceUses.insert(other->faceUses.end(), current.begin(), current.end());
        std::swap(other, searched);
    }
    if (contains(a->faceUses, seed)) {
        return {a, b};
    }
    return {b, a};
}

FaceUses planarShellFaceUses(const Brep &brep)
{
    const auto &shells = brep.regionShells(0);
    if (shells.empty()) {
        return {};
    }
    if (shells.size() > 1) {
        throw Exception("Multi-dimensional part");
    }
    FaceUses result;
    for (const FaceUseDescriptor u : brep.shellFaceUses(shells.front())) {
        if (brep.isPlanar(Brep::face(u))) {
            result.push_back(u);
        }
    }
    return result;
}

std::shared_ptr<SurfaceRelations> calculateSurfaceRelations(const Brep &brep, SheetSearchContext &context,
                                                            const std::shared_ptr<const SurfaceRelations> &preferences,
                                                            double desiredThickness)
{
    // The preferences are copied, so the caller's map keeps its entries; the side objects
    // themselves are shared.
    auto result = preferences ? std::make_shared<SurfaceRelations>(*preferences) : std::make_shared<SurfaceRelations>();
    if (desiredThickness == 0.0 || std::isnan(desiredThickness)) {
        if (result->empty()) {
            throw Exception("Unfinished function");
        }
        SPDLOG_ERROR("Invalid input for sheet surface relations. Please either specify a desired thickness or supply "
                     "empty preferences");
        throw Exception("Non matching input");
    }
    SurfaceRelations &map = *result;

    // Phase 1: pairs of opposite sides grown from every planar seed not decided yet.
    FaceUses candidates;
    for (const FaceUseDescriptor u : planarShellFaceUses(brep)) {
        // A use with any entry in the preferences, even a null one, counts as decided and seeds
        // nothing.
        if (map.count(u) == 0 && brep.isPlanar(Brep::face(u))) {
            candidates.push_back(u);
        }
    }
    for (const FaceUseDescriptor seed : candidates) {
        // An earlier seed in this loop may have claimed this use for its own pair.
        if (map.count(seed) != 0) {
            continue;
        }
        const auto [a, b] = growSheetSurfaces(seed, candidates, brep, context, desiredThickness);
        // A seed without an opposite face gets no entry, so it stays undecided rather than marked
        // as a side face.
        if (a->faceUses.empty() || b->faceUses.empty()) {
            continue;
        }
        for (const FaceUseDescriptor u : a->faceUses) {
            map[u] = a;
        }
        for (const FaceUseDescriptor u : b->faceUses) {
            map[u] = b;
        }
    }
    if (map.empty()) {
        return result;
    }

    // Phase 2: faces that border both sides of one pair are side faces; a side face that
    // lies itself on a side of another pair drops the smaller of the two pairs.
    const auto first = std::find_if(map.begin(), map.end(), [](const auto &entry) { return entry.second != nullptr; });
    if (first == map.end()) {
        return result;
    }
    const FaceUses visited = brep.shellFaceUses(brep.shell(first->second->faceUses.front()));
    for (const FaceUseDescriptor f : visited) {
        const auto neighbours = brep.adjacentFaceUses(f);
        for (const FaceUseDescriptor a : neighbours) {
            const auto pa = map.find(a);
            if (pa == map.end() || !pa->second) {
                continue;
            }
            const std::shared_ptr<const SheetSurfaceProperty> p = pa->second;
            std::shared_ptr<const SheetSurfaceProperty> q;
            // Looks for a second neighbour on the side opposite to p; f borders both sides of the
            // pair only if one exists.
            for (const FaceUseDescriptor x : neighbours) {
                const auto px = map.find(x);
                if (px != map.end() && px->second && px->second->opposite.lock() == p) {
                    q = px->second;
                    break;
                }
            }
            if (!q) {
                continue;
            }
            const auto pf = map.find(f);
            if (pf == map.end() || !pf->second) {
                map[f] = nullptr;
                continue;
            }
            // Held here: clearing the map may drop the last other reference to the loser
            // while its face uses are still being walked.
            const std::shared_ptr<const SheetSurfaceProperty> r = pf->second;
            // The pair f lies on, judged by r, is weighed against the pair it borders, judged by q
            // alone. With areas 50 for r and 400 for q, r is dropped; on a tie r is dropped too.
            // Both sides of the loser are cleared, and later lookups in this walk already see the
            // nulls.
            const std::shared_ptr<const SheetSurfaceProperty> loser =
                summedFaceArea(brep, r->faceUses) > summedFaceArea(brep, q->faceUses) ? q : r;
            clearSide(map, *loser);
            if (const auto opposite = loser->opposite.lock()) {
                clearSide(map, *opposite);
            }
        }
    }
    return result;
}

} // namespace vncad::detail
