"""Where the NC program of an LST job enters its contours, checked against the parts as
shapely sees them: for every laser-on after a laser-off (a pierce, or a start on an existing
kerf) the point where the laser comes on and the lead-in from there to the contour.

A lead-in runs from that point to where the cut starts to follow a contour of a part. It is
sound when its first point lies in the scrap with the kerf's half width to spare (outside
every part's material, so outside the part for an outline and inside the hole for a hole),
and when the whole lead-in keeps that spare from the material, except near the contour's
start, where it meets the contour: within the kerf (and the radius of a lead-in arc, which
arrives along the contour) of that start.
"""

import math
import os
import sys

from shapely.geometry import LineString, Point
from shapely.ops import unary_union

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lstcuts  # noqa: E402

# The job's coordinates have three decimals.
TOLERANCE = 1e-3
# How far a cut that follows a contour may stray from the contour as the reader draws it:
# the rounding of the job's coordinates, of its arcs' centres and of the drawing's arcs.
ALONG = 5e-3


def entries(program_text):
    """The laser's entries into the work: per laser-on after a laser-off, the point where it
    comes on, whether it pierces, and the moves cut from there to the next laser-off, each
    (start, end, centre or None, clockwise, sampled points)."""
    result, current, off, at = [], None, True, None
    for event in lstcuts.events(program_text):
        if event[0] == "on":
            if off:
                pierce = len(event[1]) >= 3 and event[1][2].strip() not in ("0", "")
                current = {"at": at, "pierce": pierce, "moves": []}
                result.append(current)
            off = False
        elif event[0] == "off":
            off, current = True, None
        else:
            _, motion, start, end, centre, clockwise = event
            if current is not None and motion != 0 and start is not None:
                points = lstcuts.cut_points([(start, end, centre, clockwise)], 0.05)
                current["moves"].append((start, end, centre, clockwise, points))
            at = end
    return result


def _on_rings(points, boundary):
    return all(boundary.distance(Point(p)) < ALONG for p in points)


def check(program_text, parts, kerf):
    """The faults of the lead-ins of an NC program: a list of texts, empty when every entry
    is sound. parts: the placed parts' material as shapely polygons (with their holes);
    kerf: the width of the cut."""
    material = unary_union(parts)
    boundary = material.boundary
    spare = kerf / 2 - TOLERANCE
    faults = []
    for k, entry in enumerate(entries(program_text)):
        at = entry["at"]
        moves = entry["moves"]
        where = "entry %d at (%.3f, %.3f)" % (k, at[0], at[1])
        if not moves:
            continue
        # The lead-in ends where the next move runs along a contour.
        end = None
        for i in range(len(moves)):
            if _on_rings([moves[i][1]], boundary) and (i + 1 == len(moves) or _on_rings(moves[i + 1][4], boundary)):
                end = i
                break
        if _on_rings(moves[0][4], boundary):
            # The cut starts on the contour itself: only a start on an existing kerf may.
            if entry["pierce"]:
                faults.append(where + ": pierced on a contour")
            continue
        if end is None:
            faults.append(where + ": the lead-in reaches no contour")
            continue
        gap = material.distance(Point(at))
        if material.contains(Point(at)):
            faults.append(where + ": pierced inside a part's material (%.3f mm deep)" % boundary.distance(Point(at)))
            continue
        if gap < spare:
            faults.append(where + ": pierced %.3f mm from a part, less than half the kerf" % gap)
            continue
        lead = moves[:end + 1]
        points = [p for move in lead for p in move[4]]
        start = lead[-1][1]
        radius = max([math.hypot(m[0][0] - m[2][0], m[0][1] - m[2][1]) for m in lead if m[2] is not None] or [0.0])
        away = material.difference(Point(start).buffer(kerf + radius + TOLERANCE))
        clearance = LineString(points).distance(away) if not away.is_empty else math.inf
        if clearance < spare:
            faults.append(where + ": the lead-in to (%.3f, %.3f) comes %.3f mm near a part, less than half the kerf"
                          % (start[0], start[1], clearance))
    return faults
