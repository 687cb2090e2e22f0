#pragma once

// The final program of a sheet: the job's blocks with a fresh "PROGRAMM" block holding the
// subprograms that the main program calls (in name order, "UP") and the main program
// last ("HP"), named as the job records its program, and bracketed by two MSG lines with
// the job's NcProgramGuid when the job has one.

#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vncam::manufacturer::trumpf {

struct Subprogram
{
    std::string name;
    ProgramByteCode byteCode;
};

struct ProgramBuilder
{
    // The job; never changed.
    std::shared_ptr<const Program> source;
    std::shared_ptr<const ProgramByteCode> mainByteCode;
    // Subprograms of the caller's; they win over the job's own "PROGRAMM" rows.
    std::vector<Subprogram> subprograms;
    // Not owned; may be null. They also become the result's streams.
    std::ostream *warnings = nullptr;
    std::ostream *errors = nullptr;
    // Empty until a build succeeds; a new program per successful build.
    std::shared_ptr<const Program> result;

    // False, with "Error: could not determine original program name.\n" and `result`
    // unchanged, when the job records no usable program name. A SUBROUTINE word whose
    // argument is not text throws std::bad_variant_access; a row of the job's "PROGRAMM"
    // without a name met in the search throws std::out_of_range.
    bool build();
};

// 10 the name, 20 "HP" for the main program or "UP", 30 "", 40 the int 0.
[[nodiscard]] program::Values makeProgrammRowValues(std::string name, bool mainProgram);

// The rows of the subprograms that the main program calls by SUBROUTINE, each name once
// and in name order: from the supplied list first, else from the first table of the job's
// "PROGRAMM" block (its text and byte code); a name found in neither is left out, with
// "Warning: could not find subprogram \"NAME\"\n" when the job has a "PROGRAMM" block.
[[nodiscard]] std::vector<program::BlockDatum> resolveSubprograms(const Program &source,
                                                                  const std::vector<Subprogram> &subprograms,
                                                                  const ProgramByteCode &mainByteCode,
                                                                  std::ostream *warnings);

// The byte code with the job's NcProgramGuid scope: a first line MSG("scope begin
// NcProgramGuid: " GUID), and MSG("scope end ...") and G4 F1.0 before the first M30 (at
// the end without one). Unchanged when "ANALYTICS_DATA" records no GUID.
[[nodiscard]] ProgramByteCode addNcProgramGuidScope(const Program &source, ProgramByteCode byteCode);

} // namespace vncam::manufacturer::trumpf
