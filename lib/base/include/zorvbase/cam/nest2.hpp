#pragma once

// Two-dimensional nesting of a nestor input on its sheet outline through the nesting
// engine: the engine's settings and part records made from the input, the engine run, and
// the result as a nesting representation. The nest2 script object takes the whole road
// (nest); the sheet work step makes its own settings and runs the two inner steps.

#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/graph/nestorinput.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vnnest::api {
struct GlobalSettings;
struct NestResult;
struct PreprocessedIop;
} // namespace vnnest::api

namespace zorv::cam::nest2 {

using NestorSettings = vnnest::api::GlobalSettings;

// How the engine produces its sheets: in plain steps, or repeating the last layout with a
// raised multiplicity before each new one (the sheet work step).
enum class NestingRun {
    plain,
    repeating,
};

// The settings of a run on the input's outline: its nesting distance, no weight capacity,
// the config's timeout (milliseconds) as the engine's time limit in microseconds, holes
// kept, and every part required (the engine gives up as soon as one part cannot be placed).
[[nodiscard]] NestorSettings nestorSettings(const NestorInput &input, const NestorConfig &config, NestingRun run);

// The engine's step limit for a number of relevant nestings: itself from 1 on, else -1 (none).
[[nodiscard]] std::int32_t nestingStepLimit(std::int32_t numRelevantNestings);

// One record per input part, in input order: the contour oriented counter-clockwise with
// clockwise holes, the fixed rotations (degrees) in radians or else the default ones, the
// counts and the part's position as its index.
[[nodiscard]] std::vector<vnnest::api::PreprocessedIop> nestingParts(const NestorInput &input,
                                                                      const NestorSettings &settings);

// The engine's result in the representation's terms; sheet counts become int32.
[[nodiscard]] NestingResult fromEngineResult(vnnest::api::NestResult &&engine);

// Runs the engine on a copy of the records (the engine reorders its input). The settings'
// time limit bounds the whole call, counted from `start` (before the records were made):
// the engine shares it out among the sheets' searches.
[[nodiscard]] vnnest::api::NestResult
engineNesting(const std::vector<vnnest::api::PreprocessedIop> &parts, const NestorSettings &settings,
              std::int32_t numRelevantNestings, std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());

// The engine run in the representation's terms.
[[nodiscard]] NestingResult runNesting(const std::vector<vnnest::api::PreprocessedIop> &parts,
                                       const NestorSettings &settings, std::int32_t numRelevantNestings,
                                       std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());

// The caller's parts that nestingResult gives the engine as one part, by position: every
// part in one group, the groups in the order of their first parts, each ascending. Parts are
// equal when their contours have the same segments, ends and centres within 1e-6 of each
// other (the flat parts of one solid imported at other places differ in their last bits),
// and the same rotations.
[[nodiscard]] std::vector<std::vector<std::size_t>> equalPartGroups(const NestorInput &input);

// The settings for the run, the part records and the engine run, in this order. Parts that
// are equal (equalPartGroups) go to the engine as one part with their counts summed
// (instances of one part, which it nests in clusters, instead of n parts whose no-fit
// polygons pair every copy); the result still lists every input part and gives each the
// instances its counts ask for, on as many layouts as that takes.
[[nodiscard]] NestingResult nestingResult(const NestorInput &input, const NestorConfig &config, NestingRun run);

// The nesting of `input` made from `previous`, a nesting of the same parts (contours
// within 1e-6) on the same sheet with other counts, at the cost of what changed: every
// placement of `previous` stays, but for the instances no longer wanted (the last placed
// go first), and the instances wanted beyond it are nested into free rectangles of its
// single-sheet layouts, the last layout first: rectangles that reach the sheet's upper right
// corner and keep half the nesting distance off the box of every placed part (a few engine
// searches at most, in layouts with free area enough).
// None, so that the caller nests afresh, when no count changed, the parts or the sheet
// differ, the sheet is no axis-parallel rectangle, a count is a range, a kept placement is
// at a rotation its part no longer takes or closer to another part than the nesting
// distance (or to the sheet's edge than half of it), or the new instances find no room.
[[nodiscard]] std::optional<NestingResult> adjustedNesting(const NestingResult &previous, const NestorInput &input,
                                                           const NestorConfig &config);

// The nesting representation of the input (a plain run); nothing when the engine found no
// nesting, with the reason in the log. What the engine refuses (VNexception: a sheet
// outline too far from the origin for its integer grid, for one) passes on.
[[nodiscard]] std::optional<TwoDimRepresentation> nest(const NestorInput &input, const NestorConfig &config);

// The box of a layout's placed outer contours, each mapped onto the sheet: neither the
// sheet outline nor a margin for the nesting distance; the empty box for a layout that
// places nothing. The layout's part indices must lie in the result.
[[nodiscard]] vngeo::Box<double, 2> placedPartsBox(const NestingResult &result, const NestingResult::Nesting &nesting);

} // namespace zorv::cam::nest2
