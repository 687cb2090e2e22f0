/*
 * Checks how tables of typed rows are read from script values and from JSON text, and how they are
 * written back. The parameter lists hold literal JSON rows; a reader turns them into an AnyTable,
 * rowsOf writes that table out again, and the result is compared with the expected rows as compact
 * JSON. The accepting cases therefore depend on the writer too, and a change in tableToValue can
 * fail them. The readers differ on bad input: the one for script values throws VNCerealException
 * with a fixed message, the one for JSON text gives an empty optional or, for a word in a number
 * column, a warning and 0.
 */
#include "logcapture.hpp"

#include "zorvbase/data/tablevalue.hpp"

#include "vnstd/vnexception.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zorv::rowapi::AnyTable;
using zorv::rowapi::Type;

// A mistake in a JSON literal raises no error here: fromJson then gives a null document and the
// caller gets an invalid QVariant. The root has to be an array or an object, because a
// QJsonDocument holds nothing else.
QVariant parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).toVariant();
}

// Gives both sides of a comparison one form. Qt keeps the keys of a JSON object sorted, so the
// order of keys in an expected literal does not matter, while the order of rows does. A value that
// is neither a list nor a map gives an empty byte array, and a NaN comes out as null.
QByteArray compact(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

// Builds the map that tableFromValue expects around the rows. Neither argument is checked, so the
// failure cases can pass a misspelt type or a content that is no list.
QVariant tableValue(const char *type, const QVariant &content)
{
    return QVariantMap{{QStringLiteral("type"), QString::fromUtf8(type)}, {QStringLiteral("content"), content}};
}

// The rows of a table as they are written for scripts (newest keys, every field).
QByteArray rowsOf(const AnyTable &table)
{
    // Taking the content alone drops the type, so a test that cares about the type has to compare
    // typeOf as well. The rows written this way carry no serialization_version, unlike the first
    // row from tableToJsonText, which is why no expected literal has that key.
    return compact(zorv::rowapi::tableToValue(table).toMap().value(QStringLiteral("content")));
}

// Lets the case structs name a type by the same text that stands under "type" in a script value,
// so one string serves both readers.
Type typeNamed(const char *name)
{
    return vnenum::fromString<Type>(name);
}

// One table given in an older or unusual form, with the rows it must become.
struct GateCase
{
    // Becomes the last part of the test name, so it has to be unique in its list and made of
    // letters and digits, as GoogleTest requires.
    const char *name;
    const char *type;
    const char *rows;     // as given: script value content and JSON text alike
    const char *expected; // as read, in the newest keys
};

// Has no state of its own; it ties the parameter type to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P share.
class VersionGates : public ::testing::TestWithParam<GateCase>
{
};

// Both readers, the script value and the JSON text, read the same rows.
TEST_P(VersionGates, ReadOlderKeysAndGiveNewRowsTheirStartingValues)
{
    const GateCase &c = GetParam();
    const AnyTable fromValue = zorv::rowapi::tableFromValue(tableValue(c.type, parsed(c.rows)));
    // Needed beside the comparison of rows, because two types with the same columns give the same
    // row text.
    EXPECT_EQ(zorv::rowapi::typeOf(fromValue), typeNamed(c.type));
    EXPECT_EQ(rowsOf(fromValue), compact(parsed(c.expected)));
    // The text goes in as written, without passing through parsed, so this reader does its own
    // JSON parsing and finds the version itself.
    const std::optional<AnyTable> fromText = zorv::rowapi::tableFromJsonText(typeNamed(c.type), QString::fromUtf8(c.rows));
    // Has to stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(fromText.has_value());
    // Compares with the table from the script value and not with the expected text, so a
    // difference between the readers shows up even where the written rows would look alike.
    EXPECT_TRUE(*fromText == fromValue);
}

// The digit that ends a case name is the version in its first row. Sheet0 shows renaming and
// filling in together: globalMaterialId becomes sheetMaterialId, length 1 and width 2 become dimX
// 1 and dimY 2, the missing name is copied from the identifier "S", and the description is empty.
// A key that the stated version did not have is ignored even if present: Packaging1 gives
// packagingWeight 9 and reads 0, and TransportationCosts1 gives distances 5 and 6 and reads 0 and
// 10000. LaserSheetCuttingMaxThickness keeps minThickness 1 at version 1 but reads 0 at version 0.
INSTANTIATE_TEST_SUITE_P(
    TableValues, VersionGates,
    ::testing::Values(
        GateCase{"SheetMaterialDensity0", "sheetMaterialDensity",
                 R"([{"serialization_version":0,"globalMaterialId":"M","density":7.85}])",
                 R"([{"sheetMaterialId":"M","density":7.85}])"},
        GateCase{"SheetCuttingMaterialMapping0", "sheetCuttingMaterialMapping",
                 R"([{"serialization_version":0,"globalMaterialId":"A","laserSheetCuttingMaterialId":"B"}])",
                 R"([{"sheetMaterialId":"A","sheetCuttingMaterialId":"B"}])"},
        GateCase{"SheetBendingMaterialMapping0", "sheetBendingMaterialMapping",
                 R"([{"serialization_version":0,"globalMaterialId":"A","bendMaterialId":"B"}])",
                 R"([{"sheetMaterialId":"A","sheetBendingMaterialId":"B"}])"},
        // Version 0 has no unitTime: it is 0 in every row, also where a later row has the key.
        GateCase{"BendTime0", "bendTime",
                 R"([{"serialization_version":0,"mass":1,"setupTime":2,"setupTimePerBend":3,"unitTimePerBend":5},
                     {"mass":6,"setupTime":7,"setupTimePerBend":8,"unitTime":9,"unitTimePerBend":10}])",
                 R"([{"mass":1,"setupTime":2,"setupTimePerBend":3,"unitTime":0,"unitTimePerBend":5},
                     {"mass":6,"setupTime":7,"setupTimePerBend":8,"unitTime":0,"unitTimePerBend":10}])"},
        GateCase{"BendTimeParameters0", "bendTimeParameters",
                 R"([{"serialization_version":0,"bendMaterialId":"B","thickness":1,"bendLineNetLength":2,
                      "setupTimeFactor":3,"setupTimeDelta":4,"setupTimePerBendFactor":5,"setupTimePerBendDelta":6,
                      "unitTimeFactor":7,"unitTimeDelta":8,"unitTimePerBendFactor":9,"unitTimePerBendDelta":10}])",
                 R"([{"sheetBendingMaterialId":"B","thickness":1,"bendLineNetLength":2,
                      "setupTimeFactor":3,"setupTimeDelta":4,"setupTimePerBendFactor":5,"setupTimePerBendDelta":6,
                      "unitTimeFactor":7,"unitTimeDelta":8,"unitTimePerBendFactor":9,"unitTimePerBendDelta":10}])"},
        GateCase{"BendRateParameters0", "bendRateParameters",
                 R"([{"serialization_version":0,"bendMaterialId":"B","thickness":1,"bendLineNetLength":2,
                      "hourlyRateFactor":3,"hourlyRateDelta":4}])",
                 R"([{"sheetBendingMaterialId":"B","thickness":1,"bendLineNetLength":2,
                      "hourlyRateFactor":3,"hourlyRateDelta":4}])"},
        GateCase{"BendLineConstraint0", "bendLineConstraint",
                 R"([{"serialization_version":0,"bendMaterialId":"B","thickness":1,"maxNetLength":2}])",
                 R"([{"sheetBendingMaterialId":"B","thickness":1,"maxNetLength":2}])"},
        GateCase{"BendDeduction0", "bendDeduction",
                 R"([{"serialization_version":0,"bendMaterialId":"B","upperDieGroupId":"U","lowerDieGroupId":"L",
                      "thickness":1,"bendAngle":90,"innerRadius":2,"sharpDeduction":3}])",
                 R"([{"sheetBendingMaterialId":"B","upperDieGroupId":"U","lowerDieGroupId":"L",
                      "thickness":1,"bendAngle":90,"innerRadius":2,"sharpDeduction":3}])"},
        GateCase{"LaserSheetCuttingSpeed0", "laserSheetCuttingSpeed",
                 R"([{"serialization_version":0,"laserSheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G",
                      "thickness":1,"speed":2}])",
                 R"([{"sheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G","thickness":1,"speed":2}])"},
        GateCase{"LaserSheetCuttingPierceTime0", "laserSheetCuttingPierceTime",
                 R"([{"serialization_version":0,"laserSheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G",
                      "thickness":1,"time":2}])",
                 R"([{"sheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G","thickness":1,"time":2}])"},
        GateCase{"LaserSheetCuttingRate0", "laserSheetCuttingRate",
                 R"([{"serialization_version":0,"laserSheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G",
                      "rate":2}])",
                 R"([{"sheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G","rate":2}])"},
        GateCase{"LaserSheetCuttingMinArea0", "laserSheetCuttingMinArea",
                 R"([{"serialization_version":0,"laserSheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G",
                      "thickness":1,"area":2}])",
                 R"([{"sheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G","thickness":1,"area":2}])"},
        GateCase{"LaserSheetCuttingMaxThickness1", "laserSheetCuttingMaxThickness",
                 R"([{"serialization_version":1,"laserSheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G",
                      "maxThickness":8,"minThickness":1}])",
                 R"([{"sheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G","maxThickness":8,"minThickness":1}])"},
        GateCase{"LaserSheetCuttingMaxThickness0", "laserSheetCuttingMaxThickness",
                 R"([{"serialization_version":0,"laserSheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G",
                      "maxThickness":8,"minThickness":1}])",
                 R"([{"sheetCuttingMaterialId":"C","laserSheetCuttingGasId":"G","maxThickness":8,"minThickness":0}])"},
        GateCase{"Packaging1", "packaging",
                 R"([{"serialization_version":1,"identifier":"P","name":"N","dimX":1,"dimY":2,"dimZ":3,"maxWeight":4,
                      "price":5,"tr":6,"tep":7,"tea":8,"packagingWeight":9}])",
                 R"([{"identifier":"P","name":"N","dimX":1,"dimY":2,"dimZ":3,"maxWeight":4,
                      "price":5,"tr":6,"tep":7,"tea":8,"packagingWeight":0}])"},
        GateCase{"Packaging0", "packaging",
                 R"([{"serialization_version":0,"identifier":"P","name":"N","length":1,"width":2,"height":3,
                      "maxWeight":4,"price":5,"tr":6,"tep":7,"tea":8}])",
                 R"([{"identifier":"P","name":"N","dimX":1,"dimY":2,"dimZ":3,"maxWeight":4,
                      "price":5,"tr":6,"tep":7,"tea":8,"packagingWeight":0}])"},
        GateCase{"TransportationCosts1", "transportationCosts",
                 R"([{"serialization_version":1,"packagingId":"P","fixedCosts":1,"minCosts":2,"kmKgFactor":3,
                      "identifier":"T","name":"N","kmFactor":4,"minDistance":5,"maxDistance":6}])",
                 R"([{"packagingId":"P","fixedCosts":1,"minCosts":2,"kmKgFactor":3,
                      "identifier":"T","name":"N","kmFactor":4,"minDistance":0,"maxDistance":10000}])"},
        GateCase{"TransportationCosts0", "transportationCosts",
                 R"([{"serialization_version":0,"packagingId":"P","fixedCosts":1,"minCosts":2,"kmKgFactor":3}])",
                 R"([{"packagingId":"P","fixedCosts":1,"minCosts":2,"kmKgFactor":3,
                      "identifier":"","name":"","kmFactor":0,"minDistance":0,"maxDistance":10000}])"},
        GateCase{"Process0", "process",
                 R"([{"serialization_version":0,"identifier":"I","parentIdentifier":"","type":"laserSheetCutting",
                      "name":"N","costCenter":"C","active":false,"childrenActive":true,"description":"D"}])",
                 R"([{"identifier":"I","parentIdentifier":"","type":"laserSheetCutting","name":"N","costCenter":"",
                      "active":false,"childrenActive":true,"description":"D"}])"},
        GateCase{"Sheet2", "sheet",
                 R"([{"serialization_version":2,"identifier":"S","name":"N","description":"D","globalMaterialId":"M",
                      "dimX":1,"dimY":2,"thickness":3}])",
                 R"([{"identifier":"S","name":"N","description":"D","sheetMaterialId":"M",
                      "dimX":1,"dimY":2,"thickness":3}])"},
        GateCase{"Sheet1", "sheet",
                 R"([{"serialization_version":1,"identifier":"S","name":"N","description":"D","globalMaterialId":"M",
                      "length":1,"width":2,"thickness":3}])",
                 R"([{"identifier":"S","name":"N","description":"D","sheetMaterialId":"M",
                      "dimX":1,"dimY":2,"thickness":3}])"},
        GateCase{"Sheet0", "sheet",
                 R"([{"serialization_version":0,"identifier":"S","globalMaterialId":"M","length":1,"width":2,
                      "thickness":3}])",
                 R"([{"identifier":"S","name":"S","description":"","sheetMaterialId":"M",
                      "dimX":1,"dimY":2,"thickness":3}])"},
        GateCase{"SheetModulus1", "sheetModulus",
                 R"([{"serialization_version":1,"sheetId":"S","xModulus":0.5,"yModulus":0.25,"applyToAll":true}])",
                 R"([{"sheetId":"S","xModulus":0.5,"yModulus":0.25,"applyToAll":false}])"},
        GateCase{"SheetModulus0", "sheetModulus",
                 R"([{"serialization_version":0,"sheetId":"S","xModulus":0.5,"yModulus":0.25}])",
                 R"([{"sheetId":"S","xModulus":0.5,"yModulus":0,"applyToAll":false}])"},
        GateCase{"UpperDieGroup1", "upperDieGroup",
                 R"([{"serialization_version":1,"identifier":"U","radius":1,"name":"N","exportIdentifier":"E"}])",
                 R"([{"identifier":"U","radius":1,"name":"N","exportIdentifier":""}])"},
        GateCase{"UpperDieGroup0", "upperDieGroup", R"([{"serialization_version":0,"identifier":"U","radius":1}])",
                 R"([{"identifier":"U","radius":1,"name":"U","exportIdentifier":""}])"},
        GateCase{"LowerDieGroup0", "lowerDieGroup",
                 R"([{"serialization_version":0,"identifier":"L","openingWidth":8}])",
                 R"([{"identifier":"L","openingWidth":8,"name":"L","exportIdentifier":""}])"},
        GateCase{"AutomaticMechanicalDeburringMaterial0", "automaticMechanicalDeburringMaterial",
                 R"([{"serialization_version":0,"globalMaterialId":"M","automaticMechanicalDeburringMaterialId":"A"}])",
                 R"([{"sheetMaterialId":"M","automaticMechanicalDeburringMaterialId":"A"}])"},
        GateCase{"DimensionConstraints0", "dimensionConstraints",
                 R"([{"serialization_version":0,"processId":"P","minX":9,"maxX":1,"maxY":2,"maxZ":3}])",
                 R"([{"processId":"P","minX":0,"minY":0,"minZ":0,"maxX":1,"maxY":2,"maxZ":3}])"},
        GateCase{"ScrewThread0", "screwThread",
                 R"([{"serialization_version":0,"identifier":"M6","name":"N","coreHoleDiameter":5,"minDepth":2}])",
                 R"([{"identifier":"M6","name":"N","coreHoleDiameter":5,"minDepth":2,"symmetricTolerance":0.01}])"},
        // A version above the current one, and none at all, read the newest keys.
        GateCase{"VersionAboveCurrent", "sheetCuttingMaterialMapping",
                 R"([{"serialization_version":7,"sheetMaterialId":"A","sheetCuttingMaterialId":"B"}])",
                 R"([{"sheetMaterialId":"A","sheetCuttingMaterialId":"B"}])"},
        GateCase{"VersionAbsent", "bendTime",
                 R"([{"mass":1,"setupTime":2,"setupTimePerBend":3,"unitTime":4,"unitTimePerBend":5}])",
                 R"([{"mass":1,"setupTime":2,"setupTimePerBend":3,"unitTime":4,"unitTimePerBend":5}])"},
        GateCase{"VersionAsTextThatIsNoNumberIsZero", "sheetCuttingMaterialMapping",
                 R"([{"serialization_version":"new","globalMaterialId":"A","laserSheetCuttingMaterialId":"B"}])",
                 R"([{"sheetMaterialId":"A","sheetCuttingMaterialId":"B"}])"},
        GateCase{"VersionInTheSecondRowIsIgnored", "sheetCuttingMaterialMapping",
                 R"([{"sheetMaterialId":"A","sheetCuttingMaterialId":"B"},
                     {"serialization_version":0,"sheetMaterialId":"C","sheetCuttingMaterialId":"D"}])",
                 R"([{"sheetMaterialId":"A","sheetCuttingMaterialId":"B"},
                     {"sheetMaterialId":"C","sheetCuttingMaterialId":"D"}])"}),
    [](const auto &info) { return std::string(info.param.name); });

// Covers cells whose JSON kind differs from the kind of their column. Such a cell is converted
// where it has a sensible reading; what cannot be converted fails a script value, but gives 0 and
// a warning in stored text.
TEST(TableValueKinds, ValuesConvertToTheColumnKind)
{
    // A number as text is that number; null (a number that was not finite) is NaN; a
    // boolean is 0 or 1.
    const AnyTable times = zorv::rowapi::tableFromValue(tableValue(
        "bendTime",
        parsed(R"([{"mass":"2.5","setupTime":"12","setupTimePerBend":null,"unitTime":true,"unitTimePerBend":1}])")));
    // Picks the alternative by the number of the enumerator, so the order of Type and the order of
    // the tables in AnyTable have to stay the same. Using at makes an empty table throw instead of
    // reading past its end.
    const auto &row = std::get<static_cast<std::size_t>(Type::bendTime)>(times).at(0);
    EXPECT_EQ(row.mass, 2.5);
    EXPECT_EQ(row.setupTime, 12.0);
    // NaN is unequal to itself, so EXPECT_EQ could not check this cell.
    EXPECT_TRUE(std::isnan(row.setupTimePerBend));
    EXPECT_EQ(row.unitTime, 1.0);

    // In stored JSON text a text that is no number keeps reading as 0, with one warning per
    // read (a script value with one fails: TableValueFailures).
    d3test::LogCapture log("%l|%v");
    // Two bad cells in one column: "12,5", because a comma is no decimal point here, and "x". The
    // log capture has to exist before this call to catch the warning.
    const auto stored = zorv::rowapi::tableFromJsonText(
        Type::bendTime, QStringLiteral(R"([{"mass":1,"setupTime":"12,5","setupTimePerBend":1,"unitTime":1,"unitTimePerBend":1},
                                          {"mass":1,"setupTime":"x","setupTimePerBend":1,"unitTime":1,"unitTimePerBend":1}])"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::get<static_cast<std::size_t>(Type::bendTime)>(*stored).at(0).setupTime, 0.0);
    // Comparing the whole list also proves that nothing else was logged: the warning names "12,5"
    // from the first row, and the "x" in the second row adds no line of its own.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "warning|Table bendTime: column \"setupTime\" holds \"12,5\", which is no number; it is "
                               "read as 0"}));

    // Numbers and booleans in text columns are their text.
    const AnyTable materials = zorv::rowapi::tableFromValue(
        tableValue("sheetMaterial", parsed(R"([{"identifier":5,"name":true,"description":2.5}])")));
    // The expected literal has quotes around all three values: 5 becomes "5", true becomes "true"
    // and 2.5 becomes "2.5". Without the quotes the compact texts would differ, so this also
    // proves that the kind has changed.
    EXPECT_EQ(rowsOf(materials), compact(parsed(R"([{"identifier":"5","name":"true","description":"2.5"}])")));

    // A content that is no list fails the read instead of emptying the table.
    for (const QVariant &content : {QVariant(5), QVariant(QStringLiteral("x")), parsed("{}"), QVariant()}) {
        // The four contents are a number, a text, an empty map and an invalid QVariant. The try
        // block stands inside the loop, so each content is tried even after one before it has
        // failed.
        try {
            static_cast<void>(zorv::rowapi::tableFromValue(tableValue("sheet", content)));
            // Records the failure without leaving the test, so the remaining contents are still
            // checked; FAIL would return at once.
            ADD_FAILURE() << "read " << content.toString().toStdString();
        } catch (const VNCerealException &error) {
            // The std::string makes this a comparison of text. Two plain char pointers would be
            // compared by address.
            EXPECT_EQ(error.what(), std::string("Error loading NameValuePair with name \"content\": no list"));
        }
    }
    // The counterpart to the loop above: an empty list is a valid content and gives a table of no
    // rows, so emptiness alone must not be treated as an error.
    EXPECT_EQ(rowsOf(zorv::rowapi::tableFromValue(tableValue("sheet", QVariantList()))), "[]");
}

// A script value that must be refused, with the exact text of the refusal.
struct FailureCase
{
    const char *name;
    // The whole value and not just its rows, because some cases break the outer map itself, such
    // as a list at the root or a missing "type" key.
    QVariant value;
    // Compared in full, so rewording a message in the reader means changing it here too.
    const char *message;
};

// Carries the parameter type only; the cases need no common setup.
class TableValueFailures : public ::testing::TestWithParam<FailureCase>
{
};

// Each value must raise VNCerealException. An exception of another type is not caught here, and
// GoogleTest then reports the test as failed.
TEST_P(TableValueFailures, NameTheirCause)
{
    try {
        static_cast<void>(zorv::rowapi::tableFromValue(GetParam().value));
        // Reached when the value was read after all. By default FAIL records the failure and
        // returns, so it does not end up in the catch below.
        FAIL() << "read";
    } catch (const VNCerealException &error) {
        EXPECT_EQ(error.what(), std::string(GetParam().message));
    }
}

// The messages show the order of reading. The version is looked up in the first row before any
// column, so a first row that is no map fails on "cereal_class_version", while a later one fails
// on its first column, "sheetId". A version that is a list fails, although a version that is a
// word counts as 0 in the version cases. An enum given as a number is refused like an unknown
// name, with "bad string", and as a list with "wrong type". Names are case sensitive: "Sheet" is
// not "sheet".
INSTANTIATE_TEST_SUITE_P(
    TableValues, TableValueFailures,
    ::testing::Values(
        FailureCase{"NoMap", parsed("[1]"), "Error loading NameValuePair with name \"type\": no map"},
        FailureCase{"NoType", parsed(R"({"content":[]})"), "stackPush: No name \"type\" in map"},
        FailureCase{"TypeInTheWrongCase", tableValue("Sheet", QVariantList()), "Error loading VNenum: bad string"},
        FailureCase{"TypeAsNumber", parsed(R"({"type":0,"content":[]})"), "Error loading VNenum: bad string"},
        FailureCase{"NoContent", parsed(R"({"type":"sheet"})"), "stackPush: No name \"content\" in map"},
        FailureCase{"FirstRowNoMap", tableValue("sheetStock", parsed("[3]")),
                    "Error loading NameValuePair with name \"cereal_class_version\": no map"},
        FailureCase{"LaterRowNoMap", tableValue("sheetStock", parsed(R"([{"sheetId":"a","count":1},null])")),
                    "Error loading NameValuePair with name \"sheetId\": no map"},
        FailureCase{"VersionIsAList",
                    tableValue("sheetStock", parsed(R"([{"serialization_version":[],"sheetId":"a","count":1}])")),
                    "No conversion to unsigned int"},
        FailureCase{"MissingKey", tableValue("sheetStock", parsed(R"([{"sheetId":"a"}])")),
                    "stackPush: No name \"count\" in map"},
        FailureCase{"TextIsAList", tableValue("sheetStock", parsed(R"([{"sheetId":[1],"count":1}])")),
                    "No conversion to string"},
        FailureCase{"NumberIsAMap", tableValue("sheetPrice", parsed(R"([{"sheetId":"a","pricePerSheet":{}}])")),
                    "No conversion to double"},
        FailureCase{"NumberIsAWord", tableValue("sheetPrice", parsed(R"([{"sheetId":"a","pricePerSheet":"cheap"}])")),
                    "No conversion to double"},
        FailureCase{"IntegerIsAWord", tableValue("sheetStock", parsed(R"([{"sheetId":"a","count":"many"}])")),
                    "No conversion to int"},
        FailureCase{"IntegerIsAMap", tableValue("sheetStock", parsed(R"([{"sheetId":"a","count":{}}])")),
                    "No conversion to int"},
        FailureCase{"BooleanIsAList",
                    tableValue("sheetModulus",
                               parsed(R"([{"sheetId":"a","xModulus":1,"yModulus":1,"applyToAll":[]}])")),
                    "No conversion to bool"},
        FailureCase{"ProcessTypeIsAList",
                    tableValue("process", parsed(R"([{"identifier":"","parentIdentifier":"","type":[],"name":"",
                        "costCenter":"","active":true,"childrenActive":true,"description":""}])")),
                    "Error loading VNenum: wrong type"},
        FailureCase{"ProcessTypeInTheWrongCase",
                    tableValue("process", parsed(R"([{"identifier":"","parentIdentifier":"","type":"LaserSheetCutting",
                        "name":"","costCenter":"","active":true,"childrenActive":true,"description":""}])")),
                    "Error loading VNenum: bad string"},
        FailureCase{"ProcessTypeAsNumber",
                    tableValue("process", parsed(R"([{"identifier":"","parentIdentifier":"","type":4,
                        "name":"","costCenter":"","active":true,"childrenActive":true,"description":""}])")),
                    "Error loading VNenum: bad string"}),
    [](const auto &info) { return std::string(info.param.name); });

// Fixes the stored form of a table to the character, then reads it back. A change in layout, key
// order or number format fails here even if the text still means the same.
TEST(TableJsonText, WriterPutsTheVersionIntoTheFirstRowAndNullForNumbersThatAreNotFinite)
{
    d3test::LogCapture log("%l|%v");
    using Times = zorv::rowapi::Table<Type::bendTime>;
    // The values are in the order of the struct's fields: mass, setupTime, setupTimePerBend,
    // unitTime, unitTimePerBend. So the infinity lands in unitTime of row 0 and the NaN in mass of
    // row 1.
    const Times rows{{1, 2.5, 0.1, INFINITY, 4}, {NAN, 6, 7, 8, 9}};
    const QString text = zorv::rowapi::tableToJsonText(zorv::rowapi::makeAnyTable<Type::bendTime>(rows));
    // Keys are sorted, which puts serialization_version between mass and setupTime, and it stands
    // in the first row alone because the readers look for it there. The text ends with a line
    // break.
    EXPECT_EQ(text, QStringLiteral("[\n    {\n        \"mass\": 1,\n        \"serialization_version\": 1,\n"
                                   "        \"setupTime\": 2.5,\n        \"setupTimePerBend\": 0.1,\n"
                                   "        \"unitTime\": null,\n        \"unitTimePerBend\": 4\n    },\n"
                                   "    {\n        \"mass\": null,\n        \"setupTime\": 6,\n"
                                   "        \"setupTimePerBend\": 7,\n        \"unitTime\": 8,\n"
                                   "        \"unitTimePerBend\": 9\n    }\n]\n"));
    // The writer warns once for each cell, with rows counted from 0, whereas the reader gives one
    // warning for a whole read. JSON has no form for infinity or NaN, hence the null.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "warning|Table bendTime, row 0, column \"unitTime\": inf is not finite and is written as null; it "
                  "reads back as NaN",
                  "warning|Table bendTime, row 1, column \"mass\": nan is not finite and is written as null; it reads "
                  "back as NaN"}));
    // The round trip keeps the table; the numbers that were not finite come back as NaN.
    const std::optional<AnyTable> back = zorv::rowapi::tableFromJsonText(Type::bendTime, text);
    // Guards the dereference in the next line.
    ASSERT_TRUE(back.has_value());
    // A reference into the optional, so back has to outlive it.
    const Times &read = std::get<static_cast<std::size_t>(Type::bendTime)>(*back);
    // Has to stop the test on a wrong size, because the checks below index the rows without a
    // bounds check.
    ASSERT_EQ(read.size(), 2u);
    // This cell was infinity before writing. Null does not keep the difference, so it returns as
    // NaN like the other one.
    EXPECT_TRUE(std::isnan(read[0].unitTime));
    EXPECT_TRUE(std::isnan(read[1].mass));
    // An exact comparison on purpose: 0.1 has no exact binary form, so this holds only if writing
    // and reading give back the very same double.
    EXPECT_EQ(read[0].setupTimePerBend, 0.1);
    EXPECT_EQ(read[1].unitTimePerBend, 9.0);
    // A table of no rows has no first row to carry the version, so its text is just the brackets
    // on two lines.
    EXPECT_EQ(zorv::rowapi::tableToJsonText(zorv::rowapi::makeAnyTable<Type::sheet>({})), QStringLiteral("[\n]\n"));
}

// A JSON text for the stored reader, which may be damaged, and what must come of it.
struct ReaderCase
{
    const char *name;
    const char *type;
    // Handed to the reader unparsed, which lets a case hold text that is no JSON at all.
    const char *text;
    const char *expected; // the rows read, or nullptr for no table
};

// Separate from VersionGates because here a text may also have to be refused, and the script
// reader is not involved.
class TableJsonReader : public ::testing::TestWithParam<ReaderCase>
{
};

// Damage is reported by an empty optional and not by an exception, so an exception that escapes
// the reader fails the test.
TEST_P(TableJsonReader, GivesATableOnlyForAnArrayOfReadableRows)
{
    const ReaderCase &c = GetParam();
    const std::optional<AnyTable> table = zorv::rowapi::tableFromJsonText(typeNamed(c.type), QString::fromUtf8(c.text));
    // The nullptr keeps "no table" apart from "[]", which stands for a table read with no rows.
    // Callers need that difference to tell a damaged text from an empty table.
    if (c.expected == nullptr) {
        EXPECT_FALSE(table.has_value());
        return;
    }
    ASSERT_TRUE(table.has_value());
    // JSON text does not name its type, so the table must take the one asked for.
    // OtherTypeWithTheSameKeys relies on this: its identifier and name would fit
    // sheetCuttingMaterial as well.
    EXPECT_EQ(zorv::rowapi::typeOf(*table), typeNamed(c.type));
    EXPECT_EQ(rowsOf(*table), compact(parsed(c.expected)));
}

// One unreadable row refuses the whole text: SecondObjectLacksAKey has a good first row and still
// gives no table. An extra key does no harm, as "extra" in the second row of TwoRowsInArrayOrder
// is dropped. OldKeysWithoutVersion fails because a missing version means the newest keys, and
// sheetMaterialId is then not found. For truth values, "FALSE" reads as false in spite of its
// capitals, and "yes" reads as true. In ElementThatIsAnArray the inner row "x" is skipped and "b"
// still becomes the second row.
INSTANTIATE_TEST_SUITE_P(
    TableValues, TableJsonReader,
    ::testing::Values(
        ReaderCase{"EmptyArray", "sheet", "[]", "[]"},
        ReaderCase{"TwoRowsInArrayOrder", "sheetCuttingMaterial",
                   R"([{"identifier":"b","name":"B"},{"identifier":"a","name":"A","extra":1}])",
                   R"([{"identifier":"b","name":"B"},{"identifier":"a","name":"A"}])"},
        // A damaged text is no table (an import would store an empty one over the real one).
        ReaderCase{"EmptyText", "sheet", "", nullptr},
        ReaderCase{"NoJson", "sheet", "not json", nullptr},
        ReaderCase{"ObjectAtTheRoot", "sheet", "{}", nullptr},
        ReaderCase{"SingleValue", "sheet", "5", nullptr},
        ReaderCase{"CharactersAfterTheArray", "sheet", "[] x", nullptr},
        ReaderCase{"CutOff", "sheetCuttingMaterial", R"([{"identifier":"b","name":"B"})", nullptr},
        ReaderCase{"SecondItemANumber", "sheetCuttingMaterial", R"([{"identifier":"b","name":"B"},5])", nullptr},
        ReaderCase{"SecondObjectLacksAKey", "sheetCuttingMaterial",
                   R"([{"identifier":"b","name":"B"},{"identifier":"a"}])", nullptr},
        ReaderCase{"OldKeysWithoutVersion", "sheetCuttingMaterialMapping",
                   R"([{"globalMaterialId":"A","laserSheetCuttingMaterialId":"B"}])", nullptr},
        ReaderCase{"TextInANumberColumn", "sheetPrice", R"([{"sheetId":5,"pricePerSheet":"2.5"}])",
                   R"([{"sheetId":"5","pricePerSheet":2.5}])"},
        ReaderCase{"NullInANumberColumn", "sheetPrice", R"([{"sheetId":"a","pricePerSheet":null}])",
                   R"([{"sheetId":"a","pricePerSheet":null}])"},
        ReaderCase{"TruthValuesFromTexts", "sheetModulus",
                   R"([{"sheetId":"a","xModulus":1,"yModulus":1,"applyToAll":"FALSE"},
                       {"sheetId":"b","xModulus":1,"yModulus":1,"applyToAll":"yes"}])",
                   R"([{"sheetId":"a","xModulus":1,"yModulus":1,"applyToAll":false},
                       {"sheetId":"b","xModulus":1,"yModulus":1,"applyToAll":true}])"},
        ReaderCase{"ProcessTypeInTheWrongCase", "process",
                   R"([{"identifier":"","parentIdentifier":"","type":"LaserSheetCutting","name":"","costCenter":"",
                        "active":true,"childrenActive":true,"description":""}])",
                   nullptr},
        // An element that is an array is read from its first item; the rows still count
        // the elements of the outer array, and the rows after it are read as usual.
        ReaderCase{"ElementThatIsAnArray", "sheetCuttingMaterial",
                   R"([[{"identifier":"a","name":"A"},{"identifier":"x","name":"X"}],{"identifier":"b","name":"B"}])",
                   R"([{"identifier":"a","name":"A"},{"identifier":"b","name":"B"}])"},
        ReaderCase{"ElementThatIsAnEmptyArray", "sheetCuttingMaterial", R"([{"identifier":"a","name":"A"},[]])",
                   nullptr},
        // Rows of the same keys read as the requested type.
        ReaderCase{"OtherTypeWithTheSameKeys", "sheetBendingMaterial", R"([{"identifier":"a","name":"A"}])",
                   R"([{"identifier":"a","name":"A"}])"},
        ReaderCase{"OtherTypeMissingAKey", "sheetMaterial", R"([{"identifier":"a","name":"A"}])", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
