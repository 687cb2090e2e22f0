#pragma once

// The peers of the no-fit polygon benchmark: other libraries' Minkowski sums of a fixed
// ring and a reflected moving ring, in integer coordinates. Each peer's source file is
// compiled in only when its library is installed (make bench installs them) and adds
// itself to the list.

#include "nesting/intpolygon/inttypes.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nofitbench {

// Rings of points; the first the outer ring, the others holes.
using PeerPolygon = std::vector<std::vector<std::pair<double, double>>>;

struct NoFitPeer
{
    std::string who;
    // The sum of `fixed` and `reflected` (the moving ring turned through the origin).
    std::function<PeerPolygon(const vngeo::d2::IntegerRing &fixed, const vngeo::d2::IntegerRing &reflected)> sum;
    bool convexOnly = false; // compared on convex hulls
};

std::vector<NoFitPeer> &noFitPeers();

struct PeerRegistration
{
    explicit PeerRegistration(NoFitPeer peer) { noFitPeers().push_back(std::move(peer)); }
};

} // namespace nofitbench
