#!/usr/bin/python3
"""Documents of many parts: one request server (standard input) per size fills a document
with imports of the motor bracket, one after the other as a user fills a job, then the
servers take turns, so that a change in the machine's load weighs on every size alike, at
what a script pays for each operation on a document of that size: one more import, a change
of one part's multiplicity (both undone after being timed, so that every round meets the
same document), saving the document and loading it again. The times are taken inside the
module around the script calls (the whole path of the manipulator, the processing of the
graph and its hooks).

Rows of the table of ratios: every operation on the larger documents against the same
operation on the document of the smallest size (its own peer: the ratio is the cost of the
operation there over its cost here); for saving and loading, which handle every part, per
part. The figures give the growth exponent k of t ∝ n^k from the smallest size, the
imports' resident memory per part, saving and loading in MB of document file a second,
and the import that took longest against its neighbours while the document filled.

Three kinds of document are filled: of the motor bracket imported again and again (a shop's
repeated part: the same solid and flat texts at every part), of the bracket moved by an
offset of its own at each import (drawn from a seed that changes from run to run), whose every
solid has a text of its own, so that nothing read or written once serves another part, and of
the bracket turned about z by an angle of its own and moved at each import, whose flat parts
differ by a turn as well (distinct parts as a shop's documents hold them). The document of
turned brackets also has sizes of its own (ZORV_BENCH_TURNED_SIZES, up to 1,000 parts), and
ZORV_BENCH_DOCUMENT_KINDS names the kinds to fill.

The first save of each document, right after its last import, is timed on its own: it writes
the solids and areas of every part, which later saves find written.

Rows beside a peer of another kind: saving and loading against the geometry kit's own binary
shape writer and reader (docsolidspeer: Open CASCADE's BinTools) on the very solids of the
saved document, run in the same rounds; the peer does only the solids, no compression and
nothing else of the document.

Usage: documents.py ZORVCLI PEER ROWS-FILE WORK-FOLDER STEP-FILE [SIZE...]
"""

import json
import math
import os
import random
import re
import statistics
import subprocess
import sys

MODULE = r"""
const gm = zorv.graphManipulator, g = zorv.graph, fs = zorv.io.fs;
function timed(f) {
    const start = Date.now();
    const value = f();
    return [Date.now() - start, value];
}
function importedPart(file) {
    return gm.add([{type: "assembly", content: {data: fs.readFile(file), id: file}}])[0];
}
export function add(file) {
    const [ms, result] = timed(() => importedPart(file));
    return {ms: ms, status: result.status, vertices: g.vertices().length};
}
export function keepSteps(size) {
    return gm.setMaxHistorySize(size);
}
export function importOnce(file) {
    const [ms, result] = timed(() => importedPart(file));
    return {ms: ms, status: result.status, undone: gm.undo()};
}
export function changeOnce(k) {
    const part = g.vertices().find(v => zorv.node.isImport(v));
    const [ms, changed] = timed(() => gm.changeImportMultiplicity(part, 2 + k % 5));
    return {ms: ms, status: changed ? "success" : "refused", undone: gm.undo()};
}
export function save(path) {
    const [ms, data] = timed(() => g.serialize());
    fs.writeFile(path, data);
    return {ms: ms, status: "success", bytes: data.byteLength};
}
export function load(path) {
    const data = fs.readFile(path);
    const vertices = g.vertices().length;
    gm.clear();
    const [ms, result] = timed(() => gm.add([{type: "documentGraph", content: {data: data, id: path}}]));
    return {ms: ms, status: result[0].status, same: g.vertices().length === vertices};
}
"""

ROUNDS = int(os.environ.get("ZORV_BENCH_DOCUMENT_ROUNDS", "9"))


class Server:
    def __init__(self, zorvcli, scripts, log):
        self.process = subprocess.Popen([zorvcli, "-s", "--io-stream", "-c", "--script-dir", scripts],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True)

    def call(self, function, *args):
        self.process.stdin.write(json.dumps({"modulePath": "documents.js", "functionName": function,
                                             "args": list(args)}) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        result = json.loads(line) if line else {"type": "no answer"}
        value = result.get("return")
        if result.get("type") != "Success" or (isinstance(value, dict) and value.get("status", "success") != "success"):
            sys.exit(f"documents.js {function}{args} failed: {result}")
        return value

    def resident_mb(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def close(self):
        self.process.stdin.close()
        self.process.wait()


POINT = re.compile(r"((CARTESIAN_POINT|DIRECTION)\s*\(\s*'[^']*'\s*,\s*\()([^()]*)(\))")


def moved_step(text, offset, degrees=0.0):
    """The STEP text turned about z by `degrees` and with every point in space moved by
    `offset` (points and directions of two coordinates are in the parameter space of a
    surface and stay; directions turn and do not move)."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def move(match):
        numbers = [float(v) for v in match.group(3).split(",")]
        if len(numbers) != 3 or (match.group(2) == "DIRECTION" and degrees == 0):
            return match.group(0)
        x, y, z = numbers
        turned = [c * x - s * y, s * x + c * y, z]
        if match.group(2) == "CARTESIAN_POINT":
            turned = [v + d for v, d in zip(turned, offset)]
        # STEP's reals need their decimal point, which Python's shortest form may leave out.
        return match.group(1) + ", ".join(f"{v:.17E}" for v in turned) + match.group(4)
    return POINT.sub(move, text)


class Inputs:
    """The STEP file of each import of one kind of document: the bracket itself, or the
    bracket moved (and turned) anew at every call."""
    def __init__(self, step, folder, kind, seed):
        self.step, self.folder = step, folder
        self.moved, self.turned = kind != "same", kind == "turned"
        self.random = random.Random(seed)
        self.count = 0
        with open(step) as source:
            self.text = source.read()
        os.makedirs(folder, exist_ok=True)

    def next(self):
        if not self.moved:
            return self.step
        self.count += 1
        path = os.path.join(self.folder, f"moved{self.count}.step")
        offset = [round(self.random.uniform(-2000, 2000), 3) for _ in range(3)]
        degrees = round(self.random.uniform(0, 360), 3) if self.turned else 0.0
        with open(path, "w") as out:
            out.write(moved_step(self.text, offset, degrees))
        return path


def largest_gap(times, reach=3):
    """The import that took longest against its neighbours (up to `reach` on each side, the
    median of them): (its number from 1, its time, the neighbours' median)."""
    worst = (0, 0.0, 0.0)
    for i, t in enumerate(times):
        around = times[max(0, i - reach):i] + times[i + 1:i + 1 + reach]
        if not around:
            continue
        middle = statistics.median(around)
        if middle > 0 and (worst[2] == 0 or t / middle > worst[1] / worst[2]):
            worst = (i + 1, t, middle)
    return worst


def exponent(t_small, t_large, n_small, n_large):
    return math.log(t_large / t_small) / math.log(n_large / n_small) if t_small > 0 and t_large > 0 else float("nan")


KINDS = {
    "same": ("motor bracket STEP", ""),
    "moved": ("motor bracket STEP moved by an offset of its own at each import", ", every part moved"),
    "turned": ("motor bracket STEP turned about z by an angle of its own and moved at each import",
               ", every part turned and moved"),
}


def main():
    zorvcli, peer, rows_file, work, step = sys.argv[1:6]
    common_sizes = [int(s) for s in sys.argv[6:]] or [10, 100, 500]
    turned_sizes = [int(s) for s in os.environ.get("ZORV_BENCH_TURNED_SIZES", "10 100 500 1000").split()]
    kinds = os.environ.get("ZORV_BENCH_DOCUMENT_KINDS", " ".join(KINDS)).split()
    sizes_of = {kind: turned_sizes if kind == "turned" else common_sizes for kind in kinds}
    scripts = os.path.join(work, "documentscripts")
    os.makedirs(scripts, exist_ok=True)
    with open(os.path.join(scripts, "documents.js"), "w") as module:
        module.write(MODULE)
    seed = int(os.environ.get("ZORV_BENCH_SEED", random.SystemRandom().randrange(1 << 30)))
    print(f"offsets of the moved brackets from seed {seed}")
    docs = [(kind, n) for kind in kinds for n in sizes_of[kind]]
    servers = {d: Server(zorvcli, scripts, open(os.path.join(work, f"documents-{d[0]}{d[1]}.log"), "w")) for d in docs}
    inputs = {d: Inputs(step, os.path.join(work, f"inputs-{d[0]}{d[1]}"), d[0], seed + d[1]) for d in docs}

    # The documents grow side by side: one import into every one that is not full yet.
    imports = {d: [] for d in docs}
    resident = {d: {0: servers[d].resident_mb()} for d in docs}
    for i in range(1, max(n for _, n in docs) + 1):
        for d in docs:
            n = d[1]
            if i <= n:
                imports[d].append(servers[d].call("add", inputs[d].next())["ms"])
                if i in (1, 10, n // 2, n):
                    resident[d][i] = servers[d].resident_mb()
    # The first save of each document, right after its last import.
    files = {d: os.path.join(work, f"document-{d[0]}{d[1]}.zorv") for d in docs}
    first_save = {}
    for d in docs:
        saved = servers[d].call("save", files[d])
        first_save[d] = (saved["ms"], saved["bytes"])
        resident[d]["saved"] = servers[d].resident_mb()
    for d in docs:
        servers[d].call("keepSteps", 2)

    times = {d: {"import": [], "change": [], "save": [], "load": []} for d in docs}
    peer_times = {d: {"save": [], "load": []} for d in docs}
    peer_solids = {}
    for k in range(ROUNDS):
        for d in docs:
            times[d]["import"].append(servers[d].call("importOnce", inputs[d].next())["ms"])
        for d in docs:
            times[d]["change"].append(servers[d].call("changeOnce", k)["ms"])
        for d in docs:
            saved = servers[d].call("save", files[d])
            times[d]["save"].append(saved["ms"])
        for d in docs:
            times[d]["load"].append(servers[d].call("load", files[d])["ms"])
        for d in docs:
            answer = json.loads(subprocess.run([peer, files[d], "1"], check=True, capture_output=True,
                                               text=True).stdout)
            peer_times[d]["save"].append(answer["writeMs"])
            peer_times[d]["load"].append(answer["readMs"])
            peer_solids[d] = (answer["solids"], answer["bytes"])
    # Every round ends with a load: what the document holds as loaded.
    for d in docs:
        resident[d]["loaded"] = servers[d].resident_mb()
    document_bytes = {d: os.path.getsize(files[d]) for d in docs}
    for server in servers.values():
        server.close()

    median = {d: {op: statistics.median(t) for op, t in ops.items()} for d, ops in times.items()}
    peer_median = {d: {op: statistics.median(t) for op, t in ops.items()} for d, ops in peer_times.items()}
    # Saving and loading in MB of the document file a second.
    rate = {d: {op: document_bytes[d] / 1e6 / (median[d][op] / 1000) if median[d][op] > 0 else float("inf")
                for op in ("save", "load")} for d in docs}
    gaps = {d: largest_gap(imports[d]) for d in docs}
    print(f"{'kind':>6} {'parts':>6} {'10th import':>12} {'last imports':>13} {'import':>8} {'change':>8} {'save':>8}"
          f" {'load':>8} {'file':>9} {'MB/part':>8} {'save MB/s':>10} {'load MB/s':>10} {'largest gap':>24}"
          f" {'peer write':>11} {'peer read':>10} {'first save':>11} {'MB/s':>6}")
    per_part_memory = {}

    def first_rate(d):
        ms, size = first_save[d]
        return size / 1e6 / (ms / 1000) if ms > 0 else float("inf")

    for d in docs:
        kind, n = d
        last = statistics.median(imports[d][-5:])
        half = n // 2
        # What a turned bracket holds, of some 0.83 MB of heap in use a part (heaptrack with
        # the kit on malloc, MMGT_OPT=0: what is still held at the end of 100 imports, before
        # any save): the flat part's extruded solid 0.27 MB, the imported solid 0.18, the
        # flat part's areas and bend data 0.13, the solids' meshes 0.09, the sheet
        # detection's faces and distances 0.07, the kept texts (the solids' packed forms and
        # the areas' texts, written and deflated on the pool at the import) 0.035, work
        # steps, nestings, the graph and script values under 0.05 together. As they are,
        # the kept texts took 0.17 (0.13 the packed forms, 0.04 the areas' texts); a load
        # keeps them as read, not deflated.
        per_part_memory[d] = (resident[d][n] - resident[d][half]) / (n - half) if n > half else 0.0
        print(f"{kind:>6} {n:>6} {imports[d][min(9, n - 1)]:>10} ms {last:>10} ms {median[d]['import']:>5} ms "
              f"{median[d]['change']:>5} ms {median[d]['save']:>5} ms {median[d]['load']:>5} ms "
              f"{document_bytes[d] / 1048576:>6.1f} MB {per_part_memory[d]:>8.2f} {rate[d]['save']:>10.1f} "
              f"{rate[d]['load']:>10.1f} {gaps[d][1]:>8.0f} ms (#{gaps[d][0]}) / {gaps[d][2]:.0f} ms"
              f" {peer_median[d]['save']:>8.0f} ms {peer_median[d]['load']:>7.0f} ms"
              f" {first_save[d][0]:>8.0f} ms {first_rate(d):>6.1f}"
              f"  resident {resident[d][n]:.0f} / {resident[d]['saved']:.0f} / {resident[d]['loaded']:.0f} MB"
              f" (imported / first save / loaded)")

    what = {
        "import": ("one more STEP part imported into a document of n parts (zorv.graphManipulator.add of the motor "
                   "bracket, its processing and hooks; undone after each round)", False),
        "change": ("one part's multiplicity changed in a document of n parts (changeImportMultiplicity, its sheet "
                   "nested again; undone after each round)", False),
        "save": ("the document of n parts saved (zorv.graph.serialize), per part", True),
        "load": ("the document of n parts loaded (clear, then add of the document file), per part", True),
    }
    with open(rows_file, "a") as out:
        for kind in kinds:
            input_text, program_text = KINDS[kind]
            sizes = sizes_of[kind]
            small = sizes[0]
            for op, (text, per_part) in what.items():
                for n in sizes[1:]:
                    d, s = (kind, n), (kind, small)
                    mine, theirs = median[d][op], median[s][op]
                    k = exponent(theirs, mine, small, n)
                    unit = lambda t, m: f"{t / m:.2f} ms per part" if per_part else f"{t:.0f} ms"
                    figure = f"median {unit(mine, n)} of {ROUNDS} rounds ({mine:.0f} ms); growth n^{k:.2f} from {small} parts"
                    if op == "import":
                        figure += (f"; while filling the document the {n}th import took {statistics.median(imports[d][-5:]):.0f} ms"
                                   f" (median of the last 5), the 10th {imports[d][min(9, n - 1)]:.0f} ms; resident memory "
                                   f"{resident[d][n]:.0f} MB, {per_part_memory[d]:.2f} MB per part over the second half")
                        # After the first save and after a load, per part against the
                        # document of the smallest size.
                        for state, said in (("saved", "after the first save"), ("loaded", "after a load")):
                            figure += (f"; {said} {resident[d][state]:.0f} MB, "
                                       f"{(resident[d][state] - resident[s][state]) / (n - small):.2f} MB per part"
                                       f" against the document of {small} parts")
                    if op in ("save", "load"):
                        figure += (f"; {document_bytes[d] / 1e6:.1f} MB at {rate[d][op]:.1f} MB/s of document "
                                   f"({rate[s][op]:.1f} MB/s at {small} parts)")
                    if op == "import":
                        number, worst, around = gaps[d]
                        figure += (f"; largest gap between neighbouring imports while filling: the {number}th took "
                                   f"{worst:.0f} ms, {worst / around:.2f} times the median of its neighbours "
                                   f"({around:.0f} ms)")
                    ratio = (theirs / small) / (mine / n) if per_part else theirs / mine
                    out.write(json.dumps({
                        "what": f"documents of many parts: {text} (program: the document of n parts; peer: the same "
                                f"on the document of {small} parts{', per part' if per_part else ''})",
                        "input": f"{input_text}, n = {n} parts",
                        "program": f"documents.js {op}, {n} parts{program_text}", "program_figure": figure,
                        "peer": f"documents.js {op}, {small} parts{program_text}",
                        "peer_figure": f"median {unit(theirs, small)} ({theirs:.0f} ms)",
                        "ratio": ratio if mine > 0 else None}) + "\n")
            for op, (verb, kit) in {"save": ("saved (zorv.graph.serialize)", "BinTools::Write of every solid"),
                                    "load": ("loaded (clear, then add of the document file)",
                                             "BinTools::Read of every solid")}.items():
                for n in sizes:
                    d = (kind, n)
                    mine, theirs = median[d][op], peer_median[d][op]
                    solids, binary = peer_solids[d]
                    k = exponent(median[(kind, small)][op], mine, small, n) if n != small else float("nan")
                    growth = f"; growth n^{k:.2f} from {small} parts" if n != small else ""
                    out.write(json.dumps({
                        "what": f"documents of many parts: the document of n parts {verb} (program: the whole "
                                f"document; peer: the kit's binary shape format on the document's solids alone)",
                        "input": f"{input_text}, n = {n} parts",
                        "program": f"documents.js {op}, {n} parts{program_text}",
                        "program_figure": f"median {mine:.0f} ms of {ROUNDS} rounds, {document_bytes[d] / 1e6:.1f} MB "
                                          f"at {rate[d][op]:.1f} MB/s of document{growth}",
                        "peer": f"docsolidspeer ({kit})",
                        "peer_figure": f"median {theirs:.0f} ms for {solids} solids of {binary / 1e6:.1f} MB",
                        "ratio": theirs / mine if mine > 0 else None}) + "\n")
            # The first save against a save of the same document after a load, which finds
            # every solid's and area's text kept.
            for n in sizes:
                d = (kind, n)
                ms, size = first_save[d]
                again = median[d]["save"]
                out.write(json.dumps({
                    "what": "documents of many parts: the first save of a document right after its imports "
                            "(program: zorv.graph.serialize of the document as filled; peer: the same document "
                            "saved after a load)",
                    "input": f"{input_text}, n = {n} parts",
                    "program": f"documents.js save, first, {n} parts{program_text}",
                    "program_figure": f"{ms:.0f} ms, {size / 1e6:.1f} MB at {first_rate(d):.1f} MB/s of document",
                    "peer": f"documents.js save after a load, {n} parts{program_text}",
                    "peer_figure": f"median {again:.0f} ms of {ROUNDS} rounds, {rate[d]['save']:.1f} MB/s",
                    "ratio": again / ms if ms > 0 else None}) + "\n")


if __name__ == "__main__":
    main()
