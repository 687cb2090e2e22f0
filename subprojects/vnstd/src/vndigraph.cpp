/*
 * Holds the out-of-line part of the cycle exception.
 */
#include "vnstd/vndigraph.hpp"

namespace vngraph {

// Defined once here, it anchors the vtable under the Itanium ABI.
NotAcyclic::~NotAcyclic() = default;

} // namespace vngraph
