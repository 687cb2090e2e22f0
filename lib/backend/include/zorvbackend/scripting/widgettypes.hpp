#pragma once

// What zorv.ui.show asks the front end for, and what the front end may answer: one
// configuration and one result record per widget type. Both unions are plain values, since
// they cross from the script thread to the front end in a queued signal; the objects behind
// script handles inside them are shared.

#include "vngeo/d2/layered.hpp"
#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/graph/geometryentity.hpp"
#include "zorvbase/graph/workstepspecific.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::cam {
struct TwoDimRepresentation;
} // namespace zorv::cam

namespace zorv::api::ui {

// The value is the index of the alternative in both unions; the name is the script form.
enum class WidgetType : std::int32_t {
    assemblyView,
    attachmentEditor,
    bendingToolEditor,
    calcParamEditor,
    fileDialog,
    formEditor,
    geometrySelector,
    geometryColorSelector,
    joiningSequenceEditor,
    layeredImportDialog,
    messageBox,
    processSelector,
    sheetFilterEditor,
    sheetTappingEditor,
};

inline constexpr std::size_t widgetTypeCount = 14;

constexpr std::array<std::string_view, widgetTypeCount> vnenumNames(WidgetType)
{
    return {"assemblyView",          "attachmentEditor",      "bendingToolEditor", "calcParamEditor",
            "fileDialog",            "formEditor",            "geometrySelector",  "geometryColorSelector",
            "joiningSequenceEditor", "layeredImportDialog",   "messageBox",        "processSelector",
            "sheetFilterEditor",     "sheetTappingEditor"};
}

enum class FileDialogType : std::int32_t { openFile, openFiles, saveFile, directory };

constexpr std::array<std::string_view, 4> vnenumNames(FileDialogType)
{
    return {"openFile", "openFiles", "saveFile", "directory"};
}

enum class MessageBoxType : std::int32_t { info, warning, error, question };

constexpr std::array<std::string_view, 4> vnenumNames(MessageBoxType)
{
    return {"info", "warning", "error", "question"};
}

// The kinds of field of a form row.
enum class FormWidgetType : std::int32_t { checkBox, spinBox, dropDown, lineEdit, textEdit, label };

constexpr std::array<std::string_view, 6> vnenumNames(FormWidgetType)
{
    return {"checkBox", "spinBox", "dropDown", "lineEdit", "textEdit", "label"};
}

struct FormWidgetCheckBoxConfig
{
    bool initialValue = false;
};

struct FormWidgetSpinBoxConfig
{
    double initialValue = 0;
    double min = std::numeric_limits<double>::lowest();
    double max = std::numeric_limits<double>::max();
    std::int32_t decimals = 2; // digits after the decimal point
};

struct FormWidgetDropDownEntry
{
    QString id; // what the row's value is when this entry is chosen
    QString text;
};

struct FormWidgetDropDownConfig
{
    QString initialValue; // the id of the entry chosen at first
    std::vector<FormWidgetDropDownEntry> entries;
};

struct FormWidgetLineEditConfig
{
    QString initialValue;
};

struct FormWidgetTextEditConfig
{
    QString initialValue;
};

// A read-only text.
struct FormWidgetLabelConfig
{
    QString initialValue;
};

// The field of a row; the alternative's index is its FormWidgetType.
using FormWidgetConfig = std::variant<FormWidgetCheckBoxConfig, FormWidgetSpinBoxConfig, FormWidgetDropDownConfig,
                                      FormWidgetLineEditConfig, FormWidgetTextEditConfig, FormWidgetLabelConfig>;

struct FormRowConfig
{
    QString key; // the row's value is returned under this key
    QString name; // the label
    FormWidgetConfig config;
};

// Which kinds of entity a geometry selector lets the user pick, as bits of one word.
enum class GeometrySelectorConfigFlag : std::uint64_t { edge = 1, face = 2 };

struct GeometrySelectorConfigFlags
{
    std::uint64_t bits = 0;

    [[nodiscard]] bool test(GeometrySelectorConfigFlag flag) const
    {
        return (bits & static_cast<std::uint64_t>(flag)) != 0;
    }
};

// A group of picked edges and faces with the data the user gave it through the form.
struct GeometrySelectionEntry
{
    std::vector<zorv::GeometryEntity> entities;
    QVariantMap data;
};

struct Attachment
{
    QString name; // a file name
    QString data; // the file's content as the script gives it
};

struct UserDefinedScalePrice
{
    std::int32_t scaleValue = 0;
    double price = 0;
};

// One bend with the die choices that fit it.
struct BendingToolEditorInputEntry
{
    std::uint32_t bendDescriptor = 0;
    double angle = 0;
    double constructedInnerRadius = 0;
    std::vector<zorv::BendDieChoice> bendDieChoices;
};

struct SheetTappingEditorCandidateValue
{
    QString id;
    QString name;
};

struct SheetTappingEditorCandidate
{
    QString id;
    QString name;
    std::vector<SheetTappingEditorCandidateValue> values; // the screw threads that fit
};

// The value valueId assigned to the candidate candidateId.
struct SheetTappingEditorSelectionEntry
{
    QString candidateId;
    QString valueId;
};

// The joining sequence as the editor shows it: assemblies are named by the ids of the
// configuration's assembly map, not by handles.
struct JoiningStepEntry
{
    QString assembly; // an id of the assembly map
    QString identifier; // the name shown to the user
};

// The camera from which a joining step is shown: center, direction, up and their derived
// cross product direction x up, three coordinates each.
struct CameraOrientation
{
    std::array<double, 12> coordinates{};
};

struct JoiningStep
{
    std::vector<JoiningStepEntry> entries;
    std::optional<CameraOrientation> cameraOrientation;
    QString comment;
};

struct Joining
{
    std::vector<JoiningStep> joiningSteps;
};

struct AssemblyMapEntry
{
    QString id;
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
};

// What the user entered, per widget type.
template <WidgetType T>
struct WidgetResultContent;

template <>
struct WidgetResultContent<WidgetType::assemblyView>
{
};

template <>
struct WidgetResultContent<WidgetType::attachmentEditor>
{
    std::vector<Attachment> attachments;
};

template <>
struct WidgetResultContent<WidgetType::bendingToolEditor>
{
    std::vector<zorv::DieChoiceMapEntry> dieChoiceMap;
};

template <>
struct WidgetResultContent<WidgetType::calcParamEditor>
{
    std::optional<double> materialCostsPerPiece;
    std::optional<double> setupTime;
    std::optional<double> unitTimePerPiece;
    std::vector<UserDefinedScalePrice> userDefinedScalePrices;
};

template <>
struct WidgetResultContent<WidgetType::fileDialog>
{
    std::vector<QString> paths;
};

template <>
struct WidgetResultContent<WidgetType::formEditor>
{
    QVariantMap values; // row key to the value entered
};

template <>
struct WidgetResultContent<WidgetType::geometrySelector>
{
    std::vector<GeometrySelectionEntry> selection;
};

template <>
struct WidgetResultContent<WidgetType::geometryColorSelector>
{
    std::vector<GeometrySelectionEntry> selection;
};

template <>
struct WidgetResultContent<WidgetType::joiningSequenceEditor>
{
    Joining joining;
};

template <>
struct WidgetResultContent<WidgetType::layeredImportDialog>
{
    std::shared_ptr<const zorv::cam::TwoDimRepresentation> twoDimRep;
    double thickness = 0;
};

template <>
struct WidgetResultContent<WidgetType::messageBox>
{
    bool accepted = false;
};

template <>
struct WidgetResultContent<WidgetType::processSelector>
{
    QString processId; // the identifier of a process row
    bool forced = false;
};

template <>
struct WidgetResultContent<WidgetType::sheetFilterEditor>
{
    zorv::SheetFilter filter;
};

template <>
struct WidgetResultContent<WidgetType::sheetTappingEditor>
{
    std::vector<SheetTappingEditorSelectionEntry> selection;
};

// What the front end is to show, per widget type.
template <WidgetType T>
struct WidgetConfigContent;

template <>
struct WidgetConfigContent<WidgetType::assemblyView>
{
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
};

template <>
struct WidgetConfigContent<WidgetType::attachmentEditor>
{
    WidgetResultContent<WidgetType::attachmentEditor> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::bendingToolEditor>
{
    std::vector<BendingToolEditorInputEntry> input;
    WidgetResultContent<WidgetType::bendingToolEditor> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::calcParamEditor>
{
    WidgetResultContent<WidgetType::calcParamEditor> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::fileDialog>
{
    FileDialogType type = FileDialogType::openFile;
    QString title;
    QString defaultPath;
    QString filter;
};

template <>
struct WidgetConfigContent<WidgetType::formEditor>
{
    std::vector<FormRowConfig> rows;
};

template <>
struct WidgetConfigContent<WidgetType::geometrySelector>
{
    GeometrySelectorConfigFlags flags;
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    WidgetConfigContent<WidgetType::formEditor> formEditorConfig;
    WidgetResultContent<WidgetType::geometrySelector> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::geometryColorSelector>
{
    GeometrySelectorConfigFlags flags;
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    WidgetConfigContent<WidgetType::formEditor> formEditorConfig;
    QString colorDataKey; // the key of the data map that holds a colour
    WidgetResultContent<WidgetType::geometryColorSelector> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::joiningSequenceEditor>
{
    QString articleName;
    std::vector<AssemblyMapEntry> assemblyMap;
    WidgetResultContent<WidgetType::joiningSequenceEditor> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::layeredImportDialog>
{
    QString title;
    vngeo::d2::Layered layered;
    double thickness = 0;
    std::string name; // UTF-8
    std::string material; // UTF-8
};

template <>
struct WidgetConfigContent<WidgetType::messageBox>
{
    MessageBoxType type = MessageBoxType::info;
    QString title;
    QString text;
};

template <>
struct WidgetConfigContent<WidgetType::processSelector>
{
    zorv::rowapi::Table<zorv::rowapi::Type::process> processTable;
    std::vector<zorv::cam::WorkStepType> supportedWorkStepTypes;
    WidgetResultContent<WidgetType::processSelector> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::sheetFilterEditor>
{
    std::vector<QString> sheets;
    WidgetResultContent<WidgetType::sheetFilterEditor> initialValue;
};

template <>
struct WidgetConfigContent<WidgetType::sheetTappingEditor>
{
    QString base64Scene; // a serialised scene as Base64 text, passed on unread
    std::vector<SheetTappingEditorCandidate> candidates;
    WidgetResultContent<WidgetType::sheetTappingEditor> initialValue;
};

namespace detail {
template <template <WidgetType> class Content, std::size_t... I>
auto perWidgetType(std::index_sequence<I...>) -> std::variant<Content<static_cast<WidgetType>(I)>...>;
} // namespace detail

// The alternative's index is the widget type; it is stored nowhere else.
using WidgetConfig =
    decltype(detail::perWidgetType<WidgetConfigContent>(std::make_index_sequence<widgetTypeCount>{}));
using WidgetResult =
    decltype(detail::perWidgetType<WidgetResultContent>(std::make_index_sequence<widgetTypeCount>{}));

} // namespace zorv::api::ui
