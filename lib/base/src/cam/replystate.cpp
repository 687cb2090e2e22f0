/*
 * Translates between the numeric codes of work step indicators and their names, and builds, merges
 * and describes the maps that hold them. Both directions of the lookup go through one name table
 * per work step type, in which the index is the code. A map has an optional entry per type, where
 * undetected features are kept as a list of faces and other indicators as codes. The functions
 * share no mutable state and can be called in any order.
 */
#include "zorvbase/cam/replystate.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>

namespace zorv::cam {

namespace {

using namespace std::string_view_literals;

// Position is meaning in these tables: moving a name changes its code. The same name may have
// different codes, as "undetectedFeatures" is 1 for sheet cutting but 4 for bending.
constexpr std::array undefinedNames{"undefinedError"sv};
constexpr std::array sheetNames{"undefinedError"sv, "nestingFailed"sv};
constexpr std::array laserNames{"undefinedError"sv, "undetectedFeatures"sv, "multipleOuterContours"sv, "unused0"sv};
constexpr std::array tubeCuttingNames{"undefinedError"sv, "undetectedFeatures"sv};
constexpr std::array bendNames{"undefinedError"sv, "multipleOuterContours"sv, "contourInBend"sv, "invalidBend"sv,
                               "undetectedFeatures"sv};
constexpr std::array packagingNames{"undefinedError"sv, "insufficientPackageVolume"sv, "overweightParts"sv};

// Sorted ascending, each value once.
template <typename T>
void unite(std::vector<T> &into, const std::vector<T> &from)
{
    into.insert(into.end(), from.begin(), from.end());
    // std::unique drops only adjacent equals, so the sort must come first: {4, 1} united with {1,
    // 2} gives {1, 2, 4}.
    std::sort(into.begin(), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
}

} // namespace

// The span views a constant with static lifetime, so callers may keep it. Types without a table of
// their own get the one-name table; code 0 is "undefinedError" for every type.
std::span<const std::string_view> indicatorNames(WorkStepType type)
{
    switch (type) {
    case WorkStepType::sheet:
        return sheetNames;
    case WorkStepType::sheetCutting:
        return laserNames;
    case WorkStepType::tubeCutting:
        return tubeCuttingNames;
    case WorkStepType::sheetBending:
        return bendNames;
    case WorkStepType::packaging:
        return packagingNames;
    default:
        return undefinedNames;
    }
}

std::optional<std::int32_t> indicatorCode(WorkStepType type, std::string_view name)
{
    const auto names = indicatorNames(type);
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(it - names.begin());
}

std::optional<std::int32_t> undetectedFeaturesCode(WorkStepType type)
{
    return indicatorCode(type, "undetectedFeatures"sv);
}

bool isUndetectedFeaturesCode(WorkStepType type, std::int32_t code)
{
    // Looked up by name: comparing with the optional code reads, in GCC's code, the value of
    // an empty optional before its flag, a use of memory that was never written.
    const auto names = indicatorNames(type);
    // The bounds are tested before the table is indexed, so a negative or too large code is simply
    // false. Code 4 is true for sheetBending and false for sheetCutting, whose table ends at 3.
    return code >= 0 && static_cast<std::size_t>(code) < names.size()
           && names[static_cast<std::size_t>(code)] == "undetectedFeatures"sv;
}

std::string describeIndicators(const ReplyStateIndicatorMap &map)
{
    std::vector<std::string> entries;
    for (std::size_t t = 0; t < map.entries.size(); ++t) {
        if (!map.entries[t]) {
            continue;
        }
        // The position of an entry is the numeric value of its work step type.
        const auto type = static_cast<WorkStepType>(t);
        const auto names = indicatorNames(type);
        std::vector<std::string> set;
        for (const std::int32_t code : map.entries[t]->indicators) {
            // A code outside the table still shows up, for example as "indicator 7".
            set.emplace_back(code >= 0 && static_cast<std::size_t>(code) < names.size()
                                 ? std::string(names[static_cast<std::size_t>(code)])
                                 : fmt::format("indicator {}", code));
        }
        if (const auto &faces = map.entries[t]->unassignedFaceDescriptors) {
            set.push_back(fmt::format("undetectedFeatures (faces {})", fmt::join(*faces, ", ")));
        }
        // An entry with neither codes nor a face list adds no text, so a map of only such entries
        // still reads "no indicator".
        if (!set.empty()) {
            entries.push_back(fmt::format("{}", fmt::join(set, ", ")));
        }
    }
    return entries.empty() ? std::string("no indicator") : fmt::format("{}", fmt::join(entries, "; "));
}

ReplyStateIndicatorMap singleIndicator(WorkStepType type, std::int32_t code, std::vector<std::uint32_t> faces)
{
    ReplyStateIndicatorMap map;
    auto &entry = map[type].emplace();
    // Undetected features are recorded by their faces alone and their code is not stored; with any
    // other code the faces are dropped.
    if (isUndetectedFeaturesCode(type, code)) {
        std::sort(faces.begin(), faces.end());
        entry.unassignedFaceDescriptors = std::move(faces);
    } else {
        entry.indicators.push_back(code);
    }
    return map;
}

namespace error {

ReplyStateIndicatorMap merge(ReplyStateIndicatorMap first, const ReplyStateIndicatorMap &second)
{
    for (std::size_t i = 0; i < first.entries.size(); ++i) {
        const auto &b = second.entries[i];
        if (!b) {
            continue;
        }
        auto &a = first.entries[i];
        if (!a) {
            // With nothing to unite, the entry is copied as it is, without sorting or removing
            // duplicates.
            a = b;
            continue;
        }
        unite(a->indicators, b->indicators);
        // A missing face list differs from an empty one: a list missing in the second map leaves
        // the first one's untouched.
        if (b->unassignedFaceDescriptors) {
            if (a->unassignedFaceDescriptors) {
                unite(*a->unassignedFaceDescriptors, *b->unassignedFaceDescriptors);
            } else {
                a->unassignedFaceDescriptors = b->unassignedFaceDescriptors;
            }
        }
    }
    return first;
}

} // namespace error

} // namespace zorv::cam
