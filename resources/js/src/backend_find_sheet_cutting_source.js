// The sheet vertex from which a sheet-cutting vertex takes its sheet.

import {sharedSheetOf} from "../lib/sheet_utils.js";

// Hook: the first sheet vertex whose recorded material, process and selection are the
// part's and whose thickness is its own; undefined when none suits (the part gets a sheet
// of its own).
export function findSheetCuttingSource(vertex) {
    return zorv.node.workStepType(vertex) === "sheetCutting" ? sharedSheetOf(vertex) : undefined;
}
