#!/usr/bin/python3
"""The table checks written as SQL over SQLite, as an outside reference.

  tablecheckoracle.py TABLES.json ANSWER.txt
  tablecheckoracle.py --rounds N TABLES.json ANSWER.txt
                      (benchmark: runs the checks N times on the loaded tables and answers
                      the fastest round in seconds and the number of records)

TABLES.json holds {"tables": {"<type number>": {"columns": n, "rows": [[cell, ...], ...]}}}:
the tables that are present, cells in column order; a NaN cell is written as NaN. The answer
has one line per record, "<kind> <field> ... [<referredId as JSON>]", in no particular
order, and one line "missing <table name>" per check that misses a table, in the order of
the check of all tables.

Every table becomes an SQLite table t<type> (idx, c0, c1, ...). A NaN is stored as NULL,
so that it fails every comparison and agrees with nothing. Value rules are WHERE clauses,
unique members GROUP BY ... HAVING, references LEFT JOINs.
"""

import json
import math
import sqlite3
import sys
import time

NAMES = [
    "sheetMaterial", "sheetMaterialDensity", "sheetCuttingMaterialMapping", "sheetBendingMaterialMapping",
    "bendTime", "bendTimeParameters", "bendRateParameters", "bendLineConstraint", "laserSheetCuttingGas",
    "laserSheetCuttingSpeed", "laserSheetCuttingPierceTime", "laserSheetCuttingRate", "laserSheetCuttingMinArea",
    "laserSheetCuttingMaxThickness", "packaging", "transportationCosts", "surcharge", "process", "processRate",
    "processSetupTimeFallback", "processUnitTimeFallback", "sheet", "sheetModulus", "sheetPrice", "upperDieGroup",
    "lowerDieGroup", "bendDeduction", "setting", "automaticMechanicalDeburringMaterial",
    "automaticMechanicalDeburringParameters", "dimensionConstraints", "screwThread", "tappingTimeParameters",
    "tubeMaterial", "tubeMaterialDensity", "tubeProfile", "tubeSpecification", "tube", "upperDie", "lowerDie",
    "upperDieUnit", "lowerDieUnit", "processHandlingTime", "sheetStock", "processIdlePeriod",
    "sheetMaterialScrapValue", "sheetPriority", "dieGroupPriority", "sheetCuttingMaterial", "sheetBendingMaterial",
    "tubeCuttingProcess", "tubeCuttingProcessMapping", "tubeCuttingSpeed", "tubeCuttingPierceTime", "tubePrice",
    "tubeStock", "tubeMaterialScrapValue",
]
TYPE = {name: i for i, name in enumerate(NAMES)}

# The invalid values of a column, as SQL on its cell {c}.
EMPTY = "{c} = ''"
POSITIVE = "{c} <= 0"
NOT_NEGATIVE = "{c} < 0"
FRACTION = "{c} IS NULL OR {c} < 0 OR {c} > 1"
PROFILE = "profile_invalid({c})"

# Per table: value rules (column, rule), number of unique members, and the checks of the
# required-referrer step and the reference step in run order, each (column, referred
# table, referred column).
RULES = {
    "sheetMaterial": ([(0, EMPTY)], 1, [], []),
    "sheetMaterialDensity": ([(1, POSITIVE)], 1, [(0, "sheetMaterial", 0)], [(0, "sheetMaterial", 0)]),
    "sheetCuttingMaterialMapping": ([], 1, [(0, "sheetMaterial", 0)],
                                    [(0, "sheetMaterial", 0), (1, "sheetCuttingMaterial", 0)]),
    "sheetBendingMaterialMapping": ([], 1, [(0, "sheetMaterial", 0)],
                                    [(0, "sheetMaterial", 0), (1, "sheetBendingMaterial", 0)]),
    "bendTime": ([(0, POSITIVE)] + [(c, NOT_NEGATIVE) for c in (1, 2, 3, 4)], 1, [], []),
    "bendTimeParameters": ([(c, NOT_NEGATIVE) for c in (1, 2, 3, 5, 7, 9)], 3, [], [(0, "sheetBendingMaterial", 0)]),
    "bendRateParameters": ([(c, NOT_NEGATIVE) for c in (1, 2, 3)], 3, [], [(0, "sheetBendingMaterial", 0)]),
    "bendLineConstraint": ([(1, NOT_NEGATIVE), (2, NOT_NEGATIVE)], 2, [], []),
    "laserSheetCuttingGas": ([(0, EMPTY)], 1, [], []),
    "packaging": ([(0, EMPTY)] + [(c, POSITIVE) for c in (2, 3, 4, 5)] + [(c, NOT_NEGATIVE) for c in (6, 7, 8, 9, 10)],
                  1, [], []),
    "transportationCosts": ([(c, NOT_NEGATIVE) for c in (3, 4, 5, 6)], 1, [(2, "packaging", 0)], [(2, "packaging", 0)]),
    "surcharge": ([], 3, [], []),
    "process": ([(0, EMPTY)], 1, [], []),
    "processRate": ([(1, NOT_NEGATIVE)], 1, [], [(0, "process", 0)]),
    "processSetupTimeFallback": ([(1, NOT_NEGATIVE)], 1, [], [(0, "process", 0)]),
    "processUnitTimeFallback": ([(1, NOT_NEGATIVE)], 1, [], [(0, "process", 0)]),
    "sheet": ([(0, EMPTY), (3, POSITIVE), (4, POSITIVE), (5, POSITIVE)], 1, [(2, "sheetMaterial", 0)],
              [(2, "sheetMaterial", 0)]),
    "sheetModulus": ([(1, FRACTION), (2, FRACTION)], 1, [], [(0, "sheet", 0)]),
    "sheetPrice": ([(1, NOT_NEGATIVE)], 1, [(0, "sheet", 0)], [(0, "sheet", 0)]),
    "upperDieGroup": ([(0, EMPTY), (3, NOT_NEGATIVE)], 1, [], []),
    "lowerDieGroup": ([(0, EMPTY), (3, NOT_NEGATIVE)], 1, [], []),
    "bendDeduction": ([], 5, [(0, "sheetBendingMaterial", 0), (1, "upperDieGroup", 0), (2, "lowerDieGroup", 0)], []),
    "setting": ([], 1, [], []),
    "automaticMechanicalDeburringMaterial": ([], 1, [], []),
    "automaticMechanicalDeburringParameters": ([(1, POSITIVE), (2, NOT_NEGATIVE), (3, POSITIVE)], 1,
                                               [(0, "automaticMechanicalDeburringMaterial", 1)],
                                               [(0, "automaticMechanicalDeburringMaterial", 1)]),
    "dimensionConstraints": ([(c, NOT_NEGATIVE) for c in (1, 2, 3)] + [(c, POSITIVE) for c in (4, 5, 6)], 1, [],
                             [(0, "process", 0)]),
    "screwThread": ([(2, POSITIVE), (3, POSITIVE), (4, NOT_NEGATIVE)], 1, [], []),
    "tappingTimeParameters": ([(2, POSITIVE)], 2, [], [(0, "process", 0), (1, "screwThread", 0)]),
    "tubeMaterial": ([], 1, [], []),
    "tubeMaterialDensity": ([(1, POSITIVE)], 1, [(0, "tubeMaterial", 0)], [(0, "tubeMaterial", 0)]),
    "tubeProfile": ([(3, PROFILE)], 1, [], []),
    "tubeSpecification": ([], 1, [], []),
    "tube": ([(5, POSITIVE)], 1, [(2, "tubeMaterial", 0), (3, "tubeProfile", 0), (4, "tubeSpecification", 0)],
             [(2, "tubeMaterial", 0), (3, "tubeProfile", 0), (4, "tubeSpecification", 0)]),
    "upperDie": ([], 1, [], [(2, "upperDieGroup", 0)]),
    "lowerDie": ([], 1, [], [(2, "lowerDieGroup", 0)]),
    "upperDieUnit": ([(1, POSITIVE), (2, POSITIVE)], 2, [(0, "upperDie", 0)], [(0, "upperDie", 0)]),
    "lowerDieUnit": ([(1, POSITIVE), (2, POSITIVE)], 2, [(0, "lowerDie", 0)], [(0, "lowerDie", 0)]),
    "processHandlingTime": ([], 2, [], [(0, "process", 0)]),
    "sheetStock": ([(1, NOT_NEGATIVE)], 1, [], [(0, "sheet", 0)]),
    "processIdlePeriod": ([], 1, [], [(0, "process", 0)]),
    "sheetMaterialScrapValue": ([], 1, [], [(0, "sheetMaterial", 0)]),
    "sheetPriority": ([(1, NOT_NEGATIVE)], 1, [], [(0, "sheet", 0)]),
    "dieGroupPriority": ([(3, NOT_NEGATIVE), (4, NOT_NEGATIVE)], 4, [],
                         [(0, "upperDieGroup", 0), (1, "lowerDieGroup", 0), (2, "sheetBendingMaterial", 0)]),
    "sheetCuttingMaterial": ([], 1, [], []),
    "sheetBendingMaterial": ([], 1, [], []),
    "tubeCuttingProcess": ([], 1, [], []),
    "tubeCuttingProcessMapping": ([], 2, [(1, "tubeMaterial", 0)],
                                  [(0, "process", 0), (1, "tubeMaterial", 0), (2, "tubeCuttingProcess", 0)]),
    "tubeCuttingSpeed": ([(2, POSITIVE)], 2, [(0, "tubeCuttingProcess", 0)], [(0, "tubeCuttingProcess", 0)]),
    "tubeCuttingPierceTime": ([(2, POSITIVE)], 2, [(0, "tubeCuttingProcess", 0)], [(0, "tubeCuttingProcess", 0)]),
    "tubePrice": ([(1, NOT_NEGATIVE)], 1, [(0, "tube", 0)], [(0, "tube", 0)]),
    "tubeStock": ([(1, NOT_NEGATIVE)], 1, [], [(0, "tube", 0)]),
    "tubeMaterialScrapValue": ([(1, NOT_NEGATIVE)], 1, [], [(0, "tubeMaterial", 0)]),
}
for laser in ("laserSheetCuttingSpeed", "laserSheetCuttingPierceTime", "laserSheetCuttingRate",
              "laserSheetCuttingMinArea", "laserSheetCuttingMaxThickness"):
    uses = [(0, "sheetCuttingMaterial", 0), (1, "laserSheetCuttingGas", 0)]
    values = {"laserSheetCuttingSpeed": [(2, POSITIVE), (3, POSITIVE)],
              "laserSheetCuttingPierceTime": [(2, POSITIVE), (3, NOT_NEGATIVE)],
              "laserSheetCuttingRate": [(2, NOT_NEGATIVE)],
              "laserSheetCuttingMinArea": [(2, POSITIVE), (3, POSITIVE)],
              "laserSheetCuttingMaxThickness": [(2, POSITIVE), (3, NOT_NEGATIVE)]}[laser]
    members = 2 if laser in ("laserSheetCuttingRate", "laserSheetCuttingMaxThickness") else 3
    RULES[laser] = (values, members, [] if laser == "laserSheetCuttingMaxThickness" else uses, uses)
assert sorted(RULES) == sorted(NAMES)


def number(value):
    """A member of a geometry as the reader takes it: numbers as they are, a text that
    reads as a number as that number, any other text as 0; anything else is no value."""
    if isinstance(value, bool) or value is None or isinstance(value, (list, dict)):
        return None
    if isinstance(value, (int, float)):
        return float(value)
    try:
        return float(value)
    except ValueError:
        return 0.0


def profile_invalid(text):
    try:
        document = json.loads(text)
    except (ValueError, TypeError):
        return 1
    if not isinstance(document, dict) or not isinstance(document.get("content"), dict):
        return 1
    content = document["content"]
    members = {"rectangular": ("dimY", "dimZ", "thickness"), "circular": ("outerRadius", "thickness")}.get(
        document.get("type"))
    if members is None or any(m not in content or number(content[m]) is None for m in members):
        return 1
    v = [number(content[m]) for m in members]
    if document["type"] == "rectangular":
        dim_y, dim_z, thickness = v
        valid = dim_y > 0 and dim_z > 0 and thickness > 0 and 0.5 * min(dim_y, dim_z) > thickness
    else:
        radius, thickness = v
        valid = radius > 0 and thickness > 0 and 0.5 * radius > thickness
    return 0 if valid else 1


def load(source):
    given = json.load(open(source))["tables"].items()
    tables = {NAMES[int(k)]: table["rows"] for k, table in given}
    widths = {NAMES[int(k)]: table["columns"] for k, table in given}
    db = sqlite3.connect(":memory:")
    db.create_function("profile_invalid", 1, profile_invalid)
    for name, rows in tables.items():
        columns = ", ".join(f"c{i}" for i in range(widths[name]))
        db.execute(f"CREATE TABLE {name} (idx INTEGER, {columns})")
        db.executemany(f"INSERT INTO {name} VALUES ({', '.join('?' * (widths[name] + 1))})",
                       ([idx] + [None if isinstance(c, float) and math.isnan(c) else c for c in row]
                        for idx, row in enumerate(rows)))
    return db, set(tables)


def check(db, tables):
    lines, missing = [], []

    def present(walked, searched):
        for table in (walked, searched):
            if table not in tables:
                missing.append(table)
                return False
        return True

    # Required referrers: the rows of the referred table that no row of the table names.
    for name in NAMES:
        for column, referred, referred_column in RULES[name][2]:
            if present(referred, name):
                for (r,) in db.execute(
                        f"SELECT w.idx FROM {referred} w LEFT JOIN {name} s ON s.c{column} = w.c{referred_column} "
                        f"WHERE s.idx IS NULL GROUP BY w.idx"):
                    lines.append(f"0 {TYPE[name]} {column} {TYPE[referred]} {r} {referred_column}")
    # References: the rows of the table whose id the referred table lacks.
    for name in NAMES:
        for column, referred, referred_column in RULES[name][3]:
            if present(name, referred):
                for r, value in db.execute(
                        f"SELECT w.idx, w.c{column} FROM {name} w LEFT JOIN {referred} s "
                        f"ON s.c{referred_column} = w.c{column} WHERE s.idx IS NULL GROUP BY w.idx"):
                    lines.append(f"1 {TYPE[name]} {r} {column} {TYPE[referred]} {referred_column} {json.dumps(value)}")
    for name in NAMES:
        if name not in tables:
            continue
        values, members, _, _ = RULES[name]
        for column, rule in values:
            for (r,) in db.execute(f"SELECT idx FROM {name} WHERE {rule.format(c=f'c{column}')}"):
                lines.append(f"2 {TYPE[name]} {r} {column}")
        keys = [f"c{m}" for m in range(members)]
        for (group,) in db.execute(
                f"SELECT group_concat(idx) FROM {name} WHERE {' AND '.join(k + ' IS NOT NULL' for k in keys)} "
                f"GROUP BY {', '.join(keys)} HAVING COUNT(*) > 1"):
            rows = sorted(int(i) for i in group.split(","))
            for a in range(len(rows)):
                for b in range(a + 1, len(rows)):
                    for m in range(members):
                        lines.append(f"3 {TYPE[name]} {rows[b]} {m} {rows[a]}")
    return lines, missing


def main(arguments):
    rounds = 0
    if arguments[0] == "--rounds":
        rounds = int(arguments[1])
        arguments = arguments[2:]
    source, target = arguments
    db, tables = load(source)
    if rounds:
        best = math.inf
        for _ in range(rounds):
            start = time.perf_counter()
            lines, _ = check(db, tables)
            best = min(best, time.perf_counter() - start)
        with open(target, "w") as out:
            out.write(f"{best} {len(lines)}\n")
        return
    lines, missing = check(db, tables)
    with open(target, "w") as out:
        for line in lines:
            out.write(line + "\n")
        for name in missing:
            out.write(f"missing {name}\n")


if __name__ == "__main__":
    main(sys.argv[1:])
