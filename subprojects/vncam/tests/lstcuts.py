"""What the NC programs of an LST file cut, for the tests: the BD ... ED sections of a file
of several jobs (each read by lstreader), the stretches cut with the laser on (from
TC_LASER_ON to TC_LASER_OFF, absolute G1, G2 and G3 moves), their points with the arcs
sampled, and which of them run along given contours (shapely rings).
"""

import math
import os
import sys

from shapely.geometry import Point

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lstreader  # noqa: E402


def sections(text):
    """The BD ... ED sections of an LST file, each read by the LST reader."""
    parts = text.split("ED\r\n")
    if parts[-1] != "":
        raise lstreader.LstError("text after the last ED")
    return [lstreader.read(p + "ED\r\n") for p in parts[:-1]]


def events(text):
    """The NC program's laser switches and moves in program order: ("on", its arguments as
    text), ("off",), and ("move", motion, start, end, centre or None, clockwise) for every
    absolute G0 to G3 move (the start is None before the first position is known)."""
    x, y = None, None
    for _, words in lstreader.nc_lines(text):
        joined = " ".join(words)
        if joined.startswith("TC_LASER_ON"):
            yield "on", joined[joined.index("(") + 1:joined.rindex(")")].split(",")
        elif joined.startswith("TC_LASER_OFF"):
            yield ("off",)
        motion, v = None, {}
        for w in words:
            if w in ("G0", "G1", "G2", "G3"):
                motion = int(w[1])
            elif w and w[0] in "XYIJ" and len(w) > 1:
                try:
                    v[w[0]] = float(w[1:])
                except ValueError:
                    pass
        if motion is None:
            continue
        nx, ny = v.get("X", x), v.get("Y", y)
        start = (x, y) if x is not None else None
        centre = (x + v.get("I", 0.0), y + v.get("J", 0.0)) if motion in (2, 3) and start else None
        yield "move", motion, start, (nx, ny), centre, motion == 2
        x, y = nx, ny


def laser_cuts(text):
    """The stretches of the NC program cut with the laser on: lists of (start, end,
    centre or None, clockwise) per laser-on, in program order."""
    pieces, current, on = [], None, False
    for event in events(text):
        if event[0] == "on":
            on, current = True, []
            pieces.append(current)
        elif event[0] == "off":
            on = False
        else:
            _, motion, start, end, centre, clockwise = event
            if on and motion != 0 and start is not None:
                current.append((start, end, centre, clockwise))
    return pieces


def cut_points(piece, step=0.5):
    """The points of one laser-on stretch, arcs sampled every `step` mm."""
    points = []
    for (x0, y0), (x1, y1), centre, clockwise in piece:
        if centre is None:
            points += [(x0, y0), (x1, y1)]
            continue
        cx, cy = centre
        r = math.hypot(x0 - cx, y0 - cy)
        a0, a1 = math.atan2(y0 - cy, x0 - cx), math.atan2(y1 - cy, x1 - cx)
        sweep = (a1 - a0) % (2 * math.pi)
        if clockwise:
            sweep = sweep - 2 * math.pi if sweep > 0 else -2 * math.pi
        elif sweep == 0:
            sweep = 2 * math.pi
        steps = max(4, int(abs(sweep) * r / step))
        points += [(cx + r * math.cos(a0 + sweep * k / steps), cy + r * math.sin(a0 + sweep * k / steps))
                   for k in range(steps + 1)]
    return points


def cut_order(program_text, contours, tolerance=0.05):
    """For every contour ring: the laser-on stretches that run along it (most of the
    stretch's points on the ring) and the share of the ring they cover."""
    pieces = laser_cuts(program_text)
    sampled = [cut_points(piece) for piece in pieces]
    boxes = [(min(x for x, _ in ps), min(y for _, y in ps), max(x for x, _ in ps), max(y for _, y in ps)) if ps else None
             for ps in sampled]
    result = []
    for ring in contours:
        hits, covered = [], 0.0
        x0, y0, x1, y1 = ring.bounds
        for k, points in enumerate(sampled):
            box = boxes[k]
            # A stretch whose box stays clear of the ring's box has no point on it.
            if box is None or box[0] > x1 + tolerance or box[2] < x0 - tolerance or box[1] > y1 + tolerance \
                    or box[3] < y0 - tolerance:
                continue
            on = [p for p in points if ring.distance(Point(p)) < tolerance]
            if len(on) >= max(2, 0.5 * len(points)):
                hits.append(k)
                for (a, b) in zip(points, points[1:]):
                    if ring.distance(Point(a)) < tolerance and ring.distance(Point(b)) < tolerance:
                        covered += math.dist(a, b)
        result.append((hits, covered / ring.length))
    return result, pieces
