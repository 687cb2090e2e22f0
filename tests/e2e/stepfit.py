#!/usr/bin/env python3
"""STEP models whose geometry no longer fits together after the translation, made from the
samples, through the program: the support tube with its cylinder placed 99 km away and the
motor bracket with the centre of one circle moved 52 mm, to x = 0. The translator closes such
gaps by widening tolerances, without a failure, and the kit takes the bodies as valid, but
their measures do not hold (volumes of 9,108 mm³ for 17,486 and of 26,312 for 26,960). Each
now adds as "success" with one warning, in its add result and in the log, that names an
entity the damage reaches (the face whose surface moved and one of its edges, or a vertex of
the edge whose circle moved), and zorv.geo.brep.widestGap of its solid is above the 1 mm
that the translation closes. Every sample imports without a warning and with its gaps
within 0.01 mm.

Usage: stepfit.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import os
import re
import sys
import tempfile

from fsscript import Checks, run_module, sample

MODULE = r"""
export function run() {
    const out = {};
    for (const [name, path] of Object.entries(FILES)) {
        zorv.graphManipulator.clear();
        const r = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(path), id: name}}])[0];
        const geo = zorv.geo.assembly;
        const breps = r.status !== "success" ? [] : geo.recursiveSubAssemblies(zorv.node.inputAssembly(r.vertices[0]))
            .map(a => geo.brep(a)).filter(b => b !== undefined);
        out[name] = {status: r.status, warnings: r.warnings === undefined ? [] : r.warnings, gap: Math.max(0, ...breps.map(b => zorv.geo.brep.widestGap(b)))};
    }
    return out;
}
"""

TUBE = "ender3_Support_tube.step"
BRACKET = "openamr_MMP.03.00.00.003_Motor_bracket.STEP"
# name: (sample, damaged point, its new x)
DAMAGED = {
    "tube with its cylinder 99 km away": (TUBE, 337, b"9.9E7"),
    "bracket with a circle's centre at x = 0": (BRACKET, 1237, b"0."),
}
WARNING = re.compile(r'STEP import: in a body of "[^"]*" the (edge|vertex) #(\d+) lies (\S+) mm off '
                     r'(?:the face #(\d+)|the ends of its edges): its pieces do not fit together within the 1 mm '
                     r'that the translation closes, and its measures do not hold')


def entities(text):
    return {int(m.group(1)): [int(r) for r in re.findall(rb"#(\d+)", m.group(2))]
            for m in re.finditer(rb"^#(\d+)\s*=\s*(.*?);\s*$", text, re.M | re.S)}


def reaches(table, start, target, depth=4):
    """Whether the entity refers to the target through at most `depth` references."""
    seen, layer = {start}, {start}
    for _ in range(depth):
        layer = {r for e in layer for r in table.get(e, []) if r not in seen}
        if target in layer:
            return True
        seen |= layer
    return False


def damaged(text, point, x):
    changed, n = re.subn(rb"(#" + str(point).encode() + rb" = CARTESIAN_POINT \( '[^']*',\s*\(\s*)[-+0-9.Ee]+",
                         lambda m: m.group(1) + x, text)
    if n != 1:
        sys.exit(f"no point #{point}")
    return changed


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    folder = sample(data, "step")
    samples = sorted(n for n in os.listdir(folder) if n.lower().endswith((".step", ".stp")))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        files = {name: os.path.join(folder, name) for name in samples}
        texts = {}
        for name, (source, point, x) in DAMAGED.items():
            with open(os.path.join(folder, source), "rb") as f:
                texts[name] = damaged(f.read(), point, x)
            files[name] = os.path.join(work, f"{len(texts)}.step")
            with open(files[name], "wb") as f:
                f.write(texts[name])
        out, log = run_module(zorvcli, home, work, f"const FILES = {json.dumps(files)};\n" + MODULE)

    for name in samples:
        check(f"{name}: imported", out[name]["status"], "success")
        check(f"{name}: no warning", out[name]["warnings"], [])
        check(f"{name}: gaps within 0.01 mm", out[name]["gap"] <= 0.01, True)
    for name, (_, point, _) in DAMAGED.items():
        got = out[name]
        check(f"{name}: imported", got["status"], "success")
        check(f"{name}: one warning", len(got["warnings"]), 1)
        check(f"{name}: widest gap above 1 mm", got["gap"] > 1, True)
        found = WARNING.fullmatch(got["warnings"][0]) if got["warnings"] else None
        check(f"{name}: the warning's form", found is not None, True)
        if found is None:
            continue
        check(f"{name}: the warning in the log", got["warnings"][0] in log, True)
        check(f"{name}: the gap the warning gives is the solid's", abs(float(found.group(3)) - got["gap"])
              <= 1e-3 * got["gap"], True)
        table = entities(texts[name])
        kind, entity, face = found.group(1), int(found.group(2)), found.group(4)
        if kind == "edge":
            # The face whose surface moved, and an edge of that face.
            check(f"{name}: the face #{face} holds the damaged point", reaches(table, int(face), point), True)
            check(f"{name}: the edge #{entity} bounds the face", reaches(table, int(face), entity), True)
        else:
            # A vertex of an edge whose curve moved.
            check(f"{name}: the vertex #{entity} ends an edge of the damaged curve",
                  any(entity in refs and reaches(table, edge, point) for edge, refs in table.items()), True)
    check.finish("geometry that no longer fits together is told apart, every sample imports as it is")


if __name__ == "__main__":
    main()
