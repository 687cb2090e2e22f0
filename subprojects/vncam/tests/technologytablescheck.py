"""Checks the built-in laser technology tables, as the program answers for them, against
the tables typed here a second time, with a thickness lookup of their own.

Usage: technologytablescheck.py ANSWERS. The file holds one answer a line, numbers as
%.17g:
  approach NOZZLE GAS KEY SLOT V1 V2 V3 V4 KIND   (contourDataMap, every key and slot)
  approachkeys NOZZLE GAS N                        (how many keys the map has)
  microjoint FLAG GAS THICKNESS WIDTH
  contoursize THICKNESS KEY SMALLEST MEDIUM BIG
  speed THICKNESS METRES_PER_MINUTE
  kerf GAS FLAG THICKNESS KERF
  nozzle FLAG GAS THICKNESS RADIUS
Prints "ok N" (exit 0) or the mismatches (exit 1).
"""

import math
import sys


def cell(v1, v2, v3, v4, kind):
    return (v1, v2, v3, v4, kind)


# Per table: thickness in mm -> (small, medium, big).
TABLE_A = {
    1: (cell(0.4, 4, 0, 0, 1), cell(0.4, 4, 0, 0, 1), cell(0.4, 4, 0, 0, 1)),
    2: (cell(0.8, 4, 0, 0, 1), cell(0.8, 4, 0, 0, 1), cell(0.8, 4, 0, 0, 1)),
    3: (cell(0.8, 4, 0, 0, 1), cell(0.8, 4, 0, 0, 1), cell(1.2, 4, 0, 0, 1)),
    4: (cell(0.8, 4, 0, 0, 1), cell(0.8, 4, 0, 0, 1), cell(1.2, 4, 0, 0, 1)),
    5: (cell(0.8, 3, 0.25, 0, 2), cell(2.6, 6, 0.25, 0, 2), cell(2, 4.5, 0.3, 0, 2)),
    6: (cell(1, 3.5, 0.25, 0, 2), cell(3, 5.5, 0.25, 0, 2), cell(2.5, 5.25, 0.5, 0, 2)),
    8: (cell(2.1, 4.4, 0, 0, 2), cell(4, 7, 0.25, 0, 2), cell(3, 6, 2, 1.5, 2)),
    10: (cell(3, 5, 0, 0, 2), cell(5, 6, 0.25, 0, 2), cell(4, 7, 2, 3, 2)),
}
TABLE_B = {
    4: (cell(0.8, 2.5, 0.3, 0, 1), cell(2.1, 2.5, 0.3, 0, 1), cell(2.1, 2.5, 0.3, 0, 1)),
    5: (cell(1.2, 2.5, 0.3, 0, 1), cell(2.3, 2.5, 0.3, 0, 1), cell(2.3, 2.5, 0.3, 0, 1)),
    6: (cell(0.5, 2.5, 0.3, 0, 1), cell(1.5, 2.5, 0.5, 0, 1), cell(1.5, 2.5, 0.5, 0, 1)),
}
TABLE_C = {
    4: (cell(0.8, 2.5, 0.3, 0, 2), cell(2.1, 2.5, 0.3, 0, 2), cell(2.1, 2.5, 0.3, 0, 2)),
    5: (cell(1.2, 2.5, 0.3, 0, 2), cell(2.3, 2.5, 0.3, 0, 2), cell(2.3, 2.5, 0.3, 0, 2)),
    6: (cell(0.5, 2.5, 0.3, 0, 2), cell(1.5, 2.5, 0.5, 0, 2), cell(1.5, 2.5, 0.5, 0, 2)),
}
TABLE_D = {
    1: (cell(0.09, 1, 0, 0, 1), cell(1, 4, 0, 0, 1), cell(0.6, 4, 0, 0, 2)),
    1.5: (cell(0.3, 1, 0, 0, 1), cell(1.2, 4, 0, 0, 1), cell(1, 4, 0, 0, 2)),
    2: (cell(0.4, 1.5, 0, 0, 1), cell(1.5, 4, 0, 0, 2), cell(1.5, 4, 0, 0, 1)),
    2.5: (cell(0.6, 2, 0, 0, 1), cell(2, 4, 0, 0, 2), cell(2, 4, 0, 0, 1)),
    3: (cell(0.6, 2, 0, 0, 1), cell(2.5, 4, 0, 0, 2), cell(2.5, 4, 0, 0, 1)),
    4: (cell(0.9, 3, 0.3, 0, 1), cell(3, 5, 0.3, 0, 2), cell(3, 5, 0.3, 0, 1)),
    5: (cell(1.2, 3, 0.3, 0, 1), cell(3.5, 6, 0.3, 0, 2), cell(3, 6, 0.3, 0, 1)),
    6: (cell(0.8, 5, 0.3, 0, 1), cell(4, 7, 0.5, 1, 3), cell(4, 7, 0.5, 1, 3)),
    8: (cell(1.1, 5, 0.3, 0, 1), cell(4.5, 7, 0.5, 2, 3), cell(4.5, 7, 0.5, 1.5, 3)),
    10: (cell(1.4, 6, 0.3, 0, 1), cell(5, 7, 1, 3, 3), cell(5, 7, 1, 3, 3)),
    12: (cell(1.8, 6, 0.3, 0, 1), cell(5.5, 8, 1, 3.5, 3), cell(7, 8, 1, 3.5, 3)),
    15: (cell(1.8, 7, 0.3, 0, 1), cell(6, 10, 1.5, 3.5, 3), cell(7, 10, 1.5, 3.5, 3)),
    20: (cell(3.9, 7, 0.3, 0, 1), cell(6.5, 10, 2, 4, 3), cell(7, 10, 2, 5, 3)),
    25: (cell(7, 10, 0.3, 0, 1), cell(7, 10, 2, 5, 3), cell(7, 12, 2, 5, 3)),
}
TABLE_E = {
    1: (cell(0.09, 1, 0, 0, 1), cell(0.6, 4, 0, 0, 2), cell(1, 4, 0, 0, 1)),
    1.5: (cell(0.14, 1, 0, 0, 1), cell(1, 4, 0, 0, 2), cell(1.2, 4, 0, 0, 1)),
    2: (cell(0.29, 1.5, 0, 0, 2), cell(1.5, 4, 0, 0, 2), cell(1.5, 4, 0, 0, 2)),
    2.5: (cell(0.4, 2, 0, 0, 2), cell(2, 4, 0, 0, 2), cell(2, 4, 0, 0, 2)),
    3: (cell(0.5, 2, 0, 0, 2), cell(2.5, 4, 0, 0, 2), cell(2.5, 4, 0, 0, 2)),
    4: (cell(0.7, 3, 0.3, 0, 2), cell(3, 5, 0.3, 0, 2), cell(3, 5, 0.3, 0, 2)),
    5: (cell(1.1, 3, 0.3, 0, 2), cell(3.5, 6, 0.3, 0, 2), cell(3.5, 6, 0.3, 0, 2)),
    6: (cell(1.5, 5, 0.3, 0, 2), cell(4, 7, 0.5, 0, 2), cell(4, 7, 0.5, 0, 2)),
    8: (cell(1.4, 5, 0.3, 0, 2), cell(4.5, 7, 0.5, 0, 2), cell(4.5, 7, 0.5, 0, 2)),
    10: (cell(1.7, 6, 0.3, 0, 2), cell(5, 7, 1, 0, 2), cell(5, 7, 1, 0, 2)),
    12: (cell(3.4, 6, 0.3, 0, 2), cell(5.5, 8, 1, 0, 2), cell(5.5, 8, 1, 0, 2)),
    15: (cell(4.2, 7, 0.3, 0, 2), cell(6, 10, 1.5, 0, 2), cell(6, 10, 1.5, 0, 2)),
    20: (cell(4.2, 7, 0.3, 0, 2), cell(6.5, 10, 2, 0, 2), cell(6.5, 10, 2, 0, 2)),
    25: (cell(7, 10, 0.3, 0, 2), cell(7, 10, 2, 0, 2), cell(7, 10, 2, 0, 2)),
}
UNSET = cell(0, 0, 0, 0, 0)

NOZZLE_CODES = {"CAU25", "CAU30", "CAU40", "CAU60", "CAU100", "CAV30", "EAU25", "EAU30", "EAU40", "EAU60",
                "EAU100", "EAV30", "EAK40", "EAQ60", "EAQ75", "EAQ95"}

# (machine flag, gas) -> {key: width}; gases other than O2 read the N2 tables.
MICROJOINT = {
    (0, "O2"): {10: 0.9, 30: 0.9, 50: 0.9, 100: 0.9, 250: 1.0},
    (0, "N2"): {10: 0.8, 20: 0.8, 30: 0.8, 40: 0.75, 250: 0.8},
    (1, "O2"): {10: 0.7, 30: 0.7, 50: 0.8, 100: 0.9, 250: 1.0},
    (1, "N2"): {20: 0.8, 30: 0.8, 40: 0.75, 50: 0.8, 60: 1.0, 250: 0.4},
}
# key -> (smallest, medium, big)
CONTOUR_SIZES = {10: (0.2, 3, 3), 15: (0.3, 3, 3), 20: (0.4, 4, 4), 25: (1, 6, 6), 30: (1, 8, 8),
                 40: (2.5, 18, 18), 50: (3, 28, 28), 60: (4, 38, 38), 80: (6, 50, 95), 100: (10, 60, 120),
                 120: (16, 100, 170), 150: (35, 200, 400), 200: (80, 300, 600), 250: (200, 1000, 1000)}
SPEEDS = {10: 15.0, 20: 12.0, 30: 8.0, 40: 6.5, 50: 4.0, 60: 3.5, 80: 2.0, 100: 1.3, 120: 1.0, 150: 0.8}
N1 = {15: 0.35, 25: 0.4, 30: 0.5, 40: 0.575, 50: 0.675}
N2 = {15: 0.7, 25: 0.85, 30: 1.0, 40: 1.15, 50: 1.35}
N3 = {15: 0.85, 20: 1.0, 25: 1.15, 30: 1.35, 50: 1.35}
K1 = {20: 0.3, 40: 0.35, 60: 0.4, 100: 0.45, 150: 0.5, 250: 0.55}
K2 = {15: 0.25, 30: 0.3, 50: 0.35, 80: 0.4, 120: 0.45}
K3 = {20: 0.25, 30: 0.3, 60: 0.35, 100: 0.4, 150: 0.45}
K4 = {20: 0.2, 30: 0.25, 50: 0.3, 250: 0.35}


def lookup_key(keys, thickness):
    """The probing rule: keys k, k + 1, ..., 1000, then 1000 down to 1, then 0."""
    k = math.trunc(10 * thickness + 0.5)
    if k <= 1000:
        for probe in range(max(k, min(keys, default=0)), 1001):
            if probe in keys:
                return probe
    for probe in range(1000, 0, -1):
        if probe in keys:
            return probe
    return 0 if 0 in keys else None


def approach_table(nozzle, gas):
    known = nozzle in NOZZLE_CODES
    if gas == "O2":
        return TABLE_A if known else TABLE_D
    return (TABLE_B if nozzle == "EAV30" else TABLE_C) if known else TABLE_E


def gas_table(gas):
    return "O2" if gas == "O2" else "N2"


def main():
    failures = []
    count = 0
    with open(sys.argv[1], encoding="utf-8") as answers:
        for line in answers:
            f = line.split()
            if not f:
                continue
            count += 1
            kind = f[0]
            if kind == "approachkeys":
                table = approach_table(f[1], f[2])
                if int(f[3]) != len(table):
                    failures.append(f"{line.strip()}: expected {len(table)} keys")
                continue
            if kind == "approach":
                nozzle, gas, key, slot = f[1], f[2], float(f[3]), int(f[4])
                got = tuple(float(v) for v in f[5:9]) + (int(f[9]),)
                row = {round(t * 10): cells for t, cells in approach_table(nozzle, gas).items()}.get(round(key))
                expected = None if row is None else (row[slot] if slot < 3 else UNSET)
                expected = None if expected is None else tuple(float(v) for v in expected[:4]) + (expected[4],)
            elif kind == "microjoint":
                table = MICROJOINT[(int(f[1]), gas_table(f[2]))]
                expected, got = table[lookup_key(table, float(f[3]))], float(f[4])
            elif kind == "contoursize":
                key = lookup_key(CONTOUR_SIZES, float(f[1]))
                expected = (key,) + tuple(float(v) for v in CONTOUR_SIZES[key])
                got = (int(f[2]),) + tuple(float(v) for v in f[3:6])
            elif kind == "speed":
                expected, got = SPEEDS[lookup_key(SPEEDS, float(f[1]))], float(f[2])
            elif kind == "kerf":
                flag, gas = int(f[2]), gas_table(f[1])
                table = {(0, "O2"): K1, (0, "N2"): K2, (1, "O2"): K3, (1, "N2"): K4}[(flag, gas)]
                expected, got = table[lookup_key(table, float(f[3]))], float(f[4])
            elif kind == "nozzle":
                flag, gas = int(f[1]), gas_table(f[2])
                table = N1 if gas == "O2" else (N3 if flag else N2)
                expected, got = table[lookup_key(table, float(f[3]))], float(f[4])
            else:
                failures.append(f"unknown answer: {line.strip()}")
                continue
            if expected != got:
                failures.append(f"{line.strip()}: expected {expected}")
    if failures:
        print("\n".join(failures[:40]))
        print(f"{len(failures)} mismatches")
        sys.exit(1)
    print(f"ok {count}")


if __name__ == "__main__":
    main()
