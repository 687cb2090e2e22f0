#!/usr/bin/env python3
"""Rows that the benchmark table takes from a Google Benchmark output (ratios.py gbench):
a peer whose label has a fifth field names each row by that field (the rows of one
family whose last argument is no size, a distance here, stay apart), and a peer of the
plain four fields keeps its row "INPUT, n = LAST ARGUMENT".

Usage: benchrows.py RATIOS_PY
"""

import json
import os
import subprocess
import sys
import tempfile


def run(name, seconds, label=""):
    entry = {"name": name, "run_type": "iteration", "real_time": seconds * 1e6, "time_unit": "us"}
    if label:
        entry["label"] = label
    return entry


def main(argv):
    ratios = argv[0]
    family = "compare|offsetOutline|closed offset|outlines"
    benchmarks = [
        run("offsetOutline/7/500", 0.010), run("bufferOutline/7/500", 0.020, family + "|spiky outline, n = 1,813 segments, d = 5"),
        run("offsetOutline/8/500", 0.040), run("bufferOutline/8/500", 0.020, family + "|spiky outline, n = 5,391 segments, d = 5"),
        run("offsetOutline/8/-500", 0.030), run("bufferOutline/8/-500", 0.060, family + "|spiky outline, n = 5,391 segments, d = -5"),
        run("unite/1000", 0.001), run("geosUnite/1000", 0.003, "compare|unite|union|wavy discs"),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as top:
        export, rows = os.path.join(top, "out.json"), os.path.join(top, "rows.jsonl")
        with open(export, "w") as out:
            json.dump({"benchmarks": benchmarks}, out)
        subprocess.run([sys.executable, ratios, "gbench", rows, export], check=True)
        got = [json.loads(line) for line in open(rows)]
    expected = [("outlines: spiky outline, n = 1,813 segments, d = 5", 2.0),
                ("outlines: spiky outline, n = 5,391 segments, d = 5", 0.5),
                ("outlines: spiky outline, n = 5,391 segments, d = -5", 2.0),
                ("wavy discs, n = 1000", 3.0)]
    if [(r["input"], round(r["ratio"], 9)) for r in got] != expected:
        failures.append(f"rows {[(r['input'], r['ratio']) for r in got]}, expected {expected}")
    if [r["peer"] for r in got] != ["bufferOutline"] * 3 + ["geosUnite"]:
        failures.append(f"peers {[r['peer'] for r in got]}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
