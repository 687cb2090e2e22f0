// The differential check of the plain geometry against GEOS, run for a while: every
// family in turn on new seeds (drawn afresh each run unless --seed gives the first), each
// case of a size drawn from its seed, and now and then one seed at four doubling sizes
// for the cost beside GEOS and its growth. Every finding is printed with its family,
// operation, seed and size, which `--family NAME --seed S --size N` runs again alone.
// Exits with 1 when something was found. With --strips: glyph strokes of 18 seeds from
// --seed (13 unless given) at --size (300 unless given), each shrunk to strips by its half
// width less 22 excesses log-spaced from 1e-4 to 1e-6, every case with a finding printed.
//
// Usage: vngeo_differential_check [--seconds S] [--seed S] [--family NAME] [--size N]
//                                 [--growth] [--quiet] [--verbose] [--strips]

#include "differentialcheck.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::cerr << "usage: vngeo_differential_check [--seconds S] [--seed S] [--family NAME] [--size N] [--growth] [--quiet] [--verbose] [--strips]\n"
                 "families:";
    for (const geomcheck::FamilyName &f : geomcheck::families()) {
        std::cerr << " " << f.name;
    }
    std::cerr << "\n";
    return 2;
}

// A size of 50 to 2000 vertices, even in its logarithm.
int sizeOf(unsigned seed)
{
    std::mt19937 random(seed ^ 0x9e3779b9u);
    return static_cast<int>(50 * std::pow(40.0, std::uniform_real_distribution<double>(0, 1)(random)));
}

// The strips sweep: the count of cases with findings.
int stripsSweep(unsigned first, int size)
{
    constexpr int seeds = 18, excesses = 22;
    int withFindings = 0;
    for (unsigned seed = first; seed < first + seeds; ++seed) {
        for (int k = 0; k < excesses; ++k) {
            const double excess = -1e-4 * std::pow(1e-2, k / double(excesses - 1));
            const geomcheck::CaseResult result = geomcheck::narrowStrokesCase(seed, size, excess);
            for (const geomcheck::Finding &finding : result.findings) {
                std::cout << "STRIP seed=" << seed << " excess=" << excess << " " << finding << "\n";
            }
            withFindings += result.findings.empty() ? 0 : 1;
        }
    }
    std::cout << "strips " << seeds * excesses << ", with findings " << withFindings << std::endl;
    return withFindings;
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 60;
    std::optional<unsigned> firstSeed;
    std::optional<geomcheck::Family> onlyFamily;
    std::optional<int> onlySize;
    bool growth = false;
    bool quiet = false;
    bool verbose = false;
    bool strips = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            firstSeed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--family" && hasValue) {
            onlyFamily = geomcheck::familyNamed(argv[++i]);
            if (!onlyFamily) {
                return usage();
            }
        } else if (arg == "--size" && hasValue) {
            onlySize = std::atoi(argv[++i]);
        } else if (arg == "--growth") {
            growth = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--strips") {
            strips = true;
        } else {
            return usage();
        }
    }
    if (strips) {
        return stripsSweep(firstSeed.value_or(13), onlySize.value_or(300)) > 0 ? 1 : 0;
    }
    const unsigned base = firstSeed ? *firstSeed : std::random_device()();
    std::cout << "first seed " << base << std::endl;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int cases = 0;
    int withFindings = 0;
    unsigned seed = base;
    // With a seed and a size given, that one case alone.
    const bool once = firstSeed && onlySize;
    for (int round = 0; once ? round == 0 : std::chrono::steady_clock::now() < deadline; ++round) {
        for (const geomcheck::FamilyName &f : geomcheck::families()) {
            if ((onlyFamily && f.family != *onlyFamily) || (!once && std::chrono::steady_clock::now() >= deadline)) {
                continue;
            }
            const int size = onlySize ? *onlySize : sizeOf(seed);
            const bool grows = growth || (!once && round % 4 == 3);
            std::cout << "CASE family=" << f.name << " seed=" << seed << " size=" << size << (grows ? " growth" : "")
                      << std::endl;
            std::vector<geomcheck::Finding> findings;
            if (grows) {
                const int s = std::max(25, size / 4);
                findings = geomcheck::growthCase(f.family, seed, {s, 2 * s, 4 * s, 8 * s}, &std::cout);
            } else {
                const geomcheck::CaseResult result = geomcheck::runCase(f.family, seed, size);
                findings = result.findings;
                if (verbose) {
                    for (const geomcheck::Comparison &c : result.figures) {
                        std::cout << c << "\n";
                    }
                }
                if (!quiet) {
                    for (const std::string &note : result.notes) {
                        std::cout << "NOTE family=" << f.name << " seed=" << seed << " " << note << "\n";
                    }
                }
            }
            for (const geomcheck::Finding &finding : findings) {
                std::cout << finding << "\n";
            }
            std::cout.flush();
            ++cases;
            withFindings += findings.empty() ? 0 : 1;
            ++seed;
        }
    }
    std::cout << "cases " << cases << ", with findings " << withFindings << ", seeds " << base << " to " << seed - 1 << std::endl;
    return withFindings > 0 ? 1 : 0;
}
