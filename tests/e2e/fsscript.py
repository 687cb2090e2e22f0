#!/usr/bin/env python3
"""zorv.io.fs through the program, checked against the file system by Python.

A module runs every function on a scratch folder (the program's current folder), returns
what each call gave, and Python then looks at the files, links and folders it left, and
at the log lines on standard error. Writes that fail after the file opened are made to
fail by a file-size limit on the program; the old file must stay as it was. Permissions
are tried on a program run without the superuser's override of them, and rm of the home
folder on a HOME of the test's own, inside a folder of the test's own.

Usage: fsscript.py ZORVCLI
"""

import json
import os
import resource
import shutil
import signal
import socket
import re
import stat
import subprocess
import sys
import tempfile

from timelimits import time_limit

# A module helper: the value of a call, "undefined", or the error the call threw, as far as
# it is the fixed text that callers match (fixedText); callerrors.py checks what the errors
# go on with.
ATTEMPT = r"""
// An error's message without what it goes on with to show the script's author the way out:
// the function as called with what it got, the graph of a stale vertex, the processes that
// a node allows, the function that got too few arguments.
function fixedText(message) {
    const advice = /(: zorv\.[\w.]+(\(| got | takes )| zorv\.[\w.]+ got vertex | zorv\.graphManipulator\.\w+: (element \d+ of vertexData: )?the process )[\s\S]*$/;
    return String(message).replace(advice, "").replace(/^([\s\S]*?Insufficient arguments): [\s\S]*$/, "$1");
}
function attempt(f) {
    try {
        const value = f();
        return value === undefined ? "undefined" : value;
    } catch (e) {
        return {error: fixedText(e.message)};
    }
}"""

# A module helper: the outer polygon of a w x h rectangle at the origin, as
# zorv.geo.assembly.fromIop takes it.
RECTANGLE = r"""
function rectangle(w, h) {
    const c = [[0, 0], [w, 0], [w, h], [0, h]];
    return {path: c.map((p, i) => {
        const q = c[(i + 1) % 4];
        return {from: {entries: p}, to: {entries: q}, center: {entries: [0, 0]}, radius: -1,
                length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1};
    })};
}"""

MODULE = ATTEMPT + r"""
function bytes(buffer) {
    return buffer === undefined ? "undefined" : Array.from(new Uint8Array(buffer));
}
export function run() {
    const fs = zorv.io.fs;
    const out = {};
    out.clean = [
        fs.cleanFileName("a/b:c", "_"), fs.cleanFileName("a/b:c", ""), fs.cleanFileName("a/b:c", "--"),
        fs.cleanFileName("x\\y*z?\"<>|\n\r", "_"),
        fs.cleanRelativeDirPath("dir:sub/", "_"), fs.cleanRelativeDirPath("/a/b", "_"),
        fs.cleanRelativeDirPath("a//", "_"), fs.cleanRelativeDirPath("d\\e", "_"),
        fs.cleanAbsoluteDirPath("C:/work/out/", "_"), fs.cleanAbsoluteDirPath("C::x", "_"),
        fs.cleanAbsoluteDirPath(":a", "_"), fs.cleanAbsoluteDirPath("/", "_"),
        fs.cleanAbsoluteDirPath("/tmp/a*b", "-"), fs.cleanFileName(12, "_"),
    ];
    out.names = [fs.baseName("dir/archive.tar.gz"), fs.completeBaseName("dir/archive.tar.gz"),
                 fs.canonicalFilePath("missing/file"), fs.canonicalPath("missing/file"),
                 fs.canonicalFilePath("sub/../present.txt")];
    out.exists = [fs.exists("."), fs.exists("present.txt"), fs.exists("missing")];
    out.mkpath = [fs.mkpath("made/deep/er"), fs.mkpath("made/deep/er")];

    out.intoMissingFolder = fs.writeFile("out/text.txt", "héllo");
    out.afterMkpath = [fs.mkpath("out"), fs.writeFile("out/text.txt", "héllo")];
    out.bufferWrite = fs.writeFile("out/bytes.bin", new Uint8Array([0, 255, 10]).buffer);
    out.emptyOverOld = fs.writeFile("old.txt", new ArrayBuffer(0));
    out.undefinedData = fs.writeFile("fromundefined.txt", undefined);
    out.badCalls = [attempt(() => fs.writeFile("x.txt", {})), attempt(() => fs.writeFile({}, {})),
                    attempt(() => fs.writeFile([], "x")), attempt(() => fs.exists({})),
                    attempt(() => fs.symlink(undefined, "l")), attempt(() => fs.cleanFileName("a", [1]))];

    out.read = [bytes(fs.readFile("out/bytes.bin")), bytes(fs.readFile("empty.txt")),
                bytes(fs.readFile("missing.txt"))];
    out.roundTrip = fs.writeFile("copy.bin", fs.readFile("out/bytes.bin"));

    out.links = [fs.symlink("present.txt", "linkdir"), fs.symlink("present.txt", "linkdir"),
                 fs.symlink("present.txt", ""), fs.symlink("nothing.txt", "dangling"),
                 fs.symlink("sub/../present.txt", "direct")];

    out.rm = [fs.rm("tree"), fs.rm("tree"), fs.rm("single.txt"), fs.rm("nothing")];
    out.tmp = [fs.createTmpDir(), fs.createTmpDir()];
    return out;
}
"""

# The write that fails after the file opened: 4096 bytes against a limit of 1024.
FAILING_MODULE = r"""
export function run() {
    return zorv.io.fs.writeFile("old.txt", new ArrayBuffer(4096));
}
"""

# Files that exist but may not be read, and a write into a folder that may not be written.
PERMISSION_MODULE = r"""
export function run() {
    const fs = zorv.io.fs;
    return {
        reads: ["secret.txt", "closed/inner.txt", "missing.txt"].map(p => fs.readFile(p) === undefined),
        write: fs.writeFile("locked/old.txt", "new content"),
        mkpath: fs.mkpath("locked/sub"),
    };
}
"""

# Links that do not resolve: a link to itself and two links to each other. A write, read or
# mkpath through them fails with the cause in the log and leaves the links as they were; a
# write through a link to a file writes the file.
LINKS_MODULE = r"""
export function run() {
    const fs = zorv.io.fs;
    return {
        writes: ["self", "loop-a", "loop-b", "loop-a/inner.txt"].map(p => fs.writeFile(p, "x")),
        reads: ["self", "loop-a"].map(p => fs.readFile(p) === undefined),
        mkpath: [fs.mkpath("self"), fs.mkpath("loop-a/sub"), fs.mkpath("file.txt")],
        exists: [fs.exists("self"), fs.exists("loop-a")],
        throughLink: fs.writeFile("to-file", "through the link"),
    };
}
"""
LOOP = "Too many levels of symbolic links"

# rm of the home folder, by every road to it, and of the folders that hold it: all refused
# before anything is removed. HOME and BASE are the test's own folders (HOME inside BASE),
# so that a refusal that failed would cost nothing. Then rm of a tree with links out of it
# and link loops in it, and of links at the top: the links go, their targets stay. Last,
# rm of the folders beside the home folder and beside the one that holds it whose names
# begin its name or go on from it: they hold neither, and go.
RM_MODULE = r"""
export function run() {
    const fs = zorv.io.fs;
    const home = "HOME", base = "BASE";
    return {
        refused: [home, home + "/", home + "/sub/..", "tohome", "..", home + "/..", base, "../..", "VIA",
                  "VIA_HOME"].map(p => fs.rm(p)),
        removed: [fs.rm("tree"), fs.rm("linkdir"), fs.rm("linkfile"), fs.rm("looptop"), fs.rm("looptop")],
        neighbours: NEIGHBOURS.map(p => fs.rm(p)),
    };
}
"""
# Beside the home folder ("home") and beside the folder that holds it ("base").
HOME_NEIGHBOURS = [("base", "h"), ("base", "ho"), ("base", "hom"), ("base", "homework"), ("base", "home2"),
                   ("bas",), ("baseline",)]

# Reads of what is no regular file (a FIFO would wait for a writer, a device has no end)
# and of a file larger than an ArrayBuffer holds: each refused with its log line.
READS = [("fifo", "Not a regular file"), ("link-to-fifo", "Not a regular file"), ("sub", "Not a regular file"),
         ("/dev/zero", "Not a regular file"), ("sock", "Cannot read file"), ("huge.bin", "File too large")]

# Writes and reads of what is no regular file, and paths with a NUL in them: each refused,
# nothing replaced, cut short or read.
SPECIAL_MODULE = r"""
const READS = JSON.parse('READS_JSON');
export function run() {
    const fs = zorv.io.fs;
    return {
        writes: ["fifo", "link-to-fifo", "sock", "sub"].map(p => fs.writeFile(p, "replaced?")),
        reads: READS.map(p => fs.readFile(p) === undefined),
        nul: [fs.writeFile("a\0b.txt", "x"), fs.readFile("present.txt\0x") === undefined,
              fs.exists("present.txt\0x"), fs.rm("present.txt\0x"), fs.mkpath("fresh\0x"),
              fs.symlink("present.txt", "l\0x"), fs.canonicalFilePath("present.txt\0x"), fs.baseName("a\0b")],
        regular: fs.writeFile("present.txt", "still a file"),
    };
}
"""

OLD = b"old content\n"


# What an error goes on with to show the script's author the way out, as fixedText of
# ATTEMPT finds it.
ADVICE = re.compile(r"(: zorv\.[\w.]+(\(| got | takes )| zorv\.[\w.]+ got vertex "
                    r"| zorv\.graphManipulator\.\w+: (element \d+ of vertexData: )?the process |(?<=Insufficient arguments): )"
                    r".*$", re.S)


def fixed_text(message):
    """An error's message as far as it is the fixed text that callers match."""
    return ADVICE.sub("", message)


def conversion(type_name, function):
    return f'Error converting script argument of type {type_name} for function "{function}"'


def sample(data, *parts):
    """The path of a sample file or folder of the tests; the run ends naming it when it is missing."""
    path = os.path.join(data, *parts)
    if not os.path.exists(path):
        sys.exit(f"missing sample file {path}")
    return path


# Runs a command without the rights that pass over file permissions: the superuser keeps
# its user id but loses the capabilities to read, search and write past them.
WITHOUT_OVERRIDE = (["setpriv", "--inh-caps=-dac_override,-dac_read_search",
                     "--bounding-set=-dac_override,-dac_read_search"] if os.geteuid() == 0 else [])


def run_module(zorvcli, home, work, text, limit=None, options=(), timeout=600, prefix=(), env_home=None,
               address_space=None):
    scripts = os.path.join(home, "scripts")
    os.makedirs(scripts, exist_ok=True)
    with open(os.path.join(scripts, "fs.js"), "w", encoding="utf-8") as module:
        module.write(text)
    env = dict(os.environ, HOME=env_home or home, XDG_CONFIG_HOME=os.path.join(home, ".config"), TMPDIR=os.path.join(home, "tmp"),
               LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
    os.makedirs(env["TMPDIR"], exist_ok=True)

    def limited():
        if limit:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if address_space:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

    run = subprocess.run([*prefix, zorvcli, "-c", *options, "--script-dir", scripts, "-m", "fs.js"], env=env, cwd=work,
                         capture_output=True, timeout=time_limit(timeout),
                         preexec_fn=limited if limit or address_space else None)
    if run.returncode != 0:
        sys.exit(f"zorvcli failed ({run.returncode}): {run.stderr.decode(errors='replace')}")
    result = json.loads(run.stdout.decode("utf-8").splitlines()[0])
    if result["type"] != "Success":
        sys.exit(f"the module failed: {result['error']}")
    return result["return"], run.stderr.decode("utf-8", errors="replace")


def run_module_on_file(zorvcli, source, name, text, options=(), keep=None):
    """Runs the module in a fresh home whose working folder holds a copy of source as name;
    the files the module wrote there are copied to the folder keep, when given."""
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        shutil.copy(source, os.path.join(work, name))
        result = run_module(zorvcli, home, work, text, options=options)
        if keep is not None:
            for written in os.listdir(work):
                if written != name:
                    shutil.copy(os.path.join(work, written), os.path.join(keep, written))
        return result


class SampleRun:
    """One program run of a module in a fresh home, with sample files in its working folder
    (names without a folder are STEP samples) and script modules in its script folder. A
    quoted key of `samples` in the module's text is replaced by the file's name; the files
    the module wrote whose names end in keep_suffix are copied to the folder keep."""

    def __init__(self, data, samples):
        self.data = data
        self.samples = {key: value if "/" in value else "step/" + value for key, value in samples.items()}

    def __call__(self, zorvcli, text, scripts=None, keep=None, options=(), keep_suffix=".dxf"):
        for key, relative in self.samples.items():
            text = text.replace(f'"{key}"', f'"{os.path.basename(relative)}"')
        with tempfile.TemporaryDirectory() as home:
            work = os.path.join(home, "work")
            os.makedirs(work)
            for relative in self.samples.values():
                shutil.copy(sample(self.data, *relative.split("/")), os.path.join(work, os.path.basename(relative)))
            for relative, module in (scripts or {}).items():
                path = os.path.join(home, "scripts", relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(module)
            out, log = run_module(zorvcli, home, work, text, options=options)
            if keep is not None:
                for name in os.listdir(work):
                    if name.endswith(keep_suffix):
                        shutil.copy(os.path.join(work, name), os.path.join(keep, name))
            return out, log


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def link_target(path):
    """What the link at path points to; None when no link is there."""
    return os.readlink(path) if os.path.islink(path) else None


class Checks:
    """Differences collected as text; the script ends with all of them."""

    def __init__(self):
        self.failures = []

    def __call__(self, what, got, expected):
        if got != expected:
            self.failures.append(f"{what}: got {got!r}, expected {expected!r}")

    def finish(self, success):
        if self.failures:
            sys.exit("\n".join(self.failures))
        print(success)


def main():
    zorvcli = sys.argv[1]
    check = Checks()

    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(os.path.join(work, "sub"))
        os.makedirs(os.path.join(work, "linkdir"))
        os.makedirs(os.path.join(work, "tree", "inner"))
        write(os.path.join(work, "tree", "inner", "f.txt"), b"x")
        write(os.path.join(work, "present.txt"), b"present")
        write(os.path.join(work, "old.txt"), OLD)
        write(os.path.join(work, "empty.txt"), b"")
        write(os.path.join(work, "single.txt"), b"1")
        out, log = run_module(zorvcli, home, work, MODULE)

        check("cleaning", out["clean"],
              ["a_b_c", "abc", "a--b--c", "x_y_z_______", "dir_sub", "/a/b", "a/", "d_e", "C:/work/out", "C:_x", "_a",
               "/", "/tmp/a-b", "12"])
        present = os.path.realpath(os.path.join(work, "present.txt"))
        check("names", out["names"], ["archive", "archive.tar", "", "", present])
        check("exists", out["exists"], [True, True, False])
        check("mkpath", out["mkpath"], [True, True])
        check("made folder", os.path.isdir(os.path.join(work, "made", "deep", "er")), True)

        check("write into a missing folder", out["intoMissingFolder"], False)
        missing = os.path.join(work, "out", "text.txt")
        for line in ('writeFileToFileSystem(): Cannot open file... Aborting.  Path: "out/text.txt"',
                     'fs.writeFile(): Could not create file: "out/text.txt". '):
            check(f"log line {line}", line in log, True)
        check("write after mkpath", out["afterMkpath"], [True, True])
        check("text bytes", read(missing), "héllo".encode("utf-8"))
        check("buffer write", (out["bufferWrite"], read(os.path.join(work, "out", "bytes.bin"))),
              (True, bytes([0, 255, 10])))
        check("empty data over an old file", (out["emptyOverOld"], read(os.path.join(work, "old.txt"))), (True, b""))
        check("undefined data", (out["undefinedData"], read(os.path.join(work, "fromundefined.txt"))), (True, b""))
        check("written line", "File written: out/bytes.bin" in log, True)
        check("no temporary files left", sorted(n for n in os.listdir(work) if n.startswith("old.txt")), ["old.txt"])
        check("bad calls", out["badCalls"],
              [{"error": conversion("QByteArray", "writeFile")}, {"error": conversion("QByteArray", "writeFile")},
               {"error": conversion("QString", "writeFile")}, {"error": conversion("QString", "exists")},
               {"error": conversion("QString", "symlink")}, {"error": conversion("QString", "cleanFileName")}])
        check("x.txt not written", os.path.exists(os.path.join(work, "x.txt")), False)

        check("reads", out["read"], [[0, 255, 10], [], "undefined"])
        check("not found line", 'fs.readFile(): File not found: "missing.txt"' in log, True)
        check("round trip", read(os.path.join(work, "copy.bin")), bytes([0, 255, 10]))

        check("symlinks", out["links"], [True, False, False, False, True])
        inside = os.path.join(work, "linkdir", "present.txt")
        check("link inside the folder", (os.path.islink(inside), os.readlink(inside)),
              (True, os.path.join(work, "present.txt")))
        check("relative target stored absolute", os.readlink(os.path.join(work, "direct")),
              os.path.join(work, "present.txt"))
        check("dangling link not made", os.path.lexists(os.path.join(work, "dangling")), False)
        for line in (f"symlink(): cannot overwrite existing symlink: {inside}", "fs.symlink(): linkPath must not be empty.",
                     f'fs.symlink(): File not found: "{os.path.join(work, "nothing.txt")}"'):
            check(f"log line {line}", line in log, True)

        check("rm", out["rm"], [True, False, True, False])
        check("tree removed", os.path.exists(os.path.join(work, "tree")), False)
        first, second = out["tmp"]
        check("temporary folders", (first != second, os.path.isdir(first), os.path.isdir(second),
                                    first.startswith(os.path.join(home, "tmp"))), (True, True, True, True))

        # A write that fails after the file opened keeps the old file and reports false.
        write(os.path.join(work, "old.txt"), OLD)
        failed, log = run_module(zorvcli, home, work, FAILING_MODULE, limit=1024)
        check("write beyond the size limit", failed, False)
        check("old file kept after a failed write", read(os.path.join(work, "old.txt")), OLD)
        check("failed write line", 'fs.writeFile(): Could not create file: "old.txt". ' in log, True)
        check("no temporary file left", sorted(n for n in os.listdir(work) if n.startswith("old.txt")), ["old.txt"])

        # A FIFO (in place of /dev/null, which a test must not touch), a link to it, a socket
        # and a folder are no regular files: refused with false and a log line, and left as
        # they were. A NUL in a path refuses the call in every function that takes a path.
        os.mkfifo(os.path.join(work, "fifo"))
        os.symlink(os.path.join(work, "fifo"), os.path.join(work, "link-to-fifo"))
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(os.path.join(work, "sock"))
        # Sparse: 3 GiB that take no room.
        with open(os.path.join(work, "huge.bin"), "wb") as huge:
            huge.truncate(3 << 30)
        module = SPECIAL_MODULE.replace("READS_JSON", json.dumps([path for path, _ in READS]))
        try:
            # A read that waits for the FIFO's writer would hold the run: it must end soon.
            special, log = run_module(zorvcli, home, work, module, timeout=120)
        except subprocess.TimeoutExpired:
            sys.exit("a read of what is no regular file did not return")
        finally:
            listener.close()
            os.remove(os.path.join(work, "huge.bin"))
        check("reads of what is no regular file", special["reads"], [True] * len(READS))
        for path, reason in READS:
            check(f"refused read of {path} logged", f'fs.readFile(): {reason}: "{path}"' in log, True)
        check("writes to what is no regular file", special["writes"], [False, False, False, False])
        check("the FIFO is still one", stat.S_ISFIFO(os.stat(os.path.join(work, "fifo")).st_mode), True)
        check("the link still points at it", os.path.islink(os.path.join(work, "link-to-fifo")), True)
        check("the socket is still one", stat.S_ISSOCK(os.lstat(os.path.join(work, "sock")).st_mode), True)
        check("the folder is still one", os.path.isdir(os.path.join(work, "sub")), True)
        check("refusal logged", 'writeFileToFileSystem(): Not a regular file... Aborting.  Path: "fifo"' in log, True)
        check("paths with a NUL", special["nul"], [False, True, False, False, False, False, "", ""])
        check("nothing cut short", [os.path.exists(os.path.join(work, n)) for n in ("a", "fresh", "l")],
              [False, False, False])
        check("present.txt not removed", read(os.path.join(work, "present.txt")), b"still a file")
        check("NUL logged", 'fs.writeFile(): the path holds a NUL character: "a\\0b.txt"' in log, True)
        check("a regular file is written", special["regular"], True)

    check_permissions(zorvcli, check)
    check_unresolved_links(zorvcli, check)
    check_rm(zorvcli, check)
    check.finish("zorv.io.fs agrees with the file system")


def check_permissions(zorvcli, check):
    """A file that exists but may not be read is named so, not missing; a folder that may
    not be written keeps its file. Run without the superuser's override of permissions."""
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        locked, closed = os.path.join(work, "locked"), os.path.join(work, "closed")
        os.makedirs(locked)
        os.makedirs(closed)
        write(os.path.join(work, "secret.txt"), b"secret")
        write(os.path.join(closed, "inner.txt"), b"inner")
        write(os.path.join(locked, "old.txt"), OLD)
        os.chmod(os.path.join(work, "secret.txt"), 0)
        os.chmod(os.path.join(locked, "old.txt"), 0o444)
        os.chmod(locked, 0o555)
        os.chmod(closed, 0)
        try:
            out, log = run_module(zorvcli, home, work, PERMISSION_MODULE, prefix=WITHOUT_OVERRIDE)
        finally:
            os.chmod(locked, 0o755)
            os.chmod(closed, 0o755)
        check("reads without permission", out["reads"], [True, True, True])
        for path in ("secret.txt", "closed/inner.txt"):
            check(f"permission denied for {path}",
                  (f'fs.readFile(): Cannot read file: "{path}". Permission denied' in log,
                   f'File not found: "{path}"' in log), (True, False))
        check("missing file still not found", 'fs.readFile(): File not found: "missing.txt"' in log, True)
        check("write into a read-only folder", out["write"], False)
        check("old file in the read-only folder", read(os.path.join(locked, "old.txt")), OLD)
        check("write refusal logged", 'fs.writeFile(): Could not create file: "locked/old.txt". ' in log, True)
        check("mkpath in a read-only folder", (out["mkpath"], os.path.exists(os.path.join(locked, "sub"))),
              (False, False))
        check("mkpath refusal logged", 'fs.mkpath(): Could not create folder: "locked/sub". Permission denied' in log,
              True)


def check_unresolved_links(zorvcli, check):
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        os.symlink("self", os.path.join(work, "self"))
        os.symlink("loop-b", os.path.join(work, "loop-a"))
        os.symlink("loop-a", os.path.join(work, "loop-b"))
        write(os.path.join(work, "file.txt"), b"old")
        os.symlink("file.txt", os.path.join(work, "to-file"))
        out, log = run_module(zorvcli, home, work, LINKS_MODULE)
        check("writes through unresolved links", out["writes"], [False, False, False, False])
        for path in ("self", "loop-a", "loop-b", "loop-a/inner.txt"):
            check(f"cause of the failed write to {path}",
                  f'fs.writeFile(): Could not create file: "{path}". {LOOP}' in log, True)
        for path in ("self", "loop-a"):
            check(f"cause of the failed read of {path}", f'fs.readFile(): Cannot read file: "{path}". {LOOP}' in log,
                  True)
        check("reads through unresolved links", out["reads"], [True, True])
        check("mkpath through unresolved links and over a file", out["mkpath"], [False, False, False])
        for path, cause in (("self", LOOP), ("loop-a/sub", LOOP), ("file.txt", "File exists")):
            check(f"cause of the failed mkpath of {path}",
                  f'fs.mkpath(): Could not create folder: "{path}". {cause}' in log, True)
        check("exists through unresolved links", out["exists"], [False, False])
        check("the links are as they were",
              [link_target(os.path.join(work, n)) for n in ("self", "loop-a", "loop-b", "to-file")],
              ["self", "loop-b", "loop-a", "file.txt"])
        check("nothing else made", sorted(os.listdir(work)), ["file.txt", "loop-a", "loop-b", "self", "to-file"])
        check("write through a link to a file", (out["throughLink"], read(os.path.join(work, "file.txt"))),
              (True, b"through the link"))


def check_rm(zorvcli, check):
    """rm never removes the home folder or a folder that holds it, and never follows a link
    out of what it removes. Everything here is the test's own: HOME is a folder inside the
    temporary one, reached through a link as HOME names it."""
    with tempfile.TemporaryDirectory() as top:
        top = os.path.realpath(top)
        base = os.path.join(top, "base")
        home = os.path.join(base, "home")
        work = os.path.join(home, "work")
        outside, outside_folder = os.path.join(top, "outside"), os.path.join(top, "outside-folder")
        tree = os.path.join(work, "tree")
        for folder in (os.path.join(home, "sub"), os.path.join(tree, "deep", "er"), outside, outside_folder):
            os.makedirs(folder)
        kept = [os.path.join(base, "kept.txt"), os.path.join(home, "kept.txt"), os.path.join(home, "sub", "kept.txt"),
                os.path.join(outside, "kept.txt"), os.path.join(outside_folder, "kept.txt")]
        for path in kept:
            write(path, b"kept")
        write(os.path.join(tree, "deep", "er", "f.txt"), b"f")
        via = os.path.join(top, "via")
        os.symlink(base, via)
        os.symlink(home, os.path.join(work, "tohome"))
        os.symlink(outside, os.path.join(tree, "out"))
        os.symlink(os.path.join(outside, "kept.txt"), os.path.join(tree, "outfile"))
        os.symlink(home, os.path.join(tree, "tohome"))
        os.symlink("self", os.path.join(tree, "self"))
        os.symlink("loop-b", os.path.join(tree, "loop-a"))
        os.symlink("loop-a", os.path.join(tree, "loop-b"))
        os.symlink(outside_folder, os.path.join(work, "linkdir"))
        os.symlink(os.path.join(outside, "kept.txt"), os.path.join(work, "linkfile"))
        os.symlink("looptop", os.path.join(work, "looptop"))
        neighbours = [os.path.join(top, *names) for names in HOME_NEIGHBOURS]
        for folder in neighbours:
            os.makedirs(folder)
            write(os.path.join(folder, "f.txt"), b"f")
        # HOME names the home folder through the link "via"; the module names it directly.
        module = (RM_MODULE.replace('"HOME"', json.dumps(home)).replace('"BASE"', json.dumps(base))
                  .replace('"VIA"', json.dumps(via)).replace('"VIA_HOME"', json.dumps(os.path.join(via, "home")))
                  .replace("NEIGHBOURS", json.dumps(neighbours)))
        out, log = run_module(zorvcli, home, work, module, env_home=os.path.join(via, "home"))

        check("rm of the home folder and of what holds it", out["refused"], [False] * 10)
        holds = f'it holds the home folder "{home}"'
        for shown, canonical, reason in ((home, home, "it is the home folder"), ("tohome", home, "it is the home folder"),
                                         ("..", home, "it is the home folder"), (base, base, holds), (via, base, holds),
                                         (os.path.join(via, "home"), home, "it is the home folder")):
            check(f"refusal of {shown} logged",
                  f'fs.rm(): Refused to remove "{shown}" ("{canonical}"): {reason}. Nothing was removed.' in log, True)
        check("rm of a tree and of links", out["removed"], [True, True, True, True, False])
        check("tree removed", os.path.lexists(tree), False)
        check("links at the top removed",
              [os.path.lexists(os.path.join(work, n)) for n in ("linkdir", "linkfile", "looptop")], [False] * 3)
        check("everything outside kept", [read(path) if os.path.exists(path) else None for path in kept], [b"kept"] * len(kept))
        check("working folder in the home kept", os.path.isdir(work), True)
        check("links to the home kept", (link_target(os.path.join(work, "tohome")), link_target(via)), (home, base))
        for removed in ("out", "outfile", "tohome", "self", "loop-a", "deep/er/f.txt"):
            check(f"removal of tree/{removed} logged", f'fs.rm(): Removed "{tree}/{removed}"' in log, True)
        check("removal of the tree folder logged", f'fs.rm(): Removed folder "{tree}"' in log, True)
        check("rm of the folders beside the home and its holder", out["neighbours"], [True] * len(neighbours))
        check("folders beside the home and its holder removed", [os.path.lexists(f) for f in neighbours],
              [False] * len(neighbours))

        # A client of a server that runs request bodies as script text is refused alike (on
        # the same folders, made again if the module's run lost them).
        os.makedirs(work, exist_ok=True)
        for path in kept:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            write(path, b"kept")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   TMPDIR=os.path.join(home, "tmp"))
        os.makedirs(env["TMPDIR"], exist_ok=True)
        served = subprocess.run([zorvcli, "-s", "--io-stream", "--pass-through", "-c"], env=env, cwd=work,
                                input=f"[zorv.io.fs.rm({json.dumps(home)}), zorv.io.fs.rm('..')]\n".encode(),
                                capture_output=True, timeout=time_limit(600))
        reply = json.loads(served.stdout.decode("utf-8").splitlines()[0])
        check("rm of the home folder through the server", (reply["type"], reply["return"]), ("Success", [False, False]))
        check("home folder kept after the server", [read(path) if os.path.exists(path) else None for path in kept], [b"kept"] * len(kept))


if __name__ == "__main__":
    main()
