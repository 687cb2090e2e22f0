/*
 * Feeds small hand-made die tables to selectDieGroupsImpl and compares the returned choices, their
 * order and the logged errors with expected values. The helper functions build single rows, die
 * groups and priorities, Tables holds one complete input and runs the query, and pairs flattens
 * the result into a string that shows order and choice type at once. Angles are written in degrees
 * throughout and turned into radians just for the query. A valid query yields the neutral-axis
 * choice plus one choice per usable group of rows, while refused input yields an empty list and
 * one error line.
 */
#include "dieselector.hpp"

#include "logcapture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using zorv::BendDieChoice;
using zorv::BendDieChoiceType;
using zorv::backend::DieSelector;
using zorv::backend::selectDieGroupsImpl;

// Factor from degrees to radians. Table rows keep their bend angle in degrees, so it is applied to
// query angles and to expected values but not inside row().
constexpr double degree = M_PI / 180;

// Builds one table row, with the angle in degrees. The default material matches the one set in
// priority(), so a priority can apply to a row built without naming a material.
DieSelector::Option row(const char *upper, const char *lower, double thickness, double angle, double innerRadius,
                        double sharp, const char *material = "steel")
{
    DieSelector::Option o;
    o.sheetBendingMaterialId = material;
    o.upperDieGroupId = upper;
    o.lowerDieGroupId = lower;
    o.thickness = thickness;
    o.bendAngle = angle;
    o.innerRadius = innerRadius;
    o.sharpDeduction = sharp;
    return o;
}

DieSelector::UpperDieGroup upper(const char *id, double radius)
{
    DieSelector::UpperDieGroup g;
    g.identifier = id;
    g.name = id;
    g.radius = radius;
    return g;
}

DieSelector::LowerDieGroup lower(const char *id, double openingWidth)
{
    DieSelector::LowerDieGroup g;
    g.identifier = id;
    g.name = id;
    g.openingWidth = openingWidth;
    return g;
}

// Ties the priority to steel and sheet thickness 2, so tests that rely on it must use rows of that
// material and query that thickness.
DieSelector::DieGroupPriority priority(const char *upperId, const char *lowerId, std::int32_t value)
{
    DieSelector::DieGroupPriority p;
    p.upperDieGroupId = upperId;
    p.lowerDieGroupId = lowerId;
    p.sheetBendingMaterialId = "steel";
    p.sheetThickness = 2;
    p.priority = value;
    return p;
}

// One complete input for the selector. The default dies have distinct radii and opening widths so
// that ties between them can be decided; tests that need ties replace them. Options and priorities
// start empty.
struct Tables
{
    std::vector<DieSelector::Option> options;
    std::vector<DieSelector::UpperDieGroup> uppers{upper("U1", 1), upper("U2", 2), upper("U3", 3)};
    // An opening width of 0 is accepted and puts no limit on the inner radius, so L0 serves the
    // tests in which the opening should play no part.
    std::vector<DieSelector::LowerDieGroup> lowers{lower("L0", 0), lower("L16", 16), lower("L40", 40)};
    std::vector<DieSelector::DieGroupPriority> priorities;

    // Takes the angle in degrees and converts it here. The inner radius goes to the implementation
    // ahead of the braced query, so the argument order differs between the two calls. The default
    // opening limit of 100 lies above each default die, so a test must pass a smaller one to rule
    // a die out.
    std::vector<BendDieChoice> select(double thickness, double angleDegrees, double innerRadius,
                                      double maxOpeningWidth = 100) const
    {
        return selectDieGroupsImpl(options, uppers, lowers, priorities, innerRadius,
                                   {thickness, angleDegrees * degree, maxOpeningWidth});
    }
};

// The die pairs of the choices in their order, "-" for the neutral-axis choice.
std::string pairs(const std::vector<BendDieChoice> &choices)
{
    // Stays empty when there are no choices at all, which keeps a refused query distinct from a
    // lone neutral-axis choice, written as "-".
    std::string text;
    for (const auto &c : choices) {
        if (!text.empty()) {
            text += ' ';
        }
        text += c.type == BendDieChoiceType::neutralAxis ? std::string("-")
                                                         : QString(c.upperDieGroupId + "/" + c.lowerDieGroupId).toStdString();
    }
    return text;
}

// Recomputes the expected round deduction independently of the selector. The angle is in radians,
// and the arc and setback are both taken at the outer radius, inner radius plus thickness.
double roundDeduction(double angle, double innerRadius, double thickness, double sharp)
{
    const double outer = innerRadius + thickness;
    // The tangent would grow without bound towards 180 degrees, so the setback factor stays at 1
    // from 90 degrees on. As tan(45 degrees) is 1, there is no jump at the switch.
    const double setback = std::abs(angle) < M_PI / 2 ? std::tan(angle / 2) : 1.0;
    // For 90 degrees, inner radius 2, thickness 2 and sharp deduction 4, the outer radius is 4 and
    // the result is 4 - 6.283 + 8 = 5.717.
    return sharp - angle * outer + 2 * outer * setback;
}

TEST(DieSelector, NeutralAxisChoiceAlone)
{
    const Tables t;
    const auto choices = t.select(2, 90, 3);
    // Must stop the test on a mismatch, because front() on an empty vector is undefined.
    ASSERT_EQ(choices.size(), 1u);
    const BendDieChoice &c = choices.front();
    EXPECT_EQ(c.type, BendDieChoiceType::neutralAxis);
    EXPECT_DOUBLE_EQ(c.baseClass.innerRadius, 3);
    // Half the thickness times the angle, negated: -0.5 * 1.5708 * 2 = -1.5708. The requested
    // inner radius of 3 does not enter.
    EXPECT_DOUBLE_EQ(c.baseClass.roundDeduction, -0.5 * 90 * degree * 2);
    EXPECT_EQ(c.sharpDeduction, 0);
    EXPECT_DOUBLE_EQ(c.thickness, 2);
    EXPECT_TRUE(c.upperDieGroupId.isEmpty());
    EXPECT_TRUE(c.lowerDieGroupId.isEmpty());
}

TEST(DieSelector, OptionsNamingMissingDieGroupsAreRefused)
{
    struct Case
    {
        const char *upper;
        const char *lower;
        const char *message;
    };
    // The first case names two unknown dies but expects just the upper-die message, which fixes
    // the order of the checks and that the first failure ends them.
    const Case cases[] = {
        {"U9", "L9",
         "error|selectDieGroupsImpl|cam.bend.selectDieGroups(): Invalid option submitted. Expecting upperDieGroup of each "
         "option to be part of submitted upperDieGroups"},
        {"U1", "L9",
         "error|selectDieGroupsImpl|cam.bend.selectDieGroups(): Invalid option submitted. Expecting lowerDieGroup of each "
         "option to be part of submitted lowerDieGroups"},
    };
    for (const Case &c : cases) {
        Tables t;
        // The first row is valid, so the test also shows that one bad row refuses the whole query,
        // including the neutral-axis choice.
        t.options = {row("U1", "L0", 2, 90, 2, 4), row(c.upper, c.lower, 2, 90, 2, 4)};
        // The capture has to exist before the query runs, and a new one per case keeps messages of
        // earlier cases out of the comparison. The pattern gives level, function and message.
        d3test::LogCapture log("%l|%!|%v");
        EXPECT_TRUE(t.select(2, 90, 2).empty()) << c.upper << c.lower;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.message});
    }
}

TEST(DieSelector, NumbersThatAreNotFiniteAreRefused)
{
    Tables t;
    t.options = {row("U1", "L0", 2, 90, 2, 4)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry lists thickness, angle in degrees, inner radius and largest opening width, in the
    // parameter order of Tables::select.
    const std::vector<std::vector<double>> queries = {{nan, 90, 2, 100}, {2, nan, 2, 100}, {2, 90, 2, inf}, {2, 90, nan, 100}};
    for (const auto &q : queries) {
        d3test::LogCapture log("%l|%v");
        EXPECT_TRUE(t.select(q[0], q[1], q[2], q[3]).empty());
        EXPECT_EQ(log.lines(), std::vector<std::string>{
                                   "error|cam.bend.selectDieGroups(): Invalid query submitted. Expecting finite numbers"});
    }
}

TEST(DieSelector, RowNumbersThatNoBendCanHaveAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each element is a separate table that starts out valid and gets exactly one number spoiled
    // below, so a refusal can be traced to that number.
    std::vector<Tables> cases(15);
    for (Tables &t : cases) {
        // The rows at 30 and 90 degrees enclose the queried 60, so the query itself is an ordinary
        // one.
        t.options = {row("U1", "L16", 2, 30, 2, 4), row("U1", "L16", 2, 90, 2, 4)};
    }
    cases[0].options[0].thickness = nan;
    cases[1].options[0].bendAngle = nan;
    cases[2].options[1].innerRadius = nan;
    cases[3].options[1].sharpDeduction = -inf;
    cases[4].uppers[0].radius = nan;
    cases[5].lowers[1].openingWidth = inf;
    // A die group that no option names counts too: all rows are one table's.
    cases[6].lowers[2].openingWidth = nan;
    // Finite, but beyond every length, or an angle outside the tabulated range.
    cases[7].options[0].sharpDeduction = 1e308;
    // Just 10 beyond the limit of -1e8, which shows that the bound applies to the magnitude of
    // negative deductions too.
    cases[8].options[1].sharpDeduction = -1.0000001e8;
    cases[9].options[0].thickness = 1e308;
    cases[10].options[0].bendAngle = -1;
    // Half a degree of tolerance exists when matching a query to a row, but not for the range of
    // the row's own angle.
    cases[11].options[0].bendAngle = -0.5;
    cases[12].options[1].bendAngle = 180.5;
    cases[13].uppers[0].radius = 2e8;
    cases[14].lowers[1].openingWidth = 1e308;
    for (const Tables &t : cases) {
        d3test::LogCapture log("%l|%v");
        EXPECT_TRUE(t.select(2, 60, 2).empty());
        EXPECT_EQ(log.lines(), std::vector<std::string>{
                                   "error|cam.bend.selectDieGroups(): Invalid rows submitted. Expecting finite "
                                   "numbers, thicknesses above 0, sizes not below 0, sizes and deductions of at most "
                                   "1e8 and angles from 0 to 180 degrees"});
    }
    // The edges of the ranges are rows a bend can use.
    Tables edges;
    // Combines radius 0 and 1e8, deductions of -1e8 and 1e8, and an angle of exactly 180. The
    // limits are therefore inclusive, and the queried 60 degrees lies between both rows.
    edges.options = {row("U1", "L16", 2, 30, 0, -1e8), row("U1", "L16", 2, 180, 1e8, 1e8)};
    d3test::LogCapture log("%l|%v");
    EXPECT_FALSE(edges.select(2, 60, 2).empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(DieSelector, NearestThickness)
{
    Tables t;
    // Only 2.5 is tabulated: 1.0 lies nearer to the start value 0.0.
    t.options = {row("U1", "L0", 2.5, 90, 2, 4)};
    EXPECT_EQ(pairs(t.select(1.0, 90, 2)), "-");
    // At equal distance the earlier row wins.
    t.options = {row("U1", "L0", 1.0, 90, 2, 4), row("U2", "L0", 2.0, 90, 2, 4)};
    // Both rows are 0.5 away from 1.5, and U2 is absent from the result, so a tie picks one
    // thickness instead of keeping both.
    auto choices = t.select(1.5, 90, 2);
    ASSERT_EQ(pairs(choices), "U1/L0 -");
    EXPECT_EQ(choices[0].thickness, 1.0);
    // Rows within 0.05 of the nearest thickness form groups of their own.
    t.options = {row("U1", "L0", 1.98, 90, 2, 4), row("U1", "L0", 2.0, 90, 2, 4)};
    // The rows differ by 0.02, so both survive the thickness filter. They share a die pair but not
    // a thickness, hence the pair appears twice.
    choices = t.select(2.0, 90, 2);
    ASSERT_EQ(pairs(choices), "U1/L0 U1/L0 -");
}

TEST(DieSelector, InterpolationOverAngles)
{
    // The last three fields are expected results and are read only when chosen is true.
    struct Case
    {
        std::vector<DieSelector::Option> rows;
        double angle;
        bool chosen;
        double innerRadius;
        double sharp;
        // The angle behind the expected round deduction. A single row keeps its own angle, 90 for
        // a query of 90.4, whereas interpolated results use the queried angle.
        double rowAngle;
    };
    // Between these two rows the radius falls from 6 at 30 degrees to 2 at 90 while the deduction
    // rises from 1 to 4. At 60 degrees that gives 4 and 2.5, and extended to 95 degrees it gives
    // 1.667 and 4.25.
    const auto at90 = row("U1", "L0", 2, 90, 2, 4);
    const auto at30 = row("U1", "L0", 2, 30, 6, 1);
    // The added flat row stands at 0 degrees with radius 5000 and deduction 0, so 10 degrees gives
    // a radius of 3335.33 and a deduction of 0.333.
    const std::vector<Case> cases = {
        // One row: taken unchanged within half a degree.
        {{at90}, 90.4, true, 2, 4, 90},
        {{at90}, 90.5, false, 0, 0, 0},
        // Duplicates count once.
        {{at90, at90}, 90.4, true, 2, 4, 90},
        // Two rows: up to 5 degrees beyond the table extrapolate.
        {{at90, at30}, 95, true, (2 - 6) * 65.0 / 60 + 6, 65.0 * 3 / 60 + 1, 95},
        {{at90, at30}, 95.1, false, 0, 0, 0},
        // Below the table towards the added flat row.
        {{at90, at30}, 10, true, (6 - 5000) * 10.0 / 30 + 5000, 10.0 / 30, 10},
        {{at90, at30}, 60, true, 4, 2.5, 60},
        // A table row at 0 degrees beside the added one: the upper row holds.
        {{row("U1", "L0", 2, 0, 7, 0.5), at90}, 0, true, 7, 0.5, 0},
        // Rows that differ only in material bracket nothing either.
        {{at90, row("U1", "L0", 2, 90, 3, 5, "alu")}, 92, true, 3, 5, 92},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        Tables t;
        t.options = c.rows;
        const auto choices = t.select(2, c.angle, 100);
        // The position of the database choice varies: with a target radius of 100, a row radius of
        // 2 is unsuitable and ranks behind the neutral-axis choice. Searching by type makes the
        // test independent of the ranking.
        const auto database = std::find_if(choices.begin(), choices.end(),
                                           [](const auto &x) { return x.type == BendDieChoiceType::database; });
        ASSERT_EQ(database != choices.end(), c.chosen) << i;
        if (!c.chosen) {
            continue;
        }
        const double angle = c.rowAngle * degree;
        EXPECT_NEAR(database->baseClass.innerRadius, std::max(c.innerRadius, 0.0002), 1e-9) << i;
        EXPECT_NEAR(database->sharpDeduction, c.sharp, 1e-9) << i;
        // Guards the cases whose rows share one angle, where interpolating over a zero angle
        // difference would divide by zero.
        EXPECT_TRUE(std::isfinite(database->baseClass.roundDeduction)) << i;
        EXPECT_NEAR(database->baseClass.roundDeduction, roundDeduction(angle, c.innerRadius, 2, c.sharp), 1e-9) << i;
    }
}

TEST(DieSelector, OpeningWidthLimitsTheInnerRadius)
{
    Tables t;
    t.lowers = {lower("L0", 0), lower("L4", 4), lower("L8", 8)};
    // The rows differ just in their dies, so a difference in the resulting radii comes from the
    // opening width.
    t.options = {row("U1", "L0", 2, 90, 5, 4), row("U2", "L4", 2, 90, 5, 4), row("U3", "L8", 2, 90, 5, 4)};
    const auto choices = t.select(2, 90, 5);
    // Looked up by lower die because the limited radius also affects the ranking, which is not the
    // subject here.
    std::map<std::string, double> radii;
    for (const auto &c : choices) {
        radii[c.lowerDieGroupId.toStdString()] = c.baseClass.innerRadius;
    }
    EXPECT_DOUBLE_EQ(radii["L0"], 5);
    // The limit is half the opening width divided by the sine of half the bend angle: 2 / 0.7071 =
    // 2.83 for L4, below the tabulated 5. L8 allows 5.66 and so leaves the 5 unchanged.
    EXPECT_NEAR(radii["L4"], 2 / std::sin(M_PI / 4), 1e-12);
    EXPECT_DOUBLE_EQ(radii["L8"], 5);
}

TEST(DieSelector, Order)
{
    struct Case
    {
        const char *what;
        std::vector<DieSelector::Option> rows;
        std::vector<DieSelector::DieGroupPriority> priorities;
        double maxOpeningWidth;
        const char *order;
    };
    // All cases query thickness 2, 90 degrees and radius 3. A row is suitable while 3 is at most
    // 1.75 times its radius, so 2.5 passes with 4.375 and 1 fails with 1.75. Rows are mostly
    // listed in another order than the expected one, so that keeping the input order would not
    // pass.
    const std::vector<Case> cases = {
        {"suitable before, unsuitable (opening) after the neutral axis",
         {row("U1", "L40", 2, 90, 3, 4), row("U1", "L16", 2, 90, 3, 4)}, {}, 20, "U1/L16 - U1/L40"},
        {"unsuitable: target above 1.75 times the radius", {row("U1", "L0", 2, 90, 1, 4)}, {}, 100, "- U1/L0"},
        {"priority before radius",
         {row("U1", "L0", 2, 90, 3, 4), row("U2", "L0", 2, 90, 9, 4)}, {priority("U1", "L0", 2), priority("U2", "L0", 5)},
         100, "U2/L0 U1/L0 -"},
        {"a negative priority ranks below no priority",
         {row("U1", "L0", 2, 90, 3, 4), row("U2", "L0", 2, 90, 3, 4)}, {priority("U2", "L0", -1)}, 100, "U1/L0 U2/L0 -"},
        {"the nearer rounded radius; of two equally far from the constructed one, the one above",
         {row("U1", "L0", 2, 90, 2.5, 4), row("U2", "L0", 2, 90, 3.5, 4), row("U3", "L0", 2, 90, 3.1, 4)}, {}, 100,
         "U3/L0 U2/L0 U1/L0 -"},
        {"equal radii: the smaller upper die radius, then the narrower opening",
         {row("U2", "L16", 2, 90, 3, 4), row("U1", "L40", 2, 90, 3, 4), row("U1", "L16", 2, 90, 3, 4)}, {}, 100,
         "U1/L16 U1/L40 U2/L16 -"},
        {"unsuitable ones nearest first",
         {row("U1", "L0", 2, 90, 0.5, 4), row("U2", "L0", 2, 90, 1, 4)}, {}, 100, "- U2/L0 U1/L0"},
    };
    for (const Case &c : cases) {
        Tables t;
        t.options = c.rows;
        t.priorities = c.priorities;
        EXPECT_EQ(pairs(t.select(2, 90, 3, c.maxOpeningWidth)), c.order) << c.what;
    }
}

TEST(DieSelector, ChoicesTheOrderDoesNotSeparateKeepTheirOrderOfCreation)
{
    Tables t;
    // Equal upper die radii remove the tie-break that the default dies would give, leaving
    // creation order to decide.
    t.uppers = {upper("U1", 1), upper("U2", 1), upper("U3", 1)};
    t.options = {row("U1", "L0", 2, 90, 3, 4), row("U2", "L0", 2, 90, 3, 4), row("U3", "L0", 2, 90, 3, 4)};
    // The groups are made from the last candidate backwards.
    EXPECT_EQ(pairs(t.select(2, 90, 3)), "U3/L0 U2/L0 U1/L0 -");
    // Rows of one pair apart in the table: a group comes where its last row stands.
    t.options = {row("U1", "L0", 2, 30, 3, 4), row("U2", "L0", 2, 90, 3, 4), row("U1", "L0", 2, 90, 3, 4),
                 row("U3", "L0", 2, 90, 3, 4)};
    // The last rows of U2, U1 and U3 stand at positions 1, 2 and 3, and reading backwards gives
    // U3, U1, U2. The 30-degree row of U1 does not change its radius at 90, so the tie remains.
    EXPECT_EQ(pairs(t.select(2, 90, 3)), "U3/L0 U1/L0 U2/L0 -");
}

TEST(DieSelector, TenThousandDiePairs)
{
    // Ten thousand pairs of one row each: grouping them by rescanning the remaining rows
    // for every group would take some 5e7 row comparisons.
    Tables t;
    // The loop creates U1 to U3 itself. Keeping the defaults would duplicate those identifiers,
    // and their differing radii could break the tie.
    t.uppers.clear();
    for (int i = 0; i < 10000; ++i) {
        const std::string id = "U" + std::to_string(i);
        t.uppers.push_back(upper(id.c_str(), 1));
        t.options.push_back(row(id.c_str(), "L0", 2, 90, 3, 4));
    }
    const auto choices = t.select(2, 90, 3);
    // One choice per pair plus the neutral-axis one, which comes last at index 10000. The
    // assertion also protects the index access below.
    ASSERT_EQ(choices.size(), 10001U);
    // Equal choices: the last row's pair first.
    EXPECT_EQ(choices.front().upperDieGroupId.toStdString(), "U9999");
    EXPECT_EQ(choices[9999].upperDieGroupId.toStdString(), "U0");
}

TEST(DieSelector, Hems)
{
    Tables t;
    t.options = {row("U2", "L16", 2, 170, 1, 4), row("U1", "L16", 2, 170, 2.8, 4)};
    // Constructed radius at least the thickness: ordered by their own radii, then all
    // report the constructed one; the round deduction is not recomputed.
    auto choices = t.select(2, 170, 2.5);
    // U1 is suitable with 2.8, while U2 is not, since 1.75 times 1 is below 2.5. This split shows
    // that ranking used the tabulated radii although each choice reports 2.5.
    ASSERT_EQ(pairs(choices), "U1/L16 - U2/L16");
    for (const auto &c : choices) {
        EXPECT_DOUBLE_EQ(c.baseClass.innerRadius, 2.5);
    }
    // Uses the tabulated 2.8 instead of the reported 2.5: the outer radius is 4.8, and 4 - 14.242
    // + 9.6 gives about -0.642.
    EXPECT_NEAR(choices[0].baseClass.roundDeduction, roundDeduction(170 * degree, 2.8, 2, 4), 1e-9);
    // Below the thickness the radii are replaced first: all tie, the upper die radius decides.
    choices = t.select(2, 170, 1.5);
    // With the tabulated radii U2 would come first, as 1 is 0.5 away from 1.5 and 2.8 is 1.3 away.
    // U1 leading therefore proves that the replacement happens before sorting.
    ASSERT_EQ(pairs(choices), "U1/L16 U2/L16 -");
    for (const auto &c : choices) {
        EXPECT_DOUBLE_EQ(c.baseClass.innerRadius, 1.5);
    }
}

} // namespace
