// Packages for the parts of a packaging vertex.

import {tableRows} from "./table_utils.js";
import {isObject, sheetMaterialOf} from "./userdata_utils.js";

function sortedSides(lower, upper) {
    return [0, 1, 2].map(k => upper[k] - lower[k]).sort((a, b) => a - b);
}

function holds(row, sides) {
    const room = [row.dimX, row.dimY, row.dimZ].sort((a, b) => a - b);
    return sides.every(s => s.every((side, k) => side <= room[k] + 1e-6));
}

// The mass of one piece of a part in kg: its volume (mm³) times the density of its material
// (sheetMaterialDensity, else the table's first row).
export function partMass(vertex) {
    const assembly = zorv.node.assembly(vertex);
    if (assembly === undefined) {
        return 0;
    }
    const densities = tableRows("sheetMaterialDensity");
    const material = sheetMaterialOf(vertex);
    const row = densities.find(d => d.sheetMaterialId === material) || densities[0];
    return row === undefined ? 0 : zorv.geo.util.volume(assembly) * row.density * 1e-9;
}

// The package of a packaging vertex: the packaging row its "packagingId" names, else the
// first that holds every part's box (sides sorted, either way), else the largest; the
// weight it may take (its largest weight less its own); the mass of one piece per part.
export function packagingInput(vertex) {
    const rows = tableRows("packaging");
    if (rows.length === 0) {
        return undefined;
    }
    const sources = zorv.graph.sources(vertex);
    const sides = sources.map(s => zorv.node.assembly(s)).filter(a => a !== undefined).map(a => {
        const box = zorv.geo.util.boundingBox3d(a);
        return sortedSides(box.lower.entries, box.upper.entries);
    });
    const data = zorv.node.userData(vertex);
    const id = isObject(data) ? data.packagingId : undefined;
    let row = typeof id === "string" ? rows.find(r => r.identifier === id) : undefined;
    if (row === undefined) {
        row = rows.find(r => holds(r, sides));
    }
    if (row === undefined) {
        row = rows.reduce((a, b) => (b.dimX * b.dimY * b.dimZ > a.dimX * a.dimY * a.dimZ ? b : a));
    }
    return {
        package: {lower: {entries: [0, 0, 0]}, upper: {entries: [row.dimX, row.dimY, row.dimZ]}},
        maxWeight: Math.max(0, row.maxWeight - (row.packagingWeight || 0)),
        masses: sources.map(partMass),
    };
}
