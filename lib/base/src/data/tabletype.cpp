#include "zorvbase/data/tabletype.hpp"

#include <QStringList>

namespace zorv::rowapi {

std::optional<TableKey> parseTableKey(const QString &key)
{
    // Empty parts are kept, so "table__0_3" and "table_sheet_0_3_" have the wrong shape
    // or an empty name rather than being read loosely.
    const QStringList parts = key.split(QLatin1Char('_'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 4 || parts[0] != QLatin1String("table"))
        return std::nullopt;
    const QByteArray name = parts[1].toUtf8();
    const std::optional<Type> type =
        vnenum::tryFromString<Type>(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    if (!type)
        return std::nullopt;
    bool majorOk = false;
    bool versionOk = false;
    const int major = parts[2].toInt(&majorOk, 10);
    const int version = parts[3].toInt(&versionOk, 10);
    if (!majorOk || !versionOk || major < 0 || version < 0)
        return std::nullopt;
    return TableKey{*type, major, version};
}

} // namespace zorv::rowapi
