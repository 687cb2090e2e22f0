#!/usr/bin/env python3
"""Hooks that never return or allocate without end, and runs under an address-space
limit, through the program's HTTP server.

A request imports a STEP tube through a createWorkStep hook of the user's script folder.
A hook that loops for ever is stopped by the request's deadline and the request ends as an
Error that names the deadline; a hook that allocates without end is stopped by the memory
ceiling, or meets an allocation that fails, and the request ends as an Error that names
that cause. A request of a second
client, sent while the hook runs, is answered after it, and the server goes on serving.

Under an address-space limit (ulimit -v in the shell that starts the server) the ceiling
the program logs stays below the limit, and a script or a hook that allocates without end
(an array of 2^32 - 1 elements filled at once among them) ends as an out-of-memory Error;
the server then serves the next request. The limit is set
on the server alone, never on the test.

Usage: hookrunaways.py ZORVCLI SAMPLE_DATA_DIR
"""

import os
import re
import shlex
import sys
import tempfile
import threading
import time

from fsscript import Checks
from runaways import MODULE
from runoutcomes import HttpServer, module_folder, request
from timelimits import time_limit

TUBE = "step/ender3_Support_tube.step"

# The runaway functions of the plain scripts' test, and an import of a file.
REQUESTS = MODULE + r"""
export function importPart(file) {
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file}}]);
    return zorv.graph.vertices().length;
}
"""

# A createWorkStep hook that runs one of those functions.
HOOK = r"""
import * as builtIn from "qrc:/js/src/backend_hooks_node_pre_processing.js";
import * as runaway from "../requests.js";
export const updateWorkStep = builtIn.updateWorkStep;
export const fillFromSources = builtIn.fillFromSources;
export const afterFillFromSources = builtIn.afterFillFromSources;
export function createWorkStep(vertex) {
    return runaway.FUNCTION();
}
"""

HOOK_LOG = "Hook createWorkStep of module src/backend_hooks_node_pre_processing.js failed: "
OUT_OF_MEMORY = re.compile(r"out of memory: (the program's memory passed its ceiling of (\d+) MiB"
                           r"|an allocation failed), and the run was stopped")
CEILING_LOG = re.compile(r"Memory ceiling of script runs: (\d+) MiB")


def deadline_text(seconds):
    return f"deadline passed: the run took longer than {seconds} s, and was stopped"


def script_folder(home, hook):
    scripts = module_folder(home, "requests.js", REQUESTS)
    if hook is not None:
        os.makedirs(os.path.join(scripts, "src"))
        with open(os.path.join(scripts, "src", "backend_hooks_node_pre_processing.js"), "w", encoding="utf-8") as f:
            f.write(HOOK.replace("FUNCTION", hook))
    return scripts


def limited(home, zorvcli, kilobytes):
    """A starter of the program under an address-space limit of its own."""
    path = os.path.join(home, "limited.sh")
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"#!/bin/sh\nulimit -v {kilobytes} || exit 99\nexec {shlex.quote(zorvcli)} \"$@\"\n")
    os.chmod(path, 0o755)
    return path


def check_error(check, what, result, matches):
    check(f"{what}: type", result.get("type"), "Error")
    check(f"{what}: return", result.get("return"), None)
    error = result.get("error", "")
    if not matches(error):
        check(f"{what}: error", error, "the expected cause")


def posted(server, body, timeout=60):
    """The status and result of a POST; nothing for a connection closed without an answer
    or no answer in time."""
    try:
        return server.post(body, timeout=time_limit(timeout))
    except OSError:
        return None, None


def answered_beside(server, body, timeout):
    """Posts body and, half a second later, a request of a second client; both answers
    and the seconds the first one took."""
    answers = {}

    def post(name, text):
        answers[name] = posted(server, text, timeout)

    started = time.monotonic()
    first = threading.Thread(target=post, args=("first", body))
    first.start()
    waiting = threading.Timer(0.5, post, args=("waiting", request("requests.js", "served", [])))
    waiting.start()
    first.join(time_limit(timeout + 5))
    took = time.monotonic() - started
    waiting.join(time_limit(timeout + 5))
    return answers.get("first", (None, None)), answers.get("waiting", (None, None)), took


def hook_runaways(check, zorvcli, tube):
    deadline = 5
    for hook, options, matches in [
            ("endless", ["--script-deadline", str(deadline)], lambda e: e == deadline_text(deadline)),
            ("arrays", ["--memory-limit", "512", "--script-deadline", "300"],
             lambda e: e == "out of memory: the program's memory passed its ceiling of 512 MiB, and the run was stopped"),
            # A text past what the engine's strings hold: the allocation fails in the hook.
            ("strings", ["--memory-limit", "0", "--script-deadline", "300"],
             lambda e: e == "out of memory: an allocation failed, and the run was stopped")]:
        with tempfile.TemporaryDirectory() as home:
            with HttpServer(zorvcli, home, script_folder(home, hook), options) as server:
                (status, result), waiting, took = answered_beside(
                    server, request("requests.js", "importPart", [tube]), 240)
                check(f"{hook} hook: status", status, 200)
                check_error(check, f"{hook} hook", result or {}, matches)
                check(f"{hook} hook: a second client is answered after it",
                      (waiting[0], (waiting[1] or {}).get("return")), (200, "part"))
                check(f"{hook} hook: the hook's failure is logged", any(HOOK_LOG in line for line in server.log), True)
                if hook == "endless":
                    # The deadline, not the machine's load, ends it: well before the 240 s wait.
                    check("endless hook: answered soon after the deadline", took < 120, True)
                    # The hook runs in an engine of its own, which has no deadline: it keeps
                    # that of the request it runs in, and its failure names it.
                    check("endless hook: its failure names the request's deadline",
                          any(HOOK_LOG + deadline_text(deadline) in line for line in server.log), True)
                status, result = posted(server, request("requests.js", "served", []))
                check(f"{hook} hook: the next request", (status, (result or {}).get("return")), (200, "part"))
                check(f"{hook} hook: server still running", server.process.poll(), None)


def address_space_limits(check, zorvcli, tube):
    # kilobytes of address space, the program's options, the request that allocates
    for kilobytes, options, hook, body in [
            (2000000, [], None, request("requests.js", "arrays", [])),
            # One array of 2^32 - 1 elements filled by the engine's own loop: the engine
            # maps ever larger blocks for it and ended the program at the first one that
            # the limit refused.
            (2000000, ["--memory-limit", "1500"], None, request("requests.js", "filled", [])),
            (3000000, [], None, request("requests.js", "filled", [])),
            (3000000, ["--memory-limit", "1500"], "arrays", request("requests.js", "importPart", [tube]))]:
        what = f"ulimit -v {kilobytes}{' ' + ' '.join(options) if options else ''}"
        with tempfile.TemporaryDirectory() as home:
            starter = limited(home, zorvcli, kilobytes)
            with HttpServer(starter, home, script_folder(home, hook), options) as server:
                ceilings = [int(m.group(1)) for m in map(CEILING_LOG.search, server.log) if m]
                check(f"{what}: the ceiling is logged", len(ceilings), 1)
                if ceilings:
                    check(f"{what}: the ceiling is below the limit", ceilings[0] < kilobytes // 1024, True)
                status, result = posted(server, body, 240)
                check(f"{what}: status", status, 200)
                check_error(check, what, result or {}, lambda e: OUT_OF_MEMORY.fullmatch(e) is not None)
                status, result = posted(server, request("requests.js", "served", []), 120)
                check(f"{what}: the next request", (status, (result or {}).get("return")), (200, "part"))
                check(f"{what}: server still running", server.process.poll(), None)


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    tube = os.path.join(os.path.abspath(data), TUBE)
    check = Checks()
    hook_runaways(check, zorvcli, tube)
    address_space_limits(check, zorvcli, tube)
    check.finish("runaway hooks and runs under an address-space limit end as errors, and the server goes on")


if __name__ == "__main__":
    main()
