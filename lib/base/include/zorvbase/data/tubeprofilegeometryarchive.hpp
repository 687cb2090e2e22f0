#pragma once

// The archive form of a tube profile geometry, for every archive: the record {"type",
// "content"} with the type by name and the content as a versioned record of its members.

#include "zorvbase/data/tubeprofilegeometry.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>

CEREAL_CLASS_VERSION(::zorv::api::RectangularTubeProfile, 0)
CEREAL_CLASS_VERSION(::zorv::api::CircularTubeProfile, 0)

namespace zorv::api {

template <class Archive>
void serialize(Archive &ar, RectangularTubeProfile &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("dimY", content.dimY), cereal::make_nvp("dimZ", content.dimZ),
       cereal::make_nvp("thickness", content.thickness));
}

template <class Archive>
void serialize(Archive &ar, CircularTubeProfile &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("outerRadius", content.outerRadius), cereal::make_nvp("thickness", content.thickness));
}

template <class Archive>
void save(Archive &ar, const TubeProfileGeometry &geometry)
{
    ar(cereal::make_nvp("type", geometry.type()));
    std::visit([&ar](const auto &content) { ar(cereal::make_nvp("content", content)); }, geometry.content);
}

template <class Archive>
void load(Archive &ar, TubeProfileGeometry &geometry)
{
    TubeProfileGeometryType type = TubeProfileGeometryType::rectangular;
    ar(cereal::make_nvp("type", type));
    switch (type) {
    case TubeProfileGeometryType::rectangular: {
        RectangularTubeProfile content;
        ar(cereal::make_nvp("content", content));
        geometry.content = content;
        return;
    }
    case TubeProfileGeometryType::circular: {
        CircularTubeProfile content;
        ar(cereal::make_nvp("content", content));
        geometry.content = content;
        return;
    }
    }
    throw VNCerealException("Error loading VNenum: bad string");
}

} // namespace zorv::api
