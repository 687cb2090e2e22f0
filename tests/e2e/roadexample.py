#!/usr/bin/env python3
"""The README's road example (examples/scripts/road.js) on the motor bracket sample, every
file it writes read back by a reader of another kind: the flat part's DXF by ezdxf (its
region by shapely, against the maker's own flat drawing of the part) and its GEO text by a
reading of the format's element lists made here; the bend drawing by xmllint and
rsvg-convert; the sheet layout's DXF by ezdxf, whose contours the LST job's NC program must
each cut once (the tests' LST reader); the job card by pdftotext and zbarimg.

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

from fsscript import Checks

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "subprojects", "vncam",
                                "tests"))
import lstcuts  # noqa: E402

BRACKET = "tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP"
MAKERS_FLAT = "tests/data/dxf/openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"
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


def geo_contours(text):
    """The contours of a GEO drawing (lists 331 of its sections 33) as shapely rings, and the
    number of its bendings (sections 37): points from list 31, LIN a b, ARC centre a b
    direction, CIR centre radius."""
    lines = text.replace("\r\n", "\n").split("\n")
    points, rings, bendings = {}, [], lines.count("#~37")
    i = 0
    while i < len(lines):
        if lines[i] == "P" and lines[i + 1].isdigit():
            points[int(lines[i + 1])] = tuple(float(v) for v in lines[i + 2].split()[:2])
            i += 3
            continue
        if lines[i] == "#~331":
            ring = []
            i += 1
            while lines[i] != "##~~":
                word = lines[i]
                if word == "LIN":
                    a, b = (int(v) for v in lines[i + 2].split())
                    ring += [points[a], points[b]]
                elif word == "ARC":
                    c, a, b = (int(v) for v in lines[i + 2].split())
                    ring += arc_points(points[c], points[a], points[b], int(lines[i + 3]) > 0)
                elif word == "CIR":
                    (cx, cy), r = points[int(lines[i + 2])], float(lines[i + 3])
                    ring += [(cx + r * math.cos(k * math.pi / 180), cy + r * math.sin(k * math.pi / 180)) for k in range(360)]
                while lines[i] != "|~":
                    i += 1
                i += 1
            rings.append(ring)
        i += 1
    return rings, bendings


def arc_points(centre, start, end, counter_clockwise):
    cx, cy = centre
    r = math.dist(centre, start)
    a0 = math.atan2(start[1] - cy, start[0] - cx)
    sweep = (math.atan2(end[1] - cy, end[0] - cx) - a0) % (2 * math.pi)
    if not counter_clockwise:
        sweep -= 2 * math.pi
    steps = max(8, int(abs(sweep) * 180 / math.pi))
    return [(cx + r * math.cos(a0 + sweep * k / steps), cy + r * math.sin(a0 + sweep * k / steps)) for k in range(steps + 1)]


def run_road(zorvcli, source, out):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), LANG="en_US.UTF-8",
                   LC_ALL="en_US.UTF-8")
        run = subprocess.run([zorvcli, "-c", "--script-dir", os.path.join(source, "examples", "scripts"), "-m", "road.js",
                              os.path.join(source, BRACKET), out], env=env, cwd=source, capture_output=True, timeout=600)
    if run.returncode != 0:
        sys.exit(f"zorvcli failed ({run.returncode}): {run.stderr.decode(errors='replace')}")
    result = json.loads(run.stdout.decode().splitlines()[0])
    if result["type"] != "Success":
        sys.exit(f"the road example failed: {result['error']}")
    return result["return"], run.stderr.decode(errors="replace")


def main():
    zorvcli, source = sys.argv[1], sys.argv[2]
    check = Checks()
    with tempfile.TemporaryDirectory() as out:
        result, log = run_road(zorvcli, source, out)
        check("the work steps", result["steps"],
              ["sheetBending (dieBendingId)", "sheetCutting (laserSheetCuttingId)", "sheet (sheetId)"])
        check("the files", sorted(os.listdir(out)), sorted(result["written"]))
        check("no error in the log", [l for l in log.splitlines() if "[error]" in l], [])

        # The flat part: its DXF region against the maker's flat drawing (bend lines apart).
        is_bend = lambda e: e.dxf.layer.upper() == "GREEN"  # noqa: E731
        flat = part_region(dxf_linework(os.path.join(out, "flat.dxf"), lambda e: not is_bend(e)))
        makers = part_region(dxf_linework(os.path.join(source, MAKERS_FLAT),
                                          lambda e: e.dxf.linetype.upper() != "CENTERX2"))
        # The flat length follows the deductions of the chosen dies, not the model's radius.
        width, height = (flat.bounds[2] - flat.bounds[0], flat.bounds[3] - flat.bounds[1])
        makers_width, makers_height = (makers.bounds[2] - makers.bounds[0], makers.bounds[3] - makers.bounds[1])
        check("flat DXF: the height of the maker's flat part", round(height, 3), round(makers_height, 3))
        check("flat DXF: the length of the maker's flat part within 1 %", abs(width / makers_width - 1) < 0.01, True)
        check("flat DXF: the area of the maker's flat part within 1 %", abs(flat.area / makers.area - 1) < 0.01, True)
        check("flat DXF: the holes of the maker's flat part", len(flat.interiors), len(makers.interiors))
        bend_lines = [e for e in ezdxf.readfile(os.path.join(out, "flat.dxf")).modelspace() if is_bend(e)]
        makers_bends = [e for e in ezdxf.readfile(os.path.join(source, MAKERS_FLAT)).modelspace()
                        if e.dxftype() == "LINE" and e.dxf.linetype.upper() == "CENTERX2"]
        check("flat DXF: one bend line per bend of the maker's drawing", len(bend_lines), len(makers_bends))

        # The same part as GEO: its contours give the DXF's region.
        with open(os.path.join(out, "flat.geo"), encoding="latin-1") as f:
            rings, bendings = geo_contours(f.read())
        polygons = sorted((Polygon(r) for r in rings), key=lambda p: -p.area)
        geo_area = polygons[0].area - sum(p.area for p in polygons[1:])
        check("flat GEO: the contours of the DXF", len(rings), 1 + len(flat.interiors))
        check("flat GEO: the DXF's area", abs(geo_area / flat.area - 1) < 1e-4, True)
        check("flat GEO: one bending per bend line", bendings, len(bend_lines))

        # The bend drawing: well-formed SVG that draws something.
        svg = os.path.join(out, "bend0.svg")
        check("bend SVG: xmllint", subprocess.run(["xmllint", "--noout", svg], capture_output=True).returncode, 0)
        png = subprocess.run(["rsvg-convert", "-w", "400", svg], capture_output=True)
        check("bend SVG: rsvg-convert draws it", png.returncode == 0 and png.stdout[:8] == b"\x89PNG\r\n\x1a\n", True)
        check("bend steps", result["bendSteps"], 1)

        # The sheet: 20 parts in the layout, and the job cuts each of their contours once.
        check("20 parts nested", sum(result["sheets"]), 20)
        white = faces(dxf_linework(os.path.join(out, "sheet.dxf"), lambda e: e.dxf.layer.upper() == "WHITE"))
        contours = [LineString(f.exterior.coords) for f in white]
        check("sheet DXF: every contour of 20 parts", len(contours), 20 * (1 + len(flat.interiors)))
        with open(os.path.join(out, "sheet.lst"), encoding="latin-1", newline="") as f:
            jobs = lstcuts.sections(f.read())
        check("LST: the job block and one program per sheet", len(jobs), 1 + len(result["sheets"]))
        program = jobs[1].blocks()["PROGRAMM"][0].rows[0].text
        found, pieces = lstcuts.cut_order(program, contours)
        check("LST: every contour cut", [k for k, (hits, share) in enumerate(found) if not hits or share < 0.9], [])
        check("LST: no contour cut twice", [k for k, (hits, share) in enumerate(found) if share > 1.2], [])
        sheet = Polygon([(0, 0), (SHEET[0], 0), SHEET, (0, SHEET[1])])
        check("LST: every cut on the sheet",
              all(sheet.covers(Point(p)) for piece in pieces for p in lstcuts.cut_points(piece)), True)

        # The job card: its text and its barcode.
        card = os.path.join(out, "card.pdf")
        text = subprocess.run(["pdftotext", card, "-"], capture_output=True, text=True).stdout
        check("card: its heading", "Job card MMP.03.00.00.003 Motor bracket" in text, True)
        check("card: the piece count", "20" in text.split(), True)
        page = os.path.join(out, "card")
        subprocess.run(["pdftoppm", "-r", "300", "-png", "-singlefile", card, page], check=True)
        codes = subprocess.run(["zbarimg", "-q", page + ".png"], capture_output=True, text=True).stdout.split()
        check("card: the barcode", codes, ["CODE-128:ROAD-20"])
    check.finish("the road example on the motor bracket")


if __name__ == "__main__":
    main()
