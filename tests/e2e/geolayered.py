#!/usr/bin/env python3
"""DXF drawings read by scripts through the program: zorv.geo.util.createLayered on every
shared sample and on drawings that ezdxf writes, compared with what ezdxf sees
(subprojects/vngeodxf/tests/dxfpeer.py); hostile files, each refused with undefined and its
reason in the log; zorv.classifier.classify on drawings.

Usage: geolayered.py ZORVCLI SAMPLE_DATA_DIR PEER_SCRIPT
"""

import json
import math
import os
import random
import subprocess
import sys
import tempfile
import time

from fsscript import ATTEMPT, Checks, run_module, sample as sample_path
from timelimits import time_limit

MODULE = ATTEMPT + r"""
export function run() {
    const g = zorv.geo.util;
    const out = [];
    for (const path of FILES) {
        const bytes = zorv.io.fs.readFile(path);
        const layered = g.createLayered(bytes);
        out.push({kind: zorv.classifier.classify(bytes),
                  layered: layered === undefined ? "undefined" : layered,
                  layers: layered === undefined ? [] : g.layers(layered)});
    }
    return out;
}
"""


def groups(pairs):
    return "".join(f"{code}\n{value}\n" for code, value in pairs)


def drawing(entities, blocks="", tables="", header=""):
    out = ""
    for name, body in (("HEADER", header), ("TABLES", tables), ("BLOCKS", blocks)):
        if body:
            out += groups([(0, "SECTION"), (2, name)]) + body + groups([(0, "ENDSEC")])
    out += groups([(0, "SECTION"), (2, "ENTITIES")]) + entities + groups([(0, "ENDSEC")])
    return out + groups([(0, "EOF")])


def line(x1, y1, x2, y2, layer="0"):
    return groups([(0, "LINE"), (8, layer), (10, repr(x1)), (20, repr(y1)), (11, repr(x2)), (21, repr(y2))])


def block(name, body):
    return groups([(0, "BLOCK"), (8, "0"), (2, name), (70, 0), (10, 0), (20, 0)]) + body + groups([(0, "ENDBLK")])


def insert(name, x=0, y=0):
    return groups([(0, "INSERT"), (8, "0"), (2, name), (10, x), (20, y)])


def grid(name, columns, rows, spacing=1):
    """An INSERT of the block with a grid of copies."""
    return groups([(0, "INSERT"), (8, "0"), (2, name), (10, 0), (20, 0), (70, columns), (71, rows), (44, spacing),
                   (45, spacing)])


def kinds_damaged():
    """Ten squares and a line, four squares' type names damaged and the line's misspelt."""
    squares = [square(0).replace("LWPOLYLINE", "LWPOLYLI\0NE") if i < 4 else square(0) for i in range(10)]
    return drawing("".join(squares) + line(0, 0, 1, 0).replace("LINE", "LINEX"))


DAMAGED_KINDS_LINE = "DXF import left out 5 entities of unknown types: 1 LINEX, 4 LWPOLYLI\\x00NE"


def chain(levels):
    blocks = "".join(block(f"C{i}", insert(f"C{i + 1}", 1, 0)) for i in range(levels))
    return drawing(insert("C0"), blocks + block(f"C{levels}", line(0, 0, 1, 0)))


def fan(k, d):
    blocks = "".join(block(f"F{level}", "".join(insert(f"F{level + 1}", i, level) for i in range(k)))
                     for level in range(d))
    return drawing(insert("F0"), blocks + block(f"F{d}", line(0, 0, 1, 0)))


def square(first_x):
    """A closed LWPOLYLINE square of side 4 whose first x is written as given."""
    return groups([(0, "LWPOLYLINE"), (70, 1), (10, first_x), (20, 0), (10, 4), (20, 0), (10, 4), (20, 4),
                   (10, 0), (20, 4)])


def many_layers(count):
    table = groups([(0, "TABLE"), (2, "LAYER"), (70, count)])
    table += "".join(groups([(0, "LAYER"), (2, f"L{i}"), (70, 0), (62, 1 + i % 255), (6, "CONTINUOUS")])
                     for i in range(count))
    table += groups([(0, "ENDTAB")])
    return drawing("".join(line(0, i, 1, i, f"L{i}") for i in range(count)), tables=table)


def hostile(samples):
    """Named files that the import refuses (None) or takes with that many paths, and the
    reason its log line gives."""
    rng = random.Random(27)
    one = line(0, 0, 1, 0)
    rows = [
        ("empty", b"", None, "no entities"),
        ("binary DXF", b"AutoCAD Binary DXF\r\n\x1a\x00" + bytes(rng.randrange(256) for _ in range(500)), None,
         "binary DXF"),
        ("random bytes", bytes(rng.randrange(256) for _ in range(1 << 16)), None, "no entities"),
        ("code beyond 32 bits", drawing(one + "4294967306\nLINE\n" + one), None, "no entities"),
        ("nan", drawing(groups([(0, "LINE"), (10, "nan"), (20, 0), (11, 1), (21, 0)])), None,
         "LINE with a non-finite group 10"),
        ("inf", drawing(groups([(0, "CIRCLE"), (10, 0), (20, 0), (40, "inf")])), None,
         "CIRCLE with a non-finite group 40"),
        ("1e300", drawing(line(0, 0, 1e300, 1e300)), None, "LINE with coordinates out of range"),
        ("huge counts", drawing(groups([(0, "SPLINE"), (71, 3), (72, 2147483647), (73, 2147483647), (40, 0),
                                        (10, 0), (20, 0), (0, "LWPOLYLINE"), (90, 2147483647), (10, 0), (20, 0),
                                        (10, 1), (20, 1)]) + one), 2, ""),
        ("self-inserting block", drawing(insert("S"), block("S", one + insert("S", 0, 1))), None,
         "nesting deeper than 64"),
        ("A to B to A", drawing(insert("A"), block("A", insert("B")) + block("B", one + insert("A"))), None,
         "nesting deeper than 64"),
        ("64 levels", chain(64), 1, ""),
        ("65 levels", chain(65), None, "nesting deeper than 64"),
        ("10 inserts on 20 levels", fan(10, 20), None, "expansion limit"),
        ("100000 layers", many_layers(100000), 100000, ""),
        # A vertex value that is no number fails the drawing instead of being passed over,
        # which made the square a triangle.
        *[(f"square whose first x is {x!r}", drawing(square(x)), None,
           "LWPOLYLINE with a vertex whose group 10 is no number") for x in ("abc", "", "1e309")],
        ("square as written", drawing(square(0)), 1, ""),
        ("10^10 copies of a line", fan(10, 10), None, "expansion limit"),
        # The copies of grids count against the same limit, nested ones multiplied.
        ("a grid of 32767 x 32767 copies of a line", drawing(grid("G", 32767, 32767), block("G", one)), None,
         "expansion limit"),
        ("grids of 4000 x 4000 copies in each other", drawing(grid("N", 4000, 4000), block("N", grid("G", 4000, 4000))
                                                               + block("G", one)), None, "expansion limit"),
        # Entities of unknown types are left out with one line in the log.
        ("damaged type names", kinds_damaged(), 6, ""),
    ]
    out = [(name, text.encode("latin-1") if isinstance(text, str) else text, paths, reason)
           for name, text, paths, reason in rows]
    # Every sample cut at 16 places: refused, or a drawing of no more paths than the whole.
    # The large samples make the script hand over drawings of many thousand segments; the
    # reader's own tests cut those.
    for sample in samples:
        with open(sample, "rb") as f:
            data = f.read()
        if len(data) > 200000:
            continue
        for i in range(1, 17):
            out.append((f"{os.path.basename(sample)} cut at {i}/17", data[:len(data) * i // 17], "cut", None))
    return out


def arc_sweep(s):
    a0 = math.atan2(s["from"]["entries"][1] - s["center"]["entries"][1], s["from"]["entries"][0] - s["center"]["entries"][0])
    a1 = math.atan2(s["to"]["entries"][1] - s["center"]["entries"][1], s["to"]["entries"][0] - s["center"]["entries"][0])
    sweep = (a1 - a0) % (2 * math.pi)
    if math.dist(s["from"]["entries"], s["to"]["entries"]) < 1e-9:
        return 2 * math.pi if s["type"] == 2 else -2 * math.pi  # a full circle
    return sweep if s["type"] == 2 else sweep - 2 * math.pi


def segment_box(s):
    (x0, y0), (x1, y1) = s["from"]["entries"], s["to"]["entries"]
    box = [min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)]
    if s["type"] in (2, 3):
        cx, cy = s["center"]["entries"]
        r = s["radius"]
        a0 = math.atan2(y0 - cy, x0 - cx)
        sweep = arc_sweep(s)
        for k in range(4):
            angle = k * math.pi / 2
            t = ((angle - a0) % (2 * math.pi)) if sweep > 0 else ((a0 - angle) % (2 * math.pi))
            if t <= abs(sweep) + 1e-12:
                px, py = cx + r * math.cos(angle), cy + r * math.sin(angle)
                box = [min(box[0], px), min(box[1], py), max(box[2], px), max(box[3], py)]
    return box


def summary(path):
    closed = math.dist(path[-1]["to"]["entries"], path[0]["from"]["entries"]) < 1e-4
    area = 0.0
    box = [math.inf, math.inf, -math.inf, -math.inf]
    for s in path:
        (x0, y0), (x1, y1) = s["from"]["entries"], s["to"]["entries"]
        area += (x0 * y1 - x1 * y0) / 2
        if s["type"] in (2, 3):
            sweep = arc_sweep(s)
            area += s["radius"] ** 2 / 2 * (sweep - math.sin(sweep))
        b = segment_box(s)
        box = [min(box[0], b[0]), min(box[1], b[1]), max(box[2], b[2]), max(box[3], b[3])]
    return {"closed": closed, "area": abs(area) if closed else 0.0, "box": box}


def matches(a, b):
    size = max(a["box"][2] - a["box"][0], a["box"][3] - a["box"][1], 1e-3)
    if any(abs(x - y) > 1e-3 * size + 1e-6 for x, y in zip(a["box"], b["box"])):
        return False
    return a["closed"] == b["closed"] and (not a["closed"] or math.isclose(a["area"], b["area"], rel_tol=1e-3))


def compare(check, name, layered, layers, peer):
    ours = [summary(p["second"]) for p in layered["layeredPaths"]]
    theirs = list(peer["paths"])
    check(f"{name}: number of paths", len(ours), len(theirs))
    unmatched = 0
    for s in ours:
        partner = next((t for t in theirs if matches(s, t)), None)
        if partner is None:
            unmatched += 1
        else:
            theirs.remove(partner)
    check(f"{name}: every path has its partner in ezdxf's", unmatched, 0)
    closed_ours = sorted(s["area"] for s in ours if s["closed"])
    closed_theirs = sorted(p["area"] for p in peer["paths"] if p["closed"])
    check(f"{name}: sorted areas of the closed paths", len(closed_ours) == len(closed_theirs) and
          all(math.isclose(a, b, rel_tol=1e-3, abs_tol=1e-9) for a, b in zip(closed_ours, closed_theirs)), True)
    if "layers" in peer:
        check(f"{name}: layers", [[l["name"], l["number"]] for l in layers], peer["layers"])
        check(f"{name}: descriptors", [l["descriptor"] for l in layers], list(range(len(layers))))


def main():
    zorvcli, shared, peer_script = sys.argv[1], sys.argv[2], sys.argv[3]
    check = Checks()
    folder = sample_path(shared, "dxf")
    samples = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".dxf"))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        written = os.path.join(home, "written")
        os.makedirs(work)
        os.makedirs(written)
        names = json.loads(subprocess.run([sys.executable, peer_script, "--write", written], check=True,
                                          capture_output=True).stdout)
        drawings = samples + [os.path.join(written, n) for n in names]
        rows = hostile(samples)
        for i, (_, data, _, _) in enumerate(rows):
            with open(os.path.join(home, f"hostile{i}.dxf"), "wb") as f:
                f.write(data)
        out, _ = run_module(zorvcli, home, work, MODULE.replace("FILES", json.dumps(drawings)))
        start = time.monotonic()
        refused, log = run_module(zorvcli, home, work, MODULE.replace("FILES", json.dumps(
            [os.path.join(home, f"hostile{i}.dxf") for i in range(len(rows))])))
        seconds = time.monotonic() - start
        peers = [json.loads(subprocess.run([sys.executable, peer_script, path], check=True,
                                           capture_output=True).stdout) for path in drawings]

    for path, got, peer in zip(drawings, out, peers):
        name = os.path.basename(path)
        check(f"{name}: classified", got["kind"], "layered")
        if got["layered"] == "undefined":
            check(f"{name}: read", got["layered"], "a drawing")
            continue
        compare(check, name, got["layered"], got["layers"], peer)

    whole = {os.path.basename(p): len(g["layered"]["layeredPaths"]) for p, g in zip(drawings, out)
             if g["layered"] != "undefined"}
    for (name, _, paths, reason), got in zip(rows, refused):
        if paths == "cut":
            sample = name.split(" cut at ")[0]
            check(f"{name}: refused or a part", got["layered"] == "undefined" or
                  len(got["layered"]["layeredPaths"]) <= whole[sample], True)
            continue
        if paths is None:
            check(f"{name}: undefined", got["layered"], "undefined")
            check(f"{name}: reason in the log", f"DXF import gave no drawing: {reason}" in log, True)
        else:
            check(f"{name}: paths", "undefined" if got["layered"] == "undefined" else len(got["layered"]["layeredPaths"]),
                  paths)
    # One line from createLayered's reading of the drawing; zorv.classifier.classify, which
    # only tells the kind of the bytes, draws none.
    check("damaged type names: one log line, of the drawing's reading", log.count(DAMAGED_KINDS_LINE), 1)
    check("64 levels: the chain's one line", refused[10]["layered"]["layeredPaths"][0]["second"][0]["to"],
          {"entries": [65, 0]})
    # A guard against a hang only, well inside the test's time-out: speed is the benchmarks'
    # concern, and a loaded machine stretches this run many times over.
    check("hostile files are refused, not hung on", seconds < time_limit(450), True)
    check.finish("DXF drawings read through the program like ezdxf reads them")


if __name__ == "__main__":
    main()
