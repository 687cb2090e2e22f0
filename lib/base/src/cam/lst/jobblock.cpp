/*
 * Writes the job block at the head of an LST text: a table with one row per nesting, wrapped in a
 * program, pruned and put out as text. An empty string tells the caller that the writing failed.
 */
#include "cam/lst/jobblock.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"

#include <iostream>

namespace zorv::cam::sheet {

namespace trumpf = vncam::manufacturer::trumpf;

// The sheet programs take their names from here too, which keeps them equal to those in the table:
// "ABC" gives "ABC0" for the first nesting.
std::string numberedProgramName(const std::string &name, std::uint32_t index)
{
    return name + std::to_string(index);
}

std::string createJobBlockText(const std::string &name, const NestingResult &nestingResult)
{
    trumpf::program::Table table;
    table.identifiers = {
        {10, {10, "Jobname", "", 'T'}},
        {20, {20, "FertAuftrBez", "", 'T'}},
        {40, {40, "Programmname", "", 'T'}},
        {50, {50, "SollAnzahl", "", 'Z'}},
    };
    table.data.reserve(nestingResult.nestings.size());
    for (std::size_t i = 0; i < nestingResult.nestings.size(); ++i) {
        const std::string program = numberedProgramName(name, static_cast<std::uint32_t>(i));
        // The row's keys must be those of the identifiers above; 20 and 40 both carry the numbered
        // name.
        table.data.push_back({{{10, name}, {20, program}, {40, program}, {50, nestingResult.nestings[i].multiplicity}},
                              {},
                              {}});
    }
    trumpf::program::Blocks blocks;
    blocks["FERTIGUNG_AUFTRAG_TMP"] = {std::move(table)};
    auto program = std::make_shared<trumpf::Program>(std::move(blocks), true, nullptr, nullptr);
    program->prune();
    trumpf::LstTextWriter writer{std::move(program), &std::clog, true, nullptr};
    return writer.writeNcText() ? *writer.text : std::string();
}

} // namespace zorv::cam::sheet
