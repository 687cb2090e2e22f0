#!/usr/bin/env python3
"""Document files through the program: a graph made from a STEP part and created nodes
(an arc, user data, a multiplicity) is saved with zorv.graph.serialize, cleared and added
back, and answers zorv.graph and zorv.node as before; the component of a separate vertex
is saved alone under the user data given; files crafted here from a saved one (patched
with Python's gzip and struct) are answered by the names of their load statuses; the file
of a bent sheet-metal part opens with the class versions of its header and loads back, and
so does that file with its part rewritten as older programs stored parts (the sheet an
object of its own, read by its stored name and converted).

Usage: docfilescript.py ZORVCLI TUBE_STEP BRACKET_STEP DECODER
"""

import gzip
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from fsscript import Checks, read, run_module, write

SIGNATURE = bytes([0xBE, 0x0A, 0x1D, 0x1D, 0xAE]) + b"Zorv"

MODULE = r"""
const gm = zorv.graphManipulator;
const g = zorv.graph;
const n = zorv.node;
// What scripts see of the current graph, vertex by vertex (identifiers left out: a loaded
// graph has new ones).
function describe() {
    const vertices = g.vertices();
    const index = v => vertices.findIndex(w => w.vertex === v.vertex);
    return {
        userData: g.userData(),
        components: g.undirectedConnectedComponents().map(c => c.map(index)),
        vertices: vertices.map(v => ({
            workStepType: n.workStepType(v), processType: n.processType(v), processId: n.processId(v),
            userData: n.userData(v), isImport: n.isImport(v), isInitial: n.isInitial(v),
            importMultiplicity: n.isImport(v) ? n.importMultiplicity(v) : null,
            sources: g.sources(v).map(index), targets: g.targets(v).map(index),
            hasAssembly: n.assembly(v) !== undefined && n.assembly(v) !== null,
            hasInputAssembly: n.inputAssembly(v) !== undefined && n.inputAssembly(v) !== null,
            articleAttributes: n.articleAttributes(v), forced: n.forcedProcessType(v),
            multiplicity: n.multiplicity(v)}))
    };
}
function roots() {
    return g.vertices().map(v => n.rootId(v));
}
export function run() {
    const fs = zorv.io.fs;
    const out = {};
    out.import = gm.add([{type: "assembly", content: {data: fs.readFile("tube.step"), id: "tube.step"}}])
        .map(r => r.status);
    const tube = g.vertices()[0];
    const tubeRoot = n.rootId(tube);
    const made = gm.createNode("undefined", "");
    const madeRoot = n.rootId(made);
    const extra = gm.createImportNode("externalPart", "x");
    const extraRoot = n.rootId(extra);
    gm.addArc(n.vertexFromRootId(tubeRoot), n.vertexFromRootId(madeRoot));
    gm.changeNodeUserData(n.vertexFromRootId(madeRoot), {note: "Zürich ✓", list: [1, {a: null}], big: 9007199254740992});
    gm.changeImportMultiplicity(n.vertexFromRootId(extraRoot), 3);
    gm.changeGraphUserData({name: "project", attachments: []});
    out.before = describe();

    const file = g.serialize();
    out.again = fs.writeFile("saved.zorv", file);
    out.twice = fs.writeFile("saved2.zorv", g.serialize());
    const oldRoots = roots();
    gm.clear();
    out.cleared = g.vertices().length;
    out.added = gm.add([{type: "documentGraph", content: {data: file, id: "saved.zorv"}}])
        .map(r => [r.id, r.status, r.vertices.length]);
    out.after = describe();
    out.newRoots = roots().every(r => !oldRoots.includes(r));

    // The separate import vertex's component, alone under the user data given.
    const component = g.serializeUndirectedConnectedComponent(n.vertexFromRootId(roots()[2]) || g.vertices()[2],
                                                              {name: "part", n: 1});
    fs.writeFile("component.zorv", component);
    gm.clear();
    out.componentAdded = gm.add([{type: "documentGraph", content: {data: component, id: "c"}}]).map(r => r.status);
    out.component = describe();
    out.classified = zorv.classifier.classify(component);

    // A document read into a cleared one starts afresh: the document before the clear is
    // let go before the file is read, and undo goes back to the empty document, no further.
    gm.setMaxHistorySize(5);
    gm.clear();
    gm.add([{type: "documentGraph", content: {data: file, id: "saved.zorv"}}]);
    out.undoAfterLoad = [gm.undo(), g.vertices().length, gm.undo(), g.vertices().length];
    return out;
}
"""

CRAFTED_MODULE = r"""
export function run() {
    const fs = zorv.io.fs;
    zorv.graphManipulator.clear();
    fs.writeFile("empty.zorv", zorv.graph.serialize());
    const names = ["junk.zorv", "header0.zorv", "header2.zorv", "shared.zorv", "parallel.zorv", "squarebracket.zorv",
                   "byteff.zorv", "empty.zorv", "component.zorv"];
    return names.map(name => {
        zorv.graphManipulator.clear();
        const result = zorv.graphManipulator.add([{type: "documentGraph", content: {data: fs.readFile(name), id: name}}]);
        return [name, result[0].status, zorv.graph.vertices().length];
    });
}
"""


BRACKET_MODULE = r"""
function bent() {
    const v = zorv.graph.vertices().find(u => zorv.node.workStepType(u) === "sheetBending");
    return v === undefined ? null : {thickness: zorv.node.sheetThickness(v),
                                     lines: JSON.stringify(zorv.node.computeBendLineData(v)),
                                     flanges: JSON.stringify(zorv.node.computeBendLineFlangeLengths(v))};
}
function types() {
    return zorv.graph.vertices().map(v => zorv.node.workStepType(v));
}
export function run() {
    const fs = zorv.io.fs;
    const gm = zorv.graphManipulator;
    const imported = gm.add([{type: "assembly", content: {data: fs.readFile("bracket.step"), id: "bracket.step"}}])
        .map(r => r.status);
    const before = {types: types(), bent: bent()};
    const file = zorv.graph.serialize();
    fs.writeFile("bracket.zorv", file);
    gm.clear();
    const added = gm.add([{type: "documentGraph", content: {data: file, id: "bracket.zorv"}}]).map(r => r.status);
    return {imported, before, added, after: {types: types(), bent: bent()}};
}
"""

# A load into a cleared document after steps that undo kept: the document before is let go
# (on a thread of its own, or at once under a limit of the address space), the graph loaded
# saves to the bytes it was read from, and undo goes back to the empty document alone.
RELOAD_MODULE = r"""
export function run() {
    const fs = zorv.io.fs, gm = zorv.graphManipulator, g = zorv.graph;
    gm.setMaxHistorySize(5);
    const data = fs.readFile("bracket.zorv");
    const statuses = [];
    for (let k = 0; k < 3; ++k) {
        gm.clear();
        statuses.push(gm.add([{type: "documentGraph", content: {data: data, id: "bracket.zorv"}}])[0].status);
        fs.writeFile(`reloaded${k}.zorv`, g.serialize());
    }
    const vertices = g.vertices().length;
    return {statuses, vertices, undo: [gm.undo(), g.vertices().length, gm.undo()]};
}
"""

OLDER_BRACKET_MODULE = r"""
export function run() {
    const added = zorv.graphManipulator.add([{type: "documentGraph",
                                              content: {data: zorv.io.fs.readFile("older.zorv"), id: "older.zorv"}}]);
    const v = zorv.graph.vertices().find(u => zorv.node.workStepType(u) === "sheetBending");
    return {added: added.map(r => r.status), types: zorv.graph.vertices().map(u => zorv.node.workStepType(u)),
            bent: v === undefined ? null : {thickness: zorv.node.sheetThickness(v),
                                            lines: JSON.stringify(zorv.node.computeBendLineData(v)),
                                            flanges: JSON.stringify(zorv.node.computeBendLineFlangeLengths(v))}};
}
"""


def older_part(path, decoder):
    """The saved document with its one part as older programs stored parts: class version 0,
    then the features as pointers that name their class, the sheet under "vncad::Sheet" with
    its base part (kind, an empty face-use list, the solid) before the fields the current
    sheet stores in the same order. The decoder gives the offsets of the part's and the
    sheet's class versions."""
    decoded = json.loads(subprocess.run([sys.executable, decoder, path], capture_output=True, check=True).stdout)
    assert [[f["kind"] for f in p["features"]] for p in decoded["parts"]] == [["Sheet"]], "one part, its sheet alone"
    at = {name: offset for name, _, offset in decoded["versions"]}
    archive = gzip.decompress(read(path)[9:])
    part, sheet = at["Part"], at["Sheet"]
    assert archive[part:part + 4] == b"\x01\x00\x00\x00" and archive[sheet - 4:sheet + 4] == bytes(8)
    name = b"vncad::Sheet"
    # The first class name of the archive (id 1, first met), the sheet object under a fresh
    # pointer id, the class versions of the sheet (1) and of its base (0), kind 1 and no
    # face uses.
    legacy = (struct.pack("<IQ", 0x80000001, len(name)) + name + struct.pack("<I", 0x80000000 | 0x7FFF0001)
              + struct.pack("<IIIQ", 1, 0, 1, 0))
    older = archive[:part] + bytes(4) + archive[part + 4:sheet - 4] + legacy + archive[sheet + 4:]
    return regzip(older)


def regzip(archive):
    return SIGNATURE + gzip.compress(archive, mtime=0)


def split_graph_data(archive):
    """The archive up to the graph data (class version 3, JSON text, int32) and from it."""
    for at in range(len(archive) - 16, 0, -1):
        if archive[at:at + 4] == b"\x03\x00\x00\x00":
            size = struct.unpack_from("<Q", archive, at + 4)[0]
            if at + 12 + size + 4 == len(archive):
                return archive[:at], archive[at:]
    raise ValueError("no graph data at the end of the archive")


def crafted(component):
    """Broken files made from the file of a one-vertex graph."""
    archive = gzip.decompress(component[9:])
    # After the byte-order flag: the file header's class version, then the bitmap's and
    # its fields (20 bytes), the graph's class version and the counts V and E.
    assert archive[1:5] == b"\x01\x00\x00\x00", "file header version 1"
    assert archive[5:9] == b"\x00\x00\x00\x00", "bitmap version 0"
    counts = 1 + 4 + 4 + 4 + 4 + 8 + 4
    assert struct.unpack_from("<ii", archive, counts) == (1, 0), "one vertex, no arc"
    body, graph_data = split_graph_data(archive)
    # One node on two vertices: V = 2 and the node's id again, without its record.
    shared = body[:counts] + struct.pack("<ii", 2, 0) + body[counts + 8:] + struct.pack("<I", 1) + graph_data
    # Two arcs between one pair of vertices (0 -> 1 twice): a second vertex of its own is
    # not at hand, so both arcs are loops of vertex 0, one after the other.
    arc = struct.pack("<iiIQ", 0, 0, 0, 0)
    parallel = body[:counts] + struct.pack("<ii", 1, 2) + body[counts + 8:] + arc + arc[:8] + arc[12:] + graph_data
    # Graph user data that is no JSON text, of the same length: its first "{" made "[", and
    # a byte 0xFF in place of a letter.
    text = graph_data[12:-4]
    assert text.startswith(b"{") and b"part" in text
    squarebracket = body + graph_data[:12] + b"[" + text[1:] + graph_data[-4:]
    byteff = body + graph_data[:12] + text.replace(b"part", b"p\xffrt") + graph_data[-4:]
    return {
        "junk.zorv": SIGNATURE + b"not a gzip member",
        "header0.zorv": regzip(archive[:1] + b"\x00\x00\x00\x00" + archive[5:]),
        "header2.zorv": regzip(archive[:1] + b"\x02\x00\x00\x00" + archive[5:]),
        "shared.zorv": regzip(shared),
        "parallel.zorv": regzip(parallel),
        "squarebracket.zorv": regzip(squarebracket),
        "byteff.zorv": regzip(byteff),
    }


def main():
    zorvcli, step, bracket, decoder = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        shutil.copy(step, os.path.join(work, "tube.step"))
        out, log = run_module(zorvcli, home, work, MODULE)

        check("import", out["import"], ["success"])
        check("cleared", out["cleared"], 0)
        check("added (its two products)", out["added"], [["saved.zorv", "success", 2]])
        check("answers after loading", out["after"], out["before"])
        check("three vertices, one arc", [len(out["before"]["vertices"]), out["before"]["vertices"][1]["sources"]],
              [3, [0]])
        check("new identifiers", out["newRoots"], True)
        check("multiplicity", out["before"]["vertices"][2]["importMultiplicity"], 3)
        check("the STEP part's model", out["after"]["vertices"][0]["hasInputAssembly"], True)
        check("user data", out["before"]["vertices"][1]["userData"],
              {"note": "Zürich ✓", "list": [1, {"a": None}], "big": 9007199254740992})
        check("graph user data", out["after"]["userData"], {"name": "project", "attachments": []})
        check("component", [out["componentAdded"], len(out["component"]["vertices"]), out["component"]["userData"]],
              [["success"], 1, {"name": "part", "n": 1}])
        check("component vertex", out["component"]["vertices"][0]["importMultiplicity"], 3)
        check("classified", out["classified"], "documentGraph")
        check("undo after a load into a cleared document", out["undoAfterLoad"], [True, 0, False, 0])

        saved = read(os.path.join(work, "saved.zorv"))
        check("signature", saved[:9], SIGNATURE)
        check("gzip header", saved[9:19].hex(), "1f8b08000000000000ff")
        check("saved twice", saved == read(os.path.join(work, "saved2.zorv")), True)
        archive = gzip.decompress(saved[9:])
        check("archive opening", archive[:25].hex(), "01" + "01000000" + "00000000" * 3 + "00" * 8)

        for name, data in crafted(read(os.path.join(work, "component.zorv"))).items():
            write(os.path.join(work, name), data)
        statuses, log = run_module(zorvcli, home, work, CRAFTED_MODULE)
        check("crafted files", statuses, [
            ["junk.zorv", "undefinedError", 0],
            ["header0.zorv", "versionMismatch", 0],
            ["header2.zorv", "unsupportedVersion", 0],
            ["shared.zorv", "inconsistentGraph", 0],
            ["parallel.zorv", "undefinedError", 0],
            ["squarebracket.zorv", "undefinedError", 0],
            ["byteff.zorv", "undefinedError", 0],
            ["empty.zorv", "success", 0],
            ["component.zorv", "success", 1],
        ])
        check("logged", "Document file cannot be read: outdated structure" in log, True)
        check("user data that is no JSON, logged with its cause",
              [line.split("is no JSON text: ")[-1].split(" at byte ")[0] for line in log.splitlines()
               if "Document file cannot be read: User data" in line],
              ["missing value separator", "invalid UTF8 string"])
        empty = gzip.decompress(read(os.path.join(work, "empty.zorv"))[9:])
        check("the empty graph's file holds no vertex and no arc",
              struct.unpack_from("<ii", empty, 1 + 4 + 4 + 4 + 4 + 8 + 4), (0, 0))

        # A bent part: its work steps hold the part with its sheet and bend graphs.
        shutil.copy(bracket, os.path.join(work, "bracket.step"))
        out, log = run_module(zorvcli, home, work, BRACKET_MODULE)
        check("bracket imported", out["imported"], ["success"])
        check("bracket bent", "sheetBending" in out["before"]["types"] and out["before"]["bent"] is not None, True)
        check("bracket loaded back", [out["added"], out["after"]], [["success"], out["before"]])
        saved = read(os.path.join(work, "bracket.zorv"))
        check("bracket signature", saved[:9], SIGNATURE)
        check("bracket gzip header", saved[9:19].hex(), "1f8b08000000000000ff")
        archive = gzip.decompress(saved[9:])
        # The byte-order flag, then the class versions of the file header (1) and of its
        # bitmap (0).
        check("bracket archive opening", archive[:9].hex(), "01" + "01000000" + "00000000")
        # Features of older files are read by these names; the program writes none of them.
        check("no names of older features", [name for name in (b"vncad::Sheet", b"vncad::Protrusion", b"vncad::Beading")
                                             if name in archive], [])

        for address_space in (None, 64 << 30):
            reloaded, log = run_module(zorvcli, home, work, RELOAD_MODULE, address_space=address_space)
            check(f"reloaded after a clear, address space {address_space}", reloaded,
                  {"statuses": ["success"] * 3, "vertices": len(out["before"]["types"]), "undo": [True, 0, False]})
            check(f"reloaded to the same bytes, address space {address_space}",
                  [read(os.path.join(work, f"reloaded{k}.zorv")) == saved for k in range(3)], [True] * 3)

        write(os.path.join(work, "older.zorv"), older_part(os.path.join(work, "bracket.zorv"), decoder))
        older, log = run_module(zorvcli, home, work, OLDER_BRACKET_MODULE)
        check("older part loaded and converted", older, {"added": ["success"], **out["before"]})
    check.finish("document files through the program: ok")


if __name__ == "__main__":
    main()
