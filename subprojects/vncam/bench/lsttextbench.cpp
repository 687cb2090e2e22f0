// The LST text of large jobs (one block of n rows of 28 values: texts, ints and doubles),
// beside a writer of the same text in plain Python (lstwriter.py) in the same run. The
// program's row reports textsEqual = 1 when both texts are byte for byte the same.

#include "peerscript.hpp"

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

using namespace vncam::manufacturer::trumpf;

// Column c carries the number 10 * (c + 1), so the numbers run from 10 to 280. With the kind
// chosen by c % 3, a row holds 10 texts, 9 ints and 9 doubles.
constexpr int columns = 28;
const std::string blockName = "PARTS_IN_PROGRAM_POS";

// Builds the job for a row count once and hands out the same instance afterwards, so the Python
// writer and the program format identical data. The generator is seeded with the row count, which
// makes the draws repeatable from run to run.
std::shared_ptr<const Program> job(int rows)
{
    static std::map<int, std::shared_ptr<const Program>> jobs;
    // operator[] puts in a null pointer for a new row count; the reference stays valid while the
    // job is built and is filled at the end.
    auto &cached = jobs[rows];
    if (cached) {
        return cached;
    }
    program::Table table;
    for (int c = 0; c < columns; ++c) {
        const auto number = static_cast<std::uint32_t>(10 * (c + 1));
        // The key and the stored number must be the ones used for the values below, since they tie
        // a value to its column. Texts get type 'T', ints and doubles 'Z', and only the double
        // columns carry a unit.
        table.identifiers[number] = {number, "Spalte " + std::to_string(c + 1), c % 3 == 2 ? "mm" : "",
                                     c % 3 == 0 ? 'T' : 'Z'};
    }
    std::mt19937_64 random(rows);
    std::uniform_real_distribution<double> coordinate(-5000, 5000);
    table.data.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        program::Values &values = table.data[static_cast<std::size_t>(r)].values;
        for (int c = 0; c < columns; ++c) {
            const auto number = static_cast<std::uint32_t>(10 * (c + 1));
            if (c % 3 == 0) {
                values[number] = "PART" + std::to_string(random() % 100000);
            } else if (c % 3 == 1) {
                // The remainder lies in 0 to 2000000, so the value lies in -1000000 to 1000000.
                // The cast comes before the subtraction because the random number is unsigned and
                // would wrap below zero.
                values[number] = static_cast<int>(random() % 2000001) - 1000000;
            } else {
                values[number] = coordinate(random);
            }
        }
    }
    program::Blocks blocks;
    blocks[blockName].push_back(std::move(table));
    cached = std::make_shared<const Program>(std::move(blocks), true, nullptr, nullptr);
    return cached;
}

// The job as the Python writer reads it.
std::string jobJson(const Program &program)
{
    // Strings are written without escaping. That holds for jobs from job(), whose names, units and
    // texts contain only letters, digits, spaces and underscores; a quote or backslash in them
    // would break the JSON.
    std::string out = "{\"metric\": true, \"blocks\": [";
    bool firstBlock = true;
    for (const auto &[name, tables] : program.blocks) {
        out += (firstBlock ? "" : ", ") + std::string("{\"name\": \"") + name + "\", \"tables\": [";
        firstBlock = false;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            out += t == 0 ? "{\"identifiers\": [" : ", {\"identifiers\": [";
            bool first = true;
            for (const auto &[number, i] : tables[t].identifiers) {
                out += (first ? "[" : ", [") + std::to_string(number) + ", \"" + i.name + "\", \"" + i.unit + "\", \""
                    + i.type + "\"]";
                first = false;
            }
            out += "], \"rows\": [";
            first = true;
            for (const program::BlockDatum &row : tables[t].data) {
                out += first ? "{\"values\": [" : ", {\"values\": [";
                first = false;
                bool firstValue = true;
                for (const auto &[number, value] : row.values) {
                    out += firstValue ? "" : ", ";
                    firstValue = false;
                    // Each value goes out with a tag for its alternative: s, i or d. Without the
                    // tag a double such as 5, which %.17g prints without a point, would look like
                    // an int to the reader.
                    if (const auto *s = std::get_if<std::string>(&value)) {
                        out += "[\"s\", \"" + *s + "\"]";
                    } else if (const int *i = std::get_if<int>(&value)) {
                        out += "[\"i\", " + std::to_string(*i) + "]";
                    } else {
                        char buffer[40];
                        // 17 significant digits bring back exactly the same double when parsed,
                        // which a byte for byte comparison needs. The longest number takes 24
                        // characters, so with the 7 around it and the final zero 32 of the 40
                        // bytes are used.
                        std::snprintf(buffer, sizeof buffer, "[\"d\", %.17g]", std::get<double>(value));
                        out += buffer;
                    }
                }
                out += "]}";
            }
            out += "]}";
        }
        out += "]}";
    }
    return out + "]}";
}

// The Python writer's text of a job; written by the peer benchmark, or made here once.
std::map<int, std::string> &pythonTexts()
{
    static std::map<int, std::string> texts;
    return texts;
}

void runPythonWriter(benchmark::State &state, int rows, int rounds)
{
    // The process id keeps runs at the same time apart, the row count the sizes within one run.
    const std::string base = "/tmp/zorv-lsttextbench-" + std::to_string(::getpid()) + "-" + std::to_string(rows);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script reads it.
    std::ofstream(base + ".json") << jobJson(*job(rows));
    const std::string textFile = base + ".lst";
    (void)benchpeer::timeScript(state, VNCAM_LST_WRITER, "--rounds " + std::to_string(rounds),
                                            base + ".json", textFile);
    // Binary mode keeps the line ends as they were written. If the file cannot be opened, the
    // stored text is empty.
    std::ifstream in(textFile, std::ios::binary);
    pythonTexts()[rows] = std::string(std::istreambuf_iterator<char>(in), {});
    std::remove(textFile.c_str());
}

void pythonLstText(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    runPythonWriter(state, rows, 3);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rows);
    state.SetLabel("compare|lstText|LST text of a job (program: LstTextWriter::writeNcText; peer: a Python writer "
                   "of the same text, str joins)|one block of n rows of 28 values (texts, ints, doubles)");
}

// Times writeNcText alone: the job is fetched and the writer built before the loop. One writer
// serves all iterations, and the size and comparison below use the text left by the last one.
void lstText(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    LstTextWriter writer{job(rows), nullptr, true, nullptr};
    bool ok = true;
    for (auto _ : state) {
        // The call stands before ok, so the writer still runs in every iteration after a failure,
        // and a single failure is remembered to the end.
        ok = writer.writeNcText() && ok;
        benchmark::DoNotOptimize(writer.text->data());
    }
    if (!ok) {
        state.SkipWithError("writeNcText failed");
        return;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rows);
    state.counters["bytes"] = static_cast<double>(writer.text->size());
    const auto python = pythonTexts().find(rows);
    // find does not add an entry, so a size the Python writer has not run for, for instance
    // because a filter left it out, reports 0 just as a differing text does.
    state.counters["textsEqual"] = python != pythonTexts().end() && python->second == *writer.text ? 1 : 0;
}

// At 28 values a row the sizes stand for 56,000, 560,000 and 5,600,000 values.
void sizes(benchmark::internal::Benchmark *b)
{
    for (const int rows : {2000, 20000, 200000}) {
        b->Arg(rows);
    }
    b->Unit(benchmark::kMillisecond);
}

// The peer runs first, so that the program's row can compare the texts.
BENCHMARK(pythonLstText)->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(lstText)->Apply(sizes);

} // namespace

// Expands to main, which reads the benchmark flags and runs the benchmarks registered in all files
// linked into the program. A second main in another of these files would clash at link time.
BENCHMARK_MAIN();
