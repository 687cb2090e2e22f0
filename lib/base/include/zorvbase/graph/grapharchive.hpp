#pragma once

// The archive forms of the graph's records and of the node values that scripts read and
// change (article attributes, sheet filters, die choices, joinings), with their class
// versions: one form per type for the document file and the script forms alike. Where the
// two differ (the camera of a joining step, the lists that the document file checks
// against the bytes left), the form asks documentArchive<Archive>.

#include "zorvbase/cam/optionsarchive.hpp"
#include "zorvbase/cam/workstepdataarchive.hpp"
#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/workstepspecific.hpp"

#include "vngeo3d/d3/archive.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zorv {

constexpr std::array<std::string_view, 2> vnenumNames(BendDieChoiceType)
{
    return {"database", "neutralAxis"};
}

namespace legacy {
// An attachment of old article attributes and graph data: read, checked and dropped.
struct Attachment
{
    QString name;
    QString data;
};

// Version 0 held the data as bytes, read as UTF-8 up to the first zero byte.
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
template <typename Archive>
void save(Archive &ar, const Attachment &attachment, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("name", attachment.name), cereal::make_nvp("data", attachment.data));
}

// A list of attachments, read only to be dropped.
template <typename Archive>
void dropAttachments(Archive &ar)
{
    std::vector<Attachment> attachments;
    zorv::Internal::loadList(ar, "attachments", attachments, 16);
}
} // namespace legacy

// ---- graph data

template <typename Archive>
void save(Archive &ar, const GraphData &data, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("userData", data.userData()),
       cereal::make_nvp("structureVersion", static_cast<std::int32_t>(data.structureVersion())));
}

// Version 2 had no structure version, 1 and 0 a name and attachments (0 also an assembly)
// instead of user data; all of them read as structure version 0, which the loader migrates.
template <typename Archive>
void load(Archive &ar, GraphData &data, std::uint32_t version)
{
    if (version >= 3) {
        UserData user;
        std::int32_t structure = 0;
        ar(cereal::make_nvp("userData", user), cereal::make_nvp("structureVersion", structure));
        data.setUserData(std::move(user));
        data.setStructureVersion(static_cast<std::uint32_t>(structure));
        return;
    }
    if (version == 2) {
        UserData user;
        ar(cereal::make_nvp("userData", user));
        data.setUserData(std::move(user));
    } else if constexpr (documentArchive<Archive>) {
        QString name;
        ar(name);
        if (version == 0) {
            std::shared_ptr<const vngeo::d3::Assembly> assembly;
            ar(assembly);
        }
        legacy::dropAttachments(ar);
    }
    data.setStructureVersion(0);
}

// ---- arcs

namespace cam {
template <typename Archive>
void serialize(Archive &ar, IndividualSource &source, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("assembly", source.assembly));
}
} // namespace cam

template <typename Archive>
void save(Archive &ar, const ArcData &data, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("individualSources", data.individualSources));
}

template <typename Archive>
void load(Archive &ar, ArcData &data, std::uint32_t /*version*/)
{
    zorv::Internal::loadList(ar, "individualSources", data.individualSources, 4);
}

// ---- node attributes

template <typename Archive>
void serialize(Archive &ar, GraphNodeAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processType", attributes.processType), cereal::make_nvp("processId", attributes.processId));
}

// Version 0 held a name before the options.
template <typename Archive>
void save(Archive &ar, const InitialGraphNodeAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("createWorkStepOptions", attributes.createWorkStepOptions));
}
template <typename Archive>
void load(Archive &ar, InitialGraphNodeAttributes &attributes, std::uint32_t version)
{
    if (version == 0) {
        QString name;
        ar(cereal::make_nvp("name", name));
    }
    ar(cereal::make_nvp("createWorkStepOptions", attributes.createWorkStepOptions));
}

template <typename Archive>
void serialize(Archive &ar, ImportGraphNodeAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("multiplicity", attributes.multiplicity));
}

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
        ar(cereal::make_nvp("name", name));
        legacy::dropAttachments(ar);
        attributes.userData.clear();
        return;
    }
    ar(cereal::make_nvp("userData", attributes.userData));
}

// ---- work-step-specific values

template <typename Archive>
void save(Archive &ar, const SheetFilter &filter, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("ids", filter.ids));
}
template <typename Archive>
void load(Archive &ar, SheetFilter &filter, std::uint32_t /*version*/)
{
    zorv::Internal::loadList(ar, "ids", filter.ids, 8);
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

// The descriptor crosses as an unsigned 32-bit number: the same four bytes in a document.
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

namespace detail {
// The camera (centre, direction, up) out of its twelve coordinates, and back with the
// side vector direction x up, which is never stored.
[[nodiscard]] inline vngeo::Vector<double, 3> cameraPart(const CameraOrientation &camera, std::size_t k)
{
    return {camera[3 * k], camera[3 * k + 1], camera[3 * k + 2]};
}
[[nodiscard]] inline CameraOrientation cameraFrom(const std::array<double, 3> &center,
                                                  const vngeo::Vector<double, 3> &direction,
                                                  const vngeo::Vector<double, 3> &up)
{
    const auto &d = direction.entries;
    const auto &u = up.entries;
    return {center[0], center[1], center[2], d[0], d[1], d[2], u[0], u[1], u[2],
            d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
}
} // namespace detail

// The camera in a document file: the centre as a point, direction and up as vectors, each
// with the class version of its type on first use.
struct CameraOrientationRecord
{
    vngeo::Point<double, 3> center{};
    vngeo::Vector<double, 3> direction{};
    vngeo::Vector<double, 3> up{};

    [[nodiscard]] static CameraOrientationRecord from(const CameraOrientation &camera)
    {
        return {{camera[0], camera[1], camera[2]}, detail::cameraPart(camera, 1), detail::cameraPart(camera, 2)};
    }
    [[nodiscard]] CameraOrientation orientation() const { return detail::cameraFrom(center.entries, direction, up); }
};

template <typename Archive>
void serialize(Archive &ar, CameraOrientationRecord &camera, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("center", camera.center), cereal::make_nvp("direction", camera.direction),
       cereal::make_nvp("up", camera.up));
}

// The camera as scripts see it: {"center", "direction", "up"}, each {"entries": [x, y, z]}.
struct CameraOrientationForm
{
    CameraOrientation &orientation;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("center", detail::cameraPart(orientation, 0)),
           cereal::make_nvp("direction", detail::cameraPart(orientation, 1)),
           cereal::make_nvp("up", detail::cameraPart(orientation, 2)));
    }
    template <typename Archive>
    void load(Archive &ar)
    {
        vngeo::Vector<double, 3> center, direction, up;
        ar(cereal::make_nvp("center", center), cereal::make_nvp("direction", direction), cereal::make_nvp("up", up));
        orientation = detail::cameraFrom(center.entries, direction, up);
    }
};

// A script camera read as an optional value.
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

// A step without camera has, in a document, the empty optional and, for scripts, no key.
template <typename Archive>
void save(Archive &ar, const JoiningStep &step, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("entries", step.entries));
    if constexpr (documentArchive<Archive>) {
        std::optional<CameraOrientationRecord> camera;
        if (step.cameraOrientation) {
            camera = CameraOrientationRecord::from(*step.cameraOrientation);
        }
        ar(camera);
    } else if (step.cameraOrientation) {
        CameraOrientation copy = *step.cameraOrientation;
        ar(cereal::make_nvp("cameraOrientation", CameraOrientationForm{copy}));
    }
    ar(cereal::make_nvp("comment", step.comment));
}

// Version 1 required a camera, which is read and dropped; version 0 had no comment either.
// Versions above 2 read as 2.
template <typename Archive>
void load(Archive &ar, JoiningStep &step, std::uint32_t version)
{
    zorv::Internal::loadList(ar, "entries", step.entries, 4);
    step.cameraOrientation.reset();
    if constexpr (documentArchive<Archive>) {
        if (version <= 1) {
            CameraOrientationRecord dropped;
            ar(dropped);
        } else {
            std::optional<CameraOrientationRecord> camera;
            vngeo::Internal::loadOptional(ar, "cameraOrientation", camera);
            if (camera) {
                step.cameraOrientation = camera->orientation();
            }
        }
    } else if (version <= 1) {
        CameraOrientation dropped{};
        CameraOrientationForm form{dropped};
        ar(cereal::make_nvp("cameraOrientation", form));
    } else {
        // Read through an optional: a missing key, null and undefined mean none.
        std::optional<CameraOrientationHolder> holder;
        ar(cereal::make_nvp("cameraOrientation", holder));
        if (holder) {
            step.cameraOrientation = holder->orientation;
        }
    }
    if (version >= 1) {
        if constexpr (documentArchive<Archive>) {
            vngeo::Internal::loadCheckedString(ar, step.comment);
        } else {
            ar(cereal::make_nvp("comment", step.comment));
        }
    } else {
        step.comment.clear();
    }
}

template <typename Archive>
void save(Archive &ar, const Joining &joining, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("joiningSteps", joining.joiningSteps));
}
template <typename Archive>
void load(Archive &ar, Joining &joining, std::uint32_t /*version*/)
{
    zorv::Internal::loadList(ar, "joiningSteps", joining.joiningSteps, 9);
}

} // namespace zorv::cam::joining

CEREAL_CLASS_VERSION(::zorv::GraphData, 3)
CEREAL_CLASS_VERSION(::zorv::ArcData, 0)
CEREAL_CLASS_VERSION(::zorv::cam::IndividualSource, 0)
CEREAL_CLASS_VERSION(::zorv::GraphNodeAttributes, 0)
CEREAL_CLASS_VERSION(::zorv::InitialGraphNodeAttributes, 2)
CEREAL_CLASS_VERSION(::zorv::ImportGraphNodeAttributes, 0)
CEREAL_CLASS_VERSION(::zorv::ArticleAttributes, 1)
VNGEO_TRACKED_POINTEE(::zorv::ArticleAttributes);
CEREAL_CLASS_VERSION(::zorv::legacy::Attachment, 1)
CEREAL_CLASS_VERSION(::zorv::SheetFilter, 0)
CEREAL_CLASS_VERSION(::zorv::BendDieChoice, 2)
CEREAL_CLASS_VERSION(::zorv::DieChoiceMapEntry, 0)
CEREAL_CLASS_VERSION(::zorv::cam::joining::Joining, 0)
CEREAL_CLASS_VERSION(::zorv::cam::joining::JoiningStep, 2)
CEREAL_CLASS_VERSION(::zorv::cam::joining::JoiningStepEntry, 0)
CEREAL_CLASS_VERSION(::zorv::cam::joining::CameraOrientationRecord, 0)
