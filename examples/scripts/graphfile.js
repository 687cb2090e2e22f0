// examples/scripts/graphfile.js: the document graph saved to a file in one run and opened
// in another. zorv.graph.serialize() writes the whole graph as a document file: parts, work
// steps, user data, and the solids with their meshes and measures; the file added back as
// a "documentGraph" input gives the same parts, with new node ids. The files of these
// examples end in .zorv.
import {argumentsOf, readBytes} from "./files.js";
import {addOne, importStep} from "./inputs.js";

// What a graph holds, to compare a saved graph with the one opened from its file: its
// vertices, their work steps, the count of the part and the area of its flat part (mm²).
function summary() {
    const vertices = zorv.graph.vertices();
    const part = vertices.find(v => zorv.node.isImport(v));
    const cutting = vertices.find(v => zorv.node.workStepType(v) === "sheetCutting");
    return {vertices: vertices.length, steps: vertices.map(v => zorv.node.workStepType(v)).sort(),
            count: zorv.node.multiplicity(part),
            flatArea: Math.round(zorv.cam.util.twoDimRepVolume(zorv.node.twoDimRep(cutting)))};
}

// Arguments: the STEP file and the document file to write (a .zorv file).
export function save(...given) {
    const [step, file] = argumentsOf(given);
    zorv.graphManipulator.clear();
    const [part] = importStep(step).vertices;
    if (!zorv.graphManipulator.changeImportMultiplicity(part, 5)) {
        throw new Error("Cannot make 5 of " + step);
    }
    if (!zorv.io.fs.writeFile(file, zorv.graph.serialize())) {
        throw new Error("Cannot write " + file + " (the log says why)");
    }
    return Object.assign({saved: file}, summary());
}

// Arguments: the document file to open.
export function open(...given) {
    const [file] = argumentsOf(given);
    zorv.graphManipulator.clear();
    addOne({type: "documentGraph", content: {data: readBytes(file), id: file}});
    return Object.assign({opened: file}, summary());
}
