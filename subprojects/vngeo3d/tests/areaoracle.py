#!/usr/bin/python3
"""Outside reference for the area tests (arguments: request file, answer file): builds regions (faces with holes, bounded by
lines and arcs, the arcs densified finely) and answers areas, booleans, half-plane splits
and symmetric differences through shapely (GEOS).

Request lines (numbers as text); a ring is a list of segments
"L x0 y0 x1 y1" and "A x0 y0 x1 y1 cx cy ccw|cw":
  face ID <ring>                 add a face with that outer ring to region ID
  hole ID <ring>                 add a hole to the last face of region ID
  empty ID                       define region ID as the empty region
  op OUT A B union|intersection|difference|symdiff
                                 define OUT from regions A and B
  half OUT A x0 y0 x1 y1 left|right
                                 define OUT as the part of A on that side of the line
  area ID                     -> area ID <area> <boundary length>
  bounds ID                   -> bounds ID minx miny maxx maxy
  xor A B                     -> xor A B <area of the symmetric difference>
  beyond A B D                -> beyond A B <area of the symmetric difference farther than D
                                 from A's boundary>
  apart ID D                  -> apart ID 1|0: whether no two sides of the region's rings come
                                 nearer than D, but for neighbours at their common corner
                                 (each one's other end at least D from the other side)
  valid ID                    -> valid ID 1|0 <GEOS's reason>: whether the faces of region ID, as
                                 given (not united), make a valid multipolygon for GEOS
  cells ID DX DY ANGLE I J ...   define ID as GEOS's union of the unit squares [I, I + 1] x [J, J + 1],
                                 turned by ANGLE about the origin and moved by (DX, DY)
  rings ID                    -> rings ID then, for each polygon of ID, "F n x y ..." for its shell
                                 and "H n x y ..." for each hole (n points, the first not repeated)
  stray A B D                 -> stray A B <the length of either region's boundary that lies
                                 farther than D from the other's boundary: 0 where their
                                 Hausdorff distance is at most D>
"""

import math
import os
import sys

from shapely.geometry import LineString, MultiPolygon, Point, Polygon
from shapely.ops import unary_union
from shapely.validation import explain_validity

# The arcs' densification is shared with the 2-D oracle, beside the 2-D core's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "vngeo", "tests"))
from oraclearcs import contour_points  # noqa: E402
from shapelyrequests import request_words, write_answers  # noqa: E402

MAX_ARC_STEP = 1e-2  # radians between densified arc points at most
MAX_SAGITTA = 1e-5  # largest gap between a densified arc and the true one


def region_of(faces):
    polygons = [Polygon(shell, holes) for shell, holes in faces]
    return unary_union(polygons) if polygons else MultiPolygon()


def areal(geometry):
    """The polygons of a result; operands that touch leave lines and points as well."""
    if geometry.geom_type in ("Polygon", "MultiPolygon"):
        return geometry
    parts = [g for g in getattr(geometry, "geoms", []) if g.geom_type in ("Polygon", "MultiPolygon")]
    return unary_union(parts) if parts else MultiPolygon()


def rings_apart(faces, d):
    """The sides of the rings, sorted by their left end, against those that start before
    they end (widened by d)."""
    sides = []
    for shell, holes in faces:
        for ring in [shell] + holes:
            n = len(ring)
            for k in range(n):
                sides.append((len(sides) - k, k, n, ring[k], ring[(k + 1) % n]))
    lines = [LineString([a, b]) for (_, _, _, a, b) in sides]
    order = sorted(range(len(sides)), key=lambda i: lines[i].bounds[0])
    for x, i in enumerate(order):
        ring_i, k_i, n_i, a_i, b_i = sides[i]
        reach = lines[i].bounds[2] + d
        for j in order[x + 1:]:
            if lines[j].bounds[0] > reach:
                break
            if lines[i].distance(lines[j]) >= d:
                continue
            ring_j, k_j, n_j, a_j, b_j = sides[j]
            if ring_i != ring_j or n_i < 3 or (k_j != (k_i + 1) % n_i and k_i != (k_j + 1) % n_i):
                return False
            # Neighbours: the far end of each away from the other.
            first, second = (i, j) if k_j == (k_i + 1) % n_i else (j, i)
            if (Point(sides[first][3]).distance(lines[second]) < d
                    or Point(sides[second][4]).distance(lines[first]) < d):
                return False
    return True


def main():
    faces = {}
    regions = {}
    answers = []

    def get(name):
        if name not in regions:
            regions[name] = region_of(faces.get(name, []))
        return regions[name]

    for t in request_words():
        command = t[0]
        if command == "face":
            faces.setdefault(t[1], []).append((contour_points(t[2:], MAX_SAGITTA, MAX_ARC_STEP), []))
            regions.pop(t[1], None)
        elif command == "hole":
            faces[t[1]][-1][1].append(contour_points(t[2:], MAX_SAGITTA, MAX_ARC_STEP))
            regions.pop(t[1], None)
        elif command == "empty":
            regions[t[1]] = MultiPolygon()
        elif command == "op":
            a, b = get(t[2]), get(t[3])
            regions[t[1]] = areal({"union": a.union, "intersection": a.intersection,
                                   "difference": a.difference, "symdiff": a.symmetric_difference}[t[4]](b))
        elif command == "half":
            a = get(t[2])
            x0, y0, x1, y1 = (float(v) for v in t[3:7])
            ux, uy = x1 - x0, y1 - y0
            length = math.hypot(ux, uy)
            ux, uy = ux / length, uy / length
            nx, ny = -uy, ux
            if t[7] == "right":
                nx, ny = -nx, -ny
            minx, miny, maxx, maxy = a.bounds if not a.is_empty else (0, 0, 0, 0)
            reach = 4 * (abs(maxx - minx) + abs(maxy - miny) + abs(x0 - minx) + abs(y0 - miny) + 1)
            half = Polygon([(x0 - ux * reach, y0 - uy * reach), (x0 + ux * reach, y0 + uy * reach),
                            (x0 + ux * reach + nx * reach, y0 + uy * reach + ny * reach),
                            (x0 - ux * reach + nx * reach, y0 - uy * reach + ny * reach)])
            regions[t[1]] = a.intersection(half)
        elif command == "area":
            r = get(t[1])
            answers.append("area %s %.17g %.17g" % (t[1], r.area, r.boundary.length if not r.is_empty else 0))
        elif command == "bounds":
            answers.append("bounds %s %.17g %.17g %.17g %.17g" % ((t[1],) + tuple(get(t[1]).bounds)))
        elif command == "apart":
            answers.append("apart %s %d" % (t[1], rings_apart(faces.get(t[1], []), float(t[2]))))
        elif command == "beyond":
            a, b = get(t[1]), get(t[2])
            band = a.boundary.buffer(float(t[3]), 4) if not a.is_empty else MultiPolygon()
            answers.append("beyond %s %s %.17g" % (t[1], t[2], a.symmetric_difference(b).difference(band).area))
        elif command == "valid":
            given = MultiPolygon([Polygon(shell, holes) for shell, holes in faces.get(t[1], [])])
            reason = explain_validity(given)
            answers.append("valid %s %d %s" % (t[1], reason == "Valid Geometry", reason))
        elif command == "cells":
            dx, dy, angle = (float(v) for v in t[2:5])
            c, s = math.cos(angle), math.sin(angle)
            squares = []
            for i, j in zip(t[5::2], t[6::2]):
                corners = [(int(i) + u, int(j) + v) for u, v in ((0, 0), (1, 0), (1, 1), (0, 1))]
                squares.append(Polygon([(x * c - y * s + dx, x * s + y * c + dy) for x, y in corners]))
            regions[t[1]] = unary_union(squares)
        elif command == "rings":
            words = ["rings", t[1]]
            r = get(t[1])
            for polygon in getattr(r, "geoms", [r]) if not r.is_empty else []:
                for kind, ring in [("F", polygon.exterior)] + [("H", h) for h in polygon.interiors]:
                    points = list(ring.coords)[:-1]
                    words += [kind, str(len(points))] + ["%.17g %.17g" % p for p in points]
            answers.append(" ".join(words))
        elif command == "stray":
            a, b, d = get(t[1]).boundary, get(t[2]).boundary, float(t[3])
            if a.is_empty or b.is_empty:
                stray = a.length + b.length
            else:
                # The buffer's arcs are chords: widened so that they hold all within d. What
                # both boundaries share goes first: GEOS may leave a ring of a few
                # micrometres out of its own buffer.
                d /= math.cos(math.pi / 32)
                stray = (a.difference(b).difference(b.buffer(d, 16)).length +
                         b.difference(a).difference(a.buffer(d, 16)).length)
            answers.append("stray %s %s %.17g" % (t[1], t[2], stray))
        elif command == "xor":
            answers.append("xor %s %s %.17g" % (t[1], t[2], get(t[1]).symmetric_difference(get(t[2])).area))
        else:
            raise ValueError("unknown request " + command)
    write_answers(answers)


if __name__ == "__main__":
    main()
