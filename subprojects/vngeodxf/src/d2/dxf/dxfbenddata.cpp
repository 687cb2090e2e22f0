// The bend annotation of a bend line: ten "KEY: value" lines that CAM systems read from
// the extended data of the bend line's entities.

#include "vngeodxf/d2/dxf/dxfexport.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vngeo::d2::dxf {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double inversePi = 0.3183098861837907;
// A bend within this of +-pi (30 degrees) is a hem.
constexpr double hemRange = 0.5235987755982988; // pi / 6

// std::to_chars writes "." whatever the locale, as printf's %f and %g would in the C
// locale.
std::string formatted(double value, std::chars_format format, int precision)
{
    char buffer[400]; // %f of the largest double has 309 integer digits
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

// Fixed point with six decimals (3 gives "3.000000", -0.0 gives "-0.000000").
std::string fixed6(double value)
{
    return formatted(value, std::chars_format::fixed, 6);
}

// Six significant digits, trailing zeros dropped, exponent form outside 1e-4..1e6.
std::string general6(double value)
{
    return formatted(value, std::chars_format::general, 6);
}

} // namespace

std::vector<std::string> bendDataLines(const scene::ObjectData &objectData, const scene::SceneData &sceneData)
{
    const double g = objectData.bendAngle;
    const bool hem = std::abs(g + pi) < hemRange || std::abs(g - pi) < hemRange;
    // 180 degrees minus the size of the bend angle, with the bend angle's sign.
    const double openingAngle = g >= 0 ? (1 - g * inversePi) * 180 : (g * inversePi + 1) * -180;

    const std::string material = sceneData.material == "1.0038" ? std::string("St37") : sceneData.material;
    std::string tenthThickness = general6(sceneData.thickness * 10);
    if (tenthThickness.size() < 2) {
        tenthThickness.insert(0, 2 - tenthThickness.size(), '0');
    }
    const char *preAngle = "0.000000";
    if (hem) {
        preAngle = g >= 0 ? "30.000000" : "-30.000000";
    }
    return {"TC_MATERIAL: " + material + "-" + tenthThickness,
            "TC_THICKNESS: " + fixed6(sceneData.thickness),
            std::string("TC_BEND_PROCESS: ") + (hem ? "HEM" : "NORMAL"),
            std::string("TC_BEND_METHOD: ") + (hem ? "0" : "2"),
            "TC_BEND_ANGLE: " + fixed6(openingAngle),
            std::string("TC_BEND_PREANGLE: ") + preAngle,
            "TC_BEND_RADIUS: " + fixed6(objectData.innerRadius),
            "TC_BEND_FACTOR: " + fixed6(objectData.sharpDeduction),
            "TC_BEND_PISTON_ID: " + objectData.upperDieGroup,
            "TC_BEND_DIE_ID: " + objectData.lowerDieGroup};
}

} // namespace vngeo::d2::dxf
