// Processes of the process table: their work-step types, the processes a vertex may use,
// and the look-ups of the document graph handler.

import {tableRows} from "./table_utils.js";

// Every process type in the order of its value, with the work-step type that a vertex of
// that process gets. The work-step type is not inherited from the parent type.
const processTypeTable = [
    ["undefined", "undefined"],
    ["manufacturing", "userDefined"],
    ["semiManufactured", "undefined"],
    ["sheetCutting", "sheetCutting"],
    ["laserSheetCutting", "sheetCutting"],
    ["joining", "joining"],
    ["externalPart", "userDefinedBase"],
    ["sheet", "sheet"],
    ["userDefinedBaseType", "undefined"],
    ["assembling", "joining"],
    ["forceFitting", "joining"],
    ["joiningByWelding", "joining"],
    ["joiningByBrazing", "joining"],
    ["bonding", "joining"],
    ["autogenousWelding", "joining"],
    ["arcWelding", "joining"],
    ["gasShieldedWelding", "joining"],
    ["migWelding", "joining"],
    ["magWelding", "joining"],
    ["tigWelding", "joining"],
    ["plasmaWelding", "joining"],
    ["laserWelding", "joining"],
    ["weldingWithPressure", "joining"],
    ["resistanceWelding", "joining"],
    ["studWelding", "joining"],
    ["forming", "userDefined"],
    ["bendForming", "userDefined"],
    ["bendingWithoutTool", "userDefined"],
    ["dieBending", "sheetBending"],
    ["sheetMetalFolding", "sheetBending"],
    ["cutting", "userDefined"],
    ["removalOperation", "userDefined"],
    ["plasmaSheetCutting", "sheetCutting"],
    ["waterJetSheetCutting", "sheetCutting"],
    ["machining", "userDefined"],
    ["milling", "userDefined"],
    ["turning", "userDefined"],
    ["drilling", "userDefined"],
    ["threading", "userDefined"],
    ["mechanicalDeburring", "userDefined"],
    ["cleaning", "userDefined"],
    ["coating", "userDefined"],
    ["sprayPainting", "userDefined"],
    ["powderCoating", "transform"],
    ["sheetBending", "sheetBending"],
    ["transport", "userDefined"],
    ["packaging", "packaging"],
    ["automaticMechanicalDeburring", "userDefined"],
    ["manualMechanicalDeburring", "userDefined"],
    ["userDefinedMachining", "userDefined"],
    ["userDefinedThreading", "userDefined"],
    ["userDefinedCountersinking", "userDefined"],
    ["slideGrinding", "userDefined"],
    ["sheetTapping", "userDefined"],
    ["userDefinedTube", "userDefinedBase"],
    ["tube", "tube"],
    ["tubeCutting", "tubeCutting"],
];

const processTypeValues = {};
processTypeTable.forEach((entry, value) => {
    processTypeValues[entry[0]] = value;
});

// The process type names in the order of their values.
export const processTypeNames = processTypeTable.map(entry => entry[0]);

// The work-step type name of a process type name; "undefined" for a name that is none.
export function processWorkStepType(processType) {
    const value = processTypeValues[processType];
    return value === undefined ? "undefined" : processTypeTable[value][1];
}

// Every process type but undefined is defined.
export function isDefinedProcessType(processType) {
    return processType !== "undefined" && processTypeValues[processType] !== undefined;
}

// The rows of the process table in effect.
export function processRows() {
    return tableRows("process");
}

// Throws "Process table invalid" when a row has an empty identifier or one that an
// earlier row has: the handler could not tell such processes apart.
export function checkProcessTable(rows) {
    const seen = {};
    rows.forEach(row => {
        if (typeof row.identifier !== "string" || row.identifier.length === 0 ||
            Object.prototype.hasOwnProperty.call(seen, row.identifier)) {
            throw new Error("Process table invalid");
        }
        seen[row.identifier] = true;
    });
}

// The process type (by name) of the process row with the given identifier; undefined when
// no row has it.
export function lookUpProcessType(processId) {
    const row = processRows().find(r => r.identifier === processId);
    return row === undefined ? undefined : row.type;
}

function compareTexts(a, b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The order of process rows within one level of the tree: member by member.
function compareRows(a, b) {
    return compareTexts(a.identifier, b.identifier) ||
        compareTexts(a.parentIdentifier, b.parentIdentifier) ||
        (processTypeValues[a.type] - processTypeValues[b.type]) ||
        compareTexts(a.name, b.name) ||
        compareTexts(a.costCenter || "", b.costCenter || "") ||
        (Number(a.active) - Number(b.active)) ||
        (Number(a.childrenActive) - Number(b.childrenActive)) ||
        compareTexts(a.description || "", b.description || "");
}

// The parent row of each row (the first row with its parent identifier; none for a root
// or a row naming itself), as a list parallel to rows.
function parentRows(rows) {
    const byIdentifier = {};
    rows.forEach(row => {
        if (!Object.prototype.hasOwnProperty.call(byIdentifier, row.identifier)) {
            byIdentifier[row.identifier] = row;
        }
    });
    return rows.map(row => {
        const parent = byIdentifier[row.parentIdentifier];
        return parent === undefined || parent === row ? undefined : parent;
    });
}

// The chain of a row and its ancestors. A user table whose parents form a loop ends the
// walk where it would repeat a row.
function ancestry(row, parentOf) {
    const chain = [];
    const seen = new Set();
    for (let r = row; r !== undefined && !seen.has(r); r = parentOf.get(r)) {
        seen.add(r);
        chain.push(r);
    }
    return chain;
}

// The processes a vertex may use, parents before children, level by level and within a
// level in row order: active rows of a defined type whose own and every ancestor's
// childrenActive is set.
export function usableProcesses(rows) {
    const parents = parentRows(rows);
    const parentOf = new Map();
    rows.forEach((row, i) => parentOf.set(row, parents[i]));
    const entries = rows.map(row => {
        const chain = ancestry(row, parentOf);
        return {row: row, depth: chain.length - 1, subTreeActive: chain.every(r => r.childrenActive)};
    });
    entries.sort((a, b) => (a.depth - b.depth) || compareRows(a.row, b.row));
    return entries.filter(e => e.row.active && e.subTreeActive && isDefinedProcessType(e.row.type)).map(e => e.row);
}

// The first usable process whose work-step type is the given one; undefined when none. The
// processes whose type makes no work step ("semiManufactured", ...) group the tree's others:
// none of them is a vertex's process, so an untyped vertex gets none.
export function firstUsableProcess(rows, workStepType) {
    if (workStepType === "undefined") {
        return undefined;
    }
    return usableProcesses(rows).find(row => processWorkStepType(row.type) === workStepType);
}
