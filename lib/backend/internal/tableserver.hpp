#pragma once

// The table server's side of the protocol: where it is, which certificates are trusted for
// it and the key-value store, and how its three requests are built.

#include "accountfile.hpp"
#include "zorvbackend/programversion.hpp"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QVector>

#include <optional>
#include <vector>

namespace zorv::backend {

// The default TLS configuration with the allowed next protocols spdy/3 and http/1.1, whose
// only trusted certificates are the maker's own (PEM text) and ISRG Root X1, in that
// order. Throws VNexception "Cannot create certificate.  Please check your SSL
// installation." when the maker's certificate does not parse.
[[nodiscard]] QSslConfiguration tableServerSslConfiguration(const QByteArray &makerCertificate);

// The table server: host, port, base path and TLS configuration, and the transfer
// time-out of every request.
struct TableServerEndpoint
{
    QString host;
    std::int32_t port = -1;
    QString basePath = QStringLiteral("/db/release");
    QSslConfiguration sslConfiguration;
    std::int32_t requestTimeoutSeconds = 30;
};

// What the credentials of a request are taken from; any part absent means none.
struct TableServerLogin
{
    std::optional<AccountDatabase> selectedDatabase;
    std::optional<std::vector<LegacyAccess>> legacyAccess;
    bool hasAccountSettings = false;
};

using QueryItems = QVector<QPair<QString, QString>>;

// A table server request: https, host and port, the first legacy login of the selected
// database as user name and password, base path + path, the query major, minor, patch and
// then the extra items, Content-Type "application/x-www-form-urlencoded".
[[nodiscard]] QNetworkRequest tableServerRequest(const TableServerEndpoint &endpoint, zorv::ProgramVersion version,
                                                 const TableServerLogin &login, const QString &path,
                                                 const QueryItems &extra = {});

// The three requests (GET): root information, the legacy key-value storage with the key
// list, the versioned user table.
[[nodiscard]] QNetworkRequest rootInformationRequest(const TableServerEndpoint &endpoint, zorv::ProgramVersion version,
                                                     const TableServerLogin &login);
[[nodiscard]] QNetworkRequest keyValueStorageRequest(const TableServerEndpoint &endpoint, zorv::ProgramVersion version,
                                                     const TableServerLogin &login);
[[nodiscard]] QNetworkRequest versionedUserTableRequest(const TableServerEndpoint &endpoint,
                                                        zorv::ProgramVersion version, const TableServerLogin &login);

// The key list of the key-value storage request: 57 objects {"key", "version"} as compact
// JSON, in table type order.
[[nodiscard]] QByteArray tableKeyList();

} // namespace zorv::backend
