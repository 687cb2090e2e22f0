#pragma once

// The LST job file of the nestings of a sheet's two-dimensional representation: the job
// block that lists one program per nesting, then per nesting the sheet's set-up blocks and
// its PROGRAMM block with the NC text that cuts every contour. The parameters are the ones
// scripts give; their loader (lstcreationarchive.hpp) refuses values that would break the
// text of a machine program.

#include "vncam/manufacturer/trumpf/laser/lstenums.hpp"

#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnexception.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vncam::manufacturer::trumpf {
struct LaserTechnology;
namespace laser {
class PartHandler;
struct Sheet;
} // namespace laser
} // namespace vncam::manufacturer::trumpf

namespace zorv::cam {
struct NestingResult;
}

namespace zorv::cam::sheet {

using vncam::manufacturer::trumpf::LstEvaporateMode;
using vncam::manufacturer::trumpf::SheetCorner;
using vncam::manufacturer::trumpf::TrumpfLoadingSystem;

struct LstCreationParameters
{
    // The base of the job's and the programs' names; only its ASCII letters and digits count.
    std::string programName;
    // The laser technology table the sheets are cut with.
    std::string lttIdentifier;
    // Millimetres, finite and above 0.
    double sheetThickness = 0;
    std::string sheetMaterial;
    bool measureSheet = false;
    TrumpfLoadingSystem loadingSystem = TrumpfLoadingSystem::manual;
    LstEvaporateMode evaporate = LstEvaporateMode::none;
    SheetCorner measuringCorner = SheetCorner::lowerLeft;
    // Required, but the NC coordinates are written for the lower right stop whatever it says.
    SheetCorner sheetMetalStop = SheetCorner::lowerRight;
};

// Parameters that would put a broken value into the job's text.
class InvalidLstParameters : public VNexception
{
public:
    using VNexception::VNexception;
    ~InvalidLstParameters() override;
};

// A nesting that names a boundary or a part that the result does not hold.
class InvalidNesting : public VNexception
{
public:
    using VNexception::VNexception;
    ~InvalidNesting() override;
};

// Throws InvalidLstParameters for an apostrophe, a double quote or a control character
// (U+0000 to U+001F, U+007F) in the technology identifier or the material, and for a
// thickness that is not finite, not above 0 or above the largest length (vngeo::largestLength).
void checkLstCreationParameters(const LstCreationParameters &parameters);

// The name's ASCII letters and digits, the first 20 of them upper-cased; "ZORVPROGRAM"
// when none remain.
[[nodiscard]] std::string cleanedProgramName(const std::string &programName);

// A contour that its sheet's job leaves uncut, because no lead-in from the scrap fits it,
// and why: the job of the sheet cuts every other contour.
struct LstContourLeftOut
{
    // The nesting (one sheet layout) and its placed part (an index into nestedParts) that
    // the contour belongs to, and the part placed there (an index into parts).
    std::uint32_t nesting = 0;
    std::uint32_t placedPart = 0;
    std::uint32_t part = 0;
    // The part's contour: -1 its outline, else the index of the hole among its holes.
    std::int32_t hole = -1;
    // The contour's box on the sheet.
    vngeo::Box2d box;
    std::string reason;
};

// An LST job and the contours that it leaves uncut.
struct LstJob
{
    // "" when no correct job can be written.
    std::string text;
    std::vector<LstContourLeftOut> leftOut;
};

// The whole LST job as createLstContent writes it, with the contours that it leaves uncut;
// each of them is also named in a warning of the log.
[[nodiscard]] LstJob createLstJob(const NestingResult &nestingResult, const LstCreationParameters &parameters);

// The whole LST text; "" when no correct job can be written (the lines of the sheet
// handler's diagnostics that begin with "Error" then go to the log). What the sheet
// programs, their translation and their text report goes to the log as it comes, lines
// that begin with "Error" at error level, the others as warnings. A contour that no
// lead-in from the scrap fits is left out of its sheet's program with a warning, and the
// rest of the sheet is cut. A nesting whose boundary or part index lies outside its list
// throws InvalidNesting with "Invalid nesting: index out of range".
[[nodiscard]] std::string createLstContent(const NestingResult &nestingResult, const LstCreationParameters &parameters);

// A contour of a processed sheet that its laser program leaves out: the handler's polygon
// and why no lead-in fits it.
struct PolygonLeftOut
{
    std::uint32_t polygon = 0;
    std::string reason;
};

// The laser program of one processed sheet: every contour in the handler's cutting order,
// evaporated first as the mode says, but those at which no lead-in from the scrap fits:
// they are left out, and `leftOut` lists them in the order of the handler's polygons. Null when that order
// does not cover every contour, or a contour with a start cannot be cut. The program
// builder's warnings go to `log`.
[[nodiscard]] std::shared_ptr<const vncam::manufacturer::trumpf::laser::Sheet>
sheetLaserProgram(const std::shared_ptr<vncam::manufacturer::trumpf::laser::PartHandler> &handler,
                  const vncam::manufacturer::trumpf::LaserTechnology &technology, LstEvaporateMode evaporate,
                  std::ostream &log, std::vector<PolygonLeftOut> &leftOut);

} // namespace zorv::cam::sheet
