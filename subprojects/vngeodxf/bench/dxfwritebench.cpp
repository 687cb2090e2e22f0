// The DXF export of scenes of 10^4 to 10^6 segments (lines, arcs, full circles, one in a
// hundred a bend line): createDocument and generate, beside ezdxf writing the same
// entities (new, add_line / add_arc / add_circle, saveas) in the same run. The sizes grow
// tenfold, so that the growth of the cost can be read off; vsEzdxf is ezdxf's time over
// ours.

#include "../tests/dxfrandomscene.hpp"

#include "vngeodxf/d2/dxf/dxfexport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <variant>

namespace {

using namespace vngeo::d2;
using namespace vngeo::d2::dxf;

const Scene &segmentScene(std::int64_t n)
{
    static std::map<std::int64_t, Scene> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        it->second = dxftest::randomSegmentScene(static_cast<std::size_t>(n), static_cast<std::uint64_t>(n));
    }
    return it->second;
}

// The entities of the scene's document, one per line for the peer script.
void writePeerInput(const Document &document, const std::string &file)
{
    std::ofstream out(file);
    out.precision(17);
    for (const GroupList &entity : document.entities) {
        bool first = true;
        for (const auto &[code, value] : entity) {
            if (code == 30 || code == 31 || code == 1001) {
                continue; // z is 0; the application name is the peer's own
            }
            out << (first ? "" : "\t");
            first = false;
            std::visit([&](const auto &v) { out << v; }, value);
        }
        out << '\n';
    }
}

struct PeerFigures
{
    double seconds = 0;
    double bytes = 0;
};

// ezdxf's fastest round on the entities of the scene of n segments; run once per size.
PeerFigures ezdxfFigures(benchmark::State &state, std::int64_t n)
{
    static std::map<std::int64_t, PeerFigures> cache;
    if (auto it = cache.find(n); it != cache.end()) {
        return it->second;
    }
    DocumentBuilder builder{segmentScene(n)};
    builder.createDocument();
    const std::string input = "/tmp/zorv-dxfwritebench-" + std::to_string(::getpid()) + ".txt";
    writePeerInput(builder.document(), input);
    const std::string rounds = n >= 1000000 ? "1" : "3";
    const std::string command = std::string(ZORV_PYTHON) + " " VNGEO_DXF_WRITE_SCRIPT " " + input + " " + input
        + ".answer " + rounds + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    PeerFigures figures;
    std::ifstream answer(input + ".answer");
    answer >> figures.seconds >> figures.bytes;
    std::remove(input.c_str());
    std::remove((input + ".answer").c_str());
    if (status != 0 || figures.seconds <= 0) {
        state.SkipWithError(ZORV_PYTHON " with ezdxf is not available");
        figures = {};
    }
    cache[n] = figures;
    return figures;
}

void DxfWrite(benchmark::State &state)
{
    const std::int64_t n = state.range(0);
    DocumentBuilder builder{segmentScene(n)};
    const PeerFigures peer = ezdxfFigures(state, n);
    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        builder.createDocument();
        const std::string text = generate(builder.document());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["segments"] = static_cast<double>(n);
    state.counters["bytes"] = static_cast<double>(bytes);
    if (peer.seconds > 0 && seconds > 0) {
        state.counters["vsEzdxf"] = peer.seconds / (seconds / iterations);
        state.counters["ezdxfBytes"] = peer.bytes;
    }
}

void EzdxfWrite(benchmark::State &state)
{
    const PeerFigures peer = ezdxfFigures(state, state.range(0));
    if (peer.seconds <= 0) {
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(peer.seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(peer.bytes));
    state.SetLabel("compare|DxfWrite|DXF text of a scene (program: createDocument and generate; peer: ezdxf new R12, "
                   "add_line / add_arc / add_circle, saveas)|random lines, arcs and circles, one in 100 a bend line");
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(DxfWrite)->Name("DxfWrite/generate")->Apply(sizes);
BENCHMARK(EzdxfWrite)->Name("EzdxfWrite/generate")->Apply(sizes)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
