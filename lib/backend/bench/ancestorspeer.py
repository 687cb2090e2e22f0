"""Peer of the traversal benchmark: the ancestors of the last vertex with networkx.

Usage: ancestorspeer.py --rounds R INPUT OUTPUT. The input is "graph N" and then one arc a
line ("U V"). The graph is built once, outside the timing; the output holds the fastest
round in seconds and then the number of ancestors.
"""
import sys
import time

import networkx as nx


def main():
    rounds = int(sys.argv[2])
    graph = nx.DiGraph()
    with open(sys.argv[3]) as inp:
        for line in inp:
            words = line.split()
            if words[0] == "graph":
                graph.add_nodes_from(range(int(words[1])))
            else:
                graph.add_edge(int(words[0]), int(words[1]))
    last = graph.number_of_nodes() - 1
    best, count = float("inf"), 0
    for _ in range(rounds):
        start = time.perf_counter()
        count = len(nx.ancestors(graph, last))
        best = min(best, time.perf_counter() - start)
    with open(sys.argv[4], "w") as out:
        out.write("%.9f %d\n" % (best, count))


if __name__ == "__main__":
    main()
