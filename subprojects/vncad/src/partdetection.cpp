#include "partdetection.hpp"

#include "circulartube.hpp"
#include "sheetdetection.hpp"
#include "sheetmodel.hpp"

#include <d3/brep.hpp>

#include <algorithm>
#include <array>
#include <cmath>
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

double atModelPrecision(double length, double tolerance)
{
    if (!(tolerance > 0) || !std::isfinite(tolerance) || !std::isfinite(length)) {
        return length;
    }
    // The small offset keeps a tolerance of exactly 1e-7, whose logarithm may come out a
    // hair below -7, at seven decimals.
    const int decimals = -static_cast<int>(std::floor(std::log10(tolerance) + 1e-9));
    if (decimals <= 0) {
        const double step = std::pow(10.0, -decimals);
        return std::round(length / step) * step;
    }
    // Dividing the rounded count by the exact power of ten gives the double nearest to
    // the decimal number, which prints as that number.
    const double scale = std::pow(10.0, decimals);
    const double scaled = length * scale;
    constexpr double exactIntegers = 9007199254740992.0; // 2^53
    return std::abs(scaled) < exactIntegers ? std::round(scaled) / scale : length;
}

bool isSolidOfRevolution(const Brep &brep, const vngeo::Vector<double, 3> &direction)
{
    const double n = vngeo::norm(direction);
    if (brep.faceCount() == 0 || !(n > 0)) {
        return false;
    }
    const vngeo::Vector<double, 3> axis = direction / n;
    const vngeo::Point<double, 3> centre = brep.centroid();
    const auto &box = brep.boundingBox();
    const double size = vngeo::norm(box.upper - box.lower);
    const double tolerance = std::max(brep.tolerance(), 1e-6 * size);
    constexpr std::array<double, 5> grid{0.1, 0.3, 0.5, 0.7, 0.9};
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        const vngeo::d3::FaceDescriptor face(f);
        for (const double s : grid) {
            for (const double t : grid) {
                // The normal line through p meets the axis (or runs along it) exactly when
                // p - centre, the normal and the axis lie in one plane.
                const vngeo::Point<double, 3> p = brep.facePoint(face, s, t);
                const vngeo::Vector<double, 3> normal = brep.faceNormal(face, s, t);
                if (std::abs(vngeo::dot(p - centre, vngeo::cross(normal, axis))) > tolerance) {
                    return false;
                }
            }
        }
    }
    return true;
}

PartList detectSheetParts(const Brep &brep, bool mergeFlanges)
{
    std::optional<Sheet> sheet = detectSheet(brep, mergeFlanges);
    PartList parts;
    if (!sheet) {
        return parts;
    }
    FeatureList features = createSheetModel(std::move(*sheet));
    // Rounded only now: the detection and the feature search compare face distances with
    // the thickness as it was measured.
    if (!features.empty()) {
        if (auto *built = std::get_if<Sheet>(&features.front())) {
            built->thickness = atModelPrecision(built->thickness, brep.tolerance());
        }
    }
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
