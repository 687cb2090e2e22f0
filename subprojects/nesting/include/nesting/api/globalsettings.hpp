#pragma once

// The settings of one nesting call: the boundary, the distance kept between parts, the
// geometric models to prepare and the parameters of the genetic algorithm. A value:
// copies own their boundary polygon with fresh caches.

#include "vngeo/d2/polygon.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vngeo::d2 {

// The geometric model of the precomputation and the nestor. Consumers walk a list of
// them and skip values other than these two.
enum class AngleConcept : std::int32_t {
    rectilinear = 0, // every edge axis-parallel
    general = 1,     // edges at any angle
};

} // namespace vngeo::d2

namespace vnnest::api {

struct BoundarySettings
{
    vngeo::d2::Polygon polygon;
    // Absolute area of the polygon given at construction; not recomputed when the
    // polygon is replaced.
    double area = 0;
    // Parts whose limit value is greater are never placed.
    double partLimit = 0;
};

struct GeneticAlgorithmSettings
{
    std::int32_t populationSize = 150;
    std::int32_t eliteCount = 10;
    std::int64_t timeLimit = 10000000; // microseconds; 0 switches the limit off
    std::int32_t maxGenerations = 50;  // 0 switches the limit off
    std::int32_t maxStagnantGenerations = 10; // 0 switches the limit off
    bool stopWhenAllPlaced = false;
    std::int32_t workerCount = 0; // 0: the hardware concurrency
    // The end of the whole nesting call's time, when it has one: past it the search stops
    // as soon as it has one placement, the placements under way before their next part.
    // Set for each search from the call's budget; never stored.
    std::optional<std::chrono::steady_clock::time_point> cutOff;
};

struct GlobalSettings
{
    // Takes over the boundary's segments; the polygon is rebuilt with caches of its own.
    GlobalSettings(std::vector<vngeo::d2::AngleConcept> &&angleConcepts, vngeo::d2::Polygon &&boundaryPolygon,
                   double nestingDistance, double partLimit);

    std::vector<vngeo::d2::AngleConcept> angleConcepts;
    BoundarySettings boundary;
    double nestingDistance = 0; // each part is grown by half of it
    bool keepHoles = true;
    bool useClusters = true;
    bool allPartsRequired = true;
    GeneticAlgorithmSettings geneticAlgorithm;
    double contourTolerance = 1.0;
};

} // namespace vnnest::api
