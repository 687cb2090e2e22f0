#!/usr/bin/env python3
"""zorv.node's bend drawings through the program on the imported front panel: the import
vertex holds no sheet-metal part yet (the program gives it no bending step), so both
functions answer with no drawings and no error, the asynchronous one as a future handle,
ready at once with --sync; a stale vertex is the script's error in both.

Usage: bendscenes.py ZORVCLI SAMPLE_DATA_DIR
"""

import sys

from fsscript import ATTEMPT, Checks, run_module_on_file, sample

MODULE = ATTEMPT + r"""
export function run() {
    const added = zorv.graphManipulator.add([{type: "assembly",
        content: {data: zorv.io.fs.readFile("panel.step"), id: "panel"}}]);
    const v = added[0].vertices[0];
    const stale = {vertex: 0, documentGraph: "old"};
    const future = zorv.node.asyncBendMeasurementScenes(v, 30);
    return {scenes: zorv.node.bendMeasurementScenes(v, 30), future: future._type, futureId: future._referenceId >= 0,
            stale: attempt(() => zorv.node.bendMeasurementScenes(stale, 30)),
            staleAsync: attempt(() => zorv.node.asyncBendMeasurementScenes(stale, 30))};
}
"""


def main():
    zorvcli, shared = sys.argv[1], sys.argv[2]
    source = sample(shared, "step", "openamr_MMP.00.00.00.001_Front_panel.STEP")
    check = Checks()
    invalid = {"error": "node.bendMeasurementScenes(): Invalid Vertex."}
    expected = {"scenes": [], "future": "St10shared_ptrIKN8vnqtbase6FutureIN5vnstd6vectorIN4zorv7backend16MeasurementSceneESaIS6_EEEEEE",
                "futureId": True, "stale": invalid, "staleAsync": invalid}
    for options in ([], ["--sync"]):
        out, log = run_module_on_file(zorvcli, source, "panel.step", MODULE, options=options)
        check(f"{options}: answers", out, expected)
        check(f"{options}: nothing logged by the job", "computeTechnicalDrawings" in log, False)
    check.finish("bend drawings through the program: ok")


if __name__ == "__main__":
    main()
