/*
 * Runs a program as a child process in the tests' private home, hands it all its input at once,
 * waits for its end and returns exit code, crash flag and both output streams. runZorvcli takes
 * the same path with the tested program filled in. logLines works on the captured standard error
 * afterwards.
 */
#include "processrunner.hpp"

#include "testsupport.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace zorvtest {

ProcessResult runZorvcli(const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
    return runProcess(QStringLiteral(ZORVCLI_PATH), arguments, input, timeoutMs);
}

ProcessResult runProcess(const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs,
                         const QString &workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(testHome());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessResult result;
    // A program that cannot be started leaves the defaults: exit code -1 and crashed false.
    if (!process.waitForStarted()) {
        return result;
    }
    process.write(input);
    // Signals end of input; a program that reads until then would otherwise run into the time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(scaledWait(timeoutMs))) {
        process.kill();
        process.waitForFinished();
        // A time-out counts as a crash, so tests need to check one flag only.
        result.crashed = true;
    }
    result.crashed = result.crashed || process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QStringList logLines(const QByteArray &err)
{
    // Lines without this stamp are dropped, not passed on unchanged.
    static const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )"));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto match = stamp.match(line);
        if (match.hasMatch()) {
            lines.append(line.mid(match.capturedLength()));
        }
    }
    return lines;
}

} // namespace zorvtest
