#include "tablejson.hpp"

#include <data/defaulttables.hpp>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using tablechecktest::withType;
using zorv::rowapi::AnyTable;
using zorv::rowapi::defaultTable;
using zorv::rowapi::Table;
using zorv::rowapi::Type;

// The default contents as written out by hand (tests/data/defaulttables.json), by type
// number: rows as arrays of cells in column order.
QJsonObject goldenTables()
{
    QFile file(QStringLiteral(DEFAULT_TABLES_GOLDEN));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tables")).toObject();
}

// The rows of a table as the golden file writes them; doubles keep all their bits.
QJsonArray rowsAsJson(const AnyTable &table)
{
    QJsonArray rows;
    withType(zorv::rowapi::typeOf(table), [&](auto typeConstant) {
        constexpr Type T = decltype(typeConstant)::value;
        const std::string text = tablechecktest::jsonRows<T>(std::get<static_cast<std::size_t>(T)>(table));
        rows = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    });
    return rows;
}

TEST(DefaultTables, EqualTheWrittenOutContentsAndHoldTheirOwnType)
{
    const QJsonObject golden = goldenTables();
    ASSERT_FALSE(golden.isEmpty()) << DEFAULT_TABLES_GOLDEN;
    int emptyTypes = 0;
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        const auto type = static_cast<Type>(it.key().toInt());
        SCOPED_TRACE(std::string(vnenum::toString(type)));
        const AnyTable table = defaultTable(type);
        ASSERT_EQ(zorv::rowapi::typeOf(table), type);
        EXPECT_EQ(rowsAsJson(table), it.value().toArray());
        emptyTypes += it.value().toArray().isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(emptyTypes, 18);
}

TEST(DefaultTables, TypeOutsideTheEnumerationGivesAnEmptySheetMaterialTable)
{
    for (const int value : {57, -1, 1000}) {
        const AnyTable table = defaultTable(static_cast<Type>(value));
        EXPECT_EQ(table, zorv::rowapi::makeAnyTable<Type::sheetMaterial>({})) << value;
    }
}

TEST(DefaultTables, TwoCallsGiveEqualIndependentTables)
{
    AnyTable first = defaultTable(Type::sheetMaterial);
    const AnyTable second = defaultTable(Type::sheetMaterial);
    ASSERT_EQ(first, second);
    auto &rows = std::get<static_cast<std::size_t>(Type::sheetMaterial)>(first);
    rows[0].name = QStringLiteral("changed");
    rows.pop_back();
    EXPECT_NE(first, second);
    EXPECT_EQ(second, defaultTable(Type::sheetMaterial));
}

} // namespace
