// zorv.tables on large tables: a commit that finds nothing changed among the 57 tables
// (a bendDeduction of 100,000 rows among them), a commit of one changed table of 4 MiB of
// blob, and the byte form of serialize written and read, beside the Python struct decoder
// of the tests reading the same bytes.

#include "scripting/jstables.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/data/tableblob.hpp"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace {

using zorv::backend::JsTables;
using zorv::rowapi::AnyTable;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Type;

constexpr std::size_t bendDeductionRows = 100000;

// The 57 tables, the defaults with a large bendDeduction; every call builds its own texts,
// so that two calls share no string data and a comparison reads every character.
AnyTables largeTables()
{
    AnyTables tables;
    for (const Type type : zorv::rowapi::allTypes) {
        if (type != Type::bendDeduction) {
            tables.push_back(zorv::rowapi::defaultTable(type));
            continue;
        }
        zorv::rowapi::Table<Type::bendDeduction> rows;
        rows.reserve(bendDeductionRows);
        for (std::size_t i = 0; i < bendDeductionRows; ++i) {
            rows.push_back({QStringLiteral("material-%1").arg(i % 40), QStringLiteral("upper-%1").arg(i % 7),
                            QStringLiteral("lower-%1").arg(i % 11), 0.5 + static_cast<double>(i % 30) * 0.25,
                            static_cast<double>(i % 180), 0.1 * static_cast<double>(i % 17),
                            0.01 * static_cast<double>(i)});
        }
        tables.push_back(zorv::rowapi::makeAnyTable<Type::bendDeduction>(std::move(rows)));
    }
    return tables;
}

zorv::DbStateMap currentStates()
{
    zorv::DbStateMap states{};
    for (const Type type : zorv::rowapi::allTypes)
        states[static_cast<std::size_t>(type)] =
            zorv::DbTableVersioned{0, static_cast<std::int32_t>(zorv::rowapi::rowVersion(type))};
    return states;
}

// A tables object holding the stored tables as its internal ones, its lists relayed back
// as the engine does.
struct Tables
{
    zorv::backend::ScriptReferencer *referencer = nullptr;
    zorv::backend::CallProfile profile;
    JsTables object{&referencer, &profile};
    std::size_t commits = 0;

    explicit Tables(const AnyTables &stored)
    {
        QObject::connect(&object, &JsTables::internalTablesChanged, &object, &JsTables::onInternalTablesChanged);
        QObject::connect(&object, &JsTables::setDatabaseTables, [this](const AnyTables &) { ++commits; });
        object.onDatabaseTablesChanged(stored, currentStates());
        // The internal tables hold the same content in other strings.
        object.onInternalTablesChanged(largeTables());
    }
};

void BM_commitUnchanged(benchmark::State &state)
{
    Tables tables(largeTables());
    for (auto _ : state)
        tables.object.commitImpl();
    if (tables.commits != 0)
        state.SkipWithError("an unchanged table was sent");
}
BENCHMARK(BM_commitUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_commitOneChanged4MiB(benchmark::State &state)
{
    Tables tables(largeTables());
    // A setting table of exactly 4 MiB of blob: 29 bytes of frame and key, the rest value.
    const auto setting = [](char fill) {
        return zorv::rowapi::makeAnyTable<Type::setting>(
            {{QStringLiteral("k"), QString(static_cast<int>(zorv::backend::tableSizeLimit - 30), QLatin1Char(fill))}});
    };
    const AnyTable variants[] = {setting('a'), setting('b')};
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tables.object.setInternalTableImpl(variants[round++ % 2]);
        state.ResumeTiming();
        tables.object.commitImpl();
    }
    if (tables.commits != round)
        state.SkipWithError("a changed table was not sent");
}
BENCHMARK(BM_commitOneChanged4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<Type> allTypes()
{
    return {zorv::rowapi::allTypes.begin(), zorv::rowapi::allTypes.end()};
}

void BM_serialize(benchmark::State &state)
{
    Tables tables({});
    QByteArray bytes;
    for (auto _ : state)
        bytes = tables.object.serializeImpl(allTypes());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_serialize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_deserialize(benchmark::State &state)
{
    Tables tables({});
    const QByteArray bytes = tables.object.serializeImpl(allTypes());
    for (auto _ : state) {
        if (!JsTables::deserializeImpl(bytes)) {
            state.SkipWithError("the bytes did not read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_deserialize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoder of the tests, timed by itself (without Python's start-up) on the same bytes.
void BM_pythonStructDecode(benchmark::State &state)
{
    Tables tables({});
    const QByteArray bytes = tables.object.serializeImpl(allTypes());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.dat"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral(ZORV_PYTHON), {QStringLiteral(TABLEBYTES_SCRIPT), QStringLiteral("decode"), path});
        bool ok = false;
        const double seconds = python.waitForFinished(300000) && python.exitCode() == 0
                                   ? python.readAllStandardOutput().trimmed().toDouble(&ok)
                                   : 0.0;
        if (!ok) {
            state.SkipWithError("the Python decoder failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetLabel(QStringLiteral("compare|BM_deserialize|byte form of serialize read back (program: deserialize "
                                  "into tables; peer: Python struct, the decoder of the tests)|the 57 tables, "
                                  "defaults with a bendDeduction of 100,000 rows (%1 MB)")
                       .arg(static_cast<double>(bytes.size()) / 1e6, 0, 'f', 1)
                       .toStdString());
}
BENCHMARK(BM_pythonStructDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
