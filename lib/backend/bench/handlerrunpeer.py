"""Peer of the handler's run: the same schedule in Python over a networkx graph.

Usage: handlerrunpeer.py --rounds R INPUT OUTPUT. The input is "graph N STEPS HEAD" and then
one arc a line ("U V"). Vertex 0 takes HEAD results one after another, every other vertex
STEPS; a vertex is ready while all its sources have taken every step, and each last result
of a vertex looks at its targets again. The output holds the fastest round in seconds and then the number of results.
"""
import collections
import sys
import time

import networkx as nx


def run(graph, steps, head):
    wanted = {v: head if v == 0 else steps for v in graph.nodes}
    done = {v: 0 for v in graph.nodes}
    waiting = {v: graph.in_degree(v) for v in graph.nodes}
    ready = collections.deque(v for v in graph.nodes if waiting[v] == 0)
    results = 0
    while ready:
        v = ready.popleft()
        done[v] += 1
        results += 1
        if done[v] < wanted[v]:
            ready.append(v)
            continue
        for t in graph.successors(v):
            waiting[t] -= 1
            if waiting[t] == 0:
                ready.append(t)
    return results


def main():
    rounds = int(sys.argv[2])
    graph = nx.DiGraph()
    steps, head = 1, 1
    with open(sys.argv[3]) as inp:
        for line in inp:
            words = line.split()
            if words[0] == "graph":
                graph.add_nodes_from(range(int(words[1])))
                steps, head = int(words[2]), int(words[3])
            else:
                graph.add_edge(int(words[0]), int(words[1]))
    best, results = float("inf"), 0
    for _ in range(rounds):
        start = time.perf_counter()
        results = run(graph, steps, head)
        best = min(best, time.perf_counter() - start)
    with open(sys.argv[4], "w") as out:
        out.write("%.9f %d\n" % (best, results))


if __name__ == "__main__":
    main()
