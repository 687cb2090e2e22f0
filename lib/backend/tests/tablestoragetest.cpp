// Storage keys, settings keys, hexadecimal text, the table decoding steps, the reading of
// table server replies and the error names.

#include "connectionfsm.hpp"
#include "databasefsm.hpp"
#include "tablestoragekeys.hpp"

#include "zorvbase/data/tableblob.hpp"
#include "logcapture.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QTranslator>
#include <QtEndian>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zorv::rowapi::Type;
using namespace zorv::backend;

// The loop over allTypes catches a type whose name or row version does not survive the round trip
// through the key text; the literal keys pin the spelling itself, which a round trip alone would
// not notice changing.
TEST(TableStorageKeys, EveryKeyParsesBackToItsTypeAndRowVersion)
{
    // The last two numbers are the major version and the row version, so a table stored under
    // another row version has a different key: sheet stands at row version 3 and gives
    // table_sheet_0_3.
    EXPECT_EQ(tableStorageKey(Type::sheetMaterial), QStringLiteral("table_sheetMaterial_0_0"));
    EXPECT_EQ(tableStorageKey(Type::sheet), QStringLiteral("table_sheet_0_3"));
    EXPECT_EQ(tableStorageKey<Type::sheet>(), QStringLiteral("table_sheet_0_3"));
    EXPECT_EQ(tableStorageKey(Type::tubeMaterialScrapValue), QStringLiteral("table_tubeMaterialScrapValue_0_0"));
    for (Type type : zorv::rowapi::allTypes) {
        const auto key = zorv::rowapi::parseTableKey(tableStorageKey(type));
        ASSERT_TRUE(key) << static_cast<int>(type);
        EXPECT_EQ(key->type, type);
        EXPECT_EQ(key->majorVersion, 0);
        EXPECT_EQ(key->rowVersion, static_cast<std::int32_t>(zorv::rowapi::rowVersion(type)));
    }
    // A number outside the enum gives a null string, not merely an empty one, so callers can tell
    // "no such type" from a key.
    for (int bad : {57, -1, 1000}) {
        EXPECT_TRUE(tableStorageKey(static_cast<Type>(bad)).isNull()) << bad;
    }
}

TEST(TableStorageKeys, SettingsKeysAndHexText)
{
    EXPECT_EQ(localSettingsKey(StringKey::databaseTableCacheChecksum), QStringLiteral("String/database_table_cache_checksum"));
    EXPECT_EQ(localSettingsKey(BoolCacheKey::tableCacheAvailable), QStringLiteral("BoolCache/table_cache_available"));
    EXPECT_EQ(localSettingsKey(ByteArrayIniKey::tableCacheData), QStringLiteral("ByteArrayIni/table_cache_data"));
    // Unlike tableStorageKey, an unknown settings key still yields its group prefix with nothing
    // after the slash, so the result is neither null nor empty.
    EXPECT_EQ(localSettingsKey(static_cast<BoolCacheKey>(3)), QStringLiteral("BoolCache/"));
    EXPECT_EQ(localSettingsKey(static_cast<StringKey>(8)), QStringLiteral("String/"));

    // 0x00 and 0x0a show that each byte takes two lower-case digits, leading zero included. The
    // old content of the output string is replaced, not appended to, and an empty range therefore
    // clears it.
    const std::array<unsigned char, 3> bytes = {0x00, 0x0a, 0xff};
    std::string out = "old";
    toHexString(bytes.data(), bytes.data() + bytes.size(), out);
    EXPECT_EQ(out, "000aff");
    toHexString(bytes.data(), bytes.data(), out);
    EXPECT_EQ(out, "");
}

// A blob written by hand: flag, count, version and the rows of sheetModulus in a given
// byte order.
class BlobWriter
{
public:
    // The order flag is one byte and comes first, because a reader needs it before it can make
    // sense of any number that follows.
    explicit BlobWriter(bool littleEndian) : little(littleEndian) { bytes.append(char(littleEndian ? 1 : 0)); }
    template <typename T>
    BlobWriter &number(T value)
    {
        // The value is copied in the byte order of the machine and reversed for a big-endian blob,
        // which presumes that the tests run on a little-endian machine. The 32-bit number 2
        // becomes 02 00 00 00, or 00 00 00 02 after the reversal.
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        if (!little)
            std::reverse(raw, raw + sizeof(T));
        bytes.append(raw, sizeof(T));
        return *this;
    }
    BlobWriter &text(const QByteArray &utf8)
    {
        // The length prefix is 64 bits wide and counts UTF-8 bytes, not characters.
        number<std::uint64_t>(static_cast<std::uint64_t>(utf8.size()));
        bytes.append(utf8);
        return *this;
    }
    // Fields were added at the end of the row: y from version 1, the flag from version 2. With the
    // id "s1" a version 0 row takes 8 + 2 + 8 = 18 bytes, version 1 takes 26 and version 2 takes
    // 27. Arguments the version does not have are dropped without notice.
    BlobWriter &modulusRow(std::uint32_t version, const QByteArray &id, double x, double y, bool all)
    {
        text(id).number(x);
        if (version >= 1)
            number(y);
        if (version >= 2)
            bytes.append(char(all ? 1 : 0));
        return *this;
    }
    QByteArray bytes;

private:
    bool little;
};

using Modulus = zorv::rowapi::Row<Type::sheetModulus>;

TEST(TableDecoding, BlobsOfEveryVersionAndByteOrder)
{
    // An empty table ends after the count, with no version number behind it, and must decode to a
    // present but empty table. Zero bytes, in contrast, give no table at all.
    EXPECT_EQ(deserializeTable<Type::sheetModulus>(BlobWriter(true).number<std::uint64_t>(0).bytes),
              std::optional(zorv::rowapi::Table<Type::sheetModulus>{}));
    EXPECT_FALSE(deserializeTable<Type::sheetModulus>(QByteArray()));

    // The version is written once, after the count, and holds for both rows. The flag is true in
    // each row, so a decoder that fails to read it cannot pass by falling back to false.
    const auto twoRows = [](bool little, std::uint32_t version) {
        BlobWriter w(little);
        w.number<std::uint64_t>(2).number(version);
        w.modulusRow(version, "s1", 0.5, 0.25, true).modulusRow(version, "s2", 0.75, 0.125, true);
        return w.bytes;
    };
    const auto v2 = deserializeTable<Type::sheetModulus>(twoRows(true, 2));
    ASSERT_TRUE(v2);
    EXPECT_EQ(*v2, (zorv::rowapi::Table<Type::sheetModulus>{Modulus{"s1", 0.5, 0.25, true}, Modulus{"s2", 0.75, 0.125, true}}));
    EXPECT_EQ(deserializeTable<Type::sheetModulus>(twoRows(false, 2)), v2);
    // Decoding stops after the counted rows, so surplus bytes are no error.
    EXPECT_EQ(deserializeTable<Type::sheetModulus>(twoRows(true, 2) + QByteArray("trailing")), v2);
    // A version above 2 is read with the layout of version 2; the writer also produces that layout
    // for 7, since its checks are lower bounds.
    EXPECT_EQ(deserializeTable<Type::sheetModulus>(twoRows(true, 7)), v2);

    // Fields that an older version lacks take default values: version 1 loses the flag, which
    // reads as false although true was passed to the writer, and version 0 also reads y as 0.0.
    const auto v1 = deserializeTable<Type::sheetModulus>(twoRows(true, 1));
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->at(0), (Modulus{"s1", 0.5, 0.25, false}));
    const auto v0 = deserializeTable<Type::sheetModulus>(twoRows(true, 0));
    ASSERT_TRUE(v0);
    EXPECT_EQ(v0->at(1), (Modulus{"s2", 0.75, 0.0, false}));

    // The count promises two rows but only one follows. The whole table is refused; the complete
    // first row is not handed out as a partial result.
    BlobWriter cut(true);
    cut.number<std::uint64_t>(2).number<std::uint32_t>(2).modulusRow(2, "s1", 0.5, 0.25, true);
    EXPECT_FALSE(deserializeTable<Type::sheetModulus>(cut.bytes));
}

TEST(TableDecoding, EntryAndListStepsFillOrEmptyTheirSlotAndLog)
{
    const auto good = zorv::rowapi::tableToTableBlob<Type::sheetModulus>({Modulus{"s", 0.5, 0.5, true}});
    const zorv::rowapi::TableKey key{Type::sheetModulus, 0, 2};
    const vnqtbase::KvStoreClient::KvStoreEntryArgs args{"c", "u", "table_sheetModulus_0_2"};
    TableSlots slots;

    applyTableEntry(key, slots, args, good);
    // The slot index is the number of the type, 22 for sheetModulus, and the same number selects
    // the alternative inside the table variant. Reordering the types would break both uses here.
    const auto *keyed = std::get_if<KeyedTable>(&slots[22]);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->rowVersion, 2);
    EXPECT_EQ(std::get<22>(keyed->table).size(), 1u);

    {
        d3test::LogCapture log;
        // A step whose type differs from the key's must return before looking at the bytes: these
        // are empty and would otherwise be logged as an error and cost the slot its table.
        applyTableEntry<Type::sheet>(key, slots, args, QByteArray()); // another type's step
        EXPECT_TRUE(log.lines().empty());
        EXPECT_TRUE(std::holds_alternative<KeyedTable>(slots[22]));
        // With the matching type the same empty bytes are a failure, and the table held until now
        // is dropped, so a stale table cannot pass for the result of this entry.
        applyTableEntry(key, slots, args, QByteArray());
        EXPECT_EQ(log.lines(), std::vector<std::string>{"error|databasefsm.cpp|Database (DatabaseFsm):  failed to "
                                                        "de-serialize table for key table_sheetModulus_0_2: its 0 "
                                                        "bytes are no table"});
        EXPECT_TRUE(std::holds_alternative<std::monostate>(slots[22]));
    }

    // Listed values carry the blob as Base64 text. The table has no rows, yet its slot is filled,
    // which keeps "empty table" apart from "no table". This path stores a plain AnyTable, not a
    // KeyedTable.
    KeyValueStorageEntry listed{"sheetPrice", QString::fromLatin1(zorv::rowapi::tableToTableBlob<Type::sheetPrice>({}).toBase64()), 1};
    applyListedTable(Type::sheetPrice, slots, listed);
    EXPECT_TRUE(std::holds_alternative<zorv::rowapi::AnyTable>(slots[23]));
    d3test::LogCapture log;
    listed.value = QStringLiteral("AQ");
    applyListedTable(Type::sheetPrice, slots, listed);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "error|databasefsm.cpp|Database (DatabaseFsm):  failed to de-serialize table of type sheetPrice"});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(slots[23]));
}

// An event as text, for the table of replies.
std::string describe(const ServerReplyEvent &event)
{
    // The last branch takes whatever type is left and uses its entries member, so a new event type
    // without one fails to compile here. An entry reads as key=value/maxVersion, for instance
    // sheet=AQ==/3.
    return std::visit(
        [](const auto &e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ServerReplyError>)
                return "serverReplyError";
            else if constexpr (std::is_same_v<E, RootInformationReply>)
                return "rootInformationReply " + std::to_string(e.eulaVersion);
            else if constexpr (std::is_same_v<E, LegacyTableBlobReply>)
                return "legacyTableBlobReply " + e.blob.toStdString();
            else {
                std::string text = "legacyEntriesReply";
                for (const KeyValueStorageEntry &entry : e.entries)
                    text.append(QStringLiteral(" %1=%2/%3").arg(entry.key, entry.value).arg(entry.maxVersion).toStdString());
                return text;
            }
        },
        event);
}

TEST(ServerReplies, BodiesGiveEventsAndLogLines)
{
    // This is one member without the surrounding braces, so that cases can place "error" or "logo"
    // beside it in the same object.
    const std::string root = R"("rootInformation": {"running": true, "minVersionMajor": 1, "minVersionMinor": 0,
        "minVersionPatch": 0, "latestVersionMajor": 1, "latestVersionMinor": 16, "latestVersionPatch": 3,
        "eulaVersion": 4, "dbRevNumber": 9})";
    // The text stops inside the open data array; each case adds its entries and closes with ]}}.
    const std::string entries = R"({"getReply": {"type": "keyValueStorageEntries", "dbRevNumber": 7, "data": [)";
    const std::string nothing = "error|connectionfsm.cpp|Database (ConnectionFsm):  reply holds nothing to act on.";
    const std::string maxVersionLine = "error|connectionfsm.cpp|Database (ConnectionFsm):  GET reply obj invalid.  "
                                       "Expecting 'maxVersion' to be a valid integral value.";
    struct Case
    {
        std::string body;
        std::vector<std::string> events;
        std::vector<std::string> log;
    };
    // Events are compared in order. "error" suppresses the root information beside it, whereas an
    // unknown "logo" reports an error and the root information still follows. Only a missing
    // eulaVersion is tolerated, as 0, among the omissions tried. For maxVersion 3.0 counts as
    // integral, but 1.5, -1 and null do not. One bad entry discards the whole list, the good entry
    // "a" included.
    const std::vector<Case> cases = {
        {"", {"serverReplyError"}, {nothing}},
        {"{}", {"serverReplyError"}, {nothing}},
        {R"({"unknown": 1})", {"serverReplyError"}, {nothing}},
        {"[]", {"serverReplyError"}, {}},
        {"no json", {"serverReplyError"}, {}},
        {"{\"error\": 1, " + root + "}", {"serverReplyError"}, {}},
        {"{\"logo\": 1, " + root + "}", {"serverReplyError", "rootInformationReply 4"}, {}},
        {R"({"rootInformation": {"running": true, "minVersionMajor": 1, "minVersionMinor": 0, "minVersionPatch": 0,
            "latestVersionMajor": 1, "latestVersionMinor": 16, "latestVersionPatch": 3, "dbRevNumber": 9}})",
         {"rootInformationReply 0"}, {}},
        {R"({"rootInformation": {"minVersionMajor": 1}})", {"serverReplyError"}, {}},
        {entries + "]}}", {"legacyEntriesReply"}, {}},
        {entries + R"({"key": "sheet", "value": "AQ==", "maxVersion": 3.0}]}})", {"legacyEntriesReply sheet=AQ==/3"}, {}},
        {entries + R"({"key": "sheet", "value": "", "maxVersion": 1.5}]}})", {"serverReplyError"}, {maxVersionLine}},
        {entries + R"({"key": "sheet", "value": "", "maxVersion": -1}]}})", {"serverReplyError"}, {maxVersionLine}},
        {entries + R"({"key": "sheet", "value": "", "maxVersion": null}]}})", {"serverReplyError"}, {maxVersionLine}},
        {entries + R"({"key": "a", "value": "x", "maxVersion": 1}, {"key": "b", "maxVersion": 1}]}})",
         {"serverReplyError"},
         {"error|connectionfsm.cpp|Database (ConnectionFsm):  GET reply obj invalid.  Expecting object to contain "
          "property 'value'."}},
        {R"({"getReply": {"type": "keyValueStorageEntries", "dbRevNumber": "7", "data": []}})",
         {"serverReplyError"},
         {"error|connectionfsm.cpp|Database (ConnectionFsm):  GET reply data invalid.  Expecting property data object "
          "to contain dbRevNumber."}},
        {R"({"getReply": {"type": "keyValueStorageEntries", "dbRevNumber": 7}})",
         {"serverReplyError"},
         {"error|connectionfsm.cpp|Database (ConnectionFsm):  GET reply invalid.  Expecting object to contain the "
          "property 'data'."}},
        {R"({"getReply": [1]})",
         {"serverReplyError"},
         {"error|connectionfsm.cpp|Database (ConnectionFsm):  GET reply data invalid.  Expecting JSON object."}},
        {R"({"getReply": {"type": "versionedUserTable", "dbRevNumber": 1, "data": "YWJj"}, "setReply": 1})",
         {"legacyTableBlobReply abc", "serverReplyError"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        d3test::LogCapture log;
        std::vector<std::string> events;
        // QBuffer works on this array through a pointer, so the array is a named variable declared
        // before the buffer and outlives it.
        QByteArray bytes = QByteArray::fromStdString(c.body);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The events are checked right after the call, so processReply has to deliver all of them
        // before it returns.
        processReply(buffer, [&events](const ServerReplyEvent &e) { events.push_back(describe(e)); });
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(log.lines(), c.log);
    }
}

TEST(ServerReplies, ErrorNamesAndLogTexts)
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it exists. The
    // application outlives this test, hence the static storage.
    static int argc = 1;
    static char name[] = "tests";
    static char *argv[] = {name, nullptr};
    // Only one application object may exist per process, so one created elsewhere is reused.
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ENGLISH_CATALOGUE))) << ENGLISH_CATALOGUE;
    QCoreApplication::installTranslator(&english);
    using E = vnqtbase::KvStoreClient::Error;
    // Each row holds the error number, the translated name and the log text. The two texts are
    // separate and may differ: 4 is named "Internal error" but logged as "Body invalid".
    const std::vector<std::tuple<int, const char *, const char *>> cases = {
        {0, "Network error", "Database access failed"},
        {1, "Proxy network error", "Database not reachable due to network proxy error"},
        {2, "Content not found", "Content not found"},
        {3, "Access denied", "Access denied"},
        {4, "Internal error", "Body invalid"},
        {5, "Internal server error", "Content invalid"},
        {6, "Hash mismatch", "Hash mismatch"},
        {7, "Outcome unknown", "Outcome of the write unknown"},
    };
    for (const auto &[value, text, logText] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(errorName(static_cast<E>(value)), QString::fromLatin1(text));
        d3test::LogCapture log;
        logDatabaseError(static_cast<E>(value));
        std::string expected = "error|databasefsm.cpp|";
        expected.append(logText);
        EXPECT_EQ(log.lines(), std::vector<std::string>{expected});
    }
    d3test::LogCapture log;
    // A number outside the table logs nothing and has a null name, so neither function falls back
    // to a general text.
    logDatabaseError(static_cast<E>(9));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(errorName(static_cast<E>(9)).isNull());
    // With the catalogue removed the untranslated source text appears, which is an identifier and
    // not English wording. The names are thus looked up through the installed translator, and the
    // checks above depend on it being loaded.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(errorName(E::internalError), QStringLiteral("internal_error"));
}

} // namespace
