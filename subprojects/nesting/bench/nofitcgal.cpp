// CGAL 5.5: minkowski_sum_2 (reduced convolution) on exact rational coordinates.

#include "nofitpeers.hpp"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/minkowski_sum_2.h>

namespace nofitbench {
namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Polygon = CGAL::Polygon_2<Kernel>;

// Integer coordinates enter the exact kernel without rounding. CGAL's Minkowski sum expects
// counter-clockwise boundaries, so clockwise rings are reversed first.
Polygon polygonOf(const vngeo::d2::IntegerRing &ring)
{
    Polygon polygon;
    for (const auto &p : ring) {
        polygon.push_back(Kernel::Point_2(p.x, p.y));
    }
    if (polygon.is_clockwise_oriented()) {
        polygon.reverse_orientation();
    }
    return polygon;
}

// Exact coordinates become the nearby doubles that PeerPolygon holds; setOf later rounds them to
// the grid.
std::vector<std::pair<double, double>> ringOf(const Polygon &polygon)
{
    std::vector<std::pair<double, double>> ring;
    for (auto v = polygon.vertices_begin(); v != polygon.vertices_end(); ++v) {
        ring.emplace_back(CGAL::to_double(v->x()), CGAL::to_double(v->y()));
    }
    return ring;
}

// The outer boundary goes first and the holes follow, the order in which setOf tells them apart.
PeerPolygon cgalSum(const vngeo::d2::IntegerRing &fixed, const vngeo::d2::IntegerRing &reflected)
{
    const auto sum = CGAL::minkowski_sum_2(polygonOf(fixed), polygonOf(reflected));
    PeerPolygon result{ringOf(sum.outer_boundary())};
    for (auto hole = sum.holes_begin(); hole != sum.holes_end(); ++hole) {
        result.push_back(ringOf(*hole));
    }
    return result;
}

// registerNoFitBenchmarks looks for exactly this name when it adds the growth benchmark, so
// renaming the peer here would silently drop that run.
const PeerRegistration registration({"cgal", cgalSum, false});

} // namespace
} // namespace nofitbench
