"""Checks travel outlines and travel searches of the sheet program builder.

Input lines:
  outline M / part ... / inner ... / outer ...: a part's integer outline and the obstacle
      outlines grown from it by M and M + 3; both must equal the convex hull of shapely's
      mitred buffer of the part within 1.5 mm (Hausdorff distance).
  field / obstacle x y ... / node x y valid: the obstacles and travel nodes of one field.
  search sx sy tx ty (length | none): the search's path length from s to t; it must equal
      networkx's shortest path over the whole visibility graph of the field.
  travel x y x y ...: the recorded travel, sampled; unless the search found no path or one
      more than a metre longer than the straight line, it must not enter any obstacle.
Prints "ok N outlines, M searches" or the first differences.
"""
import math
import sys

import networkx
from shapely.geometry import LineString, Point, Polygon


def points_of(values):
    numbers = [float(v) for v in values]
    return list(zip(numbers[0::2], numbers[1::2]))


def blocked(p, q, outline, box):
    # The obstacle's box rule: a segment beyond one side of the box never hits.
    x0, y0, x1, y1 = box
    if (p[0] <= x0 and q[0] <= x0) or (p[1] <= y0 and q[1] <= y0) or \
            (p[0] >= x1 and q[0] >= x1) or (p[1] >= y1 and q[1] >= y1):
        return False
    return LineString([p, q]).intersects(outline)


def shortest(field, start, target):
    graph = networkx.Graph()
    nodes = [n for n, valid in field["nodes"] if valid] + [start, target]
    names = [("node", k) for k in range(len(nodes) - 2)] + ["start", "target"]
    obstacles = field["obstacles"]
    for a in range(len(nodes)):
        graph.add_node(names[a])
        for b in range(a + 1, len(nodes)):
            p, q = nodes[a], nodes[b]
            ends = names[a] in ("start", "target") or names[b] in ("start", "target")
            if p == q:
                if ends:
                    graph.add_edge(names[a], names[b], weight=0.0)
                continue
            if not any(blocked(p, q, o, box) for o, box in obstacles):
                graph.add_edge(names[a], names[b], weight=math.dist(p, q))
    try:
        return networkx.shortest_path_length(graph, "start", "target", weight="weight")
    except networkx.NetworkXNoPath:
        return None


def main():
    errors = []
    outlines = 0
    searches = 0
    field = None
    last = None
    margin = 0
    part = None
    for number, line in enumerate(open(sys.argv[1]), 1):
        words = line.split()
        tag = words[0]
        if tag == "outline":
            margin = int(words[1])
        elif tag == "part":
            part = Polygon(points_of(words[1:]))
        elif tag in ("inner", "outer"):
            grow = margin if tag == "inner" else margin + 3
            expected = part.buffer(grow, join_style=2, mitre_limit=1000).convex_hull
            ours = Polygon(points_of(words[1:]))
            distance = expected.hausdorff_distance(ours)
            if distance > 1.5:
                errors.append(f"line {number}: {tag} outline {distance:.3f} mm from the mitred buffer")
            if tag == "outer":
                outlines += 1
        elif tag == "field":
            field = {"obstacles": [], "nodes": []}
        elif tag == "obstacle":
            ring = points_of(words[1:])
            xs = [p[0] for p in ring]
            ys = [p[1] for p in ring]
            field["obstacles"].append((Polygon(ring), (min(xs), min(ys), max(xs), max(ys))))
        elif tag == "node":
            field["nodes"].append(((float(words[1]), float(words[2])), words[3] == "1"))
        elif tag == "search":
            start = (float(words[1]), float(words[2]))
            target = (float(words[3]), float(words[4]))
            reference = shortest(field, start, target)
            ours = None if words[5] == "none" else float(words[5])
            if (reference is None) != (ours is None) or \
                    (ours is not None and abs(ours - reference) > 1e-6):
                errors.append(f"line {number}: search {start} -> {target}: {ours}, networkx {reference}")
            last = (start, target, reference)
            searches += 1
        elif tag == "travel":
            start, target, reference = last
            detour = reference is not None and reference <= math.dist(start, target) + 1000
            travel = LineString(points_of(words[1:len(words) - (words[-1] == "split")]))
            if detour:
                if words[-1] == "split":
                    errors.append(f"line {number}: gas split although a detour exists")
                for outline, _ in field["obstacles"]:
                    inside = travel.intersection(outline.buffer(-0.01))
                    if not inside.is_empty:
                        errors.append(f"line {number}: travel {start} -> {target} enters an obstacle "
                                      f"({inside.length:.3f} mm)")
    if errors:
        print("\n".join(errors[:20]))
        return 1
    print(f"ok {outlines} outlines, {searches} searches")
    return 0


if __name__ == "__main__":
    sys.exit(main())
