#!/usr/bin/env python3
"""The byte form of zorv.tables.serialize, and the table defaults, against Python.

The bytes are built here with `struct` from the published layout (a byte-order flag, the
record's class version, the table count, then per table its type number and row count,
the row class version once before the first row of a type in the whole array, and the
columns in write order), from the column table that tabletexts.py keeps; nothing is taken
from the program's own encoders.

Usage: tablebytes.py ZORVCLI          run the checks through the program
       tablebytes.py blob TYPE ROWS   print the hex table blob of the rows (a JSON file)
       tablebytes.py decode FILE      decode a byte form, print the seconds it took
"""

import json
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tabletexts import COLUMNS, run_module, tables  # noqa: E402

# The process type numbers of the names that the rows of tabletexts.py use.
PROCESS_TYPE_NUMBERS = {"undefined": 0, "laserSheetCutting": 4, "tubeCutting": 56}

NAMES = [line.split()[0] for line in COLUMNS]
TYPE_OF = {name: number for number, name in enumerate(NAMES)}
VERSION_OF = {line.split()[0]: int(line.split()[1]) for line in COLUMNS}
KINDS_OF = {line.split()[0]: [c.split(":") for c in line.split()[2:]] for line in COLUMNS}


def field(kind, value):
    if kind == "s":
        data = value.encode("utf-8")
        return struct.pack("<Q", len(data)) + data
    if kind == "n":
        return struct.pack("<d", value)
    if kind == "i":
        return struct.pack("<i", value)
    if kind == "b":
        return struct.pack("<B", 1 if value else 0)
    return struct.pack("<i", PROCESS_TYPE_NUMBERS[value])


def rows_bytes(name, rows, versioned):
    out = bytearray()
    if rows and versioned:
        out += struct.pack("<I", VERSION_OF[name])
    for row in rows:
        for column, kind in KINDS_OF[name]:
            out += field(kind, row[column])
    return out


def encode(tables_in_order):
    """The byte form of [(type name, rows)]."""
    out = bytearray(b"\x01") + struct.pack("<IQ", 0, len(tables_in_order))
    seen = set()
    for name, rows in tables_in_order:
        out += struct.pack("<iQ", TYPE_OF[name], len(rows))
        out += rows_bytes(name, rows, name not in seen)
        if rows:
            seen.add(name)
    return bytes(out)


def blob(name, rows):
    """The table blob of the rows: its own flag and row count, the version when rows follow."""
    return b"\x01" + struct.pack("<Q", len(rows)) + bytes(rows_bytes(name, rows, True))


def decode(data):
    """[(type name, rows)] of a little-endian byte form (the peer of the benchmark)."""
    offset = 0

    def take(fmt):
        nonlocal offset
        values = struct.unpack_from(fmt, data, offset)
        offset += struct.calcsize(fmt)
        return values[0]

    assert take("<B") == 1
    take("<I")
    result = []
    seen = set()
    names = {number: name for name, number in TYPE_OF.items()}
    for _ in range(take("<Q")):
        name = names[take("<i")]
        count = take("<Q")
        if count and name not in seen:
            take("<I")
            seen.add(name)
        rows = []
        for _ in range(count):
            row = {}
            for column, kind in KINDS_OF[name]:
                if kind == "s":
                    size = take("<Q")
                    row[column] = data[offset:offset + size].decode("utf-8")
                    offset += size
                elif kind == "n":
                    row[column] = take("<d")
                elif kind == "b":
                    row[column] = take("<B") != 0
                else:
                    row[column] = take("<i")
            rows.append(row)
        result.append((name, rows))
    return result


MODULE = """
export function run() {
    const data = %s;
    const names = %s;
    const t = zorv.tables;
    const hex = function(bytes) {
        return Array.from(new Uint8Array(bytes), function(b) { return b.toString(16).padStart(2, "0"); }).join("");
    };
    const out = {};
    out.empty = hex(t.serialize([]));
    out.setting = hex(t.serialize(["setting"]));
    t.setInternalTable({type: "sheetMaterialDensity", content: [{sheetMaterialId: "ABCD", density: 7.85}]});
    out.density = hex(t.serialize(["sheetMaterialDensity"]));

    const defaultsBefore = names.map(function(n) { return JSON.stringify(t.getDefault(n)); });
    for (const n of Object.keys(data))
        t.setInternalTable({type: n, content: data[n]});
    const order = Object.keys(data).concat(["bendTime"]);
    const all = t.serialize(order);
    out.sheet = hex(t.serialize(["sheet"]));
    out.all = hex(all);
    out.roundTrip = t.deserialize(all).map(function(table) { return JSON.stringify(table); });
    out.effective = order.map(function(n) { return JSON.stringify(t.get(n)); });
    t.setExternalTable({type: "sheetPrice", content: [{sheetId: "external", pricePerSheet: 9.5}]});
    out.external = hex(t.serialize(["sheetPrice"]));

    // Defaults: whatever the lists hold, and unchanged through setInternalTable and get.
    t.setExternalTable({type: "sheet", content: []});
    out.defaultsUntouched = names.filter(function(n, i) {
        return JSON.stringify(t.getDefault(n)) !== defaultsBefore[i]; });
    t.removeExternalTable("sheet");
    t.removeExternalTable("sheetPrice");
    out.defaultsChanged = names.filter(function(n) {
        const d = t.getDefault(n);
        t.setInternalTable(d);
        return JSON.stringify(t.get(n)) !== JSON.stringify(d);
    });
    out.bendDeductions = t.getDefault("bendDeduction").content.length;
    out.emptyDefaults = names.filter(function(n) { return t.getDefault(n).content.length === 0; });
    return out;
}
"""


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "decode":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        start = time.perf_counter()
        decode(data)
        print(time.perf_counter() - start)
        return
    if len(sys.argv) == 4 and sys.argv[1] == "blob":
        with open(sys.argv[3], encoding="utf-8") as f:
            print(blob(sys.argv[2], json.load(f)).hex())
        return
    data = {name: rows for name, (_, rows) in tables().items()}
    assert len(data) == 57
    out = run_module(sys.argv[1], MODULE % (json.dumps(data, ensure_ascii=False), json.dumps(NAMES)))
    order = list(data) + ["bendTime"]
    expected = {
        "empty": "01" + "00" * 12,
        "setting": "01" + "00000000" + "0100000000000000" + "1b000000" + "00" * 8,
        "density": "01" + "00000000" + "0100000000000000" + "01000000" + "0100000000000000" + "01000000"
                   + "0400000000000000" + "41424344" + "666666666666" + "1f40",
        "all": encode([(name, data[name]) for name in order]).hex(),
        # The flag, the record's version 0, one table of type 21 with its row count, the row
        # version 3 once, then the rows.
        "sheet": "01" + "00000000" + "0100000000000000" + "15000000" + struct.pack("<Q", len(data["sheet"])).hex()
                 + "03000000" + bytes(rows_bytes("sheet", data["sheet"], False)).hex(),
        "external": encode([("sheetPrice", [{"sheetId": "external", "pricePerSheet": 9.5}])]).hex(),
    }
    failures = []
    for key, value in expected.items():
        if out[key] != value:
            failures.append(f"{key}: the program wrote\n{out[key]}\nnot\n{value}")
    if [name for name, _ in decode(bytes.fromhex(out["all"]))] != order:
        failures.append("the decoder reads other types back")
    if out["roundTrip"] != out["effective"]:
        failures.append("deserialize does not give back the tables that serialize wrote")
    if out["defaultsUntouched"] or out["defaultsChanged"]:
        failures.append(f"defaults changed by the lists: {out['defaultsUntouched']}, "
                        f"through set and get: {out['defaultsChanged']}")
    if out["bendDeductions"] != 11029:
        failures.append(f"{out['bendDeductions']} default bend deductions, not 11029")
    if failures:
        sys.exit("\n".join(failures))
    print(f"57 tables and bendTime again in {len(expected['all']) // 2} bytes agree; "
          f"defaults of 57 types ({len(out['emptyDefaults'])} empty) unchanged")


if __name__ == "__main__":
    main()
