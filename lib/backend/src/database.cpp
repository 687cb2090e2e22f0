#include "database.hpp"

#include "accountfile.hpp"
#include "tableserver.hpp"

#include <fmtqt.hpp>
#include <kvstoreclient.hpp>

#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkProxyFactory>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::Database)

namespace zorv::backend {

Database::Database(bool, QString applicationName, zorv::ProgramVersion programVersion, QObject *parent)
    : QObject(parent)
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
}

void Database::onLoginChanged(zorv::LoginDataReply)
{
}

void Database::onSetTables(zorv::rowapi::AnyTables)
{
}

void Database::configureTableServer(zorv::DatabaseConfig)
{
    const QString accountFile = accountFilePath();
    if (QFileInfo::exists(accountFile)) {
        // A broken account file or maker's certificate ends the start with a fatal error
        // (and the program with an error code) instead of an exception out of this slot.
        try {
            const AccountConfiguration account = readAccountFile(accountFile);
            host = account.tableServerHost;
            basePath = QStringLiteral("/db/release");
            sslConfiguration = tableServerSslConfiguration(account.makerCertificate);
            kvStore->setSslConfiguration(tableServerSslConfiguration(account.makerCertificate));
            kvStore->setSettings({account.kvStoreEndpoints.first(), account.kvStoreEndpoints.mid(1),
                                  account.credentialKey, account.requestTimeoutSeconds});
        } catch (const VNexception &e) {
            SPDLOG_ERROR("{}", e.what());
            const QString message = QString::fromStdString(e.what());
            QMetaObject::invokeMethod(
                this, [this, message] { Q_EMIT fatalError(message); }, Qt::QueuedConnection);
            return;
        }
    } else {
        SPDLOG_INFO("No account file ({}): starting with no stored tables", accountFile);
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT initialTables({}, {});
            Q_EMIT syncComplete({}, false);
        },
        Qt::QueuedConnection);
}

} // namespace zorv::backend
