#pragma once

// Stored forms of the work-step records in the program's cereal archives, with their class
// versions. Handles are cereal shared pointers: an object held by several handles (an
// assembly, a representation, the bend graph a deduction graph starts from) is written once.
// Old work steps come back in today's form: their legacy bend graphs converted once per
// load (legacyBendGraphConversions) and a representation whose bend data were dropped
// built again from the step's deduction bend graph.

#include "zorvbase/cam/optionsarchive.hpp"
#include "cam/partrepresentation.hpp"
#include "cam/twodimreparchive.hpp"
#include "zorvbase/cam/workstepdataarchive.hpp"
#include "zorvbase/cam/workstep.hpp"

#include "vngeo/d2/archive.hpp"
#include "vncad/bendgrapharchive.hpp"
#include "vngeo3d/d3/archive.hpp"
#include "vncad/deductionbendgrapharchive.hpp"
#include "vncad/partarchive.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/variant.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace zorv::cam {

// ---- reply-state indicators

namespace detail {
// The indicators of one work-step type as stored: per indicator of the type, in code
// order, whether it is set, and for the undetected-features indicator its faces. The
// class version of type T is its number of indicators; a reader of an older version
// reads only the first ones.
template <WorkStepType T>
struct StoredIndicators
{
    ReplyStateIndicators value;
};

template <typename Archive, WorkStepType T>
void save(Archive &ar, const StoredIndicators<T> &stored, std::uint32_t /*version*/)
{
    const auto count = static_cast<std::int32_t>(indicatorNames(T).size());
    const auto &v = stored.value;
    if (std::any_of(v.indicators.begin(), v.indicators.end(), [count](std::int32_t c) { return c < 0 || c >= count; })) {
        throw VNCerealException("Indicator code outside the indicators of its work-step type");
    }
    for (std::int32_t code = 0; code < count; ++code) {
        const bool listed = std::find(v.indicators.begin(), v.indicators.end(), code) != v.indicators.end();
        if (isUndetectedFeaturesCode(T, code)) {
            std::optional<std::vector<std::uint32_t>> faces = v.unassignedFaceDescriptors;
            if (!faces && listed) {
                faces.emplace();
            }
            ar(faces);
        } else {
            // Stored as an optional without content: the flag says "empty".
            ar(!listed);
        }
    }
}

template <typename Archive, WorkStepType T>
void load(Archive &ar, StoredIndicators<T> &stored, std::uint32_t version)
{
    const auto count = std::min(static_cast<std::int32_t>(indicatorNames(T).size()), static_cast<std::int32_t>(version));
    auto &v = stored.value;
    for (std::int32_t code = 0; code < count; ++code) {
        bool empty = true;
        vngeo::Internal::loadFlag(ar, "empty", empty);
        if (isUndetectedFeaturesCode(T, code)) {
            v.unassignedFaceDescriptors.reset();
            if (!empty) {
                zorv::Internal::loadList(ar, "unassignedFaceDescriptors", v.unassignedFaceDescriptors.emplace(), 4);
            }
        } else if (!empty) {
            v.indicators.push_back(code);
        }
    }
}

template <typename Archive, std::size_t... I>
void saveIndicatorEntries(Archive &ar, const ReplyStateIndicatorMap &map, std::index_sequence<I...>)
{
    const auto one = [&ar](const auto &entry, auto stored) {
        // An optional entry: the flag says "empty".
        const bool set = entry.has_value();
        ar(!set);
        if (set) {
            stored.value = *entry;
            ar(stored);
        }
    };
    (one(map.entries[I], StoredIndicators<static_cast<WorkStepType>(I)>{}), ...);
}

template <typename Archive, std::size_t... I>
void loadIndicatorEntries(Archive &ar, ReplyStateIndicatorMap &map, std::size_t count, std::index_sequence<I...>)
{
    const auto one = [&ar, count](std::size_t index, auto &entry, auto stored) {
        if (index >= count) {
            return;
        }
        bool empty = true;
        vngeo::Internal::loadFlag(ar, "empty", empty);
        if (!empty) {
            ar(stored);
            entry = std::move(stored.value);
        }
    };
    (one(I, map.entries[I], StoredIndicators<static_cast<WorkStepType>(I)>{}), ...);
}
} // namespace detail

} // namespace zorv::cam

namespace zorv::cam::error {

// Class version 11: one optional entry per work-step type; an older version has an entry
// for each of the first `version` types.
template <typename Archive>
void save(Archive &ar, const ReplyStateIndicatorMap &map, std::uint32_t /*version*/)
{
    cam::detail::saveIndicatorEntries(ar, map, std::make_index_sequence<workStepTypeCount>{});
}

template <typename Archive>
void load(Archive &ar, ReplyStateIndicatorMap &map, std::uint32_t version)
{
    map = {};
    cam::detail::loadIndicatorEntries(ar, map, version, std::make_index_sequence<workStepTypeCount>{});
}

} // namespace zorv::cam::error

namespace zorv::cam {

// ---- conversions of old work steps

// The bend graphs converted from the legacy bend graphs that the work steps of one load
// hold: one conversion per legacy object, shared by every step that holds it (each entry
// keeps both alive). Process-wide under one mutex; the document loader empties it when a
// load ends.
class LegacyBendGraphConversions
{
public:
    [[nodiscard]] std::shared_ptr<const vncad::bendgraph::BendGraph>
    converted(const std::shared_ptr<const vncad::bendgraph::LegacyBendGraph> &legacy);
    void clear();
    [[nodiscard]] std::size_t size() const;

private:
    using Entry = std::pair<std::shared_ptr<const vncad::bendgraph::LegacyBendGraph>,
                            std::shared_ptr<const vncad::bendgraph::BendGraph>>;
    mutable std::mutex mutex;
    std::unordered_map<const vncad::bendgraph::LegacyBendGraph *, Entry> entries;
};
[[nodiscard]] LegacyBendGraphConversions &legacyBendGraphConversions();

// While alive, the work steps saved on this thread write a representation that came from
// an old stored form (its bend data dropped) built again from the step's deduction bend
// graph, once per representation object; the steps in memory keep theirs. A rebuild that
// fails is logged, and the representation written as held.
class RepresentationRebuilds
{
public:
    RepresentationRebuilds();
    ~RepresentationRebuilds();
    RepresentationRebuilds(const RepresentationRebuilds &) = delete;
    RepresentationRebuilds &operator=(const RepresentationRebuilds &) = delete;

    // The representation to write for the step: its own unless a rebuild is due.
    [[nodiscard]] static std::shared_ptr<const TwoDimRepresentation> forSaving(const WorkStep &step);

private:
    std::unordered_map<const TwoDimRepresentation *, std::shared_ptr<const TwoDimRepresentation>> rebuilt;
    RepresentationRebuilds *previous;
};

// The representation of an old work step built again from its deduction bend graph, as a
// sheet-bending step builds it. Rethrows what the deduction threw.
[[nodiscard]] TwoDimRepresentation rebuiltRepresentation(const WorkStep &step);

// ---- work step

namespace detail {
template <typename Archive>
void save(Archive &ar, const InternalWorkStepDetails &details, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("bendGraph", details.bendGraph),
       cereal::make_nvp("deductionBendGraph", details.deductionBendGraph),
       cereal::make_nvp("createWorkStepOptions", details.createWorkStepOptions));
}

// Versions 0 and 1 held an older bend graph, converted here; version 0 held the two option
// flags as plain bytes.
template <typename Archive>
void load(Archive &ar, InternalWorkStepDetails &details, std::uint32_t version)
{
    details = {};
    if (version >= 2) {
        std::shared_ptr<vncad::bendgraph::BendGraph> graph;
        ar(cereal::make_nvp("bendGraph", graph));
        details.bendGraph = std::move(graph);
    } else {
        std::shared_ptr<vncad::bendgraph::LegacyBendGraph> legacy;
        ar(cereal::make_nvp("bendGraph", legacy));
        if (legacy) {
            details.bendGraph = legacyBendGraphConversions().converted(legacy);
        }
    }
    ar(cereal::make_nvp("deductionBendGraph", details.deductionBendGraph));
    if (version == 0) {
        vngeo::Internal::loadFlag(ar, "flipSide", details.createWorkStepOptions.flipSide);
        vngeo::Internal::loadFlag(ar, "bendCorrection", details.createWorkStepOptions.bendCorrection);
    } else {
        ar(cereal::make_nvp("createWorkStepOptions", details.createWorkStepOptions));
    }
}
} // namespace detail

template <typename Archive>
void serialize(Archive &ar, WorkStep::TwoDimInput &input, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("twoDimRep", input.twoDimRep), cereal::make_nvp("sheetThickness", input.sheetThickness));
}

template <typename Archive>
void save(Archive &ar, const WorkStep &step, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("type", step.type), cereal::make_nvp("part", step.part),
       cereal::make_nvp("inputAssembly", step.inputAssembly), cereal::make_nvp("twoDimInput", step.twoDimInput),
       cereal::make_nvp("assembly", step.assembly),
       cereal::make_nvp("twoDimRep", RepresentationRebuilds::forSaving(step)), cereal::make_nvp("data", step.data),
       cereal::make_nvp("internalDetails", step.internalDetails));
}

// Version 2 has today's layout, but its representation may be of an old form whose bend
// data were dropped: with a deduction bend graph that representation is built again (the
// new content moves into the object read, which every holder shares). Versions 0 and 1 had
// no two-dimensional input, and version 0 an unused int32 after the type.
template <typename Archive>
void load(Archive &ar, WorkStep &step, std::uint32_t version)
{
    ar(cereal::make_nvp("type", step.type));
    if (static_cast<std::uint32_t>(step.type) >= workStepTypeCount) {
        throw VNCerealException("Invalid work-step type");
    }
    if (version == 0) {
        std::int32_t unused = 0;
        ar(cereal::make_nvp("unused", unused));
    }
    ar(cereal::make_nvp("part", step.part), cereal::make_nvp("inputAssembly", step.inputAssembly));
    step.twoDimInput.reset();
    if (version >= 2) {
        // An optional: the flag says "empty". (Read by hand: clang cannot default-construct
        // the nested record inside std::optional.)
        bool empty = true;
        vngeo::Internal::loadFlag(ar, "empty", empty);
        if (!empty) {
            WorkStep::TwoDimInput input;
            ar(cereal::make_nvp("twoDimInput", input));
            step.twoDimInput = std::move(input);
        }
    }
    ar(cereal::make_nvp("assembly", step.assembly), cereal::make_nvp("twoDimRep", step.twoDimRep),
       cereal::make_nvp("data", step.data), cereal::make_nvp("internalDetails", step.internalDetails));
    if (step.twoDimInput && !step.twoDimInput->twoDimRep) {
        throw VNCerealException("Two-dimensional input without representation");
    }
    if (version <= 2 && step.twoDimRep && step.twoDimRep->legacyBendData && step.hasDeferredData()) {
        // The archive made the object, so it is not const.
        const_cast<TwoDimRepresentation &>(*step.twoDimRep) = rebuiltRepresentation(step);
    }
}

// ---- replies and sources

template <typename Archive>
void serialize(Archive &ar, WorkStepReply &reply, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("status", reply.status), cereal::make_nvp("indicators", reply.indicators),
       cereal::make_nvp("workStep", reply.workStep));
}

template <typename Archive>
void serialize(Archive &ar, WorkStepSource &source, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("workStep", source.workStep), cereal::make_nvp("assemblies", source.assemblies));
}

} // namespace zorv::cam

CEREAL_CLASS_VERSION(::zorv::cam::ReplyStateIndicatorMap, 11)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::undefined>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::sheet>, 2)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::sheetCutting>, 4)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::joining>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::tubeCutting>, 2)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::sheetBending>, 5)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::userDefined>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::userDefinedBase>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::packaging>, 3)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::transform>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::StoredIndicators<::zorv::cam::WorkStepType::tube>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStep::TwoDimInput, 0)
CEREAL_CLASS_VERSION(::zorv::cam::detail::InternalWorkStepDetails, 2)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStep, 3)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepReply, 1)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepSource, 0)
