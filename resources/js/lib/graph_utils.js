// Graph-wide values of the document graph.

// Hook: the graph's user data with its "name" set to the given name when it has none yet
// (missing or empty); throws "Empty name" when neither the graph nor the name gives one.
export function setProjectNameIfEmpty(name) {
    const current = zorv.graph.userData();
    const data = current !== null && typeof current === "object" && !Array.isArray(current) ? current : {};
    const has = typeof data.name === "string" && data.name.length > 0;
    if (!has) {
        const given = typeof name === "string" ? name : "";
        if (given.length === 0) {
            throw new Error("Empty name");
        }
        data.name = given;
    }
    return data;
}
