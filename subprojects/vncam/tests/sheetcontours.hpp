#pragma once

// Small sheets of contours for the part handler's tests: rectangles and circles, turned,
// shifted and mirrored copies, and a handler made of them with its two streams.

#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vngeo/d2/path.hpp"

#include <initializer_list>
#include <memory>
#include <sstream>
#include <vector>

namespace sheettest {

namespace laser = vncam::manufacturer::trumpf::laser;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

inline constexpr int inner = 0;
inline constexpr int outer = 1;

// A contour with the kind it is declared with.
struct Contour
{
    Polygon polygon;
    int declared = outer;
};

// Counter-clockwise from (x0, y0).
inline Polygon rectangle(double x0, double y0, double x1, double y1)
{
    return Polygon(Path{Segment({x0, y0}, {x1, y0}), Segment({x1, y0}, {x1, y1}), Segment({x1, y1}, {x0, y1}),
                        Segment({x0, y1}, {x0, y0})});
}

// One counter-clockwise arc from (cx + r, cy).
inline Polygon circle(double cx, double cy, double r)
{
    return Polygon(Path{Segment({cx + r, cy}, {cx + r, cy}, {cx, cy}, Segment::Type::arcCcw)});
}

// The same outline starting k segments later.
inline Polygon rotatedStart(const Polygon &polygon, std::size_t k)
{
    Path path = polygon.path;
    std::rotate(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(k % path.size()), path.end());
    return Polygon(std::move(path));
}

inline Polygon reversedPolygon(const Polygon &polygon)
{
    return Polygon(vngeo::d2::reversed(Path(polygon.path)));
}

// Turned about the origin, then shifted.
inline std::vector<Contour> placed(const std::vector<Contour> &contours, double angle, double dx, double dy)
{
    std::vector<Contour> out;
    for (const Contour &c : contours) {
        out.push_back({Polygon(vngeo::d2::translated(vngeo::d2::rotated(c.polygon.path, angle), dx, dy)), c.declared});
    }
    return out;
}

// Mirrored at the line x = axis / 2: x becomes axis - x.
inline std::vector<Contour> mirrored(const std::vector<Contour> &contours, double axis)
{
    vngeo::CoordinateSystem<double, 2> mirror;
    mirror.unitaryMatrix.entries = {-1, 0, 0, 1};
    mirror.origin = vngeo::Vector2d{axis, 0.0};
    std::vector<Contour> out;
    for (const Contour &c : contours) {
        out.push_back({Polygon(vngeo::d2::transformed(c.polygon.path, mirror)), c.declared});
    }
    return out;
}

inline std::vector<laser::PolygonDescriptor> descriptors(std::initializer_list<std::uint32_t> indices)
{
    std::vector<laser::PolygonDescriptor> out;
    for (const std::uint32_t i : indices) {
        out.emplace_back(i);
    }
    return out;
}

// A handler of the contours, with streams of its own.
struct Sheet
{
    std::ostringstream warnings;
    std::ostringstream errors;
    std::unique_ptr<laser::PartHandler> handler;

    explicit Sheet(const std::vector<Contour> &contours, laser::VendorExtraData marks = {})
    {
        laser::PartHandlerInput input;
        for (const Contour &c : contours) {
            laser::ContourItem item;
            item.polygon = c.polygon;
            item.data.declaredKind = c.declared;
            input.items.push_back(std::move(item));
        }
        input.extraMarks = std::move(marks);
        handler = std::make_unique<laser::PartHandler>(std::move(input), nullptr, warnings, errors);
    }
};

} // namespace sheettest
