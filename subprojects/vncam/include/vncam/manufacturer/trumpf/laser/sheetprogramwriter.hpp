#pragma once

// The laser program of one nested sheet, written contour by contour in the cutting order:
// each contour cut whole (or evaporated) with its approach and lead-out, the head lifted
// and moved between cuts, one label per part, and the program's head and close around it.
// The builder behind it keeps the machine state and its working tables to itself.
//
// One writer serves one sheet on the caller's thread. Lengths mm.

#include "vncam/manufacturer/trumpf/laser/action.hpp"
#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vngeo/d2/polygon.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

class SheetProgramBuilder;

// Microjoint widths of a sheet: the width asked for, less 0.45 mm, plus the machine's
// joint width for the gas and thickness.
class Microjoint
{
public:
    std::string machineCode;
    double sheetThickness = 0;
    std::vector<CutTechnology> technologies;

    // The width as a whole number of the polygon's samples; never negative.
    [[nodiscard]] std::uint32_t defaultMicrojointWidth(const vngeo::d2::Polygon &polygon, std::int32_t sizeClass,
                                                       std::string_view technologyName, double width) const;
};

// 0 cutting, 1 evaporation (laser on with code 400), 2 a dot mark and 3 a circle mark at
// each stretch's approach point.
enum class CutPass : std::uint8_t { cutting = 0, evaporation = 1, dotMark = 2, circleMark = 3 };

// The sample at which the cut of a whole closed contour may start and end so that its
// last movement is at least `minimumEndLength` long (an NC program with laser correction
// must not switch the laser off after a shorter one): sample 0 when its end is long
// enough; else, from the contour's first segment on, the middle of the first segment
// whose halves are long enough; else the end of the longest segment. 0 for a contour
// without samples.
[[nodiscard]] std::uint32_t wholeContourStartSample(const vngeo::d2::Polygon &polygon, double minimumEndLength);

// The same start, among the samples at which `admits` accepts a lead-in: the sample above
// when it does, else the middle of a segment whose halves are long enough, else any sample
// whose end is long enough (spread over the contour, coarse to fine). None when `admits`
// accepts none of them.
[[nodiscard]] std::optional<std::uint32_t>
wholeContourStartSample(const vngeo::d2::Polygon &polygon, double minimumEndLength,
                        const std::function<bool(std::uint32_t)> &admits);

class SheetProgramWriter
{
public:
    // The shared objects belong to the caller; the log must outlive the writer.
    SheetProgramWriter(std::shared_ptr<const Approach> approach, LaserTechnology technology,
                       std::shared_ptr<const Microjoint> microjoint, std::shared_ptr<PartHandler> partHandler,
                       std::ostream &log);
    ~SheetProgramWriter();
    SheetProgramWriter(const SheetProgramWriter &) = delete;
    SheetProgramWriter &operator=(const SheetProgramWriter &) = delete;

    // The program head with the set-up's header statements; the set-up's footer statements
    // are kept for the close.
    void start(const ProgramSetup &setup);
    // The sample from and to which a sheet's program cuts the polygon's whole contour: one
    // where a lead-in of the technology fits in the scrap and after which the cut's last
    // movement is long enough for the laser correction to end on (wholeContourStartSample
    // with the approach planner's test). None when no sample admits a lead-in: a lead-in
    // that does not fit burns into a part, so the contour cannot be cut whole.
    [[nodiscard]] std::optional<std::uint32_t> wholeContourStart(std::string_view technologyName,
                                                                 std::uint32_t polygon) const;
    // The polygon's whole contour in increasing sample order, from and to startSample, with
    // the technology of that name (or its marks, by the pass); false when it cannot be cut.
    bool cutWholeContour(std::string_view technologyName, std::uint32_t polygon, std::uint32_t startSample,
                         CutPass pass);
    // Laser off, the post-processing of the actions, the footer statements and the end of
    // the program: the sheet with its actions. Called once.
    std::shared_ptr<Sheet> finish();
    // Total length of the cuts written so far.
    [[nodiscard]] double cutLength() const;

private:
    std::unique_ptr<SheetProgramBuilder> builder;
};

} // namespace vncam::manufacturer::trumpf::laser
