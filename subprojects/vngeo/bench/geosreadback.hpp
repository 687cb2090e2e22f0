#pragma once

// Reading a GEOS result back as a caller would: every point of a ring (the closing
// repetition left out) summed into `read.sum` and counted in `read.points`, for the
// benchmarks that run GEOS in the same process.

#include <geos_c.h>

namespace benchpeer {

template <typename ReadBack>
void readGeosRing(GEOSContextHandle_t geos, const GEOSGeometry *ring, ReadBack &read)
{
    const GEOSCoordSequence *coordinates = GEOSGeom_getCoordSeq_r(geos, ring);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(geos, coordinates, &size);
    for (unsigned k = 0; k + 1 < size; ++k) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(geos, coordinates, k, &x, &y);
        read.sum += x + y;
        ++read.points;
    }
}

} // namespace benchpeer
