#pragma once

// The search of one boundary: the demand expanded into part instances, a seeded first
// population, and one genetic-algorithm run per angle concept, each starting from the
// population the previous one left. The best placement found becomes one sheet.

#include "ga/placementrecords.hpp"
#include "ga/termination.hpp"
#include "presteps/polygoninformation.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vnnest {

struct BoundaryNestor
{
    std::int32_t threadCount = 0; // 0: one worker per hardware thread; 1: the calling thread
    std::vector<api::PreprocessedIop> parts;
    std::vector<AngleConcept> angleConcepts; // those with placement data, in order
    PolygonInformationPerConcept polygonInformation;
    std::size_t populationSize = 0;
    std::size_t eliteCount = 0;
    std::vector<PartDemand> demand;
    std::vector<std::uint32_t> instances; // the demand entry of every instance, ascending
    ga::BestRecord best;
    std::array<double, 4> fitnessWeights{};
    // Every evaluated population that changed the best member; earlier placements are
    // continued from here. Written between generations only.
    std::vector<ga::Individual> collectedIndividuals;
    std::uint64_t seed = 122179;
    // Past this moment the search ends once it has a placement (GeneticAlgorithmSettings::cutOff).
    std::optional<std::chrono::steady_clock::time_point> cutOff;
    // The angle concept of the run that left the best record.
    AngleConcept bestConcept = AngleConcept::rectilinear;

    void setPopulation(std::size_t size, std::size_t elite)
    {
        populationSize = size;
        eliteCount = elite;
    }
    void reset() { best = {}; }
    // Takes the demand and lists its instances; true when there is at least one.
    bool prepare(std::vector<PartDemand> newDemand);
    // True when every angle concept's run found a placement; the best record then holds
    // the last run's result.
    bool run(const std::vector<PartDemand> &newDemand, const ga::Termination &termination);

    template <AngleConcept concept_>
    [[nodiscard]] std::vector<ga::Individual> initialPopulation(const PolygonInformation<concept_> &information) const;
    template <AngleConcept concept_>
    bool nest(const PolygonInformation<concept_> &information, ga::Termination termination,
              std::optional<std::vector<ga::Individual>> &population);
};

// False without a boundary ring or when no part has a kept rotation.
[[nodiscard]] bool hasPlacementData(const PolygonInformationPerConcept &information, AngleConcept concept_);

[[nodiscard]] BoundaryNestor makeBoundaryNestor(const std::vector<api::PreprocessedIop> &parts,
                                                std::vector<AngleConcept> angleConcepts,
                                                PolygonInformationPerConcept information, std::int32_t threadCount,
                                                const std::array<double, 4> &fitnessWeights, std::uint64_t seed);

// The best placement as a sheet in boundary coordinates (scale: integer units per model
// unit), placed instances in placement order; a sheet without placements when nothing
// was found.
[[nodiscard]] NestedSheet nestingFromBest(const BoundaryNestor &nestor, double scale);

namespace ga {

// Gene builders of the first population.
[[nodiscard]] std::vector<std::uint16_t> instanceRankGenes(const std::vector<PartDemand> &demand, double x);
[[nodiscard]] std::vector<std::uint16_t> alternatingRunGenes(std::size_t n, std::uint16_t a, std::uint16_t b,
                                                             std::size_t run);
[[nodiscard]] std::vector<std::uint16_t> swapGeneValues(std::vector<std::uint16_t> genes, std::uint16_t a,
                                                        std::uint16_t b);
// Appends the candidate unless an equal chromosome is present.
void appendUnique(std::vector<Individual> &population, Individual candidate);

} // namespace ga

} // namespace vnnest
