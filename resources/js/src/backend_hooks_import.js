// Migrations of a document graph that is added to the current one (stored documents of an
// older form). Each answers a list of {vertex, userData} for the vertices whose data
// changes; a graph of the current form gives [], so that no node is derived for nothing.

import {sheetDeducedEntries, sheetParts} from "../lib/sheet_utils.js";
import {initialValue, isObject, supportsEntry, userDataEntries} from "../lib/userdata_utils.js";

const articleTexts = ["name", "comment", "externalPartNumber", "externalDrawingNumber", "externalRevisionNumber"];

function copied(value) {
    return JSON.parse(JSON.stringify(value));
}

function mapOf(value) {
    return isObject(value) ? copied(value) : {};
}

function isLastOfItsArticle(vertex) {
    const article = zorv.graph.article(vertex);
    const last = article[article.length - 1];
    return last !== undefined && last.vertex === vertex.vertex && last.documentGraph === vertex.documentGraph;
}

// The first sheet vertex among those reaching the vertex, with a boolean "testReportRequired".
function sheetTestReport(vertex) {
    const sheet = zorv.graph.reaching(vertex).find(v => zorv.node.workStepType(v) === "sheet");
    const data = sheet === undefined ? undefined : zorv.node.userData(sheet);
    return isObject(data) && typeof data.testReportRequired === "boolean" ? data.testReportRequired : undefined;
}

// The vertex's user data in its current form: `data`, a copy of the stored map, changed in
// place and returned.
function migratedUserData(vertex, data) {
    const type = zorv.node.workStepType(vertex);
    if (supportsEntry(type, "testReportRequired") && typeof data.testReportRequired !== "boolean") {
        const inherited = sheetTestReport(vertex);
        if (inherited !== undefined) {
            data.testReportRequired = inherited;
        }
    }
    if (isObject(data.articleUserData)) {
        articleTexts.forEach(key => {
            if (typeof data.articleUserData[key] !== "string") {
                data.articleUserData[key] = "";
            }
        });
    }
    Object.keys(userDataEntries).forEach(key => {
        if (supportsEntry(type, key) && !Object.prototype.hasOwnProperty.call(data, key) &&
            initialValue(key) !== undefined) {
            data[key] = initialValue(key);
        }
    });
    if (isObject(data.articleUserData) && data.articleUserData.name === "" && isLastOfItsArticle(vertex)) {
        const attributes = zorv.node.articleAttributes(vertex);
        const name = isObject(attributes) && isObject(attributes.userData) ? attributes.userData.name : undefined;
        if (typeof name === "string") {
            data.articleUserData.name = name;
        }
    }
    [["materialCosts", "materialCostsPerPiece"], ["unitTime", "unitTimePerPiece"]].forEach(([old, current]) => {
        if (typeof data[old] === "number" && !Object.prototype.hasOwnProperty.call(data, current)) {
            data[current] = data[old];
        }
    });
    return data;
}

function changed(vertex, before, after) {
    return JSON.stringify(before) === JSON.stringify(after) ? [] : [{vertex: vertex, userData: after}];
}

// Hook: the user data of every vertex in its current form.
export function updateUserData() {
    const result = [];
    zorv.graph.vertices().forEach(v => {
        // Each vertex's map is asked for once and its JSON text made once: the text is what
        // the migrated map is compared with, and the map migrated is read back from it (a
        // load runs this hook over every vertex of the document).
        const stored = zorv.node.userData(v);
        const before = JSON.stringify(isObject(stored) ? stored : {});
        const after = migratedUserData(v, JSON.parse(before));
        if (JSON.stringify(after) !== before) {
            result.push({vertex: v, userData: after});
        }
    });
    return result;
}

// Hook: sheet selections that older documents kept at their sheet vertices move to the
// sheet-cutting vertices that the sheet feeds.
export function migrateSheetFilterSheetIds(sheetFilters) {
    const result = [];
    (Array.isArray(sheetFilters) ? sheetFilters : []).forEach(entry => {
        if (!isObject(entry) || !Array.isArray(entry.sheetFilterSheetIds)) {
            throw new Error("migrateSheetFilterSheetIds(): assertion failed: an entry without a sheet filter list");
        }
        if (entry.sheetFilterSheetIds.length === 0) {
            return;
        }
        zorv.graph.reachable(entry.sheetVertex).forEach(v => {
            if (!supportsEntry(zorv.node.workStepType(v), "sheetFilterSheetIds")) {
                return;
            }
            const data = mapOf(zorv.node.userData(v));
            const held = data.sheetFilterSheetIds;
            if (Array.isArray(held) && held.length > 0) {
                // A vertex that holds the sheet's very list has it from the sheet already.
                if (held.length === entry.sheetFilterSheetIds.length &&
                    held.every((id, i) => id === entry.sheetFilterSheetIds[i])) {
                    return;
                }
                throw new Error("migrateSheetFilterSheetIds(): assertion failed: the vertex has a sheet filter already");
            }
            data.sheetFilterSheetIds = copied(entry.sheetFilterSheetIds);
            result.push({vertex: v, userData: data});
        });
    });
    return result;
}

// Hook: the deduced data of every vertex with the entries it lacks: a sheet's record of its
// parts (as a sheet-cutting part's sources give it).
export function updateDeducedData() {
    let result = [];
    zorv.graph.vertices().forEach(v => {
        if (zorv.node.workStepType(v) !== "sheet") {
            return;
        }
        const part = sheetParts(v)[0];
        if (part === undefined) {
            return;
        }
        const before = mapOf(zorv.node.deducedData(v));
        const after = copied(before);
        const entries = sheetDeducedEntries(part, v);
        Object.keys(entries).forEach(key => {
            if (!Object.prototype.hasOwnProperty.call(after, key)) {
                after[key] = entries[key];
            }
        });
        result = result.concat(changed(v, before, after));
    });
    return result;
}
