// Blobs of tables (the writer and the reader) and the table data of the table server's GET
// replies, with the log lines of every rejected input.

#include "blobbytes.hpp"
#include "logcapture.hpp"
#include "rowfiller.hpp"

#include "zorvbase/databaseutilities.hpp"
#include "zorvbase/data/tableblob.hpp"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tablestest::BlobBytes;
using tablestest::hex;
using zorv::rowapi::AnyTables;
using zorv::rowapi::makeAnyTable;
using zorv::rowapi::Row;
using zorv::rowapi::Table;
using zorv::rowapi::Type;

// Log lines as "level|file|function|message".
struct Log : d3test::LogCapture
{
    Log()
        : d3test::LogCapture("%l|%s|%!|%v")
    {
    }
};

std::string error(const std::string &function, const std::string &message)
{
    return "error|databaseutilities.cpp|" + function + "|" + message;
}

const Table<Type::sheetStock> stockS1{{QStringLiteral("S1"), 3}};
const Table<Type::sheetStock> stockS2{{QStringLiteral("S2"), -7}};

// Two sheetStock tables around an empty sheet table, in the byte order of `bytes`: the
// class version of sheetStock stands only before the first of its rows.
BlobBytes threeTables(BlobBytes bytes)
{
    return std::move(bytes.u64(3)
                         .i32(43).u64(1).u32(0).text("S1").i32(3)
                         .i32(21).u64(0)
                         .i32(43).u64(1).text("S2").i32(-7));
}

AnyTables threeTablesList()
{
    return {makeAnyTable<Type::sheetStock>(stockS1), makeAnyTable<Type::sheet>({}),
            makeAnyTable<Type::sheetStock>(stockS2)};
}

TEST(BlobOfTables, WritesTheListByteForByte)
{
    EXPECT_EQ(hex(zorv::userTablesToBlob({})), "01 00 00 00 00 00 00 00 00");
    const QByteArray price = zorv::userTablesToBlob({makeAnyTable<Type::sheetPrice>({{QStringLiteral("s1"), 2.5}})});
    EXPECT_EQ(hex(price), "01 01 00 00 00 00 00 00 00 17 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 "
                          "02 00 00 00 00 00 00 00 73 31 00 00 00 00 00 00 04 40");
    EXPECT_EQ(hex(zorv::userTablesToBlob(threeTablesList())), hex(threeTables(BlobBytes::littleEndian()).blob()));
}

TEST(BlobOfTables, ListsComeBackInOrder)
{
    // Compared without printing: gtest would show rows as raw bytes only.
    EXPECT_TRUE(zorv::blobToUserTables(zorv::userTablesToBlob({})) == AnyTables{});
    EXPECT_TRUE(zorv::blobToUserTables(threeTables(BlobBytes::littleEndian()).blob()) == threeTablesList());
    // Big-endian blobs (flag 0) read the same tables; bytes after the last table are not read.
    EXPECT_TRUE(zorv::blobToUserTables(threeTables(BlobBytes::bigEndian()).blob()) == threeTablesList());
    EXPECT_TRUE(zorv::blobToUserTables(threeTables(BlobBytes::littleEndian()).u64(99).blob()) == threeTablesList());
    EXPECT_TRUE(zorv::blobToUserTables(BlobBytes::littleEndian().u64(1).i32(3).u64(0).blob()) ==
                AnyTables{makeAnyTable<Type::sheetBendingMaterialMapping>({})});

    // Every table type with rows that use every kind of value, then each type once more.
    AnyTables all;
    for (int round = 0; round < 2; ++round) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (all.push_back(makeAnyTable<static_cast<Type>(I)>(
                 {tablestest::filledRow<static_cast<Type>(I)>(int(I) + round), Row<static_cast<Type>(I)>{}})),
             ...);
        }(std::make_index_sequence<zorv::rowapi::typeCount>{});
    }
    EXPECT_TRUE(zorv::blobToUserTables(zorv::userTablesToBlob(all)) == all);
}

// Every failure gives no tables and one log line with the archive's reason; counts that
// the blob cannot hold are refused before anything is reserved for them.
TEST(BlobOfTables, InvalidBlobsGiveNoTablesAndSayWhy)
{
    const std::uint64_t huge = std::uint64_t(1) << 60;
    struct Case
    {
        const char *name;
        QByteArray blob;
        std::string reason;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "Failed to read 1 bytes from input stream! Read 0"},
        {"index 57", BlobBytes::littleEndian().u64(1).i32(57).u64(0).blob(),
         "Invalid 'index' selector when deserializing std::variant"},
        {"index -1", BlobBytes::littleEndian().u64(1).i32(-1).u64(0).blob(), "Error traversing variant during load"},
        // A table takes at least 12 bytes, a sheetStock row 12, a text its byte count.
        {"table count", BlobBytes::littleEndian().u64(huge).i32(43).u64(0).blob(),
         "Failed to read " + std::to_string(huge * 12) + " bytes from input stream! Read 12"},
        {"row count", BlobBytes::littleEndian().u64(1).i32(43).u64(huge).u32(0).text("S1").i32(3).blob(),
         "Failed to read " + std::to_string(huge * 12) + " bytes from input stream! Read 18"},
        {"text length", BlobBytes::littleEndian().u64(1).i32(43).u64(1).u32(0).u64(huge).i32(3).blob(),
         "Failed to read " + std::to_string(huge) + " bytes from input stream! Read 4"},
        {"second table cut", threeTables(BlobBytes::littleEndian()).blob().chopped(1),
         "Failed to read 4 bytes from input stream! Read 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        EXPECT_FALSE(zorv::blobToUserTables(c.blob));
        EXPECT_EQ(log.lines(), std::vector<std::string>{error("blobToUserTables", "Table blob invalid:  " + c.reason)});
    }
    // Every cut-off blob fails, never with the tables before the cut.
    const QByteArray blob = threeTables(BlobBytes::littleEndian()).blob();
    for (int size = 0; size < blob.size(); ++size) {
        Log log;
        EXPECT_FALSE(zorv::blobToUserTables(blob.left(size))) << size;
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].rfind(error("blobToUserTables", "Table blob invalid:  Failed to read "), 0), 0u);
    }
}

TEST(GetReplyData, VersionedDataIsTheDecodedBlob)
{
    const QByteArray blob = threeTables(BlobBytes::littleEndian()).blob();
    QString base64 = QString::fromLatin1(blob.toBase64());
    base64.insert(8, QStringLiteral("\r\n *"));
    Log log;
    const QByteArray read = zorv::extractTableBlobFromGetReplyData(
        QJsonObject{{"type", "versionedUserTable"}, {"data", base64}, {"dbRevNumber", 4}});
    EXPECT_EQ(read, blob);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(zorv::blobToUserTables(read) == threeTablesList());
}

// Legacy data: the readable tables in type order, whatever the order of the members.
TEST(GetReplyData, LegacyDataIsTheBlobOfTheReadableTables)
{
    const QJsonObject legacy{
        {"sheetStock", R"({"value0":[{"cereal_class_version":0,"sheetId":{"value0":"S1"},"count":3}]})"},
        {"sheet", R"({"value0":[{"cereal_class_version":3,"identifier":{"value0":"S"}}]})"}, // lacks keys
        {"sheetPrice", R"({"value0":[]})"},
        {"unknownTable", R"({"value0":[]})"},
    };
    Log log;
    const QByteArray blob =
        zorv::extractTableBlobFromGetReplyData(QJsonObject{{"type", "legacyUserTable"}, {"data", legacy}});
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(zorv::blobToUserTables(blob) ==
                (AnyTables{makeAnyTable<Type::sheetPrice>({}), makeAnyTable<Type::sheetStock>(stockS1)}));
    // No readable table: a blob of no tables, which reads as an empty list.
    const QByteArray none = zorv::legacyTableToTableBlob(QJsonObject{{"unknownTable", "{}"}});
    EXPECT_EQ(hex(none), "01 00 00 00 00 00 00 00 00");
    EXPECT_TRUE(zorv::blobToUserTables(none) == AnyTables{});
}

TEST(GetReplyData, UnusableRepliesGiveNoBlobAndSayWhy)
{
    struct Case
    {
        const char *name;
        QJsonObject reply;
        std::string function;
        std::string message;
    };
    const std::string versionedInvalid = "GET reply for versioned user table data invalid";
    const Case cases[] = {
        {"type with a capital", {{"type", "VersionedUserTable"}, {"data", "AQ=="}}, "extractTableBlobFromGetReplyData",
         "Unexpected GET reply type: VersionedUserTable"},
        {"no type", {{"data", "AQ=="}}, "extractTableBlobFromGetReplyData", "Unexpected GET reply type: "},
        {"type no string", {{"type", 1}}, "extractTableBlobFromGetReplyData", "Unexpected GET reply type: "},
        {"type with a line break", {{"type", "a\nb"}}, "extractTableBlobFromGetReplyData",
         "Unexpected GET reply type: a\\nb"},
        {"versioned without data", {{"type", "versionedUserTable"}}, "extractVersionedUserTableBlob",
         versionedInvalid},
        {"versioned data no string", {{"type", "versionedUserTable"}, {"data", QJsonObject{}}},
         "extractVersionedUserTableBlob", versionedInvalid},
        {"legacy without data", {{"type", "legacyUserTable"}}, "legacyTableToTableBlob",
         "GET reply for legacy user table data invalid"},
        {"legacy data no object", {{"type", "legacyUserTable"}, {"data", "{}"}}, "legacyTableToTableBlob",
         "GET reply for legacy user table data invalid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        EXPECT_TRUE(zorv::extractTableBlobFromGetReplyData(c.reply).isEmpty());
        EXPECT_EQ(log.lines(), std::vector<std::string>{error(c.function, c.message)});
    }
    // Empty versioned data decodes to an empty blob, which the reader rejects.
    Log log;
    const QByteArray empty = zorv::extractTableBlobFromGetReplyData({{"type", "versionedUserTable"}, {"data", ""}});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(zorv::blobToUserTables(empty));
    EXPECT_EQ(log.lines(), std::vector<std::string>{error(
                               "blobToUserTables", "Table blob invalid:  Failed to read 1 bytes from input stream! Read 0")});
}

} // namespace
