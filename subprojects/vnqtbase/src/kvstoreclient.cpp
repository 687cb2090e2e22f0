#include "vnqtbase/kvstoreclient.hpp"

#include "vnqtbase/pendingwork.hpp"

#include <vnqtbase/qvariantinputarchive.hpp>
#include <vnqtbase/sharedptrreferencer.hpp>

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
#include <deque>
#include <exception>
#include <functional>
#include <memory>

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

// What is known of the write on the wire.
struct WireState
{
    // Its whole request has been handed to the connection at least once: from then on the
    // store may have it.
    bool sentWhole = false;
    // It passed its time-out unanswered, and that has been reported.
    bool reported = false;
};

const QString notSent = QStringLiteral("not sent while an earlier write is unanswered (no write goes out before the "
                                       "one ahead of it has ended); try again later");

} // namespace

// The writes asked and not yet sent, and whether one is on the wire. A write that the
// store may still apply must never be overtaken by a later one, whose data it would then
// overwrite: so a write is sent only when the one before it has ended (answered, refused,
// or its connection closed), and one that passes its time-out without an answer stays
// open, since only its end shows that the store will not apply it any more. The writes
// behind it that have waited their time-out by then are given up unsent.
struct KvStoreClient::WriteLine
{
    struct Waiting
    {
        std::uint64_t id = 0;
        RequestTarget target;
        QByteArray body;
        bool json = false;
        RequestArgs args;
        Success onSuccess;
        // Counted from the ask: the process waits for a write that it has accepted.
        std::shared_ptr<PendingWork> pending;
        // It has waited its time-out.
        bool overdue = false;
    };
    std::deque<Waiting> waiting;
    std::uint64_t nextId = 0;
    bool busy = false;
    // The write on the wire passed its time-out without an answer and stays open.
    bool unanswered = false;
};

struct KvStoreClient::Impl
{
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

    // Puts a write in line; it goes out when the writes before it have ended.
    static void write(KvStoreClient &client, const QString &path, QUrlQuery query, QByteArray body, bool json,
                      RequestArgs args, Success onSuccess)
    {
        WriteLine &line = *client.writeLine;
        const std::uint64_t id = line.nextId++;
        line.waiting.push_back({id, {client.settings.primaryEndpoint, path, std::move(query)}, std::move(body), json,
                                std::move(args), std::move(onSuccess), std::make_shared<PendingWork>()});
        if (client.settings.requestTimeoutSeconds > 0)
            QTimer::singleShot(std::chrono::seconds(client.settings.requestTimeoutSeconds), Qt::PreciseTimer, &client,
                               [&client, id] { waitedOut(client, id); });
        sendNext(client);
    }

    // A waiting write has waited its time-out: it and the ones before it (asked earlier) are
    // given up once the write on the wire is unanswered past its own.
    static void waitedOut(KvStoreClient &client, std::uint64_t id)
    {
        WriteLine &line = *client.writeLine;
        const auto it = std::find_if(line.waiting.begin(), line.waiting.end(),
                                     [id](const WriteLine::Waiting &w) { return w.id == id; });
        if (it == line.waiting.end())
            return; // sent meanwhile
        for (auto w = line.waiting.begin(); w != std::next(it); ++w)
            w->overdue = true;
        if (line.unanswered)
            giveUpOverdue(client);
    }

    static void giveUpOverdue(KvStoreClient &client)
    {
        WriteLine &line = *client.writeLine;
        while (!line.waiting.empty() && line.waiting.front().overdue) {
            const WriteLine::Waiting given = std::move(line.waiting.front());
            line.waiting.pop_front();
            Q_EMIT client.error(given.args, Error::networkError, notSent);
        }
    }

    static void sendNext(KvStoreClient &client)
    {
        WriteLine &line = *client.writeLine;
        if (line.busy || line.waiting.empty())
            return;
        WriteLine::Waiting next = std::move(line.waiting.front());
        line.waiting.pop_front();
        line.busy = true;
        line.unanswered = false;
        put(client, std::move(next));
    }

    static void put(KvStoreClient &client, WriteLine::Waiting write)
    {
        QNetworkRequest request = makeRequest(client, write.target);
        if (write.json)
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = client.network().put(request, write.body);
        // An empty body shows no progress to watch: it counts as sent with the request.
        auto wire = std::make_shared<WireState>(WireState{write.body.isEmpty(), false});
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [wire](qint64 sent, qint64 total) {
            if (total > 0 && sent >= total)
                wire->sentWhole = true;
        });
        limitTransfer(*reply, limits(client), [&client, reply, wire, args = write.args](const QString &late) {
            // Not all sent: the store cannot apply it. Answering already: the store has dealt
            // with it and will not apply it later. Either way it may be ended now.
            if (!wire->sentWhole || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                return false;
            wire->reported = true;
            client.writeLine->unanswered = true;
            Q_EMIT client.error(args, Error::outcomeUnknown, late);
            giveUpOverdue(client);
            return true;
        });
        QObject::connect(reply, &QNetworkReply::finished, &client,
                         [&client, reply, wire, write = std::move(write)]() mutable {
                             const auto handled = std::move(write.pending);
                             reply->deleteLater();
                             if (!wire->reported)
                                 judgeWrite(client, *reply, wire->sentWhole, write);
                             client.writeLine->busy = false;
                             client.writeLine->unanswered = false;
                             sendNext(client);
                         });
    }

    static void judgeWrite(KvStoreClient &client, QNetworkReply &reply, bool sentWhole, const WriteLine::Waiting &write)
    {
        const QNetworkReply::NetworkError code = reply.error();
        if (code == QNetworkReply::NoError && !transferCut(reply)) {
            const QString notTheStores = writeAnswerFailure(reply.readAll());
            if (!notTheStores.isEmpty()) {
                Q_EMIT client.error(write.args, Error::outcomeUnknown, notTheStores);
                return;
            }
            write.onSuccess(client, reply);
            return;
        }
        const QString cause = transferFailure(reply);
        if (code == QNetworkReply::ContentAccessDenied) {
            Q_EMIT client.error(write.args, Error::accessDenied, cause);
            return;
        }
        if (code == QNetworkReply::ContentNotFoundError) {
            Q_EMIT client.error(write.args, Error::contentNotFound, cause);
            return;
        }
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool refused = status.isValid() && status.toInt() >= 400;
        Q_EMIT client.error(write.args, refused || !sentWhole ? Error::networkError : Error::outcomeUnknown, cause);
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
    Impl::write(*this, QStringLiteral("/kv_store/entry"), Impl::entryQuery(*this, args), std::move(value), false, args,
                [args](KvStoreClient &client, QNetworkReply &) { Q_EMIT client.kvStoreEntryPutSuccessful(args); });
}

void KvStoreClient::onPutKvStoreEntries(KvStoreArgs args, vnstd::vector<KvStoreBulkEntry> entries)
{
    Impl::write(*this, QStringLiteral("/kv_store/entries"),
                Impl::storeQuery(*this, args.accountCredential, args.kvStoreUserUuid), kvStoreBulkBody(entries), true,
                args, [args](KvStoreClient &client, QNetworkReply &) { Q_EMIT client.kvStoreEntriesPutSuccessful(args); });
}

void KvStoreClient::parseKvStoreState(const QByteArray &body, const KvStoreArgs &args)
{
    const QJsonObject top = QJsonDocument::fromJson(body).object();
    const auto map = top.constFind(QStringLiteral("entryStateMap"));
    if (map == top.constEnd()) {
        Q_EMIT error(args, Error::internalError, QString());
        return;
    }
    if (!map->isObject()) {
        Q_EMIT error(args, Error::internalServerError, QString());
        return;
    }
    const QJsonObject entries = map->toObject();
    KvStoreState state;
    state.entryStateMap.reserve(static_cast<std::size_t>(entries.size()));
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const auto stamp = entry.constFind(QStringLiteral("updatedAt"));
        const QString text = stamp == entry.constEnd() ? QString() : stamp->toString();
        if (text.isEmpty()) {
            Q_EMIT error(args, Error::internalServerError, QString());
            return;
        }
        state.entryStateMap.emplace_back(it.key(), text);
    }
    Q_EMIT kvStoreState(args, state);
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
