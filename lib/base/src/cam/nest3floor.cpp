/*
 * Chooses a bin face as floor and nests part footprints on it in 2D. floorNesting takes the
 * tallest part, chooseFloor looks for a face with enough height above it, and nestOnRectangle runs
 * the nesting library on that face's rectangle and translates the result back to indices into the
 * caller's parts. Having no parts or no suitable face gives an empty optional.
 */
#include "cam/nest3floor.hpp"

#include "cam/nest3packing.hpp"

#include "nesting/api/globalsettings.hpp"
#include "vngeo3d/d3/axesframe.hpp"
#include "nesting/api/preprocessing.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "nesting/entry/nestingentry.hpp"

#include <algorithm>

namespace zorv::cam::nest3 {

// Heights are tried along z, then y, then x, and the first extent strictly above maxHeight wins,
// even if a later one is larger. A size of 100 x 80 x 40 with maxHeight 50 fails on z and takes y,
// so the floor is 100 x 40. A part exactly as tall as the extent does not fit.
std::optional<Floor> chooseFloor(const vngeo::Box<double, 3> &bin, double maxHeight)
{
    if (bin.isEmpty()) {
        return std::nullopt;
    }
    const auto &lo = bin.lower;
    const auto &up = bin.upper;
    const vngeo::Vector<double, 3> size = up - lo;
    Floor floor;
    floor.rectangle.lower = vngeo::Point2d(0.0, 0.0);
    if (size.z() > maxHeight) {
        floor.transformation =
            vngeo::d3::coordinateSystemFromAxes<double>({-lo.x(), -lo.y(), -lo.z()}, {1, 0, 0}, {0, 1, 0});
        floor.rectangle.upper = vngeo::Point2d(size.x(), size.y());
    } else if (size.y() > maxHeight) {
        // The upper y face is the floor; the height grows towards smaller y.
        floor.transformation =
            vngeo::d3::coordinateSystemFromAxes<double>({-lo.x(), -lo.z(), up.y()}, {1, 0, 0}, {0, 0, -1});
        // A bin point (x, y, z) lands at (x - lo.x, z - lo.z, up.y - y): with y from 10 to 60, y =
        // 60 has height 0 and y = 10 has height 50.
        floor.rectangle.upper = vngeo::Point2d(size.x(), size.z());
    } else if (size.x() > maxHeight) {
        // Here y and z span the floor and x - lo.x is the height.
        floor.transformation =
            vngeo::d3::coordinateSystemFromAxes<double>({-lo.y(), -lo.z(), -lo.x()}, {0, 0, 1}, {1, 0, 0});
        floor.rectangle.upper = vngeo::Point2d(size.y(), size.z());
    } else {
        return std::nullopt;
    }
    return floor;
}

std::optional<FloorNesting> floorNesting(const InputBin &bin, const std::vector<FloorPart> &parts,
                                         std::int32_t timeLimit)
{
    // For an empty list max_element returns the end iterator, which must not be dereferenced
    // below.
    if (parts.empty()) {
        return std::nullopt;
    }
    const auto highest = std::max_element(parts.begin(), parts.end(),
                                          [](const FloorPart &a, const FloorPart &b) { return a.height < b.height; });
    const std::optional<Floor> floor = chooseFloor(bin.box, highest->height);
    if (!floor) {
        return std::nullopt;
    }
    return FloorNesting{nestOnRectangle(floor->rectangle, parts, timeLimit, bin.maxWeight), floor->transformation};
}

vnnest::api::GlobalSettings floorSettings(const vngeo::Box<double, 2> &rectangle, std::int32_t timeLimit,
                                          double weightCapacity)
{
    // The rectilinear model: footprints are nested by their axis-parallel outlines.
    vnnest::api::GlobalSettings settings({vngeo::d2::AngleConcept::rectilinear},
                                         vngeo::d2::createRectangle(rectangle.lower.x(), rectangle.lower.y(),
                                                                    rectangle.upper.x(), rectangle.upper.y()),
                                         0.0, weightCapacity);
    settings.geneticAlgorithm.populationSize = 20;
    settings.geneticAlgorithm.eliteCount = 3;
    settings.geneticAlgorithm.maxStagnantGenerations = 5;
    // Widened before the multiplication, since a limit above 2147483 would overflow 32 bits.
    settings.geneticAlgorithm.timeLimit = std::int64_t{timeLimit} * 1000;
    settings.geneticAlgorithm.stopWhenAllPlaced = true;
    // Copies that the nesting leaves out are picked up by layeredParts, which passes them on as
    // single parts.
    settings.allPartsRequired = false;
    return settings;
}

std::vector<FloorNestingEntry> nestOnRectangle(const vngeo::Box<double, 2> &rectangle,
                                               const std::vector<FloorPart> &parts, std::int32_t timeLimit,
                                               double weightCapacity)
{
    const vnnest::api::GlobalSettings settings = floorSettings(rectangle, timeLimit, weightCapacity);
    std::vector<vnnest::api::PreprocessedIop> records;
    records.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const FloorPart &part = parts[i];
        vngeo::d2::InnerOuterPolygon contour;
        // The outline gets one fixed orientation, whichever way the footprint runs, before the
        // rotations are derived from it.
        contour.outerPolygon = vngeo::d2::oriented(vngeo::d2::Polygon(part.footprint), 1);
        const std::vector<double> rotations = vnnest::api::defaultRotations(contour);
        records.push_back(vnnest::api::preprocessIop(contour, rotations, settings, {contour, {}}, part.count, part.mass,
                                                     part.count, static_cast<std::int32_t>(i)));
    }
    const vnnest::api::NestResult result = vnnest::api::nest(records, settings, -1);
    std::vector<FloorNestingEntry> nestings;
    nestings.reserve(result.nestings.size());
    for (const auto &nesting : result.nestings) {
        FloorNestingEntry entry;
        entry.count = static_cast<std::int32_t>(nesting.multiplicity);
        entry.items.reserve(nesting.nestedParts.size());
        for (const auto &placed : nesting.nestedParts) {
            // The placed partIndex refers to the library's own result list; sourceIndex is the i
            // handed to preprocessIop, and so the position in parts.
            entry.items.push_back({result.parts[placed.partIndex].sourceIndex, placed.placement});
        }
        nestings.push_back(std::move(entry));
    }
    return nestings;
}

} // namespace zorv::cam::nest3
