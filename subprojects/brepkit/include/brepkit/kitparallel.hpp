#pragma once

// How the kit's callers lend it threads for the work of one call, and where a STEP
// translation runs.

#include <cstddef>
#include <functional>

namespace brepkit {

// Runs body(0) .. body(count - 1) and returns when all have run; the calls may run at
// once on other threads. The empty function runs them in order on the calling thread.
using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)> &body)>;

} // namespace brepkit

namespace brepkit {

// body(0) .. body(count - 1) through `parallel`, or in order when it is empty.
inline void forEachIndex(const ParallelFor &parallel, std::size_t count, const std::function<void(std::size_t)> &body)
{
    if (parallel) {
        parallel(count, body);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        body(i);
    }
}

} // namespace brepkit

namespace brepkit {

// Where readStep translates a text. The translator keeps global state, so this process runs
// one translation at a time; a worker process (brepkitstepworker) translates another at the
// same time, after its own start.
enum class StepTranslationPlace {
    // Here when no translation runs here, else in a worker, else here after the running one.
    firstFree,
    // Here, after the translation that runs here: the longest of several texts read at
    // once, whose per-body work has `parallel`'s threads here and whose model needs no
    // passing back.
    thisProcess,
    // In a worker, else here: the other texts read at once, which leave this process's
    // translator to the one that gains most from it.
    workerProcess,
};

} // namespace brepkit
