#!/usr/bin/env python3
"""How runs end, through the program in each of its modes.

A thrown value that is no error object (a string, a number, an object, null) ends the run
as an Error like a thrown Error does: in the shell, in a one-shot run, over HTTP and over
standard input, with the value's string form (JSON text for an object) as the error text,
no return and the script-error bit in the exit status.

A request whose "args" is no list is refused without calling the function: ScriptInvalid
with "Request member args is not a list", over HTTP with status 400. The module counts its
calls, so that the table shows whether the function ran.

Usage: runoutcomes.py ZORVCLI
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.error
import urllib.request

from fsscript import Checks
from timelimits import time_limit

MODULE = r"""
let calls = 0;
const thrown = {string: "x", number: 1, object: {a: [1, "b"]}, nul: null};
export function fail(kind) {
    if (kind === "error") {
        throw new Error("boom");
    }
    throw thrown[kind];
}
// The one-shot run gets its values from the command line.
export function failByArg() {
    return fail(zorv.sharedData.scriptArgs()[0]);
}
export function counted(...args) {
    calls += 1;
    return args.length;
}
export function seen() {
    return calls;
}
"""

SCRIPT_ERROR = 0x04

# kind, shell line, the error text (or its start and end for an Error object)
THROWN = [
    ("string", 'throw "x"', "x"),
    ("number", "throw 1", "1"),
    ("object", 'throw {a: [1, "b"]}', '{"a":[1,"b"]}'),
    ("nul", "throw null", "null"),
    ("error", 'throw new Error("boom")', ("In script ", "Error: boom")),
]

NOT_A_LIST = "Request member args is not a list"

# name, the request's args member (None: absent), whether it is refused
ARGS = [
    ("list", [1, "two"], False),
    ("string", "x", True),
    ("number", 5, True),
    ("object", {"a": 1}, True),
    ("missing", None, False),
]


def environment(home):
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_RUNTIME_DIR=os.path.join(home, "runtime"), LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")


def run(zorvcli, home, arguments, stdin=""):
    done = subprocess.run([zorvcli, "-c", *arguments], input=stdin.encode(), env=environment(home),
                          capture_output=True, timeout=time_limit(300))
    lines = [json.loads(line) for line in done.stdout.decode().splitlines() if line.strip()]
    return lines, done.returncode


def error_matches(got, expected):
    if isinstance(expected, tuple):
        return got.startswith(expected[0]) and got.endswith(expected[1])
    return got == expected


def check_thrown(check, what, result, expected):
    check(f"{what}: type", result.get("type"), "Error")
    check(f"{what}: return", result.get("return"), None)
    if not error_matches(result.get("error", ""), expected):
        check(f"{what}: error", result.get("error"), expected)


def args_answer(args, refused):
    """The members of the answer to a call of counted with the args member."""
    if refused:
        return {"type": "ScriptInvalid", "error": NOT_A_LIST, "return": None}
    return {"type": "Success", "error": "", "return": len(args) if args is not None else 0}


def request(module, function, args):
    body = {"modulePath": module, "functionName": function}
    if args is not None:
        body["args"] = args
    return json.dumps(body)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class HttpServer:
    """The program's HTTP server on a free port, for the life of a with block; its log
    lines are kept in log."""

    def __init__(self, zorvcli, home, scripts, options=()):
        self.port = free_port()
        self.process = subprocess.Popen([zorvcli, "-c", "-s", "--port", str(self.port), "--script-dir", scripts,
                                         *options],
                                        env=environment(home), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.log = []
        started = threading.Event()

        def drain():
            for line in self.process.stderr:
                self.log.append(line.decode("utf-8", "replace"))
                if b"Server started.  Listening on port" in line:
                    started.set()

        threading.Thread(target=drain, daemon=True).start()
        if not started.wait(time_limit(60)):
            self.process.kill()
            sys.exit("the HTTP server did not start")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()

    def post(self, body, timeout=None):
        """The status and answer of a POST of body; the answer is waited for timeout seconds,
        a minute of a plain build when not given."""
        if timeout is None:
            timeout = time_limit(60)
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/", data=body.encode(), timeout=timeout) as answer:
                return answer.status, json.loads(answer.read())
        except urllib.error.HTTPError as refused:
            text = refused.read()
            return refused.code, json.loads(text) if text else None


def module_folder(home, name, text):
    """The script folder in the home with the module name in it, and the home's private
    runtime folder; the script folder's path."""
    scripts = os.path.join(home, "scripts")
    os.makedirs(scripts)
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    with open(os.path.join(scripts, name), "w", encoding="utf-8") as f:
        f.write(text)
    return scripts


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        scripts = module_folder(home, "outcomes.js", MODULE)
        folder = ["--script-dir", scripts]

        for kind, line, expected in THROWN:
            lines, status = run(zorvcli, home, [], line + "\n")
            check(f"shell {kind}: results", len(lines), 1)
            if lines:
                check_thrown(check, f"shell {kind}", lines[0], expected)
            check(f"shell {kind}: exit status", status & SCRIPT_ERROR, SCRIPT_ERROR)

            lines, status = run(zorvcli, home, [*folder, "-m", "outcomes.js", "--function", "failByArg",
                                                "--script-arg", kind])
            check(f"one-shot {kind}: results", len(lines), 1)
            if lines:
                check_thrown(check, f"one-shot {kind}", lines[0], expected)
            check(f"one-shot {kind}: exit status", status & SCRIPT_ERROR, SCRIPT_ERROR)

            lines, status = run(zorvcli, home, [*folder, "-s", "--io-stream"],
                                request("outcomes.js", "fail", [kind]) + "\n")
            check(f"standard input {kind}: results", len(lines), 1)
            if lines:
                check_thrown(check, f"standard input {kind}", lines[0], expected)
            check(f"standard input {kind}: exit status", status & SCRIPT_ERROR, SCRIPT_ERROR)

        # Standard input: each request followed by one that asks how often the function ran.
        text = "".join(request("outcomes.js", "counted", args) + "\n" + request("outcomes.js", "seen", []) + "\n"
                       for _, args, _ in ARGS)
        lines, status = run(zorvcli, home, [*folder, "-s", "--io-stream"], text)
        check("standard input args: results", len(lines), 2 * len(ARGS))
        answers = {name: lines[2 * i:2 * i + 2] for i, (name, _, _) in enumerate(ARGS)}
        calls = 0
        for name, args, refused in ARGS:
            if len(answers[name]) < 2:
                continue
            result, count = answers[name]
            calls += 0 if refused else 1
            for key, value in args_answer(args, refused).items():
                check(f"standard input args {name}: {key}", result.get(key), value)
            check(f"standard input args {name}: function ran", count.get("return"), calls)
        check("standard input args: exit status", status & SCRIPT_ERROR, SCRIPT_ERROR)

        with HttpServer(zorvcli, home, scripts) as server:
            for kind, _, expected in THROWN:
                status, result = server.post(request("outcomes.js", "fail", [kind]))
                check(f"HTTP {kind}: status", status, 200)
                check_thrown(check, f"HTTP {kind}", result or {}, expected)
            calls = 0
            for name, args, refused in ARGS:
                status, result = server.post(request("outcomes.js", "counted", args))
                calls += 0 if refused else 1
                check(f"HTTP args {name}: status", status, 400 if refused else 200)
                for key, value in args_answer(args, refused).items():
                    check(f"HTTP args {name}: {key}", (result or {}).get(key), value)
                _, count = server.post(request("outcomes.js", "seen", []))
                check(f"HTTP args {name}: function ran", (count or {}).get("return"), calls)
    check.finish("thrown values and request arguments end as they should in every mode")


if __name__ == "__main__":
    main()
