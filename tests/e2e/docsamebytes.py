#!/usr/bin/env python3
"""A document saved, added back and saved again is the same file, byte for byte, through
the program: one row per graph of the STEP samples (one part, the same part twice on one
sheet, an assembly, a part whose solids' meshes and measures were asked for before the
first save) is saved with zorv.graph.serialize, cleared and added back twice. Every file
must load, the second and the third save must give the bytes of the first, and the files
must be valid gzip streams that Python's gzip reads, of members whose trailers hold the
CRC and length of what Python's zlib inflates from each (the writer deflates large archives
in pieces side by side). Documents of several pieces are among the rows. A file that an
earlier build saved with its solids' meshes, added back, saves to its own bytes, and the
first saves of the bracket and of the panel (whose solids' meshes and measures were asked
for) right after their import are the bytes that an earlier build saved for the same
imports (which wrote every solid's text in the save; the program now writes them ahead, on
the pool, once the solids are made).

Usage: docsamebytes.py ZORVCLI SAMPLE_DATA_DIR
"""

import gzip
import sys
import tempfile
import zlib

from fsscript import Checks, SampleRun, read, sample

def first_difference(a, b):
    """The first offset at which the two byte strings differ; -1 when they are equal."""
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return -1 if len(a) == len(b) else min(len(a), len(b))


def members_with_bad_trailers(stream):
    """The offsets of the gzip members in the stream whose trailer is not the CRC-32 and
    length of what they inflate to."""
    bad, at = [], 0
    while at < len(stream):
        inflater = zlib.decompressobj(31)
        content = inflater.decompress(stream[at:])
        end = len(stream) - len(inflater.unused_data)
        if not inflater.eof or stream[end - 8:end] != (zlib.crc32(content).to_bytes(4, "little")
                                                       + (len(content) % 2**32).to_bytes(4, "little")):
            return bad + [at]
        at = end
    return bad


MODULE = r"""
const gm = zorv.graphManipulator, g = zorv.graph, fs = zorv.io.fs, geo = zorv.geo.assembly;

function imported(name) {
    return gm.add([{type: "assembly", content: {data: fs.readFile(name), id: name}}]).map(r => r.status);
}

// Meshes, areas and boxes of every solid of the graph's assemblies.
function askSolids() {
    let asked = 0;
    for (const v of g.vertices()) {
        for (const tree of [zorv.node.inputAssembly(v), zorv.node.assembly(v)]) {
            if (tree === undefined) {
                continue;
            }
            for (const a of geo.recursiveSubAssemblies(tree)) {
                const b = geo.brep(a);
                if (b !== undefined) {
                    zorv.geo.brep.toPolyJson(b);
                    zorv.geo.brep.area(b);
                    asked++;
                }
            }
        }
    }
    return asked;
}

function firstDifference(a, b) {
    const x = new Uint8Array(a), y = new Uint8Array(b);
    const n = Math.min(x.length, y.length);
    for (let i = 0; i < n; ++i) {
        if (x[i] !== y[i]) {
            return i;
        }
    }
    return x.length === y.length ? -1 : n;
}

function addedBack(bytes) {
    gm.clear();
    return gm.add([{type: "documentGraph", content: {data: bytes, id: "document"}}]).map(r => r.status);
}

const ROWS = {
    bracket: {files: ["bracket"]},
    "bracket twice": {files: ["bracket", "bracket"]},
    cover: {files: ["cover"]},
    "panel with computed solids": {files: ["panel"], ask: true},
};

export function run() {
    const out = {};
    for (const [name, row] of Object.entries(ROWS)) {
        gm.clear();
        const result = {imports: [].concat(...row.files.map(f => imported(f)))};
        result.asked = row.ask ? askSolids() : 0;
        result.vertices = g.vertices().length;
        const first = g.serialize();
        result.added = addedBack(first);
        const second = g.serialize();
        result.addedAgain = addedBack(second);
        const third = g.serialize();
        result.verticesAfter = g.vertices().length;
        result.bytes = [first.byteLength, second.byteLength, third.byteLength];
        result.secondDiffers = firstDifference(first, second);
        result.thirdDiffers = firstDifference(first, third);
        fs.writeFile(name.replace(/ /g, "_") + ".zorv", first);
        out[name] = result;
    }
    // A file an earlier build saved, meshes and all, is what a save writes again.
    const earlier = fs.readFile("earlier");
    const added = addedBack(earlier);
    const again = g.serialize();
    out.earlier = {added: added, bytes: [earlier.byteLength, again.byteLength], differs: firstDifference(earlier, again)};
    return out;
}
"""

ROWS = ["bracket", "bracket twice", "cover", "panel with computed solids"]


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    run = SampleRun(data, {"bracket": "openamr_MMP.03.00.00.003_Motor_bracket.STEP",
                           "cover": "openamr_MMP.01.00.00.000_Cover_assembly.STEP",
                           "panel": "openamr_MMP.00.00.00.001_Front_panel.STEP",
                           "earlier": "documents/brackets_with_meshes.zorv"})
    with tempfile.TemporaryDirectory() as kept:
        out, _ = run(zorvcli, MODULE, keep=kept, keep_suffix=".zorv")
        earlier = out.pop("earlier", {})
        check("a file saved by an earlier build: added back", earlier.get("added"), ["success"])
        check("a file saved by an earlier build: first byte of its save again that differs", earlier.get("differs"), -1)
        check("the rows run", sorted(out), sorted(ROWS))
        for name in ROWS:
            row = out.get(name)
            if row is None:
                continue
            check(f"{name}: imported", set(row["imports"]), {"success"})
            check(f"{name}: added back", row["added"] + row["addedAgain"], ["success", "success"])
            check(f"{name}: vertices after adding back", row["verticesAfter"], row["vertices"])
            check(f"{name}: first byte of the second save that differs from the first", row["secondDiffers"], -1)
            check(f"{name}: first byte of the third save that differs from the first", row["thirdDiffers"], -1)
            if name.startswith("panel"):
                check(f"{name}: solids asked for", row["asked"] > 0, True)
            with open(f"{kept}/{name.replace(' ', '_')}.zorv", "rb") as f:
                member = f.read()[9:]
            archive = gzip.decompress(member)
            check(f"{name}: every member's trailer", members_with_bad_trailers(member), [])
            check(f"{name}: the archive starts with the endianness flag and file header 1", archive[:5].hex(),
                  "0101000000")
        for name, earlier in (("bracket", "bracket_first_save.zorv"),
                              ("panel with computed solids", "panel_computed_first_save.zorv")):
            check(f"{name}: first byte of the first save that differs from an earlier build's",
                  first_difference(read(f"{kept}/{name.replace(' ', '_')}.zorv"), read(sample(data, "documents", earlier))), -1)
        # The bracket twice is larger than one deflating piece (256 KiB of archive).
        with open(f"{kept}/bracket_twice.zorv", "rb") as f:
            archive = gzip.decompress(f.read()[9:])
        check("the bracket twice spans several deflating pieces", len(archive) > 2 * 2**18, True)
    check.finish("documents saved, added back and saved again are the same bytes: ok")


if __name__ == "__main__":
    main()
