#pragma once

// The script forms of the 3-D geometry values that the geometry script objects take and
// hand out: cameras, index paths into assembly trees, geometry entities and script
// segments. Include only in .cpp files; it brings in the archives of the geometry layer.

#include "scripting/bindinghelpers.hpp"

#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/scenearchive.hpp"
#include "vngeo3d/d3/archive.hpp"
#include "vngeo3d/d3/camera.hpp"
#include "zorvbase/graph/geometryentity.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <array>
#include <optional>
#include <string>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace vngeo::d3 {

template <typename Archive>
void serialize(Archive &ar, Camera3 &camera, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("eye", camera.eye), cereal::make_nvp("center", camera.center),
       cereal::make_nvp("up", camera.up));
}

} // namespace vngeo::d3

namespace zorv::backend {

// An index path as a script gives it: signed indices, so that a negative one reads and
// then addresses no node (it becomes an index beyond every node's children).
struct ScriptAssemblyPath
{
    std::vector<std::int32_t> indices;

    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("indices", indices));
    }

    [[nodiscard]] vngeo::d3::AssemblyPath path() const
    {
        vngeo::d3::AssemblyPath result;
        result.indices.reserve(indices.size());
        for (const std::int32_t index : indices) {
            result.indices.push_back(static_cast<std::uint32_t>(index));
        }
        return result;
    }
};

enum class GeometryEntityType : std::int32_t { edge = 0, face = 1 };

constexpr std::array<std::string_view, 2> vnenumNames(GeometryEntityType)
{
    return {"edge", "face"};
}

} // namespace zorv::backend

namespace zorv {

namespace detail {
// The descriptor's value: an unsigned 32-bit index as written, or -1 for no descriptor
// (the value a new entity holds).
struct EntityContent
{
    std::int64_t value = -1;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("value", value));
        if (value < -1 || value > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
            throw VNCerealException("Error loading entity descriptor: value out of range");
    }
};
struct EntityDescriptor
{
    backend::GeometryEntityType type = backend::GeometryEntityType::edge;
    EntityContent content;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("type", type), cereal::make_nvp("content", content));
    }
};

// The written descriptor: its value as an unsigned number.
struct EntityValueOut
{
    std::uint32_t value = 0;
    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("value", value));
    }
};
struct EntityDescriptorOut
{
    backend::GeometryEntityType type = backend::GeometryEntityType::edge;
    EntityValueOut content;
    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("type", type), cereal::make_nvp("content", content));
    }
};
} // namespace detail

// {"assemblyPath": {"indices"}, "descriptor": {"type": "edge" | "face", "content": {"value"}}}
template <typename Archive>
void save(Archive &ar, const GeometryEntity &entity)
{
    const auto type = entity.descriptor.index() == 0 ? backend::GeometryEntityType::edge : backend::GeometryEntityType::face;
    ar(cereal::make_nvp("assemblyPath", entity.assemblyPath),
       cereal::make_nvp("descriptor", detail::EntityDescriptorOut{type, {descriptorValue(entity)}}));
}

template <typename Archive>
void load(Archive &ar, GeometryEntity &entity)
{
    backend::ScriptAssemblyPath path;
    detail::EntityDescriptor descriptor;
    ar(cereal::make_nvp("assemblyPath", path), cereal::make_nvp("descriptor", descriptor));
    entity.assemblyPath = path.path();
    const auto index = static_cast<std::uint32_t>(descriptor.content.value);
    if (descriptor.type == backend::GeometryEntityType::edge) {
        entity.descriptor = vngeo::d3::EdgeDescriptor{index};
    } else {
        entity.descriptor = vngeo::d3::FaceDescriptor(index);
    }
}

} // namespace zorv

namespace zorv::backend {

constexpr std::array<std::string_view, 2> vnenumNames(SegmentType)
{
    return {"line", "arc"};
}

template <typename Archive>
void serialize(Archive &ar, SegmentContent<SegmentType::line> &line)
{
    ar(cereal::make_nvp("from", line.from), cereal::make_nvp("to", line.to));
}

template <typename Archive>
void serialize(Archive &ar, SegmentContent<SegmentType::arc> &arc)
{
    ar(cereal::make_nvp("from", arc.from), cereal::make_nvp("to", arc.to), cereal::make_nvp("center", arc.center),
       cereal::make_nvp("ccw", arc.ccw));
}

// The script segment {"type": "line" | "arc", "content": ...}. The type names are compared
// exactly: "Line" and "circle" are refused.
struct ScriptSegment
{
    ApiSegment segment;

    template <typename Archive>
    void save(Archive &ar) const
    {
        if (const auto *line = std::get_if<SegmentContent<SegmentType::line>>(&segment)) {
            ar(cereal::make_nvp("type", SegmentType::line), cereal::make_nvp("content", *line));
        } else {
            ar(cereal::make_nvp("type", SegmentType::arc),
               cereal::make_nvp("content", std::get<SegmentContent<SegmentType::arc>>(segment)));
        }
    }

    template <typename Archive>
    void load(Archive &ar)
    {
        SegmentType type = SegmentType::line;
        ar(cereal::make_nvp("type", type));
        if (type == SegmentType::line) {
            SegmentContent<SegmentType::line> line;
            ar(cereal::make_nvp("content", line));
            segment = line;
        } else {
            SegmentContent<SegmentType::arc> arc;
            ar(cereal::make_nvp("content", arc));
            segment = arc;
        }
    }
};

} // namespace zorv::backend

namespace zorv::backend {

// Members that are absent or null leave the style's defaults.
template <typename Archive>
void load(Archive &ar, SceneStyle &style)
{
    ar(cereal::make_nvp("strokeWidth", style.strokeWidth), cereal::make_nvp("strokeColor", style.strokeColor),
       cereal::make_nvp("fillColor", style.fillColor), cereal::make_nvp("strokeStyle", style.strokeStyle),
       cereal::make_nvp("zValue", style.zValue));
}

// A text placed in a scene: {"position": Point2, "text"}.
struct SceneLabel
{
    vngeo::Point2d position{0, 0};
    std::string text;

    template <typename Archive>
    void load(Archive &ar)
    {
        ar(cereal::make_nvp("position", position), cereal::make_nvp("text", text));
    }
};

// How a scene is rendered: the part of the plane an SVG shows, the scene's box when unset.
struct RenderSceneSettings
{
    std::optional<vngeo::Box2d> viewPort;

    template <typename Archive>
    void load(Archive &ar)
    {
        ar(cereal::make_nvp("viewPort", viewPort));
    }
};

} // namespace zorv::backend

namespace zorv::backend {

// A layer as scripts see it: {"descriptor", "number", "name"}.
struct LayerEntry
{
    std::int32_t descriptor = 0;
    std::int32_t number = 0;
    std::string name;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("descriptor", descriptor), cereal::make_nvp("number", number),
           cereal::make_nvp("name", name));
    }
};

} // namespace zorv::backend

namespace zorv::backend {

// The sheet data of a GEO drawing's header as scripts see it: {"thickness", "name",
// "material"}.
struct LayeredExtraDataEntry
{
    double thickness = 0;
    std::string name;
    std::string material;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("thickness", thickness), cereal::make_nvp("name", name),
           cereal::make_nvp("material", material));
    }
};

// A bend line of a flat part as the script gives it; all five members are required.
struct BendLineData
{
    double constructedInnerRadius = 0;
    double resultingInnerRadius = 0;
    double bendAngle = 0; // below 0: bent down
    std::int32_t bendDescriptor = 0;
    std::vector<ScriptSegment> segments;

    // Read and written alike.
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("constructedInnerRadius", constructedInnerRadius),
           cereal::make_nvp("resultingInnerRadius", resultingInnerRadius), cereal::make_nvp("bendAngle", bendAngle),
           cereal::make_nvp("bendDescriptor", bendDescriptor), cereal::make_nvp("segments", segments));
    }
};

// The flange lengths beside one bend, to the virtual sharp; bendDescriptor -1 for a bend
// without valid data.
struct BendLineFlangeLength
{
    double flangeLengthLhs = 0;
    double flangeLengthRhs = 0;
    std::int32_t bendDescriptor = 0;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("flangeLengthLhs", flangeLengthLhs), cereal::make_nvp("flangeLengthRhs", flangeLengthRhs),
           cereal::make_nvp("bendDescriptor", bendDescriptor));
    }
};

} // namespace zorv::backend

// The 3-D coordinate system's class version (1) is registered with its stored form; a
// script value with "serialization_version": 0 is read from "rotationMatrix".
CEREAL_CLASS_VERSION(zorv::backend::LayeredExtraDataEntry, 0)
