// examples/scripts/inputs.js: the four kinds of input of zorv.graphManipulator.add.
import {readBytes} from "./files.js";

// Adds one input to the graph and returns its result {id, status, vertices}.
export function addOne(input) {
    const [result] = zorv.graphManipulator.add([input]);
    if (result.status !== "success") {
        throw new Error("Cannot add " + result.id + ": " + result.status + " (the log says why)");
    }
    return result;
}

// A STEP model: its bytes and an id of the caller's choice, given back in the result.
export function importStep(file) {
    return addOne({type: "assembly", content: {data: readBytes(file), id: file}});
}

export function run() {
    const bracket = "tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP";
    const added = {step: importStep(bracket)};
    // A vertex object holds only until the next change of the graph; its root id holds on.
    const rootId = zorv.node.rootId(added.step.vertices[0]);
    // A document file, as zorv.graph.serialize() writes it: added with new node ids.
    const saved = zorv.graph.serialize();
    added.document = addOne({type: "documentGraph", content: {data: saved, id: "saved"}});
    // A layered drawing read from DXF or GEO bytes: all its paths make one flat part.
    const layered = zorv.geo.util.createLayered(readBytes("tests/data/geo/scalenc_300T16.geo"));
    added.layered = addOne({type: "layered", content: {data: layered, thickness: 2, tolerance: 0.001,
                                                        name: "card", id: "drawing"}});
    // A 2-D representation of chosen layers of a drawing: its cutting and its engraving layers.
    const cutting = zorv.geo.util.layers(layered).filter(l => l.name === "White Solid").map(l => l.descriptor);
    const rep = zorv.cam.util.twoDimRepFromLayered(layered, cutting, [], 0.001).content.twoDimRep;
    added.twoDimRep = addOne({type: "twoDimRep", content: {twoDimRep: rep, thickness: 2, name: "card", id: "rep"}});

    zorv.graphManipulator.changeImportMultiplicity(zorv.node.vertexFromRootId(rootId), 5);
    const again = zorv.node.vertexFromRootId(rootId);
    const vertices = {};
    for (const kind in added) {
        vertices[kind] = added[kind].vertices.length;
    }
    return {vertices: vertices, graph: zorv.graph.vertices().length, multiplicity: zorv.node.multiplicity(again)};
}
