#pragma once

// One two-dimensional nesting run as the sheet hook describes it: the parts with their
// counts and fixed rotations, the sheet outline they go into and the run's limits.

#include "vngeo/d2/innerouterpolygon.hpp"

#include <cstdint>
#include <vector>

namespace zorv::cam {

struct NestorInput
{
    struct Part
    {
        vngeo::d2::InnerOuterPolygon iop;
        std::int32_t minCount = 0;
        std::int32_t maxCount = 0;
        // Handed on unchanged to the nesting.
        std::vector<double> fixedRotations;
    };
    std::vector<Part> parts; // in the order given
    vngeo::d2::Polygon targetBoundary;
    double nestingDistance = 0;
};

struct NestorConfig
{
    std::int32_t timeout = 0;
    std::int32_t numRelevantNestings = 0;
};

} // namespace zorv::cam
