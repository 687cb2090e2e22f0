#!/usr/bin/python3
"""Checks the built-in bend deduction table (the generated resource file) against the figures
it must meet: layout, row counts, value sets, runs, extremes and the telling rows. Reads the
file with its own parser, independent of the program.

    benddeductioncheck.py FILE

Prints one line per failed figure and exits with 1 when any failed.
"""

import collections
import itertools
import json
import re
import sys

KEYS = ["sheetBendingMaterialId", "upperDieGroupId", "lowerDieGroupId", "thickness", "bendAngle",
        "innerRadius", "sharpDeduction"]
MATERIALS = [("1.0038", 3097), ("1.4301", 2929), ("AlMg3", 3084), ("QStE380TM", 1919)]
UPPERS = ["Trumpf_OWR0.5", "Trumpf_OWR1.0", "Trumpf_OWR2.0", "Trumpf_OWR2.3", "Trumpf_OWR3.0", "Trumpf_OWR4.0",
          "Trumpf_OWR5.0", "Trumpf_OWR6.0", "Trumpf_OWR8.0", "Trumpf_OWR10.0", "Trumpf_OWR20.0"]
LOWERS = ["Trumpf_EVG04W30", "Trumpf_EVG05W30", "Trumpf_EVG06W30", "Trumpf_EVG08W30", "Trumpf_EVG10W30",
          "Trumpf_EVG12W30", "Trumpf_EVG16W30", "Trumpf_EVG20W30", "Trumpf_EVG24W30", "Trumpf_EVG30W30",
          "Trumpf_EVG40W30", "Trumpf_EVG50W30", "Trumpf_EVG60W80", "Trumpf_EVG70W80", "Trumpf_EVG80W80",
          "Trumpf_EVG90W80", "Trumpf_EVG100W80", "Trumpf_EVG120W80", "Trumpf_EVG140W80", "Trumpf_EVG160W80"]
THICKNESSES = [0.5, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 6.0, 6.4, 8.0, 10.0, 12.0, 12.7, 15.0]
QSTE = "QStE380TM"
QSTE_MISSING = {4.5, 6.4, 12.7}
# The telling rows; None where the row may stand anywhere.
TELLING = [
    (0, ["1.0038", "Trumpf_OWR0.5", "Trumpf_EVG04W30", 0.5, 10.59, 6.3, -0.053]),
    (None, ["1.0038", "Trumpf_OWR1.0", "Trumpf_EVG10W30", 1.5, 12.84, 14.0, -0.045]),
    (None, ["1.0038", "Trumpf_OWR1.0", "Trumpf_EVG10W30", 1.5, 90.0, 1.7, -2.813]),
    (None, ["1.0038", "Trumpf_OWR1.0", "Trumpf_EVG10W30", 1.5, 180.0, 0.75, -0.074]),
    (None, ["1.0038", "Trumpf_OWR1.0", "Trumpf_EVG08W30", 2.0, 90.0, 2.0, -3.552]),
    (None, [QSTE, "Trumpf_OWR4.0", "Trumpf_EVG80W80", 12.0, 0.3, 687.3, -0.03]),
    (-1, [QSTE, "Trumpf_OWR4.0", "Trumpf_EVG90W80", 15.0, 90.0, 12.1, -25.6]),
]

failures = []


def expect(condition, text):
    if not condition:
        failures.append(text)


def check_layout(data):
    expect(len(data) == 2338151, f"file size {len(data)}, not 2338151")
    expect(all(b < 128 for b in data), "non-ASCII bytes")
    expect(b"\r" not in data, "CR line ends")
    lines = data.decode("ascii", "replace").split("\n")
    expect(lines[0] == "[" and lines[-2] == "]" and lines[-1] == "", "not one array with a bracket line at each end")
    number = r"\s*-?\d+\.\d{3}"
    text = r'"[^"]*"\s*'
    pattern = re.compile(r"\t\{" + ", ".join(f'"{k}":' + (text if i < 3 else number) for i, k in enumerate(KEYS))
                         + r"\}")
    body = lines[1:-2]
    bad = [i for i, line in enumerate(body)
           if not pattern.fullmatch(line[:-1] if i < len(body) - 1 else line)
           or (i < len(body) - 1) != line.endswith(",")]
    expect(not bad, f"{len(bad)} object lines not in the layout, the first at line {bad[0] + 2 if bad else 0}")
    expect(b"serialization_version" not in data, "a class-version key")


def check_rows(rows):
    expect(len(rows) == 11029, f"{len(rows)} rows, not 11029")
    expect(all(list(r.keys()) == KEYS for r in rows), "objects without the seven keys in their order")
    expect(all(isinstance(r[k], str) for r in rows for k in KEYS[:3]), "identifiers that are no strings")
    expect(all(isinstance(r[k], float) for r in rows for k in KEYS[3:]), "numbers that are no decimals")
    if failures:
        return
    material_order = [m for m, _ in itertools.groupby(r["sheetBendingMaterialId"] for r in rows)]
    expect(material_order == [m for m, _ in MATERIALS], f"materials in the order {material_order}")
    counts = collections.Counter(r["sheetBendingMaterialId"] for r in rows)
    expect(counts == dict(MATERIALS), f"rows per material {dict(counts)}")
    expect({r["upperDieGroupId"] for r in rows} == set(UPPERS), "upper die groups not the 11 defaults")
    expect({r["lowerDieGroupId"] for r in rows} == set(LOWERS), "lower die groups not the 20 defaults")
    expect({r["thickness"] for r in rows} == set(THICKNESSES), "thicknesses not the 18")
    qste = [r for r in rows if r["sheetBendingMaterialId"] == QSTE]
    expect({r["upperDieGroupId"] for r in qste} <= set(UPPERS[:6]), "QStE380TM with other than the first six uppers")
    expect({r["thickness"] for r in qste} == set(THICKNESSES) - QSTE_MISSING, "QStE380TM thicknesses")

    keys = [tuple(r[k] for k in KEYS[:5]) for r in rows]
    expect(len(set(keys)) == len(keys), f"{len(keys) - len(set(keys))} repeated unique keys")
    expect(all(r["sharpDeduction"] != 0.0 for r in rows), "a deduction of 0")
    positive = sum(r["sharpDeduction"] > 0.0 for r in rows)
    expect(positive == 358, f"{positive} positive deductions, not 358")
    for key, low, high in (("bendAngle", 0.1, 180.0), ("innerRadius", 0.05, 3172.5),
                           ("sharpDeduction", -35.065, 1.318)):
        values = [r[key] for r in rows]
        expect((min(values), max(values)) == (low, high), f"{key} from {min(values)} to {max(values)}")

    runs = [list(g) for _, g in itertools.groupby(rows, key=lambda r: tuple(r[k] for k in KEYS[:4]))]
    expect(len(runs) == 531, f"{len(runs)} runs, not 531")
    expect(len({tuple(run[0][k] for k in KEYS[:4]) for run in runs}) == len(runs), "a run key that comes back")
    lengths = [len(run) for run in runs]
    expect(min(lengths) == 1 and max(lengths) == 71, f"run lengths from {min(lengths)} to {max(lengths)}")
    expect(lengths.count(71) == 1, "more than one run of 71 rows")
    expect(sum(17 <= n <= 23 for n in lengths) * 2 > len(runs), "most runs not of 17 to 23 rows")
    expect(all(all(a["bendAngle"] < b["bendAngle"] for a, b in zip(run, run[1:])) for run in runs),
           "angles not strictly ascending in a run")
    expect(all(any(r["bendAngle"] == 90.0 for r in run) for run in runs), "a run without a 90 degree row")
    ends = [run for run in runs if run[-1]["bendAngle"] == 180.0]
    expect(len(ends) == 288, f"{len(ends)} runs end at 180 degrees, not 288")
    expect(all(run[-1]["innerRadius"] == run[-1]["thickness"] / 2 for run in ends),
           "a 180 degree row whose inner radius is not half the thickness")

    values = [[r[k] for k in KEYS] for r in rows]
    for index, row in TELLING:
        if index is None:
            expect(row in values, f"telling row {row} missing")
        else:
            expect(values[index] == row, f"row {index} is {values[index]}, not {row}")
    expect([len(run) for run in runs if [run[0][k] for k in KEYS[:4]] == TELLING[4][1][:4]] == [1],
           "the one-row run")
    longest = max(runs, key=len)
    expect([longest[0][k] for k in KEYS] == TELLING[5][1], "the longest run does not start with its telling row")


def main():
    data = open(sys.argv[1], "rb").read()
    check_layout(data)
    check_rows(json.loads(data))
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
