#pragma once

// The reply-state indicators with which a work step reports what went wrong: per work-step
// type an optional entry, holding that type's set indicators. The indicator codes of a type
// are the positions of its names in indicatorNames(type).

#include "zorvbase/graph/worksteptype.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::cam {

// The set indicators of one work-step type. `indicators` holds the codes of the set
// indicators without content; the undetected-features indicator (of the types that
// recognise features) is set exactly when `unassignedFaceDescriptors` holds a list, the
// B-rep faces that no feature claims.
struct ReplyStateIndicators
{
    std::vector<std::int32_t> indicators;
    std::optional<std::vector<std::uint32_t>> unassignedFaceDescriptors{};
    friend bool operator==(const ReplyStateIndicators &, const ReplyStateIndicators &) = default;
};

namespace error {
// One optional entry per key value; a default map has every entry absent.
template <typename Key, typename Value>
struct Map
{
    std::array<std::optional<Value>, workStepTypeCount> entries;

    [[nodiscard]] std::optional<Value> &operator[](Key key) { return entries.at(static_cast<std::size_t>(key)); }
    [[nodiscard]] const std::optional<Value> &operator[](Key key) const
    {
        return entries.at(static_cast<std::size_t>(key));
    }
    [[nodiscard]] bool empty() const
    {
        for (const auto &e : entries) {
            if (e) {
                return false;
            }
        }
        return true;
    }
    friend bool operator==(const Map &, const Map &) = default;
};
} // namespace error

using ReplyStateIndicatorMap = error::Map<WorkStepType, ReplyStateIndicators>;

namespace error {
// The union of both maps, whatever their order: entries set in one only are taken as they
// are; in entries set in both every indicator set in either is set (codes ascending), and
// the unassigned faces of both are joined, sorted ascending and kept once each.
[[nodiscard]] ReplyStateIndicatorMap merge(ReplyStateIndicatorMap first, const ReplyStateIndicatorMap &second);
} // namespace error

// The indicator names of a work-step type in code order, as scripts see them.
[[nodiscard]] std::span<const std::string_view> indicatorNames(WorkStepType type);
// The code of the named indicator of a type; none when the type has no such indicator.
[[nodiscard]] std::optional<std::int32_t> indicatorCode(WorkStepType type, std::string_view name);
// The code of the undetected-features indicator of a type; none for the types that
// recognise no features.
[[nodiscard]] std::optional<std::int32_t> undetectedFeaturesCode(WorkStepType type);
// Whether the code is that of the undetected-features indicator of the type.
[[nodiscard]] bool isUndetectedFeaturesCode(WorkStepType type, std::int32_t code);

// The set indicators of a map by name, for a log line: "invalidBend, undetectedFeatures
// (faces 3, 4)"; "no indicator" when none is set.
[[nodiscard]] std::string describeIndicators(const ReplyStateIndicatorMap &map);

// A map with only the entry of `type` set, holding only the indicator `code` (with the
// faces, for the undetected-features indicator).
[[nodiscard]] ReplyStateIndicatorMap singleIndicator(WorkStepType type, std::int32_t code,
                                                     std::vector<std::uint32_t> faces = {});

} // namespace zorv::cam
