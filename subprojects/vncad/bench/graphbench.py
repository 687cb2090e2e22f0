#!/usr/bin/python3
"""Times networkx on the graphs of the sheet-model graph benchmarks.

Arguments: what (components, strong, core), the input file ("<n> u v u v ..." on one
line), the answer file, the number of rounds. Answers the fastest round in seconds, then
the number of components (or of cyclic-core vertices).
"""

import sys
import time

import networkx as nx


def run(what, n, ends):
    if what == "strong":
        g = nx.DiGraph()
        g.add_nodes_from(range(n))
        g.add_edges_from(zip(ends[0::2], ends[1::2]))
        start = time.perf_counter()
        count = sum(1 for _ in nx.strongly_connected_components(g))
        return time.perf_counter() - start, count
    g = nx.Graph()
    g.add_nodes_from(range(n))
    g.add_edges_from(zip(ends[0::2], ends[1::2]))
    start = time.perf_counter()
    if what == "components":
        count = sum(1 for _ in nx.connected_components(g))
    else:
        core = nx.k_core(g, 2)
        bridges = set(frozenset(e) for e in nx.bridges(core))
        count = len({x for e in core.edges() if frozenset(e) not in bridges for x in e})
    return time.perf_counter() - start, count


def main():
    what, source, answer, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    values = [int(x) for x in open(source).read().split()]
    n, ends = values[0], values[1:]
    best, count = None, 0
    for _ in range(rounds):
        elapsed, count = run(what, n, ends)
        best = elapsed if best is None else min(best, elapsed)
    with open(answer, "w") as out:
        out.write("%.9f %d\n" % (best, count))


if __name__ == "__main__":
    main()
