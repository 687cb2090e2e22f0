#include "sheetmodel.hpp"

namespace vncad {

void classifyPockets(FeatureList &)
{
}

void classifyCountersinkings(FeatureList &)
{
}

} // namespace vncad
