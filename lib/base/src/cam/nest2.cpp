#include "zorvbase/cam/nest2.hpp"

#include <nesting/api/globalsettings.hpp>
#include <nesting/api/preprocessing.hpp>
#include <nesting/entry/nestingentry.hpp>

#include <vngeo/d2/path.hpp>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <unordered_map>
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

using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Segment;

// Parts whose segment ends and centres lie this close nest as one part: far below any
// nesting distance, kerf or machine step, and far above the rounding that tells apart the
// flat parts of one solid imported at other places (about 1e-12 there).
constexpr double equalPartTolerance = 1e-6;
// Parts hash by their coordinates rounded to a grid this coarse, so that parts within the
// tolerance of each other hash alike unless one of their coordinates lies that close to a
// grid line; such parts then stay parts of their own.
constexpr double partHashGrid = 1e-3;

bool nearPoint(const vngeo::Point2d &a, const vngeo::Point2d &b)
{
    return std::abs(a.x() - b.x()) <= equalPartTolerance && std::abs(a.y() - b.y()) <= equalPartTolerance;
}

bool sameSegments(const vngeo::d2::Path &a, const vngeo::d2::Path &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Segment &s, const Segment &t) {
        return s.type == t.type && nearPoint(s.from, t.from) && nearPoint(s.to, t.to) && nearPoint(s.center, t.center);
    });
}

bool sameContour(const InnerOuterPolygon &a, const InnerOuterPolygon &b)
{
    return sameSegments(a.outerPolygon.path, b.outerPolygon.path)
        && std::equal(a.innerPolygons.begin(), a.innerPolygons.end(), b.innerPolygons.begin(), b.innerPolygons.end(),
                      [](const auto &p, const auto &q) { return sameSegments(p.path, q.path); });
}

// Equal parts are equal in every segment type, and in every segment end and centre within
// the tolerance, and have the same rotations.
bool samePart(const NestorInput::Part &a, const NestorInput::Part &b)
{
    return a.fixedRotations == b.fixedRotations && sameContour(a.iop, b.iop);
}

void mix(std::size_t &seed, double value)
{
    std::uint64_t bits = 0;
    // -0 and 0 are equal coordinates: both hash as 0.
    value = value == 0 ? 0.0 : value;
    std::memcpy(&bits, &value, sizeof bits);
    seed ^= std::hash<std::uint64_t>{}(bits) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Equal parts hash alike but for coordinates beside a grid line: the segment ends of
// every contour on the grid, and the rotations.
std::size_t partHash(const NestorInput::Part &part)
{
    std::size_t seed = part.iop.innerPolygons.size();
    const auto onGrid = [&seed](double v) { mix(seed, std::round(v / partHashGrid)); };
    const auto path = [&](const vngeo::d2::Path &segments) {
        mix(seed, static_cast<double>(segments.size()));
        for (const Segment &s : segments) {
            onGrid(s.from.x());
            onGrid(s.from.y());
            onGrid(s.to.x());
            onGrid(s.to.y());
        }
    };
    path(part.iop.outerPolygon.path);
    for (const auto &hole : part.iop.innerPolygons) {
        path(hole.path);
    }
    for (const double r : part.fixedRotations) {
        mix(seed, r);
    }
    return seed;
}

// The input with the parts that are equal (the same contour within the tolerance and the
// same rotations) as one part whose counts are their sums, nested with the contour of the
// first of them, and the caller's parts of each, ascending. The engine nests equal parts
// as instances of one part (in clusters on the sheet step), while n copies of a part as
// parts of their own cost it the no-fit polygons of every pair: n squared. A group whose
// counts would pass the 32-bit range starts a new one.
struct EqualParts
{
    NestorInput input;
    std::vector<std::vector<std::size_t>> members;
};

EqualParts equalParts(const NestorInput &input)
{
    EqualParts groups;
    groups.input.targetBoundary = input.targetBoundary;
    groups.input.nestingDistance = input.nestingDistance;
    std::unordered_multimap<std::size_t, std::size_t> byHash;
    constexpr std::int64_t countLimit = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        const NestorInput::Part &part = input.parts[i];
        const std::size_t hash = partHash(part);
        const auto [from, to] = byHash.equal_range(hash);
        const auto found = std::find_if(from, to, [&](const auto &entry) {
            const NestorInput::Part &group = groups.input.parts[entry.second];
            return std::int64_t{group.minCount} + part.minCount <= countLimit
                && std::int64_t{group.maxCount} + part.maxCount <= countLimit && samePart(group, part);
        });
        if (found == to) {
            byHash.emplace(hash, groups.input.parts.size());
            groups.input.parts.push_back(part);
            groups.members.push_back({i});
            continue;
        }
        NestorInput::Part &group = groups.input.parts[found->second];
        group.minCount += part.minCount;
        group.maxCount += part.maxCount;
        groups.members[found->second].push_back(i);
    }
    return groups;
}

// The nesting of the grouped input told in the caller's parts: every member of a group is
// a part of its own (in the group's place, members ascending), and the placed instances
// of a group go to its members in member order, each first up to its least count, then
// up to its most. A layout whose instances go to different members on its repeated
// sheets becomes one layout for each run of sheets that are alike.
NestingResult perCallerPart(NestingResult &&grouped, const EqualParts &groups, const NestorInput &input)
{
    if (groups.input.parts.size() == input.parts.size()) {
        return std::move(grouped);
    }
    NestingResult result;
    result.boundaries = std::move(grouped.boundaries);
    // The positions in result.parts of the members of each part of the grouped result.
    // A part that names no group (none from the engine) stays as it is, a member of its own.
    std::vector<std::vector<std::uint32_t>> positions(grouped.parts.size());
    const std::vector<std::size_t> none;
    std::vector<const std::vector<std::size_t> *> membersOf(grouped.parts.size(), &none);
    for (std::size_t p = 0; p < grouped.parts.size(); ++p) {
        const NestingResult::Part &part = grouped.parts[p];
        if (part.partIndex >= 0 && static_cast<std::size_t>(part.partIndex) < groups.members.size()) {
            membersOf[p] = &groups.members[static_cast<std::size_t>(part.partIndex)];
        }
        if (membersOf[p]->empty()) {
            positions[p].push_back(static_cast<std::uint32_t>(result.parts.size()));
            result.parts.push_back(part);
        }
        for (const std::size_t member : *membersOf[p]) {
            positions[p].push_back(static_cast<std::uint32_t>(result.parts.size()));
            result.parts.push_back({part.contour, static_cast<std::int32_t>(member), part.area, part.extraValue});
        }
    }
    // How many instances each member takes.
    std::vector<std::int64_t> placed(grouped.parts.size(), 0);
    for (const auto &nesting : grouped.nestings) {
        for (const auto &instance : nesting.nestedParts) {
            placed.at(instance.partIndex) += nesting.multiplicity;
        }
    }
    std::vector<std::vector<std::int64_t>> quota(grouped.parts.size());
    for (std::size_t p = 0; p < grouped.parts.size(); ++p) {
        const auto &members = *membersOf[p];
        std::int64_t left = placed[p];
        quota[p].assign(std::max<std::size_t>(members.size(), 1), 0);
        for (std::size_t k = 0; k < members.size(); ++k) {
            const std::int64_t least = std::min<std::int64_t>(std::max(input.parts[members[k]].minCount, 0), left);
            quota[p][k] = least;
            left -= least;
        }
        for (std::size_t k = 0; k < members.size() && left > 0; ++k) {
            const NestorInput::Part &part = input.parts[members[k]];
            const std::int64_t more = std::min<std::int64_t>(std::max(part.maxCount - part.minCount, 0), left);
            quota[p][k] += more;
            left -= more;
        }
        // Instances beyond every member's most count (none from the engine) go to the last.
        quota[p].back() += left;
    }
    // The member each group hands its next instance to, and what that member still takes.
    std::vector<std::size_t> cursor(grouped.parts.size(), 0);
    std::vector<std::int64_t> taken(grouped.parts.size(), 0);
    const auto nextMember = [&](std::uint32_t p) {
        while (cursor[p] + 1 < quota[p].size() && taken[p] >= quota[p][cursor[p]]) {
            ++cursor[p];
            taken[p] = 0;
        }
        ++taken[p];
        return positions[p][cursor[p]];
    };
    for (auto &nesting : grouped.nestings) {
        const bool single = std::all_of(nesting.nestedParts.begin(), nesting.nestedParts.end(),
                                        [&](const auto &instance) { return positions[instance.partIndex].size() == 1; });
        if (single) {
            for (auto &instance : nesting.nestedParts) {
                instance.partIndex = positions[instance.partIndex].front();
            }
            result.nestings.push_back(std::move(nesting));
            continue;
        }
        for (std::int32_t sheet = 0; sheet < nesting.multiplicity; ++sheet) {
            NestingResult::Nesting layout{nesting.boundaryIndex, {}, 1};
            layout.nestedParts.reserve(nesting.nestedParts.size());
            for (const auto &instance : nesting.nestedParts) {
                layout.nestedParts.push_back({nextMember(instance.partIndex), instance.placement});
            }
            NestingResult::Nesting *last = sheet > 0 ? &result.nestings.back() : nullptr;
            if (last && last->nestedParts.size() == layout.nestedParts.size()
                && std::equal(last->nestedParts.begin(), last->nestedParts.end(), layout.nestedParts.begin(),
                              [](const auto &a, const auto &b) { return a.partIndex == b.partIndex; })) {
                ++last->multiplicity;
            } else {
                result.nestings.push_back(std::move(layout));
            }
        }
    }
    return result;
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
                                      const NestorSettings &settings, std::int32_t numRelevantNestings,
                                      std::chrono::steady_clock::time_point start)
{
    std::vector<vnnest::api::PreprocessedIop> records = parts;
    // Every sheet's search gets its share of what is left of the limit, not the full limit again.
    return vnnest::api::nest(records, settings, nestingStepLimit(numRelevantNestings), vnnest::defaultNestingSeed,
                             settings.geneticAlgorithm.timeLimit, start);
}

NestingResult runNesting(const std::vector<vnnest::api::PreprocessedIop> &parts, const NestorSettings &settings,
                         std::int32_t numRelevantNestings, std::chrono::steady_clock::time_point start)
{
    return fromEngineResult(engineNesting(parts, settings, numRelevantNestings, start));
}

std::vector<std::vector<std::size_t>> equalPartGroups(const NestorInput &input)
{
    return equalParts(input).members;
}

NestingResult nestingResult(const NestorInput &input, const NestorConfig &config, NestingRun run)
{
    // The time limit counts from here: the part records are made within it.
    const auto start = std::chrono::steady_clock::now();
    const NestorSettings settings = nestorSettings(input, config, run);
    const EqualParts groups = equalParts(input);
    return perCallerPart(runNesting(nestingParts(groups.input, settings), settings, config.numRelevantNestings, start),
                         groups, input);
}

std::optional<TwoDimRepresentation> nest(const NestorInput &input, const NestorConfig &config)
{
    const auto start = std::chrono::steady_clock::now();
    const NestorSettings settings = nestorSettings(input, config, NestingRun::plain);
    const std::vector<vnnest::api::PreprocessedIop> records = nestingParts(input, settings);
    vnnest::api::NestResult engine = engineNesting(records, settings, config.numRelevantNestings, start);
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
