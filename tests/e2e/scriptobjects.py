#!/usr/bin/env python3
"""The script objects as scripts meet them, through the program: what they offer besides
their functions, how they read as texts, and texts of arrays that hold themselves.

The signals and slots that the program connects (a user-input request with its pointers, a
background-task count, a new graph, new tables, shared data) were functions of the objects
for scripts too, and a call with values of the script's own (zeros, an array that holds
itself, one nested 100,000 deep) ended the program on SIGSEGV. Each is now no function: the
call throws the engine's TypeError, naming the object by its path from zorv. destroy() is
refused, so that no run takes an object from the runs after it. The text of an array that
holds itself ended the program too (the engine joins nested arrays natively, without a
bound): the array is left out where it holds itself, and an array nested too deep for its
text throws a RangeError. Every case runs in one shell, a line each, and the last line finds
every object at work.

Usage: scriptobjects.py ZORVCLI
"""

import json
import os
import subprocess
import sys
import tempfile

from fsscript import Checks, fixed_text
from timelimits import time_limit

# The signals and slots that scripts could call, by object path.
NATIVE = {
    "zorv": ["quitSignal", "throwErrorSignal"],
    "zorv.ui": ["userInputRequest", "throwErrorSignal"],
    "zorv.graphManipulator": ["backgroundThreadChange", "documentGraphChanged", "undoPossible", "redoPossible",
                              "throwErrorSignal", "onInternalTablesChanged", "onExternalTablesChanged",
                              "onSharedDataChanged"],
    "zorv.graph": ["throwErrorSignal", "onDocumentGraphChanged"],
    "zorv.node": ["throwErrorSignal", "onDocumentGraphChanged", "onInternalTablesChanged"],
    "zorv.sharedData": ["writeSignal", "throwErrorSignal"],
    "zorv.internal": ["guiData", "throwErrorSignal"],
    "zorv.tables": ["throwErrorSignal", "setDatabaseTables", "internalTablesChanged", "externalTablesChanged",
                    "onDatabaseTablesChanged", "onInternalTablesChanged", "onExternalTablesChanged",
                    "onDatabasePermissionsChanged"],
    "zorv.geo.util": ["throwErrorSignal"],
    "zorv.io.net.http": ["throwErrorSignal"],
}

PRELUDE = ("function deep(n) { let d = []; for (let i = 1; i < n; ++i) d = [d]; return d; } "
           "function deepObject(n) { let d = {}; for (let i = 1; i < n; ++i) d = {a: d}; return d; } "
           "function cyclic() { const a = [1]; a.push(a); return a; } "
           "function attempt(f) { try { const v = f(); return v === undefined ? 'undefined' : v; } "
           "catch (e) { return {error: (e instanceof Error ? e.name + ': ' : '') + e.message}; } } ")

# Arguments of each call: what a script might pass, and the values that ended the program.
ARGUMENTS = ["0, 0, 0, 0, 0", "cyclic()", "deep(100000)", "deepObject(100000)"]


def line(body):
    """One shell line: one run whose result is the JSON text of body's value."""
    return PRELUDE + "JSON.stringify((() => { " + body + " })())"


def lines():
    calls = [f"{path}.{name}({args})" for path, names in NATIVE.items() for name in names for args in ARGUMENTS]
    objects = list(NATIVE)
    return [
        # Every signal and slot, called with each kind of argument.
        line("return [" + ", ".join(f"attempt(() => {c})" for c in calls) + "];"),
        # destroy() of each object, then the objects as texts.
        line("return [" + ", ".join(f"attempt(() => {o}.destroy())" for o in objects) + "];"),
        line("return [String(zorv.graph), `${zorv.geo.util}`, '' + zorv, attempt(() => zorv.graph.foo()), "
             "attempt(() => zorv.io.fs.readFiles('x')), zorv.graph.toString().endsWith(', \"zorv.graph\")')];"),
        # Texts of arrays that hold themselves or nest deep: a holds itself and b, which
        # holds a; each is left out where its own text is being made.
        line("const a = cyclic(); const b = [0, [a, 2]]; a.push(b); "
             "return [String(a), `${b}`, a.join('-'), a.toLocaleString(), [1, [2, [3]], null].join(), "
             "attempt(() => String(deep(100000))), attempt(() => deep(100000).join()), "
             "attempt(() => deep(100000).toLocaleString()), attempt(() => Array.prototype.join.call(null)), "
             "Array.prototype.join.call({length: 2, 0: 'x', 1: [1, 2]}), [Array.prototype.toString.length, "
             "Array.prototype.join.length, Array.prototype.toLocaleString.name]];"),
        # The conversions of deep and cyclic values that native code reads as texts or trees.
        line("zorv.graphManipulator.createNode('undefined', ''); const v = zorv.graph.vertices()[0]; "
             "return [deep(20000), deepObject(20000), cyclic()].map(d => "
             "attempt(() => zorv.graphManipulator.changeJoining(v, d))).concat("
             "[attempt(() => zorv.util.toBase64(cyclic())), attempt(() => zorv.util.warn(deep(100000))), "
             "attempt(() => { class A {} const a = new A(); a.self = a; return zorv.sharedData.write({a: a}); })]);"),
        # Every object still at work, in a run after all of the above.
        line("zorv.sharedData.write({k: 1}); return [zorv.graph.vertices().length, zorv.sharedData.read(), "
             "zorv.geo.util.pathLength([]), typeof zorv.version(), zorv.tables.isInternalTable('process'), "
             "zorv.util.arrayBufferToString(zorv.util.toBase64('x'))];"),
    ]


def results(zorvcli, home, work, text):
    run = subprocess.run([zorvcli, "-c"], input=text.encode(), cwd=work, capture_output=True, timeout=time_limit(600),
                         env=dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")))
    if run.returncode < 0:
        sys.exit(f"zorvcli ended on signal {-run.returncode}")
    replies = [json.loads(reply) for reply in run.stdout.decode().splitlines() if reply.startswith("{")]
    return run.returncode, [json.loads(r["return"]) if r["type"] == "Success" else r["error"] for r in replies]


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        returncode, (native, destroyed, texts, arrays, conversions, after) = results(
            zorvcli, home, work, "\n".join(lines()) + "\n")
    check("the program ends normally", returncode, 0)

    expected = [{"error": f"TypeError: Property '{name}' of object {path} is not a function"}
                for path, names in NATIVE.items() for name in names for _ in ARGUMENTS]
    check("signals and slots are no functions of the script objects", native, expected)
    check("destroy() is refused", destroyed,
          [{"error": "Error: Invalid attempt to destroy() an indestructible object"}] * len(NATIVE))
    check("the objects as texts", texts,
          ["zorv.graph", "zorv.geo.util", "zorv",
           {"error": "TypeError: Property 'foo' of object zorv.graph is not a function"},
           {"error": "TypeError: Property 'readFiles' of object zorv.io.fs is not a function"}, True])

    too_deep = {"error": "RangeError: Maximum call stack size exceeded."}
    check("texts of arrays", arrays,
          ["1,,0,,2", "0,1,,,2", "1--0,,2", "1,,0,,2", "1,2,3,", too_deep, too_deep, too_deep,
           {"error": "TypeError: Value is null and could not be converted to an object"}, "x,1,2",
           [0, 1, "toLocaleString"]])
    joining = {"error": 'Error: Error converting script argument of type zorv::cam::joining::Joining for function '
                        '"changeJoining"'}
    conversions = [{"error": fixed_text(c["error"])} if isinstance(c, dict) and "error" in c else c for c in conversions]
    check("deep and cyclic values read by native code", conversions,
          [joining, joining, joining,
           {"error": 'Error: Error converting script argument of type QByteArray for function "toBase64"'},
           {"error": 'Error: Error converting script argument of type QString for function "warn"'},
           {"error": 'Error: Error converting script argument of type zorv::ScriptObject<void> for function "write"'}])
    check("every object at work in the next run", after, [1, {"k": 1}, 0, "object", False, "eA=="])
    check.finish("script objects: no signal or slot to call, no object to destroy, readable names, safe texts")


if __name__ == "__main__":
    main()
