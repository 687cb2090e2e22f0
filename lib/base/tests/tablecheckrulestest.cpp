// The rules of every table, group by group: one table of rule statements per group, which
// the harness probes at and beside every bound, and the worked cases of each group with
// their exact records.

#include "tablecheckharness.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace tablechecktest;
using zorv::rowapi::findErrors;
using T = Type;

// NaN compares false with any number, so its result depends on how a rule is put. The worked cases
// fix both outcomes: a NaN modulus is a record under unitFraction, while a NaN density or maximum
// thickness passes positive and notNegative. Rewriting a rule from "reject what is at most 0" to
// "accept what is above 0" would change these results.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The statements here are written out by hand and do not come from the code under test, so a
// changed rule shows up as a disagreement between the two. A change to a table's rules therefore
// needs its counterpart here.
struct Group
{
    // Becomes part of the test names once the characters that are not letters or digits are
    // dropped, so two groups must still differ after that.
    const char *name;
    // Lists the tables that belong to the group, including those without value or reference rules.
    // The coverage test counts these entries, so a table belongs in exactly one group.
    std::vector<Type> types;
    // A table may have no entry here. A surcharge, for example, has no value rule, and neither has
    // sheetMaterialScrapValue, where -10 is accepted.
    std::vector<ValueRule> values;
    // One statement per table; the coverage test compares this size with that of the type list.
    std::vector<UniqueRule> unique;
    // The order within one table is part of the statement: required referrers come before
    // references, and lower columns before higher ones. The tube table shows it with columns 2, 3,
    // 4 as required and then 2, 3, 4 again as references.
    std::vector<ReferenceRule> references; // per table in run order
};

// These two names stand for the flag in a ReferenceRule and give the direction of the check. With
// required, a row of the related table is an error when no row here names it: materials A and B
// with a density for A alone give one record, for B.
constexpr bool required = true;
// The opposite direction: an id in this table must exist in the related one. Stock for sheet "X"
// is an error when no sheet has that identifier. A table can have one direction without the other:
// bendDeduction is stated with required alone, upperDie with reference alone.
constexpr bool reference = false;

// The list lives inside the function, so it is built on the first call, whoever makes it. The
// test-name generator needs it before any test body runs, and a namespace-level object would tie
// that to the order of initialization.
const std::vector<Group> &groups()
{
    using R = Rule;
    // How to read the entries: a value rule is table, column, rule. A unique rule is table and the
    // number of leading columns that form the key, so {bendDeduction, 5} means columns 0 to 4 must
    // all agree before two rows collide. A reference rule is table, direction, column here,
    // related table, column there. The related column is 0 except for the deburring parameters,
    // which are matched with column 1 of the deburring material, the group name and not the
    // identifier.
    static const std::vector<Group> all = {
        {"sheet",
         {T::sheetMaterial, T::sheetMaterialDensity, T::sheet, T::sheetModulus, T::sheetPrice, T::sheetStock,
          T::sheetMaterialScrapValue, T::sheetPriority},
         {{T::sheetMaterial, 0, R::notEmpty},
          {T::sheetMaterialDensity, 1, R::positive},
          {T::sheet, 0, R::notEmpty},
          {T::sheet, 3, R::positive},
          {T::sheet, 4, R::positive},
          {T::sheet, 5, R::positive},
          {T::sheetModulus, 1, R::unitFraction},
          {T::sheetModulus, 2, R::unitFraction},
          {T::sheetPrice, 1, R::notNegative},
          {T::sheetStock, 1, R::notNegative},
          {T::sheetPriority, 1, R::notNegative}},
         {{T::sheetMaterial, 1}, {T::sheetMaterialDensity, 1}, {T::sheet, 1}, {T::sheetModulus, 1},
          {T::sheetPrice, 1}, {T::sheetStock, 1}, {T::sheetMaterialScrapValue, 1}, {T::sheetPriority, 1}},
         {{T::sheetMaterialDensity, required, 0, T::sheetMaterial, 0},
          {T::sheetMaterialDensity, reference, 0, T::sheetMaterial, 0},
          {T::sheet, required, 2, T::sheetMaterial, 0},
          {T::sheet, reference, 2, T::sheetMaterial, 0},
          {T::sheetModulus, reference, 0, T::sheet, 0},
          {T::sheetPrice, required, 0, T::sheet, 0},
          {T::sheetPrice, reference, 0, T::sheet, 0},
          {T::sheetStock, reference, 0, T::sheet, 0},
          {T::sheetMaterialScrapValue, reference, 0, T::sheetMaterial, 0},
          {T::sheetPriority, reference, 0, T::sheet, 0}}},
        {"cutting and bending material, bend time",
         {T::sheetCuttingMaterialMapping, T::sheetBendingMaterialMapping, T::bendTime, T::bendTimeParameters,
          T::bendRateParameters, T::bendLineConstraint, T::sheetCuttingMaterial, T::sheetBendingMaterial},
         {{T::bendTime, 0, R::positive},
          {T::bendTime, 1, R::notNegative},
          {T::bendTime, 2, R::notNegative},
          {T::bendTime, 3, R::notNegative},
          {T::bendTime, 4, R::notNegative},
          {T::bendTimeParameters, 1, R::notNegative},
          {T::bendTimeParameters, 2, R::notNegative},
          {T::bendTimeParameters, 3, R::notNegative},
          {T::bendTimeParameters, 5, R::notNegative},
          {T::bendTimeParameters, 7, R::notNegative},
          {T::bendTimeParameters, 9, R::notNegative},
          {T::bendRateParameters, 1, R::notNegative},
          {T::bendRateParameters, 2, R::notNegative},
          {T::bendRateParameters, 3, R::notNegative},
          {T::bendLineConstraint, 1, R::notNegative},
          {T::bendLineConstraint, 2, R::notNegative}},
         {{T::sheetCuttingMaterialMapping, 1}, {T::sheetBendingMaterialMapping, 1}, {T::bendTime, 1},
          {T::bendTimeParameters, 3}, {T::bendRateParameters, 3}, {T::bendLineConstraint, 2},
          {T::sheetCuttingMaterial, 1}, {T::sheetBendingMaterial, 1}},
         {{T::sheetCuttingMaterialMapping, required, 0, T::sheetMaterial, 0},
          {T::sheetCuttingMaterialMapping, reference, 0, T::sheetMaterial, 0},
          {T::sheetCuttingMaterialMapping, reference, 1, T::sheetCuttingMaterial, 0},
          {T::sheetBendingMaterialMapping, required, 0, T::sheetMaterial, 0},
          {T::sheetBendingMaterialMapping, reference, 0, T::sheetMaterial, 0},
          {T::sheetBendingMaterialMapping, reference, 1, T::sheetBendingMaterial, 0},
          {T::bendTimeParameters, reference, 0, T::sheetBendingMaterial, 0},
          {T::bendRateParameters, reference, 0, T::sheetBendingMaterial, 0}}},
        {"laser cutting",
         {T::laserSheetCuttingGas, T::laserSheetCuttingSpeed, T::laserSheetCuttingPierceTime, T::laserSheetCuttingRate,
          T::laserSheetCuttingMinArea, T::laserSheetCuttingMaxThickness},
         {{T::laserSheetCuttingGas, 0, R::notEmpty},
          {T::laserSheetCuttingSpeed, 2, R::positive},
          {T::laserSheetCuttingSpeed, 3, R::positive},
          {T::laserSheetCuttingPierceTime, 2, R::positive},
          {T::laserSheetCuttingPierceTime, 3, R::notNegative},
          {T::laserSheetCuttingRate, 2, R::notNegative},
          {T::laserSheetCuttingMinArea, 2, R::positive},
          {T::laserSheetCuttingMinArea, 3, R::positive},
          {T::laserSheetCuttingMaxThickness, 2, R::positive},
          {T::laserSheetCuttingMaxThickness, 3, R::notNegative}},
         {{T::laserSheetCuttingGas, 1}, {T::laserSheetCuttingSpeed, 3}, {T::laserSheetCuttingPierceTime, 3},
          {T::laserSheetCuttingRate, 2}, {T::laserSheetCuttingMinArea, 3}, {T::laserSheetCuttingMaxThickness, 2}},
         [] {
             // Four of these tables share the same four reference rules, so the list is generated:
             // 4 tables with 2 required rules give 8, and 5 tables with 2 references give 10, in
             // all 18 rules.
             std::vector<ReferenceRule> rules;
             // The maximum thickness table is left out of this loop: a material or gas without a
             // maximum thickness is no error, while one without a speed, pierce time, rate or
             // minimum area is.
             for (const Type t : {T::laserSheetCuttingSpeed, T::laserSheetCuttingPierceTime, T::laserSheetCuttingRate,
                                  T::laserSheetCuttingMinArea}) {
                 // The material in column 0 comes before the gas in column 1, and the records
                 // follow that order. With an empty speed table, materials C and D are reported
                 // first and gas G last.
                 rules.push_back({t, required, 0, T::sheetCuttingMaterial, 0});
                 rules.push_back({t, required, 1, T::laserSheetCuttingGas, 0});
             }
             // All five tables take part here, since an id that is present must be known even
             // where a row is not required. This loop has to stay after the first one, so that
             // within a table the required rules precede the references.
             for (const Type t : {T::laserSheetCuttingSpeed, T::laserSheetCuttingPierceTime, T::laserSheetCuttingRate,
                                  T::laserSheetCuttingMinArea, T::laserSheetCuttingMaxThickness}) {
                 // Both columns are looked up separately, so one row can give two records: a rate
                 // for "c" and "N" dangles on the material and on the gas.
                 rules.push_back({t, reference, 0, T::sheetCuttingMaterial, 0});
                 rules.push_back({t, reference, 1, T::laserSheetCuttingGas, 0});
             }
             // The rules of one table are not adjacent in this list: the speed table has its
             // required rules near the front and its references after those of the other tables.
             // The order holds per table, not over the whole list.
             return rules;
         }()},
        {"process",
         {T::process, T::processRate, T::processSetupTimeFallback, T::processUnitTimeFallback, T::dimensionConstraints,
          T::processHandlingTime, T::processIdlePeriod},
         {{T::process, 0, R::notEmpty},
          {T::processRate, 1, R::notNegative},
          {T::processSetupTimeFallback, 1, R::notNegative},
          {T::processUnitTimeFallback, 1, R::notNegative},
          {T::dimensionConstraints, 1, R::notNegative},
          {T::dimensionConstraints, 2, R::notNegative},
          {T::dimensionConstraints, 3, R::notNegative},
          {T::dimensionConstraints, 4, R::positive},
          {T::dimensionConstraints, 5, R::positive},
          {T::dimensionConstraints, 6, R::positive}},
         {{T::process, 1}, {T::processRate, 1}, {T::processSetupTimeFallback, 1}, {T::processUnitTimeFallback, 1},
          {T::dimensionConstraints, 1}, {T::processHandlingTime, 2}, {T::processIdlePeriod, 1}},
         {{T::processRate, reference, 0, T::process, 0},
          {T::processSetupTimeFallback, reference, 0, T::process, 0},
          {T::processUnitTimeFallback, reference, 0, T::process, 0},
          {T::dimensionConstraints, reference, 0, T::process, 0},
          {T::processHandlingTime, reference, 0, T::process, 0},
          {T::processIdlePeriod, reference, 0, T::process, 0}}},
        {"packaging, transport, surcharge, setting, deburring, thread",
         {T::packaging, T::transportationCosts, T::surcharge, T::setting, T::automaticMechanicalDeburringMaterial,
          T::automaticMechanicalDeburringParameters, T::screwThread, T::tappingTimeParameters},
         {{T::packaging, 0, R::notEmpty},
          {T::packaging, 2, R::positive},
          {T::packaging, 3, R::positive},
          {T::packaging, 4, R::positive},
          {T::packaging, 5, R::positive},
          {T::packaging, 6, R::notNegative},
          {T::packaging, 7, R::notNegative},
          {T::packaging, 8, R::notNegative},
          {T::packaging, 9, R::notNegative},
          {T::packaging, 10, R::notNegative},
          {T::transportationCosts, 3, R::notNegative},
          {T::transportationCosts, 4, R::notNegative},
          {T::transportationCosts, 5, R::notNegative},
          {T::transportationCosts, 6, R::notNegative},
          {T::automaticMechanicalDeburringParameters, 1, R::positive},
          {T::automaticMechanicalDeburringParameters, 2, R::notNegative},
          {T::automaticMechanicalDeburringParameters, 3, R::positive},
          {T::screwThread, 2, R::positive},
          {T::screwThread, 3, R::positive},
          {T::screwThread, 4, R::notNegative},
          {T::tappingTimeParameters, 2, R::positive}},
         {{T::packaging, 1}, {T::transportationCosts, 1}, {T::surcharge, 3}, {T::setting, 1},
          {T::automaticMechanicalDeburringMaterial, 1}, {T::automaticMechanicalDeburringParameters, 1},
          {T::screwThread, 1}, {T::tappingTimeParameters, 2}},
         {{T::transportationCosts, required, 2, T::packaging, 0},
          {T::transportationCosts, reference, 2, T::packaging, 0},
          {T::automaticMechanicalDeburringParameters, required, 0, T::automaticMechanicalDeburringMaterial, 1},
          {T::automaticMechanicalDeburringParameters, reference, 0, T::automaticMechanicalDeburringMaterial, 1},
          {T::tappingTimeParameters, reference, 0, T::process, 0},
          {T::tappingTimeParameters, reference, 1, T::screwThread, 0}}},
        {"bending die",
         {T::upperDieGroup, T::lowerDieGroup, T::bendDeduction, T::upperDie, T::lowerDie, T::upperDieUnit,
          T::lowerDieUnit, T::dieGroupPriority},
         {{T::upperDieGroup, 0, R::notEmpty},
          {T::upperDieGroup, 3, R::notNegative},
          {T::lowerDieGroup, 0, R::notEmpty},
          {T::lowerDieGroup, 3, R::notNegative},
          {T::upperDieUnit, 1, R::positive},
          {T::upperDieUnit, 2, R::positive},
          {T::lowerDieUnit, 1, R::positive},
          {T::lowerDieUnit, 2, R::positive},
          {T::dieGroupPriority, 3, R::notNegative},
          {T::dieGroupPriority, 4, R::notNegative}},
         {{T::upperDieGroup, 1}, {T::lowerDieGroup, 1}, {T::bendDeduction, 5}, {T::upperDie, 1}, {T::lowerDie, 1},
          {T::upperDieUnit, 2}, {T::lowerDieUnit, 2}, {T::dieGroupPriority, 4}},
         {{T::bendDeduction, required, 0, T::sheetBendingMaterial, 0},
          {T::bendDeduction, required, 1, T::upperDieGroup, 0},
          {T::bendDeduction, required, 2, T::lowerDieGroup, 0},
          {T::upperDie, reference, 2, T::upperDieGroup, 0},
          {T::lowerDie, reference, 2, T::lowerDieGroup, 0},
          {T::upperDieUnit, required, 0, T::upperDie, 0},
          {T::upperDieUnit, reference, 0, T::upperDie, 0},
          {T::lowerDieUnit, required, 0, T::lowerDie, 0},
          {T::lowerDieUnit, reference, 0, T::lowerDie, 0},
          {T::dieGroupPriority, reference, 0, T::upperDieGroup, 0},
          {T::dieGroupPriority, reference, 1, T::lowerDieGroup, 0},
          {T::dieGroupPriority, reference, 2, T::sheetBendingMaterial, 0}}},
        {"tube",
         {T::tubeMaterial, T::tubeMaterialDensity, T::tubeProfile, T::tubeSpecification, T::tube, T::tubePrice,
          T::tubeStock, T::tubeMaterialScrapValue},
         {{T::tubeMaterialDensity, 1, R::positive},
          {T::tubeProfile, 3, R::tubeProfile},
          {T::tube, 5, R::positive},
          {T::tubePrice, 1, R::notNegative},
          {T::tubeStock, 1, R::notNegative},
          {T::tubeMaterialScrapValue, 1, R::notNegative}},
         {{T::tubeMaterial, 1}, {T::tubeMaterialDensity, 1}, {T::tubeProfile, 1}, {T::tubeSpecification, 1},
          {T::tube, 1}, {T::tubePrice, 1}, {T::tubeStock, 1}, {T::tubeMaterialScrapValue, 1}},
         {{T::tubeMaterialDensity, required, 0, T::tubeMaterial, 0},
          {T::tubeMaterialDensity, reference, 0, T::tubeMaterial, 0},
          {T::tube, required, 2, T::tubeMaterial, 0},
          {T::tube, required, 3, T::tubeProfile, 0},
          {T::tube, required, 4, T::tubeSpecification, 0},
          {T::tube, reference, 2, T::tubeMaterial, 0},
          {T::tube, reference, 3, T::tubeProfile, 0},
          {T::tube, reference, 4, T::tubeSpecification, 0},
          {T::tubePrice, required, 0, T::tube, 0},
          {T::tubePrice, reference, 0, T::tube, 0},
          {T::tubeStock, reference, 0, T::tube, 0},
          {T::tubeMaterialScrapValue, reference, 0, T::tubeMaterial, 0}}},
        {"tube cutting",
         {T::tubeCuttingProcess, T::tubeCuttingProcessMapping, T::tubeCuttingSpeed, T::tubeCuttingPierceTime},
         {{T::tubeCuttingSpeed, 2, R::positive}, {T::tubeCuttingPierceTime, 2, R::positive}},
         {{T::tubeCuttingProcess, 1}, {T::tubeCuttingProcessMapping, 2}, {T::tubeCuttingSpeed, 2},
          {T::tubeCuttingPierceTime, 2}},
         {{T::tubeCuttingProcessMapping, required, 1, T::tubeMaterial, 0},
          {T::tubeCuttingProcessMapping, reference, 0, T::process, 0},
          {T::tubeCuttingProcessMapping, reference, 1, T::tubeMaterial, 0},
          {T::tubeCuttingProcessMapping, reference, 2, T::tubeCuttingProcess, 0},
          {T::tubeCuttingSpeed, required, 0, T::tubeCuttingProcess, 0},
          {T::tubeCuttingSpeed, reference, 0, T::tubeCuttingProcess, 0},
          {T::tubeCuttingPierceTime, required, 0, T::tubeCuttingProcess, 0},
          {T::tubeCuttingPierceTime, reference, 0, T::tubeCuttingProcess, 0}}},
    };
    return all;
}

// The parameter is an index into groups() and not the group itself, which keeps the parameter
// small and lets the name generator find the same entry.
class TableRules : public ::testing::TestWithParam<std::size_t>
{
protected:
    // The index is not checked, so the range given at the instantiation must stay within the list.
    // The returned reference stays valid, as the list is a static that lives until the program
    // ends.
    const Group &group() const { return groups()[GetParam()]; }
};

// The types go along with the rules because the rules alone do not name the tables that have none.
// In the process group, processHandlingTime and processIdlePeriod appear in the type list but in
// no value rule.
TEST_P(TableRules, ValueRulesAtAndBesideTheirBounds)
{
    checkValueRules(group().values, group().types);
}

// The key is a prefix of the columns, and a difference in one key member is enough to keep two
// rows apart. Handling times for process P at masses 10 and 20 do not collide, two at mass 10 do,
// whatever their times are.
TEST_P(TableRules, UniqueMembersCollideOnlyWhenAllAgree)
{
    checkUniqueMembers(group().unique);
}

// Uses the same key statements as the test before it, but takes its expectation from comparing all
// pairs of rows. That matters for keys held by more than two rows, where n equal rows make n * (n
// - 1) / 2 pairs, such as 3 pairs for 3 rows.
TEST_P(TableRules, UniqueMembersMatchThePassOverAllPairs)
{
    checkUniqueMembersAgainstAllPairs(group().unique);
}

// The rules are passed in their listed order, so reordering the entries of one table in groups()
// changes what is expected here.
TEST_P(TableRules, ReferencesAndRequiredReferrersInRunOrder)
{
    checkReferences(group().references, group().types);
}

// The end of the range is exclusive, so 0 to 8 covers the eight groups at indexes 0 to 7. A new
// group needs a higher end: without it the group's four tests would not be created, and the
// coverage test would still pass because it walks the list itself.
INSTANTIATE_TEST_SUITE_P(Groups, TableRules, ::testing::Range<std::size_t>(0, 8), [](const auto &info) {
    // GoogleTest accepts letters, digits and underscores in a parameter name and requires the
    // names of a suite to be distinct and not empty. "tube cutting" becomes "tubecutting", which
    // stays apart from "tube".
    std::string name;
    for (const char c : std::string(groups()[info.param].name)) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold where it is signed.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    }
    return name;
});

// Every table is in exactly one group, and the groups hold the 20 required-referrer steps
// and the 38 reference steps.
TEST(TableRulesGroups, CoverEveryTableOnce)
{
    // One counter per table type, indexed by the enum value, so the values must run from 0 to
    // typeCount - 1 without gaps.
    std::vector<int> seen(zorv::rowapi::typeCount, 0);
    // A step is one table's pass in one direction, however many columns it covers, hence sets of
    // tables and not a count of rules. The tube table has three required rules but adds a single
    // entry here.
    std::set<Type> requiredSteps;
    // Kept apart from the required steps because most tables with a required rule have references
    // too: sheetPrice, for instance, counts once in both sets.
    std::set<Type> referenceSteps;
    for (const Group &group : groups()) {
        // Counts and does not merely mark, so that a table listed in two groups shows as 2 instead
        // of passing unseen.
        for (const Type type : group.types)
            ++seen[std::size_t(type)];
        // Compares sizes alone. It rests on each table having one unique rule, and the group name
        // in the message tells which list is out of step.
        EXPECT_EQ(group.unique.size(), group.types.size()) << group.name;
        // Sorts the rule's table into one of the two sets by its direction; repeated inserts from
        // further columns change nothing.
        for (const ReferenceRule &rule : group.references)
            (rule.required ? requiredSteps : referenceSteps).insert(rule.type);
    }
    // Comparing with a vector of ones catches both kinds of mistake: 0 for a table that was
    // forgotten and 2 for one that was listed twice. The position of the differing element is the
    // enum value of the table.
    EXPECT_EQ(seen, std::vector<int>(zorv::rowapi::typeCount, 1));
    // The totals guard against a rule that was dropped or given the wrong flag. They notice a
    // change when a table gains its first rule or loses its last one in a direction, but not when
    // a second column is removed from a table that keeps another.
    EXPECT_EQ(requiredSteps.size(), 20u);
    EXPECT_EQ(referenceSteps.size(), 38u);
}

// --- Worked cases ----------------------------------------------------------------------

struct WorkedCase
{
    // Serves as the test name directly, without the filtering used for the groups, so it must
    // consist of letters and digits and be unique within its instantiation.
    const char *name;
    // An absent table and an empty one mean different things. Sheets that name material "M" give
    // no record while the material table is absent, but an empty density table makes every listed
    // material an error.
    AnyTables tables;
    // The table whose checks are run. The others in the list are there to be referred to, and
    // their own errors are not expected in the result.
    Type type;
    // The full result in the order of the checks, so an extra record or a swapped pair fails the
    // case as well as a missing one.
    TableErrors expected;
};

// GoogleTest finds this function by the type of its argument, so it must stay in the same
// namespace as WorkedCase. Without it a failing case would be shown as a dump of the object's
// bytes.
void PrintTo(const WorkedCase &c, std::ostream *out)
{
    *out << c.name;
}

// All instantiations below share this fixture and its one test body, so a new case needs data and
// no code.
class WorkedCases : public ::testing::TestWithParam<WorkedCase>
{
protected:
    // GoogleTest makes a new fixture object for each test, so the log is set up before the body
    // runs and removed after it, and nothing carries over from one case to the next.
    MissingTableLog log; // the cases leave out tables that they do not need
};

TEST_P(WorkedCases, GiveExactlyTheirRecords)
{
    // Vectors compare element by element, so this checks the order too: required referrers,
    // references, values, then collisions. A mapping table with A to X and A to Y, where B is
    // unmapped and Y unknown, gives its records in that order: B without a referrer, Y dangling,
    // row 1 colliding with row 0.
    EXPECT_EQ(findErrors(GetParam().type, GetParam().tables), GetParam().expected);
}

// Fills the third member of the process rows. No rule in groups() looks at that column, so its
// value has no influence on the expected records.
const zorv::ProcessType anyProcess{};

// Records go rule by rule and not row by row: the moduli give column 1 for rows 0, 1 and 2 before
// column 2 for row 0. Collisions name the later row against each earlier one, so identifier A in
// rows 0, 2 and 3 gives 2 with 0, 3 with 0 and 3 with 2. Identifiers are compared without
// trimming: " " is not empty, and "S1 " does not match "S1".
INSTANTIATE_TEST_SUITE_P(
    Sheet, WorkedCases,
    ::testing::Values(
        WorkedCase{"sheetValuesRuleByRule",
                   {table<T::sheet>({{"", "", "M", 0, 1, 1, ""}, {"S1", "", "M", 1, -1, 0, ""}})},
                   T::sheet,
                   {valueInvalid(T::sheet, 0, 0), valueInvalid(T::sheet, 0, 3), valueInvalid(T::sheet, 1, 4),
                    valueInvalid(T::sheet, 1, 5)}},
        WorkedCase{"tinySheetWithBlankIdentifierIsValid",
                   {table<T::sheet>({{" ", "", "", 0.001, 0.001, 0.001, ""}})},
                   T::sheet,
                   {}},
        WorkedCase{"moduli",
                   {table<T::sheetModulus>({{"S1", 2, 2, false}, {"S2", -1, 0.5, false}, {"S3", nan, 1, true}})},
                   T::sheetModulus,
                   {valueInvalid(T::sheetModulus, 0, 1), valueInvalid(T::sheetModulus, 1, 1),
                    valueInvalid(T::sheetModulus, 2, 1), valueInvalid(T::sheetModulus, 0, 2)}},
        WorkedCase{"materialIdentifiersCollideByPairs",
                   {table<T::sheetMaterial>({{"A", "", ""}, {"B", "", ""}, {"A", "x", ""}, {"A", "y", ""}})},
                   T::sheetMaterial,
                   {collision(T::sheetMaterial, 2, 0, 0), collision(T::sheetMaterial, 3, 0, 0),
                    collision(T::sheetMaterial, 3, 0, 2)}},
        WorkedCase{"materialWithoutDensity",
                   {table<T::sheetMaterial>({{"A", "", ""}, {"B", "", ""}}), table<T::sheetMaterialDensity>({{"A", 1}})},
                   T::sheetMaterialDensity,
                   {referringMissing(T::sheetMaterialDensity, 0, T::sheetMaterial, 1, 0)}},
        WorkedCase{"materialWithoutSheet",
                   {table<T::sheetMaterial>({{"A", "", ""}, {"B", "", ""}}),
                    table<T::sheet>({{"S1", "", "A", 1, 1, 1, ""}, {"S2", "", "A", 1, 1, 1, ""}})},
                   T::sheet,
                   {referringMissing(T::sheet, 2, T::sheetMaterial, 1, 0)}},
        WorkedCase{"sheetWithoutPrice",
                   {table<T::sheet>({{"S1", "", "", 1, 1, 1, ""}, {"S2", "", "", 1, 1, 1, ""}}),
                    table<T::sheetPrice>({{"S2", 0}})},
                   T::sheetPrice,
                   {referringMissing(T::sheetPrice, 0, T::sheet, 0, 0)}},
        WorkedCase{"emptyDensityTable",
                   {table<T::sheetMaterial>({{"A", "", ""}, {"B", "", ""}}), table<T::sheetMaterialDensity>()},
                   T::sheetMaterialDensity,
                   {referringMissing(T::sheetMaterialDensity, 0, T::sheetMaterial, 0, 0),
                    referringMissing(T::sheetMaterialDensity, 0, T::sheetMaterial, 1, 0)}},
        WorkedCase{"stockOfUnknownSheet",
                   {table<T::sheet>({{"S1", "", "", 1, 1, 1, ""}}),
                    table<T::sheetStock>({{"S1", 0}, {"S1 ", 1}, {"X", -1}})},
                   T::sheetStock,
                   {referredMissing(T::sheetStock, 1, 0, T::sheet, 0, "S1 "),
                    referredMissing(T::sheetStock, 2, 0, T::sheet, 0, "X"), valueInvalid(T::sheetStock, 2, 1)}},
        WorkedCase{"negativeScrapValueIsNoError",
                   {table<T::sheetMaterial>({{"A", "", ""}}), table<T::sheetMaterialScrapValue>({{"A", -10}})},
                   T::sheetMaterialScrapValue,
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A collision gives one record per key member and pair. Three equal constraint rows make the pairs
// 1-0, 2-0 and 2-1, and with two key columns that is six records, the pair changing more slowly
// than the column. Bend times show that members outside the key do not matter: mass 1 with times 0
// and mass 1 with times 5 still collide. A constraint for an unknown bending material is accepted,
// as that table has no reference rule.
INSTANTIATE_TEST_SUITE_P(
    MaterialAndBendTime, WorkedCases,
    ::testing::Values(
        WorkedCase{"bendTimeValues",
                   {table<T::bendTime>({{0, -1, 0, 0, 0}, {-2, 0, 0, 0, -0.5}})},
                   T::bendTime,
                   {valueInvalid(T::bendTime, 0, 0), valueInvalid(T::bendTime, 1, 0), valueInvalid(T::bendTime, 0, 1),
                    valueInvalid(T::bendTime, 1, 4)}},
        WorkedCase{"bendTimeMassesCollide",
                   {table<T::bendTime>({{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 5, 5, 5, 5}})},
                   T::bendTime,
                   {collision(T::bendTime, 2, 0, 0)}},
        WorkedCase{"bendLineConstraintThreeRows",
                   {table<T::bendLineConstraint>({{"B", 2, 1}, {"B", 2, 2}, {"B", 2, 3}, {"B", 1.0000001, 1}})},
                   T::bendLineConstraint,
                   {collision(T::bendLineConstraint, 1, 0, 0), collision(T::bendLineConstraint, 1, 1, 0),
                    collision(T::bendLineConstraint, 2, 0, 0), collision(T::bendLineConstraint, 2, 1, 0),
                    collision(T::bendLineConstraint, 2, 0, 1), collision(T::bendLineConstraint, 2, 1, 1)}},
        WorkedCase{"mappingCollidesAndDangles",
                   {table<T::sheetMaterial>({{"A", "", ""}, {"B", "", ""}}),
                    table<T::sheetCuttingMaterialMapping>({{"A", "X"}, {"A", "Y"}}),
                    table<T::sheetCuttingMaterial>({{"X", ""}})},
                   T::sheetCuttingMaterialMapping,
                   {referringMissing(T::sheetCuttingMaterialMapping, 0, T::sheetMaterial, 1, 0),
                    referredMissing(T::sheetCuttingMaterialMapping, 1, 1, T::sheetCuttingMaterial, 0, "Y"),
                    collision(T::sheetCuttingMaterialMapping, 1, 0, 0)}},
        WorkedCase{"emptyBendingMappingTable",
                   {table<T::sheetMaterial>({{"A", "", ""}, {"B", "", ""}}), table<T::sheetBendingMaterialMapping>(),
                    table<T::sheetBendingMaterial>()},
                   T::sheetBendingMaterialMapping,
                   {referringMissing(T::sheetBendingMaterialMapping, 0, T::sheetMaterial, 0, 0),
                    referringMissing(T::sheetBendingMaterialMapping, 0, T::sheetMaterial, 1, 0)}},
        WorkedCase{"constraintOfUnknownBendingMaterial",
                   {table<T::bendLineConstraint>({{"nothing", 1, 1}}), table<T::sheetBendingMaterial>()},
                   T::bendLineConstraint,
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Zero and negative zero count as equal, so the two speed rows at 0 and -0.0 both fail the
// positive rule and also collide on all three key columns, although their fourth members are 0 and
// 5. A null string and an empty one are likewise the same identifier: both gases are invalid and
// they collide. The limits of a thickness range are not compared with each other, so 2 to 5 passes
// as it is.
INSTANTIATE_TEST_SUITE_P(
    Laser, WorkedCases,
    ::testing::Values(
        WorkedCase{"speedsRuleByRule",
                   {table<T::laserSheetCuttingSpeed>({{"C", "G", 0, 0}, {"C", "G", -0.0, 5}})},
                   T::laserSheetCuttingSpeed,
                   {valueInvalid(T::laserSheetCuttingSpeed, 0, 2), valueInvalid(T::laserSheetCuttingSpeed, 1, 2),
                    valueInvalid(T::laserSheetCuttingSpeed, 0, 3), collision(T::laserSheetCuttingSpeed, 1, 0, 0),
                    collision(T::laserSheetCuttingSpeed, 1, 1, 0), collision(T::laserSheetCuttingSpeed, 1, 2, 0)}},
        WorkedCase{"thicknessRangeIsNotCompared",
                   {table<T::laserSheetCuttingMaxThickness>({{"C", "G", 2, 5}, {"C", "g", nan, nan}})},
                   T::laserSheetCuttingMaxThickness,
                   {}},
        WorkedCase{"emptySpeedTable",
                   {table<T::sheetCuttingMaterial>({{"C", ""}, {"D", ""}}), table<T::laserSheetCuttingGas>({{"G", ""}}),
                    table<T::laserSheetCuttingSpeed>()},
                   T::laserSheetCuttingSpeed,
                   {referringMissing(T::laserSheetCuttingSpeed, 0, T::sheetCuttingMaterial, 0, 0),
                    referringMissing(T::laserSheetCuttingSpeed, 0, T::sheetCuttingMaterial, 1, 0),
                    referringMissing(T::laserSheetCuttingSpeed, 1, T::laserSheetCuttingGas, 0, 0)}},
        WorkedCase{"bothIdsDangle",
                   {table<T::sheetCuttingMaterial>({{"C", ""}}), table<T::laserSheetCuttingGas>({{"G", ""}}),
                    table<T::laserSheetCuttingRate>({{"C", "G", 1}, {"c", "N", 1}})},
                   T::laserSheetCuttingRate,
                   {referredMissing(T::laserSheetCuttingRate, 1, 0, T::sheetCuttingMaterial, 0, "c"),
                    referredMissing(T::laserSheetCuttingRate, 1, 1, T::laserSheetCuttingGas, 0, "N")}},
        WorkedCase{"emptyGasIdentifiers",
                   {table<T::laserSheetCuttingGas>({{"", "a"}, {QString(), "b"}})},
                   T::laserSheetCuttingGas,
                   {valueInvalid(T::laserSheetCuttingGas, 0, 0), valueInvalid(T::laserSheetCuttingGas, 1, 0),
                    collision(T::laserSheetCuttingGas, 1, 0, 0)}}),
    [](const auto &info) { return std::string(info.param.name); });

// The second member of a process is not looked up: an unknown name, the row's own identifier and
// the loop between C and D all pass. Minimum and maximum dimensions are not compared either, so
// 500 beside 100 gives no record. Handling times have no value rule, which lets -1 through, and
// masses must be exactly equal to collide: 10 and 10.000001 are different keys. Case counts as
// well, so "laser" does not find "Laser".
INSTANTIATE_TEST_SUITE_P(
    Process, WorkedCases,
    ::testing::Values(
        WorkedCase{"processTreeIsNotChecked",
                   {table<T::process>({{"A", "missing", anyProcess, "", "", false, false, ""},
                                       {"B", "B", anyProcess, "", "", true, false, ""},
                                       {"C", "D", anyProcess, "", "", true, true, ""},
                                       {"D", "C", anyProcess, "", "", true, true, ""},
                                       {"a", "", anyProcess, "", "", true, true, ""}})},
                   T::process,
                   {}},
        WorkedCase{"dimensionConstraintsRuleByRule",
                   {table<T::dimensionConstraints>({{"P", -1, 1, 1, 1, 0, 1}, {"Q", -2, 1, 1, 1, 1, 1},
                                                    {"R", 500, 1, 0, 100, 1, 1}})},
                   T::dimensionConstraints,
                   {valueInvalid(T::dimensionConstraints, 0, 1), valueInvalid(T::dimensionConstraints, 1, 1),
                    valueInvalid(T::dimensionConstraints, 0, 5)}},
        WorkedCase{"handlingTimesPerProcessAndMass",
                   {table<T::processHandlingTime>({{"P", 10, -1, -1}, {"P", 20, 0, 0}, {"P", 10, 1, 1},
                                                   {"P", 10.000001, 0, 0}, {"Q", 10, 0, 0}})},
                   T::processHandlingTime,
                   {collision(T::processHandlingTime, 2, 0, 0), collision(T::processHandlingTime, 2, 1, 0)}},
        WorkedCase{"fallbackOfProcessInOtherCase",
                   {table<T::process>({{"Laser", "", anyProcess, "", "", true, true, ""}}),
                    table<T::processSetupTimeFallback>({{"laser", 0}})},
                   T::processSetupTimeFallback,
                   {referredMissing(T::processSetupTimeFallback, 0, 0, T::process, 0, "laser")}}),
    [](const auto &info) { return std::string(info.param.name); });

// Required referrers are reported per row of the related table and not per distinct name: group D,
// named by two deburring materials, gives two records when no parameters exist. The first number
// of such a record is the column here, 2 for the packaging of a transport cost. For tapping times
// the empty process table makes "P" dangle in both rows, and these records precede the one for
// thread "M8" because column 0 is finished first.
INSTANTIATE_TEST_SUITE_P(
    General, WorkedCases,
    ::testing::Values(
        WorkedCase{"packagingRuleByRule",
                   {table<T::packaging>({{"P", "", 0, 1, 1, 1, -1, 0, 0, 0, 0}, {"", "", 1, 1, 1, 1, -0.0, 0, 0, 0, 0}})},
                   T::packaging,
                   {valueInvalid(T::packaging, 1, 0), valueInvalid(T::packaging, 0, 2), valueInvalid(T::packaging, 0, 6)}},
        WorkedCase{"surchargesCollideOnThreeMembers",
                   {table<T::surcharge>({{"Fee", "fixed", 2, "a"}, {"Fee", "fixed", 2, "b"}, {"Fee", "fixed", 2.0000001, ""}})},
                   T::surcharge,
                   {collision(T::surcharge, 1, 0, 0), collision(T::surcharge, 1, 1, 0), collision(T::surcharge, 1, 2, 0)}},
        WorkedCase{"packagingsWithoutTransport",
                   {table<T::packaging>({{"P", "", 1, 1, 1, 1, 0, 0, 0, 0, 0}, {"Q", "", 1, 1, 1, 1, 0, 0, 0, 0, 0}}),
                    table<T::transportationCosts>()},
                   T::transportationCosts,
                   {referringMissing(T::transportationCosts, 2, T::packaging, 0, 0),
                    referringMissing(T::transportationCosts, 2, T::packaging, 1, 0)}},
        WorkedCase{"deburringGroupNamedTwice",
                   {table<T::automaticMechanicalDeburringMaterial>({{"M1", "D"}, {"M2", "D"}}),
                    table<T::automaticMechanicalDeburringParameters>()},
                   T::automaticMechanicalDeburringParameters,
                   {referringMissing(T::automaticMechanicalDeburringParameters, 0, T::automaticMechanicalDeburringMaterial, 0, 1),
                    referringMissing(T::automaticMechanicalDeburringParameters, 0, T::automaticMechanicalDeburringMaterial, 1, 1)}},
        WorkedCase{"tappingBothIdsDangle",
                   {table<T::process>(), table<T::screwThread>({{"M6", "", 5, 10, 0}}),
                    table<T::tappingTimeParameters>({{"P", "M8", 1}, {"P", "M6", 0}})},
                   T::tappingTimeParameters,
                   {referredMissing(T::tappingTimeParameters, 0, 0, T::process, 0, "P"),
                    referredMissing(T::tappingTimeParameters, 1, 0, T::process, 0, "P"),
                    referredMissing(T::tappingTimeParameters, 0, 1, T::screwThread, 0, "M8"),
                    valueInvalid(T::tappingTimeParameters, 1, 2)}}),
    [](const auto &info) { return std::string(info.param.name); });

// Thickness 1 and the next double above it are different keys, so no tolerance is applied.
// Deductions have required rules but no references: the unknown groups "X" and "Y" give no record,
// and row 0 already names U and L. A row with negative values still counts as a referrer for B2,
// which leaves B3 as the one material without a deduction.
INSTANTIATE_TEST_SUITE_P(
    BendingDie, WorkedCases,
    ::testing::Values(
        WorkedCase{"dieGroupsRuleByRule",
                   {table<T::upperDieGroup>({{"", "", "", -1}, {"A", "", "", -0.5}, {"B", "", "", -0.0}})},
                   T::upperDieGroup,
                   {valueInvalid(T::upperDieGroup, 0, 0), valueInvalid(T::upperDieGroup, 0, 3),
                    valueInvalid(T::upperDieGroup, 1, 3)}},
        WorkedCase{"bendDeductionsOnFiveMembers",
                   {table<T::bendDeduction>({{"B", "U", "L", 1, 90, 1, 2}, {"B", "U", "L", 1, 90, 3, -4},
                                             {"B", "U", "L", std::nextafter(1.0, 2.0), 90, 1, 2}})},
                   T::bendDeduction,
                   {collision(T::bendDeduction, 1, 0, 0), collision(T::bendDeduction, 1, 1, 0),
                    collision(T::bendDeduction, 1, 2, 0), collision(T::bendDeduction, 1, 3, 0),
                    collision(T::bendDeduction, 1, 4, 0)}},
        WorkedCase{"dieOfGroupInOtherCase",
                   {table<T::upperDieGroup>({{"G1", "", "", 0}, {"g1 ", "", "", 0}}),
                    table<T::upperDie>({{"D", "", "g1", ""}})},
                   T::upperDie,
                   {referredMissing(T::upperDie, 0, 2, T::upperDieGroup, 0, "g1")}},
        WorkedCase{"dieWithoutUnit",
                   {table<T::upperDie>({{"D", "", "G", ""}}), table<T::upperDieUnit>()},
                   T::upperDieUnit,
                   {referringMissing(T::upperDieUnit, 0, T::upperDie, 0, 0)}},
        WorkedCase{"bendingMaterialWithoutDeduction",
                   {table<T::sheetBendingMaterial>({{"B0", ""}, {"B1", ""}, {"B2", ""}, {"B3", ""}}),
                    table<T::upperDieGroup>({{"U", "", "", 0}}), table<T::lowerDieGroup>({{"L", "", "", 0}}),
                    table<T::bendDeduction>({{"B0", "U", "L", 1, 90, 1, 1}, {"B1", "X", "Y", 1, 90, 1, 1},
                                             {"B2", "U", "L", -1, -90, -1, -1}})},
                   T::bendDeduction,
                   {referringMissing(T::bendDeduction, 0, T::sheetBendingMaterial, 3, 0)}}),
    [](const auto &info) { return std::string(info.param.name); });

// The density of NaN gives no record, while 0 and -1 do. Identifier "t1" differs from "T1", so the
// three T1 rows make three pairs and the fourth row adds none. With an empty tube table the
// missing materials come first, then the profile, then the specification, following columns 2, 3
// and 4. A price of -0.0 is accepted and -0.01 is not.
INSTANTIATE_TEST_SUITE_P(
    Tube, WorkedCases,
    ::testing::Values(
        WorkedCase{"densities",
                   {table<T::tubeMaterialDensity>({{"M1", 7.85}, {"M2", 0}, {"M3", -1}, {"M4", nan}})},
                   T::tubeMaterialDensity,
                   {valueInvalid(T::tubeMaterialDensity, 1, 1), valueInvalid(T::tubeMaterialDensity, 2, 1)}},
        WorkedCase{"tubeIdentifiers",
                   {table<T::tube>({{"T1", "", "", "", "", 6000}, {"T2", "", "", "", "", 6000},
                                    {"T1", "", "", "", "", 0}, {"T1", "", "", "", "", 1}, {"t1", "", "", "", "", 1}})},
                   T::tube,
                   {valueInvalid(T::tube, 2, 5), collision(T::tube, 2, 0, 0), collision(T::tube, 3, 0, 0),
                    collision(T::tube, 3, 0, 2)}},
        WorkedCase{"emptyTubeTable",
                   {table<T::tubeMaterial>({{"M", "", ""}, {"N", "", ""}}), table<T::tubeProfile>({{"P", "", "", ""}}),
                    table<T::tubeSpecification>({{"S", "", ""}}), table<T::tube>()},
                   T::tube,
                   {referringMissing(T::tube, 2, T::tubeMaterial, 0, 0), referringMissing(T::tube, 2, T::tubeMaterial, 1, 0),
                    referringMissing(T::tube, 3, T::tubeProfile, 0, 0),
                    referringMissing(T::tube, 4, T::tubeSpecification, 0, 0)}},
        WorkedCase{"tubesWithoutPrice",
                   {table<T::tube>({{"A", "", "", "", "", 1}, {"B", "", "", "", "", 1}, {"C", "", "", "", "", 1}}),
                    table<T::tubePrice>(), table<T::tubeStock>()},
                   T::tubePrice,
                   {referringMissing(T::tubePrice, 0, T::tube, 0, 0), referringMissing(T::tubePrice, 0, T::tube, 1, 0),
                    referringMissing(T::tubePrice, 0, T::tube, 2, 0)}},
        WorkedCase{"pricesStocksAndScrapValues",
                   {table<T::tubePrice>({{"A", 0}, {"B", -0.0}, {"C", -0.01}})},
                   T::tubePrice,
                   {valueInvalid(T::tubePrice, 2, 1)}}),
    [](const auto &info) { return std::string(info.param.name); });

// The speed itself is outside the key, so rows with speeds 0 and 5 at thickness 2 collide, and the
// one at the next double above 2 does not. A mapping collides on its first two members: X with M
// twice, even though the third member is P in one row and Q in the other. A thickness of -1 in the
// pierce times is accepted, as column 1 has no value rule, and 0 collides with -0.0.
INSTANTIATE_TEST_SUITE_P(
    TubeCutting, WorkedCases,
    ::testing::Values(
        WorkedCase{"speedsOfOneProcess",
                   {table<T::tubeCuttingProcess>({{"P", ""}, {"Q", ""}}),
                    table<T::tubeCuttingSpeed>({{"P", 2, 0}, {"P", 2, 5}, {"P", std::nextafter(2.0, 3.0), 5}})},
                   T::tubeCuttingSpeed,
                   {referringMissing(T::tubeCuttingSpeed, 0, T::tubeCuttingProcess, 1, 0),
                    valueInvalid(T::tubeCuttingSpeed, 0, 2), collision(T::tubeCuttingSpeed, 1, 0, 0),
                    collision(T::tubeCuttingSpeed, 1, 1, 0)}},
        WorkedCase{"mappingsCollideOnProcessAndMaterial",
                   {table<T::tubeCuttingProcessMapping>({{"X", "M", "P"}, {"X", "M", "Q"}, {"Y", "M", "P"}})},
                   T::tubeCuttingProcessMapping,
                   {collision(T::tubeCuttingProcessMapping, 1, 0, 0), collision(T::tubeCuttingProcessMapping, 1, 1, 0)}},
        WorkedCase{"processWithoutPierceTime",
                   {table<T::tubeCuttingProcess>({{"P", ""}, {"Q", ""}}),
                    table<T::tubeCuttingPierceTime>({{"P", -1, 0}, {"P", 0, 1}, {"P", -0.0, 1}})},
                   T::tubeCuttingPierceTime,
                   {referringMissing(T::tubeCuttingPierceTime, 0, T::tubeCuttingProcess, 1, 0),
                    valueInvalid(T::tubeCuttingPierceTime, 0, 2), collision(T::tubeCuttingPierceTime, 2, 0, 1),
                    collision(T::tubeCuttingPierceTime, 2, 1, 1)}}),
    [](const auto &info) { return std::string(info.param.name); });

// The geometry rule of tube profiles: readable, every member positive and the wall below
// half the smaller side (rectangle) or half the outer radius (circle), each strictly.
TEST(TubeProfileRule, GeometryTextsAtAndBesideTheirBounds)
{
    // Each case becomes one row of a single table, so one call checks them all and the row number
    // identifies the case.
    struct Case
    {
        const char *name;
        QString json;
        bool invalid;
    };
    // The limits are exclusive. For a 40 by 20 rectangle the wall must be below 20 / 2 = 10, so 10
    // fails and 9.9 passes; swapping the sides to 20 by 40 leaves the limit at 10, so 15 fails. A
    // circle of outer radius 20 has the same limit of 10, and a wall of 15 fails although it is
    // below the radius. Unlike plain number columns, NaN is invalid here.
    const std::vector<Case> cases = {
        {"wall of half the smaller side", rectangularProfile(40, 20, 10), true},
        {"wall below half the smaller side", rectangularProfile(40, 20, 9.9), false},
        {"wall below half the larger side only", rectangularProfile(20, 40, 15), true},
        {"zero side", rectangularProfile(40, 0, 1), true},
        {"negative side", rectangularProfile(-40, 20, 1), true},
        {"zero wall", rectangularProfile(40, 20, 0), true},
        {"NaN side", QStringLiteral(R"({"type":"rectangular","content":{"dimY":"nan","dimZ":20,"thickness":1}})"), true},
        {"side given as a word reads as 0", QStringLiteral(R"({"type":"rectangular","content":{"dimY":40,"dimZ":"abc","thickness":1}})"), true},
        {"circle wall of half the radius", circularProfile(20, 10), true},
        {"circle wall below half the radius", circularProfile(20, 9.9), false},
        {"circle wall below the radius only", circularProfile(20, 15), true},
        {"circle of radius 0", circularProfile(0, 0), true},
        {"NaN wall", QStringLiteral(R"({"type":"circular","content":{"outerRadius":20,"thickness":"nan"}})"), true},
        {"empty text", QString(), true},
        {"no JSON", QStringLiteral("{rectangular"), true},
        {"an array", QStringLiteral("[1, 2]"), true},
        {"unknown kind", QStringLiteral(R"({"type":"oval","content":{"outerRadius":20,"thickness":1}})"), true},
        {"missing member", QStringLiteral(R"({"type":"circular","content":{"outerRadius":20}})"), true},
        {"null member", QStringLiteral(R"({"type":"circular","content":{"outerRadius":20,"thickness":null}})"), true},
    };
    MissingTableLog log;
    Table<T::tubeProfile> rows;
    // Built alongside the rows, so adding or moving a case needs no renumbering of the expected
    // records.
    TableErrors expected;
    for (const Case &c : cases) {
        // Must run before the row is appended: the current size is then the index that the row is
        // about to get. The first case expects row 0, the third row 2, while the second is valid
        // and adds no record.
        if (c.invalid)
            expected.push_back(valueInvalid(T::tubeProfile, int(rows.size()), 3));
        // The running number gives each row its own identifier. With equal ones the rows would
        // collide on column 0, and collision records would mix with the geometry errors.
        rows.push_back({QString::number(rows.size()), "", "", c.json});
    }
    // A text that cannot be read gives the same record as a profile with bad dimensions, at column
    // 3 and without a reason. The list passed in holds just this table, which is enough because
    // tubeProfile has no reference rule.
    EXPECT_EQ(findErrors(T::tubeProfile, {zorv::rowapi::makeAnyTable<T::tubeProfile>(rows)}), expected);
    EXPECT_TRUE(log.names().empty()) << "the reader's failures are not logged";
}

} // namespace
