// Migrations of a document graph that is added to the current one. Each answers a list of
// {vertex, userData} for the vertices whose data changes.

export function updateUserData() {
    return [];
}

export function migrateSheetFilterSheetIds(sheetFilters) {
    return [];
}

export function updateDeducedData() {
    return [];
}
