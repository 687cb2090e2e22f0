#pragma once

// The translation of a sheet's laser actions into NC byte code: one handler per action
// alternative appends its lines and keeps the state that later actions depend on (frame,
// relative mode, the head's position, laser correction, the IF/ELSE branch), and the
// driver checks the use of laser correction between the actions.

#include "vncam/manufacturer/trumpf/laser/action.hpp"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vncam::manufacturer::trumpf {

struct ActionTranslator
{
    std::shared_ptr<const std::vector<laser::Action>> actions;
    // The text of a leading MSG line; none when empty.
    std::string message;
    // Not owned; may be null. Receives the laser-correction errors.
    std::ostream *errorStream = nullptr;
    // The program being written; a fresh one for every translation.
    std::shared_ptr<ProgramByteCode> byteCode;
    // Movements are written as increments.
    bool relative = false;
    bool laserCorrectionOn = false;
    // A comment line "ENTRY_LASER:" follows every laser-off line.
    bool entryLabelAfterLaserOff = true;
    // The branch the actions are in: 0 it runs, 1 it never runs, 2 decided when the
    // program runs.
    std::uint32_t branchMode = 0;
    // Where the head stands, in frame coordinates: for each axis the value last written
    // for it, as the NC text rounds it. Valid when positionKnown; only movements make it
    // known.
    vngeo::Point2d position;
    bool positionKnown = false;
    // The program's coordinate system: origin, and the frame's x and y axes as columns.
    vngeo::CoordinateSystem<double, 2> frame;
};

// Tolerance within which a movement leaves out an axis that keeps its value.
inline constexpr double axisTolerance = 1e-4;
// Shortest last movement before a laser off while laser correction is on, mm.
inline constexpr double laserCorrectionMinimumLength = 0.2;

[[nodiscard]] ByteCodeLine laserOnStatement(const laser::action::LaserOn &action);
[[nodiscard]] ByteCodeLine laserMachiningOnStatement(const laser::action::LaserMachiningOn &action);
[[nodiscard]] ByteCodeLine laserCorrectionStatement(const laser::action::LaserCorrection &action);
// A comment that carries the dimple's radius, depth and transition.
[[nodiscard]] ByteCodeLine dimpleBeginStatement(const laser::action::DimpleBegin &action);
// TC_LASER_OFF and, unless in a branch that never runs, the entry label.
void appendLaserOffStatements(ActionTranslator &translator, const laser::action::LaserOff &action);

// The G word, the axes of the end point in the frame (those that changed), the centre
// offsets of an arc (in the frame's axes) and the marker of a suppressed or jointed move;
// empty for a segment of undefined type.
[[nodiscard]] ByteCodeLine buildMovementEntries(const ActionTranslator &translator,
                                                const laser::action::Movement &movement);
// The movement's leading words and its own words as one line.
bool appendMovementStatement(ActionTranslator &translator, const laser::action::Movement &movement);

// MSG with the message, when there is one.
void appendMessageStatement(ActionTranslator &translator);

// Translates `actions` into a fresh `byteCode`. False when an action cannot be
// translated (Undefined, a run-time IF without a condition; no message), or when laser
// correction is misused (a message on errorStream): a correction switch not followed by
// a straight movement, or a last movement shorter than 0.2 mm before a laser off with
// correction on. Whatever was written stays in `byteCode`.
bool translateLaserActions(ActionTranslator &translator);

} // namespace vncam::manufacturer::trumpf
