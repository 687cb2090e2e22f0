#!/usr/bin/env python3
"""The order example (examples/scripts/order.js) on the cover assembly: every file it writes
read back by a reader of another kind. The parts list against the STEP file's own product
structure; each flat part's DXF by ezdxf and its GEO text by the tests' GEO reading (the
same region and bend lines, the header naming the part, its material and thickness); the
bend drawings by xmllint and rsvg-convert; the layouts and LST jobs by ezdxf, shapely and the
LST reader; the job card by pdftotext and zbarimg; the picture by PIL; the model by the
Khronos glTF validator; the document file by Python's gzip and zlib (its layout) and by the
program in a new process (graphfile.js). The same order through the request server over
HTTP and standard input, its arguments those of the requests, gives the same result; with a
material as its fourth argument, every file names that material.

Usage: orderexample.py ZORVCLI SOURCE_DIR VIEWERS_DIR
"""

import csv
import gzip
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unicodedata
import urllib.request
import zlib

import ezdxf
from PIL import Image

from assemblyparts import step_leaf_counts
from fsscript import Checks
from roadexample import check_sheet_jobs, dxf_linework, geo_linework, part_region, run_example
from timelimits import time_limit

ASSEMBLY = "tests/data/step/openamr_MMP.01.00.00.000_Cover_assembly.STEP"
SIGNATURE = b"\xbe\x0a\x1d\x1d\xaeZorv"
PIECE = 1 << 18


def geo_header(path):
    """The name, material and thickness of a GEO file's header (#~11: name, comment, three
    empty lines, material, thickness); its texts in UTF-8, as the program writes them."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    at = lines.index("#~11")
    return lines[at + 1], lines[at + 6], float(lines[at + 7])


def bend_materials(path):
    """The TC_MATERIAL texts of the bend lines' data in a DXF file, as ezdxf reads it."""
    found = set()
    for e in ezdxf.readfile(path).modelspace():
        if e.has_xdata("TC_BEND_DATA"):
            found.update(t.value[len("TC_MATERIAL: "):] for t in e.get_xdata("TC_BEND_DATA")
                         if str(t.value).startswith("TC_MATERIAL: "))
    return found


def members(stream):
    """The gzip members of the stream, each as (its header's flags and extra field, the bytes
    it inflates to), read by zlib one member at a time."""
    found = []
    while stream:
        flags = stream[3]
        extra = stream[12:12 + int.from_bytes(stream[10:12], "little")] if flags & 0x04 else b""
        inflater = zlib.decompressobj(31)
        data = inflater.decompress(stream)
        found.append((flags, extra, data))
        stream = inflater.unused_data
    return found


def check_files(check, source, viewers, out, result, count, material_name):
    label = f"order of {count}"
    written = result["written"]
    check(f"{label}: the files", sorted(os.listdir(out)), sorted(written))

    # The parts list: every leaf product of the file once, with its count.
    with open(os.path.join(out, "parts.csv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))[1:]
    leaves = step_leaf_counts(os.path.join(source, ASSEMBLY))
    check(f"{label}: parts.csv: every part once with its count", sorted((r[0], int(r[1])) for r in rows),
          sorted((n, c * count) for n, c in leaves.items()))

    # The flats: DXF and GEO draw the same region and bend lines, and both name the material.
    flats = sorted(n[:-4] for n in written if re.fullmatch(r"part\d+\.dxf", n))
    check(f"{label}: the flats of the cover and the washer", len(flats), 2)
    bent = {p.split(": ")[0] for p in result["parts"]}
    for flat in flats:
        is_bend = lambda e: e.dxf.layer.upper() == "GREEN"  # noqa: E731
        region = part_region(dxf_linework(os.path.join(out, flat + ".dxf"), lambda e: not is_bend(e)))
        dxf_bends = len([e for e in ezdxf.readfile(os.path.join(out, flat + ".dxf")).modelspace() if is_bend(e)])
        lines, geo_bends = geo_linework(os.path.join(out, flat + ".geo"))
        geo = part_region(lines)
        # Within the arcs' sampling of the GEO reading (1 degree) against ezdxf's (0.001 mm).
        check(f"{label}: {flat}: GEO and DXF, the same region", abs(geo.area / region.area - 1) < 1e-3, True)
        check(f"{label}: {flat}: GEO and DXF, the same bend lines", geo_bends, dxf_bends)
        name, geo_material, thickness = geo_header(os.path.join(out, flat + ".geo"))
        check(f"{label}: {flat}: the GEO header names a part of the list", name in bent, True)
        check(f"{label}: {flat}: the GEO header's material and thickness",
              geo_material, f"{material_name}-{round(thickness * 10):02d}")
        if dxf_bends:
            check(f"{label}: {flat}: the DXF's bend data name the material", bend_materials(os.path.join(out, flat + ".dxf")),
                  {geo_material})

        # The bend drawings of its bend steps.
        drawings = sorted(n for n in written if n.startswith(flat + "-bend"))
        check(f"{label}: {flat}: a bend drawing where it is bent", len(drawings) > 0, dxf_bends > 0)
        for svg in drawings:
            path = os.path.join(out, svg)
            check(f"{label}: {svg}: xmllint", subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode, 0)
            png = subprocess.run(["rsvg-convert", "-w", "400", path], capture_output=True)
            check(f"{label}: {svg}: rsvg-convert draws it", png.returncode == 0 and png.stdout[:4] == b"\x89PNG", True)

    # The sheets: layouts and jobs; the job names the sheet's cutting material.
    texts = check_sheet_jobs(check, label, out, written, [1] * result["sheets"])
    for lst, text in texts.items():
        check(f"{label}: {lst}: the sheet's material", re.findall(r"^DA,'SHT-1',[^\n]*?,'([^']*)',0\.0\r?$", text, re.M),
              [material_name.replace("St37", "1.0038")])

    # The job card: its title, every part with its count and state, the order's barcode.
    card = os.path.join(out, "card.pdf")
    text = unicodedata.normalize("NFKC", subprocess.run(["pdftotext", "-raw", card, "-"], capture_output=True,
                                                        text=True).stdout)
    # Each row of its table, as pdftotext gives it without the cells' spaces and without the
    # control characters of a name, which the page cannot show.
    shown = lambda t: "".join(c for c in t if not c.isspace() and unicodedata.category(c) != "Cc")  # noqa: E731
    table = [shown(line) for line in text.splitlines()]
    check(f"{label}: card: every part with its count and state", [r for r in rows if shown(r[0] + r[1] + r[4]) not in table],
          [])
    subprocess.run(["pdftoppm", "-r", "300", "-png", "-singlefile", card, os.path.join(out, "card")], check=True)
    codes = subprocess.run(["zbarimg", "-q", os.path.join(out, "card.png")], capture_output=True, text=True).stdout.split()
    check(f"{label}: card: the barcode", codes, [f"CODE-128:ORDER-{count}"])

    # The picture and the model.
    with Image.open(os.path.join(out, "assembly.png")) as picture:
        check(f"{label}: the picture", (picture.format, picture.size, len(picture.convert("L").getcolors(400 * 300)) > 2),
              ("PNG", (400, 300), True))
    run = subprocess.run(["node", os.path.join(viewers, "validate.js"), os.path.join(out, "assembly.glb")],
                         capture_output=True, text=True, timeout=time_limit(300))
    report = json.loads(run.stdout.splitlines()[0]) if run.returncode == 0 and run.stdout else {"errors": run.stderr}
    check(f"{label}: the model: the glTF validator's errors", report["errors"], 0)

    # The document file: its signature, then gzip members of 256 KiB pieces and the index
    # member, which a reader of one member meets as the first piece alone.
    with open(os.path.join(out, "order.zorv"), "rb") as f:
        document = f.read()
    check(f"{label}: the document's signature", document[:9], SIGNATURE)
    found = members(document[9:])
    archive = b"".join(data for _, _, data in found)
    check(f"{label}: the document: gzip reads the archive of its members", gzip.decompress(document[9:]), archive)
    check(f"{label}: the document: pieces of 256 KiB, the last shorter",
          [len(data) for _, _, data in found[:-1]],
          [PIECE] * (len(archive) // PIECE) + ([len(archive) % PIECE] if len(archive) % PIECE else []))
    check(f"{label}: the document: the index member last, empty, with its subfield ZP",
          [bool(found[-1][0] & 0x04), found[-1][1][:2], found[-1][2]], [True, b"ZP", b""])
    check(f"{label}: the document: one member is the first piece", len(zlib.decompressobj(31).decompress(document[9:])),
          min(PIECE, len(archive)))
    return archive


def reopened(source, zorvcli, document):
    """The document file opened by graphfile.js in a new process."""
    code, result, _ = run_example(zorvcli, source, "graphfile.js", "--function", "open", document)
    return code, result.get("return")


def served(zorvcli, source, body, stdin):
    """The answer of the request server to one request, over standard input or HTTP."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        options = ["-s", "--script-dir", os.path.join(source, "examples", "scripts"), "-c"]
        if stdin:
            run = subprocess.run([zorvcli, *options, "--io-stream"], input=body + b"\n", env=env, cwd=source,
                                 capture_output=True, timeout=time_limit(600))
            return json.loads(run.stdout.splitlines()[0])
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        server = subprocess.Popen([zorvcli, *options, "--port", str(port)], env=env, cwd=source,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(200):
                try:
                    with urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{port}/", data=body),
                                                timeout=time_limit(600)) as answer:
                        return json.loads(answer.read())
                except (ConnectionError, urllib.error.URLError):
                    time.sleep(0.05)
            return {"type": "no answer"}
        finally:
            server.terminate()
            server.wait()


def main():
    zorvcli, source, viewers = sys.argv[1], sys.argv[2], sys.argv[3]
    check = Checks()
    with tempfile.TemporaryDirectory() as scratch:
        # One-shot: the positional arguments.
        out = os.path.join(scratch, "oneshot")
        code, result, _ = run_example(zorvcli, source, "order.js", ASSEMBLY, out, "3")
        check("one-shot: runs", [code, result["type"], result["error"]], [0, "Success", ""])
        if result["type"] == "Success":
            check_files(check, source, viewers, out, result["return"], 3, "St37")
            check("the document opened in a new process", reopened(source, zorvcli, os.path.join(out, "order.zorv"))[1]
                  .get("count"), 3)

        # The request servers: the request's args, the same order and the same files.
        for stdin in (False, True):
            mode = "standard input" if stdin else "HTTP"
            folder = os.path.join(scratch, "stdin" if stdin else "http")
            answer = served(zorvcli, source, json.dumps({"modulePath": "order.js", "functionName": "run",
                                                         "args": [ASSEMBLY, folder, 3]}).encode(), stdin)
            check(f"{mode}: the same order", [answer.get("type"), answer.get("return")],
                  ["Success", result.get("return")])
            check(f"{mode}: the same files", sorted(os.listdir(folder)) if os.path.isdir(folder) else None,
                  sorted(result.get("return", {}).get("written", [])))

        # A material for every sheet part: every file names it.
        out = os.path.join(scratch, "steel")
        code, result, _ = run_example(zorvcli, source, "order.js", ASSEMBLY, out, "2", "global-1.4301")
        check("1.4301: runs", [code, result["type"], result["error"]], [0, "Success", ""])
        if result["type"] == "Success":
            check_files(check, source, viewers, out, result["return"], 2, "1.4301")

        # A material that the tables do not hold: an error that names those they hold.
        code, result, _ = run_example(zorvcli, source, "order.js", ASSEMBLY, os.path.join(scratch, "none"), "2",
                                      "global-1.4031")
        check("a material of no table: refused with the table's", [code, result["type"], "\"global-1.4301\"" in
                                                                   result["error"]], [0x04, "Error", True])

        # Without a folder for its files, through the server as in a one-shot run: an error
        # that says so, and nothing written in the working folder.
        before = sorted(os.listdir(source))
        answer = served(zorvcli, source, json.dumps({"modulePath": "order.js", "functionName": "run",
                                                     "args": [ASSEMBLY]}).encode(), True)
        check("no folder given: the error says so", [answer.get("type"), "No folder for the files given" in
                                                     answer.get("error", "")], ["Error", True])
        check("no folder given: nothing written in the working folder", sorted(os.listdir(source)), before)
    check.finish("the order example's files, each read back by an outside reader, in every mode")


if __name__ == "__main__":
    main()
