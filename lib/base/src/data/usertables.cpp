#include "zorvbase/data/tablecheck.hpp"

#include "data/tablecheckrules.hpp"

#include "vnstd/vnenum.hpp"

#include <spdlog/spdlog.h>

#include <QHash>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

// The entry points of the table checks and the shared bodies of the reference and
// uniqueness checks. The rules of the tables, and with them the instances of the step
// templates, live in one file per group of tables (tablecheck<group>.cpp).

namespace zorv::rowapi {

namespace detail {

TableErrors noTableErrors(CheckRun & /*run*/)
{
    return {};
}

bool CheckRun::wantsHashes(const TextColumn &column) const
{
    const std::uint32_t members = stepTable.textMembers[static_cast<std::size_t>(column.table)];
    return column.column < 32 && (members >> column.column & 1u) != 0 && hashes(column.table, column.column) == nullptr;
}

const std::vector<std::uint32_t> *CheckRun::hashes(Type table, std::int32_t column) const
{
    for (const KeptHashes &entry : kept) {
        if (entry.table == table && entry.column == column)
            return &entry.hashes;
    }
    return nullptr;
}

void CheckRun::keepHashes(const TextColumn &column, std::vector<std::uint32_t> hashes)
{
    kept.push_back({column.table, column.column, std::move(hashes)});
}

const CheckRun::Matches *CheckRun::matches(const TextColumn &walked, const TextColumn &searched) const
{
    for (const Matches &entry : keptMatches) {
        if (entry.walkedTable == walked.table && entry.walkedColumn == walked.column &&
            entry.searchedTable == searched.table && entry.searchedColumn == searched.column)
            return &entry;
    }
    return nullptr;
}

void CheckRun::keepMatches(Matches found)
{
    keptMatches.push_back(std::move(found));
}

namespace {

// The searched cells of a reference check, indexed as far as the lookups so far needed:
// a value not in the index yet is searched for by indexing the following cells one by one
// until it turns up, so that the cells are indexed at most once, and only up to the last
// value asked for. An open-addressing table of (hash, row) entries in one array.
class SearchedCells
{
public:
    explicit SearchedCells(const TextCells &searchedCells) : cells(searchedCells) {}

    // The first row holding the value (whose qHash is `hash`), or none.
    std::optional<std::size_t> find(QStringView value, std::uint32_t hash)
    {
        if (const auto row = indexed(value, hash))
            return row;
        while (scanned < cells.size()) {
            const std::size_t row = scanned++;
            const QStringView cell(cells[row]);
            const std::uint32_t cellHash = qHash(cell);
            if (cellHash == hash && cell == value) {
                add(cellHash, row);
                return row;
            }
            if (!indexed(cell, cellHash))
                add(cellHash, row);
        }
        return std::nullopt;
    }

private:
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t rowPlusOne = 0; // 0: empty
    };

    std::optional<std::size_t> indexed(QStringView value, std::uint32_t hash) const
    {
        if (slots.empty())
            return std::nullopt;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t k = hash & mask; slots[k].rowPlusOne != 0; k = (k + 1) & mask) {
            if (slots[k].hash == hash && QStringView(cells[slots[k].rowPlusOne - 1]) == value)
                return slots[k].rowPlusOne - 1;
        }
        return std::nullopt;
    }

    void add(std::uint32_t hash, std::size_t row)
    {
        if (2 * (count + 1) > slots.size()) {
            std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots.size()));
            old.swap(slots);
            for (const Slot &slot : old) {
                if (slot.rowPlusOne != 0)
                    place(slot);
            }
        }
        place({hash, static_cast<std::uint32_t>(row + 1)});
        ++count;
    }

    void place(const Slot &slot)
    {
        const std::size_t mask = slots.size() - 1;
        std::size_t k = slot.hash & mask;
        while (slots[k].rowPlusOne != 0)
            k = (k + 1) & mask;
        slots[k] = slot;
    }

    const TextCells &cells;
    std::vector<Slot> slots;
    std::size_t count = 0;
    std::size_t scanned = 0; // the cells before this row are indexed
};

} // namespace

// Every walked row looked up among the searched cells. Tables that refer to each other
// often list their keys in the same order (a price per tube, in tube order), so each walked
// row is first compared with the searched row after the last match (and with that match
// itself, for runs of one value); only a row that
// misses there is looked up in the index of the searched cells, which grows only as far as
// the lookups need. Large tables are then read front to back, not probed at random. The
// hashes of the walked cells are kept for the uniqueness step when that column is a unique
// member of its table, and taken from the run when an earlier check kept them. The walked
// rows that an earlier check in the other direction matched are satisfied unread.
TableErrors findReferenceErrors(CheckRun &run,
                                const TextColumn &walked,
                                const TextColumn &searched,
                                ReferenceKind kind,
                                bool keepMatches)
{
    const AnyTables &tables = run.tables();
    const auto walkedCells = walked.cells(tables);
    if (!walkedCells) {
        SPDLOG_ERROR("findReferenceErrors(): Table missing: {}", vnenum::toString(walked.table));
        return {};
    }
    const auto searchedCells = searched.cells(tables);
    if (!searchedCells) {
        SPDLOG_ERROR("findReferenceErrors(): Table missing: {}", vnenum::toString(searched.table));
        return {};
    }
    const TextCells &cells = *searchedCells;
    SearchedCells index(cells);
    const std::vector<std::uint32_t> *walkedHashes = run.hashes(walked.table, walked.column);
    if (walkedHashes != nullptr && walkedHashes->size() != walkedCells->size())
        walkedHashes = nullptr;
    std::vector<std::uint32_t> keptHashes;
    const bool keep = walkedHashes == nullptr && run.wantsHashes(walked);
    if (keep)
        keptHashes.reserve(walkedCells->size());
    const auto hashOf = [&](std::size_t r, const QString &value) {
        return walkedHashes != nullptr ? (*walkedHashes)[r] : keep ? keptHashes.back() : qHash(QStringView(value));
    };
    const CheckRun::Matches *known = run.matches(searched, walked);
    if (known != nullptr && known->matched.size() != walkedCells->size())
        known = nullptr;
    CheckRun::Matches found{walked.table, walked.column, searched.table, searched.column, {}, {}};
    // Matches are worth keeping only where they can cover most searched rows: a walked table
    // of a few rows matches a few rows of a large one.
    keepMatches = keepMatches && 2 * walkedCells->size() >= cells.size();
    if (keepMatches) {
        found.matched.assign(cells.size(), false);
        found.hashes.assign(cells.size(), 0);
    }
    const auto match = [&](std::size_t row, std::size_t r, const QString &value) {
        if (keepMatches) {
            found.matched[row] = true;
            found.hashes[row] = hashOf(r, value);
        }
    };
    std::size_t next = 0; // the searched row after the last match
    TableErrors errors;
    for (std::size_t r = 0; r < walkedCells->size(); ++r) {
        if (known != nullptr && known->matched[r]) {
            if (keep)
                keptHashes.push_back(known->hashes[r]);
            continue;
        }
        if (r + prefetchDistance < walkedCells->size()) {
            prefetchText((*walkedCells)[r + prefetchDistance]);
            if (next + prefetchDistance < cells.size())
                prefetchText(cells[next + prefetchDistance]);
        }
        const QString &value = (*walkedCells)[r];
        if (keep)
            keptHashes.push_back(qHash(QStringView(value)));
        if (next < cells.size() && cells[next] == value) {
            match(next, r, value);
            ++next;
            continue;
        }
        // A run of equal values meets the same row again, matched before.
        if (next > 0 && cells[next - 1] == value)
            continue;
        if (const auto row = index.find(QStringView(value), hashOf(r, value))) {
            match(*row, r, value);
            next = *row + 1;
            continue;
        }
        const auto row = static_cast<std::int32_t>(r);
        if (kind == ReferenceKind::reference) {
            errors.push_back(ReferredEntryMissingTableError{
                typeNumber(walked.table), row, walked.column, typeNumber(searched.table), searched.column, value});
        } else {
            errors.push_back(ReferringEntryMissingTableError{
                typeNumber(searched.table), searched.column, typeNumber(walked.table), row, walked.column});
        }
    }
    if (keep)
        run.keepHashes(walked, std::move(keptHashes));
    if (keepMatches)
        run.keepMatches(std::move(found));
    return errors;
}

// Two passes over bit sets indexed by the hash's leading bits, some 16 bits per row (small
// enough to stay in the caches where a sort of all hashes would not): the first marks the
// bits met twice, the second takes the rows on such a bit as candidates; a sort of the few
// candidates by their whole hash keeps those that really share it. The hashes are read in
// place, one word per row.
std::vector<std::uint32_t> rowsSharingHash(const std::vector<std::size_t> &hashes,
                                           const std::vector<std::uint32_t> &unhashed)
{
    int bits = 6;
    while (bits < 30 && (std::size_t{1} << bits) < 16 * hashes.size())
        ++bits;
    const int shift = std::numeric_limits<std::size_t>::digits - bits;
    std::vector<std::uint64_t> seen((std::size_t{1} << bits) / 64, 0);
    std::vector<std::uint64_t> twice(seen.size(), 0);
    // Calls f(row, hash) for every hashed row in row order.
    const auto forHashed = [&](auto f) {
        auto skip = unhashed.begin();
        for (std::size_t r = 0; r < hashes.size(); ++r) {
            if (skip != unhashed.end() && *skip == r) {
                ++skip;
                continue;
            }
            f(r, hashes[r]);
        }
    };
    forHashed([&](std::size_t, std::size_t hash) {
        const std::size_t bit = hash >> shift;
        const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        if (seen[bit / 64] & mask)
            twice[bit / 64] |= mask;
        seen[bit / 64] |= mask;
    });
    std::vector<std::pair<std::size_t, std::uint32_t>> candidates;
    forHashed([&](std::size_t r, std::size_t hash) {
        const std::size_t bit = hash >> shift;
        if (twice[bit / 64] & (std::uint64_t{1} << (bit % 64)))
            candidates.emplace_back(hash, static_cast<std::uint32_t>(r));
    });
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::uint32_t> rows;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if ((k > 0 && candidates[k - 1].first == candidates[k].first) ||
            (k + 1 < candidates.size() && candidates[k + 1].first == candidates[k].first))
            rows.push_back(candidates[k].second);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void appendCollision(TableErrors &errors, Type table, std::size_t later, std::size_t earlier, std::size_t members)
{
    for (std::size_t c = 0; c < members; ++c) {
        errors.push_back(UniqueMemberCollisionTableError{
            typeNumber(table), static_cast<std::int32_t>(later), static_cast<std::int32_t>(c),
            static_cast<std::int32_t>(earlier)});
    }
}

const TableStepTable &tableSteps()
{
    static const TableStepTable steps = [] {
        TableStepTable table;
        addSheetTableSteps(table);
        addMaterialTableSteps(table);
        addLaserTableSteps(table);
        addProcessTableSteps(table);
        addGeneralTableSteps(table);
        addBendingTableSteps(table);
        addTubeTableSteps(table);
        addTubeCuttingTableSteps(table);
        return table;
    }();
    return steps;
}

} // namespace detail

TableErrors appendTableErrors(TableErrors errors, const TableErrors &more)
{
    // Room for both lists at once, grown geometrically: the entry points append some 230
    // lists one after the other, and an exact reservation each time would move the records
    // found so far on every call.
    const std::size_t needed = errors.size() + more.size();
    if (needed > errors.capacity())
        errors.reserve(std::max(needed, 2 * errors.capacity()));
    errors.insert(errors.end(), more.begin(), more.end());
    return errors;
}

TableErrors findErrors(const AnyTables &tables)
{
    static constexpr std::array<detail::TableStep detail::TableSteps::*, 4> phases = {
        &detail::TableSteps::requiredReferrers,
        &detail::TableSteps::references,
        &detail::TableSteps::values,
        &detail::TableSteps::uniqueness,
    };
    const detail::TableStepTable &steps = detail::tableSteps();
    detail::CheckRun run(tables, steps);
    TableErrors errors;
    for (const auto phase : phases) {
        for (const detail::TableSteps &table : steps.steps)
            errors = appendTableErrors(std::move(errors), (table.*phase)(run));
    }
    return errors;
}

TableErrors findErrors(Type type, const AnyTables &tables)
{
    if (!isValidType(type))
        return {};
    const detail::TableStepTable &steps = detail::tableSteps();
    const detail::TableSteps &table = steps.steps[static_cast<std::size_t>(type)];
    detail::CheckRun run(tables, steps);
    TableErrors errors;
    errors = appendTableErrors(std::move(errors), table.requiredReferrers(run));
    errors = appendTableErrors(std::move(errors), table.references(run));
    errors = appendTableErrors(std::move(errors), table.values(run));
    errors = appendTableErrors(std::move(errors), table.uniqueness(run));
    return errors;
}

} // namespace zorv::rowapi
