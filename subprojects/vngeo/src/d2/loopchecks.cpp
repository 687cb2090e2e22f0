#include "d2/loopchecks.hpp"


#include <algorithm>
#include <cmath>
#include <string>

namespace vngeo::d2 {

namespace {

std::string pointText(Point2d p)
{
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}

// The signed distance of p from the line through a and b, positive on its left.
double sideDistance(Point2d a, Point2d b, Point2d p)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    return length > 0 ? (dx * (p.y() - a.y()) - dy * (p.x() - a.x())) / length : 0.0;
}

// p and q lie on opposite sides of the line through a and b, each farther than clearance.
bool clearlyApart(Point2d a, Point2d b, Point2d p, Point2d q, double clearance)
{
    const double dp = sideDistance(a, b, p), dq = sideDistance(a, b, q);
    return (dp > clearance && dq < -clearance) || (dp < -clearance && dq > clearance);
}

} // namespace

void checkNoCrossings(const std::vector<Segment> &pieces, double clearance, std::string_view where)
{
    std::vector<std::size_t> lines;
    std::vector<vnstd::CheckBox> boxes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Segment &s = pieces[i];
        if (isArc(s)) {
            continue;
        }
        lines.push_back(i);
        boxes.push_back({std::min(s.from.x(), s.to.x()), std::min(s.from.y(), s.to.y()), std::max(s.from.x(), s.to.x()),
                         std::max(s.from.y(), s.to.y())});
    }
    const auto crossing = vnstd::firstCrossingPair(boxes, [&](std::size_t i, std::size_t j) {
        const Segment &s = pieces[lines[i]], &t = pieces[lines[j]];
        return clearlyApart(s.from, s.to, t.from, t.to, clearance) &&
               clearlyApart(t.from, t.to, s.from, s.to, clearance);
    });
    if (crossing) {
        const Segment &s = pieces[lines[crossing->first]], &t = pieces[lines[crossing->second]];
        vnstd::checkFailed(where, "the piece " + pointText(s.from) + " - " + pointText(s.to) + " crosses the piece " +
                        pointText(t.from) + " - " + pointText(t.to));
    }
}

void checkClosedLoops(const std::vector<Polygon> &loops, double clearance, std::string_view where)
{
    for (std::size_t k = 0; k < loops.size(); ++k) {
        const Path &path = loops[k].path;
        if (path.empty()) {
            vnstd::checkFailed(where, "loop " + std::to_string(k) + " has no segment");
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            const Segment &next = path[(i + 1) % path.size()];
            if (squaredDistance(path[i].to, next.from) > clearance * clearance) {
                vnstd::checkFailed(where, "loop " + std::to_string(k) + " is open at " + pointText(path[i].to));
            }
        }
    }
}

} // namespace vngeo::d2
