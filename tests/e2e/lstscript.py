#!/usr/bin/env python3
"""zorv.cam.util.createLst through the program. The flat patterns of the OpenAMR front
panel and motor bracket (read by ezdxf) become parts by twoDimRepFromLayered and are
nested by zorv.cam.nest2 onto sheets; the LST text of the nestings is read back by the
tests' own LST reader (subprojects/vncam/tests/lstreader.py): the job block and one
program section per nesting, the sheet's blocks, and the NC program, whose cuts shapely
compares with the placed contours (every contour cut once within the sheet, holes before
their outline). Then the parameters: the conversion message for every refused set, the
single-part error, the names of the programs, the sheet stop that changes nothing but the
log, the evaporation passes, and the same text from a second process: the nestings are
bounded by the searches' generation counts (timeout 0), not by a clock, so that they do not
depend on how busy the machine is.

Usage: lstscript.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import math
import os
import sys
import tempfile

from shapely.affinity import affine_transform
from shapely.geometry import LineString, Point
from shapely.geometry import Polygon as ShapelyPolygon

from camutil import drawing
from fsscript import ATTEMPT, Checks, conversion, run_module, sample

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "subprojects", "vncam",
                                "tests"))
import lstcuts  # noqa: E402
import lstleadins  # noqa: E402
import lstreader  # noqa: E402

PARAMETERS_TYPE = "zorv::cam::sheet::LstCreationParameters"
STOP_WARNING = "cam.util.createLst(): sheetMetalStop is not supported; the sheet stop is written as lowerRight"
SHEET = (600, 400)
# The job's technology table names no cut size: the program cuts with a kerf of 0.2 mm.
KERF = 0.2

PARAMETERS = {"programName": "Sheet 12/b", "lttIdentifier": "X1-015-LS-N2S-30-2", "sheetThickness": 1.5,
              "sheetMaterial": "1.4301", "measureSheet": False, "loadingSystem": "manual", "evaporate": "none",
              "measuringCorner": "lowerLeft", "sheetMetalStop": "lowerRight"}

# The script's helpers for points, lines and rectangles in the stored segment form.
SHAPES = r"""
function v(e) { return {entries: e}; }
function seg(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function rect(x0, y0, x1, y1) {
    const c = [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
    return {path: c.map((p, i) => seg(p, c[(i + 1) % 4]))};
}
"""

MODULE = ATTEMPT + SHAPES + r"""
export function run() {
    const c = zorv.cam.util;
    const n = zorv.cam.nest2;
    const P = INPUT.parameters;
    const withP = (changes) => Object.assign({}, P, changes);
    const parts = INPUT.layered.map(l => c.twoDimRepFromLayered(l, [0], [], 0.001).content.twoDimRep);
    const iops = parts.map(p => c.extractInnerOuterPolygons(p)[0]);
    const nest = (counts) => zorv.util.getFutureResult(n.asyncNest(
        {parts: iops.map((iop, k) => ({iop, minCount: counts[k], maxCount: counts[k], fixedRotations: []})),
         targetBoundary: rect(0, 0, INPUT.sheet[0], INPUT.sheet[1]), nestingDistance: 8},
        {timeout: 0, numRelevantNestings: 0}));
    const rep = nest(INPUT.counts);
    const small = nest([0, 1]);
    const out = {iops: n.partDescriptors(rep).map(d => n.partIop(rep, d))};
    out.layouts = n.nestingDescriptors(rep).map(d => ({placed: n.nesting(rep, d), multiplicity: n.nestingMultiplicity(rep, d)}));
    out.lst = c.createLst(rep, P);
    if (INPUT.only) {
        return out;
    }
    out.single = [attempt(() => c.createLst(parts[0], P)), attempt(() => c.createLst(parts[1], withP({extra: 1, other: "x"})))];
    const missing = withP({});
    delete missing.sheetMetalStop;
    out.refused = [missing, withP({loadingSystem: "PaletteChange"}), withP({evaporate: "late"}),
                   withP({measuringCorner: "upperright"}), withP({lttIdentifier: "X1'015"}),
                   withP({sheetMaterial: 'St"37'}), withP({lttIdentifier: "X1\r\nDA,'x'"}), withP({sheetMaterial: "St\u007f"}),
                   withP({sheetThickness: 0}), withP({sheetThickness: -1.5}), withP({sheetThickness: NaN}),
                   withP({sheetThickness: Infinity}), withP({programName: null}), withP({programName: 12345}),
                   withP({programName: true}), withP({lttIdentifier: null}), withP({sheetMaterial: 12345})]
        .map(p => attempt(() => c.createLst(small, p)));
    out.bothBad = [attempt(() => c.createLst(5, {})), attempt(() => c.createLst(parts[0], withP({evaporate: "late"})))];
    out.names = ["---", "", "x-y_z 42", "abcdefghijklmnopqrstuvwxyzabcd"].map(name => c.createLst(small, withP({programName: name})));
    out.stops = ["lowerLeft", "upperLeft", "upperRight"].map(s => c.createLst(small, withP({sheetMetalStop: s})));
    out.smallLst = c.createLst(small, P);
    out.smallPlaced = n.nesting(small, n.nestingDescriptors(small)[0]);
    out.bracketHoles = iops[1].innerPolygons.map(() => 0);
    out.evaporate = ["early", "beforeEachPart"].map(e => c.createLst(small, withP({evaporate: e})));
    return out;
}
"""


def values(row):
    return [value for _, value, _ in row.values]


def block_values(job, name, row=0):
    return values(job.blocks()[name][0].rows[row])


def field(job, name, field_name, row=0):
    block = job.blocks()[name][0]
    index = [i.name for i in block.identifiers].index(field_name)
    return block.rows[row].values[index][1]


def rings(iop, step=0.5):
    """The outline and the holes of a part as point lists (arcs sampled every `step` mm)."""
    def points(polygon):
        out = []
        for s in polygon["path"]:
            x0, y0 = s["from"]["entries"]
            if s["type"] in (2, 3):
                cx, cy = s["center"]["entries"]
                r = s["radius"]
                a0 = math.atan2(y0 - cy, x0 - cx)
                sweep = s["length"] / r * (1 if s["type"] == 2 else -1)
                steps = max(8, int(abs(sweep) * r / step))
                out += [(cx + r * math.cos(a0 + sweep * k / steps), cy + r * math.sin(a0 + sweep * k / steps))
                        for k in range(steps)]
            else:
                out.append((x0, y0))
        return out
    return points(iop["outerPolygon"]), [points(h) for h in iop["innerPolygons"]]


def placed_contours(iops, placed, step=0.5):
    """Per placed part: its outline and holes on the sheet, as shapely rings (arcs sampled
    every `step` mm)."""
    result = []
    for p in placed:
        cs = p["transformation"]
        m = cs["unitaryMatrix"]["entries"]
        o = cs["origin"]["entries"]
        # Columns are the images of the axes.
        transform = [m[0], m[2], m[1], m[3], o[0], o[1]]
        outline, holes = rings(iops[p["descriptor"]], step)
        result.append((affine_transform(LineString(outline + outline[:1]), transform),
                       [affine_transform(LineString(h + h[:1]), transform) for h in holes]))
    return result


def placed_material(iops, placed):
    """The placed parts as shapely polygons with their holes, arcs sampled finely enough
    that the cuts along them stay within a few micrometres."""
    return [ShapelyPolygon(outline.coords, [h.coords for h in holes])
            for outline, holes in placed_contours(iops, placed, 0.05)]


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    layered = []
    for name in ("openamr_MMP.00.00.00.001_Front_panel_flat.DXF", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"):
        contour, _, _, _ = drawing(sample(data, "dxf", name))
        layered.append({"layers": [{"name": "contour", "number": 10}],
                        "layeredPaths": [{"first": 0, "second": p} for p in contour],
                        "layerToLayeredPathDescriptors": [list(range(len(contour)))]})
    text = MODULE.replace("INPUT", json.dumps({"layered": layered, "parameters": PARAMETERS, "sheet": SHEET,
                                               "counts": [3, 4], "only": False}))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, text)
        # The same input in a second process.
        again, _ = run_module(zorvcli, home, work, text.replace('"only": false', '"only": true'))

    lst = out["lst"]
    check("an LST text", len(lst) > 0, True)
    check("the same text from a second process", again["lst"] == lst, True)
    jobs = lstcuts.sections(lst)
    layouts = out["layouts"]
    check("the job block and one section per nesting", len(jobs), 1 + len(layouts))
    check("several nestings", len(layouts) >= 2, True)
    check("the job block", [b.name for b in jobs[0].sections], ["FERTIGUNG_AUFTRAG_TMP"])
    check("job rows", [values(r) for r in jobs[0].sections[0].rows],
          [["SHEET12B", f"SHEET12B{i}", f"SHEET12B{i}", l["multiplicity"]] for i, l in enumerate(layouts)])
    for i, (job, layout) in enumerate(zip(jobs[1:], layouts)):
        blocks = job.blocks()
        check(f"sheet {i}: its program name", field(job, "EINRICHTEPLAN_INFO", "Programmnummer"), f"SHEET12B{i}")
        check(f"sheet {i}: sheet size", [field(job, "SHEET_TECH", "Blechmass X"), field(job, "SHEET_TECH", "Blechmass Y")],
              [float(SHEET[0]), float(SHEET[1])])
        check(f"sheet {i}: the sheet stop", field(job, "SHEET_LOAD", "Blechanschlag"), 1)
        programs = blocks["PROGRAMM"][0].rows
        check(f"sheet {i}: one main program named like the sheet", [values(r)[:2] for r in programs],
              [[f"SHEET12B{i}", "HP"]])
        contours = placed_contours(out["iops"], layout["placed"])
        flat = [c for outline, holes in contours for c in [outline] + holes]
        found, pieces = lstcuts.cut_order(programs[0].text, flat)
        uncut = [k for k, (hits, share) in enumerate(found) if not hits or share < 0.9]
        check(f"sheet {i}: every contour cut", uncut, [])
        twice = [k for k, (hits, share) in enumerate(found) if share > 1.2]
        check(f"sheet {i}: no contour cut twice", twice, [])
        sheet = ShapelyPolygon([(0, 0), (SHEET[0], 0), (SHEET[0], SHEET[1]), (0, SHEET[1])])
        outside = [k for k, piece in enumerate(pieces) if not all(sheet.covers(Point(p)) for p in lstcuts.cut_points(piece))]
        check(f"sheet {i}: every cut on the sheet", outside, [])
        late = []
        index = 0
        for outline, holes in contours:
            outline_first = min(found[index][0]) if found[index][0] else -1
            for h in range(len(holes)):
                hole_hits = found[index + 1 + h][0]
                if hole_hits and outline_first >= 0 and max(hole_hits) > outline_first:
                    late.append(index + 1 + h)
            index += 1 + len(holes)
        check(f"sheet {i}: holes before their outline", late, [])
        check(f"sheet {i}: every pierce point and lead-in in the scrap",
              lstleadins.check(programs[0].text, placed_material(out["iops"], layout["placed"]), KERF), [])

    fn = "createLst"
    single = "cam.util.createLst() must be called for nestings"
    check("single parts", out["single"], [{"error": single}, {"error": single}])
    check("refused parameters", out["refused"], [{"error": conversion(PARAMETERS_TYPE, fn)}] * 17)
    check("both arguments bad: the parameters are named", out["bothBad"], [{"error": conversion(PARAMETERS_TYPE, fn)}] * 2)
    check("program names", [values(lstcuts.sections(t)[0].sections[0].rows[0])[:2] for t in out["names"]],
          [["ZORVPROGRAM", "ZORVPROGRAM0"], ["ZORVPROGRAM", "ZORVPROGRAM0"], ["XYZ42", "XYZ420"],
           ["ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST0"]])
    check("the sheet stop changes nothing", [t == out["smallLst"] for t in out["stops"]], [True] * 3)
    check("the sheet stop warning once a call", log.count(STOP_WARNING), 3)

    # Evaporation (laser on with code 400): early evaporates every contour before the first
    # cut; before each part evaporates each contour right before cutting it.
    def passes(lst_text):
        program = lstcuts.sections(lst_text)[1].blocks()["PROGRAMM"][0].rows[0].text
        return ["evaporate" if " ".join(w).endswith(",400)") else "cut" for _, w in lstreader.nc_lines(program)
                if " ".join(w).startswith("TC_LASER_ON")]
    for mode, text in zip(["early", "beforeEachPart"], out["evaporate"]):
        program = lstcuts.sections(text)[1].blocks()["PROGRAMM"][0].rows[0].text
        check(f"evaporation {mode}: every entry in the scrap",
              lstleadins.check(program, placed_material(out["iops"], out["smallPlaced"]), KERF), [])
    contours = len(passes(out["smallLst"]))
    check("the bracket's contours, each cut once", contours, 1 + len(out["bracketHoles"]))
    early, before = (passes(t) for t in out["evaporate"])
    check("early: every contour evaporated before the first cut", early, ["evaporate"] * contours + ["cut"] * contours)
    check("beforeEachPart: each contour evaporated right before its cut", before, ["evaporate", "cut"] * contours)
    check.finish("cam.util.createLst: all checks passed")


if __name__ == "__main__":
    main()
