#!/usr/bin/env python3
"""Measures of parts far from the origin, through the program: the makers' flat DXFs of a
panel and a bracket (bend lines left out), written again by ezdxf moved by (d, d) with
coordinates to 8 decimals, and the support tube's STEP file in micrometres (its numbers
multiplied by 1000, and once with its numbers as they are: a tube of 0.1 mm), moved by d,
for d of 0, 1e3, 1e6 and 5e7 mm, and once beyond the reach of models (1.01e8 mm, refused).

Within reach the measures are those of the part at the origin to 1e-9: the summed area of
the two-dimensional representation (cam.util.twoDimRepVolume of twoDimRepFromLayered and of
the part's node in the graph), every contour's area, circumference and outer centroid (moved
by d), and the solid's volume and surface area. The DXF areas agree with ezdxf's reading of
each written file, measured exactly (Python's fractions over its numbers, the arcs' segments
in closed form) within the area that the contours' chords of 0.1 mm leave off the arcs; the
tube's volume is the millimetre sample's, and positive. The tube of 0.1 mm at 5e7 mm lies
where its coordinates hold a place of 7.5e-9 mm, 1/134 000 of its wall: its volume holds to
its surface times that place there. (Before, about the world's origin the panel's area was
off in its fifth digit at 5e7 mm, 1.3 mm² of the bracket's, and the tube of 0.1 mm imported
at 1e6 mm and beyond with the negative of its volume: the translator's healing took its
sound shell for one turned inside out.)

Usage: farmeasures.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import math
import os
import re
import sys
import tempfile
from fractions import Fraction

import ezdxf

from fsscript import ATTEMPT, Checks, run_module, sample

MODULE = ATTEMPT + r"""
function contours(rep) {
    const g = zorv.geo.util;
    return zorv.cam.util.extractInnerOuterPolygons(rep).map(iop => {
        const outer = g.outerPolygon(iop);
        return {area: g.volume(iop), outerArea: g.volume(outer), circumference: g.circumference(outer),
                centroid: g.centroid(outer).entries};
    });
}
function flat(bytes, name) {
    const layered = zorv.geo.util.createLayered(bytes);
    if (layered === undefined) {
        return {status: "undefined"};
    }
    const direct = zorv.cam.util.twoDimRepFromLayered(layered, [0], [], 0.001);
    const rep = direct.content.twoDimRep;
    const out = {status: direct.type, volume: zorv.cam.util.twoDimRepVolume(rep), contours: contours(rep)};
    const added = zorv.graphManipulator.add([{type: "layered", content: {data: layered, thickness: 2, tolerance: 0.001,
                                                                         name: "part", id: name}}])[0];
    // The flat part's representation (the sheet's nesting has no area of its own).
    out.nodes = added.status === "success"
        ? zorv.graph.vertices().map(v => zorv.node.twoDimRep(v)).filter(r => r !== undefined)
            .map(r => attempt(() => zorv.cam.util.twoDimRepVolume(r))).filter(v => typeof v === "number")
        : added.status;
    return out;
}
function solid(bytes, name) {
    const r = zorv.graphManipulator.add([{type: "assembly", content: {data: bytes, id: name}}])[0];
    if (r.status !== "success") {
        return {status: r.status};
    }
    const a = zorv.node.inputAssembly(r.vertices[0]);
    const nodes = [a, ...zorv.geo.assembly.recursiveSubAssemblies(a)];
    const breps = nodes.map(n => zorv.geo.assembly.brep(n)).filter(b => b !== undefined);
    return {status: r.status, volume: zorv.geo.util.volume(a), area: breps.map(b => zorv.geo.brep.area(b))};
}
export function run() {
    const out = {};
    for (const [name, path] of Object.entries(FILES)) {
        zorv.graphManipulator.clear();
        const bytes = zorv.io.fs.readFile(path);
        out[name] = attempt(() => name.startsWith("step") ? solid(bytes, name) : flat(bytes, name));
    }
    return out;
}
"""

PANEL = "openamr_MMP.00.00.00.001_Front_panel_flat.DXF"
BRACKET = "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"
TUBE = "ender3_Support_tube.step"
TUBE_VOLUME = 17486.104709880783  # mm³, of the sample in millimetres (tests/e2e/modelreach.py)
OFFSETS = [0.0, 1e3, 1e6, 5e7]
# name: (the factor of its lengths, its volume in mm³, the offsets where its measures hold
# only to its surface times the place of its coordinates)
TUBES = {"step tube in micrometres": (1000.0, TUBE_VOLUME, ()),
         "step tube of 0.1 mm in micrometres": (1.0, TUBE_VOLUME * 1e-9, (5e7,))}
BEYOND = 1.01e8
PLACES = 8
# The longest chord between the samples of an arc in the contours (they lie about 0.1 apart).
CHORD = 0.15


# ---- the DXF files and ezdxf's measure of them ------------------------------------------

def moved_dxf(source, d, target):
    """The drawing without its bend lines, moved by (d, d), coordinates to 8 decimals."""
    doc = ezdxf.readfile(source)
    msp = doc.modelspace()
    for e in list(msp):
        if e.dxftype() == "LINE" and e.dxf.linetype == "CENTERX2":
            msp.delete_entity(e)
    at = lambda p: (round(p[0] + d, PLACES), round(p[1] + d, PLACES), 0.0)
    for e in msp:
        if e.dxftype() == "LINE":
            e.dxf.start, e.dxf.end = at(e.dxf.start), at(e.dxf.end)
        elif e.dxftype() in ("ARC", "CIRCLE"):
            e.dxf.center = at(e.dxf.center)
    doc.saveas(target)


def exact_area(path):
    """The region's area as ezdxf reads the file: its loops chained from the lines and arcs
    by their ends, each loop's chords summed exactly (fractions of the numbers read) and its
    arcs' segments added in closed form; holes taken from the largest loop. Also the area
    that chords of CHORD between samples leave off all the arcs, at most."""
    pieces = []  # (start, end, segment area on the left going start -> end)
    loops = []
    shortfall = 0.0
    for e in ezdxf.readfile(path).modelspace():
        kind = e.dxftype()
        if kind == "LINE":
            pieces.append((tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2], 0.0))
            continue
        r = e.dxf.radius
        theta = 2 * math.pi if kind == "CIRCLE" else math.radians((e.dxf.end_angle - e.dxf.start_angle) % 360)
        segment = r * r * (theta - math.sin(theta)) / 2
        shortfall += min(theta * CHORD * CHORD / 12, segment) if r * theta > 3 * CHORD else segment
        if kind == "CIRCLE":
            loops.append(Fraction(math.pi * r * r))
        else:
            pieces.append((tuple(e.start_point)[:2], tuple(e.end_point)[:2], segment))
    near = lambda p, q: math.dist(p, q) < 1e-4
    while pieces:
        start, end, bulges = pieces.pop()
        corners = [start, end]
        while not near(end, start):
            k = next(i for i, (a, b, _) in enumerate(pieces) if near(a, end) or near(b, end))
            a, b, s = pieces.pop(k)
            if not near(a, end):
                a, b, s = b, a, -s  # run against the arc's counter-clockwise sense
            corners += [a, b]
            bulges += s
            end = b
        # The polygon of the pieces' ends, the short joins between them included (a loop of
        # 5e7 mm that closes only within 1e-8 would be off by their product).
        n = len(corners)
        twice = sum(Fraction(corners[i][0]) * Fraction(corners[(i + 1) % n][1]) -
                    Fraction(corners[(i + 1) % n][0]) * Fraction(corners[i][1]) for i in range(n))
        # An arc run counter-clockwise adds its segment to the signed area, one run the
        # other way takes it off, whichever way the loop runs.
        loops.append(abs(twice / 2 + Fraction(bulges)))
    loops.sort()
    return float(loops[-1] - sum(loops[:-1])), shortfall


# ---- the STEP files ---------------------------------------------------------------------

NUMBER = rb"[-+]?(?:\d+\.?\d*|\.\d+)(?:[Ee][-+]?\d+)?"


def real(value):
    """A number as ISO 10303-21 writes it (with a decimal point)."""
    text = repr(float(value)).upper()
    if "." not in text:
        text = text.replace("E", ".E") if "E" in text else text + "."
    return text.encode()


def micrometre_step(text, factor, d):
    """The file in micrometres: its lengths multiplied by factor (1000: the same tube), its
    points moved by d mm but the placement of its representation (that would move it again)."""
    placements = set()
    for m in re.finditer(rb"SHAPE_REPRESENTATION \( '[^']*', \(([^)]*)\)", text):
        for item in re.findall(rb"#(\d+)", m.group(1)):
            found = re.search(rb"^#" + item + rb" = AXIS2_PLACEMENT_3D \( '[^']*', #(\d+)", text, re.M)
            if found:
                placements.add(found.group(1))

    def point(m):
        shift = 0 if m.group(2) in placements else d * 1000
        values = [float(v) * factor + shift for v in re.findall(NUMBER, m.group(3))]
        return m.group(1) + b", ".join(real(v) for v in values) + m.group(4)

    text = re.sub(rb"^(#(\d+) = CARTESIAN_POINT \( '[^']*',\s*\(\s*)([^)]*)(\))", point, text, flags=re.M)
    scale = lambda m: m.group(1) + real(float(m.group(2)) * factor) + m.group(3)
    text = re.sub(rb"((?:CIRCLE|CYLINDRICAL_SURFACE|VECTOR) \( '[^']*', #\d+, )(" + NUMBER + rb")( \))", scale, text)
    text = re.sub(rb"(LENGTH_MEASURE\( )(" + NUMBER + rb")( \))", scale, text)
    changed = text.replace(b"SI_UNIT ( .MILLI., .METRE. )", b"SI_UNIT ( .MICRO., .METRE. )")
    if changed == text:
        sys.exit("no millimetre unit to replace")
    return changed


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    with open(sample(data, "step", TUBE), "rb") as f:
        tube = f.read()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        files, oracle = {}, {}
        for part in (PANEL, BRACKET):
            for d in OFFSETS + [BEYOND]:
                name = f"dxf {part[:28]} at {d:g}"
                files[name] = os.path.join(work, f"flat{len(files)}.dxf")
                moved_dxf(sample(data, "dxf", part), d, files[name])
                if d != BEYOND:
                    oracle[name] = exact_area(files[name])
        for kind, (factor, _, _) in TUBES.items():
            for d in OFFSETS + [BEYOND]:
                name = f"{kind} at {d:g}"
                files[name] = os.path.join(work, f"tube{len(files)}.step")
                with open(files[name], "wb") as f:
                    f.write(micrometre_step(tube, factor, d))
        out, log = run_module(zorvcli, home, work, f"const FILES = {json.dumps(files)};\n" + MODULE)

    close = lambda a, b, rel: math.isclose(a, b, rel_tol=rel, abs_tol=0)
    for part in (PANEL, BRACKET):
        at = lambda d: f"dxf {part[:28]} at {d:g}"
        base = out[at(0.0)]
        check(f"{at(0.0)}: imported", base.get("status"), "success")
        if base.get("status") != "success":
            continue
        for d in OFFSETS:
            name, got = at(d), out[at(d)]
            check(f"{name}: imported", got.get("status"), "success")
            if got.get("status") != "success":
                continue
            area, shortfall = oracle[name]
            check(f"{name}: ezdxf's area, at most the arcs' shortfall off ({got['volume']} for {area})",
                  abs(got["volume"] - area) <= shortfall, True)
            check(f"{name}: the area as at the origin ({got['volume']} for {base['volume']})",
                  close(got["volume"], base["volume"], 1e-9), True)
            check(f"{name}: the nodes' areas as at the origin ({got['nodes']} for {base['nodes']})",
                  isinstance(got["nodes"], list) and len(got["nodes"]) == len(base["nodes"]) > 0 and
                  all(close(a, b, 1e-9) for a, b in zip(got["nodes"], base["nodes"])), True)
            check(f"{name}: the contours", len(got["contours"]), len(base["contours"]))
            for k, (c, c0) in enumerate(zip(got["contours"], base["contours"])):
                for key in ("area", "outerArea", "circumference"):
                    check(f"{name}: contour {k} {key} ({c[key]} for {c0[key]})", close(c[key], c0[key], 1e-9), True)
                # The centroid moved with the part, within 1e-9 of its size and the place of
                # its coordinates there.
                off = math.dist(c["centroid"], (c0["centroid"][0] + d, c0["centroid"][1] + d))
                check(f"{name}: contour {k} centroid off by {off}", off <= 1e-9 * 420 + 4e-16 * d, True)
        check(f"{at(BEYOND)}: refused", out[at(BEYOND)], {"status": "undefined"})

    for kind, (factor, volume, far) in TUBES.items():
        at = lambda d: f"{kind} at {d:g}"
        base = out[at(0.0)]
        check(f"{at(0.0)}: imported", base.get("status"), "success")
        if base.get("status") != "success":
            continue
        check(f"{at(0.0)}: the millimetre sample's volume ({base['volume']})", close(base["volume"], volume, 1e-12),
              True)
        for d in OFFSETS:
            name, got = at(d), out[at(d)]
            check(f"{name}: imported", got.get("status"), "success")
            if got.get("status") != "success":
                continue
            check(f"{name}: a positive volume ({got['volume']})", got["volume"] > 0, True)
            surface = base["area"][0]
            allowed = surface * math.ulp(d) / volume if d in far else 1e-9
            check(f"{name}: the volume as at the origin ({got['volume']} for {base['volume']}, within {allowed:.1e})",
                  close(got["volume"], base["volume"], allowed), True)
            check(f"{name}: the surface as at the origin ({got['area']} for {base['area']})",
                  close(got["area"][0], surface, max(allowed, 1e-9)), True)
        check(f"{at(BEYOND)}: refused", out[at(BEYOND)].get("status"), "undefinedError")
    check("the log names the far entities", len(re.findall(r"beyond the 1e\+08 mm", log)) >= 4, True)
    check.finish("measures of parts far from the origin are those at the origin")


if __name__ == "__main__":
    main()
