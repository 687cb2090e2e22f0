#pragma once

// The process types: the classification of the rows of the process table and, through
// the process a vertex carries, of the vertex itself. Each type has a fixed parent in a
// hierarchy rooted at undefined and a fixed work-step type. The values are stored in
// tables and documents; the names are those of the script library's ProcessType, in the
// same order.
//
// A value outside 0-56 (read from a blob or a script) is answered as not defined, with
// parent and work-step type undefined; the tables are never indexed with it.

#include "zorvbase/graph/worksteptype.hpp"

#include "vnstd/vnenum.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorv {

// The process types by their script names, in the order of their numeric values.
#define ZORV_PROCESS_TYPES(X)       \
    X(undefined)                    \
    X(manufacturing)                \
    X(semiManufactured)             \
    X(sheetCutting)                 \
    X(laserSheetCutting)            \
    X(joining)                      \
    X(externalPart)                 \
    X(sheet)                        \
    X(userDefinedBaseType)          \
    X(assembling)                   \
    X(forceFitting)                 \
    X(joiningByWelding)             \
    X(joiningByBrazing)             \
    X(bonding)                      \
    X(autogenousWelding)            \
    X(arcWelding)                   \
    X(gasShieldedWelding)           \
    X(migWelding)                   \
    X(magWelding)                   \
    X(tigWelding)                   \
    X(plasmaWelding)                \
    X(laserWelding)                 \
    X(weldingWithPressure)          \
    X(resistanceWelding)            \
    X(studWelding)                  \
    X(forming)                      \
    X(bendForming)                  \
    X(bendingWithoutTool)           \
    X(dieBending)                   \
    X(sheetMetalFolding)            \
    X(cutting)                      \
    X(removalOperation)             \
    X(plasmaSheetCutting)           \
    X(waterJetSheetCutting)         \
    X(machining)                    \
    X(milling)                      \
    X(turning)                      \
    X(drilling)                     \
    X(threading)                    \
    X(mechanicalDeburring)          \
    X(cleaning)                     \
    X(coating)                      \
    X(sprayPainting)                \
    X(powderCoating)                \
    X(sheetBending)                 \
    X(transport)                    \
    X(packaging)                    \
    X(automaticMechanicalDeburring) \
    X(manualMechanicalDeburring)    \
    X(userDefinedMachining)         \
    X(userDefinedThreading)         \
    X(userDefinedCountersinking)    \
    X(slideGrinding)                \
    X(sheetTapping)                 \
    X(userDefinedTube)              \
    X(tube)                         \
    X(tubeCutting)

enum class ProcessType : std::int32_t { ZORV_PROCESS_TYPES(VNENUM_ENUMERATOR) };

inline constexpr std::size_t processTypeCount = std::array{ZORV_PROCESS_TYPES(VNENUM_NAME)}.size();
// The type table (parents and work-step types) holds one entry for each of these types.
static_assert(processTypeCount == 57);

constexpr std::array<std::string_view, processTypeCount> vnenumNames(ProcessType)
{
    return {ZORV_PROCESS_TYPES(VNENUM_NAME)};
}
#undef ZORV_PROCESS_TYPES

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
