// The request server over HTTP, against curl.

#include "processrunner.hpp"

#include "testsupport.hpp"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs the program as a server in a child process and checks from outside what it answers, what it
// logs and how it ends. The fixture keeps a server, its folders and its port in static members for
// a whole suite; the parameterized fixtures derived from it are suites of their own and set these
// up again. Tables of cases go through curl, and raw sockets are used where the exact bytes, the
// timing or the buffering matter. Tests that stop a server or start it with other options use one
// of their own on another port, so the shared one goes on for the tests that follow.
struct CurlResult
{
    int exitCode = -1;
    QByteArray headers;
    QByteArray body;
    // Stays 0 when the output does not begin with an HTTP/1.1 status line, as when curl got no
    // answer.
    int status = 0;
};

// GoogleTest makes a new fixture object for each test, so what the tests of a suite share has to
// be static.
class ServerTest : public ::testing::Test
{
protected:
    // Fills the two folders before the server starts, since startServer passes their paths on. The
    // file names and contents are what the case tables below expect, so a change here needs one
    // there.
    static void SetUpTestSuite()
    {
        root = QString::fromStdString(zorvtest::makeTempDir("www"));
        scripts = QString::fromStdString(zorvtest::makeTempDir("scripts"));
        writeFile(root + QStringLiteral("/index.html"), "<html>home</html>");
        writeFile(root + QStringLiteral("/logo.png"), "PNG");
        // A second file beside logo.png, which needs a file system that tells capitals from small
        // letters.
        writeFile(root + QStringLiteral("/LOGO.PNG"), "PNG");
        // An empty file must be answered 200 with an empty body, not taken for a missing one.
        writeFile(root + QStringLiteral("/empty.txt"), "");
        QDir().mkpath(root + QStringLiteral("/docs"));
        const QString outside = QString::fromStdString(zorvtest::makeTempDir("outside"));
        writeFile(outside + QStringLiteral("/secret.txt"), "secret");
        // A link below the root whose target lies outside it: the request for it must get the same
        // 404 as a missing file.
        std::filesystem::create_symlink(QString(outside + QStringLiteral("/secret.txt")).toStdString(),
                                        QString(root + QStringLiteral("/link.txt")).toStdString());
        writeFile(root + QStringLiteral("/docs/guide.txt"), "guide");
        // The counterpart: this link's target is below the root, so it is served. Refusing links
        // altogether would fail its case.
        std::filesystem::create_symlink(QString(root + QStringLiteral("/index.html")).toStdString(),
                                        QString(root + QStringLiteral("/home.html")).toStdString());
        // Here a folder on the way is the link and the last step is an ordinary file, so looking
        // at the last step alone would not notice that the path leaves the root.
        std::filesystem::create_directory_symlink(outside.toStdString(),
                                                  QString(root + QStringLiteral("/away")).toStdString());
        writeFile(scripts + QStringLiteral("/m.js"), "export function run() { return 1; }\n");
        // An answer of the given size that names the request it belongs to.
        writeFile(scripts + QStringLiteral("/echo.js"),
                  "export function run(tag, size) { return tag + ':' + 'x'.repeat(size); }\n");
        // Tells that it runs by writing the file it is given, then runs for two seconds.
        writeFile(scripts + QStringLiteral("/slow.js"),
                  "export function run(marker) { zorv.io.fs.writeFile(marker, 'running');\n"
                  "  const end = Date.now() + 2000; while (Date.now() < end) {} return 2; }\n");
        // Tells that it runs by writing the marker, then waits until the release file is
        // there (40 s at the most, longer than a client here waits for an answer).
        writeFile(scripts + QStringLiteral("/waiting.js"),
                  "export function run(marker, release) { zorv.io.fs.writeFile(marker, 'running');\n"
                  "  const end = Date.now() + 40000;\n"
                  "  while (!zorv.io.fs.exists(release) && Date.now() < end) {}\n"
                  "  return zorv.io.fs.exists(release) ? 'released' : 'never released'; }\n");

        // The port must be known before the start, as the server gets it as an argument and url()
        // puts it into the requests.
        port = freePort();
        server = startServer(port, {}, startLog);
    }

    static void TearDownTestSuite()
    {
        server->kill();
        // Waits for the end, so that the QProcess is not deleted while its child still runs.
        server->waitForFinished();
        delete server;
    }

    // The environment of the program under test: its settings go to the tests' home.
    static QProcessEnvironment testEnvironment()
    {
        // Starts from the caller's environment because PATH and the like are still needed, for
        // instance to find env.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(zorvtest::testHome());
        environment.insert(QStringLiteral("HOME"), home);
        // Setting HOME alone would not do: an XDG_CONFIG_HOME inherited from the caller takes
        // precedence over $HOME/.config.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        return environment;
    }

    // The program under test with its arguments, started through the launcher (env with
    // its signal options, say) when one is given: the launcher execs it, keeping its pid.
    static void startProgram(QProcess &process, const QStringList &arguments, const QStringList &launcher = {})
    {
        if (launcher.isEmpty()) {
            process.start(QStringLiteral(ZORVCLI_PATH), arguments);
        } else {
            // The launcher's first element is the program and the rest are its options: {"env",
            // "--ignore-signal=HUP"} runs env --ignore-signal=HUP, then the path of zorvcli and
            // its arguments.
            process.start(launcher.front(), launcher.mid(1) + QStringList{QStringLiteral(ZORVCLI_PATH)} + arguments);
        }
    }

    // A server on the port with the test's folders and the extra arguments; log receives
    // its standard error up to the start.
    static QProcess *startServer(quint16 serverPort, const QStringList &extra, QByteArray &log,
                                 const QStringList &launcher = {})
    {
        // The caller owns the process: the tests put it into a unique_ptr, and the shared one is
        // deleted by TearDownTestSuite.
        auto *process = new QProcess;
        process->setProcessEnvironment(testEnvironment());
        startProgram(*process,
                     QStringList{QStringLiteral("-s"), QStringLiteral("--port"), QString::number(serverPort),
                                 QStringLiteral("-c"), QStringLiteral("--server-root"), root,
                                 QStringLiteral("--script-dir"), scripts}
                         + extra,
                     launcher);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function returns a pointer. The caller gets the process even when the start failed.
        EXPECT_TRUE(process->waitForStarted());
        // waitForReadyRead and bytesAvailable look at the current read channel only, which is
        // standard output by default. Without this line the loop below and logUntil would miss the
        // log.
        process->setReadChannel(QProcess::StandardError);
        // The time allowed applies to each wait for more output, not to the start as a whole.
        while (!log.contains("Server started.  Listening on port") && process->waitForReadyRead(zorvtest::scaledWait(10000))) {
            log += process->readAllStandardError();
        }
        EXPECT_TRUE(log.contains("Server started.  Listening on port")) << log.toStdString();
        return process;
    }

    // The server's log from now until a line contains the text (or 10 s have passed).
    static QByteArray logUntil(const QByteArray &text)
    {
        QByteArray log;
        // bytesAvailable comes first because output that QProcess has already buffered gives no
        // new signal, and waiting for one would last until the time-out.
        while (!log.contains(text) && (server->bytesAvailable() > 0 || server->waitForReadyRead(zorvtest::scaledWait(10000)))) {
            log += server->readAllStandardError();
        }
        return log;
    }

    // What the client receives before the server closes the connection.
    static QByteArray answerOf(QTcpSocket &client, int timeoutMs = 10000)
    {
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        // Runs until the server has closed the connection or the time is up, so an answer counts
        // as complete by the close and not by its Content-Length.
        while (client.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
            client.waitForReadyRead(static_cast<int>(timeoutMs - clock.elapsed()));
            answer += client.readAll();
        }
        // Bytes that came together with the close are still in the socket's buffer when the loop
        // ends.
        return answer + client.readAll();
    }

    // Returns nothing so that ASSERT_TRUE can be used; a failure ends this function, and the
    // caller goes on. An existing file is replaced, and the data is on disk once the QFile is
    // destroyed at the end.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Port 0 lets the system choose. The probe closes on return, so the port is free but not
    // reserved, and the server should be started on it soon.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // The path is appended as given and must begin with a slash. It names the shared server, so
    // tests with a server of their own write the URL out.
    static QString url(const QString &path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    // Runs curl to its end and takes its output apart. Option -s keeps the progress display away
    // and -i puts the headers before the body. The arguments must contain the URL.
    static CurlResult curl(QStringList arguments)
    {
        QProcess process;
        arguments.prepend(QStringLiteral("--max-time"));
        arguments.insert(1, QStringLiteral("30"));
        process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i")} + arguments);
        // Longer than curl's own 30 seconds, so that curl normally ends by itself.
        process.waitForFinished(zorvtest::scaledWait(60000));
        CurlResult result;
        result.exitCode = process.exitCode();
        const QByteArray all = process.readAllStandardOutput();
        // The headers end at the first empty line. The line end of the last header is cut off with
        // it, so a check for a header together with its \r\n finds the last one only if \r\n is
        // appended first.
        const int split = all.indexOf("\r\n\r\n");
        result.headers = split < 0 ? all : all.left(split);
        result.body = split < 0 ? QByteArray() : all.mid(split + 4);
        if (result.headers.startsWith("HTTP/1.1 ")) {
            // "HTTP/1.1 " has 9 characters, so in "HTTP/1.1 404 Not Found" the three from position
            // 9 are 404.
            result.status = result.headers.mid(9, 3).toInt();
        }
        return result;
    }

    // Sends the body unchanged to the path /. As a program argument it cannot hold a zero byte,
    // and it must not begin with @, which curl takes for the name of a file to send. Options in
    // extra go before the URL.
    static CurlResult post(const QByteArray &body, QStringList extra = {})
    {
        return curl(QStringList{QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"),
                                QString::fromUtf8(body)}
                    + extra + QStringList{url(QStringLiteral("/"))});
    }

    // The members of a JSON object body, or an empty object when the body is none.
    static QJsonObject jsonOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

    // An error answer is JSON that gives its reason, a script result when a module call
    // was refused (type empty: the plain form {"error": reason}).
    static void expectReason(const CurlResult &result, const char *reason, const char *type)
    {
        EXPECT_TRUE(result.headers.contains("Content-Type: application/json\r\n")) << result.headers.toStdString();
        const QJsonObject body = jsonOf(result.body);
        EXPECT_TRUE(body.value(QStringLiteral("error")).toString().contains(QLatin1String(reason)))
            << result.body.toStdString();
        // keys() returns the names sorted, so the list is in alphabetical order whatever order the
        // server wrote.
        if (*type != 0) {
            EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("error"), QStringLiteral("return"), QStringLiteral("runId"),
                                                QStringLiteral("type")}))
                << result.body.toStdString();
            EXPECT_EQ(body.value(QStringLiteral("type")).toString().toStdString(), type);
            // The default that stands in when a request names no runId, so this helper fits only
            // requests without one.
            EXPECT_EQ(body.value(QStringLiteral("runId")).toString(), QStringLiteral("serverRequest"));
            EXPECT_TRUE(body.value(QStringLiteral("return")).isNull());
        } else {
            // The plain form must have no other member: nothing was called, so there is no result
            // to describe.
            EXPECT_EQ(body.keys(), QStringList{QStringLiteral("error")}) << result.body.toStdString();
        }
    }

    static inline QProcess *server = nullptr;
    // The shared server's standard error up to its start, which the test of the listening address
    // searches for a warning.
    static inline QByteArray startLog;
    static inline quint16 port = 0;
    static inline QString root;
    static inline QString scripts;
};

TEST_F(ServerTest, PostAnswersWithTheScriptResult)
{
    // run takes no parameters, and JavaScript ignores the extra argument.
    const auto result = post(R"({"modulePath":"m.js","functionName":"run","args":[1]})");
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.headers.contains("Server: Boost.Beast/300\r\n"));
    EXPECT_TRUE(result.headers.contains("Content-Type: application/json\r\n"));
    // The server gives one answer per connection; answerOf relies on this close to find the end of
    // an answer.
    EXPECT_TRUE(result.headers.contains("Connection: close\r\n"));
    EXPECT_EQ(result.body.toStdString(),
              R"({"error":"","return":1,"runId":"serverRequest","type":"Success"})");
}

TEST_F(ServerTest, TheRequestsRunIdIsGivenBack)
{
    const auto ran = post(R"({"modulePath":"m.js","functionName":"run","runId":"job-7"})");
    EXPECT_EQ(ran.status, 200);
    EXPECT_EQ(ran.body.toStdString(), R"({"error":"","return":1,"runId":"job-7","type":"Success"})");
    // The module does not exist, yet the refusal carries the id, so a client can match errors to
    // its requests too.
    const auto refused = post(R"({"modulePath":"no.js","functionName":"run","runId":"job-8"})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(jsonOf(refused.body).value(QStringLiteral("runId")).toString(), QStringLiteral("job-8"));
    // A number is not accepted as an id and is not turned into the text "8"; the default takes its
    // place.
    const auto notText = post(R"({"modulePath":"m.js","functionName":"run","runId":8})");
    EXPECT_EQ(jsonOf(notText.body).value(QStringLiteral("runId")).toString(), QStringLiteral("serverRequest"));
}

struct GetCase
{
    const char *name;
    const char *target; // the request target, sent as it stands
    int status;
    // nullptr in the error cases, where the test returns before it gets to this member.
    const char *contentType;
    const char *body; // of a 200 answer; of an error answer a part of its reason
};

class ServerGet : public ServerTest, public ::testing::WithParamInterface<GetCase>
{
};

TEST_P(ServerGet, ServesFilesBelowTheRootOnly)
{
    const auto &c = GetParam();
    // Given as a URL, a path such as /docs/../index.html would be shortened by curl before it is
    // sent. --request-target sends it as it stands, and the URL only tells curl where to connect.
    const auto result = curl({QStringLiteral("--request-target"), QString::fromLatin1(c.target), url(QStringLiteral("/"))});
    EXPECT_EQ(result.status, c.status) << result.headers.toStdString();
    if (c.status != 200) {
        expectReason(result, c.body, "");
        return;
    }
    EXPECT_TRUE(result.headers.contains(QByteArray("Content-Type: ") + c.contentType + "\r\n"))
        << result.headers.toStdString();
    EXPECT_EQ(result.body.toStdString(), c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ServerGet,
    ::testing::Values(GetCase{"Index", "/", 200, "text/html", "<html>home</html>"},
                      GetCase{"Png", "/logo.png", 200, "image/png", "PNG"},
                      GetCase{"EndingsAreCaseSensitive", "/LOGO.PNG", 200, "application/text", "PNG"},
                      GetCase{"EmptyFile", "/empty.txt", 200, "text/plain", ""},
                      GetCase{"Missing", "/nothing.html", 404, nullptr, "No file /nothing.html "},
                      GetCase{"QueryStaysInTheName", "/index.html?x=1", 404, nullptr, "No file /index.html?x=1 "},
                      GetCase{"ParentStep", "/../outside/secret.txt", 400, nullptr, "has a \"..\" step"},
                      GetCase{"InnerParentStep", "/docs/../index.html", 400, nullptr, "/docs/../index.html refused"},
                      GetCase{"SymlinkOutOfTheRoot", "/link.txt", 404, nullptr, "No file /link.txt "},
                      GetCase{"InAFolder", "/docs/guide.txt", 200, "text/plain", "guide"},
                      GetCase{"SymlinkThatStaysInTheRoot", "/home.html", 200, "text/html", "<html>home</html>"},
                      GetCase{"FolderSymlinkOutOfTheRoot", "/away/secret.txt", 404, nullptr, "No file /away/secret.txt "},
                      GetCase{"EmptyStep", "/docs//guide.txt", 200, "text/plain", "guide"},
                      GetCase{"Directory", "/docs/", 404, nullptr, "No file /docs/ "},
                      // The absolute form, which HTTP/1.1 servers must accept: its path is
                      // looked up, whatever host it names.
                      GetCase{"AbsoluteForm", "http://example.org/logo.png", 200, "image/png", "PNG"},
                      GetCase{"AbsoluteFormSchemeInCapitalsWithPort", "HTTPS://example.org:8443/index.html", 200,
                              "text/html", "<html>home</html>"},
                      GetCase{"AbsoluteFormEmptyPath", "http://example.org", 200, "text/html", "<html>home</html>"},
                      GetCase{"AbsoluteFormQueryStaysInTheName", "http://x/index.html?x=1", 404, nullptr,
                              "No file /index.html?x=1 "},
                      GetCase{"AbsoluteFormParentStep", "http://x/../outside/secret.txt", 400, nullptr,
                              "Path /../outside/secret.txt refused: it has a \"..\" step"},
                      GetCase{"AbsoluteFormHostIsNoStep", "http://../outside/secret.txt", 404, nullptr,
                              "No file /outside/secret.txt "},
                      GetCase{"AbsoluteFormSymlinkOutOfTheRoot", "http://x/link.txt", 404, nullptr, "No file /link.txt "},
                      // Any other form names no file.
                      GetCase{"RelativeTarget", "logo.png", 400, nullptr, "Target logo.png refused"},
                      GetCase{"Asterisk", "*", 400, nullptr, "Target * refused"},
                      GetCase{"OtherScheme", "file:///logo.png", 400, nullptr, "Target file:///logo.png refused"},
                      GetCase{"NoHost", "http:///logo.png", 400, nullptr, "Target http:///logo.png refused"},
                      GetCase{"UserInformation", "http://user@x/logo.png", 400, nullptr,
                              "Target http://user@x/logo.png refused"}),
    [](const auto &info) { return info.param.name; });

// A request that curl can send but the server must refuse. With --data-binary among the arguments
// curl uses POST by itself, so the cases need no method of their own.
struct MalformedCase
{
    const char *name;
    QStringList curlArguments; // before the URL
    int status;                // 0: no answer at all
    const char *reason;        // a part of the reason in the answer; nullptr: no body at all
    const char *type;          // the type of the script result that refuses it; "": no result
};

class ServerMalformed : public ServerTest, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(ServerMalformed, GetTheirStatusAndTheServerGoesOn)
{
    const auto result = curl(GetParam().curlArguments + QStringList{url(QStringLiteral("/"))});
    EXPECT_EQ(result.status, GetParam().status) << result.headers.toStdString();
    // The answer to a HEAD request never has a body, so there is no reason to compare.
    if (GetParam().reason == nullptr) {
        // curl() has cut off the last header's line end; it is put back in case Content-Length is
        // the last one.
        EXPECT_TRUE(QByteArray(result.headers + "\r\n").contains("Content-Length: 0\r\n"));
        EXPECT_TRUE(result.body.isEmpty());
    } else {
        expectReason(result, GetParam().reason, GetParam().type);
    }
    // The refusal must not leave anything behind that disturbs the next request on a new
    // connection.
    const auto next = post(R"({"modulePath":"m.js","functionName":"run"})");
    EXPECT_EQ(next.status, 200) << "the server keeps serving";
}

// 7 + 9000 characters, more than the 8192 bytes that the server accepts for a whole header.
const QString bigHeader = QStringLiteral("X-Big: ") + QString(9000, QLatin1Char('a'));

// The type tells how far a request got: ScriptInvalid when the body does not describe a call,
// ModuleInvalid when the module or its function is not found, and empty when the request is
// refused before its body counts. BodyOverTheLimit announces 300000000 bytes but sends one, so the
// 413 has to come from the announced length, without waiting for the rest.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServerMalformed,
    ::testing::Values(
        MalformedCase{"BadJson", {QStringLiteral("--data-binary"), QStringLiteral("{not json")}, 400, "Body invalid; expecting JSON object", "ScriptInvalid"},
        MalformedCase{"JsonArray", {QStringLiteral("--data-binary"), QStringLiteral("[1]")}, 400, "Body invalid; expecting JSON object", "ScriptInvalid"},
        MalformedCase{"MissingModulePath", {QStringLiteral("--data-binary"), QStringLiteral(R"({"functionName":"run"})")}, 400,
                      "Mandatory key missing: modulePath", "ScriptInvalid"},
        MalformedCase{"MissingFunctionName", {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":"m.js"})")}, 400,
                      "Mandatory key missing: functionName", "ScriptInvalid"},
        MalformedCase{"ModulePathNotAString",
                      {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":1,"functionName":"run"})")}, 400,
                      "Value for mandatory key invalid: modulePath", "ScriptInvalid"},
        MalformedCase{"UnknownModule",
                      {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":"no.js","functionName":"run"})")}, 400,
                      "No script found for modulePath no.js", "ModuleInvalid"},
        // A function that the module lacks, also under the names that every object has.
        MalformedCase{"UnknownFunction",
                      {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":"m.js","functionName":"nosuch"})")}, 400,
                      "Function <nosuch> not found in module <", "ModuleInvalid"},
        MalformedCase{"PrototypeAsFunction",
                      {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":"m.js","functionName":"__proto__"})")},
                      400, "Function <__proto__> not found in module <", "ModuleInvalid"},
        MalformedCase{"ConstructorAsFunction",
                      {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":"m.js","functionName":"constructor"})")},
                      400, "Function <constructor> not found in module <", "ModuleInvalid"},
        MalformedCase{"ModuleOutsideTheScriptFolders",
                      {QStringLiteral("--data-binary"),
                       QStringLiteral(R"({"modulePath":"../www/index.html","functionName":"run"})")},
                      400, "No script found for modulePath ../www/index.html", "ModuleInvalid"},
        MalformedCase{"OtherMethod", {QStringLiteral("-X"), QStringLiteral("PUT")}, 400,
                      "Method PUT not accepted", ""},
        MalformedCase{"Head", {QStringLiteral("-I")}, 400, nullptr, ""},
        MalformedCase{"OversizedHeader", {QStringLiteral("-H"), bigHeader}, 431, "header is longer than 8192 bytes", ""},
        MalformedCase{"BodyOverTheLimit",
                      {QStringLiteral("-H"), QStringLiteral("Content-Length: 300000000"), QStringLiteral("--data-binary"),
                       QStringLiteral("x")},
                      413, "body is longer than 268435456 bytes", ""}),
    [](const auto &info) { return info.param.name; });

// A request that runs m.js, and the same as one chunk of a chunked body.
const QByteArray runRequest = R"({"modulePath":"m.js","functionName":"run"})";

// One chunk, then the empty chunk that ends the body. The size is hexadecimal: runRequest has 42
// bytes, so its chunk begins with 2a. The body must not be empty, since a chunk of size 0 is
// already the end.
QByteArray chunked(const QByteArray &body)
{
    return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
}

// A request that curl would not send in this form, so the test writes its bytes to a socket.
struct RawCase
{
    const char *name;
    QByteArray request; // sent as it stands
    int status;
    const char *reason; // a part of the reason in the answer's body
};

class ServerUnparsable : public ServerTest, public ::testing::WithParamInterface<RawCase>
{
};

TEST_P(ServerUnparsable, AreAnsweredAndClosed)
{
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(client.waitForConnected(zorvtest::scaledWait(5000)));
    client.write(GetParam().request);
    // Returns when the server closes, or after 10 seconds if it keeps the connection open, which
    // the check of the state below then reports.
    const QByteArray answer = answerOf(client);
    EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.1 ") + QByteArray::number(GetParam().status) + ' '))
        << answer.toStdString();
    const int split = answer.indexOf("\r\n\r\n");
    // ASSERT, as the positions used below make sense only when the empty line was found.
    ASSERT_GT(split, 0) << answer.toStdString();
    // expectReason reads only the headers and the body, so the exit code and the status are filled
    // with 0.
    expectReason(CurlResult{0, answer.left(split), answer.mid(split + 4), 0}, GetParam().reason, "");
    // The 4 is the empty line \r\n\r\n itself; what follows it must be exactly as long as the
    // header says.
    EXPECT_TRUE(answer.contains(QByteArray("\r\nContent-Length: ") + QByteArray::number(answer.size() - split - 4)
                                + "\r\n"))
        << answer.toStdString();
    EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState) << "the server closes after the answer";
    EXPECT_EQ(post(R"({"modulePath":"m.js","functionName":"run"})").status, 200);
}

// Content-Length: 42 is the true size of runRequest, so a server that went by the length would run
// the hidden call. ChunkedTwice really encodes its body twice, so the refusal is not owed to a
// broken body. In NoCoding the header holds a lone comma, a list without any element. BadChunk
// fails on zz, which is no hexadecimal size. With the two headers in the other order only the
// general beginning of the reason is expected.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServerUnparsable,
    ::testing::Values(RawCase{"Garbage", "GARBAGE\r\n\r\n", 400, "Malformed request: "},
                      RawCase{"NoVersion", "GET /\r\n\r\n", 400, "Malformed request: "},
                      RawCase{"BadContentLength", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: x\r\n\r\n", 400,
                              "Malformed request: "},
                      RawCase{"BadChunk", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400,
                              "Malformed request: "},
                      RawCase{"HeaderLongerThanTheLimit", "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", 431,
                              "header is longer than 8192 bytes"},
                      // Transfer codings (RFC 9112, 6.1 and 6.3): a last coding other than
                      // chunked leaves the body's length unknown, whatever Content-Length
                      // says (400); chunked after a coding that the server does not decode
                      // is 501. Each body is a request that would run if it were read.
                      RawCase{"UnknownCodingWithLength",
                              "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\nContent-Length: 42\r\n\r\n"
                                  + runRequest,
                              400, "its last coding is xchunked, not chunked"},
                      RawCase{"LengthBeforeUnknownCoding",
                              "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 42\r\nTransfer-Encoding: xchunked\r\n\r\n"
                                  + runRequest,
                              400, "Malformed request: "},
                      RawCase{"UnknownCodingAlone",
                              "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n" + runRequest, 400,
                              "its last coding is gzip, not chunked"},
                      RawCase{"NoCoding", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: ,\r\n\r\n" + chunked(runRequest),
                              400, "its last coding is missing"},
                      RawCase{"ChunkedWithAParameter",
                              "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked;q=1\r\n\r\n" + chunked(runRequest),
                              400, "its last coding is chunked;q=1, not chunked"},
                      RawCase{"ChunkedTwice",
                              "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, chunked\r\n\r\n"
                                  + chunked(chunked(runRequest)),
                              400, "chunked is applied more than once"},
                      RawCase{"UnknownCodingBeforeChunked",
                              "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked, chunked\r\n\r\n"
                                  + chunked(runRequest),
                              501, "Transfer coding xchunked not implemented"},
                      RawCase{"CompressionOnALineOfItsOwn",
                              "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
                                  + chunked(runRequest),
                              501, "Transfer coding gzip not implemented"},
                      RawCase{"CodingInHttp10",
                              "POST / HTTP/1.0\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(runRequest), 400,
                              "an HTTP/1.0 request has no transfer coding"}),
    [](const auto &info) { return info.param.name; });

TEST_F(ServerTest, EditedModulesAreLoadedAnew)
{
    // Each step writes a file and asks the server, each time from a client of its own; a
    // step that keeps the time sets the file's modification time back to what it was.
    struct Step
    {
        // nullptr: the step writes nothing and only calls the module again.
        const char *file;
        const char *text;
        bool keepTime;
        const char *module;
        int status;
        const char *answer; // the return value as JSON text, or a part of the error
    };
    // "version 2" is as long as "version 1", so only the time tells them apart; "version 10" is
    // meant to keep the time but is one byte longer, so the size has to count as well. The module
    // without an export must be refused although an earlier version had run, and the next step
    // shows that the refusal is not remembered. The counter gives 1 and then 2 because the
    // unchanged module is not loaded a second time.
    const Step steps[] = {
        {"edited.js", "export function run() { return 'version 1'; }\n", false, "edited.js", 200, R"("version 1")"},
        {"edited.js", "export function run() { return 'version 2'; }\n", false, "edited.js", 200, R"("version 2")"},
        {"edited.js", "export function run() { return 'version 10'; }\n", true, "edited.js", 200, R"("version 10")"},
        {"edited.js", "function run() { return 'version 3'; }\n", false, "edited.js", 400, "Function <run> not found"},
        {"edited.js", "export function run() { return 'version 4'; }\n", false, "edited.js", 200, R"("version 4")"},
        // A file that the module imports counts as the module's.
        {"editedlib.js", "export const v = 'lib 1';\n", false, "importing.js", 200, R"("lib 1")"},
        {"editedlib.js", "export const v = 'lib 2';\n", false, "importing.js", 200, R"("lib 2")"},
        // A module that did not change keeps its top-level values from call to call.
        {"counting.js", "let calls = 0;\nexport function run() { return ++calls; }\n", false, "counting.js", 200, "1"},
        {nullptr, nullptr, false, "counting.js", 200, "2"},
    };
    // Written once and not touched by the steps, so a new answer from it can only come from the
    // change in editedlib.js.
    writeFile(scripts + QStringLiteral("/importing.js"),
              "import {v} from './editedlib.js';\nexport function run() { return v; }\n");
    for (const Step &step : steps) {
        if (step.file != nullptr) {
            const QString path = scripts + QLatin1Char('/') + QLatin1String(step.file);
            // Read before the file is opened, since opening truncates it and changes the time. For
            // a file that does not exist yet the time is invalid, which does no harm as such steps
            // do not keep it.
            const QDateTime before = QFileInfo(path).lastModified();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(step.text);
            if (step.keepTime) {
                ASSERT_TRUE(file.setFileTime(before, QFileDevice::FileModificationTime));
            }
        }
        const auto result = post(QByteArray(R"({"modulePath":")") + step.module + R"(","functionName":"run"})");
        // The last step has no text, so the failure messages get a word in its place.
        const char *text = step.text != nullptr ? step.text : "unchanged";
        EXPECT_EQ(result.status, step.status) << text << result.body.toStdString();
        // The comma belongs to the search text: "return":1, does not match an answer of 10, which
        // a search without it would accept.
        const QByteArray expected =
            step.status == 200 ? QByteArray(QByteArray(R"("return":)") + step.answer + ',') : QByteArray(step.answer);
        EXPECT_TRUE(result.body.contains(expected)) << text << ": " << result.body.toStdString();
    }
}

TEST_F(ServerTest, ChunkedBodiesAreRead)
{
    // curl sends its body chunked when told to; the coding's name in any case, with empty
    // list elements around it, is read the same.
    const auto sent = post(runRequest, {QStringLiteral("-H"), QStringLiteral("Transfer-Encoding: chunked")});
    EXPECT_EQ(sent.status, 200) << sent.headers.toStdString() << sent.body.toStdString();
    // Header values are compared without regard to case, and empty list elements are skipped, so
    // all four mean chunked and must run the script.
    for (const QByteArray codings : {"Chunked", "CHUNKED", ", chunked", "chunked ,"}) {
        QTcpSocket client;
        client.connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(client.waitForConnected(zorvtest::scaledWait(5000)));
        client.write("POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + codings + "\r\n\r\n" + chunked(runRequest));
        const QByteArray answer = answerOf(client);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << codings.toStdString() << ": " << answer.toStdString();
    }
}

TEST_F(ServerTest, KeepAliveClientsLoseNoRequest)
{
    // curl sends both requests on one connection if it can; the server closes after each
    // answer and says so, so the second request goes on a new connection.
    QProcess process;
    process.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                           url(QStringLiteral("/logo.png")), url(QStringLiteral("/index.html"))});
    process.waitForFinished(zorvtest::scaledWait(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // Without -i curl prints just the bodies, one after the other, so both answers must be
    // complete and in order.
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "PNG<html>home</html>");
}

TEST_F(ServerTest, StalledClientIsDroppedAndTheNextOneServed)
{
    QTcpSocket stalled;
    stalled.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(stalled.waitForConnected(zorvtest::scaledWait(5000)));
    // Announces 100 bytes and sends 5 of them, so the server has to go on waiting for the other
    // 95.
    stalled.write("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"mod");
    stalled.flush();
    stalled.waitForBytesWritten(1000);
    // Sent while the stalled connection is still open; a server that read one request after the
    // other would not get to it.
    const auto next = post(R"({"modulePath":"m.js","functionName":"run"})");
    EXPECT_EQ(next.status, 200);
    EXPECT_FALSE(stalled.waitForReadyRead(100) && stalled.bytesAvailable() > 0) << "the stalled client gets no answer";
}

TEST_F(ServerTest, TricklingClientIsCutOffAtTheDeadlineWhileOthersAreServed)
{
    // One byte a second never trips the idle time-out; only the deadline of the whole
    // request ends it.
    const QByteArray request = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 200\r\n\r\n" + QByteArray(200, ' ');
    // The header and its 200 blanks would take more than 200 seconds at this pace, so the request
    // cannot be complete before the deadline.
    QTcpSocket trickler;
    trickler.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(trickler.waitForConnected(zorvtest::scaledWait(5000)));
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    bool othersServed = false;
    // The 45 seconds end the loop if the server never cuts the client off; the upper bound below
    // then fails.
    for (int sent = 0; sent < request.size() && clock.elapsed() < 45000; ++sent) {
        trickler.write(request.mid(sent, 1));
        trickler.waitForBytesWritten(1000);
        // After the fourth byte, when the server has clearly begun to read this request and is
        // waiting for more.
        if (!othersServed && sent == 3) {
            QElapsedTimer served;
            served.start();
            EXPECT_EQ(post(R"({"modulePath":"m.js","functionName":"run"})").status, 200);
            EXPECT_LT(served.elapsed(), 1000) << "the second client does not wait for the first";
            othersServed = true;
        }
        // Sets the pace as well: with no answer there it takes the full second before the next
        // byte goes out. Once the server answers, the sending stops.
        if (trickler.waitForReadyRead(1000)) {
            break;
        }
    }
    // Taken before answerOf, whose wait for the close would otherwise count as part of the time.
    const qint64 cutOff = clock.elapsed();
    answer = answerOf(trickler);
    EXPECT_TRUE(othersServed);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << answer.toStdString();
    EXPECT_TRUE(answer.contains(R"({"error":"The request did not arrive in time"})")) << answer.toStdString();
    // The two bounds leave a margin on either side of 30 seconds: not dropped early, and not kept
    // going by the bytes that still arrive.
    EXPECT_GE(cutOff, 29000);
    EXPECT_LT(cutOff, 35000);
}

TEST_F(ServerTest, IdleConnectionsDoNotHoldUpARealClient)
{
    // Held by pointer because a QTcpSocket can be neither copied nor moved. The vector keeps the
    // connections open until the test ends.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(idle.back()->waitForConnected(zorvtest::scaledWait(5000))) << i;
    }
    QElapsedTimer clock;
    clock.start();
    const auto result = post(R"({"modulePath":"m.js","functionName":"run"})");
    EXPECT_EQ(result.status, 200);
    EXPECT_LT(clock.elapsed(), 1000);
    // Silent connections are answered 408 and closed soon after they were opened.
    for (const int i : {0, 199}) {
        const QByteArray answer = answerOf(*idle[static_cast<std::size_t>(i)], 5000);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << i << ": " << answer.toStdString();
        // Another reason than the trickling client gets: here not one byte of a request had come.
        EXPECT_TRUE(answer.contains(R"({"error":"No request arrived in time"})")) << answer.toStdString();
    }
}

TEST_F(ServerTest, RequestValuesCannotForgeLogLines)
{
    // Throws away what earlier tests left in the log, so the checks below see this request alone.
    server->readAllStandardError();
    const auto result =
        post(R"({"modulePath":"x.js\n[2026-01-01 00:00:00.000] [info] [clifsm.hpp:1] forged\u0000","functionName":"run"})");
    EXPECT_EQ(result.status, 400);
    const QByteArray log = logUntil("No script found for modulePath");
    // Inside the raw string the escapes are visible characters, a backslash and what follows. The
    // separate "\n" is the real end of the line, so the whole path must be on one line.
    EXPECT_TRUE(log.contains(R"(No script found for modulePath x.js\n[2026-01-01 00:00:00.000] [info] [clifsm.hpp:1] forged\x00)" "\n"))
        << log.toStdString();
    // This \n is a real line break, so the escaped form in the log does not match it.
    EXPECT_FALSE(log.contains("\n[2026-01-01")) << log.toStdString();
    EXPECT_FALSE(log.contains('\0'));
}

struct StopCase
{
    const char *name;
    int signal;
    // true: requests come as lines on standard input; false: they come over HTTP.
    bool ioStream;
    const char *logLine;
};

class ServerStop : public ServerTest, public ::testing::WithParamInterface<StopCase>
{
};

// Starts the server with the stop signals at their default action, whatever this test
// process was started with (nohup would have it ignore SIGHUP).
const QStringList defaultStopSignals{QStringLiteral("env"), QStringLiteral("--default-signal=HUP,INT,TERM")};

TEST_P(ServerStop, EndsByItsQuittingStepsWithExitStatusZero)
{
    const auto &c = GetParam();
    QByteArray log;
    std::unique_ptr<QProcess> stopped;
    if (c.ioStream) {
        stopped = std::make_unique<QProcess>();
        stopped->setProcessEnvironment(testEnvironment());
        // Without a port or a server root, as this form takes its requests from standard input.
        // Standard output stays the read channel, since the answer comes there.
        startProgram(*stopped,
                     {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c"),
                      QStringLiteral("--script-dir"), scripts},
                     defaultStopSignals);
        ASSERT_TRUE(stopped->waitForStarted());
        // A served line, then the server waits for the next one: standard input stays open.
        stopped->write(R"({"modulePath":"m.js","functionName":"run"})" "\n");
        // Waits for a whole line, as output may arrive in pieces and readLine would return the
        // part that is there.
        while (!stopped->canReadLine() && stopped->waitForReadyRead(zorvtest::scaledWait(10000))) {
        }
        EXPECT_EQ(stopped->readLine().toStdString(), R"({"error":"","return":1,"runId":"serverRequest","type":"Success"})" "\n");
    } else {
        const quint16 stopPort = freePort();
        stopped.reset(startServer(stopPort, {}, log, defaultStopSignals));
        // An answered request shows that the server is in its normal work when the signal comes,
        // not still starting.
        EXPECT_EQ(curl({QStringLiteral("http://127.0.0.1:%1/logo.png").arg(stopPort)}).status, 200);
    }
    // The launcher env replaces itself with the program, so this process id is the server's own
    // and the signal reaches it directly.
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped->processId()), c.signal), 0);
    ASSERT_TRUE(stopped->waitForFinished(zorvtest::scaledWait(10000)));
    log += stopped->readAllStandardError();
    // A process ended by the signal itself would count as CrashExit, so this shows that the signal
    // was handled.
    EXPECT_EQ(stopped->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(stopped->exitCode(), 0) << log.toStdString();
    const int announced = log.indexOf(c.logLine);
    EXPECT_GE(announced, 0) << log.toStdString();
    // Searched from the announcement on, so the quitting step must be logged after it.
    EXPECT_GT(log.indexOf("] quitting\n", announced), announced) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerStop,
                         ::testing::Values(StopCase{"TermOverHttp", SIGTERM, false, "Received SIGTERM: the server stops\n"},
                                           StopCase{"InterruptOverHttp", SIGINT, false, "Received SIGINT: the server stops\n"},
                                           StopCase{"TermOverStandardInput", SIGTERM, true, "Received SIGTERM: the server stops\n"},
                                           StopCase{"HangUpOverHttp", SIGHUP, false, "Received SIGHUP: the server stops\n"},
                                           StopCase{"HangUpOverStandardInput", SIGHUP, true, "Received SIGHUP: the server stops\n"}),
                         [](const auto &info) { return info.param.name; });

// Started with SIGHUP ignored (nohup, a shell's background job), the server keeps to that:
// a hang-up neither ends it nor stops it from answering the next client.
TEST_F(ServerTest, AHangUpIgnoredAtTheStartStaysIgnored)
{
    QByteArray log;
    const quint16 keptPort = freePort();
    // A signal that is ignored stays ignored across exec, so the program begins with the state
    // that env set.
    std::unique_ptr<QProcess> kept(
        startServer(keptPort, {}, log, {QStringLiteral("env"), QStringLiteral("--ignore-signal=HUP")}));
    ASSERT_EQ(::kill(static_cast<pid_t>(kept->processId()), SIGHUP), 0);
    // The server must answer after the hang-up, which shows more than a process that still exists.
    const auto answer = curl({QStringLiteral("http://127.0.0.1:%1/logo.png").arg(keptPort)});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "PNG");
    // Another stop signal still has to work: leaving SIGHUP alone must not switch off the handling
    // of the others.
    ASSERT_EQ(::kill(static_cast<pid_t>(kept->processId()), SIGTERM), 0);
    ASSERT_TRUE(kept->waitForFinished(zorvtest::scaledWait(10000)));
    log += kept->readAllStandardError();
    EXPECT_EQ(kept->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kept->exitCode(), 0) << log.toStdString();
    // A handler that caught the hang-up and did nothing but log it would be noticed here.
    EXPECT_FALSE(log.contains("SIGHUP")) << log.toStdString();
    EXPECT_TRUE(log.contains("Received SIGTERM: the server stops")) << log.toStdString();
}

// Sends a request of slow.js to the server on port and waits until its run has begun (the
// module writes the marker file first); false if it had not begun within 20 s.
bool startSlowRun(QProcess &client, quint16 port)
{
    // A new folder for each call, so a marker left by an earlier run cannot be taken for this one.
    const QString marker = QString::fromStdString(zorvtest::makeTempDir("marker")) + QStringLiteral("/running");
    // Does not wait for curl: the request stays open in the caller's QProcess, which can read the
    // answer later or find that none came.
    client.start(QStringLiteral("curl"),
                 {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"), QStringLiteral("--data-binary"),
                  QStringLiteral(R"({"modulePath":"slow.js","functionName":"run","args":["%1"]})").arg(marker),
                  QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(marker) && clock.elapsed() < 20000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return QFile::exists(marker);
}

TEST_F(ServerTest, FilesAreSentWhileAScriptRuns)
{
    // The script runs until the test writes the release file, which it does only once the
    // answers to the GET requests have come: they cannot have waited for the script.
    const QString folder = QString::fromStdString(zorvtest::makeTempDir("waiting"));
    const QString marker = folder + QStringLiteral("/running");
    const QString release = folder + QStringLiteral("/release");
    QProcess client;
    // curl may wait 60 seconds, longer than the 40 after which the script gives up, so the
    // script's own answer arrives in either case.
    client.start(QStringLiteral("curl"),
                 {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("60"), QStringLiteral("--data-binary"),
                  QStringLiteral(R"({"modulePath":"waiting.js","functionName":"run","args":["%1","%2"]})").arg(marker, release),
                  url(QStringLiteral("/"))});
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(marker) && clock.elapsed() < 20000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // If the script is not running, the answers below prove nothing, so the test stops here.
    ASSERT_TRUE(QFile::exists(marker)) << "the script runs";

    const auto file = curl({url(QStringLiteral("/logo.png"))});
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "PNG");
    // The refusal of a missing file must get past the running script just as a file does.
    const auto missing = curl({url(QStringLiteral("/nothing.html"))});
    EXPECT_EQ(missing.status, 404);
    expectReason(missing, "No file /nothing.html ", "");

    // The script looks only for the file's existence, so it can be empty.
    writeFile(release, "");
    ASSERT_TRUE(client.waitForFinished(zorvtest::scaledWait(60000)));
    // The script returns "never released" when its own time runs out, so this text shows that it
    // was still running when the files were sent.
    EXPECT_EQ(client.readAllStandardOutput().toStdString(),
              R"({"error":"","return":"released","runId":"serverRequest","type":"Success"})");
}

// The JSON answer of echo.js for a tag and a size.
QByteArray echoAnswer(const QString &tag, int size)
{
    // Built by hand and compared byte for byte: echoAnswer("a", 3) has "return":"a:xxx". The tag
    // must need no JSON escapes.
    return R"({"error":"","return":")" + tag.toUtf8() + ':' + QByteArray(size, 'x') +
           R"(","runId":"serverRequest","type":"Success"})";
}

// The size stands without quotes, so the script gets a number to repeat by.
QString echoCall(const QString &tag, int size)
{
    return QStringLiteral(R"({"modulePath":"echo.js","functionName":"run","args":["%1",%2]})").arg(tag).arg(size);
}

TEST_F(ServerTest, AnswersLargerThanTheSocketTakesGoOutWhileOthersAreServed)
{
    // 16 MiB is more than a loopback socket buffers: the rest of the answer waits for the
    // client, who reads nothing for a while. The next clients are answered meanwhile.
    constexpr int large = 16 << 20;
    QTcpSocket slowReader;
    slowReader.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(slowReader.waitForConnected(zorvtest::scaledWait(5000)));
    // Qt stops reading from the connection once it holds this much, so the system's buffers fill
    // up and the server cannot write the rest.
    slowReader.setReadBufferSize(4096);
    const QByteArray body = echoCall(QStringLiteral("large"), large).toUtf8();
    slowReader.write("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                     body);
    ASSERT_TRUE(slowReader.waitForBytesWritten(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // its run ends, its answer is under way
    // Three calls in a row, each with its own tag, so an answer mixed with part of the large one
    // would be noticed.
    for (const QString &tag : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        QElapsedTimer clock;
        clock.start();
        const auto next = post(echoCall(tag, 10).toUtf8());
        EXPECT_EQ(next.status, 200) << tag.toStdString();
        EXPECT_EQ(next.body, echoAnswer(tag, 10)) << tag.toStdString();
        EXPECT_LT(clock.elapsed(), 5000) << "the next client does not wait for the slow reader";
    }
    // 0 removes the limit, and the rest of the answer can flow again.
    slowReader.setReadBufferSize(0);
    const QByteArray answer = answerOf(slowReader, 30000);
    const int split = answer.indexOf("\r\n\r\n");
    // Only the beginning is printed, as the whole answer has more than 16 million bytes.
    ASSERT_GT(split, 0) << answer.left(200).toStdString();
    const QByteArray expected = echoAnswer(QStringLiteral("large"), large);
    EXPECT_TRUE(answer.left(split).contains("Content-Length: " + QByteArray::number(expected.size())));
    // Compared on its own first, so a failure tells a lost piece from bytes in the wrong order.
    EXPECT_EQ(answer.size() - split - 4, expected.size());
    // EXPECT_TRUE with == instead of EXPECT_EQ, which would print both texts of 16 MiB when they
    // differ.
    EXPECT_TRUE(answer.mid(split + 4) == expected) << "the answer arrives whole and in order";
}

TEST_F(ServerTest, ConcurrentClientsGetTheirOwnAnswers)
{
    // Answers are written by the thread that runs the scripts or, while others wait, by
    // the I/O thread: whichever writes, each client gets its own answer, small or large.
    constexpr int clients = 24;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < clients; ++i) {
        // Every third client gets 3 MiB and its number, the others just their number: 3145728 for
        // 0, 1 for 1, 2 for 2, 3145731 for 3. Tag and length both differ from client to client, so
        // a swapped answer cannot pass.
        const int size = i % 3 == 0 ? (3 << 20) + i : i;
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("curl"),
                       {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("60"),
                        QStringLiteral("--data-binary"), echoCall(QStringLiteral("c%1").arg(i), size),
                        url(QStringLiteral("/"))});
        running.push_back(std::move(process));
    }
    // A loop of its own, because waiting in the first one would let the clients run one after the
    // other.
    for (int i = 0; i < clients; ++i) {
        QProcess &process = *running[static_cast<std::size_t>(i)];
        ASSERT_TRUE(process.waitForFinished(zorvtest::scaledWait(90000))) << i;
        const QByteArray answer = process.readAllStandardOutput();
        // Must be the same formula as at the start, since the expected answer is built from it.
        const int size = i % 3 == 0 ? (3 << 20) + i : i;
        EXPECT_TRUE(answer == echoAnswer(QStringLiteral("c%1").arg(i), size))
            << i << ": " << answer.size() << " bytes, " << answer.left(60).toStdString();
    }
}

TEST_F(ServerTest, StopDuringARunAnswersThatRequestFirst)
{
    QByteArray log;
    const quint16 stopPort = freePort();
    std::unique_ptr<QProcess> stopped(startServer(stopPort, {}, log));
    QProcess client;
    // Returns once the script has begun, so the signal falls into its two seconds and not before
    // them.
    ASSERT_TRUE(startSlowRun(client, stopPort));
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped->processId()), SIGTERM), 0);
    ASSERT_TRUE(client.waitForFinished(zorvtest::scaledWait(30000)));
    // 2 is what slow.js returns at its very end: the run was finished and not broken off.
    EXPECT_EQ(client.readAllStandardOutput().toStdString(), R"({"error":"","return":2,"runId":"serverRequest","type":"Success"})");
    // Waited for after the client, since the server may end only when this answer is out.
    ASSERT_TRUE(stopped->waitForFinished(zorvtest::scaledWait(10000)));
    log += stopped->readAllStandardError();
    EXPECT_EQ(stopped->exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("Received SIGTERM: the server stops")) << log.toStdString();
}

TEST_F(ServerTest, ASecondStopDuringARunEndsTheProgramAtOnce)
{
    QByteArray log;
    const quint16 stopPort = freePort();
    std::unique_ptr<QProcess> stopped(startServer(stopPort, {}, log));
    QProcess client;
    ASSERT_TRUE(startSlowRun(client, stopPort));
    QElapsedTimer clock; // the run goes on for two seconds from here
    clock.start();
    const auto pid = static_cast<pid_t>(stopped->processId());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Two signals of the same kind that are pending together are delivered as one. The pause lets
    // the first be handled, so that the second counts as a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(stopped->waitForFinished(zorvtest::scaledWait(10000)));
    // QProcess reports CrashExit for a process that a signal has ended, which is what the second
    // stop is meant to do.
    EXPECT_EQ(stopped->exitStatus(), QProcess::CrashExit) << "ended by the second signal";
    // Just under the two seconds of the run, so a server that waited for the script would be too
    // late.
    EXPECT_LT(clock.elapsed(), 1900) << "before the two-second run was over";
    ASSERT_TRUE(client.waitForFinished(zorvtest::scaledWait(30000)));
    EXPECT_TRUE(client.readAllStandardOutput().isEmpty()) << "the run's answer never went out";
}

TEST_F(ServerTest, RefusedModuleCallsLeaveTheExitStatus)
{
    QByteArray log;
    const quint16 ownPort = freePort();
    std::unique_ptr<QProcess> own(startServer(ownPort, {}, log, defaultStopSignals));
    // A name the module lacks, a name that objects inherit, and a module that does not exist.
    for (const QString &body : {QStringLiteral(R"({"modulePath":"m.js","functionName":"nosuch"})"),
                                QStringLiteral(R"({"modulePath":"m.js","functionName":"constructor"})"),
                                QStringLiteral(R"({"modulePath":"no.js","functionName":"run"})")}) {
        const auto answer = curl({QStringLiteral("--data-binary"), body, QStringLiteral("http://127.0.0.1:%1/").arg(ownPort)});
        EXPECT_EQ(answer.status, 400) << body.toStdString();
        EXPECT_EQ(jsonOf(answer.body).value(QStringLiteral("type")).toString(), QStringLiteral("ModuleInvalid"));
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(own->processId()), SIGTERM), 0);
    ASSERT_TRUE(own->waitForFinished(zorvtest::scaledWait(10000)));
    log += own->readAllStandardError();
    EXPECT_EQ(own->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(own->exitCode(), 0) << "nothing ran, so no script failed: " << log.toStdString();
    // The log tells more than the answer: it lists the functions that could have been called, and
    // constructor is not among them.
    EXPECT_TRUE(log.contains(R"(has no function "constructor"; its functions: run)")) << log.toStdString();
}

// An IPv4 address of this machine that is not a loopback address, or empty.
QHostAddress nonLoopbackAddress()
{
    // The first match is taken, in the order in which the system lists the addresses.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            return address;
        }
    }
    return {};
}

// A refused connection and one that gets no reply in time both give false. The socket closes on
// return, so nothing is sent.
bool connects(const QHostAddress &address, quint16 toPort)
{
    QTcpSocket client;
    client.connectToHost(address, toPort);
    return client.waitForConnected(zorvtest::scaledWait(5000));
}

TEST_F(ServerTest, ListensOnTheLoopbackAddressUnlessToldOtherwise)
{
    const QHostAddress outside = nonLoopbackAddress();
    if (outside.isNull()) {
        GTEST_SKIP() << "this machine has no non-loopback IPv4 address";
    }
    EXPECT_FALSE(connects(outside, port)) << "by default other machines are refused";
    EXPECT_FALSE(startLog.contains("not on a loopback address")) << startLog.toStdString();

    QByteArray log;
    const quint16 openPort = freePort();
    std::unique_ptr<QProcess> open(startServer(openPort, {QStringLiteral("--server-address"), QStringLiteral("0.0.0.0")}, log));
    // startServer stops reading at the line that tells of the start, and the warning may come
    // after it, so the log is read on from there.
    while (!log.contains("not on a loopback address") && open->waitForReadyRead(zorvtest::scaledWait(5000))) {
        log += open->readAllStandardError();
    }
    EXPECT_TRUE(log.contains("[warning]") && log.contains("not on a loopback address")) << log.toStdString();
    EXPECT_TRUE(connects(outside, openPort));
    const auto result = curl({QStringLiteral("http://%1:%2/logo.png").arg(outside.toString()).arg(openPort)});
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "PNG");
    // The exit status does not matter here, so the server is killed instead of being asked to
    // stop.
    open->kill();
    open->waitForFinished();
}

// A plain TEST, since the program must end by itself and no running server is needed.
TEST(ServerAddress, ThatIsNoAddressStopsTheStart)
{
    // A host name with a port is neither an IPv4 nor an IPv6 address. It must be refused as it is,
    // not looked up or cut at the colon.
    const auto result = zorvtest::runZorvcli({QStringLiteral("-s"), QStringLiteral("--server-address"),
                                              QStringLiteral("localhost:80"), QStringLiteral("--port"),
                                              QStringLiteral("1")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(R"(Cannot start server: "localhost:80" is no IP address)")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("Cannot connect to socket.")) << result.err.toStdString();
}

} // namespace
