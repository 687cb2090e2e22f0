#!/usr/bin/env python3
"""Command-line arguments, request bodies and lines of standard input whose bytes are not
valid text (the locale's encoding for arguments, UTF-8 for requests).

Each argument reaches the script byte for byte, or the program refuses it before anything
runs, naming its position: it never names another file. A request that is not UTF-8 is
refused, over HTTP on 127.0.0.1 and over standard input, and the next one is served. The module removes every path it
is given; beside the folder that an invalid argument names lies the folder that the
replacement character (U+FFFD) names in UTF-8, which a run that read the argument as text
would take. Python's view of the folders (names as bytes) tells what was removed.

Usage: argencoding.py ZORVCLI
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

from fsscript import Checks
from runoutcomes import HttpServer, environment
from timelimits import time_limit

MODULE = r"""
export function run() {
    return paths(...zorv.sharedData.scriptArgs(), ...zorv.sharedData.positionalArguments());
}
export function paths(...given) {
    return given.map(p => zorv.io.fs.rm(p));
}
"""

REPLACEMENT = "\ufffd".encode()
# The folders of the fixture, by their names' bytes.
FOLDERS = [b"\xff", REPLACEMENT, "\u00e9".encode(), b"\xc0\xaf", b"\xed\xa0\x80", b"plain"]

# (name, the arguments after the module's, the folders removed or None for a refusal). The
# position of a refused argument is its index in the program's argument list.
CASES = [
    ("invalid byte, positional", [b"F/\xff"], None),
    ("invalid byte, script argument", [b"--script-arg", b"F/\xff"], None),
    ("invalid byte, script argument joined", [b"--script-arg=F/\xff"], None),
    ("overlong slash", [b"F/\xc0\xaf"], None),
    ("encoded surrogate", [b"--script-arg", b"F/\xed\xa0\x80"], None),
    ("invalid byte after a valid argument", [b"F/plain", b"F/\xff"], None),
    ("module path", [b"-m", b"\xff.js"], None),
    ("two-byte character", [b"F/" + "\u00e9".encode()], ["\u00e9".encode()]),
    ("the replacement character itself", [b"--script-arg", b"F/" + REPLACEMENT], [REPLACEMENT]),
]


def valid_utf8(data):
    """Python's own reading of UTF-8, which takes no overlong form and no surrogate."""
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def run(zorvcli, home, extra):
    scripts = os.path.join(home, "scripts")
    module = [] if b"-m" in extra else [b"-m", b"rm.js"]
    arguments = [zorvcli.encode(), b"-c", b"--script-dir", scripts.encode(), *module, *extra]
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), TMPDIR=os.path.join(home, "tmp"),
               LC_ALL="C.UTF-8")
    done = subprocess.run(arguments, env=env, cwd=os.path.join(home, "work"), capture_output=True,
                          timeout=time_limit(300))
    return arguments, done


def fixture(home):
    """The script folder with the module, and the folders of FOLDERS below work/F; the path of F."""
    for folder in ("scripts", "tmp", "work"):
        os.makedirs(os.path.join(home, folder))
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    with open(os.path.join(home, "scripts", "rm.js"), "w", encoding="utf-8") as f:
        f.write(MODULE)
    top = os.path.join(home, "work", "F").encode()
    for folder in FOLDERS:
        os.makedirs(os.path.join(top, folder, b"inner"))
    return top


def check_command_lines(zorvcli, check):
    for name, extra, removed in CASES:
        with tempfile.TemporaryDirectory() as home:
            top = fixture(home)
            arguments, done = run(zorvcli, home, extra)
            log = done.stderr.decode("utf-8", errors="replace")
            left = sorted(os.listdir(top))
            if removed is None:
                position = next(i for i, a in enumerate(arguments) if not valid_utf8(a))
                check(f"{name}: exit status and output", (done.returncode, done.stdout), (1, b""))
                refusal = re.search(r"Argument (\d+) is not valid in the locale's encoding \(UTF-8\): \"(.*)\"\. "
                                    r"Nothing was run\.", log)
                check(f"{name}: the refusal names the argument's position", refusal and int(refusal.group(1)), position)
                check(f"{name}: the refusal shows its bytes", refusal and refusal.group(2),
                      "".join(chr(b) if b < 0x80 else f"\\x{b:02x}" for b in arguments[position]))
                check(f"{name}: nothing removed", left, sorted(FOLDERS))
            else:
                check(f"{name}: exit status", (done.returncode, log if done.returncode else ""), (0, ""))
                result = json.loads(done.stdout.decode("utf-8").splitlines()[0]) if done.stdout else None
                check(f"{name}: the module's answer", result and (result["type"], result["return"]),
                      ("Success", [True] * len(removed)))
                check(f"{name}: only the folder its bytes name removed", left,
                      sorted(f for f in FOLDERS if f not in removed))


def request(path):
    return b'{"modulePath":"rm.js","functionName":"paths","args":["' + path + b'"]}'


def post(port, body):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/", data=body, timeout=time_limit(60)) as answer:
            return answer.status, json.loads(answer.read())
    except urllib.error.HTTPError as refused:
        return refused.code, json.loads(refused.read())


UNDECODABLE = ("ScriptInvalid", "Body invalid; it is not UTF-8 text")


def check_requests(zorvcli, check):
    """Request bodies and lines of standard input are JSON or script text, which is UTF-8:
    one that is not is refused, and the next client's request is served."""
    with tempfile.TemporaryDirectory() as home:
        top = fixture(home)
        with HttpServer(zorvcli, home, os.path.join(home, "scripts")) as server:
            status, answer = post(server.port, request(top + b"/\xff"))
            check("HTTP: a body with an invalid byte", (status, answer["type"], answer["error"]), (400, *UNDECODABLE))
            status, answer = post(server.port, request(top + b"/" + "\u00e9".encode()))
            check("HTTP: the next client's valid body", (status, answer["type"], answer["return"]), (200, "Success", [True]))
        check("HTTP: only the folder of the valid body removed", sorted(os.listdir(top)),
              sorted(f for f in FOLDERS if f != "\u00e9".encode()))
    # (name, options, the invalid line, a valid one and its answer)
    lines = [("module call", [], request(b"F/\xed\xa0\x80"), request(b"F/plain"), [True]),
             ("script text", ["--pass-through"], b'zorv.io.fs.rm("F/\xff")', b'zorv.io.fs.rm("F/plain")', True)]
    for name, options, invalid, valid, answer in lines:
        with tempfile.TemporaryDirectory() as home:
            top = fixture(home)
            done = subprocess.run([zorvcli, "-c", "-s", "--io-stream", "--script-dir", os.path.join(home, "scripts"),
                                   *options], input=invalid + b"\n" + valid + b"\n", env=environment(home),
                                  cwd=os.path.join(home, "work"), capture_output=True, timeout=time_limit(300))
            answers = [json.loads(text) for text in done.stdout.decode("utf-8").splitlines()]
            check(f"standard input, {name}: the invalid line refused, the next one served",
                  [(a["type"], a["error"] or a["return"]) for a in answers], [UNDECODABLE, ("Success", answer)])
            check(f"standard input, {name}: only the folder of the valid line removed", sorted(os.listdir(top)),
                  sorted(f for f in FOLDERS if f != b"plain"))


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    check_command_lines(zorvcli, check)
    check_requests(zorvcli, check)
    check.finish("arguments, request bodies and lines reach the script byte for byte or are refused")


if __name__ == "__main__":
    main()
