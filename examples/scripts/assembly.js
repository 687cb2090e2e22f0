// examples/scripts/assembly.js: an assembly of several parts through the road. Every sheet
// part gets its flat part as DXF; every external part is checked for the work steps that
// it could be forced to take; the assemblies' count sets every part's count; each sheet's
// nesting of its parts gives its layouts as DXF and its LST job file, and a sheet without
// nesting (no sheet of the tables suits its parts: the log says which sheets there are)
// is reported.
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

    // The sheet parts: each sheetCutting vertex, with the sheetBending vertex it is bent
    // in (its target), if any.
    const list = ["part;count;work step;thickness;can be"];
    const parts = ofType("sheetCutting").map((cutting, k) => {
        const bending = zorv.graph.targets(cutting).find(t => zorv.node.workStepType(t) === "sheetBending");
        write("part" + k + ".dxf", g.renderScene(flatScene(cutting, bending), "dxf", {}));
        const part = {count: zorv.node.multiplicity(cutting), thickness: zorv.node.sheetThickness(cutting),
                      bends: bending === undefined ? 0 : zorv.node.computeBendLineData(bending).length};
        const type = bending === undefined ? "sheetCutting" : "sheetBending";
        list.push([nameOf(cutting), part.count, type, part.thickness, ""].join(";"));
        return part;
    });

    // The external parts, and the work steps that forcing a process could give them.
    const external = ofType("userDefinedBase").map(v => {
        const canBe = zorv.node.checkWorkStepAvailability(v, ["sheetBending", "sheetCutting", "tubeCutting"]);
        const part = {count: zorv.node.multiplicity(v), canBe: canBe};
        list.push([nameOf(v), part.count, "userDefinedBase", "", part.canBe.join(" ")].join(";"));
        return part;
    });
    write("parts.csv", list.join("\n") + "\n");

    // The sheets: the nesting of each gives its layouts and its LST job.
    const sheets = [];
    const withoutNesting = [];
    ofType("sheet").forEach((sheet, k) => {
        const thickness = zorv.node.sheetThickness(sheet);
        const count = zorv.graph.targets(sheet).reduce((n, t) => n + zorv.node.multiplicity(t), 0);
        const nesting = zorv.node.twoDimRep(sheet);
        if (nesting === undefined) {
            // Its reply state says nestingFailed, the log which sheets there are.
            const state = zorv.node.camReplyStateIndicators(sheet).sheet.replyStateIndicators;
            withoutNesting.push({thickness: thickness, parts: count, state: Object.keys(state)});
            return;
        }
        let placed = 0;
        const layouts = zorv.cam.nest2.nestingDescriptors(nesting);
        layouts.forEach(d => {
            const scene = g.createScene({material: zorv.node.deducedData(sheet).sheetMaterial, thickness: thickness,
                                         identifier: "SHEET-" + k + "-" + d, comment: "", globalMaterial: ""});
            write("sheet" + k + "-" + d + ".dxf",
                  g.renderScene(zorv.cam.nest2.addNestingToScene(scene, nesting, d, {}), "dxf", {}));
            placed += zorv.cam.nest2.nesting(nesting, d).length * zorv.cam.nest2.nestingMultiplicity(nesting, d);
        });
        const lst = lstOf(nesting, "Sheet " + k, thickness);
        if (lst === "") {
            throw new Error("No LST job for the sheet of " + thickness + " mm: the log says why");
        }
        write("sheet" + k + ".lst", lst);
        sheets.push({thickness: thickness, parts: count, placed: placed, layouts: layouts.length});
    });
    return {parts: parts, external: external, sheets: sheets, withoutNesting: withoutNesting, written: written};
}
