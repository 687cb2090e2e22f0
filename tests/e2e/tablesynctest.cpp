// The program against the stand-in table server: start-up synchronisation of the 57
// default tables, cold and warm, the local cache, and the start-up failures, each of
// which must end the program with an error code and never hang.

#include "processrunner.hpp"

#include <data/defaulttables.hpp>
#include <data/tableblob.hpp>
#include <data/tablevalue.hpp>
#include <databaseutilities.hpp>
#include <standinserver.hpp>
#include <testsupport.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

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
    };
    const QString slow = accountVariant(QStringLiteral("account-slow.json"),
                                        [](QJsonObject &a) { a[QStringLiteral("requestTimeoutSeconds")] = 1; });
    const QString newer = accountVariant(QStringLiteral("account-min.json"),
                                         [](QJsonObject &a) { a[QStringLiteral("minVersion")] = QStringLiteral("1.16.4"); });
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
        {"403 on the state", {}, account, fault("status", 403), 0x10},
        {"a stall past the time-out", {}, slow, fault("stall", 3), 0x10},
        {"a dropped connection", {}, account, fault("drop", true), 0x10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFaults(c.faults);
        const auto result = run(c.arguments, c.account);
        EXPECT_FALSE(result.crashed) << "hung or crashed";
        EXPECT_EQ(result.exitCode, c.code) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << "no script ran";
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

} // namespace
