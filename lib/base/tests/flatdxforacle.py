"""The flat pattern of a maker's DXF, measured with ezdxf.

Usage: flatdxforacle.py FILE. Prints the width and height of the part (every entity but
the bend lines, which are told apart by the linetype CENTERX2) and its number of holes
(closed loops of joined lines, arcs and circles, less the outline), then one line
"bend x0 y0 x1 y1" per bend line, with the part's lower left corner moved to (0, 0).
"""
import sys

import ezdxf
from ezdxf import bbox

BEND_LINETYPE = "CENTERX2"
# Entity ends closer than this join one loop.
JOIN_TOLERANCE = 1e-3


def loops(entities):
    """The number of connected groups of entities, joined at their end points."""
    parent = list(range(len(entities)))

    def find(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    ends = {}
    for i, e in enumerate(entities):
        kind = e.dxftype()
        if kind == "LINE":
            points = [e.dxf.start, e.dxf.end]
        elif kind == "ARC":
            points = [e.start_point, e.end_point]
        else:
            points = []
        for p in points:
            key = (round(p.x / JOIN_TOLERANCE), round(p.y / JOIN_TOLERANCE))
            if key in ends:
                parent[find(i)] = find(ends[key])
            else:
                ends[key] = i
    return len({find(i) for i in range(len(entities))})


def main():
    doc = ezdxf.readfile(sys.argv[1])
    msp = doc.modelspace()
    part = [e for e in msp if e.dxftype() in ("LINE", "ARC", "CIRCLE") and e.dxf.linetype != BEND_LINETYPE]
    bends = [e for e in msp if e.dxftype() == "LINE" and e.dxf.linetype == BEND_LINETYPE]
    box = bbox.extents(part)
    x0, y0 = box.extmin.x, box.extmin.y
    print(repr(box.size.x), repr(box.size.y), loops(part) - 1)
    for b in bends:
        s, e = b.dxf.start, b.dxf.end
        print("bend", repr(s.x - x0), repr(s.y - y0), repr(e.x - x0), repr(e.y - y0))


if __name__ == "__main__":
    main()
