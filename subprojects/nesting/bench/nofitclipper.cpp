// Clipper 6.4.2: the sweep of one ring along the other's boundary, united with a copy of
// the operand, which together are the Minkowski sum.

#include "nofitpeers.hpp"

#include <polyclipping/clipper.hpp>

namespace nofitbench {
namespace {

ClipperLib::Path pathOf(const vngeo::d2::IntegerRing &ring)
{
    ClipperLib::Path path;
    for (const auto &p : ring) {
        path.emplace_back(p.x, p.y);
    }
    return path;
}

PeerPolygon clipperSum(const vngeo::d2::IntegerRing &fixed, const vngeo::d2::IntegerRing &reflected)
{
    ClipperLib::Paths swept;
    ClipperLib::MinkowskiSum(pathOf(reflected), pathOf(fixed), swept, true);
    ClipperLib::Path copy = pathOf(fixed);
    for (auto &p : copy) {
        p.X += reflected.front().x;
        p.Y += reflected.front().y;
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(swept, ClipperLib::ptSubject, true);
    clipper.AddPath(copy, ClipperLib::ptClip, true);
    ClipperLib::Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    PeerPolygon result;
    // Outer rings (positive orientation) first, then holes.
    for (const bool outer : {true, false}) {
        for (const auto &path : united) {
            if (ClipperLib::Orientation(path) == outer) {
                auto &ring = result.emplace_back();
                for (const auto &p : path) {
                    ring.emplace_back(static_cast<double>(p.X), static_cast<double>(p.Y));
                }
            }
        }
    }
    return result;
}

const PeerRegistration registration({"clipper", clipperSum, false});

} // namespace
} // namespace nofitbench
