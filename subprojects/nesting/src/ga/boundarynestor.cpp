/*
 * Searches the best arrangement of the demanded parts on one sheet with a genetic algorithm. run
 * turns the demand into a list of instances, builds a starting population from hand-made gene
 * patterns and random members, and then calls nest for each angle concept in turn. nest places
 * chromosomes on several threads, rates them and leaves the best placement in the nestor, from
 * which nestingFromBest makes a sheet. The instance list fixes the length and order of all gene
 * vectors, so it must stay unchanged during a run.
 */
#include "ga/boundarynestor.hpp"

#include "ga/placement.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace vnnest {

namespace ga {

std::vector<std::uint16_t> instanceRankGenes(const std::vector<PartDemand> &demand, double x)
{
    std::vector<std::uint16_t> genes;
    for (const PartDemand &entry : demand) {
        const auto cap = static_cast<std::uint64_t>(std::floor(double(entry.count) * x));
        for (std::int64_t k = 0; k < entry.count; ++k) {
            genes.push_back(static_cast<std::uint16_t>(std::min<std::uint64_t>(std::uint64_t(k), cap)));
        }
    }
    return genes;
}

// Blocks of run equal genes across all entries: n = 6, a = 0, b = 2 and run = 2 give 0, 0, 2, 2,
// 0, 0. The run length must not be zero, as it is a divisor.
std::vector<std::uint16_t> alternatingRunGenes(std::size_t n, std::uint16_t a, std::uint16_t b, std::size_t run)
{
    std::vector<std::uint16_t> genes(n);
    for (std::size_t i = 0; i < n; ++i) {
        genes[i] = (i / run) % 2 == 0 ? a : b;
    }
    return genes;
}

std::vector<std::uint16_t> swapGeneValues(std::vector<std::uint16_t> genes, std::uint16_t a, std::uint16_t b)
{
    for (std::uint16_t &gene : genes) {
        // Each value other than a becomes a, so this is a swap only for genes that hold nothing
        // but a and b.
        gene = gene == a ? b : a;
    }
    return genes;
}

// Compares the genes alone, not the fitness. A duplicate is dropped silently, so the population
// may not grow.
void appendUnique(std::vector<Individual> &population, Individual candidate)
{
    const bool present = std::any_of(population.begin(), population.end(),
                                     [&](const Individual &m) { return m.chromosome == candidate.chromosome; });
    if (!present) {
        population.push_back(std::move(candidate));
    }
}

namespace {

// A gene pattern that restarts with every demand entry: gene(k) for instance k of it.
std::vector<std::uint16_t> perEntryGenes(const std::vector<PartDemand> &demand,
                                         const std::function<std::uint16_t(std::int32_t k)> &gene)
{
    std::vector<std::uint16_t> genes;
    for (const PartDemand &entry : demand) {
        for (std::int32_t k = 0; k < entry.count; ++k) {
            genes.push_back(gene(k));
        }
    }
    return genes;
}

} // namespace

} // namespace ga

bool BoundaryNestor::prepare(std::vector<PartDemand> newDemand)
{
    reset();
    instances.clear();
    demand = std::move(newDemand);
    for (std::uint32_t e = 0; e < demand.size(); ++e) {
        // Lists each entry's index once per instance: counts 2, 0 and 3 give 0, 0, 2, 2, 2. A
        // negative count adds nothing.
        instances.insert(instances.end(), std::size_t(std::max(demand[e].count, 0)), e);
    }
    return !instances.empty();
}

// Runs the concepts in their order, each starting from the population the one before it left. It
// fails as soon as one concept finds no placement or is not known here.
bool BoundaryNestor::run(const std::vector<PartDemand> &newDemand, const ga::Termination &termination)
{
    if (!prepare(newDemand) || angleConcepts.empty()) {
        return false;
    }
    std::optional<std::vector<ga::Individual>> population;
    // The first concept's tables supply the part areas for the starting population; later concepts
    // reuse that population.
    switch (angleConcepts.front()) {
    case AngleConcept::rectilinear:
        population = initialPopulation(polygonInformation.rectilinear);
        break;
    case AngleConcept::general:
        population = initialPopulation(polygonInformation.general);
        break;
    default:
        return false;
    }
    for (const AngleConcept concept_ : angleConcepts) {
        bool found = false;
        switch (concept_) {
        case AngleConcept::rectilinear:
            found = nest(polygonInformation.rectilinear, termination, population);
            break;
        case AngleConcept::general:
            found = nest(polygonInformation.general, termination, population);
            break;
        default:
            return false;
        }
        if (!found) {
            return false;
        }
        // nestingFromBest picks its rotation tables by this value, so it has to follow each
        // successful nest.
        bestConcept = concept_;
    }
    return true;
}

// Builds the first generation with exactly populationSize members. Fixed patterns come first, as
// far as there is room, and random members fill the rest. The same seed gives the same members.
template <AngleConcept concept_>
std::vector<ga::Individual> BoundaryNestor::initialPopulation(const PolygonInformation<concept_> &information) const
{
    using ga::Individual;
    using Genes = std::vector<std::uint16_t>;
    const std::size_t n = instances.size();
    const std::size_t p = populationSize;
    std::vector<Individual> members;
    members.reserve(p);
    const auto room = [&](std::size_t k) { return p >= members.size() + k; };
    const auto add = [&](const Genes &keys, const Genes &rotations, const Genes &modes) {
        ga::appendUnique(members, Individual{{keys, rotations, modes}, std::nullopt});
    };

    const Genes zeros(n, 0);
    const Genes ones(n, 1);
    Genes identity(n);
    for (std::size_t i = 0; i < n; ++i) {
        identity[i] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::int64_t> entryAreas;
    for (const PartDemand &entry : demand) {
        const auto &variants = information.variants[entry.partIndex];
        // The area comes from the first rotation variant. An entry without variants counts as
        // zero, which keeps entryAreas aligned with demand.
        entryAreas.push_back(variants.empty() ? 0 : ga::doubledArea(variants.front().shape));
    }
    const std::int64_t largest = entryAreas.empty() ? 0 : *std::max_element(entryAreas.begin(), entryAreas.end());
    Genes areaKeys;
    for (std::size_t e = 0; e < demand.size(); ++e) {
        // The largest part gets key 0: areas of 500 and 300 give the keys 0 and 200. Negative
        // counts are clamped as in prepare, so that the vector has one key per instance.
        areaKeys.insert(areaKeys.end(), std::size_t(std::max(demand[e].count, 0)),
                        static_cast<std::uint16_t>(std::uint64_t(largest - entryAreas[e])));
    }

    if (room(1)) {
        add(identity, ga::instanceRankGenes(demand, 1.0), zeros);
    }
    if (room(1)) {
        add(areaKeys, ga::instanceRankGenes(demand, 0.3), zeros);
    }
    if (room(1)) {
        add(areaKeys, ones, zeros);
    }
    if (room(1)) {
        Genes cut;
        for (const PartDemand &entry : demand) {
            // Splits each entry into a first part with gene 0 and a rest with gene 1. For 10
            // instances the threshold is 3.
            const auto threshold = static_cast<std::uint64_t>(std::floor(double(entry.count) * 0.3));
            for (std::int32_t k = 0; k < entry.count; ++k) {
                cut.push_back(std::uint64_t(k) < threshold ? 0 : 1);
            }
        }
        add(areaKeys, cut, zeros);
    }
    // The patterns restart with each entry: alt20 runs 2, 0, 2, 0, alt13 runs 1, 3, 1, 3 and
    // alt2002 runs 2, 0, 0, 2 and then repeats.
    const Genes alt20 = ga::perEntryGenes(demand, [](std::int32_t k) -> std::uint16_t { return k % 2 == 0 ? 2 : 0; });
    const Genes alt13 = ga::perEntryGenes(demand, [](std::int32_t k) -> std::uint16_t { return k % 2 == 0 ? 1 : 3; });
    const Genes alt2002 = ga::perEntryGenes(
        demand, [](std::int32_t k) -> std::uint16_t { return k % 4 == 0 || k % 4 == 3 ? 2 : 0; });
    // The group goes in only if all three members have room, so a pattern is not tried without its
    // swapped counterpart.
    if (room(3)) {
        add(areaKeys, alt20, zeros);
        add(areaKeys, alt20, ones);
        add(areaKeys, ga::swapGeneValues(alt20, 0, 2), zeros);
    }
    if (room(2)) {
        add(areaKeys, alt13, zeros);
        add(areaKeys, ga::swapGeneValues(alt13, 1, 3), zeros);
    }
    if (room(2)) {
        add(areaKeys, alt2002, zeros);
        add(areaKeys, ga::swapGeneValues(alt2002, 0, 2), zeros);
    }
    if (room(1)) {
        add(identity, zeros, zeros);
    }
    // Run lengths start at 2 and end at p / 5, so a smaller population has none to try. For p = 20
    // the lengths are 2, 3 and 4, with up to four members each.
    if (p >= 10) {
        bool full = false;
        for (std::size_t r = 2; r <= p / 5 && r <= n && !full; ++r) {
            const Genes runs02 = ga::alternatingRunGenes(n, 0, 2, r);
            const Genes runs13 = ga::alternatingRunGenes(n, 1, 3, r);
            const Genes candidates[4][2] = {{runs02, zeros},
                                            {ga::swapGeneValues(runs02, 0, 2), ones},
                                            {runs13, zeros},
                                            {ga::swapGeneValues(runs13, 1, 3), ones}};
            for (const auto &candidate : candidates) {
                if (!room(1)) {
                    // The break leaves only the inner loop; the flag ends the outer one.
                    full = true;
                    break;
                }
                add(identity, candidate[0], candidate[1]);
            }
        }
    }
    ga::removeDuplicateChromosomes(members);
    if (members.size() == p) {
        return members;
    }
    vnalgorithm::genetic::RandomEngine engine(seed);
    // Fills up at most five times, removing duplicates in between. With few instances there may be
    // fewer distinct chromosomes than p, so the last fill is returned even if it holds duplicates;
    // without the limit the loop might not end.
    for (int passes = 5;;) {
        while (members.size() < p) {
            Individual member;
            for (std::size_t v = 0; v < ga::Chromosome::geneVectorCount; ++v) {
                vnalgorithm::genetic::fillRandomGenes(engine, member.chromosome.geneVector(v), n);
            }
            // Overwrites the random order keys, so the random members differ only in their other
            // genes and all keep the order by area.
            member.chromosome.orderKeys = areaKeys;
            members.push_back(std::move(member));
        }
        if (--passes == 0) {
            return members;
        }
        ga::removeDuplicateChromosomes(members);
        if (members.size() == p) {
            return members;
        }
    }
}

// Runs the genetic search on one concept's tables. On improvement it stores the best placement in
// the nestor and the generation in population, from which the next concept starts.
template <AngleConcept concept_>
bool BoundaryNestor::nest(const PolygonInformation<concept_> &information, ga::Termination termination,
                          std::optional<std::vector<ga::Individual>> &population)
{
    reset();
    const std::size_t n = instances.size();
    std::int32_t generation = 0;
    // Chromosomes placed so far: the first generation goes on past a limit until one has
    // been, so that a search started late still places the parts.
    std::atomic<std::size_t> placedChromosomes{0};
    const auto pastCutOff = [this] { return cutOff && std::chrono::steady_clock::now() >= *cutOff; };
    // Whether the search has what it needs and its time is up: then no placement starts,
    // and those under way stop before their next part, so that the workers end with the
    // limit instead of finishing placements that no one will use.
    const std::function<bool()> done = [this, &termination, &generation, &placedChromosomes, &pastCutOff, n] {
        // The first condition holds back any stop until one chromosome has been placed or a
        // generation is over. Without it, a search begun after its cut-off would end with no
        // placement at all.
        return (generation > 0 || placedChromosomes.load() > 0) &&
               (pastCutOff() || termination.stops(generation, best, n));
    };
    const auto closure = [this, &information, &placedChromosomes, &done](const ga::Chromosome &chromosome) {
        // The worst possible fitness, so that a skipped or abandoned chromosome cannot pass for a
        // result. Its record is empty but not null.
        const fitness::Fitness unused{DBL_MAX, std::make_shared<const ga::PlacementRecord>()};
        if (done()) {
            return unused;
        }
        ga::SharedPlacement placement = ga::placeChromosome(*this, information, chromosome, done);
        if (!placement) {
            return unused;
        }
        // Counted only after a complete placement, because from here on done may stop the other
        // workers.
        placedChromosomes.fetch_add(1);
        // Reads the state after the last part, so there must be at least one instance; run ensures
        // this by returning early on an empty demand.
        const auto m = ga::placementMeasures(placement->placedParts.back().state);
        const auto &w = fitnessWeights;
        // The grouping of the sum matters: floating-point addition in another order can change the
        // last bits and with them which of two close chromosomes wins.
        return fitness::Fitness{(w[0] * m[0] + w[2] * m[2]) + (w[1] * m[1] + w[3] * m[3]), std::move(placement)};
    };
    vnalgorithm::genetic::GeneticAlgorithm<ga::Chromosome, fitness::Fitness, decltype(closure)> algorithm(
        closure, n, populationSize, eliteCount, static_cast<std::uint32_t>(threadCount), seed);
    std::vector<ga::Individual> random = algorithm.randomPopulation();
    if (population) {
        algorithm.population = *population;
        // The ratings belong to the tables of the concept before. Clearing them forces a new
        // placement with this concept's tables.
        for (ga::Individual &member : algorithm.population) {
            member.fitness.reset();
        }
    } else {
        algorithm.population = std::move(random);
    }
    algorithm.previousPopulation = algorithm.population;
    collectedIndividuals.clear();
    // The cut-off is looked at only from the second generation on, in line with done, so the first
    // generation is always started unless termination itself refuses it.
    while (!termination(generation, best, n) && (generation == 0 || !pastCutOff())) {
        if (algorithm.step()) {
            // Taken only when step answers true, so the next concept starts from the last such
            // generation and not from the last one run.
            population = algorithm.previousPopulation;
            collectedIndividuals.insert(collectedIndividuals.end(), algorithm.previousPopulation.begin(),
                                        algorithm.previousPopulation.end());
            best.bestFitness = algorithm.best.fitness->value;
            best.bestPlacement = algorithm.best.fitness->placement;
        }
        ++generation;
    }
    return best.bestFitness != DBL_MAX;
}

// The templates are defined in this source file, so both concepts are instantiated here for code
// that uses them from elsewhere.
template std::vector<ga::Individual>
BoundaryNestor::initialPopulation<AngleConcept::rectilinear>(const PolygonInformation<AngleConcept::rectilinear> &) const;
template std::vector<ga::Individual>
BoundaryNestor::initialPopulation<AngleConcept::general>(const PolygonInformation<AngleConcept::general> &) const;
template bool BoundaryNestor::nest<AngleConcept::rectilinear>(const PolygonInformation<AngleConcept::rectilinear> &,
                                                              ga::Termination,
                                                              std::optional<std::vector<ga::Individual>> &);
template bool BoundaryNestor::nest<AngleConcept::general>(const PolygonInformation<AngleConcept::general> &,
                                                          ga::Termination, std::optional<std::vector<ga::Individual>> &);

// A concept can be searched only with a boundary and at least one part that has a rotation
// variant. A concept not known here answers true.
bool hasPlacementData(const PolygonInformationPerConcept &information, AngleConcept concept_)
{
    const auto any = [](const auto &info, bool hasRing) {
        return hasRing && std::any_of(info.variants.begin(), info.variants.end(),
                                      [](const auto &list) { return !list.empty(); });
    };
    switch (concept_) {
    case AngleConcept::rectilinear:
        return any(information.rectilinear, information.rectilinear.boundary.size() != 0);
    case AngleConcept::general:
        return any(information.general, !information.general.boundary.empty());
    default:
        return true;
    }
}

BoundaryNestor makeBoundaryNestor(const std::vector<api::PreprocessedIop> &parts, std::vector<AngleConcept> angleConcepts,
                                  PolygonInformationPerConcept information, std::int32_t threadCount,
                                  const std::array<double, 4> &fitnessWeights, std::uint64_t seed)
{
    BoundaryNestor nestor;
    nestor.threadCount = threadCount;
    nestor.parts = parts;
    nestor.polygonInformation = std::move(information);
    nestor.fitnessWeights = fitnessWeights;
    nestor.seed = seed;
    for (const AngleConcept concept_ : angleConcepts) {
        const bool known = concept_ == AngleConcept::rectilinear || concept_ == AngleConcept::general;
        // Concepts without data are left out, since nest would find nothing and make the whole run
        // fail. Unknown ones are kept on purpose, so that run refuses them instead of passing over
        // them.
        if (!known || hasPlacementData(nestor.polygonInformation, concept_)) {
            nestor.angleConcepts.push_back(concept_);
        }
    }
    return nestor;
}

namespace {

template <AngleConcept concept_>
NestedSheet sheetOf(const ga::PlacementRecord &placement, const PolygonInformation<concept_> &information, double scale)
{
    NestedSheet sheet;
    const double r = 1.0 / scale;
    for (const ga::PlacedPartRecord &record : placement.placedParts) {
        // Parts that found no room are left out, so a sheet can hold fewer instances than
        // demanded.
        if (!record.isPlaced()) {
            continue;
        }
        const auto &entry = information.variants[record.request.partIndex][record.request.rotationIndex];
        api::NestedPart part{record.request.partIndex, entry.coordinateSystem};
        // The position is in scaled units and is added to the variant's own origin. With a scale
        // of 1000, a position of 2500 moves the part by 2.5.
        part.placement.origin[0] += double(record.position.x) * r;
        part.placement.origin[1] += double(record.position.y) * r;
        sheet.placements.push_back(part);
    }
    return sheet;
}

} // namespace

NestedSheet nestingFromBest(const BoundaryNestor &nestor, double scale)
{
    // Without a result the sheet is empty, so callers must expect one without placements.
    if (nestor.best.bestFitness == DBL_MAX || !nestor.best.bestPlacement) {
        return {};
    }
    // The tables of the angle concept whose run left the best placement.
    if (nestor.bestConcept == AngleConcept::rectilinear) {
        return sheetOf(*nestor.best.bestPlacement, nestor.polygonInformation.rectilinear, scale);
    }
    return sheetOf(*nestor.best.bestPlacement, nestor.polygonInformation.general, scale);
}

} // namespace vnnest
