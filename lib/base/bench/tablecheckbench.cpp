// The check of all tables on a consistent set of tables whose bendDeduction and tube tables
// hold 10^4 to 4 * 10^5 rows (each tube with its price), without and with one duplicate row
// in each of the two (which makes the uniqueness step run its pass over all pairs), beside
// the same checks written as SQL over SQLite (tablecheckoracle.py) on the same data in the
// same run.

#include "tablecheckdata.hpp"
#include "tablejson.hpp"

#include "peerscript.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using namespace tablechecktest;

// The consistent tables with n bend deductions (for three bending materials and two upper
// and two lower die groups) and n tubes with n prices; with `duplicate` the last row of
// both tables repeats the first.
const AnyTables &largeTables(int n, bool duplicate)
{
    static std::map<std::pair<int, bool>, AnyTables> cache;
    auto [it, added] = cache.try_emplace({n, duplicate});
    if (added) {
        AnyTables &tables = it->second;
        tables = consistentTables();
        rowsOf<Type::sheetBendingMaterial>(tables) = {{"B", ""}, {"B1", ""}, {"B2", ""}};
        rowsOf<Type::upperDieGroup>(tables) = {{"U", "", "", 0}, {"U1", "", "", 1}};
        rowsOf<Type::lowerDieGroup>(tables) = {{"L", "", "", 0}, {"L1", "", "", 1}};
        auto &deductions = rowsOf<Type::bendDeduction>(tables);
        auto &tubes = rowsOf<Type::tube>(tables);
        auto &prices = rowsOf<Type::tubePrice>(tables);
        deductions.clear();
        tubes.clear();
        prices.clear();
        const QString materials[] = {"B", "B1", "B2"};
        for (int i = 0; i < n; ++i) {
            deductions.push_back({materials[i % 3], i % 2 ? "U" : "U1", i % 4 < 2 ? "L" : "L1", 0.5 + (i / 12) * 0.01,
                                  90.0 + i % 12, 1.0, 2.0});
            const QString id = QStringLiteral("T%1").arg(i);
            tubes.push_back({id, "", "TM", i % 2 ? "TP" : "TQ", "TS", 6000});
            prices.push_back({id, 10});
        }
        if (duplicate) {
            deductions.back() = deductions.front();
            tubes.back() = tubes.front();
            prices.back() = prices.front();
        }
    }
    return it->second;
}

void findErrorsOfLargeTables(benchmark::State &state)
{
    const AnyTables &tables = largeTables(static_cast<int>(state.range(1)), state.range(0) != 0);
    std::size_t records = 0;
    for (auto _ : state) {
        const zorv::rowapi::TableErrors errors = zorv::rowapi::findErrors(tables);
        records = errors.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}

// Runs the SQL checks once on the same tables; the script times them over several rounds
// (the load into SQLite is not timed) and answers the fastest round.
void sqliteChecksOfLargeTables(benchmark::State &state)
{
    const bool duplicate = state.range(0) != 0;
    const int n = static_cast<int>(state.range(1));
    const std::string input = "/tmp/zorv-tablecheckbench-" + std::to_string(::getpid()) + ".json";
    std::ofstream(input) << jsonTables(largeTables(n, duplicate));
    const auto rest = benchpeer::timeScript(state, TABLECHECK_ORACLE_SCRIPT, "--rounds 3", input, "");
    if (!rest.empty())
        state.counters["records"] = rest[0];
    state.SetLabel(std::string("compare|findErrorsOfLargeTables|check of all tables (program: findErrors; peer: the "
                               "same rules as SQL over SQLite, python3 sqlite3)|consistent tables, bendDeduction and "
                               "tube tables of n rows") +
                   (duplicate ? " with one duplicate each" : ""));
}

// The arguments: whether the two large tables hold a duplicate, then their row count (the
// table of ratios reads the size from the last argument).
void sizes(benchmark::internal::Benchmark *b)
{
    for (const int duplicate : {0, 1}) {
        for (const int n : {10000, 100000, 400000})
            b->Args({duplicate, n});
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(findErrorsOfLargeTables)->Apply(sizes);
BENCHMARK(sqliteChecksOfLargeTables)->Apply(sizes)->UseManualTime()->Iterations(1);
