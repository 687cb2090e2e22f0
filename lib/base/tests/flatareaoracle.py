"""Area of the flat part that the closed polylines of one DXF layer describe, read with
ezdxf and measured with shapely: the largest loop is the outline, the others are holes.

Usage: flatareaoracle.py DRAWING LAYER   (prints the area and the number of holes)
"""
import sys

import ezdxf
from ezdxf import path
from shapely.geometry import Polygon


def main():
    drawing, layer = sys.argv[1], sys.argv[2]
    loops = []
    for entity in ezdxf.readfile(drawing).modelspace():
        if entity.dxf.layer != layer or entity.dxftype() != "LWPOLYLINE":
            continue
        points = [(v.x, v.y) for v in path.make_path(entity).flattening(0.001)]
        loops.append(Polygon(points))
    loops.sort(key=lambda p: p.area, reverse=True)
    outline, holes = loops[0], loops[1:]
    part = Polygon(outline.exterior.coords, [h.exterior.coords for h in holes])
    print(repr(part.area), len(holes))


if __name__ == "__main__":
    main()
