#include "data/tablecheck.hpp"

#include "data/tablecheckrules.hpp"

#include <vnenum.hpp>

#include <spdlog/spdlog.h>

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <utility>

// The entry points of the table checks and the shared bodies of the reference and
// uniqueness checks. The rules of the tables, and with them the instances of the step
// templates, live in one file per group of tables (tablecheck<group>.cpp).

namespace zorv::rowapi {

namespace detail {

TableErrors noTableErrors(const AnyTables & /*tables*/)
{
    return {};
}

// Every walked row looked up among the searched cells, gathered once into a hash set.
TableErrors findReferenceErrors(const AnyTables &tables,
                                const TextColumn &walked,
                                const TextColumn &searched,
                                ReferenceKind kind)
{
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
    QSet<QStringView> searchedValues;
    searchedValues.reserve(static_cast<int>(searchedCells->size()));
    for (const QString *cell : *searchedCells)
        searchedValues.insert(QStringView(*cell));
    TableErrors errors;
    for (std::size_t r = 0; r < walkedCells->size(); ++r) {
        const QString &value = *(*walkedCells)[r];
        if (searchedValues.contains(QStringView(value)))
            continue;
        const auto row = static_cast<std::int32_t>(r);
        if (kind == ReferenceKind::reference) {
            errors.push_back(ReferredEntryMissingTableError{
                typeNumber(walked.table), row, walked.column, typeNumber(searched.table), searched.column, value});
        } else {
            errors.push_back(ReferringEntryMissingTableError{
                typeNumber(searched.table), searched.column, typeNumber(walked.table), row, walked.column});
        }
    }
    return errors;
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
    TableErrors errors;
    for (const auto phase : phases) {
        for (const detail::TableSteps &table : steps)
            errors = appendTableErrors(std::move(errors), (table.*phase)(tables));
    }
    return errors;
}

TableErrors findErrors(Type type, const AnyTables &tables)
{
    if (!isValidType(type))
        return {};
    const detail::TableSteps &table = detail::tableSteps()[static_cast<std::size_t>(type)];
    TableErrors errors;
    errors = appendTableErrors(std::move(errors), table.requiredReferrers(tables));
    errors = appendTableErrors(std::move(errors), table.references(tables));
    errors = appendTableErrors(std::move(errors), table.values(tables));
    errors = appendTableErrors(std::move(errors), table.uniqueness(tables));
    return errors;
}

} // namespace zorv::rowapi
