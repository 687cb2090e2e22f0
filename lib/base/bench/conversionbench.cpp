// The conversion of table data from the table server: legacy JSON texts of all 57 tables
// into one blob of tables (legacyTableToTableBlob), and a blob of all 57 tables back into
// tables (blobToUserTables), with n rows in every table. Beside each, stock cereal does the
// same work on the same bytes with plain structs (std::string texts, no bounds checks):
// the JSON texts read into vectors of plain rows and written into one portable binary
// archive, and the blob read into vectors of plain rows.

#include "legacytext.hpp"
#include "rowfiller.hpp"

#include "zorvbase/data/rowtypes.hpp"
#include "data/tablecheckrules.hpp"
#include "zorvbase/databaseutilities.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <QJsonObject>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using zorv::rowapi::AnyTables;
using zorv::rowapi::Row;
using zorv::rowapi::Table;
using zorv::rowapi::Type;
constexpr std::size_t typeCount = zorv::rowapi::typeCount;

// --- The peer's plain rows --------------------------------------------------------------

struct PlainText
{
    std::string value;
    template <class Archive>
    void serialize(Archive &ar)
    {
        ar(value);
    }
};

template <typename C>
using Plain = std::conditional_t<std::is_same_v<C, QString>, PlainText,
                                 std::conditional_t<std::is_enum_v<C>, std::int32_t, C>>;

template <typename Tuple>
struct PlainTuple;
template <typename... C>
struct PlainTuple<std::tuple<const C &...>>
{
    using type = std::tuple<Plain<C>...>;
};

// The fields in stored order, as positions in declared order: the four tables whose
// stored order differs from their declaration, and the others.
template <Type T>
constexpr auto storedOrder()
{
    if constexpr (T == Type::transportationCosts)
        return std::index_sequence<2, 3, 4, 5, 0, 1, 6, 7, 8>{};
    else if constexpr (T == Type::sheet)
        return std::index_sequence<0, 1, 6, 2, 3, 4, 5>{};
    else if constexpr (T == Type::upperDieGroup || T == Type::lowerDieGroup)
        return std::index_sequence<0, 3, 1, 2>{};
    else
        return std::make_index_sequence<zorv::rowapi::fieldCount(T)>{};
}

// A row of type T as a plain struct: its fields in declared order, serialised in stored
// order under today's key names.
template <Type T>
struct PlainRow
{
    typename PlainTuple<decltype(zorv::rowapi::detail::columns<T>(std::declval<const Row<T> &>()))>::type fields;

    template <class Archive>
    void serialize(Archive &ar, std::uint32_t)
    {
        static const std::vector<std::string> &names = legacytest::declaredFields().at(T).second;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ar(cereal::make_nvp(names[I].c_str(), std::get<I>(fields))...);
        }(storedOrder<T>());
    }
};

template <std::size_t... I>
auto plainTablesVariant(std::index_sequence<I...>) -> std::variant<std::vector<PlainRow<static_cast<Type>(I)>>...>;
using PlainTable = decltype(plainTablesVariant(std::make_index_sequence<typeCount>{}));

// Stock cereal on a blob of tables: the count, then per table its type and its rows.
std::vector<PlainTable> readPlainBlob(const QByteArray &blob)
{
    std::istringstream stream(std::string(blob.constData(), static_cast<std::size_t>(blob.size())), std::ios::binary);
    cereal::PortableBinaryInputArchive ar(stream);
    std::uint64_t count = 0;
    ar(cereal::make_size_tag(count));
    std::vector<PlainTable> tables(count);
    for (PlainTable &table : tables) {
        std::int32_t index = 0;
        ar(index);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((index == static_cast<std::int32_t>(I)
                  ? (void)ar(table.template emplace<I>())
                  : void()),
             ...);
        }(std::make_index_sequence<typeCount>{});
    }
    return tables;
}

// --- The data: all 57 tables with n rows each ---------------------------------------------

template <Type T>
std::vector<legacytest::LegacyField> legacyFields(const Row<T> &row)
{
    const std::vector<std::string> &names = legacytest::declaredFields().at(T).second;
    std::vector<legacytest::LegacyField> fields;
    std::size_t i = 0;
    std::apply(
        [&](const auto &...value) {
            (
                [&](const auto &v) {
                    using C = std::remove_cvref_t<decltype(v)>;
                    legacytest::LegacyField field{names[i++], legacytest::LegacyText{}};
                    if constexpr (std::is_same_v<C, QString>)
                        field.value = legacytest::LegacyText{v.toStdString()};
                    else if constexpr (std::is_enum_v<C>)
                        field.value = static_cast<std::int32_t>(v);
                    else
                        field.value = v;
                    fields.push_back(std::move(field));
                }(value),
                ...);
        },
        zorv::rowapi::detail::columns<T>(row));
    return fields;
}

struct Data
{
    AnyTables tables;
    QJsonObject legacy;                     // the legacy object of the program
    std::vector<std::string> legacyTexts;   // the same texts for the peer, in type order
    QByteArray blob;
    std::size_t legacyBytes = 0;
};

const Data &data(int n)
{
    static std::map<int, Data> cache;
    auto [it, added] = cache.try_emplace(n);
    if (!added)
        return it->second;
    Data &d = it->second;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                constexpr Type T = static_cast<Type>(I);
                Table<T> rows;
                legacytest::Rows legacyRows;
                for (int r = 0; r < n; ++r) {
                    rows.push_back(tablestest::filledRow<T>(r * 7 + int(I)));
                    legacyRows.push_back(legacyFields<T>(rows.back()));
                }
                const std::string text = legacytest::legacyText(zorv::rowapi::rowVersion(T), legacyRows);
                d.legacyBytes += text.size();
                d.legacyTexts.push_back(text);
                d.legacy.insert(QString::fromLatin1(vnenum::toString(T).data()), QString::fromStdString(text));
                d.tables.push_back(zorv::rowapi::makeAnyTable<T>(std::move(rows)));
            }(),
            ...);
    }(std::make_index_sequence<typeCount>{});
    d.blob = zorv::userTablesToBlob(d.tables);
    // Both sides must read what the other reads: every table from its text, every row from the blob.
    const auto fromLegacy = zorv::blobToUserTables(zorv::legacyTableToTableBlob(d.legacy));
    if (!fromLegacy || fromLegacy->size() != typeCount || readPlainBlob(d.blob).size() != typeCount)
        std::abort();
    return d;
}

// --- The benchmarks ------------------------------------------------------------------------

void legacyConversion(benchmark::State &state)
{
    const Data &d = data(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::legacyTableToTableBlob(d.legacy));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.legacyBytes));
}

template <Type T>
void readPlainText(const std::string &text, cereal::PortableBinaryOutputArchive &out)
{
    std::istringstream stream(text);
    cereal::JSONInputArchive ar(stream);
    std::vector<PlainRow<T>> rows;
    ar(rows);
    out(static_cast<std::int32_t>(T), rows);
}

void cerealLegacyConversion(benchmark::State &state)
{
    const Data &d = data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ostringstream stream(std::ios::binary);
        {
            cereal::PortableBinaryOutputArchive out(stream);
            out(cereal::make_size_tag(static_cast<std::uint64_t>(typeCount)));
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (readPlainText<static_cast<Type>(I)>(d.legacyTexts[I], out), ...);
            }(std::make_index_sequence<typeCount>{});
        }
        benchmark::DoNotOptimize(stream.str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.legacyBytes));
    state.SetLabel("compare|legacyConversion|legacy JSON texts into one binary archive (program: "
                   "legacyTableToTableBlob; peer: stock cereal JSON into plain structs, then portable "
                   "binary)|all 57 tables of n rows each");
}

void blobToTables(benchmark::State &state)
{
    const Data &d = data(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::blobToUserTables(d.blob));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.blob.size()));
}

void cerealBlobToTables(benchmark::State &state)
{
    const Data &d = data(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readPlainBlob(d.blob));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.blob.size()));
    state.SetLabel("compare|blobToTables|blob of tables into tables (program: blobToUserTables; peer: stock "
                   "cereal portable binary into plain structs)|all 57 tables of n rows each");
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(legacyConversion)->Apply(sizes);
BENCHMARK(cerealLegacyConversion)->Apply(sizes);
BENCHMARK(blobToTables)->Apply(sizes);
BENCHMARK(cerealBlobToTables)->Apply(sizes);
