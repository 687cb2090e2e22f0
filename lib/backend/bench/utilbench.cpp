// zorv.util.parseCsv on tables of n rows of 8 fields (plain, quoted with separators and
// doubled quotes inside, numbers, non-ASCII text), the rows handed out as script values,
// beside Python's csv.reader reading the same text into lists.

#include "scripting/jsutil.hpp"

#include "peerscript.hpp"
#include "scriptobjectharness.hpp"

#include <benchmark/benchmark.h>

#include <QString>
#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace {

// The same text for both sides: CR LF line ends, no line end after the last row.
const std::string &csvText(std::size_t rows)
{
    static std::map<std::size_t, std::string> texts;
    std::string &text = texts[rows];
    if (!text.empty()) {
        return text;
    }
    text.reserve(rows * 96);
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += std::to_string(i) + ",part-" + std::to_string(i % 997) + ",\"Müller, \"\"Blech\"\"\"," +
                std::to_string(i % 13) + "." + std::to_string(i % 100) + ",steel 1.4301,\"two\r\nlines\",," +
                std::to_string(i * 7);
    }
    return text;
}

// The fastest of three rounds, as the peer counts its time.
void parseCsv(benchmark::State &state)
{
    const std::size_t rows = static_cast<std::size_t>(state.range(0));
    const QVariant input(QString::fromStdString(csvText(rows)));
    const QVariant separator(QStringLiteral(","));
    scripttest::ScriptObjectHarness<zorv::backend::JsUtil> util;
    int count = 0;
    for (auto _ : state) {
        double best = 0;
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            count = util.object.parseCsv(input, separator).toList().size();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = round == 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
    if (count != static_cast<int>(rows)) {
        state.SkipWithError("not every row was read");
    }
    state.counters["rows"] = count;
}

void pythonCsvReader(benchmark::State &state)
{
    const std::size_t rows = static_cast<std::size_t>(state.range(0));
    const std::string input = "/tmp/zorv-utilbench-" + std::to_string(::getpid()) + ".csv";
    {
        std::ofstream out(input, std::ios::binary);
        out << csvText(rows);
    }
    const auto rest = benchpeer::timeScript(state, CSV_PEER_SCRIPT, "--rounds 3", input, ",");
    if (!rest.empty()) {
        state.counters["rows"] = rest[0];
    }
    state.SetLabel("compare|parseCsv|CSV text into rows of texts (program: zorv.util.parseCsv, Spirit Qi, rows as "
                   "script values; peer: Python csv.reader into lists; the fastest of three rounds each, building "
                   "and freeing the rows)|n rows of 8 fields, quoted fields with separators, doubled quotes and "
                   "line ends");
}

} // namespace

BENCHMARK(parseCsv)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);
BENCHMARK(pythonCsvReader)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);
