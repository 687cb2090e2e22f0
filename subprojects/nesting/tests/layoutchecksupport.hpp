#pragma once

// The outside check of nested results: the original outlines, holes included, placed as
// the result says and handed to layoutcheck.py, which tests overlap and containment with
// shapely.

#include "nesting/api/nestingrecords.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include "testsupport.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace layouttest {

// Share of the smaller part's area up to which two parts may overlap.
inline constexpr double overlapShare = 1e-6;

inline nlohmann::json ring(const vngeo::d2::Polygon &polygon)
{
    nlohmann::json points = nlohmann::json::array();
    for (const vngeo::Point2d &p : polygon.points()) {
        points.push_back({p.x(), p.y()});
    }
    return points;
}

inline nlohmann::json placedPart(const vngeo::d2::InnerOuterPolygon &part, const vngeo::CoordinateSystem<double, 2> &at)
{
    const vngeo::d2::InnerOuterPolygon placed = vngeo::d2::transformed(vngeo::d2::InnerOuterPolygon(part), at);
    nlohmann::json holes = nlohmann::json::array();
    for (const vngeo::d2::Polygon &hole : placed.innerPolygons) {
        holes.push_back(ring(hole));
    }
    return {{"outer", ring(placed.outerPolygon)}, {"holes", holes}};
}

// Empty when every sheet passes; else the checker's report.
inline std::string layoutFaults(const vnnest::api::NestResult &result, const std::string &name)
{
    nlohmann::json layout{{"overlapShare", overlapShare}, {"sheets", nlohmann::json::array()}};
    for (const vnnest::api::Nesting &nesting : result.nestings) {
        nlohmann::json parts = nlohmann::json::array();
        for (const vnnest::api::NestedPart &p : nesting.nestedParts) {
            parts.push_back(placedPart(result.parts.at(p.partIndex).polygon, p.placement));
        }
        layout["sheets"].push_back({{"sheet", ring(result.boundaries.front().polygon)}, {"parts", parts}});
    }
    const std::string file = zorvtest::makeTempDir("layout-" + name) + "/layout.json";
    std::ofstream(file) << layout.dump();
    const std::string command = zorvtest::python() + " " + LAYOUT_CHECK_SCRIPT + " " + file;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::string report;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) {
        report += buffer;
    }
    const int status = pipe ? pclose(pipe.release()) : -1;
    return status == 0 ? std::string() : "layout check failed (" + std::to_string(status) + "):\n" + report;
}

} // namespace layouttest
