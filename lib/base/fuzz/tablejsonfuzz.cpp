// Fuzz target of the JSON text reader of tables: the first byte of the input picks the
// table type, the rest is the text. The reader must never crash or throw; a table it reads
// is of the requested type, and its own JSON text reads back to the same text. Where the
// direct reader decides a text, the document reader must give the same table.

#include "zorvbase/data/tableblob.hpp"
#include "zorvbase/data/tablevalue.hpp"

#include "vnstd/vnlog.hpp"

#include <QString>

#include <cstdint>
#include <cstdlib>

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
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    const std::optional<zorv::rowapi::AnyTable> table = zorv::rowapi::tableFromJsonText(type, text);
    if (const std::optional<zorv::rowapi::AnyTable> direct = zorv::rowapi::detail::tableFromPlainJsonText(type, text)) {
        const std::optional<zorv::rowapi::AnyTable> general = zorv::rowapi::detail::tableFromJsonDocument(type, text);
        if (!general || zorv::rowapi::tableToTableBlob(*direct) != zorv::rowapi::tableToTableBlob(*general))
            std::abort();
    }
    if (!table)
        return 0;
    if (zorv::rowapi::typeOf(*table) != type)
        std::abort();
    const QString written = zorv::rowapi::tableToJsonText(*table);
    const std::optional<zorv::rowapi::AnyTable> again = zorv::rowapi::tableFromJsonText(type, written);
    if (!again || zorv::rowapi::tableToJsonText(*again) != written)
        std::abort();
    return 0;
}
