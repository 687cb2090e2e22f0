// The box packing engine beside binpackingjs (pack3D, boxes not turned) on bins cut by
// guillotine cuts (known optimum) and on random boxes of the classic size classes. The
// plain JSON driver of the engine is packing_bench (packingdriver.cpp).

#include "packinginstances.hpp"

#include "nesting/packing/boxpacking.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace {

using namespace vnnest::packing;
using packtest::Instance;

// One benchmark instance. Its position in the list from cases() is the first argument of both
// benchmarks, so the peer looks up our result for the same instance by that index.
struct Case
{
    std::string name;
    Instance instance;
    int optimum = 0; // 0: unknown
};

// Builds the list on the first call and keeps it until exit, so the references that the benchmarks
// take into it stay valid.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all = [] {
        std::vector<Case> c;
        for (const int k : {1, 10, 100, 200}) {
            // The number of bins cut is also the known optimum: k = 200 gives 200 bins of 10
            // boxes, 2000 boxes in all. The seed depends on k alone, so every run packs the same
            // boxes.
            c.push_back({"guillotine " + std::to_string(k) + " bins of 100x80x60, 10 boxes each",
                         packtest::guillotine(k, 10, {100, 80, 60}, 1000 + k), k});
        }
        for (const auto sizeClass : {packtest::SizeClass::small, packtest::SizeClass::medium, packtest::SizeClass::large}) {
            for (const int n : {10, 100, 1000, 2000}) {
                // No optimum is known here, so 0 makes the label fall back to the lower bound.
                c.push_back({std::string(packtest::className(sizeClass)) + " random boxes in 100x100x100",
                             packtest::randomClass(sizeClass, n, 2000 + n), 0});
            }
        }
        return c;
    }();
    return all;
}

std::int32_t lowerBoundOf(const Instance &instance)
{
    const internal::BinPacking s = packtest::stateFor(instance);
    return s.lowerBound(s.boxes);
}

// The peak resident memory of one packing, in KiB, measured in a child process.
long peakKiBOfOnePacking(const Instance &instance, std::int64_t limit)
{
    // The packing runs in a child because the peak of this process would also cover the cases that
    // ran before.
    const pid_t child = fork();
    if (child == 0) {
        (void)packBoxes(instance.bin, instance.boxes, 0, limit);
        // Leaves without exit handlers or a flush of the output buffers copied from the parent,
        // which would otherwise print pending text twice.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // A failed fork or wait gives -1, which then shows up as the peakKiB counter.
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        return -1;
    }
    return usage.ru_maxrss;
}

// Bin counts of our engine, written by packBoxesBench and read by binpackingjsBench for its label.
// A case that was not run, for example because it was filtered out, reads as 0.
std::map<std::string, std::size_t> &oursByCase()
{
    static std::map<std::string, std::size_t> bins;
    return bins;
}

// Case 3 at 100 ms becomes "3/100", so the two time limits of a case keep separate entries.
std::string key(std::size_t index, std::int64_t limit)
{
    return std::to_string(index) + "/" + std::to_string(limit);
}

void packBoxesBench(benchmark::State &state)
{
    const Case &c = cases()[static_cast<std::size_t>(state.range(0))];
    const std::int64_t limit = state.range(1);
    std::size_t bins = 0;
    for (auto _ : state) {
        bins = packBoxes(c.instance.bin, c.instance.boxes, 0, limit).size();
    }
    // Everything from here on runs after the timed loop, so neither the lower bound nor the second
    // packing in the child counts towards the time.
    oursByCase()[key(static_cast<std::size_t>(state.range(0)), limit)] = bins;
    state.counters["boxes"] = double(c.instance.boxes.size());
    state.counters["bins"] = double(bins);
    state.counters["lowerBound"] = lowerBoundOf(c.instance);
    state.counters["optimum"] = c.optimum;
    state.counters["peakKiB"] = double(peakKiBOfOnePacking(c.instance, limit));
    state.SetLabel(c.name);
}

void binpackingjsBench(benchmark::State &state)
{
    const std::size_t index = static_cast<std::size_t>(state.range(0));
    const Case &c = cases()[index];
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char dirTemplate[] = "/tmp/packingbenchXXXXXX";
    const std::string dir = mkdtemp(dirTemplate) ? dirTemplate : "/tmp";
    const std::string input = dir + "/instance.json";
    const std::string answer = dir + "/answer.txt";
    {
        std::ofstream file(input);
        file << packtest::caseLine(c.name, c.instance, {}) << "\n";
    }
    const std::string command = std::string("node ") + PACKING_PEER_SCRIPT + " " + PACKING_NODE_MODULES + " " + input
        + " " + answer + " 3 > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // If the script wrote no answer, the reads fail and seconds stays 0, which the check below
    // treats as a missing peer.
    std::ifstream in(answer);
    double seconds = 0;
    double bins = 0;
    double unfit = 0;
    double peakKiB = 0;
    in >> seconds >> bins >> unfit >> peakKiB;
    // Cleared away before the check, so that the early return leaves no files behind.
    std::remove(input.c_str());
    std::remove(answer.c_str());
    rmdir(dir.c_str());
    if (status != 0 || seconds <= 0) {
        state.SkipWithError("node with binpackingjs is not available (make bench installs it)");
        return;
    }
    for (auto _ : state) {
        // Reports the time the script wrote instead of the duration of the whole command; this
        // relies on UseManualTime at the registration.
        state.SetIterationTime(seconds);
    }
    state.counters["boxes"] = double(c.instance.boxes.size());
    state.counters["bins"] = bins;
    state.counters["unfit"] = unfit;
    state.counters["lowerBound"] = lowerBoundOf(c.instance);
    state.counters["optimum"] = c.optimum;
    state.counters["peakKiB"] = peakKiB;
    // The peer is registered with 100 as its second argument purely to find our 100 ms result
    // here; the command passes it no time limit.
    const std::size_t ours = oursByCase()[key(index, state.range(1))];
    state.SetLabel("compare|packBoxesBench|3-D box packing at 100 ms, bins ours " + std::to_string(ours) + " / peer "
                   + std::to_string(int(bins)) + " / " + (c.optimum ? "optimum " + std::to_string(c.optimum)
                                                                    : "bound " + std::to_string(lowerBoundOf(c.instance)))
                   + "|" + c.name);
}

void registerAll()
{
    // For each case our runs are registered ahead of the peer's, since the peer's label needs the
    // bin count they store.
    for (std::size_t k = 0; k < cases().size(); ++k) {
        // Arguments: the case, the time limit in ms, the number of boxes (for the table).
        const auto n = static_cast<std::int64_t>(cases()[k].instance.boxes.size());
        for (const std::int64_t limit : {100, 1000}) {
            // A 1000 ms limit gets one iteration and a 100 ms limit three, which keeps the whole
            // run short.
            benchmark::RegisterBenchmark("packBoxesBench", packBoxesBench)
                ->Args({std::int64_t(k), limit, n})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(limit >= 1000 ? 1 : 3);
        }
        benchmark::RegisterBenchmark("binpackingjsBench", binpackingjsBench)
            ->Args({std::int64_t(k), 100, n})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
