#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zorvtest {

struct ProcessResult
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs the program with the arguments and the bytes on standard input, in the test's
// private home, and waits for it to end: `timeoutMs` in a plain build, longer by the build's
// time factor.
ProcessResult runZorvcli(const QStringList &arguments, const QByteArray &input = {}, int timeoutMs = 60000);

// The same for any program, started in the working directory (the current one when empty).
ProcessResult runProcess(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                         int timeoutMs = 60000, const QString &workingDirectory = {});

// The log lines of standard error without their time stamps: "[level] [file:line] message".
QStringList logLines(const QByteArray &err);

} // namespace zorvtest
