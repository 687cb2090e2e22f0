#include "cam/nest2.hpp"

#include <api/globalsettings.hpp>
#include <api/preprocessing.hpp>
#include <entry/nestingentry.hpp>

#include <d2/path.hpp>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace zorv::cam::nest2 {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;

// Why a run in which every part must be placed gave no nesting: the parts (by input
// position) that fit the sheet at none of their rotations, or that none was placed.
std::string noNestingReason(const std::vector<vnnest::api::PreprocessedIop> &records,
                            const vnnest::api::NestResult &engine)
{
    if (records.empty()) {
        return "cam.nest2: no nesting: the input has no parts";
    }
    std::vector<std::int32_t> unfit;
    for (const vnnest::api::PreprocessedIop &record : records) {
        if (record.preprocessed.variants.empty()) {
            unfit.push_back(record.sourceIndex);
        }
    }
    for (const std::int32_t k : engine.unplaceableParts) {
        unfit.push_back(engine.parts.at(static_cast<std::size_t>(k)).sourceIndex);
    }
    if (unfit.empty()) {
        return "cam.nest2: no nesting: no part was placed";
    }
    std::sort(unfit.begin(), unfit.end());
    unfit.erase(std::unique(unfit.begin(), unfit.end()), unfit.end());
    std::string listed;
    for (const std::int32_t i : unfit) {
        listed += (listed.empty() ? "" : ", ") + std::to_string(i);
    }
    return "cam.nest2: no nesting: parts " + listed +
           " fit the sheet at none of their rotations with half the nesting distance around them";
}

} // namespace

NestingResult fromEngineResult(vnnest::api::NestResult &&engine)
{
    NestingResult result;
    result.parts.reserve(engine.parts.size());
    for (auto &part : engine.parts) {
        result.parts.push_back({std::move(part.polygon), part.sourceIndex, part.netArea, part.limitValue});
    }
    result.boundaries.reserve(engine.boundaries.size());
    for (auto &boundary : engine.boundaries) {
        result.boundaries.push_back({std::move(boundary.polygon), boundary.area, boundary.partLimit});
    }
    result.nestings.reserve(engine.nestings.size());
    for (auto &nesting : engine.nestings) {
        NestingResult::Nesting entry;
        entry.boundaryIndex = nesting.boundaryIndex;
        entry.multiplicity = static_cast<std::int32_t>(nesting.multiplicity);
        entry.nestedParts.reserve(nesting.nestedParts.size());
        for (const auto &placed : nesting.nestedParts) {
            entry.nestedParts.push_back({placed.partIndex, placed.placement});
        }
        result.nestings.push_back(std::move(entry));
    }
    return result;
}

NestorSettings nestorSettings(const NestorInput &input, const NestorConfig &config, NestingRun run)
{
    // The settings rebuild the outline from a copy of its segments, with caches of their own.
    vngeo::d2::Polygon boundary(std::vector<vngeo::d2::Segment>(input.targetBoundary.path));
    NestorSettings settings({vngeo::d2::AngleConcept::rectilinear}, std::move(boundary), input.nestingDistance, 0.0);
    settings.geneticAlgorithm.timeLimit = std::int64_t{config.timeout} * 1000;
    settings.keepHoles = true;
    settings.useClusters = run == NestingRun::repeating;
    settings.allPartsRequired = true;
    return settings;
}

std::int32_t nestingStepLimit(std::int32_t numRelevantNestings)
{
    return numRelevantNestings >= 1 ? numRelevantNestings : -1;
}

std::vector<vnnest::api::PreprocessedIop> nestingParts(const NestorInput &input, const NestorSettings &settings)
{
    std::vector<vnnest::api::PreprocessedIop> records;
    records.reserve(input.parts.size());
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        const NestorInput::Part &part = input.parts[i];
        const vngeo::d2::InnerOuterPolygon contour = vngeo::d2::oriented(part.iop, 1);
        std::vector<double> rotations;
        if (part.fixedRotations.empty()) {
            rotations = vnnest::api::defaultRotations(contour);
        } else {
            rotations.reserve(part.fixedRotations.size());
            for (const double degrees : part.fixedRotations) {
                rotations.push_back(degrees * radiansPerDegree);
            }
        }
        records.push_back(vnnest::api::preprocessIop(contour, rotations, settings, {contour, {}}, part.minCount, 0.0,
                                                     part.maxCount, static_cast<std::int32_t>(i)));
    }
    return records;
}

vnnest::api::NestResult engineNesting(const std::vector<vnnest::api::PreprocessedIop> &parts,
                                      const NestorSettings &settings, std::int32_t numRelevantNestings)
{
    std::vector<vnnest::api::PreprocessedIop> records = parts;
    // Every sheet's search gets its share of what is left of the limit, not the full limit again.
    return vnnest::api::nest(records, settings, nestingStepLimit(numRelevantNestings), vnnest::defaultNestingSeed,
                             settings.geneticAlgorithm.timeLimit);
}

NestingResult runNesting(const std::vector<vnnest::api::PreprocessedIop> &parts, const NestorSettings &settings,
                         std::int32_t numRelevantNestings)
{
    return fromEngineResult(engineNesting(parts, settings, numRelevantNestings));
}

NestingResult nestingResult(const NestorInput &input, const NestorConfig &config, NestingRun run)
{
    const NestorSettings settings = nestorSettings(input, config, run);
    return runNesting(nestingParts(input, settings), settings, config.numRelevantNestings);
}

std::optional<TwoDimRepresentation> nest(const NestorInput &input, const NestorConfig &config)
{
    const NestorSettings settings = nestorSettings(input, config, NestingRun::plain);
    const std::vector<vnnest::api::PreprocessedIop> records = nestingParts(input, settings);
    vnnest::api::NestResult engine = engineNesting(records, settings, config.numRelevantNestings);
    if (engine.nestings.empty()) {
        spdlog::warn("{}", noNestingReason(records, engine));
        return std::nullopt;
    }
    TwoDimRepresentation representation;
    representation.nestingResult = fromEngineResult(std::move(engine));
    return representation;
}

vngeo::Box<double, 2> placedPartsBox(const NestingResult &result, const NestingResult::Nesting &nesting)
{
    vngeo::Box<double, 2> box; // empty: the neutral start of a union
    for (const auto &placed : nesting.nestedParts) {
        const vngeo::d2::Polygon outline(
            vngeo::d2::transformed(result.parts[placed.partIndex].contour.outerPolygon.path, placed.placement));
        box = vngeo::united(box, outline.boundingBox());
    }
    return box;
}

} // namespace zorv::cam::nest2
