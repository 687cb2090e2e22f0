// The packing of parts into packages (zorv::cam::nest3::nest) beside binpackingjs
// (pack3D, which `make bench` installs into bench/) on the same random boxes: packages
// and time for 100, 1,000 and 16,384 boxes, all different, and 16,384 boxes of 64 kinds.
// Bin and boxes are given with their longest side along x and their shortest along z, the
// orientation the packing turns parts into, so that both pack the same instance. The
// packing hands its engine groups of at most 1,024 boxes one at a time; the peer's
// packages on those same groups stand beside its packages on the whole list, so that the
// cost of the grouping and that of the packing of one group can be told apart.

#include "zorvbase/cam/nest3.hpp"
#include "cam/nest3packing.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/solid.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zorv::cam::nest3;

constexpr std::array<int, 3> binSize{100, 80, 60};

struct Instance
{
    std::vector<std::array<int, 3>> kinds; // sizes, largest first
    std::vector<int> copies;
    std::vector<PackPart> parts;
};

Instance makeInstance(int boxes, int kinds, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(5, 40);
    Instance instance;
    for (int k = 0; k < kinds; ++k) {
        std::array<int, 3> s{size(random), size(random), size(random)};
        std::sort(s.rbegin(), s.rend());
        vngeo::d3::Solid solid(vngeo::d3::Solid::box, {}, s[0], s[1], s[2]);
        auto assembly = vngeo::d3::Assembly::create();
        assembly->setBrep(vngeo::d3::Solid::toBrep(solid));
        const int copies = boxes / kinds + (k < boxes % kinds ? 1 : 0);
        instance.kinds.push_back(s);
        instance.copies.push_back(copies);
        instance.parts.push_back({assembly, copies, 1.0});
    }
    // Meshes are made once here, not in the timed packing.
    for (const auto &part : instance.parts) {
        (void)vngeo::d3::worldMeshBoundingBox(*part.assembly);
    }
    return instance;
}

struct Case
{
    std::string name;
    int boxes;
    int kinds;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all{{"100 different boxes", 100, 100},
                                       {"1000 different boxes", 1000, 1000},
                                       {"16384 different boxes", 16384, 16384},
                                       {"16384 boxes of 64 kinds", 16384, 64}};
    return all;
}

const Instance &instanceOf(std::size_t index)
{
    static std::map<std::size_t, Instance> made;
    auto it = made.find(index);
    if (it == made.end()) {
        const Case &c = cases()[index];
        it = made.emplace(index, makeInstance(c.boxes, c.kinds, 4100 + unsigned(index))).first;
    }
    return it->second;
}

std::map<std::size_t, std::size_t> &oursByCase()
{
    static std::map<std::size_t, std::size_t> packages;
    return packages;
}

const InputBin bin{
    {vngeo::Point<double, 3>(0.0, 0.0, 0.0), vngeo::Point<double, 3>(binSize[0], binSize[1], binSize[2])}, 1e9};

void nest3Bench(benchmark::State &state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    const Instance &instance = instanceOf(index);
    std::size_t packages = 0;
    for (auto _ : state) {
        packages = nest(instance.parts, bin, 0).size();
    }
    oursByCase()[index] = packages;
    state.counters["boxes"] = cases()[index].boxes;
    state.counters["packages"] = double(packages);
    state.SetLabel(cases()[index].name);
}

struct PeerResult
{
    bool finished = false;
    double seconds = 0;
    double bins = 0;
    double unfit = 0;
};

// One round of binpackingjs on boxes of the given extents, each kept in its orientation;
// a peer that needs more than ten minutes counts as not finished.
PeerResult runPeer(const std::vector<std::array<int, 3>> &extents)
{
    char dirTemplate[] = "/tmp/nest3benchXXXXXX";
    const std::string dir = mkdtemp(dirTemplate) ? dirTemplate : "/tmp";
    const std::string input = dir + "/instance.json";
    const std::string answer = dir + "/answer.txt";
    {
        std::ofstream file(input);
        file << "{\"bin\":[0,0,0," << binSize[0] << ',' << binSize[1] << ',' << binSize[2]
             << "],\"maxWeight\":0,\"boxes\":[";
        bool first = true;
        for (const auto &s : extents) {
            file << (first ? "" : ",") << "[0,0,0," << s[0] << ',' << s[1] << ',' << s[2] << ",1]";
            first = false;
        }
        file << "]}\n";
    }
    const std::string command = std::string("timeout 600 node ") + PACKING_PEER_SCRIPT + " " + PACKING_NODE_MODULES
        + " " + input + " " + answer + " 1 > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    PeerResult result;
    std::ifstream in(answer);
    in >> result.seconds >> result.bins >> result.unfit;
    std::remove(input.c_str());
    std::remove(answer.c_str());
    rmdir(dir.c_str());
    result.finished = status == 0 && result.seconds > 0;
    return result;
}

// The peer on the groups that the packing hands to its engine one at a time (at most
// 1,024 boxes each, in the parts' order; equal groups packed once): its packages summed
// over the groups, before any merge. Nothing when one group did not finish.
std::optional<double> peerOnGroups(const Instance &instance)
{
    std::vector<PackItem> items;
    std::vector<std::int32_t> owners;
    for (std::size_t k = 0; k < instance.parts.size(); ++k) {
        const PackRecord record = packRecord(instance.parts[k]);
        items.insert(items.end(), static_cast<std::size_t>(record.multiplicity), PackItem{record.box, 1});
        owners.insert(owners.end(), static_cast<std::size_t>(record.multiplicity), std::int32_t(k));
    }
    double bins = 0;
    for (const Chunk &chunk : splitIntoChunks(items, owners)) {
        std::vector<std::array<int, 3>> extents;
        for (const PackItem &item : chunk.items) {
            const auto size = item.box.upper - item.box.lower;
            extents.push_back({size.x(), size.y(), size.z()});
        }
        const PeerResult peer = runPeer(extents);
        if (!peer.finished || peer.unfit > 0) {
            return std::nullopt;
        }
        bins += peer.bins * chunk.count;
    }
    return bins;
}

// The peer of packing_bench with the same instance: all boxes in one list, each in the
// given orientation.
void binpackingjsBench(benchmark::State &state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    const Instance &instance = instanceOf(index);
    std::vector<std::array<int, 3>> extents;
    for (std::size_t k = 0; k < instance.kinds.size(); ++k) {
        extents.insert(extents.end(), static_cast<std::size_t>(instance.copies[k]), instance.kinds[k]);
    }
    const PeerResult peer = runPeer(extents);
    if (!peer.finished) {
        state.SkipWithError("binpackingjs did not finish (or node with binpackingjs is not installed: make bench)");
        return;
    }
    const std::optional<double> grouped = peerOnGroups(instance);
    for (auto _ : state) {
        state.SetIterationTime(peer.seconds);
    }
    state.counters["boxes"] = cases()[index].boxes;
    state.counters["packages"] = peer.bins;
    state.counters["unfit"] = peer.unfit;
    if (grouped) {
        state.counters["packagesOnGroups"] = *grouped;
    }
    state.SetLabel("compare|nest3Bench|3-D packing of parts, packages ours " + std::to_string(oursByCase()[index])
                   + " / peer " + std::to_string(int(peer.bins)) + " (on our groups "
                   + (grouped ? std::to_string(int(*grouped)) : std::string("not finished")) + ")|"
                   + cases()[index].name);
}

void registerAll()
{
    for (std::size_t k = 0; k < cases().size(); ++k) {
        benchmark::RegisterBenchmark("nest3Bench", nest3Bench)
            ->Args({std::int64_t(k)})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark("binpackingjsBench", binpackingjsBench)
            ->Args({std::int64_t(k)})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
}

// The cases are registered as the process starts, before the shared main runs them.
[[maybe_unused]] const bool registered = (registerAll(), true);

} // namespace
