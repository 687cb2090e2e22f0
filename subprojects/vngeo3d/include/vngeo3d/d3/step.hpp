#pragma once

// STEP files to assembly trees and back. The import leaves the solids as PreBreps
// (nothing is converted or tessellated), one per body and shared by every instance of
// its definition; the export writes one definition per group of isomorphic nodes.

#include "vngeo3d/d3/assembly.hpp"

#include "brepkit/kitparallel.hpp"

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vngeo::d3 {

// 0 name, 1 originating system, 2 preprocessor version, 3 author, 4 organisation,
// 5 authorisation (not written by the export).
using StepHeader = std::array<std::string, 6>;

// The status of an import: 0 success; a refused file gives the reason's number and text.
// 1 not readable as STEP (or the translator failed), 2 damaged structure (syntax, references
// to missing or wrong entities, ids defined twice, nesting too deep), 3 a number that is
// not finite or beyond the kit's range, 4 geometry lost in the translation (an entity that
// failed, a shape that is not valid, a solid that is not closed), 5 an assembly that
// contains itself.
struct StepImportResult
{
    bool ok = false;
    int status = 1;
    std::shared_ptr<Assembly> assembly;
    std::string reason;
    // Of a tree that was read: what the translation made of the file without a failure but
    // not as the file holds it, one text per body, naming its entities (a body whose pieces
    // fit together only across gaps wider than the translation closes); before them, one
    // text for the whole file when it leaves names of the product structure unset, which
    // were read as empty.
    std::vector<std::string> warnings;
};

// The translation's per-body work runs on `parallel`'s threads, the translation where
// `place` says (see brepkit::readStep).
[[nodiscard]] StepImportResult assemblyFromStep(std::string_view text, const brepkit::ParallelFor &parallel = {},
                                                brepkit::StepTranslationPlace place = {});
// Fills the header positions the file gives; the translator's messages go to the
// stream. Null on failure.
[[nodiscard]] std::shared_ptr<Assembly> readStep(std::string_view text, StepHeader &header, std::ostream &messages);
// Dissolves unnamed intermediate nodes with identity placement, and nodes left empty.
void flattenStepAssembly(const std::shared_ptr<Assembly> &node);

// The STEP text, or nothing (the reason and the translator's messages in the stream).
// Fails when a node holds a solid that is not finished, since its body would be
// missing from the file.
[[nodiscard]] std::optional<std::string> writeStep(const StepHeader &header, const std::shared_ptr<const Assembly> &root,
                                                   std::ostream &messages);

} // namespace vngeo::d3
