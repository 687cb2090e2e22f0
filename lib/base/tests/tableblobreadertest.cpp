/*
 * Feeds hand-built byte strings to the readers of table blobs and checks which rows, or which
 * failure, come out. BlobBytes lays down a byte order flag, a row count, the class version and
 * then the fields in stored order, so the expected bytes do not depend on the writer.
 * tableBlobToTable turns a failed read into an empty optional, while loadRows and loadAnyTable,
 * called on an archive, let the cereal exception through so that its message can be compared. Most
 * stock tests share stockBlob and the table it must yield. The later tests pin the layouts of
 * older class versions, the base64 form and the type index of an AnyTable.
 */
#include "blobbytes.hpp"

#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/data/tableblob.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tablestest::BlobBytes;
using zorv::rowapi::Row;
using zorv::rowapi::Table;
using zorv::rowapi::Type;

// The count is written as given, but two rows always follow it, so a count other than 2 makes a
// blob that contradicts itself. With the flag, the count and the version, the blob has 1 + 8 + 4 +
// 2 * 14 = 41 bytes; a row is an 8-byte text length, two bytes of text and a 4-byte number.
BlobBytes stockBlob(std::uint64_t count)
{
    return std::move(BlobBytes::littleEndian().u64(count).u32(0).text("S1").i32(3).text("S2").i32(-7));
}

// Must stay equal to the rows that stockBlob writes, because the tests compare whole tables with
// it.
const Table<Type::sheetStock> stock{{QStringLiteral("S1"), 3}, {QStringLiteral("S2"), -7}};

TEST(TableBlobReader, ReadsTheRowsAndIgnoresBytesAfterThem)
{
    EXPECT_EQ(zorv::rowapi::tableBlobToTable<Type::sheetStock>(stockBlob(2).blob()), stock);
    // The nine extra bytes would make no valid row; reading stops after the number of rows
    // counted.
    EXPECT_EQ(zorv::rowapi::tableBlobToTable<Type::sheetStock>(stockBlob(2).u8(0xFF).u64(99).blob()), stock);
}

// The version stands in front of the first row, so a table without rows has none and its blob ends
// after the count, at nine bytes. A reader that took a version regardless would run off the end
// here. The assertion separates a table with no rows from no table at all.
TEST(TableBlobReader, AnEmptyTableReadsNoVersion)
{
    const auto table = zorv::rowapi::tableBlobToTable<Type::sheet>(BlobBytes::littleEndian().u64(0).blob());
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->empty());
}

// Every blob that ends early gives no table, never the rows before the cut.
TEST(TableBlobReader, EveryCutOffBlobGivesNoTable)
{
    // The cuts run from 0 to 40 of the 41 bytes, so they fall inside the flag, count, version,
    // text lengths, texts and numbers, and the last one lacks a single byte of the final number.
    const QByteArray blob = stockBlob(2).blob();
    for (int size = 0; size < blob.size(); ++size)
        EXPECT_EQ(zorv::rowapi::tableBlobToTable<Type::sheetStock>(blob.left(size)), std::nullopt) << size;
}

// The byte order applies to the count, the version and the text lengths as well as to the row's
// numbers; the bytes of a text keep their order.
TEST(TableBlobReader, BigEndianBlobsReadLikeLittleEndianOnes)
{
    const QByteArray big =
        BlobBytes::bigEndian().u64(2).u32(0).text("S1").i32(3).text("S2").i32(-7).blob();
    EXPECT_EQ(zorv::rowapi::tableBlobToTable<Type::sheetStock>(big), stock);
}

// Counts that the blob cannot hold are refused before anything is reserved for them: a
// damaged blob from the server or the cache must not exhaust memory.
TEST(TableBlobReader, CountsBeyondTheBlobAreRefusedWithoutReservingMemory)
{
    // A stock row takes at least 12 bytes, an empty text's length and the number. Three rows would
    // need 36, but 32 are left after the count (version and two rows), so even a count that is one
    // too high is refused up front. The other two are far beyond any real blob, the last being the
    // largest 64-bit count.
    for (const std::uint64_t count : {std::uint64_t(3), std::uint64_t(1) << 40, ~std::uint64_t(0)})
        EXPECT_EQ(zorv::rowapi::tableBlobToTable<Type::sheetStock>(stockBlob(count).blob()), std::nullopt) << count;
    // The count of one row passes, as exactly 12 bytes follow the version; it is the length of the
    // text, 2^62, that has to be refused.
    const QByteArray hugeText = BlobBytes::littleEndian().u64(1).u32(0).u64(std::uint64_t(1) << 62).blob();
    EXPECT_EQ(zorv::rowapi::tableBlobToTable<Type::sheetStock>(hugeText), std::nullopt);
    // The list of tables has a count of its own in front, which needs the same check. It is read
    // through the archive directly, so the refusal shows as an exception.
    const QByteArray hugeTables = BlobBytes::littleEndian().u64(~std::uint64_t(0)).blob();
    std::istringstream stream(hugeTables.toStdString(), std::ios::binary);
    zorv::BoundedPortableBinaryInputArchive ar(stream);
    zorv::rowapi::AnyTables tables;
    EXPECT_THROW(ar(tables), cereal::Exception);
}

TEST(TableBlobReader, ShortReadsNameWhatWasWantedAndWhatWasThere)
{
    // Cut inside the text of the only row: one of its two bytes is there.
    std::istringstream stream(BlobBytes::littleEndian().u64(1).u32(0).text("S1").i32(3).blob().toStdString().substr(0, 22),
                              std::ios::binary);
    zorv::BoundedPortableBinaryInputArchive ar(stream);
    // The row "kept" is there before both failing loads below, so the last check can tell whether
    // either of them touched the target.
    Table<Type::sheetStock> table{{QStringLiteral("kept"), 1}};
    try {
        zorv::rowapi::loadRows<Type::sheetStock>(ar, table);
        FAIL() << "no exception";
    } catch (const cereal::Exception &error) {
        // The 22 bytes are flag 1, count 8, version 4, text length 8 and one byte of text. After
        // the count 13 bytes are left, enough for the 12 of a smallest row, so the count check
        // passes and the failure comes from the text itself.
        EXPECT_STREQ(error.what(), "Failed to read 2 bytes from input stream! Read 1");
    }
    // A row count that the rest cannot hold names the bytes its rows would need at least.
    std::istringstream counted(BlobBytes::littleEndian().u64(2).u32(0).text("S1").i32(3).blob().toStdString(),
                               std::ios::binary);
    zorv::BoundedPortableBinaryInputArchive countedArchive(counted);
    try {
        zorv::rowapi::loadRows<Type::sheetStock>(countedArchive, table);
        FAIL() << "no exception";
    } catch (const cereal::Exception &error) {
        // Two rows need at least 2 * 12 = 24 bytes. The 18 left are the version's 4 and the single
        // row's 14, which shows that the check is made before the version is read.
        EXPECT_STREQ(error.what(), "Failed to read 24 bytes from input stream! Read 18");
    }
    EXPECT_EQ(table.front().sheetId, "kept"); // a failed load leaves the target alone
}

// A stream that cannot tell its length (a decompressing stream): counts cannot be checked
// up front, so storage grows only with the data that really arrives.
class UnseekableBuffer : public std::streambuf
{
public:
    // Overrides no seek function, and the default ones of std::streambuf report failure, which is
    // what makes the length unknown. At the end of the bytes the default underflow reports the end
    // of the stream.
    explicit UnseekableBuffer(std::string bytes)
        : bytes(std::move(bytes))
    {
        // The pointers must go to the member, hence this->: the parameter of the same name has
        // been moved from and is gone after construction.
        setg(this->bytes.data(), this->bytes.data(), this->bytes.data() + this->bytes.size());
    }

private:
    // The read area points into this string, so it must not change while the stream is in use.
    std::string bytes;
};

TEST(TableBlobReader, StreamsOfUnknownLengthFailAtTheEndOfTheirData)
{
    // Claims 2^60 rows and holds two. Reserving for the count would fail for lack of memory;
    // reading row by row ends in the cereal exception when the third row finds no data.
    UnseekableBuffer rowsBuffer(stockBlob(std::uint64_t(1) << 60).blob().toStdString());
    std::istream rowsStream(&rowsBuffer);
    cereal::PortableBinaryInputArchive rowsArchive(rowsStream);
    // Makes sure the loads below really take the path without a known length.
    ASSERT_EQ(zorv::bytesLeft(rowsArchive), std::nullopt);
    Table<Type::sheetStock> table;
    EXPECT_THROW(zorv::rowapi::loadRows<Type::sheetStock>(rowsArchive, table), cereal::Exception);

    // The same for a text: it claims 2^30 bytes, and the 11 bytes that follow are all there is.
    UnseekableBuffer textBuffer(BlobBytes::littleEndian().u64(std::uint64_t(1) << 30).text("abc").blob().toStdString());
    std::istream textStream(&textBuffer);
    cereal::PortableBinaryInputArchive textArchive(textStream);
    QString text;
    EXPECT_THROW(cereal::load(textArchive, text), cereal::Exception);

    // The missing length alone is no reason to fail: a complete blob loads from such a stream,
    // into the table the failed load was given.
    UnseekableBuffer goodBuffer(stockBlob(2).blob().toStdString());
    std::istream goodStream(&goodBuffer);
    cereal::PortableBinaryInputArchive goodArchive(goodStream);
    zorv::rowapi::loadRows<Type::sheetStock>(goodArchive, table);
    EXPECT_EQ(table, stock);
}

TEST(TableBlobReader, TextsAreDecodedAsUtf8)
{
    const auto read = [](std::string_view bytes) {
        return zorv::rowapi::tableBlobToTable<Type::sheetStock>(
            BlobBytes::littleEndian().u64(1).u32(0).text(bytes).i32(0).blob());
    };
    EXPECT_EQ(read("\xC3\xA4")->front().sheetId, QStringLiteral("\u00e4"));
    // The length is passed explicitly because a plain literal would end at the zero byte; in the
    // stored text that byte is an ordinary character.
    EXPECT_EQ(read(std::string_view("a\0b", 3))->front().sheetId.size(), 3);
    // The byte FF cannot occur in UTF-8. It becomes the replacement character and the row is still
    // read.
    EXPECT_EQ(read("\xFF")->front().sheetId, QString(QChar::ReplacementCharacter));
}

TEST(TableBlobReader, AnyFlagByteButZeroIsTrue)
{
    const auto blob = [](std::uint8_t flag) {
        return BlobBytes::littleEndian().u64(1).u32(2).text("S").f64(0.5).f64(0.25).u8(flag).blob();
    };
    EXPECT_FALSE(zorv::rowapi::tableBlobToTable<Type::sheetModulus>(blob(0))->front().applyToAll);
    EXPECT_TRUE(zorv::rowapi::tableBlobToTable<Type::sheetModulus>(blob(1))->front().applyToAll);
    EXPECT_TRUE(zorv::rowapi::tableBlobToTable<Type::sheetModulus>(blob(0x7E))->front().applyToAll);
}

// A blob does not say which table it holds, so the caller's type decides the layout. The two
// material types share theirs and can be read as each other; a sheet row has three 8-byte numbers
// besides its texts, and asking for it gives no table.
TEST(TableBlobReader, ABlobIsReadWithTheLayoutOfTheTypeAskedFor)
{
    const QByteArray cutting = zorv::rowapi::tableToTableBlob<Type::sheetCuttingMaterial>(
        {{QStringLiteral("st"), QStringLiteral("Steel")}});
    const auto bending = zorv::rowapi::tableBlobToTable<Type::sheetBendingMaterial>(cutting);
    ASSERT_TRUE(bending);
    EXPECT_EQ(bending->front().name, "Steel");
    EXPECT_EQ(zorv::rowapi::tableBlobToTable<Type::sheet>(cutting), std::nullopt);
}

// Rows stored by older program versions: the fields they lack keep their defaults or get
// the values listed for their type.
TEST(TableBlobReaderVersions, BendTimeVersionZeroHasNoUnitTime)
{
    // The missing value is the fourth field of the row, not the last, so the fourth stored number,
    // 0.25, has to land in the fifth field and 0.0 in the gap.
    const auto read = zorv::rowapi::tableBlobToTable<Type::bendTime>(
        BlobBytes::littleEndian().u64(1).u32(0).f64(100).f64(5).f64(0.5).f64(0.25).blob());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->front(), (Row<Type::bendTime>{100, 5, 0.5, 0.0, 0.25}));
}

TEST(TableBlobReaderVersions, TransportationCostsOfVersionsZeroAndOne)
{
    // Version 1 appends two texts and a number to the stored row, yet the texts are the first two
    // fields in memory, so stored and member order differ. What a version lacks becomes empty or
    // 0, except the last field, which gets 10000.
    const auto zero = zorv::rowapi::tableBlobToTable<Type::transportationCosts>(
        BlobBytes::littleEndian().u64(1).u32(0).text("P").f64(1).f64(2).f64(3).blob());
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->front(), (Row<Type::transportationCosts>{{}, {}, QStringLiteral("P"), 1, 2, 3, 0, 0, 10000}));
    const auto one = zorv::rowapi::tableBlobToTable<Type::transportationCosts>(
        BlobBytes::littleEndian().u64(1).u32(1).text("P").f64(1).f64(2).f64(3).text("T").text("Truck").f64(4).blob());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->front(), (Row<Type::transportationCosts>{QStringLiteral("T"), QStringLiteral("Truck"),
                                                             QStringLiteral("P"), 1, 2, 3, 4, 0, 10000}));
}

TEST(TableBlobReaderVersions, SheetsOfEveryVersion)
{
    // Version 0 has neither name nor description: the identifier serves as the name too, and the
    // description stays empty.
    const auto zero = zorv::rowapi::tableBlobToTable<Type::sheet>(
        BlobBytes::littleEndian().u64(1).u32(0).text("S").text("M").f64(3000).f64(1500).f64(2).blob());
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->front(), (Row<Type::sheet>{QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("M"), 3000,
                                               1500, 2, QString()}));

    const Row<Type::sheet> expected{QStringLiteral("S"), QStringLiteral("Sheet"), QStringLiteral("M"), 3000, 1500, 2,
                                    QStringLiteral("d")};
    // These versions share one layout, with the description stored third though it is the last
    // field of the row. Version 7 is higher than the 3 that the writer stores and is read the same
    // way.
    for (const std::uint32_t version : {1u, 2u, 3u, 7u}) {
        const auto read = zorv::rowapi::tableBlobToTable<Type::sheet>(BlobBytes::littleEndian()
                                                                          .u64(1)
                                                                          .u32(version)
                                                                          .text("S")
                                                                          .text("Sheet")
                                                                          .text("d")
                                                                          .text("M")
                                                                          .f64(3000)
                                                                          .f64(1500)
                                                                          .f64(2)
                                                                          .blob());
        ASSERT_TRUE(read) << version;
        EXPECT_EQ(read->front(), expected) << version;
    }
}

TEST(TableBlobReaderVersions, DieGroupsOfVersionsZeroAndOne)
{
    // The number is stored right after the identifier but is the last field in memory. Version 0
    // takes the identifier as name; version 1 adds a name, and the third text stays empty in both.
    const auto zero = zorv::rowapi::tableBlobToTable<Type::upperDieGroup>(
        BlobBytes::littleEndian().u64(1).u32(0).text("U").f64(0.8).blob());
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->front(), (Row<Type::upperDieGroup>{QStringLiteral("U"), QStringLiteral("U"), QString(), 0.8}));
    const auto one = zorv::rowapi::tableBlobToTable<Type::lowerDieGroup>(
        BlobBytes::littleEndian().u64(1).u32(1).text("L").f64(12).text("Lower").blob());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->front(), (Row<Type::lowerDieGroup>{QStringLiteral("L"), QStringLiteral("Lower"), QString(), 12}));
}

TEST(TableBlobReaderVersions, FieldsAddedLaterKeepTheirDefaults)
{
    const auto thread = zorv::rowapi::tableBlobToTable<Type::screwThread>(
        BlobBytes::littleEndian().u64(1).u32(0).text("M6").text("M6").f64(5).f64(10).blob());
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->front().symmetricTolerance, 0.01);

    const auto modulus = zorv::rowapi::tableBlobToTable<Type::sheetModulus>(
        BlobBytes::littleEndian().u64(1).u32(1).text("S").f64(0.5).f64(0.25).blob());
    ASSERT_TRUE(modulus);
    EXPECT_EQ(modulus->front(), (Row<Type::sheetModulus>{QStringLiteral("S"), 0.5, 0.25, false}));

    const auto packaging = zorv::rowapi::tableBlobToTable<Type::packaging>(
        BlobBytes::littleEndian().u64(1).u32(1).text("B").text("Box").f64(1).f64(2).f64(3).f64(4).f64(5).f64(6).f64(7).f64(8).blob());
    ASSERT_TRUE(packaging);
    EXPECT_EQ(packaging->front(),
              (Row<Type::packaging>{QStringLiteral("B"), QStringLiteral("Box"), 1, 2, 3, 4, 5, 6, 7, 8, 0}));

    // Version 0 has one text between the type and the two flags where version 1 has two; the row's
    // fifth field stays empty. The flags 0 and 1 differ so that a swap would show.
    const auto process = zorv::rowapi::tableBlobToTable<Type::process>(
        BlobBytes::littleEndian().u64(1).u32(0).text("P").text("").i32(7).text("Laser").u8(0).u8(1).text("d").blob());
    ASSERT_TRUE(process);
    EXPECT_EQ(process->front(), (Row<Type::process>{QStringLiteral("P"), QString(), static_cast<zorv::ProcessType>(7),
                                                     QStringLiteral("Laser"), QString(), false, true,
                                                     QStringLiteral("d")}));

    // The three stored numbers are the last three fields; the three in front of them were added
    // later and become 0.
    const auto limits = zorv::rowapi::tableBlobToTable<Type::dimensionConstraints>(
        BlobBytes::littleEndian().u64(1).u32(0).text("P").f64(1).f64(2).f64(3).blob());
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->front(), (Row<Type::dimensionConstraints>{QStringLiteral("P"), 0, 0, 0, 1, 2, 3}));

    // The one stored thickness, 20, is not the minimum, which stays 0.
    const auto range = zorv::rowapi::tableBlobToTable<Type::laserSheetCuttingMaxThickness>(
        BlobBytes::littleEndian().u64(1).u32(0).text("c").text("g").f64(20).blob());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->front().minThickness, 0.0);
}

TEST(TableBlobBase64, DecodingSkipsWhatIsNotBase64)
{
    const QByteArray blob = stockBlob(2).blob();
    const QString plain = QString::fromLatin1(blob.toBase64());
    QString wrapped;
    for (int i = 0; i < plain.size(); i += 76)
        wrapped += plain.mid(i, 76) + QLatin1Char('\n');
    QString unpadded = plain;
    // The 41 bytes encode to 56 characters, the last one a padding sign, so this variant really
    // differs from the plain text.
    while (unpadded.endsWith(QLatin1Char('=')))
        unpadded.chop(1);
    QString equalsInside = plain;
    equalsInside.insert(8, QLatin1Char('='));

    for (const QString &text : {plain, wrapped, unpadded, equalsInside})
        EXPECT_EQ(zorv::rowapi::tableFromBase64Blob<Type::sheetStock>(text), stock) << text.toStdString();
    EXPECT_EQ(zorv::rowapi::tableFromBase64Blob<Type::sheetStock>(QString()), std::nullopt);
    // Padding alone decodes to no bytes, so not even the byte order flag is there; that is no
    // table, not an empty one.
    EXPECT_EQ(zorv::rowapi::tableFromBase64Blob<Type::sheetStock>(QStringLiteral("====")), std::nullopt);
}

// The stored index comes before the row count and names the alternative to load. Index 43 is the
// stock table, so the four sheet rows the target starts with must give way to another row type,
// not be added to.
TEST(AnyTableReader, TheTypeIndexSelectsTheRowTypeAndReplacesTheTarget)
{
    const std::string bytes = BlobBytes::littleEndian().i32(43).u64(2).u32(0).text("S1").i32(3).text("S2").i32(-7)
                                  .blob()
                                  .toStdString();
    std::istringstream stream(bytes, std::ios::binary);
    zorv::BoundedPortableBinaryInputArchive ar(stream);
    zorv::rowapi::AnyTable table = zorv::rowapi::makeAnyTable<Type::sheet>(Table<Type::sheet>(4));
    zorv::rowapi::loadAnyTable(ar, table);
    ASSERT_EQ(zorv::rowapi::typeOf(table), Type::sheetStock);
    EXPECT_EQ(std::get<Table<Type::sheetStock>>(table), stock);
}

TEST(AnyTableReader, IndicesOutsideTheTypesFailWithTheirOwnMessages)
{
    // Writes an index and an empty table, which is complete without a version, so a valid index
    // loads without error and a failure can come from the index alone.
    const auto failure = [](std::int32_t index) {
        std::istringstream stream(BlobBytes::littleEndian().i32(index).u64(0).blob().toStdString(), std::ios::binary);
        zorv::BoundedPortableBinaryInputArchive ar(stream);
        zorv::rowapi::AnyTable table;
        try {
            zorv::rowapi::loadAnyTable(ar, table);
        } catch (const cereal::Exception &error) {
            return std::string(error.what());
        }
        return std::string("no exception");
    };
    // 57 is one past the last index, as 56 still loads below. A negative index fails with a
    // different message, so the two cases must stay apart.
    EXPECT_EQ(failure(57), "Invalid 'index' selector when deserializing std::variant");
    EXPECT_EQ(failure(-1), "Error traversing variant during load");
    EXPECT_EQ(failure(56), "no exception");
}

} // namespace
