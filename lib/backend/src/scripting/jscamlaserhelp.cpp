// The reference of zorv.cam.laser for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by the segment and point entries below. The contour entry writes out its own vMax and
// aMax because their texts name `polygon` and give the units.
constexpr ParameterDoc vMax{"vMax", type::number, ""};
constexpr ParameterDoc aMax{"aMax", type::number, ""};

// Designated initialisers must follow the declaration order of FunctionDoc's fields: an entry may
// skip a field, as the last two skip resultDescription, but may not reorder them. Adjacent string
// literals join with nothing in between, so a space has to stand inside the quotes.
constexpr FunctionDoc functions[] = {
    {.name = "computeContourTime",
     .parameters = {{"polygon", type::polygon, "Geometry to cut"},
                    {"vMax", type::number, "Maximum velocity allowed while cutting `polygon` in mm/s"},
                    {"aMax", type::number, "Maximum acceleration allowed while cutting `polygon` in mm/s^2"}},
     .resultDescription = "The time it takes to traverse `polygon` not exceeding `vMax` and `aMax` in seconds",
     .description = "Compute the time it takes to traverse a given contour while not exceeding acceleration and "
                    "velocity thresholds"},
    {.name = "computeSegmentsTime",
     .parameters = {{"segments", type::readonlyList<type::segment>, ""}, vMax, aMax},
     .description = "Compute the time it takes to traverse a given list of segments while not exceeding "
                    "acceleration and velocity thresholds",
     .details = "The Segments do not need to form a closed path.  Potential gaps are bridged by line segments "
                "internally.\n"},
    {.name = "computePointsTime",
     .parameters = {{"points", type::readonlyList<type::point2>, ""}, vMax, aMax},
     .description = "Compute the time it takes to visit all listed points in their given order while not exceeding "
                    "acceleration and velocity thresholds"},
};

} // namespace

// The name repeats JsCamLaser::scriptName by hand and nothing here ties the two together, so a
// rename has to change both.
constexpr ModuleDoc camLaserDoc{"cam.laser", "Laser sheet cutting related functions", functions};

} // namespace zorv::backend
