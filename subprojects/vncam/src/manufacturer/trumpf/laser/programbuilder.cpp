/*
 * Assembles a finished Program from a source job, the main byte code and the supplied subprograms.
 * build() copies the source's blocks, has resolveSubprograms make one row for each subprogram that
 * the main code calls, then appends the main program's row with its code wrapped in the GUID
 * messages. The new table takes the place of the copied PROGRAMM block. The result is assigned
 * last, so a failed build leaves the previous one in place.
 */
#include "vncam/manufacturer/trumpf/laser/programbuilder.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

namespace vncam::manufacturer::trumpf {

namespace {

const std::string programmBlock = "PROGRAMM";
const std::string analyticsBlock = "ANALYTICS_DATA";

// The identifier keys 10 to 40 are the columns that makeProgrammRowValues fills; change both
// together.
program::Table programmTable()
{
    program::Table table;
    table.identifiers = {
        {10, {10, "Program name", "", 'T'}},
        {20, {20, "Program type", "", 'T'}},
        {30, {30, "Comment", "", 'T'}},
        {40, {40, "Program time", "min", 'Z'}},
    };
    return table;
}

ByteCodeLine messageLine(std::string text)
{
    return {{asl::Opcode::MSG, ByteCodeList{std::move(text)}}};
}

// The GUID of the first "NcProgramGuid" row of the job's analytics that has one.
std::string ncProgramGuid(const Program &source)
{
    if (!source.hasBlock(analyticsBlock)) {
        return {};
    }
    const std::uint32_t rows = source.rowCount(analyticsBlock, 0);
    for (std::uint32_t row = 0; row < rows; ++row) {
        if (source.textValue(analyticsBlock, 10, row, 0) == "NcProgramGuid") {
            // A row with the label but no value in column 20 does not end the search; a later row
            // may still supply the GUID.
            if (auto guid = source.textValue(analyticsBlock, 20, row, 0)) {
                return *guid;
            }
        }
    }
    return {};
}

} // namespace

program::Values makeProgrammRowValues(std::string name, bool mainProgram)
{
    return {
        {10, std::move(name)},
        {20, std::string(mainProgram ? "HP" : "UP")},
        {30, std::string()},
        {40, 0},
    };
}

// A supplied subprogram wins over a row of the same name in the job. When the job has no PROGRAMM
// block, an unresolved name is skipped without a warning; otherwise it is reported if a stream is
// given.
std::vector<program::BlockDatum> resolveSubprograms(const Program &source, const std::vector<Subprogram> &subprograms,
                                                    const ProgramByteCode &mainByteCode, std::ostream *warnings)
{
    std::vector<std::string> names;
    for (const ByteCodeLine &line : mainByteCode) {
        for (const ByteCodeWord &word : line) {
            if (word.first == asl::Opcode::SUBROUTINE) {
                names.push_back(std::get<std::string>(word.second));
            }
        }
    }
    // std::unique removes only adjacent duplicates, so the sort must come first: calls to B, A, B
    // give the rows A, B.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    const bool jobHasPrograms = source.hasBlock(programmBlock);
    std::vector<program::BlockDatum> rows;
    rows.reserve(names.size());
    for (const std::string &name : names) {
        const auto supplied = std::find_if(subprograms.begin(), subprograms.end(),
                                           [&name](const Subprogram &s) { return s.name == name; });
        if (supplied != subprograms.end()) {
            rows.push_back({makeProgrammRowValues(name, false), {}, supplied->byteCode});
            continue;
        }
        if (!jobHasPrograms) {
            continue;
        }
        const auto &jobRows = source.blockTables(programmBlock).front().data;
        const auto found = std::find_if(jobRows.begin(), jobRows.end(), [&name](const program::BlockDatum &row) {
            return row.values.at(10) == program::Value(name);
        });
        if (found != jobRows.end()) {
            rows.push_back({makeProgrammRowValues(name, false), found->text, found->byteCode});
        } else if (warnings != nullptr) {
            *warnings << "Warning: could not find subprogram \"" << name << "\"\n";
        }
    }
    return rows;
}

ProgramByteCode addNcProgramGuidScope(const Program &source, ProgramByteCode byteCode)
{
    const std::string guid = ncProgramGuid(source);
    if (guid.empty()) {
        return byteCode;
    }
    byteCode.insert(byteCode.begin(), messageLine("scope begin NcProgramGuid: " + guid));
    const ByteCodeLine programEnd{{asl::Opcode::M, 30}};
    // Only a line consisting of the single word M 30 matches. Without one, find returns the end
    // and the closing lines are appended there.
    const auto end = std::find(byteCode.begin(), byteCode.end(), programEnd);
    const ByteCodeLine wait{{asl::Opcode::G, 4}, {asl::Opcode::F, 1.0}};
    // insert may reallocate and invalidate end, so the second insertion uses the returned
    // iterator. The order becomes message, wait, M 30.
    const auto waitLine = byteCode.insert(end, wait);
    byteCode.insert(waitLine, messageLine("scope end NcProgramGuid: " + guid));
    return byteCode;
}

bool ProgramBuilder::build()
{
    const auto noProgramName = [this] {
        if (errors != nullptr) {
            *errors << "Error: could not determine original program name.\n";
        }
        return false;
    };
    if (!source) {
        return noProgramName();
    }
    const ProgramByteCode noByteCode;
    const ProgramByteCode &main = mainByteCode ? *mainByteCode : noByteCode;
    program::ProgramData data{source->blocks, source->metric};
    program::Table table = programmTable();
    table.data = resolveSubprograms(*source, subprograms, main, warnings);

    std::string name = source->recordedProgramName();
    // The name is checked after the subprograms are resolved, so warnings can appear even when the
    // build then fails.
    if (name.empty()) {
        return noProgramName();
    }
    table.data.push_back({makeProgrammRowValues(std::move(name), true), {}, addNcProgramGuidScope(*source, main)});
    // Replaces the tables copied from the source; resolveSubprograms has already read its rows
    // from the source itself.
    data.blocks[programmBlock] = {std::move(table)};

    auto built = std::make_shared<Program>(std::move(data), warnings, errors);
    built->prune();
    result = std::move(built);
    return true;
}

} // namespace vncam::manufacturer::trumpf
