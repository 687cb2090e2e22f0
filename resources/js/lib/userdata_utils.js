// The user-data entries that the library knows: which work-step types use them, the value a
// new work step starts with, and the processing state from which a vertex is recomputed
// when the entry changes.

import {sameLength, tableRows} from "./table_utils.js";

// name → {types: {work-step type: restart state}, initial: value (absent: no initial value)}
export const userDataEntries = {
    sheetMaterialId: {types: {sheetCutting: "CreateSources", sheetBending: "UpdateWorkStep"}},
    sheetFilterSheetIds: {types: {sheetCutting: "CreateSources"}, initial: []},
    fixedRotations: {types: {sheetCutting: "CreateSources"}, initial: []},
    testReportRequired: {types: {sheet: "Finished", sheetCutting: "Finished", sheetBending: "Finished"}},
    tubeMaterialId: {types: {tubeCutting: "CreateSources"}},
    tubeSpecificationId: {types: {tubeCutting: "CreateSources"}},
    packagingId: {types: {packaging: "FillFromSources"}},
};

// Whether vertices of the work-step type use the user-data entry.
export function supportsEntry(workStepType, key) {
    const entry = userDataEntries[key];
    return entry !== undefined && entry.types[workStepType] !== undefined;
}

// The initial value of an entry (a fresh copy); undefined for an entry without one.
export function initialValue(key) {
    const entry = userDataEntries[key];
    return entry === undefined || entry.initial === undefined ? undefined : JSON.parse(JSON.stringify(entry.initial));
}

// The processing states, most work left first.
export const processingStates =
    ["CreateWorkStep", "UpdateWorkStep", "CreateSources", "FillFromSources", "AfterFillFromSources", "Finished"];

function lowerState(a, b) {
    return processingStates.indexOf(a) <= processingStates.indexOf(b) ? a : b;
}

export function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
}

function sameValue(a, b) {
    return JSON.stringify(a) === JSON.stringify(b);
}

// The user data of a new work step of the given type: the vertex's own entries, and the
// initial value of every entry the type uses that is missing.
export function initialUserData(workStepType, userData) {
    const result = {};
    const own = isObject(userData) ? userData : {};
    Object.keys(own).forEach(key => {
        result[key] = own[key];
    });
    Object.keys(userDataEntries).forEach(key => {
        const entry = userDataEntries[key];
        if (entry.types[workStepType] !== undefined && entry.initial !== undefined &&
            !Object.prototype.hasOwnProperty.call(result, key)) {
            result[key] = initialValue(key);
        }
    });
    return result;
}

// The vertex object that a vertex key names (the graph key, "_", the vertex position).
export function vertexFromKey(key) {
    const text = String(key);
    const at = text.lastIndexOf("_");
    return {documentGraph: text.substring(0, at), vertex: Number(text.substring(at + 1))};
}

function workStepTypeOf(vertexKey) {
    try {
        return zorv.node.workStepType(vertexFromKey(vertexKey));
    } catch (e) {
        return undefined;
    }
}

// Hook: the lowest processing state that the changed entries of a vertex's user data
// require it to redo; "Finished" when no entry that its work-step type uses changed. A
// vertex that cannot be found is treated as if it used every entry.
export function computeNodeProcessingState(vertexKey, oldUserData, newUserData) {
    const before = isObject(oldUserData) ? oldUserData : {};
    const after = isObject(newUserData) ? newUserData : {};
    const type = workStepTypeOf(vertexKey);
    let state = "Finished";
    Object.keys(userDataEntries).forEach(key => {
        if (sameValue(before[key], after[key])) {
            return;
        }
        const restarts = userDataEntries[key].types;
        if (type !== undefined) {
            if (restarts[type] !== undefined) {
                state = lowerState(state, restarts[type]);
            }
        } else {
            Object.keys(restarts).forEach(t => {
                state = lowerState(state, restarts[t]);
            });
        }
    });
    return state;
}

// Hook: the entries of the first map, then those of the second whose keys it lacks; a
// value that is not an object counts as {}.
export function mergeUserData(toExtend, toMerge) {
    const result = {};
    const first = isObject(toExtend) ? toExtend : {};
    const second = isObject(toMerge) ? toMerge : {};
    Object.keys(first).forEach(key => {
        result[key] = first[key];
    });
    Object.keys(second).forEach(key => {
        if (!Object.prototype.hasOwnProperty.call(result, key)) {
            result[key] = second[key];
        }
    });
    return result;
}

// The sheet material that a part is made of when nothing says otherwise.
export const defaultSheetMaterialId = "global-1.0038";

function ownSheetMaterial(vertex) {
    const data = zorv.node.userData(vertex);
    const id = isObject(data) ? data.sheetMaterialId : undefined;
    return typeof id === "string" && id.length > 0 ? id : undefined;
}

function sameVertex(a, b) {
    return a.vertex === b.vertex && a.documentGraph === b.documentGraph;
}

function priorityOfSheet(priorities, sheetId) {
    const row = priorities.find(p => p.sheetId === sheetId);
    return row === undefined ? 0 : row.priority;
}

// The sheet rows in the order in which the library prefers them: falling priority, then
// falling area, then table order.
export function sheetsByPreference(sheets) {
    const priorities = tableRows("sheetPriority");
    const entries = sheets.map((sheet, i) => ({sheet: sheet, i: i, priority: priorityOfSheet(priorities, sheet.identifier),
                                               area: sheet.dimX * sheet.dimY}));
    entries.sort((a, b) => (b.priority - a.priority) || (b.area - a.area) || (a.i - b.i));
    return entries.map(e => e.sheet);
}

// The sheet material of a part and where it comes from: {id, from}, from "part" (its own
// "sheetMaterialId"), "article" (that of the nearest vertex toward the product in its
// article), "sheet" (the material of the first preferred sheet of its thickness) or
// "default" (the default material).
export function sheetMaterialChoice(vertex) {
    const own = ownSheetMaterial(vertex);
    if (own !== undefined) {
        return {id: own, from: "part"};
    }
    const article = zorv.graph.article(vertex);
    const at = article.findIndex(v => sameVertex(v, vertex));
    for (let i = at + 1; at >= 0 && i < article.length; ++i) {
        const id = ownSheetMaterial(article[i]);
        if (id !== undefined) {
            return {id: id, from: "article"};
        }
    }
    const thickness = zorv.node.sheetThickness(vertex);
    if (typeof thickness === "number") {
        const sheet = sheetsByPreference(tableRows("sheet").filter(s => sameLength(s.thickness, thickness)))[0];
        if (sheet !== undefined) {
            return {id: sheet.sheetMaterialId, from: "sheet"};
        }
    }
    return {id: defaultSheetMaterialId, from: "default"};
}

// The sheet material of a part: its own "sheetMaterialId", else that of the nearest vertex
// toward the product in its article, else the material of the first preferred sheet of its
// thickness, else the default material.
export function sheetMaterialOf(vertex) {
    return sheetMaterialChoice(vertex).id;
}

// The sheets a sheet-cutting part is restricted to: its non-empty "sheetFilterSheetIds", or
// none ([]: any sheet).
export function sheetSelectionOf(vertex) {
    const data = zorv.node.userData(vertex);
    const ids = isObject(data) ? data.sheetFilterSheetIds : undefined;
    return Array.isArray(ids) ? ids.filter(id => typeof id === "string") : [];
}
