#pragma once

// The laser actions of a sheet program: one machine-level step each (a move of the head
// along one segment, a switch, a parameter change, a wait, a label, a comment, literal NC
// words). A sheet's program is an ordered list of them; the NC translation turns the list
// into byte code. Consumers dispatch on the alternative's index: the order of `Action`
// is fixed.

#include "vncam/manufacturer/trumpf/laser/bytecode.hpp"

#include "vngeo/d2/segment.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

namespace action {

// Lengths mm, times s, angles degrees, feeds mm/min.

struct Movement
{
    static constexpr std::uint32_t classVersion = 3;

    vngeo::d2::Segment segment{};
    // The head moves with the beam suppressed.
    bool laserSuppressed = false;
    // 0 an ordinary cut, 1 a machine microjoint, 2 a nanojoint on this segment.
    int jointKind = 0;
    // Written on the movement's NC line ahead of its own words.
    ByteCodeLine leadingWords{};
};

struct LaserOn
{
    int mode = 0;
    std::string technologyName{};
    int value = 0;
    int extra = 0;
};

struct LaserMachiningOn
{
    int mode = 0;
    std::string technologyName{};
    std::string secondText{};
    std::string thirdText{};
};

struct LaserOff
{
    int argument = 0;
};

// 0 none, 1 left, 2 right.
struct LaserCorrection
{
    int side = 0;
};

struct PositionLevel
{
    double level = 0;
};

// An empty argument is no argument.
struct SheetThicknessMeasurement
{
    std::string argument{};
};

// -1 closes the program.
struct PartEnd
{
    int number = 0;
};

struct GasOff
{
};
struct GasOn
{
};
struct SyncPositioningOn
{
};
struct SyncPositioningOff
{
};

struct Wait
{
    static constexpr std::uint32_t classVersion = 1;

    double duration = 0;
};

struct WaitG4
{
    double duration = 0;
};

struct Relative
{
};
struct Absolute
{
};

// The frame: origin, and a matrix whose columns are the x and y axes.
struct Rotation
{
    vngeo::CoordinateSystem<double, 2> frame{};
};

struct Translation
{
    vngeo::CoordinateSystem<double, 2> frame{};
};

struct Subroutine
{
    ByteCodeLine line{};
};

struct Verbatim
{
    ByteCodeLine line{};
};

// mode 0: the branch runs, 1: it never runs, 2: decided when the program runs (the
// condition's first word then holds it).
struct If
{
    ByteCodeLine condition{};
    int mode = 0;
};

struct Else
{
    int mode = 0;
};

struct EndIf
{
};
// Accepted by lists and dumps; the translation refuses it.
struct Undefined
{
};

struct Label
{
    int number = 0;
};

struct DimpleBegin
{
    double radius = 0;
    double depth = 0;
    double transition = 0;
};

struct DimpleEnd
{
};
struct ActivatePot
{
};
struct DeactivatePot
{
};

struct Feed
{
    double feed = 0;
};

struct ActivateOilSpraying
{
};
struct DeactivateOilSpraying
{
};

struct Comment
{
    std::string text{};
};

struct BeamSuppressOn
{
};
struct BeamSuppressOff
{
};

} // namespace action

using Action = std::variant<
    action::Movement, action::LaserOn, action::LaserMachiningOn, action::LaserOff, action::LaserCorrection,
    action::PositionLevel, action::SheetThicknessMeasurement, action::PartEnd, action::GasOff, action::GasOn,
    action::SyncPositioningOn, action::SyncPositioningOff, action::Wait, action::WaitG4, action::Relative,
    action::Absolute, action::Rotation, action::Translation, action::Subroutine, action::Verbatim, action::If,
    action::Else, action::EndIf, action::Undefined, action::Label, action::DimpleBegin, action::DimpleEnd,
    action::ActivatePot, action::DeactivatePot, action::Feed, action::ActivateOilSpraying,
    action::DeactivateOilSpraying, action::Comment, action::BeamSuppressOn, action::BeamSuppressOff>;

// The variant index of an alternative.
template <typename T, std::size_t I = 0>
constexpr std::size_t actionIndex()
{
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Action>, T>) {
        return I;
    } else {
        return actionIndex<T, I + 1>();
    }
}

// The program of one sheet and the identifiers of its load, sheet-technology and
// microjoint-technology data sets.
struct Sheet
{
    std::vector<Action> actions;
    std::string sheetLoad = "SHL-1";
    std::string sheetTech = "SHT-1";
    std::string microjointTech = "MIJO-1";
    std::string auxiliaryIdentifier;
};

// "T_NONE", "T_LEFT", "T_RIGHT"; nothing for another side.
std::ostream &printCorrectionSide(std::ostream &out, int side);

// "(ox, oy)((m00, m01), (m10, m11))": the origin and the matrix by rows.
std::ostream &printFrame(std::ostream &out, const vngeo::CoordinateSystem<double, 2> &frame);

// "Sheet:", the sheet load and sheet technology identifiers, "Actions:" and one action a
// line (two tabs ahead).
std::ostream &operator<<(std::ostream &out, const Sheet &sheet);

namespace action {

// The readable one-line form of every action ("MOVEMENT: Line from ...", "LASERON(...)",
// "GASOFF"); numbers in the stream's own format.
std::ostream &operator<<(std::ostream &out, const Movement &a);
std::ostream &operator<<(std::ostream &out, const LaserOn &a);
std::ostream &operator<<(std::ostream &out, const LaserMachiningOn &a);
std::ostream &operator<<(std::ostream &out, const LaserOff &a);
std::ostream &operator<<(std::ostream &out, const LaserCorrection &a);
std::ostream &operator<<(std::ostream &out, const PositionLevel &a);
std::ostream &operator<<(std::ostream &out, const SheetThicknessMeasurement &a);
std::ostream &operator<<(std::ostream &out, const PartEnd &a);
std::ostream &operator<<(std::ostream &out, const Wait &a);
std::ostream &operator<<(std::ostream &out, const WaitG4 &a);
std::ostream &operator<<(std::ostream &out, const Rotation &a);
std::ostream &operator<<(std::ostream &out, const Translation &a);
std::ostream &operator<<(std::ostream &out, const Subroutine &a);
std::ostream &operator<<(std::ostream &out, const Verbatim &a);
std::ostream &operator<<(std::ostream &out, const If &a);
std::ostream &operator<<(std::ostream &out, const Else &a);
std::ostream &operator<<(std::ostream &out, const Label &a);
std::ostream &operator<<(std::ostream &out, const DimpleBegin &a);
std::ostream &operator<<(std::ostream &out, const Feed &a);
std::ostream &operator<<(std::ostream &out, const Comment &a);

// The alternatives without fields print their keyword alone ("GASOFF", "RELATIVE").
std::ostream &printKeyword(std::ostream &out, std::size_t actionIndex);

template <typename T, typename V>
struct IsAlternative : std::false_type
{
};
template <typename T, typename... A>
struct IsAlternative<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)>
{
};

template <typename T>
    requires(std::is_empty_v<T> && IsAlternative<T, Action>::value)
std::ostream &operator<<(std::ostream &out, const T &)
{
    return printKeyword(out, actionIndex<T>());
}

// The held alternative's form (found by argument-dependent lookup through the
// alternatives' namespace). A valueless action throws std::bad_variant_access.
std::ostream &operator<<(std::ostream &out, const Action &a);

} // namespace action

} // namespace vncam::manufacturer::trumpf::laser
