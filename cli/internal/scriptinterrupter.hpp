#pragma once

#include <csignal>
#include <functional>
#include <thread>

// Turns Ctrl-C at a terminal into a call of the given function (on a thread of its own,
// so that it also reaches a script that runs in the main thread) instead of ending the
// process. Meant for the interactive shell: while it edits a line, the line editor takes
// Ctrl-C itself and hands it back afterwards.
class ScriptInterrupter
{
public:
    explicit ScriptInterrupter(std::function<void()> interrupt);
    ~ScriptInterrupter();
    ScriptInterrupter(const ScriptInterrupter &) = delete;
    ScriptInterrupter &operator=(const ScriptInterrupter &) = delete;

    // Takes over Ctrl-C from now on; does nothing when standard input is no terminal or
    // when it is already on.
    void enable();

private:
    std::function<void()> interrupt;
    bool enabled = false;
    std::thread watcher; // reads the pipe that the signal handler writes to
    struct sigaction previousAction = {}; // what Ctrl-C did before
};
