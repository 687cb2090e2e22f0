// examples/scripts/nesting.js: copies of a flat part nested on a sheet, the sheet's LST job
// file, and parts packed into packages.
import {argumentsOf, outputFolder} from "./files.js";
import {importStep} from "./inputs.js";
import {sheetMaterial, sheetOf, vertexOf} from "./drawings.js";
import {tableRows} from "qrc:/js/lib/table_utils.js";
const nest2 = zorv.cam.nest2;

// A rectangle from (0, 0) as a polygon: a closed path of line segments (type 1).
export function rectangle(width, height) {
    const corners = [[0, 0], [width, 0], [width, height], [0, height]];
    return {path: corners.map((p, i) => {
        const q = corners[(i + 1) % 4];
        return {from: {entries: p}, to: {entries: q}, center: {entries: [0, 0]}, radius: -1,
                length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1};
    })};
}

// count copies of a part (an inner/outer polygon) on width x height sheets, 10 mm apart;
// the search stops after timeout ms. The result is a nesting representation.
export function nestCopies(iop, count, width, height, timeout) {
    const input = {parts: [{iop: iop, minCount: count, maxCount: count, fixedRotations: [0, 90, 180, 270]}],
                   targetBoundary: rectangle(width, height), nestingDistance: 10};
    return zorv.util.getFutureResult(nest2.asyncNest(input, {timeout: timeout, numRelevantNestings: 0}));
}

// The material of a sheet vertex as the laser's technology names it: the cutting material
// that the sheet's material is cut as (sheetCuttingMaterialMapping: "1.0038" for
// "global-1.0038" and for "global-QStE380TM"), else the material's own name.
export function cuttingMaterial(sheet) {
    const material = sheetMaterial(sheet);
    const mapping = tableRows("sheetCuttingMaterialMapping").find(m => m.sheetMaterialId === material.id);
    return mapping === undefined ? material.name : mapping.sheetCuttingMaterialId;
}

// The LST job of a nesting representation on sheets of the given thickness and cutting
// material: every parameter is required. With zorv.cam.util.createLstJob as create, the job
// comes with the contours it leaves uncut.
export function lstOf(nested, name, thickness, material, create = zorv.cam.util.createLst) {
    return create(nested, {
        programName: name,                   // letters and digits kept, at most 20, upper case
        lttIdentifier: "X1-020-LS-N2S-30-2", // the laser technology table entry
        sheetThickness: thickness,           // mm, above 0
        sheetMaterial: material,             // as the machine's technology names it
        measureSheet: false,                 // let the machine measure the sheet's position
        loadingSystem: "manual",             // or "paletteChange", "onePalette", ...
        evaporate: "none",                   // or "early", "beforeEachPart"
        measuringCorner: "lowerLeft",        // "lowerLeft", "upperLeft", "lowerRight", "upperRight"
        sheetMetalStop: "lowerRight",        // required; the job's stop is always lower right
    });
}

// Arguments: the output folder.
export function run(...given) {
    const [out] = argumentsOf(given);
    zorv.graphManipulator.clear();
    const bracket = importStep("tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP").vertices[0];
    const cutting = vertexOf("sheetCutting");
    const [iop] = zorv.cam.util.extractInnerOuterPolygons(zorv.node.twoDimRep(cutting));
    const nested = nestCopies(iop, 20, 1000, 500, 1000);
    // Each nesting is one sheet layout, cut multiplicity times; each placed part is its part
    // descriptor and a transformation: a point p of the part lands at matrix * p + origin,
    // the matrix entries column by column.
    const layouts = nest2.nestingDescriptors(nested).map(d => nest2.nesting(nested, d));
    const sheets = nest2.nestingDescriptors(nested).map(d => nest2.nestingMultiplicity(nested, d));
    const place = (t, [x, y]) => {
        const [a, b, c, e] = t.unitaryMatrix.entries;
        return [a * x + c * y + t.origin.entries[0], b * x + e * y + t.origin.entries[1]];
    };
    // The part's coordinates have their origin at the centre of its box: it lands on the sheet.
    const centres = layouts[0].map(placed => place(placed.transformation, [0, 0]));
    const onSheet = centres.every(([x, y]) => x > 0 && x < 1000 && y > 0 && y < 500);
    const lst = lstOf(nested, "Bracket 20", zorv.node.sheetThickness(cutting), cuttingMaterial(sheetOf(cutting)));
    if (lst === "") {
        throw new Error("No LST job: the log says why");
    }
    outputFolder(out).write("bracket.lst", lst);

    // Packing: 20 brackets of 0.15 kg into boxes of 300 x 200 x 100 mm holding 2 kg at most.
    const box = {box: {lower: {entries: [0, 0, 0]}, upper: {entries: [300, 200, 100]}}, maxWeight: 2};
    const parts = [{assembly: zorv.node.inputAssembly(bracket), multiplicity: 20, mass: 0.15}];
    const packages = zorv.util.getFutureResult(zorv.cam.nest3.asyncNest(box, parts, 1000));
    return {sheets: sheets, placed: layouts.map(l => l.length), onSheet: onSheet,
            packages: packages.map(p => Math.round(p.weight * 100) / 100)};
}
