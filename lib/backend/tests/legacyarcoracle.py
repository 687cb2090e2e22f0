"""Segments of the legacy stored form (class version 0) as the hook value reader must
rebuild them, computed with Python's math.

Reads lines "kind fx fy tx ty cx cy" (kind: 0 line, 1 arc counter-clockwise, 2 arc
clockwise, anything else a line) from the file named first and writes one line
"type cx cy radius length" per segment (type 1 line, 2 arc ccw, 3 arc cw) to the second.
"""

import math
import sys

COINCIDENT_SQUARED = 1e-8


def circle_intersections(c1, r1, c2, r2):
    """The two points on both circles: left of the direction c1 -> c2 first."""
    dx, dy = c2[0] - c1[0], c2[1] - c1[1]
    d2 = dx * dx + dy * dy
    h = r1 * r1 + d2 - r2 * r2
    foot = (c1[0] + dx * h / (2 * d2), c1[1] + dy * h / (2 * d2))
    k = math.sqrt(max(0.0, 4 * d2 * r1 * r1 - h * h)) / (2 * d2)
    return (foot[0] - dy * k, foot[1] + dx * k), (foot[0] + dy * k, foot[1] - dx * k)


def arc(kind, f, t, proposed):
    seg_type = 2 if kind == 1 else 3
    l = (t[0] - f[0]) ** 2 + (t[1] - f[1]) ** 2
    r0 = math.dist(f, proposed)
    r1 = math.dist(t, proposed)
    if l < COINCIDENT_SQUARED:
        centre, radius = proposed, r0
    else:
        u = (r0 + r1) / 2
        if l >= 4 * u * u:
            radius, centre = math.sqrt(l) / 2, ((f[0] + t[0]) / 2, (f[1] + t[1]) / 2)
        else:
            radius = u
            left, right = circle_intersections(f, u, t, u)
            centre = right if math.dist(right, proposed) < math.dist(left, proposed) else left
    if l < COINCIDENT_SQUARED:
        sweep = 2 * math.pi if seg_type == 2 else -2 * math.pi
    else:
        sweep = (math.atan2(t[1] - centre[1], t[0] - centre[0])
                 - math.atan2(f[1] - centre[1], f[0] - centre[0]))
        if seg_type == 2 and sweep <= 0:
            sweep += 2 * math.pi
        if seg_type == 3 and sweep >= 0:
            sweep -= 2 * math.pi
    return seg_type, centre, radius, abs(sweep) * radius


def main():
    with open(sys.argv[1]) as cases, open(sys.argv[2], "w") as answer:
        for line in cases:
            if not line.strip():
                continue
            kind, fx, fy, tx, ty, cx, cy = line.split()
            kind = int(kind)
            f, t = (float(fx), float(fy)), (float(tx), float(ty))
            if kind in (1, 2):
                seg_type, centre, radius, length = arc(kind, f, t, (float(cx), float(cy)))
            else:
                seg_type, centre, radius, length = 1, (0.0, 0.0), -1.0, math.dist(f, t)
            answer.write(f"{seg_type} {centre[0]!r} {centre[1]!r} {radius!r} {length!r}\n")


if __name__ == "__main__":
    main()
