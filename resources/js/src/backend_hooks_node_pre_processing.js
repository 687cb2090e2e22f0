// Hooks that the document graph handler runs before the native step of a processing
// state. Each gets the vertex and answers the input of that step.

import {checkProcessTable, processRows} from "../lib/process_utils.js";
import {dieChoiceMap} from "../lib/bend_utils.js";

// Before a work step is created: the process table in effect, whose usable processes
// decide which work-step types the vertex may become.
export function createWorkStep(vertex) {
    const rows = processRows();
    checkProcessTable(rows);
    return {processTable: rows};
}

// Before a work step is updated: the die choice of every bend of a sheet-bending vertex.
export function updateWorkStep(vertex) {
    switch (zorv.node.workStepType(vertex)) {
    case "sheetBending":
        return dieChoiceMap(vertex);
    default:
        return undefined;
    }
}

// Before a work step is filled from its sources.
export function fillFromSources(vertex) {
    return undefined;
}

// Before the step after the filling.
export function afterFillFromSources(vertex) {
    return undefined;
}
