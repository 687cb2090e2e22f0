#!/usr/bin/env python3
"""Runs a program of a sanitizer build that loses memory on purpose, with the leak
suppressions of the program's runs, and checks that the leak report names every planted
loss: a direct leak of the given size whose stack holds the given function.

Usage: leakreport.py PROGRAM SUPPRESSIONS FUNCTION:BYTES ...
"""

import os
import re
import subprocess
import sys

LEAK = re.compile(r"^Direct leak of (\d+) byte\(s\) in \d+ object\(s\) allocated from:$")
FRAME = re.compile(r"^\s+#\d+ 0x[0-9a-f]+ in (.*)$")


def direct_leaks(report):
    """(bytes, [frame texts]) of each direct leak in the report, in its order."""
    leaks = []
    current = None
    for line in report.splitlines():
        start = LEAK.match(line)
        if start:
            current = (int(start.group(1)), [])
            leaks.append(current)
            continue
        frame = FRAME.match(line)
        if current is not None and frame:
            current[1].append(frame.group(1))
        elif current is not None and not line.strip():
            current = None
    return leaks


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    program, suppressions, planted = argv[0], argv[1], argv[2:]
    env = dict(os.environ)
    # The options of `make sanitize` (scripts/sanitize.sh); those of the caller come first
    # so that these, later in the list, decide.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                 "detect_leaks=1:fast_unwind_on_malloc=0"]))
    env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                 f"suppressions={suppressions}:print_suppressions=1"]))
    env["QT_QPA_PLATFORM"] = "offscreen"
    run = subprocess.run([program], env=env, capture_output=True, text=True, timeout=600)
    failures = []
    if run.returncode == 0:
        failures.append("the program ended with status 0: no leak was reported")
    if "planted" not in run.stdout:
        failures.append(f"the script did not run to its end (standard output {run.stdout!r})")
    leaks = direct_leaks(run.stderr)
    for entry in planted:
        function, size = entry.rsplit(":", 1)
        if not any(bytes_ == int(size) and any(function in frame for frame in frames) for bytes_, frames in leaks):
            failures.append(f"no direct leak of {size} bytes from {function} in the report")
    if failures:
        print("\n".join(failures))
        print("--- the program's standard error ---")
        print(run.stderr)
        return 1
    print(f"{len(planted)} planted leaks reported, {len(leaks)} direct leaks in all")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
