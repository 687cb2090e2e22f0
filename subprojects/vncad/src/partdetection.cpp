#include "vncad/partdetection.hpp"

#include "circulartube.hpp"
#include "sheetdetection.hpp"
#include "sheetmodel.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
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

namespace {

// The condition at a point p of a face: the normal line through p meets the line through
// c along the axis (or runs along it) within `tolerance` exactly when p - c, the normal
// and the axis lie in one plane, |dot(p - c, m)| <= tolerance with m = normal x axis.
struct RevolutionCondition
{
    vngeo::Point<double, 3> p;
    vngeo::Vector<double, 3> m;
};

// Calls `holds` with the condition of each point of a grid on every face, in face order,
// until it returns false; whether it never did.
template<class Holds>
bool allRevolutionConditions(const Brep &brep, const vngeo::Vector<double, 3> &axis, Holds &&holds)
{
    constexpr std::array<double, 5> grid{0.1, 0.3, 0.5, 0.7, 0.9};
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        const vngeo::d3::FaceDescriptor face(f);
        for (const double s : grid) {
            for (const double t : grid) {
                const vngeo::Point<double, 3> p = brep.facePoint(face, s, t);
                const vngeo::Vector<double, 3> m = vngeo::cross(brep.faceNormal(face, s, t), axis);
                if (!holds(RevolutionCondition{p, m})) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Whether the conditions can hold for one line along the axis at all, wherever it runs:
// false only where they cannot, so that the solid's centroid (a volume integral, far
// dearer than the face points) is needed only where no such proof comes early. Each
// condition is a strip of the plane across the axis that the line's trace must lie in;
// the first two strips across each other bound a parallelogram, and a later strip that
// misses it by more than the tolerance (kept for the rounding of the corners) rules every
// line out.
bool mayBeSolidOfRevolution(const Brep &brep, const vngeo::Vector<double, 3> &axis, double tolerance)
{
    using V2 = vngeo::Vector<double, 2>;
    const vngeo::Vector<double, 3> across =
        std::abs(axis.x()) < 0.6 ? vngeo::Vector<double, 3>(1, 0, 0) : vngeo::Vector<double, 3>(0, 1, 0);
    const vngeo::Vector<double, 3> e1 = vngeo::cross(axis, across) / vngeo::norm(vngeo::cross(axis, across));
    const vngeo::Vector<double, 3> e2 = vngeo::cross(axis, e1);
    struct Strip
    {
        V2 m;
        double offset;
    };
    std::optional<Strip> first;
    std::optional<std::array<V2, 4>> corners;
    return allRevolutionConditions(brep, axis, [&](const RevolutionCondition &c) {
        const Strip strip{V2(vngeo::dot(c.m, e1), vngeo::dot(c.m, e2)),
                          vngeo::dot(c.p - vngeo::Point<double, 3>(0, 0, 0), c.m)};
        const double length = vngeo::norm(strip.m);
        if (!std::isfinite(strip.offset) || !std::isfinite(length)) {
            return true; // a point the centroid's test lets pass as well
        }
        if (corners) {
            double low = std::numeric_limits<double>::infinity(), high = -low;
            for (const V2 &x : *corners) {
                const double value = vngeo::dot(strip.m, x) - strip.offset;
                low = std::min(low, value);
                high = std::max(high, value);
            }
            return low <= 2 * tolerance && high >= -2 * tolerance;
        }
        if (!(length > 1e-6)) {
            return true; // a normal along the axis bounds nothing
        }
        if (!first) {
            first = strip;
            return true;
        }
        const double det = vngeo::cross(first->m, strip.m);
        if (std::abs(det) > 1e-3 * vngeo::norm(first->m) * length) {
            std::array<V2, 4> at;
            std::size_t k = 0;
            for (const double a : {-tolerance, tolerance}) {
                for (const double b : {-tolerance, tolerance}) {
                    // first.m . x = first.offset + a, strip.m . x = strip.offset + b
                    const double r = first->offset + a, q = strip.offset + b;
                    at[k++] = V2((r * strip.m.y() - q * first->m.y()) / det, (first->m.x() * q - strip.m.x() * r) / det);
                }
            }
            corners = at;
        }
        return true;
    });
}

} // namespace

bool isSolidOfRevolution(const Brep &brep, const vngeo::Vector<double, 3> &direction)
{
    const double n = vngeo::norm(direction);
    if (brep.faceCount() == 0 || !(n > 0)) {
        return false;
    }
    const vngeo::Vector<double, 3> axis = direction / n;
    const auto &box = brep.boundingBox();
    const double size = vngeo::norm(box.upper - box.lower);
    const double tolerance = std::max(brep.tolerance(), 1e-6 * size);
    if (!mayBeSolidOfRevolution(brep, axis, tolerance)) {
        return false;
    }
    const vngeo::Point<double, 3> centre = brep.centroid();
    return allRevolutionConditions(brep, axis, [&](const RevolutionCondition &c) {
        return !(std::abs(vngeo::dot(c.p - centre, c.m)) > tolerance);
    });
}

PartList detectSheetParts(const Brep &brep, bool mergeFlanges, std::string *failure)
{
    std::optional<Sheet> sheet = detectSheet(brep, mergeFlanges, failure);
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
