// Each benchmark process runs with the malloc thresholds that the program sets at start, so
// that the program's calls and the peers' calls beside them in the process pay for the
// memory freed between calls what they pay in the program.

#include "vnstd/vnprocessmemory.hpp"

namespace {

[[maybe_unused]] const bool programMemorySettings = (vnstd::keepFreedMemory(), true);

} // namespace
