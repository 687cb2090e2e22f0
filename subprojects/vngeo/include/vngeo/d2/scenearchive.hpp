#pragma once

// Stored form of scenes in the program's cereal archives, the form of the document file
// and of the scene bytes handed to scripts: the scene data, then the seven object lists in
// kind order, each object as its item, style, object data and number. A text stores its
// position and axes as a coordinate system; a group stores each element as its
// alternative number followed by the item. The scene's counter is not stored: loading
// replaces the lists and leaves the counter as it was.

#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/scene.hpp"

#include <cereal/types/string.hpp>
#include <cereal/types/variant.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>

namespace vngeo::d2 {

namespace scene {

template <typename Archive>
void serialize(Archive &archive, SceneData &data, std::uint32_t /*version*/)
{
    vngeo::Internal::storedText(archive, "material", data.material);
    archive(cereal::make_nvp("thickness", data.thickness));
    vngeo::Internal::storedText(archive, "identifier", data.identifier);
    vngeo::Internal::storedText(archive, "comment", data.comment);
    vngeo::Internal::storedText(archive, "globalMaterial", data.globalMaterial);
}

template <typename Archive>
void save(Archive &archive, const Style &style, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("strokeColor", static_cast<std::int32_t>(style.strokeColor)),
            cereal::make_nvp("strokeStyle", static_cast<std::int32_t>(style.strokeStyle)),
            cereal::make_nvp("strokeWidth", style.strokeWidth), cereal::make_nvp("fillColor", style.fillColor),
            cereal::make_nvp("fontSize", style.fontSize), cereal::make_nvp("fontFamily", style.fontFamily));
}

template <typename Archive>
void load(Archive &archive, Style &style, std::uint32_t /*version*/)
{
    std::int32_t color = 0;
    std::int32_t stroke = 0;
    archive(cereal::make_nvp("strokeColor", color), cereal::make_nvp("strokeStyle", stroke),
            cereal::make_nvp("strokeWidth", style.strokeWidth), cereal::make_nvp("fillColor", style.fillColor),
            cereal::make_nvp("fontSize", style.fontSize));
    vngeo::Internal::storedText(archive, "fontFamily", style.fontFamily);
    style.strokeColor = static_cast<Color>(color);
    style.strokeStyle = static_cast<StrokeStyle>(stroke);
}

template <typename Archive>
void serialize(Archive &archive, ObjectData &data, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("zValue", data.zValue), cereal::make_nvp("bendAngle", data.bendAngle),
            cereal::make_nvp("innerRadius", data.innerRadius));
    vngeo::Internal::storedText(archive, "upperDieGroup", data.upperDieGroup);
    vngeo::Internal::storedText(archive, "lowerDieGroup", data.lowerDieGroup);
    archive(cereal::make_nvp("sharpDeduction", data.sharpDeduction));
}

} // namespace scene

// The frame of a text: origin at the position, matrix columns the two axes.
template <typename Archive>
void save(Archive &archive, const Text &text, std::uint32_t /*version*/)
{
    CoordinateSystem<double, 2> frame;
    frame.origin = asVector(text.position);
    frame.unitaryMatrix(0, 0) = text.xAxis.x();
    frame.unitaryMatrix(1, 0) = text.xAxis.y();
    frame.unitaryMatrix(0, 1) = text.yAxis.x();
    frame.unitaryMatrix(1, 1) = text.yAxis.y();
    archive(cereal::make_nvp("text", text.text), cereal::make_nvp("coordinateSystem", frame));
}

template <typename Archive>
void load(Archive &archive, Text &text, std::uint32_t /*version*/)
{
    CoordinateSystem<double, 2> frame;
    vngeo::Internal::storedText(archive, "text", text.text);
    archive(cereal::make_nvp("coordinateSystem", frame));
    text.position = asPoint(frame.origin);
    text.xAxis = Vector2d(frame.unitaryMatrix(0, 0), frame.unitaryMatrix(1, 0));
    text.yAxis = Vector2d(frame.unitaryMatrix(0, 1), frame.unitaryMatrix(1, 1));
}

// No class version of its own.
template <typename Archive>
void serialize(Archive &archive, Group &group)
{
    archive(cereal::make_nvp("elements", group.elements));
}

template <typename Archive, typename T>
void serialize(Archive &archive, Scene::Object<T> &object, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("value", object.value), cereal::make_nvp("style", object.style),
            cereal::make_nvp("objectData", object.objectData),
            cereal::make_nvp("sequenceNumber", object.sequenceNumber));
}

template <typename Archive>
void Scene::save(Archive &archive) const
{
    archive(cereal::make_nvp("sceneData", sceneData), cereal::make_nvp("texts", texts),
            cereal::make_nvp("points", points), cereal::make_nvp("segments", segments),
            cereal::make_nvp("paths", paths), cereal::make_nvp("polygons", polygons),
            cereal::make_nvp("innerOuterPolygons", innerOuterPolygons), cereal::make_nvp("groups", groups));
}

template <typename Archive>
void Scene::load(Archive &archive)
{
    archive(cereal::make_nvp("sceneData", sceneData), cereal::make_nvp("texts", texts),
            cereal::make_nvp("points", points), cereal::make_nvp("segments", segments),
            cereal::make_nvp("paths", paths), cereal::make_nvp("polygons", polygons),
            cereal::make_nvp("innerOuterPolygons", innerOuterPolygons), cereal::make_nvp("groups", groups));
}

} // namespace vngeo::d2

// Every scene record is written with class version 0; groups and scenes carry none.
CEREAL_CLASS_VERSION(vngeo::d2::scene::SceneData, 0);
CEREAL_CLASS_VERSION(vngeo::d2::scene::Style, 0);
CEREAL_CLASS_VERSION(vngeo::d2::scene::ObjectData, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Text, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Scene::Object<vngeo::d2::Text>, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Scene::Object<vngeo::Point2d>, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Scene::Object<vngeo::d2::Segment>, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Scene::Object<vngeo::d2::Path>, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Scene::Object<vngeo::d2::Polygon>, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Scene::Object<vngeo::d2::InnerOuterPolygon>, 0);
CEREAL_CLASS_VERSION(vngeo::d2::Scene::Object<vngeo::d2::Group>, 0);
// Every stored scene object takes its geometry, style and object data, a group element its
// alternative's index.
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Scene::Object<vngeo::d2::Text>, 16);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Scene::Object<vngeo::Point2d>, 16);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Scene::Object<vngeo::d2::Segment>, 16);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Scene::Object<vngeo::d2::Path>, 16);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Scene::Object<vngeo::d2::Polygon>, 16);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Scene::Object<vngeo::d2::InnerOuterPolygon>, 16);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Scene::Object<vngeo::d2::Group>, 16);
VNGEO_STORED_ELEMENT_BYTES(vngeo::d2::Group::Element, 4);
