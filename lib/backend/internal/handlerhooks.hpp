#pragma once

// The script hooks that the document graph handler calls, the arguments it hands them and
// the records it reads from their values. Values are read leniently: what was read before
// a reading error counts, the rest keeps its defaults, and the error is logged with the
// hook that gave the value.

#include "zorvbase/data/rowtypes.hpp"
#include "scripting/vertexobject.hpp"
#include "zorvbase/data/userdata.hpp"
#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/processtype.hpp"
#include "zorvbase/graph/workstepspecific.hpp"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::backend {

enum class ScriptHook : std::int32_t {
    computeNodeProcessingState,
    findSheetCuttingSource,
    lookUpProcessType,
    mergeUserData,
    postCreateWorkStep,
    postUpdateWorkStep,
    postCreateSources,
    preAfterFillFromSources,
    preCreateWorkStep,
    preFillFromSources,
    preUpdateWorkStep,
    setProjectNameIfEmpty,
    updateUserData,
    migrateSheetFilterSheetIds,
    updateDeducedData,
    none,
};

struct HookFunction
{
    std::string_view module;
    std::string_view function;
};
// Module path (relative to the script locations) and exported function of every hook but
// none.
[[nodiscard]] HookFunction hookFunction(ScriptHook hook);
// The hooks run before and after the task of a processing state (none where there is
// none).
[[nodiscard]] ScriptHook preHook(GraphNodeProcessingState state);
[[nodiscard]] ScriptHook postHook(GraphNodeProcessingState state);

// The vertex argument of a hook: the vertex in the graph value the hook engine holds.
[[nodiscard]] QVariant vertexArgument(const std::shared_ptr<const DocumentGraph> &graph, std::uint64_t vertex);
[[nodiscard]] QVariant toUserDataVariant(const UserData &data);
// A hook value as a map; anything else gives empty data.
[[nodiscard]] UserData toUserData(const QVariant &value);

// ---- records of hook values
struct HandlerPreProcessCreateWorkStep
{
    rowapi::Table<rowapi::Type::process> processTable;
};
struct HandlerPostProcessCreateWorkStep
{
    ProcessType processType{};
    QString processId;
    UserData userData;
};
struct HandlerPackaging
{
    std::array<double, 3> lower{};
    std::array<double, 3> upper{};
    bool hasPackage = false;
    double maxWeight = 0;
    std::vector<double> masses;
};
struct CreateSourcesHookValue
{
    std::optional<VertexObject> source;
    QVariantMap deducedDataOfSource;
};

// Each reader keeps what it read when a read fails and logs the archive's message at
// error level, naming the hook. A null or invalid value reads as nothing and logs nothing.
[[nodiscard]] HandlerPreProcessCreateWorkStep readPreCreateWorkStep(const QVariant &value);
[[nodiscard]] HandlerPostProcessCreateWorkStep readPostCreateWorkStep(const QVariant &value);
// Entries not read keep bendDescriptor -1 (all 32 bits set) and a default die choice.
[[nodiscard]] std::vector<DieChoiceMapEntry> readDieChoiceMap(const QVariant &value);
[[nodiscard]] cam::TubeUpdateInput readTubeInput(const QVariant &value);
// A part of the sheet's input may name the sheet-cutting vertex whose flat part it nests,
// {"vertex": vertex object, "minCount", "maxCount", "fixedRotations"}, instead of carrying
// the contour ("iop"): it nests the largest contour of that vertex's representation in
// `graph`, the graph value the hook saw (none: such a part is not read).
[[nodiscard]] std::optional<cam::SheetNestingInput> readSheetInput(const QVariant &value,
                                                                   const DocumentGraph *graph = nullptr);
[[nodiscard]] HandlerPackaging readPackaging(const QVariant &value);
[[nodiscard]] CreateSourcesHookValue readCreateSourcesValue(const QVariant &value);
[[nodiscard]] std::optional<VertexObject> readOptionalVertex(const QVariant &value, ScriptHook hook);

// A processing state or process type by its script name; throws when the text names none.
[[nodiscard]] GraphNodeProcessingState loadProcessingState(const QVariant &value);
[[nodiscard]] ProcessType loadProcessType(const QVariant &value);

// Whether a value that a script made (a hook's answer, user data) is one of its numbers.
[[nodiscard]] bool isScriptNumber(const QVariant &value);

// The message of the exception being handled (inside a catch block).
[[nodiscard]] std::string currentExceptionText();

// The integer box of a package: each axis from floor(lower) and ceil(upper), ordered.
[[nodiscard]] cam::IntegerBox3 packageBox(const HandlerPackaging &packaging);

} // namespace zorv::backend
