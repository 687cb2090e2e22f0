// examples/scripts/drawings.js: a part's flat contours and bend lines as DXF, GEO and SVG.
import {outputFolder} from "./files.js";
import {importStep} from "./inputs.js";
const g = zorv.geo.util;

// A scene of the flat part of a sheetCutting vertex with the bend lines of its sheetBending
// vertex (none for a flat part). The scene data goes into the headers of DXF and GEO files.
export function flatScene(cutting, bending) {
    const empty = g.createScene({material: "1.0038", thickness: zorv.node.sheetThickness(cutting),
                                 identifier: "PART-1", comment: "", globalMaterial: "1.0038"});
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

// Positional arguments: the output folder.
export function run() {
    const [out = "."] = zorv.sharedData.positionalArguments();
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
