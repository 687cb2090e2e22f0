/*
 * Gives callers a small interface to SheetProgramBuilder, which holds the program state. Call
 * start first, then cutWholeContour for the contours, with a sample that wholeContourStart can
 * supply, and finish last to close the program and obtain the sheet.
 */
#include "vncam/manufacturer/trumpf/laser/sheetprogramwriter.hpp"

#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"

#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

namespace vncam::manufacturer::trumpf::laser {

// No auxiliary input or contour analyser is passed; without an analyser, qualifiesAsObstacle
// accepts no cut part as an obstacle.
SheetProgramWriter::SheetProgramWriter(std::shared_ptr<const Approach> approach, LaserTechnology technology,
                                       std::shared_ptr<const Microjoint> microjoint,
                                       std::shared_ptr<PartHandler> partHandler, std::ostream &log)
    : builder(std::make_unique<SheetProgramBuilder>(std::move(approach), std::move(technology), std::move(microjoint),
                                                    nullptr, std::move(partHandler), nullptr, log))
{
}

// Destroying the unique_ptr needs the complete builder type, which is included here.
SheetProgramWriter::~SheetProgramWriter() = default;

void SheetProgramWriter::start(const ProgramSetup &setup)
{
    // Must come first: it clears the sheet's actions and stores the header statements that
    // startProgram writes.
    builder->writeMainProgram(setup);
    builder->startProgram(false);
}

std::optional<std::uint32_t> SheetProgramWriter::wholeContourStart(std::string_view technologyName,
                                                                   std::uint32_t polygon) const
{
    const Approach &approach = *builder->approach;
    return wholeContourStartSample(builder->partHandler->polygons[polygon], laserCorrectionMinimumLength,
                                   [&](std::uint32_t sample) {
                                       return approach.admitsApproach(technologyName, polygon, sample, true);
                                   });
}

bool SheetProgramWriter::cutWholeContour(std::string_view technologyName, std::uint32_t polygon,
                                         std::uint32_t startSample, CutPass pass)
{
    // A section that starts and ends at the same sample, such as {7, 7}, stands for the full
    // round.
    const std::vector<ContourSection> wholeContour{{startSample, startSample}};
    return builder->processPolygon(technologyName, polygon, wholeContour, pass, 0.0,
                                   static_cast<std::int32_t>(startSample), true, -1, false, nullptr);
}

std::shared_ptr<Sheet> SheetProgramWriter::finish()
{
    // The close must be recorded before the sheet is returned; the caller then shares it with the
    // builder.
    builder->finishProgram();
    return builder->sheet;
}

double SheetProgramWriter::cutLength() const
{
    return builder->cutLength;
}

} // namespace vncam::manufacturer::trumpf::laser
