// The local table cache: its record bytes, the selection on both sides, every reason to
// reject a stored record, and the checksum against Python's hashlib.

#include "tablecache.hpp"
#include "tablestoragekeys.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "testsupport.hpp"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace zorv::backend;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Type;

// The tests that write through writeTableCache use this identity. Its first argument is also the
// word the first test searches the stored bytes for, so the two must change together.
const TableCacheIdentity identity =
    tableCacheIdentity(QStringLiteral("secret"), QStringLiteral("local"), QStringLiteral("1.16.3"));

// Gives every table the same stamp and keeps the order of the tables. Rejections relies on that
// order when it changes or drops one entry by position.
StoreState storeOf(const AnyTables &tables, const QString &stamp)
{
    StoreState state;
    for (const auto &table : tables)
        state.emplace_back(tableStorageKey(zorv::rowapi::typeOf(table)), stamp);
    return state;
}

AnyTables allDefaults()
{
    AnyTables tables;
    for (Type type : zorv::rowapi::allTypes)
        tables.push_back(zorv::rowapi::defaultTable(type));
    return tables;
}

class TableCache : public ::testing::Test
{
protected:
    // QSettings() finds its storage through these two names, so they are set before the first use.
    // Both stores are cleared because the record lies in one and its checksum and flag in the
    // other.
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("ZorvTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tablecachetest"));
        QSettings().clear();
        ini().clear();
    }
    // Opens a new object on each call. Its destructor writes pending changes out, so a value set
    // through the temporary is stored by the end of that statement.
    static QSettings ini()
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
    }
    static QByteArray storedRecord()
    {
        return ini().value(QStringLiteral("ByteArrayIni/table_cache_data")).toByteArray();
    }
    // Replaces the stored record and its checksum, as a consistent write would.
    static void storeRecord(const QByteArray &bytes)
    {
        // Each value goes to its own store. With a matching checksum, a damaged record gets past
        // that check and reaches the ones behind it.
        ini().setValue(QStringLiteral("ByteArrayIni/table_cache_data"), bytes);
        QSettings().setValue(QStringLiteral("String/database_table_cache_checksum"), sha256Hex(bytes));
    }
};

TEST_F(TableCache, WrittenTablesReadBackAndTheCredentialStaysOut)
{
    const AnyTables tables = allDefaults();
    const StoreState state = storeOf(tables, QStringLiteral("17"));
    EXPECT_TRUE(readTableCache(state, identity).empty()) << "no cache written yet";
    writeTableCache(tables, state, identity);
    EXPECT_EQ(readTableCache(state, identity), tables);
    EXPECT_TRUE(QSettings().value(QStringLiteral("BoolCache/table_cache_available")).toBool());
    EXPECT_EQ(QSettings().value(QStringLiteral("String/database_table_cache_checksum")).toString(),
              sha256Hex(storedRecord()));
    // The identity was built from this word, so it would turn up here if the record held it as
    // given.
    EXPECT_EQ(storedRecord().indexOf("secret"), -1);

    // Only tables whose key the state lists are written.
    writeTableCache(tables, {{tableStorageKey(Type::setting), QStringLiteral("1")}}, identity);
    // Parsing the raw record shows what was written. readTableCache would not do, as it leaves out
    // unlisted keys itself and would hide a table stored needlessly.
    const auto record = parseTableCacheRecord(storedRecord());
    ASSERT_TRUE(record);
    ASSERT_EQ(record->entries.size(), 1u);
    EXPECT_EQ(zorv::rowapi::typeOf(record->entries[0].table), Type::setting);
}

// The stored form, byte for byte, of a record with one empty table.
TEST_F(TableCache, RecordLayout)
{
    TableCacheRecord record;
    const zorv::rowapi::AnyTable empty = zorv::rowapi::makeAnyTable<Type::setting>({});
    record.entries.push_back({empty, 0, 0, QStringLiteral("ab")});
    record.identity = {QStringLiteral("h"), QStringLiteral("db"), QStringLiteral("1.16.3")};
    QByteArray expected;
    // Numbers are appended as they lie in memory, in the byte order of the machine.
    const auto u64 = [&expected](quint64 v) { expected.append(reinterpret_cast<const char *>(&v), 8); };
    const auto i32 = [&expected](qint32 v) { expected.append(reinterpret_cast<const char *>(&v), 4); };
    // A text is its length in eight bytes and then its characters without a terminator, so "ab"
    // takes 2 + 8 = 10 bytes.
    const auto text = [&](const char *t) {
        u64(std::strlen(t));
        expected.append(t);
    };
    expected.append('\x01');
    u64(1);
    i32(static_cast<qint32>(Type::setting));
    u64(0); // rows; no class version without rows
    i32(0);
    i32(0);
    text("ab");
    text("h");
    text("db");
    text("1.16.3");
    EXPECT_EQ(tableCacheRecordBytes(record).toHex().toStdString(), expected.toHex().toStdString());
    const auto back = parseTableCacheRecord(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identity, record.identity);
    EXPECT_EQ(back->entries[0].table, empty);
    // The last text announces six characters and now has five left, so the parser must give
    // nothing instead of a shortened text.
    EXPECT_FALSE(parseTableCacheRecord(expected.chopped(1)));
}

TEST_F(TableCache, Rejections)
{
    const AnyTables tables = allDefaults();
    const StoreState state = storeOf(tables, QStringLiteral("1"));
    struct Case
    {
        // Each case changes the stores after a fresh write, then reads. The count left tells
        // whether the whole record was refused (0) or a single table (56 of 57).
        const char *name;
        std::function<void()> change;
        std::function<AnyTables()> read;
        std::size_t tablesLeft;
    };
    const auto readNormally = [&] { return readTableCache(state, identity); };
    // Parses the stored record, alters it and stores it again with a new checksum, so that the
    // alteration alone decides the result.
    const auto patchedRecord = [](const std::function<void(TableCacheRecord &)> &patch) {
        auto record = parseTableCacheRecord(storedRecord());
        patch(*record);
        storeRecord(tableCacheRecordBytes(*record));
    };
    const std::vector<Case> cases = {
        {"valid", [] {}, readNormally, 57},
        {"flag false", [] { QSettings().setValue(QStringLiteral("BoolCache/table_cache_available"), false); },
         readNormally, 0},
        {"no checksum", [] { QSettings().remove(QStringLiteral("String/database_table_cache_checksum")); },
         readNormally, 0},
        {"last byte changed",
         [] {
             // Flipping the lowest bit always changes the byte. Only the record is written back,
             // so the checksum in the other store still belongs to the old bytes.
             QByteArray bytes = storedRecord();
             bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
             ini().setValue(QStringLiteral("ByteArrayIni/table_cache_data"), bytes);
         },
         readNormally, 0},
        {"another credential", [] {},
         [&] { return readTableCache(state, tableCacheIdentity(QStringLiteral("other"), QStringLiteral("local"),
                                                               QStringLiteral("1.16.3"))); },
         0},
        {"another store user", [] {},
         [&] { return readTableCache(state, tableCacheIdentity(QStringLiteral("secret"), QStringLiteral("other"),
                                                               QStringLiteral("1.16.3"))); },
         0},
        {"another program version", [] {},
         [&] { return readTableCache(state, tableCacheIdentity(QStringLiteral("secret"), QStringLiteral("local"),
                                                               QStringLiteral("1.16.4"))); },
         0},
        {"one changed updatedAt",
         [] {},
         [&] {
             // The record was written with stamp "1" throughout. One differing stamp costs that
             // table alone, 57 - 1 = 56.
             StoreState changed = state;
             changed[21].second = QStringLiteral("2");
             return readTableCache(changed, identity);
         },
         56},
        {"a key the state does not list", [] {},
         [&] { return readTableCache(StoreState(state.begin() + 1, state.end()), identity); }, 56},
        {"type index 57",
         [] {
             QByteArray bytes = storedRecord();
             const qint32 bad = 57;
             // The first entry's type starts after the leading byte and the eight-byte entry
             // count, 1 + 8 = 9. Four bytes replace four, so everything behind keeps its place.
             bytes.replace(9, 4, reinterpret_cast<const char *>(&bad), 4);
             storeRecord(bytes);
         },
         readNormally, 0},
        {"two entries of one type: the first decides",
         [&] {
             patchedRecord([](TableCacheRecord &r) {
                 // A copy of the first entry after it; the first is then marked.
                 ASSERT_FALSE(r.entries.empty());
                 r.entries.insert(std::next(r.entries.begin()), TableCacheEntry(r.entries.front()));
                 // The mark makes the first entry unusable while its copy stays valid. The type is
                 // still left out, giving 56; falling back to the copy would give 57.
                 r.entries.front().rowVersion = 7;
             });
         },
         readNormally, 56},
        {"zero entries", [&] { patchedRecord([](TableCacheRecord &r) { r.entries.clear(); }); }, readNormally, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Writing again before each case restores record, checksum and flag, so no change carries
        // over into the next case.
        writeTableCache(tables, state, identity);
        c.change();
        EXPECT_EQ(c.read().size(), c.tablesLeft);
    }
}

// The tasks as the client runs them with threads: on the global pool, side by side, each on
// its own copies. A read sees the previous record or the new one, never a part of one.
TEST_F(TableCache, TasksOnThePoolSideBySide)
{
    const AnyTables tables = {zorv::rowapi::defaultTable(Type::process), zorv::rowapi::defaultTable(Type::sheet),
                              zorv::rowapi::defaultTable(Type::setting)};
    const StoreState state = storeOf(tables, QStringLiteral("5"));
    writeTableCache(tables, state, identity);
    std::vector<QFuture<AnyTables>> reads;
    std::vector<QFuture<void>> writes;
    for (int i = 0; i < 4; ++i) {
        // The tables and the state are captured by value, so no task shares them with another or
        // with this function.
        writes.push_back(QtConcurrent::run([tables, state] { writeTableCache(tables, state, identity); }));
        reads.push_back(QtConcurrent::run([state] { return readTableCache(state, identity); }));
    }
    for (auto &write : writes)
        write.waitForFinished();
    for (auto &read : reads) {
        const AnyTables result = read.result();
        // An empty result is a refused record and is allowed while writes are running. A list of
        // one or two tables would be part of a record.
        EXPECT_TRUE(result == tables || result.empty()) << result.size();
    }
    // All tasks have ended here, so an empty result no longer passes: the overlapping writes must
    // have left a record that reads back whole.
    EXPECT_EQ(readTableCache(state, identity), tables);
}

TEST(TableCacheChecksum, AgreesWithHashlib)
{
    ZORV_REQUIRE_PYTHON("hashlib");
    QByteArray bytes;
    // The largest product, 99999 * 7919 = 791892081, fits an int. The remainders run through all
    // values from 0 to 250, starting 0, 138, 25.
    for (int i = 0; i < 100000; ++i)
        bytes.append(static_cast<char>((i * 7919) % 251));
    for (const QByteArray &input : {QByteArray(), QByteArray("abc"), bytes}) {
        QProcess python;
        python.start(QString::fromStdString(zorvtest::python()),
                     {QStringLiteral("-c"), QStringLiteral("import hashlib,sys; print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())")});
        ASSERT_TRUE(python.waitForStarted());
        python.write(input);
        // The script reads until its input ends. Without closing the channel it would wait on, and
        // waitForFinished would run into its time limit.
        python.closeWriteChannel();
        ASSERT_TRUE(python.waitForFinished());
        EXPECT_EQ(sha256Hex(input), QString::fromLatin1(python.readAllStandardOutput().trimmed()));
    }
}

} // namespace
