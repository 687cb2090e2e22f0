#!/usr/bin/env python3
"""Deeply nested script values through the program: each kind of conversion takes a value
nested 1024 levels deep (the depth that JSON text holds in the engine's reader and in the
program's JSON documents) and refuses one of 1025 levels with its own error, and values
nested far deeper (the ones that ended the program on SIGSEGV) are refused alike, in one
run that then goes on. The kinds: an argument read by the argument archive (a list of
vertices with user data), a plain object argument (graph user data, shared data), a
table value, GUI data, a request body, bound query values, table JSON text, and the
result of a script. Depths are counted by Python on the values that come back; what was
refused left the graph, the shared data and the table as they were.

Usage: deepvalues.py ZORVCLI
"""

import json
import os
import subprocess
import sys
import tempfile

from fsscript import ATTEMPT, Checks, conversion, run_module
from timelimits import time_limit

MODULE = ATTEMPT + r"""
// A value n levels deep: arrays in arrays (n = 1 is []), or {a: ...} objects ({} at the bottom).
function arrays(n) { let d = []; for (let i = 1; i < n; ++i) d = [d]; return d; }
function objects(n) { let d = {}; for (let i = 1; i < n; ++i) d = {a: d}; return d; }
const DEPTHS = [1024, 1025, 10312, 100000];
export function run() {
    const gm = zorv.graphManipulator;
    const out = {};
    gm.createNode("sheetBending", "dieBendingId");
    const vertex = () => zorv.graph.vertices()[0];
    // Graph user data: a plain object argument, kept in the graph and in its document file.
    out.graphUserData = DEPTHS.map(n => attempt(() => gm.changeGraphUserData(objects(n))));
    // Values kept come back as JSON text: as members of the result they would be too deep.
    out.graphUserDataKept = JSON.stringify(zorv.graph.userData());
    const file = zorv.graph.serialize();
    gm.changeGraphUserData({});
    out.documentRead = gm.add([{type: "documentGraph", content: {data: file, id: "deep"}}]).map(r => r.status);
    out.graphUserDataRead = JSON.stringify(zorv.graph.userData());
    // Node user data inside a list argument: two levels of the list and its item above it.
    out.nodesUserData = [1022, 1023].map(n => attempt(() => gm.changeNodesUserData([{vertex: vertex(), userData: objects(n)}])));
    out.nodeUserDataKept = JSON.stringify(zorv.node.userData(vertex()));
    // Shared data handed to hooks.
    out.sharedData = DEPTHS.map(n => attempt(() => zorv.sharedData.write({deep: objects(n - 1)})));
    out.sharedDataKept = JSON.stringify(zorv.sharedData.read());
    // A table value: extra members of a row are read over, but only as deep as any value.
    const row = zorv.tables.getDefault("sheetMaterial").content[0];
    const withRow = n => ({type: "sheetMaterial", content: [Object.assign({}, row, {deep: arrays(n - 3)})]});
    out.table = [1024, 1025, 100000].map(n => attempt(() => zorv.tables.setInternalTable(withRow(n))));
    out.tableKept = zorv.tables.get("sheetMaterial").content.length;
    // Arguments read whole elsewhere: GUI data, a request body, bound query values, an array
    // where a list of segments is expected.
    out.others = [attempt(() => zorv.internal.emitGuiData(objects(100000))),
                  attempt(() => zorv.io.net.http.post("http://127.0.0.1:9/", "text/plain", arrays(100000))),
                  attempt(() => zorv.io.sql.execBoundQuery("none", "SELECT ?", arrays(100000))),
                  attempt(() => zorv.geo.util.createIop(arrays(1024))), attempt(() => zorv.geo.util.createIop(arrays(10312)))];
    // A value that holds itself twice would be endless to write out: refused at once.
    const cyclic = {}; cyclic.a = cyclic; cyclic.b = [cyclic];
    out.cyclic = [attempt(() => zorv.sharedData.write(cyclic)), attempt(() => zorv.util.toKey(cyclic))];
    // Table JSON text: a member nested deep in a row.
    const text = n => JSON.stringify([row]).slice(0, -2) + ', "deep": ' + "[".repeat(n - 2) + "]".repeat(n - 2) + "}]";
    out.json = [1024, 1025, 100000].map(n => zorv.tables.parseJson("sheetMaterial", text(n)) !== undefined);
    return out;
}
"""

# A script's result, as a one-line shell text: the value itself comes back.
RESULT = "let d = []; for (let i = 1; i < {n}; ++i) d = [d]; d\n"


def depth(value):
    """Levels of arrays and objects (of a JSON text), counted without recursion."""
    if isinstance(value, str):
        value = json.loads(value)
    deepest, stack = 0, [(value, 1)]
    while stack:
        item, level = stack.pop()
        if isinstance(item, (list, dict)):
            deepest = max(deepest, level)
            stack.extend((member, level + 1) for member in (item.values() if isinstance(item, dict) else item))
    return deepest


def main():
    zorvcli = sys.argv[1]
    # Python's JSON reader recurses once per level.
    sys.setrecursionlimit(10000)
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, MODULE)
        refused = lambda type_name, function: {"error": conversion(type_name, function)}
        user_data = refused("zorv::ScriptObject<void>", "changeGraphUserData")
        check("graph user data", out["graphUserData"], [True, user_data, user_data, user_data])
        check("graph user data kept at 1024 levels", depth(out["graphUserDataKept"]), 1024)
        check("document file read back", out["documentRead"], ["success"])
        check("graph user data read from the document file", depth(out["graphUserDataRead"]), 1024)
        check("node user data in a list",
              out["nodesUserData"],
              [True, refused("zorv::backend::ApiReadonlyVector<zorv::backend::VertexWithUserData>",
                             "changeNodesUserData")])
        check("node user data kept", depth(out["nodeUserDataKept"]), 1022)
        shared = refused("zorv::ScriptObject<void>", "write")
        check("shared data", out["sharedData"], ["undefined", shared, shared, shared])
        check("shared data kept", depth(out["sharedDataKept"]), 1024)
        table = refused("zorv::rowapi::AnyTable", "setInternalTable")
        check("table value", out["table"][1:], [table, table])
        check("table value of 1024 levels read", out["table"][0], "undefined")
        check("table kept", out["tableKept"], 1)
        segments = ("zorv::backend::ApiReadonlyVector<std::variant<zorv::backend::SegmentContent<"
                    "(zorv::backend::SegmentType)0>, zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> > >")
        gui = out["others"][0].get("error", "") if isinstance(out["others"][0], dict) else ""
        check("GUI data", gui.startswith("Error converting script argument of type ") and
              gui.endswith(' for function "emitGuiData"'), True)
        check("other arguments", out["others"][1:], [refused("QByteArray", "post"),
            refused("QList<QVariant>", "execBoundQuery"), refused(segments, "createIop"),
            refused(segments, "createIop")])
        check("table JSON text", out["json"], [True, False, False])
        key_type = ("zorv::backend::ApiVariant<zorv::backend::VertexObject, zorv::api::GraphNodeIdObject, "
                    "zorv::api::GraphNodeRootIdObject, std::shared_ptr<vngeo::d3::Assembly const>, "
                    "std::shared_ptr<vngeo::d3::Brep const>, std::shared_ptr<zorv::cam::TwoDimRepresentation const> >")
        check("a value that holds itself", out["cyclic"], [shared, refused(key_type, "toKey")])

        for n, expected in ((1024, "Success"), (1025, "Error"), (100000, "Error")):
            run = subprocess.run([zorvcli, "-c"], input=RESULT.format(n=n).encode(), cwd=work,
                                               capture_output=True, timeout=time_limit(300),
                                               env=dict(os.environ, HOME=home,
                                                        XDG_CONFIG_HOME=os.path.join(home, ".config")))
            check(f"result of {n} levels: the program ends normally", run.returncode in (0, 4), True)
            result = json.loads(run.stdout.decode().splitlines()[0]) if run.stdout else {}
            check(f"result of {n} levels", result.get("type"), expected)
            if expected == "Success":
                check(f"result of {n} levels comes back whole", depth(result["return"]), n)
            else:
                check(f"result of {n} levels: the error names the depth", result.get("error"),
                      "Script result cannot be converted to JSON: it nests deeper than 1024 levels")
    check.finish("deep values: all checks passed")


if __name__ == "__main__":
    main()
