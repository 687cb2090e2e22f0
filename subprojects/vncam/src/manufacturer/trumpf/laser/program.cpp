/*
 * Reads, edits and prints a program held as named blocks, each a list of tables with identifiers
 * and rows of numbered values. The readers of single values go through lookupTable and
 * lookupValue, which write a warning and return null when something is absent; the counting and
 * testing methods stay silent, and blockTables and identifierAt throw. A block without any row
 * counts as absent, though it stays stored until prune removes it. The program's name is recorded
 * in several blocks, which recordedProgramName compares and setProgramName rewrites together.
 */
#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <algorithm>
#include <array>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vncam::manufacturer::trumpf {

namespace program {

// Sorts alphabetically, but with PROGRAMM behind every other name, even one starting with Z. The
// test of a comes first so that PROGRAMM is not less than itself, which an ordered container
// requires.
bool BlockNameLess::operator()(const std::string &a, const std::string &b) const
{
    static const std::string last = "PROGRAMM";
    if (a == last) {
        return false;
    }
    if (b == last) {
        return true;
    }
    return a < b;
}

} // namespace program

namespace {

using program::Table;
using program::Value;

const std::string programmBlock = "PROGRAMM";
constexpr std::uint32_t programNameId = 10;
constexpr std::uint32_t programTypeId = 20;

// Where a job records its program name besides "PROGRAMM", in block-name order.
struct NamePlace
{
    std::string_view block;
    std::uint32_t identifier;
};
constexpr std::array<NamePlace, 3> namePlaces{{
    {"EINRICHTEPLAN_INFO", 60},
    {"PARTS_IN_PROGRAM", 10},
    {"PARTS_IN_PROGRAM_POS", 20},
}};

// A main program row holds the text HP under identifier 20. A row without that identifier, or with
// a number there, does not qualify.
bool isMainProgramRow(const program::BlockDatum &row)
{
    const auto type = row.values.find(programTypeId);
    return type != row.values.end() && type->second == Value(std::string("HP"));
}

// Folds one recorded value into the name found so far; false when the job disagrees
// with itself (a non-text value, or a second name).
bool foldRecordedName(std::string &name, const Value &value)
{
    // An empty name means that none has been found yet, so the first text is taken over and each
    // later one must equal it. After A, a second A is accepted and B gives false.
    const std::string *text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return false;
    }
    if (name.empty()) {
        name = *text;
        return true;
    }
    return *text == name;
}

} // namespace

// The streams are kept as pointers and not owned, so they must outlive the program. Null turns the
// respective output off.
Program::Program(program::Blocks blocks, bool metric, std::ostream *warnings, std::ostream *errors)
    : blocks(std::move(blocks))
    , metric(metric)
    , warnings(warnings)
    , errors(errors)
{
}

Program::Program(program::ProgramData data, std::ostream *warnings, std::ostream *errors)
    : Program(std::move(data.blocks), data.metric, warnings, errors)
{
}

void Program::warn(const std::string &text) const
{
    if (warnings != nullptr) {
        *warnings << text;
    }
}

// A block that exists but has only tables without rows is reported as missing.
bool Program::hasBlock(const std::string &name) const
{
    const auto it = blocks.find(name);
    return it != blocks.end()
        && std::any_of(it->second.begin(), it->second.end(), [](const Table &t) { return !t.data.empty(); });
}

// Once one table has rows, all tables are counted, the empty ones too, so the indices stay valid.
// Tables with 0 and 3 rows give 2; a single empty table gives 0.
std::uint32_t Program::tableCount(const std::string &name) const
{
    return hasBlock(name) ? static_cast<std::uint32_t>(blocks.find(name)->second.size()) : 0;
}

const Table *Program::lookupTable(const std::string &name, std::uint32_t table) const
{
    // A missing block has a table count of 0, so this one comparison covers both an unknown block
    // and a table index that is too high. Both cases give the same warning.
    if (table < tableCount(name)) {
        return &blocks.find(name)->second[table];
    }
    warn("Warning: program block " + name + " does not exist.\n");
    return nullptr;
}

// The pointer leads into the stored row and must not be kept across changes to the blocks. For a
// missing table only the warning of lookupTable appears; a missing row and a missing number share
// the second one.
const Value *Program::lookupValue(const std::string &name, std::uint32_t number, std::uint32_t row,
                                  std::uint32_t table) const
{
    const Table *t = lookupTable(name, table);
    if (t == nullptr) {
        return nullptr;
    }
    if (row < t->data.size()) {
        const auto it = t->data[row].values.find(number);
        if (it != t->data[row].values.end()) {
            return &it->second;
        }
    }
    warn("Warning: program block " + name + " does not contain data for the identifier number "
         + std::to_string(number) + " at entry #" + std::to_string(row) + ".\n");
    return nullptr;
}

std::uint32_t Program::rowCount(const std::string &name, std::uint32_t table) const
{
    // Gives 0 for a missing block or table without a warning, so it can serve as a loop bound.
    return table < tableCount(name) ? static_cast<std::uint32_t>(blocks.find(name)->second[table].data.size()) : 0;
}

bool Program::hasIdentifier(const std::string &name, std::uint32_t number, std::uint32_t table) const
{
    return table < tableCount(name) && blocks.find(name)->second[table].identifiers.contains(number);
}

// No result means that the identifier is missing, while an empty text means that it exists without
// a unit.
std::optional<std::string> Program::identifierUnit(const std::string &name, std::uint32_t number,
                                                   std::uint32_t table) const
{
    try {
        const Table *t = lookupTable(name, table);
        if (t == nullptr) {
            return std::nullopt;
        }
        const auto it = t->identifiers.find(number);
        if (it == t->identifiers.end()) {
            warn("Warning: program block " + name + " does not contain an identifier number "
                 + std::to_string(number) + ".\n");
            return std::nullopt;
        }
        return it->second.unit;
    } catch (const std::out_of_range &error) {
        if (errors != nullptr) {
            *errors << "Error: Out Of Range error: " << error.what() << ".\n";
        }
        return std::nullopt;
    }
}

const ProgramByteCode &Program::rowByteCode(const std::string &name, std::uint32_t row, std::uint32_t table) const
{
    // The method returns a reference, so the empty result needs an object that outlives the call.
    // Callers cannot tell a missing row from one without byte code by the result alone.
    static const ProgramByteCode none;
    try {
        const Table *t = lookupTable(name, table);
        if (t == nullptr) {
            return none;
        }
        if (row >= t->data.size()) {
            warn("Warning: program block " + name + " does not have entry " + std::to_string(row) + ".\n");
            return none;
        }
        return t->data.at(row).byteCode;
    } catch (const std::out_of_range &error) {
        if (errors != nullptr) {
            *errors << "Error: Out Of Range error: " << error.what() << ".\n";
        }
        return none;
    }
}

std::optional<int> Program::intValue(const std::string &name, std::uint32_t number, std::uint32_t row,
                                     std::uint32_t table) const
{
    const Value *value = lookupValue(name, number, row, table);
    // Only a stored integer counts. A double such as 3.0 gives no result, and no warning either,
    // because the value itself was found.
    if (const int *v = value != nullptr ? std::get_if<int>(value) : nullptr) {
        return *v;
    }
    return std::nullopt;
}

std::optional<double> Program::doubleValue(const std::string &name, std::uint32_t number, std::uint32_t row,
                                           std::uint32_t table) const
{
    const Value *value = lookupValue(name, number, row, table);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const double *v = std::get_if<double>(value)) {
        return *v;
    }
    // An integer is widened, so a stored 3 is returned as 3.0; a text gives no result.
    if (const int *v = std::get_if<int>(value)) {
        return static_cast<double>(*v);
    }
    return std::nullopt;
}

std::optional<std::string> Program::textValue(const std::string &name, std::uint32_t number, std::uint32_t row,
                                              std::uint32_t table) const
{
    const Value *value = lookupValue(name, number, row, table);
    if (const std::string *v = value != nullptr ? std::get_if<std::string>(value) : nullptr) {
        return *v;
    }
    return std::nullopt;
}

const std::vector<Table> &Program::blockTables(const std::string &name) const
{
    // Throws std::out_of_range for an unknown name, whereas a block whose tables are all empty is
    // still returned.
    return blocks.at(name);
}

// Returns a copy, and throws std::out_of_range if the block, the table or the number does not
// exist.
program::Identifier Program::identifierAt(const std::string &name, std::uint32_t table, std::uint32_t number) const
{
    return blocks.at(name).at(table).identifiers.at(number);
}

// Collects the name from all places and returns it only if they agree. The empty result stands
// both for no recorded name and for a contradiction.
std::string Program::recordedProgramName() const
{
    std::string name;
    for (const NamePlace &place : namePlaces) {
        const auto it = blocks.find(std::string(place.block));
        if (it == blocks.end()) {
            continue;
        }
        for (const Table &table : it->second) {
            for (const program::BlockDatum &row : table.data) {
                const auto value = row.values.find(place.identifier);
                if (value != row.values.end() && !foldRecordedName(name, value->second)) {
                    return {};
                }
            }
        }
    }
    // Without rows in PROGRAMM, the name agreed on by the other blocks is the result.
    if (!hasBlock(programmBlock)) {
        return name;
    }
    for (const Table &table : blocks.find(programmBlock)->second) {
        // Only the first main program row with a name is considered in each table. Names in rows
        // of another type may differ without causing a contradiction.
        const auto row = std::find_if(table.data.begin(), table.data.end(), [](const program::BlockDatum &r) {
            return isMainProgramRow(r) && r.values.contains(programNameId);
        });
        if (row != table.data.end() && !foldRecordedName(name, row->values.at(programNameId))) {
            return {};
        }
    }
    return name;
}

void Program::prune()
{
    // Erasing returns the next position, so the iterator is advanced by hand only when the block
    // stays. Dropping empty tables shifts the indices of those behind them: in a block with one
    // empty and one filled table, the filled one moves from 1 to 0.
    for (auto it = blocks.begin(); it != blocks.end();) {
        std::erase_if(it->second, [](const Table &t) { return t.data.empty(); });
        it = it->second.empty() ? blocks.erase(it) : std::next(it);
    }
}

std::vector<Table> &Program::block(const std::string &name)
{
    // Creates the block if it is missing. Until a row is added, hasBlock still reports it as
    // absent.
    return blocks[name];
}

void Program::setProgramName(const std::string &name)
{
    for (const NamePlace &place : namePlaces) {
        const auto it = blocks.find(std::string(place.block));
        if (it == blocks.end()) {
            continue;
        }
        for (Table &table : it->second) {
            for (program::BlockDatum &row : table.data) {
                const auto value = row.values.find(place.identifier);
                // In these blocks the name only replaces a value that is already there; no row
                // gains a new one.
                if (value != row.values.end()) {
                    value->second = name;
                }
            }
        }
    }
    if (!hasBlock(programmBlock)) {
        return;
    }
    for (Table &table : blocks.find(programmBlock)->second) {
        const auto row = std::find_if(table.data.begin(), table.data.end(), isMainProgramRow);
        if (row != table.data.end()) {
            // Here the name is also added if the row had none. Only the first main program row of
            // each table receives it.
            row->values[programNameId] = name;
        }
    }
}

// Stores the identifier, replacing one with the same number, and gives every row of the table the
// same value. In an existing table without rows, only the identifier is recorded.
void Program::setIdentifier(const std::string &name, const program::Identifier &identifier,
                            const program::Value &value, std::uint32_t table)
{
    auto [it, added] = blocks.try_emplace(name);
    // A new block starts with one table and one row, so that the value has a place to go. Only
    // table 0 exists then, and a higher index throws, as it does for an existing block with fewer
    // tables.
    if (added) {
        it->second.emplace_back().data.emplace_back();
    }
    Table &t = it->second.at(table);
    t.identifiers[identifier.number] = identifier;
    for (program::BlockDatum &row : t.data) {
        row.values[identifier.number] = value;
    }
}

namespace {

// Writes a value with a letter for its stored type. This keeps an integer 3 and a double 3.0 apart
// in the dump, as i 3 and d 3.
struct DumpedValue
{
    std::ostream &out;
    void operator()(const std::string &v) const { out << "s \"" << v << '"'; }
    void operator()(int v) const { out << "i " << v; }
    void operator()(double v) const { out << "d " << v; }
};

} // namespace

std::string dumpProgram(const Program &program)
{
    std::ostringstream out;
    for (const auto &[name, tables] : program.blocks) {
        out << "Name: " << name << '\n';
        // The counter runs on through all tables of a block. With two and three rows, the entries
        // are numbered 0 to 4, so the number is not the row index within the table.
        std::size_t counter = 0;
        for (const Table &table : tables) {
            for (const program::BlockDatum &row : table.data) {
                out << "\tBlockDatum " << counter++ << '\n';
                for (const auto &[number, value] : row.values) {
                    // Each number used in a row must have an identifier in the same table;
                    // otherwise at() throws and the dump ends without a result.
                    const program::Identifier &identifier = table.identifiers.at(number);
                    out << "\t\t" << number << " (" << identifier.name << ") --> ";
                    std::visit(DumpedValue{out}, value);
                    if (!identifier.unit.empty()) {
                        out << " (" << identifier.unit << ')';
                    }
                    out << '\n';
                }
                if (!row.byteCode.empty()) {
                    // The heading is written while the argument is evaluated, and so before
                    // printByteCode prints the first line.
                    printByteCode(out << "\t\tByte code:\n", row.byteCode);
                }
            }
        }
    }
    return out.str();
}

} // namespace vncam::manufacturer::trumpf
