/*
 * Pins down how row types are stored and what they start with, so that a change which would make
 * stored tables unreadable shows up as a failing comparison. A table of expected layouts is walked
 * in step with the type numbering, and the field lists obtained from the row API are flattened
 * into strings and compared with it. Older class versions are checked the same way against literal
 * name lists. Further tests look up the versions registered with cereal, check default values, and
 * read QVariant maps rewritten to look like older versions.
 */
#include "rowfiller.hpp"
#include "rowlayout.hpp"

#include "data/tableblobsupport.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"

#include <gtest/gtest.h>

#include <typeindex>

namespace {

using zorv::rowapi::Row;
using zorv::rowapi::Type;

// One expected layout. Both strings describe the same fields in the same order, one letter in
// kinds for each space-separated word in names: "TI" goes with "sheetId count". Whoever inserts a
// field has to change both at the same position.
struct StoredLayout
{
    // Has to equal the entry's position counted from 0; bendTime is the fifth entry and has the
    // value 4.
    Type type;
    const char *kinds; // T text, D real, I integer, P process type, B flag
    const char *names; // at the current class version, in stored order
};

// The stored row layouts of the blob format, which stored tables and peers rely on.
const StoredLayout storedLayouts[] = {
    {Type::sheetMaterial, "TTT", "identifier name description"},
    {Type::sheetMaterialDensity, "TD", "sheetMaterialId density"},
    {Type::sheetCuttingMaterialMapping, "TT", "sheetMaterialId sheetCuttingMaterialId"},
    {Type::sheetBendingMaterialMapping, "TT", "sheetMaterialId sheetBendingMaterialId"},
    {Type::bendTime, "DDDDD", "mass setupTime setupTimePerBend unitTime unitTimePerBend"},
    {Type::bendTimeParameters, "TDDDDDDDDDD",
     "sheetBendingMaterialId thickness bendLineNetLength setupTimeFactor setupTimeDelta setupTimePerBendFactor "
     "setupTimePerBendDelta unitTimeFactor unitTimeDelta unitTimePerBendFactor unitTimePerBendDelta"},
    {Type::bendRateParameters, "TDDDD",
     "sheetBendingMaterialId thickness bendLineNetLength hourlyRateFactor hourlyRateDelta"},
    {Type::bendLineConstraint, "TDD", "sheetBendingMaterialId thickness maxNetLength"},
    {Type::laserSheetCuttingGas, "TT", "identifier name"},
    {Type::laserSheetCuttingSpeed, "TTDD", "sheetCuttingMaterialId laserSheetCuttingGasId thickness speed"},
    {Type::laserSheetCuttingPierceTime, "TTDD", "sheetCuttingMaterialId laserSheetCuttingGasId thickness time"},
    {Type::laserSheetCuttingRate, "TTD", "sheetCuttingMaterialId laserSheetCuttingGasId rate"},
    {Type::laserSheetCuttingMinArea, "TTDD", "sheetCuttingMaterialId laserSheetCuttingGasId thickness area"},
    {Type::laserSheetCuttingMaxThickness, "TTDD",
     "sheetCuttingMaterialId laserSheetCuttingGasId maxThickness minThickness"},
    {Type::packaging, "TTDDDDDDDDD", "identifier name dimX dimY dimZ maxWeight price tr tep tea packagingWeight"},
    {Type::transportationCosts, "TDDDTTDDD",
     "packagingId fixedCosts minCosts kmKgFactor identifier name kmFactor minDistance maxDistance"},
    {Type::surcharge, "TTDT", "name type value description"},
    {Type::process, "TTPTTBBT", "identifier parentIdentifier type name costCenter active childrenActive description"},
    {Type::processRate, "TD", "processId rate"},
    {Type::processSetupTimeFallback, "TD", "processId time"},
    {Type::processUnitTimeFallback, "TD", "processId time"},
    {Type::sheet, "TTTTDDD", "identifier name description sheetMaterialId dimX dimY thickness"},
    {Type::sheetModulus, "TDDB", "sheetId xModulus yModulus applyToAll"},
    {Type::sheetPrice, "TD", "sheetId pricePerSheet"},
    {Type::upperDieGroup, "TDTT", "identifier radius name exportIdentifier"},
    {Type::lowerDieGroup, "TDTT", "identifier openingWidth name exportIdentifier"},
    {Type::bendDeduction, "TTTDDDD",
     "sheetBendingMaterialId upperDieGroupId lowerDieGroupId thickness bendAngle innerRadius sharpDeduction"},
    {Type::setting, "TT", "key value"},
    {Type::automaticMechanicalDeburringMaterial, "TT", "sheetMaterialId automaticMechanicalDeburringMaterialId"},
    {Type::automaticMechanicalDeburringParameters, "TDDD",
     "automaticMechanicalDeburringMaterialId maxDimY unitTimeBase speed"},
    {Type::dimensionConstraints, "TDDDDDD", "processId minX minY minZ maxX maxY maxZ"},
    {Type::screwThread, "TTDDD", "identifier name coreHoleDiameter minDepth symmetricTolerance"},
    {Type::tappingTimeParameters, "TTD", "processId screwThreadId unitTimePerMm"},
    {Type::tubeMaterial, "TTT", "identifier name description"},
    {Type::tubeMaterialDensity, "TD", "tubeMaterialId density"},
    {Type::tubeProfile, "TTTT", "identifier name description geometryJson"},
    {Type::tubeSpecification, "TTT", "identifier name description"},
    {Type::tube, "TTTTTD", "identifier name tubeMaterialId tubeProfileId tubeSpecificationId dimX"},
    {Type::upperDie, "TTTT", "identifier name upperDieGroupId description"},
    {Type::lowerDie, "TTTT", "identifier name lowerDieGroupId description"},
    {Type::upperDieUnit, "TDI", "upperDieId dimX multiplicity"},
    {Type::lowerDieUnit, "TDI", "lowerDieId dimX multiplicity"},
    {Type::processHandlingTime, "TDDD", "processId mass setupTimeDelta unitTimeDelta"},
    {Type::sheetStock, "TI", "sheetId count"},
    {Type::processIdlePeriod, "TD", "processId time"},
    {Type::sheetMaterialScrapValue, "TD", "sheetMaterialId scrapValue"},
    {Type::sheetPriority, "TI", "sheetId priority"},
    {Type::dieGroupPriority, "TTTDI", "upperDieGroupId lowerDieGroupId sheetBendingMaterialId sheetThickness priority"},
    {Type::sheetCuttingMaterial, "TT", "identifier name"},
    {Type::sheetBendingMaterial, "TT", "identifier name"},
    {Type::tubeCuttingProcess, "TT", "identifier name"},
    {Type::tubeCuttingProcessMapping, "TTT", "processId tubeMaterialId tubeCuttingProcessId"},
    {Type::tubeCuttingSpeed, "TDD", "tubeCuttingProcessId thickness speed"},
    {Type::tubeCuttingPierceTime, "TDD", "tubeCuttingProcessId thickness time"},
    {Type::tubePrice, "TD", "tubeId pricePerTube"},
    {Type::tubeStock, "TI", "tubeId count"},
    {Type::tubeMaterialScrapValue, "TD", "tubeMaterialId scrapValue"},
};

template <std::size_t... I>
std::vector<zorv::rowapi::StoredField> storedFieldsOf(Type type, std::uint32_t version, std::index_sequence<I...>)
{
    // Stays empty when no index matches, so an out-of-range type gives an empty layout and not an
    // error.
    std::vector<zorv::rowapi::StoredField> fields;
    ((static_cast<Type>(I) == type ? (void)(fields = zorv::rowapi::storedFields<static_cast<Type>(I)>(version))
                                   : void()),
     ...);
    return fields;
}

// Supplies the indices 0 to typeCount - 1. A type added to the enumeration is covered without a
// change here as long as typeCount grows with it.
std::vector<zorv::rowapi::StoredField> storedFieldsOf(Type type, std::uint32_t version)
{
    return storedFieldsOf(type, version, std::make_index_sequence<zorv::rowapi::typeCount>{});
}

// Flattens the field kinds into the notation of StoredLayout::kinds, so that a failed comparison
// prints two short strings. A text, a real and an integer field give "TDI".
std::string kindsOf(const std::vector<zorv::rowapi::StoredField> &fields)
{
    std::string kinds;
    for (const auto &field : fields)
        kinds += field.kind;
    return kinds;
}

// Joins the field names with single spaces and no trailing one, which has to match the literals in
// the tables exactly, since they are compared as whole strings.
std::string namesOf(const std::vector<zorv::rowapi::StoredField> &fields)
{
    std::string names;
    for (const auto &field : fields) {
        // The separator goes in front of every name but the first; an empty list therefore gives
        // an empty string.
        if (!names.empty())
            names += ' ';
        names += field.name;
    }
    return names;
}

TEST(RowLayouts, EveryTypeStoresItsFieldsInTheBlobOrder)
{
    // Together with the position check in the loop this makes table and enumeration match one to
    // one: equal length and the right type at each index leave no room for a missing or doubled
    // entry.
    ASSERT_EQ(std::size(storedLayouts), zorv::rowapi::typeCount);
    for (std::size_t i = 0; i < std::size(storedLayouts); ++i) {
        const StoredLayout &layout = storedLayouts[i];
        // Adds the type's name to any failure in this round, since the failing expressions
        // themselves do not show which layout was compared.
        SCOPED_TRACE(std::string(vnenum::toString(layout.type)));
        // Fatal, because one entry in the wrong place shifts those after it and would bury the
        // cause under follow-up failures.
        ASSERT_EQ(static_cast<std::size_t>(layout.type), i);
        const auto fields = storedFieldsOf(layout.type, zorv::rowapi::rowVersion(layout.type));
        EXPECT_EQ(kindsOf(fields), layout.kinds);
        EXPECT_EQ(namesOf(fields), layout.names);
        // Checks fieldCount against the real list, as the two are obtained through separate
        // functions and could drift apart.
        EXPECT_EQ(fields.size(), zorv::rowapi::fieldCount(layout.type));
    }
}

// Row counts from outside data are bounded by the smallest stored row: it must not be
// larger than any row really is, or readable tables would be refused.
TEST(RowLayouts, MinimumRowSizesAreThoseOfTheOldestLayout)
{
    for (const Type type : zorv::rowapi::allTypes) {
        SCOPED_TRACE(std::string(vnenum::toString(type)));
        // The bound is summed afresh from the fields of version 0 and has to agree exactly. Too
        // large a value would refuse readable tables, too small a one would loosen the limit on
        // row counts.
        std::uint64_t oldest = 0;
        for (const auto &field : storedFieldsOf(type, 0))
            oldest += zorv::rowapi::storedFieldSize(field.kind);
        EXPECT_EQ(zorv::rowapi::detail::minimumStoredRowSize(type), oldest);
        std::uint64_t current = 0;
        for (const auto &field : storedFieldsOf(type, zorv::rowapi::rowVersion(type)))
            current += zorv::rowapi::storedFieldSize(field.kind);
        // Version 0 can serve as the minimum because rows have not shrunk since. sheetModulus, for
        // instance, began with sheetId and xModulus and now also stores yModulus and applyToAll.
        // If a new version drops fields without replacing them, this fails and the minimum has to
        // be worked out differently.
        EXPECT_LE(oldest, current);
    }
}

struct VersionCase
{
    // Becomes the last part of the test's name, so it has to be unique within the suite and
    // consist of characters GoogleTest accepts there.
    const char *name;
    Type type;
    std::uint32_t version;
    const char *names;
};

// Carries no state; it exists because TEST_P needs a fixture class that names the parameter type.
class RowVersions : public testing::TestWithParam<VersionCase>
{
};

// Compares names and their order for one version; the field kinds are checked for the current
// version alone.
TEST_P(RowVersions, FieldsAndNamesOfAStoredVersion)
{
    EXPECT_EQ(namesOf(storedFieldsOf(GetParam().type, GetParam().version)), GetParam().names);
}

// The sheet cases show how a layout evolves: version 1 adds name and description, version 2 turns
// length and width into dimX and dimY, and version 3 turns globalMaterialId into sheetMaterialId.
// sheet7 asks for a version above the current 3 and expects the current names. A new class version
// calls for a case here that keeps the layout it replaces.
INSTANTIATE_TEST_SUITE_P(
    OlderVersions, RowVersions,
    testing::Values(
        VersionCase{"sheet0", Type::sheet, 0, "identifier globalMaterialId length width thickness"},
        VersionCase{"sheet1", Type::sheet, 1, "identifier name description globalMaterialId length width thickness"},
        VersionCase{"sheet2", Type::sheet, 2, "identifier name description globalMaterialId dimX dimY thickness"},
        VersionCase{"sheet3", Type::sheet, 3, "identifier name description sheetMaterialId dimX dimY thickness"},
        VersionCase{"sheet7", Type::sheet, 7, "identifier name description sheetMaterialId dimX dimY thickness"},
        VersionCase{"density0", Type::sheetMaterialDensity, 0, "globalMaterialId density"},
        VersionCase{"cuttingMapping0", Type::sheetCuttingMaterialMapping, 0,
                    "globalMaterialId laserSheetCuttingMaterialId"},
        VersionCase{"bendingMapping0", Type::sheetBendingMaterialMapping, 0, "globalMaterialId bendMaterialId"},
        VersionCase{"bendTime0", Type::bendTime, 0, "mass setupTime setupTimePerBend unitTimePerBend"},
        VersionCase{"bendLineConstraint0", Type::bendLineConstraint, 0, "bendMaterialId thickness maxNetLength"},
        VersionCase{"bendDeduction0", Type::bendDeduction, 0,
                    "bendMaterialId upperDieGroupId lowerDieGroupId thickness bendAngle innerRadius sharpDeduction"},
        VersionCase{"speed0", Type::laserSheetCuttingSpeed, 0,
                    "laserSheetCuttingMaterialId laserSheetCuttingGasId thickness speed"},
        VersionCase{"maxThickness0", Type::laserSheetCuttingMaxThickness, 0,
                    "laserSheetCuttingMaterialId laserSheetCuttingGasId maxThickness"},
        VersionCase{"maxThickness1", Type::laserSheetCuttingMaxThickness, 1,
                    "laserSheetCuttingMaterialId laserSheetCuttingGasId maxThickness minThickness"},
        VersionCase{"packaging0", Type::packaging, 0, "identifier name length width height maxWeight price tr tep tea"},
        VersionCase{"packaging1", Type::packaging, 1, "identifier name dimX dimY dimZ maxWeight price tr tep tea"},
        VersionCase{"transport0", Type::transportationCosts, 0, "packagingId fixedCosts minCosts kmKgFactor"},
        VersionCase{"transport1", Type::transportationCosts, 1,
                    "packagingId fixedCosts minCosts kmKgFactor identifier name kmFactor"},
        VersionCase{"process0", Type::process, 0, "identifier parentIdentifier type name active childrenActive description"},
        VersionCase{"modulus0", Type::sheetModulus, 0, "sheetId xModulus"},
        VersionCase{"modulus1", Type::sheetModulus, 1, "sheetId xModulus yModulus"},
        VersionCase{"upperDieGroup0", Type::upperDieGroup, 0, "identifier radius"},
        VersionCase{"upperDieGroup1", Type::upperDieGroup, 1, "identifier radius name"},
        VersionCase{"lowerDieGroup1", Type::lowerDieGroup, 1, "identifier openingWidth name"},
        VersionCase{"deburring0", Type::automaticMechanicalDeburringMaterial, 0,
                    "globalMaterialId automaticMechanicalDeburringMaterialId"},
        VersionCase{"dimensions0", Type::dimensionConstraints, 0, "processId maxX maxY maxZ"},
        VersionCase{"screwThread0", Type::screwThread, 0, "identifier name coreHoleDiameter minDepth"}),
    [](const testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

// Looks the row type up in cereal's process-wide version registry. It uses find, since indexing
// the map would insert a missing type with version 0 and hide that it was not registered.
template <Type T>
void expectRegisteredVersion()
{
    auto &registry = cereal::detail::StaticObject<cereal::detail::Versions>::getInstance();
    // Has to stay a named variable so that the lock lasts until the function returns and covers
    // both the lookup and the reads through the iterator.
    const auto lock = cereal::detail::StaticObject<cereal::detail::Versions>::lock();
    const auto found = registry.mapping.find(std::type_index(typeid(Row<T>)).hash_code());
    // Ends this helper and not the calling test, so the remaining types are still checked after
    // one is found missing.
    ASSERT_NE(found, registry.mapping.end()) << vnenum::toString(T);
    EXPECT_EQ(found->second, zorv::rowapi::rowVersion(T)) << vnenum::toString(T);
}

// Serializes nothing itself before the lookup. cereal can also enter a version when a type is
// first archived, and that is not what is meant to fill the registry here.
TEST(RowVersions, EveryRowTypeIsRegisteredWithItsVersionFromTheStart)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (expectRegisteredVersion<static_cast<Type>(I)>(), ...);
    }(std::make_index_sequence<zorv::rowapi::typeCount>{});
    // The registry key is the identity of the row type.
    EXPECT_STREQ(typeid(Row<Type::sheet>).name(), "N4zorv6rowapi3RowILNS0_4TypeE21EEE");
    // The mangled name contains the numeric value of the enumerator, here 4. Inserting a type
    // ahead of bendTime would change that number and with it the key under which the row is
    // registered.
    EXPECT_STREQ(typeid(Row<Type::bendTime>).name(), "N4zorv6rowapi3RowILNS0_4TypeE4EEE");
}

TEST(RowDefaults, RowsStartEmptyExceptForTheListedStartingValues)
{
    const Row<Type::bendTimeParameters> times;
    // The factors are the fields of this row that do not start at zero, so plain zero
    // initialisation would fail here.
    EXPECT_EQ(times.setupTimeFactor, 1.0);
    EXPECT_EQ(times.setupTimePerBendFactor, 1.0);
    EXPECT_EQ(times.unitTimeFactor, 1.0);
    EXPECT_EQ(times.unitTimePerBendFactor, 1.0);
    EXPECT_EQ(times.setupTimeDelta + times.setupTimePerBendDelta + times.unitTimeDelta + times.unitTimePerBendDelta,
              0.0);
    EXPECT_EQ(Row<Type::bendRateParameters>{}.hourlyRateFactor, 1.0);
    EXPECT_EQ(Row<Type::bendRateParameters>{}.hourlyRateDelta, 0.0);
    EXPECT_EQ(Row<Type::transportationCosts>{}.maxDistance, 10000.0);
    EXPECT_EQ(Row<Type::screwThread>{}.symmetricTolerance, 0.01);
    const Row<Type::process> process;
    EXPECT_TRUE(process.active);
    EXPECT_TRUE(process.childrenActive);
    EXPECT_EQ(static_cast<int>(process.type), 0);
    EXPECT_TRUE(process.costCenter.isEmpty());
    const Row<Type::sheetModulus> modulus;
    EXPECT_EQ(modulus.yModulus, 0.0);
    EXPECT_FALSE(modulus.applyToAll);
    EXPECT_EQ(Row<Type::sheetStock>{}.count, 0);
}

TEST(RowDefaults, RowsCompareFieldByField)
{
    auto row = tablestest::filledRow<Type::dieGroupPriority>(3);
    const auto copy = row;
    EXPECT_EQ(row, copy);
    // priority comes last in the stored order, so a comparison that stopped short of the final
    // field would still call the rows equal.
    row.priority += 1;
    EXPECT_NE(row, copy);
}

// The same routine serves the archives of script values, where fields are named by the
// version of the stored value.
TEST(RowScriptValues, RowsAreWrittenWithTheCurrentNamesAndReadByTheStoredVersion)
{
    // The initialisers follow the declaration order of the members, in which description comes
    // last, while the stored order puts it third.
    const Row<Type::sheet> sheet{QStringLiteral("S"), QStringLiteral("Sheet"), QStringLiteral("M"), 3000, 1500, 2,
                                 QStringLiteral("d")};
    QVariant value;
    {
        // The inner block ends the life of the archive and its referencer before the value is
        // examined.
        vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::VersionedQVariantOutputArchive ar(value, referencer);
        ar(sheet);
    }
    const QVariantMap written = value.toMap();
    // QVariantMap sorts its keys, so the expected list is alphabetical and says nothing about the
    // stored order.
    EXPECT_EQ(written.keys(), (QStringList{"description", "dimX", "dimY", "identifier", "name", "serialization_version",
                                           "sheetMaterialId", "thickness"}));
    EXPECT_EQ(written.value("serialization_version").toUInt(), 3u);

    // Reads into a freshly made row each time, so nothing from an earlier read can stand in for a
    // field the map lacks.
    const auto read = [](const QVariantMap &map) {
        const vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::PlainQVariantInputArchive ar(QVariant(map), &referencer);
        Row<Type::sheet> row;
        ar(row);
        return row;
    };
    EXPECT_EQ(read(written), sheet);
    QVariantMap versionOne = written;
    versionOne["serialization_version"] = 1u;
    // take removes the entry and returns its value, so the map ends up with the old name alone and
    // the read cannot succeed through the new one.
    versionOne["globalMaterialId"] = versionOne.take("sheetMaterialId");
    versionOne["length"] = versionOne.take("dimX");
    versionOne["width"] = versionOne.take("dimY");
    EXPECT_EQ(read(versionOne), sheet);
    // Starts from the version 1 map and so keeps globalMaterialId, length and width, which version
    // 0 used as well.
    QVariantMap versionZero = versionOne;
    versionZero["serialization_version"] = 0u;
    versionZero.remove("name");
    versionZero.remove("description");
    // Version 0 stored no name, and the identifier "S" is expected in its place; the missing
    // description reads as an empty string.
    EXPECT_EQ(read(versionZero), (Row<Type::sheet>{QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("M"), 3000,
                                                   1500, 2, QString()}));
    QVariantMap unversioned = written; // a value without version reads with the current names
    unversioned.remove("serialization_version");
    EXPECT_EQ(read(unversioned), sheet);
}

} // namespace
