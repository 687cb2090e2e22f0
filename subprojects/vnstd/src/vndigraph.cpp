#include "vndigraph.hpp"

namespace vngraph {

NotAcyclic::~NotAcyclic() = default;

} // namespace vngraph
