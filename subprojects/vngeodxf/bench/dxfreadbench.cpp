// DXF import: parse alone (DxfRead/parse), the whole import (DxfRead/import) and the same
// through a module run by the program (DxfRead/script) of a
// seeded R2000 drawing of 5, 15 and 50 MB that the benchmark writes (lines, arcs,
// circles, bulged polylines, ellipses, INSERTs of a few blocks, 10 layers, CR LF), beside
// ezdxf.readfile of the same file in the same run. The import row carries vsEzdxf
// (ezdxf's seconds over ours) and both peak memories, each measured in a child process.

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "d2/dxf/dxfreader.hpp"

#include "measuredrow.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

// Groups of the drawing, each line ended by CR LF as many writers do.
class Writer
{
public:
    void group(int code, const std::string &value) { out << code << "\r\n" << value << "\r\n"; }
    // Six decimals in fixed notation, so 0.3 is written as 0.300000. A bare int argument would
    // choose this overload and 70 would get 4.000000, which is why whole numbers are passed as
    // strings.
    void group(int code, double value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6f", value);
        group(code, std::string(buffer));
    }
    // Counts up before writing, so the first handle is 101 (hex) and no two records of one drawing
    // share a handle.
    void handle() { group(5, hex(++handles)); }
    [[nodiscard]] std::string text() const { return out.str(); }
    // The put position gives the bytes written so far without copying the text, which the loop in
    // drawing() asks for before each entity. It is not const because tellp is not.
    [[nodiscard]] std::size_t size() { return static_cast<std::size_t>(out.tellp()); }

private:
    static std::string hex(unsigned value)
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%X", value);
        return buffer;
    }
    std::ostringstream out;
    unsigned handles = 0x100;
};

// Writes the groups that each entity kind starts with. The caller must add the geometry straight
// after, since in DXF the groups belong to the entity until the next group 0.
void entityHead(Writer &w, const char *kind, const char *subclass, const std::string &layer)
{
    w.group(0, kind);
    w.handle();
    w.group(100, "AcDbEntity");
    w.group(8, layer);
    w.group(100, subclass);
}

// One random entity of the mix; INSERTs only where blocks may be named.
void randomEntity(Writer &w, std::mt19937 &random, bool inserts)
{
    std::uniform_real_distribution<double> coordinate(0, 2000);
    std::uniform_real_distribution<double> size(1, 40);
    // Gives LAYER0 to LAYER9, the names that drawing() puts in the layer table; the 10 here and
    // the loop there must change together.
    const std::string layer = "LAYER" + std::to_string(random() % 10);
    const double x = coordinate(random);
    const double y = coordinate(random);
    // Kinds in proportion: lines 4, arcs, circles and polylines 2 each, an ellipse (small:
    // they are sampled densely) and, at the top level, an INSERT.
    static constexpr int kinds[] = {0, 0, 0, 0, 2, 2, 3, 3, 4, 4, 5, 6};
    // The INSERT stands last in the table, so a remainder of 11 reaches indices 0 to 10 and leaves
    // it out. Block contents thus never name a block, and no block can contain itself.
    switch (kinds[random() % (inserts ? 12 : 11)]) {
    case 0:
        entityHead(w, "LINE", "AcDbLine", layer);
        // The comma operator runs from left to right, so the groups come out in the order written
        // and the random numbers are drawn in that order too. A size is at least 1, so the line
        // never has zero length.
        w.group(10, x), w.group(20, y), w.group(30, 0.0), w.group(11, x + size(random)), w.group(21, y - size(random)),
            w.group(31, 0.0);
        break;
    case 2:
        entityHead(w, "ARC", "AcDbCircle", layer);
        w.group(10, x), w.group(20, y), w.group(30, 0.0), w.group(40, size(random));
        // The two angles are drawn independently, so the start may exceed the end. From 350 to 20
        // degrees the arc runs counter-clockwise through 0 and spans 30 degrees.
        w.group(100, "AcDbArc"), w.group(50, 360 * std::generate_canonical<double, 32>(random)),
            w.group(51, 360 * std::generate_canonical<double, 32>(random));
        break;
    case 3:
        entityHead(w, "CIRCLE", "AcDbCircle", layer);
        w.group(10, x), w.group(20, y), w.group(30, 0.0), w.group(40, size(random));
        break;
    case 4: {
        entityHead(w, "LWPOLYLINE", "AcDbPolyline", layer);
        // From 4 to 11 vertices. Group 90 must state the number that the loop below writes; group
        // 70 with 1 closes the outline.
        const int n = 4 + static_cast<int>(random() % 8);
        w.group(90, std::to_string(n)), w.group(70, "1");
        for (int i = 0; i < n; ++i) {
            w.group(10, x + size(random)), w.group(20, y + size(random));
            // A bulge belongs to the vertex written just before it and is the tangent of a quarter
            // of the arc's angle: 0.3 gives about 67 degrees. With n = 5, the vertices 0, 2 and 4
            // start arcs and the others straight sides.
            if (i % 2 == 0) {
                w.group(42, 0.3);
            }
        }
        break;
    }
    case 5:
        entityHead(w, "ELLIPSE", "AcDbEllipse", layer);
        // Group 11/21 is the end of the major axis relative to the centre: 1/16 to 2.5 in x and
        // 1/64 to 0.625 in y, so never zero. The parameters from 0 to 2 pi make it a full ellipse.
        w.group(10, x), w.group(20, y), w.group(30, 0.0), w.group(11, size(random) / 16), w.group(21, size(random) / 64),
            w.group(31, 0.0), w.group(40, 0.5), w.group(41, 0.0), w.group(42, 6.283185307179586);
        break;
    default: {
        // Uniform scales, as block references of parts have them.
        const double scale = 0.5 + std::generate_canonical<double, 32>(random);
        entityHead(w, "INSERT", "AcDbBlockReference", layer);
        // The remainder of 3 matches the three blocks PART0 to PART2 that drawing() defines before
        // the entities.
        w.group(2, "PART" + std::to_string(random() % 3)), w.group(10, x), w.group(20, y), w.group(30, 0.0);
        w.group(41, scale), w.group(42, scale), w.group(50, 90.0);
    }
    }
}

std::string drawing(std::size_t megabytes)
{
    // The seed does not depend on the size, so a smaller drawing has the same entities as the
    // start of a larger one, and the sizes differ in amount but not in mix.
    std::mt19937 random(20261219);
    Writer w;
    w.group(0, "SECTION"), w.group(2, "HEADER"), w.group(9, "$ACADVER"), w.group(1, "AC1015"), w.group(9, "$INSUNITS"),
        w.group(70, "4"), w.group(0, "ENDSEC");
    w.group(0, "SECTION"), w.group(2, "TABLES"), w.group(0, "TABLE"), w.group(2, "LAYER"), w.handle(),
        w.group(100, "AcDbSymbolTable"), w.group(70, "10");
    for (int i = 0; i < 10; ++i) {
        w.group(0, "LAYER"), w.handle(), w.group(100, "AcDbSymbolTableRecord"), w.group(100, "AcDbLayerTableRecord"),
            w.group(2, "LAYER" + std::to_string(i)), w.group(70, "0"), w.group(62, std::to_string(1 + i)),
            w.group(6, "CONTINUOUS");
    }
    w.group(0, "ENDTAB"), w.group(0, "ENDSEC");
    w.group(0, "SECTION"), w.group(2, "BLOCKS");
    for (int b = 0; b < 3; ++b) {
        // The base point is the origin while the contents lie anywhere up to about 2000, so an
        // INSERT turns and scales them about a distant point. A block point (1000, 0) at scale 1.5
        // and 90 degrees lands 1500 above the insertion point.
        w.group(0, "BLOCK"), w.handle(), w.group(100, "AcDbEntity"), w.group(8, "0"),
            w.group(100, "AcDbBlockBegin"), w.group(2, "PART" + std::to_string(b)), w.group(70, "0"),
            w.group(10, 0.0), w.group(20, 0.0), w.group(30, 0.0), w.group(3, "PART" + std::to_string(b));
        for (int i = 0; i < 20; ++i) {
            randomEntity(w, random, false);
        }
        w.group(0, "ENDBLK"), w.handle(), w.group(100, "AcDbEntity"), w.group(8, "0"), w.group(100, "AcDbBlockEnd");
    }
    w.group(0, "ENDSEC");
    w.group(0, "SECTION"), w.group(2, "ENTITIES");
    // A megabyte is 10^6 bytes here. The size is tested between whole entities, so the text passes
    // the limit by part of the last entity and the closing groups.
    while (w.size() < megabytes * 1000000) {
        randomEntity(w, random, true);
    }
    w.group(0, "ENDSEC"), w.group(0, "EOF");
    return w.text();
}

const std::string &drawingOf(std::size_t megabytes)
{
    // Each size is generated once and kept until the program ends. Adding to a map does not move
    // its other elements, so the returned references stay valid when further sizes are made.
    static std::map<std::size_t, std::string> drawings;
    auto [it, added] = drawings.try_emplace(megabytes);
    if (added) {
        it->second = drawing(megabytes);
    }
    return it->second;
}

// Peak memory (MB) of a child process that imports the text once.
double importPeakMegabytes(const std::string &text)
{
    const pid_t child = fork();
    if (child == 0) {
        const auto result = vngeo::d2::layeredFromDxf(text);
        // _exit leaves without running the exit handlers or flushing the output buffers inherited
        // from the benchmark, which would otherwise print their contents twice.
        _exit(result.status == 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the resource usage of this one child, where getrusage for children would give
    // the largest of all those waited for.
    wait4(child, &status, 0, &usage);
    // Linux counts ru_maxrss in KiB: 51200 becomes 50.
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

using Peer = benchrow::Measured;
using benchrow::reportMeasured;

// ezdxf.readfile of the same drawing, once per size (slow: a single round).
const Peer &ezdxfOf(std::size_t megabytes)
{
    static std::map<std::size_t, Peer> peers;
    auto [it, added] = peers.try_emplace(megabytes);
    // A failed run leaves its entry in the map as well, so it is not tried again; callers
    // recognise it by seconds that are not above zero.
    if (added) {
        const std::string input = "/tmp/zorv-dxfreadbench-" + std::to_string(::getpid()) + ".dxf";
        const std::string answer = input + ".answer";
        // The temporary stream closes at the end of this statement, so the whole file is written
        // before the command starts.
        std::ofstream(input, std::ios::binary) << drawingOf(megabytes);
        const std::string command =
            std::string(ZORV_PYTHON) + " " VNGEO_DXF_READ_SCRIPT " " + input + " " + answer + " 1 > /dev/null 2>&1";
        // The space in "1 >" matters: it makes 1 the script's last argument, the number of rounds,
        // where "1>" would be a redirection.
        if (std::system(command.c_str()) == 0) {
            std::ifstream(answer) >> it->second.seconds >> it->second.peakMegabytes;
        }
        std::remove(input.c_str());
        std::remove(answer.c_str());
    }
    return it->second;
}

// The drawing read by a module in the program, as users read one: the file's bytes,
// zorv.geo.util.createLayered and its layers, timed inside the module (the program's start
// is not counted); the best of three runs, each in a fresh home.
const Peer &scriptOf(std::size_t megabytes)
{
    static std::map<std::size_t, Peer> runs;
    auto [it, added] = runs.try_emplace(megabytes);
    if (added) {
        const std::string dir = "/tmp/zorv-dxfscript-" + std::to_string(::getpid());
        std::system(("mkdir -p " + dir + "/home/.config").c_str());
        std::ofstream(dir + "/in.dxf", std::ios::binary) << drawingOf(megabytes);
        // The clock starts before readFile, so reading the bytes counts too. Date.now has whole
        // milliseconds, hence the division by 1000.
        std::ofstream(dir + "/read.js") << "export function run() {\n"
                                           "    const g = zorv.geo.util;\n"
                                           "    const start = Date.now();\n"
                                           "    const drawing = g.createLayered(zorv.io.fs.readFile(\"" << dir
                                        << "/in.dxf\"));\n"
                                           "    const layers = g.layers(drawing);\n"
                                           "    return {seconds: (Date.now() - start) / 1000, layers: layers.length};\n"
                                           "}\n";
        // Both variables point the program at the folder's own home instead of the user's
        // configuration. Only standard output is kept, since the answer is searched for in it.
        const std::string command = "HOME=" + dir + "/home XDG_CONFIG_HOME=" + dir + "/home/.config " VNGEO_ZORVCLI
                                    " -c --script-dir " + dir + " -m read.js --function run 2>/dev/null";
        for (int round = 0; round < 3; ++round) {
            FILE *pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) {
                break;
            }
            std::string out;
            char buffer[4096];
            // Reads until the pipe's end, so that the program can write its whole answer before
            // pclose waits for it.
            while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
                out.append(buffer, n);
            }
            pclose(pipe);
            const auto at = out.find("\"seconds\":");
            if (at == std::string::npos) {
                break;
            }
            // The key with its quotes and colon has 10 characters, and strtod skips blanks after
            // it. A failed round ends the loop but keeps the best time found before.
            const double seconds = std::strtod(out.c_str() + at + 10, nullptr);
            // Zero or less means that no round has been stored yet. Times of 0.52, 0.48 and 0.50
            // leave 0.48.
            if (it->second.seconds <= 0 || seconds < it->second.seconds) {
                it->second.seconds = seconds;
            }
        }
        std::system(("rm -rf " + dir).c_str());
    }
    return it->second;
}

void parse(benchmark::State &state)
{
    const std::string &text = drawingOf(static_cast<std::size_t>(state.range(0)));
    std::size_t entities = 0;
    for (auto _ : state) {
        const auto parsed = vngeo::d2::dxf::parse(text);
        // A parse that fails shows as 0 entities in the row.
        entities = parsed ? parsed->entities.size() : 0;
    }
    state.counters["entities"] = static_cast<double>(entities);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void import(benchmark::State &state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::string &text = drawingOf(megabytes);
    std::size_t paths = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = vngeo::d2::layeredFromDxf(text);
        // Taken before the result is destroyed at the end of the iteration, so this sum leaves out
        // freeing it, while the row's own time includes that.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        paths = result.layered.layeredPaths.size();
    }
    // Looked up after the timed loop, as are the peak and the counters, so the external run does
    // not enter the row's time.
    const Peer &peer = ezdxfOf(megabytes);
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["peakMB"] = importPeakMegabytes(text);
    if (peer.seconds > 0) {
        // The mean time of one import is the divisor: 6 s for ezdxf against 10 imports in 2 s
        // gives 6 / 0.2 = 30.
        state.counters["vsEzdxf"] = peer.seconds / (seconds / static_cast<double>(state.iterations()));
        state.counters["ezdxfPeakMB"] = peer.peakMegabytes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

constexpr const char *noEzdxf = ZORV_PYTHON " with ezdxf is not available";

void ezdxfReadfile(benchmark::State &state)
{
    const Peer &peer = ezdxfOf(static_cast<std::size_t>(state.range(0)));
    if (!reportMeasured(state, peer, noEzdxf)) {
        return;
    }
    state.counters["peakMB"] = peer.peakMegabytes;
    // Four fields divided by bars: the tag, the row compared with, what is compared, and the
    // input. The second must match the name registered below together with its size, as in
    // DxfRead/import/5.
    state.SetLabel("compare|DxfRead/import/" + std::to_string(state.range(0)) +
                   "|DXF import (program: layeredFromDxf; peer: ezdxf.readfile)|seeded R2000 drawing, MB");
}

// The module's time; the rows compare it with ezdxf and with the native call.
void scriptRead(benchmark::State &state)
{
    reportMeasured(state, scriptOf(static_cast<std::size_t>(state.range(0))),
                   "the program gave no time for the module");
}

void ezdxfForScript(benchmark::State &state)
{
    // Uses the figures kept by ezdxfOf, so a size already measured for another row starts no
    // second Python run.
    if (!reportMeasured(state, ezdxfOf(static_cast<std::size_t>(state.range(0))), noEzdxf)) {
        return;
    }
    state.SetLabel("compare|DxfRead/script/" + std::to_string(state.range(0)) +
                   "|DXF import through a script (program: a module run by zorvcli reading the file, "
                   "zorv.geo.util.createLayered and layers; peer: ezdxf.readfile)|seeded R2000 drawing, MB");
}

// The native call again, as the peer of the script: the script's cost over the call.
void nativeForScript(benchmark::State &state)
{
    const std::string &text = drawingOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vngeo::d2::layeredFromDxf(text).layered.layeredPaths.size());
    }
    state.SetLabel("compare|DxfRead/script/" + std::to_string(state.range(0)) +
                   "|DXF import through a script against the native call (program: the module of the row above; "
                   "peer: layeredFromDxf in the benchmark)|seeded R2000 drawing, MB");
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int megabytes : {5, 15, 50}) {
        b->Arg(megabytes);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(parse)->Name("DxfRead/parse")->Apply(sizes);
BENCHMARK(import)->Name("DxfRead/import")->Apply(sizes);
// The time is that of a run outside the loop and is kept per size, so more iterations would only
// repeat the same number. The rows below that use manual time are set up alike for this reason.
BENCHMARK(ezdxfReadfile)->Name("DxfRead/ezdxf")->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(scriptRead)->Name("DxfRead/script")->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(ezdxfForScript)->Name("DxfRead/ezdxfForScript")->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(nativeForScript)->Name("DxfRead/nativeForScript")->Apply(sizes);

BENCHMARK_MAIN();
