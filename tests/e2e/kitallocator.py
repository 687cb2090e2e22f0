#!/usr/bin/env python3
"""The library that chooses the geometry kit's memory manager is initialised before the kit.

The kit reads its choice once, while its own libraries are initialised; the choosing
library only works if the dynamic loader calls it first. The loader's own account of the
order (LD_DEBUG=files, "calling init: <path>") is read for a shell run and a one-shot run.

Usage: kitallocator.py ZORVCLI
"""

import os
import re
import subprocess
import sys
import tempfile

from timelimits import time_limit


def init_order(args, cwd):
    env = dict(os.environ, LD_DEBUG="files")
    env.pop("MMGT_OPT", None)
    run = subprocess.run(args, cwd=cwd, env=env, input="", capture_output=True, text=True,
                         timeout=time_limit(60))
    return [m.group(1) for m in re.finditer(r"calling init: (\S+)", run.stderr)]


def main():
    zorvcli = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "small.js"), "w") as f:
            f.write("export function main() { return 1; }\n")
        for name, args in (("shell", [zorvcli]),
                           ("one-shot run", [zorvcli, "--script-dir", work, "-m", "small.js"])):
            order = [os.path.basename(p) for p in init_order(args, work)]
            chooser = [i for i, p in enumerate(order) if p.startswith("libzorvkitallocator")]
            kit = [i for i, p in enumerate(order) if p.startswith("libTKernel")]
            if len(chooser) != 1 or len(kit) != 1:
                failures.append(f"{name}: the loader named {len(chooser)} choosing and {len(kit)} kit libraries")
            elif chooser[0] > kit[0]:
                failures.append(f"{name}: the kit was initialised before the library that chooses its memory manager")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
