#pragma once

// The records of the table checks: one record per inconsistency found in the user tables.
//
// Row types are zorv::rowapi::Type values, stored as their 32-bit number. Row indexes are
// positions in a table (0 for the first row) and column indexes positions in the row
// record's declared field order (0 for the first field). "Affected" names where an error
// is reported, "related" the other table, row or column involved.

#include "vnstd/vnstdvector.hpp"

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace zorv::rowapi {

// The kind of an error; its value is the index of the content record in TableError.
enum class TableErrorType : std::int32_t {
    referringEntryMissing,
    referredEntryMissing,
    valueInvalid,
    uniqueMemberCollision,
};

constexpr std::array<std::string_view, 4> vnenumNames(TableErrorType)
{
    return {"referringEntryMissing", "referredEntryMissing", "valueInvalid", "uniqueMemberCollision"};
}

// A row of a referred table that no row of the referring table names, although one must.
// There is no affected row.
struct ReferringEntryMissingTableError
{
    std::int32_t affectedRowType = 0; // the referring table, which lacks a row
    std::int32_t affectedColumnIndex = 0; // the referring column of that table
    std::int32_t relatedRowType = 0; // the referred table
    std::int32_t relatedRowIndex = 0; // its row that nothing refers to
    std::int32_t relatedColumnIndex = 0; // its column whose values the referring column names

    friend bool operator==(const ReferringEntryMissingTableError &, const ReferringEntryMissingTableError &) = default;
};

// A referring cell whose value no row of the referred table holds in the referred column.
struct ReferredEntryMissingTableError
{
    std::int32_t affectedRowType = 0; // the referring table
    std::int32_t affectedRowIndex = 0; // the referring row
    std::int32_t affectedColumnIndex = 0; // the referring column
    std::int32_t relatedRowType = 0; // the referred table
    std::int32_t relatedColumnIndex = 0; // the referred column
    QString referredId; // the value of the referring cell

    friend bool operator==(const ReferredEntryMissingTableError &, const ReferredEntryMissingTableError &) = default;
};

// A cell that breaks its column's value rule.
struct InvalidValueTableError
{
    std::int32_t affectedRowType = 0;
    std::int32_t affectedRowIndex = 0;
    std::int32_t affectedColumnIndex = 0;

    friend bool operator==(const InvalidValueTableError &, const InvalidValueTableError &) = default;
};

// Two rows of one table that agree in all unique members of the table; a colliding pair
// gives one record per unique member.
struct UniqueMemberCollisionTableError
{
    std::int32_t affectedRowType = 0; // the table
    std::int32_t affectedRowIndex = 0; // the later row of the pair
    std::int32_t affectedColumnIndex = 0; // one unique member
    std::int32_t relatedRowIndex = 0; // the earlier row of the pair

    friend bool operator==(const UniqueMemberCollisionTableError &, const UniqueMemberCollisionTableError &) = default;
};

// Exactly one of the four records; the index of the alternative is the TableErrorType.
using TableError = std::variant<ReferringEntryMissingTableError,
                                ReferredEntryMissingTableError,
                                InvalidValueTableError,
                                UniqueMemberCollisionTableError>;

[[nodiscard]] inline TableErrorType tableErrorType(const TableError &error)
{
    return static_cast<TableErrorType>(error.index());
}

// The table that an error is reported for (every record has one).
[[nodiscard]] inline std::int32_t affectedRowType(const TableError &error)
{
    return std::visit([](const auto &record) { return record.affectedRowType; }, error);
}

// Errors in the order in which the checks found them; the order is part of the result.
using TableErrors = vnstd::vector<TableError>;

} // namespace zorv::rowapi
