#!/usr/bin/env python3
"""One form for every #include line of the project's C and C++ files: the project's own
headers in double quotes, the headers of every other library (the standard library, Qt,
Open CASCADE, Boost, ...) in angle brackets.

A header is the project's own when the file it names exists under one of the project's
include roots, or beside the file that includes it. The include roots come from the tree
(every folder that holds a CMakeLists.txt, and each of its folders: a library's include/,
internal/, src/, tests/, bench/ and fuzz/ among them) and, where a build folder is given,
from the include directories of its compile_commands.json that lie in the checkout or in
the build folder. Headers that the CMake files write at configure time are the project's
own as well, found by the names of the files they write.

Only the delimiters of an include line change: its path, spacing and trailing comment stay
as they are, so that the compiler finds the same file (a quoted name is looked up beside
the including file first: a name that would reach another file that way is reported and
left alone). Include lines inside block comments and raw string literals are not include
lines and stay untouched. Files that say at their top that they are generated (and not to
be edited) are left to their generator.

Usage:
  includeforms.py --check [--root DIR] [--build DIR] [--stats] [FILE ...]
  includeforms.py --fix   [--root DIR] [--build DIR] [--stats] [FILE ...]

--check lists each line that breaks the form (file:line: line) and exits with 1 where there
is one; --fix rewrites those lines in place. Without FILE, every C/C++ file of the checkout
(tracked or new, without ignored ones) is looked at. --stats prints the counts of both
kinds of header in both forms to standard error.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".ipp", ".inl",
                   ".tpp", ".inc")

INCLUDE_LINE = re.compile(r'^(?P<head>[ \t]*#[ \t]*include[ \t]*)'
                          r'(?P<open>[<"])(?P<name>[^>"\n]+)(?P<close>[>"])(?P<tail>.*)$', re.S)

# The mark of a file written by a program of the project: left to its generator.
GENERATED_MARK = re.compile(r"generated\b.*\bdo not edit", re.I | re.S)

# Files that the CMake files write (file(CONFIGURE|GENERATE OUTPUT x),
# configure_file(in out), add_custom_command(OUTPUT x)): the literal file name at the end.
CMAKE_OUTPUTS = [
    re.compile(r"file\s*\(\s*(?:CONFIGURE|GENERATE)\s+OUTPUT\s+([^\s)]+)", re.I),
    re.compile(r"configure_file\s*\(\s*[^\s)]+\s+([^\s)]+)", re.I),
    re.compile(r"add_custom_command\s*\(\s*OUTPUT\s+([^\s)]+)", re.I),
]


def checkout_listing(root):
    """The files of the checkout relative to it: what git knows or would add (tracked and
    new files, ignored ones left out), or every file below root outside hidden and build
    folders where root is no git checkout."""
    try:
        listing = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode("utf-8", "surrogateescape")
        names = sorted({name for name in listing.split("\0") if name})
        # A build folder that git does not ignore holds no sources of the project.
        builds = tuple(os.path.dirname(name) + "/" for name in names
                       if os.path.basename(name) == "CMakeCache.txt")
        return [name for name in names if os.path.isfile(os.path.join(root, name))
                and not (builds and name.startswith(builds))]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = sorted(sub for sub in subfolders if not build_or_hidden(folder, sub))
            names += [os.path.relpath(os.path.join(folder, f), root) for f in sorted(files)]
        return names


def build_or_hidden(folder, sub):
    return sub.startswith(".") or os.path.exists(os.path.join(folder, sub, "CMakeCache.txt"))


def tree_roots(root, listing):
    """Every folder that holds a CMakeLists.txt, and each folder directly in it."""
    roots = []
    for name in listing:
        if os.path.basename(name) != "CMakeLists.txt":
            continue
        folder = os.path.join(root, os.path.dirname(name))
        roots.append(folder)
        roots += [os.path.join(folder, sub) for sub in sorted(os.listdir(folder))
                  if os.path.isdir(os.path.join(folder, sub)) and not build_or_hidden(folder, sub)]
    return roots


def build_roots(root, build):
    """The include directories of a build's compile commands that lie in the checkout or in
    the build folder (generated headers)."""
    path = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        commands = json.load(f)
    places = [os.path.realpath(root) + os.sep, os.path.realpath(build) + os.sep]
    roots = set()
    for entry in commands:
        command = entry.get("command", "")
        arguments = entry.get("arguments") or (
            shlex.split(command) if "'" in command or '"' in command or "\\" in command
            else command.split())
        directory = entry.get("directory", build)
        for i, argument in enumerate(arguments):
            for flag in ("-I", "-isystem", "-iquote", "-idirafter"):
                if argument == flag and i + 1 < len(arguments):
                    folder = arguments[i + 1]
                elif flag == "-I" and argument.startswith(flag) and argument != flag:
                    folder = argument[len(flag):]
                else:
                    continue
                folder = os.path.realpath(os.path.join(directory, folder))
                if any((folder + os.sep).startswith(place) for place in places):
                    roots.add(folder)
    return sorted(roots)


def generated_names(root, listing):
    """The file names that the project's CMake files write at configure or build time."""
    names = set()
    for name in listing:
        if os.path.basename(name) != "CMakeLists.txt" and not name.endswith(".cmake"):
            continue
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for pattern in CMAKE_OUTPUTS:
            for output in pattern.findall(text):
                written = re.split(r"[/}]", output)[-1]
                if written and "$" not in written:
                    names.add(written)
    return names


class Project:
    def __init__(self, root, build, listing):
        self.root = os.path.realpath(root)
        roots = tree_roots(self.root, listing) + (build_roots(self.root, build) if build else [])
        self.roots = list(dict.fromkeys(os.path.realpath(r) for r in roots))
        self.generated = generated_names(self.root, listing)
        self.reached = {}

    def own_targets(self, name):
        """The files of the project that `name` reaches from an include root."""
        if name in self.reached:
            return self.reached[name]
        targets = []
        for folder in self.roots:
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                targets.append(os.path.realpath(path))
        self.reached[name] = list(dict.fromkeys(targets))
        return self.reached[name]

    def classify(self, path, name):
        """(own, conflict) for the header `name` included by the file `path`: whether it is
        the project's own, and where quoting it would let the compiler find a file beside
        the includer other than the one that it finds today."""
        beside = os.path.join(os.path.dirname(path), name)
        beside = os.path.realpath(beside) if os.path.isfile(beside) else None
        targets = self.own_targets(name)
        if beside or targets:
            conflict = beside is not None and any(t != beside for t in targets)
            return True, conflict
        base = name.replace("\\", "/").rsplit("/", 1)[-1]
        return base in self.generated, False


def split_lines(text):
    """The lines of `text` with their ends, split at line feeds only (as the compiler counts
    them; a form feed or another separator that Python knows starts no line)."""
    lines = text.split("\n")
    return [line + "\n" for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])


def directive_lines(text):
    """(index, line) of the lines of `text` that are preprocessor directives: lines that
    start outside a block comment and outside a raw string literal."""
    lines = split_lines(text)
    # None: code; "*": block comment; "//": a line comment that goes on; otherwise the
    # ')delim"' that ends a raw string.
    state = None
    for index, line in enumerate(lines):
        if state is None and line.lstrip(" \t").startswith("#"):
            yield index, line
        state = scan(line, state)


# What can change the lexical state within a line of code.
LEXICAL_MARKS = re.compile(r"""//|/\*|["']""")


def scan(line, state):
    """The lexical state after `line`, given the state before it."""
    i, n = 0, len(line)
    while i < n:
        if state == "//":
            return "//" if line.rstrip("\r\n").endswith("\\") else None
        if state == "*":
            end = line.find("*/", i)
            if end < 0:
                return state
            state, i = None, end + 2
            continue
        if state is not None:
            end = line.find(state, i)
            if end < 0:
                return state
            i, state = end + len(state), None
            continue
        mark = LEXICAL_MARKS.search(line, i)
        if not mark:
            return None
        i = mark.start()
        if mark[0] == "//":
            # A line comment goes on over a line that ends in a backslash.
            return "//" if line.rstrip("\r\n").endswith("\\") else None
        if mark[0] == "/*":
            state, i = "*", i + 2
            continue
        start = i
        while start > 0 and (line[start - 1].isalnum() or line[start - 1] in "_."):
            start -= 1
        if mark[0] == '"':
            if line[start:i] in ("R", "LR", "uR", "UR", "u8R"):
                opening = line.find("(", i + 1)
                if opening < 0:
                    return None
                state, i = ")" + line[i + 1:opening] + '"', opening + 1
                continue
        elif start < i and line[start].isdigit():
            i += 1  # a digit separator
            continue
        i = skip_quoted(line, i, mark[0])
    return state


def skip_quoted(line, i, quote):
    i += 1
    while i < len(line) and line[i] != quote:
        i += 2 if line[i] == "\\" else 1
    return i + 1


def include_lines(text):
    """(index, match) for each include line of `text`."""
    for index, line in directive_lines(text):
        match = INCLUDE_LINE.match(line)
        if match and (match["open"] == "<") == (match["close"] == ">"):
            yield index, match


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--fix", action="store_true")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build")
    parser.add_argument("--stats", action="store_true")
    parser.add_argument("files", nargs="*")
    options = parser.parse_args(argv)

    root = os.path.realpath(options.root)
    build = options.build
    if build is None and os.path.isfile(os.path.join(root, "build", "compile_commands.json")):
        build = os.path.join(root, "build")
    listing = checkout_listing(root)
    project = Project(root, build, listing)
    if options.files:
        paths = [os.path.realpath(name) for name in options.files]
    else:
        paths = [os.path.join(root, name) for name in listing if name.endswith(SOURCE_SUFFIXES)]

    counts = {(own, quoted): 0 for own in (True, False) for quoted in (True, False)}
    broken = conflicts = 0
    for path in paths:
        shown = os.path.relpath(path, root) if (path + os.sep).startswith(root + os.sep) else path
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "surrogateescape")
        lines = split_lines(text)
        if GENERATED_MARK.search("".join(lines[:5])):
            continue
        changed = False
        for index, match in include_lines(text):
            own, conflict = project.classify(path, match["name"])
            quoted = match["open"] == '"'
            counts[(own, quoted)] += 1
            if own == quoted:
                continue
            line = lines[index].rstrip("\r\n")
            if conflict:
                conflicts += 1
                print(f"{shown}:{index + 1}: {line}  [a file beside it has the same name]",
                      file=sys.stderr)
                continue
            broken += 1
            print(f"{shown}:{index + 1}: {line}")
            if options.fix:
                opening, closing = ('"', '"') if own else ("<", ">")
                lines[index] = (match["head"] + opening + match["name"] + closing + match["tail"])
                changed = True
        if changed:
            with open(path, "wb") as f:
                f.write("".join(lines).encode("utf-8", "surrogateescape"))

    if options.stats:
        print(f"own headers: {counts[(True, True)]} quoted, {counts[(True, False)]} in angles; "
              f"other headers: {counts[(False, False)]} in angles, {counts[(False, True)]} quoted",
              file=sys.stderr)
    if options.check and broken:
        print(f"{broken} include line(s) break the form: run scripts/includeforms.py --fix",
              file=sys.stderr)
    return 1 if (options.check and broken) or conflicts else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
