#!/usr/bin/env python3
"""Pictures of assemblies through the program: zorv.geo.assembly.computeDefaultCamera,
renderIntoPng, asyncRenderIntoPng and createFileContent(..., "png"), with threads and with
--sync, written by a module with zorv.io.fs.writeFile and read back by PIL (Debian package
python3-pil).

Usage: pngscript.py ZORVCLI DATA_DIR
"""

import io
import math
import os
import shutil
import sys
import tempfile

from PIL import Image

from fsscript import RECTANGLE, Checks, run_module

MODULE = RECTANGLE + r"""
export function run() {
    const fs = zorv.io.fs;
    const geo = zorv.geo.assembly;
    const plate = geo.fromIop({outerPolygon: rectangle(100, 50), innerPolygons: []}, 2, "plate");
    const camera = geo.computeDefaultCamera(plate);
    const above = {eye: {entries: [50, 25, 100]}, center: {entries: [50, 25, 0]}, up: {entries: [0, 1, 0]}};
    const futures = [];
    for (let i = 0; i < 8; ++i) {
        futures.push(geo.asyncRenderIntoPng(plate, above));
    }
    fs.writeFile("above.png", geo.renderIntoPng(plate, above));
    futures.forEach((f, i) => fs.writeFile("above-" + i + ".png", zorv.util.getFutureResult(f)));
    fs.writeFile("default.png", geo.renderIntoPng(plate, camera));
    fs.writeFile("content.png", geo.createFileContent(plate, "png"));

    const added = zorv.graphManipulator.add([{type: "assembly", content: {data: fs.readFile("bracket.step"), id: "bracket"}}]);
    const bracket = zorv.node.inputAssembly(added[0].vertices[0]);
    const bracketCamera = geo.computeDefaultCamera(bracket);
    const bracketFuture = geo.asyncRenderIntoPng(bracket, bracketCamera);
    fs.writeFile("bracket.png", geo.renderIntoPng(bracket, bracketCamera));
    fs.writeFile("bracket-async.png", zorv.util.getFutureResult(bracketFuture));
    return {camera: camera, futureType: futures[0]._type,
            distinctHandles: futures[0]._referenceId !== futures[1]._referenceId};
}
"""


def read_png(data, check, what):
    check(f"{what}: PNG signature", data[:8], b"\x89PNG\r\n\x1a\n")
    image = Image.open(io.BytesIO(data))
    image.load()
    check(f"{what}: 400 x 300 RGBA", (image.size, image.mode), ((400, 300), "RGBA"))
    return image


def check_camera(camera, check):
    s = math.sqrt(2) / 2
    expected = {"eye": (49.5, 24.5, -1 + s), "center": (50, 25, -1), "up": (0.5, 0.5, s)}
    for key, value in expected.items():
        got = camera[key]["entries"]
        check(f"default camera: {key}", all(abs(a - b) <= 1e-9 for a, b in zip(got, value)) and len(got) == 3, True)


def check_from_above(image, check):
    pixels = image.load()
    check("from above: the plate's top in the middle", pixels[200, 150], (213, 213, 213, 255))
    check("from above: transparent corners",
          [pixels[x, y] for x in (0, 399) for y in (0, 299)], [(0, 0, 0, 0)] * 4)
    column = [pixels[200, y] for y in range(300)]
    first = next(p for p in column if p[3] != 0)
    check("from above: the first pixel drawn down the middle is the black edge", first[:3], (0, 0, 0))
    opaque = sum(1 for p in image.getdata() if p[3] == 255)
    # The 2:1 plate fills the width of the 4:3 picture: two thirds of its rows.
    check("from above: two thirds opaque within 1 %", abs(opaque / (400 * 300) - 2 / 3) <= 0.01, True)


def check_bracket(image, check):
    data = list(image.getdata())
    # The lines are one picture pixel wide, so most of them mix with their neighbours;
    # black ones stand where they meet the background.
    edges = sum(1 for p in data if p[:3] == (0, 0, 0) and p[3] > 0)
    faces = sum(1 for p in data if p[3] == 255 and p[:3] != (0, 0, 0))
    check("bracket: edge pixels and shaded face pixels", (edges > 500, faces > 5000), (True, True))


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    files = {}
    for options in ((), ("--sync",)):
        mode = "sync" if options else "threads"
        with tempfile.TemporaryDirectory() as home:
            work = os.path.join(home, "work")
            os.makedirs(work)
            shutil.copy(os.path.join(data, "step", "openamr_MMP.03.00.00.003_Motor_bracket.STEP"),
                        os.path.join(work, "bracket.step"))
            out, log = run_module(zorvcli, home, work, MODULE, options=options)
            check(f"{mode}: future handles", (out["futureType"], out["distinctHandles"]),
                  ("St10shared_ptrIKN8vnqtbase6FutureI10QByteArrayEEE", True))
            check(f"{mode}: createFileContent warns", "geo.assembly.createFileContent(): This function is deprecated" in log,
                  True)
            for name in os.listdir(work):
                if name.endswith(".png"):
                    with open(os.path.join(work, name), "rb") as f:
                        files[(mode, name)] = f.read()
            check(f"{mode}: the eight renderings at once give renderIntoPng's bytes",
                  [files[(mode, f"above-{i}.png")] == files[(mode, "above.png")] for i in range(8)], [True] * 8)
            check(f"{mode}: createFileContent is the default camera's picture",
                  files[(mode, "content.png")] == files[(mode, "default.png")], True)
            check(f"{mode}: asyncRenderIntoPng of the bracket",
                  files[(mode, "bracket-async.png")] == files[(mode, "bracket.png")], True)
            if mode == "threads":
                check_camera(out["camera"], check)
                check_from_above(read_png(files[(mode, "above.png")], check, "from above"), check)
                read_png(files[(mode, "default.png")], check, "default camera")
                check_bracket(read_png(files[(mode, "bracket.png")], check, "bracket"), check)
    check("the same bytes with and without --sync",
          all(files[("threads", n)] == files[("sync", n)] for n in ("above.png", "default.png", "bracket.png")), True)
    check.finish("PNG pictures of assemblies through the program read back by PIL")


if __name__ == "__main__":
    main()
