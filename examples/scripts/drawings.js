// examples/scripts/drawings.js: a part's flat contours and bend lines as DXF, GEO and SVG,
// with the part's material, thickness and name in the files' headers.
import {argumentsOf, outputFolder} from "./files.js";
import {importStep} from "./inputs.js";
import {tableRows} from "qrc:/js/lib/table_utils.js";
const g = zorv.geo.util;

// A vertex's name: that of its model, which the vertices made from a bent part take from it.
export function nameOf(vertex) {
    for (let v = vertex; v !== undefined; v = zorv.graph.targets(v)[0]) {
        const assembly = zorv.node.inputAssembly(v);
        if (assembly !== undefined && zorv.geo.assembly.name(assembly) !== "") {
            return zorv.geo.assembly.name(assembly);
        }
    }
    return "";
}

// The sheet that a sheetCutting vertex is cut from: its source of work step "sheet".
export function sheetOf(cutting) {
    return zorv.graph.sources(cutting).find(s => zorv.node.workStepType(s) === "sheet");
}

// The material of a sheet vertex, as the hook modules recorded it for its parts: its
// identifier in the sheet material table ("global-1.0038") and its name there ("1.0038").
export function sheetMaterial(sheet) {
    const data = sheet === undefined ? undefined : zorv.node.deducedData(sheet);
    const id = data !== null && typeof data === "object" && typeof data.sheetMaterial === "string" ? data.sheetMaterial : "";
    const row = tableRows("sheetMaterial").find(m => m.identifier === id);
    return {id: id, name: row === undefined ? id : row.name};
}

// The data of a drawing cut from a sheet vertex, which the headers of DXF and GEO files
// hold: the sheet's material, the thickness and the drawing's identifier.
export function sceneData(sheet, thickness, identifier) {
    const material = sheetMaterial(sheet);
    return {material: material.name, thickness: thickness, identifier: identifier, comment: "",
            globalMaterial: material.id};
}

// A scene of the flat part of a sheetCutting vertex with the bend lines of its sheetBending
// vertex (none for a flat part), named by its part.
export function flatScene(cutting, bending) {
    const named = bending === undefined ? cutting : bending;
    const empty = g.createScene(sceneData(sheetOf(cutting), zorv.node.sheetThickness(cutting), nameOf(named)));
    const contours = zorv.cam.util.extractInnerOuterPolygons(zorv.node.twoDimRep(cutting));
    const scene = g.addInnerOuterPolygonsToScene(empty, contours, {strokeColor: "closedContour", strokeWidth: 1});
    if (bending === undefined) {
        return scene;
    }
    // One object data per bend, in bend descriptor order, from the bend's die choice.
    const bends = zorv.node.computeBendLineData(bending);
    const choices = zorv.node.dieChoiceMap(bending);
    const objectDatas = bends.map(bend => {
        const choice = choices.find(c => c.bendDescriptor === bend.bendDescriptor).bendDieChoice;
        return {zValue: 0, bendAngle: bend.bendAngle, innerRadius: bend.resultingInnerRadius,
                upperDieGroup: choice.upperDieGroupId, lowerDieGroup: choice.lowerDieGroupId,
                sharpDeduction: choice.sharpDeduction};
    });
    return g.addBendLinesToScene(scene, false, bends, objectDatas);
}

export function vertexOf(type) {
    return zorv.graph.vertices().find(v => zorv.node.workStepType(v) === type);
}

// Arguments: the output folder.
export function run(...given) {
    const [out] = argumentsOf(given);
    zorv.graphManipulator.clear();
    importStep("tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP");
    const scene = flatScene(vertexOf("sheetCutting"), vertexOf("sheetBending"));
    const {write, written} = outputFolder(out);
    write("flat.dxf", g.renderScene(scene, "dxf", {}));
    write("flat.geo", g.renderScene(scene, "geo", {}));
    // SVG only: the part of the plane to draw (default: the whole scene), here its right half.
    const box = zorv.cam.util.boundingBox2(zorv.node.twoDimRep(vertexOf("sheetCutting")));
    const middle = (box.lower.entries[0] + box.upper.entries[0]) / 2;
    const viewPort = {lower: {entries: [middle, box.lower.entries[1]]}, upper: box.upper};
    write("flat-right.svg", g.renderScene(scene, "svg", {viewPort: viewPort}));
    const size = [0, 1].map(i => Math.round(box.upper.entries[i] - box.lower.entries[i]));
    return {size: size, written: written};
}
