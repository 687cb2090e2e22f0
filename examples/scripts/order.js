// examples/scripts/order.js: an order of an assembly taken from its STEP file to every file
// that a shop hands on: the parts list (parts.csv), each sheet part's flat part as DXF and
// GEO with the bend drawing of each bend step as SVG, each sheet's layouts as DXF and its LST
// job, a job card as PDF with the assembly's picture, the parts and a barcode, the
// assembly's picture as PNG and its model as glTF, and the document file of the whole graph
// (order.zorv), which graphfile.js opens again.
//
// Arguments, in every mode: the STEP file, the folder for the files (made when missing),
// the number of assemblies (1 when not given) and the sheet material of every sheet part
// (when not given, the one the tables give each). In a one-shot run they are the positional
// arguments; through the request server, the request's "args":
//   zorvcli -m order.js cover.step out 5
//   {"modulePath": "order.js", "functionName": "run", "args": ["cover.step", "out", 5]}
import {argumentsOf, outputFolder} from "./files.js";
import {importAssembly, listParts, nestSheets, partVertices} from "./assembly.js";
import {cell, jobCard} from "./documents.js";
import {flatScene, nameOf} from "./drawings.js";
const g = zorv.geo.util;
const geo = zorv.geo.assembly;

// The flat part of a listed sheet part as GEO beside its DXF, and the bend drawing of each
// of its bend steps as SVG.
function drawFlat(write, vertex, part) {
    const bending = part.workStep === "sheetBending" ? vertex : undefined;
    const cutting = bending === undefined ? vertex :
        zorv.graph.sources(bending).find(s => zorv.node.workStepType(s) === "sheetCutting");
    const base = part.flat.replace(/\.dxf$/, "");
    write(base + ".geo", g.renderScene(flatScene(cutting, bending), "geo", {}));
    const steps = bending === undefined ? [] : zorv.node.bendMeasurementScenes(bending, 12);
    steps.forEach((step, k) => write(base + "-bend" + k + ".svg", g.renderScene(step.scene, "svg", {})));
}

export function run(...given) {
    const [input, out, count = "1", material] = argumentsOf(given);
    const {write, written} = outputFolder(out);
    importAssembly(input, count, material);
    const product = zorv.graph.vertices().find(v => zorv.node.isImport(v));
    const assembly = zorv.node.inputAssembly(product);

    // The parts list and the flats; the vertices of the listed parts, in the list's order.
    const parts = listParts(write);
    const vertices = partVertices();
    parts.forEach((part, k) => {
        if (part.flat !== undefined) {
            drawFlat(write, vertices[k], part);
        }
    });
    const {sheets, withoutNesting} = nestSheets(write);

    // The job card: the assembly with its count, its picture and the order's barcode, then
    // every part with its count and state.
    const code = "ORDER-" + zorv.node.multiplicity(product);
    const card = jobCard(assembly, "Job card " + nameOf(product), zorv.node.multiplicity(product), code);
    card.push([{type: "table", content: {width: 12, columnWidths: [55, 15, 30], alignment: "left",
                                         columnHeaders: [cell("Part", "left"), cell("Pieces", "right"),
                                                         cell("State", "left")],
                                         rows: parts.map(p => [cell(p.name, "left"), cell(String(p.count), "right"),
                                                               cell(p.state, "left")])}}]);
    write("card.pdf", zorv.documentCreator.renderIntoPdf(card, {orientation: "portrait"}));

    // The pictures, and the document file of the whole graph.
    write("assembly.png", geo.renderIntoPng(assembly, geo.computeDefaultCamera(assembly)));
    write("assembly.glb", geo.gltf(assembly));
    write("order.zorv", zorv.graph.serialize());
    return {parts: parts.map(p => p.name + ": " + p.count + " " + p.state), sheets: sheets.length,
            withoutNesting: withoutNesting.length, code: code, written: written};
}
