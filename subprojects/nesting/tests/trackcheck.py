#!/usr/bin/env python3
"""The nesting tracks' layouts checked from outside: one short run of each track
(strip, the two fixed-sheet tracks and a bin-packing instance) through nesting_tracks,
its layout file read by layoutcheck.py (shapely: nothing outside its sheet, no overlap),
and its row read for every part placed or reported as fitting nowhere. The time limit is
only guarded against a hang here (a run over its limit by more than a second fails the
program's own exit code, which a loaded machine can cause): the exact figures belong to
the benchmark.

  trackcheck.py NESTING_TRACKS DATA_DIR
"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SECONDS = 2
HANG_GUARD = 10 * SECONDS + 60

RUNS = [  # (instance under DATA_DIR/nesting, track)
    ("strip/jakobs1.json", "S"),
    ("strip/openamr_flats54.json", "S"),  # real flat parts with their holes
    ("strip/shapes0.json", "B1"),
    ("strip/albano.json", "B2"),
    ("binpacking/terashima1/OpTA001.txt", "B3"),
]


def main(tracks, data):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for instance, track in RUNS:
            path = os.path.join(data, "nesting", instance)
            if not os.path.isfile(path):
                failures.append(f"missing sample file {path}")
                continue
            layout = os.path.join(work, f"{track}.json")
            done = subprocess.run([tracks, "--instance", path, "--track", track, "--seconds", str(SECONDS),
                                   "--threads", "2", "--layout", layout, "--json"],
                                  capture_output=True, text=True, timeout=600)
            rows = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
            ours = next((r for r in rows if r.get("who") == "ours"), None)
            name = f"{instance} {track}"
            if ours is None:
                failures.append(f"{name}: exit {done.returncode}, no row\n{done.stderr}")
                continue
            if ours["faults"]:
                failures.append(f"{name}: {ours['faults']} layout faults\n{done.stderr}")
            if ours["placed"] + ours["unplaceable"] != ours["parts"]:
                failures.append(f"{name}: {ours['placed']} placed, {ours['unplaceable']} reported of {ours['parts']}")
            if ours["wall_s"] > HANG_GUARD:
                failures.append(f"{name}: {ours['wall_s']} s for a limit of {SECONDS} s")
            with open(layout) as f:
                sheets = json.load(f)["sheets"]
            check = os.path.join(work, f"{track}-check.json")
            with open(check, "w") as f:
                json.dump({"overlapShare": 1e-6, "sheets": [{"sheet": s["sheet"], "parts": s["parts"]} for s in sheets]}, f)
            checked = subprocess.run([sys.executable, os.path.join(HERE, "layoutcheck.py"), check],
                                     capture_output=True, text=True)
            if checked.returncode != 0:
                failures.append(f"{name}: layout faults\n{checked.stdout}")
            print(f"{name}: {ours['placed']} of {ours['parts']} placed in {ours['wall_s']:.2f} s, "
                  f"{len(sheets)} sheets checked")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
