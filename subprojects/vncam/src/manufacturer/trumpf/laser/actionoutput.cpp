/*
 * Writes a sheet and its actions as readable text, one action to a line. The operator for Sheet
 * passes each action to the operator for Action, which visits the variant and so reaches the
 * operator of the stored type. Those operators put a keyword before the fields in parentheses and
 * hand frames, correction sides and byte code lines to shared print functions. The keyword table
 * in printKeyword is separate from them and goes by the index of the variant.
 */
#include "vncam/manufacturer/trumpf/laser/action.hpp"

#include <array>
#include <ostream>
#include <string_view>

namespace vncam::manufacturer::trumpf::laser {

// A side outside 0 to 2 writes nothing, so the correction action then prints as LASERCORR() with
// empty parentheses.
std::ostream &printCorrectionSide(std::ostream &out, int side)
{
    switch (side) {
    case 0:
        return out << "T_NONE";
    case 1:
        return out << "T_LEFT";
    case 2:
        return out << "T_RIGHT";
    default:
        return out;
    }
}

// Origin first, then the matrix row by row: origin (1, 2) with the identity matrix prints as (1,
// 2)((1, 0), (0, 1)) under the default number format. The precision is whatever the stream is set
// to.
std::ostream &printFrame(std::ostream &out, const vngeo::CoordinateSystem<double, 2> &frame)
{
    const auto &m = frame.unitaryMatrix;
    return out << '(' << frame.origin[0] << ", " << frame.origin[1] << ")((" << m(0, 0) << ", " << m(0, 1) << "), ("
               << m(1, 0) << ", " << m(1, 1) << "))";
}

std::ostream &operator<<(std::ostream &out, const Sheet &sheet)
{
    out << "Sheet:\n\tsheetLoad \"" << sheet.sheetLoad << "\"\n\tsheetTech \"" << sheet.sheetTech << "\"\n\tActions:\n";
    for (const Action &a : sheet.actions) {
        out << "\t\t" << a << '\n';
    }
    return out;
}

namespace action {

namespace {

// Puts the text between quotes exactly as stored, without escaping, and returns the stream so that
// callers can go on writing.
std::ostream &quoted(std::ostream &out, const std::string &text)
{
    return out << '"' << text << '"';
}

} // namespace

// Marks come before the segment, and a joint kind other than 1 or 2 adds none. The leading words
// of a movement do not appear in the output.
std::ostream &operator<<(std::ostream &out, const Movement &a)
{
    out << "MOVEMENT: ";
    if (a.laserSuppressed) {
        out << "laser supressed, ";
    }
    if (a.jointKind == 1) {
        out << "machine-microjointed, ";
    } else if (a.jointKind == 2) {
        out << "nanojointed, ";
    }
    return out << a.segment;
}

std::ostream &operator<<(std::ostream &out, const LaserOn &a)
{
    // The argument is evaluated before quoted runs, so the keyword and the opening parenthesis
    // reach the stream ahead of the name.
    quoted(out << "LASERON(", a.technologyName);
    return out << ", " << a.mode << ", " << a.value << ", " << a.extra << ')';
}

std::ostream &operator<<(std::ostream &out, const LaserMachiningOn &a)
{
    quoted(out << "LASERMACHININGON(", a.technologyName) << ", " << a.mode << ", ";
    quoted(out, a.secondText) << ", ";
    return quoted(out, a.thirdText) << ')';
}

std::ostream &operator<<(std::ostream &out, const LaserOff &a)
{
    return out << "LASEROFF(" << a.argument << ')';
}

std::ostream &operator<<(std::ostream &out, const LaserCorrection &a)
{
    return printCorrectionSide(out << "LASERCORR(", a.side) << ')';
}

std::ostream &operator<<(std::ostream &out, const PositionLevel &a)
{
    return out << "POSLEVEL(" << a.level << ')';
}

std::ostream &operator<<(std::ostream &out, const SheetThicknessMeasurement &)
{
    return out << "SHEETTHICK";
}

std::ostream &operator<<(std::ostream &out, const PartEnd &a)
{
    return out << "PARTEND(" << a.number << ')';
}

std::ostream &operator<<(std::ostream &out, const Wait &a)
{
    return out << "WAIT(" << a.duration << ')';
}

std::ostream &operator<<(std::ostream &out, const WaitG4 &a)
{
    return out << "WAITG4(" << a.duration << ')';
}

std::ostream &operator<<(std::ostream &out, const Rotation &a)
{
    return printFrame(out << "ROTATION(", a.frame) << ')';
}

std::ostream &operator<<(std::ostream &out, const Translation &a)
{
    return printFrame(out << "TRANSLATION(", a.frame) << ')';
}

std::ostream &operator<<(std::ostream &out, const Subroutine &a)
{
    return printByteCode(out << "SUBROUTINE(", a.line) << ')';
}

std::ostream &operator<<(std::ostream &out, const Verbatim &a)
{
    return printByteCode(out << "VERBATIM(", a.line) << ')';
}

std::ostream &operator<<(std::ostream &out, const If &a)
{
    return printByteCode(out << "IF(", a.condition) << ')';
}

std::ostream &operator<<(std::ostream &out, const Else &)
{
    return out << "ELSE";
}

std::ostream &operator<<(std::ostream &out, const Label &a)
{
    return out << "LABEL(" << a.number << ')';
}

std::ostream &operator<<(std::ostream &out, const DimpleBegin &a)
{
    return out << "DIMPLE_BEGIN(" << a.radius << ", " << a.depth << ", " << a.transition << ')';
}

std::ostream &operator<<(std::ostream &out, const Feed &a)
{
    return out << "FEED(" << a.feed << ')';
}

std::ostream &operator<<(std::ostream &out, const Comment &a)
{
    return quoted(out << "COMMENT(", a.text) << ')';
}

// The position in the table must match the position of the alternative in Action: index 3 gives
// LASEROFF. The array takes its size from the variant, so a surplus word does not compile, while a
// missing one leaves an empty text at the end. An index out of range, such as that of a valueless
// variant, throws std::out_of_range.
std::ostream &printKeyword(std::ostream &out, std::size_t actionIndex)
{
    static constexpr std::array<std::string_view, std::variant_size_v<Action>> keywords{
        "MOVEMENT", "LASERON", "LASERMACHININGON", "LASEROFF", "LASERCORR", "POSLEVEL", "SHEETTHICK", "PARTEND",
        "GASOFF", "GASON", "SYNCPOSON", "SYNCPOSOFF", "WAIT", "WAITG4", "RELATIVE", "ABSOLUTE", "ROTATION",
        "TRANSLATION", "SUBROUTINE", "VERBATIM", "IF", "ELSE", "ENDIF", "UNDEF", "LABEL", "DIMPLE_BEGIN",
        "DIMPLE_END", "ACTIVATE_POT", "DEACTIVATE_POT", "FEED", "ACTIVATE_OILSPRAYING", "DEACTIVATE_OILSPRAYING",
        "COMMENT", "BEAM_SUPPRESS_ON", "BEAM_SUPPRESS_OFF"};
    return out << keywords.at(actionIndex);
}

std::ostream &operator<<(std::ostream &out, const Action &a)
{
    // Each alternative needs an operator of its own. One without it would convert back to Action
    // implicitly and call this function again without end. A valueless variant throws
    // std::bad_variant_access.
    std::visit([&out](const auto &alternative) { out << alternative; }, a);
    return out;
}

} // namespace action

} // namespace vncam::manufacturer::trumpf::laser
