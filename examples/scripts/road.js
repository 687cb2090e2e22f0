// The whole road for one sheet-metal part: import a STEP model, list its work steps
// (forcing an external part to be bent), write its flat part as DXF and GEO, its bend
// drawing as SVG, nest 20 copies on the sheet that the tables give it (3000 x 1500 by
// default; each layout as DXF), write the sheet's LST job file and a PDF job card with the
// part's picture and a barcode. The files name the part's material, thickness and name.
//
// Arguments: the STEP file of one part and the folder for the files (made when missing). An
// assembly of several parts is refused: assembly.js takes those.
import {argumentsOf, outputFolder} from "./files.js";
import {importStep} from "./inputs.js";
import {flatScene, sceneData, sheetOf, vertexOf} from "./drawings.js";
import {cuttingMaterial, lstOf, nestCopies} from "./nesting.js";
import {jobCard} from "./documents.js";
import {allowedSheetsFor, sheetParts} from "qrc:/js/lib/sheet_utils.js";
const g = zorv.geo.util;

export function run(...given) {
    const [input, out] = argumentsOf(given);
    const {write, written} = outputFolder(out);

    // The import, and the work steps that the hook modules gave its vertices. A part that
    // they make an external part (the log says by which rule) is forced to be bent, where
    // a sheetBending work step is available for it.
    zorv.graphManipulator.clear();
    let part = importStep(input).vertices[0];
    const name = zorv.geo.assembly.name(zorv.node.inputAssembly(part));
    if (zorv.node.workStepType(part) === "joining") {
        throw new Error(input + " is an assembly (\"" + name + "\" joins " + zorv.graph.sources(part).length +
                        " parts): road.js takes one part, assembly.js takes an assembly");
    }
    const rootId = zorv.node.rootId(part);
    const external = zorv.node.workStepType(part) === "userDefinedBase";
    if (external) {
        const available = zorv.node.checkWorkStepAvailability(part, []);
        if (available.indexOf("sheetBending") < 0) {
            throw new Error("\"" + name + "\" is an external part that cannot be bent: its work step can only be " +
                            available.join(" or ") + " (the log line \"is an external part\" says why)");
        }
    }
    const forced = external && zorv.graphManipulator.changeProcess(part, "dieBendingId", true);
    part = zorv.node.vertexFromRootId(rootId);
    const assembly = zorv.node.inputAssembly(part);
    const steps = zorv.graph.vertices().map(v => zorv.node.workStepType(v) + " (" + zorv.node.processId(v) + ")");
    const cutting = vertexOf("sheetCutting");
    const bending = vertexOf("sheetBending");
    // A work step whose update failed has no flat part; its reply state says which step.
    for (const v of [bending, cutting]) {
        if (v !== undefined && zorv.node.twoDimRep(v) === undefined) {
            throw new Error("\"" + name + "\" has no flat part: its " + zorv.node.workStepType(v) +
                            " work step failed " + JSON.stringify(zorv.node.camReplyStateIndicators(v)) +
                            " (the log says why)");
        }
    }
    if (cutting === undefined) {
        throw new Error(input + " gives no flat part: its work steps are " + steps.join(", "));
    }
    const thickness = zorv.node.sheetThickness(cutting);

    // The flat part with its bend lines, as DXF and as GEO.
    const flat = flatScene(cutting, bending);
    write("flat.dxf", g.renderScene(flat, "dxf", {}));
    write("flat.geo", g.renderScene(flat, "geo", {}));

    // The bend drawing: one measured scene per bend step, each as SVG.
    const bendSteps = bending === undefined ? [] : zorv.node.bendMeasurementScenes(bending, 12);
    bendSteps.forEach((step, k) => write("bend" + k + ".svg", g.renderScene(step.scene, "svg", {})));

    // 20 copies on the first sheet that the tables allow the part (a 3000 x 1500 one where
    // they allow none), each layout as DXF, and their LST job.
    const sheet = sheetOf(cutting);
    const [stock = {identifier: "SHEET", dimX: 3000, dimY: 1500}] =
        sheet === undefined ? [] : allowedSheetsFor(sheetParts(sheet));
    const [iop] = zorv.cam.util.extractInnerOuterPolygons(zorv.node.twoDimRep(cutting));
    const nested = nestCopies(iop, 20, stock.dimX, stock.dimY, 2000);
    const layouts = zorv.cam.nest2.nestingDescriptors(nested);
    layouts.forEach((d, k) => {
        const scene = g.createScene(sceneData(sheet, thickness, stock.identifier + "-" + k));
        write("sheet" + k + ".dxf", g.renderScene(zorv.cam.nest2.addNestingToScene(scene, nested, d, {}), "dxf", {}));
    });
    const lst = lstOf(nested, "Road", thickness, cuttingMaterial(sheet));
    if (lst === "") {
        throw new Error("No LST job for " + input + ": the log says why");
    }
    write("sheet.lst", lst);

    // The job card.
    const card = jobCard(assembly, "Job card " + zorv.geo.assembly.name(assembly), 20, "ROAD-20");
    write("card.pdf", zorv.documentCreator.renderIntoPdf(card, {orientation: "portrait"}));

    // Each layout is cut multiplicity times.
    const sheets = layouts.map(d => ({parts: zorv.cam.nest2.nesting(nested, d).length,
                                      multiplicity: zorv.cam.nest2.nestingMultiplicity(nested, d)}));
    return {steps: steps, forced: forced, thickness: thickness, bendSteps: bendSteps.length, sheets: sheets,
            written: written};
}
