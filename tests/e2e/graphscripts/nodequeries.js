// Calls of zorv.node on the empty graph of a fresh engine: the texts of bad arguments and
// invalid vertices, each caught and listed in call order.

// An error's text as far as it is fixed: what it goes on with to show the way out (the
// function as called with what it got, the graph of a stale vertex) is left off.
function fixedText(message) {
    return message.replace(/(: zorv\.[\w.]+(\(| got | takes )| zorv\.[\w.]+ got vertex )[\s\S]*$/, "");
}

export function run() {
    const texts = [];
    const attempt = (call) => {
        try {
            const value = call();
            texts.push({ok: value === undefined ? "undefined" : value});
        } catch (e) {
            texts.push(fixedText(e.message));
        }
    };
    const vertex = {vertex: 0, documentGraph: zorv.graph.currentUuid()};
    attempt(() => zorv.node.nodeId(42));
    attempt(() => zorv.node.nodeId(vertex));
    attempt(() => zorv.node.nodeId(vertex));
    attempt(() => zorv.node.vertexFromNodeId(7));
    attempt(() => zorv.node.vertexFromNodeId({graphNodeId: 17}));
    attempt(() => zorv.node.vertexFromNodeId([{graphNodeId: "17", x: 1}]));
    attempt(() => zorv.node.vertexFromRootId({graphNodeId: 17}));
    attempt(() => zorv.node.vertexFromRootId({graphNodeRootId: 17}));
    attempt(() => zorv.node.bendMeasurementScenes(vertex, {}));
    attempt(() => zorv.node.bendMeasurementScenes(1, {}));
    attempt(() => zorv.node.bendMeasurementScenes(vertex, 30));
    attempt(() => zorv.node.checkWorkStepAvailability(vertex, ["Sheet"]));
    attempt(() => zorv.node.dump(vertex));
    attempt(() => zorv.node.dump(1));
    for (const f of ["rootId", "multiplicity", "processId", "processType", "allowedProcessIds", "userData",
                     "deducedData", "isImport", "importMultiplicity", "workStepType", "sheetThickness",
                     "articleAttributes", "isInitial", "flipSide", "bendCorrection", "packagingContainerWeights",
                     "joining", "dieChoiceMap", "sheetFilter", "twoDimRep", "assembly", "inputAssembly",
                     "forcedProcessType", "camReplyStateIndicators", "commands", "twoDimRepTransformation",
                     "hasProblematicGeometries", "tubeProfileGeometry", "profileExtrusionLength",
                     "tubeNestingResult", "layered", "computeBendLineData", "prismBodyCamera"]) {
        attempt(() => zorv.node[f](vertex));
    }
    return texts;
}
