#!/usr/bin/env python3
"""Results, JSON texts and proxies that ended the program, through it, in each of its modes.

- A result of shared parts (22 levels of an array holding the one below twice: 2^22
  numbers once written out) is refused with the bound of values that arguments have, in
  the shell, a one-shot run and the servers, which answer the next request; 20 levels are
  written whole (their JSON text as long as it must be). A one-shot module returning 20
  million numbers under an address-space limit of 4 GB gets the same refusal. A result
  whose JSON text takes more memory than an address-space limit of 2 GB leaves (1.5 GB of
  one text repeated) ends as the error that says so.
- JSON.parse of a flat array of 10 million numbers (a 20 MB text) ends the run with an
  error that names their number, under address-space limits of 2, 3 and 4 GB and through
  a pass-through server, which serves a second client beside it.
- Chains of 350,000 and 700,000 proxies: no operation on them (Object.keys,
  JSON.stringify, returning one, passing one to a native function, reading a member,
  "in", String(), throw) ends the program, nor a prototype that leads back to a proxy
  (isPrototypeOf, which loops over it for ever, is ended by the run's deadline); a POST
  to a module that builds such a chain is answered and the server serves the next client.
- A list of 3 million objects, each holding one more object beside the next, whose marking
  overran the collector's stack, is collected.
- An allocation refused inside the engine (an array of 2^32 - 1 elements filled at once,
  past the memory ceiling) ends its run as out of memory, and the next run has a fresh
  engine: a global of the shell is gone, a module's state starts again.

Usage: runbounds.py ZORVCLI
"""

import json
import re
import subprocess
import sys
import tempfile

from fsscript import Checks
from hookrunaways import limited
from hugevalues import beside, posted
from runoutcomes import HttpServer, environment, module_folder, request
from timelimits import time_limit

VALUE_BOUND = 4194304
TOO_MANY = f"Script result cannot be converted to JSON: it holds more than {VALUE_BOUND} values"
SCRIPT_ERROR = 0x04

MODULE = r"""
function shared(n) { let a = [1]; for (let i = 0; i < n; ++i) a = [a, a]; return a; }
export function shared22() { return shared(22); }
export function shared20() { return shared(20); }
export function filled() { return new Array(20000000).fill(1); }
export function parsed() { return JSON.parse("[" + "1,".repeat(10000000) + "1]").length; }
export function chained() { let p = {x: 1}; for (let i = 0; i < 700000; ++i) p = new Proxy(p, {}); return p.x; }
let calls = 0;
export function next() { return ++calls; }
export function refused() { return new Array(2 ** 32 - 1).fill(0).length; }
export function served() { return "served"; }
// 1,500 times the same text of 2^20 characters: one text in the engine, 1.5 GB of JSON.
export function texts() { return new Array(1500).fill("x".repeat(1 << 20)); }
// Three million objects, each holding an empty one beside the next: the collector's marking
// goes through all of them.
export function listed() { let l = null; for (let i = 0; i < 3000000; ++i) l = {a: {}, next: l}; return "listed"; }
"""

SHARED = "let a = [1]; for (let i = 0; i < 22; ++i) a = [a, a]; a"
PARSED = 'JSON.parse("[" + "1,".repeat(10000000) + "1]").length'
PARSE_REFUSED = "RangeError: JSON.parse: the text's arrays hold 10000001 values at once, more than 4194304"
PROXY_REFUSED = "RangeError: Proxy: the proxies nest deeper than 1024 levels"


def shared_text_length(levels):
    """The length of the JSON text of shared(levels): [1], then [D,D] at each level."""
    length = len("[1]")
    for _ in range(levels):
        length = 2 * length + len("[,]")
    return length


def run(zorvcli, arguments, home, stdin="", starter=None, wait=300):
    """The results of a program run (JSON lines of standard output) and its exit status."""
    done = subprocess.run([starter or zorvcli, "-c", *arguments], input=stdin.encode(), env=environment(home),
                          capture_output=True, timeout=time_limit(wait))
    lines = [json.loads(line) for line in done.stdout.decode().splitlines() if line.startswith("{")]
    return lines, done.returncode


def error_of(result):
    """The error of a result, without the place of the script it names."""
    return re.sub(r'^In script "[^"]*" at line \d+:\d+: ', "", (result or {}).get("error", ""))


def shared_results(check, zorvcli, home, scripts):
    lines, status = run(zorvcli, [], home, SHARED + "\n1 + 1\n")
    check("shell, 22 levels shared: the program ends by itself", status >= 0, True)
    check("shell, 22 levels shared: results", [(r.get("type"), r.get("error"), r.get("return")) for r in lines],
          [("Error", TOO_MANY, None), ("Success", "", 2)])
    lines, status = run(zorvcli, ["--script-dir", scripts, "-m", "runs.js", "--function", "shared22"], home)
    check("one-shot, 22 levels shared", ([error_of(r) for r in lines], status), ([TOO_MANY], SCRIPT_ERROR))
    calls = [request("runs.js", f, []) for f in ("shared22", "shared20", "served")]
    lines, status = run(zorvcli, ["-s", "--io-stream", "--script-dir", scripts], home, "\n".join(calls) + "\n")
    check("server on standard input: answers", len(lines), 3)
    if len(lines) == 3:
        check("server on standard input: 22 levels", error_of(lines[0]), TOO_MANY)
        check("server on standard input: 20 levels written whole",
              len(json.dumps(lines[1].get("return"), separators=(",", ":"))), shared_text_length(20))
        check("server on standard input: the next request", lines[2].get("return"), "served")
    with tempfile.TemporaryDirectory() as limit_home:
        starter = limited(limit_home, zorvcli, 4000000)
        lines, status = run(zorvcli, ["--script-dir", scripts, "-m", "runs.js", "--function", "filled"], home,
                            starter=starter)
        check("ulimit -v 4000000, 20 million numbers", ([error_of(r) for r in lines], status), ([TOO_MANY], SCRIPT_ERROR))
    with HttpServer(zorvcli, home, scripts) as server:
        (status, result), (second_status, second) = beside(server, calls[0], calls[2])
        check("HTTP, 22 levels shared", (status, error_of(result)), (200, TOO_MANY))
        check("HTTP, the second client", (second_status, (second or {}).get("return")), (200, "served"))


def unwritable_results(check, zorvcli, home, scripts):
    unwritable = "out of memory: the result's JSON text could not be written"
    with tempfile.TemporaryDirectory() as limit_home:
        starter = limited(limit_home, zorvcli, 2000000)
        calls = [request("runs.js", f, []) for f in ("texts", "served")]
        lines, status = run(zorvcli, ["-s", "--io-stream", "--script-dir", scripts], home, "\n".join(calls) + "\n",
                            starter=starter)
        check("ulimit -v 2000000, a result of 1.5 GB of JSON: the server ends by itself", status >= 0, True)
        check("ulimit -v 2000000, a result of 1.5 GB of JSON, then the next request",
              [(r.get("type"), r.get("error"), r.get("return")) for r in lines],
              [("Error", unwritable, None), ("Success", "", "served")])
        lines, status = run(zorvcli, ["--script-dir", scripts, "-m", "runs.js", "--function", "texts"], home,
                            starter=starter)
        check("ulimit -v 2000000, one-shot run of a result of 1.5 GB of JSON", ([r.get("error") for r in lines], status),
              ([unwritable], SCRIPT_ERROR))


def parsed_texts(check, zorvcli, home, scripts):
    for kilobytes in (2000000, 3000000, 4000000):
        with tempfile.TemporaryDirectory() as limit_home:
            starter = limited(limit_home, zorvcli, kilobytes)
            lines, status = run(zorvcli, ["--script-dir", scripts, "-m", "runs.js", "--function", "parsed"], home,
                                starter=starter)
            check(f"ulimit -v {kilobytes}, JSON.parse of 10 million numbers", ([error_of(r) for r in lines], status),
                  ([PARSE_REFUSED], SCRIPT_ERROR))
    with HttpServer(zorvcli, home, scripts, ["--pass-through"]) as server:
        (status, result), (second_status, second) = beside(server, PARSED, "1 + 1")
        check("pass-through server, JSON.parse of 10 million numbers", (status, error_of(result)), (200, PARSE_REFUSED))
        check("pass-through server, the second client", (second_status, (second or {}).get("return")), (200, 2))


# Each an operation on a chain of n proxies around {x: 1}, in a program of its own.
CHAINED = "let p = {x: 1}; for (let i = 0; i < %d; ++i) p = new Proxy(p, {}); "
OPERATIONS = ["Object.keys(p)", "JSON.stringify(p)", "p", "zorv.graphManipulator.changeGraphUserData({k: p})",
              "p.x", '"x" in p', "String(p)", "throw p"]
CYCLE = "const t = {}; const c = new Proxy(t, {}); Object.setPrototypeOf(t, c); "


def proxies(check, zorvcli, home, scripts):
    lines_in = [CHAINED % n + operation for n in (350000, 700000) for operation in OPERATIONS]
    lines_in += [CYCLE + operation for operation in ("t.x", '"x" in t', "t.y = 1", "JSON.stringify(t)")]
    lines, status = run(zorvcli, [], home, "\n".join(lines_in) + "\n1 + 1\n")
    check("proxies in the shell: the program ends by itself", status >= 0, True)
    check("proxies in the shell: every line answered", len(lines), len(lines_in) + 1)
    for text, result in zip(lines_in, lines):
        expected = PROXY_REFUSED if text.startswith("let p") else "RangeError: Maximum call stack size exceeded."
        check(f"shell: {text[-40:]}", (result.get("type"), error_of(result)), ("Error", expected))
    if len(lines) == len(lines_in) + 1:
        check("proxies in the shell: the next line", lines[-1].get("return"), 2)
    # isPrototypeOf follows the prototypes for ever through the cycle: the deadline ends it.
    lines, status = run(zorvcli, ["--script-deadline", "2"], home, CYCLE + "Array.prototype.isPrototypeOf(t)\n1 + 1\n")
    check("isPrototypeOf through a prototype cycle, under a deadline",
          [(r.get("error"), r.get("return")) for r in lines],
          [("deadline passed: the run took longer than 2 s, and was stopped", None), ("", 2)])
    with HttpServer(zorvcli, home, scripts) as server:
        (status, result), (second_status, second) = beside(server, request("runs.js", "chained", []),
                                                           request("runs.js", "served", []))
        check("HTTP, a chain of 700,000 proxies", (status, error_of(result)), (200, PROXY_REFUSED))
        check("HTTP, the second client after the chain", (second_status, (second or {}).get("return")), (200, "served"))
        check("HTTP, the server still runs", server.process.poll(), None)


def long_lists(check, zorvcli, home, scripts):
    lines, status = run(zorvcli, ["--script-dir", scripts, "-m", "runs.js", "--function", "listed"], home)
    check("a list of 3 million objects", ([r.get("return") for r in lines], status), (["listed"], 0))


def fresh_engine(check, zorvcli, home, scripts):
    # The fill's loop never looks at the run's stop: only the refused mapping ends it.
    limit = ["--memory-limit", "800"]
    lines, status = run(zorvcli, limit, home, "var kept = 'kept'; kept\nnew Array(2 ** 32 - 1).fill(0).length\n"
                                              "typeof kept\n")
    check("shell after a refused allocation: the program ends by itself", status >= 0, True)
    check("shell after a refused allocation: results",
          [(r.get("type"), r.get("return")) for r in lines], [("Success", "kept"), ("Error", None),
                                                               ("Success", "undefined")])
    if len(lines) == 3:
        check("shell: the cause", lines[1].get("error", "").startswith("out of memory: "), True)
    with HttpServer(zorvcli, home, scripts, limit) as server:
        answers = [posted(server, request("runs.js", f, []), timeout=300) for f in ("next", "next", "refused", "next")]
        check("HTTP after a refused allocation: statuses", [a[0] for a in answers], [200] * 4)
        check("HTTP after a refused allocation: the module starts again",
              [(a[1] or {}).get("return") for a in answers], [1, 2, None, 1])
        check("HTTP: the cause", error_of(answers[2][1]).startswith("out of memory: "), True)


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        scripts = module_folder(home, "runs.js", MODULE)
        shared_results(check, zorvcli, home, scripts)
        unwritable_results(check, zorvcli, home, scripts)
        parsed_texts(check, zorvcli, home, scripts)
        proxies(check, zorvcli, home, scripts)
        long_lists(check, zorvcli, home, scripts)
        fresh_engine(check, zorvcli, home, scripts)
    check.finish("results, JSON texts and proxies within their bounds: all checks passed")


if __name__ == "__main__":
    main()
