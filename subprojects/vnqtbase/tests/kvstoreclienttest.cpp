// The key-value store client against the local stand-in server: every operation, the
// failure mapping and fallback, time-outs, the requests on the wire and TLS trust.

#include "vnqtbase/kvstoreclient.hpp"
#include "vnqtbase/pendingwork.hpp"
#include "standinserver.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTimer>

#include <optional>
#include <variant>
#include <vector>

namespace {

using Client = vnqtbase::KvStoreClient;
using Error = Client::Error;

// Everything a client emits, in order.
struct Recorder
{
    struct Failure
    {
        Client::RequestArgs args;
        Error error;
        QString msg;
    };
    std::vector<Failure> errors;
    std::vector<std::pair<Client::AccountArgs, vnstd::vector<Client::KvStoreAccess>>> accesses;
    std::vector<std::pair<Client::KvStoreArgs, Client::KvStoreState>> states;
    std::vector<std::pair<Client::KvStoreEntryArgs, QByteArray>> entries;
    std::vector<Client::KvStoreEntryArgs> entryPuts;
    std::vector<Client::KvStoreArgs> bulkPuts;

    explicit Recorder(Client &client)
    {
        QObject::connect(&client, &Client::error, [this](Client::RequestArgs a, Error e, QString m) {
            errors.push_back({std::move(a), e, std::move(m)});
        });
        QObject::connect(&client, &Client::kvStoreAccesses,
                         [this](Client::AccountArgs a, vnstd::vector<Client::KvStoreAccess> u) { accesses.emplace_back(a, u); });
        QObject::connect(&client, &Client::kvStoreState,
                         [this](Client::KvStoreArgs a, Client::KvStoreState s) { states.emplace_back(a, s); });
        QObject::connect(&client, &Client::kvStoreEntry,
                         [this](Client::KvStoreEntryArgs a, QByteArray v) { entries.emplace_back(a, v); });
        QObject::connect(&client, &Client::kvStoreEntryPutSuccessful,
                         [this](Client::KvStoreEntryArgs a) { entryPuts.push_back(a); });
        QObject::connect(&client, &Client::kvStoreEntriesPutSuccessful,
                         [this](Client::KvStoreArgs a) { bulkPuts.push_back(a); });
    }
    [[nodiscard]] std::size_t count() const
    {
        return errors.size() + accesses.size() + states.size() + entries.size() + entryPuts.size() + bulkPuts.size();
    }
    bool waitForCount(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return standin::waitFor([&] { return count() >= n; }, limit);
    }
};

QSslConfiguration trusting(const QByteArray &pem)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    return configuration;
}

class KvStoreClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<standin::Server>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server->start();
    }

    std::unique_ptr<Client> makeClient(QStringList fallbacks = {}, int timeout = 30, QString primary = {})
    {
        Client::Settings settings{primary.isEmpty() ? server->baseUrl() : primary, std::move(fallbacks),
                                  QStringLiteral("credential"), timeout};
        auto client = std::make_unique<Client>(QStringLiteral("Zorvcli/1.16.3"), settings);
        client->setSslConfiguration(trusting(server->certificate()));
        return client;
    }
    Client::KvStoreArgs store() const { return {server->credential(), server->storeUuid()}; }
    Client::KvStoreEntryArgs entry(const QString &key) const { return {server->credential(), server->storeUuid(), key}; }
    void putEntryFile(const QString &key, const QByteArray &value) const
    {
        server->writeFile(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), key), value);
    }
    [[nodiscard]] QByteArray entryFile(const QString &key) const
    {
        QFile file(server->path(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), key)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The writes that reached the server.
    [[nodiscard]] int puts() const
    {
        int count = 0;
        for (const QJsonValue &line : server->requests())
            count += line.toObject().value(QLatin1String("method")).toString() == QLatin1String("PUT") ? 1 : 0;
        return count;
    }

    std::unique_ptr<standin::Server> server;
};

TEST_F(KvStoreClientTest, EveryOperationAnswersWithItsOwnArguments)
{
    auto client = makeClient();
    Recorder r(*client);
    client->onPutKvStoreEntry(entry(QStringLiteral("alpha")), QByteArray("\x00\x01 one", 6));
    ASSERT_TRUE(r.waitForCount(1));
    client->onPutKvStoreEntries(store(), {{QStringLiteral("beta"), "two"}, {QStringLiteral("gamma"), QByteArray()}});
    ASSERT_TRUE(r.waitForCount(2));
    client->onGetKvStoreEntry(entry(QStringLiteral("alpha")));
    client->onGetKvStoreEntry(entry(QStringLiteral("beta")));
    client->onGetKvStoreEntry(entry(QStringLiteral("gamma")));
    client->onGetKvStoreState(store());
    client->onGetKvStoreAccesses({server->credential()});
    ASSERT_TRUE(r.waitForCount(7));
    ASSERT_TRUE(r.errors.empty()) << r.errors.front().msg.toStdString();

    EXPECT_EQ(r.entryPuts, std::vector{entry(QStringLiteral("alpha"))});
    EXPECT_EQ(r.bulkPuts, std::vector{store()});
    ASSERT_EQ(r.entries.size(), 3u);
    for (const auto &[args, value] : r.entries) {
        if (args.kvStoreKey == QLatin1String("alpha"))
            EXPECT_EQ(value, QByteArray("\x00\x01 one", 6));
        else if (args.kvStoreKey == QLatin1String("beta"))
            EXPECT_EQ(value, QByteArray("two"));
        else
            EXPECT_TRUE(value.isEmpty());
    }
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0].first, store());
    const auto &pairs = r.states[0].second.entryStateMap;
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, QStringLiteral("alpha"));
    EXPECT_EQ(pairs[1].first, QStringLiteral("beta"));
    EXPECT_EQ(pairs[2].first, QStringLiteral("gamma"));
    EXPECT_FALSE(pairs[0].second.isEmpty());
    ASSERT_EQ(r.accesses.size(), 1u);
    EXPECT_EQ(r.accesses[0].first.accountCredential, server->credential());
    EXPECT_EQ(r.accesses[0].second,
              (vnstd::vector<Client::KvStoreAccess>{{server->storeUuid(), QStringLiteral("local"), false}}));
}

// Faults of the server and how each ends: the error, and the requests that were made.
TEST_F(KvStoreClientTest, FaultsMapToErrorsAndFallBackOnlyWhereTheyShould)
{
    struct Case
    {
        const char *name;
        QJsonArray faults;
        const char *operation; // entry, state, accesses, put, bulk
        bool unreachablePrimary;
        std::optional<Error> error;
        // Requests of the operation's own method (a write also reads the store's state first).
        int requestsToServer;
        // The message: the cause of a failed transfer, nothing for a reply whose content is wrong.
        const char *cause;
    };
    const QJsonObject forbidden{{"status", 403}};
    const auto onWrites = [](QJsonObject rule) {
        rule[QStringLiteral("method")] = QStringLiteral("PUT");
        return rule;
    };
    const std::vector<Case> cases = {
        {"403 on an entry read", {forbidden}, "entry", false, Error::accessDenied, 1, "HTTP status 403 (Forbidden)"},
        {"403 on the access list falls back", {forbidden}, "accesses", false, Error::networkError, 2,
         "HTTP status 403 (Forbidden)"},
        {"404 without fallback", {}, "entry", false, Error::contentNotFound, 1, "HTTP status 404 (Not Found)"},
        {"unreachable primary, fallback answers", {}, "state", true, std::nullopt, 1, ""},
        {"failed write never repeated", {onWrites({{"status", 500}})}, "put", false, Error::networkError, 1,
         "HTTP status 500 (Internal Server Error)"},
        // A write that never reached the store is not stored; one that did and got no answer
        // of the store's may be, and is never sent again: a gateway's answer is none.
        {"bulk write to an unreachable store", {}, "bulk", true, Error::networkError, 0,
         "not sent: the store's state could not be read before the write (Connection refused (network error 1))"},
        {"bulk write answered 503 by a gateway", {onWrites({{"status", 503}})}, "bulk", false, Error::outcomeUnknown, 1,
         "HTTP status 503 (Service Unavailable)"},
        {"write answered 504 by a gateway", {onWrites({{"status", 504}})}, "put", false, Error::outcomeUnknown, 1,
         "HTTP status 504 (Gateway Timeout)"},
        {"bulk write whose connection drops", {onWrites({{"drop", true}})}, "bulk", false, Error::outcomeUnknown, 1,
         "the connection closed before the store answered"},
        {"bulk write answered with a body that is not the store's", {onWrites({{"body", "<html>"}})}, "bulk", false,
         Error::outcomeUnknown, 1, "the store answered with 6 bytes that are no JSON object (illegal value)"},
        {"dropped connection, fallback answers", {QJsonObject{{"drop", true}, {"times", 1}}}, "state", false,
         std::nullopt, 2, ""},
        {"state body {}", {QJsonObject{{"body", "{}"}}}, "state", false, Error::internalError, 1, ""},
        {"state map an array", {QJsonObject{{"body", R"({"entryStateMap": []})"}}}, "state", false,
         Error::internalServerError, 1, ""},
        {"state stamp empty", {QJsonObject{{"body", R"({"entryStateMap": {"a": {"updatedAt": "1"}, "b": {"updatedAt": ""}}})"}}},
         "state", false, Error::internalServerError, 1, ""},
        {"state stamp a number", {QJsonObject{{"body", R"({"entryStateMap": {"a": {"updatedAt": 5}}})"}}}, "state", false,
         Error::internalServerError, 1, ""},
        {"state body no JSON", {QJsonObject{{"body", "<html>"}}}, "state", false, Error::internalError, 1, ""},
        {"access item without isReadOnly",
         {QJsonObject{{"body", R"([{"kvStoreUserUuid": "u", "kvStoreUserName": "n"}])"}}}, "accesses", false,
         Error::internalError, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFaults(c.faults);
        server->clearRequests();
        QString fallback = server->baseUrl();
        auto client = c.unreachablePrimary ? makeClient({fallback}, 30, standin::unreachableBaseUrl())
                                           : makeClient({fallback});
        Recorder r(*client);
        const QString op = QLatin1String(c.operation);
        if (op == QLatin1String("entry"))
            client->onGetKvStoreEntry(entry(QStringLiteral("missing")));
        else if (op == QLatin1String("state"))
            client->onGetKvStoreState(store());
        else if (op == QLatin1String("accesses"))
            client->onGetKvStoreAccesses({server->credential()});
        else if (op == QLatin1String("put"))
            client->onPutKvStoreEntry(entry(QStringLiteral("k")), "v");
        else
            client->onPutKvStoreEntries(store(), {{QStringLiteral("k"), "v"}});
        ASSERT_TRUE(r.waitForCount(1));
        standin::waitFor([] { return false; }, std::chrono::milliseconds(100)); // no late second signal
        EXPECT_EQ(r.count(), 1u);
        if (c.error) {
            ASSERT_EQ(r.errors.size(), 1u);
            EXPECT_EQ(r.errors[0].error, *c.error);
            EXPECT_EQ(r.errors[0].msg, QString::fromLatin1(c.cause));
        } else {
            EXPECT_TRUE(r.errors.empty());
        }
        const QString method = op == QLatin1String("put") || op == QLatin1String("bulk") ? QStringLiteral("PUT")
                                                                                          : QStringLiteral("GET");
        int ownMethod = 0;
        for (const QJsonValue &line : server->requests())
            ownMethod += line.toObject().value(QLatin1String("method")).toString() == method ? 1 : 0;
        EXPECT_EQ(ownMethod, c.requestsToServer);
    }
}

TEST_F(KvStoreClientTest, AccessListDecodingRules)
{
    struct Case
    {
        const char *body;
        vnstd::vector<Client::KvStoreAccess> expected;
    };
    const std::vector<Case> cases = {
        {"[]", {}},
        {"{}", {}},
        {"no json", {}},
        {R"([{"kvStoreUserName": 7, "isReadOnly": "false", "kvStoreUserUuid": "u", "more": 1}])",
         {{QStringLiteral("u"), QStringLiteral("7"), false}}},
        {R"([{"kvStoreUserUuid": "a", "kvStoreUserName": "x", "isReadOnly": true},
             {"kvStoreUserUuid": "b", "kvStoreUserName": "y", "isReadOnly": false}])",
         {{QStringLiteral("a"), QStringLiteral("x"), true}, {QStringLiteral("b"), QStringLiteral("y"), false}}},
    };
    auto client = makeClient();
    Recorder r(*client);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        r.accesses.clear();
        r.errors.clear();
        client->parseKvStoreAccesses(c.body, QStringLiteral("cred"));
        ASSERT_EQ(r.accesses.size(), 1u);
        EXPECT_EQ(r.accesses[0].first.accountCredential, QStringLiteral("cred"));
        EXPECT_EQ(r.accesses[0].second, c.expected);
    }
}

TEST_F(KvStoreClientTest, BothEndpointsFailingReportTheLastOne)
{
    const QString dead = standin::unreachableBaseUrl();
    auto client = makeClient({dead}, 30, dead);
    Recorder r(*client);
    client->onGetKvStoreEntry(entry(QStringLiteral("x")));
    ASSERT_TRUE(r.waitForCount(1));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].error, Error::networkError);
    // Connection refused, the URL without its query (which holds the credential).
    EXPECT_TRUE(r.errors[0].msg.endsWith(QLatin1String("(network error 1)"))) << r.errors[0].msg.toStdString();
    EXPECT_FALSE(r.errors[0].msg.contains(QLatin1String("credential"))) << r.errors[0].msg.toStdString();
}

TEST_F(KvStoreClientTest, StalledServerEndsInNetworkErrorAfterTheTimeOut)
{
    server->setFaults({QJsonObject{{"stall", 5}}});
    auto client = makeClient({}, 1);
    Recorder r(*client);
    client->onGetKvStoreState(store());
    ASSERT_TRUE(r.waitForCount(1, std::chrono::seconds(4)));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].error, Error::networkError);
    EXPECT_EQ(r.errors[0].msg, QStringLiteral("no complete answer within 1 s"));

    // With a fallback, the timed-out read goes on there.
    server->setFaults({QJsonObject{{"stall", 5}, {"times", 1}}});
    auto withFallback = makeClient({server->baseUrl()}, 1);
    Recorder second(*withFallback);
    withFallback->onGetKvStoreState(store());
    ASSERT_TRUE(second.waitForCount(1, std::chrono::seconds(4)));
    EXPECT_TRUE(second.errors.empty());
    EXPECT_EQ(second.states.size(), 1u);
}

// A body beyond the limit (announced or endless) and an answer that trickles in past the
// time-out end the request as a network error that says so; a write, whose answer the
// store had begun, as one of unknown outcome. (Before, an endless body grew the memory
// until the kernel ended the program, and a trickle held the start.)
TEST_F(KvStoreClientTest, BodyLimitAndDeadlineEndEveryRequest)
{
    struct Case
    {
        const char *name;
        QJsonObject fault;
        const char *operation;
        QString cause;
        Error error = Error::networkError;
    };
    const std::vector<Case> cases = {
        {"endless body", {{"endless", "stream"}}, "entry", QStringLiteral("body exceeds 65536 bytes")},
        {"announced body", {{"endless", "length"}}, "entry", QStringLiteral("body exceeds 65536 bytes")},
        {"trickle", {{"trickle", 0.1}}, "state", QStringLiteral("no complete answer within 1 s")},
        {"trickled write", {{"method", "PUT"}, {"trickle", 0.1}}, "bulk", QStringLiteral("no complete answer within 1 s"),
         Error::outcomeUnknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFaults({c.fault});
        Client::Settings settings{server->baseUrl(), {}, QStringLiteral("credential"), 1, 65536};
        Client client(QStringLiteral("Zorvcli/1.16.3"), settings);
        client.setSslConfiguration(trusting(server->certificate()));
        Recorder r(client);
        const QString op = QLatin1String(c.operation);
        if (op == QLatin1String("entry"))
            client.onGetKvStoreEntry(entry(QStringLiteral("k")));
        else if (op == QLatin1String("state"))
            client.onGetKvStoreState(store());
        else
            client.onPutKvStoreEntries(store(), {{QStringLiteral("k"), "v"}});
        ASSERT_TRUE(r.waitForCount(1, std::chrono::seconds(10)));
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0].error, c.error);
        EXPECT_EQ(r.errors[0].msg, c.cause);
    }
}

// A write that the store holds without answering, and applies late, as a server that is
// slow behind its connection does. It is reported of unknown outcome at its time-out and
// stays open; the write asked behind it meanwhile waits its own time-out and is given up
// unsent; one asked later goes out once the store has applied the first, so the store ends
// with it. (Before, the first write was ended at its time-out as failed, and the next one
// went out at once and was overwritten when the store applied the first.)
TEST_F(KvStoreClientTest, AnUnansweredWriteIsNeverOvertaken)
{
    server->setFaults({QJsonObject{{"method", "PUT"}, {"stall", 3}, {"times", 1}}});
    auto client = makeClient({}, 2);
    Recorder r(*client);
    const auto put = [&](const char *value) { client->onPutKvStoreEntries(store(), {{QStringLiteral("k"), value}}); };
    put("first");
    put("second");
    ASSERT_TRUE(r.waitForCount(2, std::chrono::seconds(4)));
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0].error, Error::outcomeUnknown);
    EXPECT_EQ(r.errors[0].msg, QStringLiteral("no complete answer within 2 s"));
    EXPECT_EQ(r.errors[1].error, Error::networkError);
    EXPECT_EQ(r.errors[1].msg, QStringLiteral("not sent: the store may still apply an earlier write of unknown outcome "
                                              "to k, over this one, and has not shown within 2 s that it did; try "
                                              "again later"));
    EXPECT_EQ(vnqtbase::PendingWork::count(), 1u) << "the open write is work the process waits for";

    put("third");
    ASSERT_TRUE(r.waitForCount(3, std::chrono::seconds(4)));
    EXPECT_EQ(r.bulkPuts, std::vector{store()});
    EXPECT_EQ(puts(), 2) << "the second write never went out";
    client->onGetKvStoreEntry(entry(QStringLiteral("k")));
    ASSERT_TRUE(r.waitForCount(4));
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].second, QByteArray("third"));
    EXPECT_EQ(vnqtbase::PendingWork::count(), 0u);
}

// A write whose outcome is unknown (a gateway's 504, its connection closed after the whole
// request) is sent once, and a later write that would give one of its entries other bytes
// goes out only once the store holds the first write's bytes under a new stamp; at its
// time-out it is given up unsent. Here the stand-in answers the first write without
// storing it, and the test applies it late itself, or never. (Before, a 504 counted as
// refused, a closed connection made the network library send the write again, and the
// later write went out at once, to be overwritten when the store applied the first.)
TEST_F(KvStoreClientTest, AWriteOfUnknownOutcomeHoldsBackTheWritesItCouldOverwrite)
{
    struct Case
    {
        const char *name;
        QJsonObject fault; // on the first write of "first" to k
        QByteArray held;   // k before it; empty for no entry
        bool appliedLate;  // the store applies it half a second after its answer
        QString secondKey;
        QByteArray second;
        bool secondStored;
        QByteArray finally; // k at the end
    };
    const QJsonObject gateway{{"method", "PUT"}, {"status", 504}, {"times", 1}};
    const QJsonObject dropped{{"method", "PUT"}, {"drop", true}, {"times", 1}};
    const QString k = QStringLiteral("k");
    const std::vector<Case> cases = {
        {"504, applied late", gateway, {}, true, k, "second", true, "second"},
        {"504, never applied", gateway, {}, false, k, "second", false, {}},
        {"connection closed, applied late", dropped, {}, true, k, "second", true, "second"},
        {"connection closed, never applied", dropped, {}, false, k, "second", false, {}},
        // The store already holds the bytes: only a new stamp shows that the write landed.
        {"bytes the store holds already, never applied", gateway, "first", false, k, "second", false, "first"},
        // Neither can be overwritten with other bytes by the first write.
        {"a later write of the same bytes", gateway, {}, false, k, "first", true, "first"},
        {"a later write of another entry", gateway, {}, false, QStringLiteral("other"), "second", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFaults({c.fault});
        server->clearRequests();
        QFile::remove(server->path(QStringLiteral("stores/%1/k").arg(server->storeUuid())));
        if (!c.held.isEmpty())
            putEntryFile(k, c.held);
        auto client = makeClient({}, 2);
        Recorder r(*client);
        client->onPutKvStoreEntries(store(), {{k, "first"}});
        ASSERT_TRUE(r.waitForCount(1));
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0].error, Error::outcomeUnknown) << r.errors[0].msg.toStdString();
        QObject scope;
        if (c.appliedLate)
            QTimer::singleShot(500, &scope, [&] { putEntryFile(k, "first"); });
        client->onPutKvStoreEntries(store(), {{c.secondKey, c.second}});
        ASSERT_TRUE(r.waitForCount(2, std::chrono::seconds(5)));
        if (c.secondStored) {
            EXPECT_EQ(r.bulkPuts.size(), 1u) << r.errors.back().msg.toStdString();
            EXPECT_EQ(puts(), 2);
        } else {
            ASSERT_EQ(r.errors.size(), 2u);
            EXPECT_EQ(r.errors[1].error, Error::networkError);
            EXPECT_TRUE(r.errors[1].msg.startsWith(
                QLatin1String("not sent: the store may still apply an earlier write of unknown outcome to k,")))
                << r.errors[1].msg.toStdString();
            EXPECT_EQ(puts(), 1) << "the first write was sent once, the second not";
        }
        EXPECT_EQ(entryFile(k), c.finally);
    }
}

// The requests as the server sees them: paths, query order, headers, bodies.
TEST_F(KvStoreClientTest, RequestsOnTheWire)
{
    auto client = makeClient();
    Recorder r(*client);
    client->onPutKvStoreEntries(store(), {{QStringLiteral("b"), "1"}, {QStringLiteral("a"), "22"}, {QStringLiteral("b"), "333"}});
    ASSERT_TRUE(r.waitForCount(1));
    client->onGetKvStoreEntry(entry(QStringLiteral("a")));
    ASSERT_TRUE(r.waitForCount(2));
    client->onPutKvStoreEntries(store(), {});
    ASSERT_TRUE(r.waitForCount(3));
    ASSERT_TRUE(r.errors.empty());

    // Each write reads the store's state first; the rest in order.
    QJsonArray log;
    for (const QJsonValue &line : server->requests())
        if (line.toObject().value(QLatin1String("path")).toString() != QLatin1String("/kv_store/state"))
            log.append(line);
    ASSERT_EQ(log.size(), 3);
    const auto names = [](const QJsonObject &line) {
        QStringList result;
        for (const QJsonValue &item : line.value(QLatin1String("query")).toArray())
            result << item.toArray().at(0).toString();
        return result;
    };
    const QJsonObject bulk = log[0].toObject();
    EXPECT_EQ(bulk.value(QLatin1String("method")).toString(), QStringLiteral("PUT"));
    EXPECT_EQ(bulk.value(QLatin1String("path")).toString(), QStringLiteral("/kv_store/entries"));
    EXPECT_EQ(names(bulk), (QStringList{QStringLiteral("credential"), QStringLiteral("kv_store_user_uuid")}));
    EXPECT_EQ(bulk.value(QLatin1String("headers")).toObject().value(QLatin1String("Content-Type")).toString(),
              QStringLiteral("application/json"));
    EXPECT_EQ(bulk.value(QLatin1String("headers")).toObject().value(QLatin1String("User-Agent")).toString(),
              QStringLiteral("Zorvcli/1.16.3"));
    const QByteArray body = vnqtbase::kvStoreBulkBody({{QStringLiteral("b"), "1"}, {QStringLiteral("a"), "22"}, {QStringLiteral("b"), "333"}});
    EXPECT_EQ(body, QByteArray("{\n    \"a\": \"MjI=\",\n    \"b\": \"MzMz\"\n}\n"));
    EXPECT_EQ(bulk.value(QLatin1String("bodyBytes")).toInt(), body.size());
    EXPECT_EQ(vnqtbase::kvStoreBulkBody({}), QByteArray("{\n}\n"));
    EXPECT_EQ(log[2].toObject().value(QLatin1String("bodyBytes")).toInt(), 4);
    // The later duplicate won on the server too.
    EXPECT_EQ(r.entries.at(0).second, QByteArray("22"));

    const QJsonObject read = log[1].toObject();
    EXPECT_EQ(read.value(QLatin1String("path")).toString(), QStringLiteral("/kv_store/entry"));
    EXPECT_EQ(names(read), (QStringList{QStringLiteral("credential"), QStringLiteral("kv_store_user_uuid"),
                                        QStringLiteral("kv_store_key")}));
    EXPECT_TRUE(read.value(QLatin1String("headers")).toObject().value(QLatin1String("Content-Type")).isNull());

    // curl with the same certificate gets the same answer.
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sf"), QStringLiteral("--cacert"), server->path(QStringLiteral("cert.pem")),
                server->baseUrl() + QStringLiteral("/kv_store/entry?credential=%1&kv_store_user_uuid=%2&kv_store_key=a")
                                        .arg(server->credential(), server->storeUuid())});
    ASSERT_TRUE(curl.waitForFinished(10000));
    EXPECT_EQ(curl.readAllStandardOutput(), QByteArray("22"));
}

// The records cross threads: queued calls and queued answers carry them whole.
TEST_F(KvStoreClientTest, RecordsTravelThroughQueuedConnections)
{
    vnqtbase::registerKvStoreMetaTypes();
    auto client = makeClient();
    std::optional<Client::KvStoreState> state;
    std::optional<Client::KvStoreArgs> answeredFor;
    QObject receiver;
    QObject::connect(
        client.get(), &Client::kvStoreState, &receiver,
        [&](Client::KvStoreArgs a, Client::KvStoreState s) {
            answeredFor = a;
            state = s;
        },
        Qt::QueuedConnection);
    putEntryFile(QStringLiteral("k"), "v");
    ASSERT_TRUE(QMetaObject::invokeMethod(client.get(), "onGetKvStoreState", Qt::QueuedConnection,
                                          Q_ARG(vnqtbase::KvStoreClient::KvStoreArgs, store())));
    ASSERT_TRUE(standin::waitFor([&] { return state.has_value(); }));
    EXPECT_EQ(*answeredFor, store());
    ASSERT_EQ(state->entryStateMap.size(), 1u);
    EXPECT_EQ(state->entryStateMap[0].first, QStringLiteral("k"));
}

// The store refuses unknown accounts and stores, and writes to a read-only store.
TEST_F(KvStoreClientTest, RefusalsAreAccessDenied)
{
    QJsonObject accounts = server->accounts();
    QJsonArray users = accounts.value(server->credential()).toArray();
    QJsonObject user = users.at(0).toObject();
    user.insert(QStringLiteral("isReadOnly"), true);
    users[0] = user;
    accounts.insert(server->credential(), users);
    server->writeFile(QStringLiteral("accounts.json"), QJsonDocument(accounts).toJson());
    putEntryFile(QStringLiteral("k"), "v");

    auto client = makeClient();
    Recorder r(*client);
    client->onGetKvStoreEntry({QStringLiteral("unknown"), server->storeUuid(), QStringLiteral("k")});
    client->onGetKvStoreState({server->credential(), QStringLiteral("other-store")});
    client->onPutKvStoreEntry(entry(QStringLiteral("k")), "w");
    client->onPutKvStoreEntries(store(), {{QStringLiteral("k"), "w"}});
    client->onGetKvStoreEntry(entry(QStringLiteral("k")));
    ASSERT_TRUE(r.waitForCount(5));
    ASSERT_EQ(r.errors.size(), 4u);
    for (const auto &failure : r.errors)
        EXPECT_EQ(failure.error, Error::accessDenied);
    EXPECT_TRUE(std::holds_alternative<Client::KvStoreEntryArgs>(r.errors[0].args));
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].second, QByteArray("v")) << "the refused writes changed nothing";
}

// Update stamps follow the entry files; a touch fault renews one after the reply.
TEST_F(KvStoreClientTest, StampsChangeWhenAnEntryIsTouched)
{
    auto client = makeClient();
    Recorder r(*client);
    putEntryFile(QStringLiteral("k"), "v");
    server->setFaults({QJsonObject{{"path", "/kv_store/state"}, {"touch", "k"}, {"times", 1}}});
    for (std::size_t i = 1; i <= 3; ++i) {
        client->onGetKvStoreState(store());
        ASSERT_TRUE(r.waitForCount(i));
    }
    ASSERT_EQ(r.states.size(), 3u);
    const auto stamp = [&](std::size_t i) { return r.states[i].second.entryStateMap.at(0).second.toULongLong(); };
    EXPECT_GT(stamp(1), stamp(0)) << "the first reply was served before the touch";
    EXPECT_EQ(stamp(2), stamp(1)) << "one touch only";
}

TEST(KvStoreRedaction, UrlsLoseCredentialsAndQueries)
{
    EXPECT_EQ(vnqtbase::redactUrls(QStringLiteral(
                  "Error transferring https://user:secret@host:1/kv_store/entry?credential=abc&x=1 - server replied: Forbidden")),
              QStringLiteral("Error transferring https://host:1/kv_store/entry - server replied: Forbidden"));
    EXPECT_EQ(vnqtbase::redactUrls(QStringLiteral("Connection refused")), QStringLiteral("Connection refused"));
}

} // namespace
