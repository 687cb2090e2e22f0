#!/usr/bin/env python3
"""STEP files that leave the names of their assembly's placements and part shapes unset,
through the program. Some translators write ITEM_DEFINED_TRANSFORMATION($,$,...),
REPRESENTATION_RELATIONSHIP($,$,...) (also in the complex instance of a placed component),
SHAPE_REPRESENTATION_RELATIONSHIP($,$,...) and PRODUCT_DEFINITION_SHAPE($,$,...); such a
file adds with the same tree, solids and flat parts as the same file with '' for each name,
and with one warning, in its add result and once in the log, that counts those names by
kind. The cover assembly sample is written so by the test, with white space, line breaks
and comments around the "$" and a "$" inside a string. (Before, the whole file was refused:
"STEP import: #12 (StepRepr_ItemDefinedTransformation): Parameter n0.1 (name) not a quoted
String", add status undefinedError.)

Usage: stepunsetnames.py ZORVCLI SAMPLE_DATA_DIR
"""

import os
import re
import sys
import tempfile

from fsscript import Checks, run_module, sample

COVER = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"

MODULE = r"""
export function run() {
    const geo = zorv.geo.assembly;
    return zorv.sharedData.scriptArgs().map(path => {
        zorv.graphManipulator.clear();
        const r = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(path), id: path}}])[0];
        if (r.status !== "success") {
            return {status: r.status};
        }
        const tree = zorv.node.inputAssembly(r.vertices[0]);
        const nodes = geo.recursiveSubAssemblies(tree).map(a => [geo.name(a), geo.worldCoordinateSystem(a),
                                                                  zorv.geo.util.volume(a)]);
        const flats = zorv.graph.vertices()
            .filter(v => ["sheetCutting", "sheetBending"].includes(zorv.node.workStepType(v)))
            .map(v => {
                const rep = zorv.node.twoDimRep(v);
                return [zorv.node.workStepType(v), rep === undefined ? -1 : zorv.cam.util.twoDimRepVolume(rep)];
            });
        return {status: r.status, warnings: r.warnings === undefined ? [] : r.warnings, nodes: nodes, flats: flats};
    });
}
"""

NAMED = re.compile(rb"\b(ITEM_DEFINED_TRANSFORMATION|REPRESENTATION_RELATIONSHIP|SHAPE_REPRESENTATION_RELATIONSHIP|"
                   rb"PRODUCT_DEFINITION_SHAPE)(\s*\(\s*)'NONE'\s*,\s*'NONE'")
# The name and the description, in turn; each name is unset.
FORMS = [b"$,'NONE'", b" $ , $ ", b"\n$\n,\r\n'NONE'", b"/* unset */$/* a\nb */,$", b"$\t,\t'PRODUCT_DEFINITION_SHAPE($,'",
         b"$/**/,'NONE'"]


def with_names(text, forms):
    """The text with the name and description of every such entity in the given forms, in
    turn, and the count of each kind in the order of the text."""
    kinds = {}
    turn = [0]

    def form(m):
        kinds[m.group(1).decode()] = kinds.get(m.group(1).decode(), 0) + 1
        turn[0] += 1
        return m.group(1) + m.group(2) + forms[(turn[0] - 1) % len(forms)]
    return NAMED.sub(form, text), kinds


def rounded(value):
    if isinstance(value, float):
        return round(value, 6)
    if isinstance(value, list):
        return [rounded(v) for v in value]
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    return value


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    with open(sample(data, "step", COVER), "rb") as f:
        cover = f.read()
    given, _ = with_names(cover, [b"'',''"])
    unset, kinds = with_names(cover, FORMS)
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        paths = []
        for name, text in (("given.step", given), ("unset.step", unset)):
            paths.append(os.path.join(work, name))
            with open(paths[-1], "wb") as f:
                f.write(text)
        options = [a for p in paths for a in ("--script-arg", p)]
        (named, left), log = run_module(zorvcli, home, work, MODULE, options=options)

    check("the file with its names given adds", named["status"], "success")
    check("the file with its names unset adds", left["status"], "success")
    if named["status"] != "success" or left["status"] != "success":
        check.finish("")
    check("the kinds of the sample", list(kinds), ["ITEM_DEFINED_TRANSFORMATION", "PRODUCT_DEFINITION_SHAPE",
                                                   "REPRESENTATION_RELATIONSHIP", "SHAPE_REPRESENTATION_RELATIONSHIP"])
    warning = (f"STEP import: {sum(kinds.values())} entities leave their name unset ($), read as empty: " +
               ", ".join(f"{n} {kind}" for kind, n in kinds.items()))
    check("the warning of the unset names", left["warnings"], [warning])
    check("no warning with the names given", named["warnings"], [])
    check("the warning once in the log", [l.split("] ", 3)[-1] for l in log.splitlines() if "name unset" in l],
          [warning])
    check("the same tree: names, world placements and volumes of every node", rounded(left["nodes"]),
          rounded(named["nodes"]))
    check("the cover's 54 nodes", len(left["nodes"]), 54)
    check("the same flat parts", sorted(rounded(left["flats"])), sorted(rounded(named["flats"])))
    check("flat parts with their areas", len(named["flats"]) > 0 and all(a > 0 for _, a in named["flats"]), True)
    check.finish("STEP files with unset names of their product structure add as with the names given")


if __name__ == "__main__":
    main()
