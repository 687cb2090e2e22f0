#pragma once

// The Minkowski sum as Boost.Polygon can give it without our convolution: every pair of
// edges swept into a parallelogram, united with one copy of each operand moved by a
// vertex of the other. The peer of the no-fit and Minkowski benchmarks.

#include "intpolygon/boostadapt.hpp"
#include "intpolygon/intring.hpp"

#include <cstddef>

namespace benchpeer {

inline vngeo::d2::Internal::PolygonSet parallelogramSum(const vngeo::d2::IntegerRing &a,
                                                        const vngeo::d2::IntegerRing &b)
{
    using vngeo::d2::IntegerRing;
    using vngeo::d2::IntPoint;
    vngeo::d2::Internal::PolygonSet set;
    const auto moved = [](const IntegerRing &ring, IntPoint by) {
        IntegerRing result = ring;
        for (IntPoint &p : result) {
            p = {p.x + by.x, p.y + by.y};
        }
        return result;
    };
    vngeo::d2::Internal::insertRing(set, moved(a, b[0]));
    vngeo::d2::Internal::insertRing(set, moved(b, a[0]));
    for (std::size_t i = 0; i < a.size(); ++i) {
        const IntPoint &p = a[i];
        const IntPoint &q = a[(i + 1) % a.size()];
        for (std::size_t j = 0; j < b.size(); ++j) {
            const IntPoint &r = b[j];
            const IntPoint &s = b[(j + 1) % b.size()];
            vngeo::d2::Internal::insertRing(set, {{p.x + r.x, p.y + r.y},
                                                  {q.x + r.x, q.y + r.y},
                                                  {q.x + s.x, q.y + s.y},
                                                  {p.x + s.x, p.y + s.y}});
        }
    }
    return set;
}

} // namespace benchpeer
