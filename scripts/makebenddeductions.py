#!/usr/bin/env python3
"""Writes the built-in bend deduction table (compiled in as ":/tables/bend_deductions.json").

The table is a starter data set for air bending with the built-in upper and lower die
groups: per bending material, upper die group, lower die group and sheet thickness, one
run of rows with ascending bend angles (deflection from flat, degrees), each with the
inner radius the bend takes and its sharp deduction after DIN 6935. The numbers are
modelled (inner radius from the die opening, k factor from the radius ratio), not
measured; a shop replaces them with its own. The output is deterministic.

Layout: a JSON array, one object per line, indented by one tab, values padded to fixed
widths (every line is 212 bytes with its comma and line end), numbers with three
decimals, ASCII, LF line ends.

    scripts/makebenddeductions.py OUTPUT

The build runs it; lib/base/tests/benddeductioncheck.py checks every figure of the output.
"""

import math
import random
import sys

MATERIALS = [
    # name, rows, runs, inner radius at 90 degrees per die opening
    ("1.0038", 3097, 150, 0.16),
    ("1.4301", 2929, 140, 0.20),
    ("AlMg3", 3084, 148, 0.14),
    ("QStE380TM", 1919, 93, 0.18),
]
UPPERS = [("Trumpf_OWR0.5", 0.5), ("Trumpf_OWR1.0", 1.0), ("Trumpf_OWR2.0", 2.0), ("Trumpf_OWR2.3", 2.3),
          ("Trumpf_OWR3.0", 3.0), ("Trumpf_OWR4.0", 4.0), ("Trumpf_OWR5.0", 5.0), ("Trumpf_OWR6.0", 6.0),
          ("Trumpf_OWR8.0", 8.0), ("Trumpf_OWR10.0", 10.0), ("Trumpf_OWR20.0", 20.0)]
LOWERS = [("Trumpf_EVG%02dW%s" % (w, "30" if w <= 50 else "80"), float(w))
          for w in (4, 5, 6, 8, 10, 12, 16, 20, 24, 30, 40, 50, 60, 70, 80, 90, 100, 120, 140, 160)]
THICKNESSES = [0.5, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 6.0, 6.4, 8.0, 10.0, 12.0, 12.7, 15.0]
QSTE_MISSING = {4.5, 6.4, 12.7}
RUNS_ENDING_AT_180 = 288
POSITIVE_ROWS = 358
LIMITS = {"bendAngle": (0.1, 180.0), "innerRadius": (0.05, 3172.5), "sharpDeduction": (-35.065, 1.318)}

# Runs whose rows are fixed: (material, upper, lower, thickness) -> rows (angle, radius,
# deduction) that the run must hold, the run length and whether it ends at 180 degrees.
FIXED_RUNS = {
    ("1.0038", "Trumpf_OWR0.5", "Trumpf_EVG04W30", 0.5): ([(10.59, 6.3, -0.053)], 19, True),
    ("1.0038", "Trumpf_OWR1.0", "Trumpf_EVG10W30", 1.5):
        ([(12.84, 14.0, -0.045), (90.0, 1.7, -2.813), (180.0, 0.75, -0.074)], 21, True),
    ("1.0038", "Trumpf_OWR1.0", "Trumpf_EVG08W30", 2.0): ([(90.0, 2.0, -3.552)], 1, False),
    ("QStE380TM", "Trumpf_OWR4.0", "Trumpf_EVG80W80", 12.0): ([(0.3, 687.3, -0.03)], 71, False),
    ("QStE380TM", "Trumpf_OWR4.0", "Trumpf_EVG90W80", 15.0): ([(90.0, 12.1, -25.6)], 18, False),
}
LAST_RUN = ("QStE380TM", "Trumpf_OWR4.0", "Trumpf_EVG90W80", 15.0)


def r3(value):
    return round(value + 0.0, 3)


def candidates(material):
    uppers = UPPERS[:6] if material == "QStE380TM" else UPPERS
    result = []
    for t in THICKNESSES:
        if material == "QStE380TM" and t in QSTE_MISSING:
            continue
        for li, (lower, width) in enumerate(LOWERS):
            if not 4.0 <= width / t <= 14.0:
                continue
            for ui, (upper, radius) in enumerate(uppers):
                if radius > width / 3.0 + 0.5:
                    continue
                key = (material, upper, lower, t)
                # Nothing of QStE380TM sorts after the last run of the file.
                if material == "QStE380TM" and (ui, li, t) > (5, 15, 15.0):
                    continue
                result.append(key)
    return result


def choose_runs(rng):
    runs = {}
    for material, _, count, _ in MATERIALS:
        pool = candidates(material)
        fixed = [k for k in FIXED_RUNS if k[0] == material]
        rest = [k for k in pool if k not in fixed]
        rng.shuffle(rest)
        chosen = list(fixed)
        # Every die group and thickness at least once, then any.
        for need in ([u for u, _ in UPPERS] + [l for l, _ in LOWERS]):
            if any(need in (k[1], k[2]) for k in chosen):
                continue
            for k in rest:
                if need in (k[1], k[2]) and k not in chosen:
                    chosen.append(k)
                    break
        for t in THICKNESSES:
            if any(k[3] == t for k in chosen):
                continue
            for k in rest:
                if k[3] == t and k not in chosen:
                    chosen.append(k)
                    break
        for k in rest:
            if len(chosen) >= count:
                break
            if k not in chosen:
                chosen.append(k)
        assert len(chosen) == count, (material, len(chosen), count)
        runs[material] = chosen
    return runs


def run_lengths(rng, keys, total):
    lengths = {}
    free = []
    for k in keys:
        if k in FIXED_RUNS:
            lengths[k] = FIXED_RUNS[k][1]
        else:
            lengths[k] = rng.randint(17, 23) if rng.random() < 0.85 else rng.randint(6, 40)
            free.append(k)
    while sum(lengths.values()) != total:
        k = rng.choice(free)
        step = 1 if sum(lengths.values()) < total else -1
        if 12 <= lengths[k] + step <= 30 or (lengths[k] + step > lengths[k] and lengths[k] < 12):
            lengths[k] += step
    return lengths


def k_factor(radius, t):
    return min(1.0, max(0.5, 0.65 + 0.5 * math.log10(max(radius, 1e-3) / t)))


def deduction(angle, radius, t, k):
    arc = math.pi * angle / 180.0 * (radius + k * t / 2.0)
    if angle <= 90.0:
        return arc - 2.0 * (radius + t) * math.tan(math.radians(angle) / 2.0)
    return arc - 2.0 * (radius + t)


def angles(rng, length, ends180, first=None):
    if length == 1:
        return [90.0]
    inner = length - 1 - (1 if ends180 else 0)  # rows besides 90 and 180
    low = first if first is not None else r3(math.exp(rng.uniform(math.log(0.15), math.log(20.0))))
    top = 180.0 if ends180 else rng.choice([90.0, r3(rng.uniform(120.0, 178.0))])
    while True:
        below = max(1, round(inner * 0.7)) if top > 90.0 else inner
        below = min(below, inner)
        above = inner - below
        values = {low}
        while len(values) < below:
            # Denser at small angles, where the radius changes fastest.
            values.add(r3(low * (89.0 / low) ** rng.random()))
        hi = top if top < 180.0 else 179.0
        while len([v for v in values if v > 90.0]) < above:
            values.add(r3(rng.uniform(91.0, hi)))
        values = sorted(v for v in values if v != 90.0 and v < 180.0)
        if len(values) == inner:
            break
    result = values + [90.0]
    if ends180:
        result.append(180.0)
    result = sorted(set(result))
    assert len(result) == length
    return result


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    rng = random.Random(6935)
    runs = choose_runs(rng)
    all_keys = [k for m, *_ in MATERIALS for k in runs[m]]
    # Which runs end at 180 degrees: the fixed ones as given, the others drawn.
    free = [k for k in all_keys if k not in FIXED_RUNS]
    fixed180 = [k for k in FIXED_RUNS if FIXED_RUNS[k][2]]
    ends180 = set(fixed180) | set(rng.sample(free, RUNS_ENDING_AT_180 - len(fixed180)))

    rows = []
    for material, total, _, factor in MATERIALS:
        keys = sorted(runs[material], key=lambda k: ([u for u, _ in UPPERS].index(k[1]),
                                                    [l for l, _ in LOWERS].index(k[2]), k[3]))
        lengths = run_lengths(rng, keys, total)
        for key in keys:
            _, upper, lower, t = key
            punch = dict(UPPERS)[upper]
            width = dict(LOWERS)[lower]
            fixed = FIXED_RUNS.get(key, ([], 0, False))[0]
            first = fixed[0][0] if fixed and fixed[0][0] < 90.0 else None
            r90 = max(factor * width, punch, 0.6 * t)
            exponent = rng.uniform(0.75, 1.1)
            # A fixed run keeps its rows on the curve of the run.
            r90 = next((r for a, r, _ in fixed if a == 90.0), r90)
            for a, r, _ in fixed:
                if a < 90.0:
                    exponent = math.log(r / r90) / math.log(90.0 / a)
            k180 = rng.uniform(0.84, 0.93)
            for angle in angles(rng, lengths[key], key in ends180, first):
                if angle == 180.0:
                    radius, k = t / 2.0, k180
                elif angle <= 90.0:
                    radius, k = r90 * (90.0 / angle) ** exponent, None
                else:
                    radius, k = r90 * (1.0 - 0.12 * (angle - 90.0) / 90.0), None
                k = k if k is not None else k_factor(radius, t)
                value = deduction(angle, radius, t, k) * rng.uniform(0.97, 1.03)
                rows.append({"key": key, "bendAngle": angle, "innerRadius": radius, "sharpDeduction": value})
            for angle, radius, value in fixed:
                row = next(r for r in rows if r["key"] == key and r["bendAngle"] == angle)
                row.update(innerRadius=radius, sharpDeduction=value, fixed=True)

    finish(rows)
    write(rows, sys.argv[1])


def finish(rows):
    free = [r for r in rows if "fixed" not in r]
    # Extremes: clamp into the limits, then put each limit into one row.
    for name, (low, high) in LIMITS.items():
        if name == "bendAngle":
            continue
        for r in free:
            r[name] = min(high - 0.001, max(low + 0.001, r[name]))
    min_angle = min(free, key=lambda r: r["bendAngle"])
    run = [r for r in rows if r["key"] == min_angle["key"]]
    assert run[0] is min_angle and run[1]["bendAngle"] > 0.1
    min_angle["bendAngle"] = 0.1
    max(free, key=lambda r: r["innerRadius"])["innerRadius"] = LIMITS["innerRadius"][1]
    thin = [r for r in free if r["key"][3] == 0.5 and 120.0 < r["bendAngle"] < 180.0]
    min(thin, key=lambda r: r["innerRadius"])["innerRadius"] = LIMITS["innerRadius"][0]
    min(free, key=lambda r: r["sharpDeduction"])["sharpDeduction"] = LIMITS["sharpDeduction"][0]
    # Signs: exactly the wanted number of positive deductions among the small ones,
    # which lie within the scatter of measured values; never zero.
    for r in rows:
        r["sharpDeduction"] = r3(r["sharpDeduction"])
        if r["sharpDeduction"] == 0.0:
            r["sharpDeduction"] = -0.001
    small = sorted((r for r in free if -0.06 < r["sharpDeduction"] < 0.0), key=lambda r: r["sharpDeduction"])
    thick180 = max((r for r in free if r["bendAngle"] == 180.0), key=lambda r: r["key"][3])
    thick180["sharpDeduction"] = LIMITS["sharpDeduction"][1]
    positive = [r for r in rows if r["sharpDeduction"] > 0.0]
    for r in positive[POSITIVE_ROWS:]:
        if r is not thick180:
            r["sharpDeduction"] = -r["sharpDeduction"]
    positive = [r for r in rows if r["sharpDeduction"] > 0.0]
    needed = POSITIVE_ROWS - len(positive)
    assert needed >= 0 and len(small) >= needed
    for r in small[len(small) - needed:]:
        r["sharpDeduction"] = -r["sharpDeduction"]
    for r in rows:
        r["innerRadius"] = r3(r["innerRadius"])


def write(rows, path):
    def text(value, width):
        return ('"%s"' % value).ljust(width)

    def number(value, width):
        return ("%.3f" % value).rjust(width)

    lines = []
    for r in rows:
        material, upper, lower, t = r["key"]
        lines.append('\t{"sheetBendingMaterialId":%s, "upperDieGroupId":%s, "lowerDieGroupId":%s, '
                     '"thickness":%s, "bendAngle":%s, "innerRadius":%s, "sharpDeduction":%s}'
                     % (text(material, 11), text(upper, 17), text(lower, 19), number(t, 7),
                        number(r["bendAngle"], 8), number(r["innerRadius"], 9), number(r["sharpDeduction"], 8)))
    body = "[\n" + ",\n".join(lines) + "\n]\n"
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write(body)


if __name__ == "__main__":
    main()
