#!/usr/bin/env python3
"""An independent reader of document files, for the tests of the program's writer.

Reads the nine-byte signature, the gzip members (with Python's gzip and zlib, checking the
header bytes, the CRC and the length of each), then decodes the portable binary archive inside
with struct: the file header and the document graph with its nodes, their work steps and
the records they hold, as far as the test fixtures use them: assemblies with their solids,
shared solid data and meshes, and sheet-metal parts with their features, relation maps and
face graphs, but no representations or bend graphs (a pointer to one is reported as
unsupported). Class versions are read at
the first value of their type only, shared pointers are followed by their records only at
their first id; the decoder fails on anything else, so a clean decode shows both rules.

The stream after the signature is gzip members: one for each piece of the archive, and after
several an empty one whose header holds their index (both are checked).

Prints one JSON object: {"signature", "gzipHeader" (of the first member), "members",
"gzipProgramReads" (the gzip program inflates the stream to the same archive), "pieceSizes",
"piecesJoined" (the pieces' contents are the archive that Python's gzip
reads), "headersAlike", "trailerMatches" and "deflateMatches" (every piece's trailer, and
its data as one deflate of it alone), "deflateBytes" and "oneDeflateBytes" (the pieces'
deflate data and one deflate of the whole archive), "index" (of several pieces: its form,
its lengths against the members found, its header CRC), "archive" (hex),
"versions" ([type, version, offset] in file order), "header", "graph", "parts" (every part
record read, also those of a vertex left unfinished)}; after an unsupported record,
"unsupported" names it and "verticesRead" holds the vertices read before it.

Usage: docfiledecoder.py FILE
"""

import gzip
import json
import struct
import subprocess
import sys
import zlib

SIGNATURE = bytes([0xBE, 0x0A, 0x1D, 0x1D, 0xAE]) + b"Zorv"
WORK_STEP_TYPES = ["undefined", "sheet", "sheetCutting", "joining", "tubeCutting", "sheetBending",
                   "userDefined", "userDefinedBase", "packaging", "transform", "tube"]
# Indicators per work-step type, and the position of undetectedFeatures (the one content
# with data).
INDICATOR_COUNTS = [1, 2, 4, 1, 2, 5, 1, 1, 3, 1, 1]
UNDETECTED = {2: 1, 4: 1, 5: 4}


class Unsupported(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0
        self.versions = {}
        self.order = []
        self.pointers = set()
        self.parts = []

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError(f"short archive: {n} bytes wanted at {self.at}")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))[0]

    def u8(self):
        return self.unpack("B")

    def flag(self):
        value = self.u8()
        if value not in (0, 1):
            raise ValueError(f"flag {value} at {self.at - 1}")
        return value == 1

    def i32(self):
        return self.unpack("i")

    def u32(self):
        return self.unpack("I")

    def u64(self):
        return self.unpack("Q")

    def f64(self):
        return self.unpack("d")

    def text(self):
        return self.take(self.u64()).decode("utf-8")

    def json_map(self):
        raw = self.take(self.u64()).decode("utf-8")
        return {"text": raw, "value": json.loads(raw)}

    def version(self, name):
        if name not in self.versions:
            offset = self.at
            self.versions[name] = self.u32()
            self.order.append([name, self.versions[name], offset])
        return self.versions[name]

    def pointer(self, record):
        ident = self.u32()
        if ident == 0:
            return None
        if ident & 0x80000000:
            key = ident & 0x7FFFFFFF
            if key in self.pointers:
                raise ValueError(f"pointer id {key} written in full twice")
            self.pointers.add(key)
            return {"id": key, "first": True, "record": record()}
        if ident not in self.pointers:
            raise ValueError(f"pointer id {ident} before its record")
        return {"id": ident, "first": False}

    def optional(self, read):
        return None if self.flag() else read()

    def sequence(self, read):
        return [read() for _ in range(self.u64())]

    def no_pointer(self, what):
        ident = self.u32()
        if ident != 0:
            raise Unsupported(what)
        return None


def vector(r, name, n):
    r.version(name)
    return [r.f64() for _ in range(n)]


def coordinate_system_3(r):
    r.version("CoordinateSystem<double,3>")
    return {"origin": vector(r, "Vector<double,3>", 3), "matrix": vector(r, "Matrix<double,3,3>", 9)}


def point_3(r):
    return vector(r, "Point<double,3>", 3)


def box_3(r):
    r.version("Box<double,3>")
    return {"lower": point_3(r), "upper": point_3(r)}


def numbers(r):
    return [r.u32() for _ in range(r.u64())]


def poly_brep(r):
    r.version("PolyBrep")

    def vertex():
        r.version("PolyVertex")
        return point_3(r)

    def triangle():
        r.version("PolyTriangle")
        return {"vertices": [r.u32() for _ in range(3)], "normals": [r.u32() for _ in range(3)]}

    def edge():
        r.version("PolyEdge")
        return numbers(r)

    def normal():
        r.version("PolyNormal")
        return vector(r, "Vector<double,3>", 3)
    return {"vertices": r.sequence(vertex), "triangles": r.sequence(triangle), "edges": r.sequence(edge),
            "triangleFaces": numbers(r), "boundingBox": box_3(r), "normals": r.sequence(normal),
            "faceTriangles": r.sequence(lambda: numbers(r))}


def brep_shared_data(r):
    r.version("BrepSharedData")
    # The kit's solid in its text form (version 0) or its packed form, whose bytes are raw.
    text = r.take(r.u64())

    def measures():
        r.version("AreaVolumeCentroid")
        return {"area": r.f64(), "volume": r.f64(), "centroid": point_3(r)}
    return {"kitTextBytes": len(text), "kitForm": text.split(b"\n", 1)[0].decode("ascii"), "polyBrep": r.optional(lambda: poly_brep(r)),
            "areaVolumeCentroid": r.optional(measures), "boundingBox": r.optional(lambda: box_3(r)),
            "tightBoundingBox": r.optional(lambda: box_3(r))}


def brep(r):
    r.version("Brep")
    return {"sharedData": r.pointer(lambda: brep_shared_data(r)),
            "colors": r.sequence(lambda: vector(r, "Vector<double,3>", 3))}


def assembly(r):
    r.version("Assembly")
    children = r.sequence(lambda: r.pointer(lambda: assembly(r)))
    solid = r.pointer(lambda: brep(r))
    placement = coordinate_system_3(r)
    parent = r.pointer(lambda: (_ for _ in ()).throw(ValueError("a parent written after its child")))
    return {"children": children, "brep": solid, "coordinateSystem": placement,
            "parent": None if parent is None else parent["id"], "name": r.text()}


FEATURES = ["Sheet", "Protrusion", "Beading", "Pocket", "Countersinking", "CircularTube"]


def face_graph(r):
    r.version("FaceGraph")
    r.version("BaseGraph")
    vertex_count, edge_count = r.u32(), r.u32()

    def node_block():
        r.version("NodeBlock")
        return numbers(r)
    vertices = [node_block() for _ in range(vertex_count)]
    edges = []
    for _ in range(edge_count):
        u, v = r.u32(), r.u32()
        if u >= vertex_count or v >= vertex_count:
            raise ValueError(f"face graph edge {u}-{v} beyond {vertex_count} vertices")
        r.version("EdgeBlock")
        edges.append({"u": u, "v": v, "upwardFaces": numbers(r), "from": numbers(r), "to": numbers(r)})
    keys = []
    to_vertex = {}
    for _ in range(r.u64()):
        use, vertex = r.u32(), r.u64()
        keys.append(use)
        to_vertex[use] = vertex
    if keys != sorted(set(keys)):
        raise ValueError("faceUseToVertex not in ascending key order")
    return {"vertices": vertices, "edges": edges, "faceUseToVertex": to_vertex}


def surface_property(r):
    return {"faceUses": numbers(r), "opposite": r.pointer(lambda: surface_property(r))}


def relation_map(r):
    entries = []
    for _ in range(r.u64()):
        entries.append({"key": r.u32(), "value": r.pointer(lambda: surface_property(r))})
    return entries


def protrusion_fields(r):
    return {"vertex": r.u64(), "graph": face_graph(r), "flag": r.i32()}


def protrusion(r):
    r.version("Protrusion")
    return protrusion_fields(r)


def feature(r):
    index = r.i32()
    if not 0 <= index < len(FEATURES):
        raise ValueError(f"feature index {index}")
    kind = FEATURES[index]
    r.version(kind)
    result = {"index": index, "kind": kind}
    if kind == "Sheet":
        result.update({"brep": r.pointer(lambda: brep(r)), "surfaceRelations": r.pointer(lambda: relation_map(r)),
                       "thickness": r.f64(), "surfaceGraph": face_graph(r), "lowerSurfaceGraph": face_graph(r)})
    elif kind == "Protrusion" or kind == "Countersinking":
        result.update(protrusion_fields(r))
    elif kind == "Beading":
        result.update({"upper": protrusion(r), "lower": protrusion(r)})
    elif kind == "Pocket":
        result.update({"protrusion": protrusion(r), "indices": numbers(r), "value": r.f64()})
    else:
        result.update({"brep": r.pointer(lambda: brep(r)), "faces": [numbers(r) for _ in range(3)]})
    return result


def part(r):
    r.version("Part")
    record = {"brep": r.pointer(lambda: brep(r))}
    record["features"] = r.sequence(lambda: feature(r))
    r.parts.append(record)
    return record


def options(r):
    r.version("CreateWorkStepOptions")
    return {"flipSide": r.flag(), "bendCorrection": r.flag()}


def deduction(r):
    r.version("BendDeduction")
    return [r.f64(), r.f64()]


def data_content(r):
    index = r.i32()
    kind = WORK_STEP_TYPES[index - 1] if 0 < index <= 11 else None
    result = {"index": index}
    if index in (0, 1, 3, 4, 7, 8):
        return result
    r.version(f"WorkStepDataContent<{kind}>")
    if kind == "sheet":
        result["thickness"] = r.f64()
    elif kind == "sheetBending":
        result["bendDeductions"] = r.sequence(lambda: deduction(r))
    elif kind == "packaging":
        result["packagingValue"] = r.i32()
        result["containerWeights"] = [r.f64() for _ in range(r.u64())]
    elif kind == "transform":
        def command():
            if r.i32() != 0:
                raise ValueError("command index")
            r.version("CommandContent<setColor>")
            entities = r.sequence(lambda: {"indices": [r.u32() for _ in range(r.u64())],
                                           "kind": r.i32(), "value": r.u32()})
            return {"entities": entities, "color": vector(r, "Vector<double,3>", 3)}
        result["commands"] = r.sequence(command)
    elif kind == "tube":
        def nestings():
            r.version("TubeNestingResult")
            length = r.f64()

            def nesting():
                r.version("TubeNestingResult::Nesting")
                return {"transformations": r.sequence(lambda: coordinate_system_3(r)), "multiplicity": r.i32()}
            return {"inputLength": length, "nestings": r.sequence(nesting)}
        result["tubeNestingResult"] = r.optional(nestings)
    else:
        raise Unsupported(f"data content {kind}")
    return result


def work_step(r):
    r.version("WorkStep")
    step = {"type": r.i32()}
    step["part"] = r.pointer(lambda: part(r))
    step["inputAssembly"] = r.pointer(lambda: assembly(r))
    def two_dim_input():
        raise Unsupported("twoDimInput")
    step["twoDimInput"] = r.optional(two_dim_input)
    step["assembly"] = r.pointer(lambda: assembly(r))
    r.no_pointer("twoDimRep")
    step["data"] = data_content(r)
    r.version("InternalWorkStepDetails")
    r.no_pointer("bendGraph")
    r.no_pointer("deductionBendGraph")
    step["options"] = options(r)
    return step


def indicator_map(r):
    r.version("ReplyStateIndicatorMap")
    entries = {}
    for t, name in enumerate(WORK_STEP_TYPES):
        if r.flag():
            continue
        r.version(f"Indicators<{name}>")
        present = []
        for code in range(INDICATOR_COUNTS[t]):
            if r.flag():
                continue
            if UNDETECTED.get(t) == code:
                present.append({"code": code, "faces": [r.u32() for _ in range(r.u64())]})
            else:
                present.append({"code": code})
        entries[name] = present
    return entries


def die_choice_entry(r):
    r.version("DieChoiceMapEntry")
    descriptor = r.i32()
    r.version("BendDieChoice")
    base = deduction(r)
    return {"bendDescriptor": descriptor, "deduction": base, "upper": r.text(), "lower": r.text(),
            "thickness": r.f64(), "type": r.i32(), "sharpDeduction": r.f64()}


def joining(r):
    r.version("Joining")

    def step():
        r.version("JoiningStep")

        def entry():
            r.version("JoiningStepEntry")
            return r.pointer(lambda: assembly(r))
        entries = r.sequence(entry)

        def camera():
            r.version("CameraOrientation")
            return {"center": vector(r, "Point<double,3>", 3), "direction": vector(r, "Vector<double,3>", 3),
                    "up": vector(r, "Vector<double,3>", 3)}
        return {"entries": len(entries), "camera": r.optional(camera), "comment": r.text()}
    return r.sequence(step)


def specific_content(r):
    index = r.i32()
    result = {"index": index}
    if index == 0:
        return result
    kind = WORK_STEP_TYPES[index - 1]
    r.version(f"WorkStepSpecificContent<{kind}>")
    if kind == "sheet":
        r.version("SheetFilter")
        result["ids"] = r.sequence(r.text)
    elif kind == "joining":
        result["joiningSteps"] = joining(r)
    elif kind == "sheetBending":
        result["dieChoiceMap"] = r.sequence(lambda: die_choice_entry(r))
    return result


def article_attributes(r):
    r.version("ArticleAttributes")
    return {"userData": r.json_map()}


def node(r):
    r.version("GraphNode")
    r.version("GraphNodeContent")
    content = {"workStep": work_step(r), "stateValues": [r.i32() for _ in range(5)], "processingState": r.i32()}
    r.version("GraphNodeAttributes")
    content["attributes"] = {"processType": r.i32(), "processId": r.text()}
    content["articleAttributes"] = r.pointer(lambda: article_attributes(r))

    def initial():
        r.version("InitialGraphNodeAttributes")
        return options(r)
    content["initial"] = r.optional(initial)

    def imported():
        r.version("ImportGraphNodeAttributes")
        return r.i32()
    content["import"] = r.optional(imported)
    content["processType"] = r.i32()
    content["processId"] = r.text()
    content["userData"] = r.json_map()
    content["specific"] = specific_content(r)
    content["replyStateIndicators"] = [indicator_map(r) for _ in range(5)]
    content["deducedData"] = r.json_map()
    return content


def graph(r):
    r.version("DocumentGraph")
    vertex_count, arc_count = r.i32(), r.i32()
    # Kept on the reader, so that the vertices read before an unsupported record are reported.
    vertices = r.vertices = []
    for _ in range(vertex_count):
        vertices.append(r.pointer(lambda: node(r)))
    arcs = []
    for _ in range(arc_count):
        source, target = r.i32(), r.i32()
        r.version("ArcData")

        def individual():
            r.version("IndividualSource")
            return r.pointer(lambda: assembly(r))
        arcs.append({"source": source, "target": target, "individualSources": r.sequence(individual)})
    r.version("GraphData")
    data = {"userData": r.json_map(), "structureVersion": r.i32()}
    return {"V": vertex_count, "E": arc_count, "vertices": vertices, "arcs": arcs, "graphData": data}


def members(stream):
    """The gzip members of the stream, each as (its bytes, its header's extra field or None,
    what it inflates to), found by inflating one after the other with zlib."""
    found = []
    at = 0
    while at < len(stream):
        inflater = zlib.decompressobj(31)
        content = inflater.decompress(stream[at:]) + inflater.flush()
        if not inflater.eof:
            raise ValueError(f"the member at {at} does not end")
        end = len(stream) - len(inflater.unused_data)
        member = stream[at:end]
        extra = None
        if member[3] & 0x04:
            (length,) = struct.unpack("<H", member[10:12])
            extra = member[12:12 + length]
        found.append((member, extra, content))
        at = end
    return found


def one_deflate(data):
    """One raw deflate of the data alone at level 1, window bits 15 and memory level 8."""
    compressor = zlib.compressobj(1, zlib.DEFLATED, -15, 8)
    return compressor.compress(data) + compressor.flush()


def main():
    raw = open(sys.argv[1], "rb").read()
    result = {"signature": raw[:9] == SIGNATURE, "gzipHeader": raw[9:19].hex()}
    stream = raw[9:]
    archive = gzip.decompress(stream)
    found = members(stream)
    pieces = [m for m in found if m[1] is None]
    # Every member of a piece: the header as the first one's, one deflate of its content
    # alone (referring to nothing before it), its content's CRC-32 and length.
    # The gzip program reads the stream to the same archive (false without the program).
    try:
        program = subprocess.run(["gzip", "-dc"], input=stream, capture_output=True, check=False)
        result["gzipProgramReads"] = program.returncode == 0 and program.stdout == archive
    except OSError:
        result["gzipProgramReads"] = False
    result["members"] = len(found)
    result["pieceSizes"] = [len(content) for _, _, content in pieces]
    result["piecesJoined"] = b"".join(content for _, _, content in pieces) == archive
    result["headersAlike"] = all(member[:10] == stream[:10] for member, _, _ in pieces)
    result["trailerMatches"] = all(
        struct.unpack("<II", member[-8:]) == (zlib.crc32(content), len(content) % (1 << 32))
        for member, _, content in pieces)
    result["deflateMatches"] = all(member[10:-8] == one_deflate(content) for member, _, content in pieces)
    result["deflateBytes"] = sum(len(member) - 18 for member, _, _ in pieces)
    result["oneDeflateBytes"] = len(one_deflate(archive))
    # The index: an empty last member whose extra field holds one subfield "ZP" of the
    # lengths of the pieces' members and their count, guarded by the header's CRC-16.
    if len(found) > 1:
        member, extra, content = found[-1]
        flags_ok = member[3] == 0x06 and content == b"" and member[4:10] == stream[4:10]
        sub, length = extra[:2], struct.unpack("<H", extra[2:4])[0]
        entries = list(struct.unpack(f"<{(length - 4) // 4}I", extra[4:length]))
        (count,) = struct.unpack("<I", extra[length:length + 4])
        header_end = 12 + len(extra)
        (header_crc,) = struct.unpack("<H", member[header_end:header_end + 2])
        result["index"] = {
            "form": flags_ok and sub == b"ZP" and len(extra) == length + 4 and count == len(entries),
            "lengthsMatch": entries == [len(m) for m, _, _ in pieces],
            "headerCrcMatches": header_crc == zlib.crc32(member[:header_end]) & 0xFFFF,
        }
    result["archive"] = archive.hex()
    r = Reader(archive)
    result["endianness"] = r.u8()
    try:
        r.version("FileHeader")
        r.version("Bitmap")
        result["header"] = {"width": r.i32(), "height": r.i32(), "pixels": r.u64()}
        result["graph"] = graph(r)
        result["rest"] = len(archive) - r.at
    except Unsupported as what:
        result["unsupported"] = str(what)
        result["verticesRead"] = getattr(r, "vertices", [])
    result["versions"] = r.order
    result["parts"] = r.parts
    print(json.dumps(result))


if __name__ == "__main__":
    main()
