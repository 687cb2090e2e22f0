// Fuzz target of the legacy table readers: the first byte of the input picks the table
// type, the rest is the table's text in a legacy object. The conversion must give a blob
// that the blob reader reads back with at most that one table, never crash or report.

#include "zorvbase/databaseutilities.hpp"
#include "zorvbase/data/tabletype.hpp"

#include "vnstd/vnlog.hpp"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    vnlog::clearSinks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto type = static_cast<zorv::rowapi::Type>(data[0] % zorv::rowapi::typeCount);
    const std::string_view name = vnenum::toString(type);
    QJsonObject legacy;
    legacy.insert(QString::fromLatin1(name.data(), static_cast<int>(name.size())),
                  QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1)));
    const QByteArray blob = zorv::legacyTableToTableBlob(legacy);
    const std::optional<zorv::rowapi::AnyTables> tables = zorv::blobToUserTables(blob);
    if (!tables || tables->size() > 1 || (tables->size() == 1 && zorv::rowapi::typeOf(tables->front()) != type))
        std::abort();
    return 0;
}
