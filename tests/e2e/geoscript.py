#!/usr/bin/env python3
"""The geometry script objects through the program, where a script reaches the data
without a document graph: the kind of file bytes read from disk, measures of polygons,
and the conversion errors as the script sees them.

Usage: geoscript.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import math
import os
import sys
import tempfile

from fsscript import ATTEMPT, Checks, run_module, sample

MODULE = ATTEMPT + r"""
function square(size) {
    const corners = [[0, 0], [size, 0], [size, size], [0, size]];
    return {path: corners.map((p, i) => {
        const q = corners[(i + 1) % 4];
        return {from: {entries: p}, to: {entries: q}, center: {entries: [0, 0]}, radius: -1,
                length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1};
    })};
}
export function run() {
    const fs = zorv.io.fs;
    const out = {};
    out.kinds = [STEP_FILES].map(path => zorv.classifier.classify(fs.readFile(path)));
    out.otherKinds = [zorv.classifier.classify(new Uint8Array([0xBE, 0x0A, 0x1D, 0x1D, 0xAE, 90, 111, 114, 118]).buffer),
                      zorv.classifier.classify(new Uint8Array([137, 80, 78, 71]).buffer),
                      zorv.classifier.classify(undefined)];
    out.plate = zorv.geo.util.volume({outerPolygon: square(10), innerPolygons: [square(2)]});
    const plate = zorv.geo.assembly.fromIop({outerPolygon: square(10), innerPolygons: []}, 2, "plate");
    out.plateVolume = zorv.geo.util.volume(plate);
    out.plateName = zorv.geo.assembly.name(plate);
    out.plateArea = zorv.geo.brep.area(zorv.geo.assembly.brep(plate));
    out.errors = [attempt(() => zorv.geo.assembly.brep(5)),
                  attempt(() => zorv.geo.brep.faceArea(zorv.geo.assembly.brep(plate), 6)),
                  attempt(() => zorv.geo.util.boundingBox3d(5)),
                  attempt(() => zorv.geo.assembly.gltf(5))];
    return out;
}
"""


def main():
    zorvcli, shared = sys.argv[1], sys.argv[2]
    steps = [sample(shared, "step", name) for name in
             ("ender3_Support_tube.step", "openamr_MMP.03.00.00.003_Motor_bracket.STEP")]
    check = Checks()

    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, MODULE.replace("STEP_FILES", ", ".join(json.dumps(p) for p in steps)))
    check("kinds of the STEP files", out["kinds"], ["assembly", "assembly"])
    check("kinds of other bytes", out["otherKinds"], ["documentGraph", "undefined", "undefined"])
    check("area of the plate with a hole", out["plate"], 96)
    check("volume of the extruded plate", math.isclose(out["plateVolume"], 200, rel_tol=1e-9), True)
    check("name", out["plateName"], "plate")
    check("area of its B-rep", math.isclose(out["plateArea"], 2 * 100 + 4 * 20, rel_tol=1e-9), True)
    check("errors", out["errors"], [
        {"error": 'Error converting script argument of type std::shared_ptr<vngeo::d3::Assembly const> for function "brep"'},
        {"error": "FaceDescriptor invalid"},
        {"error": "Error converting script argument of type std::shared_ptr<vngeo::d3::Assembly const> for function "
                  '"boundingBox3d"'},
        {"error": 'Error converting script argument of type std::shared_ptr<vngeo::d3::Assembly const> for function "gltf"'}])
    check("script errors are logged", "[js]: FaceDescriptor invalid" in log, True)
    check.finish("the geometry objects answer through the program")


if __name__ == "__main__":
    main()
