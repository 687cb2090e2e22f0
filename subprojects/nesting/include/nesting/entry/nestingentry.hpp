#pragma once

// The one call through which a nesting is run: it chooses how to serve the parts (circle
// packing, a single placement or the genetic nesting, directly or fed with clusters of
// equal parts), produces sheet after sheet up to a step limit and returns the layouts.
// Everything runs on the caller's thread apart from the worker pools of the precomputation
// and the nestor, which end before the call returns.

#include "nesting/api/nestingrecords.hpp"
#include "nesting/ga/nestingrun.hpp"

#include <chrono>
#include <cstdint>
#include <vector>

namespace vnnest::api {

// Sorts `parts` in place (comparePartRecords); the result lists them in that order and
// its part indices refer to it. maxSteps bounds the sheets produced, repetitions of a
// layout included: negative for no bound, 0 for none. The single placement of one part
// ignores it. `seed` seeds the genetic nestor. A positive `callTimeLimit` (microseconds)
// bounds the whole call: its boundary searches share the time out, the search that starts
// when it is spent runs one generation, and the call ends within the limit plus about one
// generation; the settings' own time limit still bounds each search, and the result lists
// the share every search got. The limit counts from `callStart`, which a caller that
// prepared the parts itself sets to the start of its work. A search's placements under way
// when its time is up stop before their next part, once the search has one placement; the
// cluster searches start only within the first half of the limit. Throws VNexception
// for genetic settings whose search would never end when the genetic nesting is needed.
[[nodiscard]] NestResult nest(std::vector<PreprocessedIop> &parts, const GlobalSettings &settings,
                              std::int32_t maxSteps, std::uint64_t seed = defaultNestingSeed,
                              std::int64_t callTimeLimit = 0,
                              std::chrono::steady_clock::time_point callStart = std::chrono::steady_clock::now());

} // namespace vnnest::api
