#!/usr/bin/env python3
"""What the program says about the parts it cannot take, through the bundled hook modules:
every part that becomes an external part has one log line with its name and why each
sheet-metal or tube step refused it; a shape without faces is left out with its reason; a
sheet for whose parts the tables hold no sheet has nestingFailed in its reply state and a
log line with the parts' material and thickness and the thicknesses of the allowed sheets,
which must be those of the default sheet table; a forced bend whose update fails logs the
failure with its reason.

Usage: partreasons.py ZORVCLI SAMPLE_DATA_DIR
"""

import os
import re
import sys
import tempfile

from fsscript import Checks, SampleRun, run_module

ASSEMBLY = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"

COMMON = r"""
function nameOf(v) {
    const a = zorv.node.inputAssembly(v);
    return a === undefined ? "" : zorv.geo.assembly.name(a);
}
function ofType(type) {
    return zorv.graph.vertices().filter(v => zorv.node.workStepType(v) === type);
}
"""

# The cover assembly: its external parts, the sheet of its 0.5 mm washers, the default
# sheets of the washers' material; then its nut forced to be bent.
COVER = COMMON + r"""
export function run() {
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("ASSEMBLY"), id: "a"}}]);
    const external = ofType("userDefinedBase").map(nameOf);
    const thin = ofType("sheet").find(v => zorv.node.sheetThickness(v) === 0.5);
    const washer = zorv.graph.targets(thin)[0];
    const material = zorv.node.deducedData(thin).sheetMaterial;
    const sheets = zorv.tables.getDefault("sheet").content.filter(s => s.sheetMaterialId === material)
        .map(s => s.thickness);
    const sheet = {rep: zorv.node.twoDimRep(thin) === undefined, state: zorv.node.camReplyStateIndicators(thin),
                   material: material, washer: nameOf(washer), tableThicknesses: sheets};

    const nut = ofType("userDefinedBase").find(v => nameOf(v).indexOf("Hexagon Nut") >= 0);
    const nutName = nameOf(nut);
    const forced = zorv.graphManipulator.changeProcess(nut, "dieBendingId", true);
    const bent = ofType("sheetBending").find(v => nameOf(v) === nutName);
    return {external: external, sheet: sheet, forced: forced,
            bent: bent === undefined ? "none" : {rep: zorv.node.twoDimRep(bent) === undefined,
                                                 state: zorv.node.camReplyStateIndicators(bent)}};
}
"""

# A part whose shape is a line and nothing else, as some exchange libraries write sketches.
WIREFRAME = """ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('wire'),'2;1');
FILE_NAME('wire.step','2024-01-01T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));
ENDSEC;
DATA;
#1=APPLICATION_CONTEXT('automotive design');
#2=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);
#3=PRODUCT_CONTEXT('',#1,'mechanical');
#4=PRODUCT('COMPOUND','COMPOUND','',(#3));
#5=PRODUCT_DEFINITION_FORMATION('','',#4);
#6=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');
#7=PRODUCT_DEFINITION('design','',#5,#6);
#8=PRODUCT_DEFINITION_SHAPE('','',#7);
#9=SHAPE_DEFINITION_REPRESENTATION(#8,#20);
#10=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));
#11=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));
#12=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());
#13=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#10,'distance_accuracy_value','');
#14=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#13))GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))REPRESENTATION_CONTEXT('',''));
#15=CARTESIAN_POINT('',(0.,0.,0.));
#16=DIRECTION('',(0.,0.,1.));
#17=DIRECTION('',(1.,0.,0.));
#18=AXIS2_PLACEMENT_3D('',#15,#16,#17);
#19=CARTESIAN_POINT('',(10.,0.,0.));
#21=POLYLINE('',(#15,#19));
#22=GEOMETRIC_CURVE_SET('',(#21));
#20=GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION('',(#18,#22),#14);
#30=PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#4));
ENDSEC;
END-ISO-10303-21;
"""

WIRE = r"""
export function run() {
    zorv.graphManipulator.clear();
    const [added] = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("wire.step"),
                                                                           id: "w"}}]);
    return added.status;
}
"""

EXTERNAL_LINE = re.compile(r'createWorkStepTask\(\): Part "(.*)" \(vertex \d+\) is an external part: (.*)$')
NO_NESTING = re.compile(r'updateWorkStep\(\): No nesting for a sheet: the sheet table holds no sheet of material '
                        r'"(.*)" and thickness (\S+) mm \(for "(.*)"; the allowed sheets of "(.*)" have the '
                        r'thicknesses (.*) mm\)$')


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    run = SampleRun(data, {"ASSEMBLY": ASSEMBLY})
    out, log = run(zorvcli, COVER)
    lines = log.splitlines()

    # One line per external part, each step with a reason; the screw has no sheet at all,
    # the flange a protrusion.
    reasons = {}
    for line in lines:
        found = EXTERNAL_LINE.search(line)
        if found:
            reasons.setdefault(found.group(1), []).append(found.group(2))
    check("an external-part line for each external part", sorted(reasons), sorted(out["external"]))
    check("one line each", [n for n, r in reasons.items() if len(r) != 1], [])
    for name, [reason] in reasons.items():
        steps = re.findall(r"no ([a-zA-Z ]+?) work step: (.+?)(?=; no |$)", reason)
        check(f"{name}: every flat-part and tube step has its reason",
              sorted(t for types, text in steps for t in types.split(" or ") if text.strip()),
              ["sheetBending", "sheetCutting", "tubeCutting"])
    screw = [r for n, [r] in reasons.items() if "DIN 7985" in n]
    check("the screw: no sheet in its solid", ["no sheet (opposite faces a constant thickness apart) was found" in r
                                               for r in screw], [True])
    flange = [r for n, [r] in reasons.items() if "Cover flange" in n]
    check("the flange: its protrusion", ['rule "only sheet, tube and pocket features": a protrusion' in r
                                         for r in flange], [True])

    # The washers' sheet: no nesting, said by its reply state and by the log, with the
    # thicknesses of the default sheet table.
    sheet = out["sheet"]
    check("the washers' sheet has no nesting", sheet["rep"], True)
    check("its reply state", sheet["state"], {"sheet": {"replyStateIndicators": {"nestingFailed": []}}})
    said = [NO_NESTING.search(l).groups() for l in lines if NO_NESTING.search(l)]
    check("one line says why", len(said) >= 1, True)
    if said:
        material, thickness, part, again, listed = said[0]
        check("the line's material", [material, again], [sheet["material"], sheet["material"]])
        check("the line's thickness", float(thickness), 0.5)
        check("the line's part", part, sheet["washer"])
        check("the allowed thicknesses are the table's", [float(t) for t in listed.split(", ")],
              sorted(set(sheet["tableThicknesses"])))
    check("the handler names the vertex", any("updateWorkStepTask(): The sheet work step of vertex" in l and
                                              "gets no nesting" in l for l in lines), True)

    # The nut forced to be bent: the update fails, with its line.
    check("the nut could be forced", out["forced"], True)
    check("the nut's bend has no flat part", out["bent"] != "none" and out["bent"]["rep"], True)
    failure = re.compile(r"updateWorkStepTask\(\): The sheetBending work step of vertex \d+ failed: \S")
    failed = [l for l in lines if failure.search(l)]
    check("the failed bend is in the log", len(failed), 1)

    # A part without faces: left out, with the reason.
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        with open(os.path.join(work, "wire.step"), "w", encoding="ascii") as f:
            f.write(WIREFRAME)
        status, log = run_module(zorvcli, home, work, WIRE)
    check("the wireframe imports", status, "success")
    check("the left-out part and its reason",
          [l.split("onDoneFinalizeStep(): ", 1)[1] for l in log.splitlines() if "could not be converted" in l],
          ['Part "COMPOUND" could not be converted and is left out: the shape has no faces: it holds no solid, '
           'shell or surface, only curves or points or nothing'])
    check.finish("every part the program cannot take is named with its reason")


if __name__ == "__main__":
    main()
