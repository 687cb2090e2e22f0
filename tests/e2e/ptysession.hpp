#pragma once

#include <QStringList>

#include <string>
#include <sys/types.h>

namespace zorvtest {

// The program on a pseudo-terminal, as a person at a terminal would run it.
class PtySession
{
public:
    explicit PtySession(const QStringList &arguments);
    ~PtySession();
    PtySession(const PtySession &) = delete;
    PtySession &operator=(const PtySession &) = delete;

    void send(const std::string &keys);
    // Reads until the output since the last call contains the text; false on time-out.
    bool expect(const std::string &text, int timeoutMs = 10000);
    // Everything read so far.
    [[nodiscard]] const std::string &output() const { return all; }
    // Waits for the program to end; its exit status, or -1.
    int wait(int timeoutMs = 10000);

private:
    void readAvailable(int timeoutMs);

    int master = -1;
    pid_t child = -1;
    std::string all;
    std::size_t consumed = 0;
};

} // namespace zorvtest
