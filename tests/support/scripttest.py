#!/usr/bin/env python3
"""Runs one Python test script after checking the outside modules that it needs.

Where one of them cannot be imported, the test does not run: on a developer's machine the
runner says which and exits with the skip status (ctest shows the test as skipped); under
CI (CI=true), where everything the tests need is installed, it fails. Otherwise the script
replaces this process with its arguments, so that its exit status is the test's.

Usage: scripttest.py --skip-status N [--module NAME ...] -- SCRIPT [ARGS ...]
"""

import argparse
import importlib
import os
import sys


def missing_modules(names):
    """The names among `names` that this interpreter cannot import, in their order."""
    missing = []
    for name in names:
        try:
            importlib.import_module(name)
        except ImportError:
            missing.append(name)
    return missing


def main(argv):
    if "--" not in argv:
        sys.exit("usage: scripttest.py --skip-status N [--module NAME ...] -- SCRIPT [ARGS ...]")
    split = argv.index("--")
    parser = argparse.ArgumentParser()
    parser.add_argument("--skip-status", type=int, required=True)
    parser.add_argument("--module", action="append", default=[])
    options = parser.parse_args(argv[:split])
    command = argv[split + 1:]
    if not command:
        sys.exit("scripttest.py: no script to run")
    missing = missing_modules(options.module)
    if missing:
        reason = f"{sys.executable} cannot import {', '.join(missing)}"
        if os.environ.get("CI") == "true":
            print(f"{reason} (required under CI)", flush=True)
            return 1
        print(f"skipped: {reason}", flush=True)
        return options.skip_status
    sys.stdout.flush()
    os.execv(sys.executable, [sys.executable, *command])
    return 1  # not reached


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
