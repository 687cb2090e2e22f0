// The program against the stand-in table server: start-up synchronisation of the 57
// default tables, cold and warm, the local cache, and the start-up failures, each of
// which must end the program with an error code and never hang.

#include "processrunner.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/data/tableblob.hpp"
#include "zorvbase/data/tablevalue.hpp"
#include "zorvbase/databaseutilities.hpp"
#include "standinserver.hpp"
#include "testsupport.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace {

using zorv::rowapi::Type;
using zorvtest::runZorvcli;

QString storageKey(Type type)
{
    const auto name = vnenum::toString<Type>(type);
    return QStringLiteral("table_%1_0_%2")
        .arg(QLatin1String(name.data(), static_cast<int>(name.size())))
        .arg(zorv::rowapi::rowVersion(type));
}

class TableSync : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<standin::Server>("tablesync");
        for (Type type : zorv::rowapi::allTypes)
            server->writeFile(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), storageKey(type)),
                              zorv::rowapi::tableToTableBlob(zorv::rowapi::defaultTable(type)));
        server->start();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        server->clearRequests();
        server->setFaults({});
    }

    // Runs the shell on one line with the account file given; the requests it made.
    static zorvtest::ProcessResult run(QStringList arguments, const QString &account = QStringLiteral("account.json"))
    {
        arguments << QStringLiteral("-c");
        qputenv("ZORV_ACCOUNT_FILE", server->path(account).toLocal8Bit());
        auto result = runZorvcli(arguments, "1+1\n", 60000);
        qunsetenv("ZORV_ACCOUNT_FILE");
        return result;
    }
    // The logged requests as "METHOD path[ key]"; a request repeated at once (the answer to
    // the table server's authentication challenge) counts once.
    static QStringList requests()
    {
        QStringList lines;
        for (const QJsonValue &value : server->requests()) {
            const QJsonObject request = value.toObject();
            QString line = request.value(QLatin1String("method")).toString() + QLatin1Char(' ') +
                           request.value(QLatin1String("path")).toString();
            for (const QJsonValue &item : request.value(QLatin1String("query")).toArray())
                if (item.toArray().at(0).toString() == QLatin1String("kv_store_key"))
                    line += QLatin1Char(' ') + item.toArray().at(1).toString();
            if (lines.isEmpty() || lines.last() != line || !line.contains(QLatin1String("/db/release")))
                lines.append(line);
        }
        return lines;
    }
    // A copy of the account file beside it, changed.
    static QString accountVariant(const QString &name, const std::function<void(QJsonObject &)> &change)
    {
        QFile file(server->path(QStringLiteral("account.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject account = QJsonDocument::fromJson(file.readAll()).object();
        change(account);
        server->writeFile(name, QJsonDocument(account).toJson());
        QFile::setPermissions(server->path(name), QFile::ReadOwner | QFile::WriteOwner);
        return name;
    }
    // The default store (the flag and the checksum) and the INI store (the record).
    static QString settingsPath(const char *extension)
    {
        return QString::fromStdString(zorvtest::testHome()) + QStringLiteral("/.config/Vantrel/Zorvcli.") +
               QLatin1String(extension);
    }

    static std::unique_ptr<standin::Server> server;
};

std::unique_ptr<standin::Server> TableSync::server;

QStringList coldRequests()
{
    QStringList lines{QStringLiteral("GET /kv_store/state")};
    for (Type type : zorv::rowapi::allTypes)
        lines.append(QStringLiteral("GET /kv_store/entry ") + storageKey(type));
    lines.append(QStringLiteral("GET /kv_store/state"));
    return lines;
}

TEST_F(TableSync, ColdStartDownloadsAndCachesWarmStartReadsOnlyTheState)
{
    const auto cold = run({QStringLiteral("--reset")});
    ASSERT_EQ(cold.exitCode, 0) << cold.err.toStdString();
    EXPECT_EQ(cold.out.trimmed(), R"({"error":"","return":2,"runId":"1","type":"Success"})");
    QStringList sent = requests();
    std::sort(sent.begin() + 1, sent.end() - 1); // downloads answer in any order
    QStringList expected = coldRequests();
    std::sort(expected.begin() + 1, expected.end() - 1);
    EXPECT_EQ(sent, expected);

    server->clearRequests();
    const auto warm = run({});
    ASSERT_EQ(warm.exitCode, 0) << warm.err.toStdString();
    EXPECT_EQ(requests(), QStringList{QStringLiteral("GET /kv_store/state")});
    // The same without threads: the cache is read in the client's own thread.
    server->clearRequests();
    const auto single = run({QStringLiteral("--sync")});
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_EQ(requests(), QStringList{QStringLiteral("GET /kv_store/state")});

    // The credential stays out of the log and the settings.
    const QByteArray credential = server->credential().toUtf8();
    EXPECT_FALSE(cold.err.contains(credential));
    EXPECT_FALSE(warm.err.contains(credential));
    for (const char *extension : {"conf", "ini"}) {
        QFile settings(settingsPath(extension));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << settingsPath(extension).toStdString();
        const QByteArray stored = settings.readAll();
        EXPECT_TRUE(stored.contains(extension == std::string("ini") ? "table_cache_data" : "table_cache_available"));
        EXPECT_FALSE(stored.contains(credential));
    }

    // One touched entry: exactly that table is downloaded again.
    const QString touched = server->path(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), storageKey(Type::sheet)));
    struct stat status {};
    ASSERT_EQ(::stat(touched.toLocal8Bit().constData(), &status), 0);
    const QByteArray touch = "touch -d '@" + QByteArray::number(static_cast<qint64>(status.st_mtime) + 5) + "' " +
                             touched.toLocal8Bit();
    ASSERT_EQ(std::system(touch.constData()), 0);
    server->clearRequests();
    const auto one = run({});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("GET /kv_store/state"),
                                       QStringLiteral("GET /kv_store/entry table_sheet_0_3"),
                                       QStringLiteral("GET /kv_store/state")}));

    // A damaged cache value: everything is downloaded again.
    {
        QSettings file(settingsPath("ini"), QSettings::IniFormat);
        QByteArray record = file.value(QStringLiteral("ByteArrayIni/table_cache_data")).toByteArray();
        ASSERT_FALSE(record.isEmpty());
        record[record.size() / 2] = static_cast<char>(record[record.size() / 2] ^ 0x55);
        file.setValue(QStringLiteral("ByteArrayIni/table_cache_data"), record);
    }
    server->clearRequests();
    const auto damaged = run({});
    ASSERT_EQ(damaged.exitCode, 0) << damaged.err.toStdString();
    EXPECT_EQ(requests().size(), coldRequests().size());
}

TEST_F(TableSync, StartUpFailuresEndWithTheirCode)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        QString account;
        QJsonArray faults;
        int code;
        // The cause in the log, in one line: a certificate fault must not look like an outage.
        const char *logged = "";
    };
    const QString slow = accountVariant(QStringLiteral("account-slow.json"),
                                        [](QJsonObject &a) { a[QStringLiteral("requestTimeoutSeconds")] = 1; });
    const QString newer = accountVariant(QStringLiteral("account-min.json"),
                                         [](QJsonObject &a) { a[QStringLiteral("minVersion")] = QStringLiteral("1.16.4"); });
    // A maker's certificate that is not the server's: the first root of the system's store.
    QFile roots(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    ASSERT_TRUE(roots.open(QIODevice::ReadOnly));
    const QByteArray bundle = roots.readAll();
    const QByteArray endMarker("-----END CERTIFICATE-----");
    server->writeFile(QStringLiteral("other.pem"), bundle.left(bundle.indexOf(endMarker) + endMarker.size()) + "\n");
    const QString otherCertificate = accountVariant(QStringLiteral("account-other-cert.json"), [](QJsonObject &a) {
        a[QStringLiteral("makerCertificate")] = QStringLiteral("other.pem");
    });
    const QString account = QStringLiteral("account.json");
    const QJsonObject state{{"path", "/kv_store/state"}};
    const auto fault = [&state](const char *name, const QJsonValue &value) {
        QJsonObject rule = state;
        rule[QLatin1String(name)] = value;
        return QJsonArray{rule};
    };
    const std::vector<Case> cases = {
        {"unknown database name", {QStringLiteral("--db-name"), QStringLiteral("nosuch")}, account, {}, 0x02},
        {"minimum version above the program", {}, newer, {}, 0x20},
        {"403 on the state", {}, account, fault("status", 403), 0x10, "Access denied: HTTP status 403 (Forbidden)"},
        {"500 on the state", {}, account, fault("status", 500), 0x10,
         "Database access failed: HTTP status 500 (Internal Server Error)"},
        {"a stall past the time-out", {}, slow, fault("stall", 3), 0x10,
         "Database access failed: no complete answer within 1 s"},
        {"a trickle past the time-out", {}, slow, fault("trickle", 0.2), 0x10,
         "Database access failed: no complete answer within 1 s"},
        {"an endless answer", {}, account, fault("endless", QStringLiteral("length")), 0x10,
         "Database access failed: body exceeds 1073741824 bytes"},
        {"a dropped connection", {}, account, fault("drop", true), 0x10, "Database access failed: Connection closed"},
        {"a certificate that is not the server's", {}, otherCertificate, {}, 0x10,
         "Database access failed: TLS verification failed: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFaults(c.faults);
        const auto result = run(c.arguments, c.account);
        EXPECT_FALSE(result.crashed) << "hung or crashed";
        EXPECT_EQ(result.exitCode, c.code) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << "no script ran";
        EXPECT_TRUE(result.err.contains(c.logged)) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(server->credential().toUtf8()));
    }
}

TEST_F(TableSync, LegacyOnlyDatabaseLoadsThroughTheTableServer)
{
    const QString uuid = QStringLiteral("legacy-db");
    QJsonObject accounts = server->accounts();
    QJsonArray stores = accounts.value(server->credential()).toArray();
    stores.append(QJsonObject{{"kvStoreUserUuid", uuid}, {"kvStoreUserName", "old"}, {"isReadOnly", false}});
    accounts[server->credential()] = stores;
    server->writeFile(QStringLiteral("accounts.json"), QJsonDocument(accounts).toJson());
    server->writeFile(QStringLiteral("legacy/users.json"),
                      QJsonDocument(QJsonObject{{"olduser", QJsonObject{{"password", "pw:1"}, {"uuid", uuid}}}}).toJson());
    server->writeFile(QStringLiteral("legacy/%1/key_value_storage.json").arg(uuid),
                      QJsonDocument(QJsonArray{QJsonObject{
                                        {"key", "sheet"},
                                        {"value", QString::fromLatin1(zorv::rowapi::tableToTableBlob(
                                                                          zorv::rowapi::defaultTable(Type::sheet))
                                                                          .toBase64())},
                                        {"maxVersion", 4}}})
                          .toJson());
    const QByteArray blob = zorv::userTablesToBlob({zorv::rowapi::defaultTable(Type::setting)});
    server->writeFile(QStringLiteral("legacy/%1/versioned_user_table.json").arg(uuid),
                      QJsonDocument(QJsonObject{{"type", "versionedUserTable"},
                                                {"dbRevNumber", 1},
                                                {"data", QString::fromLatin1(blob.toBase64())}})
                          .toJson());
    const QString legacy = accountVariant(QStringLiteral("account-legacy.json"), [&uuid](QJsonObject &a) {
        QJsonArray databases = a.value(QLatin1String("databases")).toArray();
        databases.append(QJsonObject{{"uuid", uuid}, {"name", "old"}});
        a[QStringLiteral("databases")] = databases;
        a[QStringLiteral("legacyAccess")] = QJsonArray{QJsonObject{{"uuid", uuid}, {"user", "olduser"}, {"password", "pw:1"}}};
    });
    const auto result = run({QStringLiteral("--db-name"), QStringLiteral("old")}, legacy);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("GET /kv_store/state"),
                                       QStringLiteral("GET /db/release/key_value_storage_v0"),
                                       QStringLiteral("GET /db/release/versioned_user_table")}));
    for (const QString &line : zorvtest::logLines(result.err))
        EXPECT_FALSE(line.startsWith(QLatin1String("[error]"))) << line.toStdString();
    EXPECT_FALSE(result.err.contains("pw:1"));
}

// Scripts that commit, run one-shot: the run ends right after its commit.
constexpr char commitModule[] = R"(
export function unchanged() { zorv.tables.commit(); return zorv.tables.get("sheetPrice"); }
export function change() {
    zorv.tables.setInternalTable({type: "sheetPrice", content: [{sheetId: "s1", pricePerSheet: 12.5},
                                                                {sheetId: "\u00fc", pricePerSheet: -0.1}]});
    zorv.tables.commit();
    return 0;
}
export function read() { return zorv.tables.get("sheetPrice"); }
export function tooLarge() {
    zorv.tables.setInternalTable({type: "sheetPrice", content: []});
    zorv.tables.setInternalTable({type: "setting", content: [{key: "k", value: "v".repeat(4 * 1024 * 1024)}]});
    try { zorv.tables.commit(); } catch (e) { return e.message; }
    return "committed";
}
)";

class TableCommit : public TableSync
{
protected:
    // The one-shot run of a function of the commit module, and its result.
    static std::pair<zorvtest::ProcessResult, QJsonValue> runFunction(const QString &function)
    {
        server->writeFile(QStringLiteral("scripts/commit.js"), commitModule);
        qputenv("ZORV_ACCOUNT_FILE", server->path(QStringLiteral("account.json")).toLocal8Bit());
        auto result = runZorvcli({QStringLiteral("-c"), QStringLiteral("--script-dir"), server->path("scripts"),
                                  QStringLiteral("-m"), QStringLiteral("commit.js"), QStringLiteral("--function"),
                                  function},
                                 {}, 60000);
        qunsetenv("ZORV_ACCOUNT_FILE");
        const QJsonObject answer = QJsonDocument::fromJson(result.out.split('\n').value(0)).object();
        EXPECT_EQ(answer.value(QLatin1String("type")).toString(), QStringLiteral("Success")) << result.out.toStdString();
        return {std::move(result), answer.value(QLatin1String("return"))};
    }
    // Every stored entry with the time of its last write.
    static std::map<QString, QDateTime> storedEntries()
    {
        std::map<QString, QDateTime> entries;
        const QDir store(server->path(QStringLiteral("stores/") + server->storeUuid()));
        for (const QFileInfo &entry : store.entryInfoList(QDir::Files))
            entries[entry.fileName()] = entry.lastModified();
        return entries;
    }
    static QStringList writes()
    {
        return requests().filter(QStringLiteral("PUT "));
    }
};

TEST_F(TableCommit, OnlyChangedTablesAreStoredAndAOneShotRunWaitsForTheWrite)
{
    const std::map<QString, QDateTime> before = storedEntries();
    ASSERT_EQ(before.size(), zorv::rowapi::typeCount);

    // The stored table arrives as the internal table; nothing changed, nothing is written.
    const auto [unchanged, stored] = runFunction(QStringLiteral("unchanged"));
    ASSERT_EQ(unchanged.exitCode, 0) << unchanged.err.toStdString();
    EXPECT_EQ(stored, QJsonValue::fromVariant(zorv::rowapi::tableToValue(zorv::rowapi::defaultTable(Type::sheetPrice))));
    EXPECT_EQ(writes(), QStringList{});
    EXPECT_EQ(storedEntries(), before);

    // One changed table, written once while the store takes its time to answer: the run
    // ends only after the answer.
    server->clearRequests();
    server->setFaults(QJsonArray{QJsonObject{{"method", "PUT"}, {"path", "/kv_store/entries"}, {"stall", 1.5}}});
    QElapsedTimer clock;
    clock.start();
    const auto [changed, none] = runFunction(QStringLiteral("change"));
    const qint64 elapsed = clock.elapsed();
    server->setFaults({});
    ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
    EXPECT_GE(elapsed, 1500);
    EXPECT_EQ(writes(), QStringList{QStringLiteral("PUT /kv_store/entries")});
    const QString key = storageKey(Type::sheetPrice);
    std::map<QString, QDateTime> after = storedEntries();
    EXPECT_NE(after[key], before.at(key));
    after[key] = before.at(key);
    EXPECT_EQ(after, before);

    // The stored blob is the one that Python encodes for the rows.
    server->writeFile(QStringLiteral("rows.json"), R"([{"sheetId": "s1", "pricePerSheet": 12.5},
                                                      {"sheetId": "\u00fc", "pricePerSheet": -0.1}])");
    const auto python = zorvtest::runProcess(QString::fromStdString(zorvtest::python()),
                                             {QStringLiteral(TABLEBYTES_SCRIPT), QStringLiteral("blob"),
                                              QStringLiteral("sheetPrice"), server->path(QStringLiteral("rows.json"))});
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    QFile blob(server->path(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), key)));
    ASSERT_TRUE(blob.open(QIODevice::ReadOnly));
    EXPECT_EQ(blob.readAll().toHex(), python.out.trimmed());

    // The next start delivers it.
    const auto [next, delivered] = runFunction(QStringLiteral("read"));
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(QJsonDocument(delivered.toObject()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"content":[{"pricePerSheet":12.5,"sheetId":"s1"},{"pricePerSheet":-0.1,"sheetId":")" "\xc3\xbc" R"("}],)"
                         R"("type":"sheetPrice"})"));

    // A refused commit stores nothing, also not the changed table within the limit.
    server->clearRequests();
    const std::map<QString, QDateTime> committed = storedEntries();
    const auto [refused, message] = runFunction(QStringLiteral("tooLarge"));
    ASSERT_EQ(refused.exitCode, 0) << refused.err.toStdString();
    EXPECT_EQ(message.toString(),
              QStringLiteral("Table setting exceeds size limit.  Tables are not synchronized with DB server."));
    EXPECT_EQ(writes(), QStringList{});
    EXPECT_EQ(storedEntries(), committed);
}

// A committing script against a store that fails: the script learns of it, the run ends
// with the script's error (never with the program's internal error), a server goes on
// serving, and the store and the cache still hold what they held. (Before, the commit went
// on as if stored, the run ended 0, and a request server ended with 0x10.)
constexpr char failingCommitModule[] = R"(
export function changeTo(price) {
    zorv.tables.setInternalTable({type: "sheetPrice", content: [{sheetId: "s1", pricePerSheet: price}]});
    zorv.tables.commit();
    return "committed";
}
export function tryChangeTo(price) {
    try { return changeTo(price); } catch (e) { return e.message; }
}
export function oneShot() { return changeTo(Number(zorv.sharedData.scriptArgs()[0])); }
export function twice() { return zorv.sharedData.scriptArgs().map(price => tryChangeTo(Number(price))); }
export function pause(seconds) { const end = Date.now() + 1000 * seconds; while (Date.now() < end) {} return seconds; }
export function read() { return [zorv.tables.get("sheetPrice").content, zorv.tables.isStale("sheetPrice")]; }
export function wrongTypes() {
    const before = JSON.stringify(zorv.tables.get("sheetPrice"));
    const messages = ["x", 5, {}, [{sheetId: "s1", pricePerSheet: "cheap"}]].map(content => {
        try { zorv.tables.setInternalTable({type: "sheetPrice", content: content}); return "set"; }
        catch (e) { return e.message.split(": zorv.")[0]; }  // the fixed text, without the value it got
    });
    return [messages, JSON.stringify(zorv.tables.get("sheetPrice")) === before];
}
)";

class StoreFaults : public TableSync
{
protected:
    static zorvtest::ProcessResult runWith(const QStringList &arguments, const QByteArray &input,
                                           const QString &account = QStringLiteral("account.json"))
    {
        server->writeFile(QStringLiteral("scripts/failing.js"), failingCommitModule);
        qputenv("ZORV_ACCOUNT_FILE", server->path(account).toLocal8Bit());
        auto result = runZorvcli(QStringList{QStringLiteral("-c"), QStringLiteral("--script-dir"),
                                             server->path(QStringLiteral("scripts"))} + arguments,
                                 input, 90000);
        qunsetenv("ZORV_ACCOUNT_FILE");
        return result;
    }
    static QByteArray storedPrice()
    {
        QFile blob(server->path(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), storageKey(Type::sheetPrice))));
        return blob.open(QIODevice::ReadOnly) ? blob.readAll() : QByteArray();
    }
    static QJsonObject line(const QByteArray &out, int index)
    {
        return QJsonDocument::fromJson(out.split('\n').value(index)).object();
    }
    // A start without a cache (as on a fresh home) reads this price of s1 from the store.
    static void expectFreshStartReads(int price)
    {
        QFile::remove(settingsPath("conf"));
        QFile::remove(settingsPath("ini"));
        const auto fresh = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                    QStringLiteral("read")},
                                   {});
        ASSERT_EQ(fresh.exitCode, 0) << fresh.err.toStdString();
        EXPECT_EQ(QJsonDocument(line(fresh.out, 0).value(QLatin1String("return")).toArray()).toJson(QJsonDocument::Compact),
                  QStringLiteral(R"([[{"pricePerSheet":%1,"sheetId":"s1"}],false])").arg(price).toUtf8());
    }
};

TEST_F(StoreFaults, AFailedCommitReachesTheScriptAndNothingElseChanges)
{
    const QString slow = accountVariant(QStringLiteral("account-commit-slow.json"),
                                        [](QJsonObject &a) { a[QStringLiteral("requestTimeoutSeconds")] = 2; });
    const QString account = QStringLiteral("account.json");
    const auto put = [](const char *name, const QJsonValue &value) {
        return QJsonObject{{"method", "PUT"}, {"path", "/kv_store/entries"}, {name, value}};
    };
    struct Case
    {
        const char *name;
        QJsonObject fault;
        QString account;
        const char *cause;
        // The store refused the write, so it is known not to be stored; else the store did
        // not answer it, and whether it is stored is not known.
        bool refused = false;
        // How long the request server waits before it commits again, for each attempt of
        // the first write: that write, still open after its time-out, ends meanwhile.
        double settle = 0;
    };
    const std::vector<Case> cases = {
        {"500", put("status", 500), account, "HTTP status 500 (Internal Server Error)", true},
        {"403", put("status", 403), account, "HTTP status 403 (Forbidden)", true},
        {"dropped connection", put("drop", true), account, "the connection closed before the store answered"},
        {"trickle", put("trickle", 0.2), slow, "no complete answer within 2 s"},
        {"endless body", put("endless", QStringLiteral("length")), account, "body exceeds 1073741824 bytes"},
        // HTTP 200 with a body that is not the store's answer: the write may not have been
        // taken, or may.
        {"200 with a wrong body", put("body", QStringLiteral("garbage")), account,
         "the store answered with 7 bytes that are no JSON object (illegal value)"},
        // A store that stalls and then drops the connection, without storing anything.
        {"stall", [&] {
             QJsonObject rule = put("stall", 3);
             rule[QStringLiteral("drop")] = true;
             return rule;
         }(), slow, "no complete answer within 2 s", false, 5},
    };
    // A warm start first, so that the cache holds the store.
    ASSERT_EQ(run({}).exitCode, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = storedPrice();
        const std::string expected =
            c.refused ? std::string("tables.commit(): Tables not stored: ") + c.cause
                      : std::string("tables.commit(): Outcome unknown: the tables may or may not be stored (") + c.cause +
                            "). The store may still apply them; a later commit that changes them is sent only once "
                            "the store shows them, so commit again to be sure that they are stored";

        // One-shot: the uncaught failure ends the run as the script's error.
        server->setFaults({c.fault});
        server->clearRequests();
        QElapsedTimer clock;
        clock.start();
        const auto once = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                   QStringLiteral("oneShot"), QStringLiteral("--script-arg"), QStringLiteral("7")},
                                  {}, c.account);
        EXPECT_FALSE(once.crashed) << "hung or crashed";
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(once.exitCode, 0x04) << once.err.toStdString();
        const QJsonObject result = line(once.out, 0);
        EXPECT_EQ(result.value(QLatin1String("type")).toString(), QStringLiteral("Error"));
        EXPECT_NE(result.value(QLatin1String("error")).toString().toStdString().find(expected), std::string::npos)
            << result.value(QLatin1String("error")).toString().toStdString();
        EXPECT_EQ(storedPrice(), before);
        // A commit's write is sent once, also when its connection closes before the answer
        // (the network library would send it again by itself). (The run waits for a stalled
        // write to end, and the server logs it then.)
        const int attempts = std::max(1, static_cast<int>(requests().filter(QStringLiteral("PUT ")).size()));
        EXPECT_EQ(attempts, 1);
        // The cause is in the log in one line, the credential not.
        EXPECT_TRUE(once.err.contains(c.cause)) << once.err.toStdString();
        EXPECT_FALSE(once.err.contains(server->credential().toUtf8()));
        // The cache holds what the store holds: the next start reads only the store's state
        // and gets the stored table.
        server->setFaults({});
        server->clearRequests();
        const auto after = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                    QStringLiteral("read")},
                                   {});
        ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
        // (A stalled write of the case before may still end in the server's log meanwhile.)
        EXPECT_EQ(requests().filter(QStringLiteral("GET ")), QStringList{QStringLiteral("GET /kv_store/state")});
        EXPECT_EQ(QJsonValue::fromVariant(zorv::rowapi::tableToValue(zorv::rowapi::defaultTable(Type::sheetPrice)))
                      .toObject()
                      .value(QLatin1String("content")),
                  line(after.out, 0).value(QLatin1String("return")).toArray().at(0));

        // The request server: the failure is the request's answer, the server goes on, and a
        // second commit of the same tables is sent again and stored.
        QJsonObject limited = c.fault;
        limited[QStringLiteral("times")] = attempts;
        server->setFaults({limited});
        const QByteArray requests =
            R"({"modulePath":"failing.js","functionName":"tryChangeTo","args":[8]})" "\n"
            R"({"modulePath":"failing.js","functionName":"pause","args":[)" + QByteArray::number(c.settle * attempts) +
            "]}\n"
            R"({"modulePath":"failing.js","functionName":"tryChangeTo","args":[8]})" "\n"
            R"({"modulePath":"failing.js","functionName":"read","args":[]})" "\n";
        const auto served = runWith({QStringLiteral("-s"), QStringLiteral("--io-stream")}, requests, c.account);
        EXPECT_FALSE(served.crashed) << "hung or crashed";
        EXPECT_EQ(served.exitCode, 0) << served.err.toStdString();
        EXPECT_EQ(line(served.out, 0).value(QLatin1String("return")).toString().toStdString(), expected);
        EXPECT_EQ(line(served.out, 2).value(QLatin1String("return")).toString(), QStringLiteral("committed"));
        EXPECT_EQ(QJsonDocument(line(served.out, 3).value(QLatin1String("return")).toArray()).toJson(QJsonDocument::Compact),
                  QByteArray(R"([[{"pricePerSheet":8,"sheetId":"s1"}],false])"));
        EXPECT_NE(storedPrice(), before);

        // The store as it was for the next case, and a start that brings the cache up to it.
        server->writeFile(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), storageKey(Type::sheetPrice)), before);
        server->setFaults({});
        ASSERT_EQ(run({}).exitCode, 0);
    }
}

// A commit that the store holds past the time-out without an answer, and applies later, as
// a slow server does: the script learns that its outcome is unknown, and no later commit
// of other content goes out before the store has applied it. The later commit waits for
// that; when it takes longer than the later commit's own time-out, that one is not sent
// and says so. Either way the store, read by a start without a cache, holds what the
// script was told last.
// (Before, the first commit was reported as not stored, the second went out at once and
// was reported stored, and the first, applied late, overwrote it.)
TEST_F(StoreFaults, ACommitWithoutAnAnswerNeverLandsOverALaterOne)
{
    const QString slow = accountVariant(QStringLiteral("account-commit-slow.json"),
                                        [](QJsonObject &a) { a[QStringLiteral("requestTimeoutSeconds")] = 2; });
    struct Case
    {
        const char *name;
        double stall;
        // How the second commit's answer begins, the price the store ends with, and how
        // many writes reached it.
        const char *second;
        int stored;
        int writes;
    };
    const std::vector<Case> cases = {
        {"the open commit ends while the next one waits", 3, "committed", 42, 2},
        {"the open commit outlasts the next one's wait", 6,
         "tables.commit(): Tables not stored: not sent: the store may still apply an earlier write of unknown "
         "outcome to table_sheetPrice_0_0, over this one, and has not shown within 2 s that it did", 41, 1},
    };
    ASSERT_EQ(run({}).exitCode, 0);
    const QByteArray before = storedPrice();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFaults(
            {QJsonObject{{"method", "PUT"}, {"path", "/kv_store/entries"}, {"stall", c.stall}, {"times", 1}}});
        server->clearRequests();
        QElapsedTimer clock;
        clock.start();
        const auto both = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                   QStringLiteral("twice"), QStringLiteral("--script-arg"), QStringLiteral("41"),
                                   QStringLiteral("--script-arg"), QStringLiteral("42")},
                                  {}, slow);
        const qint64 elapsed = clock.elapsed();
        ASSERT_EQ(both.exitCode, 0) << both.err.toStdString();
        const QJsonArray answers = line(both.out, 0).value(QLatin1String("return")).toArray();
        ASSERT_EQ(answers.size(), 2) << both.out.toStdString();
        EXPECT_TRUE(answers[0].toString().startsWith(QLatin1String(
            "tables.commit(): Outcome unknown: the tables may or may not be stored (no complete answer within 2 s)")))
            << answers[0].toString().toStdString();
        EXPECT_TRUE(answers[1].toString().startsWith(QLatin1String(c.second))) << answers[1].toString().toStdString();
        // The run ends only when the store has ended the open write.
        EXPECT_GE(elapsed, static_cast<qint64>(c.stall * 1000));
        EXPECT_EQ(requests().filter(QStringLiteral("PUT ")).size(), c.writes);

        server->setFaults({});
        expectFreshStartReads(c.stored);
    }
    server->writeFile(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), storageKey(Type::sheetPrice)), before);
    ASSERT_EQ(run({}).exitCode, 0);
}

// The store behind a gateway of the test's own, which answers a commit's write itself (a
// 504, or the connection closed) while the store goes on and applies the write late. The
// script learns that the first commit's outcome is unknown, the write goes out once, and
// the second commit, of other content, goes out only once the store shows the first
// applied; it is not sent when that takes longer than its time-out. When every write has
// landed, the store, read by a start without a cache, holds the second commit's content
// where the script was told it stored, else the first's. (Before, a 504 was reported as
// not stored, a connection closed early made the program send the write again by itself,
// the second commit went out at once and was reported stored, and the first, applied
// late, overwrote it.)
TEST_F(StoreFaults, AGatewaysAnswerLeavesTheWriteInFlightAndNoLaterCommitUnderIt)
{
    standin::Gateway gateway(*server);
    const QString behind = accountVariant(QStringLiteral("account-gateway.json"), [&gateway](QJsonObject &a) {
        a[QStringLiteral("requestTimeoutSeconds")] = 2;
        QJsonObject store = a.value(QLatin1String("kvStore")).toObject();
        store[QStringLiteral("endpoints")] = QJsonArray{gateway.baseUrl()};
        a[QStringLiteral("kvStore")] = store;
    });
    struct Case
    {
        const char *name;
        QJsonObject gatewayRule; // on the first write
        double storeLate;        // the store applies the first write this long after it came
        const char *firstCause;
        bool secondStored;
    };
    const auto firstWrite = [](double after, bool close) {
        QJsonObject rule{{"method", "PUT"}, {"path", "/kv_store/entries"}, {"after", after}, {"times", 1}};
        if (close)
            rule[QStringLiteral("close")] = true;
        return rule;
    };
    const char *gatewayTimeout = "HTTP status 504 (Gateway Timeout)";
    const char *closed = "the connection closed before the store answered";
    // The second commit is asked about 1 s after the first went out and waits 2 s.
    const std::vector<Case> cases = {
        {"504 after 1 s, applied after 6 s", firstWrite(1, false), 6, gatewayTimeout, false},
        {"504 after 1 s, applied after 1.5 s", firstWrite(1, false), 1.5, gatewayTimeout, true},
        {"closed after 1 s, applied after 6 s", firstWrite(1, true), 6, closed, false},
        {"closed after 1 s, applied after 1.5 s", firstWrite(1, true), 1.5, closed, true},
        {"closed after the time-out, applied after 7 s", firstWrite(3, true), 7, "no complete answer within 2 s", false},
    };
    ASSERT_EQ(run({}).exitCode, 0);
    const QByteArray before = storedPrice();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The store as it was (a new stamp: the start downloads it).
        server->writeFile(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), storageKey(Type::sheetPrice)), before);
        gateway.setRules({c.gatewayRule});
        gateway.clearRequests();
        server->setFaults({QJsonObject{
            {"method", "PUT"}, {"path", "/kv_store/entries"}, {"stall", c.storeLate}, {"times", 1}}});
        server->clearRequests();
        const auto both = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                   QStringLiteral("twice"), QStringLiteral("--script-arg"), QStringLiteral("41"),
                                   QStringLiteral("--script-arg"), QStringLiteral("42")},
                                  {}, behind);
        ASSERT_EQ(both.exitCode, 0) << both.err.toStdString();
        const QJsonArray answers = line(both.out, 0).value(QLatin1String("return")).toArray();
        ASSERT_EQ(answers.size(), 2) << both.out.toStdString();
        EXPECT_TRUE(answers[0].toString().startsWith(
            QStringLiteral("tables.commit(): Outcome unknown: the tables may or may not be stored (%1)")
                .arg(QLatin1String(c.firstCause))))
            << answers[0].toString().toStdString();
        if (c.secondStored)
            EXPECT_EQ(answers[1].toString(), QStringLiteral("committed"));
        else
            EXPECT_TRUE(answers[1].toString().startsWith(
                QStringLiteral("tables.commit(): Tables not stored: not sent: the store may still apply an earlier "
                               "write of unknown outcome to %1, over this one")
                    .arg(storageKey(Type::sheetPrice))))
                << answers[1].toString().toStdString();
        const qsizetype writes = c.secondStored ? 2 : 1;
        EXPECT_EQ(gateway.requests().filter(QStringLiteral("PUT ")).size(), writes) << "each write went out once";

        // Once the store has applied every write that reached it, a start without a cache.
        QElapsedTimer landing;
        landing.start();
        while (requests().filter(QStringLiteral("PUT ")).size() < writes && landing.elapsed() < 20000)
            QThread::msleep(100);
        EXPECT_EQ(requests().filter(QStringLiteral("PUT ")).size(), writes);
        gateway.setRules({});
        server->setFaults({});
        expectFreshStartReads(c.secondStored ? 42 : 41);
    }
    server->writeFile(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), storageKey(Type::sheetPrice)), before);
    ASSERT_EQ(run({}).exitCode, 0);
}

// Table values of the wrong kind through the program: refused with the conversion error,
// the stored table kept. (Before, the content "x" emptied the table and "cheap" became 0.)
TEST_F(StoreFaults, WrongTypedContentsAreRefused)
{
    const auto result = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                 QStringLiteral("wrongTypes")},
                                {});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString refused =
        QStringLiteral(R"(Error converting script argument of type zorv::rowapi::AnyTable for function "setInternalTable")");
    EXPECT_EQ(line(result.out, 0).value(QLatin1String("return")).toArray(),
              (QJsonArray{QJsonArray{refused, refused, refused, refused}, true}));
}

// A stored entry that is no table: the program starts with the last good copy of the
// table from its cache, marked stale for scripts, logs the entry and the fault, and keeps
// a changed copy from being stored over the entry. (Before, the table started empty.)
TEST_F(StoreFaults, AGarbageEntryLeavesTheLastGoodCopyStale)
{
    ASSERT_EQ(run({}).exitCode, 0); // the cache holds the store
    const QString key = storageKey(Type::sheetPrice);
    const QString path = QStringLiteral("stores/%1/%2").arg(server->storeUuid(), key);
    const QByteArray good = storedPrice();
    server->writeFile(path, "garbage, no table");
    const auto read = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                               QStringLiteral("read")},
                              {});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QJsonArray value = line(read.out, 0).value(QLatin1String("return")).toArray();
    EXPECT_EQ(value.at(0), QJsonValue::fromVariant(zorv::rowapi::tableToValue(zorv::rowapi::defaultTable(Type::sheetPrice)))
                               .toObject()
                               .value(QLatin1String("content")));
    EXPECT_TRUE(value.at(1).toBool());
    EXPECT_TRUE(read.err.contains("failed to de-serialize table for key " + key.toUtf8())) << read.err.toStdString();
    EXPECT_TRUE(read.err.contains("last good copy from the table cache")) << read.err.toStdString();

    const auto change = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                 QStringLiteral("oneShot"), QStringLiteral("--script-arg"), QStringLiteral("3")},
                                {});
    EXPECT_EQ(change.exitCode, 0x04) << change.err.toStdString();
    EXPECT_NE(line(change.out, 0).value(QLatin1String("error")).toString().indexOf(
                  QStringLiteral("the stored entry %1 could not be read and is kept as it is").arg(key)),
              -1)
        << change.out.toStdString();
    QFile entry(server->path(path));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), QByteArray("garbage, no table"));
    // Still stale on the next start, from the same copy.
    const auto again = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                QStringLiteral("read")},
                               {});
    EXPECT_TRUE(line(again.out, 0).value(QLatin1String("return")).toArray().at(1).toBool()) << again.out.toStdString();
    server->writeFile(path, good);
}

// A store that holds only the tables ever committed, as stores do (a commit sends the
// changed tables alone). The start after a commit downloads the entry and writes the
// local cache; when the entry has changed on the server and can no longer be read, the
// next start takes its last good copy from the cache, marked stale. (Before, the cache was
// written only for a store of all 57 tables: the table started empty.)
class PartialStore : public StoreFaults
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<standin::Server>("partialstore");
        server->start();
    }
};

TEST_F(PartialStore, TheDownloadedTableIsCachedAndStandsInForAnEntryThatCannotBeRead)
{
    const QStringList read = {QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                              QStringLiteral("read")};
    const QByteArray committed = R"([[{"pricePerSheet":7,"sheetId":"s1"}],false])";
    const auto commit = runWith({QStringLiteral("-m"), QStringLiteral("failing.js"), QStringLiteral("--function"),
                                 QStringLiteral("oneShot"), QStringLiteral("--script-arg"), QStringLiteral("7")},
                                {});
    ASSERT_EQ(commit.exitCode, 0) << commit.err.toStdString();
    const QString key = storageKey(Type::sheetPrice);
    EXPECT_EQ(QDir(server->path(QStringLiteral("stores/") + server->storeUuid())).entryList(QDir::Files),
              QStringList{key});

    // The start that downloads it (one-shot: the run ends right after the start).
    const auto first = runWith(read, {});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(QJsonDocument(line(first.out, 0).value(QLatin1String("return")).toArray()).toJson(QJsonDocument::Compact),
              committed);
    // The cached record holds the rows as Python encodes them (the blob without its
    // byte-order flag).
    server->writeFile(QStringLiteral("rows.json"), R"([{"sheetId": "s1", "pricePerSheet": 7}])");
    const auto python = zorvtest::runProcess(QString::fromStdString(zorvtest::python()),
                                             {QStringLiteral(TABLEBYTES_SCRIPT), QStringLiteral("blob"),
                                              QStringLiteral("sheetPrice"), server->path(QStringLiteral("rows.json"))});
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    const QByteArray rows = QByteArray::fromHex(python.out.trimmed()).mid(1);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(QSettings(settingsPath("ini"), QSettings::IniFormat)
                    .value(QStringLiteral("ByteArrayIni/table_cache_data"))
                    .toByteArray()
                    .contains(rows));

    // The entry is rewritten on the server (a later stamp), and the store answers it with
    // bytes that are no table.
    QFile entry(server->path(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), key)));
    ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
    ASSERT_TRUE(entry.setFileTime(QFileInfo(entry).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    entry.close();
    server->setFaults({QJsonObject{{"method", "GET"}, {"path", "/kv_store/entry"}, {"key", key}, {"body", "garbage"}}});
    server->clearRequests();
    const auto fallback = runWith(read, {});
    ASSERT_EQ(fallback.exitCode, 0) << fallback.err.toStdString();
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("GET /kv_store/state"), QStringLiteral("GET /kv_store/entry ") + key,
                                       QStringLiteral("GET /kv_store/state")}));
    EXPECT_EQ(QJsonDocument(line(fallback.out, 0).value(QLatin1String("return")).toArray()).toJson(QJsonDocument::Compact),
              QByteArray(R"([[{"pricePerSheet":7,"sheetId":"s1"}],true])"));
    EXPECT_TRUE(fallback.err.contains("table " + key.toUtf8() + " is the last good copy from the table cache"))
        << fallback.err.toStdString();
}

} // namespace
