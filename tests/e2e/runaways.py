#!/usr/bin/env python3
"""Scripts that never end or allocate without end, through the program.

A script that runs out of memory (a text doubled until Qt's strings cannot hold it, arrays
of 10^6 numbers kept until the program passes its memory ceiling, or a value whose shared
members are converted for a native function) ends as an Error "out of memory" with the
script-error bit in the exit status, never on a signal; a script that passes its deadline
ends as an Error that names the deadline. (An array of 2^32 - 1 elements filled at once is
tried under an address-space limit, in hookrunaways.py: without the limit, a program that
did not stop it would take the machine's memory.) The request server
then answers the next request, one that uses the script API, with the right value; a
request sent while an endless script runs is answered once the deadline has stopped it.

Usage: runaways.py ZORVCLI
"""

import sys
import tempfile
import threading

from fsscript import Checks
from runoutcomes import HttpServer, SCRIPT_ERROR, module_folder, request, run
from timelimits import time_limit

MODULE = r"""
export function strings() {
    let s = "x";
    while (true) {
        s = s + s;
    }
}
export function arrays() {
    const kept = [];
    while (true) {
        const numbers = [];
        for (let i = 0; i < 1000000; ++i) {
            numbers.push(i);
        }
        kept.push(numbers);
    }
}
export function filled() {
    return new Array(2 ** 32 - 1).fill(0).length;
}
export function shared() {
    let d = {x: 1};
    for (let i = 0; i < 26; ++i) {
        d = {a: d, b: d};
    }
    return zorv.sharedData.write(d);
}
export function endless() {
    while (true) {
    }
}
export function served() {
    return zorv.io.fs.baseName("dir/part.step");
}
"""

CEILING = 512  # MiB: a test must not take much of a shared machine


def over_ceiling(mebibytes):
    return f"out of memory: the program's memory passed its ceiling of {mebibytes} MiB, and the run was stopped"


OVER_CEILING = over_ceiling(CEILING)
# Below what the conversion of the shared value holds before it reaches its bound of values.
SMALL_CEILING = 256
FAILED_ALLOCATION = "out of memory: an allocation failed, and the run was stopped"


def deadline_text(seconds):
    return f"deadline passed: the run took longer than {seconds} s, and was stopped"


def check_stopped(check, what, result, error):
    check(f"{what}: type", result.get("type"), "Error")
    check(f"{what}: error", result.get("error"), error)
    check(f"{what}: return", result.get("return"), None)


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        scripts = module_folder(home, "runaway.js", MODULE)
        folder = ["--script-dir", scripts]

        # One-shot runs: the ceiling, an allocation beyond what the engine's texts hold
        # (no ceiling), and a deadline given by the option.
        for what, options, function, error in [
                ("one-shot text past the ceiling", ["--memory-limit", str(CEILING)], "strings", OVER_CEILING),
                ("one-shot text past the engine's limit", ["--memory-limit", "0"], "strings", FAILED_ALLOCATION),
                ("one-shot arrays past the ceiling", ["--memory-limit", str(CEILING)], "arrays", OVER_CEILING),
                ("one-shot conversion past the ceiling", ["--memory-limit", str(SMALL_CEILING)], "shared",
                 over_ceiling(SMALL_CEILING)),
                ("one-shot endless loop", ["--script-deadline", "1"], "endless", deadline_text(1))]:
            lines, status = run(zorvcli, home, [*folder, *options, "-m", "runaway.js", "--function", function])
            check(f"{what}: exit status", (status >= 0, status & SCRIPT_ERROR), (True, SCRIPT_ERROR))
            check(f"{what}: results", len(lines), 1)
            if lines:
                check_stopped(check, what, lines[0], error)

        # Standard input: the request after the runaway one is served.
        lines, status = run(zorvcli, home, [*folder, "-s", "--io-stream", "--memory-limit", "0"],
                            request("runaway.js", "strings", []) + "\n" + request("runaway.js", "served", []) + "\n")
        check("standard input: answers", len(lines), 2)
        if len(lines) == 2:
            check_stopped(check, "standard input text", lines[0], FAILED_ALLOCATION)
            check("standard input: next request", lines[1].get("return"), "part")
        check("standard input: exit status", (status >= 0, status & SCRIPT_ERROR), (True, SCRIPT_ERROR))

        # The ceiling in the HTTP server, with a deadline far beyond what the allocations take
        # on a loaded machine, so that the ceiling is what stops them.
        with HttpServer(zorvcli, home, scripts, ["--memory-limit", str(CEILING), "--script-deadline", "300"]) as server:
            for function in ("strings", "arrays"):
                status, result = server.post(request("runaway.js", function, []), timeout=time_limit(300))
                check(f"HTTP {function}: status", status, 200)
                check_stopped(check, f"HTTP {function}", result or {}, OVER_CEILING)
                status, result = server.post(request("runaway.js", "served", []))
                check(f"HTTP after {function}", (status, (result or {}).get("return")), (200, "part"))
            check("HTTP server still running after the ceiling", server.process.poll(), None)

        deadline = 3
        with HttpServer(zorvcli, home, scripts, ["--script-deadline", str(deadline)]) as server:
            # Another client's request waits for the endless one and is answered after it.
            answers = {}

            def post(name, function):
                answers[name] = server.post(request("runaway.js", function, []), timeout=time_limit(60))

            endless = threading.Thread(target=post, args=("endless", "endless"))
            endless.start()
            waiting = threading.Timer(0.5, post, args=("waiting", "served"))
            waiting.start()
            endless.join(time_limit(60))
            waiting.join(time_limit(60))
            status, result = answers.get("endless", (None, None))
            check("HTTP endless: status", status, 200)
            check_stopped(check, "HTTP endless", result or {}, deadline_text(deadline))
            status, result = answers.get("waiting", (None, None))
            check("HTTP request beside the endless one", (status, (result or {}).get("return")), (200, "part"))
            check("HTTP server still running", server.process.poll(), None)
    check.finish("runaway scripts end as errors, and the next request is served")


if __name__ == "__main__":
    main()
