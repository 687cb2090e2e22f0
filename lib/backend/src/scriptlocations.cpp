/*
 * Finds the file for a script module by trying places in a fixed order. customerFolder maps the
 * database name to a folder, scriptPathCandidates joins the paths, and findScriptPath returns the
 * first that exists. The order of the list is the precedence, so a user's file hides a library
 * file of the same path.
 */
#include "zorvbackend/scriptlocations.hpp"

#include <QFile>

#include <array>
#include <string_view>

namespace zorv {

namespace {

struct CustomerFolderRow
{
    std::string_view databaseName;
    std::string_view folder;
};

// Customer databases whose scripts live in a folder of their own in the library.
constexpr std::array<CustomerFolderRow, 4> customerFolderTable{{
    {"norby", "norby"},
    {"norby_test", "norby"},
    {"pelox", "pelox"},
    {"pelox_test", "pelox"},
}};

const QString libraryRoot = QStringLiteral(":/js");

} // namespace

std::optional<QString> customerFolder(const QString &databaseName)
{
    // The comparison is on UTF-8 bytes and case-sensitive; an unlisted or empty name gives no
    // folder.
    const QByteArray name = databaseName.toUtf8();
    for (const auto &row : customerFolderTable) {
        if (std::string_view(name.constData(), static_cast<size_t>(name.size())) == row.databaseName) {
            return QString::fromUtf8(row.folder.data(), static_cast<int>(row.folder.size()));
        }
    }
    return std::nullopt;
}

std::vector<QString> scriptPathCandidates(const QString &modulePath, const ScriptLocations &locations)
{
    std::vector<QString> candidates;
    // An empty folder setting must be skipped, since joining it would give "/a.js", a path at the
    // file system root.
    if (!locations.scriptDir.isEmpty()) {
        candidates.push_back(locations.scriptDir + QLatin1Char('/') + modulePath);
    }
    if (const auto folder = customerFolder(locations.databaseName)) {
        candidates.push_back(libraryRoot + QStringLiteral("/usr/") + *folder + QLatin1Char('/') + modulePath);
    }
    candidates.push_back(libraryRoot + QLatin1Char('/') + modulePath);
    return candidates;
}

std::optional<QString> findScriptPath(const QString &modulePath, const ScriptLocations &locations)
{
    for (QString &candidate : scriptPathCandidates(modulePath, locations)) {
        if (QFile::exists(candidate)) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

} // namespace zorv
