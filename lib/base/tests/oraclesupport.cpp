#include "oraclesupport.hpp"

#include <testsupport.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace reptest {

std::string ringJson(const vngeo::d2::Polygon &ring)
{
    std::ostringstream json;
    json.precision(17);
    json << '[';
    const auto &points = ring.points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        json << (i ? "," : "") << '[' << points[i].x() << ',' << points[i].y() << ']';
    }
    json << ']';
    return json.str();
}

std::string contourJson(const vngeo::d2::InnerOuterPolygon &contour)
{
    std::string json = "{\"outer\":" + ringJson(contour.outerPolygon) + ",\"holes\":[";
    for (std::size_t h = 0; h < contour.innerPolygons.size(); ++h) {
        json += (h ? "," : "") + ringJson(contour.innerPolygons[h]);
    }
    return json + "]}";
}

std::string runPython(const std::string &script, const std::string &arguments, const std::string &input)
{
    std::string command = zorvtest::python() + " '" + script + "' " + arguments;
    if (!input.empty()) {
        const std::string file = zorvtest::makeTempDir("oracle") + "/input.json";
        std::ofstream(file) << input;
        command += " < '" + file + "'";
    }
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            output.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    return output;
}

} // namespace reptest
