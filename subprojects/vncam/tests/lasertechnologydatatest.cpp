// The built-in technology data: nozzle codes and machine classes, the thickness lookup,
// contour kinds and approach data, contour sizes, codes and microjoint widths; and the
// tables as the program answers them against the tables typed again in Python.

#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"

#include "logcapture.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vncam::manufacturer::trumpf;

// Inputs for the thickness lookup that cannot be turned into an integer key directly; converting
// such a double to an integer is undefined in C++.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Index of a contour kind in the approach data, which holds one entry per kind in the order of the
// enum values. The kind must be one of the declared ones, as the index is not checked here.
std::size_t slot(ContourType type)
{
    return static_cast<std::size_t>(type);
}

TEST(TechnologyData, NozzleCodesAndMachineClasses)
{
    EXPECT_EQ(approachCodeValue("EAU100"), 6.6095);
    EXPECT_EQ(approachCodeValue("CAV30"), 8.0);
    // Codes match as a whole: another number, lower case, a trailing space and empty text all give
    // no value rather than a nearby one.
    for (const char *text : {"EAU10", "eau100", "EAU100 ", ""}) {
        EXPECT_EQ(approachCodeValue(text), std::nullopt) << text;
    }
    // True does not mean that the machine was recognised: the unknown XYZ answers the same as L41,
    // a class 2 machine, while classes 0 and 1 answer false.
    EXPECT_TRUE(parseTechnologyCode("XYZ"));
    EXPECT_TRUE(parseTechnologyCode("L41"));     // class 2
    EXPECT_FALSE(parseTechnologyCode("L3030S")); // class 0
    EXPECT_FALSE(parseTechnologyCode("L16"));    // class 1

    struct Case
    {
        const char *machine;
        const char *nozzle;
        double x;
        double expected;
    };
    // A segment owns its lower end and not its upper one: at 26.999 the value is still about 17.5,
    // at 27 it is 90, and class 1 jumps likewise at 36. The first two rows differ only in the
    // nozzle: a start value of 3.4695 instead of 3.5 lowers the result at 3 from 4.561798 to
    // 4.534382. A known nozzle without a known machine still gives 0.
    const Case cases[] = {
        {"L3030S", "EAU25", 3, 4.534382},      // class 0, the nozzle's 3.4695 starts segment 1
        {"L3030S", "XYZ", 3, 4.561798},        // class 0, its own 3.5
        {"L3030S", "", 26.999, 17.4995625},    // the end of segment 2 ...
        {"L3030S", "", 27, 90},                // ... jumps
        {"L16", "", 36, 30},                   // class 1, segment 3
        {"L16", "", 35.999, 17.499825},        // class 1, segment 2
        {"L41", "", 1000, 40},                 // class 2, the open segment
        {"L41", "EAU25", 1.19, 0},
        {"L41", "", -5, 0},
        {"XYZ", "EAU25", 3, 0},                // no machine
    };
    for (const Case &c : cases) {
        // The expected numbers are typed with six or seven decimals, so the tolerance is half a
        // unit of the sixth.
        EXPECT_NEAR(interpolateTechnologyValue(c.machine, c.nozzle, c.x), c.expected, 5e-7)
            << c.machine << " " << c.nozzle << " " << c.x;
    }
    // A known nozzle brings its own value. An unknown one falls back to the value of the machine,
    // 3.5 or 2 here, and to 0 when there is no machine either.
    EXPECT_EQ(nozzleBaseValue("XYZ", std::nullopt), 0);
    EXPECT_EQ(nozzleBaseValue("EAU60", std::nullopt), 4.4695);
    EXPECT_EQ(nozzleBaseValue("XYZ", TechnologyCode::L3030S), 3.5);
    EXPECT_EQ(nozzleBaseValue("XYZ", TechnologyCode::L41), 2);
}

TEST(TechnologyData, ThicknessLookup)
{
    // Keys are tenths of a millimetre. The lookup rounds the thickness to a key and takes the
    // first row at or above it, or the last row below when none follows. Thus 1.04 gives key 10
    // and value 1, while 1.05 gives key 11 and moves up to row 30. At 30 mm, key 300, it falls
    // back to row 250, because row 1001 lies beyond the keys searched.
    const ThicknessTable table{{10, 1}, {30, 3}, {250, 25}, {1001, 99}};
    struct Case
    {
        double thickness;
        double expected;
    };
    const Case cases[] = {
        {1.04, 1}, {1.05, 3}, {3, 3}, {3.1, 25}, {30, 25}, {100.1, 25}, {0, 1}, {-3, 1},
        // Keys that no thickness makes, and thicknesses that are no numbers: no overflow.
        {1e300, 25}, {inf, 25}, {nan, 25}, {-1e300, 1}, {-inf, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(thicknessTableLookup(table, c.thickness), c.expected) << c.thickness;
    }
    // The two ends of the searched range are usable: key 30 finds nothing above and falls all the
    // way back to 0, and 100 mm meets key 1000 exactly.
    EXPECT_EQ(thicknessTableLookup(ThicknessTable{{0, 7}}, 3), 7);
    EXPECT_EQ(thicknessTableLookup(ThicknessTable{{1000, 8}}, 100), 8);
    // An empty table and one whose only key lies beyond 1000 fail alike. The try block is there
    // because the message is checked too, which EXPECT_THROW does not do; reaching ADD_FAILURE
    // means nothing was thrown.
    for (const ThicknessTable &none : {ThicknessTable{}, ThicknessTable{{2000, 1}}}) {
        try {
            (void)thicknessTableLookup(none, 3);
            ADD_FAILURE() << "no key";
        } catch (const std::out_of_range &error) {
            EXPECT_STREQ(error.what(), "Unable to find key in unordered_map.");
        }
    }
    EXPECT_THROW((void)contourDataForThickness(ContourDataMap{}, 1), std::out_of_range);
}

TEST(TechnologyData, ContourKindsAndApproachData)
{
    // Position i is the enum value, so the codes are not in rising order: value 0 is the small
    // contour with 300, value 2 the big one with 100.
    const std::vector<std::int32_t> codes{300, 200, 100, 500, 400, 600};
    const std::vector<std::string> names{"small contour", "medium contour", "big contour",
                                         "evaporating",   "engraving",      "piercing"};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(contourCode(static_cast<ContourType>(i)), codes[i]);
        EXPECT_EQ(contourTypeName(static_cast<ContourType>(i)), names[i]);
    }
    // Values outside the enum are named like the first kind instead of throwing, so a name alone
    // does not prove that the kind was valid.
    EXPECT_EQ(contourTypeName(static_cast<ContourType>(6)), "small contour");
    EXPECT_EQ(contourTypeName(static_cast<ContourType>(-1)), "small contour");

    // EAV30 with O2 is table A; 7 mm takes the 8 mm row.
    const ContourDataMap a = contourDataMap("EAV30", LaserGas::O2);
    // The lookup returns the row together with the key it was found under, so the test can see
    // which row was taken: 7 mm is key 70, and the next key in this table is 80.
    const auto [eightMillimetres, key] = contourDataForThickness(a, 7);
    EXPECT_EQ(key, 80);
    EXPECT_EQ(eightMillimetres[slot(ContourType::bigContour)], (ContourApproachEntry{3, 6, 2, 1.5, 2}));
    // A kind without data in a row has a default entry, so it has to be compared with that and not
    // looked for as missing.
    EXPECT_EQ(eightMillimetres[slot(ContourType::evaporating)], ContourApproachEntry{});
    // EAU30 with N2 is table C; 3 mm takes the 4 mm row.
    const ContourDataMap c = contourDataMap("EAU30", LaserGas::N2);
    EXPECT_EQ(contourDataForThickness(c, 3).second, 40);
    EXPECT_EQ(contourDataForThickness(c, 3).first[0], (ContourApproachEntry{0.8, 2.5, 0.3, 0, 2}));
    // Table D: 1.05 mm is key 11 and takes 1.5 mm; 30 mm takes 25 mm.
    const ContourDataMap d = contourDataMap("XYZ", LaserGas::O2);
    EXPECT_EQ(contourDataForThickness(d, 1.05).second, 15);
    EXPECT_EQ(contourDataForThickness(d, 1.04).second, 10);
    EXPECT_EQ(contourDataForThickness(d, 30).second, 250);

    // Gases without data take N2's, with a warning naming the gas.
    for (const LaserGas gas : {LaserGas::AIR, LaserGas::CUSTOM}) {
        // A new capture for each gas keeps the messages apart. The pattern writes level and text,
        // hence the "warning|" prefix. The direct N2 call in the comparison must stay silent,
        // since exactly one line is expected from both calls.
        d3test::LogCapture log("%l|%v");
        EXPECT_EQ(contourDataMap("XYZ", gas), contourDataMap("XYZ", LaserGas::N2));
        EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|Warning: do not have approach settings for gas type " +
                                                        laserGasName(gas) + ".  Using N2 instead."});
    }

    // A flagged machine takes kind 2 where the data says 3 (table D at 6 mm).
    const ContourApproachData unflagged = approachData("XYZ", LaserGas::O2, false, 6);
    const ContourApproachData flagged = approachData("XYZ", LaserGas::O2, true, 6);
    EXPECT_EQ(unflagged[slot(ContourType::mediumContour)].approachKind, 3);
    EXPECT_EQ(unflagged[slot(ContourType::bigContour)].approachKind, 3);
    EXPECT_EQ(flagged[slot(ContourType::mediumContour)].approachKind, 2);
    EXPECT_EQ(flagged[slot(ContourType::bigContour)].approachKind, 2);
    // The flag only replaces kind 3, so the small contour must be the same in both answers, with
    // all its values.
    EXPECT_EQ(flagged[slot(ContourType::smallContour)], unflagged[slot(ContourType::smallContour)]);
}

TEST(TechnologyUtils, ContourTypeByArea)
{
    struct Case
    {
        double area;
        double thickness;
        ContourType expected;
        bool warns;
    };
    // The area counts with a margin of 0.01. At 8 mm, 94.98 becomes 94.99 and stays medium, while
    // 94.99 reaches 95 and is big. For the minimum the margin works the other way: an area of 0.2
    // is below 0.2 + 0.01, so it is still small but warns. The same 0.25 passes at 1.04 mm and
    // warns at 1.05 mm, because rounding to tenths moves it to the next row. Where medium and big
    // start at the same area, medium never results.
    const Case cases[] = {
        {0.2, 1.0, ContourType::smallContour, true},  // below 0.2 + 0.01
        {0.25, 1.0, ContourType::smallContour, false},
        {2.99, 1.0, ContourType::bigContour, false},  // 2.99 + 0.01 reaches 3: no medium up to 6 mm
        {49.99, 8, ContourType::mediumContour, false},
        {94.98, 8, ContourType::mediumContour, false},
        {94.99, 8, ContourType::bigContour, false},
        {0.25, 1.04, ContourType::smallContour, false}, // the 1 mm row
        {0.25, 1.05, ContourType::smallContour, true},  // the 1.5 mm row
        {999, 30, ContourType::smallContour, false},    // the 25 mm row: medium and big from 1000
        {999.99, 30, ContourType::bigContour, false},
        {0.25, 0.5, ContourType::smallContour, false},  // the 1 mm row
    };
    for (const Case &c : cases) {
        // The capture lives for one case only, so the number of lines belongs to this call alone.
        d3test::LogCapture log("%l|%v");
        EXPECT_EQ(contourType(c.area, c.thickness), c.expected) << c.area << " " << c.thickness;
        EXPECT_EQ(log.lines().size(), c.warns ? 1U : 0U) << c.area << " " << c.thickness;
    }
    d3test::LogCapture log("%l|%v");
    (void)contourType(0.2, 1.0);
    // The text shows the area and the minimum without the margin, so both read 0.2 here. Numbers
    // are printed without trailing zeros, as in 1mm.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "warning|Warning: Trying to cut a contour of area 0.2, which is less than the minimum "
                               "area for small contours (0.2) for sheets of thickness 1mm.  Still using a small "
                               "contour."});
}

TEST(TechnologyUtils, PierceTimesAndCuttingCodes)
{
    // Every slot holds a number of its own, so a result tells which array and which position it
    // came from: 22 can only be slot 2 of the reduced speeds.
    CutTechnology t;
    t.cuttingSpeeds = {10, 11, 12, 13, 14, 15};
    t.reducedCuttingSpeeds = {20, 21, 22, 23, 24, 25};
    t.cuttingAccelerations = {100, 101, 102};
    t.pierceTimes = {1.5, 2.5, 3.5};
    {
        d3test::LogCapture log("%l|%v");
        // Type 0 means no piercing time and is silent, while an unknown type also gives 0 but
        // warns. The log is therefore checked empty after the known types and before 12 is tried.
        EXPECT_EQ(pierceTime(0, t), 0);
        EXPECT_EQ(pierceTime(10, t), 1.5);
        EXPECT_EQ(pierceTime(11, t), 2.5);
        EXPECT_EQ(pierceTime(20, t), 3.5);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(pierceTime(12, t), 0);
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"warning|Warning: cannot determine pierce time for pierce type 12."});
    }
    // The hundreds pick the slot, 300, 200 and 100 giving 0, 1 and 2, and 400 to 600 giving 3 to
    // 5. For the first three, a tens digit of 1 switches to the reduced speeds whatever the last
    // digit is: 215 gives 21 and 319 gives 20. Code 0 gives 0, and codes that fit no rule, such as
    // 410, 700 or -300, take the plain speed of slot 2.
    const std::pair<int, double> speeds[] = {
        {0, 0},    {100, 12}, {110, 22}, {200, 11}, {215, 21}, {300, 10}, {310, 20}, {319, 20},
        {400, 13}, {500, 14}, {600, 15}, {700, 12}, {5, 12},   {410, 12}, {-300, 12},
    };
    for (const auto &[code, expected] : speeds) {
        EXPECT_EQ(cuttingSpeedForCode(code, t), expected) << code;
    }
    // Only 100, 101 and 102 pick a slot by themselves. Other codes apart from 0 fall back to slot
    // 0, and the sign is not dropped: -102 gives 100 and not 102.
    const std::pair<int, double> accelerations[] = {{0, 0}, {100, 100}, {101, 101}, {102, 102}, {105, 100}, {-102, 100}};
    for (const auto &[code, expected] : accelerations) {
        EXPECT_EQ(accelerationForCode(code, t), expected) << code;
    }
}

TEST(TechnologyUtils, MicrojointWidths)
{
    struct Case
    {
        bool flag;
        LaserGas gas;
        double thickness;
        double expected;
    };
    // The width does not simply grow with the thickness: with the flag set, N2 gives 1.0 at 6 mm
    // but 0.4 at 7 mm. The rows for AIR, CUSTOM and the undeclared gas 9 repeat N2 thicknesses on
    // purpose, so equal widths show the fallback.
    const Case cases[] = {
        {false, LaserGas::N2, 3.5, 0.75}, {true, LaserGas::N2, 1, 0.8},  {true, LaserGas::N2, 6, 1.0},
        {true, LaserGas::N2, 7, 0.4},     {true, LaserGas::O2, 200, 1.0},
        // Gases without a table of their own take N2's: AIR from an identifier with "AI".
        {true, LaserGas::AIR, 6, 1.0},    {false, LaserGas::CUSTOM, 3.5, 0.75},
        {true, static_cast<LaserGas>(9), 7, 0.4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(microjointWidthByThickness(c.flag, c.gas, c.thickness), c.expected)
            << c.flag << " " << laserGasName(c.gas) << " " << c.thickness;
    }
}

// Every table through the program's answers, checked by tests/technologytablescheck.py.
TEST(TechnologyData, TablesAgainstTheirSecondTyping)
{
    ZORV_REQUIRE_PYTHON();
    const std::string answers = zorvtest::makeTempDir("technologytables") + "/answers.txt";
    std::ofstream out(answers);
    char line[256];
    // snprintf returns the full length of a record even when it had to cut it, so each record must
    // fit into the 256 bytes of the line buffer.
    const auto emit = [&](int length) { out.write(line, length); };
    for (const char *nozzle : {"EAV30", "EAU30", "CAU100", "XYZ", ""}) {
        for (const LaserGas gas : {LaserGas::O2, LaserGas::N2}) {
            const std::string gasText = laserGasName(gas);
            const ContourDataMap map = contourDataMap(nozzle, gas);
            std::vector<double> keys;
            for (const auto &entry : map) {
                keys.push_back(entry.first);
            }
            // The map is not relied on for any order; sorting makes the answers file the same on
            // every run.
            std::sort(keys.begin(), keys.end());
            // Fields are parted by spaces, so an empty nozzle is written as "-" to keep the number
            // of fields constant. The count of keys goes first, which lets a missing or extra row
            // show up.
            emit(std::snprintf(line, sizeof line, "approachkeys %s %s %zu\n", nozzle[0] ? nozzle : "-",
                               gasText.c_str(), keys.size()));
            for (const double key : keys) {
                const ContourApproachData &data = map.at(key);
                for (std::size_t s = 0; s < contourTypeCount; ++s) {
                    const ContourApproachEntry &e = data[s];
                    emit(std::snprintf(line, sizeof line, "approach %s %s %.17g %zu %.17g %.17g %.17g %.17g %d\n",
                                       nozzle[0] ? nozzle : "-", gasText.c_str(), key, s, e.approachValue1,
                                       e.approachValue2, e.approachValue3, e.approachValue4, e.approachKind));
                }
            }
        }
    }
    const LaserGas gases[] = {LaserGas::O2, LaserGas::N2, LaserGas::CUSTOM, LaserGas::AIR};
    // Runs from 0 to 32 mm in tenths, past the 25 mm row, so the fallback for thick sheets is
    // covered. Every third value gets 0.04 more, which must not change its key: step 30 asks for
    // 3.04 mm and still means key 30.
    for (int tenth = 0; tenth <= 320; ++tenth) {
        const double t = tenth / 10.0 + (tenth % 3 == 0 ? 0.04 : 0.0);
        const ContourSizeRow row = contourSizeRow(t);
        emit(std::snprintf(line, sizeof line, "contoursize %.17g %d %.17g %.17g %.17g\n", t, row.key, row.smallest,
                           row.medium, row.big));
        emit(std::snprintf(line, sizeof line, "speed %.17g %.17g\n", t, defaultCuttingSpeed(t)));
        for (const bool flag : {false, true}) {
            for (const LaserGas gas : gases) {
                const std::string g = laserGasName(gas);
                emit(std::snprintf(line, sizeof line, "microjoint %d %s %.17g %.17g\n", flag, g.c_str(), t,
                                   microjointWidthByThickness(flag, gas, t)));
                // defaultKerf takes the gas before the flag, the functions around it the flag
                // before the gas. Each record prints its fields in the order of its own call, so
                // the checker has to read them per kind.
                emit(std::snprintf(line, sizeof line, "kerf %s %d %.17g %.17g\n", g.c_str(), flag, t,
                                   defaultKerf(gas, flag, t)));
                emit(std::snprintf(line, sizeof line, "nozzle %d %s %.17g %.17g\n", flag, g.c_str(), t,
                                   defaultNozzleRadius(flag, gas, t)));
            }
        }
    }
    // The file must be complete on disk before the checker reads it, so the buffer is flushed by
    // closing.
    out.close();
    const auto run = zorvtest::runPythonChecker(VNCAM_TECHNOLOGY_TABLES_CHECK, answers);
    EXPECT_EQ(run.status, 0) << run.output;
    // rfind with position 0 only matches at the very start, so this asks for output that begins
    // with "ok " and leaves the rest of it open.
    EXPECT_EQ(run.output.rfind("ok ", 0), 0U) << run.output;
}

} // namespace
