/*
 * Answers questions about the hierarchy of process types from one constant table that gives each
 * type its parent and its work step. Upward queries follow the parent column until undefined,
 * downward queries scan the table for rows naming a type as parent. Single lookups go through
 * entryOf, which turns values outside the enumeration into undefined instead of reading past the
 * table. Nothing is cached or changed, so calls may come in any order.
 */
#include "zorvbase/graph/processtype.hpp"

#include <algorithm>
#include <optional>

namespace zorv {

namespace {

using P = ProcessType;
using W = cam::WorkStepType;

// The work step is spelled out per row and not inherited: powderCoating has transform although its
// parent coating has userDefined. A new type needs its row at the position of its enumeration
// value, because the row carries no key.
struct TypeEntry
{
    ProcessType parent;
    cam::WorkStepType workStep;
};

// Indexed by the value; every parent chain reaches undefined within five steps.
constexpr std::array<TypeEntry, processTypeCount> typeTable{{
    {P::undefined, W::undefined}, // undefined
    {P::undefined, W::userDefined}, // manufacturing
    {P::undefined, W::undefined}, // semiManufactured
    {P::removalOperation, W::sheetCutting}, // sheetCutting
    {P::sheetCutting, W::sheetCutting}, // laserSheetCutting
    {P::manufacturing, W::joining}, // joining
    {P::semiManufactured, W::userDefinedBase}, // externalPart
    {P::semiManufactured, W::sheet}, // sheet
    {P::undefined, W::undefined}, // userDefinedBaseType
    {P::joining, W::joining}, // assembling
    {P::joining, W::joining}, // forceFitting
    {P::joining, W::joining}, // joiningByWelding
    {P::joining, W::joining}, // joiningByBrazing
    {P::joining, W::joining}, // bonding
    {P::joiningByWelding, W::joining}, // autogenousWelding
    {P::joiningByWelding, W::joining}, // arcWelding
    {P::joiningByWelding, W::joining}, // gasShieldedWelding
    {P::gasShieldedWelding, W::joining}, // migWelding
    {P::gasShieldedWelding, W::joining}, // magWelding
    {P::gasShieldedWelding, W::joining}, // tigWelding
    {P::gasShieldedWelding, W::joining}, // plasmaWelding
    {P::joiningByWelding, W::joining}, // laserWelding
    {P::joiningByWelding, W::joining}, // weldingWithPressure
    {P::weldingWithPressure, W::joining}, // resistanceWelding
    {P::weldingWithPressure, W::joining}, // studWelding
    {P::manufacturing, W::userDefined}, // forming
    {P::forming, W::userDefined}, // bendForming
    {P::bendForming, W::userDefined}, // bendingWithoutTool
    {P::sheetBending, W::sheetBending}, // dieBending
    {P::sheetBending, W::sheetBending}, // sheetMetalFolding
    {P::manufacturing, W::userDefined}, // cutting
    {P::cutting, W::userDefined}, // removalOperation
    {P::sheetCutting, W::sheetCutting}, // plasmaSheetCutting
    {P::sheetCutting, W::sheetCutting}, // waterJetSheetCutting
    {P::cutting, W::userDefined}, // machining
    {P::machining, W::userDefined}, // milling
    {P::machining, W::userDefined}, // turning
    {P::machining, W::userDefined}, // drilling
    {P::machining, W::userDefined}, // threading
    {P::machining, W::userDefined}, // mechanicalDeburring
    {P::cutting, W::userDefined}, // cleaning
    {P::manufacturing, W::userDefined}, // coating
    {P::coating, W::userDefined}, // sprayPainting
    {P::coating, W::transform}, // powderCoating
    {P::bendForming, W::sheetBending}, // sheetBending
    {P::manufacturing, W::userDefined}, // transport
    {P::manufacturing, W::packaging}, // packaging
    {P::mechanicalDeburring, W::userDefined}, // automaticMechanicalDeburring
    {P::mechanicalDeburring, W::userDefined}, // manualMechanicalDeburring
    {P::machining, W::userDefined}, // userDefinedMachining
    {P::userDefinedMachining, W::userDefined}, // userDefinedThreading
    {P::userDefinedMachining, W::userDefined}, // userDefinedCountersinking
    {P::machining, W::userDefined}, // slideGrinding
    {P::machining, W::userDefined}, // sheetTapping
    {P::semiManufactured, W::userDefinedBase}, // userDefinedTube
    {P::semiManufactured, W::tube}, // tube
    {P::removalOperation, W::tubeCutting}, // tubeCutting
}};

// The table entry of a value inside the enumeration; none outside it.
std::optional<TypeEntry> entryOf(ProcessType type)
{
    // Stored numbers can be cast to the enumeration without being one of its values, so both ends
    // of the range are tested before indexing.
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || static_cast<std::size_t>(index) >= processTypeCount)
        return std::nullopt;
    return typeTable[static_cast<std::size_t>(index)];
}

} // namespace

ProcessType parentProcessType(ProcessType type)
{
    const auto entry = entryOf(type);
    return entry ? entry->parent : ProcessType::undefined;
}

cam::WorkStepType workStepType(ProcessType type)
{
    const auto entry = entryOf(type);
    return entry ? entry->workStep : cam::WorkStepType::undefined;
}

// Says that the type has a row and is not undefined itself, not that it has a work step:
// semiManufactured passes although its work step is undefined.
bool isDefinedProcessType(ProcessType type)
{
    return type != ProcessType::undefined && entryOf(type).has_value();
}

// Appends without clearing result, nearest parent first and undefined last. For sheetCutting that
// is removalOperation, cutting, manufacturing, undefined. For undefined nothing is added, and a
// value outside the table adds a single undefined.
void processTypeAncestors(ProcessType type, std::vector<ProcessType> &result)
{
    if (type == ProcessType::undefined)
        return;
    // The loop ends only because every parent chain in the table reaches undefined; a cycle among
    // the rows would make it run on and grow result.
    do {
        type = parentProcessType(type);
        result.push_back(type);
    } while (type != ProcessType::undefined);
}

std::vector<ProcessType> processTypeAncestors(ProcessType type)
{
    std::vector<ProcessType> result;
    processTypeAncestors(type, result);
    return result;
}

std::vector<ProcessType> childProcessTypes(ProcessType type)
{
    std::vector<ProcessType> result;
    for (std::size_t i = 0; i < processTypeCount; ++i) {
        const auto candidate = static_cast<ProcessType>(i);
        // undefined is its own parent in the table. Leaving it out of its own children is what
        // stops processTypeDescendants from recursing forever when asked about undefined.
        if (typeTable[i].parent == type && candidate != type)
            result.push_back(candidate);
    }
    return result;
}

// Appends the descendants of all children first and the children themselves after them, so a type
// always follows its own descendants; type itself is not included. For joiningByWelding the four
// gas-shielded types come first, then resistanceWelding and studWelding, and then the five direct
// children in table order.
void processTypeDescendants(ProcessType type, std::vector<ProcessType> &result)
{
    const std::vector<ProcessType> children = childProcessTypes(type);
    for (const ProcessType child : children)
        processTypeDescendants(child, result);
    result.insert(result.end(), children.begin(), children.end());
}

std::vector<ProcessType> processTypeDescendants(ProcessType type)
{
    std::vector<ProcessType> result;
    processTypeDescendants(type, result);
    return result;
}

// A type is not its own ancestor. undefined counts as an ancestor of every other type, since each
// chain ends with it.
bool isProcessTypeAncestor(ProcessType candidate, ProcessType type)
{
    if (type == ProcessType::undefined)
        return false;
    const std::vector<ProcessType> ancestors = processTypeAncestors(type);
    return std::find(ancestors.begin(), ancestors.end(), candidate) != ancestors.end();
}

} // namespace zorv
