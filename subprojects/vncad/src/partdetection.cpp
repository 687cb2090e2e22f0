#include "partdetection.hpp"

#include "circulartube.hpp"
#include "sheetdetection.hpp"
#include "sheetmodel.hpp"

#include <d3/brep.hpp>

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

namespace vncad {

using vngeo::d3::Brep;

namespace detail {

double featureAreaShare(const Part &part, double shellAreaReciprocal)
{
    if (part.featureCount() == 0) {
        return 0;
    }
    const double covered = std::visit(
        [](const auto &feature) -> double {
            using T = std::decay_t<decltype(feature)>;
            if constexpr (std::is_same_v<T, Sheet>) {
                const SheetFaceSets sets = feature.faceSets();
                const Brep &brep = *feature.brep;
                return detail::meshArea(brep, sets.upperFlanges) + detail::meshArea(brep, sets.lowerFlanges)
                    + detail::meshArea(brep, sets.lowerBends) + detail::meshArea(brep, sets.upperBends);
            } else if constexpr (std::is_same_v<T, CircularTube>) {
                return detail::meshArea(*feature.brep, feature.faceUses) + detail::meshArea(*feature.brep, feature.otherFaceUses);
            } else {
                return 0.0;
            }
        },
        part.feature(0));
    return covered * shellAreaReciprocal;
}

} // namespace detail

PartList detectSheetParts(const Brep &brep, bool mergeFlanges)
{
    std::optional<Sheet> sheet = detectSheet(brep, mergeFlanges);
    PartList parts;
    if (!sheet) {
        return parts;
    }
    FeatureList features = createSheetModel(std::move(*sheet));
    parts.emplace_back(brep, std::move(features));
    return parts;
}

PartList detectCircularTubeParts(const Brep &brep)
{
    std::optional<CircularTube> tube = detectCircularTube(brep);
    PartList parts;
    if (!tube) {
        return parts;
    }
    std::vector<Feature> features;
    features.emplace_back(std::move(*tube));
    parts.emplace_back(brep, std::move(features));
    return parts;
}

PartList featureAreaRatios(PartList parts)
{
    if (parts.empty()) {
        return parts;
    }
    const double reciprocal = 1 / detail::shellArea(*parts.front().brep());
    std::vector<std::pair<std::size_t, double>> shares;
    shares.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        shares.emplace_back(i, detail::featureAreaShare(parts[i], reciprocal));
    }
    std::stable_sort(shares.begin(), shares.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    PartList ranked;
    ranked.reserve(parts.size());
    for (const auto &[index, share] : shares) {
        ranked.push_back(std::move(parts[index]));
    }
    return ranked;
}

PartList detectParts(const Brep &brep, bool mergeFlanges)
{
    PartList parts = detectSheetParts(brep, mergeFlanges);
    PartList tubes = detectCircularTubeParts(brep);
    std::move(tubes.begin(), tubes.end(), std::back_inserter(parts));
    return featureAreaRatios(std::move(parts));
}

} // namespace vncad
