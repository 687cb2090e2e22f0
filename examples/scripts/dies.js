// examples/scripts/dies.js: the die choice of each bend of a part, and a bend changed to a
// neutral-axis choice (no dies: the deduction of a bend around the sheet's middle surface).
import {importStep} from "./inputs.js";
import {vertexOf} from "./drawings.js";

export function run() {
    zorv.graphManipulator.clear();
    importStep("tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP");
    const bending = vertexOf("sheetBending");
    // One entry per bend: {bendDescriptor, bendDieChoice: {type, upperDieGroupId, lowerDieGroupId,
    // thickness, sharpDeduction, baseClass: {innerRadius, roundDeduction}}}.
    const choices = zorv.node.dieChoiceMap(bending);
    const [bend] = zorv.node.computeBendLineData(bending).filter(b => b.bendDescriptor === 0);
    // selectDieGroups over no table rows gives the neutral-axis choice alone.
    const query = {thickness: zorv.node.sheetThickness(bending), bendAngle: Math.abs(bend.bendAngle), maxOpeningWidth: 60};
    const [neutral] = zorv.cam.bend.selectDieGroups([], [], [], [], query, bend.constructedInnerRadius);
    const changed = choices.map(c => c.bendDescriptor === 0 ? {bendDescriptor: 0, bendDieChoice: neutral} : c);
    const done = zorv.graphManipulator.changeDieChoiceMap(bending, changed);
    // The change made a new graph: read the vertex again.
    const types = zorv.node.dieChoiceMap(vertexOf("sheetBending")).map(c => c.bendDieChoice.type);
    return {done: done, before: choices.map(c => c.bendDieChoice.upperDieGroupId + " / " + c.bendDieChoice.lowerDieGroupId),
            after: types};
}
