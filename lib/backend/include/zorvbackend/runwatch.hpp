#pragma once

// Script runs under watch: a thread of its own looks at every run under way every few
// milliseconds and stops one (interrupts its JavaScript engine) when the program's resident
// memory has passed the memory ceiling, its mapped memory has come close to the process's
// address-space limit, or the run has passed its deadline. While no run is under way the
// thread sleeps.
//
// A run that starts while another one is under way in the same thread (a hook that a
// script's call runs in an engine of its own) belongs to that run: it keeps the deadline of
// the outer run, it is stopped with it, and a stop of its own (or an allocation that failed
// in it) stops the outer run for the same cause, so that the run as a whole ends and names
// that cause.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

class QJSEngine;

namespace zorv::backend {

// Why a watched run was stopped from outside.
// memory: the ceiling was passed; allocation: an allocation failed.
enum class RunStop : std::uint8_t { none, interrupted, memory, allocation, deadline };

// The ceiling on the program's resident memory while scripts run, in bytes; 0 for none.
// Set at start-up, before the first run. Under an address-space limit (RLIMIT_AS) the
// ceiling set is lowered to what that limit leaves beside what the process maps now and
// the room it keeps free (addressSpaceRoom); the watch then also stops runs once the
// mapped memory comes within that room of the limit, since the JavaScript engine ends the
// process when it cannot map memory.
void setMemoryCeiling(std::uint64_t bytes);
[[nodiscard]] std::uint64_t memoryCeiling();

// The process's address-space limit in bytes; nothing when there is none.
[[nodiscard]] std::optional<std::uint64_t> addressSpaceLimit();
// What is kept free below the address-space limit while scripts run: a fresh JavaScript
// engine after a stop, the stacks of threads yet to start and what a run maps between two
// looks of the watch.
[[nodiscard]] std::uint64_t addressSpaceRoom(std::uint64_t limit);
// The program's mapped memory (its address space in use) now, in bytes; 0 when it cannot
// be read.
[[nodiscard]] std::uint64_t mappedMemory();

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
    // The time the run was given (that of the outer run for a run inside another one).
    [[nodiscard]] std::optional<std::chrono::milliseconds> allowedTime() const { return allowed; }

    // The run ended for a cause that must end the outer runs as well: they are stopped
    // for it (the first cause of each stays).
    void endOuterRuns(RunStop reason) const;
    // Whether a run inside this one ended it: what this run computed after that lacks
    // what the inner run should have given, so it is no success even if it returns.
    [[nodiscard]] bool endedByInnerRun() const { return endedInside.load(std::memory_order_acquire); }

private:
    friend bool isNewInRun(const std::string &line);

    friend class RunWatch;

    QJSEngine *engine;
    const void *owner;
    const WatchedRun *outer; // the run under way in this thread when this one started
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::optional<std::chrono::milliseconds> allowed;
    std::atomic<RunStop> stopped{RunStop::none};
    std::atomic<bool> endedInside{false};
    // The warnings that the hooks of this run have logged (the outermost run only); read
    // and changed in the run's own thread.
    mutable std::set<std::string> hookWarnings;
};

// Whether a warning of a script is to be logged: always for the script run itself; for a
// hook (a run inside another one), only the first time that the outermost run's hooks say
// it. Each change of the graph runs the hooks of every vertex it touches anew, and they
// would say the same again for every change of one script run.
[[nodiscard]] bool isNewInRun(const std::string &line);

// The warnings that scripts have said in this thread so far, logged or not: the graph's
// handler tells by it whether a hook said why it gave no value.
void countScriptWarning();
[[nodiscard]] std::uint64_t scriptWarningCount();

// The JavaScript engine ends the process when it cannot map memory (under an
// address-space limit), and its native loops (filling an array of 2^32 - 1 elements) never
// look at the stop of their run. For the lifetime of this object, in the thread of a
// watched run whose handler catches std::bad_alloc, a mapping of the engine that would take
// the program past its memory ceiling (or within the room kept below an address-space
// limit), or that the system refuses, throws std::bad_alloc instead and stops the run for
// its memory, or for the failed allocation. The exception leaves through the engine's own
// frames and leaves the engine broken: the handler must discard the engine (the script
// engine's runs start a fresh one) and run nothing in it again.
class RefusableAllocations
{
public:
    explicit RefusableAllocations(const WatchedRun &run);
    ~RefusableAllocations();
    RefusableAllocations(const RefusableAllocations &) = delete;
    RefusableAllocations &operator=(const RefusableAllocations &) = delete;

private:
    const WatchedRun *previous;
};

// For the lifetime of this object no allocation is refused (except in a run started inside
// it, which refuses its own): code that no exception may leave, as an event handler that a
// script's call waits in (Qt lets no exception out of one).
class UnrefusableAllocations
{
public:
    UnrefusableAllocations();
    ~UnrefusableAllocations();
    UnrefusableAllocations(const UnrefusableAllocations &) = delete;
    UnrefusableAllocations &operator=(const UnrefusableAllocations &) = delete;

private:
    const WatchedRun *previous;
};

// Why the run under way in this thread was stopped; none when it was not or when no run
// is under way. Work that a run waits for (the processing of a document graph) ends early
// on a stop.
[[nodiscard]] RunStop currentRunStop();

// Stops the run that the owner has under watch now, if there is one (Ctrl-C in the shell).
void interruptWatchedRun(const void *owner);

} // namespace zorv::backend
