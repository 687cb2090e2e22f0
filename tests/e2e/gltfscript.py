#!/usr/bin/env python3
"""3-D models for viewers through the program: the glTF bytes of zorv.geo.assembly.gltf and
asyncGltf (with threads and with --sync) and the three.js JSON of zorv.geo.brep.toPolyJson,
written by a module with zorv.io.fs.writeFile and read back by outside readers: the Khronos
glTF validator and three's JSONLoader in node (tests/viewers), draco_decoder (Debian package
draco) and Python.

Usage: gltfscript.py ZORVCLI DATA_DIR VIEWERS_DIR
"""

import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from fsscript import RECTANGLE, Checks, run_module

MODULE = RECTANGLE + r"""
export function run() {
    const fs = zorv.io.fs;
    const geo = zorv.geo.assembly;
    const plate = geo.fromIop({outerPolygon: rectangle(100, 50), innerPolygons: []}, 2, "plate");
    const future = geo.asyncGltf(plate);
    const other = geo.asyncGltf(plate);
    fs.writeFile("plate.glb", geo.gltf(plate));
    fs.writeFile("plate-async.glb", zorv.util.getFutureResult(future));
    fs.writeFile("plate.json", zorv.geo.brep.toPolyJson(geo.brep(plate)));

    const added = zorv.graphManipulator.add([{type: "assembly", content: {data: fs.readFile("cover.step"), id: "cover"}}]);
    const cover = zorv.node.inputAssembly(added[0].vertices[0]);
    const coverFuture = geo.asyncGltf(cover);
    fs.writeFile("cover.glb", geo.gltf(cover));
    fs.writeFile("cover-async.glb", zorv.util.getFutureResult(coverFuture));
    const nodes = geo.recursiveSubAssemblies(cover);
    SAMPLES.forEach(name => {
        const imported = zorv.graphManipulator.add([{type: "assembly", content: {data: fs.readFile(name), id: name}}]);
        fs.writeFile(name + ".glb", geo.gltf(zorv.node.inputAssembly(imported[0].vertices[0])));
    });
    return {
        futureType: future._type,
        distinctHandles: future._referenceId !== other._referenceId,
        coverNodes: nodes.length,
        coverLeaves: nodes.filter(n => geo.subAssemblies(n).length === 0).length,
    };
}
"""


def glb_chunks(data, check, what):
    """The JSON text (without its padding) and the binary chunk of a GLB file."""
    magic, version, length = struct.unpack_from("<III", data, 0)
    check(f"{what}: header", (magic, version, length), (0x46546C67, 2, len(data)))
    json_length, json_type = struct.unpack_from("<II", data, 12)
    check(f"{what}: JSON chunk", (json_type, json_length % 4), (0x4E4F534A, 0))
    padded = data[20:20 + json_length]
    text = padded.rstrip(b" ")
    check(f"{what}: JSON padding", len(padded) - len(text) < 4, True)
    binary = b""
    if len(data) > 20 + json_length:
        bin_length, bin_type = struct.unpack_from("<II", data, 20 + json_length)
        check(f"{what}: BIN chunk", (bin_type, bin_length % 4, 28 + json_length + bin_length), (0x004E4942, 0, len(data)))
        binary = data[28 + json_length:]
    return text.decode("utf-8"), binary


def sorted_everywhere(value):
    if isinstance(value, list):
        return all(sorted_everywhere(v) for v in value)
    if isinstance(value, tuple):  # an object, as pairs
        keys = [k.encode("utf-8") for k, _ in value]
        return keys == sorted(keys) and all(sorted_everywhere(v) for _, v in value)
    return True


def compact(text):
    """True when nothing but strings stands between the JSON tokens."""
    in_string = escaped = False
    for c in text:
        if in_string:
            escaped = not escaped and c == "\\"
            if c == '"' and not escaped:
                in_string = False
        elif c == '"':
            in_string = True
        elif c in " \n\r\t":
            return False
    return True


def node_tool(viewers, script, *files):
    run = subprocess.run(["node", os.path.join(viewers, script), *files], capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        sys.exit(f"node {script} failed: {run.stderr}")
    return [json.loads(line) for line in run.stdout.splitlines()]


def draco_triangles(stream, work):
    path = os.path.join(work, "stream.drc")
    with open(path, "wb") as f:
        f.write(stream)
    obj = os.path.join(work, "stream.obj")
    subprocess.run(["draco_decoder", "-i", path, "-o", obj], check=True, capture_output=True, timeout=120)
    with open(obj, encoding="ascii", errors="replace") as f:
        return sum(1 for line in f if line.startswith("f "))


def check_plate(data, check, work):
    text, binary = glb_chunks(data, check, "plate")
    doc = json.loads(text, object_pairs_hook=tuple)
    check("plate: keys in ascending byte order", sorted_everywhere(doc), True)
    check("plate: compact JSON", compact(text), True)
    doc = json.loads(text)
    check("plate: materials", doc["materials"], [
        {"alphaCutoff": 0.5, "alphaMode": "OPAQUE", "emissiveFactor": [0.0, 0.0, 0.0],
         "pbrMetallicRoughness": {"baseColorFactor": [1.0, 1.0, 1.0, 1.0], "metallicFactor": 1.0, "roughnessFactor": 1.0}},
        {"alphaCutoff": 0.5, "alphaMode": "OPAQUE", "emissiveFactor": [0.0, 0.0, 0.0],
         "pbrMetallicRoughness": {"baseColorFactor": [1.0, 1.0, 1.0, 1.0], "metallicFactor": 0.45, "roughnessFactor": 0.4}}])
    q = [100 / 65535, 0, 0, 0, 0, 50 / 65535, 0, 0, 0, 0, 2 / 65535, 0, 0, 0, -2, 1]
    check("plate: nodes", doc["nodes"], [{"matrix": q, "mesh": 0, "name": "plate"},
                                         {"children": [0], "scale": [0.01, 0.01, 0.01]}])
    check("plate: scenes", (doc["scene"], doc["scenes"]), (0, [{"nodes": [1]}]))
    triangles, edges = doc["meshes"][0]["primitives"]
    check("plate: triangle material", triangles["material"], 1)
    check("plate: a size per edge, a segment each", edges["extras"]["edgeDescriptorSizes"], [2] * 12)
    accessor = doc["accessors"][edges["attributes"]["POSITION"]]
    view = doc["bufferViews"][accessor["bufferView"]]
    corners = set()
    for i in range(accessor["count"]):
        x, y, z = struct.unpack_from("<HHH", binary, view["byteOffset"] + 8 * i)
        corners.add((round(q[0] * x + q[12], 9), round(q[5] * y + q[13], 9), round(q[10] * z + q[14], 9)))
    check("plate: edge positions through the node matrix",
          corners, {(x, y, z) for x in (0, 100) for y in (0, 50) for z in (-2, 0)})
    compressed = triangles["extensions"]["KHR_draco_mesh_compression"]
    stream_view = doc["bufferViews"][compressed["bufferView"]]
    stream = binary[stream_view["byteOffset"]:stream_view["byteOffset"] + stream_view["byteLength"]]
    count = doc["accessors"][triangles["indices"]]["count"]
    check("plate: draco_decoder reads count / 3 triangles", (draco_triangles(stream, work), count % 3), (count // 3, 0))
    check("plate: 12 triangles", count, 36)


def check_cover(data, check, counts):
    text, _ = glb_chunks(data, check, "cover")
    doc = json.loads(text)
    nodes = doc["nodes"]
    check("cover: one node per tree node, then the scale node", len(nodes), counts["coverNodes"] + 1)
    check("cover: a mesh per distinct solid", len(doc["meshes"]), 6)
    check("cover: the leaves hold the meshes", sum(1 for n in nodes if "mesh" in n), counts["coverLeaves"])
    check("cover: 53 leaves", counts["coverLeaves"], 53)
    check("cover: children before parents",
          all(c < i for i, n in enumerate(nodes) for c in n.get("children", [])), True)
    check("cover: the scale node holds the root", nodes[-1]["children"], [len(nodes) - 2])


def check_poly_json(path, viewers, check):
    with open(path, encoding="ascii") as f:
        text = f.read()
    lines = text.split("\n")
    check("toPolyJson: ten lines", len(lines), 10)
    check("toPolyJson: first and last lines", (lines[0], lines[1], lines[2], lines[8], lines[9]),
          ("{", '"metadata": { "formatVersion" : 3 },', '"materials": [],', '"uvs": []', "}"))
    model = json.loads(text)
    loaded = node_tool(viewers, "threejson.js", path)[0]
    vertices = [model["vertices"][i:i + 3] for i in range(0, len(model["vertices"]), 3)]
    check("JSONLoader: the vertices", loaded["vertices"], vertices)
    check("JSONLoader: the plate's corners", sorted(map(tuple, vertices)),
          sorted((x, y, z) for x in (0.0, 100.0) for y in (0.0, 50.0) for z in (-2.0, 0.0)))
    faces = [model["faces"][i:i + 8] for i in range(0, len(model["faces"]), 8)]
    check("JSONLoader: the faces", [f["corners"] for f in loaded["faces"]], [f[1:4] for f in faces])
    check("JSONLoader: face colours", {f["color"] for f in loaded["faces"]}, {10066329})
    check("JSONLoader: unit normals",
          all(math.isclose(math.hypot(*n), 1.0, rel_tol=1e-9) for f in loaded["faces"] for n in f["normals"]), True)

    def area(corners):
        a, b, c = (vertices[i] for i in corners)
        u = [b[k] - a[k] for k in range(3)]
        v = [c[k] - a[k] for k in range(3)]
        return 0.5 * math.hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])

    check("JSONLoader: the triangles cover the plate",
          round(sum(area(f["corners"]) for f in loaded["faces"]), 6), 2 * 5000 + 2 * 200 + 2 * 100)
    edges = loaded["edges"]
    check("edges in pairs of vertices", (len(edges), all(0 <= e < len(vertices) for e in edges)), (24, True))


def main():
    zorvcli, data, viewers = sys.argv[1], sys.argv[2], sys.argv[3]
    for needed in (os.path.join(viewers, "node_modules", "gltf-validator"), os.path.join(viewers, "node_modules", "three")):
        if not os.path.isdir(needed) or shutil.which("node") is None:
            sys.exit(f"{needed} or node is missing: run scripts/install-deps.sh")
    check = Checks()
    samples = sorted(os.listdir(os.path.join(data, "step")))
    samples = [name for name in samples if name.lower().endswith((".step", ".stp"))]
    module = MODULE.replace("SAMPLES", json.dumps(samples))
    files = {}
    for options in ((), ("--sync",)):
        with tempfile.TemporaryDirectory() as home:
            work = os.path.join(home, "work")
            os.makedirs(work)
            shutil.copy(os.path.join(data, "step", "openamr_MMP.01.00.00.000_Cover_assembly.STEP"),
                        os.path.join(work, "cover.step"))
            for name in samples:
                shutil.copy(os.path.join(data, "step", name), os.path.join(work, name))
            counts, _ = run_module(zorvcli, home, work, module, options=options)
            mode = "sync" if options else "threads"
            check(f"{mode}: future handle", (counts["futureType"], counts["distinctHandles"]),
                  ("St10shared_ptrIKN8vnqtbase6FutureI10QByteArrayEEE", True))
            for name in ("plate.glb", "plate-async.glb", "cover.glb", "cover-async.glb", "plate.json",
                         *(sample + ".glb" for sample in samples)):
                with open(os.path.join(work, name), "rb") as f:
                    files[(mode, name)] = f.read()
            check(f"{mode}: asyncGltf gives gltf's bytes", (files[(mode, "plate-async.glb")] == files[(mode, "plate.glb")],
                                                            files[(mode, "cover-async.glb")] == files[(mode, "cover.glb")]),
                  (True, True))
            if mode == "threads":
                check_plate(files[(mode, "plate.glb")], check, work)
                check_cover(files[(mode, "cover.glb")], check, counts)
                check_poly_json(os.path.join(work, "plate.json"), viewers, check)
                reports = node_tool(viewers, "validate.js", os.path.join(work, "plate.glb"), os.path.join(work, "cover.glb"))
                for report in reports:
                    check(f"validator errors in {os.path.basename(report['file'])}", (report["errors"], [
                        m for m in report["messages"] if m.startswith("error")]), (0, []))
    # Two runs give the same bytes: the meshes stand in the tree order of their solids.
    for name in ("plate.glb", "plate.json", "cover.glb", *(sample + ".glb" for sample in samples)):
        check(f"{name}: the same bytes with and without --sync", files[("threads", name)] == files[("sync", name)], True)
    check.finish("glTF files and three.js JSON through the program read back by the validator, draco and three")


if __name__ == "__main__":
    main()
