// The script forms of the widget configurations and results of zorv.ui.show. Every key
// named here is required unless it is read into an optional; other keys are ignored. A
// value that is no list where a list belongs reads as an empty list.

#include "scripting/jsui.hpp"

#include "scripting/geometryforms.hpp"
#include "scripting/nodevalueforms.hpp"
#include "scriptconversionimpl.hpp"

#include "zorvbase/data/tablevalue.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <variant>

namespace zorv::api::ui {

namespace {

// A union in the form {"type": name of the alternative, "content": the alternative}. The
// type is read first, so content of an unknown type is never looked at.
template <typename Enum, typename Archive, typename Variant>
void loadTagged(Archive &ar, Variant &value)
{
    // The enumerator's number is used as the index of the alternative, so Enum and Variant have to
    // list their members in the same order. Inserting a widget type in the middle of one list
    // alone would read content into the wrong struct.
    Enum type{};
    ar(cereal::make_nvp("type", type));
    // The fold tries every index and acts on the one equal to type: number 2 runs emplace<2>,
    // which destroys what value held, builds a fresh alternative and reads content into it. The
    // other indices do nothing. Both arms are cast to void so that the conditional has one type.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((static_cast<std::size_t>(type) == I ? (void)ar(cereal::make_nvp("content", value.template emplace<I>()))
                                              : void()),
         ...);
    }(std::make_index_sequence<std::variant_size_v<Variant>>{});
}

// The counterpart of loadTagged: the variant's index, cast to Enum, becomes the type, so the same
// agreement of order is needed here. The type is written before the content.
template <typename Enum, typename Archive, typename Variant>
void saveTagged(Archive &ar, const Variant &value)
{
    std::visit(
        [&](const auto &alternative) {
            ar(cereal::make_nvp("type", static_cast<Enum>(value.index())), cereal::make_nvp("content", alternative));
        },
        value);
}

// A form row's field.
struct FormWidgetForm
{
    // A reference to the row's own field, so that loading through the wrapper fills the row
    // directly. The wrapper is made as a temporary and must not outlive the row.
    FormWidgetConfig &config;

    template <typename Archive>
    void load(Archive &ar)
    {
        loadTagged<FormWidgetType>(ar, config);
    }
};

} // namespace

// The functions for the configuration structs stand in the namespace of those structs because
// cereal finds them by argument-dependent lookup; moved to another namespace, they would no longer
// be found.
template <typename Archive>
void serialize(Archive &ar, FormWidgetCheckBoxConfig &config)
{
    ar(cereal::make_nvp("initialValue", config.initialValue));
}

// The four members are read independently of each other: no relation between initialValue, min and
// max is checked at this point.
template <typename Archive>
void serialize(Archive &ar, FormWidgetSpinBoxConfig &config)
{
    ar(cereal::make_nvp("initialValue", config.initialValue), cereal::make_nvp("min", config.min),
       cereal::make_nvp("max", config.max), cereal::make_nvp("decimals", config.decimals));
}

template <typename Archive>
void serialize(Archive &ar, FormWidgetDropDownEntry &entry)
{
    ar(cereal::make_nvp("id", entry.id), cereal::make_nvp("text", entry.text));
}

// Each element of entries goes through the function for FormWidgetDropDownEntry above. The
// initialValue is not compared with the ids of the entries here.
template <typename Archive>
void serialize(Archive &ar, FormWidgetDropDownConfig &config)
{
    ar(cereal::make_nvp("initialValue", config.initialValue), cereal::make_nvp("entries", config.entries));
}

// Line edit, text edit and label read the same single key, yet they stay separate types, because
// the alternative held by the variant is what tells the widgets apart afterwards.
template <typename Archive>
void serialize(Archive &ar, FormWidgetLineEditConfig &config)
{
    ar(cereal::make_nvp("initialValue", config.initialValue));
}

template <typename Archive>
void serialize(Archive &ar, FormWidgetTextEditConfig &config)
{
    ar(cereal::make_nvp("initialValue", config.initialValue));
}

template <typename Archive>
void serialize(Archive &ar, FormWidgetLabelConfig &config)
{
    ar(cereal::make_nvp("initialValue", config.initialValue));
}

// The config of a row is itself a tagged union, so it is wrapped in FormWidgetForm: a row has the
// form {"key", "name", "config": {"type", "content"}}. There is only a load, since rows come from
// scripts and are not written back.
template <typename Archive>
void load(Archive &ar, FormRowConfig &row)
{
    ar(cereal::make_nvp("key", row.key), cereal::make_nvp("name", row.name),
       cereal::make_nvp("config", FormWidgetForm{row.config}));
}

// {"edge": bool, "face": bool}, both required; each true flag sets its bit.
template <typename Archive>
void load(Archive &ar, GeometrySelectorConfigFlags &flags)
{
    // The flags are read into locals first because the struct holds one bit field and no separate
    // members. The bits are added with OR and not cleared beforehand: edge true with face false
    // adds the edge bit alone, and two false flags leave bits as it was.
    bool edge = false;
    bool face = false;
    ar(cereal::make_nvp("edge", edge), cereal::make_nvp("face", face));
    if (edge) {
        flags.bits |= static_cast<std::uint64_t>(GeometrySelectorConfigFlag::edge);
    }
    if (face) {
        flags.bits |= static_cast<std::uint64_t>(GeometrySelectorConfigFlag::face);
    }
}

// The data map is kept whole, whatever it holds.
template <typename Archive>
void serialize(Archive &ar, GeometrySelectionEntry &entry)
{
    ar(cereal::make_nvp("entities", entry.entities), cereal::make_nvp("data", entry.data));
}

template <typename Archive>
void serialize(Archive &ar, Attachment &attachment)
{
    ar(cereal::make_nvp("name", attachment.name), cereal::make_nvp("data", attachment.data));
}

template <typename Archive>
void serialize(Archive &ar, UserDefinedScalePrice &price)
{
    ar(cereal::make_nvp("scaleValue", price.scaleValue), cereal::make_nvp("price", price.price));
}

// Entries of this kind are input only, hence a load without a save. What comes back from the
// editor is the dieChoiceMap of its result.
template <typename Archive>
void load(Archive &ar, BendingToolEditorInputEntry &entry)
{
    ar(cereal::make_nvp("bendDescriptor", entry.bendDescriptor), cereal::make_nvp("angle", entry.angle),
       cereal::make_nvp("constructedInnerRadius", entry.constructedInnerRadius),
       cereal::make_nvp("bendDieChoices", entry.bendDieChoices));
}

template <typename Archive>
void load(Archive &ar, SheetTappingEditorCandidateValue &value)
{
    ar(cereal::make_nvp("id", value.id), cereal::make_nvp("name", value.name));
}

// Candidates nest two levels deep: each has an id and a list of values, which have ids of their
// own. A selection entry refers to such a pair by candidateId and valueId.
template <typename Archive>
void load(Archive &ar, SheetTappingEditorCandidate &candidate)
{
    ar(cereal::make_nvp("id", candidate.id), cereal::make_nvp("name", candidate.name),
       cereal::make_nvp("values", candidate.values));
}

// The two ids are carried as they are; whether such a candidate or value exists is not looked up
// here.
template <typename Archive>
void serialize(Archive &ar, SheetTappingEditorSelectionEntry &entry)
{
    ar(cereal::make_nvp("candidateId", entry.candidateId), cereal::make_nvp("valueId", entry.valueId));
}

// The unused last parameter matters: by it cereal treats the type as versioned and puts the class
// version into the output. Removing it would change the form that is written, even though the
// function ignores the number.
template <typename Archive>
void serialize(Archive &ar, JoiningStepEntry &entry, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("assembly", entry.assembly), cereal::make_nvp("identifier", entry.identifier));
}

// {"center", "direction", "up"}, the form of the joining steps of the document graph.
template <typename Archive>
void save(Archive &ar, const CameraOrientation &camera, std::uint32_t /*version*/)
{
    // The form is built around a modifiable object, while the camera is const here, so a copy of
    // the coordinates is handed over. This is also why saving and loading are two functions
    // instead of one serialize.
    auto coordinates = camera.coordinates;
    cam::joining::CameraOrientationForm{coordinates}.save(ar);
}

template <typename Archive>
void load(Archive &ar, CameraOrientation &camera, std::uint32_t /*version*/)
{
    // The form is a temporary, so the values it reads reach the camera only because it works on
    // camera.coordinates itself; a copy, as in save, would lose them.
    cam::joining::CameraOrientationForm{camera.coordinates}.load(ar);
}

// A missing or null camera is a step without one; a step without one is written without
// the key.
template <typename Archive>
void serialize(Archive &ar, JoiningStep &step)
{
    ar(cereal::make_nvp("entries", step.entries), cereal::make_nvp("cameraOrientation", step.cameraOrientation),
       cereal::make_nvp("comment", step.comment));
}

// Joining, JoiningStepEntry and CameraOrientation take a version, while the JoiningStep between
// them does not. Giving the step one, or taking one away from the others, changes the written form
// at that level.
template <typename Archive>
void serialize(Archive &ar, Joining &joining, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("joiningSteps", joining.joiningSteps));
}

template <typename Archive>
void load(Archive &ar, AssemblyMapEntry &entry)
{
    ar(cereal::make_nvp("id", entry.id), cereal::make_nvp("assembly", entry.assembly));
}

// Results, also read as the initial values of configurations.

template <typename Archive>
void serialize(Archive & /*ar*/, WidgetResultContent<WidgetType::assemblyView> & /*content*/)
{
}

// One function serves both directions for a result, so renaming a key changes what scripts receive
// and also what they have to pass as an initial value.
template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::attachmentEditor> &content)
{
    ar(cereal::make_nvp("attachments", content.attachments));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::bendingToolEditor> &content)
{
    ar(cereal::make_nvp("dieChoiceMap", content.dieChoiceMap));
}

// The three numbers may be absent or null; absent ones are not written.
template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::calcParamEditor> &content)
{
    // The userDefinedScalePrices are not among the three optional members: a script without any
    // such prices still passes the key, with an empty list.
    ar(cereal::make_nvp("materialCostsPerPiece", content.materialCostsPerPiece),
       cereal::make_nvp("setupTime", content.setupTime), cereal::make_nvp("unitTimePerPiece", content.unitTimePerPiece),
       cereal::make_nvp("userDefinedScalePrices", content.userDefinedScalePrices));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::fileDialog> &content)
{
    ar(cereal::make_nvp("paths", content.paths));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::formEditor> &content)
{
    ar(cereal::make_nvp("values", content.values));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::geometrySelector> &content)
{
    ar(cereal::make_nvp("selection", content.selection));
}

// The same form as the result of geometrySelector, but a type of its own, since the widget type is
// a template argument and selects the alternative of the union.
template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::geometryColorSelector> &content)
{
    ar(cereal::make_nvp("selection", content.selection));
}

// The joining brings its versioned records along, so this result holds class versions at inner
// levels although the content itself has none.
template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::joiningSequenceEditor> &content)
{
    ar(cereal::make_nvp("joining", content.joining));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::layeredImportDialog> &content)
{
    ar(cereal::make_nvp("twoDimRep", content.twoDimRep), cereal::make_nvp("thickness", content.thickness));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::messageBox> &content)
{
    ar(cereal::make_nvp("accepted", content.accepted));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::processSelector> &content)
{
    ar(cereal::make_nvp("processId", content.processId), cereal::make_nvp("forced", content.forced));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::sheetFilterEditor> &content)
{
    ar(cereal::make_nvp("filter", content.filter));
}

template <typename Archive>
void serialize(Archive &ar, WidgetResultContent<WidgetType::sheetTappingEditor> &content)
{
    ar(cereal::make_nvp("selection", content.selection));
}

// Configurations, members in the order in which they are read.

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::assemblyView> &content)
{
    // Configurations have a load and no save, because they travel only from the script to the
    // widget.
    ar(cereal::make_nvp("assembly", content.assembly));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::attachmentEditor> &content)
{
    // Where an initialValue has the form of the widget's result, it is read by the result's
    // function above, so the content of an earlier result can serve as the next start value.
    ar(cereal::make_nvp("initialValue", content.initialValue));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::bendingToolEditor> &content)
{
    ar(cereal::make_nvp("input", content.input), cereal::make_nvp("initialValue", content.initialValue));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::calcParamEditor> &content)
{
    ar(cereal::make_nvp("initialValue", content.initialValue));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::fileDialog> &content)
{
    // This type belongs to the content and is the dialog's own; the type that picks the widget
    // stands one level further out and has been read by loadTagged before this function runs. The
    // same holds for the messageBox below.
    ar(cereal::make_nvp("type", content.type), cereal::make_nvp("title", content.title),
       cereal::make_nvp("defaultPath", content.defaultPath), cereal::make_nvp("filter", content.filter));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::formEditor> &content)
{
    // Each row is read by the load for FormRowConfig, which in turn reads the tagged union of its
    // field.
    ar(cereal::make_nvp("rows", content.rows));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::geometrySelector> &content)
{
    ar(cereal::make_nvp("flags", content.flags), cereal::make_nvp("assembly", content.assembly),
       cereal::make_nvp("formEditorConfig", content.formEditorConfig),
       cereal::make_nvp("initialValue", content.initialValue));
}

// Takes the keys of the geometrySelector configuration and colorDataKey in addition. A key added
// to one of the two is not picked up by the other.
template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::geometryColorSelector> &content)
{
    ar(cereal::make_nvp("flags", content.flags), cereal::make_nvp("assembly", content.assembly),
       cereal::make_nvp("formEditorConfig", content.formEditorConfig),
       cereal::make_nvp("colorDataKey", content.colorDataKey), cereal::make_nvp("initialValue", content.initialValue));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::joiningSequenceEditor> &content)
{
    ar(cereal::make_nvp("articleName", content.articleName), cereal::make_nvp("assemblyMap", content.assemblyMap),
       cereal::make_nvp("initialValue", content.initialValue));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::layeredImportDialog> &content)
{
    ar(cereal::make_nvp("title", content.title), cereal::make_nvp("layered", content.layered),
       cereal::make_nvp("thickness", content.thickness), cereal::make_nvp("name", content.name),
       cereal::make_nvp("material", content.material));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::messageBox> &content)
{
    ar(cereal::make_nvp("type", content.type), cereal::make_nvp("title", content.title),
       cereal::make_nvp("text", content.text));
}

// The process rows are read as the table codec reads the rows of a process table.
template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::processSelector> &content)
{
    // The rows are first taken as a raw value, because their codec works on a QVariant and not on
    // an archive. If the codec throws, the read ends before the two remaining members are looked
    // at.
    QVariant rows;
    ar(cereal::make_nvp("processTable", rows));
    content.processTable = rowapi::rowsFromValue<rowapi::Type::process>(rows);
    ar(cereal::make_nvp("supportedWorkStepTypes", content.supportedWorkStepTypes),
       cereal::make_nvp("initialValue", content.initialValue));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::sheetFilterEditor> &content)
{
    ar(cereal::make_nvp("sheets", content.sheets), cereal::make_nvp("initialValue", content.initialValue));
}

template <typename Archive>
void load(Archive &ar, WidgetConfigContent<WidgetType::sheetTappingEditor> &content)
{
    // The scene is passed on in its encoded form; nothing is decoded here.
    ar(cereal::make_nvp("base64Scene", content.base64Scene), cereal::make_nvp("candidates", content.candidates),
       cereal::make_nvp("initialValue", content.initialValue));
}

namespace {

struct WidgetConfigForm
{
    // Held by value, unlike the field in FormWidgetForm: the form is the place where the
    // configuration is built, and loadWidgetConfig moves it out afterwards. Until the load it
    // holds the first alternative.
    WidgetConfig config;

    template <typename Archive>
    void load(Archive &ar)
    {
        loadTagged<WidgetType>(ar, config);
    }
};

struct WidgetResultForm
{
    // Only borrowed, so that a result is not copied for writing. It has to live until the save is
    // done, which holds in widgetResultValue, where the form exists for a single expression.
    const WidgetResult &result;

    template <typename Archive>
    void save(Archive &ar) const
    {
        saveTagged<WidgetType>(ar, result);
    }
};

} // namespace

} // namespace zorv::api::ui

// The macros specialise a cereal template and therefore stand at global scope. They also have to
// come before the functions below, whose archive calls make use of the versions; a specialisation
// after its first use is an error.
CEREAL_CLASS_VERSION(zorv::api::ui::Joining, 0)
CEREAL_CLASS_VERSION(zorv::api::ui::JoiningStepEntry, 0)
CEREAL_CLASS_VERSION(zorv::api::ui::CameraOrientation, 0)

namespace zorv::backend {

namespace {

// The configuration's type as scripts and the help name it, in place of the union of its
// fourteen contents that the native type spells out.
constexpr const char *widgetConfigText = "N4zorv3api2ui12WidgetConfigE";

// What a configuration that does not read got wrong, in the script's terms: the value, the
// member at fault, and the form of a configuration.
QString widgetConfigRefusal(const QVariant &value)
{
    // The names are taken from the enum, so the message follows when a widget type is added. Two
    // names a and b become "a", "b", with a comma only between them.
    const auto widgetTypes = vnenumNames(api::ui::WidgetType{});
    QString names;
    for (const std::string_view name : widgetTypes) {
        // A string_view need not end in a null character, so the length is passed along.
        names += (names.isEmpty() ? QStringLiteral("\"") : QStringLiteral(", \"")) +
                 QString::fromUtf8(name.data(), static_cast<int>(name.size())) + QLatin1Char('"');
    }
    const QString form = QStringLiteral(" (a WidgetConfig is an object {type, content}: type one of ") + names +
                         QStringLiteral(", content the members of that widget's configuration)");
    // The value is converted again for the diagnosis, and this may throw just as it did during the
    // load. Both handlers therefore return a text of their own, so that the caller still gets its
    // message instead of a second exception.
    QVariant plain;
    try {
        plain = plainScriptValue(value);
    } catch (const detail::ConversionException &refused) {
        // A value that holds itself or nests too deep: the refusal says so.
        return (refused.givenText().isEmpty() ? describedScriptValue(value) : refused.givenText()) + form;
    } catch (...) {
        return describedScriptValue(value) + form;
    }
    // For a value that is no map, toMap gives an empty one and type stays invalid. The kind of the
    // value is hence tested before the member: the number 5 is reported as no object, not as an
    // object without a type.
    const QVariant type = plain.toMap().value(QStringLiteral("type"));
    QString fault;
    if (plain.userType() != QMetaType::QVariantMap) {
        fault = QStringLiteral("it is no object");
    } else if (!type.isValid()) {
        fault = QStringLiteral("it has no member type");
    } else if (type.userType() != QMetaType::QString) {
        fault = QStringLiteral("its member type is no text");
    } else if (std::none_of(widgetTypes.begin(), widgetTypes.end(),
                            [&](std::string_view name) { return type.toString().toStdString() == name; })) {
        fault = QStringLiteral("its type \"") + type.toString() + QStringLiteral("\" names no widget");
    } else {
        // Reached by elimination: the value is an object with a known type, yet it did not read. A
        // missing content ends up here too, as the member at fault is not searched for.
        fault = QStringLiteral("its content is no configuration of the widget \"") + type.toString() +
                QStringLiteral("\" (a member that widget needs is missing or of another kind)");
    }
    return describedScriptValue(value) + QStringLiteral(": ") + fault + form;
}

} // namespace

api::ui::WidgetConfig loadWidgetConfig(ScriptReferencer &handles, const QVariant &value)
{
    try {
        // The conversion to a plain value stands inside the try block, so that its failures are
        // reported in the same terms as those of the archive.
        ScriptInputArchive archive(plainScriptValue(value), &handles);
        api::ui::WidgetConfigForm form;
        archive(form);
        // The member of a local is not moved by a plain return, so without the move the whole
        // configuration would be copied.
        return std::move(form.config);
    } catch (const detail::ValueBoundException &) {
        // A value beyond the bound is not a matter of the configuration's form, so this error
        // passes on unchanged. The handler has to stand before the general one, which would
        // otherwise replace the message.
        throw;
    } catch (...) {
        // The configuration as a whole did not read: the error names it as the help does.
        throw detail::ConversionException(widgetConfigText, widgetConfigRefusal(value));
    }
}

QVariant widgetResultValue(ScriptReferencer &handles, const std::optional<api::ui::WidgetResult> &result)
{
    // No result becomes an invalid QVariant. That differs from a result with empty content, such
    // as the one of assemblyView, which still carries its type.
    if (!result) {
        return {};
    }
    // The class version of each versioned record stands in its first value.
    return writtenQVariant<VersionedScriptOutputArchive>(handles, api::ui::WidgetResultForm{*result});
}

} // namespace zorv::backend
