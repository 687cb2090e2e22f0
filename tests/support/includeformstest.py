#!/usr/bin/env python3
"""scripts/includeforms.py on a small tree of its own: one header of the tree included in
angle brackets and one standard header in quotes are both listed by --check; --fix gives
them the other delimiters and nothing else (not the same text in a comment or in a raw
string), the compiler finds the same headers before and after, and a second --fix changes
nothing.

Usage: includeformstest.py INCLUDEFORMS_PY CXX
"""

import os
import subprocess
import sys
import tempfile

SOURCE = """\
#include <shapes/ring.hpp>
#include "detail/turn.hpp"
#include "limits.inc"

#  include   "vector"  // the standard library's
#include <cstdint>

int digits = 1'000; /* a digit separator, then a comment that stays as it is:
#include <shapes/ring.hpp>
*/
const char* sample = R"text(
#include "vector"
)text";
"""

FILES = {
    "CMakeLists.txt": "add_subdirectory(shapes)\n",
    "shapes/CMakeLists.txt":
        'file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/limits.inc CONTENT "")\n',
    "shapes/include/shapes/ring.hpp": "#pragma once\n#include <vector>\n",
    "shapes/internal/detail/turn.hpp": "#pragma once\n",
    "shapes/src/ring.cpp": SOURCE,
}

# The two lines that break the form, and what --fix makes of them.
BROKEN = {
    ("shapes/src/ring.cpp", 1): "#include \"shapes/ring.hpp\"",
    ("shapes/src/ring.cpp", 5): "#  include   <vector>  // the standard library's",
}


def headers(cxx, root):
    """The headers that the compiler reads for ring.cpp (missing ones are generated)."""
    out = subprocess.run([cxx, "-std=c++20", "-M", "-MG", "-I", "shapes/include", "-I",
                          "shapes/internal", "shapes/src/ring.cpp"], cwd=root, check=True,
                         capture_output=True, text=True).stdout
    names = out.replace("\\\n", " ").split(":", 1)[1].split()
    return sorted(os.path.realpath(os.path.join(root, name)) for name in names)


def run(script, root, mode):
    return subprocess.run([sys.executable, script, mode, "--root", root],
                          capture_output=True, text=True)


def read(root):
    texts = {}
    for name in FILES:
        with open(os.path.join(root, name), encoding="utf-8") as f:
            texts[name] = f.read().splitlines()
    return texts


def main(argv):
    script, cxx = argv
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for name, text in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        before_headers = headers(cxx, root)
        before = read(root)

        check = run(script, root, "--check")
        listed = {tuple(line.split(":", 2)[:2]) for line in check.stdout.splitlines()}
        expected = {(name, str(number)) for name, number in BROKEN}
        if check.returncode != 1 or listed != expected:
            failures.append(f"--check gave {check.returncode} and listed {sorted(listed)}, "
                            f"not 1 and {sorted(expected)}:\n{check.stdout}{check.stderr}")

        fix = run(script, root, "--fix")
        after = read(root)
        for name in FILES:
            for number, (old, new) in enumerate(zip(before[name], after[name]), 1):
                wanted = BROKEN.get((name, number), old)
                if new != wanted:
                    failures.append(f"{name}:{number} is {new!r} after --fix, not {wanted!r}")
            if len(before[name]) != len(after[name]):
                failures.append(f"{name} has {len(after[name])} lines after --fix, not {len(before[name])}")
        if fix.returncode != 0:
            failures.append(f"--fix gave {fix.returncode}:\n{fix.stderr}")
        if headers(cxx, root) != before_headers:
            failures.append(f"the compiler reads other headers after --fix:\n{before_headers}\n"
                            f"{headers(cxx, root)}")

        again = run(script, root, "--check")
        if again.returncode != 0 or again.stdout:
            failures.append(f"--check after --fix gave {again.returncode}:\n{again.stdout}")
        run(script, root, "--fix")
        if read(root) != after:
            failures.append("a second --fix changed the files")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
