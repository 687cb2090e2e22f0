#!/usr/bin/env python3
"""The shell's help of every script module through the program.

":help" lines are piped into the shell, each followed by a script line whose result marks
the end of the reply. Some replies are compared byte for byte with the reference texts;
every function list of the 23 modules is read back here: its column, its length, and for
each line the entry that ":help zorv.<module>.<name>" shows. A module whose object has no
script functions (asked of the program) must list none.

Usage: helpreference.py ZORVCLI
"""

import json
import os
import re
import subprocess
import sys
import tempfile

from timelimits import time_limit

# module: (column width, number of functions, one of its functions), in the engine's order
MODULES = {
    "geo.assembly": (26, 18, "coordinateSystem"),
    "cam.bend": (30, 4, "selectDieGroups"),
    "geo.brep": (14, 4, "toPolyJson"),
    "cam.laser": (23, 3, "computeContourTime"),
    "cam.util": (31, 13, "extractInnerOuterPolygons"),
    "classifier": (12, 1, "classify"),
    "documentCreator": (18, 5, "clear"),
    "graph": (41, 14, "vertices"),
    "graphManipulator": (31, 32, "clear"),
    "io.fs": (24, 14, "exists"),
    "geo.util": (36, 44, "createScene"),
    "node": (32, 43, "nodeId"),
    "io.net.http": (18, 6, "get"),
    "internal": (15, 1, "emitGuiData"),
    "locale": (17, 3, "system"),
    "cam.nest2": (31, 12, "asyncNest"),
    "cam.nest3": (13, 1, "asyncNest"),
    "io.settings": (9, 2, "read"),
    "sharedData": (23, 4, "read"),
    "io.sql": (18, 4, "connect"),
    "tables": (23, 17, "get"),
    "ui": (11, 2, "openUrl"),
    "util": (30, 22, "translate"),
}

# Function entries in all, once every object has its functions.
ALL_FUNCTIONS = 269

HEADER = "\nAvailable functions:\n\n"

# Replies typed from the reference texts.
EXACT = {
    ":help zorv.geo.brep":
        "\nzorv.geo.brep\n\nQuery information related to breps\n" + HEADER
        + "  toPolyJson    Create polygonal representation of a `Brep` in JSON format\n"
        "  area          Compute area for a given `Brep` and `FaceDescriptor`\n"
        "  faceArea      Compute area for a given `Brep` and `FaceDescriptor`\n"
        "  widestGap     Compute the widest gap between the pieces of a `Brep`\n",
    ":help zorv.classifier":
        "\nzorv.classifier\n\nClassification of file types\n" + HEADER + "  classify    Classify content\n",
    ":help zorv.cam.nest3":
        "\nzorv.cam.nest3\n\nNesting in 3D related functions\n" + HEADER + "  asyncNest    Nest assemblies into bin\n",
    ":help zorv.geo.brep.faceArea":
        "\nzorv.geo.brep.faceArea(Brep brep, number fd)\n\nCompute area for a given `Brep` and `FaceDescriptor`\n"
        "Throws an error if `fd` is invalid.\n",
    ":help zorv.geo.util.pathsIsomorphic":
        "\nzorv.geo.util.pathsIsomorphic(((Segment)[])[] lhs, ((Segment)[])[] rhs, number tol)\n\n"
        "Check if two sets of paths are isomorphic\n"
        "Each path must be a continuous set of segments.\nThis function can be expensive.\n",
    ":help zorv.geo.util.boundingBox2d":
        "\nzorv.geo.util.boundingBox2d(Polygon|InnerOuterPolygon|Layered|readonly Readonly<InnerOuterPolygon>[] "
        "geometricObject)\n\nGet axis-aligned bounding box of a two-dimensional geometric object\n"
        "A geometric object without segments (an empty array, an empty drawing) has no box: the call fails.\n",
    ":help zorv.cam.bend.selectDieGroups":
        "\nzorv.cam.bend.selectDieGroups(readonly Readonly<BendDeduction>[] options, "
        "readonly Readonly<UpperDieGroup>[] upperDieGroups, readonly Readonly<LowerDieGroup>[] lowerDieGroups, "
        "readonly Readonly<DieGroupPriority>[] dieGroupPriorities, DieSelectorQuery query, number innerRadius)\n\n"
        "Select die group combinations for a single bend\n"
        "Select valid die group combinations based on `options` and constrained by `query` so the resulting radius "
        "matches the constructed `innerRadius` as well as possible.\n",
    ":help zorv.geo.assembly.setEntityColors":
        "\nzorv.geo.assembly.setEntityColors(Assembly assembly, (GeometryEntity)[] entities, Vector3 color)\n\n"
        "Set color of geometry entities.\n"
        "The input `Assembly` is cloned.  The changes are applied to the cloned `Assembly`.  "
        "The input `Assembly` remains unchanged.\n"
        "Note:  For now only face colors can be changed.\n"
        "Note:  This feature is experimental and the API might be subject to change in the future.\n",
    ":help zorv.geo.assembly.createFileContent":
        "\nzorv.geo.assembly.createFileContent(Assembly assembly, FileType fileType)\n\n"
        "Create file content of given type of assembly\n"
        "Note: This function is deprecated. Consider using createStep() and renderPng() respectively.\n",
    ":help zorv.cam.util.addNestingToScene":
        "\nzorv.cam.util.addNestingToScene(Scene scene, TwoDimRepresentation twoDimRep, SceneStyle style)\n\n"
        "Add nesting to scene\n"
        "New Scene consists of all sub-nestings where each sub-nesting is annotated with the respective "
        "multiplicity.\nNote:  Only `style`'s stroke width is utilized as of nowNote:  Experimental API.  "
        "Might be subject to change in a future release.\n",
    ":help zorv.cam.nest2.partIop":
        "\nzorv.cam.nest2.partIop(TwoDimRepresentation twoDimRep, number partDescriptor)\n\n"
        "`InnerOuterPolygon` of the associated input part\n"
        "Note: A `twoDimRep` without underlying nesting is considered an error.\n"
        "Note: An ouf-of-bounds `partDescriptor` is considered an error.\n",
    ":help zorv.documentCreator.clear": "\nzorv.documentCreator.clear()\n\nClear current document\n",
    ":help zorv.io.settings":
        "\nzorv.io.settings\n\nAccess to persistent storage\n" + HEADER
        + "  read     Read value from persistent settings storage\n"
        "  write    Write value to persistent settings storage.\n",
    ":help zorv.io.sql":
        "\nzorv.io.sql\n\nSQL database access\n" + HEADER
        + "  connect           Connect to a database using provided connection properties\n"
        "  execQuery         Execute a SQL query using given connection\n"
        "  listDrivers       Get list of drivers\n"
        "  execBoundQuery    Execute a SQL query with bound values using given connection\n",
    ":help zorv.internal":
        "\nzorv.internal\n\n\n" + HEADER + "  emitGuiData    Internal API; should not be used in third-party scripts.\n",
    ":help zorv.io.sql.execBoundQuery":
        "\nzorv.io.sql.execBoundQuery(string connection, string queryString, readonly Readonly<unknown>[] values)\n\n"
        "Execute a SQL query with bound values using given connection\n"
        "Experimental feature\n\nEach `?` in `queryString` is bound to the value at the same position in `values`; "
        "the values never become part of the SQL text.\n",
    ":help zorv.tables.serialize":
        "\nzorv.tables.serialize(readonly Readonly<TableType>[] tableTypes)\n\n"
        "Create versioned serialization of internal tables\n"
        "Resulting serialization is versioned to make it more robust with respect to API changes.\n",
    ":help zorv.graph.serialize": "\nzorv.graph.serialize()\n\nGet serialization of graph\n",
    ":help zorv.tables.permissions":
        "\nzorv.tables.permissions()\n\nReturn the database permissions of the account that is active\n",
    ":help zorv.io.settings.read":
        "\nzorv.io.settings.read(string key)\n\nRead value from persistent settings storage\n"
        "`key` is case-insensitive\n",
    ":help zorv.sharedData.read": "\nzorv.sharedData.read()\n\nReturn current data object\n",
    ":help zorv.sharedData.scriptArgs":
        "\nzorv.sharedData.scriptArgs()\n\nReturn values submitted via `--script-arg` command-line option\n",
    ":help zorv.io.fs.rm":
        "\nzorv.io.fs.rm(string path)\n\nRemove path\n"
        "Description:\nNote: If path is a directory it will be removed recursively.\n\nNote: Path separator is `/`\n\n"
        "Note: A symbolic link is removed as a link, also inside a directory; what it points to stays.\n\n"
        "Note: The file-system root, the home directory and the directories that hold it are never removed: "
        "the result is `false` and the log says why.\n",
    ":help zorv.io.fs.writeFile":
        "\nzorv.io.fs.writeFile(string path, ArrayBuffer content)\n\nWrite file to file system\n"
        "Note: Directory the file should be written to must exist.\n\nNote: Path separator is `/`\n\n"
        "Result: `true` when the whole file was written; `false` when it was not (an old file stays as it was; "
        "the log gives the cause).\n",
    ":help zorv.io.fs.mkpath":
        "\nzorv.io.fs.mkpath(string path)\n\nCreate missing sub-directories in path\nNote: Path separator is `/`\n\n"
        "Result: `true` when the directory exists afterwards, made now or before; `false` when it could not be made "
        "(the log gives the cause).\n",
    ":help zorv.graph.sourceMultiplicity":
        "\nzorv.graph.sourceMultiplicity(Vertex sourceVertex, Vertex targetVertex)\n\n"
        "Get multiplicity of `sourceVertex` in `targetVertex`\n"
        "If `sourceVertex` is not a source of `targetVertex` an error is thrown.\n",
    ":help zorv.node.checkWorkStepAvailability":
        "\nzorv.node.checkWorkStepAvailability(Vertex vertex, (WorkStepType)[] workStepTypes)\n\n"
        "Check if a node can be set to certain `WorkStepType`s\n",
    ":help zorv.graphManipulator.deleteNodes":
        "\nzorv.graphManipulator.deleteNodes(readonly Readonly<Vertex>[] vertices)\n\n"
        "Delete nodes associated with `vertices`\n",
    ":help zorv.locale.floatToString":
        "\nzorv.locale.floatToString(number value, string locale, number precision)\n\n"
        "Convert `number` to `string` in the respective locale\n",
    ":help zorv.io.net.http.post":
        "\nzorv.io.net.http.post(string url, string mimeType, ArrayBuffer data)\n\nHTTP POST request\n",
    ":help zorv.ui.show": "\nzorv.ui.show(WidgetConfig config)\n\nShow user input widget defined by `config`\n",
    ":help zorv.util.getFutureResult":
        "\nzorv.util.getFutureResult(ArrayBufferFuture|MeasurementScenesFuture|BooleanFuture|PolygonFuture|"
        "Nest3ResultFuture|TwoDimRepOptionalFuture future)\n\nAccess result of a future\n"
        "The future's wrapped type is guaranteed to be the result union's type.\n",
    ":help zorv.util.toKey":
        "\nzorv.util.toKey(Vertex|GraphNodeId|GraphNodeRootId|Assembly|Brep|TwoDimRepresentation object)\n\n"
        "Get key (string representation) for `object`\n",
    ":help zorv.util.stringToLatin1":
        "\nzorv.util.stringToLatin1(string data)\n\nConvert `string` to Latin-1 encoded`ArrayBuffer`\n"
        "Note: \"The returned byte array is undefined if the string contains non-Latin1 characters.\n"
        "Those characters may be suppressed or replaced with a question mark.\" (Qt docs)\n",
    ":help zorv.cam.laser.computeSegmentsTime":
        "\nzorv.cam.laser.computeSegmentsTime(readonly Readonly<Segment>[] segments, number vMax, number aMax)\n\n"
        "Compute the time it takes to traverse a given list of segments while not exceeding acceleration and "
        "velocity thresholds\n"
        "The Segments do not need to form a closed path.  Potential gaps are bridged by line segments internally.\n",
}

# Whole list lines, the longest descriptions of their modules.
LINES = {
    "node": "  prismBodyCamera" + " " * 17 + "If assembly is a prism body (all bends are parallel) get the camera where "
            "the direction eye - center matches the direction of these parallel bends",
    "graphManipulator": "  changeNodesUserData" + " " * 12 + "Change UserData for nodes associated with vertices "
                        "specified in `vertexData` to userData specified in `vertexData`",
}


MARK = re.compile(r'^\{"error":"","return":"@@","runId":"\d+","type":"Success"\}\n', re.M)
LIST_LINE = re.compile(r"  (\S+)( +)(.*)")


class Shell:
    """Runs one shell session over all lines and hands back each line's reply."""

    def __init__(self, zorvcli, home):
        self.zorvcli = zorvcli
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))

    def replies(self, lines):
        text = "".join(line + '\n"@@"\n' for line in lines)
        run = subprocess.run([self.zorvcli, "-c"], input=text.encode(), env=self.env, capture_output=True,
                             timeout=time_limit(300))
        if run.returncode != 0:
            sys.exit(f"zorvcli failed ({run.returncode}): {run.stderr.decode(errors='replace')}")
        parts = MARK.split(run.stdout.decode("utf-8"))
        if len(parts) != len(lines) + 1 or parts[-1]:
            sys.exit(f"expected {len(lines)} replies, the output splits into {len(parts) - 1}")
        return dict(zip(lines, parts))


class Checks:
    def __init__(self):
        self.failures = 0

    def equal(self, what, actual, expected):
        if actual != expected:
            self.failures += 1
            print(f"FAIL {what}:\n  actual:   {actual!r}\n  expected: {expected!r}")


def function_list(reply, module):
    """The (name, blanks, description) lines of a module's reply."""
    head = f"\nzorv.{module}\n\n"
    start = reply.find(HEADER)
    if not reply.startswith(head) or start < 0:
        sys.exit(f"no function list in the reply for {module}: {reply!r}")
    lines = reply[start + len(HEADER):].split("\n")
    if lines[-1] != "":
        sys.exit(f"the list of {module} does not end with a line feed")
    parsed = []
    for line in lines[:-1]:
        match = LIST_LINE.fullmatch(line)
        if not match:
            sys.exit(f"malformed line in the list of {module}: {line!r}")
        parsed.append(match.groups())
    return parsed


def main():
    zorvcli = sys.argv[1]
    checks = Checks()
    with tempfile.TemporaryDirectory() as home:
        shell = Shell(zorvcli, home)
        probe = [f"typeof zorv.{module}.{first}" for module, (_, _, first) in MODULES.items()]
        first = shell.replies([":help"] + [f":help zorv.{module}" for module in MODULES] + probe)
        overview = first[":help"]

        has_functions = {}
        for module, line in zip(MODULES, probe):
            result = json.loads(first[line].splitlines()[0])
            has_functions[module] = result["return"] == "function"

        lists = {module: function_list(first[f":help zorv.{module}"], module) for module in MODULES}
        entries = [f":help zorv.{module}.{name}" for module, rows in lists.items() for name, _, _ in rows]
        unknown = ":help zorv.geo.brep.faceArea(Brep brep, number fd)"
        second = shell.replies(sorted(set(EXACT) | set(entries)) + [unknown])
        replies = dict(first, **second)

        for line, text in EXACT.items():
            checks.equal(line, replies[line], text)
        checks.equal("a signature is no topic", replies[unknown],
                     "Unknown command `zorv.geo.brep.faceArea(Brep brep, number fd)`.\n\n" + overview)

        for module, line in LINES.items():
            checks.equal(f"{module}: a whole line", ("\n" + line + "\n") in first[f":help zorv.{module}"], True)

        for module, (width, count, _) in MODULES.items():
            rows = lists[module]
            if not has_functions[module]:
                checks.equal(f"{module}: an object without functions lists none", rows, [])
                continue
            checks.equal(f"{module}: functions listed", len(rows), count)
            checks.equal(f"{module}: column width", max(len(name) for name, _, _ in rows) + 4, width)
            for name, blanks, description in rows:
                checks.equal(f"{module}.{name}: description column", 2 + len(name) + len(blanks), 2 + width)
                entry = replies[f":help zorv.{module}.{name}"]
                if not entry.startswith(f"\nzorv.{module}.{name}("):
                    checks.equal(f"{module}.{name}: entry name", entry.split("\n")[1], f"zorv.{module}.{name}(...)")
                    continue
                title, rest = entry[1:].split("\n\n", 1)
                checks.equal(f"{module}.{name}: signature closes", title.endswith(")"), True)
                checks.equal(f"{module}.{name}: entry description", rest.split("\n", 1)[0], description)

        listed = sum(len(rows) for rows in lists.values())
        if all(has_functions.values()):
            checks.equal("function entries in all", listed, ALL_FUNCTIONS)

        # The overview still lists the modules only, then how to ask for a topic and how to leave.
        checks.equal("overview lines", len(overview.splitlines()), 25)
    if checks.failures:
        sys.exit(f"{checks.failures} checks failed")
    print("all checks passed")


if __name__ == "__main__":
    main()
