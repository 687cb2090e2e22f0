#include "cuttingfixtures.hpp"

#include "d3support.hpp"
#include "pathmeasures.hpp"
#include "sheetfixtures.hpp"

#include "vncad/partdetection.hpp"

#include "brepkit/brepkit.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace cuttingtest {

namespace {
template <typename T>
T valueOf(brepkit::Result<T> result, const char *what)
{
    if (!result.ok()) {
        throw std::runtime_error(std::string(what) + ": " + result.error().message);
    }
    return std::move(result).value();
}
} // namespace

double exactArea(const vngeo::d2::InnerOuterPolygon &contour)
{
    double area = std::abs(pathtest::enclosedArea(contour.outerPolygon.path));
    for (const auto &hole : contour.innerPolygons) {
        area -= std::abs(pathtest::enclosedArea(hole.path));
    }
    return area;
}

brepkit::Solid perforatedPlate(int n, double pitch, double radius, double thickness)
{
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    // The bores reach past both faces so that the cut leaves no sliver.
    constexpr double overshoot = 1;
    std::vector<brepkit::Solid> bores;
    for (int k = 0; k < n; ++k) {
        const brepkit::Placement at{{pitch * (0.5 + k % columns), pitch * (0.5 + k / columns), -overshoot}};
        bores.push_back(valueOf(brepkit::makeCylinder(at, radius, thickness + 2 * overshoot), "bore"));
    }
    auto plate = valueOf(brepkit::makeBox({0, 0, 0}, {pitch * columns, pitch * rows, thickness}), "plate");
    if (bores.empty()) {
        return plate;
    }
    return valueOf(brepkit::boolean(plate, valueOf(brepkit::compound(bores), "bores"), brepkit::BooleanOperation::subtract),
                   "perforated plate");
}

std::shared_ptr<const vncad::Part> detectedPart(const brepkit::Solid &solid)
{
    const auto brep = sheettest::brepOf(solid);
    auto parts = vncad::detectSheetParts(*brep, true);
    if (parts.empty()) {
        throw std::runtime_error("no sheet part detected");
    }
    return std::make_shared<const vncad::Part>(std::move(parts.front()));
}

std::shared_ptr<const vncad::Part> samplePart(const std::string &file)
{
    const auto brep = d3test::onlyBrep(d3test::readFile(d3test::stepSample(file)));
    if (!brep) {
        return nullptr;
    }
    auto parts = vncad::detectParts(*brep, true);
    return parts.empty() ? nullptr : std::make_shared<const vncad::Part>(std::move(parts.front()));
}

} // namespace cuttingtest
