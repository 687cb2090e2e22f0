#!/usr/bin/env python3
"""Every script function with one argument out of range, each call in a program of its own.

The functions are those that the program's own reference (":help") lists, so that a new
function without an entry here fails the sweep. Each has a valid call below; the sweep
makes it, then the same call with each argument in turn replaced by NaN, Infinity, -1, 0,
1e308, 2^31, 2^53, "", a value of a wrong kind (an object where a number or a text is
expected, true where an object, a list or a handle is), an array that holds itself and one
nested 100,000 deep. A call ends in one of

    refused     the function threw its error
    accepted    it returned a value (undefined included)
    SIGNAL      the program ended on a signal
    EXIT        it answered, then ended with a failing status
    HANG        the program gave no answer within the time limit

and an accepted bad value is WRONG where the parameter's range does not hold it (RANGES
below: what each kind of parameter takes, with the exceptions of single parameters).

Every other member of the script objects that a script can call (the engine offers a script
the public methods of an object's meta-object, signals and slots too) is called with five
zeros, the array that holds itself and arrays and objects nested 100,000 deep; one that is
no function of the reference and not QObject's own objectNameChanged is UNLISTED. Calls
that change the graph or the tables run in a process each, on a graph of the motor bracket
and the cover assembly; the others one process per function, and a process that ends on
a signal, ends with a failing status or hangs has its calls made again one by one, so that
each outcome is the call's.

The sweep fails on any SIGNAL, EXIT or HANG, on a WRONG or UNLISTED outcome, and on a valid call
that fails.

A run that ends on a signal keeps its trace below --traces: the module it ran, its standard
error and the core file it left (the program runs with core files allowed).

Usage: argsweep.py ZORVCLI SAMPLE_DATA_DIR [--table FILE] [--only PREFIX] [--jobs N] [--traces FOLDER]
"""

import argparse
import concurrent.futures
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from fsscript import sample
from timelimits import time_limit

TWO_31, TWO_53 = "2147483648", "9007199254740992"
BAD = [("NaN", "NaN"), ("Infinity", "Infinity"), ("-1", "-1"), ("0", "0"), ("1e308", "1e308"),
       ("2^31", TWO_31), ("2^53", TWO_53), ('""', '""')]
WRONG_SCALAR = "{a: 1}"
WRONG_COMPOUND = "true"
# Values that no conversion can take whole: the engine's own conversions recurse without a
# bound into them.
CYCLIC, DEEP = "cyclic()", "deep(100000)"
UNBOUNDED = [("cyclic", CYCLIC), ("deep", DEEP)]
# What else of a script object a script may call, and the values it is called with.
UNLISTED_ARGUMENTS = ["0, 0, 0, 0, 0", "cyclic()", "deep(100000)", "deepObject(100000)"]
# QObject's own signal: the engine offers it whatever its access; it carries a text, which
# every value converts to.
QOBJECT_MEMBERS = {"objectNameChanged"}

# Outside files the fixtures read, copied into the working folder.
SAMPLES = {"bracket.step": ("step", "openamr_MMP.03.00.00.003_Motor_bracket.STEP"),
           "cover.step": ("step", "openamr_MMP.01.00.00.000_Cover_assembly.STEP"),
           "flat.dxf": ("dxf", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF")}

PRELUDE = r"""
function v(e) { return {entries: e}; }
function seg(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function rect(w, h) {
    const c = [[0, 0], [w, 0], [w, h], [0, h]];
    return {path: c.map((p, i) => seg(p, c[(i + 1) % 4]))};
}
function cyclic() { const a = [1]; a.push(a); return a; }
function deep(n) { let d = []; for (let i = 1; i < n; ++i) d = [d]; return d; }
function deepObject(n) { let d = {}; for (let i = 1; i < n; ++i) d = {a: d}; return d; }
const memo = {};
function once(name, make) {
    if (!(name in memo)) {
        memo[name] = make();
    }
    return memo[name];
}
const poly = rect(10, 5);
const iop = {outerPolygon: rect(10, 5), innerPolygons: []};
const segs = poly.path;
const points = [v([0, 0]), v([10, 0]), v([10, 5])];
// Segments as the script functions of segment lists take them.
const lines = poly.path.map(x => ({type: "line", content: {from: x.from, to: x.to}}));
// A drawing of one layer holding a 10 x 5 rectangle, in the form scripts read drawings in.
const drawing = {layers: [{name: "0", number: 0}], layeredPaths: [{first: 0, second: poly.path.map(x => Object.assign({serialization_version: 1}, x))}],
                 layerToLayeredPathDescriptors: [[0]]};
const objectData = {zValue: 0, bendAngle: 90, innerRadius: 1, upperDieGroup: "U", lowerDieGroup: "L", sharpDeduction: 0.5};
const cs2 = {origin: v([0, 0]), unitaryMatrix: v([1, 0, 0, 1])};
const sceneData = {material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""};
const quick = {timeout: 300, numRelevantNestings: 0};
const nestInput = {parts: [{iop: iop, minCount: 1, maxCount: 2, fixedRotations: []}], targetBoundary: rect(100, 60),
                   nestingDistance: 1};
const lstParameters = {programName: "P", lttIdentifier: "X1-015-LS-N2S-30-2", sheetThickness: 1.5,
                       sheetMaterial: "1.4301", measureSheet: false, loadingSystem: "manual", evaporate: "none",
                       measuringCorner: "lowerLeft", sheetMetalStop: "lowerRight"};
const item = {type: "paragraph", content: {width: 6, text: "x", alignment: "left"}};
const portrait = {orientation: "portrait"};
const url = "http://127.0.0.1:9/";
const sqlProperties = {databaseType: "mssql", name: "c", hostName: "127.0.0.1", port: 1, databaseName: "d",
                       userName: "u", password: "p"};
const bin = {box: {lower: v([0, 0, 0]), upper: v([60, 40, 30])}, maxWeight: 30};
const dieQuery = {thickness: 2, bendAngle: 1.5, maxOpeningWidth: 20};
const plate = () => once("plate", () => zorv.geo.assembly.fromIop(iop, 2, "plate"));
const brep = () => once("brep", () => zorv.geo.assembly.brep(plate()));
const camera = () => once("camera", () => zorv.geo.assembly.computeDefaultCamera(plate()));
const cs3 = () => once("cs3", () => zorv.geo.assembly.coordinateSystem(plate()));
const scene = () => once("scene", () => zorv.geo.util.createScene(sceneData));
const dxf = () => once("dxf", () => zorv.io.fs.readFile("flat.dxf"));
const layered = () => drawing;
const flatRep = () => once("flatRep", () => zorv.cam.util.twoDimRepFromLayered(layered(), [0], [], 0.001).content.twoDimRep);
const nestRep = () => once("nestRep", () => zorv.util.getFutureResult(zorv.cam.nest2.asyncNest(nestInput, quick)));
const future = () => once("future", () => zorv.geo.assembly.asyncGltf(plate()));
const graph = () => once("graph", () => zorv.graphManipulator.add(
    [{type: "assembly", content: {data: zorv.io.fs.readFile("bracket.step"), id: "bracket"}},
     {type: "assembly", content: {data: zorv.io.fs.readFile("cover.step"), id: "cover"}}]));
// Vertices are looked up at each use: a change of the graph makes the old ones stale.
function byType(type) {
    graph();
    return zorv.graph.vertices().find(x => zorv.node.workStepType(x) === type);
}
const bent = () => byType("sheetBending");
// The initial cut part (the one whose thickness and sides may change), wherever it lies.
const cut = () => {
    graph();
    return zorv.graph.vertices().find(x => zorv.node.workStepType(x) === "sheetCutting" && zorv.node.isInitial(x));
};
const sheet = () => byType("sheet");
const joining = () => byType("joining");
const imported = () => byType("userDefinedBase");
const source = () => zorv.graph.sources(bent())[0];
const bentRep = () => once("bentRep", () => zorv.node.twoDimRep(bent()));
// A node to inject into the arc from the bent part's source to it, made before the call.
const injection = () => once("injection", () => {
    graph();
    zorv.graphManipulator.createNode("undefined", "");
    return zorv.graph.vertices().find(x => zorv.graph.sources(x).length === 0 && zorv.graph.targets(x).length === 0
                                           && zorv.node.workStepType(x) === "userDefined");
});
function outcome(call) {
    try {
        const value = call();
        let text;
        try {
            text = value === undefined ? "undefined" : JSON.stringify(value);
        } catch (e) {
            text = String(value);
        }
        return {accepted: text === undefined ? String(value) : text.slice(0, 160)};
    } catch (e) {
        return {refused: String(e.message === undefined ? e : e.message).slice(0, 300)};
    }
}
"""

# The valid call of every function: its arguments as JavaScript expressions of the prelude.
VALID = {
    "geo.assembly.coordinateSystem": ["plate()"],
    "geo.assembly.worldCoordinateSystem": ["plate()"],
    "geo.assembly.brep": ["plate()"],
    "geo.assembly.subAssemblies": ["plate()"],
    "geo.assembly.recursiveSubAssemblies": ["plate()"],
    "geo.assembly.name": ["plate()"],
    "geo.assembly.createFileContent": ["plate()", '"step"'],
    "geo.assembly.createStep": ["plate()"],
    "geo.assembly.computeDefaultCamera": ["plate()"],
    "geo.assembly.renderIntoPng": ["plate()", "camera()"],
    "geo.assembly.asyncRenderIntoPng": ["plate()", "camera()"],
    "geo.assembly.gltf": ["plate()"],
    "geo.assembly.asyncGltf": ["plate()"],
    "geo.assembly.resolvePath": ["plate()", "zorv.geo.assembly.computePath(plate(), plate())"],
    "geo.assembly.computePath": ["plate()", "plate()"],
    "geo.assembly.setEntityColors": ["plate()", "[]", "v([1, 0, 0])"],
    "geo.assembly.fromIop": ["iop", "2", '"plate"'],
    "geo.assembly.setCoordinateSystem": ["plate()", "cs3()"],
    "cam.bend.selectDieGroups": ["[]", "[]", "[]", "[]", "dieQuery", "3"],
    "cam.bend.extractBendZones": ["bentRep()"],
    "cam.bend.computeLowerDieAffectZones": ["bentRep()", "[{bendDescriptor: 0, affectDistance: 1}]"],
    "cam.bend.affectedSegments": ["bentRep()", "[{bendDescriptor: 0, affectDistance: 1}]"],
    "geo.brep.toPolyJson": ["brep()"],
    "geo.brep.area": ["brep()"],
    "geo.brep.faceArea": ["brep()", "0"],
    "geo.brep.widestGap": ["brep()"],
    "cam.laser.computeContourTime": ["poly", "833.3", "5000"],
    "cam.laser.computeSegmentsTime": ["lines", "833.3", "5000"],
    "cam.laser.computePointsTime": ["points", "833.3", "5000"],
    "cam.util.extractInnerOuterPolygons": ["flatRep()"],
    "cam.util.extractOverlappingAreas": ["flatRep()"],
    "cam.util.extractNesting": ["nestRep()"],
    "cam.util.extractNestingParts": ["nestRep()"],
    "cam.util.extractEngravings": ["flatRep()"],
    "cam.util.computeNestingBoundingBoxes": ["nestRep()"],
    "cam.util.addNestingToScene": ["scene()", "nestRep()", "{}"],
    "cam.util.twoDimRepFromLayered": ["layered()", "[0]", "[]", "0.001"],
    "cam.util.twoDimRepVolume": ["flatRep()"],
    "cam.util.boundingBox2": ["flatRep()"],
    "cam.util.createLst": ["nestRep()", "lstParameters"],
    "cam.util.createLstJob": ["nestRep()", "lstParameters"],
    "cam.util.contourAreas": ["flatRep()"],
    "classifier.classify": ["dxf()"],
    "documentCreator.clear": [],
    "documentCreator.addRow": ["[item]"],
    "documentCreator.pdf": [],
    "documentCreator.renderIntoPdf": ["[[item]]", "portrait"],
    "documentCreator.renderIntoHtml": ["[[item]]", "portrait"],
    "graph.vertices": [],
    "graph.userData": [],
    "graph.serialize": [],
    "graph.undirectedConnectedComponents": [],
    "graph.serializeUndirectedConnectedComponent": ["bent()", "{}"],
    "graph.article": ["bent()"],
    "graph.articles": [],
    "graph.sources": ["bent()"],
    "graph.targets": ["bent()"],
    "graph.reaching": ["bent()"],
    "graph.reachable": ["bent()"],
    "graph.sourceMultiplicity": ["source()", "bent()"],
    "graph.currentUuid": [],
    "graph.verticesOfType": ['"sheet"'],
    "graphManipulator.clear": [],
    "graphManipulator.add": ['[{type: "assembly", content: {data: zorv.io.fs.readFile("bracket.step"), id: "b"}}]'],
    "graphManipulator.addConstAssembly": ["plate()"],
    "graphManipulator.addConstAssemblyWithProcess": ["plate()", '"sheetCutting"', '"laserSheetCuttingId"'],
    "graphManipulator.undo": [],
    "graphManipulator.redo": [],
    "graphManipulator.clearUndoHistory": [],
    "graphManipulator.maxHistorySize": [],
    "graphManipulator.setMaxHistorySize": ["5"],
    "graphManipulator.changeImportMultiplicity": ["imported()", "2"],
    "graphManipulator.changeImportMultiplicities": ["[{vertex: imported(), multiplicity: 2}]"],
    "graphManipulator.changeNodeThickness": ["cut()", "2"],
    "graphManipulator.changeFlipSideUsage": ["cut()", "true"],
    "graphManipulator.changeBendCorrectionFlag": ["cut()", "true"],
    "graphManipulator.changeNodeUserData": ["bent()", "{k: 1}"],
    "graphManipulator.changeNodesUserData": ["[{vertex: bent(), userData: {k: 1}}]"],
    "graphManipulator.changeJoining": ["joining()", "zorv.node.joining(joining())"],
    "graphManipulator.changeDieChoiceMap": ["bent()", "zorv.node.dieChoiceMap(bent())"],
    "graphManipulator.changeSheetFilter": ["sheet()", "{ids: []}"],
    "graphManipulator.changeArticleAttributes": ["bent()", "{userData: {}}"],
    "graphManipulator.deleteReducibleComponent": ["imported()"],
    "graphManipulator.createNode": ['"manufacturing"', '"laserSheetCuttingId"'],
    "graphManipulator.createImportNode": ['"externalPart"', '"externalPartId"'],
    "graphManipulator.deleteNode": ["imported()"],
    "graphManipulator.deleteNodes": ["[imported()]"],
    "graphManipulator.changeProcess": ["bent()", "zorv.node.processId(bent())", "false"],
    "graphManipulator.changeNodesProcess": ["[{vertex: bent(), processId: zorv.node.processId(bent()), forced: false}]"],
    "graphManipulator.injectNode": ["(injection(), source())", "bent()", "injection()"],
    "graphManipulator.addArc": ["injection()", "bent()"],
    "graphManipulator.deleteArc": ["source()", "bent()"],
    "graphManipulator.changeGraphUserData": ["{k: 1}"],
    "graphManipulator.setCommands": ["bent()", "[]"],
    "io.fs.exists": ['"present.txt"'],
    "io.fs.mkpath": ['"made/deep"'],
    "io.fs.cleanFileName": ['"a:b"', '"_"'],
    "io.fs.cleanRelativeDirPath": ['"a:b/c"', '"_"'],
    "io.fs.cleanAbsoluteDirPath": ['"/a:b/c"', '"_"'],
    "io.fs.readFile": ['"present.txt"'],
    "io.fs.writeFile": ['"written.txt"', '"x"'],
    "io.fs.symlink": ['"present.txt"', '"link"'],
    "io.fs.rm": ['"present.txt"'],
    "io.fs.canonicalFilePath": ['"present.txt"'],
    "io.fs.canonicalPath": ['"present.txt"'],
    "io.fs.baseName": ['"a/b.c"'],
    "io.fs.completeBaseName": ['"a/b.c"'],
    "io.fs.createTmpDir": [],
    "geo.util.createScene": ["sceneData"],
    "geo.util.serializeScene": ["scene()"],
    "geo.util.addInnerOuterPolygonsToScene": ["scene()", "[iop]", "{}"],
    "geo.util.addPolygonsToScene": ["scene()", "[poly]", "{}"],
    "geo.util.addSegmentsToScene": ["scene()", "lines", "{}"],
    "geo.util.addBendLinesToScene": ["scene()", "false", "zorv.node.computeBendLineData(bent())",
                                     "zorv.node.computeBendLineData(bent()).map(() => objectData)"],
    "geo.util.addLabelsToScene": ["scene()", '[{position: v([1, 2]), text: "x"}]'],
    "geo.util.combineScenes": ["[scene(), scene()]"],
    "geo.util.outerPolygon": ["iop"],
    "geo.util.innerPolygons": ["iop"],
    "geo.util.circumference": ["poly"],
    "geo.util.pathLength": ["lines"],
    "geo.util.volume": ["iop"],
    "geo.util.boundingBox2d": ["iop"],
    "geo.util.boundingBox3d": ["plate()"],
    "geo.util.isIsomorphic": ["plate()", "plate()"],
    "geo.util.createCoordinateSystem": ["v([0, 0, 0])", "v([1, 0, 0])", "v([0, 1, 0])"],
    "geo.util.applyCoordinateSystem": ["cs3()", "cs3()"],
    "geo.util.invertCoordinateSystem": ["cs3()"],
    "geo.util.toProjectiveTransformationMatrix": ["cs3()"],
    "geo.util.createLayered": ["dxf()"],
    "geo.util.layers": ["layered()"],
    "geo.util.layersToScene": ["layered()", "[0]", "{}"],
    "geo.util.addLayersToScene": ["scene()", "layered()", "[0]", "{}"],
    "geo.util.layerDescriptorWithNumber": ["layered()", "0"],
    "geo.util.isLayerEmpty": ["layered()", "0"],
    "geo.util.extractInnerOuterPolygon": ["layered()"],
    "geo.util.createLayeredExtraData": ["dxf()"],
    "geo.util.layerPaths": ["layered()", "0"],
    "geo.util.renderScene": ["scene()", '"svg"', "{}"],
    "geo.util.rotationMatrix": ["v([1, 0, 0])", "v([0, 1, 0])"],
    "geo.util.dump": ["iop"],
    "geo.util.createIop": ["lines"],
    "geo.util.isCircle": ["poly"],
    "geo.util.circleRadius": ["poly"],
    "geo.util.circleCenter": ["poly"],
    "geo.util.centroid": ["poly"],
    "geo.util.sceneSegments": ["scene()"],
    "geo.util.sceneSegmentsWithStyle": ["scene()", "{}"],
    "geo.util.tsp": ["points"],
    "geo.util.asyncShadow": ["plate()", "camera()"],
    "geo.util.polygonSegments": ["poly"],
    "geo.util.transformIop": ["iop", "cs2"],
    "geo.util.pathsIsomorphic": ["[lines]", "[lines]", "0.01"],
    "node.nodeId": ["bent()"],
    "node.rootId": ["bent()"],
    "node.vertexFromNodeId": ["zorv.node.nodeId(bent())"],
    "node.vertexFromRootId": ["zorv.node.rootId(bent())"],
    "node.multiplicity": ["bent()"],
    "node.processId": ["bent()"],
    "node.processType": ["bent()"],
    "node.allowedProcessIds": ["bent()"],
    "node.userData": ["bent()"],
    "node.deducedData": ["bent()"],
    "node.isImport": ["bent()"],
    "node.importMultiplicity": ["imported()"],
    "node.workStepType": ["bent()"],
    "node.sheetThickness": ["bent()"],
    "node.articleAttributes": ["bent()"],
    "node.isInitial": ["bent()"],
    "node.flipSide": ["cut()"],
    "node.bendCorrection": ["cut()"],
    "node.packagingContainerWeights": ["bent()"],
    "node.joining": ["joining()"],
    "node.dieChoiceMap": ["bent()"],
    "node.sheetFilter": ["sheet()"],
    "node.checkWorkStepAvailability": ["bent()", '["sheetBending"]'],
    "node.twoDimRep": ["bent()"],
    "node.assembly": ["bent()"],
    "node.inputAssembly": ["imported()"],
    "node.computeBendLineData": ["bent()"],
    "node.computeBendLineFlangeLengths": ["bent()"],
    "node.bendMeasurementScenes": ["bent()", "30"],
    "node.asyncBendMeasurementScenes": ["bent()", "30"],
    "node.forcedProcessType": ["bent()"],
    "node.dump": ["bent()"],
    "node.camReplyStateIndicators": ["bent()"],
    "node.commands": ["bent()"],
    "node.twoDimRepTransformation": ["bent()"],
    "node.hasProblematicGeometries": ["bent()"],
    "node.asyncCanForceSheetMetalPart": ["imported()"],
    "node.prismBodyCamera": ["bent()"],
    "node.tubeProfileGeometry": ["bent()"],
    "node.profileExtrusionLength": ["bent()"],
    "node.tubeNestingResult": ["bent()"],
    "node.layered": ["bent()"],
    "node.sheetPartsSummary": ["sheet()"],
    "io.net.http.get": ["url"],
    "io.net.http.post": ["url", '"text/plain"', '"x"'],
    "io.net.http.put": ["url", '"text/plain"', '"x"'],
    "io.net.http.del": ["url"],
    "io.net.http.setMaxBodySize": ["1000"],
    "io.net.http.setTimeout": ["5"],
    "internal.emitGuiData": ['{type: "graphRep"}'],
    "locale.system": [],
    "locale.floatToString": ["1.5", '"de_DE"', "2"],
    "locale.decimalPoint": ['"de_DE"'],
    "cam.nest2.asyncNest": ["nestInput", "quick"],
    "cam.nest2.nestingDescriptors": ["nestRep()"],
    "cam.nest2.partDescriptors": ["nestRep()"],
    "cam.nest2.partDescriptorFromIop": ["nestRep()", "iop"],
    "cam.nest2.partDescriptorFromTwoDimRep": ["nestRep()", "flatRep()"],
    "cam.nest2.partIop": ["nestRep()", "0"],
    "cam.nest2.nesting": ["nestRep()", "0"],
    "cam.nest2.nestingBoundingBox": ["nestRep()", "0"],
    "cam.nest2.nestingTargetBoundary": ["nestRep()", "0"],
    "cam.nest2.nestingMultiplicity": ["nestRep()", "0"],
    "cam.nest2.addNestingToScene": ["scene()", "nestRep()", "0", "{}"],
    "cam.nest2.netVolumeNestedParts": ["nestRep()", "0", "0"],
    "cam.nest3.asyncNest": ["bin", "[{assembly: plate(), multiplicity: 1, mass: 1}]", "200"],
    "io.settings.read": ['"key"'],
    "io.settings.write": ['"key"', '"value"'],
    "sharedData.read": [],
    "sharedData.positionalArguments": [],
    "sharedData.write": ["{k: 1}"],
    "sharedData.scriptArgs": [],
    "io.sql.connect": ["sqlProperties"],
    "io.sql.execQuery": ['"c"', '"SELECT 1"'],
    "io.sql.listDrivers": [],
    "io.sql.execBoundQuery": ['"c"', '"SELECT ?"', "[1]"],
    "tables.get": ['"process"'],
    "tables.getDefault": ['"process"'],
    "tables.setInternalTable": ['{type: "bendDeduction", content: []}'],
    "tables.setExternalTable": ['{type: "bendDeduction", content: []}'],
    "tables.removeInternalTable": ['"bendDeduction"'],
    "tables.removeExternalTable": ['"bendDeduction"'],
    "tables.isInternalTable": ['"process"'],
    "tables.isExternalTable": ['"process"'],
    "tables.serialize": ['["process"]'],
    "tables.deserialize": ['zorv.tables.serialize(["process"])'],
    "tables.findErrors": [],
    "tables.commit": [],
    "tables.name": ['"process"'],
    "tables.toJson": ['"process"'],
    "tables.parseJson": ['"process"', 'zorv.tables.toJson("process")'],
    "tables.permissions": [],
    "tables.isStale": ['"process"'],
    "ui.openUrl": ['"https://example.com/"'],
    "ui.show": ['{type: "messageBox", content: {type: "info", title: "", text: ""}}'],
    "util.translate": ['"x"'],
    "util.toNumberString": ["1.5", "2"],
    "util.toCurrencyString": ["1.5", "2"],
    "util.toXml": ['"{\\"a\\": 1}"'],
    "util.toBase64": ['"x"'],
    "util.fromBase64": ['"eA=="'],
    "util.arrayBufferToString": ['"x"'],
    "util.stringToArrayBuffer": ['"x"'],
    "util.stringToLatin1": ['"x"'],
    "util.compress": ['"x"'],
    "util.uncompress": ['zorv.util.compress("x")'],
    "util.createFileContentFromScene": ["scene()", '"svg"'],
    "util.toKey": ["plate()"],
    "util.toNumber": ["zorv.node.nodeId(bent())"],
    "util.warn": ['"x"'],
    "util.error": ['"x"'],
    "util.info": ['"x"'],
    "util.programInfo": [],
    "util.isDebug": [],
    "util.setDebug": ["false"],
    "util.parseCsv": ['"a,b"', '","'],
    "util.getFutureResult": ["future()"],
}

# Valid calls that fail in this setting (no server, no database, no such node data); their
# bad values are still swept, and their accepted bad values are judged as usual.
VALID_MAY_FAIL = {
    "io.net.http.get", "io.net.http.post", "io.net.http.put", "io.net.http.del", "io.sql.connect",
    "io.sql.execQuery", "io.sql.execBoundQuery", "tables.commit", "internal.emitGuiData", "ui.show",
    "graphManipulator.setCommands", "geo.util.circleRadius", "geo.util.circleCenter", "node.prismBodyCamera",
    "node.tubeProfileGeometry", "node.profileExtrusionLength", "node.tubeNestingResult", "node.layered",
    "node.commands", "node.packagingContainerWeights", "graphManipulator.changeSheetFilter", "geo.util.dump",
    "node.dump", "node.allowedProcessIds",
}

# What a parameter takes, by the type its reference names:
#   any      every value (it converts to the parameter's kind by the documented rules)
#   finite   numbers that are finite: NaN and Infinity refused
#   text     a text, or a number (which converts to its text); an object refused
#   strict   only a value of its kind: every bad value refused
KIND_OF_TYPE = {"number": "finite", "string": "text", "boolean": "any", "ArrayBuffer": "text", "unknown": "any"}

# Parameters whose range is narrower or wider than their kind's, by (function, parameter).
RANGES = {
    # Any number has its text.
    ("util.toNumberString", "value"): "any", ("util.toCurrencyString", "value"): "any",
    ("locale.floatToString", "value"): "any",
    # Counts and descriptors: whole numbers from 0 within what the object holds.
    ("util.toNumberString", "digits"): "count", ("util.toCurrencyString", "digits"): "count",
    ("locale.floatToString", "precision"): "count",
    ("geo.brep.faceArea", "fd"): "index", ("cam.nest2.partIop", "partDescriptor"): "index",
    ("geo.util.layerDescriptorWithNumber", "layerNumber"): "integer",
    ("geo.util.isLayerEmpty", "layerDescriptor"): "index", ("geo.util.layerPaths", "layerDescriptor"): "index",
    ("graphManipulator.setMaxHistorySize", "maxSize"): "count",
    ("graphManipulator.changeImportMultiplicity", "multiplicity"): "positiveCount",
    ("cam.nest3.asyncNest", "timeLimitInMilliseconds"): "count",
    # A limit of bytes: one as large as a double counts exactly stands for none in practice.
    ("io.net.http.setMaxBodySize", "bytes"): "limit",
    # Sizes above 0.
    ("geo.assembly.fromIop", "depth"): "signedSize", ("node.bendMeasurementScenes", "fontSize"): "size",
    ("node.asyncBendMeasurementScenes", "fontSize"): "size",
    ("graphManipulator.changeNodeThickness", "thickness"): "size",
    ("cam.laser.computeContourTime", "vMax"): "size", ("cam.laser.computeContourTime", "aMax"): "size",
    ("cam.laser.computeSegmentsTime", "vMax"): "size", ("cam.laser.computeSegmentsTime", "aMax"): "size",
    ("cam.laser.computePointsTime", "vMax"): "size", ("cam.laser.computePointsTime", "aMax"): "size",
    ("io.net.http.setTimeout", "seconds"): "size",
    ("cam.bend.selectDieGroups", "innerRadius"): "nonNegativeLength",
    ("cam.util.twoDimRepFromLayered", "tolerance"): "size", ("geo.util.pathsIsomorphic", "tol"): "nonNegative",
    # An area that a hole can have: from 0 to beyond every sheet (1e8 mm²).
    ("cam.nest2.netVolumeNestedParts", "innerContourAreaThreshold"): "area",
    # Any value is classified: one without bytes as empty content; the readers of bytes
    # answer a value they cannot read as nothing read.
    ("classifier.classify", "data"): "any", ("tables.deserialize", "data"): "any",
    # Texts that name something: the empty one names nothing, which addConstAssemblyWithProcess
    # refuses; a created node takes any text as its process id, unknown ones logged.
    ("graphManipulator.createNode", "processId"): "idText",
    ("graphManipulator.createImportNode", "processId"): "idText",
    ("graphManipulator.addConstAssemblyWithProcess", "processId"): "processId",
    # The bytes of a drawing, only as bytes.
    ("geo.util.createLayered", "inputData"): "strict", ("geo.util.createLayeredExtraData", "inputData"): "strict",
}
for _name in ("nestingDescriptor",):
    for _function in ("nesting", "nestingBoundingBox", "nestingTargetBoundary", "nestingMultiplicity",
                      "addNestingToScene", "netVolumeNestedParts"):
        RANGES[(f"cam.nest2.{_function}", _name)] = "index"

# Which bad values a range takes (the others must be refused); "" is no number, {a: 1} no
# number and no text, by the documented conversion rules.
TAKES = {
    "any": {"NaN", "Infinity", "-1", "0", "1e308", TWO_31, TWO_53, '""', WRONG_SCALAR, CYCLIC, DEEP},
    "finite": {"-1", "0", "1e308", TWO_31, TWO_53},
    "integer": {"-1", "0"},
    "number": {"Infinity", "-1", "0", "1e308", TWO_31, TWO_53},
    "nonNegative": {"0", "1e308", TWO_31, TWO_53},
    "nonNegativeLength": {"0"},
    "area": {"0"},
    "size": set(),
    "signedSize": {"-1"},
    "count": {"0"},
    "limit": {TWO_31, TWO_53},
    "positiveCount": set(),
    "index": {"0"},
    "text": {"NaN", "Infinity", "-1", "0", "1e308", TWO_31, TWO_53, '""'},
    "processId": set(),
    "idText": {'""'},
    "strict": set(),
}

def parse_signature(line):
    """'zorv.a.b(T1 p1, T2 p2)' -> ('a.b', [(T1, p1), (T2, p2)])."""
    head, _, rest = line.partition("(")
    inner = rest.rsplit(")", 1)[0]
    parameters, depth, current = [], 0, ""
    for c in inner:
        if c == "," and depth == 0:
            parameters.append(current.strip())
            current = ""
            continue
        depth += c in "(<[" and 1 or 0
        depth -= c in ")>]" and 1 or 0
        current += c
    if current.strip():
        parameters.append(current.strip())
    return head[len("zorv."):], [tuple(p.rsplit(" ", 1)) for p in parameters]


def reference(zorvcli, home):
    """Every function of the program's reference with its parameters, in the reference's order."""
    env = environment(home)
    overview = shell(zorvcli, env, [":help"])
    modules = re.findall(r"^  (zorv\.\S+)", overview, re.M)
    listing = shell(zorvcli, env, [f":help {m}" for m in modules])
    names = []
    for module, block in re.findall(r"\n(zorv\.[\w.]+)\n\n[^\n]*\n\nAvailable functions:\n\n((?:  \S+ +[^\n]*\n)*)",
                                    listing):
        names += [f"{module}.{line.split()[0]}" for line in block.splitlines()]
    signatures = shell(zorvcli, env, [f":help {n}" for n in names])
    functions = [parse_signature(line) for line in re.findall(r"^zorv\.[\w.]+\(.*\)$", signatures, re.M)]
    if len(functions) != len(names) or not names:
        sys.exit(f"the reference lists {len(names)} functions, {len(functions)} signatures were read")
    return functions


def environment(home):
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                TMPDIR=os.path.join(home, "tmp"), LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")


def shell(zorvcli, env, lines):
    run = subprocess.run([zorvcli, "-c"], input="\n".join(lines).encode() + b"\n", env=env, capture_output=True,
                         timeout=time_limit(300))
    return run.stdout.decode("utf-8", errors="replace")


def kind(function, parameter, type_text):
    return RANGES.get((function, parameter), KIND_OF_TYPE.get(type_text, "strict"))


def calls_of(function, parameters):
    """The valid call and the bad ones: (label, parameter index or None, bad value, JS call)."""
    valid = VALID[function]
    out = [("valid", None, None, f"zorv.{function}({', '.join(valid)})")]
    for i, (type_text, name) in enumerate(parameters):
        scalar = KIND_OF_TYPE.get(type_text, "strict") != "strict"
        for label, value in BAD + [("wrong kind", WRONG_SCALAR if scalar else WRONG_COMPOUND)] + UNBOUNDED:
            args = list(valid)
            args[i] = value
            out.append((label, i, value, f"zorv.{function}({', '.join(args)})"))
    return out


def module_text(calls):
    body = ",\n".join(f"    () => {call}" for _, _, _, call in calls)
    return PRELUDE + "const CALLS = [\n" + body + "\n];\n" + r"""
export function run() {
    const out = [];
    for (const call of CALLS) {
        out.push(outcome(call));
    }
    return out;
}
"""


def allow_core_files():
    """In the program's process before it starts: core files as large as the hard limit allows."""
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def is_core_file(path):
    """Whether the file is an ELF core file (ELF type 4), whatever its name."""
    try:
        with open(path, "rb") as f:
            header = f.read(18)
    except OSError:
        return False
    return len(header) == 18 and header[:4] == b"\x7fELF" and header[16:18] in (b"\x04\x00", b"\x00\x04")


class Runner:
    """Runs modules in fresh homes with the sample files in the working folder. A run that
    ends on a signal leaves its trace in a folder of its own below `traces`: the module, the
    program's standard error and the core file that the kernel wrote into the working folder
    (or a note of where the core pattern sends it)."""

    def __init__(self, zorvcli, data, limit, traces):
        self.zorvcli = zorvcli
        self.data = data
        self.limit = limit
        self.traces = traces
        self.lock = threading.Lock()
        self.kept = 0

    def keep_trace(self, work, module, stderr, number):
        """Moves what the run that ended on signal `number` left into a trace folder, named
        back."""
        with self.lock:
            self.kept += 1
            folder = os.path.join(self.traces, f"{time.strftime('%Y%m%d-%H%M%S')}-{os.getpid()}-{self.kept}"
                                  f"-{signal.Signals(number).name}")
        os.makedirs(folder)
        shutil.copy(module, folder)
        with open(os.path.join(folder, "stderr.txt"), "wb") as f:
            f.write(stderr)
        cores = [name for name in os.listdir(work) if is_core_file(os.path.join(work, name))]
        for name in cores:
            shutil.move(os.path.join(work, name), os.path.join(folder, name))
        with open("/proc/sys/kernel/core_pattern") as f:
            pattern = f.read().strip()
        with open(os.path.join(folder, "README.txt"), "w") as f:
            f.write(f"program: {self.zorvcli}\nsignal: {signal.Signals(number).name}\nmodule: {os.path.basename(module)}\n")
            f.write("".join(f"core file: {name} (gdb {self.zorvcli} {name})\n" for name in cores) or
                    f"no core file in the working folder: the kernel's core pattern is {pattern!r}, the core size "
                    f"limit {resource.getrlimit(resource.RLIMIT_CORE)[1]}\n")
        return folder

    def run(self, calls, text=None):
        """The outcome of each call (or the value of the module text, when given), or None for
        all when the program did not end normally: then ("SIGNAL", "n, trace kept in FOLDER"), ("HANG", None)
        and the like."""
        with tempfile.TemporaryDirectory() as home:
            work = os.path.join(home, "work")
            scripts = os.path.join(home, "scripts")
            for folder in (work, scripts, os.path.join(home, "tmp")):
                os.makedirs(folder)
            for name, parts in SAMPLES.items():
                shutil.copy(sample(self.data, *parts), os.path.join(work, name))
            with open(os.path.join(work, "present.txt"), "w") as f:
                f.write("present")
            with open(os.path.join(scripts, "sweep.js"), "w", encoding="utf-8") as f:
                f.write(module_text(calls) if text is None else text)
            try:
                done = subprocess.run([self.zorvcli, "-c", "--script-dir", scripts, "-m", "sweep.js"],
                                      env=environment(home), cwd=work, capture_output=True, preexec_fn=allow_core_files,
                                      timeout=time_limit(self.limit * max(1, len(calls)) ** 0.5 + self.limit))
            except subprocess.TimeoutExpired:
                return None, ("HANG", None)
            if done.returncode < 0:
                kept = self.keep_trace(work, os.path.join(scripts, "sweep.js"), done.stderr, -done.returncode)
                return None, ("SIGNAL", f"{-done.returncode}, trace kept in {kept}")
            lines = done.stdout.decode("utf-8", errors="replace").splitlines()
            try:
                result = json.loads(lines[0])
            except (IndexError, ValueError):
                return None, ("NO ANSWER", done.returncode)
            if result.get("type") != "Success":
                return None, ("SCRIPT FAILED", result.get("error", "")[:200])
            # An answer followed by a failing status: what ended the program after the module
            # returned (a sanitizer's report of a leak or of memory misused on the way out).
            if done.returncode != 0:
                errors = done.stderr.decode("utf-8", errors="replace").strip().splitlines()
                return None, ("EXIT", f"status {done.returncode}: {' / '.join(errors[-3:])[:300]}")
            return result["return"], None

    def outcomes(self, calls):
        """One outcome per call; a group that does not end normally is made again call by call."""
        results, failure = self.run(calls)
        if results is not None:
            return results
        if len(calls) == 1:
            return [{failure[0]: failure[1]}]
        return [self.outcomes([c])[0] for c in calls]


def unlisted_members(runner, functions):
    """The members of each script object that a script can call and the reference does not
    list, by the object's path."""
    listed = {"zorv": ["throwError", "quit", "version"]}
    for function, _ in functions:
        module, name = function.rsplit(".", 1)
        listed.setdefault("zorv." + module, []).append(name)
    text = PRELUDE + "const LISTED = " + json.dumps(listed) + ";\n" + r"""
export function run() {
    const out = {};
    for (const [path, names] of Object.entries(LISTED)) {
        const object = path.split(".").slice(1).reduce((o, part) => o[part], zorv);
        out[path] = Object.getOwnPropertyNames(object).filter(n => typeof object[n] === "function" && !names.includes(n));
    }
    return out;
}
"""
    found, failure = runner.run([], text)
    if failure is not None:
        sys.exit(f"the members of the script objects could not be listed: {failure}")
    return found


def unlisted_calls(path, member):
    return [(args, None, args, f"{path}.{member}({args})") for args in UNLISTED_ARGUMENTS]


def judge_unlisted(path, member, calls, results):
    rows = []
    for (label, _, _, _), result in zip(calls, results):
        verdict = next(iter(result))
        if verdict in ("refused", "accepted"):
            verdict = verdict if member in QOBJECT_MEMBERS else "UNLISTED"
        rows.append({"function": f"{path[len('zorv.'):] if path != 'zorv' else ''}.{member} (unlisted)".lstrip("."),
                     "parameter": "", "range": "", "value": label, "verdict": verdict,
                     "detail": result.get("refused", result.get("accepted", json.dumps(result)))})
    return rows


def changes_state(function):
    return function.startswith(("graphManipulator.", "tables.", "io.fs.", "io.settings.", "sharedData.",
                                "documentCreator."))


def judge(function, parameters, calls, results):
    rows = []
    for (label, index, value, call), result in zip(calls, results):
        if index is None:
            name, range_ = "", ""
            verdict = "refused" if "refused" in result else "accepted" if "accepted" in result else None
            if "refused" in result and function not in VALID_MAY_FAIL:
                verdict = "VALID FAILS"
        else:
            type_text, name = parameters[index]
            range_ = kind(function, name, type_text)
            verdict = "refused" if "refused" in result else "accepted" if "accepted" in result else None
            # The graph manipulator answers a change it refuses with false.
            if verdict == "accepted" and function.startswith("graphManipulator.") and result["accepted"] == "false":
                verdict = "refused"
            if verdict == "accepted" and value not in TAKES[range_]:
                verdict = "WRONG"
        if verdict is None:
            verdict = next(iter(result))
        rows.append({"function": function, "parameter": name, "range": range_, "value": label, "verdict": verdict,
                     "detail": result.get("refused", result.get("accepted", json.dumps(result)))})
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zorvcli")
    parser.add_argument("data")
    parser.add_argument("--table")
    parser.add_argument("--only", default="")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--limit", type=float, default=30.0, help="seconds a call may take")
    parser.add_argument("--traces", default="argsweep-traces",
                        help="folder that keeps the module, the log and the core file of each run ended by a signal")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as home:
        functions = reference(options.zorvcli, home)
    missing = [f for f, _ in functions if f not in VALID]
    extra = sorted(set(VALID) - {f for f, _ in functions})
    if missing or extra:
        sys.exit(f"functions without a valid call: {missing}; valid calls of no function: {extra}")
    for (function, parameter), range_ in RANGES.items():
        if not any(f == function and any(n == parameter for _, n in p) for f, p in functions):
            sys.exit(f"a range for a parameter that does not exist: {function} {parameter}")

    runner = Runner(options.zorvcli, options.data, options.limit, os.path.abspath(options.traces))
    unlisted = [] if options.only else [(path, member) for path, members in unlisted_members(runner, functions).items()
                                        for member in members]
    jobs = []
    for function, parameters in functions:
        if not function.startswith(options.only):
            continue
        calls = calls_of(function, parameters)
        groups = [[c] for c in calls] if changes_state(function) else [calls]
        jobs += [(function, parameters, group) for group in groups]
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        futures = [(job, pool.submit(runner.outcomes, job[2])) for job in jobs]
        unlisted_futures = [(path, member, unlisted_calls(path, member)) for path, member in unlisted]
        unlisted_futures = [(path, member, calls, pool.submit(runner.outcomes, calls))
                            for path, member, calls in unlisted_futures]
        for (function, parameters, group), future in futures:
            rows += judge(function, parameters, group, future.result())
        for path, member, calls, future in unlisted_futures:
            rows += judge_unlisted(path, member, calls, future.result())

    counts = {}
    for row in rows:
        counts[row["verdict"]] = counts.get(row["verdict"], 0) + 1
    if options.table:
        with open(options.table, "w", encoding="utf-8") as f:
            f.write("| function | parameter | range | value | outcome | detail |\n|---|---|---|---|---|---|\n")
            for row in rows:
                detail = row["detail"].replace("|", "\\|").replace("\n", " ")[:120]
                f.write(f"| {row['function']} | {row['parameter']} | {row['range']} | {row['value']} | "
                        f"{row['verdict']} | {detail} |\n")
    bad = [r for r in rows if r["verdict"] not in ("refused", "accepted")]
    summary = ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))
    if bad:
        sys.exit("\n".join(f"{r['verdict']}: {r['function']}({r['parameter']} = {r['value']}): {r['detail'][:200]}"
                           for r in bad) + f"\n{len(rows)} calls: {summary}")
    print(f"argument sweep: {len(rows)} calls of {len({r['function'] for r in rows})} functions: {summary}")


if __name__ == "__main__":
    main()
