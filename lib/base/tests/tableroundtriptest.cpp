#include "blobbytes.hpp"
#include "rowfiller.hpp"

#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/data/tableblob.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tablestest::BlobBytes;
using zorv::rowapi::Row;
using zorv::rowapi::Table;
using zorv::rowapi::Type;

// Every one of the 57 table types: a table of rows with a distinct value in every field
// (texts outside ASCII, with NUL, empty; both signs; flags; process types) comes back
// from its blob, from its base64 text and through the dispatch by type.
template <Type T>
void expectRoundTrip()
{
    SCOPED_TRACE(std::string(vnenum::toString(T)));
    const Table<T> table{tablestest::filledRow<T>(1), tablestest::filledRow<T>(40), Row<T>{}};
    const QByteArray blob = zorv::rowapi::tableToTableBlob(table);
    EXPECT_EQ(blob.mid(9, 4), BlobBytes::raw().u32(zorv::rowapi::rowVersion(T)).blob());
    EXPECT_EQ(zorv::rowapi::tableToTableBlob(zorv::rowapi::makeAnyTable<T>(table)), blob);
    // Compared without printing: gtest would show rows as raw bytes only.
    EXPECT_TRUE(zorv::rowapi::tableBlobToTable<T>(blob) == table);
    EXPECT_TRUE(zorv::rowapi::tableFromBase64Blob<T>(QString::fromLatin1(blob.toBase64())) == table);
}

TEST(TableBlobRoundTrip, EveryTableTypeComesBackFromItsBlob)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (expectRoundTrip<static_cast<Type>(I)>(), ...);
    }(std::make_index_sequence<zorv::rowapi::typeCount>{});
}

// A list of tables of every type in one archive, as the table cache stores them.
TEST(TableBlobRoundTrip, ListsOfTablesOfEveryTypeComeBack)
{
    const Table<Type::sheetStock> stock{{QStringLiteral("S1"), 3}};
    const std::string oneRow = BlobBytes::raw().text("S1").i32(3).blob().toStdString();
    zorv::rowapi::AnyTables tables;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (tables.push_back(
             zorv::rowapi::makeAnyTable<static_cast<Type>(I)>({tablestest::filledRow<static_cast<Type>(I)>(int(I))})),
         ...);
    }(std::make_index_sequence<zorv::rowapi::typeCount>{});
    tables.push_back(zorv::rowapi::makeAnyTable<Type::sheetStock>(stock));

    std::ostringstream output(std::ios::binary);
    {
        cereal::PortableBinaryOutputArchive ar(output);
        ar(tables);
    }
    const std::string bytes = output.str();
    // The list: its count, then each table as its type value and its content.
    EXPECT_EQ(bytes.substr(1, 12), BlobBytes::raw().u64(58).i32(0).blob().toStdString());
    EXPECT_EQ(bytes.substr(bytes.size() - 4 - 8 - oneRow.size()),
              BlobBytes::raw().i32(43).u64(1).blob().toStdString() + oneRow); // no second version

    std::istringstream input(bytes, std::ios::binary);
    zorv::BoundedPortableBinaryInputArchive ar(input);
    zorv::rowapi::AnyTables read;
    ar(read);
    EXPECT_TRUE(read == tables);
}

} // namespace
