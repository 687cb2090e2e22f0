// The default tables: the bend deduction table (its 2.3 MB resource parsed and read
// through the QVariant archive, as the program does once) beside nlohmann-json parsing the
// same file into plain records in the same run, the table handed out after that, and all
// 57 defaults one after the other.

#include "data/benddeductions.hpp"
#include "zorvbase/data/defaulttables.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using zorv::rowapi::Type;

std::size_t bendDeductionRows(const zorv::rowapi::AnyTable &table)
{
    return std::get<static_cast<std::size_t>(Type::bendDeduction)>(table).size();
}

void defaultBendDeductions(benchmark::State &state)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        const zorv::rowapi::AnyTable table =
            zorv::rowapi::detail::bendDeductionsFromFile(QStringLiteral(":/tables/bend_deductions.json"));
        rows = bendDeductionRows(table);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (rows == 0)
        state.SkipWithError("the bend deduction resource gave no rows");
}

// Every request after the first: a copy of the parsed table.
void defaultBendDeductionsAgain(benchmark::State &state)
{
    std::size_t rows = bendDeductionRows(zorv::rowapi::defaultTable(Type::bendDeduction));
    for (auto _ : state) {
        const zorv::rowapi::AnyTable table = zorv::rowapi::defaultTable(Type::bendDeduction);
        rows = bendDeductionRows(table);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

struct PlainDeduction
{
    std::string sheetBendingMaterialId;
    std::string upperDieGroupId;
    std::string lowerDieGroupId;
    double thickness = 0.0;
    double bendAngle = 0.0;
    double innerRadius = 0.0;
    double sharpDeduction = 0.0;
};

// The same work for the peer: read the file, parse it, take every row out by key.
void nlohmannBendDeductions(benchmark::State &state)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        std::ifstream in(BEND_DEDUCTIONS_JSON, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const nlohmann::json document = nlohmann::json::parse(text);
        std::vector<PlainDeduction> deductions;
        deductions.reserve(document.size());
        for (const auto &row : document) {
            deductions.push_back({row.at("sheetBendingMaterialId").get<std::string>(),
                                  row.at("upperDieGroupId").get<std::string>(),
                                  row.at("lowerDieGroupId").get<std::string>(), row.at("thickness").get<double>(),
                                  row.at("bendAngle").get<double>(), row.at("innerRadius").get<double>(),
                                  row.at("sharpDeduction").get<double>()});
        }
        rows = deductions.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel("compare|defaultBendDeductions|default bend deduction table, first request (program: the "
                   "resource through QJsonDocument and the QVariant archive, from the compressed resource; peer: "
                   "nlohmann-json from the file into plain records)|bend_deductions.json, 2.3 MB, 11,029 rows");
}

void allDefaultTables(benchmark::State &state)
{
    for (auto _ : state) {
        for (const Type type : zorv::rowapi::allTypes) {
            const zorv::rowapi::AnyTable table = zorv::rowapi::defaultTable(type);
            benchmark::DoNotOptimize(&table);
        }
    }
}

} // namespace

BENCHMARK(defaultBendDeductions)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmannBendDeductions)->Unit(benchmark::kMillisecond);
BENCHMARK(defaultBendDeductionsAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(allDefaultTables)->Unit(benchmark::kMillisecond);
