#pragma once

// The job block that opens the LST file of a nested sheet: "FERTIGUNG_AUFTRAG_TMP" with
// one row per nesting (the job name, the production order and program name of that
// nesting's sheet program, the number of sheets), written as LST text of its own.

#include <cstdint>
#include <string>

namespace zorv::cam {
struct NestingResult;
}

namespace zorv::cam::sheet {

// The name followed by the decimal digits of the index: ABC and 12 give ABC12.
[[nodiscard]] std::string numberedProgramName(const std::string &name, std::uint32_t index);

// The LST text of the job block; "" when it cannot be written. Without nestings the block
// has no rows and is left out: the text is the frame alone.
[[nodiscard]] std::string createJobBlockText(const std::string &name, const NestingResult &nestingResult);

} // namespace zorv::cam::sheet
