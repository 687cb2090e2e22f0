#pragma once

// The script forms of the node values that zorv.node hands out and the graph manipulator
// takes back: article attributes, sheet filters, die choices and tube nesting results.
// Nothing here writes a class version; the readers accept the older versions that a script
// states with "serialization_version" (read once per type and conversion).

#include <cam/workstepdataarchive.hpp>
#include <data/userdata.hpp>
#include <graph/graphnode.hpp>
#include <graph/workstep.hpp>
#include <graph/workstepspecific.hpp>

#include "geometryforms.hpp"

#include <vngeoarchive.hpp>
#include <vnexception.hpp>

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <array>
#include <string_view>

namespace zorv {

constexpr std::array<std::string_view, 2> vnenumNames(BendDieChoiceType)
{
    return {"database", "neutralAxis"};
}

namespace legacy {
// An attachment of the old article attributes: read, checked and dropped.
struct Attachment
{
    QString name;
    QString data;
};

template <typename Archive>
void load(Archive &ar, Attachment &attachment, std::uint32_t version)
{
    ar(cereal::make_nvp("name", attachment.name));
    if (version == 0) {
        QByteArray bytes;
        ar(cereal::make_nvp("data", bytes));
        const auto end = bytes.indexOf('\0');
        attachment.data = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    } else {
        ar(cereal::make_nvp("data", attachment.data));
    }
}
} // namespace legacy

template <typename Archive>
void save(Archive &ar, const ArticleAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("userData", attributes.userData));
}

// Version 0 held a name and attachments instead of user data; they are read and dropped.
template <typename Archive>
void load(Archive &ar, ArticleAttributes &attributes, std::uint32_t version)
{
    if (version == 0) {
        QString name;
        std::vector<legacy::Attachment> attachments;
        ar(cereal::make_nvp("name", name), cereal::make_nvp("attachments", attachments));
        attributes.userData.clear();
        return;
    }
    ar(cereal::make_nvp("userData", attributes.userData));
}

template <typename Archive>
void serialize(Archive &ar, SheetFilter &filter, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("ids", filter.ids));
}

// Versions 0 and 1 have no sharp deduction.
template <typename Archive>
void serialize(Archive &ar, BendDieChoice &choice, std::uint32_t version)
{
    ar(cereal::make_nvp("baseClass", choice.baseClass), cereal::make_nvp("upperDieGroupId", choice.upperDieGroupId),
       cereal::make_nvp("lowerDieGroupId", choice.lowerDieGroupId), cereal::make_nvp("thickness", choice.thickness),
       cereal::make_nvp("type", choice.type));
    if (version > 1) {
        ar(cereal::make_nvp("sharpDeduction", choice.sharpDeduction));
    } else {
        choice.sharpDeduction = 0;
    }
}

// The descriptor crosses as an unsigned 32-bit number.
template <typename Archive>
void save(Archive &ar, const DieChoiceMapEntry &entry, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("bendDescriptor", static_cast<std::uint32_t>(entry.bendDescriptor)),
       cereal::make_nvp("bendDieChoice", entry.bendDieChoice));
}
template <typename Archive>
void load(Archive &ar, DieChoiceMapEntry &entry, std::uint32_t /*version*/)
{
    std::uint32_t descriptor = 0;
    ar(cereal::make_nvp("bendDescriptor", descriptor), cereal::make_nvp("bendDieChoice", entry.bendDieChoice));
    entry.bendDescriptor = static_cast<std::int32_t>(descriptor);
}

} // namespace zorv

namespace zorv::cam::joining {

// The joining of a joining node: its steps in joining order.
struct Joining
{
    std::vector<JoiningStep> joiningSteps;
};

// The camera of a step as {"center", "direction", "up"}, each {"entries": [x, y, z]}; the
// fourth vector, direction x up, is derived on reading and never written.
struct CameraOrientationForm
{
    CameraOrientation &orientation;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("center", part(0)), cereal::make_nvp("direction", part(1)), cereal::make_nvp("up", part(2)));
    }
    template <typename Archive>
    void load(Archive &ar)
    {
        vngeo::Vector<double, 3> center, direction, up;
        ar(cereal::make_nvp("center", center), cereal::make_nvp("direction", direction), cereal::make_nvp("up", up));
        const std::array<double, 3> cross{direction.entries[1] * up.entries[2] - direction.entries[2] * up.entries[1],
                                          direction.entries[2] * up.entries[0] - direction.entries[0] * up.entries[2],
                                          direction.entries[0] * up.entries[1] - direction.entries[1] * up.entries[0]};
        for (std::size_t i = 0; i < 3; ++i) {
            orientation[i] = center.entries[i];
            orientation[3 + i] = direction.entries[i];
            orientation[6 + i] = up.entries[i];
            orientation[9 + i] = cross[i];
        }
    }
    [[nodiscard]] vngeo::Vector<double, 3> part(std::size_t k) const
    {
        vngeo::Vector<double, 3> v;
        for (std::size_t i = 0; i < 3; ++i) {
            v.entries[i] = orientation[3 * k + i];
        }
        return v;
    }
};

// A camera read as an optional value.
struct CameraOrientationHolder
{
    CameraOrientation orientation{};
    template <typename Archive>
    void load(Archive &ar)
    {
        CameraOrientationForm{orientation}.load(ar);
    }
};

template <typename Archive>
void serialize(Archive &ar, JoiningStepEntry &entry, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("assembly", entry.assembly));
}

template <typename Archive>
void save(Archive &ar, const JoiningStep &step, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("entries", step.entries));
    if (step.cameraOrientation) {
        CameraOrientation copy = *step.cameraOrientation;
        ar(cereal::make_nvp("cameraOrientation", CameraOrientationForm{copy}));
    }
    ar(cereal::make_nvp("comment", step.comment));
}

// Version 1 required a camera, which is read and dropped; version 0 had no comment either.
template <typename Archive>
void load(Archive &ar, JoiningStep &step, std::uint32_t version)
{
    ar(cereal::make_nvp("entries", step.entries));
    CameraOrientation camera{};
    if (version <= 1) {
        CameraOrientationForm form{camera};
        ar(cereal::make_nvp("cameraOrientation", form));
        step.cameraOrientation.reset();
    } else {
        // Read through an optional: a missing key, null and undefined mean none.
        std::optional<CameraOrientationHolder> holder;
        ar(cereal::make_nvp("cameraOrientation", holder));
        if (holder) {
            step.cameraOrientation = holder->orientation;
        } else {
            step.cameraOrientation.reset();
        }
    }
    if (version >= 1) {
        ar(cereal::make_nvp("comment", step.comment));
    } else {
        step.comment.clear();
    }
}

template <typename Archive>
void serialize(Archive &ar, Joining &joining, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("joiningSteps", joining.joiningSteps));
}

} // namespace zorv::cam::joining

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

CEREAL_CLASS_VERSION(zorv::ArticleAttributes, 1)
CEREAL_CLASS_VERSION(zorv::legacy::Attachment, 1)
CEREAL_CLASS_VERSION(zorv::SheetFilter, 0)
CEREAL_CLASS_VERSION(zorv::BendDieChoice, 2)
CEREAL_CLASS_VERSION(zorv::DieChoiceMapEntry, 0)
CEREAL_CLASS_VERSION(zorv::cam::joining::Joining, 0)
CEREAL_CLASS_VERSION(zorv::cam::joining::JoiningStep, 2)
CEREAL_CLASS_VERSION(zorv::cam::joining::JoiningStepEntry, 0)
