#include "zorvbase/data/rowserialization.hpp"
#include "zorvbase/graph/processtype.hpp"

#include <cereal/archives/json.hpp>
#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zorv::ProcessType;
using ProcessRow = zorv::rowapi::Row<zorv::rowapi::Type::process>;

std::string nameOf(ProcessType type)
{
    return std::string(vnenum::toString(type));
}

std::vector<std::string> namesOf(const std::vector<ProcessType> &types)
{
    std::vector<std::string> names;
    for (const ProcessType type : types)
        names.push_back(nameOf(type));
    return names;
}

ProcessType type(const char *name)
{
    return vnenum::fromString<ProcessType>(name);
}

struct TypeRow
{
    const char *type;
    const char *parent;
    const char *workStep;
    bool defined;
};

// The hierarchy as the product documents it, value by value.
const TypeRow documentedTypes[] = {
    {"undefined", "undefined", "undefined", false},
    {"manufacturing", "undefined", "userDefined", true},
    {"semiManufactured", "undefined", "undefined", true},
    {"sheetCutting", "removalOperation", "sheetCutting", true},
    {"laserSheetCutting", "sheetCutting", "sheetCutting", true},
    {"joining", "manufacturing", "joining", true},
    {"externalPart", "semiManufactured", "userDefinedBase", true},
    {"sheet", "semiManufactured", "sheet", true},
    {"userDefinedBaseType", "undefined", "undefined", true},
    {"assembling", "joining", "joining", true},
    {"forceFitting", "joining", "joining", true},
    {"joiningByWelding", "joining", "joining", true},
    {"joiningByBrazing", "joining", "joining", true},
    {"bonding", "joining", "joining", true},
    {"autogenousWelding", "joiningByWelding", "joining", true},
    {"arcWelding", "joiningByWelding", "joining", true},
    {"gasShieldedWelding", "joiningByWelding", "joining", true},
    {"migWelding", "gasShieldedWelding", "joining", true},
    {"magWelding", "gasShieldedWelding", "joining", true},
    {"tigWelding", "gasShieldedWelding", "joining", true},
    {"plasmaWelding", "gasShieldedWelding", "joining", true},
    {"laserWelding", "joiningByWelding", "joining", true},
    {"weldingWithPressure", "joiningByWelding", "joining", true},
    {"resistanceWelding", "weldingWithPressure", "joining", true},
    {"studWelding", "weldingWithPressure", "joining", true},
    {"forming", "manufacturing", "userDefined", true},
    {"bendForming", "forming", "userDefined", true},
    {"bendingWithoutTool", "bendForming", "userDefined", true},
    {"dieBending", "sheetBending", "sheetBending", true},
    {"sheetMetalFolding", "sheetBending", "sheetBending", true},
    {"cutting", "manufacturing", "userDefined", true},
    {"removalOperation", "cutting", "userDefined", true},
    {"plasmaSheetCutting", "sheetCutting", "sheetCutting", true},
    {"waterJetSheetCutting", "sheetCutting", "sheetCutting", true},
    {"machining", "cutting", "userDefined", true},
    {"milling", "machining", "userDefined", true},
    {"turning", "machining", "userDefined", true},
    {"drilling", "machining", "userDefined", true},
    {"threading", "machining", "userDefined", true},
    {"mechanicalDeburring", "machining", "userDefined", true},
    {"cleaning", "cutting", "userDefined", true},
    {"coating", "manufacturing", "userDefined", true},
    {"sprayPainting", "coating", "userDefined", true},
    {"powderCoating", "coating", "transform", true},
    {"sheetBending", "bendForming", "sheetBending", true},
    {"transport", "manufacturing", "userDefined", true},
    {"packaging", "manufacturing", "packaging", true},
    {"automaticMechanicalDeburring", "mechanicalDeburring", "userDefined", true},
    {"manualMechanicalDeburring", "mechanicalDeburring", "userDefined", true},
    {"userDefinedMachining", "machining", "userDefined", true},
    {"userDefinedThreading", "userDefinedMachining", "userDefined", true},
    {"userDefinedCountersinking", "userDefinedMachining", "userDefined", true},
    {"slideGrinding", "machining", "userDefined", true},
    {"sheetTapping", "machining", "userDefined", true},
    {"userDefinedTube", "semiManufactured", "userDefinedBase", true},
    {"tube", "semiManufactured", "tube", true},
    {"tubeCutting", "removalOperation", "tubeCutting", true},
};

TEST(ProcessTypes, ValuesNamesParentsWorkStepsAndDefinedFlagsFollowTheDocumentedTable)
{
    ASSERT_EQ(std::size(documentedTypes), zorv::processTypeCount);
    for (std::size_t value = 0; value < zorv::processTypeCount; ++value) {
        const TypeRow &expected = documentedTypes[value];
        const auto type = static_cast<ProcessType>(value);
        SCOPED_TRACE(expected.type);
        EXPECT_EQ(nameOf(type), expected.type);
        EXPECT_EQ(nameOf(zorv::parentProcessType(type)), expected.parent);
        EXPECT_EQ(vnenum::toString(zorv::workStepType(type)), expected.workStep);
        EXPECT_EQ(zorv::isDefinedProcessType(type), expected.defined);
    }
}

// A stored or scripted number outside the enumeration is answered, never used as an index.
TEST(ProcessTypes, ValuesOutsideTheEnumerationAreUndefinedWithUndefinedParentAndWorkStep)
{
    for (const std::int32_t value : {-1, 57, 1000, INT_MIN, INT_MAX}) {
        const auto type = static_cast<ProcessType>(value);
        SCOPED_TRACE(value);
        EXPECT_FALSE(zorv::isDefinedProcessType(type));
        EXPECT_EQ(zorv::parentProcessType(type), ProcessType::undefined);
        EXPECT_EQ(zorv::workStepType(type), zorv::cam::WorkStepType::undefined);
        EXPECT_TRUE(zorv::childProcessTypes(type).empty());
        EXPECT_TRUE(zorv::processTypeDescendants(type).empty());
    }
}

TEST(ProcessTypes, AncestorsWalkUpToUndefinedInclusive)
{
    EXPECT_TRUE(zorv::processTypeAncestors(ProcessType::undefined).empty());
    EXPECT_EQ(namesOf(zorv::processTypeAncestors(ProcessType::laserSheetCutting)),
              (std::vector<std::string>{"sheetCutting", "removalOperation", "cutting", "manufacturing", "undefined"}));
    EXPECT_EQ(namesOf(zorv::processTypeAncestors(ProcessType::dieBending)),
              (std::vector<std::string>{"sheetBending", "bendForming", "forming", "manufacturing", "undefined"}));
    // No chain is longer than five steps.
    for (std::size_t value = 0; value < zorv::processTypeCount; ++value)
        EXPECT_LE(zorv::processTypeAncestors(static_cast<ProcessType>(value)).size(), 5u) << value;

    std::vector<ProcessType> appended{ProcessType::tube};
    zorv::processTypeAncestors(ProcessType::sheet, appended);
    EXPECT_EQ(namesOf(appended), (std::vector<std::string>{"tube", "semiManufactured", "undefined"}));
}

TEST(ProcessTypes, ChildrenAndDescendantsInTheirOrder)
{
    EXPECT_EQ(namesOf(zorv::childProcessTypes(ProcessType::undefined)),
              (std::vector<std::string>{"manufacturing", "semiManufactured", "userDefinedBaseType"}));
    EXPECT_EQ(namesOf(zorv::childProcessTypes(ProcessType::sheetBending)),
              (std::vector<std::string>{"dieBending", "sheetMetalFolding"}));
    EXPECT_EQ(namesOf(zorv::processTypeDescendants(ProcessType::joining)),
              (std::vector<std::string>{"migWelding", "magWelding", "tigWelding", "plasmaWelding", "resistanceWelding",
                                        "studWelding", "autogenousWelding", "arcWelding", "gasShieldedWelding",
                                        "laserWelding", "weldingWithPressure", "assembling", "forceFitting",
                                        "joiningByWelding", "joiningByBrazing", "bonding"}));
    EXPECT_TRUE(zorv::processTypeDescendants(ProcessType::migWelding).empty());
    // Every type but undefined descends from undefined exactly once.
    EXPECT_EQ(zorv::processTypeDescendants(ProcessType::undefined).size(), zorv::processTypeCount - 1);

    std::vector<ProcessType> appended{ProcessType::tube};
    zorv::processTypeDescendants(ProcessType::coating, appended);
    EXPECT_EQ(namesOf(appended), (std::vector<std::string>{"tube", "sprayPainting", "powderCoating"}));
}

TEST(ProcessTypes, AncestorRelation)
{
    const struct
    {
        const char *candidate;
        const char *type;
        bool ancestor;
    } cases[] = {
        {"undefined", "undefined", false},
        {"undefined", "manufacturing", true},
        {"sheetBending", "dieBending", true},
        {"dieBending", "sheetBending", false},
        {"manufacturing", "manufacturing", false},
        {"removalOperation", "tubeCutting", true},
        {"joining", "laserSheetCutting", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zorv::isProcessTypeAncestor(type(c.candidate), type(c.type)), c.ancestor)
            << c.candidate << " of " << c.type;
}

ProcessRow row(const char *identifier, bool active = true, const char *costCenter = "")
{
    return {QString::fromUtf8(identifier), QStringLiteral("parent"), ProcessType::milling, QStringLiteral("Milling"),
            QString::fromUtf8(costCenter), active, true, QString()};
}

TEST(ProcessRows, EqualityIgnoresTheCostCenterWhichStillOrders)
{
    const ProcessRow a = row("p", true, "A");
    const ProcessRow b = row("p", true, "B");
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);

    ProcessRow differentType = a;
    differentType.type = ProcessType::turning;
    EXPECT_NE(a, differentType);
    EXPECT_TRUE(a < differentType); // milling (35) before turning (36)
}

TEST(ProcessRows, OrderIsMemberByMemberWithFalseBeforeTrueAndTextsByUtf16CodeUnits)
{
    EXPECT_TRUE(row("p", false) < row("p", true));
    EXPECT_FALSE(row("p", true) < row("p", false));
    EXPECT_TRUE(row("Laser") < row("laser"));
    // U+1F600 is stored as the surrogates D83D DE00, which come before U+FF21.
    EXPECT_TRUE(row("\xF0\x9F\x98\x80") < row("\xEF\xBC\xA1"));
    // The identifier decides before everything after it.
    EXPECT_TRUE(row("a", true, "Z") < row("b", false, "A"));
}

// Script values name the type; the JSON archive and the blob keep the number.
TEST(ProcessRows, ScriptValuesCarryTheTypeNameAndJsonTheNumber)
{
    ProcessRow process = row("laserSheetCuttingId");
    process.type = ProcessType::laserSheetCutting;
    QVariant value;
    {
        vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::VersionedQVariantOutputArchive ar(value, referencer);
        ar(process);
    }
    EXPECT_EQ(value.toMap().value(QStringLiteral("type")), QVariant(QStringLiteral("laserSheetCutting")));

    const auto read = [](const QVariantMap &map) {
        const vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::PlainQVariantInputArchive ar(QVariant(map), &referencer);
        ProcessRow result;
        ar(result);
        return result;
    };
    EXPECT_EQ(read(value.toMap()), process);
    QVariantMap numbered = value.toMap();
    numbered[QStringLiteral("type")] = 4;
    EXPECT_THROW((void)read(numbered), VNCerealException);

    std::ostringstream json;
    {
        cereal::JSONOutputArchive ar(json);
        zorv::rowapi::detail::processTypeField(ar, "type", process.type);
    }
    EXPECT_NE(json.str().find("\"type\": 4"), std::string::npos) << json.str();
}

} // namespace
