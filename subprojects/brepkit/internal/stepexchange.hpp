#pragma once

// The STEP translator's entry points, which live in a module of their own (loaded with
// the translator's libraries on the first translation).

#include "solid.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace brepkit::Internal {

struct StepExchange
{
    Result<StepModel> (*read)(std::string_view text, std::ostream &messages);
    Result<std::string> (*write)(const std::vector<StepExportDefinition> &definitions, std::uint32_t root,
                                 const StepHeaderTexts &header, std::ostream &messages);
};

} // namespace brepkit::Internal

// What the module exports: its entry points, made once.
extern "C" const brepkit::Internal::StepExchange *brepkitStepExchange();
