#include "scriptlocations.hpp"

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
    const QByteArray name = databaseName.toUtf8();
    for (const auto &row : customerFolderTable) {
        if (std::string_view(name.constData(), static_cast<size_t>(name.size())) == row.databaseName) {
            return QString::fromUtf8(row.folder.data(), static_cast<int>(row.folder.size()));
        }
    }
    return std::nullopt;
}

std::optional<QString> findScriptPath(const QString &modulePath, const ScriptLocations &locations)
{
    if (!locations.scriptDir.isEmpty()) {
        QString candidate = locations.scriptDir + QLatin1Char('/') + modulePath;
        if (QFile::exists(candidate)) {
            return candidate;
        }
    }
    if (const auto folder = customerFolder(locations.databaseName)) {
        QString candidate = libraryRoot + QStringLiteral("/usr/") + *folder + QLatin1Char('/') + modulePath;
        if (QFile::exists(candidate)) {
            return candidate;
        }
    }
    QString candidate = libraryRoot + QLatin1Char('/') + modulePath;
    if (QFile::exists(candidate)) {
        return candidate;
    }
    return std::nullopt;
}

} // namespace zorv
