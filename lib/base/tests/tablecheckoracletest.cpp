// The check of all tables against the same rules written as SQL over SQLite (python3's
// sqlite3 module, tablecheckoracle.py): seeded random table sets with bad values, NaN,
// duplicates, dangling and empty ids and missing tables. The records of every step must
// agree as sets, the missing tables must be logged alike, and the order of the records is
// checked on its own against the order of the checks.

#include "tablecheckharness.hpp"
#include "tablejson.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tablechecktest;
using zorv::rowapi::findErrors;

// --- Random tables -----------------------------------------------------------------------

class RandomTables
{
public:
    explicit RandomTables(unsigned seed) : random(seed) {}

    AnyTables make()
    {
        AnyTables tables;
        for (const Type type : zorv::rowapi::allTypes) {
            if (chance(0.08))
                continue; // a missing table
            withType(type, [&](auto typeConstant) { tables.push_back(makeTable<decltype(typeConstant)::value>()); });
        }
        std::shuffle(tables.begin(), tables.end(), random); // the order of the list does not matter
        // A second table of a type is never looked at.
        withType(pick(zorv::rowapi::allTypes), [&](auto typeConstant) {
            tables.push_back(makeTable<decltype(typeConstant)::value>());
        });
        return tables;
    }

private:
    template <typename C>
    typename C::value_type pick(const C &values)
    {
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    CellValue cell(Type type, int column)
    {
        static const std::vector<QString> ids = {"A", "A", "B", "a", "A ", "", QString()};
        static const std::vector<double> numbers = {1,
                                                    2.5,
                                                    2.5,
                                                    0.5,
                                                    0.0,
                                                    -0.0,
                                                    std::numeric_limits<double>::quiet_NaN(),
                                                    -std::numeric_limits<double>::denorm_min(),
                                                    -1,
                                                    std::nextafter(1.0, 2.0),
                                                    std::numeric_limits<double>::infinity()};
        static const std::vector<std::int32_t> integers = {1, 2, 0, -1};
        static const std::vector<QString> profiles = {rectangularProfile(40, 20, 9.9), rectangularProfile(40, 20, 10),
                                                      circularProfile(20, 9.9), circularProfile(20, 15),
                                                      QStringLiteral("[1]"), QString(),
                                                      QStringLiteral(R"({"type":"oval","content":{}})")};
        if (type == Type::tubeProfile && column == 3)
            return {pick(profiles)};
        return {pick(ids), pick(numbers), pick(integers)};
    }

    template <Type T>
    AnyTable makeTable()
    {
        Table<T> rows;
        const int count = std::uniform_int_distribution<int>(0, 7)(random);
        for (int r = 0; r < count; ++r) {
            if (!rows.empty() && chance(0.25)) {
                rows.push_back(pick(rows)); // a duplicate
                continue;
            }
            Row<T> row;
            for (int c = 0; c < int(zorv::rowapi::fieldCount(T)); ++c)
                setCell<T>(row, c, cell(T, c));
            rows.push_back(row);
        }
        return zorv::rowapi::makeAnyTable<T>(std::move(rows));
    }

    std::mt19937 random;
};

// --- The exchange with the oracle --------------------------------------------------------

// A record in the oracle's line form.
std::string recordLine(const TableError &error)
{
    std::ostringstream out;
    out << error.index();
    std::visit(
        [&](const auto &r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, zorv::rowapi::ReferringEntryMissingTableError>)
                out << ' ' << r.affectedRowType << ' ' << r.affectedColumnIndex << ' ' << r.relatedRowType << ' '
                    << r.relatedRowIndex << ' ' << r.relatedColumnIndex;
            else if constexpr (std::is_same_v<R, zorv::rowapi::ReferredEntryMissingTableError>)
                out << ' ' << r.affectedRowType << ' ' << r.affectedRowIndex << ' ' << r.affectedColumnIndex << ' '
                    << r.relatedRowType << ' ' << r.relatedColumnIndex << ' ' << jsonText(r.referredId);
            else if constexpr (std::is_same_v<R, zorv::rowapi::InvalidValueTableError>)
                out << ' ' << r.affectedRowType << ' ' << r.affectedRowIndex << ' ' << r.affectedColumnIndex;
            else
                out << ' ' << r.affectedRowType << ' ' << r.affectedRowIndex << ' ' << r.affectedColumnIndex << ' '
                    << r.relatedRowIndex;
        },
        error);
    return out.str();
}

struct OracleAnswer
{
    std::map<std::pair<int, int>, std::vector<std::string>> steps; // by kind and table
    std::vector<std::string> missing;
};

std::pair<int, int> stepOf(const std::string &line)
{
    std::istringstream in(line);
    int kind = 0;
    int type = 0;
    in >> kind >> type;
    return {kind, type};
}

OracleAnswer askOracle(const AnyTables &tables)
{
    OracleAnswer answer;
    const std::string dir = zorvtest::makeTempDir("tablecheckoracle");
    const std::string in = dir + "/tables.json";
    const std::string out = dir + "/answer.txt";
    std::ofstream(in) << jsonTables(tables);
    const std::string command = zorvtest::python() + " " + TABLECHECK_ORACLE_SCRIPT + " " + in + " " + out;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the oracle failed: " << command;
        return answer;
    }
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("missing ", 0) == 0)
            answer.missing.push_back(line.substr(8));
        else if (!line.empty())
            answer.steps[stepOf(line)].push_back(line);
    }
    return answer;
}

// The position of a record within the order of the checks: the phase (its kind), the
// table, then within a step the check or rule (the column: every table runs its checks and
// rules in column order) and the row, or for collisions the pair and the member.
std::tuple<int, int, int, int, int> orderKey(const TableError &error)
{
    return std::visit(
        [&](const auto &r) -> std::tuple<int, int, int, int, int> {
            using R = std::decay_t<decltype(r)>;
            const int kind = int(error.index());
            if constexpr (std::is_same_v<R, zorv::rowapi::ReferringEntryMissingTableError>)
                return {kind, r.affectedRowType, r.affectedColumnIndex, r.relatedRowIndex, 0};
            else if constexpr (std::is_same_v<R, zorv::rowapi::UniqueMemberCollisionTableError>)
                return {kind, r.affectedRowType, r.relatedRowIndex, r.affectedRowIndex, r.affectedColumnIndex};
            else
                return {kind, r.affectedRowType, r.affectedColumnIndex, r.affectedRowIndex, 0};
        },
        error);
}

TEST(TableCheckOracle, EveryStepAgreesWithSqlite)
{
    ZORV_REQUIRE_PYTHON("sqlite3");
    int records = 0;
    int missingLines = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const AnyTables tables = RandomTables(seed).make();
        MissingTableLog log;
        const TableErrors errors = findErrors(tables);
        const OracleAnswer answer = askOracle(tables);

        std::map<std::pair<int, int>, std::vector<std::string>> steps;
        for (const TableError &error : errors) {
            const std::string line = recordLine(error);
            steps[stepOf(line)].push_back(line);
        }
        for (auto *side : {&steps, const_cast<decltype(steps) *>(&answer.steps)}) {
            for (auto &[step, lines] : *side)
                std::sort(lines.begin(), lines.end());
        }
        for (const auto &[step, lines] : answer.steps)
            EXPECT_EQ(steps[step], lines) << "kind " << step.first << " table " << step.second;
        for (const auto &[step, lines] : steps) {
            if (!answer.steps.count(step)) {
                EXPECT_EQ(lines, std::vector<std::string>{}) << "kind " << step.first << " table " << step.second;
            }
        }
        EXPECT_EQ(log.names(), answer.missing);

        for (std::size_t i = 1; i < errors.size(); ++i)
            ASSERT_LT(orderKey(errors[i - 1]), orderKey(errors[i])) << "record " << i;
        records += int(errors.size());
        missingLines += int(answer.missing.size());
    }
    // The random sets reach every kind of record and missing tables.
    EXPECT_GT(records, 2000);
    EXPECT_GT(missingLines, 40);
}

} // namespace
