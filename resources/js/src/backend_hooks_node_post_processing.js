// Hooks that the document graph handler runs after the native step of a processing state.

import {firstUsableProcess, processRows} from "../lib/process_utils.js";
import {sheetDeducedEntries} from "../lib/sheet_utils.js";
import {initialUserData} from "../lib/userdata_utils.js";

// After a work step was created: the vertex's process and its user data. A vertex with a
// forced process keeps it; any other gets the first usable process of its work-step type.
// The user data gains the initial value of every entry its work-step type uses.
export function createWorkStep(vertex) {
    const node = zorv.node;
    const type = node.workStepType(vertex);
    const userData = initialUserData(type, node.userData(vertex));
    if (node.forcedProcessType(vertex) === true) {
        return {processType: node.processType(vertex), processId: node.processId(vertex), userData: userData};
    }
    const row = firstUsableProcess(processRows(), type);
    return row === undefined ? {processType: "undefined", processId: "", userData: userData}
                             : {processType: row.type, processId: row.identifier, userData: userData};
}

// After a work step was updated: nothing to add.
export function updateWorkStep(vertex) {
    return undefined;
}

// After the sources of a sheet-cutting vertex were created: its sheet, with the data that the
// sheet records of the part (so that parts of one material, process and selection share it).
export function createSources(vertex) {
    if (zorv.node.workStepType(vertex) !== "sheetCutting") {
        return undefined;
    }
    const sheet = zorv.graph.sources(vertex).find(s => zorv.node.workStepType(s) === "sheet");
    if (sheet === undefined) {
        return undefined;
    }
    const deduced = zorv.node.deducedData(sheet);
    const entries = sheetDeducedEntries(vertex, sheet);
    const data = deduced !== null && typeof deduced === "object" ? deduced : {};
    Object.keys(entries).forEach(key => {
        data[key] = entries[key];
    });
    return {source: sheet, deducedDataOfSource: data};
}
