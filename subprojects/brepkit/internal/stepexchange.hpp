#pragma once

// The STEP translator's entry points, which live in a module of their own (loaded with
// the translator's libraries on the first translation).

#include "brepkit/kitparallel.hpp"
#include "brepkit/solid.hpp"

#include <cstdint>
#include <optional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace brepkit::Internal {

struct StepExchange
{
    Result<StepModel> (*read)(std::string_view text, std::ostream &messages, const ParallelFor &parallel);
    Result<std::string> (*write)(const std::vector<StepExportDefinition> &definitions, std::uint32_t root,
                                 const StepHeaderTexts &header, std::ostream &messages);
};

// A translated model as bytes and back (stepmodelbytes.cpp): what a worker process
// hands back, and what every translation goes through, so that a model is the same bit
// for bit wherever it was translated.
Result<std::string> stepModelBytes(const StepModel &model);
Result<StepModel> stepModelFromBytes(std::string_view bytes);

// A worker's answer: the translator's messages and the model's bytes, or its refusal.
std::string stepAnswerBytes(const Result<std::string> &modelBytes, std::string_view messages);
struct StepAnswer
{
    Result<std::string> modelBytes;
    std::string messages;
};
// Nothing where the bytes are no whole answer.
std::optional<StepAnswer> stepAnswerFromBytes(std::string_view bytes);

// The translation of the text by a worker process (brepkitstepworker), while this process
// translates another text. Nothing where no worker could be run or it gave no whole
// answer: the caller then translates here.
std::optional<StepAnswer> translateInWorker(std::string_view text);

} // namespace brepkit::Internal

// What the module exports: its entry points, made once.
extern "C" const brepkit::Internal::StepExchange *brepkitStepExchange();
