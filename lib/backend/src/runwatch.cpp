#include "runwatch.hpp"

#include <QJSEngine>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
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

std::atomic<std::uint64_t> ceiling{0};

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
    ceiling.store(bytes, std::memory_order_relaxed);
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
    // Opened once; each read at offset 0 gives the figures of that moment.
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0) {
        return 0;
    }
    char text[128];
    const ssize_t length = ::pread(statm, text, sizeof(text) - 1, 0);
    if (length <= 0) {
        return 0;
    }
    text[length] = '\0';
    // The second figure: resident pages.
    char *end = nullptr;
    (void)std::strtoull(text, &end, 10);
    const std::uint64_t resident = std::strtoull(end, nullptr, 10);
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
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
                const bool overMemory = most > 0 && residentMemory() > most;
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

    // The first reason stays.
    static void stop(WatchedRun &run, RunStop reason)
    {
        RunStop none = RunStop::none;
        if (run.stopped.compare_exchange_strong(none, reason, std::memory_order_acq_rel)) {
            run.engine->setInterrupted(true);
        }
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
{
    if (deadline) {
        this->deadline = Clock::now() + *deadline;
    }
    RunWatch::instance().add(this);
}

WatchedRun::~WatchedRun()
{
    RunWatch::instance().remove(this);
}

void interruptWatchedRun(const void *owner)
{
    RunWatch::instance().interrupt(owner);
}

} // namespace zorv::backend
