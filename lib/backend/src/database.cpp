#include "database.hpp"

#include <QMetaObject>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::Database)

namespace zorv::backend {

Database::Database(bool, QString applicationName, zorv::ProgramVersion programVersion, QObject *parent)
    : QObject(parent)
    , applicationName(std::move(applicationName))
    , programVersion(programVersion)
{
}

void Database::onLoginChanged(zorv::LoginDataReply)
{
}

void Database::onSetTables(zorv::rowapi::AnyTables)
{
}

void Database::configureTableServer(zorv::DatabaseConfig)
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT initialTables({}, {});
            Q_EMIT syncComplete({}, false);
        },
        Qt::QueuedConnection);
}

} // namespace zorv::backend
