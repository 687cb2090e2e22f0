/*
 * Converts values between the form scripts use and the types of the geometry library: segments in
 * both directions, layer ids and drawing styles. Segments from scripts are checked and their
 * radius, centre and length worked out anew, since the script form holds only points and a
 * direction. Input that cannot be used gives an empty optional, while missing style values get
 * defaults.
 */
#include "scripting/bindinghelpers.hpp"

#include <cmath>
#include <numbers>

namespace zorv::backend {

namespace {

// Compared with squared distances, so points closer than 1e-4 count as one.
constexpr double coincident = 1e-8;

} // namespace

ApiSegment toApiSegment(const vngeo::d2::Segment &segment)
{
    if (segment.type == vngeo::d2::Segment::Type::line) {
        return SegmentContent<SegmentType::line>{segment.from, segment.to};
    }
    // Every type other than a line becomes an arc, with the direction reduced to a flag.
    return SegmentContent<SegmentType::arc>{segment.from, segment.to, segment.center,
                                            segment.type == vngeo::d2::Segment::Type::arcCcw};
}

std::optional<vngeo::d2::Segment> fromApiSegment(const ApiSegment &segment)
{
    using vngeo::squaredDistance;
    vngeo::d2::Segment result;
    if (const auto *line = std::get_if<SegmentContent<SegmentType::line>>(&segment)) {
        if (squaredDistance(line->from, line->to) < coincident) {
            return std::nullopt;
        }
        result.from = line->from;
        result.to = line->to;
        // A line has no centre or radius; these are fixed fillers.
        result.center = vngeo::Point2d{};
        result.radius = -1;
        result.length = vngeo::distance(line->from, line->to);
        result.type = vngeo::d2::Segment::Type::line;
        return result;
    }
    const auto &arc = std::get<SegmentContent<SegmentType::arc>>(segment);
    const double d0 = vngeo::distance(arc.from, arc.center);
    const double d1 = vngeo::distance(arc.to, arc.center);
    // An end on the centre leaves the arc without a usable radius.
    if (d0 * d0 < coincident || d1 * d1 < coincident) {
        return std::nullopt;
    }
    result.from = arc.from;
    result.to = arc.to;
    result.type = arc.ccw ? vngeo::d2::Segment::Type::arcCcw : vngeo::d2::Segment::Type::arcCw;
    const double chordSquared = squaredDistance(arc.from, arc.to);
    // Ends that coincide give no chord to rebuild the centre from, so the given centre is kept.
    if (chordSquared < coincident) {
        result.center = arc.center;
        result.radius = d0;
    } else {
        // The given centre may not be equally far from both ends. With centre (0,0) and ends (1,0)
        // and (0,1.2) the distances are 1 and 1.2, so r is 1.1 and the centre is moved to fit.
        const double r = (d0 + d1) / 2;
        // The chord can reach the diameter only when the centre lies between the ends, apart from
        // rounding. This is a half circle, where the two circles below would merely touch or,
        // through rounding, miss each other.
        if (chordSquared >= 4 * r * r) {
            result.radius = std::sqrt(chordSquared) / 2;
            result.center = vngeo::midpoint(arc.from, arc.to);
        } else {
            const auto [first, second] = vngeo::d2::circleIntersections(arc.from, r, arc.to, r);
            result.radius = r;
            // The two candidates mirror each other across the chord; the one nearer the given
            // centre keeps the arc on its intended side.
            result.center = squaredDistance(second, arc.center) < squaredDistance(first, arc.center) ? second : first;
        }
    }
    // Needs the ends, centre and type set above. The sweep's sign is dropped: a quarter circle of
    // radius 2 has length 3.14 in either direction.
    result.length = std::abs(vngeo::d2::sweepAngle(result)) * result.radius;
    return result;
}

} // namespace zorv::backend

namespace zorv::backend {

std::optional<std::vector<std::uint32_t>> resolveLayerDescriptors(const std::vector<std::int32_t> &ids,
                                                                  const vngeo::d2::Layered &layered)
{
    // Negative ids wrap around, -1 to 4294967295, and are then judged by the validity check like
    // any other.
    std::vector<std::uint32_t> descriptors(ids.begin(), ids.end());
    for (const std::uint32_t descriptor : descriptors) {
        // One invalid id rejects the whole list; an empty list is valid and gives an empty result.
        if (!vngeo::d2::isValidLayerDescriptor(layered, descriptor)) {
            return std::nullopt;
        }
    }
    return descriptors;
}

} // namespace zorv::backend

namespace zorv::backend {

vngeo::d2::scene::Style toSceneStyle(const SceneStyle &style)
{
    vngeo::d2::scene::Style result;
    // Defaults replace only absent values: a stroke width given as 0 stays 0.
    result.strokeColor = style.strokeColor.value_or(vngeo::d2::scene::Color::black);
    result.strokeStyle = style.strokeStyle.value_or(vngeo::d2::scene::StrokeStyle::continuous);
    result.strokeWidth = style.strokeWidth.value_or(1.0);
    result.fillColor = style.fillColor.value_or(vngeo::Vector<double, 4>{0.75, 0.75, 0.75, 1.0});
    // The font is the same for every style; scripts cannot set it through SceneStyle here.
    result.fontSize = 16.0;
    result.fontFamily = "sans-serif";
    return result;
}

vngeo::d2::scene::ObjectData toSceneItemProperties(const SceneStyle &style)
{
    vngeo::d2::scene::ObjectData data;
    // The stacking value travels apart from the style, in the object's data.
    data.zValue = style.zValue.value_or(0.0);
    return data;
}

} // namespace zorv::backend
