#pragma once

// Strip-packing instances of the shared nesting data (ESICUP, in the JSON form of the
// sparrow collection): the items with their allowed orientations, and the B1 sheet of the
// benchmark sheets table as the boundary. Shared by the tests and the benchmark.

#include "nesting/api/globalsettings.hpp"
#include "nesting/api/preprocessing.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace striptest {

struct StripInstance
{
    std::string name;
    double height = 0;
    double sheetLength = 0; // the B1 sheet
    std::vector<vngeo::d2::InnerOuterPolygon> parts;
    std::vector<std::vector<double>> rotations; // radians
    std::vector<std::int32_t> demands;          // instances wanted per part
};

// A sample file opened for reading; a missing one is named, not read as empty.
inline std::ifstream openSample(const std::string &path)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("missing sample file " + path);
    }
    return in;
}

// The sheet length of a column of the benchmark sheets table: 2 for B1, 4 for B2.
inline double sheetLength(const std::string &dataDir, const std::string &name, int column)
{
    std::ifstream csv = openSample(dataDir + "/nesting/results/benchmark_sheets.csv");
    std::string line;
    while (std::getline(csv, line)) {
        std::istringstream fields(line);
        std::vector<std::string> cells;
        for (std::string cell; std::getline(fields, cell, ',');) {
            cells.push_back(cell);
        }
        if (cells.size() > static_cast<std::size_t>(column) && cells.front() == name) {
            return std::stod(cells[static_cast<std::size_t>(column)]);
        }
    }
    throw std::runtime_error("no sheet in column " + std::to_string(column) + " for " + name);
}

inline double b1SheetLength(const std::string &dataDir, const std::string &name)
{
    return sheetLength(dataDir, name, 2);
}

inline StripInstance readStripInstance(const std::string &dataDir, const std::string &name)
{
    std::ifstream file = openSample(dataDir + "/nesting/strip/" + name + ".json");
    const nlohmann::json json = nlohmann::json::parse(file);
    StripInstance instance{name, json.at("strip_height").get<double>(), b1SheetLength(dataDir, name), {}, {}, {}};
    for (const auto &item : json.at("items")) {
        std::vector<vngeo::Point2d> points;
        for (const auto &p : item.at("shape").at("data")) {
            points.emplace_back(p.at(0).get<double>(), p.at(1).get<double>());
        }
        if (points.size() > 1 && points.front() == points.back()) {
            points.pop_back();
        }
        vngeo::d2::Path path;
        for (std::size_t i = 0; i < points.size(); ++i) {
            path.emplace_back(points[i], points[(i + 1) % points.size()]);
        }
        vngeo::d2::InnerOuterPolygon part;
        part.outerPolygon = vngeo::d2::oriented(vngeo::d2::Polygon(path), 1);
        instance.parts.push_back(std::move(part));
        std::vector<double> angles;
        for (const auto &degrees : item.at("allowed_orientations")) {
            angles.push_back(degrees.get<double>() * std::numbers::pi / 180);
        }
        instance.rotations.push_back(std::move(angles));
        instance.demands.push_back(item.value("demand", 1));
    }
    return instance;
}

// A short, deterministic search: three generations of 16, no stagnation or time limit,
// on two workers.
inline void useShortSearch(vnnest::api::GeneticAlgorithmSettings &ga)
{
    ga.workerCount = 2;
    ga.populationSize = 16;
    ga.eliteCount = 3;
    ga.maxGenerations = 3;
    ga.maxStagnantGenerations = 0;
    ga.timeLimit = 0;
}

inline vnnest::api::GlobalSettings stripSettings(const StripInstance &instance,
                                                 std::vector<vngeo::d2::AngleConcept> concepts)
{
    return vnnest::api::GlobalSettings(
        std::move(concepts), vngeo::d2::oriented(vngeo::d2::createRectangle(0, 0, instance.sheetLength, instance.height), 1),
        0.0, 1.0);
}

inline std::vector<vnnest::api::PreprocessedIop> stripParts(const StripInstance &instance,
                                                            const vnnest::api::GlobalSettings &settings)
{
    std::vector<vnnest::api::PreprocessedIop> parts;
    for (std::size_t i = 0; i < instance.parts.size(); ++i) {
        parts.push_back(vnnest::api::preprocessIop(instance.parts[i], instance.rotations[i], settings,
                                                   {instance.parts[i], {}}, 1, 0.0, 1, static_cast<std::int32_t>(i)));
    }
    return parts;
}

// A bin-packing instance (the Terashima sets): the number of bins of the optimum and the
// pieces of each, the bin's width and height, then per piece its vertex count and
// coordinates.
struct BinInstance
{
    double width = 0;
    double height = 0;
    std::vector<std::vector<vngeo::Point2d>> pieces;
};

inline BinInstance readBinInstance(const std::string &file)
{
    std::ifstream in = openSample(file);
    BinInstance instance;
    int bins = 0;
    in >> bins;
    for (int i = 0, skipped = 0; i < bins; ++i) {
        in >> skipped;
    }
    in >> instance.width >> instance.height;
    int vertices = 0;
    while (in >> vertices) {
        auto &piece = instance.pieces.emplace_back();
        for (int k = 0; k < vertices; ++k) {
            double x = 0;
            double y = 0;
            in >> x >> y;
            piece.emplace_back(x, y);
        }
    }
    if (instance.pieces.empty()) {
        throw std::runtime_error("no pieces in " + file);
    }
    return instance;
}

} // namespace striptest
