#include "kvstoreclient.hpp"

#include "pendingwork.hpp"

#include <qvariantinputarchive.hpp>
#include <sharedptrreferencer.hpp>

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
#include <QUrl>
#include <QUrlQuery>

#include <wobjectimpl.h>

#include <algorithm>
#include <chrono>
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

// How the outcome of one reply is judged.
enum class Kind {
    read,       // falls back along the endpoints
    accessList, // a read whose refusal also falls back, like any other failure
    write,      // never repeated
};

// The store answers a write that it took with a JSON object, or with no body. A body of
// any other kind is not its answer (a proxy's page, a cut or garbled reply): the write may
// not have been taken. Why not, or an empty text when the answer is one.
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

} // namespace

struct KvStoreClient::Impl
{
    using Success = std::function<void(KvStoreClient &, QNetworkReply &)>;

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

    // Sends one request and judges its reply; a read with endpoints left goes on to the next
    // one on any failure but a refusal (not for the access list) or a missing entry.
    static void send(KvStoreClient &client, Kind kind, RequestTarget target, QByteArray body, bool json,
                     RequestArgs args, Success onSuccess, QStringList remaining)
    {
        QNetworkRequest request = makeRequest(client, target);
        QNetworkReply *reply = nullptr;
        if (kind == Kind::write) {
            if (json)
                request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            reply = client.network().put(request, body);
        } else {
            reply = client.network().get(request);
        }
        limitTransfer(*reply, {client.settings.maxBodyBytes,
                               std::chrono::seconds(std::max(client.settings.requestTimeoutSeconds, 0))});
        // A write is work that the process waits for before it ends, until its answer (or
        // its failure, at the latest after the request's time-out) has been handled.
        auto pending = kind == Kind::write ? std::make_shared<PendingWork>() : nullptr;
        QObject::connect(reply, &QNetworkReply::finished, &client,
                         [&client, reply, kind, target = std::move(target), args = std::move(args),
                          onSuccess = std::move(onSuccess), remaining = std::move(remaining),
                          pending = std::move(pending)]() mutable {
                             const auto handled = std::move(pending);
                             reply->deleteLater();
                             const QNetworkReply::NetworkError code = reply->error();
                             if (code == QNetworkReply::NoError && !transferCut(*reply)) {
                                 if (kind == Kind::write) {
                                     const QString refused = writeAnswerFailure(reply->readAll());
                                     if (!refused.isEmpty()) {
                                         Q_EMIT client.error(args, Error::internalError, refused);
                                         return;
                                     }
                                 }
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
                             if (kind != Kind::write && !remaining.isEmpty()) {
                                 target.baseUrl = remaining.takeFirst();
                                 send(client, kind, std::move(target), {}, false, std::move(args),
                                      std::move(onSuccess), std::move(remaining));
                                 return;
                             }
                             Q_EMIT client.error(args, Error::networkError, cause);
                         });
    }

    static void read(KvStoreClient &client, Kind kind, const QString &path, QUrlQuery query, RequestArgs args,
                     Success onSuccess)
    {
        send(client, kind, {client.settings.primaryEndpoint, path, std::move(query)}, {}, false, std::move(args),
             std::move(onSuccess), client.settings.fallbackEndpoints);
    }
    static void write(KvStoreClient &client, const QString &path, QUrlQuery query, QByteArray body, bool json,
                      RequestArgs args, Success onSuccess)
    {
        send(client, Kind::write, {client.settings.primaryEndpoint, path, std::move(query)}, std::move(body), json,
             std::move(args), std::move(onSuccess), {});
    }
};

KvStoreClient::KvStoreClient(QString userAgent, Settings settings, QObject *parent)
    : QObject(parent)
    , userAgent(std::move(userAgent))
    , settings(std::move(settings))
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
