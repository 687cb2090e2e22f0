#!/usr/bin/env python3
"""Every test that runs a script of the end-to-end folder carries ZORV_TEST_TIME_SCALE, by
which the script's waits for the program grow: above 1 in a build with the sanitizers,
where the program runs several times slower, and 1 elsewhere, the same for every test.
The limit of every GoogleTest case grows by the same factor: none keeps less than the
plain build's default limit times the factor.

The tests are read from ctest's own listing of the build folder.

Usage: timescale.py CTEST BUILD_DIR SANITIZED(0|1) DEFAULT_LIMIT
"""

import json
import os
import subprocess
import sys

E2E = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e")


def scale_of(test):
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            for entry in prop["value"]:
                name, _, value = entry.partition("=")
                if name == "ZORV_TEST_TIME_SCALE":
                    return float(value)
    return None


def limit_of(test):
    for prop in test.get("properties", []):
        if prop["name"] == "TIMEOUT":
            return float(prop["value"])
    return None


def main(argv):
    ctest, build, sanitized, default_limit = argv[0], argv[1], argv[2] == "1", float(argv[3])
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                             timeout=1200, check=True)
    tests = json.loads(listing.stdout)["tests"]
    scripted = [t for t in tests if any(part.startswith(E2E + os.sep) and part.endswith(".py")
                                        for part in t.get("command", []))]
    failures = []
    if len(scripted) < 10:
        failures.append(f"only {len(scripted)} tests run a script of {E2E}")
    scales = {t["name"]: scale_of(t) for t in scripted}
    for name, factor in sorted(scales.items()):
        if factor is None:
            failures.append(f"{name}: no ZORV_TEST_TIME_SCALE in its environment")
    found = {f for f in scales.values() if f is not None}
    if len(found) > 1:
        failures.append(f"the tests carry different factors: {sorted(found)}")
    for factor in found:
        if sanitized and not factor > 1:
            failures.append(f"a sanitizer build, yet the waits grow by {factor}")
        if not sanitized and factor != 1:
            failures.append(f"a plain build, yet the waits grow by {factor}")
    factor = max(found, default=1.0)
    cases = [t for t in tests if any(part.startswith("--gtest_filter=") for part in t.get("command", []))]
    if len(cases) < 100:
        failures.append(f"only {len(cases)} GoogleTest cases listed")
    short = [(t["name"], limit_of(t)) for t in cases
             if limit_of(t) is None or limit_of(t) < default_limit * factor]
    for name, limit in short[:20]:
        failures.append(f"{name}: a limit of {limit} s, less than {default_limit:g} s times the factor {factor:g}")
    if len(short) > 20:
        failures.append(f"... and {len(short) - 20} more GoogleTest cases")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(scripted)} script tests wait {factor:g} times as long as in a plain build, "
          f"and {len(cases)} GoogleTest cases have at least {default_limit * factor:g} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
