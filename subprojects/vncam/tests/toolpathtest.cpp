// A long seeded program of lines, arcs, switches and waits, translated and written as LST
// text, read back by the tests' own reader: its frame, counts and line numbers, and the
// toolpath rebuilt from the G1/G2/G3 lines against the movements.

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"
#include "vncam/manufacturer/trumpf/laser/programbuilder.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::d2::Segment;

// Actions from the head's position on: lines and arcs that continue each other, with
// switches, waits and levels between them (which make the translation write both axes
// again), and runs of tiny steps that leave axes out.
std::vector<Action> seededProgram(std::size_t count, std::FILE *moves)
{
    // A fixed seed, so that the same program is built on each run.
    std::mt19937_64 random(620);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Action> actions;
    vngeo::Point2d at(1500, 750);
    // Each movement goes into the program and into the moves file in one step, so the two cannot
    // differ. The head position is updated last, which makes the next segment start exactly where
    // this one ends.
    const auto move = [&](const Segment &s) {
        actions.push_back(action::Movement{s});
        if (s.type == Segment::Type::line) {
            std::fprintf(moves, "L %.17g %.17g %.17g %.17g\n", s.from.x(), s.from.y(), s.to.x(), s.to.y());
        } else {
            // The type is written as a number, since the end points and the center alone do not
            // tell the direction of an arc.
            std::fprintf(moves, "A %.17g %.17g %.17g %.17g %.17g %.17g %d\n", s.from.x(), s.from.y(), s.to.x(),
                         s.to.y(), s.center.x(), s.center.y(), static_cast<int>(s.type));
        }
        at = s.to;
    };
    // The size is tested once per pick, and a run of tiny steps adds five actions, so the program
    // can end up to four longer than asked.
    while (actions.size() < count) {
        const double pick = unit(random);
        if (pick < 0.4) {
            move(Segment(at, vngeo::Point2d(3000 * unit(random), 1500 * unit(random))));
        } else if (pick < 0.7) {
            // The sweep stays between 0.2 and 5.2 radians, under a full turn, so start and end
            // never coincide.
            const double radius = 5 + 200 * unit(random);
            const double start = 2 * std::numbers::pi * unit(random);
            const double sweep = 0.2 + 5 * unit(random);
            const bool ccw = unit(random) < 0.5;
            // The center is set back from the head so that the head lies on the circle at the
            // start angle: for an angle of 0 it is one radius to the left. The end angle then adds
            // the sweep or takes it off.
            const vngeo::Point2d center(at.x() - radius * std::cos(start), at.y() - radius * std::sin(start));
            const double end = ccw ? start + sweep : start - sweep;
            const vngeo::Point2d to(center.x() + radius * std::cos(end), center.y() + radius * std::sin(end));
            move(Segment(at, to, center, ccw ? Segment::Type::arcCcw : Segment::Type::arcCw));
        } else if (pick < 0.8) {
            for (int k = 0; k < 5; ++k) {
                // Even steps move y by 0.3 and odd ones by only 0.00003, while x gains 0.00004
                // each time, 0.0002 over the run.
                move(Segment(at, vngeo::Point2d(at.x() + 0.00004, at.y() + (k % 2 == 0 ? 0.3 : 0.00003))));
            }
        } else if (pick < 0.87) {
            switch (random() % 6) {
            case 0: actions.push_back(action::LaserOn{1, "ST020MD0-N2S0-30-2", 11, 300}); break;
            case 1: actions.push_back(action::LaserOff{1}); break;
            case 2: actions.push_back(action::GasOff{}); break;
            case 3: actions.push_back(action::GasOn{}); break;
            case 4: actions.push_back(action::SyncPositioningOff{}); break;
            default: actions.push_back(action::BeamSuppressOn{}); break;
            }
        } else if (pick < 0.95) {
            if (random() % 2 == 0) {
                actions.push_back(action::Wait{0.15});
            } else {
                actions.push_back(action::WaitG4{0.1});
            }
        } else {
            actions.push_back(action::PositionLevel{4 + 10 * unit(random)});
        }
    }
    return actions;
}

TEST(Toolpath, LongProgramReadBack)
{
    ZORV_REQUIRE_PYTHON();
    const std::string file = zorvtest::makeTempDir("toolpath") + "/program.lst";
    // The name is the program's with a suffix, because the checker is given only the program file.
    std::FILE *moves = std::fopen((file + ".moves").c_str(), "w");
    ASSERT_NE(moves, nullptr);
    ActionTranslator translator;
    translator.actions = std::make_shared<const std::vector<Action>>(seededProgram(10000, moves));
    // Closed before the checker runs, so that the buffered moves are on disk.
    std::fclose(moves);
    // An assertion, because the byte code is dereferenced below.
    ASSERT_TRUE(translateLaserActions(translator));

    program::Table table;
    table.identifiers = {{10, {10, "Program name", "", 'T'}}, {20, {20, "Program type", "", 'T'}},
                         {30, {30, "Comment", "", 'T'}}, {40, {40, "Program time", "min", 'Z'}}};
    table.data.push_back({makeProgrammRowValues("MAIN", true), "", *translator.byteCode});
    program::Blocks blocks;
    blocks["PROGRAMM"].push_back(std::move(table));
    LstTextWriter writer{std::make_shared<const Program>(std::move(blocks), true, nullptr, nullptr), nullptr, true,
                         nullptr};
    ASSERT_TRUE(writer.writeNcText());
    // The temporary stream closes at the end of this statement, before the checker reads the file.
    // Binary mode keeps the line ends as the writer made them.
    std::ofstream(file, std::ios::binary) << *writer.text;

    const auto run = zorvtest::runPythonChecker(VNCAM_TOOLPATH_CHECK, file);
    EXPECT_EQ(run.status, 0) << run.output;
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix and leaves the rest of the reply open.
    EXPECT_EQ(run.output.rfind("ok ", 0), 0u) << run.output;
}

} // namespace
