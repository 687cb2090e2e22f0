#pragma once

#include "zorvbackend/backendtypes.hpp"
#include "tablecache.hpp"

#include "vnqtbase/kvstoreclient.hpp"

#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>

#include <wobjectdefs.h>

#include <functional>
#include <memory>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace zorv::backend {

template <typename Owner>
struct DatabaseMachines;
template <typename Owner>
class DatabaseFsmImpl;
template <typename Owner>
class ConnectionFsm;

// The client of the table server and its key-value store: it brings the customer's user
// tables into memory at start (from the local cache where nothing changed on the server),
// stores the tables that scripts commit, and answers for the accepted EULA version. Every
// input becomes an event of its connection machine or its table machine; it lives in the
// backend thread, and its signals and slots are addressed by their place in the
// meta-object, so their order is part of its interface.
class Database : public QObject
{
    W_OBJECT(Database)

public:
    Database(bool useThreads, QString applicationName, zorv::ProgramVersion programVersion, QObject *parent = nullptr);
    ~Database() override;

    void initialTables(zorv::rowapi::AnyTables anyTables, zorv::DbStateMap dbStateMap)
        W_SIGNAL(initialTables, anyTables, dbStateMap)
    void logo(QImage image) W_SIGNAL(logo, image)
    void accessDenied() W_SIGNAL(accessDenied)
    void fatalError(QString msg) W_SIGNAL(fatalError, msg)
    void recoverableError(QString errorMsg) W_SIGNAL(recoverableError, errorMsg)
    void clientVersionError(zorv::ClientVersionError error) W_SIGNAL(clientVersionError, error)
    void proxyAuthRequired() W_SIGNAL(proxyAuthRequired)
    void loginRequired(zorv::LoginDataRequest loginData) W_SIGNAL(loginRequired, loginData)
    void eulaVersionInfo(int eulaVersion) W_SIGNAL(eulaVersionInfo, eulaVersion)
    void working(bool w) W_SIGNAL(working, w)
    void syncComplete(vnstd::vector<zorv::rowapi::Type> tablesToMigrate, bool isReadOnly)
        W_SIGNAL(syncComplete, tablesToMigrate, isReadOnly)
    void permissionsChanged(zorv::DatabasePermissions permissions) W_SIGNAL(permissionsChanged, permissions)

private:
    void asyncProceedDbFsm() W_SIGNAL(asyncProceedDbFsm)
    void getKvStoreState(vnqtbase::KvStoreClient::KvStoreArgs args) W_SIGNAL(getKvStoreState, args)
    void getKvStoreEntry(vnqtbase::KvStoreClient::KvStoreEntryArgs args) W_SIGNAL(getKvStoreEntry, args)
    void putKvStoreEntry(vnqtbase::KvStoreClient::KvStoreEntryArgs args, QByteArray value)
        W_SIGNAL(putKvStoreEntry, args, value)
    void putKvStoreEntries(vnqtbase::KvStoreClient::KvStoreArgs args,
                           vnstd::vector<vnqtbase::KvStoreClient::KvStoreBulkEntry> entries)
        W_SIGNAL(putKvStoreEntries, args, entries)
    // Keeps its place in the meta-object; nothing emits it.
    void asyncSubmitProxyHandledEvent() W_SIGNAL(asyncSubmitProxyHandledEvent)

public:
    void onLoginChanged(zorv::LoginDataReply reply);
    W_SLOT(onLoginChanged)
    void onEulaAccepted();
    W_SLOT(onEulaAccepted)
    void onSetTables(zorv::rowapi::AnyTables tables);
    W_SLOT(onSetTables)
    void onEulaVersionRequested();
    W_SLOT(onEulaVersionRequested)

private:
    void onSslErrors(QNetworkReply *reply, QList<QSslError> errors);
    W_SLOT(onSslErrors)
    void onNetworkFinished(QNetworkReply *reply);
    W_SLOT(onNetworkFinished)
    void onProxyAuthenticationRequired(QNetworkProxy proxy, QAuthenticator *authenticator);
    W_SLOT(onProxyAuthenticationRequired)
    void onCacheReadResult(zorv::rowapi::AnyTables anyTables);
    W_SLOT(onCacheReadResult)
    void onAsyncProceedDbFsm();
    W_SLOT(onAsyncProceedDbFsm)
    void onKvStoreState(vnqtbase::KvStoreClient::KvStoreArgs args, vnqtbase::KvStoreClient::KvStoreState state);
    W_SLOT(onKvStoreState)
    void onKvStoreEntry(vnqtbase::KvStoreClient::KvStoreEntryArgs args, QByteArray value);
    W_SLOT(onKvStoreEntry)
    void onKvStoreEntryPutSuccessful(vnqtbase::KvStoreClient::KvStoreEntryArgs args);
    W_SLOT(onKvStoreEntryPutSuccessful)

public:
    // Reads the account file, sets up both services and starts the connection; every
    // outcome arrives later as a signal. Without an account file the tables are delivered
    // at once, empty.
    void configureTableServer(zorv::DatabaseConfig config);

    [[nodiscard]] QSslConfiguration tableServerSsl() const
    {
        return sslConfiguration ? *sslConfiguration : QSslConfiguration();
    }

    // Called in the Database's thread with the outcome of every commit that onSetTables
    // received, in their order: an empty text when the tables are stored (or there is no
    // table server to store them to), else why they are not, or (mayBeStored) why it is
    // not known whether they are.
    void setCommitListener(std::function<void(QString failure, bool mayBeStored)> listener)
    {
        commitListener = std::move(listener);
    }
    [[nodiscard]] vnqtbase::KvStoreClient *kvStoreClient() const { return kvStore; }

private:
    friend class DatabaseFsmImpl<Database>;
    friend class ConnectionFsm<Database>;

    // Requests of the table server's legacy storage and root information.
    void requestRootInformation();
    void requestLegacyEntries();
    void requestLegacyTableBlob();
    void sendTableServerRequest(const QNetworkRequest &request);
    // The cache tasks: on the global pool with threads, inline without.
    void asyncReadTableCache(StoreState state, TableCacheIdentity identity);
    void asyncWriteTableCache(zorv::rowapi::AnyTables tables, StoreState state, TableCacheIdentity identity);
    [[nodiscard]] std::optional<TableCacheEntry> earlierCachedTable(zorv::rowapi::Type type,
                                                                    const TableCacheIdentity &identity) const;
    void commitFinished(const QString &failure, bool mayBeStored = false);

    bool useThreads;
    QString applicationName;
    zorv::ProgramVersion programVersion;
    std::unique_ptr<DatabaseMachines<Database>> machines;
    QNetworkAccessManager *networkAccessManager = nullptr;
    // Set from the account; none before (even an empty configuration loads the SSL library).
    std::optional<QSslConfiguration> sslConfiguration;
    QString host;
    QString basePath;
    std::int32_t port = -1;
    std::int32_t requestTimeoutSeconds = 30;
    vnqtbase::KvStoreClient *kvStore;
    std::function<void(QString, bool)> commitListener;
};

} // namespace zorv::backend

W_REGISTER_ARGTYPE(QNetworkReply *)
W_REGISTER_ARGTYPE(QList<QSslError>)
