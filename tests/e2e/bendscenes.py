#!/usr/bin/env python3
"""zorv.node's bend drawings through the program on the imported front panel, forced to be
bent: one scene per bend step, each with a camera that looks along a direction and has an
up vector at right angles to it, the asynchronous call as a future handle, ready at once
with --sync; a stale vertex is the script's error in both.

Usage: bendscenes.py ZORVCLI SAMPLE_DATA_DIR
"""

import sys

from fsscript import ATTEMPT, Checks, run_module_on_file, sample

MODULE = ATTEMPT + r"""
export function run() {
    const added = zorv.graphManipulator.add([{type: "assembly",
        content: {data: zorv.io.fs.readFile("panel.step"), id: "panel"}}]);
    zorv.graphManipulator.changeProcess(added[0].vertices[0], "dieBendingId", true);
    const v = zorv.graph.vertices().find(u => zorv.node.workStepType(u) === "sheetBending");
    const stale = {vertex: 0, documentGraph: "old"};
    const future = zorv.node.asyncBendMeasurementScenes(v, 30);
    const cameras = zorv.node.bendMeasurementScenes(v, 30).map(s => {
        const e = s.camera.eye.entries, c = s.camera.center.entries, u = s.camera.up.entries;
        const d = [c[0] - e[0], c[1] - e[1], c[2] - e[2]];
        return {scene: s.scene._type, view: Math.hypot(d[0], d[1], d[2]) > 0, up: Math.hypot(u[0], u[1], u[2]),
                across: Math.abs(d[0] * u[0] + d[1] * u[1] + d[2] * u[2])};
    });
    return {bends: zorv.node.computeBendLineData(v).length, cameras: cameras, future: future._type,
            futureId: future._referenceId >= 0,
            stale: attempt(() => zorv.node.bendMeasurementScenes(stale, 30)),
            staleAsync: attempt(() => zorv.node.asyncBendMeasurementScenes(stale, 30))};
}
"""


def main():
    zorvcli, shared = sys.argv[1], sys.argv[2]
    source = sample(shared, "step", "openamr_MMP.00.00.00.001_Front_panel.STEP")
    check = Checks()
    invalid = {"error": "node.bendMeasurementScenes(): Invalid Vertex."}
    expected = {"bends": 4, "future": "St10shared_ptrIKN8vnqtbase6FutureIN5vnstd6vectorIN4zorv7backend16MeasurementSceneESaIS6_EEEEEE",
                "futureId": True, "stale": invalid, "staleAsync": invalid}
    for options in ([], ["--sync"]):
        out, log = run_module_on_file(zorvcli, source, "panel.step", MODULE, options=options)
        cameras = out.pop("cameras")
        check(f"{options}: answers", out, expected)
        # The panel's four bends lie in two steps of three flanges each.
        check(f"{options}: scenes", len(cameras), 2)
        for i, c in enumerate(cameras):
            check(f"{options}: scene {i}", c["scene"], "St10shared_ptrIKN5vngeo2d25SceneEE")
            check(f"{options}: camera {i} looks somewhere", c["view"], True)
            check(f"{options}: camera {i} up is a unit vector", abs(c["up"] - 1) < 1e-9, True)
            check(f"{options}: camera {i} up is across the view", c["across"] < 1e-9, True)
        check(f"{options}: nothing logged by the job", "computeTechnicalDrawings" in log, False)
    check.finish("bend drawings through the program: ok")


if __name__ == "__main__":
    main()
