#pragma once

// The makers' flat-pattern drawings of the shared samples as the tests read them: the
// outside figures that tests/cuttingoracle.py measures with ezdxf and shapely (net area,
// holes, bend lines), and the cutting segments of a drawing, its bend lines left out.

#include "testsupport.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "vngeo/d2/segment.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace flatdrawings {

using vngeo::d2::Segment;

struct Oracle
{
    double area = 0;
    std::size_t holes = 0;
    std::vector<Segment> bendLines;
};

inline Oracle measured(const std::string &drawing, const std::string &oracleScript)
{
    const std::string out = zorvtest::makeTempDir("cuttingoracle") + "/figures.txt";
    const std::string command = zorvtest::python() + " " + oracleScript + " '" + drawing + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    std::ifstream in(out);
    Oracle o;
    in >> o.area >> o.holes;
    double x1, y1, x2, y2;
    while (in >> x1 >> y1 >> x2 >> y2) {
        o.bendLines.emplace_back(x1, y1, x2, y2);
    }
    return o;
}

inline bool isBendLine(const Segment &s, const std::vector<Segment> &bendLines)
{
    const auto near = [](vngeo::Point2d a, vngeo::Point2d b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-3; };
    for (const auto &b : bendLines) {
        if (s.type == Segment::Type::line &&
            ((near(s.from, b.from) && near(s.to, b.to)) || (near(s.from, b.to) && near(s.to, b.from)))) {
            return true;
        }
    }
    return false;
}

// Every segment of the drawing but its bend lines; empty when the drawing cannot be read.
inline std::vector<Segment> cuttingSegments(const std::string &drawing, const Oracle &oracle)
{
    std::ifstream in(drawing, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto import = vngeo::d2::layeredFromDxf(text.str());
    std::vector<Segment> cutting;
    if (import.status != 0) {
        return cutting;
    }
    for (const auto &[layer, segments] : import.layered.layeredPaths) {
        for (const auto &s : segments) {
            if (!isBendLine(s, oracle.bendLines)) {
                cutting.push_back(s);
            }
        }
    }
    return cutting;
}

} // namespace flatdrawings
