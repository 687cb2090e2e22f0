// Stock sheets for sheet-cutting parts: which sheets a sheet vertex may use, the nesting of
// its parts, the data a sheet vertex records about its parts, and which sheet a part shares.

import {checkedNumber, logWarning, numberSetting, sameLength, tableRows} from "./table_utils.js";
import {isObject, sheetMaterialChoice, sheetMaterialOf, sheetSelectionOf, sheetsByPreference} from "./userdata_utils.js";

// The distance kept between nested parts, in mm (setting "sheetNestingDistance").
export function sheetNestingDistance() {
    return numberSetting("sheetNestingDistance", 10, false);
}

// The time limit of a nesting in milliseconds (shared data "nestorTimeLimit").
export function nestorTimeLimit() {
    const data = zorv.sharedData.read();
    const value = isObject(data) ? data.nestorTimeLimit : undefined;
    return value === undefined ? 100 : checkedNumber(value, 100, true, "nestorTimeLimit");
}

function outOfStock(sheet, stock) {
    const row = stock.find(s => s.sheetId === sheet.identifier);
    return row !== undefined && row.count <= 0;
}

// The non-empty sheet selections of the parts.
function selectionsOf(parts) {
    return parts.map(sheetSelectionOf).filter(ids => ids.length > 0);
}

// The sheets of a material that are in stock and that every one of the parts' non-empty
// sheet selections admits, in table order.
function sheetsAdmittedBy(material, selections) {
    const stock = tableRows("sheetStock");
    return tableRows("sheet").filter(s => s.sheetMaterialId === material && !outOfStock(s, stock) &&
                                          selections.every(ids => ids.indexOf(s.identifier) >= 0));
}

// The sheets on which parts of one material and thickness may be cut, given the first of
// them and their non-empty sheet selections: the sheet rows of their material and
// thickness that are in stock and that every selection admits, the preferred first.
function allowedSheetsOf(first, selections) {
    const thickness = zorv.node.sheetThickness(first);
    if (typeof thickness !== "number") {
        return [];
    }
    return sheetsByPreference(sheetsAdmittedBy(sheetMaterialOf(first), selections).filter(
        s => sameLength(s.thickness, thickness)));
}

// The sheets on which the given parts (sheet-cutting vertices of one material and thickness)
// may be cut: the sheet rows of their material and thickness that are in stock and that
// every part's own selection admits, the preferred first.
export function allowedSheetsFor(parts) {
    return parts.length === 0 ? [] : allowedSheetsOf(parts[0], selectionsOf(parts));
}

function thicknessList(sheets) {
    const values = [];
    sheets.forEach(s => {
        if (!values.some(t => sameLength(t, s.thickness))) {
            values.push(s.thickness);
        }
    });
    values.sort((a, b) => a - b);
    return values.length === 0 ? "none" : values.join(", ") + " mm";
}

function partName(vertex) {
    // A part's name is that of its model, which a flat part made from a bent one takes from
    // the bent one.
    for (let v = vertex; v !== undefined; v = zorv.graph.targets(v)[0]) {
        const assembly = zorv.node.inputAssembly(v);
        const name = assembly === undefined ? "" : zorv.geo.assembly.name(assembly);
        if (name !== "") {
            return '"' + name + '"';
        }
    }
    return "a part without a name";
}

// Why no sheet suits the parts of a sheet vertex: their material and thickness, and the
// sheets that the tables would allow them.
export function missingSheetReason(parts) {
    const material = sheetMaterialOf(parts[0]);
    const thickness = zorv.node.sheetThickness(parts[0]);
    const names = parts.map(partName).join(", ");
    if (typeof thickness !== "number") {
        return "the parts " + names + " have no sheet thickness";
    }
    const allowed = sheetsAdmittedBy(material, selectionsOf(parts));
    const ofThickness = tableRows("sheet").filter(s => s.sheetMaterialId === material &&
                                                       sameLength(s.thickness, thickness));
    const kind = "material \"" + material + "\" and thickness " + thickness + " mm";
    const held = ofThickness.length === 0 ? "the sheet table holds no sheet of " + kind :
        "the sheets " + ofThickness.map(s => '"' + s.identifier + '"').join(", ") + " of " + kind +
        " are out of stock or not in the parts' sheet selection";
    return held + " (for " + names + "; the allowed sheets of \"" + material + "\" have the thicknesses " +
        thicknessList(allowed) + ")";
}

// The parts of a sheet vertex: its sheet-cutting targets.
export function sheetParts(sheetVertex) {
    return zorv.graph.targets(sheetVertex).filter(t => zorv.node.workStepType(t) === "sheetCutting");
}

function point(x, y) {
    return {entries: [x, y]};
}

function line(a, b) {
    return {from: point(a[0], a[1]), to: point(b[0], b[1]), center: point(0, 0), radius: -1,
            length: Math.hypot(b[0] - a[0], b[1] - a[1]), type: 1};
}

// The outline of a sheet, counter-clockwise from (0, 0).
export function sheetOutline(sheet) {
    const c = [[0, 0], [sheet.dimX, 0], [sheet.dimX, sheet.dimY], [0, sheet.dimY]];
    return {path: c.map((p, i) => line(p, c[(i + 1) % c.length]))};
}

// The nesting of a sheet vertex: the largest flat part of each of its parts, the largest
// first, as often as the part is needed, at the part's "fixedRotations", on the outline of
// the first allowed sheet; undefined without an allowed sheet or a flat part, with the
// reason in the log. The parts are named by their positions among the sheet's parts
// ("sheetParts"), in the order of their largest contour areas; the nesting takes each
// part's largest contour (the first of the largest), its multiplicity and its rotations
// itself. Neither the contours nor an entry for every part cross to the script and back at
// each nesting of the sheet: one summary of its parts does (zorv.node.sheetPartsSummary).
export function sheetNestingInput(sheetVertex) {
    const summary = zorv.node.sheetPartsSummary(sheetVertex);
    if (summary.count === 0) {
        return undefined;
    }
    // The one line that says why a sheet gets no nesting, with the vertex that it is for.
    const noNesting = reason => logWarning("updateWorkStep(): No nesting for a sheet: " + reason +
                                           ": the sheet work step of vertex " + sheetVertex.vertex + " gets none");
    const sheet = allowedSheetsOf(summary.first, summary.selections)[0];
    if (sheet === undefined) {
        noNesting(missingSheetReason(sheetParts(sheetVertex)));
        return undefined;
    }
    const entries = [];
    summary.areas.forEach((area, i) => {
        if (typeof area === "number") {
            entries.push({area: area, position: i});
        }
    });
    if (entries.length === 0) {
        const parts = sheetParts(sheetVertex);
        noNesting("none of its parts " + parts.map(partName).join(", ") + " (material \"" + sheetMaterialOf(parts[0]) +
                  "\", thickness " + zorv.node.sheetThickness(parts[0]) + " mm) has a flat part");
        return undefined;
    }
    entries.sort((a, b) => b.area - a.area);
    return {
        nestorInput: {parts: [], sheetParts: {sheet: sheetVertex, order: entries.map(e => e.position)},
                      targetBoundary: sheetOutline(sheet), nestingDistance: sheetNestingDistance()},
        nestorConfig: {timeout: nestorTimeLimit(), numRelevantNestings: 0},
    };
}

// The cutting gas of a part: the first gas that the cutting material's thickness limits
// admit at the part's thickness. A gas without a limit row for the material is admitted.
export function laserSheetCuttingGasOf(material, thickness) {
    const mapping = tableRows("sheetCuttingMaterialMapping").find(m => m.sheetMaterialId === material);
    if (mapping === undefined || typeof thickness !== "number") {
        return undefined;
    }
    const limits = tableRows("laserSheetCuttingMaxThickness").filter(
        l => l.sheetCuttingMaterialId === mapping.sheetCuttingMaterialId);
    const gas = tableRows("laserSheetCuttingGas").find(g => {
        const own = limits.filter(l => l.laserSheetCuttingGasId === g.identifier);
        return own.length === 0 || own.some(l => l.minThickness <= thickness && thickness <= l.maxThickness);
    });
    return gas === undefined ? undefined : gas.identifier;
}

// Whether the parts that a summary of a sheet's parts describes (zorv.node.sheetPartsSummary)
// all fit on the sheet, each turned by a quarter turn or not: the largest of their shorter
// sides fits the sheet's shorter side and the largest of their longer sides its longer
// one. A part without a size (no flat part, no contour) fits on no sheet.
function partsFitOn(summary, sheet) {
    if (typeof summary.shortSide !== "number" || typeof summary.longSide !== "number") {
        return false;
    }
    const tolerance = 1e-6;
    return summary.shortSide <= Math.min(sheet.dimX, sheet.dimY) + tolerance &&
        summary.longSide <= Math.max(sheet.dimX, sheet.dimY) + tolerance;
}

// The summary of one part as zorv.node.sheetPartsSummary gives that of a sheet's parts, for
// a part that no sheet holds yet: its selection and the sides of the box of the outer
// contours of its flat part, measured by the representation itself (a representation
// without contours has the empty box, its lower corner above its upper one).
function partSummary(part) {
    const selection = sheetSelectionOf(part);
    const summary = {count: 1, first: part, selections: selection.length > 0 ? [selection] : []};
    const rep = zorv.node.twoDimRep(part);
    const box = rep === undefined ? undefined : zorv.cam.util.boundingBox2(rep);
    if (box !== undefined && box.lower.entries[0] <= box.upper.entries[0]) {
        const w = box.upper.entries[0] - box.lower.entries[0], h = box.upper.entries[1] - box.lower.entries[1];
        summary.shortSide = Math.min(w, h);
        summary.longSide = Math.max(w, h);
    }
    return summary;
}

// A part whose material no user data names is cut from the material that the tables suggest:
// the log says which, once in a script run for each material, and how a part is given
// another.
function tellMaterialChosen(part) {
    const choice = sheetMaterialChoice(part);
    if (choice.from !== "sheet" && choice.from !== "default") {
        return;
    }
    const others = tableRows("sheetMaterial").map(m => '"' + m.identifier + '"').join(", ");
    logWarning("Sheet parts without a material of their own are cut from \"" + choice.id + "\" (the material of " +
               "the first sheet of their thickness in the sheet table, else the default one): a part gets another " +
               "by the \"sheetMaterialId\" of its user data, one of the sheet materials " + others +
               " (zorv.graphManipulator.changeNodeUserData(vertex, Object.assign(zorv.node.userData(vertex), " +
               "{sheetMaterialId: ID})))");
}

// What a sheet vertex records of the part it is cut for (its deduced data): the part's
// material, cutting process, sheet selection and gas, and whether every part of the sheet
// fits the chosen sheet. Entries without a value stay out.
export function sheetDeducedEntries(part, sheetVertex) {
    const material = sheetMaterialOf(part);
    tellMaterialChosen(part);
    const ofSheet = sheetVertex === undefined ? undefined : zorv.node.sheetPartsSummary(sheetVertex);
    const summary = ofSheet === undefined || ofSheet.count === 0 ? partSummary(part) : ofSheet;
    const sheet = allowedSheetsOf(summary.first, summary.selections)[0];
    const entries = {
        sheetMaterial: material,
        sheetCuttingProcessId: zorv.node.processId(part),
        sheetFilterSheetIds: sheetSelectionOf(part),
        targetsFitOnSheet: sheet !== undefined && partsFitOn(summary, sheet),
    };
    const gas = laserSheetCuttingGasOf(material, zorv.node.sheetThickness(part));
    if (gas !== undefined) {
        entries.laserSheetCuttingGas = gas;
    }
    return entries;
}

function sameIds(a, b) {
    return Array.isArray(a) && a.length === b.length && a.every((id, i) => id === b[i]);
}

// The sheet vertex that a sheet-cutting part shares: the first whose recorded material,
// process and selection are the part's and whose thickness is its own.
export function sharedSheetOf(part) {
    const material = sheetMaterialOf(part);
    const process = zorv.node.processId(part);
    const selection = sheetSelectionOf(part);
    const thickness = zorv.node.sheetThickness(part);
    return zorv.graph.verticesOfType("sheet").find(v => {
        const data = zorv.node.deducedData(v);
        const t = zorv.node.sheetThickness(v);
        return isObject(data) && data.sheetMaterial === material && data.sheetCuttingProcessId === process &&
            sameIds(data.sheetFilterSheetIds, selection) && typeof t === "number" && typeof thickness === "number" &&
            sameLength(t, thickness);
    });
}
