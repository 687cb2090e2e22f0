"""Checks the structure that the part handler gives the contours of nested sheets against
shapely's containment of the same contours.

Usage: sheetcontourscheck.py ANSWERS. Per sheet a line "sheet", then per contour a line
"contour I x y x y ..." (its sample points, in order) and a line "handler I PARENT KIND
inside A B ... children C D ..." (what the handler found). A contour lies inside another
when shapely's polygon of the other contains it; the parent is the container that holds
no other container, a contour on the sheet is an outline (kind 1), and kinds alternate
with the depth. Prints "ok N" for N contours (exit 0) or the mismatches (exit 1).
"""

import sys

from shapely.geometry import Polygon


def check(contours, handler, failures):
    shapes = {i: Polygon(points) for i, points in contours.items()}
    inside = {c: sorted(v for v in shapes if v != c and shapes[c].contains(shapes[v])) for c in shapes}
    containers = {v: [c for c in shapes if v in inside[c]] for v in shapes}
    parent = {}
    for v, around in containers.items():
        immediate = [c for c in around if not any(r in inside[c] for r in around if r != c)]
        parent[v] = immediate[0] if len(immediate) == 1 else (-1 if not immediate else None)
    children = {c: sorted(v for v in shapes if parent[v] == c) for c in shapes}

    def depth(v):
        d = 0
        while parent[v] not in (-1, None):
            v, d = parent[v], d + 1
        return d

    for i in sorted(shapes):
        got = handler[i]
        expected = {"parent": parent[i], "kind": 1 if depth(i) % 2 == 0 else 0, "inside": inside[i],
                    "children": children[i]}
        if got != expected:
            failures.append(f"contour {i}: got {got}, expected {expected}")


def main():
    failures, count = [], 0
    contours, handler = {}, {}
    with open(sys.argv[1]) as f:
        lines = [line.split() for line in f if line.strip()] + [["sheet"]]
    for fields in lines:
        if fields[0] == "sheet":
            if contours:
                check(contours, handler, failures)
                count += len(contours)
            contours, handler = {}, {}
        elif fields[0] == "contour":
            values = [float(v) for v in fields[2:]]
            contours[int(fields[1])] = list(zip(values[0::2], values[1::2]))
        elif fields[0] == "handler":
            i, up, kind = int(fields[1]), int(fields[2]), int(fields[3])
            split = fields.index("children")
            handler[i] = {"parent": up, "kind": kind, "inside": [int(v) for v in fields[5:split]],
                          "children": [int(v) for v in fields[split + 1:]]}
    if failures:
        print("\n".join(failures[:20]))
        sys.exit(1)
    print(f"ok {count}")


if __name__ == "__main__":
    main()
