#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into bytes on a pipe, so that the main thread can end
// the program by its ordinary quitting steps (log lines, exit status) instead of the
// signal ending it at once. The signal handler only writes the byte; a second signal
// before the first was taken ends the program the signal's own way. A signal that the
// program was started with ignored stays ignored: nohup, or a shell's background job,
// asked for that.
namespace stopsignals {

// Installs the handlers; the descriptor to watch, or -1 (with a log line) when no pipe
// could be had and the signals keep their action.
int install();

// The signal number that arrived last, consuming what the pipe holds; 0 when none.
int take();

// "SIGTERM", "SIGINT", "SIGHUP", or "a stop signal".
const char *name(int signal);

} // namespace stopsignals
