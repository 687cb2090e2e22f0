#!/usr/bin/env python3
"""The README's road example (examples/scripts/road.js) on every sheet-metal STEP sample (the
external ones forced to be bent), every file it writes read back by a reader of another
kind: the flat part's DXF by ezdxf (its region by shapely, against the maker's own flat
drawing of the part where there is one) and its GEO text by the tests' GEO reading; the
bend drawing by xmllint and rsvg-convert; each sheet layout's DXF by ezdxf, whose contours
the LST job's NC program must each cut once (the tests' LST reader), every pierce point and
lead-in of it in the scrap (shapely against the layout's parts); the job card by
pdftotext and zbarimg. What it refuses ends the run with an error that names the part or
the file and why: the samples that cannot be bent, an assembly, a part whose forced bend
fails, a folder or a file that cannot be written. With the tables preferring another
material, the files name it, and the part's name and thickness. The assembly example
(examples/scripts/assembly.js) on the cover assembly: its parts list, each flat part and
each sheet layout read by ezdxf, the LST job's cuts, and the sheet it reports without
nesting.

Usage: roadexample.py ZORVCLI SOURCE_DIR
"""

import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import ezdxf
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import polygonize, unary_union

import georeading
from fsscript import Checks

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "subprojects", "vncam",
                                "tests"))
import lstcuts  # noqa: E402
import lstleadins  # noqa: E402
from timelimits import time_limit  # noqa: E402

SHEET = (3000, 1500)
# The job's technology table names no cut size: the program cuts with a kerf of 0.2 mm.
KERF = 0.2


def dxf_linework(path, keep):
    """The line work of the entities that keep(entity) admits, arcs and circles flattened."""
    lines = []
    for e in ezdxf.readfile(path).modelspace():
        if e.dxftype() not in ("LINE", "ARC", "CIRCLE") or not keep(e):
            continue
        vertices = [e.dxf.start, e.dxf.end] if e.dxftype() == "LINE" else list(e.flattening(0.001))
        lines.append(LineString([(round(v.x, 6), round(v.y, 6)) for v in vertices]))
    return lines


def faces(lines):
    """The faces that the line work bounds, largest first."""
    return sorted(polygonize(unary_union(lines)), key=lambda f: -f.area)


def layout_material(found):
    """The parts' material of a layout from the faces its contours bound: each contour
    taken in and out by turns (even-odd), so that holes, and parts inside holes, count."""
    material = Polygon()
    for f in found:
        material = material.symmetric_difference(Polygon(f.exterior))
    return material


def part_region(lines):
    """The largest face with the faces inside it cut out: a part with its holes."""
    found = faces(lines)
    outline = Polygon(found[0].exterior)
    return outline.difference(unary_union([f for f in found[1:] if outline.contains(f)]))


def geo_linework(path):
    """The contour line work of a GEO drawing as the tests' GEO reading gives it (arcs and
    circles sampled), and the number of its bend lines (layers 33 to 36)."""
    with open(path, encoding="latin-1") as f:
        layers = georeading.drawn_segments(f.read())
    lines, bends = [], 0
    for layer, items in layers.items():
        if 33 <= layer <= 36:
            bends += len(items)
            continue
        for item in items:
            if item[0] == "line":
                points = [item[1], item[2]]
            elif item[0] == "arc":
                points = arc_points(item[3], item[1], item[2], item[5])
            else:
                (cx, cy), r = item[1], item[2]
                points = [(cx + r * math.cos(k * math.pi / 180), cy + r * math.sin(k * math.pi / 180)) for k in range(361)]
            # Rounded as the DXF line work is, so that the ends of neighbours are noded together.
            lines.append(LineString([(round(x, 6), round(y, 6)) for x, y in points]))
    return lines, bends


def arc_points(centre, start, end, counter_clockwise):
    cx, cy = centre
    r = math.dist(centre, start)
    a0 = math.atan2(start[1] - cy, start[0] - cx)
    sweep = (math.atan2(end[1] - cy, end[0] - cx) - a0) % (2 * math.pi)
    if not counter_clockwise:
        sweep -= 2 * math.pi
    steps = max(8, int(abs(sweep) * 180 / math.pi))
    return [(cx + r * math.cos(a0 + sweep * k / steps), cy + r * math.sin(a0 + sweep * k / steps)) for k in range(steps + 1)]


def run_example(zorvcli, source, module, *arguments):
    """The exit status, the first result and the log of an example module's run."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), LANG="en_US.UTF-8",
                   LC_ALL="en_US.UTF-8")
        run = subprocess.run([zorvcli, "-c", "--script-dir", os.path.join(source, "examples", "scripts"), "-m",
                              module, *arguments], env=env, cwd=source, capture_output=True, timeout=time_limit(600))
    log = run.stderr.decode(errors="replace")
    result = json.loads(run.stdout.decode().splitlines()[0]) if run.stdout else {"type": "none", "error": ""}
    return run.returncode, result, log


def run_road(check, zorvcli, source, sample, out):
    """The road module's result and log; None (with the failure noted) when it fails."""
    code, result, log = run_example(zorvcli, source, "road.js", os.path.join(source, sample), out)
    if code != 0 or result["type"] != "Success":
        check(f"{sample}: the road example runs", f"exit {code}: {result['error']}", "success")
        return None, log
    return result["return"], log


# Each sheet sample with the maker's flat drawing of it, where there is one; the work steps
# that the road gives it (the panel and the enclosure bottom are forced to be bent).
SAMPLES = [("openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"),
           ("openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.00.00.00.001_Front_panel_flat.DXF"),
           ("openamr_MMP.01.00.00.001_Cover.STEP", "openamr_MMP.01.00.00.001_Cover_flat.DXF"),
           ("ender3_Sheetmetal_enclosure_bottom.step", None)]
STEPS = ["sheetBending (dieBendingId)", "sheetCutting (laserSheetCuttingId)", "sheet (sheetId)"]


def check_road(check, zorvcli, source, sample, makers_flat):
    name = sample.split("_", 1)[1].rsplit(".", 1)[0]
    with tempfile.TemporaryDirectory() as out:
        result, log = run_road(check, zorvcli, source, os.path.join("tests/data/step", sample), out)
        if result is None:
            return
        check(f"{name}: the work steps", result["steps"], STEPS)
        check(f"{name}: the files", sorted(os.listdir(out)), sorted(result["written"]))
        check(f"{name}: no error in the log", [l for l in log.splitlines() if "[error]" in l], [])

        # The flat part: its DXF region (bend lines apart), against the maker's flat drawing.
        is_bend = lambda e: e.dxf.layer.upper() == "GREEN"  # noqa: E731
        flat = part_region(dxf_linework(os.path.join(out, "flat.dxf"), lambda e: not is_bend(e)))
        bend_lines = [e for e in ezdxf.readfile(os.path.join(out, "flat.dxf")).modelspace() if is_bend(e)]
        if makers_flat is not None:
            makers_path = os.path.join(source, "tests/data/dxf", makers_flat)
            makers = part_region(dxf_linework(makers_path, lambda e: e.dxf.linetype.upper() != "CENTERX2"))
            # The flat follows the deductions of the chosen dies, not the model's radius: the
            # sizes agree within 1 %.
            size = lambda r: sorted((r.bounds[2] - r.bounds[0], r.bounds[3] - r.bounds[1]))  # noqa: E731
            check(f"{name}: the size of the maker's flat part within 1 %",
                  [abs(a / b - 1) < 0.01 for a, b in zip(size(flat), size(makers))], [True, True])
            check(f"{name}: the area of the maker's flat part within 1 %", abs(flat.area / makers.area - 1) < 0.01, True)
            check(f"{name}: the holes of the maker's flat part", len(flat.interiors), len(makers.interiors))
            makers_bends = [e for e in ezdxf.readfile(makers_path).modelspace()
                            if e.dxftype() == "LINE" and e.dxf.linetype.upper() == "CENTERX2"]
            check(f"{name}: one bend line per bend of the maker's drawing", len(bend_lines), len(makers_bends))

        # The same part as GEO: its contours give the DXF's region, its bend lines the DXF's.
        geo_lines, geo_bends = geo_linework(os.path.join(out, "flat.geo"))
        geo = part_region(geo_lines)
        check(f"{name}: flat GEO: the holes of the DXF", len(geo.interiors), len(flat.interiors))
        check(f"{name}: flat GEO: the DXF's area", abs(geo.area / flat.area - 1) < 1e-4, True)
        check(f"{name}: flat GEO: the bend lines of the DXF", geo_bends, len(bend_lines))

        # The bend drawing: well-formed SVG that draws something.
        for k in range(result["bendSteps"]):
            svg = os.path.join(out, f"bend{k}.svg")
            check(f"{name}: bend SVG {k}: xmllint", subprocess.run(["xmllint", "--noout", svg], capture_output=True).returncode, 0)
            png = subprocess.run(["rsvg-convert", "-w", "400", svg], capture_output=True)
            check(f"{name}: bend SVG {k}: rsvg-convert draws it", png.returncode == 0 and png.stdout[:8] == b"\x89PNG\r\n\x1a\n", True)
        check(f"{name}: a bend drawing", result["bendSteps"] >= 1, True)

        # The sheets: 20 parts in all, and the job's program of each layout cuts every contour
        # of the layout's drawing once.
        layouts = result["sheets"]
        check(f"{name}: 20 parts nested", sum(l["parts"] * l["multiplicity"] for l in layouts), 20)
        with open(os.path.join(out, "sheet.lst"), encoding="latin-1", newline="") as f:
            jobs = lstcuts.sections(f.read())
        check(f"{name}: LST: the job block and one program per layout", len(jobs), 1 + len(layouts))
        sheet = Polygon([(0, 0), (SHEET[0], 0), SHEET, (0, SHEET[1])])
        for k, (layout, job) in enumerate(zip(layouts, jobs[1:])):
            white = faces(dxf_linework(os.path.join(out, f"sheet{k}.dxf"), lambda e: e.dxf.layer.upper() == "WHITE"))
            contours = [LineString(f.exterior.coords) for f in white]
            check(f"{name}: sheet {k} DXF: every contour of its parts", len(contours),
                  layout["parts"] * (1 + len(flat.interiors)))
            found, pieces = lstcuts.cut_order(job.blocks()["PROGRAMM"][0].rows[0].text, contours)
            check(f"{name}: LST {k}: every contour cut",
                  [c for c, (hits, share) in enumerate(found) if not hits or share < 0.9], [])
            check(f"{name}: LST {k}: no contour cut twice", [c for c, (hits, share) in enumerate(found) if share > 1.2], [])
            check(f"{name}: LST {k}: every cut on the sheet",
                  all(sheet.covers(Point(p)) for piece in pieces for p in lstcuts.cut_points(piece)), True)
            check(f"{name}: LST {k}: every pierce point and lead-in in the scrap",
                  lstleadins.check(job.blocks()["PROGRAMM"][0].rows[0].text, [layout_material(white)], KERF), [])

        # The job card: its text and its barcode.
        card = os.path.join(out, "card.pdf")
        text = subprocess.run(["pdftotext", card, "-"], capture_output=True, text=True).stdout
        check(f"{name}: card: its heading", "Job card" in text, True)
        check(f"{name}: card: the piece count", "20" in text.split(), True)
        page = os.path.join(out, "card")
        subprocess.run(["pdftoppm", "-r", "300", "-png", "-singlefile", card, page], check=True)
        codes = subprocess.run(["zbarimg", "-q", page + ".png"], capture_output=True, text=True).stdout.split()
        check(f"{name}: card: the barcode", codes, ["CODE-128:ROAD-20"])
        return result


# The nut of the cover assembly as a STEP model of its own: an external part that no
# process makes bent (its hexagon is no sheet).
NUT_MODULE = r"""
export function run() {
    const [input, output] = zorv.sharedData.positionalArguments();
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(input), id: "a"}}]);
    const nut = zorv.graph.vertices().map(v => zorv.node.inputAssembly(v))
        .find(a => a !== undefined && zorv.geo.assembly.name(a).indexOf("Hexagon Nut") >= 0);
    return zorv.io.fs.writeFile(output, zorv.geo.assembly.createStep(nut));
}
"""

LIP = "sharp_lip_countersunk.step"

UNBENDABLE = ["ender3_E_motor_bracket.step", "ender3_Support_frame.step", "ender3_Support_tube.step",
              "nist_ctc_01_asme1_ap242.stp"]


def check_refusals(check, zorvcli, source):
    """What road.js cannot take ends the run with an error that names it and why; nothing
    is reported as written."""
    def refused(what, arguments, pattern):
        code, result, log = run_example(zorvcli, source, "road.js", *arguments)
        check(f"{what}: refused", [code, result["type"]], [0x04, "Error"])
        found = re.search(pattern, result["error"])
        check(f"{what}: the error says so", found is not None, True)
        return found, log

    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "out")
        for sample in UNBENDABLE:
            found, log = refused(sample, [os.path.join(source, "tests/data/step", sample), out],
                                 r'"([^"]+)" is an external part that cannot be bent: its work step can only be ')
            if found:
                line = f'Part "{found.group(1)}" (vertex 0) is an external part: no '
                check(f"{sample}: the log says why of the same part", any(line in l for l in log.splitlines()), True)
        refused("the cover assembly", [os.path.join(source, "tests/data/step", ASSEMBLY), out],
                r"is an assembly \(\"MMP\.01\.00\.00\.000 Cover assembly\" joins 6 parts\): road\.js takes one part, "
                r"assembly\.js takes an assembly")
        check("nothing written for the refused parts", os.listdir(out), [])

        # The nut: it cannot be bent, and the log says why.
        nut = os.path.join(scratch, "nut.step")
        with open(os.path.join(scratch, "nut.js"), "w", encoding="utf-8") as f:
            f.write(NUT_MODULE)
        with tempfile.TemporaryDirectory() as home:
            made = subprocess.run([zorvcli, "-c", "--script-dir", scratch, "-m", "nut.js",
                                   os.path.join(source, "tests/data/step", ASSEMBLY), nut],
                                  env=dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")),
                                  capture_output=True, timeout=time_limit(600))
        check("the nut written", json.loads(made.stdout.decode().splitlines()[0])["return"], True)
        _, log = refused("the nut", [nut, out], r'"[^"]*Hexagon Nut[^"]*" is an external part that cannot be bent: its '
                                                 r'work step can only be userDefinedBase')
        check("the nut: the log says why", any(re.search(r"is an external part: .*no sheetBending work step: its sheet "
                                                         r"is 5\.5 mm thick", l) for l in log.splitlines()), True)

        # A part whose forced bend fails (a sharp bend with a lip too short for any die): the
        # error names the failed step, the log its reason.
        lip = os.path.join(source, "tests/data/step", LIP)
        _, log = refused("the lip", [lip, out], r'"Sharp lip bracket countersunk" has no flat part: its sheetBending '
                                                r'work step failed .*undefinedError')
        check("the lip: the failed update in the log",
              any(re.search(r"updateWorkStepTask\(\): The sheetBending work step of vertex \d+ failed: \S", l)
                  for l in log.splitlines()), True)

        # Folders and files that cannot be written: below a plain file, and a name taken by a
        # folder (the job card, written last).
        plain = os.path.join(scratch, "plain")
        with open(plain, "w", encoding="ascii") as f:
            f.write("x")
        bracket = os.path.join(source, "tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP")
        refused("a folder below a file", [bracket, os.path.join(plain, "out")],
                r"Cannot make the folder .*/plain/out \(the log says why\)")
        taken = os.path.join(scratch, "taken")
        os.makedirs(os.path.join(taken, "card.pdf"))
        refused("a file name taken by a folder", [bracket, taken],
                r"Cannot write .*/taken/card\.pdf \(the log says why\)")


ASSEMBLY = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"

# The road with the sheets of AlMg3 preferred in the tables: the motor bracket's 2 mm are cut
# from "global-AlMg3", which every file of the road then names.
ALUMINIUM_ROAD = r"""
import {run as road} from "./road.js";
export function run(...given) {
    zorv.tables.setInternalTable({type: "sheetPriority", content: [{sheetId: "3000.0x1500.0-AlMg3-2.0", priority: 1}]});
    return road(...given);
}
"""


def check_road_material(check, zorvcli, source):
    """The part's material, thickness and name in the files of the road, as the graph holds
    them: the flat part's GEO header and DXF bend data, the LST job's sheet."""
    with tempfile.TemporaryDirectory() as scratch:
        scripts = os.path.join(scratch, "scripts")
        shutil.copytree(os.path.join(source, "examples", "scripts"), scripts)
        with open(os.path.join(scripts, "aluminium.js"), "w", encoding="utf-8") as f:
            f.write(ALUMINIUM_ROAD)
        out = os.path.join(scratch, "out")
        with tempfile.TemporaryDirectory() as home:
            run = subprocess.run([zorvcli, "-c", "--script-dir", scripts, "-m", "aluminium.js",
                                  os.path.join(source, "tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP"),
                                  out], env=dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")),
                                 cwd=source, capture_output=True, timeout=time_limit(600))
        check("aluminium road: runs", json.loads(run.stdout.decode().splitlines()[0])["type"], "Success")
        with open(os.path.join(out, "flat.geo"), encoding="utf-8") as f:
            header = f.read().splitlines()
        at = header.index("#~11")
        check("aluminium road: the GEO header's name, material and thickness", [header[at + 1]] + header[at + 6:at + 8],
              ["MMP.03.00.00.003 Motor bracket", "AlMg3-20", "2.000000000"])
        bend_data = [t.value for e in ezdxf.readfile(os.path.join(out, "flat.dxf")).modelspace()
                     if e.has_xdata("TC_BEND_DATA") for t in e.get_xdata("TC_BEND_DATA")]
        check("aluminium road: the DXF's bend data", sorted({v for v in bend_data if str(v).startswith("TC_MATERIAL")}),
              ["TC_MATERIAL: AlMg3-20"])
        with open(os.path.join(out, "sheet.lst"), encoding="latin-1") as f:
            check("aluminium road: the LST job's sheet", re.findall(r"^DA,'SHT-1',.*,'([^']*)',0\.0$", f.read(), re.M),
                  ["AlMg3"])


def check_assembly(check, zorvcli, source):
    """The assembly example on the cover assembly, made 3 times: every file it lists is there
    and read by its reader; the layouts of each sheet hold as many parts as the sheet's parts
    count, and the LST job cuts each of their contours once."""
    with tempfile.TemporaryDirectory() as out:
        code, result, log = run_example(zorvcli, source, "assembly.js", os.path.join("tests/data/step", ASSEMBLY), out,
                                        "3")
        check("assembly: runs", [code, result["type"], result["error"]], [0, "Success", ""])
        if result["type"] != "Success":
            return
        r = result["return"]
        check("assembly: the files", sorted(os.listdir(out)), sorted(r["written"]))
        with open(os.path.join(out, "parts.csv"), encoding="utf-8") as f:
            rows = [line.split(";") for line in f.read().splitlines()[1:]]
        check("assembly: one row per part", len(rows), len(r["parts"]))
        check("assembly: the counts of 3 assemblies", sorted(int(row[1]) for row in rows), [3, 6, 30, 30, 30, 60])
        flats = [part["flat"] for part in r["parts"] if "flat" in part]
        check("assembly: the flat parts of the cover and the washer", len(flats), 2)
        for name in flats:
            lines = dxf_linework(os.path.join(out, name), lambda e: e.dxf.layer.upper() != "GREEN")
            region = part_region(lines)
            check(f"assembly: {name}: a flat part", region.area > 0, True)
        check("assembly: the washers' sheet has no nesting",
              [dict(s, names=["DIN 125" in n for n in s["names"]]) for s in r["withoutNesting"]],
              [{"names": [True], "parts": 60, "state": ["nestingFailed"], "thickness": 0.5}])
        said = "No nesting for a sheet: the sheet table holds no sheet of material"
        check("assembly: the log says why",
              any(said in l and "thickness 0.5 mm" in l for l in log.splitlines()), True)
        for sheet in r["sheets"]:
            check("assembly: every part placed", sheet["placed"], sheet["parts"])
        check_sheet_jobs(check, "assembly", out, r["written"], [s["layouts"] for s in r["sheets"]])


def check_sheet_jobs(check, label, out, written, layout_counts):
    """The sheets' files that an assembly's example wrote: each sheet's LST job (sheetK.lst)
    with one program per layout (sheetK-D.dxf, read by ezdxf), which cuts every contour of the
    layout once, every pierce point and lead-in of it in the scrap. Their texts for more."""
    jobs_written = sorted((n for n in written if re.fullmatch(r"sheet\d+\.lst", n)), key=lambda n: int(n[5:-4]))
    check(f"{label}: one LST job per sheet", len(jobs_written), len(layout_counts))
    texts = {}
    for lst, count in zip(jobs_written, layout_counts):
        sheet = lst[:-len(".lst")]
        layouts = sorted(n for n in written if re.fullmatch(re.escape(sheet) + r"-\d+\.dxf", n))
        check(f"{label}: {sheet}: its layouts", len(layouts), count)
        with open(os.path.join(out, lst), encoding="latin-1", newline="") as f:
            texts[lst] = f.read()
        jobs = lstcuts.sections(texts[lst])
        check(f"{label}: {lst}: the job block and one program per layout", len(jobs), 1 + len(layouts))
        for name, job in zip(layouts, jobs[1:]):
            white = faces(dxf_linework(os.path.join(out, name), lambda e: e.dxf.layer.upper() == "WHITE"))
            found, _ = lstcuts.cut_order(job.blocks()["PROGRAMM"][0].rows[0].text,
                                         [LineString(f.exterior.coords) for f in white])
            check(f"{label}: {name}: every contour cut once",
                  [c for c, (hits, share) in enumerate(found) if not hits or share < 0.9 or share > 1.2], [])
            check(f"{label}: {name}: every pierce point and lead-in in the scrap",
                  lstleadins.check(job.blocks()["PROGRAMM"][0].rows[0].text, [layout_material(white)], KERF), [])
    return texts


def main():
    zorvcli, source = sys.argv[1], sys.argv[2]
    check = Checks()
    check_refusals(check, zorvcli, source)
    check_assembly(check, zorvcli, source)
    check_road_material(check, zorvcli, source)
    forced = {}
    for sample, makers_flat in SAMPLES:
        result = check_road(check, zorvcli, source, sample, makers_flat)
        if result is not None:
            forced[sample] = result["forced"]
    check("external parts forced to be bent", forced,
          {"openamr_MMP.03.00.00.003_Motor_bracket.STEP": False, "openamr_MMP.00.00.00.001_Front_panel.STEP": True,
           "openamr_MMP.01.00.00.001_Cover.STEP": False, "ender3_Sheetmetal_enclosure_bottom.step": True})
    check.finish("the road example on every sheet sample")


if __name__ == "__main__":
    main()
