#!/usr/bin/env python3
"""What the program says about the parts it cannot take, through the bundled hook modules:
every part that becomes an external part has one log line with its name (a part without a
name of its own goes by its product's) and why each sheet-metal or tube step refused it; a
shape without faces is left out with its reason; a sheet for whose parts the tables hold
no sheet has nestingFailed in its reply state and a log line with the parts' material and
thickness and the thicknesses of the allowed sheets, which must be those of the default
sheet table; a nut, no sheet part, cannot be forced to be bent; a forced bend whose update
fails (a sharp bend with a lip too short for any die) logs the failure with its reason. A
sheet whose nesting fails is named in the log by its material, thickness and parts, so
that the sheets of one part before and after a change of its material, which vertex
numbers do not tell apart, are told apart.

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
# sheets of the washers' material; then its nut, which no process makes bent.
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
                   vertex: thin.vertex,
                   material: material, washer: nameOf(washer), tableThicknesses: sheets};

    const nut = ofType("userDefinedBase").find(v => nameOf(v).indexOf("Hexagon Nut") >= 0);
    let forced;
    try {
        forced = zorv.graphManipulator.changeProcess(nut, "dieBendingId", true);
    } catch (e) {
        forced = e.message;
    }
    return {external: external, sheet: sheet, nut: {canBe: zorv.node.checkWorkStepAvailability(nut, []), forced: forced}};
}
"""

# A bracket with a lip bent sharp, made an external part by its countersink, forced to be bent.
LIP = "sharp_lip_countersunk.step"
LIP_MODULE = COMMON + r"""
export function run() {
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("LIP"), id: "l"}}]);
    const [lip] = ofType("userDefinedBase");
    const name = nameOf(lip);
    const forced = zorv.graphManipulator.changeProcess(lip, "dieBendingId", true);
    const bent = ofType("sheetBending").find(v => nameOf(v) === name);
    return {forced: forced, bent: bent === undefined ? "none" : {rep: zorv.node.twoDimRep(bent) === undefined,
                                                                 state: zorv.node.camReplyStateIndicators(bent)}};
}
"""

def one_product(product, shape, entities):
    """A STEP file of one product whose shape is the representation #20 (`shape`, its record
    in the context #14 with the placement #18 at the origin), and the further entities."""
    return f"""ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('{product}'),'2;1');
FILE_NAME('part.step','2024-01-01T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('AUTOMOTIVE_DESIGN {{ 1 0 10303 214 1 1 1 1 }}'));
ENDSEC;
DATA;
#1=APPLICATION_CONTEXT('automotive design');
#2=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);
#3=PRODUCT_CONTEXT('',#1,'mechanical');
#4=PRODUCT('{product}','{product}','',(#3));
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
#20={shape};
#30=PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#4));
{entities}
ENDSEC;
END-ISO-10303-21;
"""


# A part whose shape is a line and nothing else, as some exchange libraries write sketches.
WIREFRAME = one_product("COMPOUND", "GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION('',(#18,#22),#14)",
                        """#19=CARTESIAN_POINT('',(10.,0.,0.));
#21=POLYLINE('',(#15,#19));
#22=GEOMETRIC_CURVE_SET('',(#21));""")

WIRE = r"""
export function run() {
    zorv.graphManipulator.clear();
    const [added] = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("wire.step"),
                                                                           id: "w"}}]);
    return added.status;
}
"""


def tetrahedron(first, size):
    """The entities of a solid tetrahedron with its right-angled corner at the origin and
    edges of the given length along the axes, numbered from `first`; its number and text."""
    points = [(0, 0, 0), (size, 0, 0), (0, size, 0), (0, 0, size)]
    # The faces, counter-clockwise seen from outside.
    faces = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]
    lines = []
    number = [first]

    def entity(text):
        lines.append(f"#{number[0]}={text};")
        number[0] += 1
        return number[0] - 1

    def unit(v):
        length = sum(c * c for c in v) ** 0.5
        return tuple(c / length for c in v)

    def real(v):
        return "(" + ",".join(f"{c:.6f}" for c in v) + ")"

    def minus(a, b):
        return tuple(x - y for x, y in zip(a, b))

    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    point = [entity(f"CARTESIAN_POINT('',{real(p)})") for p in points]
    vertex = [entity(f"VERTEX_POINT('',#{p})") for p in point]
    edge = {}
    for i in range(4):
        for j in range(i + 1, 4):
            d = minus(points[j], points[i])
            direction = entity(f"DIRECTION('',{real(unit(d))})")
            vector = entity(f"VECTOR('',#{direction},{sum(c * c for c in d) ** 0.5:.6f})")
            line = entity(f"LINE('',#{point[i]},#{vector})")
            edge[(i, j)] = entity(f"EDGE_CURVE('',#{vertex[i]},#{vertex[j]},#{line},.T.)")
    bounds = []
    for a, b, c in faces:
        used = []
        for u, v in ((a, b), (b, c), (c, a)):
            key = (min(u, v), max(u, v))
            used.append(entity(f"ORIENTED_EDGE('',*,*,#{edge[key]},{'.T.' if u < v else '.F.'})"))
        loop = entity(f"EDGE_LOOP('',({','.join(f'#{e}' for e in used)}))")
        bound = entity(f"FACE_OUTER_BOUND('',#{loop},.T.)")
        normal = entity(f"DIRECTION('',{real(unit(cross(minus(points[b], points[a]), minus(points[c], points[a]))))})")
        reference = entity(f"DIRECTION('',{real(unit(minus(points[b], points[a])))})")
        placement = entity(f"AXIS2_PLACEMENT_3D('',#{point[a]},#{normal},#{reference})")
        plane = entity(f"PLANE('',#{placement})")
        bounds.append(entity(f"ADVANCED_FACE('',(#{bound}),#{plane},.T.)"))
    shell = entity(f"CLOSED_SHELL('',({','.join(f'#{f}' for f in bounds)}))")
    solid = entity(f"MANIFOLD_SOLID_BREP('',#{shell})")
    return solid, "\n".join(lines)


# One product, "Spacer block", whose shape is two solids without names of their own: each
# becomes a part of its own, named in the log by the product.
def two_solid_product():
    small, small_text = tetrahedron(100, 10)
    large, large_text = tetrahedron(200, 20)
    return one_product("Spacer block", f"ADVANCED_BREP_SHAPE_REPRESENTATION('',(#18,#{small},#{large}),#14)",
                       small_text + "\n" + large_text)


SPACER = COMMON + r"""
export function run() {
    zorv.graphManipulator.clear();
    const [added] = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("spacer.step"),
                                                                           id: "s"}}]);
    return {status: added.status, external: ofType("userDefinedBase").map(v => ({
        name: nameOf(v), volume: zorv.geo.util.volume(zorv.node.inputAssembly(v))}))};
}
"""

# The "Long bar" of the hemmed sheet parts, longer than every sheet, and its material changed:
# the sheet of each material fails its nesting. The bar's sheet is recorded after each.
LONG_BAR = COMMON + r"""
export function run() {
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("HEMS"), id: "a"}}]);
    const bar = () => ofType("sheetCutting").find(v => nameOf(v) === "Long bar");
    const sheetOf = () => zorv.graph.sources(bar()).find(s => zorv.node.workStepType(s) === "sheet");
    const record = () => ({vertex: sheetOf().vertex, material: zorv.node.deducedData(sheetOf()).sheetMaterial,
                           thickness: zorv.node.sheetThickness(sheetOf())});
    const sheets = [record()];
    zorv.graphManipulator.changeNodeUserData(bar(), Object.assign(zorv.node.userData(bar()),
                                                                  {sheetMaterialId: "global-1.4301"}));
    sheets.push(record());
    return sheets;
}
"""
FAILED_SHEET = re.compile(r'updateWorkStepTask\(\): The sheet work step of vertex (\d+) failed: nestingFailed \(sheet of '
                          r'"([^"]+)", (\S+) mm, for part "Long bar"\)$')

EXTERNAL_LINE = re.compile(r'createWorkStepTask\(\): Part "(.*)" \(vertex \d+\) is an external part: (.*)$')
NO_NESTING = re.compile(r'updateWorkStep\(\): No nesting for a sheet: the sheet table holds no sheet of material '
                        r'"(.*)" and thickness (\S+) mm \(for "(.*)"; the allowed sheets of "(.*)" have the '
                        r'thicknesses (.*) mm\): the sheet work step of vertex (\d+) gets none$')
REFUSED = "zorv.changeProcess: ProcessId is not allowed for this node."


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
    check("one line says why", len(said), 1)
    if said:
        material, thickness, part, again, listed, vertex = said[0]
        check("the line names the sheet's vertex", int(vertex), sheet["vertex"])
        check("the line's material", [material, again], [sheet["material"], sheet["material"]])
        check("the line's thickness", float(thickness), 0.5)
        check("the line's part", part, sheet["washer"])
        check("the allowed thicknesses are the table's", [float(t) for t in listed.split(", ")],
              sorted(set(sheet["tableThicknesses"])))
    check("the handler says nothing more, the hook having said why",
          [l for l in lines if "gets no nesting" in l], [])

    # The nut: no sheet part (its hexagon, 5.5 mm across flats, is far thicker than the
    # 2.4 mm of its flat part), so no process makes it bent.
    check("the nut is offered no flat-part step", out["nut"]["canBe"], ["userDefinedBase"])
    forced = out["nut"]["forced"]
    check("the nut cannot be forced to be bent", [forced.startswith(REFUSED),
                                                  'the process "dieBendingId" is not allowed for vertex' in forced,
                                                  'the processes allowed for it are "externalPartId".' in forced],
          [True, True, True])
    nut = [r for n, [r] in reasons.items() if "Hexagon Nut" in n]
    check("the nut's reason", ["no sheetBending work step: its sheet is 5.5 mm thick" in r for r in nut], [True])

    # The lip forced to be bent: the update fails, with its line.
    out, log = SampleRun(data, {"LIP": LIP})(zorvcli, LIP_MODULE)
    check("the lip could be forced", out["forced"], True)
    check("the lip's bend has no flat part", out["bent"] != "none" and out["bent"]["rep"], True)
    failure = re.compile(r"updateWorkStepTask\(\): The sheetBending work step of vertex \d+ failed: \S")
    failed = [l for l in log.splitlines() if failure.search(l)]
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

    # Two solids without names of their own in the product "Spacer block": each is named
    # by the product. (Before: Part "" (vertex 1) is an external part.)
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        with open(os.path.join(work, "spacer.step"), "w", encoding="ascii") as f:
            f.write(two_solid_product())
        spacer, log = run_module(zorvcli, home, work, SPACER)
    check("the two-solid product imports", spacer["status"], "success")
    check("its solids are two external parts without names of their own",
          sorted((p["name"], round(p["volume"], 3)) for p in spacer["external"]),
          [("", round(10 ** 3 / 6, 3)), ("", round(20 ** 3 / 6, 3))])
    named = [EXTERNAL_LINE.search(l).group(1) for l in log.splitlines() if EXTERNAL_LINE.search(l)]
    check("each is named by its product in its external-part line", named, ["Spacer block", "Spacer block"])
    check("no line names a part by an empty name", [l for l in log.splitlines() if 'Part ""' in l], [])
    # The bar's sheets before and after its material changed: each failed nesting's line names
    # the sheet that the graph held then.
    sheets, log = SampleRun(data, {"HEMS": "zorv_sheet_parts_sharp_hems.step"})(zorvcli, LONG_BAR)
    said = [FAILED_SHEET.search(l).groups() for l in log.splitlines() if FAILED_SHEET.search(l)]
    check("the bar's two sheets, each named by its material and thickness",
          sorted(set((m, float(t)) for _, m, t in said)),
          sorted((s["material"], s["thickness"]) for s in sheets))
    check("the two sheets are of two materials", len({s["material"] for s in sheets}), 2)
    check.finish("every part the program cannot take is named with its reason")


if __name__ == "__main__":
    main()
