// Graph-wide values of the document graph.

import {sheetParts} from "./sheet_utils.js";
import {sheetSelectionOf} from "./userdata_utils.js";

// Hook: the graph's user data with its "name" set to the given name when it has none yet
// (missing or empty); throws "Empty name" when neither the graph nor the name gives one.
export function setProjectNameIfEmpty(name) {
    const current = zorv.graph.userData();
    const data = current !== null && typeof current === "object" && !Array.isArray(current) ? current : {};
    const has = typeof data.name === "string" && data.name.length > 0;
    if (!has) {
        const given = typeof name === "string" ? name : "";
        if (given.length === 0) {
            throw new Error("Empty name");
        }
        data.name = given;
    }
    return data;
}

// The sheets a sheet vertex is restricted to, {ids}: the selection ("sheetFilterSheetIds")
// of its parts, which share a sheet only when they share it; undefined for a vertex that is
// no sheet.
export function sheetFilter(sheetVertex) {
    if (zorv.node.workStepType(sheetVertex) !== "sheet") {
        return undefined;
    }
    const selected = sheetParts(sheetVertex).map(sheetSelectionOf).find(ids => ids.length > 0);
    return {ids: selected === undefined ? [] : selected};
}
