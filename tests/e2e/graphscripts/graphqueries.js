// Queries of zorv.graph and zorv.node on the empty graph of a fresh engine, and the texts
// of bad calls, each caught and listed in call order.

// An error's text as far as it is fixed: what it goes on with to show the way out (the
// function as called with what it got, the graph of a stale vertex) is left off.
function fixedText(message) {
    return message.replace(/(: zorv\.[\w.]+(\(| got | takes )| zorv\.[\w.]+ got vertex )[\s\S]*$/, "");
}

export function run() {
    const errors = [];
    const attempt = (call) => {
        try {
            const value = call();
            errors.push({ok: value === undefined ? "undefined" : value});
        } catch (e) {
            errors.push(fixedText(e.message));
        }
    };
    const key = zorv.graph.currentUuid();
    const vertex = {vertex: 0, documentGraph: key};
    const result = {vertices: zorv.graph.vertices(), userData: zorv.graph.userData(), currentUuid: key};

    attempt(() => zorv.graph.sources(42));
    attempt(() => zorv.graph.sources("x"));
    attempt(() => zorv.graph.sources(null));
    attempt(() => zorv.graph.sources(undefined));
    attempt(() => zorv.graph.sources({vertex: 0}));
    attempt(() => zorv.graph.sources([]));
    attempt(() => zorv.graph.sources(vertex));
    attempt(() => zorv.graph.sources([vertex]));
    attempt(() => zorv.graph.sources({vertex: 0, documentGraph: key, extra: [1]}));
    attempt(() => zorv.graph.targets(vertex));
    attempt(() => zorv.graph.reaching(vertex));
    attempt(() => zorv.graph.reachable(vertex));
    attempt(() => zorv.graph.article(vertex));
    attempt(() => zorv.graph.sourceMultiplicity(1, vertex));
    attempt(() => zorv.graph.sourceMultiplicity(vertex, 1));
    attempt(() => zorv.graph.sourceMultiplicity(vertex, vertex));
    attempt(() => zorv.graph.serializeUndirectedConnectedComponent(1, 2));
    attempt(() => zorv.graph.serializeUndirectedConnectedComponent(vertex, [1]));
    attempt(() => zorv.graph.serializeUndirectedConnectedComponent(vertex, {}));
    attempt(() => zorv.graph.serialize());
    attempt(() => zorv.graph.undirectedConnectedComponents());
    attempt(() => zorv.graph.articles());
    result.errors = errors;
    return result;
}
