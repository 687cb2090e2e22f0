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

// Every ring of the polygons of a GEOS result (a polygon, or a collection of which the parts
// that are not polygons are passed over), read as readGeosRing reads one; the number of
// holes read.
template <typename ReadBack>
int readGeosPolygons(GEOSContextHandle_t geos, const GEOSGeometry *result, ReadBack &read)
{
    int holes = 0;
    for (int g = 0; g < GEOSGetNumGeometries_r(geos, result); ++g) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(geos, result, g);
        if (GEOSGeomTypeId_r(geos, part) != GEOS_POLYGON) {
            continue;
        }
        readGeosRing(geos, GEOSGetExteriorRing_r(geos, part), read);
        for (int h = 0; h < GEOSGetNumInteriorRings_r(geos, part); ++h) {
            readGeosRing(geos, GEOSGetInteriorRingN_r(geos, part, h), read);
            ++holes;
        }
    }
    return holes;
}

} // namespace benchpeer
