#!/usr/bin/env python3
"""zorv.node's work-step trials through the program on an imported STEP sample, with one
pool thread, with eight and in single-thread mode: the same answers, the force check as
a boolean future handle, and no error. The front panel is imported as an external part
(its countersinks keep it from being bent by choice), which can be forced to a sheet-bending
step.

Usage: nodetrials.py ZORVCLI SAMPLE_DATA_DIR
"""

import sys

from fsscript import Checks, run_module_on_file, sample

MODULE = r"""
export function run() {
    const added = zorv.graphManipulator.add([{type: "assembly",
        content: {data: zorv.io.fs.readFile("panel.step"), id: "panel"}}]);
    const v = added[0].vertices[0];
    const force = zorv.node.asyncCanForceSheetMetalPart(v);
    return {all: zorv.node.checkWorkStepAvailability(v, []),
            listed: zorv.node.checkWorkStepAvailability(v, ["tube", "userDefinedBase", "sheetBending", "userDefinedBase"]),
            force: force._type, bendLines: zorv.node.computeBendLineData(v) === undefined,
            type: zorv.node.workStepType(v), process: zorv.node.processId(v)};
}
"""


def main():
    zorvcli, shared = sys.argv[1], sys.argv[2]
    source = sample(shared, "step", "openamr_MMP.00.00.00.001_Front_panel.STEP")
    check = Checks()
    # Tube and joining steps refuse the part; the sheet-bending trial is told its type.
    expected = {"all": ["sheetBending", "userDefinedBase"], "listed": ["userDefinedBase", "sheetBending", "userDefinedBase"],
                "force": "St10shared_ptrIKN8vnqtbase6FutureIbEEE", "bendLines": True,
                "type": "userDefinedBase", "process": "externalPartId"}
    for options in (["-j", "1"], ["-j", "8"], ["--sync"]):
        out, log = run_module_on_file(zorvcli, source, "panel.step", MODULE, options=options)
        check(f"{options}: answers", out, expected)
        check(f"{options}: no script error", "[js]" in log, False)
    check.finish("node trials: ok")


if __name__ == "__main__":
    main()
