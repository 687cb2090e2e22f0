/*
 * Translates a list of laser actions into byte code lines. translateLaserActions creates the byte
 * code and sends each action through std::visit to the handle overload for its type, which appends
 * its statement and updates the ActionTranslator. That shared state holds the frame, the relative
 * mode, the branch mode, the laser correction flag and the head position as the text describes it.
 * Movements are written against this state, so the actions have to be handled in program order,
 * and a statement has to be built before its own effect on the state is stored.
 */
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace vncam::manufacturer::trumpf {

namespace {

using asl::Opcode;
namespace action = laser::action;

constexpr double degreesPerRadian = 57.29577951308232;

// Makes a line of a single word. The list may be empty, which is how a statement without
// parameters is passed on.
ByteCodeLine listStatement(Opcode opcode, ByteCodeList list)
{
    return {{opcode, std::move(list)}};
}

// The frame's axes applied to a world vector, and world points in frame coordinates.
struct FrameAxes
{
    // The frame's first axis is the first column of the matrix and its second axis the second
    // column.
    double ux, uy, vx, vy;
    vngeo::Point2d origin;

    explicit FrameAxes(const vngeo::CoordinateSystem<double, 2> &frame)
        : ux(frame.unitaryMatrix(0, 0))
        , uy(frame.unitaryMatrix(1, 0))
        , vx(frame.unitaryMatrix(0, 1))
        , vy(frame.unitaryMatrix(1, 1))
        , origin(frame.origin[0], frame.origin[1])
    {
    }

    // Multiplies by the transposed matrix, which undoes the rotation as long as the axes are
    // orthonormal. In a frame turned by 90 degrees, with the axes (0, 1) and (-1, 0), the world
    // vector (0, 5) becomes (5, 0). It leaves out the origin, so it suits differences between
    // points.
    [[nodiscard]] vngeo::Point2d applied(double a, double b) const { return {ux * a + uy * b, vx * a + vy * b}; }
    [[nodiscard]] vngeo::Point2d of(const vngeo::Point2d &p) const
    {
        return applied(p.x() - origin.x(), p.y() - origin.y());
    }
};

// What a movement writes and where it leaves the head.
struct MovementAxes
{
    // The end point in the frame.
    vngeo::Point2d end;
    // The values written: the end point, or in relative mode the increment.
    vngeo::Point2d written;
    bool writeX = false;
    bool writeY = false;
};

// Only reads the translator, so its result is the same until the position, the frame or the mode
// changes. With an unknown position both axes are written.
MovementAxes movementAxes(const ActionTranslator &t, const action::Movement &m)
{
    const FrameAxes axes(t.frame);
    MovementAxes a;
    a.end = axes.of(m.segment.to);
    // An axis is left out only while it stays within the tolerance of the value last
    // written for it, so that left-out steps cannot add up.
    a.writeX = !t.positionKnown || std::fabs(a.end.x() - t.position.x()) > axisTolerance;
    a.writeY = !t.positionKnown || std::fabs(a.end.y() - t.position.y()) > axisTolerance;
    if (!t.relative) {
        // The increment starts at the position the text has reached, not at the segment's start,
        // so rounding is made up for. With the head at 3.333 and the end at 6.6667 the increment
        // is 3.3337, written as 3.334, and the head arrives at 6.667.
        a.written = a.end;
    } else if (t.positionKnown) {
        a.written = {a.end.x() - t.position.x(), a.end.y() - t.position.y()};
    } else {
        // Without a known position only the segment's own length along each axis can be given.
        a.written = axes.applied(m.segment.to.x() - m.segment.from.x(), m.segment.to.y() - m.segment.from.y());
    }
    return a;
}

// The arc's centre as offsets from where the head starts, in the frame's axes. With
// absolute coordinates the offsets are picked among the three-decimal values next to the
// exact ones so that the start and end, as the text holds them, lie equally far from the
// centre, as a control checks.
vngeo::Point2d centreOffset(const ActionTranslator &t, const action::Movement &m, const MovementAxes &a)
{
    const FrameAxes axes(t.frame);
    const vngeo::Point2d centre = axes.of(m.segment.center);
    const vngeo::Point2d from = axes.of(m.segment.from);
    if (t.relative) {
        return t.positionKnown ? vngeo::Point2d(centre.x() - t.position.x(), centre.y() - t.position.y())
                               : vngeo::Point2d(centre.x() - from.x(), centre.y() - from.y());
    }
    // Absolute coordinates put the head on rounded values, so the start is rounded as well when no
    // position is known.
    const vngeo::Point2d start = t.positionKnown ? t.position : vngeo::Point2d(writtenValue(from.x()), writtenValue(from.y()));
    // An axis that is left out does not move, so its end is the start value and not the exact end.
    const double endX = a.writeX ? writtenValue(a.end.x()) : start.x();
    const double endY = a.writeY ? writtenValue(a.end.y()) : start.y();
    const double x = writtenValue(centre.x() - start.x());
    const double y = writtenValue(centre.y() - start.y());
    // The distance from start to centre compared with the distance from end to centre, for a
    // centre at the offset (i, j). From (0, 0) to (10, 0) the offset (5, 0) gives 5 and 5, a
    // mismatch of 0.
    const auto mismatch = [&](double i, double j) {
        return std::fabs(std::hypot(i, j) - std::hypot(endX - start.x() - i, endY - start.y() - j));
    };
    vngeo::Point2d best(x, y);
    double least = mismatch(x, y);
    // Tries the nine offsets up to 0.001 away on each axis. Only a strictly smaller mismatch
    // replaces the best one, so on a tie with the rounded offset that one stays.
    for (const double di : {-1e-3, 0.0, 1e-3}) {
        for (const double dj : {-1e-3, 0.0, 1e-3}) {
            if (const double e = mismatch(x + di, y + dj); e < least) {
                least = e;
                best = {x + di, y + dj};
            }
        }
    }
    return best;
}

// Makes the next movement write both axes. The result is always true so that a handler can return
// it directly.
bool forgetPosition(ActionTranslator &t)
{
    t.positionKnown = false;
    return true;
}

// Needs the byte code that translateLaserActions creates. Leaves the position known, so a movement
// after this line may still leave out an axis.
bool append(ActionTranslator &t, ByteCodeLine line)
{
    t.byteCode->push_back(std::move(line));
    return true;
}

bool appendAndForget(ActionTranslator &t, ByteCodeLine line)
{
    append(t, std::move(line));
    return forgetPosition(t);
}

// The statement goes out first because it is built from the position before the move.
bool handle(ActionTranslator &t, const action::Movement &m)
{
    appendMovementStatement(t, m);
    const bool defined = m.segment.type == vngeo::d2::Segment::Type::line || vngeo::d2::isArc(m.segment);
    // In branch mode 1, for which the If handler writes the condition 0, the lines are still
    // written but the head is taken to stay where it was.
    if (t.branchMode == 1 || !defined) {
        // A movement without words does not move the head.
        return true;
    }
    // The head goes to what the text says: the written numbers as the text rounds them.
    const MovementAxes a = movementAxes(t, m);
    // In absolute mode the head lands on the rounded coordinate; in relative mode the rounded
    // increment is added to the old place. With no old place to add to, the exact end is taken.
    const auto place = [&t](double &at, double end, double written) {
        at = !t.relative ? writtenValue(written) : t.positionKnown ? at + writtenValue(written) : end;
    };
    if (a.writeX) {
        place(t.position.x(), a.end.x(), a.written.x());
    }
    if (a.writeY) {
        place(t.position.y(), a.end.y(), a.written.y());
    }
    // Set only after both axes are placed, since place still asks for the old value. An axis that
    // was not written keeps its last written value, against which the next movement is compared.
    t.positionKnown = true;
    return true;
}

bool handle(ActionTranslator &t, const action::LaserOn &a)
{
    return append(t, laserOnStatement(a));
}

bool handle(ActionTranslator &t, const action::LaserMachiningOn &a)
{
    return append(t, laserMachiningOnStatement(a));
}

bool handle(ActionTranslator &t, const action::LaserOff &a)
{
    appendLaserOffStatements(t, a);
    return true;
}

// The flag feeds the length rule in translateLaserActions. In branch mode 1 the line is written
// but the flag keeps its value.
bool handle(ActionTranslator &t, const action::LaserCorrection &a)
{
    append(t, laserCorrectionStatement(a));
    if (t.branchMode != 1) {
        t.laserCorrectionOn = a.side != 0;
    }
    return true;
}

bool handle(ActionTranslator &t, const action::PositionLevel &a)
{
    return appendAndForget(t, listStatement(Opcode::TC_POS_LEVEL, {a.level}));
}

// An empty argument becomes an empty list and not a list with an empty text, which would be
// written as a pair of quotes.
bool handle(ActionTranslator &t, const action::SheetThicknessMeasurement &a)
{
    return appendAndForget(t, listStatement(Opcode::TC_SHEET_THICK,
                                            a.argument.empty() ? ByteCodeList{} : ByteCodeList{a.argument}));
}

bool handle(ActionTranslator &t, const action::PartEnd &a)
{
    return append(t, listStatement(Opcode::TC_PART_END, {a.number}));
}

// Switching gas off means switching its suppression on, so the opcode reads the other way round
// than the action. The 0 is a filler: the text of this opcode is the keyword alone.
bool handle(ActionTranslator &t, const action::GasOff &)
{
    return appendAndForget(t, {{Opcode::TC_GAS_SUPPRESS_ON, 0}});
}

bool handle(ActionTranslator &t, const action::GasOn &)
{
    return appendAndForget(t, {{Opcode::TC_GAS_SUPPRESS_OFF, 0}});
}

// Reversed in the same way: positioning on is suppression off.
bool handle(ActionTranslator &t, const action::SyncPositioningOn &)
{
    return appendAndForget(t, {{Opcode::TC_SYNC_POS_SUPPRESS_OFF, 0}});
}

bool handle(ActionTranslator &t, const action::SyncPositioningOff &)
{
    return appendAndForget(t, {{Opcode::TC_SYNC_POS_SUPPRESS_ON, 0}});
}

bool handle(ActionTranslator &t, const action::Wait &a)
{
    // Element by element: GCC 12 warns falsely about freeing a non-heap object for the
    // initializer-list form of this list.
    ByteCodeList parameters;
    parameters.reserve(2);
    parameters.emplace_back(1);
    parameters.emplace_back(a.duration);
    return append(t, listStatement(Opcode::TC_WAIT, std::move(parameters)));
}

// Two words in one line, so the duration belongs to the G4. The position stays known, as it does
// for the other wait.
bool handle(ActionTranslator &t, const action::WaitG4 &a)
{
    return append(t, {{Opcode::G, 4}, {Opcode::F, a.duration}});
}

// The position is forgotten with the change of mode, so the first movement afterwards writes both
// axes, as the increments of its own segment.
bool handle(ActionTranslator &t, const action::Relative &)
{
    t.relative = true;
    return appendAndForget(t, {{Opcode::G, 91}});
}

bool handle(ActionTranslator &t, const action::Absolute &)
{
    t.relative = false;
    return appendAndForget(t, {{Opcode::G, 90}});
}

// The angle is that of the frame's first axis, between -180 and 180 degrees: an axis of (0, 1)
// gives 90. From here on movements are converted with the new frame, so a position held in the old
// one must not be kept.
bool handle(ActionTranslator &t, const action::Rotation &a)
{
    const double angle = std::atan2(a.frame.unitaryMatrix(1, 0), a.frame.unitaryMatrix(0, 0)) * degreesPerRadian;
    t.frame = a.frame;
    return appendAndForget(t, {{Opcode::ROT, 0}, {Opcode::RPL, angle}});
}

// Movements after this are measured from the new origin, which makes the stored position useless
// in the same way.
bool handle(ActionTranslator &t, const action::Translation &a)
{
    t.frame = a.frame;
    return appendAndForget(t, {{Opcode::TRANS, 0}, {Opcode::X, a.frame.origin[0]}, {Opcode::Y, a.frame.origin[1]}});
}

bool handle(ActionTranslator &t, const action::Subroutine &a)
{
    // The name is the first word's text; an empty line or another argument throws.
    const std::string &name = std::get<std::string>(a.line.at(0).second);
    return appendAndForget(t, {{Opcode::SUBROUTINE, name}});
}

// The words are copied as they are and not interpreted, so nothing is known about where they leave
// the head.
bool handle(ActionTranslator &t, const action::Verbatim &a)
{
    return appendAndForget(t, a.line);
}

// Mode 0 writes the condition 1, mode 1 the condition 0, and mode 2 takes the argument of the
// first condition word. A missing condition in mode 2 fails before the state or the byte code is
// touched.
bool handle(ActionTranslator &t, const action::If &a)
{
    ByteCodeArgument condition;
    if (a.mode == 2) {
        // A condition decided when the program runs needs one.
        if (a.condition.empty()) {
            return false;
        }
        condition = a.condition.front().second;
    } else {
        condition = std::string(a.mode == 0 ? "1" : "0");
    }
    t.branchMode = static_cast<std::uint32_t>(a.mode);
    return appendAndForget(t, {{Opcode::IF, std::move(condition)}});
}

// The second branch brings its own mode, which replaces that of the If. The position is forgotten
// because the first branch may have moved the head.
bool handle(ActionTranslator &t, const action::Else &a)
{
    t.branchMode = static_cast<std::uint32_t>(a.mode);
    return appendAndForget(t, listStatement(Opcode::ELSE, {}));
}

// After the branches either path may have been taken, so the next movement has to write both axes
// again.
bool handle(ActionTranslator &t, const action::EndIf &)
{
    t.branchMode = 0;
    return appendAndForget(t, listStatement(Opcode::ENDIF, {}));
}

// An action of this type ends the whole translation with a failure.
bool handle(ActionTranslator &, const action::Undefined &)
{
    return false;
}

bool handle(ActionTranslator &t, const action::Label &a)
{
    return appendAndForget(t, listStatement(Opcode::TC_LABEL, {a.number}));
}

bool handle(ActionTranslator &t, const action::DimpleBegin &a)
{
    return appendAndForget(t, dimpleBeginStatement(a));
}

bool handle(ActionTranslator &t, const action::DimpleEnd &)
{
    return appendAndForget(t, {{Opcode::COMMENT, std::string("((SCP-ApproachDimple-END))")}});
}

// S0 takes its value as a text, which is copied unchanged: activating gives M230 S0=0,
// deactivating S0=1.
bool handle(ActionTranslator &t, const action::ActivatePot &)
{
    return appendAndForget(t, {{Opcode::M, 230}, {Opcode::S0, std::string("0")}});
}

bool handle(ActionTranslator &t, const action::DeactivatePot &)
{
    return appendAndForget(t, {{Opcode::M, 230}, {Opcode::S0, std::string("1")}});
}

bool handle(ActionTranslator &t, const action::Feed &a)
{
    return appendAndForget(t, {{Opcode::F, a.feed}});
}

bool handle(ActionTranslator &t, const action::ActivateOilSpraying &)
{
    return appendAndForget(t, listStatement(Opcode::TC_LAS_FCT, {61, 1}));
}

bool handle(ActionTranslator &t, const action::DeactivateOilSpraying &)
{
    return appendAndForget(t, listStatement(Opcode::TC_LAS_FCT, {61, 0}));
}

bool handle(ActionTranslator &t, const action::Comment &a)
{
    return appendAndForget(t, {{Opcode::COMMENT, a.text}});
}

bool handle(ActionTranslator &t, const action::BeamSuppressOn &)
{
    return appendAndForget(t, {{Opcode::TC_BEAM_SUPPRESS_ON, 0}});
}

bool handle(ActionTranslator &t, const action::BeamSuppressOff &)
{
    return appendAndForget(t, {{Opcode::TC_BEAM_SUPPRESS_OFF, 0}});
}

// The stream is optional; without one the message is dropped and only the false result of the
// translation tells of the error.
void report(const ActionTranslator &t, const char *text)
{
    if (t.errorStream != nullptr) {
        *t.errorStream << text;
    }
}

} // namespace

// The order of the list is the order of the parameters in the text.
ByteCodeLine laserOnStatement(const laser::action::LaserOn &a)
{
    return listStatement(Opcode::TC_LASER_ON, {a.mode, a.technologyName, a.value, a.extra});
}

ByteCodeLine laserMachiningOnStatement(const laser::action::LaserMachiningOn &a)
{
    return listStatement(Opcode::TC_LASER_MACHINING_ON, {a.mode, a.technologyName, a.secondText, a.thirdText});
}

// Side 0 switches the correction off with an empty list, side 1 is left, and any other value is
// right.
ByteCodeLine laserCorrectionStatement(const laser::action::LaserCorrection &a)
{
    if (a.side == 0) {
        return listStatement(Opcode::TC_LASERCORR_OFF, {});
    }
    return listStatement(Opcode::TC_LASERCORR_ON, {std::string(a.side == 1 ? "T_LEFT" : "T_RIGHT")});
}

ByteCodeLine dimpleBeginStatement(const laser::action::DimpleBegin &a)
{
    char text[160];
    // The fixed text has 69 characters and a number in this format at most 23, so the longest
    // result is 138 characters plus the terminator and fits the buffer.
    std::snprintf(text, sizeof text,
                  "((SCP-ApproachDimple-START)-{\"Radius\":\"%.16g\",\"Depth\":\"%.16g\",\"Transition\":\"%.16g\"})",
                  a.radius, a.depth, a.transition);
    return {{Opcode::COMMENT, std::string(text)}};
}

void appendLaserOffStatements(ActionTranslator &t, const laser::action::LaserOff &a)
{
    append(t, listStatement(Opcode::TC_LASER_OFF, {a.argument}));
    // The extra comment line and the change of the flag are left out in branch mode 1.
    if (t.branchMode == 1) {
        return;
    }
    if (t.entryLabelAfterLaserOff) {
        append(t, {{Opcode::COMMENT, std::string("ENTRY_LASER:")}});
    }
    // Laser off ends the correction as well. translateLaserActions therefore has to read the flag
    // before this runs.
    t.laserCorrectionOn = false;
}

// Leaves the translator unchanged; the Movement handler stores the new position afterwards. A
// segment that is neither line nor arc gives an empty line.
ByteCodeLine buildMovementEntries(const ActionTranslator &t, const laser::action::Movement &m)
{
    using Type = vngeo::d2::Segment::Type;
    const vngeo::d2::Segment &s = m.segment;
    ByteCodeLine line;
    // G, X, Y, I, J and a marker at the most.
    line.reserve(6);
    switch (s.type) {
    case Type::line:
        line.emplace_back(Opcode::G, 1);
        break;
    case Type::arcCcw:
        line.emplace_back(Opcode::G, 3);
        break;
    case Type::arcCw:
        line.emplace_back(Opcode::G, 2);
        break;
    default:
        return line;
    }
    const MovementAxes a = movementAxes(t, m);
    if (a.writeX) {
        line.emplace_back(Opcode::X, asl::MovementValue{a.written.x()});
    }
    if (a.writeY) {
        line.emplace_back(Opcode::Y, asl::MovementValue{a.written.y()});
    }
    if (vngeo::d2::isArc(s)) {
        const vngeo::Point2d offset = centreOffset(t, m, a);
        if (std::fabs(offset.x()) > axisTolerance) {
            line.emplace_back(Opcode::I, asl::MovementValue{offset.x()});
        }
        if (std::fabs(offset.y()) > axisTolerance) {
            line.emplace_back(Opcode::J, asl::MovementValue{offset.y()});
        }
    }
    // At most one marker is written, and suppression takes precedence over the joint kind.
    if (m.laserSuppressed) {
        line.emplace_back(Opcode::G, 823);
    } else if (m.jointKind == 1) {
        line.emplace_back(Opcode::G, 821);
    } else if (m.jointKind != 0) {
        line.emplace_back(Opcode::G, 824);
    }
    return line;
}

// The leading words go in front of the movement's own words in the same line, so they share its
// block number. They are copied because the action is const.
bool appendMovementStatement(ActionTranslator &t, const laser::action::Movement &m)
{
    ByteCodeLine own = buildMovementEntries(t, m);
    if (m.leadingWords.empty()) {
        return append(t, std::move(own));
    }
    ByteCodeLine line;
    line.reserve(m.leadingWords.size() + own.size());
    line.insert(line.end(), m.leadingWords.begin(), m.leadingWords.end());
    std::move(own.begin(), own.end(), std::back_inserter(line));
    return append(t, std::move(line));
}

void appendMessageStatement(ActionTranslator &t)
{
    if (!t.message.empty()) {
        append(t, listStatement(Opcode::MSG, {t.message}));
    }
}

// On failure the lines written so far stay in the byte code. The position, frame, modes and
// correction flag are not reset here but taken as the caller left them.
bool translateLaserActions(ActionTranslator &t)
{
    t.byteCode = std::make_shared<ProgramByteCode>();
    appendMessageStatement(t);
    if (!t.actions) {
        return true;
    }
    const std::vector<laser::Action> &actions = *t.actions;
    // Room for the message and one line for each action. A laser off may add a second line, and
    // the vector then grows as needed.
    t.byteCode->reserve(actions.size() + 1);
    // The last movement so far, for the length rule at a laser off.
    const action::Movement *lastMovement = nullptr;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Taken before the handler runs, since a laser off clears the flag that the length rule
        // below asks for.
        const bool correctionWasOn = t.laserCorrectionOn;
        if (!std::visit([&t](const auto &a) { return handle(t, a); }, actions[i])) {
            return false;
        }
        const action::Movement *movement = std::get_if<action::Movement>(&actions[i]);
        // Read after the handler, so an If that enters mode 1 is already exempt and the Else or
        // EndIf that leaves it is checked again. Inside, movements are still remembered.
        if (t.branchMode == 1) {
            lastMovement = movement != nullptr ? movement : lastMovement;
            continue;
        }
        // The rule holds for switching the correction on and off alike, and the very next action
        // has to be a straight movement. A correction at the end of the list has nothing after it
        // to check.
        if (std::holds_alternative<action::LaserCorrection>(actions[i]) && i + 1 < actions.size()) {
            const auto *next = std::get_if<action::Movement>(&actions[i + 1]);
            if (next == nullptr) {
                report(t, "Error: lasercorr action follow by non-movement action.\n");
                return false;
            }
            if (next->segment.type != vngeo::d2::Segment::Type::line) {
                report(t, "Error: lasercorr action followed by circle arc segment.\n");
                return false;
            }
        }
        // Other actions between the movement and the laser off do not reset the last movement, so
        // its length still counts. A segment of exactly the minimum length passes.
        if (std::holds_alternative<action::LaserOff>(actions[i]) && correctionWasOn && lastMovement != nullptr
            && lastMovement->segment.length < laserCorrectionMinimumLength) {
            if (t.errorStream != nullptr) {
                *t.errorStream << "Error: segment of length less than " << laserCorrectionMinimumLength
                               << "mm immediately before TC_LASER_OFF with turned on laser correction.\n";
            }
            return false;
        }
        lastMovement = movement != nullptr ? movement : lastMovement;
    }
    return true;
}

} // namespace vncam::manufacturer::trumpf
