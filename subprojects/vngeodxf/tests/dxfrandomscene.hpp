#pragma once

// Scenes of random segments for the DXF export's tests and benchmark: lines, arcs of both
// directions and full circles, every stroke colour (or only black) and both stroke styles,
// one object in a hundred a bend line.

#include "vngeo/d2/scene.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>

namespace dxftest {

inline vngeo::d2::Scene randomSegmentScene(std::size_t count, std::uint64_t seed, bool allColours = true)
{
    using namespace vngeo::d2;
    using vngeo::Point2d;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> coordinate(-1000, 1000);
    std::uniform_real_distribution<double> radius(0.01, 300);
    std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> colour(0, 23);
    Scene s;
    s.sceneData.material = "1.4301";
    s.sceneData.thickness = 1.5;
    for (std::size_t i = 0; i < count; ++i) {
        const int k = kind(random);
        Segment segment;
        if (k < 5) {
            segment = Segment(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
        } else {
            const Point2d c(coordinate(random), coordinate(random));
            const double r = radius(random);
            const double a = angle(random);
            const double b = k >= 8 ? a : angle(random); // 8 and 9: full circles
            segment = Segment(Point2d(c.x() + r * std::cos(a), c.y() + r * std::sin(a)),
                              Point2d(c.x() + r * std::cos(b), c.y() + r * std::sin(b)), c,
                              k % 2 == 0 ? Segment::Type::arcCcw : Segment::Type::arcCw);
        }
        scene::Style style;
        style.strokeColor = allColours ? static_cast<scene::Color>(colour(random)) : scene::Color::black;
        style.strokeStyle = i % 3 == 0 ? scene::StrokeStyle::dashed : scene::StrokeStyle::continuous;
        scene::ObjectData data;
        if (i % 100 == 0) {
            data.bendAngle = angle(random);
            data.innerRadius = 1.5;
            data.upperDieGroup = "P30";
            data.lowerDieGroup = "V12";
        }
        s.add(segment, style, data);
    }
    return s;
}

} // namespace dxftest
