#!/usr/bin/python3
"""Writes the strip instances of real flat parts (tests/data/nesting/strip/openamr_flats*.json):
the nine flat parts of the OpenAMR files in tests/data, each with its holes, 6 or 8 copies of
each, turned by 0, 90, 180 or 270 degrees, on a strip 1500 wide (the width of a 3000 x 1500
sheet).

The nine parts: the flat parts that the program unfolds from the four STEP files (motor
bracket, cover, front panel and the cover assembly's cover and two flanges; parts that can be
bent are bent, as bench/hooks.sh does), written as DXF by zorv.geo.util.renderScene, and the
maker's three flat drawings (tests/data/dxf, bend lines left out). Every drawing is read by
ezdxf; its lines, arcs and circles, arcs as chords of at most 0.05 mm sagitta, become rings
with shapely: the largest face is the part, its interiors the holes.

  flatsinstance.py ZORVCLI CHECKOUT
"""

import json
import os
import subprocess
import sys
import tempfile

from shapely.geometry import LineString, Polygon
from shapely.geometry.polygon import orient
from shapely.ops import polygonize, unary_union

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from dxfpart import drawing_curves  # noqa: E402  (the tests' reading of flat drawings)

STRIP_HEIGHT = 1500.0
STEPS = ["openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.01.00.00.001_Cover.STEP",
         "openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.01.00.00.000_Cover_assembly.STEP"]
DRAWINGS = ["openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF", "openamr_MMP.01.00.00.001_Cover_flat.DXF",
            "openamr_MMP.00.00.00.001_Front_panel_flat.DXF"]

MODULE = r"""
export function run() {
    const [out, ...files] = zorv.sharedData.positionalArguments();
    zorv.graphManipulator.add(files.map((file, i) =>
        ({type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file + " " + i}})));
    const node = zorv.node, g = zorv.geo.util;
    zorv.graph.vertices().filter(v => node.workStepType(v) === "userDefinedBase" && zorv.graph.sources(v).length === 0)
        .map(v => node.rootId(v).graphNodeRootId)
        .forEach(root => {
            const u = zorv.graph.vertices().find(x => node.rootId(x).graphNodeRootId === root);
            if (node.checkWorkStepAvailability(u, ["sheetBending"]).length > 0)
                zorv.graphManipulator.changeProcess(u, "dieBendingId", true);
        });
    const written = [];
    zorv.graph.vertices().forEach(v => {
        const type = node.workStepType(v);
        const bent = zorv.graph.targets(v).some(t => node.workStepType(t) === "sheetBending");
        const flat = node.twoDimRep(v);
        if (flat !== undefined && (type === "sheetBending" || (type === "sheetCutting" && !bent))) {
            const scene = g.addInnerOuterPolygonsToScene(
                g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}),
                zorv.cam.util.extractInnerOuterPolygons(flat), {});
            const file = out + "/flat" + written.length + ".dxf";
            zorv.io.fs.writeFile(file, g.renderScene(scene, "dxf", {}));
            written.push(file);
        }
    });
    return written;
}
"""


def part_of(path):
    """The part of a flat drawing: the largest face of its contours, with its holes, moved to
    the origin and counter-clockwise (holes clockwise)."""
    lines, circles = drawing_curves(path)
    lines += [LineString(ring) for ring in circles]
    face = max(polygonize(unary_union(lines)), key=lambda p: p.area)
    face = orient(Polygon(face.exterior.coords, [i.coords for i in face.interiors]).simplify(0.001), 1.0)
    x0, y0 = face.bounds[0], face.bounds[1]

    def ring(coords):
        return [[round(x - x0, 6), round(y - y0, 6)] for x, y in list(coords)[:-1]]

    # The holes in the order of their boxes, whatever order the faces came in.
    holes = sorted((ring(i.coords) for i in face.interiors), key=lambda r: (min(r), max(r)))
    return {"outer": ring(face.exterior.coords), "inner": holes}


def main(zorvcli, checkout):
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(work, "flats.js"), "w") as f:
            f.write(MODULE)
        steps = [os.path.join(checkout, "tests/data/step", name) for name in STEPS]
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        done = subprocess.run([zorvcli, "-c", "--script-dir", work, "-m", "flats.js", work] + steps,
                              capture_output=True, text=True, env=env, check=True)
        flats = json.loads(done.stdout)["return"]
        flats += [os.path.join(checkout, "tests/data/dxf", name) for name in DRAWINGS]
        parts = [part_of(path) for path in flats]
    for copies in (6, 8):
        items = [{"id": i, "demand": copies, "allowed_orientations": [0.0, 90.0, 180.0, 270.0],
                  "shape": {"type": "polygon", "data": part}} for i, part in enumerate(parts)]
        name = f"openamr_flats{copies * len(parts)}"
        with open(os.path.join(checkout, "tests/data/nesting/strip", name + ".json"), "w") as f:
            json.dump({"name": name, "strip_height": STRIP_HEIGHT, "items": items}, f, indent=1)
            f.write("\n")
        print(name, len(parts), "parts,", sum(len(p["inner"]) for p in parts), "holes")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
