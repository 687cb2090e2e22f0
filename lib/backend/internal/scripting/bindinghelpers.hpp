#pragma once

// Small conversions between the script's values and geometry, shared by several script
// objects. None of them fails loudly: unusable input gives an empty optional.

#include "vngeo/d2/segment.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <optional>
#include <variant>

namespace zorv::backend {

enum class SegmentType : std::int32_t { line = 0, arc = 1 };

template <SegmentType>
struct SegmentContent;

template <>
struct SegmentContent<SegmentType::line>
{
    vngeo::Point2d from;
    vngeo::Point2d to;
};

template <>
struct SegmentContent<SegmentType::arc>
{
    vngeo::Point2d from;
    vngeo::Point2d to;
    vngeo::Point2d center;
    bool ccw = true;
};

// The script's segment {"type": "line" or "arc", "content": ...}.
using ApiSegment = std::variant<SegmentContent<SegmentType::line>, SegmentContent<SegmentType::arc>>;

[[nodiscard]] ApiSegment toApiSegment(const vngeo::d2::Segment &segment);

// Nothing for a line whose ends coincide or an arc with an end at its centre; the centre
// and radius of an arc are made consistent with its end points.
[[nodiscard]] std::optional<vngeo::d2::Segment> fromApiSegment(const ApiSegment &segment);

} // namespace zorv::backend

#include "vngeo/d2/layered.hpp"

#include <vector>

namespace zorv::backend {

// The script's layer ids as descriptors of the drawing; nothing when one names no layer.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> resolveLayerDescriptors(const std::vector<std::int32_t> &ids,
                                                                                const vngeo::d2::Layered &layered);

} // namespace zorv::backend

#include "vngeo/d2/scene.hpp"

namespace zorv::backend {

// The script's style of objects added to a scene; absent members take the defaults.
struct SceneStyle
{
    std::optional<double> strokeWidth;
    std::optional<vngeo::d2::scene::Color> strokeColor;
    std::optional<vngeo::Vector<double, 4>> fillColor;
    std::optional<vngeo::d2::scene::StrokeStyle> strokeStyle;
    std::optional<double> zValue;
};

[[nodiscard]] vngeo::d2::scene::Style toSceneStyle(const SceneStyle &style);
[[nodiscard]] vngeo::d2::scene::ObjectData toSceneItemProperties(const SceneStyle &style);

} // namespace zorv::backend
