#!/usr/bin/env python3
"""A module whose result is a large array (the bytes of a file of some megabytes, as a
script hands them back) ends with its result instead of crashing the program.

Usage: largeresult.py ZORVCLI
"""

import os
import sys
import tempfile

from fsscript import Checks, run_module

COUNT = 3_000_000

MODULE = f"""
export function run() {{
    const bytes = new Uint8Array({COUNT});
    bytes[{COUNT} - 1] = 7;
    return Array.from(bytes);
}}
"""


def main():
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, _ = run_module(sys.argv[1], home, work, MODULE)
    check("length", len(out), COUNT)
    check("last element", out[-1], 7)
    check.finish(f"a result of {COUNT} elements")


if __name__ == "__main__":
    main()
