// Hooks that the document graph handler runs before the native step of a processing
// state. Each gets the vertex and answers the input of that step.

import {checkProcessTable, processRows} from "../lib/process_utils.js";
import {dieChoiceMap} from "../lib/bend_utils.js";
import {packagingInput} from "../lib/packaging_utils.js";
import {sheetNestingInput} from "../lib/sheet_utils.js";
import {tubeNestingInput} from "../lib/tube_utils.js";

// Before a work step is created: the process table in effect, whose usable processes
// decide which work-step types the vertex may become.
export function createWorkStep(vertex) {
    const rows = processRows();
    checkProcessTable(rows);
    return {processTable: rows};
}

// Before a work step is updated: the die choice of every bend of a sheet-bending vertex,
// the nesting of a sheet's parts (undefined when no sheet suits them), the stock tube of a
// tube.
export function updateWorkStep(vertex) {
    switch (zorv.node.workStepType(vertex)) {
    case "sheetBending":
        return dieChoiceMap(vertex);
    case "sheet":
        return sheetNestingInput(vertex);
    case "tube":
        return tubeNestingInput(vertex);
    default:
        return undefined;
    }
}

// Before a work step is filled from its sources: the package of a packaging vertex.
export function fillFromSources(vertex) {
    return zorv.node.workStepType(vertex) === "packaging" ? packagingInput(vertex) : undefined;
}

// Before the step after the filling.
export function afterFillFromSources(vertex) {
    return undefined;
}
