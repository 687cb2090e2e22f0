#pragma once

// A random star of the benchmarks: n vertices at even angles about the origin, each at a
// radius drawn between minRadius and maxRadius, rounded to the grid. The seed fixes the
// ring, so that every run and every peer sees the same polygon.

#include "intpolygon/intring.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace benchshapes {

inline vngeo::d2::IntegerRing starRing(std::uint32_t seed, int n, double minRadius, double maxRadius)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    vngeo::d2::IntegerRing ring;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        const double r = radius(random);
        ring.push_back({static_cast<std::int32_t>(std::lround(r * std::cos(a))),
                        static_cast<std::int32_t>(std::lround(r * std::sin(a)))});
    }
    return vngeo::d2::removeCollinearPoints(ring);
}

} // namespace benchshapes
