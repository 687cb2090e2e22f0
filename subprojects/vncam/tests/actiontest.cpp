// Laser actions: fixed alternative order, deep copies and the readable dump of actions and
// sheets.

#include "vncam/manufacturer/trumpf/laser/action.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using asl::Opcode;
using vngeo::d2::Segment;

// Works for anything with a stream operator; the tests below pass both actions and whole sheets.
template <typename T>
std::string dumped(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(LaserAction, AlternativesKeepTheirIndices)
{
    // A type added at the end moves no index and shows up only in this count.
    EXPECT_EQ(std::variant_size_v<Action>, 35u);
    // The checked types are spread over the variant. A type inserted or removed before one of them
    // shifts its index, but two types swapped between neighbouring checks, say between 4 and 12,
    // go unnoticed here.
    EXPECT_EQ(actionIndex<action::Movement>(), 0u);
    EXPECT_EQ(actionIndex<action::LaserOff>(), 3u);
    EXPECT_EQ(actionIndex<action::LaserCorrection>(), 4u);
    EXPECT_EQ(actionIndex<action::Wait>(), 12u);
    EXPECT_EQ(actionIndex<action::Undefined>(), 23u);
    EXPECT_EQ(actionIndex<action::Feed>(), 29u);
    EXPECT_EQ(actionIndex<action::BeamSuppressOff>(), 34u);
    EXPECT_EQ(action::Movement::classVersion, 3u);
    EXPECT_EQ(action::Wait::classVersion, 1u);
}

TEST(LaserAction, CopiesAreDeep)
{
    // One word holds a nested list and the other a string, so a copy has to reach through both
    // kinds of value.
    const ByteCodeLine words{{Opcode::MSG, ByteCodeList{"a"}}, {Opcode::COMMENT, std::string("b")}};
    std::vector<Action> list{action::Movement{Segment(0, 0, 1, 0), false, 0, words}, action::Verbatim{words},
                             action::If{words, 2}, action::Comment{"text"}};
    // The copy must be taken before the changes below, which touch only `list`.
    const std::vector<Action> original = list;
    // The four changes go to different depths: a string inside a word, a whole line, the opcode of
    // a condition and a plain text. If the copy shared any of these with `list`, the matching
    // check below would fail.
    std::get<std::string>(std::get<action::Movement>(list[0]).leadingWords[1].second) = "x";
    std::get<action::Verbatim>(list[1]).line.clear();
    std::get<action::If>(list[2]).condition[0].first = Opcode::EQUATION;
    std::get<action::Comment>(list[3]).text += "!";
    // `words` itself was copied into the actions, so comparing with it also shows that building
    // them left no link back to it.
    EXPECT_EQ(std::get<action::Movement>(original[0]).leadingWords, words);
    EXPECT_EQ(std::get<action::Verbatim>(original[1]).line, words);
    EXPECT_EQ(std::get<action::If>(original[2]).condition, words);
    EXPECT_EQ(std::get<action::Comment>(original[3]).text, "text");
}

TEST(LaserAction, Dump)
{
    vngeo::CoordinateSystem<double, 2> turned;
    turned.origin = {5, 6};
    // A quarter turn counterclockwise: the x axis becomes (0, 1) and the y axis (-1, 0), each
    // stored as a column. The matrix is not symmetric, so a dump by columns would read ((0, 1),
    // (-1, 0)) and fail; the identity in the Rotation case could not tell the two apart.
    turned.unitaryMatrix(0, 0) = 0;
    turned.unitaryMatrix(1, 0) = 1;
    turned.unitaryMatrix(0, 1) = -1;
    turned.unitaryMatrix(1, 1) = 0;
    // The dump puts a blank after each word, the last one too, hence the " )" in the Verbatim and
    // If cases.
    const ByteCodeLine line{{Opcode::G, 1}, {Opcode::X, asl::MovementValue{10.5, asl::MovementValue::Type::absolute}}};
    // Some values leave no trace in the text: joint kind 3 reads like no joint, correction 7 gives
    // empty brackets, and the values of SheetThicknessMeasurement and Else and the number in If
    // are left out. LaserOn and LaserMachiningOn print their string before the leading number,
    // unlike the order they are built in. Quotes inside a comment are not escaped.
    const std::vector<std::pair<Action, std::string>> cases{
        {action::Movement{Segment(0, 0, 10, 0)}, "MOVEMENT: Line from (0, 0) to (10, 0)"},
        {action::Movement{Segment(0, 0, 10, 0), true, 2}, "MOVEMENT: laser supressed, nanojointed, Line from (0, 0) to (10, 0)"},
        {action::Movement{Segment(0, 0, 10, 0), false, 1}, "MOVEMENT: machine-microjointed, Line from (0, 0) to (10, 0)"},
        {action::Movement{Segment(0, 0, 10, 0), false, 3}, "MOVEMENT: Line from (0, 0) to (10, 0)"},
        {action::LaserOn{1, "ST1", 11, 300}, "LASERON(\"ST1\", 1, 11, 300)"},
        {action::LaserMachiningOn{2, "ST1", "b", "c"}, "LASERMACHININGON(\"ST1\", 2, \"b\", \"c\")"},
        {action::LaserOff{3}, "LASEROFF(3)"},
        {action::LaserCorrection{0}, "LASERCORR(T_NONE)"},
        {action::LaserCorrection{1}, "LASERCORR(T_LEFT)"},
        {action::LaserCorrection{2}, "LASERCORR(T_RIGHT)"},
        {action::LaserCorrection{7}, "LASERCORR()"},
        {action::PositionLevel{4.5}, "POSLEVEL(4.5)"},
        {action::SheetThicknessMeasurement{"5"}, "SHEETTHICK"},
        {action::PartEnd{-1}, "PARTEND(-1)"},
        {action::GasOff{}, "GASOFF"},
        {action::GasOn{}, "GASON"},
        {action::SyncPositioningOn{}, "SYNCPOSON"},
        {action::SyncPositioningOff{}, "SYNCPOSOFF"},
        {action::Wait{0.15}, "WAIT(0.15)"},
        {action::WaitG4{0.1}, "WAITG4(0.1)"},
        {action::Relative{}, "RELATIVE"},
        {action::Absolute{}, "ABSOLUTE"},
        {action::Rotation{{}}, "ROTATION((0, 0)((1, 0), (0, 1)))"},
        // The matrix by rows: the x axis (0, 1) is the first column.
        {action::Translation{turned}, "TRANSLATION((5, 6)((0, -1), (1, 0)))"},
        {action::Subroutine{{}}, "SUBROUTINE()"},
        {action::Verbatim{line}, "VERBATIM(Opcode::G(1) Opcode::X(AC(10.5)) )"},
        {action::If{line, 2}, "IF(Opcode::G(1) Opcode::X(AC(10.5)) )"},
        {action::Else{1}, "ELSE"},
        {action::EndIf{}, "ENDIF"},
        {action::Undefined{}, "UNDEF"},
        {action::Label{7}, "LABEL(7)"},
        {action::DimpleBegin{2.5, 0.1, 1}, "DIMPLE_BEGIN(2.5, 0.1, 1)"},
        {action::DimpleEnd{}, "DIMPLE_END"},
        {action::ActivatePot{}, "ACTIVATE_POT"},
        {action::DeactivatePot{}, "DEACTIVATE_POT"},
        {action::Feed{282000}, "FEED(282000)"},
        {action::ActivateOilSpraying{}, "ACTIVATE_OILSPRAYING"},
        {action::DeactivateOilSpraying{}, "DEACTIVATE_OILSPRAYING"},
        {action::Comment{"a \"b\""}, "COMMENT(\"a \"b\"\")"},
        {action::BeamSuppressOn{}, "BEAM_SUPPRESS_ON"},
        {action::BeamSuppressOff{}, "BEAM_SUPPRESS_OFF"},
    };
    for (const auto &[a, text] : cases) {
        // The index names the failing alternative, but several cases share one, such as the four
        // movements with index 0; the compared texts tell those apart.
        EXPECT_EQ(dumped(a), text) << a.index();
    }
    // Clockwise from (0, 0) to (10, 0) about (5, 0) is the upper half circle through (5, 5). The
    // radius in the text, 5, is the distance from the centre to either end.
    const Segment arc({0, 0}, {10, 0}, {5, 0}, Segment::Type::arcCw);
    // Wrapping the movement in an Action sends it through the variant's output, as in the table
    // above.
    EXPECT_EQ(dumped(Action(action::Movement{arc})),
              "MOVEMENT: Arc (CW) from (0, 0) to (10, 0) with radius 5 and center (5, 0)");

    Sheet sheet;
    // A new sheet already carries its load and technology names, and the "Actions:" heading is
    // printed even with no actions.
    EXPECT_EQ(dumped(sheet), "Sheet:\n\tsheetLoad \"SHL-1\"\n\tsheetTech \"SHT-1\"\n\tActions:\n");
    sheet.actions = {action::GasOn{}, action::Feed{1500}};
    // Each action takes a line of its own, indented by two tabs and ended by a line break, in list
    // order.
    EXPECT_EQ(dumped(sheet), "Sheet:\n\tsheetLoad \"SHL-1\"\n\tsheetTech \"SHT-1\"\n\tActions:\n\t\tGASON\n\t\tFEED(1500)\n");
    // Neither of these two defaults shows in the dumps above, so they are read from the sheet
    // directly.
    EXPECT_EQ(sheet.microjointTech, "MIJO-1");
    EXPECT_EQ(sheet.auxiliaryIdentifier, "");
}

} // namespace
