// The laser technology of a sheet: technologies by name and the built-in defaults, LTT
// entries and the converters of their values, the technology of an LST job (machine,
// sheet, material, gas, nozzle, cut technologies) and of a technology document.

#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"
#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"

#include "logcapture.hpp"
#include "samplejob.hpp"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vncam::manufacturer::trumpf;
using Lines = std::vector<std::string>;

// Both values stand for doubles that a job can carry but a table lookup cannot use. A comparison
// with nan is false even against itself, so a result that should be nan has to be tested with
// std::isnan instead of EXPECT_EQ.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The scoped enum does not convert to an index by itself. Expectations that go through this
// function follow the enumerators' values, while those written as plain lists rely on the order
// small, medium, big.
std::size_t slot(ContourType type)
{
    return static_cast<std::size_t>(type);
}

using vncamtest::table;

// A found entry "T" whose fields have these units and values (no value: the field is
// defined without one).
struct Field
{
    std::uint32_t number;
    std::string unit;
    // The alternative that Value holds matters, not just the number: 3000 is an int, 3000.0 a
    // double and "0.2" a text, and the converters tell them apart.
    std::optional<program::Value> value;
};
// The entry counts as found even when the list is empty, which is how a found row without the
// wanted field is made. Identifiers and values are filled separately, so a field without a value
// still has its unit. If a number is listed twice, the later field replaces the earlier one.
LttEntry entryOf(const std::vector<Field> &fields, const std::string &identifier = "T")
{
    LttEntry entry;
    entry.identifier = identifier;
    entry.found = true;
    for (const Field &f : fields) {
        entry.identifiers[f.number] = {f.number, "Spalte", f.unit, 'Z'};
        if (f.value) {
            entry.values[f.number] = *f.value;
        }
    }
    return entry;
}

// Taken from the sample job instead of being written out, so the quoted names in the expected
// warnings and the LTT_STAMM row of the power test follow the sample when it changes.
const std::string sheetLtt = vncamtest::sampleJob().lttIdentifier;

// The blocks that the block writer makes for the sample sheet.
program::ProgramData sheetJob()
{
    return makeJobBlocks(vncamtest::sampleJob());
}

// The technology is empty when the job was refused. The log holds one "level|text" string per
// message, in the order of logging, so tests can check both wording and sequence.
struct Extraction
{
    std::optional<LaserTechnology> technology;
    Lines log;
};

// The data is taken by value because Program takes it over: callers may move a job in or pass the
// same one twice. The three optional arguments are the caller's own choices, which can take
// precedence over what the job says.
Extraction extract(program::ProgramData data, std::optional<LaserMaterial> material = std::nullopt,
                   std::optional<std::int32_t> power = std::nullopt, std::optional<LaserGas> gas = std::nullopt)
{
    Program job(std::move(data), nullptr, nullptr);
    job.prune();
    // The capture starts after the job has been built and pruned, so messages from those two steps
    // do not get into the result. The lines are fetched while the capture is still alive.
    d3test::LogCapture log("%l|%v");
    Extraction result;
    result.technology = extractLaserTechnology(job, material, power, gas);
    result.log = log.lines();
    return result;
}

// Reaches the first row of the block's first table. The at() calls throw if the block, table or
// row is missing, so a changed sample fails loudly instead of gaining an empty block. The
// reference points into data, and writing through [] on it may add a field the row did not have.
program::Values &row(program::ProgramData &data, const std::string &block)
{
    return data.blocks.at(block).at(0).data.at(0).values;
}

// The unit belongs to the column definition of the table, not to a row, so a change here applies
// to the value in each row of that table. An undefined column throws.
std::string &unit(program::ProgramData &data, const std::string &block, std::uint32_t number)
{
    return data.blocks.at(block).at(0).identifiers.at(number).unit;
}

TEST(LaserTechnology, TechnologiesByName)
{
    CutTechnology a;
    a.name = "A";
    CutTechnology b;
    b.name = "B";
    // Same name as the first one but a different nozzle, so that comparing whole technologies
    // shows which of the two was returned.
    CutTechnology secondA = a;
    secondA.nozzle = "second";
    CutTechnology unnamed;
    unnamed.nozzle = "unnamed";
    const std::vector<CutTechnology> list{a, b, secondA, unnamed};
    EXPECT_EQ(findTechnologyByName(list, "A"), a); // the first of two
    EXPECT_EQ(findTechnologyByName(list, "B"), b);
    // Names are compared exactly: neither a different case nor a trailing blank is forgiven.
    EXPECT_EQ(findTechnologyByName(list, "a"), std::nullopt);
    EXPECT_EQ(findTechnologyByName(list, "A "), std::nullopt);
    EXPECT_EQ(findTechnologyByName({}, "A"), std::nullopt);
    EXPECT_EQ(findTechnologyByName(list, ""), unnamed);

    LaserTechnology set;
    set.machine.machine = "L3030S";
    set.sheet.thickness = 4;
    set.cutTechnologies = list;
    // Unlike findTechnologyByName, this lookup has an answer for an unknown name: "C" gives the
    // first technology of the list, and an empty list gives the defaults for the set's machine and
    // sheet thickness.
    EXPECT_EQ(technologyByName(set, "B"), b);
    EXPECT_EQ(technologyByName(set, "C"), a);
    EXPECT_EQ(technologyByName(set, ""), a);
    set.cutTechnologies.clear();
    EXPECT_EQ(technologyByName(set, "B"), defaultTechnology("L3030S", 4));
}

TEST(LaserTechnology, Defaults)
{
    // The step between the two speeds lies between 1.0 and 1.06 mm, so a small change in thickness
    // can change the speed. The table counts in m/min, whereas a technology stores mm/s: 12 m/min
    // is 12 * 1000 / 60 = 200.
    EXPECT_EQ(defaultCuttingSpeed(1.0), 15.0);
    EXPECT_EQ(defaultCuttingSpeed(1.06), 12.0);
    EXPECT_EQ(defaultCuttingSpeed(20), 0.8);
    EXPECT_EQ(defaultKerf(LaserGas::N2, false, 2.0), 0.3);
    EXPECT_EQ(defaultKerf(LaserGas::N2, false, 20), 0.45);
    // No table of their own: AIR and CUSTOM read the nitrogen tables instead of failing.
    EXPECT_EQ(defaultKerf(LaserGas::AIR, true, 2.0), defaultKerf(LaserGas::N2, true, 2.0));
    EXPECT_EQ(defaultNozzleRadius(true, LaserGas::CUSTOM, 2.0), 1.0);

    // An unknown machine is flagged: nitrogen tables N3 and K4.
    const CutTechnology t = defaultTechnology("XYZ", 2.0);
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.gas, LaserGas::N2);
    EXPECT_EQ(t.kerfs, (std::array{0.2, 0.2, 0.2}));
    EXPECT_EQ(t.nozzleRadius, 1.0);
    EXPECT_EQ(t.nozzleDistance, 1.0);
    EXPECT_EQ(t.cuttingSpeeds, (std::array{200.0, 200.0, 200.0, 200.0, 200.0, 200.0}));
    // The defaults fill just the first three reduced speeds. A job whose technology row is missing
    // gets all six instead, as the sheet job test shows, so the two ways must not be merged
    // without care.
    EXPECT_EQ(t.reducedCuttingSpeeds, (std::array{200.0, 200.0, 200.0, 0.0, 0.0, 0.0}));
    // Accelerations are stored in mm/s², so 10000 is the 10 m/s² that the warnings mention.
    EXPECT_EQ(t.cuttingAccelerations, (std::array{10000.0, 10000.0, 10000.0}));
    EXPECT_EQ(t.pierceTimes, (std::array{1.0, 1.0, 1.0}));
    EXPECT_EQ(t.gasPressures, (std::array{20.0, 20.0, 20.0, 20.0, 20.0, 20.0}));
    EXPECT_EQ(t.focusDiameters, (std::array<double, 9>{}));
    EXPECT_EQ(t.contourData, approachData("", LaserGas::N2, true, 2.0));
    EXPECT_EQ(defaultTechnology("L3030S", 2.0).kerfs[0], 0.3); // class 0: K2
}

// Checks how LEAD_IN lengths replace the lead-ins of the approach table. Field 200 serves the
// small contour and field 220 the medium and big ones. A length is converted to mm by its own unit
// and must lie between 0 and 10 mm; otherwise the table's value stays. Without a job the table is
// returned as it is.
TEST(LaserTechnology, LeadInLengths)
{
    const ContourApproachData plain = approachData("XYZ", LaserGas::N2, false, 4);
    EXPECT_EQ(approachDataWithLeadIns(nullptr, "XYZ", LaserGas::N2, false, 4), plain);
    struct Case
    {
        const char *name;
        std::string smallUnit;
        program::Value small;
        std::string largerUnit;
        program::Value larger;
        double expectedSmall;
        double expectedLarger;
    };
    // The fallback lengths are read from the unchanged table, so the refused cases stay right when
    // the table's numbers are edited.
    const double smallTable = plain[0].approachValue3;
    const double largerTable = plain[1].approachValue3;
    // The two fields are judged separately: 12 mm is refused while the 10 mm beside it, exactly on
    // the limit, is taken. An int 0 is a valid length, but the text "4" is not read as a number.
    // In inches, 0.2 * 25.4 = 5.08 and 0.25 * 25.4 = 6.35.
    const Case cases[] = {
        {"0.2 in is 5.08 mm", "in", 0.2, "mm", 3, 5.08, 3},
        {"inch and inches", "inch", 0.1, "inches", 0.25, 2.54, 6.35},
        {"12 mm is beyond 10 mm", "mm", 12.0, "mm", 10, smallTable, 10},
        {"centimetres and a negative length", "cm", 0.5, "mm", -0.5, smallTable, largerTable},
        {"a text and an int", "mm", "4", "mm", 0, smallTable, 0},
    };
    for (const Case &c : cases) {
        program::ProgramData data;
        data.blocks["LEAD_IN"] = {table({{200, c.smallUnit}, {220, c.largerUnit}}, {{{200, c.small}, {220, c.larger}}})};
        const Program job(std::move(data), nullptr, nullptr);
        const ContourApproachData got = approachDataWithLeadIns(&job, "XYZ", LaserGas::N2, false, 4);
        EXPECT_NEAR(got[0].approachValue3, c.expectedSmall, 1e-12) << c.name;
        EXPECT_NEAR(got[1].approachValue3, c.expectedLarger, 1e-12) << c.name;
        // Field 220 sets both larger contours together. In the case that falls back, this also
        // relies on the table having the same lead-in for both.
        EXPECT_EQ(got[1].approachValue3, got[2].approachValue3) << c.name;
        // The entry after the three contour sizes has no field in LEAD_IN and must come through
        // unchanged.
        EXPECT_EQ(got[3], plain[3]) << c.name;
    }
}

// Follows a technology's name from the places where a job mentions it to its row, and on to the
// laser power agreed by several rows. The data mixes usable mentions with near misses, so each
// rule for skipping one has an example.
TEST(LaserTechnology, IdentifiersEntriesAndLaserPower)
{
    program::ProgramData data;
    // The second row lacks field 10 and so names nothing.
    data.blocks["LTT_CALLS"] = {table({{10, ""}}, {{{10, "T1"}}, {{20, 1}}})};
    // Three tables test where a row may stand. The first has a row whose field 10 is the number 7,
    // not a text. The second holds a row with "T8" but does not define column 10. The third
    // defines it and holds "T5".
    data.blocks["LTT_STAMM"] = {table({{10, ""}, {90, "W"}}, {{{10, "T1"}, {90, 3000}}, {{10, 7}}}),
                                table({{20, ""}}, {{{10, "T8"}}}), table({{10, ""}}, {{{10, "T5"}}})};
    program::BlockDatum code;
    // In a laser call the name is the second argument. "T2" is taken. The call with the number 2
    // there names nothing, "T9" stands in a call with three arguments instead of four, and the
    // comment's "T7" is no argument list at all. The last "T1" repeats a name already known and
    // must not be listed twice.
    code.byteCode = {{{asl::Opcode::TC_LASER_ON, ByteCodeList{1, "T2", 11, 300}}},
                     {{asl::Opcode::TC_LASER_MACHINING_ON, ByteCodeList{1, 2, 11, 300}},
                      {asl::Opcode::TC_LASER_ON, ByteCodeList{1, "T9", 11}},
                      {asl::Opcode::COMMENT, std::string("T7")}},
                     {{asl::Opcode::TC_LASER_MACHINING_ON, ByteCodeList{1, "T1", 10, 0}}}};
    data.blocks["PROGRAMM"] = {program::Table{{}, {code}}};
    const Program job(std::move(data), nullptr, nullptr);
    // T5 and T8 are in tables that lttIdentifiers does not read.
    EXPECT_EQ(lttIdentifiers(job), (Lines{"T1", "T2"}));
    const LttEntry t1 = findLttEntry("T1", job);
    EXPECT_TRUE(t1.found);
    EXPECT_EQ(t1.values.at(90), program::Value(3000));
    // The entry brings along the column definitions of its table, here 10 and 90, which is where
    // fieldUnit finds the units.
    EXPECT_EQ(t1.identifiers.size(), 2U);
    EXPECT_TRUE(findLttEntry("T5", job).found); // a later table that defines 10
    // Its row exists, but a table that does not define column 10 is passed over.
    EXPECT_FALSE(findLttEntry("T8", job).found);
    const LttEntry t3 = findLttEntry("T3", job);
    EXPECT_FALSE(t3.found);
    // A failed search still keeps the name that was asked for, because later warnings quote it.
    EXPECT_EQ(t3.identifier, "T3");
    EXPECT_EQ(fieldUnit(t3, 10), std::nullopt);
    EXPECT_EQ(fieldUnit(t1, 90), "W");
    EXPECT_EQ(fieldUnit(t1, 91), std::nullopt);

    const auto power = [](std::int32_t value, const std::string &unitText, const std::string &id) {
        return entryOf({{90, unitText, value}}, id);
    };
    struct Case
    {
        const char *name;
        std::vector<LttEntry> entries;
        std::optional<std::int32_t> expected;
        Lines log;
    };
    // The power is the common value of field 90 in W. Entries that were not found or lack the
    // field are passed over silently, and one in another unit with a warning, without conversion.
    // Two usable values that differ give no power at all, not the first or the larger one. The
    // value must be an int: 3000.0 is ignored.
    const Case cases[] = {
        {"two that differ", {power(3000, "W", "A"), power(4000, "W", "B")}, std::nullopt,
         {"error|Laser power does not match in LTTS with identifiers A and B"}},
        {"kW is skipped", {power(4000, "kW", "K"), power(3000, "W", "A")}, 3000,
         {"warning|Invalid unit \"kW\" for entry 90 in \"K\""}},
        {"agreeing, not found, without 90", {power(3000, "W", "A"), t3, entryOf({}), power(3000, "W", "B")}, 3000, {}},
        {"a double is no power", {entryOf({{90, "W", 3000.0}})}, std::nullopt, {}},
        {"none", {}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        // A new capture for each case keeps the messages of one case out of the next comparison.
        d3test::LogCapture log("%l|%v");
        EXPECT_EQ(getLaserPower(c.entries), c.expected) << c.name;
        EXPECT_EQ(log.lines(), c.log) << c.name;
    }
}

// Each converter reads one field, turns it into the unit a technology stores (mm, mm/s, mm/s², s
// or bar) and checks its range. A missing field, a text, an unknown unit or a value out of range
// leads to the default and, pierce time -1 apart, to a warning.
TEST(LaserTechnology, Converters)
{
    using Convert = std::function<double(const LttEntry &)>;
    // The lambdas fix the default, the contour and the field number, so a case needs to give just
    // the field. The field number here must match the one in the cases, or the converter sees a
    // missing field.
    const auto kerf = [](const LttEntry &e) { return kerfValue(e, 0.3, ContourType::mediumContour, 350); };
    const auto speed = [](const LttEntry &e) { return cuttingSpeedValue(e, 100, ContourType::smallContour, 490); };
    const auto reduced = [](const LttEntry &e) {
        return reducedCuttingSpeedValue(e, 100, ContourType::smallContour, 540);
    };
    // The default of 20000 mm/s is 1200 m/min, deliberately beyond the accepted range. With an
    // unknown unit the converter first takes the default and then runs the range check on it as
    // well, hence two warnings for one field.
    const auto fastDefault = [](const LttEntry &e) {
        return cuttingSpeedValue(e, 20000, ContourType::bigContour, 270);
    };
    const auto acceleration = [](const LttEntry &e) { return accelerationValue(e, 2, 1160); };
    const auto pierce = [](const LttEntry &e) { return pierceTimeValue(e, 1, 2190); };
    const auto pressure = [](const LttEntry &e) { return gasPressureValue(e, 20, ContourType::bigContour, 290); };
    struct Case
    {
        const char *name;
        Convert convert;
        std::vector<Field> fields;
        double expected;
        Lines log;
    };
    // Limits are checked after conversion and include their ends: a kerf of 0.1 in becomes 2.54 mm
    // and is refused, while 0.05 and 2 mm pass. Speeds in m/min are multiplied by 1000 / 60, so 12
    // gives 200, and 100 in/min gives 100 * 25.4 / 60 = 42.33. Units are matched exactly: "Bar" is
    // not "bar", and mm/s is refused although the result is in mm/s. A pierce time of -1 takes the
    // default without a warning.
    const Case cases[] = {
        {"kerf 0.02 in", kerf, {{350, "in", 0.02}}, 0.508, {}},
        {"kerf 0.1 in is 2.54 mm, too wide", kerf, {{350, "inch", 0.1}}, 0.3,
         {"warning|Warning: received illegal cut size 2.54mm from \"T\".  Using 0.3mm instead."}},
        {"kerf 1 in", kerf, {{350, "inches", 1}}, 0.3,
         {"warning|Warning: received illegal cut size 25.4mm from \"T\".  Using 0.3mm instead."}},
        {"kerf 2.5 mm", kerf, {{350, "mm", 2.5}}, 0.3,
         {"warning|Warning: received illegal cut size 2.5mm from \"T\".  Using 0.3mm instead."}},
        {"kerf 0.05 mm, the narrowest", kerf, {{350, "mm", 0.05}}, 0.05, {}},
        {"kerf 2 mm, the widest", kerf, {{350, "mm", 2}}, 2, {}},
        {"kerf in cm", kerf, {{350, "cm", 0.02}}, 0.3,
         {"warning|Warning: cut size uses unknown unit \"cm\".  Using 0.3mm as cut size."}},
        {"kerf without its field", kerf, {}, 0.3,
         {"warning|Warning: could not determine cutting size of medium contour in \"T\".  Using 0.3mm."}},
        {"kerf defined without a number", kerf, {{350, "mm", "0.2"}}, 0.3,
         {"warning|Warning: could not determine cutting size of medium contour in \"T\".  Using 0.3mm."}},
        {"speed 12 m/min", speed, {{490, "m/min", 12}}, 200, {}},
        {"speed 700 m/min", speed, {{490, "m/min", 700}}, 100,
         {"warning|Warning: found a value of 700m/min at entry 490 in \"T\".  Assuming 6m/min."}},
        {"speed in inches", speed, {{490, "in/min", 100}}, 42.33333333333333, {}},
        {"speed in mm/s", speed, {{490, "mm/s", 3}}, 100,
         {"warning|Warning: got unknown unit \"mm/s\" for 490 in \"T\".  Using a speed of 6m/min."}},
        {"speed without its field", speed, {}, 100,
         {"warning|Warning: could not determine speed of small contour in \"T\".  Using 6m/min."}},
        {"a default out of range is checked too", fastDefault, {{270, "m/s", 1}}, 20000,
         {"warning|Warning: got unknown unit \"m/s\" for 270 in \"T\".  Using a speed of 1200m/min.",
          "warning|Warning: found a value of 1200m/min at entry 270 in \"T\".  Assuming 1200m/min."}},
        {"reduced speed in mm/s", reduced, {{540, "mm/s", 3}}, 100,
         {"warning|Warning: got unknown unit \"mm/s\" for entry 540 in \"T\".  Using a reduced speed of 6m/min."}},
        {"reduced speed without its field", reduced, {}, 100,
         {"warning|Warning: could not determine reduced speed of small contour in \"T\".  Using 6m/min."}},
        {"acceleration 0.005 m/s2", acceleration, {{1160, "m/s2", 0.005}}, 10000,
         {"warning|Warning: found an illegal value of 0.005m/s^2 at entry 1160 in \"T\".  Assuming 10m/s^2."}},
        {"acceleration 100 m/s2", acceleration, {{1160, "m/s2", 100}}, 100000, {}},
        {"acceleration 200 m/s2", acceleration, {{1160, "m/s2", 200}}, 10000,
         {"warning|Warning: found an illegal value of 200m/s^2 at entry 1160 in \"T\".  Assuming 10m/s^2."}},
        {"acceleration in inches", acceleration, {{1160, "in/s2", 1000}}, 25400, {}},
        {"acceleration in g", acceleration, {{1160, "g", 1}}, 10000,
         {"warning|Warning: got unknown unit \"g\" for entry 1160 in \"T\".  Using an acceleration of 10m/s^2."}},
        {"acceleration without its field", acceleration, {}, 10000,
         {"warning|Warning: could not determine high speed acceleration in \"T\", assuming 10m/s^2."}},
        {"pierce time -1", pierce, {{2190, "s", -1}}, 1, {}},
        {"pierce time -2", pierce, {{2190, "s", -2}}, 1,
         {"warning|Warning: found an illegal value of -2s at entry 2190 in \"T\".  Assuming 1s."}},
        {"pierce time 0", pierce, {{2190, "s", 0.0}}, 0, {}},
        {"pierce time 1000.5", pierce, {{2190, "s", 1000.5}}, 1,
         {"warning|Warning: found an illegal value of 1000.5s at entry 2190 in \"T\".  Assuming 1s."}},
        {"pierce time in ms", pierce, {{2190, "ms", 500}}, 1,
         {"warning|Invalid unit \"ms\" for entry 2190 in \"T\".  Using 1s."}},
        {"pierce time without its field", pierce, {}, 1,
         {"warning|Warning: could not determine time for reduced piercing in \"T\", assuming 1s."}},
        {"pressure 12.5 bar", pressure, {{290, "bar", 12.5}}, 12.5, {}},
        {"pressure in Bar", pressure, {{290, "Bar", 12.5}}, 20,
         {"warning|Invalid unit \"Bar\" for entry 290 in \"T\".  Using 20bar,"}},
        {"pressure without its field", pressure, {}, 20,
         {"warning|Warning: could not determine gas pressure of big contour in \"T\".  Using 20bar."}},
    };
    for (const Case &c : cases) {
        d3test::LogCapture log("%l|%v");
        // Converted values such as 42.33 carry rounding, so this comparison allows a few units in
        // the last place.
        EXPECT_DOUBLE_EQ(c.convert(entryOf(c.fields)), c.expected) << c.name;
        EXPECT_EQ(log.lines(), c.log) << c.name;
    }
    // An entry that was not found answers with the defaults.
    LttEntry missing;
    missing.identifier = "X";
    d3test::LogCapture log("%l|%v");
    EXPECT_EQ(kerfValue(missing, 0.3, ContourType::piercing, 460), 0.3);
    EXPECT_EQ(log.lines(),
              Lines{"warning|Warning: could not determine cutting size of piercing in \"X\".  Using 0.3mm."});
}

// The writer's job names a technology but has no LTT_STAMM block, so the whole fallback path runs:
// extraction still succeeds, with defaults for the cut technology. Machine and sheet come from
// blocks that are present.
TEST(LaserTechnology, SheetJobOfTheBlockWriter)
{
    const Extraction result = extract(sheetJob());
    ASSERT_TRUE(result.technology);
    const LaserTechnology &t = *result.technology;
    const std::string quoted = "\"" + sheetLtt + "\"";
    // With the row missing, each group of values is reported once, not once per contour. The list
    // is compared whole, so reordering the reading steps or touching a word of a message breaks
    // this test.
    EXPECT_EQ(result.log, (Lines{
                              "warning|Warning: program block LTT_STAMM does not exist.",
                              "warning|Warning: could not determine laser power.  Assuming 3000W",
                              "warning|Warning: could not determine nozzle diameter for " + quoted +
                                  ".  Assuming 2mm.",
                              "warning|Warning: could not determine cut sizes for " + quoted +
                                  ", using 0.2mm instead.",
                              "warning|Warning: could not determine focus diameters in " + quoted + ".",
                              "warning|Warning: could not determine nozzle distance in " + quoted +
                                  ".  Assuming 1mm.",
                              "warning|Warning: could not determine cutting speeds for " + quoted +
                                  ", using 12m/min instead.",
                              "warning|Warning: could not determine reduced cutting speeds in " + quoted +
                                  ", using 12m/min instead.",
                              "warning|Warning: could not determine accelerations in" + quoted +
                                  ", using 10m/s^2 instead.",
                              "warning|Warning: could not determine pierce times in " + quoted +
                                  ", using 1s instead.",
                              "warning|Warning: could not determine gas pressures in " + quoted +
                                  ", using 20 bar instead.",
                          }));
    EXPECT_EQ(t.machine.machine, "L41");
    EXPECT_EQ(t.machine.laserPower, 3000);
    EXPECT_EQ(t.machine.tableValue, 115);
    // Two of the three speeds are recurring fractions, which a double cannot hold exactly, hence
    // the tolerance.
    EXPECT_NEAR(t.machine.speeds[0], 2000, 1e-9);
    EXPECT_NEAR(t.machine.speeds[1], 3333.333333333333, 1e-9);
    EXPECT_NEAR(t.machine.speeds[2], 1333.333333333333, 1e-9);
    EXPECT_EQ(t.machine.accelerations, (std::array{15000.0, 20000.0, 17000.0}));
    // The members are width, height, thickness, material and the two slat separations, x before y.
    // The technology document test expects the same sheet from named JSON fields, which confirms
    // the order.
    EXPECT_EQ(t.sheet, (SheetTechnology{3000, 1500, 2, LaserMaterial::mildSteel, 67, 15, false}));

    // An assertion, not an expectation, because the next line indexes the list and must not run
    // when it is empty.
    ASSERT_EQ(t.cutTechnologies.size(), 1U);
    const CutTechnology &c = t.cutTechnologies[0];
    EXPECT_EQ(c.name, sheetLtt);
    EXPECT_EQ(c.gas, LaserGas::N2);
    EXPECT_EQ(c.kerfs, (std::array{0.2, 0.2, 0.2}));
    EXPECT_EQ(c.nozzle, "");
    EXPECT_EQ(c.nozzleRadius, 1.0);
    EXPECT_EQ(c.nozzleDistance, 1.0);
    EXPECT_EQ(c.cuttingSpeeds, (std::array{200.0, 200.0, 200.0, 200.0, 200.0, 200.0}));
    EXPECT_EQ(c.reducedCuttingSpeeds, c.cuttingSpeeds); // no row: all six
    EXPECT_EQ(c.cuttingAccelerations, (std::array{10000.0, 10000.0, 10000.0}));
    EXPECT_EQ(c.pierceTimes, (std::array{1.0, 1.0, 1.0}));
    EXPECT_EQ(c.gasPressures, (std::array{20.0, 20.0, 20.0, 20.0, 20.0, 20.0}));
    EXPECT_EQ(c.focusDiameters, (std::array<double, 9>{}));
    // Table E at 2 mm.
    ContourApproachData tableE{};
    tableE[0] = {0.29, 1.5, 0, 0, 2};
    tableE[1] = {1.5, 4, 0, 0, 2};
    tableE[2] = {1.5, 4, 0, 0, 2};
    EXPECT_EQ(c.contourData, tableE);
}

// Each case spoils one thing in an otherwise good job and expects a refusal, as opposed to the
// missing technology row, for which defaults are used.
TEST(LaserTechnology, JobsThatGiveNoTechnology)
{
    using Edit = std::function<void(program::ProgramData &)>;
    // One message covers both a unit that is not accepted and a thickness that is not finite, so
    // several cases share it.
    const std::string units = "error|Error: SHEET_TECH does not use unit \"mm\" or unit \"in\".";
    struct Case
    {
        const char *name;
        Edit edit;
        std::string error;
    };
    // The cases follow the reading from the technology names over the machine to the sheet. A job
    // must get past the earlier checks to reach its own error, so each edit leaves everything else
    // intact.
    const Case cases[] = {
        {"no technology named", [](auto &d) { d.blocks.erase("LTT_CALLS"); },
         "error|No laser technology identifiers found."},
        {"no set-up block", [](auto &d) { d.blocks.erase("EINRICHTEPLAN_INFO"); },
         "error|Error: no EINRICHTEPLAN_INFO block present."},
        {"no machine", [](auto &d) { row(d, "EINRICHTEPLAN_INFO").erase(10); },
         "error|Error: EINRICHTEPLAN_INFO does not have entry 10"},
        {"an unknown machine", [](auto &d) { row(d, "EINRICHTEPLAN_INFO")[10] = "L99"; },
         "error|Machine not supported: L99"},
        {"no sheet block", [](auto &d) { d.blocks.erase("SHEET_TECH"); }, "error|Error: no SHEET_TECH block present."},
        {"no sheet height", [](auto &d) { row(d, "SHEET_TECH").erase(30); },
         "error|Error: SHEET_TECH does not list sheet dimensions"},
        {"a width in cm", [](auto &d) { unit(d, "SHEET_TECH", 20) = "cm"; }, units},
        {"a thickness without a unit", [](auto &d) { unit(d, "SHEET_TECH", 40) = ""; }, units},
        // Tables are keyed by the thickness: one that is no number is refused.
        {"a thickness that is no number", [](auto &d) { row(d, "SHEET_TECH")[40] = nan; }, units},
        {"an infinite thickness", [](auto &d) { row(d, "SHEET_TECH")[40] = inf; }, units},
        {"a thickness that overflows in mm",
         [](auto &d) {
             // 1e308 is a finite double, but 1e308 * 25.4 exceeds the largest one and becomes
             // infinity. The check therefore has to look at the thickness after the conversion to
             // mm.
             row(d, "SHEET_TECH")[40] = 1e308;
             unit(d, "SHEET_TECH", 40) = "in";
         },
         units},
    };
    for (const Case &c : cases) {
        program::ProgramData data = sheetJob();
        c.edit(data);
        const Extraction result = extract(std::move(data));
        EXPECT_FALSE(result.technology) << c.name;
        // back() on an empty list is undefined, so the case ends here if nothing was logged. Just
        // the last line is compared, since warnings may come before the error that ends the
        // extraction.
        ASSERT_FALSE(result.log.empty()) << c.name;
        EXPECT_EQ(result.log.back(), c.error) << c.name;
    }
}

TEST(LaserTechnology, MachineAliasesAndInchSheets)
{
    // Some names are replaced by the name of the machine whose data is used, and the result
    // carries that name, not the one written in the job.
    for (const auto &[written, read] : {std::pair{"L3030", "L3030S"}, {"L15", "L3050"}}) {
        program::ProgramData data = sheetJob();
        row(data, "EINRICHTEPLAN_INFO")[10] = written;
        const Extraction result = extract(std::move(data));
        ASSERT_TRUE(result.technology) << written;
        EXPECT_EQ(result.technology->machine.machine, read);
    }
    for (const char *inches : {"in", "inch", "inches"}) {
        program::ProgramData data = sheetJob();
        // Width and thickness are switched to inches while the height keeps mm, which shows that
        // each dimension is converted by its own unit: 120 * 25.4 = 3048 and 0.125 * 25.4 = 3.175,
        // beside an unchanged 1500.
        row(data, "SHEET_TECH")[20] = 120;
        unit(data, "SHEET_TECH", 20) = inches;
        unit(data, "SHEET_TECH", 40) = inches;
        row(data, "SHEET_TECH")[40] = 0.125;
        const Extraction result = extract(std::move(data));
        ASSERT_TRUE(result.technology) << inches;
        EXPECT_EQ(result.technology->sheet.dimX, 3048.0);
        EXPECT_EQ(result.technology->sheet.dimY, 1500.0);
        EXPECT_DOUBLE_EQ(result.technology->sheet.thickness, 3.175);
    }
}

// Covers the reading of a material from a text and the order of the sources: the caller, the
// set-up block's field 130, the sheet block's field 240, then the technology tables, and stainless
// steel as the last resort.
TEST(LaserTechnology, Materials)
{
    using M = LaserMaterial;
    // A material number may stand anywhere in the text and its dot must be a real dot: "x1.0038"
    // is read and "1x0038" is not. Case counts, so "ST" is a material and "St" is not. When a text
    // names two, as "1.4301 St37" does, stainless steel wins.
    const std::pair<const char *, std::optional<M>> texts[] = {
        {"x1.0038", M::mildSteel},   {"1x0038", std::nullopt},   {"3.3535", M::alu},
        {"1.4301 St37", M::stainlessSteel}, {"Alu", M::alu},     {"AlX", M::mildSteel},
        {"AlSi1", M::alu},           {"ES", M::mildSteel},       {"SS", M::stainlessSteel},
        {"V2A", M::stainlessSteel},  {"ST", M::mildSteel},       {"St", std::nullopt},
        {"AL", std::nullopt},        {"xSS", std::nullopt},      {"", std::nullopt},
    };
    for (const auto &[text, expected] : texts) {
        EXPECT_EQ(materialFromText(text), expected) << text;
    }

    // The caller's material is used whatever the job says.
    EXPECT_EQ(extract(sheetJob(), M::alu).technology->sheet.material, M::alu);
    // The set-up block's text is not a material: the sheet block's decides.
    program::ProgramData second = sheetJob();
    row(second, "EINRICHTEPLAN_INFO")[130] = "X";
    row(second, "SHEET_TECH")[240] = "1.4301";
    EXPECT_EQ(extract(std::move(second)).technology->sheet.material, M::stainlessSteel);

    // Neither names one: the technology tables do; two that differ give the default.
    const auto withTables = [](const std::vector<std::string> &identifiers, const program::Values &stamm) {
        program::ProgramData data = sheetJob();
        row(data, "EINRICHTEPLAN_INFO")[130] = "X";
        row(data, "SHEET_TECH")[240] = "Y";
        std::vector<program::Values> rows;
        for (const std::string &id : identifiers) {
            rows.push_back({{10, id}});
        }
        data.blocks["LTT_CALLS"] = {table({{10, ""}}, rows)};
        data.blocks["LTT_STAMM"] = {table({{10, ""}, {100, ""}}, {stamm})};
        return data;
    };
    // The names point to aluminium and stainless steel, and the row "Q" belongs to neither, so it
    // cannot settle the matter. The error lists 1.4301-B first although AlMg3-A is the first row,
    // so the message does not follow the order of the rows.
    const Extraction mismatch = extract(withTables({"AlMg3-A", "1.4301-B"}, {{10, "Q"}}));
    EXPECT_EQ(mismatch.technology->sheet.material, M::stainlessSteel);
    const Lines expected{"error|Material does not match in LTTS with identifiers 1.4301-B and AlMg3-A",
                         "warning|Warning: could not determine material.  Assuming \"SS\"."};
    // Looks for the two messages as neighbours and in this order anywhere in the log. The other
    // fallback warnings of this job are left out of the comparison.
    EXPECT_TRUE(std::search(mismatch.log.begin(), mismatch.log.end(), expected.begin(), expected.end()) !=
                mismatch.log.end());
    // Text 100 of a table's row comes before its identifier.
    EXPECT_EQ(extract(withTables({"1.4301-B"}, {{10, "1.4301-B"}, {100, "St37"}})).technology->sheet.material,
              M::mildSteel);
}

TEST(LaserTechnology, LaserPowerOfTheJob)
{
    program::ProgramData data = sheetJob();
    data.blocks["LTT_STAMM"] = {table({{10, ""}, {90, "W"}}, {{{10, sheetLtt}, {90, 4000}}})};
    // The job is copied into this call, not moved, because the next call needs it again. It gives
    // 4000 W from field 90; a power passed by the caller then takes precedence.
    EXPECT_EQ(extract(data).technology->machine.laserPower, 4000);
    const Extraction given = extract(data, std::nullopt, 5000);
    EXPECT_EQ(given.technology->machine.laserPower, 5000);
}

// Field 220 holds the gas code for normal cutting and 230 the one for reduced cutting. The codes
// are tried first, then the identifier, then a default that depends on the material.
TEST(LaserTechnology, GasCodes)
{
    using M = LaserMaterial;
    struct Case
    {
        const char *name;
        std::optional<program::Value> normal;
        std::optional<program::Value> reduced;
        std::string identifier;
        M material;
        std::optional<LaserGas> callerGas;
        LaserGas expected;
        Lines log;
    };
    const std::string onlyNormal = "warning|Warning: \"X\" only specifies the gas type for normal cutting (";
    // Code 1 is O2 and 2 is N2; codes that disagree give N2. Codes 3 and 4 mean CUSTOM and AIR and
    // are replaced by N2, even if the identifier says O2, whereas AIR in the identifier is kept.
    // Code 7 is no gas, so the identifier decides. The caller's gas counts for mild steel but not
    // for stainless steel.
    const Case cases[] = {
        {"both 1", 1, 1, "X", M::mildSteel, {}, LaserGas::O2, {}},
        {"1 and 2", 1, 2, "X", M::mildSteel, {}, LaserGas::N2,
         {"warning|Warning: LTT_STAMM lists different gas types for normal cutting (1) and reduced cutting (2).  "
          "Assuming N2."}},
        {"4 alone", 4, {}, "X", M::mildSteel, {}, LaserGas::N2,
         {onlyNormal + "4).  Using it for all cutting.", "warning|Warning: got gas type AIR, using N2 instead."}},
        {"3 alone", 3, {}, "X-O2", M::mildSteel, {}, LaserGas::N2,
         {"warning|Warning: \"X-O2\" only specifies the gas type for normal cutting (3).  Using it for all "
          "cutting.",
          "warning|Warning: got gas type CUSTOM, using N2 instead."}},
        {"7 alone, then the identifier", 7, {}, "X-O2", M::mildSteel, {}, LaserGas::O2,
         {"warning|Warning: \"X-O2\" only specifies the gas type for normal cutting (7).  Using it for all "
          "cutting."}},
        {"2 for reduced cutting", {}, 2, "X", M::mildSteel, {}, LaserGas::N2,
         {"warning|Warning: \"X\" only specifies the gas type for reduced cutting (2).  Using it for all cutting."}},
        {"O2 in the identifier", {}, {}, "ST-O2", M::stainlessSteel, {}, LaserGas::O2, {}},
        {"N2 before O2", {}, {}, "O2-N2", M::stainlessSteel, {}, LaserGas::N2, {}},
        {"AI", {}, {}, "ST-AIR", M::stainlessSteel, {}, LaserGas::AIR, {}},
        {"mild steel without: the caller's", {}, {}, "X", M::mildSteel, LaserGas::O2, LaserGas::O2,
         {"warning|Warning: could not determine gas type.  Assuming O2."}},
        {"stainless steel without: N2 whatever the caller says", {}, {}, "X", M::stainlessSteel, LaserGas::O2,
         LaserGas::N2, {"warning|Warning: could not determine gas type.  Assuming N2."}},
    };
    for (const Case &c : cases) {
        LttEntry entry = entryOf({{220, "", c.normal}, {230, "", c.reduced}}, c.identifier);
        // entryOf marks its entries as found. Cases without either code are meant to act like a
        // missing row, so the flag is set again here; the identifier is still there to be
        // searched.
        entry.found = c.normal || c.reduced;
        d3test::LogCapture log("%l|%v");
        EXPECT_EQ(getGas(entry, c.material, c.callerGas), c.expected) << c.name;
        EXPECT_EQ(log.lines(), c.log) << c.name;
    }
}

TEST(LaserTechnology, NozzleTexts)
{
    // After a known prefix the digits are tenths of a millimetre across, so EAU25 is 2.5 mm and
    // gives radius 1.25. EAV30 is a case of its own with 5.5. A bare number is the diameter in mm
    // and is halved, sign included. The whole text must be a number: blanks, a broken exponent or
    // hex notation give 0, which stands for unreadable.
    const std::pair<const char *, double> codes[] = {
        {"EAV30", 5.5}, {"EAU25", 1.25}, {"CAU100", 5.0}, {"EAK40", 2.0}, {"1.7", 0.85}, {"+1.7", 0.85},
        {"-1.7", -0.85}, {"20", 10},     {"1e1", 5},      {"1e", 0},      {"1e+", 0},    {"2-", 0},
        {"+-1", 0},     {" 1", 0},       {"1 ", 0},       {"abc", 0},     {"", 0},       {"0x10", 0},
        {"eau25", 0},   {"EAU2", 0},
    };
    for (const auto &[code, radius] : codes) {
        EXPECT_EQ(nozzleRadiusFromCode(code), radius) << code;
    }
    // A code of any length is read: 2.5 mm across after a long run of leading zeros.
    EXPECT_EQ(nozzleRadiusFromCode("EAU" + std::string(200000, '0') + "25"), 1.25);
    // The same length with digits that count: the number is too large to hold, and the result is
    // 0, not infinity.
    EXPECT_EQ(nozzleRadiusFromCode("EAU" + std::string(200000, '7')), 0);
    // The words for infinity and not-a-number are accepted as numbers here. Rejecting them is left
    // to nozzleData, as the cases below show.
    EXPECT_EQ(nozzleRadiusFromCode("inf"), inf);
    EXPECT_EQ(nozzleRadiusFromCode("-Infinity"), -inf);
    EXPECT_TRUE(std::isnan(nozzleRadiusFromCode("NaN")));

    // The default radius of a flagged machine with N2 at 2 mm is 1.0 (2 mm across).
    struct Case
    {
        const char *text; // null: no identifier 130
        const char *nozzle;
        double radius;
        Lines log;
    };
    // A diameter from 0.6 to 20 mm is accepted, while 0.5 and 21 are refused. A refused text is
    // still kept as the nozzle's name and just the radius falls back. The warnings speak of the 2
    // mm diameter, the result of the 1.0 radius. Infinity counts as an illegal size, but nan as
    // unreadable.
    const Case cases[] = {
        {"EAU25", "EAU25", 1.25, {}},
        {"0.6", "0.6", 0.3, {}},
        {"20", "20", 10, {}},
        {"0.5", "0.5", 1.0, {"warning|Warning: illegal nozzle diameter 0.5 in \"T\".  Assuming 2mm."}},
        {"21", "21", 1.0, {"warning|Warning: illegal nozzle diameter 21 in \"T\".  Assuming 2mm."}},
        {"inf", "inf", 1.0, {"warning|Warning: illegal nozzle diameter inf in \"T\".  Assuming 2mm."}},
        {"abc", "abc", 1.0, {"warning|Warning: could not interpret nozzle diameter value \"abc\".  Assuming 2mm."}},
        {"nan", "nan", 1.0, {"warning|Warning: could not interpret nozzle diameter value \"nan\".  Assuming 2mm."}},
        {nullptr, "", 1.0, {"warning|Warning: could not determine nozzle diameter for \"T\".  Assuming 2mm."}},
    };
    for (const Case &c : cases) {
        std::vector<Field> fields;
        // A std::string must not be built from a null pointer, so a missing text leaves the field
        // out altogether.
        if (c.text != nullptr) {
            fields.push_back({130, "", std::string(c.text)});
        }
        d3test::LogCapture log("%l|%v");
        const NozzleData got = nozzleData(entryOf(fields), true, LaserGas::N2, 2);
        EXPECT_EQ(got.nozzle, c.nozzle) << c.nozzle;
        EXPECT_EQ(got.radius, c.radius) << c.nozzle;
        EXPECT_EQ(log.lines(), c.log) << got.nozzle;
    }
}

// The counterpart of the sheet job test: the technology row has a value for each field that is
// read, so no default is needed and the log must stay empty. A warning here means that a field
// number or unit is no longer understood.
TEST(LaserTechnology, CutTechnologiesFromTheirRows)
{
    program::ProgramData data = sheetJob();
    // The call has to name the same technology as field 10 of the row below, otherwise the row is
    // not found and defaults come back.
    row(data, "LTT_CALLS")[10] = "T1";
    const std::vector<std::pair<std::uint32_t, std::string>> columns{
        {10, ""},       {90, "W"},      {130, ""},      {220, ""},      {230, ""},      {460, "mm"},
        {350, "mm"},    {240, "in"},    {2970, ""},     {2980, ""},     {2990, ""},     {3000, ""},
        {3020, ""},     {3030, ""},     {280, "mm"},    {490, "m/min"}, {380, "m/min"}, {270, "m/min"},
        {770, "m/min"}, {840, "m/min"}, {910, "m/min"}, {540, "m/min"}, {430, "m/min"}, {320, "m/min"},
        {190, "m/s2"},  {180, "m/s2"},  {1160, "m/s2"}, {2090, "s"},    {2190, "s"},    {940, "s"},
        {510, "bar"},   {400, "bar"},   {290, "bar"},   {790, "bar"},   {860, "bar"},   {930, "bar"}};
    const program::Values values{
        {10, "T1"},    {90, 6000},    {130, "EAU25"}, {220, 2},      {230, 2},      {460, 0.15},
        {350, 0.2},    {240, 0.01},   {2970, 1.0},    {2980, 2.0},   {2990, 3.0},   {3000, 4.0},
        {3020, 5.0},   {3030, 6},     {280, 1.2},     {490, 6},      {380, 9},      {270, 12},
        {770, 1.2},    {840, 2.4},    {910, 3.6},     {540, 3},      {430, 4.5},    {320, 6.0},
        {190, 8.0},    {180, 4.0},    {1160, 12.0},   {2090, 0.5},   {2190, 0.25},  {940, 0.0},
        {510, 10.0},   {400, 11.0},   {290, 12.0},    {790, 13.0},   {860, 14.0},   {930, 15.0}};
    data.blocks["LTT_STAMM"] = {table(columns, {values})};
    // The 0.2 in becomes 5.08 mm and is used. The 12 mm is beyond the 10 mm limit, so the larger
    // contours keep the lead-in of the table.
    data.blocks["LEAD_IN"] = {table({{200, "in"}, {220, "mm"}}, {{{200, 0.2}, {220, 12.0}}})};
    const Extraction result = extract(std::move(data));
    ASSERT_TRUE(result.technology);
    EXPECT_EQ(result.log, Lines{});
    EXPECT_EQ(result.technology->machine.laserPower, 6000);
    ASSERT_EQ(result.technology->cutTechnologies.size(), 1U);
    const CutTechnology &c = result.technology->cutTechnologies[0];
    // Turns m/min into mm/s: 1.2 m/min, for example, becomes 20 mm/s.
    const double mpm = 1000.0 / 60.0;
    CutTechnology expected;
    expected.name = "T1";
    expected.gas = LaserGas::N2;
    expected.kerfs = {0.15, 0.2, 0.254};
    // The places do not follow the field numbers. Fields 2970, 2980 and 2990 hold 1, 2 and 3 and
    // fill places 5, 4 and 3; 3020, 3030 and 3000 hold 5, 6 and 4 and fill places 6, 7 and 8. The
    // first three places stay 0.
    expected.focusDiameters = {0, 0, 0, 3, 2, 1, 5, 6, 4};
    expected.nozzle = "EAU25";
    expected.nozzleRadius = 1.25;
    expected.nozzleDistance = 1.2;
    expected.cuttingSpeeds = {6 * mpm, 9 * mpm, 12 * mpm, 1.2 * mpm, 2.4 * mpm, 3.6 * mpm};
    // Three columns exist for reduced speeds (540, 430 and 320), so the last three places stay 0
    // when a row is present.
    expected.reducedCuttingSpeeds = {3 * mpm, 4.5 * mpm, 6 * mpm, 0, 0, 0};
    expected.cuttingAccelerations = {8000, 4000, 12000};
    expected.pierceTimes = {0.5, 0.25, 0};
    expected.gasPressures = {10, 11, 12, 13, 14, 15};
    // Table C at 2 mm (its 4 mm row), the small contour's lead-in 0.2 in from LEAD_IN.
    expected.contourData = approachData("EAU25", LaserGas::N2, true, 2);
    expected.contourData[0].approachValue3 = 5.08;
    EXPECT_NEAR(c.kerfs[2], 0.254, 1e-15);
    EXPECT_NEAR(c.contourData[0].approachValue3, 5.08, 1e-15);
    // Products such as 0.01 * 25.4 may differ from the literal 0.254 in the last bit. Both
    // converted lengths were checked with a tolerance above; a copy then gets the literals so that
    // the whole structure can be compared at once.
    CutTechnology rounded = c;
    rounded.kerfs[2] = 0.254;
    rounded.contourData[0].approachValue3 = 5.08;
    EXPECT_EQ(rounded, expected);
    // The expected contour data comes from approachData itself, so one entry is pinned to written
    // numbers. Without it, a changed table would alter both sides alike and go unnoticed.
    EXPECT_EQ(expected.contourData[1], (ContourApproachEntry{2.1, 2.5, 0.3, 0, 2}));
}

// ---- the technology document ----------------------------------------------------------

namespace pt = boost::property_tree;

// A complete document that the tests then spoil one item at a time. Numbers are given as texts,
// and the blank after the thickness must be tolerated. The medium size has no laser power, and its
// gas "Ai" goes with the N2 of the other sizes without a warning.
pt::ptree document()
{
    std::istringstream text(R"({
        "material": {"materialNumber": "1.0038", "thickness": "2 ", "dimX": "3000", "dimY": "1500"},
        "slats": {"xSeparation": "67", "ySeparation": "15"},
        "laser": {
            "LARGE": {"laserPower": "4000", "gas": "N2", "gasPressure": "18", "kerf": "0.3", "nozzleRadius": "1.1"},
            "MEDIUM": {"gas": "Ai", "gasPressure": "17", "kerf": "0.25", "nozzleRadius": "1.1"},
            "SMALL": {"laserPower": "4000", "gas": "N2", "gasPressure": "16", "kerf": "0.2", "nozzleRadius": "1.1"}
        },
        "nozzle": "EAU25"
    })");
    pt::ptree tree;
    pt::read_json(text, tree);
    return tree;
}

// ptree's erase takes a plain key, not a dotted path, so the path is split at its last dot and the
// key removed from the parent. A missing parent makes get_child throw; a key that does not exist
// is simply ignored.
void erase(pt::ptree &tree, const std::string &path)
{
    const auto dot = path.rfind('.');
    pt::ptree &parent = dot == std::string::npos ? tree : tree.get_child(path.substr(0, dot));
    parent.erase(dot == std::string::npos ? path : path.substr(dot + 1));
}

struct TreeRead
{
    std::optional<LaserTechnology> technology;
    Lines log;
};

// Does for a document what extract does for a job: the reading and its messages are returned
// together, and the capture covers this one reading alone.
TreeRead readTree(const pt::ptree &tree, std::optional<std::int32_t> power = std::nullopt)
{
    d3test::LogCapture log("%l|%v");
    TreeRead result;
    result.technology = laserTechnologyFromTree(tree, power);
    result.log = log.lines();
    return result;
}

TEST(TechnologyDocument, ReadsSheetMachineAndOneTechnology)
{
    const TreeRead read = readTree(document());
    ASSERT_TRUE(read.technology);
    EXPECT_EQ(read.log, Lines{});
    const LaserTechnology &t = *read.technology;
    EXPECT_EQ(t.sheet, (SheetTechnology{3000, 1500, 2, LaserMaterial::mildSteel, 67, 15, false}));
    // The document describes no machine beyond its laser power, so the table value, speeds and
    // accelerations stay at zero.
    EXPECT_EQ(t.machine, (MachineTechnology{"", 4000, 0, {}, {}}));
    ASSERT_EQ(t.cutTechnologies.size(), 1U);
    // Speeds, accelerations and pierce times are not in the document and keep their defaults for a
    // 2 mm sheet. The lines below replace just what the document gives; the gas pressures beyond
    // the three contour sizes stay at the default 20.
    CutTechnology expected = defaultTechnology("", 2);
    expected.gasPressures[slot(ContourType::bigContour)] = 18;
    expected.gasPressures[slot(ContourType::mediumContour)] = 17;
    expected.gasPressures[slot(ContourType::smallContour)] = 16;
    expected.kerfs = {0.2, 0.25, 0.3};
    // The radius given for the contour sizes is used, not the 1.25 that the code EAU25 would mean.
    // The nozzle text still selects the approach data.
    expected.nozzleRadius = 1.1;
    expected.nozzle = "EAU25";
    expected.contourData = approachData("EAU25", LaserGas::N2, true, 2);
    EXPECT_EQ(t.cutTechnologies[0], expected);
    EXPECT_EQ(technologyByName(t, "any name"), expected);
}

// A missing or unreadable required item ends the reading with exactly one error, in contrast to
// the job reader, which may warn several times before it refuses.
TEST(TechnologyDocument, OneErrorPerRequiredItem)
{
    struct Case
    {
        const char *name;
        std::function<void(pt::ptree &)> edit;
        std::string error;
    };
    // The returned edit runs long after this call has ended, so it keeps its own copy of the path.
    const auto without = [](std::string path) { return [path](pt::ptree &t) { erase(t, path); }; };
    // put replaces an existing value and creates the path if it is absent, so a misspelt path
    // would add an item that nobody reads instead of failing at once.
    const auto with = [](std::string path, std::string value) {
        return [path, value](pt::ptree &t) { t.put(path, value); };
    };
    // A thickness must be a whole, finite number: "2mm" has trailing letters, "inf" is not finite
    // and "1e999" does not fit a double. All three are reported as missing, just like an absent
    // one.
    const Case cases[] = {
        {"material", without("material"), "Error: no \"material\" present in input."},
        {"thickness", without("material.thickness"), "Error: \"thickness\" missing from technology."},
        {"a thickness text", with("material.thickness", "2mm"), "Error: \"thickness\" missing from technology."},
        {"an infinite thickness", with("material.thickness", "inf"), "Error: \"thickness\" missing from technology."},
        {"a thickness beyond doubles", with("material.thickness", "1e999"),
         "Error: \"thickness\" missing from technology."},
        {"material number", with("material.materialNumber", "9.9"),
         "Error: material.materialNumber contains unknown value \"9.9\"."},
        {"material name",
         [](pt::ptree &t) {
             // The number takes precedence over the name, so it has to go before the unknown name
             // is looked at.
             erase(t, "material.materialNumber");
             t.put("material.name", "Foo");
         },
         "Error: material.name contains unknown value \"Foo\"."},
        {"slats", without("slats"), "Error: no \"slats\" present in input."},
        {"x separation", without("slats.xSeparation"), "Error: \"xSeparation\" missing from technology."},
        {"y separation", without("slats.ySeparation"), "Error: \"ySeparation\" missing from technology."},
        {"laser", without("laser"), "Error: no \"laser\" present in input."},
        {"a contour size", without("laser.MEDIUM"), "Error: laser data missing for contour size MEDIUM"},
        {"gas pressure", without("laser.SMALL.gasPressure"), "Error: \"gasPressure\" missing in contour size SMALL."},
        {"gas", without("laser.SMALL.gas"), "Error: \"gas\" is missing in contour size SMALL."},
        {"an unknown gas", with("laser.LARGE.gas", "Ar"), "Error: \"gas\" set to unknown value \"Ar\"."},
        {"kerf", without("laser.SMALL.kerf"), "Error: \"kerf\" missing in contour size SMALL."},
        {"nozzle radius", without("laser.MEDIUM.nozzleRadius"),
         "Error: \"nozzleRadius\" missing in contour size MEDIUM."},
    };
    for (const Case &c : cases) {
        pt::ptree tree = document();
        c.edit(tree);
        const TreeRead read = readTree(tree);
        EXPECT_FALSE(read.technology) << c.name;
        EXPECT_EQ(read.log, Lines{"error|" + c.error}) << c.name;
    }
    // With a laser power given the sizes are still required, by the cut technology.
    pt::ptree tree = document();
    erase(tree, "laser.SMALL");
    const TreeRead read = readTree(tree, 4000);
    EXPECT_FALSE(read.technology);
    // The message ends in a full stop, unlike the one for MEDIUM in the cases above. There the
    // missing size is met while the laser power is being read; with a power given, the check of
    // the cut technology reports it.
    EXPECT_EQ(read.log, Lines{"error|Error: laser data missing for contour size SMALL."});
}

// These documents are accepted in spite of a gap or a contradiction. The sizes are read in the
// order LARGE, MEDIUM, SMALL; the first one sets power, gas and nozzle radius, and a later size
// that differs causes a warning but no change.
TEST(TechnologyDocument, MaterialsPowersAndChangesBetweenSizes)
{
    struct Case
    {
        const char *name;
        std::function<void(pt::ptree &)> edit;
        std::optional<std::int32_t> power;
        std::function<void(const LaserTechnology &)> check;
        Lines log;
    };
    // These helpers build the check of a case from the expected value, which is copied into the
    // returned function because that runs later, in the loop.
    const auto material = [](LaserMaterial expected) {
        return [expected](const LaserTechnology &t) { EXPECT_EQ(t.sheet.material, expected); };
    };
    const auto power = [](std::int32_t expected) {
        return [expected](const LaserTechnology &t) { EXPECT_EQ(t.machine.laserPower, expected); };
    };
    const auto gas = [](LaserGas expected) {
        return [expected](const LaserTechnology &t) { EXPECT_EQ(t.cutTechnologies[0].gas, expected); };
    };
    // The gas warnings name the gas that is kept, not the one just read: O2 in MEDIUM after N2
    // reports N2. With O2 in LARGE, both later sizes differ and each reports it. A power given by
    // the caller settles the matter, so the differing 5000 is not even mentioned. A document
    // without number and name falls back to 1.0038.
    const Case cases[] = {
        {"the number wins over the name", [](pt::ptree &t) { t.put("material.name", "AlMg3"); }, {},
         material(LaserMaterial::mildSteel), {}},
        {"the name", [](pt::ptree &t) {
             erase(t, "material.materialNumber");
             t.put("material.name", "AlMg3");
         }, {},
         material(LaserMaterial::alu), {}},
        {"neither", [](pt::ptree &t) { erase(t, "material.materialNumber"); }, {}, material(LaserMaterial::mildSteel),
         {"warning|Warning: \"materialNumber\" and \"name\" missing from material\nFallback to \"1.0038\"."}},
        {"a power with a unit is skipped", [](pt::ptree &t) { t.put("laser.LARGE.laserPower", "3000W"); }, {},
         power(0), {"warning|Warning: laser power changed from 0 to 4000 in contour size SMALL"}},
        {"a later power that differs", [](pt::ptree &t) { t.put("laser.MEDIUM.laserPower", "5000"); }, {},
         power(4000), {"warning|Warning: laser power changed from 4000 to 5000 in contour size MEDIUM"}},
        {"the power given", [](pt::ptree &t) { t.put("laser.MEDIUM.laserPower", "5000"); }, 6000, power(6000), {}},
        {"O2 after N2", [](pt::ptree &t) { t.put("laser.MEDIUM.gas", "O2"); }, {}, gas(LaserGas::N2),
         {"warning|Warning: gas type changed to N2 in contour size MEDIUM."}},
        {"N2 after O2", [](pt::ptree &t) { t.put("laser.LARGE.gas", "O2"); }, {}, gas(LaserGas::O2),
         {"warning|Warning: gas type changed to 02 in contour size MEDIUM.",
          "warning|Warning: gas type changed to 02 in contour size SMALL."}},
        {"another nozzle radius", [](pt::ptree &t) { t.put("laser.SMALL.nozzleRadius", "1.2"); }, {},
         [](const LaserTechnology &t) { EXPECT_EQ(t.cutTechnologies[0].nozzleRadius, 1.1); },
         {"warning|Warning: nozzle radius changed in contour size SMALL."}},
    };
    for (const Case &c : cases) {
        pt::ptree tree = document();
        c.edit(tree);
        const TreeRead read = readTree(tree, c.power);
        // The check below dereferences the technology, so a refused document must end the test
        // here.
        ASSERT_TRUE(read.technology) << c.name;
        c.check(*read.technology);
        EXPECT_EQ(read.log, c.log) << c.name;
    }
}

} // namespace
