/*
 * Finds the account file and turns its JSON text into an AccountConfiguration, throwing
 * AccountFileError at the first thing that does not fit. accountFilePath picks the file, and
 * readAccountFile opens it, parses it and takes the members out one after another through a
 * Reader, which checks presence, type and range and names the offending member in its message. A
 * second file, the certificate, is read along the way, so a returned configuration needs no
 * further file access. Nothing is kept between calls.
 */
#include "accountfile.hpp"

#include "vnqtbase/fmtqt.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <cmath>
#include <string>

namespace zorv::backend {

AccountFileError::~AccountFileError() = default;

namespace {

// Typed access to the members of a JSON object. An absent member gives a fallback or an empty
// value unless it is required. A member that is present with the wrong type is refused even where
// it is optional, and that includes an explicit JSON null, because null is not "undefined".
class Reader
{
public:
    explicit Reader(QString path) : path(std::move(path)) {}

    // Takes the full name of the member, for example "tableServer.port", so that the user can find
    // the place in the file. It never returns, which is why the getters use their value right
    // after the check without an else branch.
    [[noreturn]] void fail(const QString &member, const std::string &what) const
    {
        throw AccountFileError(fmt::format("Account file {}: member \"{}\" {}", path, member, what));
    }

    // The lookup that the typed getters share. It checks presence alone, so the caller still has
    // to test for undefined (when the member is optional) and for the type. The prefix serves the
    // message only and plays no part in the lookup.
    QJsonValue member(const QJsonObject &object, const QString &prefix, const char *name, bool required) const
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (required && value.isUndefined())
            fail(prefix + QLatin1String(name), "is missing");
        return value;
    }
    // An absent optional member comes back as a null QString, which version() relies on to tell it
    // from a text. The content is not checked, so an empty text passes even where the member is
    // required.
    QString text(const QJsonObject &object, const QString &prefix, const char *name, bool required = true) const
    {
        const QJsonValue value = member(object, prefix, name, required);
        if (value.isUndefined())
            return {};
        if (!value.isString())
            fail(prefix + QLatin1String(name), "must be a text");
        return value.toString();
    }
    bool flag(const QJsonObject &object, const QString &prefix, const char *name, bool fallback) const
    {
        const QJsonValue value = member(object, prefix, name, false);
        if (value.isUndefined())
            return fallback;
        if (!value.isBool())
            fail(prefix + QLatin1String(name), "must be true or false");
        return value.toBool();
    }
    // The bounds are inclusive and hold for values from the file; the fallback is returned
    // unchecked.
    std::int32_t integer(const QJsonObject &object, const QString &prefix, const char *name, std::int32_t fallback,
                         std::int32_t low, std::int32_t high) const
    {
        const QJsonValue value = member(object, prefix, name, false);
        if (value.isUndefined())
            return fallback;
        const double number = value.toDouble(std::nan(""));
        // JSON numbers arrive as doubles, so wholeness is tested by truncation: 443.0 passes as
        // 443, while 443.5 is refused. The range test has to come before the cast below, since
        // converting a double that does not fit into an int32 is undefined behaviour.
        if (!value.isDouble() || std::trunc(number) != number || number < low || number > high)
            fail(prefix + QLatin1String(name), fmt::format("must be a whole number from {} to {}", low, high));
        return static_cast<std::int32_t>(number);
    }
    // For members of the top level only, hence no prefix. An absent optional object becomes an
    // empty one, in which each lookup then finds nothing and takes its own fallback.
    QJsonObject object(const QJsonObject &parent, const char *name, bool required) const
    {
        const QJsonValue value = member(parent, {}, name, required);
        if (value.isUndefined())
            return {};
        if (!value.isObject())
            fail(QLatin1String(name), "must be an object");
        return value.toObject();
    }
    QJsonArray array(const QJsonObject &parent, const QString &prefix, const char *name, bool required) const
    {
        const QJsonValue value = member(parent, prefix, name, required);
        if (value.isUndefined())
            return {};
        if (!value.isArray())
            fail(prefix + QLatin1String(name), "must be a list");
        return value.toArray();
    }
    // Gives nullopt for an absent member, so that "no limit stated" stays distinct from version
    // 0.0.0.
    std::optional<zorv::ProgramVersion> version(const QJsonObject &parent, const char *name) const
    {
        const QString value = text(parent, {}, name, false);
        if (value.isNull())
            return std::nullopt;
        const QStringList parts = value.split(QLatin1Char('.'));
        zorv::ProgramVersion result;
        std::uint32_t *fields[] = {&result.major, &result.minor, &result.patch};
        // Exactly three parts are needed: "1.2" is refused by the count before any part is parsed.
        // For "1.x.3", toUInt clears ok at the second part, which ends the loop and leads to the
        // failure below.
        bool ok = parts.size() == 3;
        for (int i = 0; ok && i < 3; ++i)
            *fields[i] = parts[i].toUInt(&ok);
        if (!ok)
            fail(QLatin1String(name), "must be a version \"major.minor.patch\"");
        return result;
    }
    // Each item of a list must be an object; item names read as "list[i].".
    template <typename F>
    void eachObject(const QJsonArray &list, const char *name, F read) const
    {
        for (int i = 0; i < list.size(); ++i) {
            // The second item of "databases" gets the prefix "databases[1].", so its uuid is
            // reported as "databases[1].uuid". For an item that is no object itself, the trailing
            // dot is chopped off.
            const QString prefix = QStringLiteral("%1[%2].").arg(QLatin1String(name)).arg(i);
            if (!list[i].isObject())
                fail(prefix.chopped(1), "must be an object");
            read(list[i].toObject(), prefix);
        }
    }

    const QString path;
};

} // namespace

// A variable that is set but empty counts as not named, by the same test as in accountFilePath, so
// the two agree on whether the environment decides.
bool accountFileIsNamed()
{
    return !qgetenv("ZORV_ACCOUNT_FILE").isEmpty();
}

// The environment variable wins over the default place. The default depends on the organization
// and application names set in Qt, so those must be set before the call, or another directory
// results.
QString accountFilePath()
{
    const QByteArray named = qgetenv("ZORV_ACCOUNT_FILE");
    if (!named.isEmpty())
        return QString::fromLocal8Bit(named);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("account.json"));
}

AccountConfiguration readAccountFile(const QString &path)
{
    const Reader r(path);
    if (!QFileInfo::exists(path))
        throw AccountFileError(fmt::format("Account file {}: does not exist", path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AccountFileError(fmt::format("Account file {}: cannot be read ({})", path, file.errorString()));
    // Asks about the file already open rather than the path, so the answer concerns the very file
    // that is read. Any permission bit for group or others triggers the warning, 0640 for example,
    // while 0600 does not. Reading goes on either way, also when fstat fails.
    struct stat status {};
    if (::fstat(file.handle(), &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        SPDLOG_WARN("Account file {} is readable by group or others; it holds the account's credential (chmod 600)",
                    path);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Covers two cases: text that does not parse, which leaves the document null, and valid JSON
    // of another kind, such as a list at the top. The latter has no parse error to report, hence
    // the "wrong kind".
    if (!document.isObject())
        throw AccountFileError(fmt::format("Account file {}: not a JSON object ({})", path,
                                           parseError.error == QJsonParseError::NoError ? QStringLiteral("wrong kind")
                                                                                       : parseError.errorString()));
    const QJsonObject top = document.object();

    AccountConfiguration config;
    const QJsonObject server = r.object(top, "tableServer", true);
    config.tableServerHost = r.text(server, QStringLiteral("tableServer."), "host");
    config.tableServerPort = r.integer(server, QStringLiteral("tableServer."), "port", 443, 1, 65535);

    const QJsonObject store = r.object(top, "kvStore", true);
    const QJsonArray endpoints = r.array(store, QStringLiteral("kvStore."), "endpoints", true);
    for (int i = 0; i < endpoints.size(); ++i) {
        if (!endpoints[i].isString() || !endpoints[i].toString().startsWith(QLatin1String("https://")))
            r.fail(QStringLiteral("kvStore.endpoints[%1]").arg(i), "must be an https:// address");
        QString endpoint = endpoints[i].toString();
        // Trailing slashes are dropped, however many there are, so that the stored endpoints have
        // one form. The order of the file is kept.
        while (endpoint.endsWith(QLatin1Char('/')))
            endpoint.chop(1);
        config.kvStoreEndpoints.append(endpoint);
    }
    // An empty list passes array(), which checks only that it is a list, so it has to be refused
    // here.
    if (config.kvStoreEndpoints.isEmpty())
        r.fail(QStringLiteral("kvStore.endpoints"), "must name at least the primary endpoint");
    config.credentialKey = r.text(store, QStringLiteral("kvStore."), "credentialKey");

    const QString certificate = r.text(top, {}, "makerCertificate");
    // A relative name is resolved against the directory of the account file, not the working
    // directory; an absolute one is taken as it is.
    QFile certificateFile(QFileInfo(path).dir().filePath(certificate));
    if (!certificateFile.open(QIODevice::ReadOnly))
        r.fail(QStringLiteral("makerCertificate"),
               fmt::format("names a file that cannot be read: {} ({})", certificateFile.fileName(),
                           certificateFile.errorString()));
    config.makerCertificate = certificateFile.readAll();

    config.requestTimeoutSeconds = r.integer(top, {}, "requestTimeoutSeconds", 30, 1, 3600);
    config.accountCredential = r.text(top, {}, "accountCredential");

    r.eachObject(r.array(top, {}, "databases", true), "databases", [&](const QJsonObject &item, const QString &p) {
        config.databases.push_back({r.text(item, p, "uuid"), r.text(item, p, "name"), r.flag(item, p, "isReadOnly", false)});
    });
    // Absent and empty differ: without the member the configuration keeps its default, while an
    // empty list is still assigned.
    if (top.contains(QLatin1String("legacyAccess"))) {
        std::vector<LegacyAccess> access;
        r.eachObject(r.array(top, {}, "legacyAccess", true), "legacyAccess",
                     [&](const QJsonObject &item, const QString &p) {
                         access.push_back({r.text(item, p, "uuid"), r.text(item, p, "user"), r.text(item, p, "password")});
                     });
        config.legacyAccess = std::move(access);
    }
    // One of the three members is enough to create the settings. With "minVersion" alone,
    // maxVersion is nullopt and both permissions are true, since a missing "permissions" object
    // reads as an empty one. With none of them, config.settings is left untouched.
    if (top.contains(QLatin1String("minVersion")) || top.contains(QLatin1String("maxVersion")) ||
        top.contains(QLatin1String("permissions"))) {
        AccountSettings settings;
        settings.minVersion = r.version(top, "minVersion");
        settings.maxVersion = r.version(top, "maxVersion");
        const QJsonObject permissions = r.object(top, "permissions", false);
        settings.permissions.read = r.flag(permissions, QStringLiteral("permissions."), "read", true);
        settings.permissions.write = r.flag(permissions, QStringLiteral("permissions."), "write", true);
        config.settings = settings;
    }
    return config;
}

} // namespace zorv::backend
