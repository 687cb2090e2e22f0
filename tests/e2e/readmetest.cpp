// The README's examples, run as a reader would run them: from the checkout root, with the
// built program in place of build/cli/zorvcli.
//
// An example is an indented line of the README that starts with build/cli/zorvcli, pipes
// into it, or calls curl (a trailing backslash continues it on the next line). The indented
// lines starting with "# " right below it are the first lines that it prints on standard
// output, in order. A request server on a TCP port runs while the curl lines below it are run.
// An indented block whose first line is "// examples/scripts/NAME.js..." shows lines of that
// module: they must stand in the file in the same order, one after the other, so that the
// README shows the code that its examples run.

#include "processrunner.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

const QString programInReadme = QStringLiteral("build/cli/zorvcli");
const QString portInReadme = QStringLiteral("8193");

struct Example
{
    int line = 0;          // where the command starts in the README, counted from 1
    QString command;       // as written, continuation lines joined
    QStringList expectedLines; // the first lines of standard output shown below it, maybe none
    std::vector<Example> requests; // curl lines sent to this example's request server

    [[nodiscard]] bool runsProgram() const { return command.contains(programInReadme); }
    [[nodiscard]] bool isSocketServer() const
    {
        static const QRegularExpression serverOption(QStringLiteral(R"((^|\s)(-s|--server)(\s|$))"));
        return runsProgram() && serverOption.match(command).hasMatch() && !command.contains(QStringLiteral("--io-stream"));
    }
};

void PrintTo(const Example &example, std::ostream *os)
{
    *os << "README line " << example.line << ": " << example.command.toStdString();
}

QStringList fileLines(const QString &relativePath)
{
    QFile file(QStringLiteral(ZORV_SOURCE_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')) : QStringList();
}

// Every example of the README, with the curl lines attached to the server they talk to.
std::vector<Example> readmeExamples()
{
    const QStringList lines = fileLines(QStringLiteral("README.md"));
    const auto isCode = [](const QString &line) { return line.startsWith(QLatin1String("    ")); };

    std::vector<Example> examples;
    for (int i = 0; i < lines.size(); ++i) {
        if (!isCode(lines[i])) {
            continue;
        }
        Example example;
        example.line = i + 1;
        example.command = lines[i].trimmed();
        while (example.command.endsWith(QLatin1Char('\\')) && i + 1 < lines.size() && isCode(lines[i + 1])) {
            example.command.chop(1);
            example.command = example.command.trimmed() + QLatin1Char(' ') + lines[++i].trimmed();
        }
        const bool isCurl = example.command.startsWith(QLatin1String("curl "));
        if (!example.runsProgram() && !isCurl) {
            continue;
        }
        while (i + 1 < lines.size() && isCode(lines[i + 1]) && lines[i + 1].trimmed().startsWith(QLatin1String("# "))) {
            example.expectedLines.push_back(lines[++i].trimmed().mid(2));
        }
        if (isCurl && !examples.empty() && examples.back().isSocketServer()) {
            examples.back().requests.push_back(example);
        } else {
            examples.push_back(example);
        }
    }
    return examples;
}

struct ModuleExcerpt
{
    int line = 0;       // where the block starts in the README, counted from 1
    QString module;     // the path below the checkout root
    QStringList lines;  // the block's lines without their indentation
};

void PrintTo(const ModuleExcerpt &excerpt, std::ostream *os)
{
    *os << "README line " << excerpt.line << ": " << excerpt.module.toStdString();
}

// Every indented block of the README that begins with the path of an example module. A
// block runs over empty lines up to the next line of text.
std::vector<ModuleExcerpt> readmeModuleExcerpts()
{
    const QStringList lines = fileLines(QStringLiteral("README.md"));
    static const QRegularExpression header(QStringLiteral(R"(^    // (examples/scripts/[a-z0-9]+\.js)\b)"));
    std::vector<ModuleExcerpt> excerpts;
    for (int i = 0; i < lines.size(); ++i) {
        const auto match = header.match(lines[i]);
        if (!match.hasMatch() || (i > 0 && lines[i - 1].startsWith(QLatin1String("    ")))) {
            continue;
        }
        ModuleExcerpt excerpt{i + 1, match.captured(1), {}};
        for (; i < lines.size() && (lines[i].startsWith(QLatin1String("    ")) || lines[i].isEmpty()); ++i) {
            excerpt.lines.push_back(lines[i].mid(4));
        }
        while (!excerpt.lines.isEmpty() && excerpt.lines.back().isEmpty()) {
            excerpt.lines.removeLast();
        }
        excerpts.push_back(excerpt);
    }
    return excerpts;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The command as the test runs it: the built program, and the server's port.
QString runnable(const Example &example, quint16 port)
{
    QString command = example.command;
    command.replace(programInReadme, QStringLiteral("'" ZORVCLI_PATH "'"));
    if (port != 0) {
        command.replace(portInReadme, QString::number(port));
    }
    return command;
}

zorvtest::ProcessResult runShell(const QString &command)
{
    return zorvtest::runProcess(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("set -o pipefail; ") + command},
                                {}, 60000, QStringLiteral(ZORV_SOURCE_DIR));
}

void expectShownOutput(const Example &example, const zorvtest::ProcessResult &result)
{
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList out = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    for (int i = 0; i < example.expectedLines.size(); ++i) {
        EXPECT_EQ(out.value(i).toStdString(), example.expectedLines[i].toStdString()) << "line " << i + 1 << " of the output";
    }
}

bool acceptsConnections(quint16 port, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(500)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

TEST(ReadmeExamples, ShowEveryMode)
{
    const auto examples = readmeExamples();
    const auto count = [&examples](auto &&predicate) { return std::count_if(examples.begin(), examples.end(), predicate); };
    EXPECT_GE(count([](const Example &e) { return e.command.contains(QLatin1String("| ")); }), 2)
        << "the shell and the standard-stream server with piped input";
    EXPECT_GE(count([](const Example &e) { return e.command.contains(QLatin1String(" -m ")); }), 1);
    EXPECT_GE(count([](const Example &e) { return e.command.contains(QLatin1String("--io-stream")); }), 1);
    EXPECT_GE(count([](const Example &e) {
                  return e.command.count(programInReadme) == 2 && e.command.contains(QLatin1String(".zorv"));
              }),
              1)
        << "a document file written by one run and opened by another";
    const auto server = std::find_if(examples.begin(), examples.end(), [](const Example &e) { return e.isSocketServer(); });
    ASSERT_NE(server, examples.end());
    EXPECT_TRUE(server->command.contains(QStringLiteral("--port ") + portInReadme));
    ASSERT_GE(server->requests.size(), 2U) << "a GET of the page and a POST of a module call";
    EXPECT_TRUE(server->requests[1].command.contains(QLatin1String(" -d ")));
    for (const auto &request : server->requests) {
        EXPECT_TRUE(request.command.contains(portInReadme)) << request.command.toStdString();
        EXPECT_FALSE(request.expectedLines.isEmpty()) << request.command.toStdString();
    }

    // The order example in every mode, each taking the same arguments its own way: the
    // results shown, which the runs below must give, are one result.
    QStringList orders;
    const auto noteOrder = [&orders](const Example &e) {
        if (e.command.contains(QLatin1String("order.js")) && !e.expectedLines.isEmpty()) {
            const QJsonObject shown = QJsonDocument::fromJson(e.expectedLines.front().toUtf8()).object();
            orders.push_back(QString::fromUtf8(QJsonDocument(shown.value(QLatin1String("return")).toObject())
                                                   .toJson(QJsonDocument::Compact)));
        }
    };
    for (const auto &example : examples) {
        noteOrder(example);
        std::for_each(example.requests.begin(), example.requests.end(), noteOrder);
    }
    ASSERT_EQ(orders.size(), 3) << "a one-shot run, a request over HTTP and one over standard input";
    EXPECT_EQ(orders.count(orders.front()), 3) << orders.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(orders.front().contains(QLatin1String("\"written\":[\"")));
}

TEST(ReadmeModules, EveryRoadModuleIsShown)
{
    QStringList shown;
    for (const auto &excerpt : readmeModuleExcerpts()) {
        shown.push_back(excerpt.module);
    }
    for (const char *module : {"files", "inputs", "drawings", "nesting", "documents", "dies", "assembly", "order", "graphfile"}) {
        EXPECT_TRUE(shown.contains(QStringLiteral("examples/scripts/%1.js").arg(QLatin1String(module)))) << module;
    }
}

class ReadmeModuleExcerpt : public ::testing::TestWithParam<ModuleExcerpt>
{
};

TEST_P(ReadmeModuleExcerpt, StandsInItsModule)
{
    const ModuleExcerpt &excerpt = GetParam();
    const QStringList lines = fileLines(excerpt.module);
    ASSERT_FALSE(lines.isEmpty()) << excerpt.module.toStdString();
    bool found = false;
    for (int start = 0; !found && start + excerpt.lines.size() <= lines.size(); ++start) {
        found = std::equal(excerpt.lines.begin(), excerpt.lines.end(), lines.begin() + start);
    }
    EXPECT_TRUE(found) << "the README's lines from line " << excerpt.line << " are not lines of "
                       << excerpt.module.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeModuleExcerpt, ::testing::ValuesIn(readmeModuleExcerpts()),
                         [](const ::testing::TestParamInfo<ModuleExcerpt> &info) {
                             return "Line" + std::to_string(info.param.line);
                         });

class ReadmeExample : public ::testing::TestWithParam<Example>
{
};

TEST_P(ReadmeExample, RunsFromTheCheckoutRoot)
{
    const Example &example = GetParam();
    if (!example.isSocketServer()) {
        expectShownOutput(example, runShell(runnable(example, 0)));
        return;
    }
    const quint16 port = freePort();
    QProcess server;
    server.setWorkingDirectory(QStringLiteral(ZORV_SOURCE_DIR));
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec ") + runnable(example, port)});
    ASSERT_TRUE(server.waitForStarted());
    const bool ready = acceptsConnections(port, 10000);
    if (ready) {
        for (const auto &request : example.requests) {
            SCOPED_TRACE(request.command.toStdString());
            expectShownOutput(request, runShell(runnable(request, port)));
        }
    }
    EXPECT_EQ(server.state(), QProcess::Running) << "the server keeps serving";
    server.kill();
    server.waitForFinished();
    ASSERT_TRUE(ready) << "the server did not listen on port " << port;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExample, ::testing::ValuesIn(readmeExamples()),
                         [](const ::testing::TestParamInfo<Example> &info) {
                             return "Line" + std::to_string(info.param.line);
                         });

} // namespace
