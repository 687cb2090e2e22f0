#pragma once

// Generic parts of a random-key genetic algorithm: the individual (a chromosome and its
// optional fitness), linear-rank parent selection, one-cut crossover, rotation mutation,
// the breeding of the next population with elite copies and no duplicate chromosome, and
// the generation step that evaluates a population on a worker pool.
//
// A chromosome offers `geneVectorCount` vectors of 16-bit genes through geneVector(i) and
// equality; every 16-bit value is a valid gene, so no operator repairs its output. A
// fitness has a `value` (lower is better) and is default-constructed as "nothing found"
// (the largest finite double). Every random decision comes from an engine of its own.

#include "common/randomengine.hpp"
#include "common/workerpool.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vnalgorithm::genetic {

namespace individual {

template <typename Chromosome, typename Fitness>
struct Individual
{
    Chromosome chromosome;
    std::optional<Fitness> fitness;
};

} // namespace individual

// Evaluated members first, by ascending value; unevaluated ones last.
template <typename I>
[[nodiscard]] bool fitnessLess(const I &a, const I &b)
{
    return a.fitness && (!b.fitness || a.fitness->value < b.fitness->value);
}

// About 15/16 and 1/8.
inline constexpr std::uint64_t crossoverThreshold = 0xefffffffffffffe2ULL;
inline constexpr std::uint64_t mutationThreshold = 0x1ffffffffffffffeULL;

// The tail of A from a random cut k is exchanged with the head of B.
inline std::pair<std::vector<std::uint16_t>, std::vector<std::uint16_t>>
crossGeneVectors(RandomEngine &engine, std::vector<std::uint16_t> a, std::vector<std::uint16_t> b)
{
    const std::size_t n = a.size();
    const std::size_t k = engine.next() % n;
    for (std::size_t i = 0; i + k < n && i < b.size(); ++i) {
        std::swap(a[k + i], b[i]);
    }
    return {std::move(a), std::move(b)};
}

// With the trial's success, one gene vector (chosen at random) of the children is the
// one-cut exchange of the parents' vectors and the children have no fitness; otherwise the
// children are copies of the parents.
template <typename I>
[[nodiscard]] std::pair<I, I> crossover(BernoulliTrial &trial, const I &a, const I &b)
{
    if (!trial()) {
        return {a, b};
    }
    const std::size_t which = trial.engine.next() % a.chromosome.geneVectorCount;
    I first{a.chromosome, std::nullopt};
    I second{b.chromosome, std::nullopt};
    auto [x, y] = crossGeneVectors(trial.engine, a.chromosome.geneVector(which), b.chromosome.geneVector(which));
    first.chromosome.geneVector(which) = std::move(x);
    second.chromosome.geneVector(which) = std::move(y);
    return {std::move(first), std::move(second)};
}

// With the trial's success, one gene vector is rotated left by a random amount and the
// fitness is dropped (also for a rotation by 0).
template <typename I>
[[nodiscard]] I mutate(BernoulliTrial &trial, I x)
{
    if (!trial()) {
        return x;
    }
    const std::size_t which = trial.engine.next() % x.chromosome.geneVectorCount;
    auto &genes = x.chromosome.geneVector(which);
    const std::size_t k = trial.engine.next() % genes.size();
    std::rotate(genes.begin(), genes.begin() + static_cast<std::ptrdiff_t>(k), genes.end());
    x.fitness.reset();
    return x;
}

namespace detail {

// The per-item function of the evaluation pool: a member that carries a fitness keeps it,
// any other is scored by the closure.
template <typename I, typename Fitness, typename Closure>
struct FitnessCallableObject
{
    Closure closure;

    Fitness operator()(const I &member)
    {
        if (member.fitness) {
            return *member.fitness;
        }
        return closure(member.chromosome);
    }
};

} // namespace detail

template <typename Chromosome, typename Fitness, typename Closure>
class GeneticAlgorithm
{
public:
    using Individual = individual::Individual<Chromosome, Fitness>;
    using Evaluator = detail::FitnessCallableObject<Individual, Fitness, Closure>;

    // Breeding stops after this many passes per member when the population cannot bring
    // forth enough distinct chromosomes; the next population is then shorter.
    static constexpr std::size_t breedingPassesPerMember = 16;

    // threadCount 0 means one worker per hardware thread; with 1 the evaluation runs on
    // the calling thread and the pool's single worker stays idle.
    GeneticAlgorithm(Closure closure, std::size_t geneCount, std::size_t populationSize, std::size_t eliteCount,
                     std::uint32_t threadCount, std::uint64_t seed)
        : geneCount(geneCount)
        , fitnessFunction{std::move(closure)}
        , populationSize(populationSize)
        , eliteCount(eliteCount)
        , crossoverTrial{crossoverThreshold, RandomEngine(seed)}
        , mutationTrial{mutationThreshold, RandomEngine(seed)}
        , spareEngine(seed)
        , selectionEngine(seed)
        , pool(workerCount(threadCount), fitnessFunction)
        , threadCount(threadCount)
    {
    }

    static std::uint32_t workerCount(std::uint32_t setting)
    {
        const std::uint32_t count = setting != 0 ? setting : std::thread::hardware_concurrency();
        return std::max<std::uint32_t>(count, 1);
    }

    // populationSize members without fitness, every gene vector drawn from selectionEngine.
    [[nodiscard]] std::vector<Individual> randomPopulation()
    {
        std::vector<Individual> members(populationSize);
        for (Individual &member : members) {
            for (std::size_t v = 0; v < Chromosome::geneVectorCount; ++v) {
                fillRandomGenes(selectionEngine, member.chromosome.geneVector(v), geneCount);
            }
        }
        return members;
    }

    // A linear-rank roulette over the members present (at most populationSize): rank p of
    // k candidates is drawn with weight k - p. One draw per call.
    [[nodiscard]] std::size_t selectParent(bool excludeOne, std::size_t excluded)
    {
        const std::size_t ranks = std::min(populationSize, population.size());
        const bool removed = excludeOne && excluded < ranks;
        const std::size_t k = removed ? ranks - 1 : ranks;
        const std::uint64_t total = std::uint64_t(k) * (k + 1) / 2;
        std::uint64_t r = selectionEngine.next() % total;
        std::size_t position = 0;
        for (std::uint64_t width = k; r >= width; --width) {
            r -= width;
            ++position;
        }
        return removed && position >= excluded ? position + 1 : position;
    }

    // Sorts the population (best first, the recorded best leading its equals), copies the
    // elite and fills up with mutated children of rank-selected parents, admitting no
    // chromosome twice.
    [[nodiscard]] std::vector<Individual> nextPopulation()
    {
        std::sort(population.begin(), population.end(), fitnessLess<Individual>);
        const auto recorded = std::find_if(population.begin(), population.end(),
                                           [&](const Individual &m) { return m.chromosome == best.chromosome; });
        if (recorded != population.end()) {
            std::rotate(population.begin(), recorded, recorded + 1);
        }
        std::vector<Individual> result;
        result.reserve(populationSize);
        const std::size_t elite = std::min({eliteCount, populationSize, population.size()});
        result.insert(result.end(), population.begin(), population.begin() + static_cast<std::ptrdiff_t>(elite));
        if (std::min(populationSize, population.size()) < 2) {
            return result; // no second parent
        }
        const std::size_t passLimit = breedingPassesPerMember * populationSize;
        for (std::size_t pass = 0; result.size() < populationSize && pass < passLimit; ++pass) {
            const std::size_t i = selectParent(false, 0);
            const std::size_t j = selectParent(true, i);
            auto [first, second] = crossover(crossoverTrial, population[i], population[j]);
            first = mutate(mutationTrial, std::move(first));
            second = mutate(mutationTrial, std::move(second));
            offer(result, std::move(first));
            if (result.size() < populationSize) {
                offer(result, std::move(second));
            }
        }
        return result;
    }

    // One generation: evaluate, keep the best, breed. True when the best member changed
    // (first generation, lower value or another chromosome).
    bool step()
    {
        const Individual oldBest = best;
        if (threadCount == 1) {
            for (Individual &member : population) {
                if (!member.fitness) {
                    member.fitness = fitnessFunction.closure(member.chromosome);
                }
            }
        } else {
            std::vector<Fitness> outputs = pool.run(population);
            for (std::size_t i = 0; i < population.size(); ++i) {
                population[i].fitness = std::move(outputs[i]);
            }
        }
        if (population.empty()) {
            return false;
        }
        const Individual *candidate = &population.front();
        for (const Individual &member : population) {
            if (member.fitness->value < candidate->fitness->value) {
                candidate = &member;
            }
        }
        best = *candidate;
        previousPopulation = population;
        population = nextPopulation();
        return !oldBest.fitness || oldBest.fitness->value > best.fitness->value ||
               !(oldBest.chromosome == best.chromosome);
    }

    std::size_t geneCount;
    Evaluator fitnessFunction;
    std::size_t populationSize;
    std::size_t eliteCount;
    BernoulliTrial crossoverTrial;
    BernoulliTrial mutationTrial;
    RandomEngine spareEngine; // drawn by nothing; keeps the engine set of the run complete
    RandomEngine selectionEngine;
    vnstd::pooled::WorkerPool<Individual, Fitness, Evaluator> pool;
    std::vector<Individual> previousPopulation;
    std::vector<Individual> population;
    std::uint32_t threadCount;
    Individual best;

private:
    // Appends the child unless its chromosome is present; a present member without
    // fitness takes the child's.
    static void offer(std::vector<Individual> &result, Individual &&child)
    {
        const auto present = std::find_if(result.begin(), result.end(),
                                          [&](const Individual &m) { return m.chromosome == child.chromosome; });
        if (present == result.end()) {
            result.push_back(std::move(child));
        } else if (!present->fitness && child.fitness) {
            present->fitness = child.fitness;
        }
    }
};

} // namespace vnalgorithm::genetic
