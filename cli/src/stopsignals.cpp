#include "stopsignals.hpp"

#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace stopsignals {

namespace {

constexpr std::array stopSignals{SIGTERM, SIGINT, SIGHUP};

int stopPipe[2] = {-1, -1};
// A signal has come that the main thread has not taken yet.
std::atomic<bool> pending{false};

void onStopSignal(int signal)
{
    if (pending.exchange(true)) {
        // The program did not get round to the first one (a script that runs on): this one
        // ends it at once.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    const auto code = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &code, 1);
    errno = saved;
}

} // namespace

int install()
{
    if (stopPipe[0] >= 0) {
        return stopPipe[0];
    }
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        SPDLOG_WARN("SIGTERM, SIGINT and SIGHUP end the program at once: {}", std::strerror(errno));
        return -1;
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : stopSignals) {
        struct sigaction previous = {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
    return stopPipe[0];
}

int take()
{
    pending.store(false);
    int last = 0;
    std::array<char, 64> codes{};
    for (;;) {
        const ssize_t n = ::read(stopPipe[0], codes.data(), codes.size());
        if (n > 0) {
            last = static_cast<unsigned char>(codes[static_cast<std::size_t>(n) - 1]);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return last;
    }
}

const char *name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a stop signal";
    }
}

} // namespace stopsignals
