#!/usr/bin/env python3
"""Drawings written again by scripts: each shared DXF sample is read with
zorv.geo.util.createLayered, all its layers drawn with layersToScene, written with
renderScene(scene, "dxf", {}) and read back with createLayered, which must give the same
segments (8 decimals are written). With an engraving, dashed style every entity of the
written file lies on layer "YELLOW" with line type "HIDDEN", as ezdxf reads it.

Usage: dxfroundtrip.py ZORVCLI SAMPLE_DATA_DIR
"""

import io
import json
import os
import sys
import tempfile

import ezdxf

from fsscript import Checks, run_module, sample

MODULE = r"""
export function run() {
    const g = zorv.geo.util;
    const all = (layered) => g.layers(layered).map(l => l.descriptor);
    const paths = (layered) => all(layered).reduce((list, d) => list.concat(g.layerPaths(layered, d)), []);
    const out = [];
    FILES.forEach((path, i) => {
        const layered = g.createLayered(zorv.io.fs.readFile(path));
        const plain = g.renderScene(g.layersToScene(layered, all(layered), {}), "dxf", {});
        const styled = g.renderScene(g.layersToScene(layered, all(layered), {strokeColor: "engraving", strokeStyle: "dashed"}),
                                     "dxf", {});
        const again = g.createLayered(plain);
        out.push({before: paths(layered), after: again === undefined ? [] : paths(again),
                  styled: zorv.io.fs.writeFile("styled" + i + ".dxf", styled)});
    });
    return out;
}
"""


def key(point):
    return tuple(v + 0.0 for v in point["entries"])


def segments(paths):
    """The segments of all paths, each without direction, as a sorted list."""
    out = []
    for path in paths:
        for segment in path:
            content = segment["content"]
            ends = tuple(sorted((key(content["from"]), key(content["to"]))))
            if segment["type"] == "arc" and ends[0] == ends[1]:
                # A full circle is written as CIRCLE and read back from angle 0.
                out.append(("circle", key(content["center"])))
            elif segment["type"] == "arc":
                out.append(("arc",) + ends + (key(content["center"]),))
            else:
                out.append(("line",) + ends)
    return sorted(out)


def flat(item):
    return [v for part in item[1:] for v in part]


def same(before, after):
    return before[0] == after[0] and all(abs(b - a) <= 1e-6 for b, a in zip(flat(before), flat(after)))


def unmatched(before, after):
    """The segments of before without a partner in after (8 decimals are written: 1e-6)."""
    buckets = {}
    for index, item in enumerate(after):
        buckets.setdefault((item[0], round(flat(item)[0], 3)), []).append(index)
    used = set()
    missing = []
    for item in before:
        x = round(flat(item)[0], 3)
        candidates = [i for dx in (-0.001, 0, 0.001) for i in buckets.get((item[0], round(x + dx, 3)), [])]
        partner = next((i for i in candidates if i not in used and same(item, after[i])), None)
        if partner is None:
            missing.append(item)
        else:
            used.add(partner)
    return missing


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    folder = sample(data, "dxf")
    # The small samples: the larger ones take seconds each to hand to a script.
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                   if name.lower().endswith(".dxf") and os.path.getsize(os.path.join(folder, name)) < 200_000)
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, _ = run_module(zorvcli, home, work, f"const FILES = {json.dumps(files)};\n" + MODULE)
        styled = []
        for i in range(len(out)):
            with open(os.path.join(work, f"styled{i}.dxf"), encoding="utf-8") as f:
                styled.append(f.read())
    check("samples", len(out), len(files))
    for name, result, text in zip(files, out, styled):
        name = os.path.basename(name)
        check(f"{name}: styled file written", result["styled"], True)
        before = segments(result["before"])
        check(f"{name}: drawn", len(before) > 0, True)
        after = segments(result["after"])
        check(f"{name}: segments read back", len(after), len(before))
        check(f"{name}: segments without partner", unmatched(before, after)[:2], [])
        doc = ezdxf.read(io.StringIO(text))
        auditor = doc.audit()
        check(f"{name}: audit errors", len(auditor.errors), 0)
        entities = list(doc.modelspace())
        check(f"{name}: entities", len(entities) > 0, True)
        check(f"{name}: layers and line types", sorted({(e.dxf.layer, e.dxf.linetype) for e in entities}),
              [("YELLOW", "HIDDEN")])
    check.finish(f"{len(files)} drawings written again and read back")


if __name__ == "__main__":
    main()
