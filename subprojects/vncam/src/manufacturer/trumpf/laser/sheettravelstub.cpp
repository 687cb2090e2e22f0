// Temporary straight travels of the sheet program builder, until the travel planning lands.

#include "sheetprogrambuilder.hpp"

#include <algorithm>
#include <cmath>

namespace vncam::manufacturer::trumpf::laser {

// The level rises linearly from minimumLevel at a path length of 100 to 40 at 500 and is clamped
// outside that range; with minimumLevel 10, a length of 300 gives 25. minimumLevel must not exceed
// 40, since std::clamp needs ordered bounds.
double SheetProgramBuilder::travelLengthLevel(const vngeo::d2::Path &path) const
{
    const double length = vngeo::d2::length(path);
    return std::clamp(minimumLevel + (40 - minimumLevel) * 0.0025 * (length - 100), minimumLevel, 40.0);
}

double SheetProgramBuilder::travelClearance(const vngeo::d2::Path &) const
{
    return 0;
}

void SheetProgramBuilder::travelTo(LaserGas, bool, double x, double y, double minLevel)
{
    const double t = travelTime;
    const double dx = x - position.x();
    const double dy = y - position.y();
    if (dx * dx + dy * dy < 1e-8) {
        return;
    }
    const double d = std::hypot(dx, dy);
    if (t > 0.01) {
        // travelTime becomes a feed for this one travel: a distance of 100 in time 2 gives 3000.5.
        // After the path the 282000 feed is recorded and travelTime is zeroed, so the next travel
        // does not inherit it.
        recordAction(action::Feed{d / t < 1.0 / 120 ? 1.0 : std::min(d / t * 60 + 0.5, 282000.0)});
    }
    currentPolygon = -1;
    const vngeo::d2::Path path{vngeo::d2::Segment(position, {x, y})};
    if (syncSuppressAfterTravel) {
        recordSyncSuppressOn();
    }
    travelPending = false;
    if (laserOn) {
        recordLevel(std::max({travelClearance(path), minLevel, travelLengthLevel(path)}));
        recordLaserOff(3);
    }
    flushPartEnd();
    recordPath(path, false, 0);
    if (t > 0.01) {
        recordAction(action::Feed{282000.0});
    }
    travelTime = 0;
}

} // namespace vncam::manufacturer::trumpf::laser
