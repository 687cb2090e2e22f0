#include "vnqtbase/kvstoreclient.hpp"

#include "vnqtbase/pendingwork.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/sharedptrreferencer.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/vector.hpp>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <wobjectimpl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

W_OBJECT_IMPL(vnqtbase::KvStoreClient)

namespace vnqtbase {

// The access list is read by name from JSON objects; there is no class version.
template <typename Archive>
void serialize(Archive &ar, KvStoreClient::KvStoreAccess &access)
{
    ar(cereal::make_nvp("kvStoreUserUuid", access.kvStoreUserUuid),
       cereal::make_nvp("kvStoreUserName", access.kvStoreUserName), cereal::make_nvp("isReadOnly", access.isReadOnly));
}

namespace {

const QString defaultCredentialKey = QStringLiteral("credential");

// Where a request goes: baseUrl followed directly by path, the query items in order.
struct RequestTarget
{
    QString baseUrl;
    QString path;
    QUrlQuery query;
};

// How the outcome of one read is judged.
enum class Kind {
    read,       // falls back along the endpoints
    accessList, // a read whose refusal also falls back, like any other failure
};

// The store answers a write that it took with a JSON object, or with no body. A body of
// any other kind is not its answer (a proxy's page, a cut or garbled reply): the write may
// or may not have been taken. Why not, or an empty text when the answer is one.
QString writeAnswerFailure(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return {};
    const QString answer = QStringLiteral("the store answered with %1 bytes that are no JSON object").arg(body.size());
    return error.error == QJsonParseError::NoError ? answer
                                                   : answer + QStringLiteral(" (%1)").arg(error.errorString());
}

using Success = std::function<void(KvStoreClient &, QNetworkReply &)>;
using Error = KvStoreClient::Error;

// The statuses that a gateway in front of the store (a proxy, a load balancer) answers
// for a request that it may have passed on: the store may have the write, and may apply
// it later.
bool gatewayStatus(int status)
{
    return status == 502 || status == 503 || status == 504;
}

// The body of a write, for one sending. The network library sends a request again, on a
// new connection, when the one it went out on closes before the answer, and rewinds the
// body for that: a write that the store received and applies late would reach it twice,
// the second copy landing over a later write. This body refuses to be rewound once any of
// it has been read, and the reply then ends with ContentReSendError.
class SentOnceBody final : public QIODevice
{
public:
    explicit SentOnceBody(QByteArray bytes) : bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return bytes.size(); }
    bool seek(qint64 position) override
    {
        if (started || !QIODevice::seek(position))
            return false;
        offset = position;
        return true;
    }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, bytes.size() - offset);
        if (count <= 0)
            return 0;
        started = true;
        std::memcpy(data, bytes.constData() + offset, static_cast<std::size_t>(count));
        offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes;
    qint64 offset = 0;
    bool started = false;
};

const QString closedUnanswered = QStringLiteral("the connection closed before the store answered");

// How a write ended, as far as the store can have applied it: stored (the store's own
// answer), refused (it cannot have applied it: it refused it, or never got all of it), or
// unknown (it got all of it and gave no answer of its own).
struct Verdict
{
    enum Kind { stored, refused, unknown };
    Kind kind = stored;
    Error error = Error::networkError;
    QString cause;
};

Verdict judgeWrite(QNetworkReply &reply, bool sentWhole)
{
    const QNetworkReply::NetworkError code = reply.error();
    if (code == QNetworkReply::NoError && !transferCut(reply)) {
        const QString notTheStores = writeAnswerFailure(reply.readAll());
        if (notTheStores.isEmpty())
            return {};
        return {Verdict::unknown, Error::outcomeUnknown, notTheStores};
    }
    const QString cause = code == QNetworkReply::ContentReSendError ? closedUnanswered : transferFailure(reply);
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        if (sentWhole && gatewayStatus(status.toInt()))
            return {Verdict::unknown, Error::outcomeUnknown, cause};
        if (code == QNetworkReply::ContentAccessDenied)
            return {Verdict::refused, Error::accessDenied, cause};
        if (code == QNetworkReply::ContentNotFoundError)
            return {Verdict::refused, Error::contentNotFound, cause};
        return {Verdict::refused, Error::networkError, cause};
    }
    return sentWhole ? Verdict{Verdict::unknown, Error::outcomeUnknown, cause}
                     : Verdict{Verdict::refused, Error::networkError, cause};
}

// The state of a store as its answer gives it, or the error of an answer that is none.
std::variant<KvStoreClient::KvStoreState, Error> decodeState(const QByteArray &body)
{
    const QJsonObject top = QJsonDocument::fromJson(body).object();
    const auto map = top.constFind(QStringLiteral("entryStateMap"));
    if (map == top.constEnd())
        return Error::internalError;
    if (!map->isObject())
        return Error::internalServerError;
    const QJsonObject entries = map->toObject();
    KvStoreClient::KvStoreState state;
    state.entryStateMap.reserve(static_cast<std::size_t>(entries.size()));
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const auto stamp = entry.constFind(QStringLiteral("updatedAt"));
        const QString text = stamp == entry.constEnd() ? QString() : stamp->toString();
        if (text.isEmpty())
            return Error::internalServerError;
        state.entryStateMap.emplace_back(it.key(), text);
    }
    return state;
}

// What is known of the write on the wire.
struct WireState
{
    // Its whole request has been handed to the connection: from then on the store may
    // have it.
    bool sentWhole = false;
    // It passed its time-out unanswered, and that has been reported.
    bool reported = false;
};

// A store, as the account's credential and the store user's UUID.
using StoreId = std::pair<QString, QString>;
// What a write puts into its store by key, a later equal key replacing an earlier one.
using Entries = std::map<QString, QByteArray>;
// The update stamp of each entry of a store.
using Stamps = std::map<QString, QString>;

StoreId storeOf(const KvStoreClient::RequestArgs &args)
{
    return std::visit(
        [](const auto &a) -> StoreId {
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, KvStoreClient::AccountArgs>)
                return {a.accountCredential, QString()};
            else
                return {a.accountCredential, a.kvStoreUserUuid};
        },
        args);
}

// How often a write held back by an earlier one of unknown outcome looks at the store again.
constexpr std::chrono::milliseconds readBackInterval{500};

} // namespace

// The writes asked and not yet sent, the one being sent, and the entries that writes of
// unknown outcome may still change.
//
// A write whose outcome is unknown (the store got all of it and gave no answer of its own:
// none within the time-out, the connection closed, a gateway's 502, 503 or 504, a body
// that is not the store's) may be applied at any later time, over whatever was written
// since. Closing its connection does not end it, and it is never sent again. Its entries
// stay hazards until the store shows it applied (the entry holds its bytes under another
// stamp than before it went out) or the store's own answer arrives late on its open
// connection. A write that would give a hazard's entry other bytes waits for that, reading
// the store back, at most its own time-out from its ask, and is then given up unsent; a
// write of the same bytes, or of other entries, cannot be overwritten by it and goes out.
//
// Writes go out one at a time in the order asked, each after a read of the store's state,
// which gives the stamps that its landing would change.
struct KvStoreClient::WriteLine
{
    struct Waiting
    {
        std::uint64_t id = 0;
        RequestTarget target;
        QByteArray body;
        bool json = false;
        RequestArgs args;
        StoreId store;
        Entries entries;
        Success onSuccess;
        // Counted from the ask: the process waits for a write that it has accepted.
        std::shared_ptr<PendingWork> pending;
        // It has waited its time-out.
        bool overdue = false;
    };
    // An entry that writes of unknown outcome may still change.
    struct Hazard
    {
        // What they would put there (the same for all: a write of other bytes waits).
        QByteArray bytes;
        // Those writes, by id.
        std::vector<std::uint64_t> writes;
        // Its stamp before they could land, empty for no entry: a landing shows as another.
        QString before;
        // A stamp under which the entry was read back and held other bytes.
        QString readWithout;
        // A write of ours of the same bytes went out since: its landing would look like
        // theirs, so the stamp is taken anew at the next read-back.
        bool stale = false;
    };
    using HazardKey = std::pair<StoreId, QString>;

    std::deque<Waiting> waiting;
    std::uint64_t nextId = 0;
    // A write is being sent (its state read or its request), until it is answered or
    // reported of unknown outcome.
    bool busy = false;
    std::map<HazardKey, Hazard> hazards;
    // A read-back of the store is running or due.
    bool readingBack = false;
};

struct KvStoreClient::Impl
{
    using Waiting = WriteLine::Waiting;

    static QUrlQuery credentialQuery(const KvStoreClient &client, const QString &credential)
    {
        QUrlQuery query;
        const QString key =
            client.settings.credentialKey.isEmpty() ? defaultCredentialKey : client.settings.credentialKey;
        query.addQueryItem(key, credential);
        return query;
    }
    static QUrlQuery storeQuery(const KvStoreClient &client, const QString &credential, const QString &uuid)
    {
        QUrlQuery query = credentialQuery(client, credential);
        query.addQueryItem(QStringLiteral("kv_store_user_uuid"), uuid);
        return query;
    }
    static QUrlQuery entryQuery(const KvStoreClient &client, const KvStoreEntryArgs &args)
    {
        QUrlQuery query = storeQuery(client, args.accountCredential, args.kvStoreUserUuid);
        query.addQueryItem(QStringLiteral("kv_store_key"), args.kvStoreKey);
        return query;
    }

    static QNetworkRequest makeRequest(const KvStoreClient &client, const RequestTarget &target)
    {
        QUrl url(target.baseUrl + target.path, QUrl::TolerantMode);
        url.setQuery(target.query);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, client.userAgent);
        request.setSslConfiguration(client.currentSslConfiguration());
        return request;
    }

    static TransferLimits limits(const KvStoreClient &client)
    {
        return {client.settings.maxBodyBytes, std::chrono::seconds(std::max(client.settings.requestTimeoutSeconds, 0))};
    }

    // Sends one read and judges its reply; with endpoints left it goes on to the next one
    // on any failure but a refusal (not for the access list) or a missing entry.
    static void send(KvStoreClient &client, Kind kind, RequestTarget target, RequestArgs args, Success onSuccess,
                     QStringList remaining)
    {
        QNetworkReply *reply = client.network().get(makeRequest(client, target));
        limitTransfer(*reply, limits(client));
        QObject::connect(reply, &QNetworkReply::finished, &client,
                         [&client, reply, kind, target = std::move(target), args = std::move(args),
                          onSuccess = std::move(onSuccess), remaining = std::move(remaining)]() mutable {
                             reply->deleteLater();
                             const QNetworkReply::NetworkError code = reply->error();
                             if (code == QNetworkReply::NoError && !transferCut(*reply)) {
                                 onSuccess(client, *reply);
                                 return;
                             }
                             const QString cause = transferFailure(*reply);
                             if (code == QNetworkReply::ContentAccessDenied && kind != Kind::accessList) {
                                 Q_EMIT client.error(args, Error::accessDenied, cause);
                                 return;
                             }
                             if (code == QNetworkReply::ContentNotFoundError) {
                                 Q_EMIT client.error(args, Error::contentNotFound, cause);
                                 return;
                             }
                             if (!remaining.isEmpty()) {
                                 target.baseUrl = remaining.takeFirst();
                                 send(client, kind, std::move(target), std::move(args), std::move(onSuccess),
                                      std::move(remaining));
                                 return;
                             }
                             Q_EMIT client.error(args, Error::networkError, cause);
                         });
    }

    static void read(KvStoreClient &client, Kind kind, const QString &path, QUrlQuery query, RequestArgs args,
                     Success onSuccess)
    {
        send(client, kind, {client.settings.primaryEndpoint, path, std::move(query)}, std::move(args),
             std::move(onSuccess), client.settings.fallbackEndpoints);
    }

    // A read of the write line's own at the primary endpoint, where the writes go: the
    // body of a successful answer, or no body with the error and why.
    using Fetched = std::function<void(std::optional<QByteArray> body, Error error, const QString &cause)>;
    static void fetch(KvStoreClient &client, const QString &path, QUrlQuery query, Fetched done)
    {
        QNetworkReply *reply =
            client.network().get(makeRequest(client, {client.settings.primaryEndpoint, path, std::move(query)}));
        limitTransfer(*reply, limits(client));
        QObject::connect(reply, &QNetworkReply::finished, &client, [reply, done = std::move(done)] {
            reply->deleteLater();
            const QNetworkReply::NetworkError code = reply->error();
            if (code == QNetworkReply::NoError && !transferCut(*reply)) {
                done(reply->readAll(), Error::networkError, QString());
                return;
            }
            const Error error = code == QNetworkReply::ContentAccessDenied    ? Error::accessDenied
                                : code == QNetworkReply::ContentNotFoundError ? Error::contentNotFound
                                                                              : Error::networkError;
            done(std::nullopt, error, transferFailure(*reply));
        });
    }

    // The stamps of a store, or no value with the error and why.
    static void fetchStamps(KvStoreClient &client, const StoreId &store,
                            std::function<void(std::optional<Stamps>, Error, const QString &)> done)
    {
        fetch(client, QStringLiteral("/kv_store/state"), storeQuery(client, store.first, store.second),
              [done = std::move(done)](std::optional<QByteArray> body, Error error, const QString &cause) {
                  if (!body) {
                      done(std::nullopt, error, cause);
                      return;
                  }
                  const auto decoded = decodeState(*body);
                  if (const auto *failed = std::get_if<Error>(&decoded)) {
                      done(std::nullopt, *failed, QStringLiteral("the store's state could not be read"));
                      return;
                  }
                  Stamps stamps;
                  for (const auto &[key, stamp] : std::get<KvStoreState>(decoded).entryStateMap)
                      stamps.emplace(key, stamp);
                  done(std::move(stamps), Error::networkError, QString());
              });
    }

    // Puts a write in line; it goes out when the writes before it have ended and no write
    // of unknown outcome may still overwrite it.
    static void write(KvStoreClient &client, const QString &path, QUrlQuery query, QByteArray body, bool json,
                      RequestArgs args, Entries entries, Success onSuccess)
    {
        WriteLine &line = *client.writeLine;
        const std::uint64_t id = line.nextId++;
        StoreId store = storeOf(args);
        line.waiting.push_back({id, {client.settings.primaryEndpoint, path, std::move(query)}, std::move(body), json,
                                std::move(args), std::move(store), std::move(entries), std::move(onSuccess),
                                std::make_shared<PendingWork>()});
        if (client.settings.requestTimeoutSeconds > 0)
            QTimer::singleShot(std::chrono::seconds(client.settings.requestTimeoutSeconds), Qt::PreciseTimer, &client,
                               [&client, id] { waitedOut(client, id); });
        sendNext(client);
    }

    // The entries of the write that a write of unknown outcome may still give other bytes.
    static QStringList conflicts(const WriteLine &line, const Waiting &write)
    {
        QStringList keys;
        for (const auto &[key, bytes] : write.entries) {
            const auto hazard = line.hazards.find({write.store, key});
            if (hazard != line.hazards.end() && hazard->second.bytes != bytes)
                keys.append(key);
        }
        return keys;
    }

    // A waiting write has waited its time-out: it and the ones before it (asked earlier) are
    // given up once a write of unknown outcome holds them back.
    static void waitedOut(KvStoreClient &client, std::uint64_t id)
    {
        WriteLine &line = *client.writeLine;
        const auto it =
            std::find_if(line.waiting.begin(), line.waiting.end(), [id](const Waiting &w) { return w.id == id; });
        if (it == line.waiting.end())
            return; // sent meanwhile
        for (auto w = line.waiting.begin(); w != std::next(it); ++w)
            w->overdue = true;
        giveUpOverdue(client);
    }

    static void giveUpOverdue(KvStoreClient &client)
    {
        WriteLine &line = *client.writeLine;
        while (!line.busy && !line.waiting.empty() && line.waiting.front().overdue) {
            const QStringList keys = conflicts(line, line.waiting.front());
            if (keys.isEmpty())
                break;
            const Waiting given = std::move(line.waiting.front());
            line.waiting.pop_front();
            Q_EMIT client.error(given.args, Error::networkError,
                                QStringLiteral("not sent: the store may still apply an earlier write of unknown "
                                               "outcome to %1, over this one, and has not shown within %2 s that it "
                                               "did; try again later")
                                    .arg(keys.join(QStringLiteral(", ")))
                                    .arg(client.settings.requestTimeoutSeconds));
        }
        sendNext(client);
    }

    static void sendNext(KvStoreClient &client)
    {
        WriteLine &line = *client.writeLine;
        if (line.busy || line.waiting.empty())
            return;
        if (!conflicts(line, line.waiting.front()).isEmpty()) {
            readBack(client);
            return;
        }
        auto next = std::make_shared<Waiting>(std::move(line.waiting.front()));
        line.waiting.pop_front();
        line.busy = true;
        fetchStamps(client, next->store,
                    [&client, next](std::optional<Stamps> stamps, Error error, const QString &cause) {
                        if (!stamps) {
                            client.writeLine->busy = false;
                            Q_EMIT client.error(next->args, error,
                                                QStringLiteral("not sent: the store's state could not be read before "
                                                               "the write (%1)")
                                                    .arg(cause));
                            sendNext(client);
                            return;
                        }
                        put(client, next, std::move(*stamps));
                    });
    }

    static void put(KvStoreClient &client, const std::shared_ptr<Waiting> &write, Stamps before)
    {
        // The hazards of the same bytes that it touches: its own landing would look like theirs.
        for (const auto &[key, bytes] : write->entries) {
            const auto hazard = client.writeLine->hazards.find({write->store, key});
            if (hazard != client.writeLine->hazards.end())
                hazard->second.stale = true;
        }
        QNetworkRequest request = makeRequest(client, write->target);
        if (write->json)
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        auto *body = new SentOnceBody(write->body);
        QNetworkReply *reply = client.network().put(request, body);
        body->setParent(reply);
        // An empty body shows no progress to watch: it counts as sent with the request.
        auto wire = std::make_shared<WireState>(WireState{write->body.isEmpty(), false});
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [wire](qint64 sent, qint64 total) {
            if (total > 0 && sent >= total)
                wire->sentWhole = true;
        });
        auto stamps = std::make_shared<const Stamps>(std::move(before));
        limitTransfer(*reply, limits(client), [&client, reply, wire, write, stamps](const QString &late) {
            // Not all sent: the store cannot apply it. Answering already: the answer is judged
            // when it ends. Else it stays open, for the store's own answer may still come.
            if (!wire->sentWhole || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                return false;
            wire->reported = true;
            unknownOutcome(client, *write, *stamps, late);
            return true;
        });
        QObject::connect(reply, &QNetworkReply::finished, &client, [&client, reply, wire, write, stamps] {
            const auto handled = std::move(write->pending);
            reply->deleteLater();
            const Verdict verdict = judgeWrite(*reply, wire->sentWhole);
            if (wire->reported) {
                // The store's own late answer ends it: applied, or refused.
                if (verdict.kind != Verdict::unknown)
                    ended(client, *write);
                sendNext(client);
                return;
            }
            switch (verdict.kind) {
            case Verdict::stored:
                client.writeLine->busy = false;
                write->onSuccess(client, *reply);
                break;
            case Verdict::refused:
                client.writeLine->busy = false;
                Q_EMIT client.error(write->args, verdict.error, verdict.cause);
                break;
            case Verdict::unknown:
                unknownOutcome(client, *write, *stamps, verdict.cause);
                return;
            }
            sendNext(client);
        });
    }

    // The write may land at any time from now on: its entries become hazards, and it is reported.
    static void unknownOutcome(KvStoreClient &client, const Waiting &write, const Stamps &before, const QString &cause)
    {
        WriteLine &line = *client.writeLine;
        for (const auto &[key, bytes] : write.entries) {
            WriteLine::Hazard &hazard = line.hazards[{write.store, key}];
            if (hazard.writes.empty()) {
                const auto stamp = before.find(key);
                hazard = {bytes, {}, stamp == before.end() ? QString() : stamp->second, QString(), false};
            }
            hazard.writes.push_back(write.id);
        }
        line.busy = false;
        Q_EMIT client.error(write.args, Error::outcomeUnknown, cause);
        giveUpOverdue(client);
    }

    // A write of unknown outcome will not land any more.
    static void ended(KvStoreClient &client, const Waiting &write)
    {
        auto &hazards = client.writeLine->hazards;
        for (const auto &[key, bytes] : write.entries) {
            const auto hazard = hazards.find({write.store, key});
            if (hazard == hazards.end())
                continue;
            auto &writes = hazard->second.writes;
            writes.erase(std::remove(writes.begin(), writes.end(), write.id), writes.end());
            if (writes.empty())
                hazards.erase(hazard);
            else
                hazard->second.stale = true;
        }
    }

    // Reads the store back for the hazards that hold the first waiting write: a hazard of
    // one write is gone once its entry holds its bytes under a new stamp.
    static void readBack(KvStoreClient &client)
    {
        WriteLine &line = *client.writeLine;
        if (line.readingBack)
            return;
        line.readingBack = true;
        const StoreId store = line.waiting.front().store;
        fetchStamps(client, store, [&client, store](std::optional<Stamps> stamps, Error, const QString &) {
            if (!stamps) {
                readBackDone(client);
                return;
            }
            compareStamps(client, store, *stamps);
        });
    }

    static void compareStamps(KvStoreClient &client, const StoreId &store, const Stamps &stamps)
    {
        struct Look
        {
            QString key;
            QString stamp;
            std::uint64_t write;
        };
        std::vector<Look> looks;
        for (auto &[id, hazard] : client.writeLine->hazards) {
            if (id.first != store)
                continue;
            const auto found = stamps.find(id.second);
            const QString now = found == stamps.end() ? QString() : found->second;
            if (hazard.stale) {
                hazard.before = now;
                hazard.readWithout.clear();
                hazard.stale = false;
                continue;
            }
            // Two writes of the same bytes: one landing does not show that the other will not.
            if (hazard.writes.size() == 1 && now != hazard.before && now != hazard.readWithout)
                looks.push_back({id.second, now, hazard.writes.front()});
        }
        if (looks.empty()) {
            readBackDone(client);
            return;
        }
        auto left = std::make_shared<std::size_t>(looks.size());
        for (const Look &look : looks) {
            fetch(client, QStringLiteral("/kv_store/entry"),
                  entryQuery(client, {store.first, store.second, look.key}),
                  [&client, store, look, left](std::optional<QByteArray> value, Error, const QString &) {
                      auto &hazards = client.writeLine->hazards;
                      const auto hazard = hazards.find({store, look.key});
                      if (hazard != hazards.end() && !hazard->second.stale &&
                          hazard->second.writes == std::vector<std::uint64_t>{look.write}) {
                          if (value && *value == hazard->second.bytes)
                              hazards.erase(hazard);
                          else
                              hazard->second.readWithout = look.stamp;
                      }
                      if (--*left == 0)
                          readBackDone(client);
                  });
        }
    }

    // The first waiting write goes out if nothing holds it any more, else the store is read
    // again shortly (its time-out ends the wait).
    static void readBackDone(KvStoreClient &client)
    {
        WriteLine &line = *client.writeLine;
        line.readingBack = false;
        if (line.busy || line.waiting.empty())
            return;
        if (conflicts(line, line.waiting.front()).isEmpty()) {
            sendNext(client);
            return;
        }
        line.readingBack = true;
        QTimer::singleShot(readBackInterval, &client, [&client] {
            client.writeLine->readingBack = false;
            sendNext(client);
        });
    }
};

KvStoreClient::KvStoreClient(QString userAgent, Settings settings, QObject *parent)
    : QObject(parent)
    , userAgent(std::move(userAgent))
    , settings(std::move(settings))
    , writeLine(std::make_unique<WriteLine>())
{
}

QNetworkAccessManager &KvStoreClient::network()
{
    if (networkAccessManager == nullptr) {
        networkAccessManager = new QNetworkAccessManager(this);
        connect(networkAccessManager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                &KvStoreClient::proxyAuthenticationRequired);
    }
    return *networkAccessManager;
}

QSslConfiguration KvStoreClient::currentSslConfiguration() const
{
    return sslConfiguration ? *sslConfiguration : QSslConfiguration::defaultConfiguration();
}

KvStoreClient::~KvStoreClient() = default;

void KvStoreClient::setSslConfiguration(QSslConfiguration configuration)
{
    sslConfiguration = std::move(configuration);
}

void KvStoreClient::setSettings(Settings newSettings)
{
    settings = std::move(newSettings);
}

void KvStoreClient::onGetKvStoreAccesses(AccountArgs args)
{
    const QString credential = args.accountCredential;
    Impl::read(*this, Kind::accessList, QStringLiteral("/kv_store/accesses"), Impl::credentialQuery(*this, credential),
               args, [credential](KvStoreClient &client, QNetworkReply &reply) {
                   client.parseKvStoreAccesses(reply.readAll(), credential);
               });
}

void KvStoreClient::onGetKvStoreState(KvStoreArgs args)
{
    Impl::read(*this, Kind::read, QStringLiteral("/kv_store/state"),
               Impl::storeQuery(*this, args.accountCredential, args.kvStoreUserUuid), args,
               [args](KvStoreClient &client, QNetworkReply &reply) { client.parseKvStoreState(reply.readAll(), args); });
}

void KvStoreClient::onGetKvStoreEntry(KvStoreEntryArgs args)
{
    Impl::read(*this, Kind::read, QStringLiteral("/kv_store/entry"), Impl::entryQuery(*this, args), args,
               [args](KvStoreClient &client, QNetworkReply &reply) { Q_EMIT client.kvStoreEntry(args, reply.readAll()); });
}

void KvStoreClient::onPutKvStoreEntry(KvStoreEntryArgs args, QByteArray value)
{
    Entries entries{{args.kvStoreKey, value}};
    Impl::write(*this, QStringLiteral("/kv_store/entry"), Impl::entryQuery(*this, args), std::move(value), false, args,
                std::move(entries),
                [args](KvStoreClient &client, QNetworkReply &) { Q_EMIT client.kvStoreEntryPutSuccessful(args); });
}

void KvStoreClient::onPutKvStoreEntries(KvStoreArgs args, vnstd::vector<KvStoreBulkEntry> entries)
{
    Entries stored;
    for (const KvStoreBulkEntry &entry : entries)
        stored.insert_or_assign(entry.key, entry.value);
    Impl::write(*this, QStringLiteral("/kv_store/entries"),
                Impl::storeQuery(*this, args.accountCredential, args.kvStoreUserUuid), kvStoreBulkBody(entries), true,
                args, std::move(stored),
                [args](KvStoreClient &client, QNetworkReply &) { Q_EMIT client.kvStoreEntriesPutSuccessful(args); });
}

void KvStoreClient::parseKvStoreState(const QByteArray &body, const KvStoreArgs &args)
{
    auto decoded = decodeState(body);
    if (const auto *failed = std::get_if<Error>(&decoded)) {
        Q_EMIT error(args, *failed, QString());
        return;
    }
    Q_EMIT kvStoreState(args, std::get<KvStoreState>(std::move(decoded)));
}

void KvStoreClient::parseKvStoreAccesses(const QByteArray &body, const QString &credential)
{
    const AccountArgs args{credential};
    const QVariant root = QJsonDocument::fromJson(body).toVariant();
    vnstd::vector<KvStoreAccess> users;
    // Only a non-empty list holds records; any other root is an empty access list.
    if (root.type() == QVariant::List && !root.toList().isEmpty()) {
        try {
            const SharedPtrReferencer<> none;
            PlainQVariantInputArchive archive(root, &none);
            archive(users);
        } catch (const VNexception &) {
            Q_EMIT error(args, Error::internalError, QString());
            return;
        } catch (const std::exception &) {
            Q_EMIT error(args, Error::internalError, QString());
            return;
        }
    }
    Q_EMIT kvStoreAccesses(args, users);
}

QByteArray kvStoreBulkBody(const vnstd::vector<KvStoreClient::KvStoreBulkEntry> &entries)
{
    QJsonObject object;
    for (const KvStoreClient::KvStoreBulkEntry &entry : entries)
        object.insert(entry.key, QString::fromLatin1(entry.value.toBase64()));
    return QJsonDocument(object).toJson();
}

void registerKvStoreMetaTypes()
{
    qRegisterMetaType<KvStoreClient::AccountArgs>("vnqtbase::KvStoreClient::AccountArgs");
    qRegisterMetaType<KvStoreClient::KvStoreArgs>("vnqtbase::KvStoreClient::KvStoreArgs");
    qRegisterMetaType<KvStoreClient::KvStoreEntryArgs>("vnqtbase::KvStoreClient::KvStoreEntryArgs");
    qRegisterMetaType<KvStoreClient::RequestArgs>("vnqtbase::KvStoreClient::RequestArgs");
    qRegisterMetaType<KvStoreClient::Error>("vnqtbase::KvStoreClient::Error");
    qRegisterMetaType<KvStoreClient::KvStoreState>("vnqtbase::KvStoreClient::KvStoreState");
    qRegisterMetaType<vnstd::vector<KvStoreClient::KvStoreBulkEntry>>(
        "vnstd::vector<vnqtbase::KvStoreClient::KvStoreBulkEntry>");
}

} // namespace vnqtbase
