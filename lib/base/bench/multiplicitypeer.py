"""Peer of the multiplicity benchmark: the multiplicity of the last vertex of a graph with
networkx, as weighted sums over the targets in topological order (targets first).

Usage: multiplicitypeer.py --rounds R INPUT OUTPUT. The input is one graph in the form of
the graph tests' oracle ("graph N", "vertex V IMPORT MULTIPLICITY", "arc U V WEIGHT",
"end"). The graph is built once, outside the timing; the output holds the fastest round in
seconds and then the multiplicity.
"""
import sys
import time

import networkx as nx


def multiplicities(graph, imports):
    m = {}
    for v in reversed(list(nx.topological_sort(graph))):
        if v in imports:
            m[v] = imports[v]
        else:
            m[v] = sum(m[t] * w for _, t, w in graph.out_edges(v, data="weight"))
    return m


def main():
    rounds = int(sys.argv[2])
    graph, imports = nx.DiGraph(), {}
    with open(sys.argv[3]) as inp:
        for line in inp:
            words = line.split()
            if words and words[0] == "graph":
                graph.add_nodes_from(range(int(words[1])))
            elif words and words[0] == "vertex" and words[2] == "1":
                imports[int(words[1])] = int(words[3])
            elif words and words[0] == "arc":
                u, v, w = map(int, words[1:])
                graph.add_edge(u, v, weight=w)
    best, value = float("inf"), 0
    last = graph.number_of_nodes() - 1
    for _ in range(rounds):
        start = time.perf_counter()
        value = multiplicities(graph, imports)[last]
        best = min(best, time.perf_counter() - start)
    with open(sys.argv[4], "w") as out:
        out.write("%.9f %d\n" % (best, value))


if __name__ == "__main__":
    main()
