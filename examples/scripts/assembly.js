// examples/scripts/assembly.js: an assembly of several parts through the road. Every part
// of the assembly is listed, in the result and in parts.csv, with its work step and its
// state: done, external (no sheet-metal or tube work step suits it), failed (its work step
// failed, with the reply state that says which) or not nested (its sheet has no nesting),
// and for the last three the log line that says why. Every sheet part with a flat part
// gets it as DXF; every external part is checked for the work steps that it could be
// forced to take; the assemblies' count sets every part's count; each sheet's nesting of
// its parts gives its layouts as DXF and its LST job file, and a sheet without nesting is
// reported with the names of its parts. A contour that no lead-in fits is left uncut, and
// its sheet in the result names it with its part, the count left uncut and why.
//
// Positional arguments: the STEP file, the folder for the files (made when missing) and
// the number of assemblies.
import {outputFolder} from "./files.js";
import {importStep} from "./inputs.js";
import {flatScene} from "./drawings.js";
import {lstOf} from "./nesting.js";
const g = zorv.geo.util;

// A vertex's name: that of its model, which the vertices made from a bent part take from it.
function nameOf(vertex) {
    for (let v = vertex; v !== undefined; v = zorv.graph.targets(v)[0]) {
        const assembly = zorv.node.inputAssembly(v);
        if (assembly !== undefined && zorv.geo.assembly.name(assembly) !== "") {
            return zorv.geo.assembly.name(assembly);
        }
    }
    return "";
}

const ofType = type => zorv.graph.vertices().filter(v => zorv.node.workStepType(v) === type);
const sourceOf = (vertex, type) => zorv.graph.sources(vertex).find(s => zorv.node.workStepType(s) === type);

// The indicators set in the reply state of a vertex, of every work step type.
function indicatorsOf(vertex) {
    const state = zorv.node.camReplyStateIndicators(vertex);
    return Object.keys(state).reduce((set, type) => set.concat(Object.keys(state[type].replyStateIndicators)), []);
}

// A part's state and why: the work step that failed or the sheet without nesting, with the
// indicators of its reply state, or no work step of a sheet part at all; each with the log
// line that gives the reason.
function failedStep(vertex) {
    const type = zorv.node.workStepType(vertex);
    return {state: "failed", reason: "its " + type + " work step failed (" + indicatorsOf(vertex).join(", ") +
            "): the log line \"" + type + " work step of vertex " + zorv.util.toNumber(vertex) + " failed\" says why"};
}
function unnested(sheet) {
    return {state: "not nested", reason: "its sheet has no nesting (" + indicatorsOf(sheet).join(", ") +
            "): the log line \"sheet work step of vertex " + zorv.util.toNumber(sheet) + "\" says why"};
}
function external(vertex) {
    return {state: "external", reason: "no sheet-metal or tube work step: the log line \"(vertex " +
            zorv.util.toNumber(vertex) + ") is an external part\" says why"};
}

export function run() {
    const [input = "tests/data/step/openamr_MMP.01.00.00.000_Cover_assembly.STEP", out = "assembly", count = "5"] =
        zorv.sharedData.positionalArguments();
    const {write, written} = outputFolder(out);
    zorv.graphManipulator.clear();
    const [product] = importStep(input).vertices;
    // The number of assemblies: the count of every part follows it. The change makes a new
    // graph, whose vertices are read afresh below.
    if (!zorv.graphManipulator.changeImportMultiplicity(product, Number(count))) {
        throw new Error("Cannot make " + count + " of " + input);
    }

    // The parts: every vertex made from a model of the assembly, but the assemblies (their
    // joinings). A bent part is bent from the sheetCutting vertex of its flat part (its
    // source), which is cut from a sheet (the source of that one); a bend step that failed
    // left it no flat part and no sheet.
    const list = ["part;count;work step;thickness;state;reason;can be"];
    const parts = zorv.graph.vertices()
        .filter(v => zorv.node.inputAssembly(v) !== undefined && zorv.node.workStepType(v) !== "joining")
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
                        Object.assign(part, unnested(sheet));
                    }
                }
            } else if (type === "userDefinedBase") {
                // The work steps that forcing a process could give it.
                part.canBe = zorv.node.checkWorkStepAvailability(v, ["sheetBending", "sheetCutting", "tubeCutting"]);
                Object.assign(part, external(v));
            } else if (indicatorsOf(v).indexOf("undefinedError") >= 0) {
                Object.assign(part, failedStep(v));
            }
            list.push([part.name, part.count, type, part.thickness === undefined ? "" : part.thickness, part.state,
                       part.reason, (part.canBe || []).join(" ")].join(";"));
            return part;
        });
    write("parts.csv", list.join("\n") + "\n");

    // The sheets, thinnest first (by material where two are as thick), which names their
    // files the same in every run: the nesting of each gives its layouts and its LST job.
    const material = sheet => zorv.node.deducedData(sheet).sheetMaterial || "";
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
        layouts.forEach(d => {
            const scene = g.createScene({material: material(sheet), thickness: thickness,
                                         identifier: "SHEET-" + k + "-" + d, comment: "", globalMaterial: ""});
            write("sheet" + k + "-" + d + ".dxf",
                  g.renderScene(zorv.cam.nest2.addNestingToScene(scene, nesting, d, {}), "dxf", {}));
            placed += zorv.cam.nest2.nesting(nesting, d).length * zorv.cam.nest2.nestingMultiplicity(nesting, d);
        });
        const entry = {thickness: thickness, parts: count, placed: placed, layouts: layouts.length};
        const job = lstOf(nesting, "Sheet " + k, thickness, zorv.cam.util.createLstJob);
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
    return {parts: parts, sheets: sheets, withoutNesting: withoutNesting, written: written};
}
