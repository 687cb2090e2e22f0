// Stock tubes for tube-cutting parts.

import {lengthTolerance, numberSetting, tableRows} from "./table_utils.js";
import {isObject} from "./userdata_utils.js";

// The distance kept between parts on one tube, in mm (setting "tubeNestingDistance").
export function tubeNestingDistance() {
    return numberSetting("tubeNestingDistance", 10, false);
}

// The length at the tube's end that the machine holds and cannot cut (setting
// "tubeClampingLength").
export function tubeClampingLength() {
    return numberSetting("tubeClampingLength", 0, false);
}

function sameGeometry(a, b) {
    if (!isObject(a) || !isObject(b) || a.type !== b.type || !isObject(a.content) || !isObject(b.content)) {
        return false;
    }
    const keys = a.type === "rectangular" ? ["dimY", "dimZ", "thickness"] : ["outerRadius", "thickness"];
    return keys.every(k => typeof a.content[k] === "number" && typeof b.content[k] === "number" &&
                           Math.abs(a.content[k] - b.content[k]) <= lengthTolerance);
}

function parsedGeometry(text) {
    try {
        return JSON.parse(text);
    } catch (e) {
        return undefined;
    }
}

function named(data, key) {
    const value = isObject(data) ? data[key] : undefined;
    return typeof value === "string" && value.length > 0 ? value : undefined;
}

// The tube nesting input of a tube vertex for its tube-cutting part: the usable length of the
// longest stock tube of the part's profile (and of its material and specification when the
// part's user data names them) that is in stock and holds the part with the clamping
// length, 0 without one; the part's multiplicity; the nesting distance.
export function tubeNestingInput(tubeVertex) {
    const part = zorv.graph.targets(tubeVertex).find(t => zorv.node.workStepType(t) === "tubeCutting");
    if (part === undefined) {
        return undefined;
    }
    const geometry = zorv.node.tubeProfileGeometry(part);
    const partLength = zorv.node.profileExtrusionLength(part);
    const data = zorv.node.userData(part);
    const material = named(data, "tubeMaterialId");
    const specification = named(data, "tubeSpecificationId");
    const clamping = tubeClampingLength();
    const profiles = new Set(tableRows("tubeProfile").filter(p => sameGeometry(parsedGeometry(p.geometryJson), geometry))
                                 .map(p => p.identifier));
    const stock = tableRows("tubeStock");
    let longest = -1;
    tableRows("tube").forEach(t => {
        const held = stock.find(s => s.tubeId === t.identifier);
        if (profiles.has(t.tubeProfileId) && (material === undefined || t.tubeMaterialId === material) &&
            (specification === undefined || t.tubeSpecificationId === specification) &&
            (held === undefined || held.count > 0) && typeof partLength === "number" &&
            t.dimX + lengthTolerance >= partLength + clamping) {
            longest = Math.max(longest, t.dimX);
        }
    });
    return {
        length: longest < 0 ? 0 : Math.max(0, longest - clamping),
        multiplicity: zorv.node.multiplicity(part),
        nestingDistance: tubeNestingDistance(),
    };
}
