#!/usr/bin/env python3
"""GEO drawings read by scripts through the program: zorv.classifier.classify,
zorv.geo.util.createLayered and createLayeredExtraData on the GEO samples (tests/data/geo),
on the format's example drawing and on a DXF file; every layer's paths against a count of
the file's elements by section, colour and line type made here; hostile files refused with
undefined, without a crash or a hang.

Usage: geodrawings.py ZORVCLI GEO_SAMPLE_DIR
"""

import json
import math
import os
import random
import sys
import tempfile
import time

from fsscript import ATTEMPT, Checks, run_module
from georeading import element_layer
from timelimits import time_limit

MODULE = ATTEMPT + r"""
export function run() {
    const g = zorv.geo.util;
    const out = [];
    for (const path of FILES) {
        const bytes = zorv.io.fs.readFile(path);
        const layered = g.createLayered(bytes);
        const entry = {kind: zorv.classifier.classify(bytes), extra: g.createLayeredExtraData(bytes),
                       layered: layered === undefined ? "undefined" : "drawing"};
        if (layered !== undefined) {
            entry.layers = g.layers(layered);
            entry.counts = entry.layers.map(l => g.layerPaths(layered, l.descriptor).length);
            entry.indexed = layered.layerToLayeredPathDescriptors.map(list => list.length);
            if (layered.layeredPaths.length <= 4) {
                entry.paths = layered.layeredPaths;
            }
        }
        out.push(entry);
    }
    return out;
}
"""

ELEMENT_WORDS = {"LIN", "CHA", "ARC", "FIL", "CIR", "CCIR", "PKT", "CLIN", "LED", "QUAD", "TXT"}
# Kinds that draw one path; point, arrow and construction line draw none.
DRAWN = {"LIN", "CHA", "ARC", "FIL", "CIR", "QUAD"}


def expected_counts(data):
    """The paths per layer, counted from the text: the elements of a part's list 32, of
    its contours' lists 331 (all on layer 6 for an open contour, type 25) and of its
    bendings' lists 371 (on a bend layer by line type); nothing of subparts or lists 332."""
    lines = data.decode("latin-1").replace("\r\n", "\n").replace("\r", "\n").split("\n")
    counts = [0] * 37
    context = None
    contour_type = None
    in_subpart = False
    previous = ""
    for i, line in enumerate(lines):
        if line == "#~35":
            in_subpart = True
        elif line == "#~SUB_END":
            in_subpart = False
        elif line == "#~33":
            contour_type = int(lines[i + 2].split()[1])
        elif line in ("#~32", "#~331", "#~332", "#~371") and not in_subpart:
            context = line
        elif line == "##~~":
            context = None
        elif line in ELEMENT_WORDS and context and previous in (context, "|~"):
            colour, line_type = (int(v) for v in lines[i + 1].split())
            if line in DRAWN and context != "#~332":
                counts[element_layer(context, contour_type, colour, line_type)] += 1
        previous = line
    return counts


def example_drawing():
    """The format's example: a line from (0, 0) to (100, 0) and a half circle of radius 50."""
    zero3, box = "0.000000000 0.000000000 0.000000000", "100.000000000 50.000000000 0.000000000"
    rows = (["#~1", "1.03", "0", "16.12.2026", zero3, box, "3926.990816987", "1", "0.001000000", "0", "1", "##~~",
             "#~11", "PLATE-7", "", "", "", "", "STEEL-30", "3.000000000", "", "", "", "1"] + ["0"] * 8 +
            ["", "##~~", "#~END", "#~3", "", "LASER", "", "0.000000000 0.000000000 1.000000000"] +
            [" ".join("1.000000000" if r == c else "0.000000000" for c in range(4)) for r in range(4)] +
            [zero3, box, "50.000000000 21.220659079 0.000000000", "3926.990816987"] + ["0"] * 5 +
            ["##~~", "#~30", "MATERIAL@STEEL", "#~TTINFO_END", "#~31"])
    for n, x in ((1, 0), (2, 50), (3, 100)):
        rows += ["P", str(n), f"{x}.000000000 0.000000000 0.000000000", "|~"]
    rows += ["##~~", "#~36", "ATT", "1", "18", "MARK", "|~", "#~ATTRIBUTE_END", "#~32", "LIN", "0 0", "1 3", "|~",
             "ARC", "3 0", "2 3 1", "1", "1", "1", "|~", "##~~", "#~END", "#~EOF"]
    assert len(rows) == 93
    return "".join(r + "\r\n" for r in rows).encode()


def dxf_drawing():
    groups = [(0, "SECTION"), (2, "ENTITIES"), (0, "LINE"), (8, "0"), (10, 0), (20, 0), (11, 10), (21, 0),
              (0, "ENDSEC"), (0, "EOF")]
    return "".join(f"{code}\n{value}\n" for code, value in groups).encode()


def hostile(samples):
    """Texts the reader refuses: random bytes, samples cut at seeded places, counts of
    2147483647, a line of 1 MB."""
    rng = random.Random(73)
    bend = samples["scalenc_geo_with_bend_attributes.geo"]
    rows = [("random bytes", bytes(rng.randrange(256) for _ in range(1 << 16))),
            ("random GEO words", "\r\n".join(rng.choice(["#~1", "#~3", "#~31", "P", "|~", "##~~", "LIN", "0 0", "1",
                                                        "#~END", "#~33", "#~331", "1.5", ""])
                                             for _ in range(20000)).encode()),
            ("bend attribute count 2147483647", bend.replace(b"\r\n15\r\n1\r\n2\r\n", b"\r\n2147483647\r\n1\r\n2\r\n")),
            ("element attribute count 2147483647", bend.replace(b"2 1\r\n1\r\n1\r\n", b"2 1\r\n2147483647\r\n1\r\n")),
            ("text line count 2147483647", bend.replace(b"#~371\r\n", b"#~371\r\nTXT\r\n1 0\r\n1\r\n1 0 0\r\n0 0\r\n"
                                                                       b"0 0 2147483647\r\nAB\r\n")),
            ("a number of 1 MB", bend.replace(b"4999.535658650", b"9" * (1 << 20), 1)),
            ("a word of 1 MB at the top", b"#~" + b"X" * (1 << 20) + b"\r\n#~EOF\r\n")]
    for name, data in sorted(samples.items()):
        for i in range(12):
            cut = rng.randrange(1, len(data) - 7)  # never the whole end marker
            rows.append((f"{name} cut at {cut}", data[:cut]))
    return rows


def main():
    zorvcli, folder = sys.argv[1], sys.argv[2]
    check = Checks()
    names = sorted(n for n in os.listdir(folder) if n.endswith(".geo"))
    samples = {n: open(os.path.join(folder, n), "rb").read() for n in names}
    readable = [n for n in names if n != "scalenc_tmt-extract-2.geo"]
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        files = {"example.geo": example_drawing(), "drawing.dxf": dxf_drawing()}
        files.update(samples)
        rows = hostile(samples)
        for i, (_, data) in enumerate(rows):
            files[f"hostile{i}.geo"] = data
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        good = names + ["example.geo", "drawing.dxf"]
        out, _ = run_module(zorvcli, home, work, MODULE.replace("FILES", json.dumps(good)))
        start = time.monotonic()
        refused, _ = run_module(zorvcli, home, work, MODULE.replace("FILES", json.dumps(
            [f"hostile{i}.geo" for i in range(len(rows))])))
        seconds = time.monotonic() - start
    got = dict(zip(good, out))

    for name in readable:
        entry = got[name]
        check(f"{name}: classified", entry["kind"], "layered")
        check(f"{name}: read", entry["layered"], "drawing")
        if entry["layered"] != "drawing":
            continue
        check(f"{name}: layer numbers", [l["number"] for l in entry["layers"]], list(range(37)))
        check(f"{name}: descriptors", [l["descriptor"] for l in entry["layers"]], list(range(37)))
        check(f"{name}: paths per layer", entry["counts"], expected_counts(samples[name]))
        check(f"{name}: the index agrees", entry["indexed"], entry["counts"])
    refused_sample = got["scalenc_tmt-extract-2.geo"]
    check("object ids after the markers: classified", refused_sample["kind"], "undefined")
    check("object ids after the markers: read", refused_sample["layered"], "undefined")

    camel = got["scalenc_Z_CAMEL.geo"]
    check("Z_CAMEL: layer 7", [camel["layers"][7]["name"], camel["counts"][7]], ["White Solid", 1093])
    bend = got["scalenc_geo_with_bend_attributes.geo"]
    check("bend sample: layers 7 and 33", [bend["counts"][7], bend["layers"][33]["name"], bend["counts"][33]],
          [5, "Bend Solid", 1])
    check("extra data of the bend sample", bend["extra"], {"thickness": 2, "name": "P455", "material": "St37-20"})
    check("extra data of Z_CAMEL", camel["extra"], {"thickness": 2, "name": "Z_CAMEL", "material": "1.4301-20"})
    dxf = got["drawing.dxf"]
    check("a DXF file: classified and read", [dxf["kind"], dxf["layered"]], ["layered", "drawing"])
    check("a DXF file: no extra data", dxf["extra"], {"thickness": 0, "name": "", "material": ""})

    example = got["example.geo"]
    check("example: paths per layer", example["counts"], [0, 1, 1] + [0] * 34)
    line, arc = (p["second"][0] for p in example["paths"])
    check("example: the line", [example["paths"][0]["first"], line["from"], line["to"]],
          [1, {"entries": [0, 0]}, {"entries": [100, 0]}])
    check("example: the arc's layer and radius", [example["paths"][1]["first"], arc["radius"]], [2, 50])
    check("example: the arc's length", math.isclose(arc["length"], 50 * math.pi, rel_tol=1e-12), True)
    check("example: extra data", example["extra"], {"thickness": 3, "name": "PLATE-7", "material": "STEEL-30"})

    for (name, _), entry in zip(rows, refused):
        check(f"{name}: read", entry["layered"], "undefined")
        check(f"{name}: extra data", entry["extra"], {"thickness": 0, "name": "", "material": ""})
        check(f"{name}: classified", entry["kind"], "undefined")
    check("hostile files are refused within seconds", seconds < time_limit(100), True)
    check.finish("GEO drawings read through the program")


if __name__ == "__main__":
    main()
