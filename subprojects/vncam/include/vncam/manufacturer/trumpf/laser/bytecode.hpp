#pragma once

// The byte code of a laser NC program: lines of words, each word an NC address or
// statement (an opcode) with one argument. One line becomes one numbered line of NC
// text. Plain values: copying copies everything, nothing points outside the value.

#include "vnstd/vnstdvector.hpp"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vncam::manufacturer::trumpf {

namespace asl {

// The NC addresses and statements. The numbers are stored in byte code: never reorder.
enum class Opcode : std::int32_t {
    AROT, ATRANS, CR, IF, ELSE, ENDIF, DEF, EQUATION, F, G, I, J, L, M, MSG, P, R, ROT, RPL,
    TC_FOCUS_OFFSET_OFF, TC_FOCUS_OFFSET_ON, TC_GAS_SUPPRESS_OFF, TC_GAS_SUPPRESS_ON, TC_LASERCORR_OFF,
    TC_LASERCORR_ON, TC_LASER_HEAD, TC_LASER_OFF, TC_LASER_ON, TC_LEAD_IN, TC_MICROJOINT, TC_PART_END,
    TC_PCS_PIERCE, TC_POS_LEVEL, TC_POS_MODE, TC_PREPARE_SHEET_LOAD, TC_SHEETPOS_RELOAD, TC_SHEET_LOAD,
    TC_SHEET_MEASURE, TC_SHEET_TECH, TC_SHEET_THICK, TC_SHEET_UNLOAD, TC_SYNC_POS_SUPPRESS_OFF,
    TC_SYNC_POS_SUPPRESS_ON, TC_TIMER, TC_WAIT, TRANS, X, Y, Z, PUNCHROT, SUBROUTINE, TC_COUPLE_VL18,
    TC_SUPPORT_VL18, V1, V2, COMMENT, SPLINEPATH, ASPLINE, BSPLINE, CSPLINE, BAUTO, BNAT, BTAN, EAUTO, ENAT,
    ETAN, FNORM, FLIN, FCUB, NIBBLE_ON, NIBBLE_OFF, PUNCH_ON, PUNCH_OFF, TC_BEND_OFF, TC_BEND_ON,
    TC_CLAMP_CYC, TC_PART_UNLOAD, TC_PREPARE_PART_UNLOAD, TC_PREPARE_SHEET_UNLOAD, TC_SHEET_REPOSIT,
    TC_SUCTION_OFF, TC_SUCTION_ON, TC_TAP_OFF, TC_TAP_ON, TC_TECHNO_MODE, TC_TOOL_CHANGE, TC_TOOL_LUBE_ON,
    TC_TOOL_LUBE_OFF, TC_SOFTPUNCH_OFF, TC_TOOL_NO, TC_TOOL_POSITION, TC_TOOL_TECH, TC_WHEEL_ON,
    TC_WHEEL_OFF, TRAILON, TC_LABEL, TC_TECH_LOAD, TC_AXIS_MODE, TC_POS_HEAD, TC_POS_LASERDIE,
    TC_TOOL_HEIGHT, TC_PREPARE_SHEET_CALIB, TC_PREPARE_UNLOAD, TC_SHEET_CALIB, TC_TOOL_LOAD, TC_FORM_ON,
    TC_FORM_OFF, TC_PREPARE_LASER_ON, TC_UNLOAD, TC_TANG_POS, TC_TANGTOOL_ON, TC_TANGTOOL_OFF, TC_CARVE_ON,
    TC_CARVE_OFF, TC_POS_ACCEL, TC_SOFTPUNCH_ON, TC_GRIPPER_TRANS_ON, TC_GRIPPER_TRANS_OFF, STOPRE, S0,
    TC_LAS_FCT, TC_BEAM_SUPPRESS_ON, TC_BEAM_SUPPRESS_OFF, TC_LASER_MACHINING_ON,
};

inline constexpr std::size_t opcodeCount = 124;

// The enumerator names, by value (vnenum's name table).
constexpr std::array<std::string_view, opcodeCount> vnenumNames(Opcode)
{
    return {"AROT", "ATRANS", "CR", "IF", "ELSE", "ENDIF", "DEF", "EQUATION", "F", "G", "I", "J", "L", "M", "MSG",
            "P", "R", "ROT", "RPL", "TC_FOCUS_OFFSET_OFF", "TC_FOCUS_OFFSET_ON", "TC_GAS_SUPPRESS_OFF",
            "TC_GAS_SUPPRESS_ON", "TC_LASERCORR_OFF", "TC_LASERCORR_ON", "TC_LASER_HEAD", "TC_LASER_OFF",
            "TC_LASER_ON", "TC_LEAD_IN", "TC_MICROJOINT", "TC_PART_END", "TC_PCS_PIERCE", "TC_POS_LEVEL",
            "TC_POS_MODE", "TC_PREPARE_SHEET_LOAD", "TC_SHEETPOS_RELOAD", "TC_SHEET_LOAD", "TC_SHEET_MEASURE",
            "TC_SHEET_TECH", "TC_SHEET_THICK", "TC_SHEET_UNLOAD", "TC_SYNC_POS_SUPPRESS_OFF",
            "TC_SYNC_POS_SUPPRESS_ON", "TC_TIMER", "TC_WAIT", "TRANS", "X", "Y", "Z", "PUNCHROT", "SUBROUTINE",
            "TC_COUPLE_VL18", "TC_SUPPORT_VL18", "V1", "V2", "COMMENT", "SPLINEPATH", "ASPLINE", "BSPLINE",
            "CSPLINE", "BAUTO", "BNAT", "BTAN", "EAUTO", "ENAT", "ETAN", "FNORM", "FLIN", "FCUB", "NIBBLE_ON",
            "NIBBLE_OFF", "PUNCH_ON", "PUNCH_OFF", "TC_BEND_OFF", "TC_BEND_ON", "TC_CLAMP_CYC", "TC_PART_UNLOAD",
            "TC_PREPARE_PART_UNLOAD", "TC_PREPARE_SHEET_UNLOAD", "TC_SHEET_REPOSIT", "TC_SUCTION_OFF",
            "TC_SUCTION_ON", "TC_TAP_OFF", "TC_TAP_ON", "TC_TECHNO_MODE", "TC_TOOL_CHANGE", "TC_TOOL_LUBE_ON",
            "TC_TOOL_LUBE_OFF", "TC_SOFTPUNCH_OFF", "TC_TOOL_NO", "TC_TOOL_POSITION", "TC_TOOL_TECH",
            "TC_WHEEL_ON", "TC_WHEEL_OFF", "TRAILON", "TC_LABEL", "TC_TECH_LOAD", "TC_AXIS_MODE", "TC_POS_HEAD",
            "TC_POS_LASERDIE", "TC_TOOL_HEIGHT", "TC_PREPARE_SHEET_CALIB", "TC_PREPARE_UNLOAD", "TC_SHEET_CALIB",
            "TC_TOOL_LOAD", "TC_FORM_ON", "TC_FORM_OFF", "TC_PREPARE_LASER_ON", "TC_UNLOAD", "TC_TANG_POS",
            "TC_TANGTOOL_ON", "TC_TANGTOOL_OFF", "TC_CARVE_ON", "TC_CARVE_OFF", "TC_POS_ACCEL", "TC_SOFTPUNCH_ON",
            "TC_GRIPPER_TRANS_ON", "TC_GRIPPER_TRANS_OFF", "STOPRE", "S0", "TC_LAS_FCT", "TC_BEAM_SUPPRESS_ON",
            "TC_BEAM_SUPPRESS_OFF", "TC_LASER_MACHINING_ON"};
}

// "Opcode::" and the enumerator name; nothing for a value outside the enumeration.
std::ostream &operator<<(std::ostream &out, Opcode opcode);

// A coordinate argument: the bare number, or its absolute or incremental form.
struct MovementValue
{
    enum class Type : std::int32_t { plain = 0, absolute = 1, incremental = 2 };

    double value = 0;
    Type type = Type::plain;
    // Kept zero by every writer; nothing reads it.
    std::uint64_t reserved = 0;

    // Value and type; `reserved` does not count.
    friend bool operator==(const MovementValue &a, const MovementValue &b)
    {
        return a.value == b.value && a.type == b.type;
    }
};

// "AC(" and "IC(" around the number of the absolute and incremental forms; nothing for a
// type outside the three.
std::ostream &operator<<(std::ostream &out, const MovementValue &value);

} // namespace asl

// One element of an argument list (the parameters of a "TC_" statement, the text of MSG).
using ByteCodeListValue = std::variant<int, double, std::string>;
using ByteCodeList = vnstd::vector<ByteCodeListValue>;
// The alternative index is part of the model: 0 int, 1 double, 2 movement value, 3 text,
// 4 list.
using ByteCodeArgument = std::variant<int, double, asl::MovementValue, std::string, ByteCodeList>;
using ByteCodeWord = std::pair<asl::Opcode, ByteCodeArgument>;
// One NC line. Two lines are equal when their words are pairwise equal (same opcode,
// same alternative, equal content; doubles compare with ==).
using ByteCodeLine = vnstd::vector<ByteCodeWord>;
using ProgramByteCode = vnstd::vector<ByteCodeLine>;

// The diagnostic text of byte code. Numbers use the stream's own format (six significant
// digits by default), unlike the fixed format of NC text.
//   list: the elements joined by ",", texts in double quotes;
//   argument: by alternative, a text unchanged; a valueless argument prints nothing;
//   word: the opcode's name, "(", the argument, ")";
//   line: every word followed by one blank;
//   program: per line three tabs, the line, "\n".
std::ostream &printByteCode(std::ostream &out, const ByteCodeList &list);
std::ostream &printByteCode(std::ostream &out, const ByteCodeArgument &argument);
std::ostream &printByteCode(std::ostream &out, const ByteCodeWord &word);
std::ostream &printByteCode(std::ostream &out, const ByteCodeLine &line);
std::ostream &printByteCode(std::ostream &out, const ProgramByteCode &program);

// Equality within a tolerance, for comparing programs computed two ways. Doubles are
// equal when they differ by strictly less than the tolerance, movement values when their
// values differ by at most the tolerance and their types agree; ints and texts must be
// equal and alternatives the same; two valueless arguments are equal.
[[nodiscard]] bool nearlyEqual(const asl::MovementValue &a, const asl::MovementValue &b, double tolerance);
[[nodiscard]] bool nearlyEqual(const ByteCodeListValue &a, const ByteCodeListValue &b, double tolerance);
[[nodiscard]] bool nearlyEqual(const ByteCodeList &a, const ByteCodeList &b, double tolerance);
[[nodiscard]] bool nearlyEqual(const ByteCodeArgument &a, const ByteCodeArgument &b, double tolerance);
[[nodiscard]] bool nearlyEqual(const ByteCodeWord &a, const ByteCodeWord &b, double tolerance);
[[nodiscard]] bool nearlyEqual(const ByteCodeLine &a, const ByteCodeLine &b, double tolerance);
[[nodiscard]] bool nearlyEqual(const ProgramByteCode &a, const ProgramByteCode &b, double tolerance);

} // namespace vncam::manufacturer::trumpf
