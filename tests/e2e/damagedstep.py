#!/usr/bin/env python3
"""Damaged STEP files through the program, made from the sample files: each is imported
by a one-shot run and by one POST to the request server. Every one is refused with its
import status in the log; none ends the program, hangs (60 s each) or imports with less
than the file holds, and the server serves the next request. (Before, the first ones
ended the program and with it the server, 1e308 gave a solid of the wrong volume and
the assembly that contains itself a tree of one node, the assembly without one component's
placement 53 nodes of 54, "1..2" a wrong solid, the empty file no reason, and the subnormal
4.9E-324 for the x of a circle's centre a solid of 26,311.65 mm³ where the part has 26,959.82,
which was no sheet any more.)

Usage: damagedstep.py ZORVCLI DATA
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

from fsscript import Checks, sample
from runoutcomes import HttpServer, environment
from timelimits import time_limit

MODULE = r"""
function imported(path) {
    const r = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(path), id: path}}])[0];
    if (r.status !== "success") {
        return {status: r.status};
    }
    const tree = zorv.node.inputAssembly(r.vertices[0]);
    return {status: r.status, nodes: zorv.geo.assembly.recursiveSubAssemblies(tree).length,
            volume: zorv.geo.util.volume(tree)};
}
export function importFile(path) { return imported(path); }
export function importArg() { return imported(zorv.sharedData.scriptArgs()[0]); }
"""

BRACKET = "openamr_MMP.03.00.00.003_Motor_bracket.STEP"
TUBE = "ender3_Support_tube.step"
COVER = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"


def replaced(pattern, replacement):
    def damage(text):
        changed, count = re.subn(pattern, replacement, text, count=1)
        if count != 1:
            sys.exit(f"no match of {pattern!r}")
        return changed
    return damage


def coordinate(value):
    return replaced(rb"(CARTESIAN_POINT\s*\(\s*'[^']*'\s*,\s*\(\s*)[-+0-9.Ee]+", lambda m: m.group(1) + value)


NESTED = b"#999998 = CARTESIAN_POINT ( 'NONE', " + b"(" * 200000 + b")" * 200000 + b" ) ;\n"

# name, sample, damage, import status [, the reason's text after "STEP import: "]
CASES = [
    ("face bound names a missing entity", BRACKET,
     replaced(rb"(FACE_OUTER_BOUND\s*\(\s*'[^']*'\s*,\s*)#\d+", rb"\g<1>#999999"), 2),
    ("face bound names itself", BRACKET,
     replaced(rb"(#(\d+)\s*=\s*FACE_OUTER_BOUND\s*\(\s*'[^']*'\s*,\s*)#\d+", rb"\g<1>#\g<2>"), 2),
    ("face bound names a point", BRACKET, replaced(rb"(FACE_OUTER_BOUND\s*\(\s*'[^']*'\s*,\s*)#\d+", rb"\g<1>#1"), 2),
    ("entity id defined twice", BRACKET,
     replaced(rb"\nDATA;\n", b"\nDATA;\n#18 = CARTESIAN_POINT ( 'NONE', ( 0., 0., 0. ) ) ;\n"), 2),
    ("200,000 nested parentheses", BRACKET, replaced(rb"\nDATA;\n", lambda m: b"\nDATA;\n" + NESTED), 2),
    ("oriented edge that is its own edge", BRACKET,
     replaced(rb"(#(\d+)\s*=\s*ORIENTED_EDGE\s*\(\s*'[^']*'\s*,\s*\*\s*,\s*\*\s*,\s*)#\d+", rb"\g<1>#\g<2>"), 2),
    ("entity line deleted", BRACKET, replaced(rb"\n#\d+ = EDGE_LOOP [^\n]*", b""), 2),
    ("NAN coordinate", BRACKET, coordinate(b"NAN"), 2),
    ("1e308 coordinate", TUBE, coordinate(b"1.E308"), 3),
    ("1e999 coordinate", BRACKET, coordinate(b"1.E999"), 3),
    ("unterminated string", BRACKET, replaced(rb"(ADVANCED_FACE\s*\(\s*'[^']*)'", rb"\g<1>"), 2),
    ("face taken out of a closed shell", BRACKET,
     replaced(rb"(CLOSED_SHELL\s*\(\s*'[^']*'\s*,\s*\(\s*)#\d+\s*,\s*", rb"\g<1>"), 4),
    ("assembly that contains itself", COVER,
     replaced(rb"(NEXT_ASSEMBLY_USAGE_OCCURRENCE\s*\([^#]*(#\d+)\s*,\s*)#\d+", rb"\g<1>\g<2>"), 5),
    ("cut in half", BRACKET, lambda text: text[: len(text) // 2], 2),
    # Cases that imported with less than the file holds, or with other numbers, or gave no reason.
    ("assembly component without its placement", COVER,
     replaced(rb"\n#8048 = CONTEXT_DEPENDENT_SHAPE_REPRESENTATION [^\n]*", b""), 2,
     "the component #11309 of an assembly has no placed shape"),
    ("1..2 coordinate", TUBE, coordinate(b"1..2"), 2),
    ("1.E+ coordinate", BRACKET, coordinate(b"1.E+"), 2),
    # A point beyond 100 km, where a coordinate's last place nears the kit's tolerance, made
    # solids of other volumes (1e20: 1,835,008 mm³ for a part of 17,486).
    ("1e20 coordinate", TUBE, coordinate(b"1.E20"), 3,
     "the point #7 has a coordinate of 1e+20 mm, beyond the 1e+08 mm within which the kit's tolerance holds"),
    ("1e50 coordinate", TUBE, coordinate(b"1.E50"), 3,
     "the point #7 has a coordinate of 1e+50 mm, beyond the 1e+08 mm within which the kit's tolerance holds"),
    ("empty file", BRACKET, lambda text: b"", 1, "the file is empty"),
    # Values other than 0 below the smallest normal double, which the geometry takes for 0:
    # the circle of #164 then no longer passes through its edge's vertices, and the
    # translation closes the 51 mm gap by widening a vertex's tolerance.
    ("4.9E-324 for the x of a circle's centre", BRACKET,
     replaced(rb"(#1237 = CARTESIAN_POINT \( 'NONE',  \( )-52\.33809621030948700", rb"\g<1>4.9E-324"), 3,
     "line 1252: 4.9E-324 lies outside the kit's range (a value other than 0 is at least 2.2e-308 in size)"),
    ("1.E-400 coordinate", BRACKET, coordinate(b"1.E-400"), 3,
     "line 16: 1.E-400 lies outside the kit's range (a value other than 0 is at least 2.2e-308 in size)"),
]


def request(function, args):
    return json.dumps({"modulePath": "damaged.js", "functionName": function, "args": args})


def logged(server, since, text):
    """Whether a log line after the first `since` holds the text; the server's log is read
    beside the answers, so it may take a moment."""
    deadline = time.monotonic() + time_limit(10)
    while time.monotonic() < deadline:
        if any(text in line for line in server.log[since:]):
            return True
        time.sleep(0.05)
    return False


def refused_line(status, reason=""):
    return f"STEP file refused (import status {status}): STEP import: {reason}"


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        scripts = os.path.join(home, "scripts")
        os.makedirs(scripts)
        os.makedirs(os.path.join(home, "runtime"), mode=0o700)
        with open(os.path.join(scripts, "damaged.js"), "w", encoding="utf-8") as f:
            f.write(MODULE)
        files = []
        for i, (name, source, damage, status, *_) in enumerate(CASES):
            with open(sample(data, "step", source), "rb") as f:
                text = f.read()
            path = os.path.join(home, f"damaged{i}.step")
            with open(path, "wb") as f:
                f.write(damage(text))
            files.append(path)

        for (name, _, _, status, *reason), path in zip(CASES, files):
            try:
                run = subprocess.run([zorvcli, "-c", "--script-dir", scripts, "-m", "damaged.js", "--function",
                                      "importArg", "--script-arg", path], env=environment(home), capture_output=True,
                                     timeout=time_limit(60))
            except subprocess.TimeoutExpired:
                check(f"{name}: one-shot ended", "hung", "ended")
                continue
            check(f"{name}: one-shot exit status", run.returncode, 0)
            answer = json.loads(run.stdout.splitlines()[0]) if run.stdout else None
            check(f"{name}: one-shot result", answer and answer["return"], {"status": "undefinedError"})
            check(f"{name}: one-shot import status logged", refused_line(status, *reason) in run.stderr.decode(), True)

        with HttpServer(zorvcli, home, scripts) as server:
            for (name, _, _, status, *reason), path in zip(CASES, files):
                before = len(server.log)
                try:
                    code, answer = server.post(request("importFile", [path]))
                except OSError as failure:
                    check(f"{name}: POST answered", str(failure), "an answer")
                    continue
                check(f"{name}: POST answer", (code, answer["type"], answer["return"]),
                      (200, "Success", {"status": "undefinedError"}))
                check(f"{name}: POST import status logged", logged(server, before, refused_line(status, *reason)), True)
            # The server is alive and imports a sound file whole (an assembly of 54 nodes,
            # which takes a sanitizer build minutes).
            try:
                code, answer = server.post(request("importFile", [sample(data, "step", COVER)]), timeout=time_limit(600))
                check("the next request", (code, answer["return"]["status"], answer["return"]["nodes"]),
                      (200, "success", 54))
            except OSError as failure:
                check("the next request", str(failure), "an answer")
            check("the server still runs", server.process.poll(), None)
    check.finish("damaged STEP files are refused through the program and its server")


if __name__ == "__main__":
    main()
