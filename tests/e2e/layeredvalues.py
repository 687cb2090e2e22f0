#!/usr/bin/env python3
"""Layered drawings as scripts hold them: the value that zorv.geo.util.createLayered
returns carries the native drawing until a script reads or writes one of its members.
Every function that takes a drawing must answer for that value exactly as for a plain
copy of it (JSON text parsed again), on DXF and GEO samples; the value's JSON text, its
keys (before and after its members are made) and its members are those of the plain form;
a member written before any was read, and a member changed after reading, are what the
functions then see.

Usage: layeredvalues.py ZORVCLI SAMPLE_DATA_DIR
"""

import sys
import tempfile

from fsscript import ATTEMPT, Checks, run_module, sample

MODULE = ATTEMPT + r"""
function bytes(buffer) {
    return Array.from(new Uint8Array(buffer));
}
function answers(g, L) {
    const layers = g.layers(L);
    const all = layers.map(l => l.descriptor);
    const style = {strokeColor: "engraving"};
    const scene = g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
    return {
        layers: layers,
        paths: all.map(d => g.layerPaths(L, d)),
        empty: all.map(d => g.isLayerEmpty(L, d)),
        numbers: [0, 1, 4, 7, 8, 99].map(n => attempt(() => g.layerDescriptorWithNumber(L, n))),
        box: g.boundingBox2d(L),
        region: attempt(() => g.extractInnerOuterPolygon(L)),
        scene: bytes(g.serializeScene(g.layersToScene(L, all, style))),
        added: bytes(g.serializeScene(g.addLayersToScene(scene, L, all.slice().reverse(), {}))),
        bad: [attempt(() => g.layerPaths(L, all.length)), attempt(() => g.isLayerEmpty(L, -1)),
              attempt(() => g.layersToScene(L, [all.length], {}))],
    };
}
export function run() {
    const g = zorv.geo.util;
    const out = [];
    for (const path of FILES) {
        const data = zorv.io.fs.readFile(path);
        const held = answers(g, g.createLayered(data));
        const value = g.createLayered(data);
        const keys = Object.keys(value);
        const text = JSON.stringify(value);
        const plain = answers(g, JSON.parse(text));
        const read = g.createLayered(data);
        const first = JSON.stringify(read.layers);
        const written = g.createLayered(data);
        written.layers = written.layers.slice(0, 1);
        const writtenPlain = JSON.parse(text);
        writtenPlain.layers = writtenPlain.layers.slice(0, 1);
        const blank = g.createLayered(data);
        blank.layerToLayeredPathDescriptors = [];
        const blankPlain = JSON.parse(text);
        blankPlain.layerToLayeredPathDescriptors = [];
        const changed = g.createLayered(data);
        changed.layers[0].name = "changed";
        out.push({same: JSON.stringify(held) === JSON.stringify(plain), held: held.layers, plain: plain.layers,
                  keys: keys, keysMade: Object.keys(value), textAgain: JSON.stringify(value) === text, firstRead: first === JSON.stringify(JSON.parse(text).layers),
                  written: JSON.stringify(attempt(() => g.layers(written))) ===
                           JSON.stringify(attempt(() => g.layers(writtenPlain))),
                  blank: JSON.stringify([attempt(() => g.layers(blank)), attempt(() => g.boundingBox2d(blank)), blank]) ===
                         JSON.stringify([attempt(() => g.layers(blankPlain)), attempt(() => g.boundingBox2d(blankPlain)),
                                         blankPlain]),
                  changed: g.layers(changed)[0].name,
                  paths: held.paths.map(p => p.length), segments: JSON.parse(text).layeredPaths.length});
    }
    return out;
}
"""


def main(zorvcli, data):
    files = [sample(data, "dxf", "ezdxf_forms.dxf"), sample(data, "dxf", "openamr_MMP.01.00.00.001_Cover_flat.DXF"),
             sample(data, "geo", "scalenc_geo_with_bend_attributes.geo")]
    module = MODULE.replace("FILES", repr(files))
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        out, _ = run_module(zorvcli, home, home, module)
    for path, got in zip(files, out):
        name = path.rsplit("/", 1)[-1]
        check(f"{name}: the held drawing answers like its plain copy", got["same"], True)
        check(f"{name}: layers", got["held"], got["plain"])
        check(f"{name}: keys", got["keys"], ["layerToLayeredPathDescriptors", "layeredPaths", "layers"])
        check(f"{name}: keys once the members are made", got["keysMade"], got["keys"])
        check(f"{name}: the JSON text again", got["textAgain"], True)
        check(f"{name}: a member read first", got["firstRead"], True)
        check(f"{name}: a member written first", got["written"], True)
        check(f"{name}: a member written before any was read", got["blank"], True)
        check(f"{name}: a member changed after reading", got["changed"], "changed")
        check(f"{name}: some paths", sum(got["paths"]) > 0 and got["segments"] > 0, True)
    check.finish("layered values: held and plain drawings agree")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
