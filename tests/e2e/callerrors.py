"""Calls that go wrong, through the program, and what their errors and log lines say: each
begins with its fixed text (which scripts and peers match) and goes on with the function as
the script called it, what it got and the way out. A table of calls and their messages:

- a process that a vertex does not allow: the function called, the process, the vertex, its
  part and the processes it allows, each of which the call then takes;
- a vertex read before a change of the graph, and one beyond the graph's vertices;
- arguments of the wrong kind: the function with its signature from :help, the parameter
  and what it got;
- too few arguments: the function named, on a line of a module and as a shell line that is
  the function alone;
- a module of -m that is not found: every place looked in and why it holds none, the
  working folder of a relative folder;
- a relative file path that is not found: the working folder;
- a widget configuration that does not read: the type named as :help names it, what is
  wrong with it and the form of one, whose every widget type is one (a peer of the list);
- the sheet without nesting of the cover assembly: one line, once in a run that computes it
  three times, again in the next run, and the handler's own line where a hook says nothing
  of why; the same for the material that the cover assembly's parts get by default, whose
  line says how to give a part another, which done as it says gives the part that one;
- a format that was not asked for: no line of the DXF or the GEO import for the kind of STEP
  bytes or the drawing of GEO bytes, one line for bytes of neither format.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

from fsscript import Checks, SampleRun, sample
from timelimits import time_limit

ASSEMBLY = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"

MODULE = r"""
function error(f) {
    try {
        f();
        return "no error";
    } catch (e) {
        return e.message;
    }
}
const named = part => zorv.graph.vertices().find(v => zorv.node.inputAssembly(v) !== undefined &&
                                                      zorv.geo.assembly.name(zorv.node.inputAssembly(v)).indexOf(part) >= 0);

export function run() {
    const gm = zorv.graphManipulator;
    const out = {};
    gm.clear();
    const [added] = gm.add([{type: "assembly", content: {data: zorv.io.fs.readFile("ASSEMBLY"), id: "a"}}]);
    const nut = named("Hexagon Nut");
    out.nut = {vertex: nut.vertex, name: zorv.geo.assembly.name(zorv.node.inputAssembly(nut))};
    out.refused = error(() => gm.changeProcess(nut, "dieBendingId", true));
    const washer = named("DIN 7980");
    out.refusedInList = error(() => gm.changeNodesProcess([{vertex: washer, processId: "laserSheetCuttingId", forced: true},
                                                            {vertex: named("Hexagon Nut"), processId: "dieBendingId", forced: true}]));

    // A vertex of the graph before a change.
    const stale = zorv.graph.vertices()[0];
    gm.changeImportMultiplicity(added.vertices[0], 2);
    out.staleKey = stale.documentGraph;
    out.currentKey = zorv.graph.currentUuid();
    out.stale = [error(() => zorv.node.inputAssembly(stale)), error(() => zorv.graph.sources(stale)),
                 error(() => gm.changeNodeThickness(stale, 1))];
    out.count = zorv.graph.vertices().length;
    out.beyond = error(() => zorv.node.multiplicity({vertex: 999, documentGraph: out.currentKey}));

    // Each process that the refusal lists is taken.
    const allowed = out.refused.match(/the processes allowed for it are (.*)\. zorv/)[1].split(", ").map(t => JSON.parse(t));
    out.allowedTaken = allowed.map(id => gm.changeProcess(named("Hexagon Nut"), id, false));

    const assembly = zorv.node.inputAssembly(named("Hexagon Nut"));
    out.conversions = [error(() => zorv.node.inputAssembly(undefined)), error(() => zorv.node.inputAssembly("abc")),
                       error(() => zorv.geo.brep.faceArea(5, 1)), error(() => zorv.geo.brep.faceArea(assembly, 1)),
                       error(() => zorv.util.toBase64([1])), error(() => zorv.geo.util.createLayered("0\nSECTION")),
                       error(() => zorv.io.settings.write({a: 1}, "v")), error(() => zorv.ui.show({type: "nothing"})),
                       error(() => zorv.ui.show(3)), error(() => zorv.ui.show({content: {}})),
                       error(() => { const own = {type: "messageBox"}; own.content = own; zorv.ui.show(own); })];
    // Every widget type that the refusal lists is one: its configuration is read as that widget's.
    const form = out.conversions[7].match(/type one of (.*), content the/);
    const listed = form === null ? [] : form[1].split(", ").map(t => JSON.parse(t));
    out.widgetTypes = listed.map(type => error(() => zorv.ui.show({type: type, content: {}})));

    // The kinds of bytes, and a GEO drawing: no line of the import of another format.
    out.kinds = [zorv.classifier.classify(zorv.io.fs.readFile("ASSEMBLY")),
                 zorv.classifier.classify(zorv.io.fs.readFile("GEO")),
                 zorv.geo.util.createLayered(zorv.io.fs.readFile("GEO")) !== undefined];
    zorv.util.warn("LAYERED BEGIN");
    out.neither = zorv.geo.util.createLayered(zorv.io.fs.readFile("ASSEMBLY"));
    return out;
}
"""

# Calls with too few arguments, each the uncaught end of a run: a script object's function,
# one through another name, and a call as the argument of another.
SHORT = {
    "direct": "export function run() {\n    return zorv.geo.util.createScene();\n}\n",
    "alias": "export function run() {\n    const util = zorv.geo.util;\n    return util.createScene();\n}\n",
    "nested": 'export function run() {\n    return zorv.util.toBase64(zorv.util.stringToArrayBuffer("a"),\n'
              '        zorv.geo.brep.faceArea(zorv.geo.assembly.brep(zorv.geo.assembly.fromIop(1))));\n}\n',
}

# The cover assembly's count changed twice: the washers' sheet is computed three times.
COUNTS = r"""
export function run() {
    zorv.graphManipulator.clear();
    const [added] = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("ASSEMBLY"), id: "a"}}]);
    const product = () => zorv.graph.vertices().find(v => zorv.node.isImport(v));
    return [zorv.graphManipulator.changeImportMultiplicity(product(), 2),
            zorv.graphManipulator.changeImportMultiplicity(product(), 3)];
}
"""

# A hook module that wraps the built-in one and gives a sheet no nesting without a word.
SILENT_HOOK = r"""
import * as builtIn from "qrc:/js/src/backend_hooks_node_pre_processing.js";
export const createWorkStep = builtIn.createWorkStep;
export const fillFromSources = builtIn.fillFromSources;
export const afterFillFromSources = builtIn.afterFillFromSources;
export function updateWorkStep(vertex) {
    return zorv.node.workStepType(vertex) === "sheet" ? undefined : builtIn.updateWorkStep(vertex);
}
"""

def no_nesting(material):
    """The built-in hook's line of the cover assembly's washers' sheet of the material."""
    m = re.escape(material)
    return re.compile(r'updateWorkStep\(\): No nesting for a sheet: the sheet table holds no sheet of material "' + m +
                      r'" and thickness 0\.5 mm \(for "[^"]*DIN 125[^"]*"; the allowed sheets of "' + m +
                      r'" have the thicknesses [0-9., ]+ mm\): the sheet work step of vertex \d+ gets none$')


NO_NESTING = no_nesting("global-1.0038")
HANDLER_LINE = re.compile(r'updateWorkStepTask\(\): The sheet work step of vertex \d+ gets no nesting: the hook '
                          r'updateWorkStep gave no nesting input for it \(sheet of "global-1\.0038", 0\.5 mm, for part '
                          r'"[^"]*DIN 125[^"]*"\)$')
DEFAULT_MATERIAL = re.compile(r'Sheet parts without a material of their own are cut from "global-1\.0038" \(.*\): a part '
                              r'gets another by the "sheetMaterialId" of its user data, one of the sheet materials (.*) '
                              r'\((zorv\.graphManipulator\.changeNodeUserData\(.*\))\)$')
# The default material's line taken at its word: its call made with one of the materials it
# lists, on the cover assembly's washer.
ADVICE = r"""
export function run() {
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("ASSEMBLY"), id: "a"}}]);
    const washer = () => zorv.graph.vertices().find(v => zorv.node.workStepType(v) === "sheetCutting" &&
                                                         zorv.node.inputAssembly(v) !== undefined);
    const done = new Function("vertex", "ID", "return " + CALL)(washer(), MATERIAL);
    const sheet = zorv.graph.sources(washer()).find(s => zorv.node.workStepType(s) === "sheet");
    return {done: done, material: zorv.node.deducedData(sheet).sheetMaterial};
}
"""
WAY = ("read the vertices again (zorv.graph.vertices()), or keep a vertex's zorv.node.rootId from before a change "
       "and find it again with zorv.node.vertexFromRootId.")
VERTEX = (" (a Vertex is an object {vertex, documentGraph} of the current graph, as zorv.graph.vertices() gives them)")


def environment(home):
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), LANG="en_US.UTF-8",
                LC_ALL="en_US.UTF-8")


def program(zorvcli, home, arguments, cwd, stdin=None):
    """The program run with the arguments: exit status, standard output, the log's messages."""
    run = subprocess.run([zorvcli, *arguments], env=environment(home), cwd=cwd, input=stdin, capture_output=True,
                         timeout=time_limit(600))
    messages = [line.split("] ", 3)[-1] for line in run.stderr.decode("utf-8", errors="replace").splitlines()]
    return run.returncode, run.stdout.decode("utf-8"), messages


def check_calls(check, zorvcli, data):
    out, log = SampleRun(data, {"ASSEMBLY": ASSEMBLY, "GEO": "geo/scalenc_300T16.geo"})(zorvcli, MODULE)
    refused = "zorv.changeProcess: ProcessId is not allowed for this node."
    nut = f'vertex {out["nut"]["vertex"]} (part "{out["nut"]["name"]}")'
    way = (". zorv.node.checkWorkStepAvailability(vertex, types) tells which work steps a forced process can give it, "
           "and the log line of its import why it has no other.")
    check("a refused process", out["refused"],
          f'{refused} zorv.graphManipulator.changeProcess: the process "dieBendingId" is not allowed for {nut}: the '
          f'processes allowed for it are "externalPartId"{way}')
    check("a refused process in a list names the element", out["refusedInList"],
          f'{refused} zorv.graphManipulator.changeNodesProcess: element 1 of vertexData: the process "dieBendingId" is '
          f'not allowed for {nut}: the processes allowed for it are "externalPartId"{way}')
    check("every process that the refusal lists is taken", out["allowedTaken"], [True])

    replaced = (f'got vertex 0 of the graph "{out["staleKey"]}", which a change of the graph has replaced since (the '
                f'graph is "{out["currentKey"]}" now): every change (add, changeProcess, changeImportMultiplicity and the '
                f'others) makes a new graph, so {WAY}')
    check("vertices of the graph before a change", out["stale"],
          [f"node.inputAssembly(): Invalid Vertex. zorv.node.inputAssembly {replaced}",
           f"graph.sources(): Invalid vertex. zorv.graph.sources {replaced}",
           f"graphManipulator.changeNodeThickness(): Invalid vertexObject. zorv.graphManipulator.changeNodeThickness "
           f"{replaced}"])
    check("a vertex beyond the graph's", out["beyond"],
          f"node.multiplicity(): Invalid Vertex. zorv.node.multiplicity got vertex 999 of the current graph, which has "
          f"{out['count']} vertices (0 to {out['count'] - 1}).")

    def conversion(type_name, function):
        return f'Error converting script argument of type {type_name} for function "{function}": '

    def widget(fault):
        return (conversion("zorv::api::ui::WidgetConfig", "show") + "zorv.ui.show(WidgetConfig config) takes a "
                f"WidgetConfig for config and got {fault}")
    form = out["conversions"][7][out["conversions"][7].find(" (a WidgetConfig is an object {type, content}: type one of "):]
    check("the form of a widget configuration", form.endswith(", content the members of that widget's configuration)"),
          True)
    check("arguments of the wrong kind", out["conversions"], [
        conversion("zorv::backend::VertexObject", "inputAssembly") +
        "zorv.node.inputAssembly(Vertex vertex) takes a Vertex for vertex and got undefined" + VERTEX,
        conversion("zorv::backend::VertexObject", "inputAssembly") +
        'zorv.node.inputAssembly(Vertex vertex) takes a Vertex for vertex and got the text "abc"' + VERTEX,
        conversion("std::shared_ptr<vngeo::d3::Brep const>", "faceArea") +
        "zorv.geo.brep.faceArea(Brep brep, number fd) takes a Brep for brep and got the number 5",
        conversion("std::shared_ptr<vngeo::d3::Brep const>", "faceArea") +
        "zorv.geo.brep.faceArea(Brep brep, number fd) takes a Brep for brep and got the handle of an Assembly",
        conversion("QByteArray", "toBase64") +
        "zorv.util.toBase64(ArrayBuffer data) takes an ArrayBuffer for data and got an array of 1 element",
        conversion("QByteArray", "createLayered") +
        'zorv.geo.util.createLayered(ArrayBuffer inputData) takes an ArrayBuffer for inputData and got the text '
        '"0\\nSECTION"',
        conversion("QString", "write") +
        "zorv.io.settings.write(string key, string value) got an object with the members a where it takes a string"] +
        # Each refused configuration goes on with the form of one.
        [widget(fault) + form for fault in ['an object with the members type: its type "nothing" names no widget',
                                            "the number 3: it is no object",
                                            "an object with the members content: it has no member type",
                                            "a value nested deeper than 1024 levels or holding itself"]])
    check("every widget type that the form lists is one", [e for e in out["widgetTypes"] if "names no widget" in e], [])
    check("the form lists the 14 widget types", len(out["widgetTypes"]), 14)

    lines = log.splitlines()
    begin = next(i for i, l in enumerate(lines) if "LAYERED BEGIN" in l)
    check("the kinds of STEP and GEO bytes", out["kinds"], ["assembly", "layered", True])
    check("no line of the import of a format not asked for",
          [l for l in lines[:begin] if "DXF import" in l or "GEO import" in l], [])
    said = [l.split("] ")[-1] for l in lines[begin + 1:] if "drawing" in l]
    check("bytes of neither format: undefined, and one line for both", [out.get("neither"), [l[:99] for l in said]],
          [None, ["createLayered(): the bytes hold no DXF or GEO drawing: DXF import gave no drawing: no entities; GEO"]])


def check_short_calls(check, zorvcli):
    """Too few arguments at the end of a module's run: the function named on the line of the
    call, with its signature; a call through another name leaves the line named."""
    with tempfile.TemporaryDirectory() as home:
        scripts = os.path.join(home, "scripts")
        os.makedirs(scripts)
        errors = {}
        for name, text in SHORT.items():
            with open(os.path.join(scripts, name + ".js"), "w", encoding="utf-8") as f:
                f.write(text)
            code, stdout, _ = program(zorvcli, home, ["-c", "--script-dir", scripts, "-m", name + ".js"], home)
            errors[name] = [code, json.loads(stdout.splitlines()[0])["error"]]
    at = f'In script "file://{os.path.realpath(scripts)}/'
    check("too few arguments", errors, {
        "direct": [0x04, f"{at}direct.js\" at line 2:0: Error: Insufficient arguments: "
                         "zorv.geo.util.createScene(SceneSceneData sceneData) takes 1 argument and got none (:help "
                         "zorv.geo.util.createScene describes its arguments)"],
        "alias": [0x04, f"{at}alias.js\" at line 3:0: Error: Insufficient arguments: a function of the script "
                        "objects on line 3 got fewer arguments than it takes (:help NAME shows the arguments of each)"],
        "nested": [0x04, f"{at}nested.js\" at line 2:0: Error: Insufficient arguments: "
                         "zorv.geo.assembly.fromIop(InnerOuterPolygon iop, number depth, string name) takes 3 arguments "
                         "and got 1 (:help zorv.geo.assembly.fromIop describes its arguments)"]})


def check_shell(check, zorvcli):
    """A shell line that is a function alone: called without arguments, its error says so,
    with the signature that :help shows."""
    with tempfile.TemporaryDirectory() as home:
        code, stdout, _ = program(zorvcli, home, ["-c"], home, b"zorv.geo.brep.faceArea\n")
        _, help_text, _ = program(zorvcli, home, [], home, b":help zorv.geo.brep.faceArea\n")
    result = json.loads(stdout.splitlines()[0])
    signature = [line for line in help_text.splitlines() if line.startswith("zorv.geo.brep.faceArea(")]
    check("the function alone: the exit status", code, 0x04)
    check("the function alone: the error", result["error"],
          'In script "file:1" at line 1:0: Error: Insufficient arguments: the text is the function '
          "zorv.geo.brep.faceArea itself, which a run calls with the run's arguments, here none; "
          f"{signature[0] if signature else '(no :help signature)'} takes 2: call it as zorv.geo.brep.faceArea(brep, fd) "
          "(:help zorv.geo.brep.faceArea describes its arguments)")


def check_lookups(check, zorvcli):
    """Modules and files that are not found, with where they were looked for."""
    with tempfile.TemporaryDirectory() as home:
        work = os.path.realpath(home)
        os.makedirs(os.path.join(work, "scripts"))
        rule = "A module is an absolute path of a file, or a path below --script-dir or in the built-in script library: "
        cases = [
            (["--script-dir", "/nonexistent", "-m", "report.js"],
             "report.js is none of /nonexistent/report.js (below --script-dir /nonexistent: that folder does not exist), "
             ":/js/report.js (the built-in script library)"),
            (["--script-dir", "./scriptz", "-m", "report.js"],
             f"report.js is none of ./scriptz/report.js (below --script-dir ./scriptz, from the working folder {work}: "
             "that folder does not exist), :/js/report.js (the built-in script library)"),
            (["--script-dir", "scripts", "-m", "report.js"],
             f"report.js is none of scripts/report.js (below --script-dir scripts, from the working folder {work}: no "
             "such file), :/js/report.js (the built-in script library)"),
            (["-m", "/nonexistent/report.js"], "/nonexistent/report.js is no such file: its folder /nonexistent does not "
                                               "exist"),
            (["-m", work], f"{work} is a folder"),
        ]
        for arguments, looked in cases:
            code, stdout, messages = program(zorvcli, home, arguments, work)
            module = arguments[-1]
            at = messages.index(f"Script module not found: {module}") if f"Script module not found: {module}" in messages \
                else -1
            check(f"{' '.join(arguments)}: exit status and output", [code, stdout], [0x20, ""])
            check(f"{' '.join(arguments)}: where it was looked for",
                  messages[at + 1] if 0 <= at < len(messages) - 1 else messages, rule + looked)

        code, stdout, messages = program(zorvcli, home, ["-c"], work, b'zorv.io.fs.readFile("missing/part.step")\n')
        check("a relative file that is not found", [m for m in messages if "File not found" in m],
              [f'fs.readFile(): File not found: "missing/part.step" (from the working folder "{work}")'])


def check_no_nesting(check, zorvcli, data):
    run = SampleRun(data, {"ASSEMBLY": ASSEMBLY})
    out, log = run(zorvcli, COUNTS)
    lines = log.splitlines()
    check("the count changed twice", out, [True, True])
    check("the sheet without nesting: one line, once in the run",
          len([l for l in lines if NO_NESTING.search(l)]), 1)
    check("no second line of the handler", [l for l in lines if "gets no nesting" in l], [])
    said = [DEFAULT_MATERIAL.search(l) for l in lines if DEFAULT_MATERIAL.search(l)]
    check("the default material: one line, once in the run", len(said), 1)
    if said:
        # Its call, made as it says with the last material it lists, gives the part that one.
        materials = [json.loads(t) for t in said[0].group(1).split(", ")]
        call = said[0].group(2)
        advised, advice_log = run(zorvcli, ADVICE.replace("CALL", json.dumps(call)).replace("MATERIAL",
                                                                                           json.dumps(materials[-1])))
        check("the default material's call gives the part another", [materials[0], advised],
              ["global-1.0038", {"done": True, "material": materials[-1]}])
        check("the washer's sheet of that material in the log", any(no_nesting(materials[-1]).search(l)
                                                                     for l in advice_log.splitlines()), True)

    # Each run of the request server is a run of its own: the line comes again.
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        scripts = os.path.join(home, "scripts")
        os.makedirs(work)
        os.makedirs(scripts)
        with open(os.path.join(work, ASSEMBLY), "wb") as f, open(sample(data, "step", ASSEMBLY), "rb") as source:
            f.write(source.read())
        with open(os.path.join(scripts, "counts.js"), "w", encoding="utf-8") as f:
            f.write(COUNTS.replace('"ASSEMBLY"', f'"{ASSEMBLY}"'))
        request = json.dumps({"modulePath": "counts.js", "functionName": "run", "args": []}).encode() + b"\n"
        code, stdout, messages = program(zorvcli, home, ["-s", "--io-stream", "-c", "--script-dir", scripts], work,
                                         request * 2)
        check("two requests: both succeed", [json.loads(l)["return"] for l in stdout.splitlines()],
              [[True, True], [True, True]])
        check("two requests: the line once in each", len([m for m in messages if NO_NESTING.search(m)]), 2)
        check("two requests: the default material once in each",
              len([m for m in messages if DEFAULT_MATERIAL.search(m)]), 2)

    # A hook that gives the sheet no nesting and says nothing: the handler's line names it.
    out, log = run(zorvcli, COUNTS, scripts={"src/backend_hooks_node_pre_processing.js": SILENT_HOOK})
    lines = log.splitlines()
    check("a silent hook: no line of the built-in hook", [l for l in lines if NO_NESTING.search(l)], [])
    check("a silent hook: the handler's line", len([l for l in lines if HANDLER_LINE.search(l)]) >= 1, True)


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    check_calls(check, zorvcli, data)
    check_short_calls(check, zorvcli)
    check_shell(check, zorvcli)
    check_lookups(check, zorvcli)
    check_no_nesting(check, zorvcli, data)
    check.finish("call errors: each names the function as called, what it got and the way out")


if __name__ == "__main__":
    main()
