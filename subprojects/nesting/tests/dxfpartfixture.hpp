#pragma once

// Flat parts of the shared DXF drawings, read by ezdxf through dxfpart.py.

#include "vngeo/d2/innerouterpolygon.hpp"

#include "testsupport.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dxftest {

using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;

// A flat part of a DXF drawing read by ezdxf: the outline and its round holes, as chords.
inline InnerOuterPolygon dxfPart(const std::string &drawing)
{
    const std::string out = zorvtest::makeTempDir("dxfpart") + "/part.txt";
    const std::string command = zorvtest::python() + " " + DXF_PART_SCRIPT + " \"" + drawing + "\" " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out);
    std::string line;
    std::getline(file, line);
    InnerOuterPolygon part;
    std::istringstream rings(line);
    std::string ringText;
    bool outer = true;
    while (std::getline(rings, ringText, '|')) {
        std::istringstream numbers(ringText);
        std::vector<vngeo::Point2d> points;
        for (double x = 0, y = 0; numbers >> x >> y;) {
            points.emplace_back(x, y);
        }
        Path path;
        for (std::size_t i = 0; i < points.size(); ++i) {
            path.emplace_back(points[i], points[(i + 1) % points.size()]);
        }
        if (outer) {
            part.outerPolygon = oriented(Polygon(path), 1);
            outer = false;
        } else {
            part.innerPolygons.push_back(oriented(Polygon(path), -1));
        }
    }
    return part;
}

// The motor bracket of the shared drawings: an outline with seven round holes.
inline InnerOuterPolygon motorBracket()
{
    return dxfPart(zorvtest::samplePath("dxf/openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"));
}

} // namespace dxftest
