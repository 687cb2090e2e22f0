#!/usr/bin/python3
"""Checks box packings on their own, without the engine.

  packcheck.py CASES   one case per line, a JSON object:
                       {"name": ..., "bin": [x0, y0, z0, x1, y1, z1],
                        "boxes": [[x0, y0, z0, x1, y1, z1, weight], ...],
                        "maxWeight": w, "bins": [[[index, x, y, z], ...], ...]}

  packcheck.py --driver PROGRAM
                       runs PROGRAM (the JSON driver of the engine, packing_bench) on instances
                       made here by guillotine cuts of k bins (optimum k) and on refused
                       input; exits with 1 on any failure

For every case prints "ok NAME" or "fail NAME: REASON". A packing is valid when every input
box appears exactly once, every box lies inside the bin (positions are relative to the
bin's lower corner), no two boxes of one bin share interior volume (touching faces are
allowed), and with a positive maximum weight no bin holds more.
"""

import json
import random
import subprocess
import sys


def problems(case):
    x0, y0, z0, x1, y1, z1 = case["bin"]
    size = (x1 - x0, y1 - y0, z1 - z0)
    boxes = case["boxes"]
    seen = [0] * len(boxes)
    for number, content in enumerate(case["bins"]):
        placed = []
        weight = 0
        for index, x, y, z in content:
            if not 0 <= index < len(boxes):
                yield f"bin {number}: no input box {index}"
                continue
            seen[index] += 1
            b = boxes[index]
            extent = (b[3] - b[0], b[4] - b[1], b[5] - b[2])
            weight += b[6]
            lower = (x, y, z)
            if any(lower[a] < 0 or lower[a] + extent[a] > size[a] for a in range(3)):
                yield f"box {index} at {lower} with extents {extent} leaves the bin {size}"
            for other, olower, oextent in placed:
                if all(lower[a] < olower[a] + oextent[a] and olower[a] < lower[a] + extent[a] for a in range(3)):
                    yield f"boxes {other} and {index} overlap in bin {number}"
            placed.append((index, lower, extent))
        if case["maxWeight"] > 0 and weight > case["maxWeight"]:
            yield f"bin {number} weighs {weight} > {case['maxWeight']}"
    for index, count in enumerate(seen):
        if count != 1:
            yield f"box {index} appears {count} times"


def guillotine(k, pieces, size, rng):
    """k bins of `size` cut at random into about `pieces` boxes each, in random order."""
    boxes = []
    for _ in range(k):
        parts = [list(size)]
        for _ in range(50 * pieces):
            if len(parts) >= pieces:
                break
            part = rng.choice(parts)
            axis = rng.randrange(3)
            if part[axis] < 2:
                continue
            cut = rng.randint(1, part[axis] - 1)
            rest = list(part)
            rest[axis] -= cut
            part[axis] = cut
            parts.append(rest)
        for dx, dy, dz in parts:
            x, y, z = (rng.randint(-50, 50) for _ in range(3))
            boxes.append([x, y, z, x + dx, y + dy, z + dz, rng.randint(1, 9)])
    rng.shuffle(boxes)
    return boxes


def drive(program, instance):
    run = subprocess.run([program], input=json.dumps(instance), capture_output=True, text=True, timeout=120)
    return json.loads(run.stdout)


def driver_checks(program):
    rng = random.Random(38)
    failures = 0
    for k in (1, 2, 3):
        for trial in range(3):
            size = (60, 50, 40)
            case = {"name": f"guillotine k={k} trial {trial}", "bin": [0, 0, 0, *size],
                    "boxes": guillotine(k, 6, size, rng), "maxWeight": 0, "timeLimitMs": 0}
            case["bins"] = drive(program, case).get("bins", [])
            found = list(problems(case))
            if not found and len(case["bins"]) != k:
                found = [f"{len(case['bins'])} bins, optimum {k}"]
            failures += bool(found)
            print(f"ok {case['name']}" if not found else f"fail {case['name']}: {found[0]}")
    # With weights: every bin within the maximum, bins still in the bin's frame.
    boxes = guillotine(2, 8, (60, 50, 40), rng)
    case = {"name": "weights", "bin": [10, 20, 30, 70, 70, 70], "boxes": boxes, "maxWeight": 20, "timeLimitMs": 200}
    case["bins"] = drive(program, case).get("bins", [])
    found = list(problems(case)) or ([] if case["bins"] else ["no bins"])
    failures += bool(found)
    print("ok weights" if not found else f"fail weights: {found[0]}")
    refused = [("too wide", [[0, 0, 0, 61, 1, 1, 0]], "Width of bin too small."),
               ("flat", [[0, 3, 0, 1, 3, 1, 0]], "Height of bin too small."),
               ("too many", [[0, 0, 0, 1, 1, 1, 0]] * 10000, "too big instance")]
    for name, boxes, message in refused:
        answer = drive(program, {"bin": [0, 0, 0, 60, 50, 40], "boxes": boxes, "maxWeight": 0, "timeLimitMs": 0})
        ok = answer == {"error": message}
        failures += not ok
        print(f"ok {name}" if ok else f"fail {name}: {answer}")
    return 1 if failures else 0


def main():
    if sys.argv[1] == "--driver":
        sys.exit(driver_checks(sys.argv[2]))
    for line in open(sys.argv[1]):
        if not line.strip():
            continue
        case = json.loads(line)
        found = list(problems(case))
        print(f"ok {case['name']}" if not found else f"fail {case['name']}: {found[0]}")


if __name__ == "__main__":
    main()
