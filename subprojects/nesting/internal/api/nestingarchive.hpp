/*
 * Each record hands a fixed list of named members to a cereal archive, which writes them when
 * saving and fills them when loading. Records whose members go in as they are share one serialize
 * for both directions; the two that need work around the archive call are split into save and
 * load. cereal finds these functions by argument-dependent lookup, so they stay in the namespace
 * of the records. Binary archives go by the order of the members and JSON archives by their names,
 * so changing either one changes the stored format.
 */
#pragma once

// Stored forms of the nesting records in the program's cereal archives. A part record
// stores the part, its counts, rotations and values; its prepared rotations are derived
// data and are not stored (a loaded record is prepared again before it is nested).

#include "nesting/api/nestingrecords.hpp"
#include "vngeo/d2/archive.hpp"
#include "vngeo/vngeoarchive.hpp"

#include <cereal/types/vector.hpp>

#include <cstdint>
#include <vector>

namespace vnnest::api {

template <typename Archive>
void serialize(Archive &archive, GeneticAlgorithmSettings &s, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("populationSize", s.populationSize), cereal::make_nvp("eliteCount", s.eliteCount),
            cereal::make_nvp("timeLimit", s.timeLimit), cereal::make_nvp("maxGenerations", s.maxGenerations),
            cereal::make_nvp("maxStagnantGenerations", s.maxStagnantGenerations),
            cereal::make_nvp("stopWhenAllPlaced", s.stopWhenAllPlaced), cereal::make_nvp("workerCount", s.workerCount));
}

template <typename Archive>
void serialize(Archive &archive, BoundarySettings &s, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("polygon", s.polygon), cereal::make_nvp("area", s.area),
            cereal::make_nvp("partLimit", s.partLimit));
}

namespace Internal {

// The members of the settings after the angle concepts, in stored order.
template <typename Archive, typename Settings>
void archiveSettingsMembers(Archive &archive, std::vector<std::int32_t> &concepts, Settings &s)
{
    // Settings is deduced as const when saving and as non-const when loading, so one list keeps
    // both directions in step. The concepts come in as a separate integer vector, which load
    // receives filled.
    archive(cereal::make_nvp("angleConcepts", concepts), cereal::make_nvp("boundary", s.boundary),
            cereal::make_nvp("nestingDistance", s.nestingDistance), cereal::make_nvp("keepHoles", s.keepHoles),
            cereal::make_nvp("useClusters", s.useClusters), cereal::make_nvp("allPartsRequired", s.allPartsRequired),
            cereal::make_nvp("geneticAlgorithm", s.geneticAlgorithm),
            cereal::make_nvp("contourTolerance", s.contourTolerance));
}

} // namespace Internal

template <typename Archive>
void save(Archive &archive, const GlobalSettings &s, std::uint32_t /*version*/)
{
    std::vector<std::int32_t> concepts;
    for (const vngeo::d2::AngleConcept c : s.angleConcepts) {
        // The enumerators are stored by number, so renumbering AngleConcept would change the
        // meaning of existing archives.
        concepts.push_back(static_cast<std::int32_t>(c));
    }
    Internal::archiveSettingsMembers(archive, concepts, s);
}

// Into an existing settings object (the type has no empty state of its own).
template <typename Archive>
void load(Archive &archive, GlobalSettings &s, std::uint32_t /*version*/)
{
    std::vector<std::int32_t> concepts;
    Internal::archiveSettingsMembers(archive, concepts, s);
    // The loop below only appends: without the clear, reading three concepts into settings that
    // already hold two would leave five.
    s.angleConcepts.clear();
    for (const std::int32_t c : concepts) {
        s.angleConcepts.push_back(static_cast<vngeo::d2::AngleConcept>(c));
    }
}

template <typename Archive>
void save(Archive &archive, const PreprocessedData &d, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("polygon", d.polygon));
}

template <typename Archive>
void load(Archive &archive, PreprocessedData &d, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("polygon", d.polygon));
    // Variants left in a reused object would belong to its previous polygon, not to the one just
    // read.
    d.variants.clear();
}

template <typename Archive>
void serialize(Archive &archive, PreprocessedIop &p, std::uint32_t /*version*/)
{
    // Four of these names also occur in InputIop, but at other positions, so the two records are
    // not interchangeable in a binary archive.
    archive(cereal::make_nvp("polygon", p.polygon), cereal::make_nvp("minCount", p.minCount),
            cereal::make_nvp("maxCount", p.maxCount), cereal::make_nvp("rotations", p.rotations),
            cereal::make_nvp("preprocessed", p.preprocessed), cereal::make_nvp("netArea", p.netArea),
            cereal::make_nvp("limitValue", p.limitValue), cereal::make_nvp("sourceIndex", p.sourceIndex));
}

template <typename Archive>
void serialize(Archive &archive, NestedPart &p, std::uint32_t /*version*/)
{
    // The part goes in by index, without its geometry, so a loaded result has meaning only beside
    // the same part list in the same order.
    archive(cereal::make_nvp("partIndex", p.partIndex), cereal::make_nvp("placement", p.placement));
}

template <typename Archive>
void serialize(Archive &archive, Nesting &n, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("boundaryIndex", n.boundaryIndex), cereal::make_nvp("nestedParts", n.nestedParts),
            cereal::make_nvp("multiplicity", n.multiplicity));
}

template <typename Archive>
void serialize(Archive &archive, InputIop &p, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("polygon", p.polygon), cereal::make_nvp("netArea", p.netArea),
            cereal::make_nvp("limitValue", p.limitValue), cereal::make_nvp("sourceIndex", p.sourceIndex));
}

} // namespace vnnest::api

// The macro specializes a cereal template and must stand outside the namespaces above. cereal
// stores the number with the type and passes it to the functions, which ignore it here: 0 and 1
// select the same member lists.
CEREAL_CLASS_VERSION(vnnest::api::InputIop, 1);
CEREAL_CLASS_VERSION(vnnest::api::BoundarySettings, 1);
CEREAL_CLASS_VERSION(vnnest::api::Nesting, 0);
CEREAL_CLASS_VERSION(vnnest::api::NestedPart, 0);
CEREAL_CLASS_VERSION(vnnest::api::GlobalSettings, 0);
CEREAL_CLASS_VERSION(vnnest::api::GeneticAlgorithmSettings, 0);
CEREAL_CLASS_VERSION(vnnest::api::PreprocessedIop, 0);
CEREAL_CLASS_VERSION(vnnest::api::PreprocessedData, 0);
CEREAL_CLASS_VERSION(vnnest::api::PreprocessedIopImpl, 0);
CEREAL_CLASS_VERSION(vnnest::nesting::Input, 0);
