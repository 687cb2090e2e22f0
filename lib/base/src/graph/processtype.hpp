#pragma once

// The process types: the classification of the rows of the process table and, through
// the process a vertex carries, of the vertex itself. Each type has a fixed parent in a
// hierarchy rooted at undefined and a fixed work-step type. The values are stored in
// tables and documents; the names are those of the script library's ProcessType, in the
// same order.
//
// A value outside 0-56 (read from a blob or a script) is answered as not defined, with
// parent and work-step type undefined; the tables are never indexed with it.

#include "graph/worksteptype.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorv {

enum class ProcessType : std::int32_t {
    undefined,
    manufacturing,
    semiManufactured,
    sheetCutting,
    laserSheetCutting,
    joining,
    externalPart,
    sheet,
    userDefinedBaseType,
    assembling,
    forceFitting,
    joiningByWelding,
    joiningByBrazing,
    bonding,
    autogenousWelding,
    arcWelding,
    gasShieldedWelding,
    migWelding,
    magWelding,
    tigWelding,
    plasmaWelding,
    laserWelding,
    weldingWithPressure,
    resistanceWelding,
    studWelding,
    forming,
    bendForming,
    bendingWithoutTool,
    dieBending,
    sheetMetalFolding,
    cutting,
    removalOperation,
    plasmaSheetCutting,
    waterJetSheetCutting,
    machining,
    milling,
    turning,
    drilling,
    threading,
    mechanicalDeburring,
    cleaning,
    coating,
    sprayPainting,
    powderCoating,
    sheetBending,
    transport,
    packaging,
    automaticMechanicalDeburring,
    manualMechanicalDeburring,
    userDefinedMachining,
    userDefinedThreading,
    userDefinedCountersinking,
    slideGrinding,
    sheetTapping,
    userDefinedTube,
    tube,
    tubeCutting,
};

inline constexpr std::size_t processTypeCount = 57;

constexpr std::array<std::string_view, processTypeCount> vnenumNames(ProcessType)
{
    return {"undefined",
            "manufacturing",
            "semiManufactured",
            "sheetCutting",
            "laserSheetCutting",
            "joining",
            "externalPart",
            "sheet",
            "userDefinedBaseType",
            "assembling",
            "forceFitting",
            "joiningByWelding",
            "joiningByBrazing",
            "bonding",
            "autogenousWelding",
            "arcWelding",
            "gasShieldedWelding",
            "migWelding",
            "magWelding",
            "tigWelding",
            "plasmaWelding",
            "laserWelding",
            "weldingWithPressure",
            "resistanceWelding",
            "studWelding",
            "forming",
            "bendForming",
            "bendingWithoutTool",
            "dieBending",
            "sheetMetalFolding",
            "cutting",
            "removalOperation",
            "plasmaSheetCutting",
            "waterJetSheetCutting",
            "machining",
            "milling",
            "turning",
            "drilling",
            "threading",
            "mechanicalDeburring",
            "cleaning",
            "coating",
            "sprayPainting",
            "powderCoating",
            "sheetBending",
            "transport",
            "packaging",
            "automaticMechanicalDeburring",
            "manualMechanicalDeburring",
            "userDefinedMachining",
            "userDefinedThreading",
            "userDefinedCountersinking",
            "slideGrinding",
            "sheetTapping",
            "userDefinedTube",
            "tube",
            "tubeCutting"};
}

// The type below which a process of this type hangs (undefined for the roots).
[[nodiscard]] ProcessType parentProcessType(ProcessType type);
// The kind of work step a vertex of a process of this type gets.
[[nodiscard]] cam::WorkStepType workStepType(ProcessType type);
// False for undefined and for values outside the enumeration.
[[nodiscard]] bool isDefinedProcessType(ProcessType type);

// The parent, its parent and so on, ending with undefined; empty for undefined.
[[nodiscard]] std::vector<ProcessType> processTypeAncestors(ProcessType type);
void processTypeAncestors(ProcessType type, std::vector<ProcessType> &result);

// The types whose parent is the type (never the type itself), in ascending value order.
[[nodiscard]] std::vector<ProcessType> childProcessTypes(ProcessType type);

// Per child in ascending order the child's descendants, then the children themselves:
// deeper types come before shallower ones.
[[nodiscard]] std::vector<ProcessType> processTypeDescendants(ProcessType type);
void processTypeDescendants(ProcessType type, std::vector<ProcessType> &result);

// Whether the candidate occurs among the ancestors of the type; no type is its own
// ancestor and undefined is one of every other type.
[[nodiscard]] bool isProcessTypeAncestor(ProcessType candidate, ProcessType type);

} // namespace zorv
