// zorv.io.net.http against a local python HTTP server (plain and with a self-signed
// certificate made by openssl).

#include "scriptenvharness.hpp"

#include "scripting/jshttp.hpp"

#include "testsupport.hpp"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>

namespace {

using scriptenvtest::conversionError;

// A script function that reads the bytes of an ArrayBuffer as Latin-1 text.
const QString textOfData = QStringLiteral(
    "function textOf(buffer) { const u = new Uint8Array(buffer); let s = ''; "
    "for (let i = 0; i < u.length; ++i) s += String.fromCharCode(u[i]); return s; } ");

// The peer server, started for one test and ended with it.
class Peer
{
public:
    explicit Peer(const QStringList &extraArguments = {})
    {
        process.start(QString::fromStdString(zorvtest::python()),
                      QStringList{QStringLiteral(HTTP_PEER_SCRIPT)} + extraArguments);
        if (process.waitForReadyRead(10000)) {
            port = process.readLine().trimmed().toInt();
        }
    }
    ~Peer()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    int port = 0;
};

class Http : public scriptenvtest::ScriptEnvTest
{
protected:
    void SetUp() override
    {
        ScriptEnvTest::SetUp();
        ASSERT_NE(peer.port, 0) << peer.process.readAllStandardError().toStdString();
        base = QStringLiteral("http://127.0.0.1:%1").arg(peer.port);
    }
    // [errorCode, body as text] of a call, with `URL` standing for the peer's address.
    std::string reply(QString call)
    {
        call.replace(QStringLiteral("URL"), base);
        return run(textOfData + QStringLiteral("(function () { const r = ") + call +
                   QStringLiteral("; return JSON.stringify([r.errorCode, textOf(r.data)]); })()"));
    }
    // [errorCode, status] of a call.
    std::string codes(QString call)
    {
        call.replace(QStringLiteral("URL"), base);
        return run(QStringLiteral("(function () { const r = ") + call +
                   QStringLiteral("; return JSON.stringify([r.errorCode, r.status]); })()"));
    }

    Peer peer;
    QString base;
};

TEST_F(Http, RepliesCarryTheLibraryCodeAndTheWholeBody)
{
    struct Case
    {
        const char *call;
        const char *expected;
    };
    for (const Case &c : {
             Case{R"(zorv.io.net.http.get("URL/ok"))", R"("[0,\"abc\"]")"},
             Case{R"(zorv.io.net.http.get("URL/missing"))", R"("[203,\"<html>no such page</html>\"]")"},
             Case{R"(zorv.io.net.http.get("URL/nothing-here"))", R"("[401,\"unknown path\"]")"},
             // Redirects are not followed: the answer is the redirect itself.
             Case{R"(zorv.io.net.http.get("URL/redirect"))", R"("[0,\"moved\"]")"},
             Case{R"(zorv.io.net.http.get("http://127.0.0.1:1/"))", R"("[1,\"\"]")"},
             Case{R"(zorv.io.net.http.get("http://no-such-host.invalid/"))", R"("[3,\"\"]")"},
             Case{R"(zorv.io.net.http.get("gopher://127.0.0.1/"))", R"("[301,\"\"]")"},
             Case{R"(zorv.io.net.http.get(""))", R"("[301,\"\"]")"},
         }) {
        EXPECT_EQ(reply(c.call), c.expected) << c.call;
    }
    EXPECT_FALSE(logged("io.net.http")) << allLog();
}

// The HTTP status comes with every answer, so a script tells a redirect from a 200; a
// request that got no answer has status 0.
TEST_F(Http, RepliesCarryTheHttpStatus)
{
    struct Case
    {
        const char *call;
        const char *expected;
    };
    for (const Case &c : {
             Case{R"(zorv.io.net.http.get("URL/ok"))", R"("[0,200]")"},
             Case{R"(zorv.io.net.http.get("URL/redirect"))", R"("[0,302]")"},
             Case{R"(zorv.io.net.http.get("URL/missing"))", R"("[203,404]")"},
             Case{R"(zorv.io.net.http.post("URL/nothing-here", "text/plain", "x"))", R"("[401,500]")"},
             Case{R"(zorv.io.net.http.get("http://127.0.0.1:1/"))", R"("[1,0]")"},
         }) {
        EXPECT_EQ(codes(c.call), c.expected) << c.call;
    }
}

// An endless body, a body announced beyond the limit and an answer that trickles in end
// the request with a script error, within the limits the script set; the object answers
// normally afterwards. (Before, the endless body grew the memory without end and the
// trickle held the script for as long as the server sent.)
TEST_F(Http, BodyAndTimeLimitsEndTheRequestWithAScriptError)
{
    run(QStringLiteral("zorv.io.net.http.setMaxBodySize(100000); zorv.io.net.http.setTimeout(2)"));
    struct Case
    {
        const char *call;
        std::string expected;
    };
    for (const Case &c : {
             Case{R"(zorv.io.net.http.get("URL/endless"))", "io.net.http.get(): body exceeds 100000 bytes"},
             Case{R"(zorv.io.net.http.get("URL/huge"))", "io.net.http.get(): body exceeds 100000 bytes"},
             Case{R"(zorv.io.net.http.post("URL/trickle", "text/plain", "x"))",
                  "io.net.http.post(): no complete answer within 2 s"},
             Case{"zorv.io.net.http.setTimeout(0)",
                  "io.net.http.setTimeout(): the time-out must be a number of seconds above 0 (at most 2000000)"},
             Case{"zorv.io.net.http.setMaxBodySize(-1)",
                  "io.net.http.setMaxBodySize(): the size must be a number of bytes above 0"},
             Case{"zorv.io.net.http.setMaxBodySize({})", conversionError("double", "setMaxBodySize")},
         }) {
        QString call = QString::fromUtf8(c.call);
        call.replace(QStringLiteral("URL"), base);
        EXPECT_EQ(thrown(call), c.expected) << c.call;
    }
    EXPECT_EQ(reply(R"(zorv.io.net.http.get("URL/ok"))"), R"("[0,\"abc\"]")");
    // A body of exactly the limit passes.
    run(QStringLiteral("zorv.io.net.http.setMaxBodySize(3)"));
    EXPECT_EQ(reply(R"(zorv.io.net.http.get("URL/ok"))"), R"("[0,\"abc\"]")");
    EXPECT_EQ(thrown(QStringLiteral(R"(zorv.io.net.http.get("%1/missing"))").arg(base)),
              "io.net.http.get(): body exceeds 3 bytes");
}

TEST_F(Http, BodiesAndContentTypesAreSentAsGiven)
{
    struct Case
    {
        const char *call;
        const char *expected;
    };
    for (const Case &c : {
             Case{R"(zorv.io.net.http.post("URL/echo", "application/json", '{"a":"\u00e4"}'))",
                  R"({"body":"7b2261223a22c3a4227d","contentType":"application/json","method":"POST"})"},
             Case{R"(zorv.io.net.http.put("URL/echo", "application/octet-stream", new Uint8Array([0, 255, 1]).buffer))",
                  R"({"body":"00ff01","contentType":"application/octet-stream","method":"PUT"})"},
             Case{R"(zorv.io.net.http.post("URL/echo", "text/plain", 12))",
                  R"({"body":"3132","contentType":"text/plain","method":"POST"})"},
             Case{R"(zorv.io.net.http.del("URL/echo"))", R"({"body":"","contentType":null,"method":"DELETE"})"},
             Case{R"(zorv.io.net.http.get("URL/echo"))", R"({"body":"","contentType":null,"method":"GET"})"},
         }) {
        QString call = QString::fromUtf8(c.call);
        call.replace(QStringLiteral("URL"), base);
        const std::string echoed =
            run(textOfData + QStringLiteral("(function () { const r = ") + call +
                QStringLiteral("; const o = JSON.parse(textOf(r.data));"
                               " return JSON.stringify({body: o.body, contentType: o.contentType, method: o.method});"
                               " })()"));
        // The JSON text of the echo, unquoted.
        const QByteArray unquoted = QJsonDocument::fromJson(QByteArray("[") + echoed.c_str() + "]")
                                        .array()
                                        .at(0)
                                        .toString()
                                        .toUtf8();
        EXPECT_EQ(unquoted.toStdString(), c.expected) << c.call;
    }
}

TEST_F(Http, ArgumentsThatDoNotConvertSendNothing)
{
    struct Case
    {
        const char *call;
        std::string expected;
    };
    for (const Case &c : {
             Case{R"(zorv.io.net.http.post("URL/echo", "text/plain", {a: 1}))", conversionError("QByteArray", "post")},
             Case{R"(zorv.io.net.http.put("URL/echo", "text/plain", [1, 2]))", conversionError("QByteArray", "put")},
             Case{R"(zorv.io.net.http.post("URL/echo", ["text/plain"], "x"))", conversionError("QString", "post")},
             Case{R"(zorv.io.net.http.get({}))", conversionError("QString", "get")},
             Case{R"(zorv.io.net.http.del(undefined))", conversionError("QString", "del")},
         }) {
        QString call = QString::fromUtf8(c.call);
        call.replace(QStringLiteral("URL"), base);
        EXPECT_EQ(thrown(call), c.expected) << c.call;
    }
}

TEST_F(Http, ASilentServerEndsWithTheCancelCodeAfterTheTransferTimeOut)
{
    auto *http = object<zorv::backend::JsHttp>("io", "net", "http");
    ASSERT_NE(http, nullptr);
    http->limits.transferTimeout = std::chrono::milliseconds(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(reply(R"(zorv.io.net.http.get("URL/silent"))"), R"("[5,\"\"]")");
    EXPECT_LT(timer.elapsed(), 5000);
    // The object still answers afterwards.
    EXPECT_EQ(reply(R"(zorv.io.net.http.get("URL/ok"))"), R"("[0,\"abc\"]")");
}

TEST_F(Http, TheWaitServesQueuedEventsOfTheScriptThread)
{
    bool served = false;
    QMetaObject::invokeMethod(
        engine.get(), [&] { served = true; }, Qt::QueuedConnection);
    EXPECT_EQ(reply(R"(zorv.io.net.http.get("URL/ok"))"), R"("[0,\"abc\"]")");
    EXPECT_TRUE(served);
}

class Https : public scriptenvtest::ScriptEnvTest
{
};

TEST_F(Https, ASelfSignedCertificateEndsTheReplyWithTheHandshakeCode)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    ZORV_REQUIRE(openssl.isEmpty() ? std::string("openssl is not installed") : std::string());
    const QString dir = QString::fromStdString(zorvtest::makeTempDir("https"));
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out",
                         dir + "/cert.pem"});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    Peer peer({"--tls", dir + "/cert.pem", dir + "/key.pem"});
    ASSERT_NE(peer.port, 0) << peer.process.readAllStandardError().toStdString();
    EXPECT_EQ(run(QStringLiteral(R"(zorv.io.net.http.get("https://127.0.0.1:%1/ok").errorCode)").arg(peer.port)),
              "6");
}

} // namespace
