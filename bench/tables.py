#!/usr/bin/python3
"""zorv.tables with bendDeduction tables of 1k, 10k and 100k rows, beside Python's json.

The program times get, setInternalTable, toJson and parseJson inside one module run;
Python times json.dumps and json.loads of the same JSON text (toJson's text, which the
tests check byte for byte against json.dumps) in the same run. Rows per second and their
growth go to the table of ratios: toJson against json.dumps, parseJson against json.loads.

Usage: tables.py ZORVCLI ROWS-FILE
"""

import json
import os
import subprocess
import sys
import tempfile
import time

SIZES = [1000, 10000, 100000]

MODULE = """
function timed(repetitions, f) {
    var start = Date.now();
    for (var i = 0; i < repetitions; ++i) f();
    return (Date.now() - start) / 1000 / repetitions;
}
export function run(rows, repetitions) {
    var table = {type: "bendDeduction", content: rows};
    var t = zorv.tables;
    var text;
    var out = {};
    out.setInternalTable = timed(repetitions, function() { t.setInternalTable(table); });
    out.get = timed(repetitions, function() { t.get("bendDeduction"); });
    out.toJson = timed(repetitions, function() { text = t.toJson("bendDeduction"); });
    out.parseJson = timed(repetitions, function() { t.parseJson("bendDeduction", text); });
    out.textLength = text.length;
    out.same = t.parseJson("bendDeduction", text).content.length === rows.length;
    return out;
}
"""


def rows(n):
    return [{"sheetBendingMaterialId": f"M{i % 7}", "upperDieGroupId": f"U{i % 5}", "lowerDieGroupId": f"L{i % 3}",
             "thickness": 0.5 + (i % 40) * 0.25, "bendAngle": 90.0 + (i % 90), "innerRadius": 1.5 + (i % 11) * 0.1,
             "sharpDeduction": 1.0 + i * 1e-5} for i in range(n)]


def blob_bytes(table):
    return 13 + sum(sum(8 + len(row[k].encode()) for k in ("sheetBendingMaterialId", "upperDieGroupId",
                                                            "lowerDieGroupId")) + 32 for row in table)


def python_seconds(f, repetitions):
    start = time.perf_counter()
    for _ in range(repetitions):
        f()
    return (time.perf_counter() - start) / repetitions


def main():
    zorvcli, rows_file = sys.argv[1], sys.argv[2]
    figures = []
    with tempfile.TemporaryDirectory() as home:
        with open(os.path.join(home, "tables.js"), "w") as module:
            module.write(MODULE)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        for n in SIZES:
            table = rows(n)
            repetitions = max(3, 100000 // n)
            # The rows go in through a small module that calls the timed one.
            with open(os.path.join(home, "bench.js"), "w") as wrapper:
                wrapper.write("import { run as timedRun } from './tables.js';\n"
                              f"export function run() {{ return timedRun({json.dumps(table)}, {repetitions}); }}\n")
            run = subprocess.run([zorvcli, "-c", "--script-dir", home, "-m", "bench.js"], env=env,
                                 capture_output=True)
            result = json.loads(run.stdout.decode().splitlines()[0])
            if result["type"] != "Success" or not result["return"]["same"]:
                sys.exit(f"the module failed for {n} rows: {result['error']}")
            program = result["return"]
            versioned = [dict(table[0], serialization_version=1)] + table[1:]
            text = json.dumps(versioned, indent=4, sort_keys=True) + "\n"
            dumps = python_seconds(lambda: json.dumps(versioned, indent=4, sort_keys=True), repetitions)
            loads = python_seconds(lambda: json.loads(text), repetitions)
            figures.append((n, program, dumps, loads, blob_bytes(table), len(text)))

    print(f"{'rows':>7} {'blob':>9} {'text':>10} | rows/s: {'set':>10} {'get':>10} {'toJson':>10} "
          f"{'parseJson':>10} | {'dumps':>10} {'loads':>10}")
    for n, p, dumps, loads, blob, length in figures:
        print(f"{n:>7} {blob:>9} {length:>10} |         {n / p['setInternalTable']:>10,.0f} {n / p['get']:>10,.0f} "
              f"{n / p['toJson']:>10,.0f} {n / p['parseJson']:>10,.0f} | {n / dumps:>10,.0f} {n / loads:>10,.0f}")
    first = figures[0]
    for n, p, dumps, loads, _, _ in figures[1:]:
        growth = {op: (p[op] / first[1][op]) / (n / first[0]) for op in ("setInternalTable", "get", "toJson", "parseJson")}
        print(f"time per row at {n} rows over that at {first[0]}: " +
              ", ".join(f"{op} {g:.2f}" for op, g in growth.items()))

    with open(rows_file, "a") as out:
        for n, p, dumps, loads, blob, _ in figures:
            source = f"bendDeduction table, n = {n} rows ({blob / 1048576:.1f} MiB as table blob)"
            for op, peer, seconds in (("toJson", "json.dumps (indent 4, sorted keys)", dumps),
                                      ("parseJson", "json.loads", loads)):
                out.write(json.dumps({
                    "what": f"table JSON text (program: zorv.tables.{op}; peer: Python {peer})",
                    "input": source,
                    "program": f"zorv.tables.{op}", "program_figure": f"{n / p[op]:,.0f} rows/s",
                    "peer": f"python3 {peer.split()[0]}", "peer_figure": f"{n / seconds:,.0f} rows/s",
                    "ratio": seconds / p[op]}) + "\n")


if __name__ == "__main__":
    main()
