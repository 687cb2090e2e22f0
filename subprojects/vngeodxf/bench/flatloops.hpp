#pragma once

// The closed loops of a flat pattern drawing of the sample files, for benchmarks that cut
// or nest real parts: every segment of the drawing joined end to end; open chains (the
// bend lines) are left out.

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "vngeo/d2/path.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vngeobench {

inline std::vector<vngeo::d2::Path> closedLoops(std::vector<vngeo::d2::Segment> segments)
{
    const auto near = [](vngeo::Point2d a, vngeo::Point2d b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-3; };
    std::vector<vngeo::d2::Path> loops;
    while (!segments.empty()) {
        vngeo::d2::Path loop{segments.back()};
        segments.pop_back();
        bool open = false;
        while (!open && !near(loop.back().to, loop.front().from)) {
            const auto next = std::find_if(segments.begin(), segments.end(), [&](const vngeo::d2::Segment &s) {
                return near(s.from, loop.back().to) || near(s.to, loop.back().to);
            });
            open = next == segments.end();
            if (!open) {
                loop.push_back(near(next->from, loop.back().to) ? *next
                                                                : vngeo::d2::reversed(vngeo::d2::Path{*next}).front());
                segments.erase(next);
            }
        }
        if (!open) {
            loops.push_back(std::move(loop));
        }
    }
    return loops;
}

// The loops of a DXF file; throws when it cannot be read.
inline std::vector<vngeo::d2::Path> closedLoopsOfDxf(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto import = vngeo::d2::layeredFromDxf(text.str());
    if (import.status != 0) {
        throw std::runtime_error("cannot read " + file);
    }
    std::vector<vngeo::d2::Segment> segments;
    for (const auto &[layer, path] : import.layered.layeredPaths) {
        segments.insert(segments.end(), path.begin(), path.end());
    }
    return closedLoops(std::move(segments));
}

} // namespace vngeobench
