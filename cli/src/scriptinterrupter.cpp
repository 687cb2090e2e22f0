#include "scriptinterrupter.hpp"

#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <thread>

namespace {

// The signal handler may only write; the watching thread does the rest.
int interruptPipe[2] = {-1, -1};

void onInterruptSignal(int)
{
    const char code = 1;
    [[maybe_unused]] const auto written = ::write(interruptPipe[1], &code, 1);
}

} // namespace

ScriptInterrupter::ScriptInterrupter(std::function<void()> interrupt)
    : interrupt(std::move(interrupt))
{
}

// Ctrl-C goes back to what it did before, and the watching thread, which sees the pipe's
// end, is joined: the function it calls may refer to objects that go after this one.
ScriptInterrupter::~ScriptInterrupter()
{
    if (!enabled) {
        return;
    }
    ::sigaction(SIGINT, &previousAction, nullptr);
    ::close(interruptPipe[1]);
    watcher.join();
    ::close(interruptPipe[0]);
    interruptPipe[0] = interruptPipe[1] = -1;
}

void ScriptInterrupter::enable()
{
    if (enabled || ::isatty(STDIN_FILENO) == 0) {
        return;
    }
    if (::pipe2(interruptPipe, O_CLOEXEC) != 0) {
        SPDLOG_WARN("Ctrl-C cannot interrupt scripts: {}", std::strerror(errno));
        return;
    }
    // A full pipe must never block the signal handler.
    ::fcntl(interruptPipe[1], F_SETFL, O_NONBLOCK);
    enabled = true;
    watcher = std::thread([callback = interrupt] {
        char code = 0;
        for (;;) {
            const auto n = ::read(interruptPipe[0], &code, 1);
            if (n == 1) {
                callback();
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return;
            }
        }
    });
    struct sigaction action = {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousAction);
}
