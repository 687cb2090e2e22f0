// Die choices of the bends of a sheet-bending vertex, from the bending tables.

import {lengthTolerance, sharedTableRows, tableRows} from "./table_utils.js";
import {sheetMaterialOf} from "./userdata_utils.js";

// The bending material of a sheet material (its sheetBendingMaterialMapping row); undefined
// when the table does not map it.
export function sheetBendingMaterialOf(sheetMaterialId) {
    const row = tableRows("sheetBendingMaterialMapping").find(r => r.sheetMaterialId === sheetMaterialId);
    return row === undefined ? undefined : row.sheetBendingMaterialId;
}

function identifierSet(rows) {
    const set = new Set();
    rows.forEach(r => set.add(r.identifier));
    return set;
}

// The thickness of the bend deduction rows that the die selector takes for a part of the
// given thickness: starting from 0, a row's thickness replaces the current one when it is
// strictly nearer the part's.
function nearestThickness(rows, thickness) {
    let nearest = 0.0;
    rows.forEach(r => {
        if (Math.abs(r.thickness - thickness) < Math.abs(nearest - thickness)) {
            nearest = r.thickness;
        }
    });
    return nearest;
}

// Rows of one bending material whose die groups exist, per material, kept as long as the
// bend deduction rows they came from are the ones in effect (a hook engine reads a table
// once; the main engine reads afresh and so sees a changed table); the selector only reads
// the rows near the part's thickness, so only those cross into native code.
let deductions = {rows: undefined, byMaterial: {}};

function materialDeductions(bendingMaterialId, upperIds, lowerIds) {
    const rows = sharedTableRows("bendDeduction");
    if (deductions.rows !== rows) {
        deductions = {rows: rows, byMaterial: {}};
    }
    const byMaterial = deductions.byMaterial;
    if (!Object.prototype.hasOwnProperty.call(byMaterial, bendingMaterialId)) {
        byMaterial[bendingMaterialId] = rows.filter(
            r => r.sheetBendingMaterialId === bendingMaterialId && upperIds.has(r.upperDieGroupId) &&
                 lowerIds.has(r.lowerDieGroupId));
    }
    return byMaterial[bendingMaterialId];
}

// The die group priorities of a bending material for a part of the given thickness: rows
// up to that thickness, the thickest first, one row per die pair.
function priorities(bendingMaterialId, thickness) {
    const rows = tableRows("dieGroupPriority").filter(
        r => r.sheetBendingMaterialId === bendingMaterialId && r.sheetThickness <= thickness + lengthTolerance);
    const ordered = rows.map((r, i) => ({r: r, i: i}));
    ordered.sort((a, b) => (b.r.sheetThickness - a.r.sheetThickness) || (a.i - b.i));
    const seen = new Set();
    const result = [];
    ordered.forEach(e => {
        const pair = e.r.upperDieGroupId + "\u0000" + e.r.lowerDieGroupId;
        if (!seen.has(pair)) {
            seen.add(pair);
            result.push(e.r);
        }
    });
    return result;
}

// The longest die that the units of each die of a group make, per group identifier.
function assembledLengths(dies, units, groupKey, dieKey) {
    const perDie = {};
    units.forEach(u => {
        perDie[u[dieKey]] = (perDie[u[dieKey]] || 0) + u.dimX * u.multiplicity;
    });
    const perGroup = {};
    dies.forEach(d => {
        const length = perDie[d.identifier] || 0;
        perGroup[d[groupKey]] = Math.max(perGroup[d[groupKey]] || 0, length);
    });
    return perGroup;
}

function segmentsLength(segments) {
    let length = 0;
    (segments || []).forEach(s => {
        const c = s.content;
        if (c !== undefined && c.from !== undefined && c.to !== undefined) {
            const a = c.from.entries, b = c.to.entries;
            length += Math.hypot(b[0] - a[0], b[1] - a[1]);
        }
    });
    return length;
}

// A database choice passes the die units when every die group of it that lists dies can
// be set up at least as long as the bend line; a group without dies is not limited.
function fitsDieUnits(choice, lineLength, upperLengths, lowerLengths) {
    if (choice.type !== "database") {
        return true;
    }
    const upper = upperLengths[choice.upperDieGroupId];
    const lower = lowerLengths[choice.lowerDieGroupId];
    return (upper === undefined || upper + lengthTolerance >= lineLength) &&
        (lower === undefined || lower + lengthTolerance >= lineLength);
}

// The choice that bends around the neutral axis at the constructed radius; the selector
// offers it too, this one stands in when the selector refused its input.
function neutralAxisChoice(query, line) {
    return {
        baseClass: {roundDeduction: query.bendAngle * query.thickness * -0.5, innerRadius: line.constructedInnerRadius},
        upperDieGroupId: "",
        lowerDieGroupId: "",
        thickness: query.thickness,
        type: "neutralAxis",
        sharpDeduction: 0,
    };
}

function samePair(a, b) {
    return a.upperDieGroupId === b.upperDieGroupId && a.lowerDieGroupId === b.lowerDieGroupId;
}

// The die choices offered for every bend of a sheet-bending vertex, best first, as a list of
// {bendDescriptor, choices}.
export function offeredDieChoices(vertex) {
    const thickness = zorv.node.sheetThickness(vertex);
    const lines = zorv.node.computeBendLineData(vertex) || [];
    if (typeof thickness !== "number" || lines.length === 0) {
        return [];
    }
    const flanges = zorv.node.computeBendLineFlangeLengths(vertex) || [];
    const upperGroups = tableRows("upperDieGroup");
    const lowerGroups = tableRows("lowerDieGroup");
    const bendingMaterial = sheetBendingMaterialOf(sheetMaterialOf(vertex));
    let options = [];
    let groupPriorities = [];
    if (bendingMaterial !== undefined) {
        const material = materialDeductions(bendingMaterial, identifierSet(upperGroups), identifierSet(lowerGroups));
        const nearest = nearestThickness(material, thickness);
        options = material.filter(r => Math.abs(r.thickness - nearest) < 0.05);
        groupPriorities = priorities(bendingMaterial, thickness);
    }
    const upperLengths = assembledLengths(tableRows("upperDie"), tableRows("upperDieUnit"), "upperDieGroupId", "upperDieId");
    const lowerLengths = assembledLengths(tableRows("lowerDie"), tableRows("lowerDieUnit"), "lowerDieGroupId", "lowerDieId");
    return lines.map(line => {
        const f = flanges.find(e => e.bendDescriptor === line.bendDescriptor);
        const query = {
            thickness: thickness,
            bendAngle: Math.abs(line.bendAngle),
            maxOpeningWidth: f === undefined ? Number.MAX_VALUE : 2 * Math.min(f.flangeLengthLhs, f.flangeLengthRhs),
        };
        const choices = zorv.cam.bend.selectDieGroups(options, upperGroups, lowerGroups, groupPriorities, query,
                                                      line.constructedInnerRadius);
        const length = segmentsLength(line.segments);
        const fitting = choices.filter(c => fitsDieUnits(c, length, upperLengths, lowerLengths));
        return {bendDescriptor: line.bendDescriptor, choices: fitting.length > 0 ? fitting : [neutralAxisChoice(query, line)]};
    });
}

// The die choice map of a sheet-bending vertex, one entry per bend in bend order: the
// vertex's current choice when it is a neutral-axis choice (kept as it is) or its die pair
// is still offered (the offered choice is taken), else the first choice offered. A vertex
// whose bends are not known (its last update failed and left it no flat part) keeps the
// choices it was given.
export function dieChoiceMap(vertex) {
    const current = zorv.node.dieChoiceMap(vertex) || [];
    if (zorv.node.computeBendLineData(vertex) === undefined && current.length > 0) {
        return current;
    }
    const result = [];
    offeredDieChoices(vertex).forEach(bend => {
        const kept = current.find(e => e.bendDescriptor === bend.bendDescriptor);
        let choice;
        if (kept !== undefined && kept.bendDieChoice.type === "neutralAxis") {
            choice = kept.bendDieChoice;
        } else if (kept !== undefined) {
            choice = bend.choices.find(c => samePair(c, kept.bendDieChoice));
        }
        result.push({bendDescriptor: bend.bendDescriptor, bendDieChoice: choice === undefined ? bend.choices[0] : choice});
    });
    return result;
}
