// The sheet vertex from which a sheet-cutting vertex takes its sheet.

// Hook: a sheet vertex of the graph, or undefined when none suits.
export function findSheetCuttingSource(vertex) {
    return undefined;
}
