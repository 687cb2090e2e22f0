// Translations in worker processes: the translator keeps global state, so this process
// runs one translation at a time, and a text that comes while one runs goes to a worker
// process (brepkitstepworker) that translates it at the same time. The worker reads the
// text on its standard input to the end and writes its answer (stepmodelbytes.cpp) on
// its standard output.

#include "stepexchange.hpp"
#include "stepworkerio.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

extern char **environ;

namespace brepkit::Internal {

namespace {

constexpr const char *workerFileName = "brepkitstepworker";

// The worker beside the running program first (a copy of the program carries its own),
// else the one that the build made; empty when there is none.
const std::string &workerPath()
{
    static const std::string path = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) {
            const std::string beside = (program.parent_path() / workerFileName).string();
            if (::access(beside.c_str(), X_OK) == 0) {
                return beside;
            }
        }
        const std::string built = BREPKIT_STEP_WORKER;
        return ::access(built.c_str(), X_OK) == 0 ? built : std::string();
    }();
    return path;
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    void reset()
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int fd;
};

} // namespace

std::optional<StepAnswer> translateInWorker(std::string_view text)
{
    const std::string &path = workerPath();
    if (path.empty()) {
        return std::nullopt;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return std::nullopt;
    }
    Descriptor ours(pair[0]);
    Descriptor theirs(pair[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *const argv[] = {const_cast<char *>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    theirs.reset();
    std::string answer;
    const bool sent = sendAll(ours.fd, text) && ::shutdown(ours.fd, SHUT_WR) == 0;
    const bool received = sent && receiveAll(ours.fd, answer);
    if (!received) {
        ::kill(pid, SIGKILL);
    }
    ours.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return stepAnswerFromBytes(answer);
}

} // namespace brepkit::Internal
