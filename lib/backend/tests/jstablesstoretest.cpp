// What zorv.tables sends to the table storage (commit: which tables count as changed, the
// size limit, the merge into the stored tables), the comparison behind it, and the reader
// of the byte form of serialize.

#include "scripting/jstables.hpp"

#include "zorvbase/data/rowtypes.hpp"

#include "allocationwatch.hpp"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using zorv::backend::JsTables;
using zorv::rowapi::AnyTable;
using zorv::rowapi::AnyTables;
using zorv::rowapi::makeAnyTable;
using zorv::rowapi::Row;
using zorv::rowapi::Type;

AnyTable densities(std::vector<Row<Type::sheetMaterialDensity>> rows)
{
    return makeAnyTable<Type::sheetMaterialDensity>({rows.begin(), rows.end()});
}

AnyTable settings(std::vector<Row<Type::setting>> rows)
{
    return makeAnyTable<Type::setting>({rows.begin(), rows.end()});
}

// A setting table whose blob has exactly the given length: flag 1, row count 8, class
// version 4, then two texts of 8 bytes count each and their bytes.
AnyTable settingOfBlobLength(std::size_t length)
{
    constexpr std::size_t overhead = 1 + 8 + 4 + 8 + 8;
    return settings({{QStringLiteral("k"), QString(static_cast<int>(length - overhead - 1), QLatin1Char('v'))}});
}

std::vector<Type> typesOf(const AnyTables &tables)
{
    std::vector<Type> types;
    for (const AnyTable &table : tables)
        types.push_back(zorv::rowapi::typeOf(table));
    return types;
}

// One tables object on its own, its lists relayed back as the engine does, every commit
// and every error recorded.
class Commit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&tables, &JsTables::internalTablesChanged, &tables, &JsTables::onInternalTablesChanged);
        QObject::connect(&tables, &JsTables::externalTablesChanged, &tables, &JsTables::onExternalTablesChanged);
        QObject::connect(&tables, &JsTables::setDatabaseTables,
                         [this](const AnyTables &sent) { commits.push_back(sent); });
        QObject::connect(&tables, &JsTables::throwErrorSignal,
                         [this](const QString &message) { errors.push_back(message); });
    }

    static zorv::DbStateMap current(std::initializer_list<Type> types)
    {
        zorv::DbStateMap states{};
        for (const Type type : types)
            states[static_cast<std::size_t>(type)] =
                zorv::DbTableVersioned{0, static_cast<std::int32_t>(zorv::rowapi::rowVersion(type))};
        return states;
    }

    // The types of each commit's tables.
    std::vector<std::vector<Type>> sentTypes() const
    {
        std::vector<std::vector<Type>> types;
        for (const AnyTables &sent : commits)
            types.push_back(typesOf(sent));
        return types;
    }

    zorv::backend::ScriptReferencer *referencer = nullptr;
    zorv::backend::CallProfile profile;
    JsTables tables{&referencer, &profile};
    std::vector<AnyTables> commits;
    std::vector<QString> errors;
};

TEST_F(Commit, OnlyACurrentStoredEntryWithEqualContentKeepsATableBack)
{
    const AnyTable stored = densities({{QStringLiteral("steel"), 7.85}});
    const AnyTable changed = densities({{QStringLiteral("steel"), 7.9}});
    struct Case
    {
        const char *name;
        zorv::DbTableState state;
        bool sentWhenEqual;
    };
    const std::vector<Case> cases = {
        {"missing", zorv::DbTableMissing{}, true},
        {"legacy", zorv::DbTableLegacy{}, true},
        {"versioned, older rows", zorv::DbTableVersioned{0, 0}, true},
        {"versioned, current rows", zorv::DbTableVersioned{0, 1}, false},
        // A row version read from a key is never negative; as unsigned it would be huge.
        {"versioned, newer rows", zorv::DbTableVersioned{3, 2}, false},
    };
    for (const Case &c : cases) {
        for (const bool equal : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (equal ? ", equal" : ", changed"));
            zorv::DbStateMap states{};
            states[static_cast<std::size_t>(Type::sheetMaterialDensity)] = c.state;
            commits.clear();
            tables.onDatabaseTablesChanged({stored}, states);
            if (!equal)
                tables.setInternalTableImpl(changed);
            tables.commitImpl();
            tables.commitImpl();
            // The state map stays: what is sent for its state is sent by every commit; what
            // is sent for its content is stored then, and the second commit finds it equal.
            const std::size_t expected = c.sentWhenEqual ? 2 : (equal ? 0 : 1);
            ASSERT_EQ(commits.size(), expected);
            for (const AnyTables &sent : commits)
                EXPECT_TRUE(sent.size() == 1 && sent[0] == (equal ? stored : changed));
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Commit, ChangesThatCancelOutAndTablesOutsideTheInternalListAreNotSent)
{
    const AnyTable stored = densities({{QStringLiteral("steel"), 7.85}});
    const AnyTable price = makeAnyTable<Type::sheetPrice>({{QStringLiteral("s"), 12.0}});
    tables.onDatabaseTablesChanged({stored, price}, current({Type::sheetMaterialDensity, Type::sheetPrice}));
    tables.commitImpl();
    tables.setInternalTableImpl(densities({{QStringLiteral("steel"), 8.0}}));
    tables.setInternalTableImpl(stored);
    tables.commitImpl();
    tables.setExternalTableImpl(densities({{QStringLiteral("other"), 1.0}}));
    tables.commitImpl();
    // A removed internal table stays in the storage and is ignored.
    tables.removeInternalTableImpl(Type::sheetPrice);
    tables.commitImpl();
    EXPECT_TRUE(commits.empty());

    // An external table is never sent; the internal one of its type is compared and sent.
    tables.removeExternalTableImpl(Type::sheetMaterialDensity);
    tables.setInternalTableImpl(densities({{QStringLiteral("steel"), 8.0}}));
    tables.setExternalTableImpl(densities({{QStringLiteral("other"), 1.0}}));
    tables.commitImpl();
    EXPECT_EQ(commits, (std::vector<AnyTables>{{densities({{QStringLiteral("steel"), 8.0}})}}));
}

TEST_F(Commit, SentTablesAreMergedIntoTheStoredOnesInListOrder)
{
    const AnyTable price = makeAnyTable<Type::sheetPrice>({{QStringLiteral("s"), 12.0}});
    tables.onDatabaseTablesChanged({densities({{QStringLiteral("steel"), 7.85}}), price},
                                   current({Type::sheetMaterialDensity, Type::sheetPrice, Type::setting}));
    tables.setInternalTableImpl(settings({{QStringLiteral("a"), QStringLiteral("1")}}));
    tables.setInternalTableImpl(densities({{QStringLiteral("steel"), 8.0}}));
    tables.commitImpl();
    EXPECT_EQ(sentTypes(), (std::vector<std::vector<Type>>{{Type::sheetMaterialDensity, Type::setting}}));
    // Replaced in place and appended: the next commit finds both stored.
    tables.commitImpl();
    EXPECT_EQ(commits.size(), 1u);
    tables.setInternalTableImpl(price);
    tables.commitImpl();
    EXPECT_EQ(commits.size(), 1u);
}

// A document graph handler's engine has no state map: all its internal tables are sent
// (to no receiver), also empty ones.
TEST_F(Commit, WithoutStoredStatesEveryInternalTableIsSent)
{
    tables.onInternalTablesChanged({makeAnyTable<Type::tube>({}), settings({})});
    tables.commitImpl();
    tables.commitImpl();
    EXPECT_EQ(sentTypes(), (std::vector<std::vector<Type>>{{Type::tube, Type::setting}, {Type::tube, Type::setting}}));
}

TEST_F(Commit, ATableOverTheSizeLimitStopsTheWholeCommit)
{
    ASSERT_EQ(zorv::rowapi::tableToTableBlob(settingOfBlobLength(zorv::backend::tableSizeLimit)).size(), 4194304);
    EXPECT_FALSE(zorv::backend::exceedsSizeLimit(settingOfBlobLength(4194304)));
    EXPECT_TRUE(zorv::backend::exceedsSizeLimit(settingOfBlobLength(4194305)));

    tables.onInternalTablesChanged({settingOfBlobLength(4194304)});
    tables.commitImpl();
    EXPECT_EQ(sentTypes(), (std::vector<std::vector<Type>>{{Type::setting}}));
    EXPECT_TRUE(errors.empty());

    const QString refusal =
        QStringLiteral("Table setting exceeds size limit.  Tables are not synchronized with DB server.");
    const AnyTable small = densities({{QStringLiteral("steel"), 7.85}});
    for (const AnyTables &order : {AnyTables{small, settingOfBlobLength(4194305)},
                                   AnyTables{settingOfBlobLength(4194305), small}}) {
        commits.clear();
        errors.clear();
        tables.onDatabaseTablesChanged({}, {});
        tables.onInternalTablesChanged(order);
        tables.commitImpl();
        EXPECT_TRUE(commits.empty());
        EXPECT_EQ(errors, std::vector<QString>{refusal});
        // Nothing was merged: once the large table is gone, the small one is still changed.
        tables.removeInternalTableImpl(Type::setting);
        tables.commitImpl();
        EXPECT_EQ(commits, (std::vector<AnyTables>{{small}}));
    }
}

TEST(TableContent, EqualWhenTypeRowsAndEveryFieldAgree)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto density = [](double value) { return densities({{QStringLiteral("steel"), value}}); };
    const auto material = [](const char *name) {
        return makeAnyTable<Type::sheetMaterial>({{QStringLiteral("m"), QString::fromUtf8(name), QString()}});
    };
    Row<Type::process> process{QStringLiteral("p"), QString(), zorv::ProcessType{}, QStringLiteral("Laser"),
                               QStringLiteral("100"), true, true, QString()};
    Row<Type::process> otherCostCenter = process;
    otherCostCenter.costCenter = QStringLiteral("200");
    Row<Type::process> inactive = process;
    inactive.active = false;
    struct Case
    {
        const char *name;
        AnyTable lhs;
        AnyTable rhs;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"0 and -0", density(0.0), density(-0.0), true},
        {"1 and the next number", density(1.0), density(1.0000000000000002), false},
        {"NaN and NaN", density(nan), density(nan), true},
        {"NaN and a number", density(nan), density(7.85), false},
        {"a number and NaN", density(7.85), density(nan), false},
        {"case of one letter", material("Steel"), material("steel"), false},
        {"a trailing blank", material("Steel"), material("Steel "), false},
        {"swapped rows", densities({{QStringLiteral("a"), 1.0}, {QStringLiteral("b"), 2.0}}),
         densities({{QStringLiteral("b"), 2.0}, {QStringLiteral("a"), 1.0}}), false},
        {"one row more", densities({{QStringLiteral("a"), 1.0}}),
         densities({{QStringLiteral("a"), 1.0}, {QStringLiteral("a"), 1.0}}), false},
        {"empty tables of one type", makeAnyTable<Type::sheetCuttingMaterial>({}),
         makeAnyTable<Type::sheetCuttingMaterial>({}), true},
        {"empty tables of two types with the same columns", makeAnyTable<Type::sheetCuttingMaterial>({}),
         makeAnyTable<Type::sheetBendingMaterial>({}), false},
        // The rows' own equality leaves the cost center out; stored content does not.
        {"another cost center", makeAnyTable<Type::process>({process}), makeAnyTable<Type::process>({otherCostCenter}),
         false},
        {"another flag", makeAnyTable<Type::process>({process}), makeAnyTable<Type::process>({inactive}), false},
        {"the same process", makeAnyTable<Type::process>({process}), makeAnyTable<Type::process>({process}), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zorv::backend::sameTableContent(c.lhs, c.rhs), c.equal) << c.name;
        EXPECT_EQ(zorv::backend::sameTableContent(c.rhs, c.lhs), c.equal) << c.name << ", reversed";
    }
}

// The byte form, written field by field in either byte order.
class Bytes
{
public:
    explicit Bytes(bool bigEndian)
        : big(bigEndian)
    {
        bytes.append(static_cast<char>(big ? 0 : 1));
    }
    Bytes &u32(std::uint32_t value) { return put(value); }
    Bytes &i32(std::int32_t value) { return put(value); }
    Bytes &u64(std::uint64_t value) { return put(value); }
    Bytes &real(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return put(bits);
    }
    Bytes &text(const char *value)
    {
        u64(std::strlen(value));
        bytes.append(value);
        return *this;
    }
    QByteArray bytes;

private:
    template <typename Value>
    Bytes &put(Value value)
    {
        const auto bits = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < sizeof(Value); ++i) {
            const std::size_t shift = 8 * (big ? sizeof(Value) - 1 - i : i);
            bytes.append(static_cast<char>((bits >> shift) & 0xff));
        }
        return *this;
    }
    bool big;
};

// Two tables of densities (the rows' class version only before the first row of the
// type) and a bendTime table of class version 0, whose rows lack unitTime.
Bytes sample(bool bigEndian, std::uint32_t contentVersion = 0)
{
    Bytes b(bigEndian);
    b.u32(contentVersion).u64(3);
    b.i32(1).u64(1).u32(1).text("ABCD").real(7.85);
    b.i32(1).u64(2).text("E").real(-0.0).text("").real(1e300);
    b.i32(4).u64(1).u32(0).real(10).real(1.5).real(0.25).real(0.75);
    return b;
}

AnyTables sampleTables()
{
    Row<Type::bendTime> bend{};
    bend.mass = 10;
    bend.setupTime = 1.5;
    bend.setupTimePerBend = 0.25;
    bend.unitTime = 0;
    bend.unitTimePerBend = 0.75;
    return {densities({{QStringLiteral("ABCD"), 7.85}}),
            densities({{QStringLiteral("E"), -0.0}, {QString(), 1e300}}), makeAnyTable<Type::bendTime>({bend})};
}

TEST(Deserialize, ReadsEveryValidFormAndNothingElse)
{
    const QByteArray valid = sample(false).bytes;
    const auto header = [](std::uint64_t count) { return Bytes(false).u32(0).u64(count); };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::optional<AnyTables> tables;
    };
    const std::vector<Case> cases = {
        {"little-endian", valid, sampleTables()},
        {"big-endian", sample(true).bytes, sampleTables()},
        {"another content version", sample(false, 7).bytes, sampleTables()},
        {"bytes after the last table", valid + QByteArray("\x01\x02\x03", 3), sampleTables()},
        {"no tables", header(0).bytes, AnyTables{}},
        {"nothing", QByteArray(), std::nullopt},
        {"cut off inside a row", valid.left(valid.size() - 3), std::nullopt},
        {"cut off after a type", valid.left(1 + 4 + 8 + 4), std::nullopt},
        {"type 57", header(1).i32(57).u64(0).bytes, std::nullopt},
        {"type -1", header(1).i32(-1).u64(0).bytes, std::nullopt},
        {"2^62 tables", header(std::uint64_t{1} << 62).i32(27).u64(0).bytes, std::nullopt},
        {"2^60 rows", header(1).i32(27).u64(std::uint64_t{1} << 60).u32(0).text("k").text("v").bytes, std::nullopt},
        {"2^24 rows", header(1).i32(27).u64(std::uint64_t{1} << 24).u32(0).text("k").text("v").bytes, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto start = std::chrono::steady_clock::now();
        std::optional<AnyTables> read;
        const std::size_t largest =
            zorvtest::largestAllocationDuring([&] { read = JsTables::deserializeImpl(c.bytes); });
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(read, c.tables) << c.name;
        // Counts are checked against the bytes left before anything is reserved.
        EXPECT_LT(largest, std::size_t{1} << 20) << c.name;
        // A guard against a hang only; the allocation check above catches a believed count.
        EXPECT_LT(elapsed, std::chrono::seconds(60)) << c.name;
    }
}

} // namespace
