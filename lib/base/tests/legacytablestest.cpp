// The legacy table readers against table texts written by cereal's own JSON output archive
// over plain structs that carry the key names of the older program generations, so that
// the texts do not depend on the readers' row serialisation. Each case starts from the
// fields of today's row (in declared order, with generated values) and changes keys, kinds
// and versions as the stored generations did; the rows read must equal the fields written.

#include "legacytext.hpp"
#include "tablejson.hpp"

#include "zorvbase/databaseutilities.hpp"

#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace legacytest;
using tablechecktest::withType;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Row;
using zorv::rowapi::Table;

// One legacy text: a table type, the class version written into the first row, and the
// changes against today's fields (space-separated):
//   -f        field f is not written (it keeps the default of a new row)
//   old>f     field f is written under the key old
//   f=g       field f is not written; it reads as a copy of field g
//   f#int     f is written as a JSON integer (a number field then reads its value)
//   f#real    f is written as a number with a fraction part of 0 (2.0); f#frac: 2.5
//   f#bare    a text field f is written as a bare string instead of an object
//   f/1       field f is missing in the second row only
//   ~         the members in reverse order     +extra  two members no version knows
//   @1        the second row carries "cereal_class_version" 1, which is not read
struct LegacyCase
{
    std::string name;
    Type type;
    std::uint32_t version;
    std::string changes;
    bool read; // whether the table is read, or left out
};

// A field's value in a printable form, for comparing rows field by field.
template <typename C>
std::string cell(const C &value)
{
    if constexpr (std::is_same_v<C, QString>)
        return "T:" + value.toStdString();
    else if constexpr (std::is_same_v<C, double>)
        return "D:" + tablechecktest::jsonNumber(value);
    else if constexpr (std::is_same_v<C, bool>)
        return value ? "B:true" : "B:false";
    else
        return "I:" + std::to_string(static_cast<std::int64_t>(value));
}

template <Type T>
std::vector<std::string> cells(const Row<T> &row)
{
    std::vector<std::string> out;
    std::apply([&](const auto &...field) { (out.push_back(cell(field)), ...); }, zorv::rowapi::detail::columns<T>(row));
    return out;
}

// The kind of each declared field of T: 'T' text, 'D' number, 'I' integer or process type, 'B' flag.
template <Type T>
std::vector<char> kinds()
{
    std::vector<char> out;
    for (const std::string &c : cells<T>(Row<T>{}))
        out.push_back(c[0]);
    return out;
}

struct Generated
{
    std::string text; // the legacy text
    std::vector<std::vector<std::string>> rows; // the fields each row must read as
};

template <Type T>
Generated generate(const LegacyCase &c)
{
    const std::vector<std::string> &names = declaredFields().at(T).second;
    const std::vector<char> kind = kinds<T>();
    std::map<std::string, std::string> key, copyOf, as;
    std::map<std::string, bool> omitted, omittedInSecond;
    bool reversed = false, extra = false, secondVersion = false;
    std::istringstream tokens(c.changes);
    for (std::string token; tokens >> token;) {
        if (token == "~")
            reversed = true;
        else if (token == "+extra")
            extra = true;
        else if (token == "@1")
            secondVersion = true;
        else if (token[0] == '-')
            omitted[token.substr(1)] = true;
        else if (const auto p = token.find('>'); p != std::string::npos)
            key[token.substr(p + 1)] = token.substr(0, p);
        else if (const auto q = token.find('='); q != std::string::npos)
            copyOf[token.substr(0, q)] = token.substr(q + 1);
        else if (const auto h = token.find('#'); h != std::string::npos)
            as[token.substr(0, h)] = token.substr(h + 1);
        else if (const auto s = token.find("/1"); s != std::string::npos)
            omittedInSecond[token.substr(0, s)] = true;
        else
            ADD_FAILURE() << "unknown change " << token;
    }

    Generated out;
    Rows rows;
    const std::vector<std::string> defaults = cells<T>(Row<T>{});
    for (int r = 0; r < 2; ++r) {
        std::vector<LegacyField> fields;
        std::vector<std::string> expected = defaults;
        std::map<std::string, std::string> written;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string &name = names[i];
            const int n = r * 100 + static_cast<int>(i);
            const std::string how = as.count(name) ? as.at(name) : "";
            LegacyField field{key.count(name) ? key.at(name) : name, LegacyText{}};
            switch (kind[i]) {
            case 'T': {
                const std::string text = "r" + std::to_string(r) + "." + name + "-\u00e4\u20ac\U0001F600";
                field.value = how == "bare" ? decltype(field.value)(text) : LegacyText{text};
                expected[i] = "T:" + text;
                break;
            }
            case 'D':
                if (how == "int") {
                    field.value = std::int32_t(n);
                    expected[i] = cell(double(n));
                } else {
                    field.value = n + 0.25;
                    expected[i] = cell(n + 0.25);
                }
                break;
            case 'I':
                field.value = how == "real" ? decltype(field.value)(double(n + 2))
                              : how == "frac" ? decltype(field.value)(n + 2.5)
                                              : decltype(field.value)(std::int32_t(-n - 1));
                expected[i] = cell(-n - 1);
                break;
            default:
                field.value = how == "int" ? decltype(field.value)(std::int32_t(1)) : decltype(field.value)((r + i) % 2 == 0);
                expected[i] = cell((r + i) % 2 == 0);
                break;
            }
            written[name] = expected[i];
            if (omitted.count(name) || copyOf.count(name)) {
                expected[i] = defaults[i];
                continue;
            }
            if (r == 1 && omittedInSecond.count(name))
                continue;
            fields.push_back(field);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (copyOf.count(names[i]))
                expected[i] = written.at(copyOf.at(names[i]));
        }
        if (reversed)
            std::reverse(fields.begin(), fields.end());
        if (extra) {
            fields.insert(fields.begin() + fields.size() / 2, {"unknownKey", LegacyText{"x"}});
            fields.push_back({"unknownNumber", 3.5});
        }
        if (r == 1 && secondVersion)
            fields.insert(fields.begin(), {"cereal_class_version", std::uint32_t(1)});
        rows.push_back(fields);
        out.rows.push_back(expected);
    }
    out.text = legacyText(c.version, rows);
    return out;
}

std::vector<LegacyCase> legacyCases()
{
    std::vector<LegacyCase> cases;
    // Every table as today's generation writes it.
    for (const auto &[type, fields] : declaredFields())
        cases.push_back({std::string(vnenum::toString(type)), type, fields.first, "", true});
    // Every older class version that stored other keys or fewer fields.
    const std::vector<LegacyCase> older = {
        {"sheetMaterialDensityV0", Type::sheetMaterialDensity, 0, "globalMaterialId>sheetMaterialId", true},
        {"sheetCuttingMaterialMappingV0", Type::sheetCuttingMaterialMapping, 0,
         "globalMaterialId>sheetMaterialId laserSheetCuttingMaterialId>sheetCuttingMaterialId", true},
        {"sheetBendingMaterialMappingV0", Type::sheetBendingMaterialMapping, 0,
         "globalMaterialId>sheetMaterialId bendMaterialId>sheetBendingMaterialId", true},
        {"bendTimeV0", Type::bendTime, 0, "-unitTime", true},
        {"bendTimeParametersV0", Type::bendTimeParameters, 0, "bendMaterialId>sheetBendingMaterialId", true},
        {"bendRateParametersV0", Type::bendRateParameters, 0, "bendMaterialId>sheetBendingMaterialId", true},
        {"bendLineConstraintV0", Type::bendLineConstraint, 0, "bendMaterialId>sheetBendingMaterialId", true},
        {"laserSheetCuttingSpeedV0", Type::laserSheetCuttingSpeed, 0,
         "laserSheetCuttingMaterialId>sheetCuttingMaterialId", true},
        {"laserSheetCuttingPierceTimeV0", Type::laserSheetCuttingPierceTime, 0,
         "laserSheetCuttingMaterialId>sheetCuttingMaterialId", true},
        {"laserSheetCuttingRateV0", Type::laserSheetCuttingRate, 0,
         "laserSheetCuttingMaterialId>sheetCuttingMaterialId", true},
        {"laserSheetCuttingMinAreaV0", Type::laserSheetCuttingMinArea, 0,
         "laserSheetCuttingMaterialId>sheetCuttingMaterialId", true},
        {"laserSheetCuttingMaxThicknessV0", Type::laserSheetCuttingMaxThickness, 0,
         "laserSheetCuttingMaterialId>sheetCuttingMaterialId -minThickness", true},
        {"laserSheetCuttingMaxThicknessV1", Type::laserSheetCuttingMaxThickness, 1,
         "laserSheetCuttingMaterialId>sheetCuttingMaterialId", true},
        {"packagingV0", Type::packaging, 0, "length>dimX width>dimY height>dimZ -packagingWeight", true},
        {"packagingV1", Type::packaging, 1, "-packagingWeight", true},
        {"transportationCostsV0", Type::transportationCosts, 0,
         "-identifier -name -kmFactor -minDistance -maxDistance", true},
        {"transportationCostsV1", Type::transportationCosts, 1, "-minDistance -maxDistance", true},
        {"processV0", Type::process, 0, "-costCenter", true},
        {"sheetV0", Type::sheet, 0,
         "name=identifier -description globalMaterialId>sheetMaterialId length>dimX width>dimY", true},
        {"sheetV1", Type::sheet, 1, "globalMaterialId>sheetMaterialId length>dimX width>dimY", true},
        {"sheetV2", Type::sheet, 2, "globalMaterialId>sheetMaterialId", true},
        {"sheetModulusV0", Type::sheetModulus, 0, "-yModulus -applyToAll", true},
        {"sheetModulusV1", Type::sheetModulus, 1, "-applyToAll", true},
        {"upperDieGroupV0", Type::upperDieGroup, 0, "name=identifier -exportIdentifier", true},
        {"upperDieGroupV1", Type::upperDieGroup, 1, "-exportIdentifier", true},
        {"lowerDieGroupV0", Type::lowerDieGroup, 0, "name=identifier -exportIdentifier", true},
        {"lowerDieGroupV1", Type::lowerDieGroup, 1, "-exportIdentifier", true},
        {"bendDeductionV0", Type::bendDeduction, 0, "bendMaterialId>sheetBendingMaterialId", true},
        {"automaticMechanicalDeburringMaterialV0", Type::automaticMechanicalDeburringMaterial, 0,
         "globalMaterialId>sheetMaterialId", true},
        {"dimensionConstraintsV0", Type::dimensionConstraints, 0, "-minX -minY -minZ", true},
        {"screwThreadV0", Type::screwThread, 0, "-symmetricTolerance", true},
        // Versions above the newest read as the newest; the first row's version governs.
        {"sheetV7", Type::sheet, 7, "", true},
        {"secondRowVersionNotRead", Type::bendDeduction, 0, "bendMaterialId>sheetBendingMaterialId @1", true},
        // Keys are found by name; unknown keys are ignored; numbers may be integers.
        {"reversedWithExtraMembers", Type::sheet, 3, "~ +extra", true},
        {"numberAsInteger", Type::bendDeduction, 1, "thickness#int bendAngle#int", true},
        // A key of another version, a missing key or a value of the wrong kind drops the table.
        {"oldKeyAtNewVersion", Type::bendDeduction, 1, "bendMaterialId>sheetBendingMaterialId", false},
        {"sheetV3WithGlobalMaterialId", Type::sheet, 3, "globalMaterialId>sheetMaterialId", false},
        {"sheetV1WithoutDescription", Type::sheet, 1,
         "globalMaterialId>sheetMaterialId length>dimX width>dimY -description", false},
        {"keyMissingInSecondRow", Type::tube, 0, "dimX/1", false},
        {"flagAsOne", Type::process, 1, "active#int", false},
        {"priorityAsReal", Type::dieGroupPriority, 0, "priority#real", false},
        {"priorityWithFraction", Type::dieGroupPriority, 0, "priority#frac", false},
        {"countAsReal", Type::sheetStock, 0, "count#real", false},
        {"bareStringText", Type::sheetMaterial, 0, "name#bare", false},
    };
    cases.insert(cases.end(), older.begin(), older.end());
    return cases;
}

void PrintTo(const LegacyCase &c, std::ostream *out)
{
    *out << c.name;
}

class LegacyTableReader : public testing::TestWithParam<LegacyCase>
{
};

TEST_P(LegacyTableReader, ReadsTheRowsItsVersionHas)
{
    const LegacyCase &c = GetParam();
    withType(c.type, [&](auto typeConstant) {
        constexpr Type T = decltype(typeConstant)::value;
        const Generated generated = generate<T>(c);
        SCOPED_TRACE(generated.text);
        QJsonObject legacy;
        legacy.insert(QString::fromLatin1(vnenum::toString(T).data()), QString::fromStdString(generated.text));
        AnyTables tables;
        zorv::readLegacyTable<T>(legacy, tables);
        if (!c.read) {
            EXPECT_TRUE(tables.empty());
            return;
        }
        ASSERT_EQ(tables.size(), 1u);
        const Table<T> *rows = zorv::rowapi::tableRows<T>(tables);
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->size(), 2u);
        for (std::size_t r = 0; r < rows->size(); ++r)
            EXPECT_EQ(cells<T>((*rows)[r]), generated.rows[r]) << "row " << r;
    });
}

INSTANTIATE_TEST_SUITE_P(LegacyTexts, LegacyTableReader, testing::ValuesIn(legacyCases()),
                         [](const testing::TestParamInfo<LegacyCase> &info) { return info.param.name; });

// The conversion runs every reader on one legacy object: all 57 tables, in type order
// whatever the order of the members, each with the rows of its text.
TEST(LegacyConversion, EveryTableOfAnObjectInTypeOrder)
{
    QJsonObject legacy;
    std::map<Type, Generated> generated;
    for (const auto &[type, fields] : declaredFields()) {
        withType(type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            generated[T] = generate<T>({"", T, fields.first, "", true});
            legacy.insert(QString::fromLatin1(vnenum::toString(T).data()), QString::fromStdString(generated[T].text));
        });
    }
    const std::optional<AnyTables> tables = zorv::blobToUserTables(zorv::legacyTableToTableBlob(legacy));
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->size(), zorv::rowapi::typeCount);
    for (std::size_t i = 0; i < tables->size(); ++i) {
        ASSERT_EQ(zorv::rowapi::typeOf((*tables)[i]), static_cast<Type>(i));
        withType(static_cast<Type>(i), [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            const Table<T> &rows = std::get<static_cast<std::size_t>(T)>((*tables)[i]);
            ASSERT_EQ(rows.size(), 2u) << vnenum::toString(T);
            for (std::size_t r = 0; r < rows.size(); ++r)
                EXPECT_EQ(cells<T>(rows[r]), generated[T].rows[r]) << vnenum::toString(T);
        });
    }
}

// The two fields whose default is not zero keep it when an old version lacks them.
TEST(LegacyTableReaderDefaults, FieldsAnOldVersionLacksKeepTheRowDefaults)
{
    const auto readOne = [](const LegacyCase &c, auto typeConstant) {
        constexpr Type T = decltype(typeConstant)::value;
        QJsonObject legacy;
        legacy.insert(QString::fromLatin1(vnenum::toString(T).data()), QString::fromStdString(generate<T>(c).text));
        AnyTables tables;
        zorv::readLegacyTable<T>(legacy, tables);
        const Table<T> *rows = zorv::rowapi::tableRows<T>(tables);
        return rows && !rows->empty() ? std::optional<Row<T>>(rows->front()) : std::nullopt;
    };
    const auto transport = readOne({"", Type::transportationCosts, 1, "-minDistance -maxDistance", true},
                                   std::integral_constant<Type, Type::transportationCosts>{});
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->minDistance, 0.0);
    EXPECT_EQ(transport->maxDistance, 10000.0);
    const auto thread = readOne({"", Type::screwThread, 0, "-symmetricTolerance", true},
                                std::integral_constant<Type, Type::screwThread>{});
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->symmetricTolerance, 0.01);
}

// Texts that no generation wrote, written by hand: other shapes of the root, the table and
// the texts, and values that are no table text at all.
TEST(LegacyTableReaderShapes, TextsOfOtherShapes)
{
    struct Shape
    {
        const char *name;
        QJsonValue text;
        std::optional<std::size_t> rows; // no value: the table is left out
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // A number the JSON parser cannot convert safely (it reads out of bounds), in a number
    // field: the text is refused before it is parsed.
    const std::string longNumber = R"({"t":[{"cereal_class_version":0,"sheetId":{"a":"S1"},"pricePerSheet":0.)" +
                                   std::string(400, '0') + "6}]}";
    const Shape shapes[] = {
        {"root array", R"([[{"cereal_class_version":0,"sheetId":{"a":"S1"},"count":3}]])", 1},
        {"text as array", R"({"t":[{"cereal_class_version":0,"sheetId":["S1"],"count":3}]})", 1},
        {"empty table", R"({"value0":[]})", 0},
        {"count out of range", R"({"t":[{"cereal_class_version":0,"sheetId":{"a":"S1"},"count":3000000000}]})",
         std::nullopt},
        {"empty text object", R"({"t":[{"cereal_class_version":0,"sheetId":{},"count":3}]})", std::nullopt},
        {"no class version", R"({"t":[{"sheetId":{"a":"S1"},"count":3}]})", std::nullopt},
        {"negative class version", R"({"t":[{"cereal_class_version":-1,"sheetId":{"a":"S1"},"count":3}]})",
         std::nullopt},
        {"row no object", R"({"value0":[1]})", std::nullopt},
        {"table no array", R"({"value0":{"a":1}})", std::nullopt},
        {"root without members", "{}", std::nullopt},
        {"root a number", "3", std::nullopt},
        {"no JSON", R"({"value0":[)", std::nullopt},
        {"empty text", "", std::nullopt},
        {"member no string", 3, std::nullopt},
        {"nested far too deep", QString::fromStdString(deep), std::nullopt},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        QJsonObject legacy{{"sheetStock", shape.text}};
        AnyTables tables;
        zorv::readLegacyTable<Type::sheetStock>(legacy, tables);
        if (!shape.rows) {
            EXPECT_TRUE(tables.empty());
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        const Table<Type::sheetStock> *rows = zorv::rowapi::tableRows<Type::sheetStock>(tables);
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->size(), *shape.rows);
        if (!rows->empty()) {
            EXPECT_EQ(rows->front(), (Row<Type::sheetStock>{"S1", 3}));
        }
    }
    AnyTables prices;
    zorv::readLegacyTable<Type::sheetPrice>(QJsonObject{{"sheetPrice", QString::fromStdString(longNumber)}}, prices);
    EXPECT_TRUE(prices.empty());

    // Without a member of its name, a reader appends nothing; other members are not read.
    AnyTables tables;
    zorv::readLegacyTable<Type::sheetStock>(QJsonObject{{"sheetPrice", R"({"value0":[]})"}}, tables);
    EXPECT_TRUE(tables.empty());
}

} // namespace
