#!/usr/bin/env python3
"""The README's road example (examples/scripts/road.js) on every sheet-metal STEP sample (the
external ones forced to be bent), every file it writes read back by a reader of another
kind: the flat part's DXF by ezdxf (its region by shapely, against the maker's own flat
drawing of the part where there is one) and its GEO text by the tests' GEO reading; the
bend drawing by xmllint and rsvg-convert; each sheet layout's DXF by ezdxf, whose contours
the LST job's NC program must each cut once (the tests' LST reader); the job card by
pdftotext and zbarimg.

Usage: roadexample.py ZORVCLI SOURCE_DIR
"""

import json
import math
import os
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

SHEET = (3000, 1500)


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


def run_road(check, zorvcli, source, sample, out):
    """The road module's result and log; None (with the failure noted) when it fails."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), LANG="en_US.UTF-8",
                   LC_ALL="en_US.UTF-8")
        run = subprocess.run([zorvcli, "-c", "--script-dir", os.path.join(source, "examples", "scripts"), "-m",
                              "road.js", os.path.join(source, sample), out], env=env, cwd=source, capture_output=True,
                             timeout=600)
    log = run.stderr.decode(errors="replace")
    result = json.loads(run.stdout.decode().splitlines()[0]) if run.stdout else {"type": "none", "error": ""}
    if run.returncode != 0 or result["type"] != "Success":
        check(f"{sample}: the road example runs", f"exit {run.returncode}: {result['error']}", "success")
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


def main():
    zorvcli, source = sys.argv[1], sys.argv[2]
    check = Checks()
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
