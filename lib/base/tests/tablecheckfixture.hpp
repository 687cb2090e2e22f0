/*
 * Lets tests state expected error records briefly, read them in failure output and check what was
 * logged. The builders wrap each record in the TableError variant, so lists of them compare
 * directly with the result of findErrors. MissingTableLog registers a sink on construction,
 * gathers raw lines while the checks run and parses them only when asked. It must therefore exist
 * before the checks are called.
 */
#pragma once

// Helpers of the table check tests: records in brace form and a collector of the "Table
// missing" log lines.

#include "tablecheckdata.hpp"

#include "zorvbase/data/tablecheck.hpp"

#include "vnstd/vnlog.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace zorv::rowapi {

// Googletest finds these printers by argument-dependent lookup, so they have to stay in the
// namespace of the records. This record has no affected row, because the row that should refer is
// the one that is absent.
inline void PrintTo(const ReferringEntryMissingTableError &r, std::ostream *out)
{
    *out << "referringEntryMissing{" << r.affectedRowType << ", " << r.affectedColumnIndex << ", " << r.relatedRowType
         << ", " << r.relatedRowIndex << ", " << r.relatedColumnIndex << "}";
}
// The quotes make an empty id visible; a null text prints the same way.
inline void PrintTo(const ReferredEntryMissingTableError &r, std::ostream *out)
{
    *out << "referredEntryMissing{" << r.affectedRowType << ", " << r.affectedRowIndex << ", " << r.affectedColumnIndex
         << ", " << r.relatedRowType << ", " << r.relatedColumnIndex << ", \"" << r.referredId.toStdString() << "\"}";
}
inline void PrintTo(const InvalidValueTableError &r, std::ostream *out)
{
    *out << "valueInvalid{" << r.affectedRowType << ", " << r.affectedRowIndex << ", " << r.affectedColumnIndex << "}";
}
// Both rows lie in the same table, so one type is enough.
inline void PrintTo(const UniqueMemberCollisionTableError &r, std::ostream *out)
{
    *out << "uniqueMemberCollision{" << r.affectedRowType << ", " << r.affectedRowIndex << ", "
         << r.affectedColumnIndex << ", " << r.relatedRowIndex << "}";
}

} // namespace zorv::rowapi

namespace tablechecktest {

using zorv::rowapi::TableError;
using zorv::rowapi::TableErrors;

// The records hold table types as plain integers; sheetMaterial is 0.
inline int n(Type type)
{
    return static_cast<int>(type);
}

// Records in the field order of their content records.
inline TableError referringMissing(Type affected, int column, Type related, int relatedRow, int relatedColumn)
{
    return zorv::rowapi::ReferringEntryMissingTableError{n(affected), column, n(related), relatedRow, relatedColumn};
}
inline TableError referredMissing(Type affected, int row, int column, Type related, int relatedColumn, QString id)
{
    return zorv::rowapi::ReferredEntryMissingTableError{n(affected), row, column, n(related), relatedColumn, id};
}
inline TableError valueInvalid(Type affected, int row, int column)
{
    return zorv::rowapi::InvalidValueTableError{n(affected), row, column};
}
// The later row is the affected one and the earlier row the related one. Equal rows 0 and 1 of
// sheetMaterial give collision(Type::sheetMaterial, 1, 0, 0); a key of several members gives one
// record for each.
inline TableError collision(Type affected, int row, int column, int relatedRow)
{
    return zorv::rowapi::UniqueMemberCollisionTableError{n(affected), row, column, relatedRow};
}

// Collects the table names of the "Table missing" lines that the checks log.
class MissingTableLog
{
public:
    MissingTableLog() { vnlog::addCustomSink(std::make_unique<Collector>(lines), 0); }
    // Runs before the member lines is destroyed, so the collector's reference does not outlive it.
    // The call singles out no sink, so keep one log alive at a time.
    ~MissingTableLog() { vnlog::clearSinks(); }
    // A copy would have no collector of its own, yet its destructor would clear the sinks.
    MissingTableLog(const MissingTableLog &) = delete;
    MissingTableLog &operator=(const MissingTableLog &) = delete;

    // The names in the order logged; a line of another form fails the test.
    std::vector<std::string> names() const
    {
        // Level, source file and function name are part of the match, so renaming either of the
        // latter breaks the tests. The start is open, so a prefix may precede the level.
        static const std::regex pattern(
            R"(\[error\] \[usertables\.cpp:\d+\] findReferenceErrors\(\): Table missing: (\w+)\n$)");
        std::vector<std::string> result;
        for (const std::string &line : lines) {
            std::smatch match;
            // The failure is not fatal: the remaining lines are still read. It arises only when
            // names or count is called.
            if (std::regex_search(line, match, pattern))
                result.push_back(match[1]);
            else
                ADD_FAILURE() << "unexpected log line: " << line;
        }
        return result;
    }

    std::size_t count(const std::string &name) const
    {
        const auto all = names();
        return std::size_t(std::count(all.begin(), all.end(), name));
    }

    // Empties the same vector that the collector refers to, so collecting goes on for the next
    // step of a test.
    void clear() { lines.clear(); }

private:
    // The logger takes ownership of the handler, so the lines live in the outer object, where the
    // test can read them.
    struct Collector : vnlog::MessageHandler
    {
        explicit Collector(std::vector<std::string> &lines) : lines(lines) {}
        void handleMessage(const vnlog::Message &message) override { lines.push_back(message.text); }
        void flush() override {}
        std::vector<std::string> &lines;
    };
    std::vector<std::string> lines;
};

} // namespace tablechecktest
