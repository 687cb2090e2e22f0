#pragma once

// The machinery of the table checks, for the files that hold the rules of each group of
// tables (tablecheck<group>.cpp). Not part of the public interface.
//
// A group file specialises TableRules<T> for each of its tables: the value rules in column
// order, the number of unique members (always the leading columns), and the
// required-referrer and reference checks in the order in which they run. The four step
// templates below turn those rules into the steps of the table, and addTableSteps<T> enters
// them into the table of steps that the entry points run.

#include "zorvbase/data/tablecheck.hpp"

#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorv::rowapi::detail {

// The fields of a row as a tuple of references, in declared order: a column index of the
// checks is a position in this tuple. The structured binding fails to compile when
// fieldCount(T) disagrees with the row record.
template <Type T>
auto columns(const Row<T> &row)
{
    constexpr std::size_t n = fieldCount(T);
    static_assert(n >= 2 && n <= 11, "a row has 2 to 11 fields");
    if constexpr (n == 2) {
        const auto &[c0, c1] = row;
        return std::tie(c0, c1);
    } else if constexpr (n == 3) {
        const auto &[c0, c1, c2] = row;
        return std::tie(c0, c1, c2);
    } else if constexpr (n == 4) {
        const auto &[c0, c1, c2, c3] = row;
        return std::tie(c0, c1, c2, c3);
    } else if constexpr (n == 5) {
        const auto &[c0, c1, c2, c3, c4] = row;
        return std::tie(c0, c1, c2, c3, c4);
    } else if constexpr (n == 6) {
        const auto &[c0, c1, c2, c3, c4, c5] = row;
        return std::tie(c0, c1, c2, c3, c4, c5);
    } else if constexpr (n == 7) {
        const auto &[c0, c1, c2, c3, c4, c5, c6] = row;
        return std::tie(c0, c1, c2, c3, c4, c5, c6);
    } else if constexpr (n == 8) {
        const auto &[c0, c1, c2, c3, c4, c5, c6, c7] = row;
        return std::tie(c0, c1, c2, c3, c4, c5, c6, c7);
    } else if constexpr (n == 9) {
        const auto &[c0, c1, c2, c3, c4, c5, c6, c7, c8] = row;
        return std::tie(c0, c1, c2, c3, c4, c5, c6, c7, c8);
    } else if constexpr (n == 10) {
        const auto &[c0, c1, c2, c3, c4, c5, c6, c7, c8, c9] = row;
        return std::tie(c0, c1, c2, c3, c4, c5, c6, c7, c8, c9);
    } else {
        const auto &[c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10] = row;
        return std::tie(c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10);
    }
}

template <Type T, std::size_t C>
const auto &column(const Row<T> &row)
{
    return std::get<C>(columns<T>(row));
}

template <Type T, std::size_t C>
using ColumnType = std::remove_cvref_t<decltype(column<T, C>(std::declval<const Row<T> &>()))>;

[[nodiscard]] constexpr std::int32_t typeNumber(Type type)
{
    return static_cast<std::int32_t>(type);
}

// --- Value rules: a column and the test that makes its value invalid -------------------
//
// The number rules are plain comparisons with their bound: a NaN fails every comparison,
// so it breaks a rule only where the rule demands that the value lie inside a range.

// A text of length 0 (a null text too); a text of blanks is not empty.
template <std::size_t C>
struct NotEmpty
{
    static constexpr std::size_t column = C;
    static bool invalid(const QString &value) { return value.isEmpty(); }
};

// 0 and -0 are invalid; a NaN is not.
template <std::size_t C>
struct Positive
{
    static constexpr std::size_t column = C;
    template <typename V>
    static bool invalid(V value)
    {
        return value <= V{0};
    }
};

// 0 and -0 are valid, and so is a NaN.
template <std::size_t C>
struct NotNegative
{
    static constexpr std::size_t column = C;
    template <typename V>
    static bool invalid(V value)
    {
        return value < V{0};
    }
};

// A fraction from 0 to 1, both included; a NaN is invalid.
template <std::size_t C>
struct UnitFraction
{
    static constexpr std::size_t column = C;
    static bool invalid(double value) { return !(value >= 0.0 && value <= 1.0); }
};

// --- References --------------------------------------------------------------------------

// Column Column of this table names a row of Referred by its column ReferredColumn: every
// value must be found there.
template <std::size_t Column, Type Referred, std::size_t ReferredColumn>
struct Reference
{
};

// Every row of Referred must be named, by its column ReferredColumn, in column Column of
// at least one row of this table.
template <std::size_t Column, Type Referred, std::size_t ReferredColumn>
struct RequiredReferrer
{
};

// The rules of one table; specialised by the group files.
template <Type T>
struct TableRules;

// The parts that most tables lack; a specialisation derives from it and states its own.
struct NoRules
{
    using Values = std::tuple<>;
    using RequiredReferrers = std::tuple<>;
    using References = std::tuple<>;
};

// --- The reference checks ----------------------------------------------------------------

enum class ReferenceKind {
    reference, // the walked table refers to the searched one
    requiredReferrer, // the walked table must be referred to by the searched one
};

// Asks the processor to fetch a text's characters ahead of their use: a large table's
// texts lie scattered over the heap, and walking them one after the other waits for memory
// on every one.
inline void prefetchText(const QString &text)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    __builtin_prefetch(const_cast<QString &>(text).data_ptr());
#else
    __builtin_prefetch(text.data_ptr().data());
#endif
}

// Fetches ahead the texts among the first K members of a row.
template <Type T, std::size_t K>
void prefetchTextMembers(const Row<T> &row)
{
    const auto c = columns<T>(row);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto fetch = [](const auto &value) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, QString>)
                prefetchText(value);
        };
        (fetch(std::get<I>(c)), ...);
    }(std::make_index_sequence<K>{});
}

// The rows ahead of the one in work whose texts are fetched.
inline constexpr std::size_t prefetchDistance = 16;

// The cells of one text column, in row order, read in place: the rows of a table lie in
// one array, so the cell of row r lies r row sizes after the first one.
class TextCells
{
public:
    TextCells() = default;
    TextCells(const QString *first, std::size_t stride, std::size_t count)
        : firstCell(reinterpret_cast<const unsigned char *>(first)), rowSize(stride), rows(count)
    {
    }
    [[nodiscard]] std::size_t size() const { return rows; }
    const QString &operator[](std::size_t r) const
    {
        return *reinterpret_cast<const QString *>(firstCell + r * rowSize);
    }

private:
    const unsigned char *firstCell = nullptr;
    std::size_t rowSize = 0;
    std::size_t rows = 0;
};

// One text column of one table, reached without its row type, so that all reference
// checks share one compiled body (usertables.cpp).
struct TextColumn
{
    Type table = Type::sheetMaterial;
    std::int32_t column = 0;
    // The column's cells of the first table of that type; nothing when there is no such
    // table.
    std::optional<TextCells> (*cells)(const AnyTables &tables) = nullptr;
};

template <Type T, std::size_t C>
std::optional<TextCells> textCells(const AnyTables &tables)
{
    static_assert(std::is_same_v<ColumnType<T, C>, QString>, "references are between text columns");
    const Table<T> *rows = tableRows<T>(tables);
    if (rows == nullptr)
        return std::nullopt;
    if (rows->empty())
        return TextCells();
    return TextCells(&column<T, C>(rows->front()), sizeof(Row<T>), rows->size());
}

template <Type T, std::size_t C>
inline constexpr TextColumn textColumn{T, std::int32_t(C), &textCells<T, C>};

struct TableStepTable;

// One run of the checks over one set of tables. A reference check that walks a text column
// which is also a unique member of its table keeps the hashes of the cells it reads, and
// the uniqueness step of that table takes them from here: a large table's texts outgrow the
// processor's caches, and reading each cell's heap block once less per run is what the
// check of a large table mostly waits for.
class CheckRun
{
public:
    CheckRun(const AnyTables &tables, const TableStepTable &steps) : allTables(tables), stepTable(steps) {}
    CheckRun(const CheckRun &) = delete;
    CheckRun &operator=(const CheckRun &) = delete;

    [[nodiscard]] const AnyTables &tables() const { return allTables; }

    // Whether the hashes of the column's cells are wanted and not kept yet.
    [[nodiscard]] bool wantsHashes(const TextColumn &column) const;
    // The kept qHash of every cell of the column, in row order; null when none are kept.
    [[nodiscard]] const std::vector<std::uint32_t> *hashes(Type table, std::int32_t column) const;
    void keepHashes(const TextColumn &column, std::vector<std::uint32_t> hashes);

    // The rows of a searched column that a check found equal to some walked row, each with
    // the hash of its text: a later check that walks that column and searches the other
    // one knows those rows are satisfied without reading them.
    struct Matches
    {
        Type walkedTable = Type::sheetMaterial;
        std::int32_t walkedColumn = 0;
        Type searchedTable = Type::sheetMaterial;
        std::int32_t searchedColumn = 0;
        std::vector<bool> matched;
        std::vector<std::uint32_t> hashes; // of the matched rows
    };
    // The matches that a check walking `walked` and searching `searched` kept, or null.
    [[nodiscard]] const Matches *matches(const TextColumn &walked, const TextColumn &searched) const;
    void keepMatches(Matches found);

private:
    struct KeptHashes
    {
        Type table = Type::sheetMaterial;
        std::int32_t column = 0;
        std::vector<std::uint32_t> hashes;
    };

    const AnyTables &allTables;
    const TableStepTable &stepTable;
    std::vector<KeptHashes> kept;
    std::vector<Matches> keptMatches;
};

// One check between a column of the walked table and a column of the searched table.
// Each walked row, in row order, is satisfied by the first searched row whose cell equals
// its own; an unsatisfied row gives one record. The walked table is looked up first, and
// only a present one makes the check look for the other, so a check logs at most one
// missing table. With `keepMatches` the check leaves the searched rows it matched to the
// run, for a later check in the other direction between the same two columns.
[[nodiscard]] TableErrors findReferenceErrors(CheckRun &run,
                                              const TextColumn &walked,
                                              const TextColumn &searched,
                                              ReferenceKind kind,
                                              bool keepMatches = false);

// Whether a tuple of reference descriptions holds Reference<Column, Referred, ReferredColumn>.
template <typename Checks, std::size_t Column, Type Referred, std::size_t ReferredColumn>
inline constexpr bool holdsReference = false;

template <typename... Checks, std::size_t Column, Type Referred, std::size_t ReferredColumn>
inline constexpr bool holdsReference<std::tuple<Checks...>, Column, Referred, ReferredColumn> =
    (std::is_same_v<Checks, Reference<Column, Referred, ReferredColumn>> || ...);

template <Type T, std::size_t Column, Type Referred, std::size_t ReferredColumn>
TableErrors runCheck(CheckRun &run, Reference<Column, Referred, ReferredColumn>)
{
    return findReferenceErrors(
        run, textColumn<T, Column>, textColumn<Referred, ReferredColumn>, ReferenceKind::reference);
}

template <Type T, std::size_t Column, Type Referred, std::size_t ReferredColumn>
TableErrors runCheck(CheckRun &run, RequiredReferrer<Column, Referred, ReferredColumn>)
{
    // A table that must refer to every row of another usually also refers only to rows that
    // exist: its reference step then walks the rows that this check searches.
    constexpr bool reverseFollows =
        holdsReference<typename TableRules<T>::References, Column, Referred, ReferredColumn>;
    return findReferenceErrors(run, textColumn<Referred, ReferredColumn>, textColumn<T, Column>,
                               ReferenceKind::requiredReferrer, reverseFollows);
}

// The checks of a tuple of reference descriptions, their records appended in order.
template <Type T, typename Checks>
TableErrors runChecks(CheckRun &run)
{
    TableErrors errors;
    std::apply([&](auto... check) { ((errors = appendTableErrors(std::move(errors), runCheck<T>(run, check))), ...); },
               Checks{});
    return errors;
}

template <Type T>
TableErrors requiredReferrerStep(CheckRun &run)
{
    return runChecks<T, typename TableRules<T>::RequiredReferrers>(run);
}

template <Type T>
TableErrors referenceStep(CheckRun &run)
{
    return runChecks<T, typename TableRules<T>::References>(run);
}

// --- The value step ----------------------------------------------------------------------

template <typename... Rules>
constexpr bool ascendingColumns(std::tuple<Rules...> *)
{
    constexpr std::array<std::size_t, sizeof...(Rules)> ruleColumns{Rules::column...};
    for (std::size_t i = 1; i < ruleColumns.size(); ++i) {
        if (ruleColumns[i - 1] >= ruleColumns[i])
            return false;
    }
    return true;
}

// The value rules, rule by rule: each rule walks all rows before the next one starts.
template <Type T>
TableErrors findValueErrors(CheckRun &run)
{
    using Values = typename TableRules<T>::Values;
    static_assert(ascendingColumns(static_cast<Values *>(nullptr)), "value rules come in column order, one per column");
    const Table<T> *rows = tableRows<T>(run.tables());
    if (rows == nullptr)
        return {};
    TableErrors errors;
    const auto applyRule = [&]<typename Rule>(Rule) {
        for (std::size_t r = 0; r < rows->size(); ++r) {
            if (Rule::invalid(column<T, Rule::column>((*rows)[r])))
                errors.push_back(InvalidValueTableError{typeNumber(T), std::int32_t(r), std::int32_t(Rule::column)});
        }
    };
    std::apply([&](auto... rule) { (applyRule(rule), ...); }, Values{});
    return errors;
}

// --- The uniqueness step -----------------------------------------------------------------

// A total order of the values of one unique member, for the sort of the pre-check. Numbers
// by value with every NaN after all numbers, and 0 and -0 alike, so that the order stays a
// strict weak order for any value: with a NaN, plain < is none, and std::sort may then run
// outside the range that it sorts.
template <typename V>
bool memberBefore(const V &a, const V &b)
{
    if constexpr (std::is_floating_point_v<V>)
        return !std::isnan(a) && (std::isnan(b) || a < b);
    else
        return a < b;
}

// Rows ordered lexicographically by their first K members.
template <Type T, std::size_t K>
bool uniqueMembersBefore(const Row<T> &a, const Row<T> &b)
{
    const auto ca = columns<T>(a);
    const auto cb = columns<T>(b);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        int order = 0; // -1: a first, 1: b first, 0: not decided yet
        ((order == 0 ? (order = memberBefore(std::get<I>(ca), std::get<I>(cb))   ? -1
                                : memberBefore(std::get<I>(cb), std::get<I>(ca)) ? 1
                                                                                  : 0)
                     : 0),
         ...);
        return order < 0;
    }(std::make_index_sequence<K>{});
}

// Two rows agree in all K unique members: texts exactly, numbers by ==, so 0 agrees with -0
// and a NaN agrees with nothing.
template <Type T, std::size_t K>
bool uniqueMembersAgree(const Row<T> &a, const Row<T> &b)
{
    const auto ca = columns<T>(a);
    const auto cb = columns<T>(b);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((std::get<I>(ca) == std::get<I>(cb)) && ...);
    }(std::make_index_sequence<K>{});
}

// Whether a row holds a NaN in one of its K unique members: such a row agrees with no row.
template <Type T, std::size_t K>
bool hasNanMember(const Row<T> &row)
{
    const auto c = columns<T>(row);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto isNan = [](const auto &value) {
            if constexpr (std::is_floating_point_v<std::remove_cvref_t<decltype(value)>>)
                return std::isnan(value);
            else
                return false;
        };
        return (isNan(std::get<I>(c)) || ...);
    }(std::make_index_sequence<K>{});
}

// A hash of a row's K unique members that rows agreeing in them share: texts by their
// characters, numbers by value with 0 and -0 alike (a row with a NaN agrees with no row and
// is not hashed); members of other kinds do not count.
template <typename V>
std::size_t memberHash(const V &value)
{
    if constexpr (std::is_floating_point_v<V>)
        return value == 0 ? 0 : std::hash<V>{}(value);
    else if constexpr (std::is_same_v<V, QString>)
        return qHash(value);
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return std::hash<V>{}(value);
    else
        return 0;
}

template <Type T, std::size_t I>
inline constexpr bool isTextMember = std::is_same_v<ColumnType<T, I>, QString>;

// The hashes of the first K members that the run kept (of text members only; null for the
// others), when they cover every row of the table.
template <Type T, std::size_t K>
std::array<const std::vector<std::uint32_t> *, K> keptMemberHashes(const CheckRun &run, std::size_t rows)
{
    std::array<const std::vector<std::uint32_t> *, K> kept{};
    for (std::size_t m = 0; m < K; ++m) {
        const auto *hashes = run.hashes(T, static_cast<std::int32_t>(m));
        kept[m] = hashes != nullptr && hashes->size() == rows ? hashes : nullptr;
    }
    return kept;
}

template <Type T, std::size_t K>
std::size_t uniqueMembersHash(const Row<T> &row,
                              const std::array<const std::vector<std::uint32_t> *, K> &kept,
                              std::size_t r)
{
    const auto c = columns<T>(row);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        std::size_t h = 0;
        const auto member = [&]<std::size_t M>(std::integral_constant<std::size_t, M>) -> std::size_t {
            if constexpr (isTextMember<T, M>) {
                if (kept[M] != nullptr)
                    return (*kept[M])[r];
            }
            return memberHash(std::get<M>(c));
        };
        ((h = (h ^ member(std::integral_constant<std::size_t, I>{})) * 0x9E3779B97F4A7C15ULL + I), ...);
        return h;
    }(std::make_index_sequence<K>{});
}

// Whether some text member among the first K has no kept hashes, so that its cells are
// read in place.
template <Type T, std::size_t K>
bool readsTextMembers(const std::array<const std::vector<std::uint32_t> *, K> &kept)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((isTextMember<T, I> && kept[I] == nullptr) || ...);
    }(std::make_index_sequence<K>{});
}

// The rows, ascending, whose hash (hashes[r] for row r) another row shares; the rows listed
// in `unhashed` (ascending) take no part.
[[nodiscard]] std::vector<std::uint32_t> rowsSharingHash(const std::vector<std::size_t> &hashes,
                                                         const std::vector<std::uint32_t> &unhashed);

// Appends the records of one colliding pair: one per unique member, in member order.
void appendCollision(TableErrors &errors, Type table, std::size_t later, std::size_t earlier, std::size_t members);

// Every pair i < j of agreeing rows, ordered by i, then j (table order, i outer and j
// inner). Rows that agree share the hash of their unique members, so only rows whose hash
// another row shares (and that hold no NaN there) can be in a pair, and only those are
// sorted by their unique members: the order's equivalence is agreement except that a NaN is
// equivalent to a NaN, and equivalent rows hold their NaNs in the same members, so within
// one run of equivalent rows either every pair agrees (no NaN) or none does. The cost is a
// pass over the rows' hashes, a sort of the candidates and one of the pairs found.
template <Type T>
TableErrors findUniqueMemberCollisions(CheckRun &run)
{
    constexpr std::size_t K = TableRules<T>::uniqueMembers;
    static_assert(K >= 1 && K <= fieldCount(T));
    const Table<T> *rows = tableRows<T>(run.tables());
    if (rows == nullptr || rows->size() < 2)
        return {};
    const auto kept = keptMemberHashes<T, K>(run, rows->size());
    const bool readsTexts = readsTextMembers<T, K>(kept);
    std::vector<std::size_t> hashes(rows->size());
    std::vector<std::uint32_t> withNan;
    for (std::size_t r = 0; r < rows->size(); ++r) {
        if (readsTexts && r + prefetchDistance < rows->size())
            prefetchTextMembers<T, K>((*rows)[r + prefetchDistance]);
        if (hasNanMember<T, K>((*rows)[r]))
            withNan.push_back(static_cast<std::uint32_t>(r));
        else
            hashes[r] = uniqueMembersHash<T, K>((*rows)[r], kept, r);
    }
    std::vector<std::uint32_t> order = rowsSharingHash(hashes, withNan);
    const std::size_t n = order.size();
    std::stable_sort(order.begin(), order.end(), [rows](std::uint32_t a, std::uint32_t b) {
        return uniqueMembersBefore<T, K>((*rows)[a], (*rows)[b]);
    });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::size_t begin = 0; begin < n;) {
        std::size_t end = begin + 1;
        while (end < n && !uniqueMembersBefore<T, K>((*rows)[order[begin]], (*rows)[order[end]]))
            ++end;
        if (end - begin > 1 && !hasNanMember<T, K>((*rows)[order[begin]])) {
            // The run is in table order (the sort is stable).
            for (std::size_t i = begin; i + 1 < end; ++i) {
                for (std::size_t j = i + 1; j < end; ++j)
                    pairs.emplace_back(order[i], order[j]);
            }
        }
        begin = end;
    }
    if (pairs.empty())
        return {};
    std::sort(pairs.begin(), pairs.end());
    TableErrors errors;
    errors.reserve(pairs.size() * K);
    for (const auto &[earlier, later] : pairs)
        appendCollision(errors, T, later, earlier, K);
    return errors;
}

// --- The table of steps ------------------------------------------------------------------

using TableStep = TableErrors (*)(CheckRun &);

[[nodiscard]] TableErrors noTableErrors(CheckRun &run);

// The four steps of one table, in the order in which they run.
struct TableSteps
{
    TableStep requiredReferrers = &noTableErrors;
    TableStep references = &noTableErrors;
    TableStep values = &noTableErrors;
    TableStep uniqueness = &noTableErrors;
};

// The steps of every table, and for every table the text columns among its unique members
// (bit c for column c), whose hashes its uniqueness step takes from the run when a reference
// check has read them before.
struct TableStepTable
{
    std::array<TableSteps, typeCount> steps;
    std::array<std::uint32_t, typeCount> textMembers{};
};

template <Type T>
void addTableSteps(TableStepTable &table)
{
    table.steps[static_cast<std::size_t>(T)] = {&requiredReferrerStep<T>,
                                                &referenceStep<T>,
                                                &findValueErrors<T>,
                                                &findUniqueMemberCollisions<T>};
    table.textMembers[static_cast<std::size_t>(T)] = [] {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return ((isTextMember<T, I> ? std::uint32_t{1} << I : std::uint32_t{0}) | ...);
        }(std::make_index_sequence<TableRules<T>::uniqueMembers>{});
    }();
}

// The steps of all tables, built once from the group files below.
[[nodiscard]] const TableStepTable &tableSteps();

void addSheetTableSteps(TableStepTable &steps);
void addMaterialTableSteps(TableStepTable &steps);
void addLaserTableSteps(TableStepTable &steps);
void addProcessTableSteps(TableStepTable &steps);
void addGeneralTableSteps(TableStepTable &steps);
void addBendingTableSteps(TableStepTable &steps);
void addTubeTableSteps(TableStepTable &steps);
void addTubeCuttingTableSteps(TableStepTable &steps);

} // namespace zorv::rowapi::detail
