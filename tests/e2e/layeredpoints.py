#!/usr/bin/env python3
"""The segments of a drawing's value behave as plain objects do: a script reads, writes,
deletes, copies and freezes the points of the segments of createLayered's value (a LINE, an
ARC and an LWPOLYLINE with a bulge, written by ezdxf), and does the same to the value's
plain copy, JSON.parse(JSON.stringify(value)). Every answer must be the copy's: member
names and their order, identity of a point read twice, JSON text after each change, and the
drawing that layers and layerPaths read back from the changed value (before a point is
deleted, which makes it no drawing); and, in the sample drawings read one after another,
a point read and changed and another written, against the same on a plain copy. The segments' numbers
themselves are those of ezdxf's entities.

Usage: layeredpoints.py ZORVCLI
"""

import glob
import json
import math
import os
import random
import sys
import tempfile

import ezdxf

from fsscript import Checks, run_module

MODULE = r"""
export function run() {
    const g = zorv.geo.util;
    // The sample drawings read one after another, in each the first segment of the last
    // path: a point read and changed, another written.
    const later = [];
    for (const file of SAMPLES) {
        const last = d => d.layeredPaths[d.layeredPaths.length - 1].second[0];
        const v = g.createLayered(zorv.io.fs.readFile(file));
        const s = last(v);
        // The copy from a second reading: JSON text of s would read its points.
        const plain = JSON.parse(JSON.stringify(last(g.createLayered(zorv.io.fs.readFile(file)))));
        try {
            s.from.entries[0] += 1;
            s.to = {entries: [5, 6]};
            plain.from.entries[0] += 1;
            plain.to = {entries: [5, 6]};
            later.push([JSON.stringify(s), JSON.stringify(plain)]);
            JSON.stringify([v, g.layers(v), g.layerPaths(v, 0)]);
        } catch (e) {
            later.push([String(e), JSON.stringify(plain)]);
        }
    }
    const value = g.createLayered(zorv.io.fs.readFile(FILE));
    const copy = JSON.parse(JSON.stringify(value));
    const cases = {
        "members": v => [Object.keys(v.layeredPaths[2].second[0]), Object.getOwnPropertyNames(v.layeredPaths[0].second[0])],
        "for...in": v => { const keys = []; for (const k in v.layeredPaths[1].second[0]) keys.push(k); return keys; },
        "entries": v => Object.entries(v.layeredPaths[2].second[1]),
        "kinds": v => { const s = v.layeredPaths[0].second[0];
                        return [typeof s.center, Array.isArray(s.from.entries), s.to instanceof Object,
                                Object.getPrototypeOf(s) === Object.prototype, "center" in s, s.hasOwnProperty("to")]; },
        "a point read twice": v => { const s = v.layeredPaths[1].second[0]; return [s.from === s.from, s.center === s.center]; },
        "a point changed in place": v => { const s = v.layeredPaths[2].second[0]; s.to.entries[0] = 7.5; return [s.to, v.layeredPaths[2].second[0].to]; },
        "a point written": v => { const s = v.layeredPaths[2].second[1]; s.from = {entries: [1, 2]}; return [s, Object.keys(s)]; },
        "a point written before it was read": v => { const s = v.layeredPaths[0].second[0]; s.center = {entries: [-3, 4]}; s.to = {entries: [9, 9]}; return s; },
        "read back once changed": v => [g.layers(v), g.layers(v).map(l => g.layerPaths(v, l.descriptor))],
        "a point deleted": v => { const s = v.layeredPaths[1].second[0]; delete s.center; return [Object.keys(s), s.center === undefined, JSON.stringify(s)]; },
        "copies": v => { const s = v.layeredPaths[2].second[2]; const b = Object.assign({}, s);
                         return [b, Object.keys(b), b.from === s.from, b.to === s.to]; },
        "frozen": v => { const s = Object.freeze(v.layeredPaths[2].second[3]); return [s, Object.isFrozen(s), s.to.entries]; },
        "the whole value": v => JSON.stringify(v),
    };
    const answers = {};
    for (const name in cases)
        answers[name] = [JSON.stringify(cases[name](value)), JSON.stringify(cases[name](copy))];
    // The random steps on the segments of every drawing at once, the values against plain
    // copies from readings of their own (a copy of the value itself would read every point).
    const files = [FILE].concat(SAMPLES);
    const values = files.map(f => g.createLayered(zorv.io.fs.readFile(f)));
    const copies = files.map(f => JSON.parse(JSON.stringify(g.createLayered(zorv.io.fs.readFile(f)))));
    const step = (d, op) => {
        const paths = d.layeredPaths;
        const path = paths[op.path % paths.length].second;
        const s = path[op.segment % path.length];
        const name = op.name;
        switch (op.kind) {
        case "read": return s[name];
        case "same": return s[name] === s[name];
        case "write": s[name] = {entries: [op.x, op.y]}; return s;
        case "number": s[name] = op.x; return s;
        case "change": s[name].entries[op.index] = op.x; return s[name];
        case "delete": return [delete s[name], Object.keys(s), s[name]];
        case "members": return [Object.keys(s), Object.getOwnPropertyNames(s), name in s, s.hasOwnProperty(name)];
        case "copy": { const b = Object.assign({}, s); return [b, b[name] === s[name]]; }
        case "seal": Object.seal(s); return [Object.isSealed(s), Object.isFrozen(s)];
        case "freeze": Object.freeze(s); return [Object.isSealed(s), Object.isFrozen(s)];
        case "text": return JSON.stringify(s);
        }
        throw new Error("no step " + op.kind);
    };
    const answer = (d, op) => {
        try {
            const a = step(d, op);
            return a === undefined ? "undefined" : JSON.stringify(a);
        } catch (e) {
            return e instanceof TypeError ? "TypeError" : "error: " + String(e);
        }
    };
    const random = STEPS.map(op => [answer(values[op.drawing], op), answer(copies[op.drawing], op)]);
    random.push([JSON.stringify(values), JSON.stringify(copies)]);
    return {answers: answers, later: later, random: random,
            untouched: JSON.stringify(g.createLayered(zorv.io.fs.readFile(FILE)))};
}
"""


def random_steps(drawings, count, seed):
    """Reads, writes, deletions, copies, seals and freezes of the points and numbers of
    segments chosen at random among the drawings; a segment is met again often."""
    rng = random.Random(seed)
    points = ["center", "from", "to"]
    members = points + ["length", "radius", "type", "extra"]
    kinds = ["read"] * 6 + ["same"] * 3 + ["write"] * 3 + ["change"] * 3 + ["number", "delete", "delete", "members",
             "members", "copy", "copy", "text", "text", "seal", "freeze"]
    steps = []
    for _ in range(count):
        kind = rng.choice(kinds)
        steps.append({"kind": kind, "drawing": rng.randrange(drawings), "path": rng.randrange(6),
                      "segment": rng.randrange(4),
                      "name": rng.choice(members if kind in ("number", "delete", "members") else points),
                      "x": rng.choice([0.5, -3, 1e-9, 12345.678]), "y": rng.choice([2, -0.25]),
                      "index": rng.randrange(2)})
    return steps


def drawing(folder):
    """The drawing and ezdxf's segment ends of its entities, in order."""
    doc = ezdxf.new("R2010")
    doc.units = 4
    space = doc.modelspace()
    space.add_line((1.5, -2.25), (7.125, 3.0))
    space.add_arc((10, 10), 2.5, 30, 200)
    space.add_lwpolyline([(0, 0, 0), (4, 0, 0.5), (4, 3, 0), (0, 3, 0)], format="xyb", close=True)
    path = os.path.join(folder, "drawing.dxf")
    doc.saveas(path)
    ends = []
    for e in ezdxf.readfile(path).modelspace():
        if e.dxftype() == "LINE":
            ends.append([(e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)])
        elif e.dxftype() == "ARC":
            ends.append([(e.start_point.x, e.start_point.y, e.end_point.x, e.end_point.y)])
        else:
            points = list(e.get_points("xy")) + [e.get_points("xy")[0]]
            ends.append([(a[0], a[1], b[0], b[1]) for a, b in zip(points, points[1:])])
    return path, ends


def main(zorvcli):
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        path, ends = drawing(home)
        samples = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "dxf", "*.[dD][xX][fF]")))
        steps = random_steps(1 + len(samples), 1500, 61)
        out, _ = run_module(zorvcli, home, home,
                            MODULE.replace("FILE", json.dumps(path)).replace("SAMPLES", json.dumps(samples))
                            .replace("STEPS", json.dumps(steps)))
    for name, (ours, plain) in out["answers"].items():
        check(name, json.loads(ours), json.loads(plain))
    wrong = [(i, steps[i] if i < len(steps) else "the whole values", ours, plain)
             for i, (ours, plain) in enumerate(out["random"]) if ours != plain]
    check("random steps whose answers differ from a plain copy's (the first three)", wrong[:3], [])
    value = json.loads(out["untouched"])
    check("a point read and another written in each sample drawing", [ours for ours, _ in out["later"]],
          [plain for _, plain in out["later"]])
    got = [[(*s["from"]["entries"], *s["to"]["entries"]) for s in p["second"]] for p in value["layeredPaths"]]
    check("segment ends as ezdxf reads them", [len(p) for p in got], [len(p) for p in ends])
    far = [(i, a, b) for i, (p, q) in enumerate(zip(got, ends)) for a, b in zip(p, q)
           if not all(math.isclose(x, y, rel_tol=1e-12, abs_tol=1e-12) for x, y in zip(a, b))]
    check("segments whose ends differ from ezdxf's", far, [])
    check.finish("the points of a drawing's segments behave as those of its plain copy")


if __name__ == "__main__":
    main(sys.argv[1])
