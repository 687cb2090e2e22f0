/*
 * Turns plain polygons into a working SheetProgramBuilder: each polygon becomes one contour item,
 * a PartHandler processes the items, and the builder is made over that handler. Tests then reach
 * the builder through * and -> and read or set its fields directly. The handler and the analyser
 * stay reachable too, so a test can change microjoints or answers between builder calls.
 * addObstacle and addNode write to the travel data without growing outlines or checking the
 * sheet's bounds, and dump gives the recorded actions as text to compare.
 */
#pragma once

// A sheet program builder over a few contours for the travel tests: the sheet's size and
// thickness, an optional contour analyser whose answers the test sets, and obstacles put
// straight into the builder's travel data.

#include "sheetcontours.hpp"

#include "manufacturer/trumpf/laser/integerrings.hpp"
#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace traveltest {

namespace laser = vncam::manufacturer::trumpf::laser;
using vngeo::Point2d;
using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

using sheettest::rectangle;

// Answers as the test sets them.
struct Analyser : laser::ContourAnalyser
{
    // One answer serves all paths, polygons and distances; the arguments of the calls are ignored.
    bool clear = true;
    std::array<double, 3> values{};
    bool accepts = true;

    bool isPathClear(const Path &, std::uint32_t, std::int32_t, bool, double) const override { return clear; }
    std::array<double, 3> clearanceValues(std::uint32_t, std::int32_t) const override { return values; }
    // This answer is fixed, with no field to change it.
    bool isIntervalClear(const Path &, std::uint32_t, std::uint32_t, std::uint32_t) const override { return true; }
    bool acceptsObstacle(std::uint32_t) const override { return accepts; }
};

struct SheetSize
{
    double width = 3000;
    double height = 1500;
    double thickness = 1.0;
};

// The streams are declared before the handler and the builder, which take them by reference.
// Members are destroyed in reverse order, so the streams outlive both.
struct TravelSheet
{
    std::ostringstream warnings;
    std::ostringstream errors;
    std::ostringstream log;
    std::shared_ptr<laser::PartHandler> handler;
    std::shared_ptr<Analyser> analyser;
    std::unique_ptr<laser::SheetProgramBuilder> builder;

    explicit TravelSheet(const std::vector<Polygon> &polygons, SheetSize size = {}, bool withAnalyser = false)
    {
        laser::PartHandlerInput input;
        for (const Polygon &p : polygons) {
            laser::ContourItem item;
            item.polygon = p;
            input.items.push_back(std::move(item));
        }
        handler = std::make_shared<laser::PartHandler>(std::move(input), nullptr, warnings, errors);
        // A failure is recorded with the handler's error text, but construction goes on: the
        // ASSERT macros return from the function and cannot be used in a constructor.
        EXPECT_TRUE(handler->process()) << errors.str();
        // Without this the pointer stays null, and the builder is made with no analyser.
        if (withAnalyser) {
            analyser = std::make_shared<Analyser>();
        }
        vncam::manufacturer::trumpf::LaserTechnology technology;
        technology.sheet.dimX = size.width;
        technology.sheet.dimY = size.height;
        technology.sheet.thickness = size.thickness;
        builder = std::make_unique<laser::SheetProgramBuilder>(nullptr, technology, nullptr, nullptr, handler,
                                                               analyser, log);
    }

    laser::SheetProgramBuilder &operator*() { return *builder; }
    laser::SheetProgramBuilder *operator->() { return builder.get(); }

    // An obstacle with the outline, its wider outline and nodes at the wider outline's corners.
    void addObstacle(const IntegerRing &outline, const IntegerRing &outer, std::int32_t polygon = 0)
    {
        // The box starts from the first point and grows over the rest, so the outline must not be
        // empty.
        std::array<std::int32_t, 4> box{outline.front().x, outline.front().y, outline.front().x, outline.front().y};
        for (const IntPoint &p : outline) {
            box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
        }
        builder->obstacles.push_back({box, outline, outer, polygon});
        for (const IntPoint &p : outer) {
            addNode(p);
        }
    }

    void addNode(IntPoint p)
    {
        // Both vectors grow together, since a node and its flag share one index.
        builder->travelNodes.push_back(p);
        builder->travelNodeValid.push_back(true);
    }

    // The actions recorded from index `from` on, one line each, numbers with ten digits.
    std::vector<std::string> dump(std::size_t from = 0) const
    {
        std::vector<std::string> lines;
        const auto &actions = builder->sheet->actions;
        // A start index at or past the end gives an empty list.
        for (std::size_t k = from; k < actions.size(); ++k) {
            std::ostringstream out;
            out << std::setprecision(10) << actions[k];
            lines.push_back(out.str());
        }
        return lines;
    }
};

inline IntegerRing boxRing(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

} // namespace traveltest
