#!/usr/bin/env python3
"""Scenes drawn as SVG by scripts: zorv.geo.util.renderScene(scene, "svg", settings)
through the program. Exact texts where the form is fixed (the empty scene, one segment),
styles and drawing order by pattern; every drawing must be well-formed XML (xmllint), a
filled L-shape rendered by librsvg must stand upright (PIL looks at the pixels), and the
layers of the motor bracket's flat pattern give one path element per layer path.

Usage: svgscript.py ZORVCLI TESTDATA_DIR
"""

import io
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

from fsscript import ATTEMPT, Checks, run_module_on_file

BRACKET = "dxf/openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"

MODULE = ATTEMPT + r"""
function v(e) { return {entries: e}; }
function line(p, q) { return {type: "line", content: {from: v(p), to: v(q)}}; }
function square(x, y, s) { return [line([x, y], [x + s, y]), line([x + s, y], [x + s, y + s]), line([x + s, y + s], [x, y + s]), line([x, y + s], [x, y])]; }
function stored(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function polygon(corners) { return {path: corners.map((c, i) => stored(c, corners[(i + 1) % corners.length]))}; }
function text(buffer) { return Array.from(new Uint8Array(buffer)); }
export function run() {
    const g = zorv.geo.util;
    const svg = (scene, settings) => text(g.renderScene(scene, "svg", settings === undefined ? {} : settings));
    const empty = g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
    const out = {};
    out.empty = svg(empty);
    out.segment = svg(g.addSegmentsToScene(empty, [line([0, 0], [100, 0])], {}));
    out.nullViewPort = svg(g.addSegmentsToScene(empty, [line([0, 0], [100, 0])], {}), {viewPort: null});
    out.wide = svg(g.addSegmentsToScene(empty, [line([0, 0], [100, 0])], {strokeWidth: 700}));

    let styled = g.addSegmentsToScene(empty, [line([0, 0], [10, 0])], {strokeColor: "closedContour", zValue: 5});
    styled = g.addSegmentsToScene(styled, [line([0, 1], [10, 1])], {strokeColor: "bendLineUp", strokeStyle: "dashed", zValue: 5});
    styled = g.addSegmentsToScene(styled, [line([0, 2], [10, 2])], {strokeColor: "engraving", zValue: 5});
    styled = g.addSegmentsToScene(styled, [line([0, 3], [10, 3])], {strokeColor: "none", zValue: 5});
    styled = g.addPolygonsToScene(styled, [polygon([[0, 4], [2, 4], [2, 6]])], {fillColor: v([1, 0, 0.05, 0]), zValue: 1});
    styled = g.addPolygonsToScene(styled, [polygon([[3, 4], [5, 4], [5, 6]])], {fillColor: v([0, 0, 1, 0.05]), zValue: 1});
    styled = g.addPolygonsToScene(styled, [polygon([[6, 4], [8, 4], [8, 6]])], {fillColor: v([1, 0, 0.05, 1]), zValue: 1});
    styled = g.addLabelsToScene(styled, [{position: v([1, 8]), text: "a<b&c"}]);
    out.styled = svg(styled);
    out.controlLabel = svg(g.addLabelsToScene(empty, [{position: v([0, 0]), text: "Part\u0001 7\u000c"}]));

    const ell = polygon([[0, 0], [80, 0], [80, 20], [20, 20], [20, 100], [0, 100]]);
    out.ell = svg(g.addPolygonsToScene(empty, [ell], {fillColor: v([0, 0, 0, 1])}));

    const layered = g.createLayered(zorv.io.fs.readFile("bracket.dxf"));
    const box = g.boundingBox2d(layered);
    out.layers = g.layers(layered).map(l => ({
        paths: g.layerPaths(layered, l.descriptor).length,
        svg: svg(g.layersToScene(layered, [l.descriptor], {strokeWidth: 2}), {viewPort: box})}));
    out.errors = [attempt(() => g.renderScene(empty, "svg", {viewPort: 3})),
                  attempt(() => g.renderScene(empty, "svg", 1))];
    return out;
}
"""

HEADER = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
          'width="1600.00" height="1200.00" viewBox="0.00 0.00 1600.00 1200.00">\n')


def well_formed(svg):
    run = subprocess.run(["xmllint", "--noout", "-"], input=svg.encode("utf-8"), capture_output=True)
    return run.returncode == 0 or run.stderr.decode()


def dark_columns(image, row):
    """The x range of dark pixels in one row, or None."""
    xs = [x for x in range(image.width) if image.getpixel((x, row)) < 128]
    return (min(xs), max(xs)) if xs else None


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    out, _ = run_module_on_file(zorvcli, os.path.join(data, BRACKET), "bracket.dxf", MODULE)
    # The drawings come as their bytes: UTF-8 text.
    for key in ("empty", "segment", "nullViewPort", "wide", "styled", "ell", "controlLabel"):
        out[key] = bytes(out[key]).decode("utf-8")
    for layer in out["layers"]:
        layer["svg"] = bytes(layer["svg"]).decode("utf-8")

    check("empty scene", out["empty"], HEADER + "</svg>\n")
    segment = ('<path d="M 1.00,600.00 L 1599.00,600.00 " stroke="black" stroke-width="1.00" fill="none" />\n')
    check("one segment", out["segment"], HEADER + segment + "</svg>\n")
    check("null view port", out["nullViewPort"], out["segment"])
    check("margins wider than the canvas", out["wide"], "")

    lines = out["styled"].splitlines()[1:-1]
    strokes = [re.search(r'stroke="([^"]*)"', line).group(1) for line in lines]
    # The polygons (z 1) first, the segments (z 5) in the order they were added, the label (z 3) between.
    check("drawing order", [line.split(" ")[0] for line in lines], ["<path"] * 3 + ["<text"] + ["<path"] * 4)
    check("stroke colours", strokes, ["black"] * 3 + ["black", "black", "green", "yellow", "none"])
    check("fills", re.findall(r'fill="([^"]*)" fill-rule', out["styled"]),
          ["none", "rgba(0.00%,0.00%,100.00%,0.05)", "#ff000c"])
    check("dashes", [("stroke-dasharray" in line) for line in lines[4:]], [False, True, False, False])
    check("escaped label", ">a&lt;b&amp;c</text>" in lines[3], True)
    check("errors", [sorted(e) for e in out["errors"]], [["error"], ["error"]])
    # Control characters of a label, which XML does not allow, become U+FFFD.
    check("control characters replaced", ">Part\ufffd 7\ufffd</text>" in out["controlLabel"], True)

    drawings = {"empty": out["empty"], "segment": out["segment"], "styled": out["styled"], "ell": out["ell"],
                "control label": out["controlLabel"]}
    drawings.update({f"layer {i}": layer["svg"] for i, layer in enumerate(out["layers"])})
    for name, svg in drawings.items():
        check(f"{name} is well-formed", well_formed(svg), True)

    # The L stands on its foot: the bottom rows are dark across the foot, the top rows only
    # over the upright bar, which is on the left.
    png = subprocess.run(["rsvg-convert", "--format=png", "--background-color=white"],
                         input=out["ell"].encode("utf-8"), capture_output=True, check=True).stdout
    image = Image.open(io.BytesIO(png)).convert("L")
    top, bottom = dark_columns(image, 100), dark_columns(image, 1100)
    check("the L was drawn", top is not None and bottom is not None, True)
    if top and bottom:
        check("top row holds only the upright bar, on the left", (top[0] < 500, top[1] < 600), (True, True))
        check("bottom row holds the foot", bottom[1] - bottom[0] > 800, True)

    check("bracket has layers", len(out["layers"]) > 0, True)
    for i, layer in enumerate(out["layers"]):
        svg = layer["svg"]
        check(f"layer {i}: one path per layer path", svg.count("<path "), layer["paths"])
        check(f"layer {i}: stroke width 2", set(re.findall(r'stroke-width="([^"]*)"', svg)) <= {"2.00"}, True)
        check(f"layer {i}: drawing area", svg.startswith(HEADER), True)
    check.finish("svgscript: all checks passed")


if __name__ == "__main__":
    main()
