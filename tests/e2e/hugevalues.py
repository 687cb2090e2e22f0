#!/usr/bin/env python3
"""Deep and shared script values through the program, none of which may end it.

Values nested 25,000 to 100,000 levels deep, which the engine's own JSON.stringify, its
console, the copy of a run's result and the text of a thrown value walked by native
recursion until the program ended on SIGSEGV, now end the run (or the call, for the
script to catch) with an error that names the limit of 1024 levels; so does a replacer
that hands out ever deeper values. Values whose members share parts (27 objects, each
holding the next one twice, are 2^27 values once written out), whose conversion for a
native function took longer than any deadline, are refused by every function with an
error that names the bound of values; a run's deadline stops such a conversion; a shared
value within the bound is taken whole. The request server answers such requests, and a
second client after them, and one SIGTERM during such a request ends it after its answer.
Scripts recurse as deep as the engine's own count of calls lets them under a soft stack
limit of 512 KiB, in the script thread and in the main thread that a server runs them in.

Usage: hugevalues.py ZORVCLI
"""

import json
import os
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from fsscript import Checks, conversion
from runoutcomes import HttpServer, environment, module_folder, request
from timelimits import time_limit

DEPTH_LIMIT = 1024
VALUE_BOUND = 4194304
DEEP_JSON = f"RangeError: JSON.stringify: the value nests deeper than {DEPTH_LIMIT} levels"
AT_LINE_1 = 'In script "file:1" at line 1:0: '
DEEP_RESULT = f"Script result cannot be converted to JSON: it nests deeper than {DEPTH_LIMIT} levels"
DEEP_THROWN = f"Thrown value cannot be converted to JSON: it nests deeper than {DEPTH_LIMIT} levels"

# A value n levels deep: arrays in arrays ([] at the bottom), or {a: ...} objects.
ARRAYS = "let d = []; for (let i = 1; i < {n}; ++i) d = [d]; "
OBJECTS = "let d = {{}}; for (let i = 1; i < {n}; ++i) d = {{a: d}}; "

# name, one line of script, the type of the run's result, its error or its return value
# What a conversion error says it got for a value nested too deep.
NESTED = "got a value nested deeper than 1024 levels or holding itself where it takes an object"

DEEP = [
    ("JSON.stringify of arrays 25,000 deep", ARRAYS.format(n=25000) + "JSON.stringify(d)",
     "Error", AT_LINE_1 + DEEP_JSON),
    ("JSON.stringify of objects 100,000 deep", OBJECTS.format(n=100000) + "JSON.stringify(d)",
     "Error", AT_LINE_1 + DEEP_JSON),
    ("JSON.stringify with indentation, 30,000 deep", ARRAYS.format(n=30000) + "JSON.stringify(d, null, 2)",
     "Error", AT_LINE_1 + DEEP_JSON),
    ("JSON.stringify of 1,024 levels", ARRAYS.format(n=1024) + "JSON.stringify(d).length", "Success", 2048),
    ("JSON.stringify's refusal is caught",
     OBJECTS.format(n=100000) + "try { JSON.stringify(d); } catch (e) { e.message }",
     "Success", DEEP_JSON.split(": ", 1)[1]),
    ("a replacer that deepens without end", "JSON.stringify([1], (k, v) => [v])", "Error", AT_LINE_1 + DEEP_JSON),
    ("a thrown array 50,000 deep", ARRAYS.format(n=50000) + "throw d", "Error", DEEP_THROWN),
    ("a result of arrays 25,000 deep", ARRAYS.format(n=25000) + "d", "Error", DEEP_RESULT),
    ("a result of objects 100,000 deep", OBJECTS.format(n=100000) + "d", "Error", DEEP_RESULT),
    ("console.log of arrays 100,000 deep", ARRAYS.format(n=100000) + "console.log(d); 1", "Success", 1),
    ("a native argument 25,000 deep",
     ARRAYS.format(n=25000) + "try { zorv.sharedData.write({a: d}); } catch (e) { e.message }",
     "Success", conversion("zorv::ScriptObject<void>", "write") + ": zorv.sharedData.write(StringIndexedInterface data) "
     + NESTED),
    ("a native argument 100,000 deep",
     OBJECTS.format(n=100000) + "try { zorv.graphManipulator.changeGraphUserData(d); } catch (e) { e.message }",
     "Success", conversion("zorv::ScriptObject<void>", "changeGraphUserData")
     + ": zorv.graphManipulator.changeGraphUserData(StringIndexedInterface userData) " + NESTED),
]

MODULE = r"""
// n objects, each holding the one below it twice, on {x: 1}: 2^(n + 1) - 1 objects and
// 2^n numbers once written out.
function shared(n) { let d = {x: 1}; for (let i = 0; i < n; ++i) d = {a: d, b: d}; return d; }
function attempt(f) {
    try {
        const value = f();
        return value === undefined ? "undefined" : value;
    } catch (e) {
        return e.message;
    }
}
const vertex = {vertex: 0, documentGraph: ""};
const calls = {
    changeGraphUserData: d => zorv.graphManipulator.changeGraphUserData({v: d}),
    changeJoining: d => zorv.graphManipulator.changeJoining(vertex, d),
    extractBendZones: d => zorv.cam.bend.extractBendZones(d),
    computePointsTime: d => zorv.cam.laser.computePointsTime(d, 833.3, 5000),
    asyncNest: d => zorv.cam.nest2.asyncNest(d, {timeout: 1, numRelevantNestings: 0}),
    setInternalTable: d => zorv.tables.setInternalTable({type: "sheetMaterial", content: [d]}),
};
function through(n, names) {
    const d = shared(n);
    const out = {};
    for (const name of names) out[name] = attempt(() => calls[name](d));
    return out;
}
export function levels27() { return through(27, ["changeGraphUserData", "computePointsTime", "asyncNest"]); }
export function levels23() { return through(23, ["changeJoining", "extractBendZones", "setInternalTable"]); }
export function levels26() { return through(26, ["changeGraphUserData"]); }
// Within the bound: taken whole, and kept as written out.
export function levels16() {
    const taken = zorv.graphManipulator.changeGraphUserData({v: shared(16)});
    return [taken, JSON.stringify(zorv.graph.userData()).length];
}
export function served() { return "part"; }
"""

SHARED_EXPECTED = {
    "levels27": ["changeGraphUserData", "computePointsTime", "asyncNest"],
    "levels23": ["changeJoining", "extractBendZones", "setInternalTable"],
}


def bound_error(function):
    return f'Error converting script argument for function "{function}": it holds more than {VALUE_BOUND} values'


def shared_text_length(n):
    """The length of the JSON text of {v: shared(n)}: {"x":1} at the bottom, and
    {"a":D,"b":D} for each level above."""
    length = len('{"x":1}')
    for _ in range(n):
        length = 2 * length + len('{"a":,"b":}')
    return length + len('{"v":}')


def run(zorvcli, home, arguments, stdin="", stack=None, wait=300):
    """The results of a program run and its exit status (negative: the signal that ended it),
    with the soft stack limit in bytes when given, waiting `wait` seconds of a plain build."""
    def limited():
        resource.setrlimit(resource.RLIMIT_STACK, (stack, resource.getrlimit(resource.RLIMIT_STACK)[1]))

    done = subprocess.run([zorvcli, "-c", *arguments], input=stdin.encode(), env=environment(home),
                          capture_output=True, timeout=time_limit(wait), preexec_fn=limited if stack else None)
    lines = [json.loads(line) for line in done.stdout.decode().splitlines() if line.startswith("{")]
    return lines, done.returncode


def check_result(check, what, lines, status, kind, expected):
    check(f"{what}: the program ends by itself", status >= 0, True)
    check(f"{what}: one result", len(lines), 1)
    result = lines[0] if lines else {}
    check(f"{what}: type", result.get("type"), kind)
    check(f"{what}: {'error' if kind == 'Error' else 'return'}",
          result.get("error" if kind == "Error" else "return"), expected)


def deep_values(check, zorvcli, home):
    def one(case):
        return case, run(zorvcli, home, [], case[1] + "\n")

    with ThreadPoolExecutor(4) as pool:
        for (what, _, kind, expected), (lines, status) in pool.map(one, DEEP):
            check_result(check, what, lines, status, kind, expected)


def shared_values(check, zorvcli, home, scripts):
    # A value past the bound is refused once some four million values are converted: about
    # 4 s for each call in a plain build, and a hundred times that where the sanitizers unwind
    # every allocation.
    def one(function, options=()):
        return run(zorvcli, home, [*options, "--script-dir", scripts, "-m", "huge.js", "--function", function],
                   wait=600)

    with ThreadPoolExecutor(4) as pool:
        runs = {function: pool.submit(one, function) for function in SHARED_EXPECTED}
        within = pool.submit(one, "levels16")
        stopped = pool.submit(one, "levels26", ["--script-deadline", "1"])
        for function, names in SHARED_EXPECTED.items():
            lines, status = runs[function].result()
            check_result(check, f"{function} shared", lines, status, "Success",
                         {name: bound_error(name) for name in names})
        lines, status = within.result()
        check_result(check, "16 levels shared", lines, status, "Success", [True, shared_text_length(16)])
        lines, status = stopped.result()
        check_result(check, "26 levels shared, under a deadline of 1 s", lines, status, "Error",
                     "deadline passed: the run took longer than 1 s, and was stopped")


# A recursion within the engine's count of calls (1234), and one beyond it.
RECURSION = "function f(n) { return n ? 1 + f(n - 1) : 0; } "


def small_stack(check, zorvcli, home):
    stack = 512 * 1024
    for what, arguments, stdin, answers in [
            ("script thread", [], RECURSION + "f(1200)\n" + RECURSION + "f(5000)\n", 2),
            ("main thread of a server", ["-s", "--io-stream", "--pass-through"],
             RECURSION + "f(1200)\n" + RECURSION + "f(5000)\n", 2)]:
        lines, status = run(zorvcli, home, arguments, stdin, stack)
        check(f"small stack, {what}: the program ends by itself", status >= 0, True)
        check(f"small stack, {what}: results", len(lines), answers)
        if len(lines) == answers:
            check(f"small stack, {what}: within the count", lines[-2].get("return"), 1200)
            check(f"small stack, {what}: beyond it", lines[-1].get("error", "").endswith(
                "RangeError: Maximum call stack size exceeded."), True)


def posted(server, body, timeout=120):
    try:
        return server.post(body, timeout=time_limit(timeout))
    except OSError:
        return None, None


def beside(server, first, second, wait=120):
    """Posts first and, half a second later, second from another client; both answers, each
    waited for `wait` seconds of a plain build."""
    answers = {}
    thread = threading.Thread(target=lambda: answers.update(first=posted(server, first, wait)))
    thread.start()
    time.sleep(0.5)
    answers["second"] = posted(server, second, wait)
    thread.join(time_limit(wait + 30))
    return answers.get("first", (None, None)), answers["second"]


def servers(check, zorvcli, home, scripts):
    # One body of a pass-through server, as a script text, ended the server for every client.
    with HttpServer(zorvcli, home, scripts, ["--pass-through"]) as server:
        (status, result), (second_status, second) = beside(server, ARRAYS.format(n=25000) + "JSON.stringify(d)",
                                                           "1 + 1")
        check("pass-through deep text: status", status, 200)
        check("pass-through deep text: error", (result or {}).get("error"), 'In script "file:serverRequest" at line 1:0: '
              + DEEP_JSON)
        check("pass-through deep text: the second client", (second_status, (second or {}).get("return")), (200, 2))
        check("pass-through deep text: server still running", server.process.poll(), None)

    with HttpServer(zorvcli, home, scripts) as server:
        (status, result), (second_status, second) = beside(server, request("huge.js", "levels27", []),
                                                           request("huge.js", "served", []), wait=600)
        check("shared request: status", status, 200)
        check("shared request: return", (result or {}).get("return"),
              {name: bound_error(name) for name in SHARED_EXPECTED["levels27"]})
        check("shared request: the second client", (second_status, (second or {}).get("return")), (200, "part"))
        # A stop during the request: the request is answered, then the server ends.
        answers = {}
        thread = threading.Thread(target=lambda: answers.update(first=posted(server, request("huge.js", "levels27", []),
                                                                              timeout=600)))
        thread.start()
        time.sleep(0.5)
        server.process.send_signal(signal.SIGTERM)
        thread.join(time_limit(630))
        status, result = answers.get("first", (None, None))
        check("shared request stopped by SIGTERM: answered", (status, (result or {}).get("type")), (200, "Success"))
        try:
            ended = server.process.wait(time_limit(60))
        except subprocess.TimeoutExpired:
            ended = None
        check("shared request stopped by SIGTERM: the server ends by itself", ended, 0)


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        scripts = module_folder(home, "huge.js", MODULE)
        deep_values(check, zorvcli, home)
        small_stack(check, zorvcli, home)
        shared_values(check, zorvcli, home, scripts)
        servers(check, zorvcli, home, scripts)
    check.finish("deep and shared values: all checks passed")


if __name__ == "__main__":
    main()
