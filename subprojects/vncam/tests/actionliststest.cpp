// Rewriting of action lists and the sample counts of contour stretches.

#include "manufacturer/trumpf/laser/actionlists.hpp"

#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::d2::Segment;

// The laser stays on and no leading words are set, so a test changes just the field it is about.
action::Movement line(double x0, double y0, double x1, double y1, int jointKind = 0)
{
    return {Segment(x0, y0, x1, y1), false, jointKind, {}};
}

// The segments of the movements, and the indices of the other actions.
std::vector<std::string> shape(const std::vector<Action> &actions)
{
    std::vector<std::string> out;
    for (const Action &a : actions) {
        // std::get_if gives null for the other alternatives, so they fall through to the index
        // form.
        if (const auto *m = std::get_if<action::Movement>(&a)) {
            std::ostringstream s;
            // The suffixes appear only when set: a plain cut is "(0, 0)-(1, 0)", one with joint
            // kind 2 ends in " j2", a suppressed one in " s". Leading words are not printed, so
            // two movements that differ only in them look alike here.
            s << m->segment.from << '-' << m->segment.to << (m->jointKind != 0 ? " j" + std::to_string(m->jointKind) : "")
              << (m->laserSuppressed ? " s" : "");
            out.push_back(s.str());
        } else {
            // The number is the position in the Action variant, so the expected "#1", "#3", "#9"
            // and "#32" below change if the alternatives are reordered.
            out.push_back("#" + std::to_string(a.index()));
        }
    }
    return out;
}

TEST(ActionLists, MergeMovements)
{
    std::vector<Action> none;
    EXPECT_EQ(mergeMovements(none), 0);

    struct Case
    {
        const char *what;
        std::vector<Action> actions;
        int merges;
        std::vector<std::string> shape;
    };
    // It starts where line(0, 0, 1, 0) ends and runs on straight, so only the flag can keep the
    // two apart.
    action::Movement suppressed = line(1, 0, 2, 0);
    suppressed.laserSuppressed = true;
    action::Movement worded = line(1, 0, 2, 0);
    worded.leadingWords = {{asl::Opcode::M, 7}};
    action::Movement wordedFirst = line(0, 0, 1, 0);
    wordedFirst.leadingWords = {{asl::Opcode::M, 7}};
    // `merges` counts the movements that disappear. In the joint case three of four lines become
    // one, which makes 2 merges; the joint of the third passes to the joined line and the fourth
    // starts afresh. After a correction the first movement stays whole, so of three lines only the
    // last two join.
    const std::vector<Case> cases{
        {"continuing lines", {line(0, 0, 1, 0), line(1, 0, 3, 0)}, 1, {"(0, 0)-(3, 0)"}},
        {"equal movements", {line(0, 0, 1, 0), line(0, 0, 1, 0)}, 0, {"(0, 0)-(1, 0)", "(0, 0)-(1, 0)"}},
        {"beam suppression differs", {line(0, 0, 1, 0), suppressed}, 0, {"(0, 0)-(1, 0)", "(1, 0)-(2, 0) s"}},
        {"a joint ends the chain", {line(0, 0, 1, 0), line(1, 0, 2, 0), line(2, 0, 3, 0, 1), line(3, 0, 4, 0)}, 2,
         {"(0, 0)-(3, 0) j1", "(3, 0)-(4, 0)"}},
        {"not across another action", {line(0, 0, 1, 0), action::GasOn{}, line(1, 0, 2, 0)}, 0,
         {"(0, 0)-(1, 0)", "#9", "(1, 0)-(2, 0)"}},
        {"first movement after a correction", {action::LaserCorrection{1}, line(0, 0, 1, 0), line(1, 0, 2, 0), line(2, 0, 3, 0)},
         1, {"#4", "(0, 0)-(1, 0)", "(1, 0)-(3, 0)"}},
        // Leading words are NC words of their own: a movement that carries them is kept.
        {"leading words on the earlier", {wordedFirst, line(1, 0, 2, 0)}, 0, {"(0, 0)-(1, 0)", "(1, 0)-(2, 0)"}},
        {"leading words on the later", {line(0, 0, 1, 0), worded}, 0, {"(0, 0)-(1, 0)", "(1, 0)-(2, 0)"}},
    };
    // Each case is taken by value because mergeMovements rewrites the list in place and the table
    // is const.
    for (Case c : cases) {
        EXPECT_EQ(mergeMovements(c.actions), c.merges) << c.what;
        EXPECT_EQ(shape(c.actions), c.shape) << c.what;
    }
}

TEST(ActionLists, TrimCutOverlaps)
{
    // A square whose cut runs on over its first side.
    const std::vector<Action> square{line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10), line(0, 10, 0, 0),
                                     line(0, 0, 2, 0)};
    // The four sides close the square at (0, 0). The fifth line, (0, 0)-(2, 0), lies on the first
    // side again and is the piece that has to go.
    const std::vector<std::string> trimmed{"(0, 0)-(10, 0)", "(10, 0)-(10, 10)", "(10, 10)-(0, 10)", "(0, 10)-(0, 0)"};
    // Runs the square after a LaserOn whose last value is `code`. The code decides whether the end
    // is trimmed: 100 trims, 500 does not. Without `laserOff` the list stops while the run is
    // still open.
    const auto run = [&](int code, bool laserOff) {
        std::vector<Action> actions{action::LaserOn{1, "ST1", 11, code}};
        actions.insert(actions.end(), square.begin(), square.end());
        if (laserOff) {
            actions.push_back(action::LaserOff{1});
        }
        trimCutOverlaps(actions);
        return shape(actions);
    };
    // "#1" is the LaserOn and "#3" the LaserOff; both must survive around the trimmed sides.
    std::vector<std::string> expected{"#1"};
    expected.insert(expected.end(), trimmed.begin(), trimmed.end());
    expected.push_back("#3");
    EXPECT_EQ(run(100, true), expected);
    // Evaporating, engraving and piercing runs keep their ends.
    auto kept = shape(square);
    // Starts from all five lines, the overlapping one included.
    kept.insert(kept.begin(), "#1");
    kept.push_back("#3");
    EXPECT_EQ(run(500, true), kept);
    // A list that ends inside a run is trimmed too.
    expected.pop_back();
    // This list has no LaserOff, so the "#3" was taken off the expectation first.
    EXPECT_EQ(run(100, false), expected);

    // A joint emits the path so far, the last piece with the joint; an action or a
    // suppressed move emits it untrimmed; outside a run nothing changes.
    action::Movement travel = line(5, 5, 6, 6);
    travel.laserSuppressed = true;
    // No line here retraces an earlier one, so the eight entries must come out unchanged and in
    // order. A path held back too long would show up behind the travel or the LaserOff, and a lost
    // piece would shorten the list.
    std::vector<Action> actions{line(9, 9, 8, 8), action::LaserOn{1, "ST1", 11, 100}, line(0, 0, 1, 0),
                                line(1, 0, 2, 0, 2), line(2, 0, 3, 0), travel, line(3, 0, 4, 0), action::LaserOff{1}};
    trimCutOverlaps(actions);
    EXPECT_EQ(shape(actions), (std::vector<std::string>{"(9, 9)-(8, 8)", "#1", "(0, 0)-(1, 0)", "(1, 0)-(2, 0) j2",
                                                        "(2, 0)-(3, 0)", "(5, 5)-(6, 6) s", "(3, 0)-(4, 0)", "#3"}));
}

TEST(ActionLists, RelocateToFirstMovement)
{
    Sheet sheet;
    sheet.sheetLoad = "SHL-7";
    sheet.auxiliaryIdentifier = "aux";
    sheet.actions = {action::Comment{"head"}, line(0, 0, 100, 50), line(100, 50, 100, 60), action::LaserOn{},
                     line(100, 50, 110, 50), action::LaserOff{1}, line(110, 50, 0, 0)};
    // The first movement ends at (100, 50), which is the offset, and is dropped from the result.
    // The travel before the LaserOn keeps its coordinates; from the LaserOn on the offset is
    // subtracted, so (110, 50) becomes (10, 0) and (0, 0) becomes (-100, -50).
    const auto [moved, offset] = relocateToFirstMovement(sheet);
    EXPECT_EQ(offset, (vngeo::Vector<double, 2>(100, 50)));
    EXPECT_EQ(shape(moved.actions), (std::vector<std::string>{"#32", "(100, 50)-(100, 60)", "#1", "(0, 0)-(10, 0)",
                                                              "#3", "(10, 0)-(-100, -50)"}));
    // The sheet's own identifiers stay.
    EXPECT_EQ(moved.sheetLoad, "SHL-7");
    EXPECT_EQ(moved.auxiliaryIdentifier, "aux");
    // The result is a sheet of its own: the source still has all seven actions, the result six.
    EXPECT_EQ(shape(sheet.actions).size(), 7u);

    Sheet still;
    still.actions = {action::LaserOn{}, line(0, 0, 1, 0)};
    // Here the laser is on before any movement, so nothing is dropped and the offset is zero.
    const auto [same, none] = relocateToFirstMovement(still);
    EXPECT_EQ(shape(same.actions), shape(still.actions));
    EXPECT_EQ(none, (vngeo::Vector<double, 2>(0, 0)));
}

TEST(ActionLists, SampleCounts)
{
    // A 10 x 1 rectangle.
    const vngeo::d2::Polygon rectangle(vngeo::d2::Path{Segment(0, 0, 10, 0), Segment(10, 0, 10, 1),
                                                       Segment(10, 1, 0, 1), Segment(0, 1, 0, 0)});
    // The outline is 22 long. More than 200 samples keep the short lengths below clear of the
    // upper limit, and a smaller count stops the test at once.
    const auto n = static_cast<std::uint32_t>(rectangle.samplePoints().first.size());
    ASSERT_GT(n, 200u);
    // The counts fit steps of about 0.1, rounded, plus the starting sample: 0.04 gives 0 + 1, 0.05
    // gives 1 + 1, 1.0 gives 10 + 1. A length beyond the outline is held at n, and negative
    // lengths end at 0, not at a wrapped unsigned number.
    const std::vector<std::pair<double, std::uint32_t>> lengths{
        {0, 1}, {0.04, 1}, {0.05, 2}, {1.0, 11}, {100, n}, {-0.1, 0}, {-0.25, 0}, {-3, 0}};
    for (const auto &[length, count] : lengths) {
        EXPECT_EQ(samplesForLength(rectangle, length), count) << length;
    }
    // By the table above 0.5 alone would give 6 samples. Three stand for a stretch of about 0.15
    // to 0.25, so the last argument shortens it.
    EXPECT_EQ(intervalSampleCount(rectangle, vngeo::d1::IntervalIndex(5), 0.5, 0.15), 3u);
    // The last index gives the same count, so a stretch at the seam of the closed contour is not
    // cut short.
    EXPECT_EQ(intervalSampleCount(rectangle, vngeo::d1::IntervalIndex(n - 1), 0.5, 0.15), 3u);

    // A circle of radius 1: along the arc a chord of 1.8 spans 2·asin(0.9) = 2.24; a chord
    // longer than the diameter spans half the circle.
    const vngeo::d2::Polygon circle(
        vngeo::d2::Path{Segment({1, 0}, {-1, 0}, {0, 0}, Segment::Type::arcCcw), Segment({-1, 0}, {1, 0}, {0, 0}, Segment::Type::arcCcw)});
    // The 2.25 passed in leads to the chord of 1.8. The expected count goes through
    // samplesForLength, so it does not depend on the circle's exact sample spacing. Counting along
    // the chord instead of the arc would give too few.
    EXPECT_EQ(intervalSampleCount(circle, vngeo::d1::IntervalIndex(0), 2.25, 0.0),
              samplesForLength(circle, 2 * std::asin(0.9)));
    // Half of such a chord over the radius exceeds 1, where std::asin yields NaN, so this case
    // needs the limit of half the circle, π at radius 1.
    EXPECT_EQ(intervalSampleCount(circle, vngeo::d1::IntervalIndex(0), 5.0, 0.0), samplesForLength(circle, std::numbers::pi));
}

} // namespace
