#include "zorvbackend/runwatch.hpp"

#include <QJSEngine>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zorv::backend {

namespace {

using Clock = std::chrono::steady_clock;

// How often the runs under way are looked at: a script that allocates in a loop gains a
// few tens of megabytes in this time.
constexpr auto lookPeriod = std::chrono::milliseconds(10);
// How long the thread goes on looking after the last run has ended before it sleeps: a
// server with one short run after the other would otherwise wake it for every run.
constexpr auto lingerTime = std::chrono::seconds(1);
// The least room kept free below an address-space limit. The JavaScript engine maps 64 MiB
// for its stack and more for its heap when it starts (afresh after a stop, or for the hooks
// of a graph change), every thread of the pool maps its stack and its share of the malloc
// arenas, and a script that allocates maps some 50 MiB between two looks of the watch.
constexpr std::uint64_t minimumAddressSpaceRoom = std::uint64_t{512} << 20;

std::atomic<std::uint64_t> ceiling{0};
// The mapped memory at which runs are stopped; 0 for no address-space limit.
std::atomic<std::uint64_t> mappedCeiling{0};

// The run under way in this thread, innermost first.
thread_local const WatchedRun *currentRun = nullptr;
// The run whose engine's allocations are refused in this thread now (RefusableAllocations).
thread_local const WatchedRun *refusingRun = nullptr;

// Notes where the JavaScript engine's library lies, for the guard of its mappings below.
void noteEngineLibrary();

// The first two figures of /proc/self/statm in bytes: the mapped and the resident memory.
struct MemoryFigures
{
    std::uint64_t mapped = 0;
    std::uint64_t resident = 0;
};

MemoryFigures memoryFigures()
{
    // Opened once; each read at offset 0 gives the figures of that moment.
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0) {
        return {};
    }
    char text[128];
    const ssize_t length = ::pread(statm, text, sizeof(text) - 1, 0);
    if (length <= 0) {
        return {};
    }
    text[length] = '\0';
    char *end = nullptr;
    const std::uint64_t mapped = std::strtoull(text, &end, 10);
    const std::uint64_t resident = std::strtoull(end, nullptr, 10);
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return {mapped * page, resident * page};
}

// A number in a file of the kernel's, nothing for "max" or a file that cannot be read.
std::optional<std::uint64_t> numberIn(const std::string &path)
{
    std::ifstream file(path);
    std::uint64_t value = 0;
    if (file >> value) {
        return value;
    }
    return std::nullopt;
}

// The memory limit of the program's control group (version 2, or the memory controller of
// version 1), if one is set.
std::optional<std::uint64_t> controlGroupLimit()
{
    std::ifstream groups("/proc/self/cgroup");
    std::optional<std::uint64_t> limit;
    const auto take = [&limit](std::optional<std::uint64_t> value) {
        if (value && (!limit || *value < *limit)) {
            limit = value;
        }
    };
    std::string line;
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) == 0) {
            take(numberIn("/sys/fs/cgroup" + line.substr(3) + "/memory.max"));
            continue;
        }
        const auto controller = line.find(":memory:");
        if (controller != std::string::npos) {
            // Inside a container the hierarchy is mounted at the group itself.
            take(numberIn("/sys/fs/cgroup/memory" + line.substr(controller + 8) + "/memory.limit_in_bytes"));
            take(numberIn("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
        }
    }
    return limit;
}

} // namespace

void setMemoryCeiling(std::uint64_t bytes)
{
    std::uint64_t mappedMost = 0;
    if (const auto limit = addressSpaceLimit()) {
        const std::uint64_t room = addressSpaceRoom(*limit);
        mappedMost = *limit > room ? *limit - room : 1;
        const std::uint64_t mapped = mappedMemory();
        const std::uint64_t left = mappedMost > mapped ? mappedMost - mapped : 1;
        if (bytes == 0 || left < bytes) {
            bytes = left;
        }
    }
    mappedCeiling.store(mappedMost, std::memory_order_relaxed);
    ceiling.store(bytes, std::memory_order_relaxed);
}

std::optional<std::uint64_t> addressSpaceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t addressSpaceRoom(std::uint64_t limit)
{
    return std::max<std::uint64_t>(minimumAddressSpaceRoom, limit / 8);
}

std::uint64_t mappedMemory()
{
    return memoryFigures().mapped;
}

std::uint64_t memoryCeiling()
{
    return ceiling.load(std::memory_order_relaxed);
}

std::uint64_t defaultMemoryCeiling()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::uint64_t usable = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
    if (const auto limit = controlGroupLimit(); limit && (usable == 0 || *limit < usable)) {
        usable = *limit;
    }
    return usable / 4 * 3;
}

std::uint64_t residentMemory()
{
    return memoryFigures().resident;
}

// The runs under way and the thread that looks at them.
class RunWatch
{
public:
    static RunWatch &instance()
    {
        static RunWatch *watch = new RunWatch; // never destroyed: its thread may still look
        return *watch;
    }

    void add(WatchedRun *run)
    {
        std::lock_guard lock(mutex);
        runs.push_back(run);
        // A run that starts inside a stopped one is stopped before it begins.
        if (run->outer != nullptr) {
            if (const RunStop reason = run->outer->stop(); reason != RunStop::none) {
                stopOne(*run, reason);
            }
        }
        if (!started) {
            started = true;
            std::thread([this] { look(); }).detach();
        } else if (sleeping) {
            wake.notify_one();
        }
    }

    void remove(WatchedRun *run)
    {
        std::lock_guard lock(mutex);
        runs.erase(std::find(runs.begin(), runs.end(), run));
        lastEnd = Clock::now();
    }

    void interrupt(const void *owner)
    {
        std::lock_guard lock(mutex);
        for (WatchedRun *run : runs) {
            if (run->owner == owner) {
                stop(*run, RunStop::interrupted);
            }
        }
    }

    // Stops the run for an engine mapping that was refused, from the run's own thread.
    static void stopForMapping(WatchedRun &run, RunStop reason)
    {
        RunWatch &watch = instance();
        std::lock_guard lock(watch.mutex);
        watch.stop(run, reason);
    }

    void stopOuter(const WatchedRun &inner, RunStop reason)
    {
        std::lock_guard lock(mutex);
        for (const WatchedRun *run = inner.outer; run != nullptr; run = run->outer) {
            // The outer runs are in the list: they end after this one.
            const auto found = std::find(runs.begin(), runs.end(), run);
            if (found != runs.end()) {
                (*found)->endedInside.store(true, std::memory_order_release);
                stop(**found, reason);
            }
        }
    }

private:
    void look()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (runs.empty() && Clock::now() - lastEnd > lingerTime) {
                sleeping = true;
                wake.wait(lock, [this] { return !runs.empty(); });
                sleeping = false;
            }
            if (!runs.empty()) {
                const std::uint64_t most = memoryCeiling();
                const std::uint64_t mappedMost = mappedCeiling.load(std::memory_order_relaxed);
                const MemoryFigures figures = memoryFigures();
                const bool overMemory =
                    (most > 0 && figures.resident > most) || (mappedMost > 0 && figures.mapped > mappedMost);
                const auto now = Clock::now();
                for (WatchedRun *run : runs) {
                    if (overMemory) {
                        stop(*run, RunStop::memory);
                    } else if (run->deadline && now >= *run->deadline) {
                        stop(*run, RunStop::deadline);
                    }
                }
            }
            wake.wait_for(lock, lookPeriod);
        }
    }

    // Stops the run and every run inside it. The first reason of each stays.
    void stop(WatchedRun &run, RunStop reason)
    {
        stopOne(run, reason);
        for (WatchedRun *other : runs) {
            if (other != &run && isInside(*other, run)) {
                stopOne(*other, reason);
            }
        }
    }

    static void stopOne(WatchedRun &run, RunStop reason)
    {
        RunStop none = RunStop::none;
        if (run.stopped.compare_exchange_strong(none, reason, std::memory_order_acq_rel)) {
            run.engine->setInterrupted(true);
        }
    }

    static bool isInside(const WatchedRun &run, const WatchedRun &outer)
    {
        for (const WatchedRun *o = run.outer; o != nullptr; o = o->outer) {
            if (o == &outer) {
                return true;
            }
        }
        return false;
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<WatchedRun *> runs;
    Clock::time_point lastEnd{};
    bool started = false;
    bool sleeping = false;
};

WatchedRun::WatchedRun(QJSEngine *engine, const void *owner, std::optional<std::chrono::milliseconds> deadline)
    : engine(engine)
    , owner(owner)
    , outer(currentRun)
{
    if (deadline) {
        this->deadline = Clock::now() + *deadline;
        allowed = deadline;
    }
    if (outer != nullptr && outer->deadline && (!this->deadline || *outer->deadline < *this->deadline)) {
        this->deadline = outer->deadline;
        allowed = outer->allowed;
    }
    currentRun = this;
    noteEngineLibrary();
    RunWatch::instance().add(this);
}

WatchedRun::~WatchedRun()
{
    RunWatch::instance().remove(this);
    currentRun = outer;
}

void WatchedRun::endOuterRuns(RunStop reason) const
{
    if (outer != nullptr && reason != RunStop::none) {
        RunWatch::instance().stopOuter(*this, reason);
    }
}

bool isNewInRun(const std::string &line)
{
    if (currentRun == nullptr || currentRun->outer == nullptr) {
        return true;
    }
    const WatchedRun *outermost = currentRun;
    while (outermost->outer != nullptr) {
        outermost = outermost->outer;
    }
    return outermost->hookWarnings.insert(line).second;
}

namespace {
thread_local std::uint64_t scriptWarnings = 0;
} // namespace

void countScriptWarning()
{
    ++scriptWarnings;
}

std::uint64_t scriptWarningCount()
{
    return scriptWarnings;
}

RunStop currentRunStop()
{
    return currentRun != nullptr ? currentRun->stop() : RunStop::none;
}

void interruptWatchedRun(const void *owner)
{
    RunWatch::instance().interrupt(owner);
}

namespace {

// The load address of the JavaScript engine's library, whose calls of mmap are the
// engine's own; found by the first run.
std::atomic<const void *> engineLibrary{nullptr};

const void *libraryOf(const void *address)
{
    Dl_info info{};
    return ::dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

void noteEngineLibrary()
{
    if (engineLibrary.load(std::memory_order_relaxed) == nullptr) {
        engineLibrary.store(libraryOf(reinterpret_cast<const void *>(&qjsEngine)), std::memory_order_relaxed);
    }
}

// The thread sanitizer's runtime maps its own memory through mmap below before it is set
// up: in a build with it, what that first call runs is left uninstrumented.
#if defined(__SANITIZE_THREAD__)
#define ZORV_UNINSTRUMENTED_FOR_THREADS __attribute__((no_sanitize_thread))
#else
#define ZORV_UNINSTRUMENTED_FOR_THREADS
#endif

// Whether the caller of mmap is the JavaScript engine, where this thread refuses its
// allocations.
ZORV_UNINSTRUMENTED_FOR_THREADS bool mappedForEngine(const void *caller)
{
    return refusingRun != nullptr && caller != nullptr &&
           libraryOf(caller) == engineLibrary.load(std::memory_order_relaxed);
}

// Whether the engine may map `length` bytes more in the refusing run of this thread; if
// not, the run is stopped for its memory.
bool engineMayMap(std::size_t length)
{
    auto &run = const_cast<WatchedRun &>(*refusingRun);
    if (run.stop() == RunStop::memory) {
        return false;
    }
    const std::uint64_t most = memoryCeiling();
    const std::uint64_t mappedMost = mappedCeiling.load(std::memory_order_relaxed);
    const MemoryFigures figures = memoryFigures();
    if ((most > 0 && figures.resident + length > most) || (mappedMost > 0 && figures.mapped + length > mappedMost)) {
        RunWatch::stopForMapping(run, RunStop::memory);
        return false;
    }
    return true;
}

// The system refused a mapping of the engine in the refusing run of this thread.
void engineMappingFailed()
{
    RunWatch::stopForMapping(const_cast<WatchedRun &>(*refusingRun), RunStop::allocation);
}

// Whether a mapping is the JavaScript engine's mapping of pages in a memory file of its own.
// The engine maps its heap, its stacks and its other data pages as private mappings of a
// memory file named for what they hold ("/memfd:JSGCHeap:QtQml"), and as anonymous memory
// where it cannot make such a file. A written page of a private mapping of a file is a copy
// of the file's page: the first write of each page of the engine's heap made a page of the
// file and a second page for the copy, and copied the one into the other, a third of the
// time of making a large drawing's script objects. Such a mapping is made anonymous (in
// mmap below), as the engine makes it without the file: its pages read as zeros until
// written either way, and the engine gives them back with madvise alike.
ZORV_UNINSTRUMENTED_FOR_THREADS bool engineMemoryFile(int protection, int flags, int fd, off_t offset)
{
    if (fd < 0 || offset != 0 || (protection & PROT_EXEC) != 0 ||
        (flags & (MAP_PRIVATE | MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED)) != MAP_PRIVATE) {
        return false;
    }
    // "/proc/self/fd/N", written out without the formatting functions.
    char path[32] = "/proc/self/fd/";
    char digits[12];
    int count = 0;
    for (unsigned n = static_cast<unsigned>(fd); count == 0 || n != 0; n /= 10) {
        digits[count++] = static_cast<char>('0' + n % 10);
    }
    std::size_t at = std::strlen(path);
    while (count > 0) {
        path[at++] = digits[--count];
    }
    path[at] = '\0';
    char target[128];
    const ssize_t length = ::readlink(path, target, sizeof target);
    if (length <= 0) {
        return false;
    }
    const std::string_view name(target, static_cast<std::size_t>(length));
    return name.starts_with("/memfd:") && name.find(":QtQml") != std::string_view::npos;
}

} // namespace

RefusableAllocations::RefusableAllocations(const WatchedRun &run)
    : previous(refusingRun)
{
    refusingRun = &run;
}

RefusableAllocations::~RefusableAllocations()
{
    refusingRun = previous;
}

UnrefusableAllocations::UnrefusableAllocations()
    : previous(refusingRun)
{
    refusingRun = nullptr;
}

UnrefusableAllocations::~UnrefusableAllocations()
{
    refusingRun = previous;
}

} // namespace zorv::backend

// The JavaScript engine maps the memory of its heap itself and ends the process when a
// mapping fails (as under an address-space limit); a native loop of the engine (filling an
// array of 2^32 - 1 elements) allocates without ever looking at the stop of its run. The
// engine's mappings made during a watched run come through here: one that would take the
// program past its memory ceiling, or that the system refuses, throws std::bad_alloc
// instead, which leaves the engine's native code and ends the run with that cause. Every
// other mapping goes to the system's mmap unchanged.
extern "C" __attribute__((visibility("default"))) ZORV_UNINSTRUMENTED_FOR_THREADS void *
mmap(void *address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    using Mmap = void *(*)(void *, std::size_t, int, int, int, off_t);
    // Looked up without a guarded static or a call of std::atomic: the sanitizer's guards and
    // hooks are not set up either.
    static Mmap found = nullptr;
    Mmap system = __atomic_load_n(&found, __ATOMIC_ACQUIRE);
    if (system == nullptr) {
        system = reinterpret_cast<Mmap>(::dlsym(RTLD_NEXT, "mmap"));
        __atomic_store_n(&found, system, __ATOMIC_RELEASE);
    }
    void *const failed = reinterpret_cast<void *>(-1);
    if (zorv::backend::engineMemoryFile(protection, flags, fd, offset)) {
        flags |= MAP_ANONYMOUS;
        fd = -1;
    }
    if (!zorv::backend::mappedForEngine(__builtin_return_address(0))) {
        return system(address, length, protection, flags, fd, offset);
    }
    // The exceptions below leave through the engine's own frames, which were not written for
    // them: what the engine was doing is left half done (an object half made, its heap's
    // books half kept), so that nothing may run in this engine again. That holds because
    // only a watched run refuses (RefusableAllocations), and its handler in the script
    // engine (ScriptEngine::watchedRun) catches std::bad_alloc and, in the outermost run,
    // deletes the engine and starts a fresh one before any script runs again; a run inside
    // another one hands the exception on to the outermost. Code that catches it anywhere
    // else and goes on with the same engine would run in a broken one.
    if (!zorv::backend::engineMayMap(length)) {
        throw std::bad_alloc();
    }
    void *const mapped = system(address, length, protection, flags, fd, offset);
    if (mapped == failed && errno == ENOMEM) {
        zorv::backend::engineMappingFailed();
        throw std::bad_alloc(); // discarded with the engine as above
    }
    return mapped;
}
