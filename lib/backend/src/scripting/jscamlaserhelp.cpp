// The reference of zorv.cam.laser for the shell's help. The object has no script
// functions yet; their records join this file with them, in the object's function order.

#include "apihelp.hpp"

namespace zorv::backend {

constexpr ModuleDoc camLaserDoc{"cam.laser", "Laser sheet cutting related functions", {}};

} // namespace zorv::backend
