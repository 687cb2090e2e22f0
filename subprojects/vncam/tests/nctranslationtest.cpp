// The translation of laser actions into NC byte code: the statements of every action, the
// movements in the program's frame, and the laser-correction rules; and a small program
// through to its LST text.

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"
#include "vncam/manufacturer/trumpf/laser/programbuilder.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using asl::MovementValue;
using asl::Opcode;
using vngeo::d2::Segment;

// What a translation leaves behind, copied out so that a test can look at it after translate has
// returned: the result, the lines, the error text and the translator's final state.
struct Translated
{
    bool ok = false;
    ProgramByteCode code;
    std::string errors;
    ActionTranslator state;
};

// Takes the translator by value, so one start state can serve several cases without being changed
// by them. Actions and error stream are set anew on each call; a start state needs to bring only
// what the case is about, such as a frame or a known position.
Translated translate(std::vector<Action> actions, ActionTranslator translator = {})
{
    std::ostringstream errors;
    translator.actions = std::make_shared<const std::vector<Action>>(std::move(actions));
    translator.errorStream = &errors;
    Translated t;
    t.ok = translateLaserActions(translator);
    // Read whatever the result was: after a failure it holds the lines translated up to that
    // point. The translator has to set byteCode even when there are no actions.
    t.code = *translator.byteCode;
    t.errors = errors.str();
    t.state = translator;
    return t;
}

// A movement of a segment alone; suppression, joint and leading words keep their defaults. The
// coordinates are those of the sheet, and the translator turns them into the program's frame.
action::Movement line(double x0, double y0, double x1, double y1)
{
    return {Segment(x0, y0, x1, y1)};
}

action::Movement arc(vngeo::Point2d from, vngeo::Point2d to, vngeo::Point2d center, Segment::Type type)
{
    return {Segment(from, to, center, type)};
}

// The value is a MovementValue with its default type. A plain double, as TRANS and F carry, is
// another alternative of the variant and would not compare equal.
ByteCodeWord x(double v)
{
    return {Opcode::X, MovementValue{v}};
}

ByteCodeWord y(double v)
{
    return {Opcode::Y, MovementValue{v}};
}

ByteCodeWord i(double v)
{
    return {Opcode::I, MovementValue{v}};
}

ByteCodeWord j(double v)
{
    return {Opcode::J, MovementValue{v}};
}

const ByteCodeWord g1{Opcode::G, 1};
// The line that follows a laser off by default. It is a comment to the machine, so it comes out as
// ";ENTRY_LASER:" in the text.
const ByteCodeLine entryLabel{{Opcode::COMMENT, std::string("ENTRY_LASER:")}};

// Builds a right-handed frame from its origin and the direction of its x axis in sheet
// coordinates. The second column is the first turned by 90 degrees, so (ux, uy) must have length 1
// for the matrix to be a rotation. With (0, 1) the sheet point (0, 10) becomes x = 10, y = 0 in
// the frame.
vngeo::CoordinateSystem<double, 2> frame(double ox, double oy, double ux, double uy)
{
    vngeo::CoordinateSystem<double, 2> f;
    f.origin = {ox, oy};
    f.unitaryMatrix(0, 0) = ux;
    f.unitaryMatrix(1, 0) = uy;
    f.unitaryMatrix(0, 1) = -uy;
    f.unitaryMatrix(1, 1) = ux;
    return f;
}

TEST(NcTranslation, StatementsOfTheActions)
{
    // The IF takes only the string of this word; the opcode EQUATION does not appear in the
    // expected line.
    const ByteCodeLine condition{{Opcode::EQUATION, std::string("R1==0")}};
    // Some values are chosen rather than copied. Correction 1 gives T_LEFT, 2 and 3 both T_RIGHT.
    // IF mode 0 writes "1", modes 1 and 3 write "0", and mode 2 writes the condition. ROT takes
    // its angle from the frame's x axis, so (0, 1) gives 90 and the origin (3, 4) is not written.
    // A subroutine keeps its name and drops the P word. The dimple numbers have up to 16
    // significant digits: 0.1 stays 0.1 and a third becomes 0.3333333333333333.
    const std::vector<std::pair<Action, ProgramByteCode>> cases{
        {action::LaserOn{1, "ST1", 11, 300}, {{{Opcode::TC_LASER_ON, ByteCodeList{1, "ST1", 11, 300}}}}},
        {action::LaserMachiningOn{5, "ST1", "b", "c"},
         {{{Opcode::TC_LASER_MACHINING_ON, ByteCodeList{5, "ST1", "b", "c"}}}}},
        {action::LaserOff{3}, {{{Opcode::TC_LASER_OFF, ByteCodeList{3}}}, entryLabel}},
        {action::LaserCorrection{0}, {{{Opcode::TC_LASERCORR_OFF, ByteCodeList{}}}}},
        {action::LaserCorrection{1}, {{{Opcode::TC_LASERCORR_ON, ByteCodeList{"T_LEFT"}}}}},
        {action::LaserCorrection{2}, {{{Opcode::TC_LASERCORR_ON, ByteCodeList{"T_RIGHT"}}}}},
        {action::LaserCorrection{3}, {{{Opcode::TC_LASERCORR_ON, ByteCodeList{"T_RIGHT"}}}}},
        {action::PositionLevel{4.5}, {{{Opcode::TC_POS_LEVEL, ByteCodeList{4.5}}}}},
        {action::SheetThicknessMeasurement{}, {{{Opcode::TC_SHEET_THICK, ByteCodeList{}}}}},
        {action::SheetThicknessMeasurement{"5"}, {{{Opcode::TC_SHEET_THICK, ByteCodeList{"5"}}}}},
        {action::PartEnd{-1}, {{{Opcode::TC_PART_END, ByteCodeList{-1}}}}},
        {action::GasOff{}, {{{Opcode::TC_GAS_SUPPRESS_ON, 0}}}},
        {action::GasOn{}, {{{Opcode::TC_GAS_SUPPRESS_OFF, 0}}}},
        {action::SyncPositioningOn{}, {{{Opcode::TC_SYNC_POS_SUPPRESS_OFF, 0}}}},
        {action::SyncPositioningOff{}, {{{Opcode::TC_SYNC_POS_SUPPRESS_ON, 0}}}},
        {action::Wait{0.15}, {{{Opcode::TC_WAIT, ByteCodeList{1, 0.15}}}}},
        {action::WaitG4{0.1}, {{{Opcode::G, 4}, {Opcode::F, 0.1}}}},
        {action::Relative{}, {{{Opcode::G, 91}}}},
        {action::Absolute{}, {{{Opcode::G, 90}}}},
        {action::Rotation{frame(3, 4, 0, 1)}, {{{Opcode::ROT, 0}, {Opcode::RPL, 90.0}}}},
        {action::Rotation{frame(0, 0, -1, 0)}, {{{Opcode::ROT, 0}, {Opcode::RPL, 180.0}}}},
        {action::Translation{frame(100, 50, 1, 0)}, {{{Opcode::TRANS, 0}, {Opcode::X, 100.0}, {Opcode::Y, 50.0}}}},
        {action::Subroutine{{{Opcode::L, std::string("SUB1")}, {Opcode::P, 2}}}, {{{Opcode::SUBROUTINE, std::string("SUB1")}}}},
        {action::Verbatim{{{Opcode::G, 1}, {Opcode::M, 17}}}, {{{Opcode::G, 1}, {Opcode::M, 17}}}},
        {action::If{{}, 0}, {{{Opcode::IF, std::string("1")}}}},
        {action::If{{}, 1}, {{{Opcode::IF, std::string("0")}}}},
        {action::If{{}, 3}, {{{Opcode::IF, std::string("0")}}}},
        {action::If{condition, 2}, {{{Opcode::IF, std::string("R1==0")}}}},
        {action::Else{0}, {{{Opcode::ELSE, ByteCodeList{}}}}},
        {action::EndIf{}, {{{Opcode::ENDIF, ByteCodeList{}}}}},
        {action::Label{7}, {{{Opcode::TC_LABEL, ByteCodeList{7}}}}},
        {action::DimpleBegin{2.5, 0.1, 1},
         {{{Opcode::COMMENT,
            std::string("((SCP-ApproachDimple-START)-{\"Radius\":\"2.5\",\"Depth\":\"0.1\",\"Transition\":\"1\"})")}}}},
        {action::DimpleBegin{2.5e-7, 1.0 / 3, 1234567890123456789.0},
         {{{Opcode::COMMENT, std::string("((SCP-ApproachDimple-START)-{\"Radius\":\"2.5e-07\",\"Depth\":\"0.3333333333333333\","
                                         "\"Transition\":\"1.234567890123457e+18\"})")}}}},
        {action::DimpleEnd{}, {{{Opcode::COMMENT, std::string("((SCP-ApproachDimple-END))")}}}},
        {action::ActivatePot{}, {{{Opcode::M, 230}, {Opcode::S0, std::string("0")}}}},
        {action::DeactivatePot{}, {{{Opcode::M, 230}, {Opcode::S0, std::string("1")}}}},
        {action::Feed{1500}, {{{Opcode::F, 1500.0}}}},
        {action::ActivateOilSpraying{}, {{{Opcode::TC_LAS_FCT, ByteCodeList{61, 1}}}}},
        {action::DeactivateOilSpraying{}, {{{Opcode::TC_LAS_FCT, ByteCodeList{61, 0}}}}},
        {action::Comment{"cut"}, {{{Opcode::COMMENT, std::string("cut")}}}},
        {action::BeamSuppressOn{}, {{{Opcode::TC_BEAM_SUPPRESS_ON, 0}}}},
        {action::BeamSuppressOff{}, {{{Opcode::TC_BEAM_SUPPRESS_OFF, 0}}}},
    };
    for (const auto &[a, code] : cases) {
        // Each action is translated alone from the default state, so no case depends on the one
        // before. The index in the message tells which alternative of the variant failed.
        const Translated t = translate({a});
        EXPECT_TRUE(t.ok) << a.index();
        EXPECT_EQ(t.code, code) << a.index();
    }
    const Translated dimple = translate({action::DimpleBegin{2.5, 0.1, 1}});
    // Pins the place of the first value within the comment: 29 characters up to the brace and 10
    // for the key with its quotes and colon, so the radius starts at 39.
    EXPECT_EQ(std::get<std::string>(dimple.code[0][0].second).find("\"Radius\":\"") + 10, 39u);

    // The frame goes on to the next movements.
    const Translated moved = translate({action::Translation{frame(100, 50, 1, 0)}, line(0, 0, 150, 70)});
    // The sheet point (150, 70) less the new origin (100, 50) gives (50, 20).
    EXPECT_EQ(moved.code.back(), (ByteCodeLine{g1, x(50), y(20)}));
    // The state takes over the whole frame, origin included, although the ROT statement carries
    // the angle alone.
    EXPECT_EQ(translate({action::Rotation{frame(7, 8, 0, 1)}}).state.frame, frame(7, 8, 0, 1));
}

TEST(NcTranslation, StateCarriedBetweenActions)
{
    // Only movements make the position known; waits and laser switches keep it.
    Translated t = translate({line(0, 0, 10, 5), action::Comment{"c"}, line(10, 5, 10, 8)});
    // X is written again though it has not changed: the comment between the moves made the
    // position unknown, and from an unknown position both axes are given.
    EXPECT_EQ(t.code.back(), (ByteCodeLine{g1, x(10), y(8)}));
    t = translate({line(0, 0, 10, 5), action::Wait{1}, action::LaserOn{}, line(10, 5, 10, 8)});
    // Wait and LaserOn keep the position, so the unchanged X is left out.
    EXPECT_EQ(t.code.back(), (ByteCodeLine{g1, y(8)}));

    // Laser off: every one gets the entry label and ends the correction, except inside a
    // branch that never runs.
    t = translate({action::LaserCorrection{1}, line(0, 0, 1, 0), action::LaserOff{1}, action::LaserOff{2}});
    EXPECT_TRUE(t.ok);
    // Four actions give six lines, since both laser offs bring their label, also the second one,
    // which finds the correction already ended.
    EXPECT_EQ(t.code, (ProgramByteCode{{{Opcode::TC_LASERCORR_ON, ByteCodeList{"T_LEFT"}}},
                                       {g1, x(1), y(0)},
                                       {{Opcode::TC_LASER_OFF, ByteCodeList{1}}},
                                       entryLabel,
                                       {{Opcode::TC_LASER_OFF, ByteCodeList{2}}},
                                       entryLabel}));
    EXPECT_FALSE(t.state.laserCorrectionOn);
    // IF mode 1 marks the branch as one that does not run. Four actions give four lines, so
    // neither laser off has added a label.
    t = translate({action::If{{}, 1}, action::LaserCorrection{1}, action::LaserOff{1}, action::LaserOff{2}});
    EXPECT_EQ(t.code.size(), 4u);
    EXPECT_FALSE(t.state.laserCorrectionOn);
    ActionTranslator noLabels;
    // The label is a setting of the translator; without it the laser off is a single line.
    noLabels.entryLabelAfterLaserOff = false;
    EXPECT_EQ(translate({action::LaserOff{1}}, noLabels).code, (ProgramByteCode{{{Opcode::TC_LASER_OFF, ByteCodeList{1}}}}));

    // Branch modes: the last IF, ELSE or ENDIF decides.
    EXPECT_EQ(translate({action::If{{}, 2}}).ok, false);
    // ELSE sets the mode from its own value and not as the opposite of the IF's. ENDIF sets it
    // back to 0.
    EXPECT_EQ(translate({action::If{{}, 1}, action::Else{0}}).state.branchMode, 0u);
    EXPECT_EQ(translate({action::If{{}, 0}, action::Else{1}}).state.branchMode, 1u);
    EXPECT_EQ(translate({action::If{{}, 1}, action::EndIf{}}).state.branchMode, 0u);
    EXPECT_TRUE(translate({action::Relative{}}).state.relative);
    EXPECT_FALSE(translate({action::Relative{}, action::Absolute{}}).state.relative);

    ActionTranslator withMessage;
    // The message becomes the first line, here the only one, as there are no actions.
    withMessage.message = "abc";
    EXPECT_EQ(translate({}, withMessage).code, (ProgramByteCode{{{Opcode::MSG, ByteCodeList{"abc"}}}}));
    // No actions and no message is a success with empty byte code. The text grammar, in contrast,
    // refuses a program without lines.
    t = translate({});
    EXPECT_TRUE(t.ok);
    EXPECT_TRUE(t.code.empty());

    // A malformed subroutine leaves by exception and not by a false result: out_of_range when
    // there is no first word, bad_variant_access when that word holds a number in place of the
    // name. Callers that test only the result would not catch this.
    EXPECT_THROW((void)translate({action::Subroutine{}}), std::out_of_range);
    EXPECT_THROW((void)translate({action::Subroutine{{{Opcode::L, 1}}}}), std::bad_variant_access);
    // An undefined action ends the translation with a false result and no message. The line before
    // it stays, and the comment after it is not translated.
    t = translate({action::Comment{"before"}, action::Undefined{}, action::Comment{"after"}});
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.errors, "");
    EXPECT_EQ(t.code.size(), 1u);
}

TEST(NcTranslation, Movements)
{
    using Type = Segment::Type;
    // Flag and position belong together: the position counts only while the flag is set. The
    // states below are copies of this one or start with the position unknown, which decides
    // whether unchanged axes may be left out.
    ActionTranslator known;
    known.positionKnown = true;
    known.position = {10, 5};
    ActionTranslator relativeKnown = known;
    relativeKnown.relative = true;
    ActionTranslator shifted;
    shifted.frame = frame(100, 0, 1, 0);
    ActionTranslator shiftedRelative = shifted;
    shiftedRelative.relative = true;
    ActionTranslator turned;
    turned.frame = frame(0, 0, 0, 1);
    ActionTranslator neverRuns;
    // Stands for a place inside an IF of mode 1, without needing the IF line in the expected code.
    neverRuns.branchMode = 1;
    struct Case
    {
        const char *what;
        ActionTranslator state;
        std::vector<Action> actions;
        ProgramByteCode code;
    };
    // An unknown position makes both axes appear, even a zero one, as in the first line of most
    // cases; afterwards only changed axes are written. In the turned frame the arc from (0, 10) to
    // (0, 20) has its centre 5 further up, which becomes x 20 with I 5. Inside a branch that does
    // not run, the position stays unknown, so the second line repeats Y 5. A joint adds its G word
    // at the end of the line: 821 for type 1, 823 when that movement is also suppressed, and 824
    // for type 2.
    const std::vector<Case> cases{
        {"line", {}, {line(0, 0, 10, 5)}, {{g1, x(10), y(5)}}},
        {"unchanged Y left out", {}, {line(0, 0, 10, 5), line(10, 5, 20, 5)}, {{g1, x(10), y(5)}, {g1, x(20)}}},
        {"counter-clockwise arc", {}, {arc({0, 0}, {10, 0}, {5, 0}, Type::arcCcw)}, {{{Opcode::G, 3}, x(10), y(0), i(5)}}},
        {"clockwise arc", {}, {arc({0, 0}, {0, 10}, {0, 5}, Type::arcCw)}, {{{Opcode::G, 2}, x(0), y(10), j(5)}}},
        {"relative", relativeKnown, {line(10, 5, 15, 5)}, {{g1, x(5)}}},
        {"shifted frame", shifted, {line(0, 0, 150, 20)}, {{g1, x(50), y(20)}}},
        // Increments are the axes applied to the move alone, not shifted by the frame's
        // origin.
        {"shifted frame, relative", shiftedRelative, {line(140, 20, 150, 20)}, {{g1, x(10), y(0)}}},
        // The x axis along world y: a world move up is a move along the frame's x, and the
        // centre offsets turn with it.
        {"turned frame", turned, {line(0, 0, 0, 10), arc({0, 10}, {0, 20}, {0, 15}, Type::arcCcw)},
         {{g1, x(10), y(0)}, {{Opcode::G, 3}, x(20), i(5)}}},
        {"suppressed and jointed", {}, {action::Movement{Segment(0, 0, 1, 0), true, 1}},
         {{g1, x(1), y(0), {Opcode::G, 823}}}},
        {"machine microjoint", {}, {action::Movement{Segment(0, 0, 1, 0), false, 1}}, {{g1, x(1), y(0), {Opcode::G, 821}}}},
        {"nanojoint", {}, {action::Movement{Segment(0, 0, 1, 0), false, 2}}, {{g1, x(1), y(0), {Opcode::G, 824}}}},
        {"branch that never runs", neverRuns, {line(0, 0, 10, 5), line(10, 5, 20, 5)},
         {{g1, x(10), y(5)}, {g1, x(20), y(5)}}},
        {"undefined segment with leading words", {},
         {action::Movement{Segment(), false, 0, {{Opcode::M, 1}, {Opcode::P, 2}}}, line(0, 0, 1, 0)},
         {{{Opcode::M, 1}, {Opcode::P, 2}}, {g1, x(1), y(0)}}},
        {"leading words first", {}, {action::Movement{Segment(0, 0, 1, 1), false, 0, {{Opcode::F, 9.0}}}},
         {{{Opcode::F, 9.0}, g1, x(1), y(1)}}},
    };
    for (const Case &c : cases) {
        // Passes the case's state by value, so the table stays unchanged.
        const Translated t = translate(c.actions, c.state);
        EXPECT_TRUE(t.ok) << c.what;
        EXPECT_EQ(t.code, c.code) << c.what;
    }
    // Relative from an unknown position: the move's own increments.
    ActionTranslator relative;
    relative.relative = true;
    // With no known position to measure from, the increment is end less start of the segment: 15 -
    // 10 = 5 and 7 - 5 = 2.
    EXPECT_EQ(translate({line(10, 5, 15, 7)}, relative).code, (ProgramByteCode{{g1, x(5), y(2)}}));
    const Translated after = translate({line(0, 0, 10, 5)});
    EXPECT_TRUE(after.state.positionKnown);
    // The known position is the end of the last movement, which the next line is compared with.
    EXPECT_EQ(after.state.position, vngeo::Point2d(10, 5));
}

// Left-out axes cannot add up: the head stays at the value last written for an axis, and
// the axis is written again once the target moves more than 1e-4 away from it.
TEST(NcTranslation, LeftOutAxesDoNotDrift)
{
    // The first move writes both axes and so fixes Y at 5, the value the small steps are measured
    // from.
    std::vector<Action> steps{line(0, 0, 20, 5)};
    for (int k = 0; k < 10; ++k) {
        // Each step is 0.00005, half the limit. Compared with the previous target, no step would
        // be written and Y would stay at 5 while the target goes on to 5.0005.
        steps.push_back(line(20, 5 + 0.00005 * k, 20, 5 + 0.00005 * (k + 1)));
    }
    const Translated t = translate(steps);
    double written = 0;
    for (const ByteCodeLine &l : t.code) {
        for (const ByteCodeWord &w : l) {
            if (w.first == Opcode::Y) {
                // Overwritten on each Y found, so after the loops it holds the last Y in the
                // program, where the machine would stand.
                written = std::get<MovementValue>(w.second).value;
            }
        }
    }
    EXPECT_NEAR(written, 5.0005, 1e-4);
    // Proves that Y was written again after the first move; the tolerance above alone would not
    // say so as plainly.
    EXPECT_GT(written, 5.0);
    // The head stands where the text puts it.
    EXPECT_EQ(t.state.position.y(), writtenValue(written));
}

TEST(NcTranslation, LaserCorrectionRules)
{
    const std::string nonMovement = "Error: lasercorr action follow by non-movement action.\n";
    const std::string arcAfter = "Error: lasercorr action followed by circle arc segment.\n";
    const std::string shortLine =
        "Error: segment of length less than 0.2mm immediately before TC_LASER_OFF with turned on laser correction.\n";
    // A half circle of radius 5; only its being an arc matters here.
    const action::Movement circle = arc({0, 0}, {10, 0}, {5, 0}, Segment::Type::arcCcw);
    struct Case
    {
        const char *what;
        std::vector<Action> actions;
        std::string errors;
    };
    // The first rule looks from a correction to the action after it, also when the correction is
    // switched off, and does not apply at the end of the list. The second looks back from a laser
    // off to the last line: 1.15 - 1 = 0.15 is too short, and a comment between does not hide it.
    // The line of exactly 0.2 runs upwards from 0 on purpose of the arithmetic: 1.2 - 1 in doubles
    // is slightly below 0.2 and would be refused.
    const std::vector<Case> cases{
        {"correction last", {action::LaserCorrection{1}}, ""},
        {"followed by a comment", {action::LaserCorrection{1}, action::Comment{}}, nonMovement},
        {"switched off, followed by a comment", {action::LaserCorrection{0}, action::Comment{}}, nonMovement},
        {"followed by an arc", {action::LaserCorrection{1}, circle}, arcAfter},
        {"inside a branch that never runs", {action::If{{}, 1}, action::LaserCorrection{1}, circle}, ""},
        {"short last line", {action::LaserCorrection{1}, line(0, 0, 1, 0), line(1, 0, 1.15, 0), action::LaserOff{1}},
         shortLine},
        {"short last line, a comment between",
         {action::LaserCorrection{1}, line(0, 0, 1, 0), line(1, 0, 1.15, 0), action::Comment{}, action::LaserOff{1}},
         shortLine},
        {"last line 0.2 long", {action::LaserCorrection{1}, line(0, 0, 1, 0), line(1, 0, 1, 0.2), action::LaserOff{1}}, ""},
        {"short line, correction never on", {line(0, 0, 0.1, 0), action::LaserOff{1}}, ""},
        {"short line, correction off",
         {action::LaserCorrection{1}, line(0, 0, 1, 0), action::LaserCorrection{0}, line(1, 0, 1.1, 0), action::LaserOff{1}},
         ""},
    };
    for (const Case &c : cases) {
        const Translated t = translate(c.actions);
        // A case without error text must succeed and one with error text must fail, so the table
        // needs no separate result.
        EXPECT_EQ(t.ok, c.errors.empty()) << c.what;
        EXPECT_EQ(t.errors, c.errors) << c.what;
    }
    const Translated t = translate({action::LaserCorrection{1}, action::Comment{}});
    // The correction's own line is already in the code when its follower is refused; nothing after
    // it is translated.
    EXPECT_EQ(t.code, (ProgramByteCode{{{Opcode::TC_LASERCORR_ON, ByteCodeList{"T_LEFT"}}}}));
}

TEST(NcTranslation, ProgramThroughToLstText)
{
    const Translated t = translate({action::LaserOn{1, "ST1", 11, 300}, action::LaserCorrection{1}, line(0, 0, 10, 0),
                                    line(10, 0, 10, 5), action::LaserOff{1}});
    ASSERT_TRUE(t.ok) << t.errors;
    // Five actions give six lines, as the laser off adds the entry label.
    EXPECT_EQ(t.code.size(), 6u);

    program::Table table;
    // The map key and the number inside the entry are the same, and the four entries give the 4 in
    // "ZA,MM,4".
    table.identifiers = {{10, {10, "Program name", "", 'T'}}, {20, {20, "Program type", "", 'T'}},
                         {30, {30, "Comment", "", 'T'}}, {40, {40, "Program time", "min", 'Z'}}};
    table.data.push_back({makeProgrammRowValues("MAIN", true), "", t.code});
    program::Blocks blocks;
    blocks["PROGRAMM"].push_back(std::move(table));
    std::ostringstream errors;
    LstTextWriter writer{std::make_shared<const Program>(std::move(blocks), true, nullptr, nullptr), &errors, true,
                         nullptr};
    // Must hold before the text is compared, so a refusal is reported with the writer's own
    // message.
    ASSERT_TRUE(writer.writeNcText()) << errors.str();
    // Builds the expected header line of a column. The name is followed by blanks up to 48
    // characters: "Program name" has 12 and gets 36. The closing quote comes before the blanks,
    // and a name longer than 48 would wrap the unsigned difference.
    const auto column = [](const char *number, const std::string &name, const char *unit, char type) {
        return std::string("MM,AT,1,  ") + number + ",1,1,,'" + name + "'" + std::string(48 - name.size(), ' ') +
               ",,'" + unit + "'," + type + "\r\n";
    };
    // The whole file is compared, so the order of header, data row and NC text counts too. N40 has
    // no X because the second line keeps X at 10.
    EXPECT_EQ(*writer.text, "BD\r\nSET_METRIC\r\nC\r\nBEGIN_PROGRAMM\r\nC\r\nZA,MM,4\r\n" +
                                column("10", "Program name", "", 'T') + column("20", "Program type", "", 'T') +
                                column("30", "Comment", "", 'T') + column("40", "Program time", "min", 'Z') +
                                "C\r\nZA,DA,1\r\n"
                                "DA,'MAIN','HP','',0\r\n"
                                "START_TEXT\r\n"
                                "N10 TC_LASER_ON(1,\"ST1\",11,300)\r\n"
                                "N20 TC_LASERCORR_ON(T_LEFT)\r\n"
                                "N30 G1 X10.0 Y0.0\r\n"
                                "N40 G1 Y5.0\r\n"
                                "N50 TC_LASER_OFF(1)\r\n"
                                "N60 ;ENTRY_LASER:\r\n"
                                "STOP_TEXT\r\n"
                                "ENDE_PROGRAMM\r\nED\r\n");
}

} // namespace
