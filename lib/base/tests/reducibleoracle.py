"""Outside reference for the reducible component: reads graphs, answers with networkx.

Input per graph: "graph N", lines "arc U V", "start V", "end". Output per graph: one line
with the vertices of the component, sorted. The component is the least fixed point of two
rules: a vertex all of whose successors lie in the set joins it, and so does a vertex all
of whose predecessors lie in it (only vertices next to the set are considered).
"""
import sys

import networkx as nx


def component(graph, start):
    members = {start}
    changed = True
    while changed:
        changed = False
        border = set()
        for v in members:
            border.update(graph.predecessors(v))
            border.update(graph.successors(v))
        for v in border - members:
            succ = set(graph.successors(v))
            pred = set(graph.predecessors(v))
            if (succ and succ <= members) or (pred and pred <= members):
                members.add(v)
                changed = True
    return sorted(members)


def main():
    with open(sys.argv[1]) as source, open(sys.argv[2], "w") as out:
        graph = None
        start = None
        for line in source:
            words = line.split()
            if not words:
                continue
            if words[0] == "graph":
                graph = nx.DiGraph()
                graph.add_nodes_from(range(int(words[1])))
            elif words[0] == "arc":
                graph.add_edge(int(words[1]), int(words[2]))
            elif words[0] == "start":
                start = int(words[1])
            elif words[0] == "end":
                out.write(" ".join(str(v) for v in component(graph, start)) + "\n")


if __name__ == "__main__":
    main()
