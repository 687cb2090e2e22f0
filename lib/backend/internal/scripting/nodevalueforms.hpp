#pragma once

// The script forms of the node values that zorv.node hands out and the graph manipulator
// takes back. Article attributes, sheet filters, die choices and joinings have one form for
// scripts and document files (graph/grapharchive.hpp); here are the commands, whose stored
// form differs. Nothing here writes a class version; the readers accept the older versions
// that a script states with "serialization_version" (read once per type and conversion).

#include "zorvbase/cam/workstepdataarchive.hpp"
#include "zorvbase/data/userdata.hpp"
#include "zorvbase/graph/grapharchive.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/workstep.hpp"
#include "zorvbase/graph/workstepspecific.hpp"

#include "scripting/geometryforms.hpp"

#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <array>
#include <string_view>

namespace zorv::cam {

using CoordinateSystem3d = vngeo::CoordinateSystem<double, 3>;

constexpr std::array<std::string_view, 1> vnenumNames(CommandType)
{
    return {"setColor"};
}

} // namespace zorv::cam

namespace zorv::backend {

// A CAM command as scripts see it: {"type": "setColor", "content": {"entities", "color"}}.
// The stored form of the content differs, hence this wrapper.
struct CommandForm
{
    cam::Command command;

    template <typename Archive>
    void save(Archive &ar) const
    {
        const auto &content = std::get<cam::CommandContent<cam::CommandType::setColor>>(command);
        ar(cereal::make_nvp("type", cam::CommandType::setColor),
           cereal::make_nvp("content", SetColorForm<const cam::CommandContent<cam::CommandType::setColor>>{content}));
    }
    template <typename Archive>
    void load(Archive &ar)
    {
        auto type = cam::CommandType::setColor;
        ar(cereal::make_nvp("type", type));
        auto &content = command.emplace<cam::CommandContent<cam::CommandType::setColor>>();
        ar(cereal::make_nvp("content", SetColorForm<cam::CommandContent<cam::CommandType::setColor>>{content}));
    }

private:
    template <typename Content>
    struct SetColorForm
    {
        Content &content;
        template <typename Archive>
        void serialize(Archive &ar)
        {
            ar(cereal::make_nvp("entities", content.entities), cereal::make_nvp("color", content.color));
        }
    };
};

} // namespace zorv::backend
