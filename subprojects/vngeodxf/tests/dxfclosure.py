"""Whether the contours of a DXF drawing close, as ezdxf reads it: the ends of every LINE
and ARC (ezdxf's own start and end points), each paired with the nearest end of another
entity, and shapely's polygonize of the entities (arcs flattened) with every end moved to
the first end within the tolerance. One JSON object:
  entities  the LINE and ARC entities (CIRCLEs are closed by themselves and not counted)
  circles   the CIRCLE entities
  worstGap  the largest distance from an end to the nearest end of another entity
  openEnds  the ends without another entity's end within the tolerance
  polygons  the polygons that polygonize makes
  leftOver  the pieces that polygonize cannot use (dangles, cuts and invalid rings)

Usage: dxfclosure.py FILE [TOLERANCE]   (default tolerance 1e-6)"""

import json
import math
import sys

import ezdxf
from shapely.geometry import LineString
from shapely.ops import polygonize_full


def ends_and_lines(doc):
    ends, lines, circles = [], [], 0
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == 'LINE':
            a, b = e.dxf.start, e.dxf.end
            ends.append(((a.x, a.y), (b.x, b.y)))
            lines.append(None)
        elif kind == 'ARC':
            a, b = e.start_point, e.end_point
            ends.append(((a.x, a.y), (b.x, b.y)))
            lines.append([(p.x, p.y) for p in e.flattening(0.01)])
        elif kind == 'CIRCLE':
            circles += 1
    return ends, lines, circles


def nearest_other(points, owner, order, rank, i):
    # Outwards from the point in the order of x: the walk stops once the gap in x alone
    # exceeds the best distance found, so that a drawing of many open ends costs n log n.
    best = math.inf
    p = points[i]
    for step in (-1, 1):
        k = rank[i] + step
        while 0 <= k < len(order):
            j = order[k]
            if abs(points[j][0] - p[0]) > best:
                break
            if owner[j] != owner[i]:
                best = min(best, math.dist(p, points[j]))
            k += step
    return best


def main():
    tolerance = float(sys.argv[2]) if len(sys.argv) > 2 else 1e-6
    ends, lines, circles = ends_and_lines(ezdxf.readfile(sys.argv[1]))
    points = [p for pair in ends for p in pair]
    owner = [i // 2 for i in range(len(points))]
    # Ends on a grid of cells as large as the tolerance: a partner lies in a neighbouring cell.
    cell = max(tolerance, 1e-12)
    grid = {}
    for i, p in enumerate(points):
        grid.setdefault((math.floor(p[0] / cell), math.floor(p[1] / cell)), []).append(i)
    order = sorted(range(len(points)), key=lambda i: points[i][0])
    rank = [0] * len(points)
    for k, i in enumerate(order):
        rank[i] = k
    worst, open_ends, snapped = 0.0, 0, []
    for i, p in enumerate(points):
        cx, cy = math.floor(p[0] / cell), math.floor(p[1] / cell)
        near = [j for dx in (-1, 0, 1) for dy in (-1, 0, 1) for j in grid.get((cx + dx, cy + dy), [])
                if owner[j] != owner[i] and math.dist(p, points[j]) <= tolerance]
        gap = min((math.dist(p, points[j]) for j in near), default=None)
        if gap is None:
            open_ends += 1
            gap = nearest_other(points, owner, order, rank, i)
        worst = max(worst, gap)
        # Every end moves to the first end of its group, so that shapely sees equal points.
        snapped.append(points[min([i] + near)])
    pieces = []
    for k, line in enumerate(lines):
        a, b = snapped[2 * k], snapped[2 * k + 1]
        inner = [] if line is None else line[1:-1]
        pieces.append(LineString([a] + inner + [b]))
    polygons, dangles, cuts, invalid = polygonize_full(pieces)
    json.dump({'entities': len(ends), 'circles': circles, 'worstGap': worst, 'openEnds': open_ends,
               'polygons': len(polygons.geoms),
               'leftOver': len(dangles.geoms) + len(cuts.geoms) + len(invalid.geoms)}, sys.stdout)


if __name__ == '__main__':
    main()
