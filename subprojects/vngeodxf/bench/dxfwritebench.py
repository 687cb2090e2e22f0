#!/usr/bin/python3
"""Times ezdxf writing the entities of the DXF write benchmark: a new R12 drawing with the
exporter's layers and line types, add_line, add_arc and add_circle for every entity (with
the bend data as extended data where the entity has it), and saveas.

Arguments: the input file (one entity per line, tab-separated: type, layer, line type,
the numbers, then the extended data strings), the answer file, the number of rounds.
Answers the fastest round in seconds and the size of the written file in bytes."""

import os
import sys
import tempfile
import time

import ezdxf

LAYERS = [("BLACK", 1), ("YELLOW", 2), ("GREEN", 3), ("CYAN", 4), ("BLUE", 5), ("MAGENTA", 6), ("WHITE", 7)]


def write(entities, target):
    doc = ezdxf.new("R12")
    doc.linetypes.add("HIDDEN", pattern=[0.375, 0.25, -0.125], description=" _ _ _ _ _ _ _ _ _ _ _")
    for name, colour in LAYERS:
        doc.layers.add(name, color=colour)
    doc.appids.add("TC_BEND_DATA")
    msp = doc.modelspace()
    for kind, layer, linetype, numbers, xdata in entities:
        attribs = {"layer": layer, "linetype": linetype}
        if kind == "LINE":
            e = msp.add_line((numbers[0], numbers[1]), (numbers[2], numbers[3]), dxfattribs=attribs)
        elif kind == "ARC":
            e = msp.add_arc((numbers[0], numbers[1]), numbers[2], numbers[3], numbers[4], dxfattribs=attribs)
        else:
            e = msp.add_circle((numbers[0], numbers[1]), numbers[2], dxfattribs=attribs)
        if xdata:
            e.set_xdata("TC_BEND_DATA", [(1000, value) for value in xdata])
    doc.saveas(target)


def main():
    source, answer, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    counts = {"LINE": 4, "ARC": 5, "CIRCLE": 3}
    entities = []
    with open(source) as text:
        for row in text:
            fields = row.rstrip("\n").split("\t")
            kind, linetype, layer = fields[:3]
            n = counts[kind]
            entities.append((kind, layer, linetype, [float(v) for v in fields[3:3 + n]], fields[3 + n:]))
    best = None
    size = 0
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "written.dxf")
        for _ in range(rounds):
            start = time.perf_counter()
            write(entities, target)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
            size = os.path.getsize(target)
    with open(answer, "w") as out:
        out.write("%.9f %d\n" % (best, size))


if __name__ == "__main__":
    main()
