// The request server over HTTP, against curl.

#include "processrunner.hpp"

#include <testsupport.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct CurlResult
{
    int exitCode = -1;
    QByteArray headers;
    QByteArray body;
    int status = 0;
};

class ServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = QString::fromStdString(zorvtest::makeTempDir("www"));
        scripts = QString::fromStdString(zorvtest::makeTempDir("scripts"));
        writeFile(root + QStringLiteral("/index.html"), "<html>home</html>");
        writeFile(root + QStringLiteral("/logo.png"), "PNG");
        writeFile(root + QStringLiteral("/LOGO.PNG"), "PNG");
        writeFile(root + QStringLiteral("/empty.txt"), "");
        QDir().mkpath(root + QStringLiteral("/docs"));
        const QString outside = QString::fromStdString(zorvtest::makeTempDir("outside"));
        writeFile(outside + QStringLiteral("/secret.txt"), "secret");
        std::filesystem::create_symlink(QString(outside + QStringLiteral("/secret.txt")).toStdString(),
                                        QString(root + QStringLiteral("/link.txt")).toStdString());
        writeFile(scripts + QStringLiteral("/m.js"), "export function run() { return 1; }\n");

        port = freePort();
        server = startServer(port, {}, startLog);
    }

    static void TearDownTestSuite()
    {
        server->kill();
        server->waitForFinished();
        delete server;
    }

    // A server on the port with the test's folders and the extra arguments; log receives
    // its standard error up to the start.
    static QProcess *startServer(quint16 serverPort, const QStringList &extra, QByteArray &log)
    {
        auto *process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(zorvtest::testHome());
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(ZORVCLI_PATH),
                       QStringList{QStringLiteral("-s"), QStringLiteral("--port"), QString::number(serverPort),
                                   QStringLiteral("-c"), QStringLiteral("--server-root"), root,
                                   QStringLiteral("--script-dir"), scripts}
                           + extra);
        EXPECT_TRUE(process->waitForStarted());
        process->setReadChannel(QProcess::StandardError);
        while (!log.contains("Server started.  Listening on port") && process->waitForReadyRead(10000)) {
            log += process->readAllStandardError();
        }
        EXPECT_TRUE(log.contains("Server started.  Listening on port")) << log.toStdString();
        return process;
    }

    // The server's log from now until a line contains the text (or 10 s have passed).
    static QByteArray logUntil(const QByteArray &text)
    {
        QByteArray log;
        while (!log.contains(text) && (server->bytesAvailable() > 0 || server->waitForReadyRead(10000))) {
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
        while (client.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
            client.waitForReadyRead(static_cast<int>(timeoutMs - clock.elapsed()));
            answer += client.readAll();
        }
        return answer + client.readAll();
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static QString url(const QString &path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    static CurlResult curl(QStringList arguments)
    {
        QProcess process;
        arguments.prepend(QStringLiteral("--max-time"));
        arguments.insert(1, QStringLiteral("30"));
        process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i")} + arguments);
        process.waitForFinished(60000);
        CurlResult result;
        result.exitCode = process.exitCode();
        const QByteArray all = process.readAllStandardOutput();
        const int split = all.indexOf("\r\n\r\n");
        result.headers = split < 0 ? all : all.left(split);
        result.body = split < 0 ? QByteArray() : all.mid(split + 4);
        if (result.headers.startsWith("HTTP/1.1 ")) {
            result.status = result.headers.mid(9, 3).toInt();
        }
        return result;
    }

    static CurlResult post(const QByteArray &body, QStringList extra = {})
    {
        return curl(QStringList{QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"),
                                QString::fromUtf8(body)}
                    + extra + QStringList{url(QStringLiteral("/"))});
    }

    static inline QProcess *server = nullptr;
    static inline QByteArray startLog;
    static inline quint16 port = 0;
    static inline QString root;
    static inline QString scripts;
};

TEST_F(ServerTest, PostAnswersWithTheScriptResult)
{
    const auto result = post(R"({"modulePath":"m.js","functionName":"run","args":[1]})");
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.headers.contains("Server: Boost.Beast/300\r\n"));
    EXPECT_TRUE(result.headers.contains("Content-Type: application/json\r\n"));
    EXPECT_TRUE(result.headers.contains("Connection: close\r\n"));
    EXPECT_EQ(result.body.toStdString(),
              R"({"error":"","return":1,"runId":"serverRequest","type":"Success"})");
}

struct GetCase
{
    const char *name;
    const char *path;
    int status;
    const char *contentType;
    const char *body;
};

class ServerGet : public ServerTest, public ::testing::WithParamInterface<GetCase>
{
};

TEST_P(ServerGet, ServesFilesBelowTheRootOnly)
{
    const auto &c = GetParam();
    const auto result = curl({QStringLiteral("--path-as-is"), url(QString::fromLatin1(c.path))});
    EXPECT_EQ(result.status, c.status) << result.headers.toStdString();
    if (c.contentType != nullptr) {
        EXPECT_TRUE(result.headers.contains(QByteArray("Content-Type: ") + c.contentType + "\r\n"))
            << result.headers.toStdString();
    } else {
        EXPECT_FALSE(result.headers.contains("Content-Type:"));
    }
    EXPECT_EQ(result.body.toStdString(), c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ServerGet,
    ::testing::Values(GetCase{"Index", "/", 200, "text/html", "<html>home</html>"},
                      GetCase{"Png", "/logo.png", 200, "image/png", "PNG"},
                      GetCase{"EndingsAreCaseSensitive", "/LOGO.PNG", 200, "application/text", "PNG"},
                      GetCase{"EmptyFile", "/empty.txt", 200, "text/plain", ""},
                      GetCase{"Missing", "/nothing.html", 404, nullptr, ""},
                      GetCase{"QueryStaysInTheName", "/index.html?x=1", 404, nullptr, ""},
                      GetCase{"ParentStep", "/../outside/secret.txt", 400, nullptr, ""},
                      GetCase{"InnerParentStep", "/docs/../index.html", 400, nullptr, ""},
                      GetCase{"SymlinkOutOfTheRoot", "/link.txt", 404, nullptr, ""},
                      GetCase{"Directory", "/docs/", 404, nullptr, ""}),
    [](const auto &info) { return info.param.name; });

struct MalformedCase
{
    const char *name;
    QStringList curlArguments; // before the URL
    int status;                // 0: no answer at all
};

class ServerMalformed : public ServerTest, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(ServerMalformed, GetTheirStatusAndTheServerGoesOn)
{
    const auto result = curl(GetParam().curlArguments + QStringList{url(QStringLiteral("/"))});
    EXPECT_EQ(result.status, GetParam().status) << result.headers.toStdString();
    if (GetParam().status != 0 && GetParam().status != 200) {
        EXPECT_TRUE(QByteArray(result.headers + "\r\n").contains("Content-Length: 0\r\n"));
        EXPECT_TRUE(result.body.isEmpty());
    }
    const auto next = post(R"({"modulePath":"m.js","functionName":"run"})");
    EXPECT_EQ(next.status, 200) << "the server keeps serving";
}

const QString bigHeader = QStringLiteral("X-Big: ") + QString(9000, QLatin1Char('a'));

INSTANTIATE_TEST_SUITE_P(
    Requests, ServerMalformed,
    ::testing::Values(
        MalformedCase{"BadJson", {QStringLiteral("--data-binary"), QStringLiteral("{not json")}, 400},
        MalformedCase{"JsonArray", {QStringLiteral("--data-binary"), QStringLiteral("[1]")}, 400},
        MalformedCase{"MissingModulePath", {QStringLiteral("--data-binary"), QStringLiteral(R"({"functionName":"run"})")}, 400},
        MalformedCase{"MissingFunctionName", {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":"m.js"})")}, 400},
        MalformedCase{"ModulePathNotAString",
                      {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":1,"functionName":"run"})")}, 400},
        MalformedCase{"UnknownModule",
                      {QStringLiteral("--data-binary"), QStringLiteral(R"({"modulePath":"no.js","functionName":"run"})")}, 400},
        MalformedCase{"ModuleOutsideTheScriptFolders",
                      {QStringLiteral("--data-binary"),
                       QStringLiteral(R"({"modulePath":"../www/index.html","functionName":"run"})")},
                      400},
        MalformedCase{"OtherMethod", {QStringLiteral("-X"), QStringLiteral("PUT")}, 400},
        MalformedCase{"Head", {QStringLiteral("-I")}, 400},
        MalformedCase{"OversizedHeader", {QStringLiteral("-H"), bigHeader}, 431},
        MalformedCase{"BodyOverTheLimit",
                      {QStringLiteral("-H"), QStringLiteral("Content-Length: 300000000"), QStringLiteral("--data-binary"),
                       QStringLiteral("x")},
                      413}),
    [](const auto &info) { return info.param.name; });

struct RawCase
{
    const char *name;
    QByteArray request; // sent as it stands
    int status;
};

class ServerUnparsable : public ServerTest, public ::testing::WithParamInterface<RawCase>
{
};

TEST_P(ServerUnparsable, AreAnsweredAndClosed)
{
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(GetParam().request);
    const QByteArray answer = answerOf(client);
    EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.1 ") + QByteArray::number(GetParam().status) + ' '))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains("\r\nContent-Length: 0\r\n")) << answer.toStdString();
    EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState) << "the server closes after the answer";
    EXPECT_EQ(post(R"({"modulePath":"m.js","functionName":"run"})").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ServerUnparsable,
    ::testing::Values(RawCase{"Garbage", "GARBAGE\r\n\r\n", 400},
                      RawCase{"NoVersion", "GET /\r\n\r\n", 400},
                      RawCase{"BadContentLength", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: x\r\n\r\n", 400},
                      RawCase{"BadChunk", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
                      RawCase{"HeaderLongerThanTheLimit", "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", 431}),
    [](const auto &info) { return info.param.name; });

TEST_F(ServerTest, KeepAliveClientsLoseNoRequest)
{
    // curl sends both requests on one connection if it can; the server closes after each
    // answer and says so, so the second request goes on a new connection.
    QProcess process;
    process.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                           url(QStringLiteral("/logo.png")), url(QStringLiteral("/index.html"))});
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "PNG<html>home</html>");
}

TEST_F(ServerTest, StalledClientIsDroppedAndTheNextOneServed)
{
    QTcpSocket stalled;
    stalled.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(stalled.waitForConnected(5000));
    stalled.write("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"mod");
    stalled.flush();
    stalled.waitForBytesWritten(1000);
    const auto next = post(R"({"modulePath":"m.js","functionName":"run"})");
    EXPECT_EQ(next.status, 200);
    EXPECT_FALSE(stalled.waitForReadyRead(100) && stalled.bytesAvailable() > 0) << "the stalled client gets no answer";
}

TEST_F(ServerTest, TricklingClientIsCutOffAtTheDeadlineWhileOthersAreServed)
{
    // One byte a second never trips the idle time-out; only the deadline of the whole
    // request ends it.
    const QByteArray request = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 200\r\n\r\n" + QByteArray(200, ' ');
    QTcpSocket trickler;
    trickler.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(trickler.waitForConnected(5000));
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    bool othersServed = false;
    for (int sent = 0; sent < request.size() && clock.elapsed() < 45000; ++sent) {
        trickler.write(request.mid(sent, 1));
        trickler.waitForBytesWritten(1000);
        if (!othersServed && sent == 3) {
            QElapsedTimer served;
            served.start();
            EXPECT_EQ(post(R"({"modulePath":"m.js","functionName":"run"})").status, 200);
            EXPECT_LT(served.elapsed(), 1000) << "the second client does not wait for the first";
            othersServed = true;
        }
        if (trickler.waitForReadyRead(1000)) {
            break;
        }
    }
    const qint64 cutOff = clock.elapsed();
    answer = answerOf(trickler);
    EXPECT_TRUE(othersServed);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << answer.toStdString();
    EXPECT_GE(cutOff, 29000);
    EXPECT_LT(cutOff, 35000);
}

TEST_F(ServerTest, IdleConnectionsDoNotHoldUpARealClient)
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(idle.back()->waitForConnected(5000)) << i;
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
    }
}

TEST_F(ServerTest, RequestValuesCannotForgeLogLines)
{
    server->readAllStandardError();
    const auto result =
        post(R"({"modulePath":"x.js\n[2026-01-01 00:00:00.000] [info] [clifsm.hpp:1] forged\u0000","functionName":"run"})");
    EXPECT_EQ(result.status, 400);
    const QByteArray log = logUntil("No script found for modulePath");
    EXPECT_TRUE(log.contains(R"(No script found for modulePath x.js\n[2026-01-01 00:00:00.000] [info] [clifsm.hpp:1] forged\x00)" "\n"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("\n[2026-01-01")) << log.toStdString();
    EXPECT_FALSE(log.contains('\0'));
}

// An IPv4 address of this machine that is not a loopback address, or empty.
QHostAddress nonLoopbackAddress()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            return address;
        }
    }
    return {};
}

bool connects(const QHostAddress &address, quint16 toPort)
{
    QTcpSocket client;
    client.connectToHost(address, toPort);
    return client.waitForConnected(5000);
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
    while (!log.contains("not on a loopback address") && open->waitForReadyRead(5000)) {
        log += open->readAllStandardError();
    }
    EXPECT_TRUE(log.contains("[warning]") && log.contains("not on a loopback address")) << log.toStdString();
    EXPECT_TRUE(connects(outside, openPort));
    const auto result = curl({QStringLiteral("http://%1:%2/logo.png").arg(outside.toString()).arg(openPort)});
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "PNG");
    open->kill();
    open->waitForFinished();
}

TEST(ServerAddress, ThatIsNoAddressStopsTheStart)
{
    const auto result = zorvtest::runZorvcli({QStringLiteral("-s"), QStringLiteral("--server-address"),
                                              QStringLiteral("localhost:80"), QStringLiteral("--port"),
                                              QStringLiteral("1")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(R"(Cannot start server: "localhost:80" is no IP address)")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("Cannot connect to socket.")) << result.err.toStdString();
}

} // namespace
