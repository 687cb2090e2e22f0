#!/usr/bin/env python3
"""The assembly example (examples/scripts/assembly.js) leaves no part out: every leaf
product of the STEP file, as this test reads the file's product structure itself, is in the
result and in parts.csv with its count, work step, state and reason; each reason points to a
log line that names the part and says why. Two assemblies: one made here whose hemmed parts
fail their bend step (a hem of inner radius 8e-5 mm, which no die choice can bend), beside
parts that pass, a sheet part whose sheet the tables lack, one longer than every sheet (its
nesting fails) and a ball that is no sheet part; the cover assembly, whose 0.5 mm
washers have no sheet; and an assembly with a tube part, listed once (its stock tube is no
part of the list). A sheet without nesting names the parts it could not nest. Every LST
job enters its contours in the scrap (shapely against the layouts' parts) and cuts each
contour of its layouts once but those too narrow for a pierce point (less than twice 0.49 mm
across), which it never cuts: on an assembly made here whose 1.5 mm board has a hole 0.9 mm
across, the board's sheet names the hole (its centre in the part's flat as ezdxf reads it,
its size, the count left uncut and why), a warning of the log names each, and the 2 mm
sheet that comes after it is written too.

Usage: assemblyparts.py ZORVCLI SOURCE_DIR
"""

import collections
import csv
import io
import os
import re
import sys
import tempfile

import ezdxf
from shapely.geometry import LineString, Point

from fsscript import Checks
from roadexample import KERF, dxf_linework, faces, layout_material, lstcuts, lstleadins, run_example


def step_leaf_counts(path):
    """The leaf products of a STEP file by name, each with its number of instances in one
    top assembly, through PRODUCT, PRODUCT_DEFINITION_FORMATION, PRODUCT_DEFINITION and
    NEXT_ASSEMBLY_USAGE_OCCURRENCE."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    data = text[text.index("DATA;") + 5:text.rindex("ENDSEC;")]
    entities = {}
    for chunk in re.split(r";\s*(?=#\d+\s*=)", data):
        found = re.match(r"\s*#(\d+)\s*=\s*([A-Z_0-9]+)\s*\((.*)\)\s*;?\s*$", chunk, re.S)
        if found:
            entities[int(found.group(1))] = (found.group(2), found.group(3))
    refs = lambda args: [int(r) for r in re.findall(r"#(\d+)", args)]  # noqa: E731
    product_names = {k: re.match(r"\s*'((?:[^']|'')*)'", a).group(1).replace("''", "'")
                     for k, (t, a) in entities.items() if t == "PRODUCT"}
    formations = {k: refs(a)[0] for k, (t, a) in entities.items() if t.startswith("PRODUCT_DEFINITION_FORMATION")}
    definitions = {k: product_names[formations[refs(a)[0]]] for k, (t, a) in entities.items()
                   if t == "PRODUCT_DEFINITION"}
    children = collections.defaultdict(list)
    for t, a in entities.values():
        if t == "NEXT_ASSEMBLY_USAGE_OCCURRENCE":
            parent, child = refs(a)[:2]
            children[parent].append(child)
    below = {c for cs in children.values() for c in cs}
    counts = collections.Counter()

    def walk(definition, times):
        if not children[definition]:
            counts[definitions[definition]] += times
        for child in children[definition]:
            walk(child, times)

    for top in set(definitions) - below:
        walk(top, 1)
    return counts


# The log fragments quoted in a reason.
QUOTED = re.compile(r'"([^"]+)"')


# A pierce point keeps this far from every contour: no lead-in fits a hole less than twice
# as wide.
PIERCE_CLEARANCE = 0.49


def narrow(face):
    """The face is too narrow for a pierce point: its box's lesser side."""
    x0, y0, x1, y1 = face.bounds
    return min(x1 - x0, y1 - y0) < 2 * PIERCE_CLEARANCE


def check_assembly(check, zorvcli, source, sample, count, expected, failure_reason, left_out=None):
    """expected: (a piece of the part's name, work step, state) for every distinct part;
    left_out: the parts whose holes the sheets leave uncut, with the number left uncut."""
    path = os.path.join(source, "tests/data/step", sample)
    with tempfile.TemporaryDirectory() as out:
        code, result, log = run_example(zorvcli, source, "assembly.js", path, out, str(count))
        check(f"{sample}: runs", [code, result["type"], result["error"]], [0, "Success", ""])
        if result["type"] != "Success":
            return
        r = result["return"]
        parts = r["parts"]
        leaves = step_leaf_counts(path)
        listed = sorted((p.get("name"), p.get("count")) for p in parts)
        check(f"{sample}: every part of the file with its count", listed,
              sorted((n, c * count) for n, c in leaves.items()))
        if listed != sorted((n, c * count) for n, c in leaves.items()):
            return

        # parts.csv holds the same rows.
        with open(os.path.join(out, "parts.csv"), encoding="utf-8", newline="") as f:
            rows = list(csv.reader(io.StringIO(f.read()), delimiter=";"))
        check(f"{sample}: parts.csv header", rows[0], ["part", "count", "work step", "thickness", "state", "reason",
                                                        "can be"])
        check(f"{sample}: parts.csv rows",
              rows[1:], [[p["name"], str(p["count"]), p["workStep"], str(p["thickness"]) if "thickness" in p else "",
                          p["state"], p["reason"], " ".join(p.get("canBe", []))] for p in parts])

        # Each part's work step and state.
        for piece, step, state in expected:
            found = [p for p in parts if piece in p["name"]]
            check(f"{sample}: {piece}: one part", len(found), 1)
            check(f"{sample}: {piece}: work step and state", [(p["workStep"], p["state"]) for p in found],
                  [(step, state)])
        check(f"{sample}: every part expected", len(parts), len(expected))

        # Each reason: none for a part done; else the log lines it quotes, which name the
        # part, and the reason of a failed step.
        lines = log.splitlines()
        for p in parts:
            name = p["name"]
            quoted = QUOTED.findall(p["reason"])
            if p["state"] == "done":
                check(f"{sample}: {name}: no reason", p["reason"], "")
                continue
            check(f"{sample}: {name}: the reason quotes the log", len(quoted) >= 1, True)
            for fragment in quoted:
                check(f"{sample}: {name}: the log line {fragment!r}", any(fragment in line for line in lines), True)
            naming = {"failed": f'(part "{name}")', "external": f'Part "{name}" (vertex',
                      "not nested": f'"{name}"'}[p["state"]]
            said = [line for line in lines if any(fragment in line for fragment in quoted) and naming in line]
            check(f"{sample}: {name}: a log line it quotes names it", len(said) >= 1, True)
            if p["state"] == "failed":
                check(f"{sample}: {name}: the failed step and its reply state",
                      p["reason"].startswith(f'its {p["workStep"]} work step failed (undefinedError)'), True)
                check(f"{sample}: {name}: why", [failure_reason in line for line in said], [True])
        steps = [m.group(1) for m in (re.search(r"updateWorkStepTask\(\): The (\w+) work step of vertex \d+ failed", line)
                                      for line in lines) if m]
        check(f"{sample}: one failure line per failed part", len([s for s in steps if s != "sheet"]),
              sum(p["state"] == "failed" for p in parts))

        # A flat part for every sheet part that has one; none for the others.
        for p in parts:
            flat = p.get("flat")
            check(f"{sample}: {p['name']}: a flat part", flat is not None, p["state"] in ("done", "not nested")
                  and p["workStep"] in ("sheetCutting", "sheetBending"))
            if flat is not None:
                entities = list(ezdxf.readfile(os.path.join(out, flat)).modelspace())
                check(f"{sample}: {flat}: drawn", len(entities) > 0, True)

        # The sheets: those nested hold every part done of their thickness; those without
        # nesting name the parts not nested.
        done = collections.Counter()
        for p in parts:
            if p["state"] == "done" and "thickness" in p:
                done[p["thickness"]] += p["count"]
        check(f"{sample}: the parts on the nested sheets", {s["thickness"]: s["parts"] for s in r["sheets"]},
              dict(done))
        check(f"{sample}: every part placed", [s["placed"] for s in r["sheets"]], [s["parts"] for s in r["sheets"]])
        unnested = [p for p in parts if p["state"] == "not nested"]
        check(f"{sample}: the sheets without nesting and their parts",
              [(s["thickness"], sorted(s["names"]), s["parts"], s["state"]) for s in r["withoutNesting"]],
              [(t, sorted(p["name"] for p in unnested if p["thickness"] == t),
                sum(p["count"] for p in unnested if p["thickness"] == t), ["nestingFailed"])
               for t in sorted({p["thickness"] for p in unnested})])

        # Every LST job enters its contours in the scrap of the layouts' parts, and cuts each
        # contour once but those too narrow for a pierce point. The nested sheets come in the
        # order of their files' numbers, each with its job.
        check(f"{sample}: an LST job for every nested sheet", [s.get("lst") for s in r["sheets"]],
              [None for _ in r["sheets"]])
        narrow_contours = 0
        for lst, entry in zip(sorted((n for n in r["written"] if n.endswith(".lst")), key=lambda n: int(n[5:-4])),
                              r["sheets"]):
            sheet = lst[:-len(".lst")]
            layouts = sorted(n for n in r["written"] if re.fullmatch(re.escape(sheet) + r"-\d+\.dxf", n))
            with open(os.path.join(out, lst), encoding="latin-1", newline="") as f:
                jobs = lstcuts.sections(f.read())
            check(f"{sample}: {lst}: one program per layout", len(jobs), 1 + len(layouts))
            runs = [row.values[-1][1] for row in jobs[0].blocks()["FERTIGUNG_AUFTRAG_TMP"][0].rows]
            uncut = 0
            for name, job, times in zip(layouts, jobs[1:], runs):
                white = faces(dxf_linework(os.path.join(out, name), lambda e: e.dxf.layer.upper() == "WHITE"))
                program = job.blocks()["PROGRAMM"][0].rows[0].text
                check(f"{sample}: {name}: every pierce point and lead-in in the scrap",
                      lstleadins.check(program, [layout_material(white)], KERF), [])
                found, _ = lstcuts.cut_order(program, [LineString(f.exterior.coords) for f in white])
                check(f"{sample}: {name}: every contour cut once but the narrow ones, which are not cut",
                      [c for c, (hits, share) in enumerate(found)
                       if (hits if narrow(white[c]) else not hits or share < 0.9 or share > 1.2)], [])
                narrow_contours += sum(narrow(f) for f in white)
                uncut += times * sum(narrow(f) for f in white)
            check(f"{sample}: {lst}: the contours left uncut on its sheets",
                  sum(c["uncut"] for c in entry.get("leftOut", [])), uncut)
        check(f"{sample}: the parts whose contours are left uncut",
              {c["part"]: c["uncut"] for s in r["sheets"] for c in s.get("leftOut", [])}, left_out or {})
        # Each contour left out: where it lies in its part's flat and its size, as ezdxf reads
        # the flat, and why; and a warning for each contour on the layouts.
        flats = {p["name"]: p.get("flat") for p in parts}
        for c in (c for s in r["sheets"] for c in s.get("leftOut", [])):
            found = faces(dxf_linework(os.path.join(out, flats[c["part"]]), lambda e: e.dxf.layer.upper() != "GREEN"))
            at = [f for f in found if f.centroid.distance(Point(c["at"])) < 1e-3]
            check(f"{sample}: {c['part']}: the hole left out in its flat",
                  [[round(f.bounds[2] - f.bounds[0], 3), round(f.bounds[3] - f.bounds[1], 3)] for f in at], [c["size"]])
            check(f"{sample}: {c['part']}: why", c["reason"].startswith("no lead-in fits in it: a pierce point keeps "
                                                                        f"{PIERCE_CLEARANCE} mm from every contour"),
                  True)
        check(f"{sample}: a warning for each contour left out",
              len([l for l in lines if "[warning] Warning: sheet" in l and "is left out of the job" in l]),
              narrow_contours)


def main():
    zorvcli, source = sys.argv[1], sys.argv[2]
    check = Checks()
    sharp = "a die choice of its bends has an inner radius of 1e-4 mm or less"
    check_assembly(check, zorvcli, source, "zorv_sheet_parts_sharp_hems.step", 3,
                   [("Hem strip", "sheetBending", "failed"), ("Hem clip", "sheetBending", "failed"),
                    ("Angle bracket", "sheetBending", "done"), ("Plate", "sheetCutting", "done"),
                    ("Shim", "sheetCutting", "not nested"), ("Long bar", "sheetCutting", "not nested"),
                    ("Ball", "userDefinedBase", "external")], sharp)
    check_assembly(check, zorvcli, source, "openamr_MMP.01.00.00.000_Cover_assembly.STEP", 2,
                   [("Cover_00", "sheetBending", "done"), ("DIN 125", "sheetCutting", "not nested"),
                    ("Cover flange", "userDefinedBase", "external"), ("DIN 7985", "userDefinedBase", "external"),
                    ("DIN 934", "userDefinedBase", "external"), ("DIN 7980", "userDefinedBase", "external")], sharp)
    check_assembly(check, zorvcli, source, "zorv_encoder_board_small_hole.step", 3,
                   [("Encoder board", "sheetCutting", "done"), ("Encoder bracket", "sheetCutting", "done")], sharp,
                   {"Encoder board": 3})
    check_assembly(check, zorvcli, source, "zorv_tube_parts.step", 2,
                   [("Frame tube", "tubeCutting", "done"), ("Corner bracket", "sheetBending", "done"),
                    ("Base plate", "sheetCutting", "done")], sharp)
    check.finish("every part of the assemblies in the reply and in parts.csv, with its state and reason")


if __name__ == "__main__":
    main()
