#pragma once

// Small DXF texts for the reader tests: lines joined by line feeds, and drawings made of
// sections with entity groups written as (code, value) pairs.

#include "vngeodxf/d2/dxf/dxfgroups.hpp"
#include "vngeo/d2/layered.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dxftest {

// Group records of the three value kinds.
[[nodiscard]] inline vngeo::d2::dxf::GroupRecord text(int code, std::string value)
{
    return {code, vngeo::d2::dxf::GroupValue{std::move(value)}};
}

[[nodiscard]] inline vngeo::d2::dxf::GroupRecord integer(int code, int value)
{
    return {code, vngeo::d2::dxf::GroupValue{value}};
}

[[nodiscard]] inline vngeo::d2::dxf::GroupRecord real(int code, double value)
{
    return {code, vngeo::d2::dxf::GroupValue{value}};
}

// The lines, each ended by a line feed.
[[nodiscard]] std::string lines(std::initializer_list<std::string> text);

// Groups as (code, value line) pairs, written as two lines each.
using Groups = std::vector<std::pair<int, std::string>>;
[[nodiscard]] std::string groups(const Groups &g);

// A section (0 SECTION, 2 name, body, 0 ENDSEC).
[[nodiscard]] std::string section(const std::string &name, const std::string &body);

// A drawing text: an optional HEADER body, TABLES body, BLOCKS body and ENTITIES body,
// followed by EOF. Empty bodies leave their section out.
struct Drawing
{
    std::string header{};
    std::string tables{};
    std::string blocks{};
    std::string entities{};
    std::string objects{};
};
[[nodiscard]] std::string drawing(const Drawing &d);

// Entities, in group form.
[[nodiscard]] std::string line(double x1, double y1, double x2, double y2, const std::string &layer = "0");
[[nodiscard]] std::string block(const std::string &name, double baseX, double baseY, const std::string &entities);
[[nodiscard]] std::string insert(const std::string &name, double x, double y, const Groups &extra = {});
// A LAYER table of (name, colour) entries.
[[nodiscard]] std::string layerTable(const std::vector<std::pair<std::string, int>> &layers);

// The number as the shortest text that reads back to it.
[[nodiscard]] std::string number(double value);

// Every segment of every path of the drawing, in order.
[[nodiscard]] std::vector<vngeo::d2::Segment> allSegments(const vngeo::d2::Layered &layered);

[[nodiscard]] std::string readFile(const std::string &path);

} // namespace dxftest
