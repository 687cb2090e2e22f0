// The STEP worker process: translates the STEP text on its standard input and writes the
// answer (the translator's messages and the model's bytes, or its refusal) on its
// standard output. Run by the kit (stepworkerclient.cpp) while the program translates
// another text; it exits with 0 whenever it wrote a whole answer.

#include "stepexchange.hpp"

#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

namespace {

bool readAll(int fd, std::string &bytes)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

int main()
{
    std::string text;
    if (!readAll(STDIN_FILENO, text)) {
        return 1;
    }
    std::ostringstream messages;
    const brepkit::Result<brepkit::StepModel> model = brepkitStepExchange()->read(text, messages);
    const brepkit::Result<std::string> bytes =
        model ? brepkit::Internal::stepModelBytes(model.value()) : brepkit::Result<std::string>(model.error());
    return writeAll(STDOUT_FILENO, brepkit::Internal::stepAnswerBytes(bytes, messages.str())) ? 0 : 1;
}
