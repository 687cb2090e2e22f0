#pragma once

#include "backendtypes.hpp"

#include <QObject>
#include <QSslConfiguration>

#include <wobjectdefs.h>

namespace vnqtbase {
class KvStoreClient;
}

namespace zorv::backend {

// The client of the table server. Until the client of the maker's server is built, it
// delivers empty tables and reports the synchronisation as complete at once.
class Database : public QObject
{
    W_OBJECT(Database)

public:
    Database(bool useThreads, QString applicationName, zorv::ProgramVersion programVersion, QObject *parent = nullptr);

    void initialTables(zorv::rowapi::AnyTables anyTables, zorv::DbStateMap dbStateMap)
        W_SIGNAL(initialTables, anyTables, dbStateMap)
    void logo(QImage image) W_SIGNAL(logo, image)
    void accessDenied() W_SIGNAL(accessDenied)
    void fatalError(QString msg) W_SIGNAL(fatalError, msg)
    void recoverableError(QString msg) W_SIGNAL(recoverableError, msg)
    void clientVersionError(zorv::ClientVersionError error) W_SIGNAL(clientVersionError, error)
    void proxyAuthRequired() W_SIGNAL(proxyAuthRequired)
    void loginRequired(zorv::LoginDataRequest loginData) W_SIGNAL(loginRequired, loginData)
    void working(bool w) W_SIGNAL(working, w)
    void syncComplete(vnstd::vector<zorv::rowapi::Type> tablesToMigrate, bool isReadOnly)
        W_SIGNAL(syncComplete, tablesToMigrate, isReadOnly)
    void permissionsChanged(zorv::DatabasePermissions permissions) W_SIGNAL(permissionsChanged, permissions)

    void onLoginChanged(zorv::LoginDataReply reply);
    W_SLOT(onLoginChanged)
    void onSetTables(zorv::rowapi::AnyTables tables);
    W_SLOT(onSetTables)

    // Sets up the connection and starts it; every outcome arrives later as a signal.
    void configureTableServer(zorv::DatabaseConfig config);

    [[nodiscard]] const QSslConfiguration &tableServerSsl() const { return sslConfiguration; }
    [[nodiscard]] vnqtbase::KvStoreClient *kvStoreClient() const { return kvStore; }

private:
    QString applicationName;
    zorv::ProgramVersion programVersion;
    vnqtbase::KvStoreClient *kvStore;
    QString host;
    QString basePath;
    QSslConfiguration sslConfiguration;
};

} // namespace zorv::backend
