#pragma once

// Script runs under watch: a thread of its own looks at every run under way every few
// milliseconds and stops one (interrupts its JavaScript engine) when the program's resident
// memory has passed the memory ceiling or the run has passed its deadline. While no run is
// under way the thread sleeps.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

class QJSEngine;

namespace zorv::backend {

// Why a watched run was stopped from outside.
enum class RunStop : std::uint8_t { none, interrupted, memory, deadline };

// The ceiling on the program's resident memory while scripts run, in bytes; 0 for none.
// Set at start-up, before the first run.
void setMemoryCeiling(std::uint64_t bytes);
[[nodiscard]] std::uint64_t memoryCeiling();

// Three quarters of the memory that the program may use: the machine's physical memory,
// or the limit of the program's control group where that is lower.
[[nodiscard]] std::uint64_t defaultMemoryCeiling();

// The program's resident memory now, in bytes; 0 when it cannot be read.
[[nodiscard]] std::uint64_t residentMemory();

// One run under watch, for the lifetime of the object, which lives in the thread that runs
// the script. The engine's interrupt flag must be cleared before the run is put under
// watch: a stop that came in between would be lost.
class WatchedRun
{
public:
    WatchedRun(QJSEngine *engine, const void *owner, std::optional<std::chrono::milliseconds> deadline);
    ~WatchedRun();
    WatchedRun(const WatchedRun &) = delete;
    WatchedRun &operator=(const WatchedRun &) = delete;

    // Why the run was stopped; none when it was not.
    [[nodiscard]] RunStop stop() const { return stopped.load(std::memory_order_acquire); }

private:
    friend class RunWatch;

    QJSEngine *engine;
    const void *owner;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::atomic<RunStop> stopped{RunStop::none};
};

// Stops the run that the owner has under watch now, if there is one (Ctrl-C in the shell).
void interruptWatchedRun(const void *owner);

} // namespace zorv::backend
