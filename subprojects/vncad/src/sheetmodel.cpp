#include "sheetmodel.hpp"

#include <utility>

namespace vncad {

FeatureList createSheetModel(Sheet sheet)
{
    FeatureList features;
    features.emplace_back(std::move(sheet));
    return features;
}

} // namespace vncad
