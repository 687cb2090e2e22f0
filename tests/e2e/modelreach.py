#!/usr/bin/env python3
"""The reach of models (a point at most 10^8 mm from the origin) kept alike by every reader,
through the program: STEP models in the length units that a file can name (metres,
centimetres, inches and feet as conversion-based units, and an assembly whose parts have
units of their own), DXF drawings (their unit, block references that place or scale
entities beyond reach, a circle of radius 9.9e7 within it) and GEO drawings (a point, a
circle). Within reach a file imports, a STEP model at the measures of its unit (its volume
the cube of the unit times the millimetre sample's); beyond it the file is refused with one
reason that names the entity (its STEP number, the DXF line and handle, the GEO line) and the
coordinate in millimetres. (Before, the STEP check took every file for millimetres, DXF and
GEO had none: a square at 1.01e8 added as a part, and a circle of radius 9.9e7 failed the
add with "segment too long to sample".)

Usage: modelreach.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import math
import os
import re
import sys
import tempfile

from fsscript import ATTEMPT, Checks, run_module, sample

MODULE = ATTEMPT + r"""
function added(layered) {
    return zorv.graphManipulator.add([{type: "layered", content: {data: layered, thickness: 2, tolerance: 0.001,
                                                                   name: "part", id: "drawing"}}])[0].status;
}
export function run() {
    const out = {};
    for (const [name, path] of Object.entries(FILES)) {
        const bytes = zorv.io.fs.readFile(path);
        if (name.startsWith("step")) {
            zorv.graphManipulator.clear();
            const r = zorv.graphManipulator.add([{type: "assembly", content: {data: bytes, id: name}}])[0];
            out[name] = r.status !== "success" ? {status: r.status}
                : {status: r.status, volume: zorv.geo.util.volume(zorv.node.inputAssembly(r.vertices[0]))};
        } else {
            zorv.graphManipulator.clear();
            const layered = zorv.geo.util.createLayered(bytes);
            out[name] = layered === undefined ? {status: "undefined"} : {status: attempt(() => added(layered))};
        }
    }
    return out;
}
"""

TUBE = "ender3_Support_tube.step"
COVER = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"
TUBE_VOLUME = 17486.104709880783  # mm³, of the sample in millimetres
MILLIMETRE = b"( LENGTH_UNIT ( ) NAMED_UNIT ( * ) SI_UNIT ( .MILLI., .METRE. ) )"
REACH = "mm, beyond the 1e+08 mm within which the kit's tolerance holds"


def conversion(name, millimetres):
    """A length unit defined as a number of millimetres, at entity numbers of its own."""
    def unit(text, number):
        base = 900000 + 10 * number
        defined = (f"#{base} = LENGTH_MEASURE_WITH_UNIT ( LENGTH_MEASURE ( {millimetres} ), #{base + 1} ) ;\n"
                   f"#{base + 1} =( LENGTH_UNIT ( ) NAMED_UNIT ( * ) SI_UNIT ( .MILLI., .METRE. ) );\n"
                   f"#{base + 2} = DIMENSIONAL_EXPONENTS ( 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 ) ;\n").encode()
        return (f"( CONVERSION_BASED_UNIT ( '{name}', #{base} ) LENGTH_UNIT ( ) NAMED_UNIT ( #{base + 2} ) )".encode(),
                defined)
    return unit


def si(prefix):
    def unit(text, number):
        return f"( LENGTH_UNIT ( ) NAMED_UNIT ( * ) SI_UNIT ( {prefix}, .METRE. ) )".encode(), b""
    return unit


# name: (unit, millimetres per unit)
UNITS = {
    "metre": (si("$"), 1000.0),
    "centimetre": (si(".CENTI."), 10.0),
    "inch": (conversion("INCH", 25.4), 25.4),
    "foot": (conversion("FOOT", 304.8), 304.8),
}


def entities(text):
    return {int(m.group(1)): m.group(2) for m in re.finditer(rb"^#(\d+)\s*=\s*(.*?);\s*$", text, re.M | re.S)}


def with_units(text, unit, only=None):
    """The text with its millimetre units replaced by the unit (only the entity `only`)."""
    extra = []
    count = [0]

    def replace(m):
        if only is not None and int(m.group(1)) != only:
            return m.group(0)
        count[0] += 1
        form, defined = unit(text, count[0])
        extra.append(defined)
        return b"#" + m.group(1) + b" =" + form + b";"
    changed = re.sub(rb"^#(\d+) =" + re.escape(MILLIMETRE) + rb";", replace, text, flags=re.M)
    if count[0] == 0:
        sys.exit("no millimetre unit to replace")
    end = changed.rindex(b"\nENDSEC;")  # of the DATA section
    return changed[:end + 1] + b"".join(extra) + changed[end + 1:]


def moved(text, point, x):
    """The text with the x of the point entity set to x."""
    changed, n = re.subn(rb"(#" + str(point).encode() + rb" = CARTESIAN_POINT \( '[^']*',\s*\(\s*)[-+0-9.Ee]+",
                         lambda m: m.group(1) + x.encode(), text)
    if n != 1:
        sys.exit(f"no point #{point}")
    return changed


def references(body):
    return [int(r) for r in re.findall(rb"#(\d+)", body)]


def placement_point_of_unit(text, unit):
    """The location of an axis placement among the items of a shape representation whose
    context has the unit entity: a point in that unit only."""
    table = entities(text)
    contexts = {n for n, body in table.items() if b"GLOBAL_UNIT_ASSIGNED_CONTEXT" in body and unit in references(body)}
    for n, body in sorted(table.items()):
        if not body.startswith(b"SHAPE_REPRESENTATION") or references(body)[-1] not in contexts:
            continue
        for item in references(body)[:-1]:
            if table[item].startswith(b"AXIS2_PLACEMENT_3D"):
                return references(table[item])[0]
    sys.exit(f"no placement in the unit #{unit}")


def step_files(data):
    with open(sample(data, "step", TUBE), "rb") as f:
        tube = f.read()
    with open(sample(data, "step", COVER), "rb") as f:
        cover = f.read()
    files = {}  # name: (bytes, expected status, expected volume or the refused point and mm)
    for name, (unit, factor) in UNITS.items():
        text = with_units(tube, unit)
        files[f"step {name}"] = (text, "success", TUBE_VOLUME * factor ** 3)
        inside = repr(0.99e8 / factor)
        files[f"step {name}, #98 at 0.99e8 mm"] = (moved(text, 98, inside), "success", None)
        beyond = repr(1.01e8 / factor)
        files[f"step {name}, #98 at 1.01e8 mm"] = (moved(text, 98, beyond), "undefinedError", (98, float(beyond) * factor))
    # The assembly's own representation (the placements of its parts) in metres, its parts
    # in millimetres: the same number is beyond reach in metres only.
    units = [n for n, body in entities(cover).items() if body == MILLIMETRE]
    metres, millimetres = units[0], units[1]
    mixed = with_units(cover, si("$"), only=metres)
    in_metres = placement_point_of_unit(mixed, metres)
    in_millimetres = placement_point_of_unit(mixed, millimetres)
    files["step assembly in metres, parts in millimetres"] = (mixed, "success", None)
    files["step assembly, 2e5 in the assembly's metres"] = (moved(mixed, in_metres, "2.E5"), "undefinedError",
                                                            (in_metres, 2e8))
    files["step assembly, 2e5 in a part's millimetres"] = (moved(mixed, in_millimetres, "2.E5"), "success", None)
    return files


def groups(pairs):
    return "".join(f"{code}\n{value}\n" for code, value in pairs)


def dxf(entities_text, blocks="", units=None):
    out = ""
    if units is not None:
        out += groups([(0, "SECTION"), (2, "HEADER"), (9, "$INSUNITS"), (70, units), (0, "ENDSEC")])
    if blocks:
        out += groups([(0, "SECTION"), (2, "BLOCKS")]) + blocks + groups([(0, "ENDSEC")])
    return out + groups([(0, "SECTION"), (2, "ENTITIES")]) + entities_text + groups([(0, "ENDSEC"), (0, "EOF")])


def square(a, handle="1B"):
    return groups([(0, "LWPOLYLINE"), (5, handle), (8, "0"), (90, 4), (70, 1), (10, -a), (20, -a), (10, a), (20, -a),
                   (10, a), (20, a), (10, -a), (20, a)])


def circle(r):
    return groups([(0, "CIRCLE"), (5, "2C"), (8, "0"), (10, 0), (20, 0), (40, r)])


def block(body):
    return groups([(0, "BLOCK"), (8, "0"), (2, "B"), (70, 0), (10, 0), (20, 0)]) + body + groups([(0, "ENDBLK")])


def insert(x, handle, scale=1):
    return groups([(0, "INSERT"), (5, handle), (8, "0"), (2, "B"), (10, x), (20, 0), (41, scale), (42, scale)])


def line_of(text, kind):
    """The line (from 1) of the group code 0 of the first entity of the kind after ENTITIES."""
    lines = text.split("\n")
    start = lines.index("ENTITIES")
    return next(i for i in range(start, len(lines) - 1) if lines[i] == "0" and lines[i + 1] == kind) + 1


def dxf_files():
    # name: (text, expected status, None or (the entity as the reason names it, mm))
    rows = [
        ("dxf square at 1.01e8", dxf(square(1.01e8, "2A")), "LWPOLYLINE", "(handle 2A)", -1.01e8),
        ("dxf square at 1e12", dxf(square(1e12, "2B")), "LWPOLYLINE", "(handle 2B)", -1e12),
        ("dxf square at 0.99e8", dxf(square(0.99e8)), None, None, None),
        ("dxf square at 1.01e5 m", dxf(square(1.01e5, "2D"), units=6), "LWPOLYLINE", "(handle 2D)", -1.01e8),
        ("dxf square at 0.99e5 m", dxf(square(0.99e5), units=6), None, None, None),
        ("dxf block placed beyond", dxf(insert(9e7, "3F"), block(square(2e7, "1A"))), "INSERT", "(handle 3F)", 1.1e8),
        ("dxf block scaled beyond", dxf(insert(0, "3E", 100), block(square(2e6, "1A"))), "INSERT", "(handle 3E)",
         -2e8),
        ("dxf line without handle", dxf(groups([(0, "LINE"), (8, "0"), (10, 0), (20, 0), (11, -2e8), (21, 0)])),
         "LINE", "", -2e8),
        ("dxf circle of radius 9.9e7", dxf(circle(9.9e7)), None, None, None),
        ("dxf circle of radius 1.01e8", dxf(circle(1.01e8)), "CIRCLE", "(handle 2C)", -1.01e8),
    ]
    files = {}
    for name, text, kind, handle, mm in rows:
        if kind is None:
            files[name] = (text.encode(), "success", None)
            continue
        entity = f"the {kind}{' of block B' if kind == 'INSERT' else ''} at line {line_of(text, kind)}"
        files[name] = (text.encode(), "undefined", (f"{entity} {handle}".strip(), mm))
    return files


def geo_files(data):
    with open(sample(data, "geo", "scalenc_300T16.geo"), "rb") as f:
        text = f.read()
    lines = text.split(b"\r\n")
    point = next(i for i in range(len(lines) - 2) if lines[i] == b"P" and lines[i + 1] == b"7")
    far = list(lines)
    far[point + 2] = b"101000000.000000000 32.000000000 0.000000000"
    cir = lines.index(b"CIR")
    wide = list(lines)
    wide[cir + 3] = b"101000000.000000000"  # radius of the circle about (10, 10)
    return {
        "geo point 7 at 1.01e8": (b"\r\n".join(far), "undefined", (f"the point 7 at line {point + 3}", 1.01e8)),
        "geo circle of radius 1.01e8": (b"\r\n".join(wide), "undefined", (f"the circle at line {cir + 1}",
                                                                           10 - 1.01e8)),
    }


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    files = {**step_files(data), **dxf_files(), **geo_files(data)}
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        paths = {}
        for i, (name, (text, _, _)) in enumerate(files.items()):
            paths[name] = os.path.join(work, f"file{i}")
            with open(paths[name], "wb") as f:
                f.write(text)
        out, log = run_module(zorvcli, home, work, f"const FILES = {json.dumps(paths)};\n" + MODULE)

    reasons = re.findall(r"(?:STEP import|gave no drawing): (.*) has a coordinate of (\S+) " + re.escape(REACH), log)
    for name, (_, status, expected) in files.items():
        check(f"{name}: status", out[name]["status"], status)
        if status == "success" and isinstance(expected, float):
            check(f"{name}: volume", math.isclose(out[name]["volume"], expected, rel_tol=1e-9), True)
        if status == "success" or expected is None:
            continue
        entity, mm = expected
        if name.startswith("step"):
            entity = f"the point #{entity}"
        found = [float(value) for who, value in reasons if who == entity]
        check(f"{name}: the reason names {entity}", len(found) > 0, True)
        if found and mm is not None:
            check(f"{name}: the coordinate in mm", math.isclose(found[0], mm, rel_tol=1e-12), True)
    check("the log names the file of the reason", "STEP file refused (import status 3): STEP import: the point #98"
          in log and "DXF import gave no drawing: the LWPOLYLINE" in log and "GEO import gave no drawing: the point 7"
          in log, True)
    check.finish("every reader keeps the reach of models and names what leaves it")


if __name__ == "__main__":
    main()
