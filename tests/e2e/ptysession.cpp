/*
 * Starts the tested program on a pseudo-terminal and plays the user: send types keys, expect reads
 * until a text appears, wait collects the exit status. Output from each read is appended to one
 * growing string, and a position in it marks how far expect has matched. The child's id is reset
 * once it has been collected, which the destructor relies on.
 */
#include "ptysession.hpp"

#include "testsupport.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace zorvtest {

PtySession::PtySession(const QStringList &arguments)
{
    const std::string home = testHome();
    std::vector<std::string> args{ZORVCLI_PATH};
    for (const QString &a : arguments) {
        args.push_back(a.toStdString());
    }
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        ::setenv("TERM", "xterm", 1);
        std::vector<char *> argv;
        for (auto &a : args) {
            argv.push_back(a.data());
        }
        // execv needs a null pointer at the end. The other pointers refer into args, which must
        // stay unchanged until the call.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

PtySession::~PtySession()
{
    // A result of 0 means that the child still runs. The test for a positive id matters after
    // wait() has set it to -1, because kill with -1 would signal every process it may reach.
    if (child > 0 && ::waitpid(child, nullptr, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    if (master >= 0) {
        ::close(master);
    }
}

void PtySession::send(const std::string &keys)
{
    [[maybe_unused]] const auto written = ::write(master, keys.data(), keys.size());
}

void PtySession::readAvailable(int timeoutMs)
{
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) > 0) {
        char buffer[4096];
        const auto n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

bool PtySession::expect(const std::string &text, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Searches the whole unmatched text again after each read, so a text split over two reads
        // is still found.
        const auto found = all.find(text, consumed);
        if (found != std::string::npos) {
            consumed = found + text.size();
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        readAvailable(static_cast<int>(left));
    }
}

int PtySession::wait(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Reading goes on while waiting, since a child whose terminal buffer is full would block
        // and not end.
        readAvailable(50);
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            // Death by a signal gives -1, the same as a time-out.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return -1;
}

} // namespace zorvtest
