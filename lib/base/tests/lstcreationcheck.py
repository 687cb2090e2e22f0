#!/usr/bin/env python3
"""Reads the LST file of nested sheets with the tests' own LST reader and checks it against
the contours that were nested.

Usage: lstcreationcheck.py FILE. FILE.contours holds a line "job NAME", optionally a line
"passes N" (the laser runs along every contour N times, 1 unless said; "passes any": at
least once, and only which contours it runs along is checked, since an evaporation pass
runs on from its lead-in into the contour without a switch between them), then per nesting a
line "sheet NAME W H MULTIPLICITY" and then one line "contour x0 y0 x1 y1 ..." per contour
(its sample points in sheet coordinates), "left-out x0 y0 ..." for a contour that the job
must leave uncut. The file must be the job block with one row per nesting (the numbered
program names and the multiplicity) and then one section per nesting: its SHEET_TECH of that
nesting's sheet size, one main program named like the sheet; in the NC program every
contour is cut N times (N laser-on stretches along at least 90 % of it, nothing along more
than 120 %, each time), a contour left out not at all, every cut lies on the sheet, a contour
inside another (by shapely's containment) is cut before it, and every pierce point and
lead-in lies in the scrap, half the kerf of 0.2 mm clear of the parts' material (the
contours filled even-odd), as lstleadins checks it. Prints "ok SHEETS CONTOURS" (the
contours cut), or the problems (exit 1).
"""

import os
import sys

from shapely.geometry import LineString, Point
from shapely.geometry import Polygon

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "subprojects",
                                "vncam", "tests"))
import lstcuts  # noqa: E402
import lstleadins  # noqa: E402

# The job's technology table names no cut size: the program cuts with a kerf of 0.2 mm.
KERF = 0.2


def field(job, block, name):
    table = job.blocks()[block][0]
    return table.rows[0].values[[i.name for i in table.identifiers].index(name)][1]


def main():
    path = sys.argv[1]
    sheets, job_name, passes = [], None, 1
    for line in open(path + ".contours"):
        words = line.split()
        if words[0] == "job":
            job_name = words[1]
        elif words[0] == "passes":
            passes = None if words[1] == "any" else int(words[1])
        elif words[0] == "sheet":
            sheets.append((words[1], float(words[2]), float(words[3]), int(words[4]), [], set()))
        else:
            v = [float(w) for w in words[1:]]
            if words[0] == "left-out":
                sheets[-1][5].add(len(sheets[-1][4]))
            sheets[-1][4].append(list(zip(v[0::2], v[1::2])))
    with open(path, newline="", encoding="utf-8") as f:
        jobs = lstcuts.sections(f.read())
    problems = []
    if len(jobs) != 1 + len(sheets):
        problems.append(f"{len(jobs)} sections for {len(sheets)} sheets")
        jobs += [None] * len(sheets)
    rows = [[v for _, v, _ in r.values] for r in jobs[0].blocks()["FERTIGUNG_AUFTRAG_TMP"][0].rows]
    expected = [[job_name, name, name, m] for name, _, _, m, _, _ in sheets]
    if rows != expected:
        problems.append(f"job rows {rows}, expected {expected}")
    count = 0
    for k, ((name, width, height, _, contours, left_out), job) in enumerate(zip(sheets, jobs[1:])):
        if job is None:
            break
        size = [field(job, "SHEET_TECH", "Blechmass X"), field(job, "SHEET_TECH", "Blechmass Y")]
        if size != [width, height]:
            problems.append(f"sheet {k}: size {size}, expected {[width, height]}")
        programs = job.blocks()["PROGRAMM"][0].rows
        names = [[v for _, v, _ in r.values][:2] for r in programs]
        if names != [[name, "HP"]]:
            problems.append(f"sheet {k}: programs {names}")
        rings = [LineString(c + c[:1]) for c in contours]
        found, pieces = lstcuts.cut_order(programs[0].text, rings)
        count += len(rings) - len(left_out)
        for i, (hits, share) in enumerate(found):
            if i in left_out:
                if hits:
                    problems.append(f"sheet {k}: contour {i}, which is left out, cut by stretches {hits}")
            elif not hits or passes is not None and (len(hits) != passes or not 0.9 * passes <= share <= 1.2 * passes):
                problems.append(f"sheet {k}: contour {i} cut by stretches {hits}, {share:.3f} of it")
        if passes is None:
            continue
        board = Polygon([(0, 0), (width, 0), (width, height), (0, height)])
        for j, piece in enumerate(pieces):
            if not all(board.covers(Point(p)) for p in lstcuts.cut_points(piece)):
                problems.append(f"sheet {k}: cut {j} leaves the sheet")
        regions = [Polygon(c) for c in contours]
        for a, outer in enumerate(regions):
            for b, inner in enumerate(regions):
                if a != b and found[a][0] and found[b][0] and outer.contains(inner) and found[b][0][0] > found[a][0][0]:
                    problems.append(f"sheet {k}: contour {b} inside contour {a} is cut after it")
        material = Polygon()
        for region in regions:
            material = material.symmetric_difference(region)
        problems += [f"sheet {k}: {fault}" for fault in lstleadins.check(programs[0].text, [material], KERF)]
    if problems:
        print("\n".join(problems[:20]))
        sys.exit(1)
    print(f"ok {len(sheets)} {count}")


if __name__ == "__main__":
    main()
