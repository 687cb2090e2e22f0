#!/usr/bin/env python3
"""Round tubes whose walls are single faces closed by a seam, through the program: a
60 x 3 x 1000 mm tube built by the geometry kit and written as STEP with its walls in
halves, with seamed walls, and with seamed walls on an oblique axis (tests/data/kit). The
bundled hooks make each a tube-cutting vertex on a stock tube, with the same circular
profile, the same length and the same cutting drawing (two tube ends 2 pi R long, two seam
lines L long, 2 pi R apart); forcing another tube-cutting process keeps it so.

Usage: seamedtubes.py ZORVCLI SAMPLE_DATA_DIR
"""

import math
import os
import shutil
import sys
import tempfile

from fsscript import ATTEMPT, Checks, run_module, sample

FILES = ["tube_60x3x1000_halves.step", "tube_60x3x1000_seamed.step", "tube_60x3x1000_seamed_oblique.step"]

MODULE = ATTEMPT + r"""
function cutting() {
    return zorv.graph.vertices().find(u => zorv.node.workStepType(u) === "tubeCutting");
}
function describe() {
    const v = cutting();
    if (v === undefined) {
        return {steps: zorv.graph.vertices().map(u => zorv.node.workStepType(u))};
    }
    const layered = zorv.node.layered(v);
    const layers = zorv.geo.util.layers(layered).map(l => ({name: l.name,
        paths: zorv.geo.util.layerPaths(layered, l.descriptor)}));
    return {steps: zorv.graph.vertices().map(u => [zorv.node.workStepType(u), zorv.node.processId(u)]),
            profile: zorv.node.tubeProfileGeometry(v), length: zorv.node.profileExtrusionLength(v), layers: layers};
}
export function run() {
    const out = {};
    FILES.forEach(file => {
        zorv.graphManipulator.clear();
        zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file}}]);
        out[file] = {imported: describe()};
        // The part's vertex, whatever the hooks made of it.
        const v = cutting() || zorv.graph.vertices().find(u => zorv.graph.targets(u).length === 0);
        out[file].forced = attempt(() => zorv.graphManipulator.changeProcess(v, "tubeCuttingO2Id", true));
        out[file].after = describe();
    });
    return out;
}
"""


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


def point(p):
    return p["entries"]


def length(segment):
    content = segment["content"]
    a, b = point(content["from"]), point(content["to"])
    if segment["type"] != "arc":
        return math.dist(a, b)
    c = point(content["center"])
    sweep = math.atan2(b[1] - c[1], b[0] - c[0]) - math.atan2(a[1] - c[1], a[0] - c[0])
    sweep = sweep % (2 * math.pi) if content["ccw"] else -sweep % (2 * math.pi)
    return math.dist(a, c) * (sweep or 2 * math.pi)


def measured(layer):
    """Its paths, the length of all its segments and their extent along y."""
    segments = [s for path in layer["paths"] for s in path]
    ys = [point(s["content"][end])[1] for s in segments for end in ("from", "to")]
    return {"paths": len(layer["paths"]), "length": sum(length(s) for s in segments),
            "height": max(ys) - min(ys) if ys else 0}


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    R, r, L = 30, 27, 1000
    circumference = 2 * math.pi * R
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        for name in FILES:
            shutil.copy(sample(data, "kit", name), os.path.join(work, name))
        out, log = run_module(zorvcli, home, work, f"const FILES = {FILES!r};\n" + MODULE)
    check("no script error", "[js]" in log, False)
    for file in FILES:
        entry = out[file]
        for when, expected_process in (("imported", "tubeCuttingN2Id"), ("after", "tubeCuttingO2Id")):
            got = entry[when]
            check(f"{file} {when}: steps", got["steps"], [["tubeCutting", expected_process], ["tube", "tubeId"]])
            if "profile" not in got:
                continue
            profile = got["profile"]
            check(f"{file} {when}: circular profile", profile["type"], "circular")
            check(f"{file} {when}: outer radius and wall",
                  near(profile["content"]["outerRadius"], R, 1e-6) and near(profile["content"]["thickness"], R - r, 1e-6),
                  True)
            check(f"{file} {when}: length", near(got["length"], L, 1e-6), True)
            layers = {layer["name"]: measured(layer) for layer in got["layers"]}
            ends, seams = layers.get("black"), layers.get("cyan")
            check(f"{file} {when}: two tube ends, two seam lines", [ends and ends["paths"], seams and seams["paths"]],
                  [2, 2])
            if ends and seams:
                check(f"{file} {when}: ends 2 pi R long", near(ends["length"], 2 * circumference, 1e-6 * circumference),
                      True)
                check(f"{file} {when}: seams L long and 2 pi R apart",
                      near(seams["length"], 2 * L, 1e-6 * L) and near(seams["height"], circumference, 1e-6 * circumference),
                      True)
            check(f"{file} {when}: no cut-outs", layers.get("red", {}).get("paths"), 0)
        check(f"{file}: forcing another tube-cutting process", entry.get("forced"), True)
    check.finish(f"{len(FILES)} tubes, seamed and in halves, cut from stock tubes alike")


if __name__ == "__main__":
    main()
