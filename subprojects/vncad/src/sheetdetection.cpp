// The drivers of sheet detection: seeds and their thicknesses, one surface relation map
// per distinct thickness, the candidate stages, acceptance and ranking.

#include "sheetdetection.hpp"

#include "vncad/bend.hpp"
#include "sheetstages.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d3/d3tod2.hpp"
#include "vnstd/lentthreads.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vncad {

using detail::FaceGraph;
using vngeo::d3::Brep;

namespace detail {

namespace {

// Areas closer than this are equal when seeds are ordered.
constexpr double sameAreaTolerance = 1e-4;
// Up to this many planar face uses every face seeds the search; above it only the large
// ones do.
constexpr std::size_t allSeedsLimit = 63;
// Sheets must be thicker than this.
constexpr double minimumThickness = 0.05;
// Thicknesses closer than this share one surface relation map.
constexpr double sameThicknessTolerance = 1e-4;
// The largest relative difference of the outline areas of the two sides.
constexpr double sideAreaTolerance = 0.2;

} // namespace

// Two passes are needed because "equal within a tolerance" is not a consistent order for one
// comparator. The areas are sorted first, and then each run of nearly equal areas is reordered by
// normalZ, largest first.
void sortByArea(std::vector<FaceUseArea> &areas)
{
    std::stable_sort(areas.begin(), areas.end(), [](const FaceUseArea &a, const FaceUseArea &b) { return a.area > b.area; });
    for (std::size_t begin = 0; begin < areas.size();) {
        std::size_t end = begin + 1;
        // Neighbours are compared, so a run can chain: 10, 9.99995, 9.9999 and 9.99985 form one
        // run although its ends lie 0.00015 apart.
        while (end < areas.size() && areas[end - 1].area - areas[end].area <= sameAreaTolerance) {
            ++end;
        }
        std::stable_sort(areas.begin() + static_cast<std::ptrdiff_t>(begin), areas.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const FaceUseArea &a, const FaceUseArea &b) { return a.normalZ > b.normalZ; });
        begin = end;
    }
}

// Needs the list sorted by falling area. With 100 entries and a largest area of 40, the seeds are
// those before the first area below 20; an area of exactly 20 still counts. An empty list returns
// 0 before front is read.
std::size_t seedCount(const std::vector<FaceUseArea> &sorted)
{
    if (sorted.size() <= allSeedsLimit) {
        return sorted.size();
    }
    const double half = sorted.front().area / 2;
    const auto small = std::find_if(sorted.begin(), sorted.end(), [&](const FaceUseArea &a) { return a.area < half; });
    return static_cast<std::size_t>(small - sorted.begin());
}

// A thickness of 0 or NaN fails the first comparison and is not taken. With 1.0 already found,
// 1.00005 counts as the same and 1.0002 as new.
bool isNewThickness(double thickness, const std::vector<double> &found)
{
    return thickness > minimumThickness
        && std::none_of(found.begin(), found.end(), [&](double t) { return std::abs(t - thickness) < sameThicknessTolerance; });
}

// The difference is measured against the larger area: 100 and 81 differ by 0.19 and match, 100 and
// 79 differ by 0.21 and do not. Two areas of 0 are refused before the division.
bool areSideAreasMatching(double a1, double a2)
{
    const double larger = std::max(a1, a2);
    return larger > 0 && std::abs(a1 - a2) / larger < sideAreaTolerance;
}

// Adds up the flange faces of the upper graph; bend faces do not count. The cache key is the face
// use alone, so one cache must serve sheets of a single brep.
double sheetSurfaceArea(const Sheet &sheet, AreaCache &cache)
{
    const Brep &brep = *sheet.brep;
    double sum = 0;
    for (const vngraph::Vertex v : sheet.surfaceGraph.vertices()) {
        for (const FaceUseDescriptor u : sheet.surfaceGraph[v].upwardFaces) {
            auto found = cache.find(u);
            if (found == cache.end()) {
                const double area =
                    vngeo::transformation::faceUseArea(brep, u, faceUseFrame(brep, u), true, std::nullopt).area();
                found = cache.emplace(u, area).first;
            }
            sum += found->second;
        }
    }
    return sum;
}

} // namespace detail

namespace {

using detail::FaceUseArea;
using detail::PlanarFacePolygons;
using detail::SheetSearchContext;

std::vector<FaceUseArea> planarFaceUseAreas(const Brep &brep, const PlanarFacePolygons &polygons)
{
    std::vector<FaceUseDescriptor> planar;
    for (const auto shell : brep.regionShells(0)) {
        for (const FaceUseDescriptor u : brep.shellFaceUses(shell)) {
            if (brep.isPlanar(Brep::face(u))) {
                planar.push_back(u);
            }
        }
    }
    // Every planar outline is needed here; each is made from its own face alone, so they
    // are made side by side on the threads lent to the detection. A failure stays in its
    // entry and is thrown below, in face order, as before.
    vnstd::LentThreads::forEach(planar.size(), [&](std::size_t k) { polygons.at(planar[k].value()).wait(); });
    std::vector<FaceUseArea> areas;
    for (const FaceUseDescriptor u : planar) {
        const auto &outline = polygons.at(u.value()).get();
        // A face without an outline gets area 0 and so falls to the end of the seed order.
        areas.push_back({u, outline ? outline->area() : 0.0, detail::orientedFaceNormal(brep, u, 0.5, 0.5)[2]});
    }
    detail::sortByArea(areas);
    return areas;
}

// The thickness at each of the first `seeds` face uses, or the failure of its search. The
// seeds' searches are independent: they run side by side on the threads lent to the
// detection, each with an overlap cache of its own, which then joins the context's (the
// entries are pure, so the caches agree where they meet).
struct SeedThickness
{
    double thickness = 0;
    // Kept here and not thrown on the worker thread, so that detectSheets can rethrow the failure
    // of the earliest seed.
    std::exception_ptr failure;
};

std::vector<SeedThickness> seedThicknesses(const std::vector<FaceUseArea> &areas, std::size_t seeds, const Brep &brep,
                                           SheetSearchContext &context)
{
    std::vector<SeedThickness> found(seeds);
    std::vector<std::map<detail::FaceUsePair, bool>> caches(seeds);
    vnstd::LentThreads::forEach(seeds, [&](std::size_t k) {
        // The polygons are shared for reading and the cache starts empty. Each task writes its own
        // slots of `found` and `caches`, so the tasks need no lock between them.
        SheetSearchContext own{brep, context.planarFacePolygons, {}};
        try {
            found[k].thickness = detail::oppositeFaceUses({areas[k].use}, brep, own, 0).thickness;
        } catch (...) {
            found[k].failure = std::current_exception();
        }
        caches[k] = std::move(own.overlapCache);
    });
    for (auto &cache : caches) {
        // merge moves over the entries whose keys are new to the context; the others stay behind
        // in the seed's cache and go with it.
        context.overlapCache.merge(cache);
    }
    return found;
}

// Distance matrix, alignment, bend splitting and the reworking of both graphs; the
// matrix ends in the sheet.
void reworkCandidate(Sheet &sheet, bool mergeFlanges, bool pairProperties)
{
    vngeo::d3::FaceDistanceMatrix distances(sheet.brep, sheet.thickness);
    // Each step takes the sheet that the previous one returned, so the order counts: bends are
    // split on the aligned graphs, and flanges are merged or cycles resolved after that.
    sheet = detail::alignSurfaceGraphs(sheet, distances);
    sheet = detail::splitBendEdges(sheet);
    if (mergeFlanges) {
        sheet.surfaceGraph = detail::mergeSplitFlanges(sheet.surfaceGraph);
        sheet.lowerSurfaceGraph = detail::mergeSplitFlanges(sheet.lowerSurfaceGraph);
    } else {
        sheet.surfaceGraph = detail::resolveSurfaceGraphCycles(sheet.surfaceGraph);
        sheet.lowerSurfaceGraph = detail::resolveSurfaceGraphCycles(sheet.lowerSurfaceGraph);
    }
    if (pairProperties && sheet.surfaceGraph.vertexCount() == sheet.lowerSurfaceGraph.vertexCount()
        && sheet.surfaceGraph.edgeCount() == sheet.lowerSurfaceGraph.edgeCount()) {
        sheet.pairSurfaceProperties();
    }
    // From here on the sheet's opposite lookups, which hasConnectedSurfaces relies on, work with
    // this matrix.
    sheet.faceDistances = std::move(distances);
}

bool sameSize(const FaceGraph &a, const FaceGraph &b)
{
    return a.vertexCount() == b.vertexCount() && a.edgeCount() == b.edgeCount();
}

std::optional<Sheet> buildCandidate(const Brep &brep, double thickness, const std::shared_ptr<SurfaceRelations> &relations,
                                    const SheetSurfaceProperty &property, const PlanarFacePolygons &polygons, bool mergeFlanges)
{
    // shared_from_this requires that a shared_ptr already owns the brep; otherwise it throws
    // std::bad_weak_ptr.
    Sheet sheet(brep.shared_from_this());
    sheet.thickness = thickness;
    FaceGraph first = detail::buildSurfaceGraph(relations, brep, property.faceUses);
    // The link to the other side is weak. If it has expired, the second graph starts from a vertex
    // without faces, from which no bend can be walked.
    const auto opposite = property.opposite.lock();
    FaceGraph second = detail::buildLowerSurfaceGraph(relations, brep, opposite ? opposite->faceUses : FaceUses{}, first);
    // The z component of the first flange's normal decides which graph becomes the upper one. The
    // value 0, also used when there is no face, keeps the first graph on top.
    const double z = first.vertexCount() > 0 && !first[0].upwardFaces.empty()
                         ? detail::orientedFaceNormal(brep, first[0].upwardFaces.front(), 0.5, 0.5)[2]
                         : 0.0;
    if (z >= 0) {
        sheet.surfaceGraph = std::move(first);
        sheet.lowerSurfaceGraph = std::move(second);
    } else {
        sheet.surfaceGraph = std::move(second);
        sheet.lowerSurfaceGraph = std::move(first);
    }
    sheet.surfaceRelations = relations;
    // Compared before the rework, so that graphs of unequal size cost no distance matrix.
    if (!sameSize(sheet.surfaceGraph, sheet.lowerSurfaceGraph)) {
        return std::nullopt;
    }
    reworkCandidate(sheet, mergeFlanges, true);
    if (!sheet.hasConnectedSurfaces()
        || !detail::areSideAreasMatching(detail::surfaceGraphPolygonArea(sheet.surfaceGraph, polygons),
                                         detail::surfaceGraphPolygonArea(sheet.lowerSurfaceGraph, polygons))) {
        return std::nullopt;
    }
    // Walked for its failures only: a bend it cannot follow ends the detection.
    (void)detail::addOpenBends(relations, sheet.surfaceGraph);
    // The side with the lower score ends up as the upper graph, which can undo the choice made by
    // z above.
    if (bendOrientationScore(sheet.surfaceGraph) > bendOrientationScore(sheet.lowerSurfaceGraph)) {
        std::swap(sheet.surfaceGraph, sheet.lowerSurfaceGraph);
    }
    return sheet;
}

} // namespace

// Goes from seed faces to distinct thicknesses, then to one relation map and at most one candidate
// per thickness, and returns the accepted sheets with the largest flange area first. The result
// may be empty; failures come out as exceptions.
std::vector<Sheet> detectSheets(const Brep &brep, bool mergeFlanges)
{
    const PlanarFacePolygons polygons = detail::planarFaceToIopMap(brep);
    SheetSearchContext context{brep, polygons, {}};
    const std::vector<FaceUseArea> areas = planarFaceUseAreas(brep, polygons);
    const std::size_t seeds = detail::seedCount(areas);

    std::vector<double> thicknesses;
    std::vector<std::shared_ptr<SurfaceRelations>> relationMaps;
    const std::vector<SeedThickness> atSeeds = seedThicknesses(areas, seeds, brep, context);
    for (std::size_t k = 0; k < seeds; ++k) {
        // A seed that failed ends the detection where a search in order would have.
        if (atSeeds[k].failure) {
            std::rethrow_exception(atSeeds[k].failure);
        }
        const double t = atSeeds[k].thickness;
        if (!detail::isNewThickness(t, thicknesses)) {
            continue;
        }
        // Both lists grow together, so that further down index k names a thickness and its map
        // alike.
        relationMaps.push_back(detail::calculateSurfaceRelations(brep, context, nullptr, t));
        thicknesses.push_back(t);
    }

    std::vector<Sheet> result;
    for (std::size_t k = 0; k < thicknesses.size(); ++k) {
        const SurfaceRelations &relations = *relationMaps[k];
        std::shared_ptr<const SheetSurfaceProperty> property;
        // The areas run from large to small, so the candidate starts from the side that holds the
        // largest face with a relation. A null entry has no side to start from and is passed over.
        for (const FaceUseArea &entry : areas) {
            if (const auto found = relations.find(entry.use); found != relations.end() && found->second) {
                property = found->second;
                break;
            }
        }
        if (!property) {
            continue;
        }
        if (auto sheet = buildCandidate(brep, thicknesses[k], relationMaps[k], *property, polygons, mergeFlanges)) {
            result.push_back(std::move(*sheet));
        }
    }

    detail::AreaCache cache;
    // Sorting pairs of area and index leaves the sheets in place until the order is known. Sheets
    // of equal area keep the order in which their thicknesses were found.
    std::vector<std::pair<double, std::size_t>> ranking;
    for (std::size_t k = 0; k < result.size(); ++k) {
        ranking.emplace_back(detail::sheetSurfaceArea(result[k], cache), k);
    }
    std::stable_sort(ranking.begin(), ranking.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<Sheet> ranked;
    // Sheet's move constructor is noexcept(false), so a growing vector would copy the stored
    // sheets together with their maps; reserving avoids that.
    ranked.reserve(result.size());
    for (const auto &[area, k] : ranking) {
        ranked.push_back(std::move(result[k]));
    }
    return ranked;
}

// Turns exceptions into an empty result. `failure` is written in that case alone, so an empty
// result with `failure` untouched means that the search ran through and found no usable sheet.
std::optional<Sheet> detectSheet(const Brep &brep, bool mergeFlanges, std::string *failure)
{
    std::vector<Sheet> sheets;
    const auto failed = [&](std::string message) {
        SPDLOG_ERROR("Sheet detection failed: {}", message);
        if (failure) {
            *failure = std::move(message);
        }
        return std::nullopt;
    };
    try {
        sheets = detectSheets(brep, mergeFlanges);
    } catch (const VNexception &e) {
        return failed(e.what());
    } catch (const std::exception &e) {
        return failed(e.what());
    } catch (...) {
        return failed("an unknown exception");
    }
    if (sheets.empty() || !sheets.front().hasConnectedSurfaces()) {
        return std::nullopt;
    }
    return std::move(sheets.front());
}

// Works from one chosen face instead of seeds: the face fixes the thickness, the two sides grown
// from it become preferences for the relation map, and the graphs start from them.
std::shared_ptr<Part> detectSheetFromFace(const Brep &brep, vngeo::d3::FaceDescriptor face, bool mergeFlanges)
{
    std::optional<FaceUseDescriptor> selected;
    for (const auto shell : brep.regionShells(0)) {
        const auto &uses = brep.shellFaceUses(shell);
        const auto found = std::find_if(uses.begin(), uses.end(), [&](FaceUseDescriptor u) { return Brep::face(u) == face; });
        if (found == uses.end()) {
            continue;
        }
        // If both uses of a face lie in one shell, that shell runs along the front and the back of
        // the same face and encloses no thickness there.
        if (std::find(uses.begin(), uses.end(), Brep::oppositeFaceUse(*found)) != uses.end()) {
            throw Exception("Shell in stepfile is 2d");
        }
        selected = *found;
        break;
    }
    if (!selected) {
        throw Exception("Invalid face selected");
    }
    const FaceUseDescriptor u = *selected;
    const PlanarFacePolygons polygons = detail::planarFaceToIopMap(brep);
    SheetSearchContext context{brep, polygons, {}};
    auto preferences = std::make_shared<SurfaceRelations>();

    const double t = detail::oppositeFaceUses({u}, brep, context, 0).thickness;
    // NaN equals nothing, not even itself, so it needs a test of its own.
    if (t == 0 || std::isnan(t)) {
        throw Exception("No valid sheet detected for selection");
    }
    const FaceUses allowed = detail::planarShellFaceUses(brep);
    auto [a, b] = detail::growSheetSurfaces(u, allowed, brep, context, t);
    const auto inA = std::find(a->faceUses.begin(), a->faceUses.end(), u);
    if (a->faceUses.empty() || inA == a->faceUses.end() || b->faceUses.empty()) {
        throw Exception("No valid sheet detected for selection");
    }
    // Brings the selected use to the front and keeps the cyclic order: {1, 4, 7} with 4 selected
    // becomes {4, 7, 1}. Code such as oppositeSideFaceUses lets the front face speak for its side.
    std::rotate(a->faceUses.begin(), inA, a->faceUses.end());
    for (const FaceUseDescriptor x : a->faceUses) {
        (*preferences)[x] = a;
    }
    for (const FaceUseDescriptor x : b->faceUses) {
        (*preferences)[x] = b;
    }

    Sheet sheet(brep.shared_from_this());
    sheet.thickness = t;
    const auto relations = detail::calculateSurfaceRelations(brep, context, preferences, t);
    const auto property = relations->at(u);
    // at throws if the map does not know u, while a null property gives a graph with one faceless
    // vertex.
    sheet.surfaceGraph = detail::buildSurfaceGraph(relations, brep, property ? property->faceUses : FaceUses{});
    sheet.lowerSurfaceGraph = detail::buildLowerSurfaceGraph(relations, brep, b->faceUses, sheet.surfaceGraph);
    sheet.surfaceRelations = relations;

    std::vector<Feature> features;
    // Graphs of unequal size are no error here: the part comes back without features.
    if (sameSize(sheet.surfaceGraph, sheet.lowerSurfaceGraph)) {
        reworkCandidate(sheet, mergeFlanges, false);
        features.emplace_back(std::move(sheet));
    }
    return std::make_shared<Part>(brep, std::move(features));
}

} // namespace vncad
