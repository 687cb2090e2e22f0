// Process table look-ups of the document graph handler.

// The rows of the process table in effect: the external or internal table, else the
// program's default table.
function processRows() {
    const rows = zorv.tables.get("process").content;
    return rows.length > 0 ? rows : zorv.tables.getDefault("process").content;
}

// The process type (by name) of the process row with the given identifier; undefined when
// no row has it.
export function lookUpProcessType(processId) {
    const row = processRows().find(r => r.identifier === processId);
    return row === undefined ? undefined : row.type;
}
