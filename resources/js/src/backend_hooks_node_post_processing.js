// Hooks that the document graph handler runs after the native step of a processing state.

import {firstUsableProcess, processRows} from "../lib/process_utils.js";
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

// After the sources of a vertex were created.
export function createSources(vertex) {
    return undefined;
}
