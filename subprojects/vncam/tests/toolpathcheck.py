"""Rebuilds the toolpath of the NC program of an LST job and compares it with the
movements that the program was made from.

Usage: toolpathcheck.py FILE. FILE is the LST text, read by lstreader; FILE.moves holds one
movement a line: "L x0 y0 x1 y1" for a line, "A x0 y0 x1 y1 cx cy T" for an arc with T 2
counter-clockwise or 3 clockwise. The program is the NC text of the first row of the
"PROGRAMM" block, absolute coordinates. Every G1, G2 or G3 line must bring the head to the
movement's end within 1e-3 (an axis left out keeps its value); an arc's centre (start plus
I and J) lies equally far from both ends within 2e-3 and within 3e-3 of the movement's
centre, and its G word gives its turning.
Prints "ok N" with the largest radius difference (exit 0), or the mismatches (exit 1).
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lstreader  # noqa: E402

END_TOLERANCE = 1e-3
RADIUS_TOLERANCE = 2e-3
# The written centre may move by a step of the text's last decimal to keep the radii equal.
CENTRE_TOLERANCE = 3e-3


def motions(words):
    """The G motion word and the axis values of a line (None when it has no motion)."""
    motion, values = None, {}
    for w in words:
        if w in ("G1", "G2", "G3"):
            motion = int(w[1])
        elif w and w[0] in "XYIJ" and len(w) > 1:
            values[w[0]] = float(w[1:])
    return motion, values


def main():
    path = sys.argv[1]
    with open(path, newline="", encoding="utf-8") as f:
        job = lstreader.read(f.read())
    moves = [line.split() for line in open(path + ".moves")]
    row = job.blocks()["PROGRAMM"][0].rows[0]
    problems, x, y, k, worst = [], None, None, 0, 0.0
    for number, words in lstreader.nc_lines(row.text):
        motion, v = motions(words)
        if motion is None:
            continue
        if k >= len(moves):
            problems.append(f"N{number}: more motions than movements")
            break
        move = moves[k]
        k += 1
        if (x is None and "X" not in v) or (y is None and "Y" not in v):
            problems.append(f"N{number}: an axis left out before the position is known")
            break
        sx, sy = x, y
        x, y = v.get("X", x), v.get("Y", y)
        ex, ey = float(move[3]), float(move[4])
        if abs(x - ex) > END_TOLERANCE or abs(y - ey) > END_TOLERANCE:
            problems.append(f"N{number}: head at ({x}, {y}), movement ends at ({ex}, {ey})")
        if move[0] == "L":
            if motion != 1:
                problems.append(f"N{number}: G{motion} for a line")
            continue
        expected = 3 if move[7] == "2" else 2
        if motion != expected:
            problems.append(f"N{number}: G{motion} for an arc of type {move[7]}")
        if sx is None:
            problems.append(f"N{number}: an arc from an unknown position")
            continue
        cx, cy = sx + v.get("I", 0.0), sy + v.get("J", 0.0)
        r0, r1 = math.hypot(sx - cx, sy - cy), math.hypot(x - cx, y - cy)
        worst = max(worst, abs(r0 - r1))
        if abs(r0 - r1) > RADIUS_TOLERANCE:
            problems.append(f"N{number}: the arc's ends lie {r0} and {r1} from its centre")
        if abs(cx - float(move[5])) > CENTRE_TOLERANCE or abs(cy - float(move[6])) > CENTRE_TOLERANCE:
            problems.append(f"N{number}: centre ({cx}, {cy}), movement's ({move[5]}, {move[6]})")
    if k != len(moves):
        problems.append(f"{k} motions for {len(moves)} movements")
    if problems:
        print("\n".join(problems[:20]))
        sys.exit(1)
    print(f"ok {k} (largest radius difference {worst:.6f})")


if __name__ == "__main__":
    main()
