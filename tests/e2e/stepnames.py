#!/usr/bin/env python3
"""Names of STEP parts as scripts see them. Many files hold names as the raw bytes of a
code page (Windows-1251 from Cyrillic installations) instead of the standard's escapes.
One reading holds for every string of a file: UTF-8 when every string with such bytes is
valid UTF-8, else each byte as its ISO 8859-1 character; the escapes \\X\\, \\X2\\, \\X4\\
and \\S\\ keep their meaning. Python's codecs say what each name must be. (Before, names
came out in no steady way: "Ġꫠ DIN 934" for the bytes C3 E0 E9 EA E0.)

Usage: stepnames.py ZORVCLI DATA
"""

import os
import re
import sys
import tempfile

from fsscript import Checks, run_module, sample

MODULE = r"""
export function run() {
    return zorv.sharedData.scriptArgs().map(path => {
        const r = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(path), id: path}}])[0];
        if (r.status !== "success") {
            return [r.status];
        }
        const tree = zorv.node.inputAssembly(r.vertices[0]);
        return zorv.geo.assembly.recursiveSubAssemblies(tree).map(a => zorv.geo.assembly.name(a));
    });
}
"""

BRACKET = "openamr_MMP.03.00.00.003_Motor_bracket.STEP"
COVER = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"
PRODUCT = re.compile(rb"(PRODUCT\s*\(\s*)'[^']*'\s*,\s*'[^']*'\s*,\s*'[^']*'")
NUT = "Гайка DIN 934"

# name, the part's name as the file writes it, another string of the file, the name read
CASES = [
    ("Windows-1251 bytes", NUT.encode("cp1251"), b"", NUT.encode("cp1251").decode("latin-1")),
    ("UTF-8 bytes", NUT.encode("utf-8"), b"", NUT),
    ("UTF-8 bytes beside a Windows-1251 string", NUT.encode("utf-8"), "шт".encode("cp1251"),
     NUT.encode("utf-8").decode("latin-1")),
    ("\\X2\\ escape of a name", b"\\X2\\041304300439043A0430\\X0\\ DIN 934", b"", NUT),
    ("\\X4\\ escape beyond 16 bits", b"\\X4\\0001F529\\X0\\ M3", b"", "\U0001F529 M3"),
    ("\\X\\ and \\S\\ escapes", b"Mutter \\X\\C4 \\S\\D", b"", "Mutter Ä Ä"),
    ("escape beside raw Windows-1251 bytes", b"\\X2\\0416\\X0\\ " + "Ж".encode("cp1251"), b"",
     "Ж " + "Ж".encode("cp1251").decode("latin-1")),
    ("quote and backslash", b"it''s \\\\", b"", "it's \\"),
]


def with_product(text, name, other):
    changed, count = PRODUCT.subn(lambda m: m.group(1) + b"'" + name + b"', '" + name + b"', '" + other + b"'", text,
                                  count=1)
    if count != 1:
        sys.exit("no PRODUCT in the sample")
    return changed


def product_names(text):
    """The names of the products (their second string), read byte for byte."""
    return {m.group(1).replace(b"''", b"'").decode("latin-1")
            for m in re.finditer(rb"PRODUCT\s*\(\s*'[^']*'\s*,\s*'([^']*)'", text)}


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    with open(sample(data, "step", BRACKET), "rb") as f:
        bracket = f.read()
    with open(sample(data, "step", COVER), "rb") as f:
        cover = f.read()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        paths = []
        for i, (_, name, other, _) in enumerate(CASES):
            path = os.path.join(work, f"part{i}.step")
            with open(path, "wb") as f:
                f.write(with_product(bracket, name, other))
            paths.append(path)
        options = [a for p in paths + [sample(data, "step", COVER)] for a in ("--script-arg", p)]
        names, _ = run_module(zorvcli, home, work, MODULE, options=options)

    for (case, _, _, expected), got in zip(CASES, names):
        check(case, got, [expected])
    # The cover assembly holds Windows-1251 and CP866 bytes: every name reads byte for byte.
    expected = {n for n in product_names(cover) if any(ord(c) > 0x7F for c in n)}
    check("the cover's names with bytes above 0x7F", {n for n in names[-1] if any(ord(c) > 0x7F for c in n)},
          expected)
    check("the cover's name count", len(names[-1]), 54)
    check.finish("STEP names read one way for every string of a file")


if __name__ == "__main__":
    main()
