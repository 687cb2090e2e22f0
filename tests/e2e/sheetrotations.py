#!/usr/bin/env python3
"""The rotations that a part's user data allows ("fixedRotations" of its sheetCutting vertex)
hold on the nesting of its sheet, also for parts of the same outline with other rotations:
plates drawn alike, each with a count and rotations of its own, share one sheet; every
placed plate is turned by an angle its own rotations allow, so that the sheet carries as
many plates at each angle as the counts of the plates that may take it.

Usage: sheetrotations.py ZORVCLI
"""

import json
import math
import os
import sys
import tempfile
from collections import Counter

import ezdxf

from fsscript import Checks, run_module

MODULE = r"""
const gm = zorv.graphManipulator, g = zorv.graph, n = zorv.node, nest = zorv.cam.nest2;

const plates = () => g.vertices().filter(v => n.workStepType(v) === "sheetCutting");

// Per case, the plates as [count, rotations]; per case, the matrices of the placed plates
// of every layout, each as often as the layout's sheets.
export function run() {
    const drawing = zorv.geo.util.createLayered(zorv.io.fs.readFile("plate.dxf"));
    return CASES.map(platesOfCase => {
        gm.clear();
        platesOfCase.forEach((p, k) => gm.add([{type: "layered", content: {data: drawing, thickness: 1, tolerance: 0.1,
                                                                           name: "plate" + k, id: "plate" + k}}]));
        platesOfCase.forEach(([count, rotations], k) => {
            gm.changeImportMultiplicity(plates()[k], count);
            gm.changeNodeUserData(plates()[k], {sheetFilterSheetIds: [], fixedRotations: rotations});
        });
        const sheets = g.vertices().filter(v => n.workStepType(v) === "sheet");
        const rep = sheets.length === 1 ? n.twoDimRep(sheets[0]) : undefined;
        if (rep === undefined) {
            return {sheets: sheets.length, placed: []};
        }
        const placed = [];
        nest.nestingDescriptors(rep).forEach(d => {
            for (let sheet = 0; sheet < nest.nestingMultiplicity(rep, d); ++sheet) {
                nest.nesting(rep, d).forEach(p => placed.push(p.transformation.unitaryMatrix.entries));
            }
        });
        return {sheets: sheets.length, placed: placed};
    });
}
"""

# Plates of one 120 x 80 outline, drawn as one closed polyline: (count, rotations in degrees). Unturned plates beside
# turned ones, and the same the other way round, with a third plate that may take both.
CASES = [
    [(2, [0]), (1, [90])],
    [(3, [90]), (2, [0]), (1, [0, 90])],
]


def angle(matrix):
    """The turn of a placement (entries column-major) in whole degrees, from 0 to 359."""
    return round(math.degrees(math.atan2(matrix[1], matrix[0]))) % 360


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    module = MODULE.replace("CASES", json.dumps(CASES))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        doc = ezdxf.new("R2010", units=ezdxf.units.MM)
        doc.modelspace().add_lwpolyline([(0, 0), (120, 0), (120, 80), (0, 80)], close=True)
        doc.saveas(os.path.join(work, "plate.dxf"))
        out, _ = run_module(zorvcli, home, work, module)
    for plates, result in zip(CASES, out):
        what = f"plates {plates}"
        check(f"{what}: one sheet", result["sheets"], 1)
        angles = Counter(angle(m) for m in result["placed"])
        check(f"{what}: every plate placed", sum(angles.values()), sum(count for count, _ in plates))
        # Plates that may take one angle only are there at that angle; the others at one of theirs.
        fixed = Counter()
        for count, rotations in plates:
            if len(rotations) == 1:
                fixed[rotations[0] % 360] += count
        free = sum(count for count, rotations in plates if len(rotations) > 1)
        allowed = {r % 360 for _, rotations in plates for r in rotations}
        check(f"{what}: angles the plates allow", sorted(a for a in angles if a not in allowed), [])
        short = {a: n - angles[a] for a, n in fixed.items() if angles[a] < n}
        check(f"{what}: plates at the one angle they may take", short, {})
        check(f"{what}: plates beyond the fixed ones", sum(angles.values()) - sum(fixed.values()), free)
    check.finish("each plate of a sheet is turned only as its own rotations allow")


if __name__ == "__main__":
    main()
