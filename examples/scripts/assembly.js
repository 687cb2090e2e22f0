// examples/scripts/assembly.js: an assembly of several parts through the road. Every part
// of the assembly is listed once, in the result and in parts.csv, with its work step and
// its state: done, external (no sheet-metal or tube work step suits it), failed (its work
// step failed, with the reply state that says which) or not nested (its sheet has no
// nesting), and for the last three the log line that says why. Every sheet part with a flat
// part gets it as DXF; every external part is checked for the work steps that it could be
// forced to take; the assemblies' count sets every part's count; each sheet's nesting of
// its parts gives its layouts as DXF and its LST job file, and a sheet without nesting is
// reported with the names of its parts. The files name each part's and sheet's material
// and thickness, as the graph holds them. A contour that no lead-in fits is left uncut, and
// its sheet in the result names it with its part, the count left uncut and why.
//
// Arguments: the STEP file, the folder for the files (made when missing), the number of
// assemblies (5 when not given) and the sheet material of every sheet part (when not
// given, each keeps the one the tables give it, which the log names).
import {argumentsOf, outputFolder} from "./files.js";
import {importStep} from "./inputs.js";
import {flatScene, nameOf, sceneData, sheetMaterial} from "./drawings.js";
import {cuttingMaterial, lstOf} from "./nesting.js";
import {allowedSheetsFor, sheetParts} from "qrc:/js/lib/sheet_utils.js";
import {tableRows} from "qrc:/js/lib/table_utils.js";
const g = zorv.geo.util;

const ofType = type => zorv.graph.vertices().filter(v => zorv.node.workStepType(v) === type);
const sourceOf = (vertex, type) => zorv.graph.sources(vertex).find(s => zorv.node.workStepType(s) === type);

// The indicators set in the reply state of a vertex, of every work step type.
function indicatorsOf(vertex) {
    const state = zorv.node.camReplyStateIndicators(vertex);
    return Object.keys(state).reduce((set, type) => set.concat(Object.keys(state[type].replyStateIndicators)), []);
}

// A part's state and why: the work step that failed or the sheet without nesting, with the
// indicators of its reply state, or no work step of a sheet part at all; each with the log
// line that gives the reason. A sheet is named by its material and its part, which tell it
// apart in the log whatever number its vertex has in the graph of the moment.
function failedStep(vertex) {
    const type = zorv.node.workStepType(vertex);
    return {state: "failed", reason: "its " + type + " work step failed (" + indicatorsOf(vertex).join(", ") +
            "): the log line \"" + type + " work step of vertex " + zorv.util.toNumber(vertex) + " failed\" says why"};
}
function unnested(sheet, name) {
    return {state: "not nested", reason: "its sheet has no nesting (" + indicatorsOf(sheet).join(", ") +
            "): the log line of the sheet of \"" + sheetMaterial(sheet).id + "\" for \"" + name + "\" says why"};
}
function external(vertex) {
    return {state: "external", reason: "no sheet-metal or tube work step: the log line \"(vertex " +
            zorv.util.toNumber(vertex) + ") is an external part\" says why"};
}

// The parts: every vertex made from a model of the assembly, but the assemblies (their
// joinings) and the raw material that the hooks took from the model (a tube part's stock
// tube). A bent part is bent from the sheetCutting vertex of its flat part (its source),
// which is cut from a sheet (the source of that one); a bend step that failed left it no
// flat part and no sheet.
export function partVertices() {
    return zorv.graph.vertices().filter(v => zorv.node.inputAssembly(v) !== undefined &&
                                             ["joining", "sheet", "tube"].indexOf(zorv.node.workStepType(v)) < 0);
}

// A cleared graph with the assembly of the STEP file, made count times: the count of every
// part follows it. A material, where given, is the sheet material of every sheet part.
export function importAssembly(input, count, material) {
    const materials = tableRows("sheetMaterial").map(m => m.identifier);
    if (material !== undefined && materials.indexOf(material) < 0) {
        throw new Error(JSON.stringify(material) + " is no sheet material of the tables, which hold " +
                        materials.map(m => JSON.stringify(m)).join(", "));
    }
    zorv.graphManipulator.clear();
    const [product] = importStep(input).vertices;
    // Each change makes a new graph, whose vertices are read afresh.
    if (!zorv.graphManipulator.changeImportMultiplicity(product, Number(count))) {
        throw new Error("Cannot make " + count + " of " + input);
    }
    if (material !== undefined) {
        const cut = partVertices().filter(v => ["sheetCutting", "sheetBending"].indexOf(zorv.node.workStepType(v)) >= 0);
        const changes = cut.map(v => ({vertex: v, userData: Object.assign(zorv.node.userData(v),
                                                                            {sheetMaterialId: material})}));
        if (changes.length > 0 && !zorv.graphManipulator.changeNodesUserData(changes)) {
            throw new Error("Cannot make the sheet parts of " + input + " of " + material);
        }
    }
}

// Every part, listed in the result and in parts.csv; each sheet part's flat part written as
// DXF (partK.dxf).
export function listParts(write) {
    const list = ["part;count;work step;thickness;state;reason;can be"];
    const parts = partVertices()
        .map((v, k) => {
            const type = zorv.node.workStepType(v);
            const part = {name: nameOf(v), count: zorv.node.multiplicity(v), workStep: type, state: "done", reason: ""};
            if (type === "sheetBending" || type === "sheetCutting") {
                const bending = type === "sheetBending" ? v : undefined;
                const cutting = bending === undefined ? v : sourceOf(bending, "sheetCutting");
                // A bend step that failed has no bend lines, but a die choice per bend.
                const bends = bending === undefined ? [] :
                    zorv.node.computeBendLineData(bending) || zorv.node.dieChoiceMap(bending);
                Object.assign(part, {thickness: zorv.node.sheetThickness(v), bends: bends.length});
                const failed = [bending, cutting].find(s => s !== undefined && zorv.node.twoDimRep(s) === undefined);
                if (failed !== undefined || cutting === undefined) {
                    Object.assign(part, failedStep(failed || v));
                } else {
                    part.flat = "part" + k + ".dxf";
                    write(part.flat, g.renderScene(flatScene(cutting, bending), "dxf", {}));
                    const sheet = sourceOf(cutting, "sheet");
                    if (sheet !== undefined && zorv.node.twoDimRep(sheet) === undefined) {
                        Object.assign(part, unnested(sheet, part.name));
                    }
                }
            } else if (type === "userDefinedBase") {
                // The work steps that forcing a process could give it.
                part.canBe = zorv.node.checkWorkStepAvailability(v, ["sheetBending", "sheetCutting", "tubeCutting"]);
                Object.assign(part, external(v));
            } else {
                // A tube part fails with its own step or with that of its stock tube.
                const failed = [v, sourceOf(v, "tube")].find(s => s !== undefined &&
                                                                 indicatorsOf(s).indexOf("undefinedError") >= 0);
                if (failed !== undefined) {
                    Object.assign(part, failedStep(failed));
                }
            }
            list.push([part.name, part.count, type, part.thickness === undefined ? "" : part.thickness, part.state,
                       part.reason, (part.canBe || []).join(" ")].join(";"));
            return part;
        });
    write("parts.csv", list.join("\n") + "\n");
    return parts;
}

// The sheets, each nesting's layouts as DXF (sheetK-D.dxf) and its LST job (sheetK.lst):
// {sheets, withoutNesting}, the sheets nested and those without nesting.
export function nestSheets(write) {
    // The sheets, thinnest first (by material where two are as thick), which names their
    // files the same in every run: the nesting of each gives its layouts and its LST job.
    const material = sheet => sheetMaterial(sheet).id;
    const sheets = [];
    const withoutNesting = [];
    ofType("sheet").sort((a, b) => zorv.node.sheetThickness(a) - zorv.node.sheetThickness(b) ||
                                   material(a).localeCompare(material(b))).forEach((sheet, k) => {
        const thickness = zorv.node.sheetThickness(sheet);
        const count = zorv.graph.targets(sheet).reduce((n, t) => n + zorv.node.multiplicity(t), 0);
        const nesting = zorv.node.twoDimRep(sheet);
        if (nesting === undefined) {
            // Its reply state says nestingFailed, the log why; the parts are its targets.
            withoutNesting.push({thickness: thickness, parts: count, names: zorv.graph.targets(sheet).map(nameOf),
                                 state: indicatorsOf(sheet)});
            return;
        }
        let placed = 0;
        const layouts = zorv.cam.nest2.nestingDescriptors(nesting);
        // The sheet of the tables that its nesting took: the first that they allow its parts.
        const [stock = {identifier: "SHEET-" + k}] = allowedSheetsFor(sheetParts(sheet));
        layouts.forEach(d => {
            const scene = g.createScene(sceneData(sheet, thickness, stock.identifier + "-" + d));
            write("sheet" + k + "-" + d + ".dxf",
                  g.renderScene(zorv.cam.nest2.addNestingToScene(scene, nesting, d, {}), "dxf", {}));
            placed += zorv.cam.nest2.nesting(nesting, d).length * zorv.cam.nest2.nestingMultiplicity(nesting, d);
        });
        const entry = {thickness: thickness, parts: count, placed: placed, layouts: layouts.length};
        const job = lstOf(nesting, "Sheet " + k, thickness, cuttingMaterial(sheet), zorv.cam.util.createLstJob);
        if (job.lst === "") {
            entry.lst = "none: the log says why";
        } else {
            write("sheet" + k + ".lst", job.lst);
        }
        // The contours the job leaves uncut, by part and hole (with its centre in the part's
        // flat), counted over the sheets cut.
        const names = {};
        zorv.graph.targets(sheet).forEach(t => {
            names[zorv.cam.nest2.partDescriptorFromTwoDimRep(nesting, zorv.node.twoDimRep(t))] = nameOf(t);
        });
        const leftOut = {};
        const mm = v => Math.round(v * 1000) / 1000;
        job.leftOut.forEach(c => {
            const key = c.part + " " + c.hole;
            const iop = zorv.cam.nest2.partIop(nesting, c.part);
            const {lower, upper} = g.boundingBox2d(c.hole < 0 ? iop.outerPolygon : iop.innerPolygons[c.hole]);
            const at = [0, 1].map(i => mm((lower.entries[i] + upper.entries[i]) / 2));
            leftOut[key] = leftOut[key] || {part: names[c.part], hole: c.hole < 0 ? "outline" : c.hole, at: at,
                                            size: c.size.map(mm), uncut: 0, reason: c.reason};
            leftOut[key].uncut += zorv.cam.nest2.nestingMultiplicity(nesting, c.nesting);
        });
        if (job.leftOut.length > 0) {
            entry.leftOut = Object.values(leftOut);
        }
        sheets.push(entry);
    });
    return {sheets: sheets, withoutNesting: withoutNesting};
}

export function run(...given) {
    const [input, out, count = "5", material] = argumentsOf(given);
    const {write, written} = outputFolder(out);
    importAssembly(input, count, material);
    const parts = listParts(write);
    return Object.assign({parts: parts}, nestSheets(write), {written: written});
}
