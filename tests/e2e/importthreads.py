#!/usr/bin/env python3
"""The import of an assembly of many solids through the program with one pool thread,
with eight and in single-thread mode: the document graph written by zorv.graph.serialize
is the same bytes each time (geometry, work steps, flat parts, multiplicities), and the
import made the sheet-metal steps it should.

Usage: importthreads.py ZORVCLI SAMPLE_DATA_DIR
"""

import os
import sys
import tempfile

from fsscript import Checks, run_module_on_file, sample

COVER = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"

MODULE = r"""
export function run() {
    const [added] = zorv.graphManipulator.add([{type: "assembly",
        content: {data: zorv.io.fs.readFile("cover.step"), id: "cover"}}]);
    zorv.io.fs.writeFile("graph.bin", zorv.graph.serialize());
    const steps = zorv.graph.vertices().map(v => zorv.node.workStepType(v));
    steps.sort();
    return {status: added.status, steps};
}
"""


def main():
    zorvcli, shared = sys.argv[1], sys.argv[2]
    source = sample(shared, "step", COVER)
    check = Checks()
    documents = {}
    for options in (["-j", "1"], ["-j", "8"], ["--sync"]):
        with tempfile.TemporaryDirectory() as keep:
            out, log = run_module_on_file(zorvcli, source, "cover.step", MODULE, options=options, keep=keep)
            with open(os.path.join(keep, "graph.bin"), "rb") as f:
                documents[" ".join(options)] = f.read()
        check(f"{options}: import", out["status"], "success")
        # The cover is bent and cut, its flange cut flat, each from a sheet; the screws, nuts
        # and washers are parts bought in, all joined in one assembly.
        check(f"{options}: work steps", out["steps"],
              sorted(["joining", "sheetBending"] + ["sheetCutting", "sheet"] * 2 + ["userDefinedBase"] * 4))
        check(f"{options}: no script error", "[js]" in log, False)
    reference = documents["-j 1"]
    check("a document was written", len(reference) > 100000, True)
    for name, document in documents.items():
        check(f"{name}: the same document as with one thread", document == reference, True)
    check.finish("import on threads: ok")


if __name__ == "__main__":
    main()
