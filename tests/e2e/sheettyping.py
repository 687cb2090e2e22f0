#!/usr/bin/env python3
"""Which solids the bundled hooks take for sheet parts, through the program: a table of
solids made here (slot profiles and a round bar cut to length, a tilted 6 mm plate, an
assembly of a bent bracket with two rivet nuts and a blind rivet) and of the sheet-metal
samples, each part with the work step it gets, the steps that
zorv.node.checkWorkStepAvailability offers for it, the reason its external-part line in the
log gives for each flat-part step, and its thickness. A part that is no sheet part (thick
against its flat part, or a turned part other than a flat ring or disc) cannot be forced
into one either: zorv.graphManipulator.changeProcess refuses both flat-part processes. The
6 mm plate reads 6, forced or not, and its sheet finds the 6 mm sheets of the tables.

Usage: sheettyping.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import re
import sys

from fsscript import Checks, SampleRun

REFUSED = "zorv.changeProcess: ProcessId is not allowed for this node."
FLAT_STEPS = ["sheetCutting", "sheetBending", "tubeCutting"]

# The reasons of the two shape rules: the sheet found is thick against its flat part, or the
# solid is turned and its sheet is not the whole of it.
THICK = r"its sheet is {t} mm thick and its flat part only {w} mm: the narrower side of a sheet part's flat part " \
        r"is at least 5 times its thickness"
TURNED = r"it is a solid of revolution \(a turned part such as a rivet, nut or pin\), which is a sheet part only as " \
         r"a flat ring or disc, and its sheet of {t} mm leaves faces [0-9, ]+ out"


def thick(t, w="[0-9.]+ x [0-9.]+"):
    return THICK.format(t=re.escape(t) if t != "any" else "[0-9.]+", w=w)


# File -> part name (a prefix of it) -> (work step, offered steps, {steps of the external-part
# line: its reason, a regular expression}, thickness). The offered steps are those of
# FLAT_STEPS that checkWorkStepAvailability gives. Parts of no row are not looked at.
TABLE = {
    "slot_profile_20x20x135.step": {
        # The end faces are 135 apart: a 135 mm "sheet" whose flat part is the profile.
        "Slot profile 20x20 V-groove": ("userDefinedBase", [], {"sheetCutting": thick("135", "20 x 20")}, None),
    },
    "tslot_profile_20x20x135.step": {
        # The bottoms of two opposite slot chambers, 2 x 3.9 apart, each 6 wide and 135
        # long: measured as 7.800000000000001, read at the file's precision.
        "Slot profile 20x20 T-slot": ("userDefinedBase", [], {"sheetCutting": thick("7.8", "6 x 135")}, None),
    },
    "round_bar_22.5x135.step": {
        # Turned, but its sheet (the end discs) is all of it: the thickness decides.
        "Round bar": ("userDefinedBase", [], {"sheetCutting": thick("135", "22.5 x 22.5")}, None),
    },
    "plate_60x40x6_tilted.step": {
        "Plate 60x40x6": ("sheetCutting", ["sheetCutting"], None, 6.0),
    },
    "bracket_rivet_nuts_assembly.step": {
        "Bracket 2 mm": ("sheetBending", ["sheetBending"], None, 2.0),
        # Its hexagon makes a bent "sheet" 11 mm thick (across flats) of the body's faces.
        "Rivet nut M8": ("userDefinedBase", [], {"sheetCutting": "its sheet is not flat",
                                                 "sheetBending": thick("11", r"9\.5 x [0-9.]+")}, None),
        "Rivet nut M5": ("userDefinedBase", [], {"sheetCutting or sheetBending": TURNED.format(t="1")}, None),
        "Blind rivet": ("userDefinedBase", [], {"sheetCutting or sheetBending": TURNED.format(t=r"1\.1")}, None),
    },
    # The sheet parts of the samples keep what they were, and so do their washers and flanges.
    "openamr_MMP.01.00.00.000_Cover_assembly.STEP": {
        "MMP.01.00.00.001 Cover": ("sheetBending", ["sheetBending"], None, 0.8),
        "MMP.01.00.00.002 Cover flange": ("userDefinedBase", ["sheetBending"], None, None),
        "\u00d8\u00e0\u00e9\u00e1\u00e0 DIN 125": ("sheetCutting", ["sheetCutting"], None, 0.5),
        "\u00d8\u00e0\u00e9\u00e1\u00e0 DIN 7980": ("userDefinedBase", ["sheetCutting"], None, None),
        # The M3 nut: its hexagon is a 5.5 mm "sheet" (across flats) under a 2.4 mm high flat part.
        "\u00c3\u00e0\u00e9\u00ea\u00e0 DIN 934": ("userDefinedBase", [], {"sheetBending": thick("5.5", r"2\.4 x [0-9.]+")},
                                                   None),
    },
    "openamr_MMP.03.00.00.003_Motor_bracket.STEP": {
        "MMP.03.00.00.003 Motor bracket": ("sheetBending", ["sheetBending"], None, 2.0),
    },
    "openamr_MMP.00.00.00.001_Front_panel.STEP": {
        "MMP.00.00.00.001 Front panel": ("userDefinedBase", ["sheetBending"], None, None),
    },
    "ender3_Sheetmetal_enclosure_bottom.step": {
        "Sheetmetal enclosure bottom": ("userDefinedBase", ["sheetBending"], None, None),
    },
    "ender3_E_motor_bracket.step": {
        "E motor bracket": ("userDefinedBase", ["sheetCutting"], None, None),
    },
    # No sheet metal: a machined plate 450 wide in which a "sheet" far thicker turns up, and
    # a turned tube whose end rings are 86 apart.
    "nist_ctc_01_asme1_ap242.stp": {
        "NIST Complex Test Case 1": ("userDefinedBase", [], {"sheetCutting": thick("any")}, None),
    },
    "ender3_Support_tube.step": {
        "Support tube": ("userDefinedBase", [], {"sheetCutting or sheetBending": TURNED.format(t="86")}, None),
    },
}

MODULE = r"""
const FILES = FILES_JSON;
const FORCED = FORCED_JSON;
const STEPS = ["sheetCutting", "sheetBending", "tubeCutting"];
function nameOf(v) {
    const a = zorv.node.inputAssembly(v);
    return a === undefined ? "" : zorv.geo.assembly.name(a);
}
function attempt(f) {
    try {
        return f();
    } catch (e) {
        return e.message;
    }
}
function parts() {
    return zorv.graph.vertices().filter(v => zorv.node.inputAssembly(v) !== undefined &&
                                             !["joining", "sheet"].includes(zorv.node.workStepType(v)));
}
function add(file) {
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(file), id: "a"}}]);
}
// The sheet a part is cut from: its thickness and whether it has a nesting.
function sheetOf(v) {
    let cut = v;
    if (zorv.node.workStepType(v) === "sheetBending") {
        cut = zorv.graph.sources(v).find(s => zorv.node.workStepType(s) === "sheetCutting");
    }
    const sheet = cut === undefined ? undefined : zorv.graph.sources(cut).find(s => zorv.node.workStepType(s) === "sheet");
    return sheet === undefined ? null : {thickness: zorv.node.sheetThickness(sheet),
                                         state: Object.keys(zorv.node.camReplyStateIndicators(sheet).sheet ?
                                                            zorv.node.camReplyStateIndicators(sheet).sheet.replyStateIndicators : {}),
                                         nested: zorv.node.twoDimRep(sheet) !== undefined};
}
export function run() {
    const out = {};
    for (const file of FILES) {
        add(file);
        const rows = parts().map(v => ({name: nameOf(v), type: zorv.node.workStepType(v),
                                        thickness: zorv.node.sheetThickness(v) === undefined ? null : zorv.node.sheetThickness(v),
                                        offered: zorv.node.checkWorkStepAvailability(v, STEPS),
                                        sheet: sheetOf(v)}));
        // Each flat-part process forced on each part that should be no sheet part, on the
        // graph as imported; what a forced part became, where it was not refused.
        rows.filter(r => FORCED.some(([f, prefix]) => f === file && r.name.startsWith(prefix))).forEach(r => {
            r.forced = ["laserSheetCuttingId", "dieBendingId"].map(id => {
                add(file);
                const result = attempt(() => zorv.graphManipulator.changeProcess(parts().find(w => nameOf(w) === r.name), id, true));
                const after = parts().find(w => nameOf(w) === r.name);
                return result === true ? [zorv.node.workStepType(after), zorv.node.sheetThickness(after)] : result;
            });
        });
        add(file);
        // The plate forced to be cut (as it already is): the thickness stays 6.
        rows.filter(r => r.type === "sheetCutting" && r.name.startsWith("Plate")).forEach(r => {
            const v = parts().find(w => nameOf(w) === r.name);
            r.forced = [attempt(() => zorv.graphManipulator.changeProcess(v, "laserSheetCuttingId", true))];
            const after = parts().find(w => nameOf(w) === r.name);
            r.forcedThickness = zorv.node.sheetThickness(after);
            r.forcedSheet = sheetOf(after);
        });
        out[file] = rows;
    }
    return out;
}
"""

EXTERNAL_LINE = re.compile(r'createWorkStepTask\(\): Part "(.*)" \(vertex \d+\) is an external part: (.*)$')


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    files = list(TABLE)
    run = SampleRun(data, {f"F{i}": name for i, name in enumerate(files)})
    keys = {name: f"F{i}" for i, name in enumerate(files)}
    forced = [[keys[file], prefix] for file, rows in TABLE.items() for prefix, (kind, offered, _, _) in rows.items()
              if kind == "userDefinedBase" and offered == []]
    module = MODULE.replace("FILES_JSON", json.dumps(list(keys.values()))).replace("FORCED_JSON", json.dumps(forced))
    out, log = run(zorvcli, module)

    reasons = {}
    for line in log.splitlines():
        found = EXTERNAL_LINE.search(line)
        if found:
            steps = dict(re.findall(r"no ([a-zA-Z ]+?) work step: (.+?)(?=; no |$)", found.group(2)))
            reasons[found.group(1)] = steps

    for file, expected in TABLE.items():
        rows = out[file]
        for prefix, (kind, offered, why, thickness) in expected.items():
            found = [r for r in rows if r["name"].startswith(prefix)]
            what = f"{file}: {prefix}"
            check(f"{what}: one part", len(found), 1)
            if len(found) != 1:
                continue
            row = found[0]
            check(f"{what}: its work step", row["type"], kind)
            check(f"{what}: the steps offered", row["offered"], offered)
            if thickness is not None:
                # Exactly the number: 6, not 6.000000000000001.
                check(f"{what}: its thickness", row["thickness"], thickness)
                check(f"{what}: its sheet's thickness", row["sheet"]["thickness"], thickness)
            if why is not None:
                line = reasons.get(row["name"], {})
                for steps, pattern in why.items():
                    check(f"{what}: the reason for no {steps} work step", re.fullmatch(pattern, line.get(steps, "")) is not None,
                          True)
                    if re.fullmatch(pattern, line.get(steps, "")) is None:
                        print(f"  the line gives: {line}", file=sys.stderr)
            if kind == "userDefinedBase" and offered == []:
                # Refused with the process, the vertex and what it allows.
                check(f"{what}: no flat-part process can be forced on it",
                      [isinstance(f, str) and f.startswith(REFUSED + " zorv.graphManipulator.changeProcess: the process "
                                                           f'"{process}" is not allowed for vertex ')
                       and f'the processes allowed for it are "externalPartId".' in f
                       for f, process in zip(row.get("forced", []), ["laserSheetCuttingId", "dieBendingId"])],
                      [True, True])

    plate = [r for r in out["plate_60x40x6_tilted.step"] if r["name"].startswith("Plate")][0]
    check("the plate: forced to be cut", plate["forced"], [True])
    check("the plate: forced, it still reads 6", plate["forcedThickness"], 6.0)
    check("the plate: its sheet of the tables' 6 mm sheets is nested",
          [plate["forcedSheet"]["nested"], plate["forcedSheet"]["state"]], [True, []])
    check.finish("every solid is typed by what it is, with its reason and its thickness at the model's precision")


if __name__ == "__main__":
    main()
