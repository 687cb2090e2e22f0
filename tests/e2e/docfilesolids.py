#!/usr/bin/env python3
"""Solids in document files through the program: the Cover assembly (53 instances of 6
solids) is imported, every solid's area and mesh asked for, and the graph saved with
zorv.graph.serialize. The file holds each solid's kit text once; the independent decoder
of the tests reads the import vertex's assembly, solid, shared data and mesh records with
their class versions (the representations of the later vertices are beyond it); the stored areas are the program's, and the stored meshes index within
themselves. Added back, the graph answers the same areas.

Usage: docfilesolids.py ZORVCLI COVER_ASSEMBLY_STEP DECODER
"""

import json
import os
import subprocess
import sys
import tempfile

from fsscript import Checks, run_module_on_file

MODULE = r"""
const gm = zorv.graphManipulator;
const geo = zorv.geo.assembly;
function solids() {
    const tree = zorv.node.inputAssembly(zorv.graph.vertices()[0]);
    return geo.recursiveSubAssemblies(tree).map(a => geo.brep(a)).filter(b => b !== undefined);
}
export function run() {
    const fs = zorv.io.fs;
    const out = {};
    out.import = gm.add([{type: "assembly", content: {data: fs.readFile("cover.step"), id: "cover"}}])
        .map(r => r.status);
    const before = solids();
    out.solids = new Set(before.map(b => b._referenceId)).size;
    out.areas = before.map(b => zorv.geo.brep.area(b));
    out.meshes = before.map(b => zorv.geo.brep.toPolyJson(b).length > 0);
    fs.writeFile("cover.zorv", zorv.graph.serialize());
    gm.clear();
    out.added = gm.add([{type: "documentGraph", content: {data: fs.readFile("cover.zorv"), id: "cover.zorv"}}])
        .map(r => r.status);
    out.areasAfter = solids().map(b => zorv.geo.brep.area(b));
    return out;
}
"""


def first_solid(node):
    """The first solid of an assembly record, depth first, with its shared data."""
    if node is None or not node.get("first"):
        return None
    record = node["record"]
    for child in record["children"]:
        found = first_solid(child)
        if found:
            return found
    solid = record["brep"]
    if solid and solid.get("first"):
        return solid["record"]
    return None


def shared_data_records(node, found):
    """The shared data records written in full within an assembly record."""
    if node is None or not node.get("first"):
        return found
    record = node["record"]
    for child in record["children"]:
        shared_data_records(child, found)
    solid = record["brep"]
    if solid and solid.get("first") and solid["record"]["sharedData"].get("first"):
        found.append(solid["record"]["sharedData"]["id"])
    return found


def consistent(mesh):
    vertices, normals, triangles = len(mesh["vertices"]), len(mesh["normals"]), mesh["triangles"]
    inverse = {}
    for t, face in enumerate(mesh["triangleFaces"]):
        inverse.setdefault(face, []).append(t)
    lists = mesh["faceTriangles"]
    return (all(v < vertices for t in triangles for v in t["vertices"])
            and all(n < normals for t in triangles for n in t["normals"])
            and all(v < vertices for e in mesh["edges"] for v in e)
            and len(mesh["triangleFaces"]) == len(triangles)
            and all(lists[f] == ts for f, ts in inverse.items() if f < len(lists))
            and sum(len(ts) for ts in lists) == len(triangles))


def main():
    zorvcli, step, decoder = sys.argv[1], sys.argv[2], sys.argv[3]
    check = Checks()
    with tempfile.TemporaryDirectory() as work:
        out, _ = run_module_on_file(zorvcli, step, "cover.step", MODULE, keep=work)
        check("import", out["import"], ["success"])
        check("instances and solids", [len(out["areas"]), out["solids"]], [53, 6])
        check("meshes asked for", all(out["meshes"]), True)
        check("added back", out["added"], ["success"])
        check("areas after loading", out["areasAfter"], out["areas"])

        path = os.path.join(work, "cover.zorv")
        decoded = json.loads(subprocess.run([sys.executable, decoder, path], capture_output=True, check=True).stdout)
        # The representations of the sheet-metal vertices are beyond the decoder; the import
        # vertex with the assembly comes first.
        vertices = decoded["graph"]["vertices"] if "graph" in decoded else decoded["verticesRead"]
        check("decoded up to the representations", decoded.get("unsupported", "twoDimRep"), "twoDimRep")
        archive = bytes.fromhex(decoded["archive"])
        # The other vertices' work steps hold solids of their own (a few); the 53 instances
        # do not repeat theirs.
        check("kit texts fewer than the instances", archive.count(b"brepkit-solid 2\n") < 53, True)
        check("solids stored packed", archive.count(b"brepkit-solid 1\n"), 0)
        versions = {name: version for name, version, _ in decoded["versions"]}
        check("class versions", [versions.get(k) for k in ("Assembly", "Brep", "BrepSharedData", "PolyBrep",
                                                           "PolyTriangle", "CoordinateSystem<double,3>")],
              [1, 4, 1, 3, 1, 1])
        node = vertices[0]["record"]["workStep"]
        check("the 53 instances hold 6 kit texts", len(shared_data_records(node["inputAssembly"], [])), 6)
        solid = first_solid(node["inputAssembly"])
        check("a first solid", solid is not None, True)
        shared = solid["sharedData"]["record"]
        stored = shared["areaVolumeCentroid"]
        check("area stored", stored is not None, True)
        check("area is the program's", stored["area"] in out["areas"], True)
        check("colours one per face", len(solid["colors"]) == len(shared["polyBrep"]["faceTriangles"]), True)
        check("stored mesh consistent", consistent(shared["polyBrep"]), True)
    check.finish("solids in document files through the program: ok")


if __name__ == "__main__":
    main()
