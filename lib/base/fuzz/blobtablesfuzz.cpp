// Fuzz target of the reader of blobs of tables: any bytes must give tables or no value,
// never a crash, a sanitizer report or memory beyond the input's size; tables that were
// read must write and read back to the same blob.

#include "zorvbase/databaseutilities.hpp"

#include "vnstd/vnlog.hpp"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    vnlog::clearSinks(); // the reader logs every rejected blob
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray blob(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const std::optional<zorv::rowapi::AnyTables> tables = zorv::blobToUserTables(blob);
    if (!tables)
        return 0;
    // Written again, the tables have one form: flags as 0 or 1, texts as valid UTF-8.
    const QByteArray written = zorv::userTablesToBlob(*tables);
    const std::optional<zorv::rowapi::AnyTables> again = zorv::blobToUserTables(written);
    if (!again || zorv::userTablesToBlob(*again) != written)
        std::abort();
    return 0;
}
