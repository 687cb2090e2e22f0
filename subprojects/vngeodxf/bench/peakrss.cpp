// Runs a command and writes its peak resident memory in KiB to a file, as /usr/bin/time -v
// reports it. A benchmark cannot fork the command itself: a child forked from a large
// process counts the parent's pages in its own peak, which exec keeps. This small process
// forks the command from its own few pages instead.
// Usage: vngeo_peakrss REPORT-FILE COMMAND [ARGUMENT...]; exits with the command's status.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: vngeo_peakrss REPORT-FILE COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        return 126;
    }
    if (child == 0) {
        ::execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return 126;
    }
    std::FILE *report = std::fopen(argv[1], "w");
    if (report == nullptr || std::fprintf(report, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(report) != 0) {
        return 126;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
