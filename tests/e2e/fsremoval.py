#!/usr/bin/env python3
"""zorv.io.fs.rm through the program: what it removes is what it checked, and nothing else.

Every folder here is the test's own; the home folder the program sees is one of them, so a
removal that went astray costs nothing. Six cases:
- paths that end in "." or "name/.." after a link name the link, which goes as a link; a
  ".." right after a link inside a path goes through the link as the kernel's lookup does,
  and a trailing "link/.." names the folder that holds the link;
- a helper process swaps a folder on the path with a link to the home folder's parent while
  the script removes below it again and again: the home folder must survive every try;
- the same swap with a link to a folder that holds the same entries: the log names the
  entry that each rm removed, in whichever of the two folders it was;
- a home folder whose name is not valid in the locale's encoding is protected all the same,
  and names with line breaks are logged escaped, one line each;
- bind mounts of the home folder, of the folder that holds it and (read-only) of the root are
  refused, and the walk leaves mount points below the folder alone (in a mount namespace of
  the test's own, which needs root: under CI=true its absence is a failure);
- a tree 20,000 folders deep, with few file descriptors allowed, is removed; one whose
  bottom cannot be emptied gives one log line, not one per level.

Usage: fsremoval.py ZORVCLI
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from fsscript import WITHOUT_OVERRIDE, Checks, read, run_module, write


def removal_lines(log):
    """The failure lines of rm, from their function's name on."""
    return [line[line.index("fs.rm():"):] for line in log.splitlines() if "fs.rm(): Could not remove" in line]


# Trailing "." and "name/.." after a link name the link; after a folder, the folder. A path
# whose trailing ".." leads through what is no folder, or through nothing, names nothing.
NAMES = [("link1/.", True), ("link2/od/..", True), ("link3/", True), ("real1/.", True), ("real2/sub/..", True),
         ("file.txt/..", False), ("missing/..", False), ("file.txt/.", False)]
NAMES_MODULE = r"""
export function run() {
    return PATHS.map(p => zorv.io.fs.rm(p));
}
""".replace("PATHS", repr([path for path, _ in NAMES]))


def check_names(zorvcli, check):
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        target = os.path.join(home, "target")
        for folder in (os.path.join(target, "od"), os.path.join(work, "real1", "in"), os.path.join(work, "real2", "sub")):
            os.makedirs(folder)
        write(os.path.join(target, "od", "kept.txt"), b"kept")
        write(os.path.join(work, "file.txt"), b"file")
        for name in ("link1", "link2", "link3"):
            os.symlink(target, os.path.join(work, name))
        out, _ = run_module(zorvcli, home, work, NAMES_MODULE)
        check("rm of links, folders and files named with dot segments", out, [removed for _, removed in NAMES])
        check("links removed as links", [os.path.lexists(os.path.join(work, n)) for n in ("link1", "link2", "link3")],
              [False] * 3)
        kept = os.path.join(target, "od", "kept.txt")
        check("the folder the links pointed to kept", os.path.exists(kept) and read(kept), b"kept")
        check("folders named with dot segments removed",
              [os.path.lexists(os.path.join(work, n)) for n in ("real1", "real2")], [False, False])
        check("the working folder and its file kept", os.path.exists(os.path.join(work, "file.txt")), True)


DOT_DOT_MODULE = r"""
export function run() {
    return [zorv.io.fs.rm("in1/link/../beside"), zorv.io.fs.rm("in2/link/..")];
}
"""


def check_dot_dot(zorvcli, check):
    """in1/link/../beside is the folder beside the link's target; in2/link/.. is in2."""
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        target = os.path.join(home, "target")
        beside = os.path.join(home, "beside")
        for folder in (target, beside, os.path.join(work, "in1"), os.path.join(work, "in2"), os.path.join(work, "kept")):
            os.makedirs(folder)
        write(os.path.join(target, "kept.txt"), b"kept")
        for name in ("in1", "in2"):
            os.symlink(target, os.path.join(work, name, "link"))
        out, _ = run_module(zorvcli, home, work, DOT_DOT_MODULE)
        check("rm of a path through a link and of one ending in link/..", out, [True, True])
        check("what they named went, the link's target and the rest stayed",
              [os.path.lexists(p) for p in (beside, os.path.join(work, "in2"), os.path.join(work, "in1", "link"),
                                            os.path.join(target, "kept.txt"), os.path.join(work, "kept"))],
              [False, False, True, True, True])


# Swaps two entries of the file system again and again until it is stopped or its time is up.
SWAPPER = r"""
import ctypes, os, sys, time
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
a, b = (os.fsencode(p) for p in sys.argv[1:3])
end = time.monotonic() + float(sys.argv[3])
print("swapping", flush=True)
while time.monotonic() < end:
    for _ in range(1000):
        if libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0:
            sys.exit(f"renameat2: {os.strerror(ctypes.get_errno())}")
"""

RACE_MODULE = r"""
export function run() {
    const fs = zorv.io.fs;
    const results = [];
    for (let i = 0; i < 300; ++i) {
        fs.mkpath("S/a/etc/sub");
        results.push(fs.rm("S/a/etc"));
    }
    return results;
}
"""


def check_race(zorvcli, check):
    """S/a is a folder, S/x a link to S/v, whose folder etc holds the home folder. While the
    script removes S/a/etc, S/a and S/x trade places: each rm removes the real S/a/etc or
    refuses the home folder's parent, and never removes anything of S/v."""
    with tempfile.TemporaryDirectory() as top:
        work = os.path.join(top, "work")
        s = os.path.join(work, "S")
        home = os.path.join(s, "v", "etc", "home")
        os.makedirs(home)
        os.makedirs(os.path.join(s, "a", "etc", "sub"))
        os.symlink(os.path.join(s, "v"), os.path.join(s, "x"))
        kept = [os.path.join(s, "v", "etc", "must_stay.txt"), os.path.join(home, "must_stay.txt")]
        for path in kept:
            write(path, b"kept")
        swapper = subprocess.Popen([sys.executable, "-c", SWAPPER, os.path.join(s, "a"), os.path.join(s, "x"), "120"],
                                   stdout=subprocess.PIPE)
        try:
            if swapper.stdout.readline() != b"swapping\n":
                sys.exit("the swapping helper did not start")
            out, log = run_module(zorvcli, top, work, RACE_MODULE, env_home=home)
        finally:
            swapper.kill()
            swapper.wait()
        check("the home folder's parent and the home folder survive every try",
              [os.path.exists(path) for path in kept], [True, True])
        check("both sides of the race were met", (out.count(True) > 0, out.count(False) > 0), (True, True))
        check("refusals of the home folder's parent", 'fs.rm(): Refused to remove "S/a/etc"' in log, True)
        check("no removal went astray", removal_lines(log), [])


LOGGED_TRIES = 300

LOGGED_MODULE = r"""
export function run() {
    const fs = zorv.io.fs;
    const results = [];
    for (let i = 0; i < TRIES; ++i) {
        results.push(fs.rm("S/a/etc/f" + i), fs.rm("S/a/etc/t" + i));
    }
    return results;
}
""".replace("TRIES", str(LOGGED_TRIES))


def check_logged_names(zorvcli, check):
    """S/a and S/v are folders that both hold etc/f<i> (a file) and etc/t<i>/inner.txt (a
    tree), S/x a link to S/v. While the script removes S/a/etc/f<i> and S/a/etc/t<i>, S/a and
    S/x trade places, so each rm removes the entry of one of the two folders: the one that
    is gone afterwards. The log names that one, by its path as it was resolved: below S/v,
    or below S/a or S/x (the names that the real S/a has in turn)."""
    with tempfile.TemporaryDirectory() as top:
        work = os.path.join(os.path.realpath(top), "work")
        s = os.path.join(work, "S")
        for side in ("a", "v"):
            for i in range(LOGGED_TRIES):
                os.makedirs(os.path.join(s, side, "etc", f"t{i}"))
                write(os.path.join(s, side, "etc", f"t{i}", "inner.txt"), side.encode())
                write(os.path.join(s, side, "etc", f"f{i}"), side.encode())
        real_a = os.stat(os.path.join(s, "a")).st_ino
        os.symlink(os.path.join(s, "v"), os.path.join(s, "x"))
        swapper = subprocess.Popen([sys.executable, "-c", SWAPPER, os.path.join(s, "a"), os.path.join(s, "x"), "120"],
                                   stdout=subprocess.PIPE)
        try:
            if swapper.stdout.readline() != b"swapping\n":
                sys.exit("the swapping helper did not start")
            out, log = run_module(zorvcli, top, work, LOGGED_MODULE)
        finally:
            swapper.kill()
            swapper.wait()
        real = next(os.path.join(s, n) for n in ("a", "x") if os.lstat(os.path.join(s, n)).st_ino == real_a)
        check("every rm removed one entry", out, [True] * (2 * LOGGED_TRIES))
        # What the log says each rm removed, by the entry's name: (kind, path) in log order.
        logged = {}
        for kind, path in re.findall(r'fs\.rm\(\): Removed (folder )?"(.*)"$', log, re.M):
            entry = next(part for part in reversed(path.split("/")) if part != "inner.txt")
            logged.setdefault(entry, []).append((kind, path))
        wrong, sides = [], {"a": 0, "v": 0}
        for i in range(LOGGED_TRIES):
            for entry in (f"f{i}", f"t{i}"):
                gone = [side for side, folder in (("a", real), ("v", os.path.join(s, "v")))
                        if not os.path.lexists(os.path.join(folder, "etc", entry))]
                if len(gone) != 1:
                    wrong.append(f"{entry}: gone from {gone}")
                    continue
                sides[gone[0]] += 1
                folders = ["v"] if gone == ["v"] else ["a", "x"]
                allowed = [[("", os.path.join(s, f, "etc", entry))] if entry.startswith("f") else
                           [("", os.path.join(s, f, "etc", entry, "inner.txt")), ("folder ", os.path.join(s, f, "etc", entry))]
                           for f in folders]
                if logged.get(entry) not in allowed:
                    wrong.append(f"{entry} removed from S/{gone[0]}, logged as {logged.get(entry)}")
        check("the log names what was removed", wrong, [])
        check("both folders met", (sides["a"] > 0, sides["v"] > 0), (True, True))


FORGED = "[2026-01-01 00:00:00.000] [error] forged"


def check_line_breaks(zorvcli, check):
    """Names with line breaks are logged escaped: each removal is one log line, and no name
    starts a line of its own."""
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(os.path.realpath(home), "work")
        tree = os.path.join(work, "tree")
        os.makedirs(os.path.join(tree, "d\n" + FORGED))
        write(os.path.join(tree, "f\n" + FORGED), b"f")
        out, log = run_module(zorvcli, home, work, 'export function run() { return zorv.io.fs.rm("tree"); }')
        check("rm of a tree with line breaks in its names", out, True)
        check("no log line of a name's own", [line for line in log.splitlines() if line.startswith(FORGED)], [])
        removed = [line[line.index("fs.rm():"):] for line in log.splitlines() if "fs.rm(): Removed" in line]
        check("each removal logged on its line, escaped", sorted(removed),
              sorted([f'fs.rm(): Removed "{tree}/f\\n{FORGED}"', f'fs.rm(): Removed folder "{tree}/d\\n{FORGED}"',
                      f'fs.rm(): Removed folder "{tree}"']))


HOME_BYTES_MODULE = r"""
export function run() {
    return [zorv.io.fs.rm(".."), zorv.io.fs.rm("../..")];
}
"""


def check_home_bytes(zorvcli, check):
    """A home folder whose name is not valid UTF-8 (the locale's encoding) has no text that
    names it, and is still the home folder: rm of it, reached from a folder inside it, and
    of the folder that holds it is refused."""
    with tempfile.TemporaryDirectory() as top:
        holder = os.path.join(os.path.realpath(top), "holder")
        home = os.path.join(holder, os.fsdecode(b"h\xff"))
        work = os.path.join(home, "work")
        os.makedirs(work)
        write(os.path.join(home, "kept.txt"), b"kept")
        out, log = run_module(zorvcli, top, work, HOME_BYTES_MODULE, env_home=home)
        check("rm of a home folder named by bytes, and of its holder", out, [False, False])
        check("the home folder kept", os.path.exists(os.path.join(home, "kept.txt")), True)
        check("the refusals say why", [reason in log for reason in ("it is the home folder.", "it holds the home folder")],
              [True, True])


# Run inside a mount namespace of the test's own: the mounts vanish with it. The bind mount of
# the root is read-only, checked before the program runs, so that no removal can reach it.
MOUNTS_SCRIPT = r"""
set -eu
mount --bind "$1" S/vb
mount --bind "$2" S/vh
mount --bind -o ro / S/vroot
mount -o remount,bind,ro S/vroot
mount -t tmpfs -o size=1m tmpfs S/tree/tmpfs
echo kept > S/tree/tmpfs/kept.txt
mount --bind S/other S/tree/bound
options=$(awk -v m="$(realpath S/vroot)" '$5 == m {print $6}' /proc/self/mountinfo)
case "$options" in ro|ro,*) ;; *) echo "the bind mount of / is not read-only: $options" >&2; exit 3;; esac
results=$3
shift 3
set +e
"$@"
status=$?
[ -f S/tree/tmpfs/kept.txt ] && touch "$results/tmpfs-kept"
exit $status
"""

MOUNTS_MODULE = r"""
export function run() {
    const fs = zorv.io.fs;
    return [fs.rm("S/vb"), fs.rm("S/vh"), fs.rm("S/vroot"), fs.rm("S/tree")];
}
"""


def mount_namespace_missing():
    """What keeps the test from a mount namespace of its own, or None."""
    if os.geteuid() != 0:
        return "root"
    if shutil.which("unshare") is None:
        return "unshare"
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"], capture_output=True)
    return None if probe.returncode == 0 else f"a mount namespace ({probe.stderr.decode(errors='replace').strip()})"


def check_mounts(zorvcli, check):
    missing = mount_namespace_missing()
    if missing is not None:
        # Skipped on a developer's machine without them, saying so; never under CI.
        if os.environ.get("CI") == "true":
            check("what the mount namespace needs", f"{missing} is missing", None)
        else:
            print(f"bind mounts not tried: {missing} is missing")
        return
    with tempfile.TemporaryDirectory() as top:
        top = os.path.realpath(top)
        holder = os.path.join(top, "holder")
        home = os.path.join(holder, "home")
        work = os.path.join(home, "work")
        s = os.path.join(work, "S")
        tree = os.path.join(s, "tree")
        results = os.path.join(top, "results")
        for folder in (results, *(os.path.join(s, n) for n in ("vb", "vh", "vroot", "other")),
                       *(os.path.join(tree, n) for n in ("tmpfs", "bound", "sub"))):
            os.makedirs(folder)
        kept = [os.path.join(home, "kept.txt"), os.path.join(holder, "kept.txt"), os.path.join(s, "other", "kept.txt")]
        for path in kept:
            write(path, b"kept")
        write(os.path.join(tree, "sub", "gone.txt"), b"gone")
        prefix = ["unshare", "-m", "--propagation", "private", "sh", "-c", MOUNTS_SCRIPT, "mounts", home, holder, results]
        out, log = run_module(zorvcli, home, work, MOUNTS_MODULE, prefix=prefix)
        check("rm of bind mounts of the home, its holder and the root, and of a tree with mounts", out,
              [False, False, False, False])
        for name, reason in (("vb", f'it is the home folder; the same folder as "{home}"'),
                             ("vh", f'it holds the home folder "{home}"; the same folder as "{holder}"'),
                             ("vroot", 'it is the file-system root; the same folder as "/"')):
            line = f'fs.rm(): Refused to remove "S/{name}" ("{os.path.join(s, name)}"): {reason}. Nothing was removed.'
            check(f"refusal of S/{name} logged", line in log, True)
        check("the home folder and its holder kept", [read(path) if os.path.exists(path) else None for path in kept],
              [b"kept"] * len(kept))
        check("the file system mounted in the tree kept", os.path.exists(os.path.join(results, "tmpfs-kept")), True)
        check("the rest of the tree removed, the mount points kept", sorted(os.listdir(tree)), ["bound", "tmpfs"])
        check("each mount point named once, and nothing else failed", sorted(removal_lines(log)),
              [f'fs.rm(): Could not remove "{tree}/{name}". A file system is mounted there.' for name in ("bound", "tmpfs")])


DEEP_LEVELS = 20000

DEEP_MODULE = r"""
export function run() {
    return [zorv.io.fs.rm("deep"), zorv.io.fs.rm("locked"), zorv.io.fs.rm("wide")];
}
"""


def make_chain(parent, name, levels, files_every=1000):
    """A chain of folders `levels` deep below parent/name, each further one named "d", with a
    file in every `files_every`-th; made through folder descriptors, since its paths are far
    longer than a path may be. Returns a descriptor of the deepest folder."""
    fd = os.open(parent, os.O_RDONLY | os.O_DIRECTORY)
    os.mkdir(name, dir_fd=fd)
    for level in range(levels):
        child = os.open(name if level == 0 else "d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = child
        if level % files_every == 0:
            with open(os.open("f.txt", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "wb") as f:
                f.write(b"f")
        if level + 1 < levels:
            os.mkdir("d", dir_fd=fd)
    return fd


# Runs the command after it with 256 file descriptors at most (Python itself, so that the
# test needs no tool beyond those it already runs).
FEW_DESCRIPTORS = [sys.executable, "-c", "import os, resource, sys; resource.setrlimit(resource.RLIMIT_NOFILE, (256, 256)); "
                   "os.execv(sys.argv[1], sys.argv[1:])"]


def check_deep(zorvcli, check):
    """A tree far deeper than the program may hold folders open is removed; one with a folder
    at its bottom that cannot be emptied stays, with one log line for it. Of a folder with
    many files that cannot go, the first ten are named and the rest counted. The program runs
    with 256 file descriptors and without the superuser's override of permissions."""
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        os.close(make_chain(work, "deep", DEEP_LEVELS))
        wide = os.path.join(work, "wide")
        os.makedirs(wide)
        for index in range(14):
            write(os.path.join(wide, f"{index}.txt"), b"stays")
        bottom = make_chain(work, "locked", DEEP_LEVELS)
        try:
            os.mkdir("closed", dir_fd=bottom)
            closed = os.open("closed", os.O_RDONLY | os.O_DIRECTORY, dir_fd=bottom)
            with open(os.open("inner.txt", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=closed), "wb") as f:
                f.write(b"stays")
            os.close(closed)
            os.chmod("closed", 0o555, dir_fd=bottom)
            os.chmod(wide, 0o555)
            out, log = run_module(zorvcli, home, work, DEEP_MODULE,
                                  prefix=[*WITHOUT_OVERRIDE, *FEW_DESCRIPTORS])
            check("rm of the deep tree and of the ones that cannot be emptied", out, [True, False, False])
            check("the deep tree removed", os.path.lexists(os.path.join(work, "deep")), False)
            lines = [line for line in removal_lines(log) if "/locked/" in line]
            check("one log line for the folder that cannot be emptied", len(lines), 1)
            check("the line names the file and its cause, shortly",
                  (lines[0].endswith('/closed/inner.txt". Permission denied'), len(lines[0]) < 1000) if lines else None,
                  (True, True))
            check("the log stays small", len(log) < 16 << 20, True)
            check("the file that could not be removed stays", os.path.exists(f"/proc/self/fd/{bottom}/closed/inner.txt"),
                  True)
            check("the rest of its tree removed", (os.listdir(os.path.join(work, "locked")), os.listdir(bottom)),
                  (["d"], ["closed"]))
            check("ten files that could not be removed named, the rest counted",
                  (len([line for line in removal_lines(log) if f'"{wide}/' in line]),
                   f'fs.rm(): 4 further entries of "{wide}" could not be removed' in log, len(os.listdir(wide))),
                  (10, True, 14))
        finally:
            os.chmod("closed", 0o755, dir_fd=bottom)
            os.close(bottom)
            os.chmod(wide, 0o755)
            # A tree this deep is beyond Python's own removal.
            subprocess.run(["rm", "-rf", "--one-file-system", os.path.join(work, "locked"), os.path.join(work, "deep")],
                           check=True)


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    check_names(zorvcli, check)
    check_dot_dot(zorvcli, check)
    check_race(zorvcli, check)
    check_logged_names(zorvcli, check)
    check_home_bytes(zorvcli, check)
    check_line_breaks(zorvcli, check)
    check_mounts(zorvcli, check)
    check_deep(zorvcli, check)
    check.finish("zorv.io.fs.rm removes what it checked and nothing else")


if __name__ == "__main__":
    main()
