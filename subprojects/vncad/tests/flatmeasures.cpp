/*
 * Measures flat patterns outside the program by running a Python script and reading its JSON
 * answer from a pipe. An area is first split into regions; the largest is written to a temporary
 * file as rings of points together with the bend lines, and the path of that file goes to the
 * script.
 */
#include "flatmeasures.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "testsupport.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace flattest {

namespace {

nlohmann::json ring(const vngeo::d2::Polygon &polygon)
{
    nlohmann::json points = nlohmann::json::array();
    for (const vngeo::Point2d &p : polygon.points()) {
        points.push_back({p.x(), p.y()});
    }
    return points;
}

} // namespace

nlohmann::json flatOracle(const std::string &mode, const std::string &file)
{
    const std::string command = "'" + zorvtest::python() + "' '" VNCAD_FLAT_ORACLE "' " + mode + " '" + file + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return nullptr;
    }
    std::string text;
    char buffer[4096];
    // A line longer than the buffer arrives in pieces, which are joined here.
    while (fgets(buffer, sizeof buffer, pipe)) {
        text += buffer;
    }
    pclose(pipe);
    // The first parse reports failure without throwing, so output that is not JSON, or no output
    // at all, comes back as null.
    return nlohmann::json::parse(text, nullptr, false).is_discarded() ? nlohmann::json() : nlohmann::json::parse(text);
}

std::string writeTempFile(const std::string &name, const std::string &text)
{
    const std::string file = zorvtest::makeTempDir(name) + "/" + name + ".json";
    std::ofstream(file) << text;
    return file;
}

nlohmann::json areaMeasures(const vngeo::d2::Area &area, const std::vector<double> &bendLines)
{
    const auto regions = vngeo::d2::innerOuterPolygons(area, 1e-6, 1e-4, 1e-6);
    if (regions.empty()) {
        return nullptr;
    }
    // The sign of the area depends on the direction of the outline, so sizes are compared by
    // magnitude.
    const auto largest = std::max_element(regions.begin(), regions.end(), [](const auto &a, const auto &b) {
        return std::abs(a.outerPolygon.signedArea()) < std::abs(b.outerPolygon.signedArea());
    });
    nlohmann::json input{{"outer", ring(largest->outerPolygon)}, {"holes", nlohmann::json::array()}, {"bends", bendLines}};
    for (const auto &hole : largest->innerPolygons) {
        input["holes"].push_back(ring(hole));
    }
    return flatOracle("rings", writeTempFile("rings", input.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

} // namespace flattest
