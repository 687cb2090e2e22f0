#!/usr/bin/env python3
"""zorv.ui through the program: a valid configuration of each of the fourteen widget types
is read whole and answered at once without a result (undefined), with and without --sync;
malformed configurations give exactly show's conversion error, configurations that read
against the odds give undefined, openUrl hands any text on, and --profile counts failed
calls too. The configurations use an imported STEP part and a layered DXF drawing.

Usage: uiscript.py ZORVCLI SOURCE_DIR
"""

import os
import re
import shutil
import sys
import tempfile

from fsscript import ATTEMPT, Checks, conversion, run_module

WIDGET_TYPES = ["assemblyView", "attachmentEditor", "bendingToolEditor", "calcParamEditor", "fileDialog",
                "formEditor", "geometrySelector", "geometryColorSelector", "joiningSequenceEditor",
                "layeredImportDialog", "messageBox", "processSelector", "sheetFilterEditor", "sheetTappingEditor"]

# The configuration's type as the help names it, not the union of its fourteen contents.
SHOW_ERROR = conversion("zorv::api::ui::WidgetConfig", "show")

# Builds the valid configuration of each type (`valid`), then variations of them. Every
# variation is a [label, configuration] pair; the result is the label with what show gave.
MODULE = ATTEMPT + r"""
function clone(value) {
    // Handles are plain objects, so a JSON copy keeps them.
    return JSON.parse(JSON.stringify(value));
}
function dieChoice(version, sharp) {
    const choice = {baseClass: {serialization_version: 1, roundDeduction: 1.5, innerRadius: 2},
                    upperDieGroupId: "U1", lowerDieGroupId: "L1", thickness: 2, type: "database"};
    if (version !== undefined) choice.serialization_version = version;
    if (sharp) choice.sharpDeduction = 0.5;
    return choice;
}
function withExtraKeys(value) {
    if (Array.isArray(value)) return value.map(withExtraKeys);
    if (value === null || typeof value !== "object") return value;
    const out = {};
    for (const key of Object.keys(value)) out[key] = withExtraKeys(value[key]);
    if (!("_type" in value)) out.extraKey = [1, {x: 2}];
    return out;
}
function importPart() {
    const added = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("part.step"), id: "part"}}]);
    return zorv.node.inputAssembly(added[0].vertices[0]);
}
export function run() {
    const assembly = importPart();
    const layered = zorv.geo.util.createLayered(zorv.io.fs.readFile("drawing.dxf"));
    const scene = zorv.geo.util.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
    const rows = [
        {key: "enabled", name: "Enabled", config: {type: "checkBox", content: {initialValue: true}}},
        {key: "costs", name: "Costs", config: {type: "spinBox", content: {initialValue: 12.5, min: 0, max: 100, decimals: 1}}},
        {key: "gas", name: "Gas", config: {type: "dropDown", content: {initialValue: "n2", entries: [{id: "n2", text: "N2"}, {id: "o2", text: "O2"}]}}},
        {key: "name", name: "Name", config: {type: "lineEdit", content: {initialValue: "part"}}},
        {key: "notes", name: "Notes", config: {type: "textEdit", content: {initialValue: "a\nb"}}},
        {key: "hint", name: "Hint", config: {type: "label", content: {initialValue: "read only"}}},
    ];
    const selection = [{entities: [{assemblyPath: {indices: [0]}, descriptor: {type: "face", content: {value: 3}}},
                                   {assemblyPath: {indices: []}, descriptor: {type: "edge", content: {value: 0}}}],
                        data: {color: "#ff0000", nested: {any: [1, "two"]}}}];
    const camera = {center: {entries: [0, 0, 0]}, direction: {entries: [0, 0, -1]}, up: {entries: [0, 1, 0]}};
    const processRow = {identifier: "p1", parentIdentifier: "", type: "laserSheetCutting", name: "Laser",
                        costCenter: "", active: true, childrenActive: true, description: ""};
    const valid = {
        assemblyView: {assembly: assembly},
        attachmentEditor: {initialValue: {attachments: [{name: "a.txt", data: "aGk="}]}},
        bendingToolEditor: {input: [{bendDescriptor: 0, angle: 90, constructedInnerRadius: 2,
                                     bendDieChoices: [dieChoice(2, true), dieChoice(undefined, true)]}],
                            initialValue: {dieChoiceMap: [{serialization_version: 0, bendDescriptor: 0,
                                                           bendDieChoice: dieChoice(2, true)}]}},
        calcParamEditor: {initialValue: {materialCostsPerPiece: 3.5, setupTime: 12, unitTimePerPiece: 1,
                                         userDefinedScalePrices: [{scaleValue: 10, price: 2.5}]}},
        fileDialog: {type: "openFiles", title: "Open", defaultPath: "", filter: "*.step"},
        formEditor: {rows: rows},
        geometrySelector: {flags: {edge: true, face: false}, assembly: assembly, formEditorConfig: {rows: rows},
                           initialValue: {selection: selection}},
        geometryColorSelector: {flags: {edge: false, face: true}, assembly: assembly, formEditorConfig: {rows: []},
                                colorDataKey: "color", initialValue: {selection: selection}},
        joiningSequenceEditor: {articleName: "frame", assemblyMap: [{id: "k1", assembly: assembly}],
                                initialValue: {joining: {joiningSteps: [
                                    {entries: [{assembly: "k1", identifier: "#1"}], cameraOrientation: camera, comment: "first"},
                                    {entries: [], comment: ""}]}}},
        layeredImportDialog: {title: "Import: drawing.dxf", layered: layered, thickness: 1.5, name: "bracket", material: "1.4301"},
        messageBox: {type: "question", title: "Sure?", text: "Really?"},
        processSelector: {processTable: [processRow], supportedWorkStepTypes: ["sheetCutting", "userDefinedBase"],
                          initialValue: {processId: "p1", forced: false}},
        sheetFilterEditor: {sheets: ["s1", "s2"], initialValue: {filter: {ids: ["s1"]}}},
        sheetTappingEditor: {base64Scene: "", candidates: [{id: "candidate0", name: "#0", values: [{id: "M4", name: "M4"}]}],
                             initialValue: {selection: [{candidateId: "candidate0", valueId: "M4"}]}},
    };
    // A valid content with one change made by `edit`.
    const changed = (type, edit) => {
        const content = clone(valid[type]);
        edit(content);
        return {type: type, content: content};
    };
    const show = config => attempt(() => zorv.ui.show(config));
    const out = {};
    out.valid = WIDGET_TYPES.map(type => [type, show({type: type, content: valid[type]})]);

    const malformed = [
        ["type MessageBox", {type: "MessageBox", content: valid.messageBox}],
        ["type with a blank", {type: " messageBox", content: valid.messageBox}],
        ["type 10", {type: 10, content: valid.messageBox}],
        ["type object", {type: {}, content: valid.messageBox}],
        ["no type", {content: valid.messageBox}],
        ["no content", {type: "messageBox"}],
        ["message box under fileDialog", {type: "fileDialog", content: valid.messageBox}],
        ["a number", 5],
        ["Info", changed("messageBox", c => { c.type = "Info"; })],
        ["SheetCutting", changed("processSelector", c => { c.supportedWorkStepTypes = ["SheetCutting"]; })],
        ["CheckBox", changed("formEditor", c => { c.rows[0].config.type = "CheckBox"; })],
        ["Edge", changed("geometrySelector", c => { c.initialValue.selection[0].entities[1].descriptor.type = "Edge"; })],
        ["Database", changed("bendingToolEditor", c => { c.input[0].bendDieChoices[0].type = "Database"; })],
        ["face alone as flags", changed("geometrySelector", c => { c.flags = {face: true}; })],
        ["null assembly", changed("assemblyView", c => { c.assembly = {_type: assembly._type, _referenceId: -1}; })],
        ["scene as assembly", changed("geometryColorSelector", c => { c.assembly = scene; })],
        ["data red", changed("geometryColorSelector", c => { c.initialValue.selection[0].data = "red"; })],
        ["setupTime list", changed("calcParamEditor", c => { c.initialValue.setupTime = []; })],
        // A value that is no array is no list, not an empty one.
        ["values 5", changed("sheetTappingEditor", c => { c.candidates[0].values = 5; })],
        ["rows x", changed("formEditor", c => { c.rows = "x"; })],
        ["step without comment", changed("joiningSequenceEditor", c => { delete c.initialValue.joining.joiningSteps[0].comment; })],
        ["layered without material", changed("layeredImportDialog", c => { delete c.material; })],
        ["die choice without version and sharp deduction",
         changed("bendingToolEditor", c => { c.input[0].bendDieChoices[0] = dieChoice(undefined, false); })],
    ];
    for (const type of WIDGET_TYPES) {
        for (const key of Object.keys(valid[type])) {
            malformed.push(["no " + key + " in " + type, changed(type, c => { delete c[key]; })]);
        }
    }
    out.malformed = malformed.map(([label, config]) => [label, show(config)]);

    const accepted = [
        ["sheet filter version 7", changed("sheetFilterEditor", c => { c.initialValue.filter.serialization_version = 7; })],
        ["forced 1", changed("processSelector", c => { c.initialValue.forced = 1; })],
        ["setupTime text", changed("calcParamEditor", c => { c.initialValue.setupTime = "12.5"; })],
        ["numbers left out", changed("calcParamEditor", c => { c.initialValue = {setupTime: null, userDefinedScalePrices: []}; })],
        ["camera null", changed("joiningSequenceEditor", c => { c.initialValue.joining.joiningSteps[0].cameraOrientation = null; })],
        ["version 1 first, later without sharp deduction", changed("bendingToolEditor", c => {
            c.input[0].bendDieChoices = [dieChoice(1, false), dieChoice(undefined, false)];
            c.initialValue.dieChoiceMap[0].bendDieChoice = dieChoice(undefined, false);
        })],
        ["empty die choices", changed("bendingToolEditor", c => { c.input = []; c.initialValue.dieChoiceMap = []; })],
        ["flags as numbers", changed("geometrySelector", c => { c.flags = {edge: 1, face: 0}; })],
        ["texts as numbers", changed("fileDialog", c => { c.title = 3; c.filter = true; })],
    ];
    for (const type of WIDGET_TYPES) {
        accepted.push(["extra keys in " + type, withExtraKeys({type: type, content: valid[type]})]);
    }
    out.accepted = accepted.map(([label, config]) => [label, show(config)]);

    out.urls = [attempt(() => zorv.ui.openUrl("")), attempt(() => zorv.ui.openUrl("no url")),
                attempt(() => zorv.ui.openUrl("https://example.com/")), attempt(() => zorv.ui.openUrl({}))];
    return out;
}
""".replace("WIDGET_TYPES", repr(WIDGET_TYPES))

PROFILED = ATTEMPT + r"""
export function run() {
    return [attempt(() => zorv.ui.show(5)),
            attempt(() => zorv.ui.show({type: "messageBox", content: {type: "info", title: "", text: ""}})),
            attempt(() => zorv.ui.openUrl([])), attempt(() => zorv.ui.openUrl("x"))];
}
"""


def check_runs(check, zorvcli, part, drawing):
    for options in ([], ["--sync"]):
        label = " ".join(options) or "threads"
        with tempfile.TemporaryDirectory() as home:
            work = os.path.join(home, "work")
            os.makedirs(work)
            shutil.copy(part, os.path.join(work, "part.step"))
            shutil.copy(drawing, os.path.join(work, "drawing.dxf"))
            out, log = run_module(zorvcli, home, work, MODULE, options=options)
        check(f"{label}: every type read and answered without a result", out["valid"],
              [[name, "undefined"] for name in WIDGET_TYPES])
        for name, got in out["malformed"]:
            check(f"{label}: malformed, {name}", got, {"error": SHOW_ERROR})
        for name, got in out["accepted"]:
            check(f"{label}: accepted, {name}", got, "undefined")
        check(f"{label}: urls", out["urls"], ["undefined"] * 3 + [{"error": conversion("QString", "openUrl")}])
        # The link reaches the desktop services, which open nothing on the offscreen platform.
        check(f"{label}: link handed on", "openUrl() for 'https://example.com/'" in log, True)
        # No request that failed to read reaches the front end: each error is logged once.
        check(f"{label}: errors logged", log.count("[js]: " + SHOW_ERROR), len(out["malformed"]))


def check_profile(check, zorvcli):
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, PROFILED, options=["--profile"])
    check("profiled calls", out, [{"error": SHOW_ERROR}, "undefined", {"error": conversion("QString", "openUrl")},
                                  "undefined"])
    for key in ("ui.show", "ui.openUrl"):
        check(f"{key} counts both calls", re.search(rf"^\s*{re.escape(key)}\s+2\s", log, re.M) is not None, True)


def main():
    zorvcli, source_dir = sys.argv[1], sys.argv[2]
    data = os.path.join(source_dir, "tests", "data")
    check = Checks()
    check_runs(check, zorvcli, os.path.join(data, "step", "ender3_Support_tube.step"),
               os.path.join(data, "dxf", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"))
    check_profile(check, zorvcli)
    check.finish("zorv.ui through the program: ok")


if __name__ == "__main__":
    main()
