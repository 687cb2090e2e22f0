#!/usr/bin/env python3
"""The argument sweep keeps the trace of a run that ends on a signal.

The sweep's runner starts a stand-in for the program that writes a line to standard error
and ends itself on SIGSEGV. The run must come back as SIGNAL 11 naming a trace folder that
holds the module it ran, the stand-in's standard error and its core file, which readelf
reads as a core file; where the kernel's core pattern sends cores elsewhere than the working
folder, the folder's note names the pattern instead.

Usage: sweeptraces.py SAMPLE_DATA_DIR
"""

import os
import re
import subprocess
import sys
import tempfile

from argsweep import Runner, module_text
from fsscript import Checks

STAND_IN = """#!/bin/sh
echo "the stand-in ran" >&2
kill -SEGV $$
"""


def main():
    data = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as top:
        program = os.path.join(top, "zorvcli")
        with open(program, "w") as f:
            f.write(STAND_IN)
        os.chmod(program, 0o755)
        calls = [("valid", None, None, "zorv.graph.vertices()")]
        results, failure = Runner(program, data, 30.0, os.path.join(top, "traces")).run(calls)
        check("the run's outcome", (results, failure and failure[0]), (None, "SIGNAL"))
        kept = re.fullmatch(r"11, trace kept in (.*)", failure[1] if failure else "")
        check("the signal and the trace folder named", bool(kept), True)
        if kept:
            folder = kept.group(1)
            with open(os.path.join(folder, "sweep.js"), encoding="utf-8") as f:
                check("the module kept", f.read(), module_text(calls))
            with open(os.path.join(folder, "stderr.txt"), "rb") as f:
                check("the standard error kept", f.read(), b"the stand-in ran\n")
            with open("/proc/sys/kernel/core_pattern") as f:
                pattern = f.read().strip()
            cores = [name for name in os.listdir(folder) if name not in ("sweep.js", "stderr.txt", "README.txt")]
            types = [re.search(r"Type:\s+(\S+)", subprocess.run(["readelf", "-h", os.path.join(folder, name)],
                                                                 capture_output=True, text=True).stdout)
                     for name in cores]
            with open(os.path.join(folder, "README.txt")) as f:
                note = f.read()
            if pattern.startswith(("|", "/")):
                check("the note names where the core went", repr(pattern) in note, True)
            else:
                check("the core file kept, as readelf reads it", [t and t.group(1) for t in types], ["CORE"])
                check("the note names the core file", bool(cores) and f"core file: {cores[0]}" in note, True)
    check.finish("a run that ends on a signal keeps its module, its log and its core file")


if __name__ == "__main__":
    main()
