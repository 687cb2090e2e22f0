#pragma once

// The script forms of the node values that zorv.node hands out and the graph manipulator
// takes back: article attributes, sheet filters, die choices and tube nesting results.
// Nothing here writes a class version; the readers accept the older versions that a script
// states with "serialization_version" (read once per type and conversion).

#include <data/userdata.hpp>
#include <graph/graphnode.hpp>
#include <graph/workstep.hpp>
#include <graph/workstepspecific.hpp>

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

// Version 0 stored the two values unnamed, which no script object can give.
template <typename Archive>
void serialize(Archive &ar, BendDieChoice::BaseClass &deduction, std::uint32_t version)
{
    if (version == 0) {
        ar(deduction.roundDeduction, deduction.innerRadius);
        return;
    }
    ar(cereal::make_nvp("roundDeduction", deduction.roundDeduction),
       cereal::make_nvp("innerRadius", deduction.innerRadius));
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

namespace zorv::cam {

using CoordinateSystem3d = vngeo::CoordinateSystem<double, 3>;

template <typename Archive>
void serialize(Archive &ar, TubeNestingResult::Nesting &nesting)
{
    ar(cereal::make_nvp("transformations", nesting.transformations),
       cereal::make_nvp("multiplicity", nesting.multiplicity));
}

template <typename Archive>
void serialize(Archive &ar, TubeNestingResult &result)
{
    ar(cereal::make_nvp("inputLength", result.inputLength), cereal::make_nvp("nestings", result.nestings));
}

} // namespace zorv::cam

CEREAL_CLASS_VERSION(zorv::ArticleAttributes, 1)
CEREAL_CLASS_VERSION(zorv::legacy::Attachment, 1)
CEREAL_CLASS_VERSION(zorv::SheetFilter, 0)
CEREAL_CLASS_VERSION(zorv::BendDieChoice::BaseClass, 1)
CEREAL_CLASS_VERSION(zorv::BendDieChoice, 2)
CEREAL_CLASS_VERSION(zorv::DieChoiceMapEntry, 0)
// The 3-D coordinate system in its current form, with "unitaryMatrix".
CEREAL_CLASS_VERSION(zorv::cam::CoordinateSystem3d, 1)
