#pragma once

// Whether a solid in which a sheet was found is a sheet part at all. Two rules of its
// shape, which hold whether or not a process is forced on the part (forcing passes over
// features that the flat-part steps do not make, never over what the solid is): a sheet
// is thin against its extent, so that an extruded bar cut to length, a block or a nut is
// none however its faces pair up; and a solid of revolution (a washer, rivet, rivet nut,
// pin) is a sheet part only as a flat ring or disc.

#include <optional>
#include <string>
#include <utility>

namespace vncad {
class Part;
} // namespace vncad

namespace zorv::cam {

struct TwoDimRepresentation;

// The narrower side of a sheet part's flat part is at least this many times the sheet's
// thickness. A laser-cut plate of 6 mm is wider than 30 mm; the sheets that fasteners and
// bars seem to hold are thicker than they are wide (a bar's length between its end faces,
// a nut's width across flats).
inline constexpr double minimumFlatWidthPerThickness = 5;

// The sides of the least-area rectangle around the outer contours of the flat part (arcs
// sampled), narrower side first; both 0 without contours.
[[nodiscard]] std::pair<double, double> flatPartSides(const TwoDimRepresentation &flat);

// Why a sheet of that thickness with that flat part is no sheet part: its flat part is
// narrower than minimumFlatWidthPerThickness times the thickness. Nothing when it is not.
[[nodiscard]] std::optional<std::string> thickSheetFailure(double thickness, const TwoDimRepresentation &flat);

// Why a part with a sheet is no sheet part as a solid of revolution (vncad::isSolidOfRevolution
// about the normal of its sheet's first flange face): a turned part is one only when its
// sheet alone makes it up, flat, with no other feature and every face of the solid in it.
// Nothing for a part without a sheet, for a solid that is not turned about that normal
// and for a flat ring or disc.
[[nodiscard]] std::optional<std::string> turnedPartFailure(const vncad::Part &part);

} // namespace zorv::cam
