// The set-up of a sheet program, its head and close, and the recording of actions against
// the machine state.

#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include "manufacturer/trumpf/laser/actionlists.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vncam::manufacturer::trumpf::laser {

// Sizes the per-polygon state from the part handler; without one these arrays are empty. The log
// stream is not copied and must outlive the builder.
SheetProgramBuilder::SheetProgramBuilder(std::shared_ptr<const Approach> approach_, LaserTechnology technology_,
                                         std::shared_ptr<const Microjoint> microjoint_,
                                         std::shared_ptr<const AuxiliaryInput> auxiliaryInput_,
                                         std::shared_ptr<PartHandler> partHandler_,
                                         std::shared_ptr<const ContourAnalyser> contourAnalyser_, std::ostream &log_)
    : approach(std::move(approach_)), technology(std::move(technology_)), microjoint(std::move(microjoint_)),
      auxiliaryInput(std::move(auxiliaryInput_)), partHandler(std::move(partHandler_)),
      contourAnalyser(std::move(contourAnalyser_)), log(log_), sheet(std::make_shared<Sheet>())
{
    const std::size_t n = partHandler ? partHandler->polygonCount : 0;
    for (std::size_t k = 0; k < 2; ++k) {
        resumePoints[k].resize(n);
        approachPaths[k].resize(n);
        switchSamples[k].resize(n);
    }
    // The value -1 makes travelClearance test the contour's cutIntervals; any other value sends it
    // to cutPolygonClearance.
    polygonCutValue.assign(n, -1);
    cutIntervals.resize(n);
    // Thin sheets keep the head 4 mm above the sheet; thicker ones 1 mm above their thickness.
    minimumLevel = technology.sheet.thickness > 3.0 ? technology.sheet.thickness + 1.0 : 4.0;
    polygonCut.assign(n, false);
    labelHandled.resize(n, false);
    labelEmitted.resize(n, false);
}

namespace {

using asl::Opcode;

ByteCodeLine oneWord(Opcode opcode, ByteCodeArgument argument)
{
    ByteCodeLine line;
    line.emplace_back(opcode, std::move(argument));
    return line;
}

// Wraps the value in a list of one element, whereas oneWord passes its argument on as it is.
ByteCodeLine oneListWord(Opcode opcode, ByteCodeListValue value)
{
    ByteCodeList list;
    list.push_back(std::move(value));
    return oneWord(opcode, ByteCodeArgument(std::move(list)));
}

} // namespace

// ---- program bracketing -----------------------------------------------------------------

void SheetProgramBuilder::writeMainProgram(const ProgramSetup &setup)
{
    // Kept for startProgram and finishProgram, so this method has to run before them.
    headerStatements = setup.headerStatements;
    footerStatements = setup.footerStatements;
    sheet->actions.clear();

    recordAction(statementAction(oneWord(Opcode::G, 71)));
    // The same feed that travelTo restores after a timed travel.
    recordAction(action::Feed{282000.0});
    recordAction(statementAction(oneListWord(Opcode::TC_MICROJOINT, setup.microjointTechnologyIdentifier)));
    recordAction(statementAction(oneWord(Opcode::TC_PCS_PIERCE, 1)));
    // Written as a verbatim word, so the level tracked by recordAction does not change here.
    recordAction(statementAction(oneListWord(Opcode::TC_POS_LEVEL, startLevel)));
    recordAction(statementAction(oneListWord(Opcode::TC_POS_MODE, 0)));
    recordAction(statementAction(oneListWord(Opcode::TC_SHEET_TECH, setup.sheetTechnologyIdentifier)));
    recordAction(statementAction(oneListWord(Opcode::TC_SHEET_LOAD, setup.sheetLoadIdentifier)));
    if (!setup.sheetMeasureIdentifier.empty()) {
        recordAction(statementAction(oneListWord(Opcode::TC_SHEET_MEASURE, setup.sheetMeasureIdentifier)));
    }
    recordComment("GOTOF ENTRY_LASER");
    recordComment("ENTRY_LASER:");
    ByteCodeLine absoluteLine = oneWord(Opcode::G, 90);
    absoluteLine.emplace_back(Opcode::G, 1);
    recordAction(statementAction(absoluteLine));
}

// The mode is remembered because finishProgram has to answer the Relative written here with an
// Absolute.
void SheetProgramBuilder::startProgram(bool subprogram)
{
    subprogramMode = subprogram;
    for (const ByteCodeLine &line : headerStatements) {
        sheet->actions.emplace_back(action::Verbatim{line});
    }
    if (subprogramMode) {
        sheet->actions.emplace_back(action::Relative{});
    }
}

void SheetProgramBuilder::finishProgram()
{
    // The lift must come before the laser is switched off, since recordLaserOff clears the laserOn
    // flag tested here.
    if (subprogramMode && laserOn) {
        recordLevel(120.0);
    }
    recordLaserOff(3);
    flushPartEnd();
    // Merging runs before the footer is appended, so it sees only what was recorded up to this
    // point.
    mergeMovements(sheet->actions);
    for (const ByteCodeLine &line : footerStatements) {
        sheet->actions.emplace_back(action::Verbatim{line});
    }
    if (subprogramMode) {
        sheet->actions.emplace_back(action::Absolute{});
        recordAction(statementAction(oneWord(Opcode::G, 1)));
        recordAction(statementAction(oneWord(Opcode::M, 17)));
    } else {
        recordAction(statementAction(oneListWord(Opcode::TC_LASER_OFF, 2)));
        // Sets a part end of -1 explicitly, so the main program closes with one even if the flush
        // above has already written the pending part end.
        pendingPartEnd = -1;
        flushPartEnd();
        recordAction(statementAction(oneWord(Opcode::M, 30)));
    }
}

// ---- action recording ---------------------------------------------------------------------

void SheetProgramBuilder::recordAction(const Action &a)
{
    // Follows the machine state and drops actions that would not change it, so callers may request
    // a state without checking it first. Code that appends to sheet->actions directly bypasses
    // this tracking.
    bool record = true;
    switch (a.index()) {
    case actionIndex<action::Movement>():
        position = std::get<action::Movement>(a).segment.to;
        break;
    case actionIndex<action::LaserOn>(): {
        const auto &on = std::get<action::LaserOn>(a);
        // The value takes no part in the comparison: while the laser is on, a request that differs
        // only in its value is dropped.
        record = !(laserOn && on.mode == laserMode && on.extra == laserExtra &&
                   on.technologyName == laserTechnologyName);
        if (record) {
            laserMode = on.mode;
            laserValue = on.value;
            laserExtra = on.extra;
            laserTechnologyName = on.technologyName;
            laserOn = true;
        }
        break;
    }
    // Unlike LaserOn, this is recorded on every request and leaves laserValue and laserExtra as
    // they were.
    case actionIndex<action::LaserMachiningOn>(): {
        const auto &on = std::get<action::LaserMachiningOn>(a);
        laserMode = on.mode;
        laserTechnologyName = on.technologyName;
        laserOn = true;
        break;
    }
    case actionIndex<action::LaserOff>():
        record = laserOn;
        if (record) {
            laserOn = false;
            // Clearing the mode lets recordLaserOnMode6 switch the laser on again. The technology
            // name may stay, because LaserOn is recorded whenever laserOn is false.
            laserMode = laserValue = laserExtra = laserCorrection = 0;
        }
        break;
    case actionIndex<action::LaserCorrection>():
        laserCorrection = std::get<action::LaserCorrection>(a).side;
        break;
    case actionIndex<action::PositionLevel>(): {
        const double next = std::get<action::PositionLevel>(a).level;
        // A level that compares unordered (not a number) is never written.
        record = next < level || next > level;
        if (record) {
            level = next;
        }
        break;
    }
    case actionIndex<action::SheetThicknessMeasurement>():
        // Measurements need more than the spacing between them. With a spacing of 100 and the last
        // one at (0,0), a request at (60,80) is exactly 100 away and is dropped. A spacing of zero
        // or less keeps them all.
        if (measureSpacing > 0 && lastMeasureValid) {
            record = vngeo::squaredDistance(lastMeasurePosition, position) > measureSpacing * measureSpacing;
        }
        if (record) {
            lastMeasurePosition = position;
            lastMeasureValid = true;
        }
        break;
    case actionIndex<action::GasOff>():
        // The flag makes repeated requests harmless: only a real change between flowing and
        // stopped gas is written.
        record = gasFlowing;
        gasFlowing = false;
        break;
    case actionIndex<action::GasOn>():
        record = !gasFlowing;
        gasFlowing = true;
        break;
    // Kinds without a case, such as Feed, Wait, Comment and PartEnd, are recorded unconditionally.
    default:
        break;
    }
    if (record) {
        sheet->actions.push_back(a);
    }
}

void SheetProgramBuilder::recordComment(std::string text)
{
    recordAction(action::Comment{std::move(text)});
}

void SheetProgramBuilder::recordLaserOn(int mode, std::string technologyName, int value, int extra)
{
    recordAction(action::LaserOn{mode, std::move(technologyName), value, extra});
}

void SheetProgramBuilder::recordLaserOnMode6(std::string technologyName)
{
    // Modes 2, 4 and 6 are left as they are; from another mode the laser goes to mode 6 and keeps
    // the current extra value.
    if (laserMode == 2 || laserMode == 4 || laserMode == 6) {
        return;
    }
    recordLaserOn(6, std::move(technologyName), 0, laserExtra);
}

void SheetProgramBuilder::recordLaserOff(int argument)
{
    recordAction(action::LaserOff{argument});
}

// Limits the level to the range from minimumLevel to 120: on a 1 mm sheet, 0 becomes 4 and 200
// becomes 120. A value that is not a number passes through both comparisons and is then dropped by
// recordAction.
void SheetProgramBuilder::recordLevel(double next)
{
    recordAction(action::PositionLevel{std::min(std::max(next, minimumLevel), 120.0)});
}

void SheetProgramBuilder::flushPartEnd()
{
    // The value -2 means that nothing is pending; resetting to it keeps a part end from being
    // written twice. The value -1 is a real part end, used by finishProgram.
    if (pendingPartEnd != -2) {
        recordAction(action::PartEnd{pendingPartEnd});
        pendingPartEnd = -2;
    }
}

void SheetProgramBuilder::recordGasSuppressAndWait()
{
    recordAction(action::GasOff{});
    // The wait is recorded even when GasOff was dropped because the gas was already off.
    recordAction(action::Wait{0.15});
}

void SheetProgramBuilder::recordGasResume()
{
    recordAction(action::GasOn{});
}

void SheetProgramBuilder::recordSyncSuppressOn()
{
    recordAction(action::SyncPositioningOff{});
}

Action SheetProgramBuilder::statementAction(const ByteCodeLine &line)
{
    return action::Verbatim{line};
}

// Clears currentPolygon, so travelClearance no longer grants the longer exemption near the contour
// just cut. Code that needs a current polygon must set it after its last movement.
void SheetProgramBuilder::recordMovement(const vngeo::d2::Segment &segment, bool laserSuppressed, int jointKind,
                                         const ByteCodeLine &leadingWords)
{
    currentPolygon = -1;
    recordAction(action::Movement{segment, laserSuppressed, jointKind, leadingWords});
    position = segment.to;
}

// Only the last segment carries the joint kind; the others get 0. An empty path records nothing.
void SheetProgramBuilder::recordPath(const vngeo::d2::Path &path, bool laserSuppressed, int lastJointKind)
{
    for (std::size_t k = 0; k < path.size(); ++k) {
        recordMovement(path[k], laserSuppressed, k + 1 == path.size() ? lastJointKind : 0, {});
    }
}

// Consumes the list and shifts only the movements; laser corrections are left out. Nothing passes
// through recordAction, so the tracked position and laser state stay as they were.
std::vector<Action> SheetProgramBuilder::translatedActions(std::vector<Action> &&actions, double dx, double dy)
{
    std::vector<Action> result;
    result.reserve(actions.size());
    for (Action &a : actions) {
        if (std::holds_alternative<action::LaserCorrection>(a)) {
            continue;
        }
        if (auto *movement = std::get_if<action::Movement>(&a)) {
            movement->segment = vngeo::d2::translated(movement->segment, dx, dy);
        }
        result.push_back(std::move(a));
    }
    return result;
}

} // namespace vncam::manufacturer::trumpf::laser
