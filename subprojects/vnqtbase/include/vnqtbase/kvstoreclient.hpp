#pragma once

// The client of the key-value store service: named byte values (entries) per store user,
// reached over HTTPS. One slot per operation, one signal per outcome, and every outcome
// carries the request's own argument record, so answers need not arrive in request order.
// Reads fall back along the endpoint list; writes go to the primary endpoint only, once
// each, one at a time in the order asked. A write whose outcome is unknown may be applied
// by the store at any later time: until the store shows that it has, no later write that
// would give one of its entries other bytes goes out (the store's protocol orders nothing
// itself). Besides its configuration the client keeps only that line of writes and those
// entries, and it lives in the thread of its owner.

#include "vnqtbase/transferlimits.hpp"

#include "vnstd/vnstdvector.hpp"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <wobjectdefs.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <QAuthenticator>

class QNetworkAccessManager;

namespace vnqtbase {

class KvStoreClient : public QObject
{
    W_OBJECT(KvStoreClient)

public:
    // Addresses the account alone (the access list).
    struct AccountArgs
    {
        QString accountCredential;
        friend bool operator==(const AccountArgs &, const AccountArgs &) = default;
    };
    // Addresses one store: the account and the store user whose store is meant.
    struct KvStoreArgs
    {
        QString accountCredential;
        QString kvStoreUserUuid;
        friend bool operator==(const KvStoreArgs &, const KvStoreArgs &) = default;
    };
    // Addresses one entry of one store; the value travels beside it.
    struct KvStoreEntryArgs
    {
        QString accountCredential;
        QString kvStoreUserUuid;
        QString kvStoreKey;
        friend bool operator==(const KvStoreEntryArgs &, const KvStoreEntryArgs &) = default;
    };
    // The record of a failed request.
    using RequestArgs = std::variant<AccountArgs, KvStoreArgs, KvStoreEntryArgs>;

    // Why a request failed; the message of the error signal says it in one line (the HTTP
    // status, TLS verification, time-out, body too large: transferFailure), empty for the
    // errors of a read reply's content.
    //
    // A write fails with networkError, accessDenied or contentNotFound only when the store
    // cannot have applied it: it refused it with an HTTP status, never received all of it,
    // or it was never sent (the store's state could not be read first, or it waited its
    // time-out for an earlier write of unknown outcome to show in the store). A write that
    // went out whole and got no answer of the store (none within the time-out, the
    // connection closed, a gateway's 502, 503 or 504, an answer that is not the store's)
    // fails as outcomeUnknown: it may have been applied, or be applied later. It is never
    // sent again; one without an answer at its time-out stays open, for the store's own
    // answer to end it.
    enum class Error : std::int32_t {
        networkError = 0,
        networkProxyError = 1,
        contentNotFound = 2,
        accessDenied = 3,
        internalError = 4,
        internalServerError = 5,
        hashMismatch = 6,
        outcomeUnknown = 7,
    };

    // One entry of a bulk write.
    struct KvStoreBulkEntry
    {
        QString key;
        QByteArray value;
        friend bool operator==(const KvStoreBulkEntry &, const KvStoreBulkEntry &) = default;
    };
    // Every entry of a store with its update stamp, in ascending key order.
    struct KvStoreState
    {
        vnstd::vector<std::pair<QString, QString>> entryStateMap;
        friend bool operator==(const KvStoreState &, const KvStoreState &) = default;
    };
    // One store user whose store the account may use.
    struct KvStoreAccess
    {
        QString kvStoreUserUuid;
        QString kvStoreUserName;
        bool isReadOnly = false;
        friend bool operator==(const KvStoreAccess &, const KvStoreAccess &) = default;
    };

    // Where the service is and how a request is made. Base URLs are scheme, host and port
    // without a trailing slash; the credential travels as the query item credentialKey.
    struct Settings
    {
        QString primaryEndpoint;
        QStringList fallbackEndpoints;
        QString credentialKey;
        // Every request must have its whole answer within this time, however the server
        // sends it (stalling or trickling); a later one fails as a network error (a write
        // that went out whole, as outcomeUnknown). A write also waits at most this long,
        // from its ask, for an earlier write of unknown outcome to show in the store. 0
        // leaves requests and that wait unbounded.
        std::int32_t requestTimeoutSeconds = 30;
        // A body beyond this fails the request as a network error.
        std::int64_t maxBodyBytes = defaultMaxBodyBytes;
    };

    KvStoreClient(QString userAgent, Settings settings, QObject *parent = nullptr);
    ~KvStoreClient() override;

    // Both apply to every request started afterwards.
    void setSslConfiguration(QSslConfiguration configuration);
    void setSettings(Settings newSettings);
    // The one set, else the default one.
    [[nodiscard]] QSslConfiguration currentSslConfiguration() const;

    void error(vnqtbase::KvStoreClient::RequestArgs args, vnqtbase::KvStoreClient::Error error, QString msg)
        W_SIGNAL(error, args, error, msg)
    void kvStoreAccesses(vnqtbase::KvStoreClient::AccountArgs args,
                         vnstd::vector<vnqtbase::KvStoreClient::KvStoreAccess> users)
        W_SIGNAL(kvStoreAccesses, args, users)
    void kvStoreState(vnqtbase::KvStoreClient::KvStoreArgs args, vnqtbase::KvStoreClient::KvStoreState state)
        W_SIGNAL(kvStoreState, args, state)
    void kvStoreEntry(vnqtbase::KvStoreClient::KvStoreEntryArgs args, QByteArray value)
        W_SIGNAL(kvStoreEntry, args, value)
    void kvStoreEntryPutSuccessful(vnqtbase::KvStoreClient::KvStoreEntryArgs args)
        W_SIGNAL(kvStoreEntryPutSuccessful, args)
    void kvStoreEntriesPutSuccessful(vnqtbase::KvStoreClient::KvStoreArgs args)
        W_SIGNAL(kvStoreEntriesPutSuccessful, args)
    // Emitted while the access manager waits for the authenticator: connect it directly.
    void proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator)
        W_SIGNAL(proxyAuthenticationRequired, proxy, authenticator)

    void onGetKvStoreAccesses(vnqtbase::KvStoreClient::AccountArgs args);
    W_SLOT(onGetKvStoreAccesses)
    void onGetKvStoreState(vnqtbase::KvStoreClient::KvStoreArgs args);
    W_SLOT(onGetKvStoreState)
    void onGetKvStoreEntry(vnqtbase::KvStoreClient::KvStoreEntryArgs args);
    W_SLOT(onGetKvStoreEntry)
    void onPutKvStoreEntry(vnqtbase::KvStoreClient::KvStoreEntryArgs args, QByteArray value);
    W_SLOT(onPutKvStoreEntry)
    void onPutKvStoreEntries(vnqtbase::KvStoreClient::KvStoreArgs args,
                             vnstd::vector<vnqtbase::KvStoreClient::KvStoreBulkEntry> entries);
    W_SLOT(onPutKvStoreEntries)

    // Decoding of the two structured replies; each emits exactly one signal.
    void parseKvStoreState(const QByteArray &body, const KvStoreArgs &args);
    void parseKvStoreAccesses(const QByteArray &body, const QString &credential);

private:
    struct Impl;
    friend struct Impl;
    struct WriteLine;

    // Made with the first request: making it, and the default SSL configuration, loads the
    // network and SSL libraries, which a run that sends nothing need not wait for.
    QNetworkAccessManager &network();
    QNetworkAccessManager *networkAccessManager = nullptr;
    QString userAgent;
    std::optional<QSslConfiguration> sslConfiguration;
    Settings settings;
    std::unique_ptr<WriteLine> writeLine;
};

// The body of a bulk write: one member per entry, the key naming the base64 text of the
// value, a later equal key replacing an earlier one; indented JSON with sorted keys.
[[nodiscard]] QByteArray kvStoreBulkBody(const vnstd::vector<KvStoreClient::KvStoreBulkEntry> &entries);

// Registers the records that cross threads in queued signals, under their qualified names.
void registerKvStoreMetaTypes();

} // namespace vnqtbase

W_REGISTER_ARGTYPE(QNetworkProxy)
W_REGISTER_ARGTYPE(QAuthenticator *)
W_REGISTER_ARGTYPE(vnqtbase::KvStoreClient::AccountArgs)
W_REGISTER_ARGTYPE(vnqtbase::KvStoreClient::KvStoreArgs)
W_REGISTER_ARGTYPE(vnqtbase::KvStoreClient::KvStoreEntryArgs)
W_REGISTER_ARGTYPE(vnqtbase::KvStoreClient::RequestArgs)
W_REGISTER_ARGTYPE(vnqtbase::KvStoreClient::Error)
W_REGISTER_ARGTYPE(vnqtbase::KvStoreClient::KvStoreState)
W_REGISTER_ARGTYPE(vnstd::vector<vnqtbase::KvStoreClient::KvStoreBulkEntry>)
W_REGISTER_ARGTYPE(vnstd::vector<vnqtbase::KvStoreClient::KvStoreAccess>)
