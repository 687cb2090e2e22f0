#pragma once

// An LST job file in memory: named blocks, each a list of tables (one per section of the
// block in the file), each table its column definitions (identifiers) and its rows. The
// rows of "PROGRAMM" carry the NC programs, as byte code or as plain NC text.
//
// A Program is built as a plain value, pruned, and then shared read-only through
// std::shared_ptr<const Program>; every later change works on a copy. Copies are deep.

#include "vncam/manufacturer/trumpf/laser/bytecode.hpp"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vncam::manufacturer::trumpf {

namespace program {

// A column of a table: the "MM" line of its section.
struct Identifier
{
    // Equal to its key in Table::identifiers.
    std::uint32_t number = 0;
    std::string name;
    // Empty when the column has none.
    std::string unit;
    // 'T' for a text column, 'Z' for a number column.
    char type = 'T';

    friend bool operator==(const Identifier &, const Identifier &) = default;
};

// The alternative order is part of the model: 0 text, 1 int, 2 double.
using Value = std::variant<std::string, int, double>;
using Values = std::map<std::uint32_t, Value>;

// A row (an entry) of a table: the "DA" line and, for programs, the NC program.
struct BlockDatum
{
    // A row need not carry every identifier of its table.
    Values values;
    // The NC program as plain text; written when the byte code is empty or not generated.
    std::string text;
    ProgramByteCode byteCode;

    friend bool operator==(const BlockDatum &, const BlockDatum &) = default;
};

struct Table
{
    std::map<std::uint32_t, Identifier> identifiers;
    // An entry number is an index into this vector.
    std::vector<BlockDatum> data;

    friend bool operator==(const Table &, const Table &) = default;
};

// Ascending byte-wise name order, "PROGRAMM" after every other name (a name that only
// begins with it sorts as any other).
struct BlockNameLess
{
    bool operator()(const std::string &a, const std::string &b) const;
};

using Blocks = std::map<std::string, std::vector<Table>, BlockNameLess>;

// What the builders assemble before a Program is made of it.
struct ProgramData
{
    Blocks blocks;
    bool metric = true;
};

} // namespace program

struct Program
{
    program::Blocks blocks;
    // Millimetres ("SET_METRIC") or inches ("SET_INCH").
    bool metric = true;
    // Not owned; may be null (nothing is written then). The lookups write their warnings
    // ("Warning: program block ...") and out-of-range reports here.
    std::ostream *warnings = nullptr;
    std::ostream *errors = nullptr;

    Program() = default;
    Program(program::Blocks blocks, bool metric, std::ostream *warnings, std::ostream *errors);
    Program(program::ProgramData data, std::ostream *warnings, std::ostream *errors);

    // Lookups. They only read the program (and write their warnings). A block or table is
    // missing when hasBlock is false for the name, or the table index is not below the
    // block's table count: W1 "does not exist".

    // The block exists and one of its tables has a row.
    [[nodiscard]] bool hasBlock(const std::string &name) const;
    // 0 without hasBlock.
    [[nodiscard]] std::uint32_t tableCount(const std::string &name) const;
    // 0 when missing, without a warning.
    [[nodiscard]] std::uint32_t rowCount(const std::string &name, std::uint32_t table = 0) const;
    [[nodiscard]] bool hasIdentifier(const std::string &name, std::uint32_t number, std::uint32_t table = 0) const;
    // Missing: W1; the identifier not defined: W2 ("does not contain an identifier number").
    [[nodiscard]] std::optional<std::string> identifierUnit(const std::string &name, std::uint32_t number,
                                                            std::uint32_t table = 0) const;
    // Missing: W1, no row: W3 ("does not have entry"); both give one shared empty byte
    // code that lives as long as the process.
    [[nodiscard]] const ProgramByteCode &rowByteCode(const std::string &name, std::uint32_t row,
                                                     std::uint32_t table = 0) const;
    // Missing: W1; no such row or no value in it: W4 ("does not contain data for the
    // identifier number"). A value of another alternative gives nothing and no warning;
    // doubleValue also takes an int.
    [[nodiscard]] std::optional<int> intValue(const std::string &name, std::uint32_t number, std::uint32_t row,
                                              std::uint32_t table = 0) const;
    [[nodiscard]] std::optional<double> doubleValue(const std::string &name, std::uint32_t number,
                                                    std::uint32_t row, std::uint32_t table = 0) const;
    [[nodiscard]] std::optional<std::string> textValue(const std::string &name, std::uint32_t number,
                                                       std::uint32_t row, std::uint32_t table = 0) const;
    // Throws std::out_of_range when the block is absent (no hasBlock test).
    [[nodiscard]] const std::vector<program::Table> &blockTables(const std::string &name) const;
    // Throws std::out_of_range when the block, the table or the identifier is absent.
    [[nodiscard]] program::Identifier identifierAt(const std::string &name, std::uint32_t table,
                                                   std::uint32_t number) const;
    // The one program name that the job records, as text, in "EINRICHTEPLAN_INFO" 60,
    // "PARTS_IN_PROGRAM" 10, "PARTS_IN_PROGRAM_POS" 20 and value 10 of the first "HP" row
    // of each "PROGRAMM" table; empty when these disagree, one is not text, or none is there.
    [[nodiscard]] std::string recordedProgramName() const;

    // Removes every table without rows, then every block without tables. Every Program
    // that a builder publishes is pruned.
    void prune();

    // Editing, only before the program is shared or on a private copy.

    // The block's tables; a missing block is inserted without tables.
    std::vector<program::Table> &block(const std::string &name);
    // Writes the name wherever recordedProgramName reads it: into the rows that already
    // carry the identifier, and into value 10 of the first "HP" row of each "PROGRAMM"
    // table.
    void setProgramName(const std::string &name);
    // Defines the identifier in that table and sets the value in every row of it. A
    // missing block is made with one table without identifiers and one empty row. A table
    // index past the end throws std::out_of_range (the block made for it stays).
    void setIdentifier(const std::string &name, const program::Identifier &identifier, const program::Value &value,
                       std::uint32_t table);

private:
    // The table when the block and table are there (hasBlock and a valid index), else a
    // W1 warning and null.
    const program::Table *lookupTable(const std::string &name, std::uint32_t table) const;
    const program::Value *lookupValue(const std::string &name, std::uint32_t number, std::uint32_t row,
                                      std::uint32_t table) const;
    void warn(const std::string &text) const;
};

// A readable dump of every block, row and value, with the rows' byte code. A value whose
// identifier the table does not define throws std::out_of_range.
[[nodiscard]] std::string dumpProgram(const Program &program);

} // namespace vncam::manufacturer::trumpf
