#!/usr/bin/env python3
"""Runs the program of a sanitizer build in each of its modes, with the leak suppressions of
the program's runs, and checks that its end is checked for leaks: the run keeps its
output and exit status, reports no leak, and the suppression of a leak that shows only once
the application is destroyed (the offscreen platform's screens) was used, so the check ran
after the program had taken its objects down. The same run with no suppressions must then
report that leak and fail.

Usage: programend.py ZORVCLI SUPPRESSIONS
"""

import os
import re
import subprocess
import sys
import tempfile

MODULE = "export function run(a = 1, b = 2) { return a + b; }\n"
REQUEST = '{"modulePath":"sum.js","functionName":"run","args":[1,2]}\n'

# (name, arguments after the program, standard input, exit status, text on standard output)
CASES = [
    ("shell", ["-c"], "1+2\n", 0, '"return":3'),
    ("shell in one thread", ["--sync", "-c"], "1+2\n", 0, '"return":3'),
    ("shell, a line that throws", ["-c"], "throw new Error('no')\n", 0x04, '"type":"Error"'),
    ("one-shot module", ["--script-dir", "{scripts}", "-m", "sum.js", "-c"], "", 0, '"return":3'),
    ("request server on standard input", ["-s", "--io-stream", "--script-dir", "{scripts}", "-c"], REQUEST, 0,
     '"return":3'),
    ("request server in one thread", ["-s", "--io-stream", "--sync", "--script-dir", "{scripts}", "-c"], REQUEST, 0,
     '"return":3'),
]

# A leak that exists only once the application is gone: its suppression is used only by a
# check that runs after the program's objects were destroyed.
AFTER_APPLICATION = "QGuiApplicationPrivate::createPlatformIntegration"
DETECTED = "ERROR: LeakSanitizer: detected memory leaks"
USED = re.compile(r"^Suppressions used:\n(?:.*\n)*?\s+\d+\s+\d+\s+" + re.escape(AFTER_APPLICATION) + "$", re.M)


def run(program, arguments, stdin, scratch, suppressions):
    env = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=os.path.join(scratch, ".config"),
               QT_QPA_PLATFORM="offscreen")
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                 "detect_leaks=1:fast_unwind_on_malloc=0"]))
    env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                 f"suppressions={suppressions}:print_suppressions=1"]))
    return subprocess.run([program] + arguments, input=stdin, env=env, cwd=scratch, capture_output=True, text=True,
                          timeout=600)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    program, suppressions = (os.path.abspath(a) for a in argv)
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        scripts = os.path.join(scratch, "scripts")
        os.mkdir(scripts)
        with open(os.path.join(scripts, "sum.js"), "w") as module:
            module.write(MODULE)
        empty = os.path.join(scratch, "nothing.supp")
        open(empty, "w").close()
        for name, arguments, stdin, status, output in CASES:
            arguments = [a.replace("{scripts}", scripts) for a in arguments]
            checked = run(program, arguments, stdin, scratch, suppressions)
            problems = []
            if checked.returncode != status:
                problems.append(f"exit status {checked.returncode:#x}, not {status:#x}")
            if output not in checked.stdout:
                problems.append(f"no {output} on standard output")
            if DETECTED in checked.stderr:
                problems.append("a leak was reported")
            if not USED.search(checked.stderr):
                problems.append(f"the suppression {AFTER_APPLICATION} was not used: no leak check after the end")
            bare = run(program, arguments, stdin, scratch, empty)
            if DETECTED not in bare.stderr or AFTER_APPLICATION not in bare.stderr or bare.returncode in (0, status):
                problems.append(f"without suppressions no leak of {AFTER_APPLICATION} ended the run "
                                f"(exit status {bare.returncode:#x})")
            if problems:
                failures.append(f"{name}: " + "; ".join(problems) + "\n--- standard error ---\n" + checked.stderr)
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(CASES)} modes end with a leak check")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
