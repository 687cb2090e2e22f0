// The table server's requests and TLS trust against the local stand-in server, and the
// account file.

#include "accountfile.hpp"
#include "connectionfsm.hpp"
#include "database.hpp"
#include "tableserver.hpp"

#include "vnqtbase/kvstoreclient.hpp"
#include "logcapture.hpp"
#include "standinserver.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorv::backend;

// Returns the standard output only, after at most a minute. A command that fails shows up in its
// callers as empty output or as a file that cannot be opened. An empty dir keeps the current
// directory.
QByteArray run(const QString &program, const QStringList &args, const QString &dir = {})
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// Sends a request and waits for it; the reply's error code and events.
struct Outcome
{
    // These starting values also stand if no reply arrives in time: no error and no events. That
    // is why the tests check the number of events beside the error.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    std::vector<ServerReplyEvent> events;
};
// Runs one request to its end with a manager of its own, so no connection or remembered login
// passes from one fetch to the next.
Outcome fetch(const QNetworkRequest &request)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(request);
    Outcome outcome;
    bool finished = false;
    // The flag is set last, so the wait below ends only after the error and all events are stored.
    // The handler refers to locals of fetch and must not run after it returns.
    QObject::connect(reply, &QNetworkReply::finished, [&] {
        outcome.error = reply->error();
        handleTableServerReply(*reply, [&](const ServerReplyEvent &e) { outcome.events.push_back(e); });
        finished = true;
    });
    // The limit lies above the 10 seconds that endpoint() gives a request, so a stalled request
    // ends by its own time-out first and is reported as an error.
    standin::waitFor([&] { return finished; }, std::chrono::seconds(15));
    delete reply;
    return outcome;
}

class TableServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<standin::Server>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The argument alone decides which certificate is pinned beside the built-in root, so a test
    // can pin one that the server does not use. The port is read at each call, so call this after
    // the server has started. The last value is the time-out in seconds.
    TableServerEndpoint endpoint(const QByteArray &maker) const
    {
        return {QStringLiteral("127.0.0.1"), server->port, QStringLiteral("/db/release"),
                tableServerSslConfiguration(maker), 10};
    }
    // One legacy database "db1" with the user "anna" (a password with reserved characters).
    TableServerLogin legacyLogin(std::vector<LegacyAccess> access) const
    {
        // Two users with a database each, so that a request sent with the wrong login can be told
        // apart from one with the right login.
        server->writeFile(QStringLiteral("legacy/users.json"),
                          R"({"anna": {"password": "p@ss:w/rd", "uuid": "db1"}, "bob": {"password": "x", "uuid": "db2"}})");
        server->writeFile(QStringLiteral("legacy/db1/root.json"),
                          R"({"running": true, "minVersionMajor": 1, "minVersionMinor": 0, "minVersionPatch": 0,
                              "latestVersionMajor": 1, "latestVersionMinor": 16, "latestVersionPatch": 3,
                              "eulaVersion": 4, "dbRevNumber": 2})");
        server->writeFile(QStringLiteral("legacy/db1/versioned_user_table.json"),
                          R"({"type": "versionedUserTable", "dbRevNumber": 2, "data": "YWJj"})");
        server->writeFile(QStringLiteral("legacy/db1/key_value_storage.json"),
                          R"([{"key": "sheet", "value": "AQ==", "maxVersion": 4}])");
        // The access list keeps the caller's order, which matters because the first entry for the
        // database is the one used. The last value says that account settings exist; without it no
        // login is sent.
        return {AccountDatabase{QStringLiteral("db1"), QStringLiteral("local"), false}, std::move(access), true};
    }

    // Owned by the fixture, and new for every test, so files written or certificates swapped in
    // one test do not reach another.
    std::unique_ptr<standin::Server> server;
};

TEST_F(TableServerTest, TlsConfigurationPinsTheMakersCertificateAndIsrgRootX1)
{
    const QSslConfiguration configuration = tableServerSslConfiguration(server->certificate());
    const QList<QSslCertificate> cas = configuration.caCertificates();
    // Exactly two, so the list replaces the default certificates and does not extend them.
    ASSERT_EQ(cas.size(), 2);
    EXPECT_EQ(cas[0], QSslCertificate::fromData(server->certificate()).first());
    EXPECT_EQ(cas[1].subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("ISRG Root X1")});
    EXPECT_EQ(configuration.allowedNextProtocols(), (QList<QByteArray>{"spdy/3", "http/1.1"}));
    // Pinning changes which certificates are accepted, not how strictly the peer is checked, so
    // the mode must remain Qt's default.
    EXPECT_EQ(configuration.peerVerifyMode(), QSslConfiguration::defaultConfiguration().peerVerifyMode());
    try {
        (void)tableServerSslConfiguration("-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n");
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "no exception";
    } catch (const VNexception &e) {
        EXPECT_EQ(e.what(), "Cannot create certificate.  Please check your SSL installation.");
    }
}

// A server certificate from another CA, or an expired one, is refused even when the
// process's default store trusts that CA; the pinned one is accepted.
TEST_F(TableServerTest, OnlyPinnedUnexpiredChainsAreAccepted)
{
    const QString dir = server->dir;
    // Taken before serveWith replaces cert.pem, so it remains the certificate that the server came
    // with.
    const QByteArray pinned = server->certificate();
    const QString openssl = QStringLiteral("openssl");
    // Makes a second CA with its own key, unrelated to the pinned certificate.
    run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Other CA", "-keyout",
                  "ca.key", "-out", "ca.pem"},
        dir);
    run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                  "subjectAltName=IP:127.0.0.1", "-keyout", "leaf.key", "-out", "leaf.csr"},
        dir);
    // Signing drops the extensions of the request unless told to copy them, and the address would
    // be lost with them.
    run(openssl, {"x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days",
                  "30", "-copy_extensions", "copy", "-out", "leaf.pem"},
        dir);
    // A negative number of days puts the end date in the past. The certificate is signed with its
    // own key, so it can be pinned itself, and it shares leaf.key with the other one.
    run(openssl, {"x509", "-req", "-in", "leaf.csr", "-signkey", "leaf.key", "-days", "-1", "-copy_extensions", "copy",
                  "-out", "expired.pem"},
        dir);
    QFile caFile(server->path(QStringLiteral("ca.pem")));
    // The commands above report no failure of their own; a missing file here is the first sign
    // that openssl did not do its work.
    ASSERT_TRUE(caFile.open(QIODevice::ReadOnly));
    const QByteArray ca = caFile.readAll();
    QFile expiredFile(server->path(QStringLiteral("expired.pem")));
    ASSERT_TRUE(expiredFile.open(QIODevice::ReadOnly));
    const QByteArray expired = expiredFile.readAll();
    server->writeFile(QStringLiteral("legacy/db1/root.json"), "{}");

    // Puts another certificate in place and restarts the server with it. QFile::copy does not
    // overwrite, so the old files are removed first. Both certificates belong to leaf.key, so the
    // key file is the same each time.
    const auto serveWith = [&](const char *cert) {
        server->stop();
        QFile::remove(server->path(QStringLiteral("cert.pem")));
        QFile::remove(server->path(QStringLiteral("key.pem")));
        QFile::copy(server->path(QString::fromLatin1(cert)), server->path(QStringLiteral("cert.pem")));
        QFile::copy(server->path(QStringLiteral("leaf.key")), server->path(QStringLiteral("key.pem")));
        server->start();
    };
    // The process-wide store trusts the other CA, as a system store would.
    QSslConfiguration defaults = QSslConfiguration::defaultConfiguration();
    // The default configuration belongs to the whole process. This copy is put back at the end so
    // that later tests do not run with the extra CA.
    const QSslConfiguration before = defaults;
    defaults.addCaCertificates(QSslCertificate::fromData(ca));
    QSslConfiguration::setDefaultConfiguration(defaults);

    serveWith("leaf.pem");
    // Without a login, a request that gets through the handshake ends with HTTP 401.
    // AuthenticationRequiredError therefore means that the certificate was accepted, and
    // SslHandshakeFailedError that it was not.
    const TableServerLogin none;
    EXPECT_EQ(fetch(rootInformationRequest(endpoint(pinned), zorv::programVersion, none)).error,
              QNetworkReply::SslHandshakeFailedError);
    // The same chain passes once its CA is the pinned one: the refusal above is the pinning.
    EXPECT_EQ(fetch(rootInformationRequest(endpoint(ca), zorv::programVersion, none)).error,
              QNetworkReply::AuthenticationRequiredError);

    serveWith("expired.pem");
    // Here the expired certificate itself is pinned, so a missing CA cannot be the reason for the
    // refusal and only the date is left.
    const Outcome outcome = fetch(rootInformationRequest(endpoint(expired), zorv::programVersion, none));
    EXPECT_EQ(outcome.error, QNetworkReply::SslHandshakeFailedError);
    ASSERT_EQ(outcome.events.size(), 1u);
    // A failed handshake has no content to parse, yet it still reaches the caller as exactly one
    // event, an error.
    EXPECT_TRUE(std::holds_alternative<ServerReplyError>(outcome.events[0]));
    QSslConfiguration::setDefaultConfiguration(before);
}

TEST_F(TableServerTest, RequestsCarryVersionLoginAndKeyList)
{
    server->start();
    // Only the middle entry is right. The first belongs to another database and the last names a
    // second user for db1, so taking simply the first or the last entry would not log in as anna.
    const TableServerLogin login = legacyLogin({{QStringLiteral("db2"), QStringLiteral("bob"), QStringLiteral("x")},
                                                {QStringLiteral("db1"), QStringLiteral("anna"), QStringLiteral("p@ss:w/rd")},
                                                {QStringLiteral("db1"), QStringLiteral("bob"), QStringLiteral("x")}});
    const TableServerEndpoint target = endpoint(server->certificate());

    const QNetworkRequest versioned = versionedUserTableRequest(target, zorv::programVersion, login);
    EXPECT_EQ(versioned.url().scheme(), QStringLiteral("https"));
    EXPECT_EQ(versioned.header(QNetworkRequest::ContentTypeHeader).toString(),
              QStringLiteral("application/x-www-form-urlencoded"));
    // The endpoint's 10 seconds, in milliseconds.
    EXPECT_EQ(versioned.transferTimeout(), 10000);

    Outcome outcome = fetch(versioned);
    ASSERT_EQ(outcome.error, QNetworkReply::NoError);
    ASSERT_EQ(outcome.events.size(), 1u);
    // The blob arrives decoded: the server's file holds it as base64 text. The value of a
    // key-value entry, checked further down, stays in its base64 form.
    EXPECT_EQ(std::get<LegacyTableBlobReply>(outcome.events[0]).blob, QByteArray("abc"));
    outcome = fetch(rootInformationRequest(target, zorv::programVersion, login));
    ASSERT_EQ(outcome.events.size(), 1u);
    EXPECT_EQ(std::get<RootInformationReply>(outcome.events[0]).eulaVersion, 4);
    outcome = fetch(keyValueStorageRequest(target, zorv::programVersion, login));
    ASSERT_EQ(outcome.events.size(), 1u);
    EXPECT_EQ(std::get<LegacyEntriesReply>(outcome.events[0]).entries,
              (std::vector<KeyValueStorageEntry>{{QStringLiteral("sheet"), QStringLiteral("AQ=="), 4}}));

    // Each request is challenged once, then answered with the first login of db1.
    const QJsonArray log = server->requests();
    // Three requests with two log entries each. Request i has its challenge at 2 * i and its
    // answer at 2 * i + 1, so the answers are entries 1, 3 and 5.
    ASSERT_EQ(log.size(), 6);
    const QStringList paths = {"/db/release/versioned_user_table", "/db/release/", "/db/release/key_value_storage_v0"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject challenged = log[2 * i].toObject();
        const QJsonObject answered = log[2 * i + 1].toObject();
        EXPECT_EQ(challenged.value(QLatin1String("status")).toInt(), 401);
        EXPECT_EQ(answered.value(QLatin1String("status")).toInt(), 200);
        EXPECT_EQ(answered.value(QLatin1String("path")).toString(), paths[i]);
        const QJsonObject headers = answered.value(QLatin1String("headers")).toObject();
        // The log shows stars in place of the password, so it is the status 200 above that tells
        // that the reserved characters in it arrived intact.
        EXPECT_EQ(headers.value(QLatin1String("Authorization")).toString(), QStringLiteral("Basic anna:***"));
        EXPECT_NE(headers.value(QLatin1String("User-Agent")).toString(), QStringLiteral("Zorvcli/1.16.3"));
        EXPECT_EQ(headers.value(QLatin1String("Content-Type")).toString(),
                  QStringLiteral("application/x-www-form-urlencoded"));
    }
    // Gives the query of one log entry as name=value texts in the order they were sent, so the
    // comparisons below also fix the order of the parameters.
    const auto query = [&](int line) {
        QStringList items;
        for (const QJsonValue &item : log[line].toObject().value(QLatin1String("query")).toArray())
            items << item.toArray().at(0).toString() + QLatin1Char('=') + item.toArray().at(1).toString();
        return items;
    };
    EXPECT_EQ(query(1), (QStringList{"major=1", "minor=16", "patch=3", "table_version=3"}));
    EXPECT_EQ(query(3), (QStringList{"major=1", "minor=16", "patch=3"}));
    const QStringList storage = query(5);
    ASSERT_EQ(storage.size(), 4);
    ASSERT_TRUE(storage[3].startsWith(QLatin1String("config=")));
    // "config=" is seven characters long; what follows is base64 text of a JSON array with one
    // object per table type.
    const QJsonArray keys = QJsonDocument::fromJson(QByteArray::fromBase64(storage[3].mid(7).toLatin1())).array();
    ASSERT_EQ(keys.size(), 57);
    EXPECT_EQ(keys.first().toObject(), (QJsonObject{{"key", "sheetMaterial"}, {"version", 1}}));
    EXPECT_EQ(keys[21].toObject(), (QJsonObject{{"key", "sheet"}, {"version", 4}}));
    EXPECT_EQ(keys.last().toObject(), (QJsonObject{{"key", "tubeMaterialScrapValue"}, {"version", 1}}));
    // Compared as text, because comparing JSON objects says nothing about member order or blanks.
    // The list must be compact, with "key" before "version".
    EXPECT_TRUE(tableKeyList().startsWith(R"([{"key":"sheetMaterial","version":1},{"key":"sheetMaterialDensity")"));

    // curl with the same certificate and login gets the same answer.
    const QByteArray viaCurl =
        run(QStringLiteral("curl"), {"-sf", "--cacert", server->path(QStringLiteral("cert.pem")), "-u", "anna:p@ss:w/rd",
                                     server->baseUrl() + "/db/release/versioned_user_table?major=1&minor=16&patch=3&table_version=3"});
    // With -f curl prints nothing on an HTTP error. The parsed document is then empty and the
    // value undefined, which fails the comparison.
    EXPECT_EQ(QJsonDocument::fromJson(viaCurl).object().value(QLatin1String("getReply")).toObject().value(QLatin1String("data")),
              QJsonValue(QStringLiteral("YWJj")));
}

TEST_F(TableServerTest, MissingLoginOrContentIsAReplyError)
{
    server->start();
    const TableServerEndpoint target = endpoint(server->certificate());
    struct Case
    {
        const char *name;
        TableServerLogin login;
        QNetworkReply::NetworkError error;
    };
    const std::vector<LegacyAccess> other = {{QStringLiteral("db9"), QStringLiteral("anna"), QStringLiteral("p@ss:w/rd")}};
    TableServerLogin noSettings = legacyLogin({{QStringLiteral("db1"), QStringLiteral("anna"), QStringLiteral("p@ss:w/rd")}});
    // The access entry matches, but without account settings it must not be used, so the request
    // ends like one without any login.
    noSettings.hasAccountSettings = false;
    QFile::remove(server->path(QStringLiteral("legacy/db1/root.json")));
    const std::vector<Case> cases = {
        {"no access entry for the database", legacyLogin(other), QNetworkReply::AuthenticationRequiredError},
        {"no account settings", noSettings, QNetworkReply::AuthenticationRequiredError},
        {"HTTP 404", legacyLogin({{QStringLiteral("db1"), QStringLiteral("anna"), QStringLiteral("p@ss:w/rd")}}),
         QNetworkReply::ContentNotFoundError},
    };
    // Building the cases called legacyLogin, which writes root.json anew, so the file has to go
    // after the list is complete. With it in place, the 404 case would get an answer.
    QFile::remove(server->path(QStringLiteral("legacy/db1/root.json")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(server->path(QStringLiteral("legacy/db1/root.json")));
        const Outcome outcome = fetch(rootInformationRequest(target, zorv::programVersion, c.login));
        // The content is absent in all three cases. The two without a login still end with 401, so
        // the login is checked before the content is looked for.
        EXPECT_EQ(outcome.error, c.error);
        ASSERT_EQ(outcome.events.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<ServerReplyError>(outcome.events[0]));
    }
}

TEST_F(TableServerTest, StandInAccountFileReads)
{
    // Captures from before the read on, so the empty log shows that the account file the server
    // writes causes no warning.
    d3test::LogCapture log;
    const AccountConfiguration config = readAccountFile(server->path(QStringLiteral("account.json")));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(config.tableServerHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.kvStoreEndpoints.size(), 1);
    EXPECT_EQ(config.credentialKey, QStringLiteral("credential"));
    EXPECT_EQ(config.makerCertificate, server->certificate());
    EXPECT_EQ(config.requestTimeoutSeconds, 30);
    EXPECT_EQ(config.accountCredential, server->credential());
    ASSERT_EQ(config.databases.size(), 1u);
    EXPECT_EQ(config.databases[0].uuid, server->storeUuid());
    EXPECT_EQ(config.databases[0].name, QStringLiteral("local"));
    EXPECT_FALSE(config.legacyAccess);
    // Both optional values are asserted before they are dereferenced; an EXPECT would go on and
    // read an empty one.
    ASSERT_TRUE(config.settings);
    ASSERT_TRUE(config.settings->maxVersion);
    EXPECT_EQ(config.settings->maxVersion->minor, 16u);
    EXPECT_TRUE(config.settings->permissions.write);

    qputenv("ZORV_ACCOUNT_FILE", server->path(QStringLiteral("account.json")).toLocal8Bit());
    EXPECT_EQ(accountFilePath(), server->path(QStringLiteral("account.json")));
    // The environment belongs to the whole process, so the variable is removed before the default
    // path is checked and before other tests run.
    qunsetenv("ZORV_ACCOUNT_FILE");
    EXPECT_TRUE(accountFilePath().endsWith(QLatin1String("/account.json")));
}

// The database client trusts the same pinned certificates for both services.
TEST_F(TableServerTest, DatabaseSetUpPinsBothServices)
{
    qputenv("ZORV_ACCOUNT_FILE", server->path(QStringLiteral("account.json")).toLocal8Bit());
    Database database(false, QStringLiteral("Zorvcli"), zorv::programVersion);
    // The account file is found through the environment, so the variable has to be set until this
    // call has returned. The server is not started: only the configuration is examined.
    database.configureTableServer({});
    qunsetenv("ZORV_ACCOUNT_FILE");
    const QList<QSslCertificate> cas = database.tableServerSsl().caCertificates();
    ASSERT_EQ(cas.size(), 2);
    EXPECT_EQ(cas[0], QSslCertificate::fromData(server->certificate()).first());
    // The whole configurations are compared, not just their certificates, so the two services
    // cannot drift apart in protocols or verify mode either.
    EXPECT_EQ(database.kvStoreClient()->currentSslConfiguration(), database.tableServerSsl());
}

TEST_F(TableServerTest, AccountFileErrorsNameFileAndMember)
{
    QFile original(server->path(QStringLiteral("account.json")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QJsonObject good = QJsonDocument::fromJson(original.readAll()).object();
    struct Case
    {
        const char *name;
        std::function<void(QJsonObject &)> change;
        std::string member;
    };
    // Each case spoils one member of a valid file, so the message can only be about that member.
    // Nested members are named by their path and list entries by an index from 0, as in
    // "kvStore.endpoints[0]".
    const std::vector<Case> cases = {
        {"no table server", [](QJsonObject &o) { o.remove("tableServer"); }, "\"tableServer\" is missing"},
        {"host a number", [](QJsonObject &o) { o["tableServer"] = QJsonObject{{"host", 5}}; }, "\"tableServer.host\" must be a text"},
        {"no endpoints", [](QJsonObject &o) { o["kvStore"] = QJsonObject{{"endpoints", QJsonArray{}}, {"credentialKey", "c"}}; },
         "\"kvStore.endpoints\" must name"},
        {"plain http endpoint",
         [](QJsonObject &o) { o["kvStore"] = QJsonObject{{"endpoints", QJsonArray{"http://x"}}, {"credentialKey", "c"}}; },
         "\"kvStore.endpoints[0]\" must be an https://"},
        {"missing certificate file", [](QJsonObject &o) { o["makerCertificate"] = "nothere.pem"; }, "\"makerCertificate\" names a file"},
        {"time-out a fraction", [](QJsonObject &o) { o["requestTimeoutSeconds"] = 1.5; }, "\"requestTimeoutSeconds\" must be a whole"},
        {"database without uuid", [](QJsonObject &o) { o["databases"] = QJsonArray{QJsonObject{{"name", "x"}}}; },
         "\"databases[0].uuid\" is missing"},
        {"bad legacy entry", [](QJsonObject &o) { o["legacyAccess"] = QJsonArray{5}; }, "\"legacyAccess[0]\" must be an object"},
        {"bad version", [](QJsonObject &o) { o["maxVersion"] = "1.16"; }, "\"maxVersion\" must be a version"},
    };
    const QString path = server->path(QStringLiteral("broken.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case keeps the valid object unchanged, so the damage of one case does
        // not add to the next.
        QJsonObject changed = good;
        c.change(changed);
        server->writeFile(QStringLiteral("broken.json"), QJsonDocument(changed).toJson());
        // Readable by the owner only, so that the warning about other readers, tested at the end,
        // plays no part here.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        try {
            (void)readAccountFile(path);
            // Records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const AccountFileError &e) {
            EXPECT_NE(e.what().find(path.toStdString()), std::string::npos) << e.what();
            EXPECT_NE(e.what().find(c.member), std::string::npos) << e.what();
        }
    }
    // Valid JSON, but a list where an object is needed, so parsing succeeds and the check of the
    // outer type must refuse it.
    server->writeFile(QStringLiteral("broken.json"), "[1]");
    EXPECT_THROW((void)readAccountFile(path), AccountFileError);
    EXPECT_THROW((void)readAccountFile(server->path(QStringLiteral("absent.json"))), AccountFileError);

    // Readable by others: read all the same, with a warning.
    server->writeFile(QStringLiteral("broken.json"), QJsonDocument(good).toJson());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // Created only now, so the single line counted below comes from this one read.
    d3test::LogCapture log;
    EXPECT_EQ(readAccountFile(path).accountCredential, server->credential());
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 tests only the start of the line, so the result is 0 exactly when the
    // line begins with this text.
    EXPECT_EQ(log.lines()[0].rfind("warning|accountfile.cpp|Account file ", 0), 0u) << log.lines()[0];
}

} // namespace
