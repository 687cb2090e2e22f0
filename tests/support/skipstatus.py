#!/usr/bin/env python3
"""The status by which a test says it was skipped, which ctest shows as a skip and not as a
pass: a GoogleTest run whose every case skipped for a missing outside module, and the
script runner with a module missing; under CI (CI=true) both fail instead, and a run that
passes or fails keeps its own status.

The missing module is made by a folder on PYTHONPATH whose `shapely` cannot be imported.

Usage: skipstatus.py SKIP_STATUS RUNNER GTEST_EXECUTABLE
"""

import os
import subprocess
import sys
import tempfile

# A case that needs shapely, and one of the same executable that needs nothing outside.
NEEDS_SHAPELY = "AreaFamilies.WholeWayMatchesShapely"
NEEDS_NOTHING = "AreaFamilies.ResultReadsAsItsStoredTextDoes"


def main(argv):
    skip, runner, gtest = int(argv[0]), argv[1], argv[2]
    failures = []

    def check(what, got, expected):
        if got != expected:
            failures.append(f"{what}: {got!r}, expected {expected!r}")

    with tempfile.TemporaryDirectory() as top:
        shadow = os.path.join(top, "shadow", "shapely")
        os.makedirs(shadow)
        with open(os.path.join(shadow, "__init__.py"), "w") as f:
            f.write('raise ImportError("shapely is kept from this run")\n')
        script = os.path.join(top, "status.py")
        with open(script, "w") as f:
            f.write("import sys\nprint('ran', sys.argv[1:])\nsys.exit(int(sys.argv[1]))\n")
        base = {k: v for k, v in os.environ.items() if k not in ("CI", "PYTHONPATH")}
        without = dict(base, PYTHONPATH=os.path.dirname(shadow))
        under_ci = dict(without, CI="true")

        def run(command, env):
            done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
            return done.returncode, done.stdout

        def gtest_run(cases, env):
            return run([gtest, f"--gtest_filter={cases}"], env)[0]

        check("the case that needs shapely, shapely missing", gtest_run(NEEDS_SHAPELY, without), skip)
        check("the same under CI", gtest_run(NEEDS_SHAPELY, under_ci), 1)
        check("a skipped case beside a passing one", gtest_run(f"{NEEDS_SHAPELY}:{NEEDS_NOTHING}", without), 0)
        check("a passing case alone", gtest_run(NEEDS_NOTHING, without), 0)

        status, out = run([sys.executable, runner, "--skip-status", str(skip), "--module", "json",
                           "--module", "shapely", "--", script, "0"], without)
        check("the runner, shapely missing", status, skip)
        check("what the runner says", out.strip(), f"skipped: {sys.executable} cannot import shapely")
        status, out = run([sys.executable, runner, "--skip-status", str(skip), "--module", "shapely", "--",
                           script, "0"], under_ci)
        check("the runner under CI, shapely missing", status, 1)
        check("what it says under CI", "(required under CI)" in out, True)
        for code in (0, 3):
            status, out = run([sys.executable, runner, "--skip-status", str(skip), "--module", "json", "--",
                               script, str(code)], without)
            check(f"the script's own status {code}, its modules there", (status, out.strip()),
                  (code, f"ran ['{code}']"))

    if failures:
        print("\n".join(failures))
        return 1
    print("skip statuses as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
