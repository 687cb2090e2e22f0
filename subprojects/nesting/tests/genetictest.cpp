// The random engine against the authors' reference code, the trials and random genes, the
// chromosome's order and area measures, the genetic operators and the breeding of the
// next population.

#include "common/genetic.hpp"
#include "ga/chromosome.hpp"
#include "ga/placementrecords.hpp"
#include "prestepstestsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

namespace {

// ---- the public reference code of xoroshiro128+ and SplitMix64 (Blackman, Vigna) ----

namespace reference {

// Holds the whole generator state, so it must be set before splitmixNext() is called; the engine
// test sets it again for each seed.
uint64_t splitmixState;

// Steps a plain counter by a fixed odd amount and scrambles a copy of it. The state itself stays
// unscrambled, so each seed walks through all 64-bit values before it repeats.
uint64_t splitmixNext(void)
{
    // The assignment both advances the stored state and supplies z. Wrapping past 64 bits is
    // intended and well defined for unsigned numbers.
    uint64_t z = (splitmixState += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// The two state words must not both be zero: next() would then return 0 forever. The test
// therefore fills them from splitmixNext() instead of using the seed directly.
uint64_t s[2];

// k must lie in 1 to 63, because a shift by 64 would be undefined; the two calls below pass 55 and
// 36.
static inline uint64_t rotl(const uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// The result is the sum of the state before the step, so the first draw after seeding is simply
// s[0] + s[1].
uint64_t next(void)
{
    const uint64_t s0 = s[0];
    uint64_t s1 = s[1];
    const uint64_t result = s0 + s1;

    // This has to come before both assignments below, since each new state word is built from the
    // mixed s1, while s0 still holds the old first word.
    s1 ^= s0;
    s[0] = rotl(s0, 55) ^ s1 ^ (s1 << 14); // a, b
    s[1] = rotl(s1, 36);                   // c

    return result;
}

} // namespace reference

using namespace vnalgorithm::genetic;
using vnnest::ga::Chromosome;
using vnnest::ga::Individual;
using Genes = std::vector<std::uint16_t>;

TEST(RandomEngine, BitForBitTheReferenceCode)
{
    // An ordinary seed and the two extremes. Seed 0 matters most: it works only if the engine
    // expands the seed before using it as state.
    for (const std::uint64_t seed : {std::uint64_t(122179), std::uint64_t(0), ~std::uint64_t(0)}) {
        reference::splitmixState = seed;
        // The order of these two calls is part of the expected result: the first output goes to
        // s[0]. The sum in the first draw would hide a swap, but the later draws would not.
        reference::s[0] = reference::splitmixNext();
        reference::s[1] = reference::splitmixNext();
        RandomEngine engine(seed);
        // A second engine drawn in alternation with the first: if the two shared any state, both
        // would leave the reference sequence at once.
        RandomEngine twin(seed);
        for (int i = 0; i < 10000; ++i) {
            const std::uint64_t expected = reference::next();
            ASSERT_EQ(engine.next(), expected) << "seed " << seed << " draw " << i;
            ASSERT_EQ(twin.next(), expected);
        }
    }
}

TEST(RandomEngine, TrialsAndRandomGenes)
{
    // A trial succeeds when its draw is below the threshold. No unsigned number is below 0, so
    // this one cannot succeed.
    BernoulliTrial never{0, RandomEngine(122179)};
    // The highest threshold still fails for a draw equal to it, one value in 2^64, hence not quite
    // certain; with the fixed seed the 1000 draws are the same in each run.
    BernoulliTrial almost{~std::uint64_t(0), RandomEngine(122179)};
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(never());
        EXPECT_TRUE(almost());
    }

    // n / 4 + 1 draws, low 16 bits first; the vector is resized, also shrunk.
    struct Case
    {
        std::size_t n;
        std::size_t draws;
    };
    // For n = 4 the formula gives 4 / 4 + 1 = 2 draws although one would fill all four genes, and
    // n = 0 still takes one. These surplus draws are pinned because they shift everything drawn
    // later from the same engine.
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{4, 2}, Case{5, 2}, Case{9, 3}}) {
        RandomEngine engine(122179);
        RandomEngine copy(122179);
        // Starts longer than any of the cases and filled with 7, so that a missing resize or a
        // gene left unwritten shows up.
        Genes genes(10, 7);
        fillRandomGenes(engine, genes, c.n);
        ASSERT_EQ(genes.size(), c.n);
        std::vector<std::uint64_t> draws;
        for (std::size_t d = 0; d < c.draws; ++d) {
            draws.push_back(copy.next());
        }
        // Comparing the engines catches a draw too many or too few even when the genes themselves
        // agree.
        EXPECT_EQ(engine, copy) << c.n;
        for (std::size_t i = 0; i < c.n; ++i) {
            // Gene 5, for example, is bits 16 to 31 of the second draw: 5 / 4 = 1 and 16 * (5 % 4)
            // = 16; the conversion drops the higher bits.
            EXPECT_EQ(genes[i], std::uint16_t(draws[i / 4] >> (16 * (i % 4)))) << c.n << " gene " << i;
        }
    }
}

// ---- chromosome -------------------------------------------------------------------------

Individual member(Genes keys, Genes rotations = {0}, Genes modes = {0}, std::optional<double> value = std::nullopt)
{
    // Without a value the fitness stays empty, which marks the member as not yet evaluated.
    Individual m{{std::move(keys), std::move(rotations), std::move(modes)}, std::nullopt};
    if (value) {
        m.fitness = vnnest::fitness::Fitness{*value, nullptr};
    }
    return m;
}

TEST(Chromosome, EqualityOrderAndDuplicates)
{
    // Fitness takes no part in the comparison: 1.0 and 9.0 still give equal chromosomes.
    EXPECT_TRUE(member({1, 2}, {3}, {4}, 1.0).chromosome == member({1, 2}, {3}, {4}, 9.0).chromosome);
    EXPECT_FALSE(member({1, 2}).chromosome == member({1, 2, 0}).chromosome);
    // With a common prefix the shorter vector comes first, so a trailing zero gene is significant.
    EXPECT_TRUE(member({1, 2}).chromosome < member({1, 2, 0}).chromosome);
    // Genes compare as unsigned numbers; read as signed 16-bit values, 0x8000 would be negative
    // and come first.
    EXPECT_TRUE(member({0x7fff}).chromosome < member({0x8000}).chromosome);
    EXPECT_TRUE(member({1}, {1}, {0}).chromosome < member({1}, {1}, {1}).chromosome);
    EXPECT_FALSE(member({1}, {2}).chromosome < member({1}, {2}).chromosome);

    std::vector<Individual> members{member({5}, {0}, {0}, 2.0), member({1}), member({5}, {0}, {0}, 1.0), member({1}),
                                    member({3})};
    // The five members hold three distinct chromosomes, and the equal ones are not neighbours in
    // the input. The result comes out in chromosome order: {1}, {3}, {5}.
    vnnest::ga::removeDuplicateChromosomes(members);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].chromosome.orderKeys, Genes{1});
    EXPECT_EQ(members[2].chromosome.orderKeys, Genes{5});
    EXPECT_TRUE(members[2].fitness.has_value()); // one of the two, with its fitness
    std::vector<Individual> none;
    vnnest::ga::removeDuplicateChromosomes(none);
    EXPECT_TRUE(none.empty());
}

TEST(Chromosome, OrderByKeyOverAreaAndAreaMeasures)
{
    // Keys {0, 5, 5} over areas {10, 10, 40}: 0 (key 0), 2 (5/40), 1 (5/10).
    const Genes keys{0, 5, 5};
    const std::vector<std::int64_t> areas{10, 10, 40};
    std::vector<std::uint32_t> order{0, 1, 2};
    std::sort(order.begin(), order.end(), vnnest::ga::GeneOrderLess{keys, areas});
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 2, 1}));
    // A part without area goes behind every part with one, unless its key is 0.
    const vnnest::ga::GeneOrderLess withEmpty{Genes{3, 9, 0}, {0, 40, 0}};
    // The outcome matches a comparison by cross products, which needs no division by the zero
    // area: 9 * 0 < 3 * 40 puts part 1 before part 0.
    EXPECT_TRUE(withEmpty(1, 0));
    EXPECT_FALSE(withEmpty(0, 1));
    EXPECT_FALSE(withEmpty(2, 1) || withEmpty(1, 2) || withEmpty(0, 2));

    using inttest::compactRing;
    // Compact rings alternate x and y, and each number changes one coordinate: {0, 0, 2, 1} stands
    // for (0,0), (2,0), (2,1), (0,1), counter-clockwise with doubled area 4. Starting at x = 2
    // reverses the turn and the sign.
    EXPECT_EQ(vnnest::ga::doubledArea(compactRing({0, 0, 2, 1})), 4);
    EXPECT_EQ(vnnest::ga::doubledArea(compactRing({2, 0, 0, 1})), -4);
    EXPECT_EQ(vnnest::ga::doubledArea(compactRing({0, 0, 2, 1, 1, 2})), 6);
    // The hole runs clockwise, so its doubled area is already -8 and is added to the 32 of the
    // outer square, not subtracted.
    EXPECT_EQ(vnnest::ga::compactDoubledArea({compactRing({0, 0, 4, 4}), {compactRing({3, 1, 1, 3})}}), 32 - 8);
    EXPECT_EQ(vnnest::ga::doubledArea(vngeo::d2::IntegerRing{{0, 0}, {2, 0}, {0, 1}}), 2);
    EXPECT_EQ(vnnest::ga::doubledArea(vngeo::d2::IntegerRing{{0, 0}, {2, 0}}), 0);
}

// ---- operators --------------------------------------------------------------------------

// An engine whose first draw modulo m is k.
RandomEngine engineDrawing(std::uint64_t m, std::uint64_t k)
{
    // Tries seeds upwards until one fits. The loop has no other exit, so k must be less than m. A
    // fresh engine is returned because the probe has already used up the draw that was looked for.
    for (std::uint64_t seed = 0;; ++seed) {
        RandomEngine probe(seed);
        if (probe.next() % m == k) {
            return RandomEngine(seed);
        }
    }
}

TEST(GeneticOperators, OneCutExchange)
{
    struct Case
    {
        Genes a, b;
        std::uint64_t k;
        Genes first, second;
    };
    // With n genes and cut k, the first child is the first k genes of a followed by the first n -
    // k of b; the second is the rest of a followed by the rest of b. For k = 1 that gives 1 | 5,
    // 6, 7 and 2, 3, 4 | 8.
    const Case cases[] = {
        {{1, 2, 3, 4}, {5, 6, 7, 8}, 1, {1, 5, 6, 7}, {2, 3, 4, 8}},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, 0, {5, 6, 7, 8}, {1, 2, 3, 4}}, // exchanged whole
        {{1, 2, 3, 4}, {5, 6, 7, 8}, 3, {1, 2, 3, 5}, {4, 6, 7, 8}},
        {{9}, {4}, 0, {4}, {9}},
    };
    for (const Case &c : cases) {
        // The cut is the draw modulo the vector length, so it ranges from 0 to n - 1 and the
        // engine is picked with that same modulus.
        RandomEngine engine = engineDrawing(c.a.size(), c.k);
        const auto [first, second] = crossGeneVectors(engine, c.a, c.b);
        EXPECT_EQ(first, c.first) << c.k;
        EXPECT_EQ(second, c.second) << c.k;
    }
}

TEST(GeneticOperators, CrossoverAndMutationDrawFromTheirTrials)
{
    // No gene value occurs twice in the two parents, so each gene in a child tells which parent,
    // vector and position it came from.
    const Individual a = member({1, 2, 3, 4, 5}, {10, 11, 12, 13, 14}, {20, 21, 22, 23, 24}, 1.0);
    const Individual b = member({6, 7, 8, 9, 0}, {15, 16, 17, 18, 19}, {25, 26, 27, 28, 29}, 2.0);
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        // Crossover: gate, vector, cut; without the gate both parents come back fitted.
        BernoulliTrial trial{crossoverThreshold, RandomEngine(seed)};
        // Replays the operator's draws by hand from the same seed. The operator must take them in
        // exactly this order, or the children and the final engine states differ.
        RandomEngine replay(seed);
        const auto [c1, c2] = crossover(trial, a, b);
        if (!(replay.next() < crossoverThreshold)) {
            EXPECT_TRUE(c1.chromosome == a.chromosome && c1.fitness && c2.chromosome == b.chromosome && c2.fitness);
            // A failed gate costs exactly one draw; taking the vector or the cut in advance would
            // break this.
            EXPECT_EQ(trial.engine, replay);
        } else {
            const std::size_t v = replay.next() % 3;
            // The cut is drawn inside this call, from replay, as the third draw after the gate and
            // the vector.
            const auto [x, y] = crossGeneVectors(replay, a.chromosome.geneVector(v), b.chromosome.geneVector(v));
            EXPECT_EQ(c1.chromosome.geneVector(v), x);
            EXPECT_EQ(c2.chromosome.geneVector(v), y);
            for (std::size_t other = 0; other < 3; ++other) {
                if (other != v) {
                    EXPECT_EQ(c1.chromosome.geneVector(other), a.chromosome.geneVector(other));
                    EXPECT_EQ(c2.chromosome.geneVector(other), b.chromosome.geneVector(other));
                }
            }
            // A fitness belongs to the chromosome it was computed for; keeping it here would let a
            // changed child pass as evaluated.
            EXPECT_FALSE(c1.fitness || c2.fitness);
            EXPECT_EQ(trial.engine, replay);
        }

        // Mutation: gate, vector, rotation amount; a rotation by k moves gene i + k to i.
        BernoulliTrial mutation{0x8000000000000000ULL, RandomEngine(seed)};
        RandomEngine again(seed);
        const Individual m = mutate(mutation, a);
        if (!(again.next() < 0x8000000000000000ULL)) {
            EXPECT_TRUE(m.chromosome == a.chromosome && m.fitness);
        } else {
            const std::size_t v = again.next() % 3;
            const std::size_t k = again.next() % 5;
            const Genes &before = a.chromosome.geneVector(v);
            // With k = 2 the vector {1, 2, 3, 4, 5} becomes {3, 4, 5, 1, 2}; the modulo wraps the
            // front genes round to the end.
            for (std::size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(m.chromosome.geneVector(v)[i], before[(i + k) % 5]) << seed;
            }
            EXPECT_FALSE(m.fitness); // also for k = 0
        }
        EXPECT_EQ(mutation.engine, again);
    }
    // One gene: a successful mutation keeps it but drops the fitness.
    BernoulliTrial always{~std::uint64_t(0), RandomEngine(1)};
    const Individual single = mutate(always, member({7}, {8}, {9}, 3.0));
    EXPECT_EQ(single.chromosome, member({7}, {8}, {9}).chromosome);
    EXPECT_FALSE(single.fitness);
}

// Fills the closure parameter of the algorithm for tests that set fitness values by hand and call
// selection or breeding directly.
struct NoClosure
{
    vnnest::fitness::Fitness operator()(const Chromosome &) const { return {}; }
};
using Algorithm = GeneticAlgorithm<Chromosome, vnnest::fitness::Fitness, NoClosure>;

// Builds members already in rank order: lower values are better, so index i is also rank i. The
// first order key makes each chromosome distinct.
std::vector<Individual> ranked(std::size_t count)
{
    std::vector<Individual> members;
    for (std::size_t i = 0; i < count; ++i) {
        members.push_back(member({std::uint16_t(i), 1, 2, 3}, {0, 1, 2, 3}, {4, 5, 6, 7}, double(i)));
    }
    return members;
}

TEST(GeneticOperators, RankSelectionFrequencies)
{
    struct Case
    {
        std::size_t size;
        bool excludeOne;
        std::size_t excluded;
        std::vector<double> shares;
    };
    // Weights fall linearly with the rank: four members get 4, 3, 2 and 1 of 10. An excluded
    // member is taken out first and the others close up, so of three ranks without the middle one
    // the remaining two get 2 and 1 of 3.
    const Case cases[] = {
        {4, true, 0, {0, 3.0 / 6, 2.0 / 6, 1.0 / 6}},
        {4, false, 0, {0.4, 0.3, 0.2, 0.1}},
        {2, false, 0, {2.0 / 3, 1.0 / 3}},
        {2, true, 0, {0, 1}},
        {2, true, 1, {1, 0}},
        {3, true, 1, {2.0 / 3, 0, 1.0 / 3}},
        {2, true, 5, {2.0 / 3, 1.0 / 3}}, // an index outside the ranks excludes nothing
    };
    for (const Case &c : cases) {
        Algorithm algorithm(NoClosure{}, 4, c.size, 0, 1, 122179);
        algorithm.population = ranked(c.size);
        std::vector<double> counts(c.size, 0);
        const int draws = 60000;
        for (int i = 0; i < draws; ++i) {
            const std::size_t chosen = algorithm.selectParent(c.excludeOne, c.excluded);
            ASSERT_LT(chosen, c.size);
            counts[chosen] += 1;
        }
        for (std::size_t i = 0; i < c.size; ++i) {
            // The standard deviation of a share over 60000 draws is at most about 0.002, so 0.01
            // leaves ample room yet still separates neighbouring ranks.
            EXPECT_NEAR(counts[i] / draws, c.shares[i], 0.01) << c.size << " " << c.excludeOne << " rank " << i;
        }
    }
}

TEST(NextPopulation, EliteFirstNoDuplicatesBestLeading)
{
    Algorithm algorithm(NoClosure{}, 4, 30, 5, 1, 122179);
    algorithm.population = ranked(30);
    // Worst first, so the elite can only come out right if nextPopulation() sorts the members
    // itself.
    std::reverse(algorithm.population.begin(), algorithm.population.end());
    algorithm.population.push_back(member({99, 99, 99, 99}, {0, 1, 2, 3}, {4, 5, 6, 7})); // unevaluated
    // Two members share the best value; the recorded best leads them.
    algorithm.population[3].fitness->value = 0.0;
    // After the reversal index 3 held value 26; now it ties with the member at index 29. Only the
    // recorded best decides which of the two comes first.
    algorithm.best = algorithm.population[3];
    const std::vector<Individual> next = algorithm.nextPopulation();
    ASSERT_EQ(next.size(), 30u);
    EXPECT_EQ(next[0].chromosome, algorithm.best.chromosome);
    EXPECT_EQ(next[1].fitness->value, 0.0);
    for (std::size_t i = 2; i < 5; ++i) {
        // Both members with value 0 take places 0 and 1, so the remaining elite places 2, 3 and 4
        // hold the values 1, 2 and 3.
        EXPECT_EQ(next[i].fitness->value, double(i - 1));
    }
    EXPECT_FALSE(algorithm.population.back().fitness); // unevaluated members sort last
    for (std::size_t i = 0; i < next.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            ASSERT_FALSE(next[i].chromosome == next[j].chromosome) << i << " " << j;
        }
    }
}

TEST(NextPopulation, FullEliteDrawsNothingAndShortPopulationsEnd)
{
    Algorithm whole(NoClosure{}, 4, 6, 6, 1, 122179);
    whole.population = ranked(6);
    std::reverse(whole.population.begin(), whole.population.end());
    whole.best = whole.population.back();
    const std::vector<Individual> copy = whole.nextPopulation();
    ASSERT_EQ(copy.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(copy[i].fitness->value, double(i));
    }
    // Equality with a freshly seeded engine proves that no draw was taken: when the elite fills
    // all places, neither selection nor crossover may run.
    EXPECT_EQ(whole.selectionEngine, RandomEngine(122179));
    EXPECT_EQ(whole.crossoverTrial.engine, RandomEngine(122179));

    // Two members of one gene each can only breed each other and themselves: far fewer
    // distinct chromosomes than places. Breeding ends with what it found.
    Algorithm few(NoClosure{}, 1, 50, 10, 1, 122179);
    // The elite size of 10 exceeds the two members present, so copying the elite must stop at the
    // end of the population.
    few.population = {member({1}, {2}, {3}, 0.0), member({4}, {5}, {6}, 1.0)};
    few.best = few.population[0];
    const std::vector<Individual> next = few.nextPopulation();
    EXPECT_GE(next.size(), 2u);
    // Three vectors of one gene with two possible values each give 2 * 2 * 2 = 8 chromosomes;
    // rotating a single gene adds none.
    EXPECT_LE(next.size(), 8u); // every gene from one of two parents
    // A single member has no second parent.
    few.population = {member({1}, {2}, {3}, 0.0)};
    EXPECT_EQ(few.nextPopulation().size(), 1u);
}

TEST(GeneticAlgorithm, AClosureThatThrowsOnAWorkerReachesTheCaller)
{
    struct Throwing
    {
        vnnest::fitness::Fitness operator()(const Chromosome &c) const
        {
            // Exactly one member of ranked(8) has 3 as its first order key, so one evaluation
            // fails while others may be running on the four workers.
            if (c.orderKeys[0] == 3) {
                throw std::runtime_error("placement failed");
            }
            return {1.0, nullptr};
        }
    };
    GeneticAlgorithm<Chromosome, vnnest::fitness::Fitness, Throwing> algorithm(Throwing{}, 4, 8, 2, 4, 122179);
    algorithm.population = ranked(8);
    for (Individual &m : algorithm.population) {
        // The members come with a fitness from ranked(); clearing it leaves them unevaluated, so
        // that step() has to call the closure.
        m.fitness.reset();
    }
    EXPECT_THROW(algorithm.step(), std::runtime_error);
    // Relies on the failed step having left the members in their order: index 3 must still be the
    // one that throws.
    algorithm.population.erase(algorithm.population.begin() + 3);
    EXPECT_TRUE(algorithm.step()); // the pool serves on
}

} // namespace
