#include "database.hpp"

#include "accountfile.hpp"
#include "databasemachines.hpp"
#include "tableserver.hpp"

#include "vnqtbase/fmtqt.hpp"
#include "vnqtbase/futuredispatcher.hpp"
#include "vnqtbase/pendingwork.hpp"

#include <QAuthenticator>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::Database)

namespace zorv::backend {

Database::Database(bool useThreads, QString applicationName, zorv::ProgramVersion programVersion, QObject *parent)
    : QObject(parent)
    , useThreads(useThreads)
    , applicationName(std::move(applicationName))
    , programVersion(programVersion)
    , kvStore(new vnqtbase::KvStoreClient(QStringLiteral("%1/%2.%3.%4")
                                              .arg(this->applicationName)
                                              .arg(programVersion.major)
                                              .arg(programVersion.minor)
                                              .arg(programVersion.patch),
                                          {}, this))
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    machines = std::make_unique<DatabaseMachines<Database>>(*this, programVersion);

    qRegisterMetaType<QList<QSslError>>("QList<QSslError>");
    using Client = vnqtbase::KvStoreClient;
    connect(this, &Database::getKvStoreState, kvStore, &Client::onGetKvStoreState, Qt::QueuedConnection);
    connect(this, &Database::getKvStoreEntry, kvStore, &Client::onGetKvStoreEntry, Qt::QueuedConnection);
    connect(this, &Database::putKvStoreEntry, kvStore, &Client::onPutKvStoreEntry, Qt::QueuedConnection);
    connect(this, &Database::putKvStoreEntries, kvStore, &Client::onPutKvStoreEntries, Qt::QueuedConnection);
    connect(
        kvStore, &Client::error, this,
        [this](Client::RequestArgs args, Client::Error error, QString msg) {
            machines->connection.post(connectionevents::ClientError{std::move(args), error, std::move(msg)});
        },
        Qt::QueuedConnection);
    connect(kvStore, &Client::kvStoreState, this, &Database::onKvStoreState, Qt::QueuedConnection);
    connect(kvStore, &Client::kvStoreEntry, this, &Database::onKvStoreEntry, Qt::QueuedConnection);
    connect(kvStore, &Client::kvStoreEntryPutSuccessful, this, &Database::onKvStoreEntryPutSuccessful,
            Qt::QueuedConnection);
    // The answer to a commit's bulk write.
    connect(
        kvStore, &Client::kvStoreEntriesPutSuccessful, this,
        [this](Client::KvStoreArgs args) { machines->tables.post(tableevents::KvStoreEntriesPutSuccessful{std::move(args)}); },
        Qt::QueuedConnection);
    connect(kvStore, &Client::proxyAuthenticationRequired, this, &Database::onProxyAuthenticationRequired);
    connect(this, &Database::asyncProceedDbFsm, this, &Database::onAsyncProceedDbFsm, Qt::QueuedConnection);
}

Database::~Database() = default;

void Database::onLoginChanged(zorv::LoginDataReply reply)
{
    machines->connection.post(connectionevents::DatabaseNameGiven{std::move(reply.databaseName)});
}

void Database::onEulaAccepted()
{
    machines->tables.post(tableevents::EulaAccepted{});
}

void Database::onSetTables(zorv::rowapi::AnyTables tables)
{
    machines->tables.post(tableevents::SetTables{std::move(tables)});
}

void Database::onEulaVersionRequested()
{
    machines->tables.post(tableevents::EulaVersionRequested{});
}

void Database::onSslErrors(QNetworkReply *reply, QList<QSslError>)
{
    // The errors are not ignored: the reply ends with an error and is handed on from its
    // finished signal, so that one failure counts once.
    reply->deleteLater();
}

void Database::onNetworkFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (!reply->isFinished() || reply->url().scheme().startsWith(QLatin1String("preconnect-")))
        return;
    machines->connection.post(connectionevents::NetworkReply{reply});
}

void Database::onProxyAuthenticationRequired(QNetworkProxy, QAuthenticator *authenticator)
{
    SPDLOG_ERROR("Proxy authentication required for: {}", authenticator ? authenticator->realm() : QString());
    machines->connection.post(connectionevents::ProxyAuthenticationRequired{});
}

void Database::onCacheReadResult(zorv::rowapi::AnyTables anyTables)
{
    machines->tables.post(tableevents::CacheReadResult{std::move(anyTables)});
}

void Database::onAsyncProceedDbFsm()
{
    machines->tables.post(tableevents::Proceed{});
}

void Database::onKvStoreState(vnqtbase::KvStoreClient::KvStoreArgs, vnqtbase::KvStoreClient::KvStoreState state)
{
    machines->tables.post(tableevents::KvStoreState{std::move(state.entryStateMap)});
}

void Database::onKvStoreEntry(vnqtbase::KvStoreClient::KvStoreEntryArgs args, QByteArray value)
{
    machines->tables.post(tableevents::KvStoreEntry{std::move(args), std::move(value)});
}

void Database::onKvStoreEntryPutSuccessful(vnqtbase::KvStoreClient::KvStoreEntryArgs args)
{
    machines->tables.post(tableevents::KvStoreEntryPutSuccessful{std::move(args)});
}

void Database::configureTableServer(zorv::DatabaseConfig config)
{
    const QString accountFile = accountFilePath();
    // A file named on purpose must be there: a mistyped path would start without tables.
    if (!accountFileIsNamed() && !QFileInfo::exists(accountFile)) {
        SPDLOG_WARN("No table server account configured ({}): starting without stored tables", accountFile);
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT initialTables({}, {});
                Q_EMIT syncComplete({}, false);
                Q_EMIT working(true);
            },
            Qt::QueuedConnection);
        return;
    }
    AccountConfiguration account;
    try {
        account = readAccountFile(accountFile);
        sslConfiguration = tableServerSslConfiguration(account.makerCertificate);
    } catch (const VNexception &e) {
        // A broken account file or maker's certificate ends the start with a fatal error
        // (and the program with an error code), never with a wait for tables.
        SPDLOG_ERROR("{}", e.what());
        const QString message = QString::fromStdString(e.what());
        QMetaObject::invokeMethod(
            this, [this, message] { Q_EMIT fatalError(message); }, Qt::QueuedConnection);
        return;
    }
    host = account.tableServerHost;
    port = account.tableServerPort;
    basePath = QStringLiteral("/db/release");
    requestTimeoutSeconds = account.requestTimeoutSeconds;
    kvStore->setSslConfiguration(tableServerSsl());
    kvStore->setSettings({account.kvStoreEndpoints.first(), account.kvStoreEndpoints.mid(1), account.credentialKey,
                          account.requestTimeoutSeconds});
    machines->aux.requestLogo = config.requestLogo;
    machines->aux.requestEulaVersion = config.requestEulaVersion;

    connectionevents::AccountConfigurationReceived received;
    received.accountCredential = account.accountCredential;
    for (const AccountDatabase &database : account.databases)
        received.databases.push_back({database.uuid, database.name, database.isReadOnly});
    received.legacyAccess = std::move(account.legacyAccess);
    received.settings = account.settings;
    machines->connection.post(connectionevents::Start{});
    machines->connection.post(received);
}

void Database::sendTableServerRequest(const QNetworkRequest &request)
{
    // Made with the first request: making it loads the network plugins, which a run without
    // a table server need not wait for.
    if (networkAccessManager == nullptr) {
        networkAccessManager = new QNetworkAccessManager(this);
        connect(networkAccessManager, &QNetworkAccessManager::sslErrors, this, &Database::onSslErrors,
                Qt::QueuedConnection);
        connect(networkAccessManager, &QNetworkAccessManager::finished, this, &Database::onNetworkFinished,
                Qt::QueuedConnection);
        connect(networkAccessManager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                &Database::onProxyAuthenticationRequired);
    }
    QNetworkReply *reply = networkAccessManager->get(request);
    vnqtbase::limitTransfer(*reply, {vnqtbase::defaultMaxBodyBytes,
                                     std::chrono::seconds(std::max(requestTimeoutSeconds, std::int32_t{0}))});
}

std::optional<TableCacheEntry> Database::earlierCachedTable(zorv::rowapi::Type type,
                                                            const TableCacheIdentity &identity) const
{
    return readCachedEntry(type, identity);
}

void Database::commitFinished(const QString &failure, bool mayBeStored)
{
    if (commitListener)
        commitListener(failure, mayBeStored);
}

namespace {
TableServerLogin loginOf(const AuxData &aux)
{
    TableServerLogin login;
    if (aux.selectedAccess)
        login.selectedDatabase = AccountDatabase{aux.selectedAccess->kvStoreUserUuid,
                                                 aux.selectedAccess->kvStoreUserName, aux.selectedAccess->isReadOnly};
    login.legacyAccess = aux.legacyAccess;
    login.hasAccountSettings = aux.accountSettings.has_value();
    return login;
}
} // namespace

void Database::requestRootInformation()
{
    sendTableServerRequest(rootInformationRequest({host, port, basePath, tableServerSsl(), requestTimeoutSeconds},
                                                  programVersion, loginOf(machines->aux)));
}

void Database::requestLegacyEntries()
{
    sendTableServerRequest(keyValueStorageRequest({host, port, basePath, tableServerSsl(), requestTimeoutSeconds},
                                                  programVersion, loginOf(machines->aux)));
}

void Database::requestLegacyTableBlob()
{
    sendTableServerRequest(versionedUserTableRequest({host, port, basePath, tableServerSsl(), requestTimeoutSeconds},
                                                     programVersion, loginOf(machines->aux)));
}

void Database::asyncReadTableCache(StoreState state, TableCacheIdentity identity)
{
    if (!useThreads) {
        vnqtbase::detail::dispatchReady(readTableCache(state, identity), this, &Database::onCacheReadResult);
        return;
    }
    vnqtbase::detail::dispatchTask(
        [state = std::move(state), identity = std::move(identity)] { return readTableCache(state, identity); }, this,
        &Database::onCacheReadResult);
}

namespace {
void writeTableCacheQuietly(const zorv::rowapi::AnyTables &tables, const StoreState &state,
                              const TableCacheIdentity &identity)
{
    try {
        writeTableCache(tables, state, identity);
    } catch (...) {
        // A record that cannot be built leaves the previous cache as it is; the next
        // synchronisation tries again.
    }
}
} // namespace

void Database::asyncWriteTableCache(zorv::rowapi::AnyTables tables, StoreState state, TableCacheIdentity identity)
{
    if (!useThreads) {
        writeTableCacheQuietly(tables, state, identity);
        return;
    }
    // Counted as work in progress from now on, so that a one-shot run does not end the
    // process while the record is still being written.
    auto pending = std::make_shared<vnqtbase::PendingWork>();
    (void)QtConcurrent::run([tables = std::move(tables), state = std::move(state), identity = std::move(identity),
                             pending = std::move(pending)]() mutable {
        writeTableCacheQuietly(tables, state, identity);
        pending.reset();
    });
}

} // namespace zorv::backend
