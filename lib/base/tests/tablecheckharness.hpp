#pragma once

// Tables of rule cases for the table checks, run against the consistent tables of the
// fixture: each group of tables states its value rules, its number of unique members and
// its reference checks in run order, and the runners below turn every statement into
// probes at and beside its bounds with exact expected records.

#include "tablecheckfixture.hpp"
#include "tablejson.hpp"

#include "data/tablecheckrules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tablechecktest {

enum class Rule { notEmpty, positive, notNegative, unitFraction, tubeProfile };

struct ValueRule
{
    Type type;
    int column;
    Rule rule;
};

struct UniqueRule
{
    Type type;
    int members;
};

// One check of a table's required-referrer step (required) or reference step, with the
// referred table and column, in the order in which the table runs them.
struct ReferenceRule
{
    Type type;
    bool required;
    int column;
    Type referred;
    int referredColumn;
};

// --- Cells of rows of a type known only at run time --------------------------------------

// A value for a cell of any kind; each cell takes the member of its own kind.
struct CellValue
{
    QString text;
    double number = 0;
    std::int32_t integer = 0;
};

enum class CellKind { text, number, integer, other };

template <Type T, std::size_t I>
CellKind cellKindAt()
{
    using C = zorv::rowapi::detail::ColumnType<T, I>;
    if constexpr (std::is_same_v<C, QString>)
        return CellKind::text;
    else if constexpr (std::is_same_v<C, double>)
        return CellKind::number;
    else if constexpr (std::is_same_v<C, std::int32_t>)
        return CellKind::integer;
    else
        return CellKind::other;
}

template <Type T>
CellKind cellKind(int column)
{
    CellKind kind = CellKind::other;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((int(I) == column ? (kind = cellKindAt<T, I>(), 0) : 0), ...);
    }(std::make_index_sequence<zorv::rowapi::fieldCount(T)>{});
    return kind;
}

template <Type T>
void setCell(Row<T> &row, int column, const CellValue &value)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                if (int(I) != column)
                    return;
                using C = zorv::rowapi::detail::ColumnType<T, I>;
                auto &cell = const_cast<C &>(zorv::rowapi::detail::column<T, I>(row));
                if constexpr (std::is_same_v<C, QString>)
                    cell = value.text;
                else if constexpr (std::is_same_v<C, double>)
                    cell = value.number;
                else if constexpr (std::is_same_v<C, std::int32_t>)
                    cell = value.integer;
            }(),
            ...);
    }(std::make_index_sequence<zorv::rowapi::fieldCount(T)>{});
}

template <Type T>
QString textCell(const Row<T> &row, int column)
{
    QString text;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                if constexpr (std::is_same_v<zorv::rowapi::detail::ColumnType<T, I>, QString>) {
                    if (int(I) == column)
                        text = zorv::rowapi::detail::column<T, I>(row);
                }
            }(),
            ...);
    }(std::make_index_sequence<zorv::rowapi::fieldCount(T)>{});
    return text;
}

template <Type T>
bool columnHolds(const AnyTables &tables, int column, const QString &text)
{
    for (const Row<T> &row : rowsOf<T>(const_cast<AnyTables &>(tables))) {
        if (textCell<T>(row, column) == text)
            return true;
    }
    return false;
}

inline TableErrors ofKind(const TableErrors &errors, zorv::rowapi::TableErrorType kind)
{
    TableErrors result;
    for (const TableError &error : errors) {
        if (zorv::rowapi::tableErrorType(error) == kind)
            result.push_back(error);
    }
    return result;
}

// The consistent tables with the table of type T replaced by the given rows.
template <Type T>
AnyTables withRows(Table<T> rows)
{
    AnyTables tables = consistentTables();
    rowsOf<T>(tables) = std::move(rows);
    return tables;
}

// --- Probes of the value rules -----------------------------------------------------------

// A probe value and the rules that it breaks, as letters: e (notEmpty), p (positive),
// n (notNegative), f (unitFraction).
struct Probe
{
    const char *name;
    CellKind kind;
    CellValue value;
    const char *breaks;
};

inline const std::vector<Probe> &probes()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
    static const std::vector<Probe> all = {
        {"null text", CellKind::text, {QString()}, "e"},
        {"empty text", CellKind::text, {QStringLiteral("")}, "e"},
        {"blank", CellKind::text, {QStringLiteral(" ")}, ""},
        {"word", CellKind::text, {QStringLiteral("a")}, ""},
        {"0", CellKind::number, {{}, 0.0}, "p"},
        {"-0", CellKind::number, {{}, -0.0}, "p"},
        {"NaN", CellKind::number, {{}, nan}, "f"},
        {"smallest negative", CellKind::number, {{}, -tiny}, "pnf"},
        {"smallest positive", CellKind::number, {{}, tiny}, ""},
        {"-1", CellKind::number, {{}, -1.0}, "pnf"},
        {"1", CellKind::number, {{}, 1.0}, ""},
        {"just above 1", CellKind::number, {{}, std::nextafter(1.0, 2.0)}, "f"},
        {"infinity", CellKind::number, {{}, inf}, "f"},
        {"-infinity", CellKind::number, {{}, -inf}, "pnf"},
        {"integer 0", CellKind::integer, {{}, 0, 0}, "p"},
        {"integer -1", CellKind::integer, {{}, 0, -1}, "pn"},
        {"integer 1", CellKind::integer, {{}, 0, 1}, ""},
        {"smallest integer", CellKind::integer, {{}, 0, intMin}, "pn"},
    };
    return all;
}

inline char ruleLetter(Rule rule)
{
    switch (rule) {
    case Rule::notEmpty: return 'e';
    case Rule::positive: return 'p';
    case Rule::notNegative: return 'n';
    case Rule::unitFraction: return 'f';
    case Rule::tubeProfile: break;
    }
    return '?';
}

// Every rule of the list meets each probe of its column's kind in a row of its own, and
// every other column of the group's tables meets all probes without any record.
inline void checkValueRules(const std::vector<ValueRule> &rules, const std::vector<Type> &types)
{
    using zorv::rowapi::TableErrorType;
    for (const ValueRule &rule : rules) {
        if (rule.rule == Rule::tubeProfile)
            continue; // its probes are texts of geometries, in the tube group's cases
        withType(rule.type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            AnyTables fixture = consistentTables();
            const Row<T> base = rowsOf<T>(fixture)[0];
            Table<T> rows;
            TableErrors expected;
            for (const Probe &probe : probes()) {
                if (probe.kind != cellKind<T>(rule.column))
                    continue;
                Row<T> row = base;
                setCell<T>(row, rule.column, probe.value);
                if (std::string(probe.breaks).find(ruleLetter(rule.rule)) != std::string::npos)
                    expected.push_back(valueInvalid(T, int(rows.size()), rule.column));
                rows.push_back(row);
            }
            ASSERT_FALSE(rows.empty()) << vnenum::toString(T) << " column " << rule.column;
            EXPECT_EQ(ofKind(findErrors(T, withRows<T>(rows)), TableErrorType::valueInvalid), expected)
                << vnenum::toString(T) << " column " << rule.column;
        });
    }
    for (const Type type : types) {
        withType(type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            AnyTables tables = consistentTables();
            const Row<T> base = rowsOf<T>(tables)[0];
            Table<T> rows;
            for (const Probe &probe : probes()) {
                Row<T> row = base;
                for (int c = 0; c < int(zorv::rowapi::fieldCount(T)); ++c) {
                    const bool ruled = std::any_of(rules.begin(), rules.end(), [&](const ValueRule &rule) {
                        return rule.type == T && rule.column == c;
                    });
                    if (!ruled && cellKind<T>(c) == probe.kind)
                        setCell<T>(row, c, probe.value);
                }
                rows.push_back(row);
            }
            EXPECT_EQ(ofKind(findErrors(T, withRows<T>(rows)), TableErrorType::valueInvalid), TableErrors{})
                << vnenum::toString(T) << ": a column without a rule reported a value";
        });
    }
}

// --- Unique members ----------------------------------------------------------------------

inline QString otherCase(const QString &text)
{
    const QString upper = text.toUpper();
    return upper != text ? upper : text.toLower();
}

// Three rows equal in everything collide pairwise, one record per member; a change of one
// member alone (letter case, a trailing blank, the next number) separates two rows; a
// change of every other column does not; 0 and -0 agree and a NaN agrees with nothing.
inline void checkUniqueMembers(const std::vector<UniqueRule> &rules)
{
    using zorv::rowapi::TableErrorType;
    for (const UniqueRule &rule : rules) {
        withType(rule.type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            const std::string name(vnenum::toString(T));
            AnyTables fixture = consistentTables();
            const Row<T> base = rowsOf<T>(fixture)[0];
            const auto collisions = [](const Table<T> &rows) {
                return ofKind(findErrors(T, withRows<T>(rows)), TableErrorType::uniqueMemberCollision);
            };
            const auto pairRecords = [&](std::initializer_list<std::pair<int, int>> pairs) {
                TableErrors expected;
                for (const auto &[later, earlier] : pairs) {
                    for (int c = 0; c < rule.members; ++c)
                        expected.push_back(collision(T, later, c, earlier));
                }
                return expected;
            };
            EXPECT_EQ(collisions({base, base, base}), pairRecords({{1, 0}, {2, 0}, {2, 1}})) << name;

            for (int m = 0; m < rule.members; ++m) {
                std::vector<std::pair<CellValue, CellValue>> apart;
                if (cellKind<T>(m) == CellKind::text) {
                    const QString text = textCell<T>(base, m);
                    apart.push_back({{text}, {text + QLatin1Char(' ')}});
                    const QString word = text.isEmpty() ? QStringLiteral("a") : text;
                    apart.push_back({{word}, {otherCase(word)}});
                } else {
                    for (const double number : {0.0, 2.5})
                        apart.push_back({{{}, number}, {{}, std::nextafter(number, 10.0)}});
                }
                for (const auto &[one, other] : apart) {
                    Row<T> a = base;
                    Row<T> b = base;
                    setCell<T>(a, m, one);
                    setCell<T>(b, m, other);
                    EXPECT_EQ(collisions({a, b}), TableErrors{}) << name << " member " << m;
                }
                if (cellKind<T>(m) == CellKind::number) {
                    Row<T> zero = base;
                    Row<T> negativeZero = base;
                    setCell<T>(zero, m, {{}, 0.0});
                    setCell<T>(negativeZero, m, {{}, -0.0});
                    EXPECT_EQ(collisions({zero, negativeZero}), pairRecords({{1, 0}})) << name << " member " << m;
                    Row<T> nan = base;
                    setCell<T>(nan, m, {{}, std::numeric_limits<double>::quiet_NaN()});
                    EXPECT_EQ(collisions({nan, base, nan}), TableErrors{}) << name << " member " << m;
                }
            }

            Row<T> changed = base;
            for (int c = rule.members; c < int(zorv::rowapi::fieldCount(T)); ++c) {
                setCell<T>(changed, c, {QStringLiteral("other"), std::numeric_limits<double>::quiet_NaN(), -7});
            }
            EXPECT_EQ(collisions({base, changed}), pairRecords({{1, 0}})) << name << ": only the members count";
        });
    }
}

// Whether two rows agree in their first `members` cells: texts exactly, numbers by ==.
template <Type T>
bool leadingCellsAgree(const Row<T> &a, const Row<T> &b, int members)
{
    bool agree = true;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((int(I) < members ? (agree = agree && zorv::rowapi::detail::column<T, I>(a) ==
                                                   zorv::rowapi::detail::column<T, I>(b),
                              0)
                           : 0),
         ...);
    }(std::make_index_sequence<zorv::rowapi::fieldCount(T)>{});
    return agree;
}

// Seeded random tables drawn from a few values each (equal texts and numbers, letter case,
// 0 and -0, NaN) and repeated rows: the collisions found through the sort must be the
// records of the pass over all pairs i < j (i outer, j inner), in that order.
inline void checkUniqueMembersAgainstAllPairs(const std::vector<UniqueRule> &rules)
{
    using zorv::rowapi::TableErrorType;
    std::mt19937 random(56);
    const std::vector<QString> texts = {"A", "a", "B", "", QString()};
    const std::vector<double> numbers = {1, 2.5, 0.0, -0.0, std::numeric_limits<double>::quiet_NaN()};
    for (const UniqueRule &rule : rules) {
        withType(rule.type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            AnyTables fixture = consistentTables();
            const Row<T> base = rowsOf<T>(fixture)[0];
            for (int round = 0; round < 20; ++round) {
                Table<T> rows;
                const int count = std::uniform_int_distribution<int>(0, 40)(random);
                for (int r = 0; r < count; ++r) {
                    if (!rows.empty() && random() % 4 == 0) {
                        rows.push_back(rows[random() % rows.size()]);
                        continue;
                    }
                    Row<T> row = base;
                    for (int c = 0; c < rule.members; ++c) {
                        if (random() % 3 != 0)
                            setCell<T>(row, c, {texts[random() % texts.size()], numbers[random() % numbers.size()],
                                                std::int32_t(random() % 3)});
                    }
                    rows.push_back(row);
                }
                TableErrors expected;
                for (int i = 0; i + 1 < count; ++i) {
                    for (int j = i + 1; j < count; ++j) {
                        if (leadingCellsAgree<T>(rows[i], rows[j], rule.members)) {
                            for (int c = 0; c < rule.members; ++c)
                                expected.push_back(collision(T, j, c, i));
                        }
                    }
                }
                EXPECT_EQ(ofKind(findErrors(T, withRows<T>(rows)), TableErrorType::uniqueMemberCollision), expected)
                    << vnenum::toString(T) << " round " << round;
            }
        });
    }
}

// --- References --------------------------------------------------------------------------

// Appends a copy of the first row of the table of the given type, with one text cell
// changed when asked; returns the new row's index. Run-time types keep the reference
// runner from instantiating every pair of row types.
inline int appendCopyOfFirstRow(AnyTables &tables, Type type, std::optional<std::pair<int, QString>> cell)
{
    int index = 0;
    withType(type, [&](auto typeConstant) {
        constexpr Type T = decltype(typeConstant)::value;
        Row<T> row = rowsOf<T>(tables)[0];
        if (cell)
            setCell<T>(row, cell->first, {cell->second});
        index = int(rowsOf<T>(tables).size());
        rowsOf<T>(tables).push_back(row);
    });
    return index;
}

inline bool holdsText(const AnyTables &tables, Type type, int column, const QString &text)
{
    bool holds = false;
    withType(type, [&](auto typeConstant) { holds = columnHolds<decltype(typeConstant)::value>(tables, column, text); });
    return holds;
}

// Each reference check of a table meets a dangling id twice (each walked row counts), an
// empty id and a referred table that holds its key twice; each required-referrer check
// meets two unused rows and a row with an empty key in the referred table. The records
// come check by check in run order. Without the referred table, or without the table
// itself, each check logs the first of its two tables that is missing.
inline void checkReferences(const std::vector<ReferenceRule> &rules, const std::vector<Type> &types)
{
    using zorv::rowapi::TableErrorType;
    for (const Type type : types) {
        withType(type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            const std::string name(vnenum::toString(T));
            std::vector<ReferenceRule> own;
            for (const ReferenceRule &rule : rules) {
                if (rule.type == T)
                    own.push_back(rule);
            }
            MissingTableLog log;

            // References: rows appended to the table itself.
            AnyTables tables = consistentTables();
            TableErrors expected;
            for (const ReferenceRule &rule : own) {
                if (rule.required)
                    continue;
                const Type R = rule.referred;
                appendCopyOfFirstRow(tables, R, std::nullopt); // a key held twice changes nothing
                const bool emptyKeyExists = holdsText(tables, R, rule.referredColumn, QString());
                for (const QString &id : {QStringLiteral("dangling"), QString(), QStringLiteral("dangling")}) {
                    const int r = appendCopyOfFirstRow(tables, T, std::pair(rule.column, id));
                    if (!id.isEmpty() || !emptyKeyExists)
                        expected.push_back(referredMissing(T, r, rule.column, R, rule.referredColumn, id));
                }
            }
            EXPECT_EQ(ofKind(findErrors(T, tables), TableErrorType::referredEntryMissing), expected) << name;

            // Required referrers: rows appended to the referred tables.
            tables = consistentTables();
            expected.clear();
            for (const ReferenceRule &rule : own) {
                if (!rule.required)
                    continue;
                const Type R = rule.referred;
                const bool emptyNamed = holdsText(tables, T, rule.column, QString());
                for (const QString &key : {QStringLiteral("unused"), QStringLiteral("unused"), QString()}) {
                    const int r = appendCopyOfFirstRow(tables, R, std::pair(rule.referredColumn, key));
                    if (!key.isEmpty() || !emptyNamed)
                        expected.push_back(referringMissing(T, rule.column, R, r, rule.referredColumn));
                }
            }
            EXPECT_EQ(ofKind(findErrors(T, tables), TableErrorType::referringEntryMissing), expected) << name;

            EXPECT_TRUE(log.names().empty()) << name;

            // Missing tables.
            for (const ReferenceRule &rule : own) {
                log.clear();
                AnyTables without = consistentTables();
                std::erase_if(without, [&](const AnyTable &t) { return zorv::rowapi::typeOf(t) == rule.referred; });
                std::size_t expectedLines = 0;
                for (const ReferenceRule &other : own)
                    expectedLines += other.referred == rule.referred ? 1 : 0;
                const TableErrors errors = findErrors(T, without);
                EXPECT_EQ(ofKind(errors, TableErrorType::referredEntryMissing).size() +
                              ofKind(errors, TableErrorType::referringEntryMissing).size(),
                          0u)
                    << name;
                EXPECT_EQ(log.names(),
                          std::vector<std::string>(expectedLines, std::string(vnenum::toString(rule.referred))))
                    << name;
            }
            log.clear();
            AnyTables withoutSelf = consistentTables();
            removeTable<T>(withoutSelf);
            EXPECT_EQ(findErrors(T, withoutSelf), TableErrors{}) << name;
            EXPECT_EQ(log.names(), std::vector<std::string>(own.size(), name)) << name;
        });
    }
}

} // namespace tablechecktest
