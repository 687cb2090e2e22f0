/*
 * Pins the exact bytes that the table writer produces and checks that values survive the way back.
 * The expected bytes are given as hex text or built with BlobBytes, independently of the writer
 * under test, so a change of field order, width or version number shows up here before stored
 * blobs become unreadable. The single-table tests go through tableToTableBlob, where a blob has
 * its own byte order flag. The CombinedArchive tests call saveRows and loadRows repeatedly on one
 * archive, where flag and version are shared between tables.
 */
#include "blobbytes.hpp"
#include "rowfiller.hpp"

#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/data/tableblob.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tablestest::BlobBytes;
using tablestest::hex;
using zorv::rowapi::Row;
using zorv::rowapi::Table;
using zorv::rowapi::Type;

TEST(TableBlobWriter, AnEmptyTableIsTheFlagAndARowCountOfZero)
{
    EXPECT_EQ(hex(zorv::rowapi::tableToTableBlob<Type::sheet>({})), "01 00 00 00 00 00 00 00 00");
    // A default AnyTable holds an empty table of its first type. The blob is the same as for a
    // typed empty table, so no type index is written.
    EXPECT_EQ(hex(zorv::rowapi::tableToTableBlob(zorv::rowapi::AnyTable{})), "01 00 00 00 00 00 00 00 00");
}

TEST(TableBlobWriter, SheetStockRowByteForByte)
{
    const Table<Type::sheetStock> table{{QStringLiteral("S1"), 3}};
    EXPECT_EQ(hex(zorv::rowapi::tableToTableBlob(table)),
              "01 "                      // byte order: little-endian
              "01 00 00 00 00 00 00 00 " // one row
              "00 00 00 00 "             // class version 0, before the first row
              "02 00 00 00 00 00 00 00 " // text of two bytes
              "53 31 "                   // "S1"
              "03 00 00 00");            // count 3
}

// Flag 1, count 8, version 4 and five numbers of 8 bytes make 53. The numbers are IEEE doubles
// with the lowest byte first, so 1.0, which is 3FF0 followed by zeros, ends in F0 3F.
TEST(TableBlobWriter, BendTimeRowIsFiveNumbersAfterVersionOne)
{
    const Table<Type::bendTime> table{{1.0, 2.0, 0.5, -1.0, 0.0}};
    const QByteArray blob = zorv::rowapi::tableToTableBlob(table);
    EXPECT_EQ(blob.size(), 53);
    EXPECT_EQ(hex(blob), "01 01 00 00 00 00 00 00 00 01 00 00 00 "
                         "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 E0 3F "
                         "00 00 00 00 00 00 F0 BF 00 00 00 00 00 00 00 00");
}

TEST(TableBlobWriter, SheetRowStoresDescriptionThirdAndVersionThree)
{
    Row<Type::sheet> sheet;
    sheet.identifier = QStringLiteral("S");
    sheet.name = QStringLiteral("N");
    sheet.sheetMaterialId = QStringLiteral("M");
    sheet.dimX = 1.0;
    sheet.dimY = 2.0;
    sheet.thickness = 0.5;
    // Its stored length must be 2, the number of bytes, although it is one character.
    sheet.description = QStringLiteral("\u00e4"); // two UTF-8 bytes
    // Both sides are compared as hex text so that a mismatch is readable; toUpper matches the
    // capital letters that hex gives.
    EXPECT_EQ(hex(zorv::rowapi::tableToTableBlob<Type::sheet>({sheet})),
              BlobBytes::littleEndian()
                  .u64(1)
                  .u32(3)
                  .text("S")
                  .text("N")
                  .text("\xC3\xA4")
                  .text("M")
                  .f64(1.0)
                  .f64(2.0)
                  .f64(0.5)
                  .blob()
                  .toHex(' ')
                  .toUpper()
                  .toStdString());
}

TEST(TableBlobWriter, ProcessTypeIsFourBytesAndFlagsOneByteEach)
{
    Row<Type::process> process;
    process.identifier = QStringLiteral("P");
    process.type = static_cast<zorv::ProcessType>(4);
    // The other flag keeps its default, which is true, so the expected bytes 1 and 0 also fix the
    // order of the two flags.
    process.childrenActive = false;
    EXPECT_EQ(zorv::rowapi::tableToTableBlob<Type::process>({process}),
              BlobBytes::littleEndian()
                  .u64(1)
                  .u32(1)
                  .text("P")
                  .text("")
                  .i32(4)
                  .text("")
                  .text("")
                  .u8(1)
                  .u8(0)
                  .text("")
                  .blob());
}

TEST(TableBlobWriter, SeveralRowsCarryTheVersionOnceAndDieGroupsTheirOwnOrder)
{
    // The number is the last field in memory but is written right after the identifier. The second
    // row follows the first with no version in between, and its empty texts still take 8 bytes
    // each for their length of zero.
    const Table<Type::upperDieGroup> table{{QStringLiteral("U1"), QStringLiteral("Upper"), QStringLiteral("X1"), 0.8},
                                           {QStringLiteral("U2"), QString(), QString(), 1.6}};
    EXPECT_EQ(zorv::rowapi::tableToTableBlob(table), BlobBytes::littleEndian()
                                                         .u64(2)
                                                         .u32(2)
                                                         .text("U1")
                                                         .f64(0.8)
                                                         .text("Upper")
                                                         .text("X1")
                                                         .text("U2")
                                                         .f64(1.6)
                                                         .text("")
                                                         .text("")
                                                         .blob());
    const Table<Type::lowerDieGroup> lower{{QStringLiteral("L"), QString(), QString(), 12.0}};
    EXPECT_EQ(zorv::rowapi::tableToTableBlob(lower),
              BlobBytes::littleEndian().u64(1).u32(2).text("L").f64(12.0).text("").text("").blob());
}

// Tables of different types with the same layout give the same bytes, so whoever stores a blob has
// to remember its type. Equal tables give equal blobs, which allows comparing them byte by byte.
TEST(TableBlobWriter, BlobsNameNoTableTypeAndRepeatExactly)
{
    const Table<Type::sheetCuttingMaterial> cutting{{QStringLiteral("st"), QStringLiteral("Steel")}};
    const Table<Type::sheetBendingMaterial> bending{{QStringLiteral("st"), QStringLiteral("Steel")}};
    EXPECT_EQ(zorv::rowapi::tableToTableBlob(cutting), zorv::rowapi::tableToTableBlob(bending));
    EXPECT_EQ(zorv::rowapi::tableToTableBlob(cutting), zorv::rowapi::tableToTableBlob(cutting));
}

TEST(TableBlobRoundTrip, NumbersComeBackBitForBit)
{
    Table<Type::tubeCuttingSpeed> table(3);
    // These are values that a conversion through text or a plain comparison could lose: a NaN, an
    // infinity, a negative zero, the smallest denormal and the largest double.
    table[0].thickness = std::numeric_limits<double>::quiet_NaN();
    table[0].speed = -std::numeric_limits<double>::infinity();
    table[1].thickness = -0.0;
    table[1].speed = std::numeric_limits<double>::denorm_min();
    table[2].thickness = std::numeric_limits<double>::max();
    const auto read = zorv::rowapi::tableBlobToTable<Type::tubeCuttingSpeed>(zorv::rowapi::tableToTableBlob(table));
    ASSERT_TRUE(read);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The bit patterns are compared because == would fail for the NaN, which is not equal to
        // itself, and would take -0.0 for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*read)[i].thickness), std::bit_cast<std::uint64_t>(table[i].thickness));
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*read)[i].speed), std::bit_cast<std::uint64_t>(table[i].speed));
    }
}

// Archives that hold several tables (the table cache, the tables of scripts).
class CombinedArchive : public testing::Test
{
protected:
    // Gives the bytes of whatever the callback saves to a single archive. The callback must take
    // the archive by reference, since the archive remembers which versions it has already written.
    template <typename Write>
    std::string write(Write &&writeTables)
    {
        std::ostringstream stream(std::ios::binary);
        {
            // The inner block ends the archive's life before the string is taken, so nothing it
            // may write on destruction is missing.
            cereal::PortableBinaryOutputArchive ar(stream);
            writeTables(ar);
        }
        return stream.str();
    }

    const Table<Type::sheetStock> stock{{QStringLiteral("S1"), 3}};
    // The row alone, 8 + 2 + 4 = 14 bytes without flag, count or version, so that the tests can
    // place it behind different headers.
    const std::string oneRow = BlobBytes::raw().text("S1").i32(3).blob().toStdString();
};

TEST_F(CombinedArchive, TheVersionOfARowTypeStandsOnceBeforeItsFirstRow)
{
    // The second table starts with its count and goes straight on to its row: 27 bytes for the
    // first table with flag and version, then 8 + 14 = 22 for the second.
    const std::string twoTables = write([&](auto &ar) {
        zorv::rowapi::saveRows<Type::sheetStock>(ar, stock);
        zorv::rowapi::saveRows<Type::sheetStock>(ar, stock);
    });
    EXPECT_EQ(twoTables, BlobBytes::littleEndian().u64(1).u32(0).blob().toStdString() + oneRow +
                             BlobBytes::raw().u64(1).blob().toStdString() + oneRow);

    // An empty table has no first row and so leaves the version to the next table of that type:
    // count 0, count 1, then the version.
    const std::string emptyFirst = write([&](auto &ar) {
        zorv::rowapi::saveRows<Type::sheetStock>(ar, {});
        zorv::rowapi::saveRows<Type::sheetStock>(ar, stock);
    });
    EXPECT_EQ(emptyFirst, BlobBytes::littleEndian().u64(0).u64(1).u32(0).blob().toStdString() + oneRow);

    std::istringstream input(emptyFirst, std::ios::binary);
    // Both tables must be loaded from this one archive and in the order they were written. The
    // version has to be expected at the second table, because the first had no row to bring it.
    zorv::BoundedPortableBinaryInputArchive ar(input);
    Table<Type::sheetStock> first;
    Table<Type::sheetStock> second;
    zorv::rowapi::loadRows<Type::sheetStock>(ar, first);
    zorv::rowapi::loadRows<Type::sheetStock>(ar, second);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, stock);
}

} // namespace
