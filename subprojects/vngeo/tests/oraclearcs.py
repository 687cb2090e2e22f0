"""Contours of lines and arcs as point lists, shared by the shapely scripts of the geometry
tests and benchmarks.

A contour is a list of segment tokens: "L x0 y0 x1 y1" and "A x0 y0 x1 y1 cx cy ccw|cw". An
arc whose ends coincide is a full circle. Each segment contributes its start point and, for
an arc, the points inside it; the end point is the next segment's start.
"""

import math

COINCIDENT_SQUARED = 1e-8  # squared distance below which an arc's ends are one point


def arc_points(x0, y0, x1, y1, cx, cy, turning, sagitta, max_step=math.pi / 2):
    """The arc from its start up to (not including) its end, with chords at most `sagitta`
    from the true arc and at most `max_step` radians long."""
    r = math.hypot(x0 - cx, y0 - cy)
    a0 = math.atan2(y0 - cy, x0 - cx)
    if (x1 - x0) ** 2 + (y1 - y0) ** 2 < COINCIDENT_SQUARED:
        sweep = 2 * math.pi
    else:
        a1 = math.atan2(y1 - cy, x1 - cx)
        sweep = a1 - a0 if turning == "ccw" else a0 - a1
        if sweep <= 0:
            sweep += 2 * math.pi
    sense = 1.0 if turning == "ccw" else -1.0
    step = min(max_step, 2 * math.acos(1 - sagitta / r)) if sagitta < r else max_step
    steps = max(2, int(math.ceil(sweep / step)))
    return [(cx + r * math.cos(a0 + sense * sweep * k / steps),
             cy + r * math.sin(a0 + sense * sweep * k / steps)) for k in range(steps)]


def contour_points(tokens, sagitta, max_step=math.pi / 2):
    """The closed contour of the segment tokens as a point list (first point not repeated)."""
    points = []
    i = 0
    while i < len(tokens):
        kind = tokens[i]
        if kind == "L":
            points.append((float(tokens[i + 1]), float(tokens[i + 2])))
            i += 5
        elif kind == "A":
            x0, y0, x1, y1, cx, cy = (float(t) for t in tokens[i + 1:i + 7])
            points.extend(arc_points(x0, y0, x1, y1, cx, cy, tokens[i + 7], sagitta, max_step))
            i += 8
        else:
            raise ValueError("unknown segment kind " + kind)
    return points
