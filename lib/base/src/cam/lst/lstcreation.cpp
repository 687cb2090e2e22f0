/*
 * Builds the whole LST text of a nesting result: the job block, then one sheet program per
 * nesting, in order. createLstJob checks the indices first, because the later steps use them
 * untested, and then has sheetText take each nesting through job blocks, laser technology, part
 * handler, laser actions, byte code and text. A stage that fails makes the sheet's text empty, and
 * that empties the whole job, so no partial text is returned. Messages use two streams: a report
 * per sheet, which is logged each time, and diagnostics shared by the sheets, which are logged on
 * failure.
 */
#include "zorvbase/cam/lst/lstcreation.hpp"

#include "cam/lst/jobblock.hpp"
#include "cam/lst/parthandlerinput.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "vncam/manufacturer/trumpf/laser/action.hpp"
#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"
#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"
#include "vncam/manufacturer/trumpf/laser/program.hpp"
#include "vncam/manufacturer/trumpf/laser/programbuilder.hpp"
#include "vngeo/modellimits.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <sstream>

namespace zorv::cam::sheet {

namespace trumpf = vncam::manufacturer::trumpf;
namespace laser = vncam::manufacturer::trumpf::laser;

InvalidLstParameters::~InvalidLstParameters() = default;
InvalidNesting::~InvalidNesting() = default;

namespace {

// Characters that would end a text value or a line of the job's text.
bool breaksText(const std::string &text)
{
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 umlaut are negative and would pass for
        // control characters: 0xC3 reads as -61, below 0x20. The cast lets such text through.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\'' || c == '"' || u < 0x20 || u == 0x7f) {
            return true;
        }
    }
    return false;
}

// The sheet of the nesting's own boundary, and parts that exist.
void checkIndices(const NestingResult &nestingResult)
{
    for (const NestingResult::Nesting &nesting : nestingResult.nestings) {
        // An index equal to the size is already out of range. A nesting without parts passes if
        // its boundary exists.
        bool valid = nesting.boundaryIndex < nestingResult.boundaries.size();
        for (const NestingResult::NestedPart &placed : nesting.nestedParts) {
            valid = valid && placed.partIndex < nestingResult.parts.size();
        }
        if (!valid) {
            throw InvalidNesting("Invalid nesting: index out of range");
        }
    }
}

// The lines of a report in the log: those that begin with "Error" as errors, the
// others, unless errorsOnly, as warnings.
void logLines(const std::string &report, bool errorsOnly)
{
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // The writers of a report depend on this prefix: a line must start with exactly "Error" to
        // be logged as an error and to be kept under errorsOnly.
        if (line.starts_with("Error")) {
            spdlog::error("{}", line);
        } else if (!errorsOnly && !line.empty()) {
            spdlog::warn("{}", line);
        }
    }
}

// The warning that names a contour left out of the job: the sheet and its program, the
// part's contour, its size and place, and why.
std::string leftOutWarning(const LstContourLeftOut &contour, std::uint32_t polygon, const std::string &program)
{
    const vngeo::Box2d &box = contour.box;
    const std::string what =
        contour.hole < 0 ? fmt::format("the outline of part {} (placed part {})", contour.part, contour.placedPart)
                         : fmt::format("hole {} of part {} (placed part {})", contour.hole, contour.part,
                                       contour.placedPart);
    // The text begins with "Warning", so logLines logs it as a warning, and its line break keeps
    // the next message on a line of its own.
    return fmt::format("Warning: sheet {} (program {}), contour {}: {}, {:.3f} x {:.3f} mm from ({:.3f}, {:.3f}) to "
                       "({:.3f}, {:.3f}), is left out of the job{}: {}.\n",
                       contour.nesting, program, polygon, what, box.upper.x() - box.lower.x(),
                       box.upper.y() - box.lower.y(), box.lower.x(), box.lower.y(), box.upper.x(), box.upper.y(),
                       contour.hole < 0 ? " and the part is not cut free" : "", contour.reason);
}

// The LST text of one nesting's sheet program; "" when it cannot be written. The sheet
// program's builder, its translation and its writers report to `report`, and so do the
// warnings of the contours it leaves out, which `leftOut` gets.
std::string sheetText(const NestingResult &nestingResult, std::size_t index, const std::string &name,
                      const LstCreationParameters &parameters, std::ostream &diagnostics, std::ostream &report,
                      std::vector<LstContourLeftOut> &leftOut)
{
    const NestingResult::Nesting &nesting = nestingResult.nestings[index];
    const vngeo::Box2d &box = nestingResult.boundaries[nesting.boundaryIndex].polygon.boundingBox();
    trumpf::LstJobInfo info;
    // The same name and index go into the job block's table, so the program listed there is the
    // one written here.
    info.programNumber = numberedProgramName(name, static_cast<std::uint32_t>(index));
    info.machine = "L41";
    info.material = parameters.sheetMaterial;
    // The size is the box's extent, not its upper corner: a boundary from x = 10 to x = 3010 gives
    // 3000.
    info.sheetSizeX = box.upper.x() - box.lower.x();
    info.sheetSizeY = box.upper.y() - box.lower.y();
    info.sheetThickness = parameters.sheetThickness;
    info.lttIdentifier = parameters.lttIdentifier;
    info.loadingSystem = parameters.loadingSystem;
    info.measureSheet = parameters.measureSheet;
    info.nanoJoints = false;
    info.programRuns = static_cast<std::uint32_t>(nesting.multiplicity);
    info.measuringCorner = parameters.measuringCorner;
    // The NC coordinates are those of a sheet stopped at its lower right corner.
    info.sheetStopCorner = SheetCorner::lowerRight;

    // The job blocks come first because the later stages read them: the technology is extracted
    // from them, the handler reads its part list there, and the builder takes them as its source.
    auto job = std::make_shared<trumpf::Program>(trumpf::makeJobBlocks(info), &diagnostics, &diagnostics);
    job->prune();
    const std::shared_ptr<const trumpf::Program> sharedJob = job;
    const std::optional<trumpf::LaserTechnology> technology = trumpf::extractLaserTechnology(*sharedJob, {}, {}, {});
    if (!technology) {
        return {};
    }

    // Holds one origin per polygon, indexed by the handler's polygon number, and so leads from a
    // contour back to its placed part and hole.
    std::vector<ContourOrigin> origins;
    auto handler = std::make_shared<laser::PartHandler>(createPartHandlerInput(nesting, nestingResult, &origins),
                                                        nullptr, diagnostics, diagnostics);
    handler->startCornerRadius = 0.0;
    handler->cornerArcRadiusLimit = 0.0;
    if (!handler->process()) {
        return {};
    }
    handler->readPartList(*sharedJob);
    handler->assignContourCodes(technology->sheet.thickness);

    std::vector<PolygonLeftOut> polygonsLeftOut;
    const std::shared_ptr<const laser::Sheet> program =
        sheetLaserProgram(handler, *technology, parameters.evaporate, report, polygonsLeftOut);
    // This runs before the null test below, so the warnings reach the report even when the sheet
    // program fails.
    for (const PolygonLeftOut &polygon : polygonsLeftOut) {
        const ContourOrigin &origin = origins[polygon.polygon];
        // The placed part counts within this nesting, the part index within the whole result: two
        // copies of part 0 can be placed parts 0 and 1, both with part index 0.
        LstContourLeftOut contour{static_cast<std::uint32_t>(index), origin.placedPart,
                                  nesting.nestedParts[origin.placedPart].partIndex, origin.hole,
                                  handler->polygons[polygon.polygon].boundingBox(), polygon.reason};
        report << leftOutWarning(contour, polygon.polygon, info.programNumber);
        leftOut.push_back(std::move(contour));
    }
    if (!program) {
        return {};
    }
    trumpf::ActionTranslator translator;
    translator.actions = std::make_shared<const std::vector<laser::Action>>(program->actions);
    translator.errorStream = &report;
    // Success and the presence of a value are both tested, here and in the next stages, because
    // the value is dereferenced straight after.
    if (!trumpf::translateLaserActions(translator) || !translator.byteCode) {
        return {};
    }
    trumpf::ProgramBuilder builder;
    builder.source = sharedJob;
    builder.mainByteCode = std::make_shared<const trumpf::ProgramByteCode>(std::move(*translator.byteCode));
    builder.warnings = &report;
    builder.errors = &report;
    if (!builder.build() || !builder.result) {
        return {};
    }
    trumpf::LstTextWriter writer{builder.result, &report, true, nullptr};
    if (!writer.writeNcText() || !writer.text) {
        return {};
    }
    return *writer.text;
}

} // namespace

// Throws at the first value that the job's text cannot carry. createLstJob takes its parameters as
// given, so this check belongs before it.
void checkLstCreationParameters(const LstCreationParameters &parameters)
{
    if (breaksText(parameters.lttIdentifier) || breaksText(parameters.sheetMaterial)) {
        throw InvalidLstParameters("a quote or a control character in lttIdentifier or sheetMaterial");
    }
    // The job writes the thickness as it stands: a length no sheet can have would fill it
    // with hundreds of digits.
    if (!std::isfinite(parameters.sheetThickness) || parameters.sheetThickness <= 0
        || parameters.sheetThickness > vngeo::largestLength) {
        // NaN, infinity, 0 and negative values end here, while largestLength itself still passes.
        // The limit in the message is plain text and has to follow that constant.
        throw InvalidLstParameters("sheetThickness must be a finite number above 0 and at most 1e8");
    }
}

// Reduces a free name to at most 20 capitals and digits: "Halter-12 b" becomes "HALTER12B". A name
// with nothing usable in it, such as "--", gets the fixed fallback.
std::string cleanedProgramName(const std::string &programName)
{
    std::string name;
    for (const char c : programName) {
        // Explicit ranges keep the locale out of it, and the bytes of non-ASCII letters drop out:
        // "Tür" leaves "Tr".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            name.push_back(c);
        }
    }
    if (name.empty()) {
        return "ZORVPROGRAM";
    }
    // The nesting's index is appended after this cut, so a name of 20 characters gives program
    // names of 21 or more.
    name.resize(std::min<std::size_t>(name.size(), 20));
    for (char &c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

LstJob createLstJob(const NestingResult &nestingResult, const LstCreationParameters &parameters)
{
    checkIndices(nestingResult);
    const std::string name = cleanedProgramName(parameters.programName);
    LstJob job{createJobBlockText(name, nestingResult), {}};
    if (job.text.empty()) {
        return {};
    }
    // One stream for the diagnostics of every sheet of the call.
    std::ostringstream diagnostics;
    for (std::size_t i = 0; i < nestingResult.nestings.size(); ++i) {
        std::ostringstream report;
        // job.leftOut grows from sheet to sheet, and its entries carry the index of their nesting.
        const std::string sheet = sheetText(nestingResult, i, name, parameters, diagnostics, report, job.leftOut);
        // Logging comes before the test for an empty sheet, so a failed sheet's own messages are
        // not lost.
        logLines(report.str(), false);
        if (sheet.empty()) {
            // The reasons of a failed job, from the handler's diagnostics.
            logLines(diagnostics.str(), true);
            // The default job drops the text of earlier sheets and the list of left-out contours
            // as well.
            return {};
        }
        job.text += sheet;
    }
    return job;
}

std::string createLstContent(const NestingResult &nestingResult, const LstCreationParameters &parameters)
{
    // The list of left-out contours is lost here and remains only as warnings in the log; a caller
    // that must act on them needs createLstJob.
    return createLstJob(nestingResult, parameters).text;
}

} // namespace zorv::cam::sheet
