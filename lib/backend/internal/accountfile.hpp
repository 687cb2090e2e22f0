#pragma once

// The account file: where the table server and the key-value store are, the account's
// credential, its databases and legacy logins. One JSON file, account.json in the
// program's configuration folder, or the file that ZORV_ACCOUNT_FILE names.

#include "zorvbackend/databasetypes.hpp"
#include "zorvbackend/programversion.hpp"

#include "vnstd/vnexception.hpp"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv::backend {

// A store user of the account: one database.
struct AccountDatabase
{
    QString uuid;
    QString name;
    bool isReadOnly = false;
};

// The legacy login of one database on the table server.
struct LegacyAccess
{
    QString uuid;
    QString user;
    QString password;
};

// The account's version bounds and permissions.
struct AccountSettings
{
    std::optional<zorv::ProgramVersion> minVersion;
    std::optional<zorv::ProgramVersion> maxVersion;
    zorv::DatabasePermissions permissions{true, true};
};

struct AccountConfiguration
{
    QString tableServerHost;
    std::int32_t tableServerPort = 443;
    // The primary endpoint first, then the fallbacks.
    QStringList kvStoreEndpoints;
    QString credentialKey;
    // The maker's certificate as PEM text (read from its file, relative to the account file).
    QByteArray makerCertificate;
    std::int32_t requestTimeoutSeconds = 30;
    QString accountCredential;
    std::vector<AccountDatabase> databases;
    std::optional<std::vector<LegacyAccess>> legacyAccess;
    // Present when the file gives any of minVersion, maxVersion, permissions.
    std::optional<AccountSettings> settings;
};

// A file that cannot be read, or a member that is missing or of the wrong kind; the text
// names the file and the member.
class AccountFileError : public VNexception
{
public:
    using VNexception::VNexception;
    ~AccountFileError() override;
};

// The account file's path: ZORV_ACCOUNT_FILE when set, else account.json in the
// application's configuration folder.
[[nodiscard]] QString accountFilePath();

// Whether ZORV_ACCOUNT_FILE names the account file: then the file must exist.
[[nodiscard]] bool accountFileIsNamed();

// Reads and checks the account file. A file readable by group or others is read with a
// warning in the log. Throws AccountFileError, also for a file that does not exist.
[[nodiscard]] AccountConfiguration readAccountFile(const QString &path);

} // namespace zorv::backend
