#!/usr/bin/env python3
"""The script engine's pages are plain memory of the process. The engine maps its heap and
its stacks as private mappings of memory files of its own where it can make them, and a
written page of such a mapping takes a page of the file and a second page for the copy.
While a module holds a million objects, the kernel's list of the process's mappings
(/proc/self/maps, read by the module) names no memory file of the engine, and the objects
hold what was put in them.

Usage: enginepages.py ZORVCLI
"""

import sys
import tempfile

from fsscript import Checks, run_module

MODULE = r"""
export function run() {
    const kept = [];
    for (let i = 0; i < 1000000; ++i)
        kept.push({entries: [i, -i]});
    const bytes = new Uint8Array(zorv.io.fs.readFile("/proc/self/maps"));
    let maps = "";
    for (let i = 0; i < bytes.length; ++i)
        maps += String.fromCharCode(bytes[i]);
    let sum = 0;
    for (const k of kept)
        sum += k.entries[0] + k.entries[1] + 1;
    return {files: maps.split("\n").filter(l => l.includes("/memfd:") && l.includes("QtQml")), sum: sum,
            mapped: maps.split("\n").length};
}
"""


def main(zorvcli):
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        out, _ = run_module(zorvcli, home, home, MODULE)
    check("mappings of the engine's memory files", out["files"], [])
    check("some mappings read", out["mapped"] > 10, True)
    check("the objects' numbers", out["sum"], 1000000)
    check.finish("the script engine's pages are plain memory of the process")


if __name__ == "__main__":
    main(sys.argv[1])
