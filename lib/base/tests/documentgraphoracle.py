"""Outside reference for the document graph tests: reads graphs, answers with networkx.

Input: per graph a line "graph N", then N lines "vertex V IMPORT MULTIPLICITY", then
lines "arc U V WEIGHT" in the order the arcs were added, then "end".
Output per graph: "acyclic 0|1"; per vertex "ancestors V ..." and "descendants V ..."
(sorted; V itself only when it lies on a cycle); for an acyclic graph "order ..." (depth-first finishing order from vertex 0, 1, ...
along out-arcs in insertion order) and per vertex "multiplicity V M", computed as sums of
weighted paths between the vertex and the import vertices.
"""
import sys

import networkx as nx


def path_sum(graph, start, imports, weight, forward):
    """Sum over the paths from start to an import vertex (stopping at the first import met)
    of the import multiplicity times the product of the arc weights."""
    total = 0
    stack = [(start, 1)]
    while stack:
        vertex, product = stack.pop()
        nxt = graph.successors(vertex) if forward else graph.predecessors(vertex)
        for other in nxt:
            w = weight[(vertex, other) if forward else (other, vertex)]
            if other in imports:
                total += product * w * imports[other]
            else:
                stack.append((other, product * w))
    return total


def answer(graph, imports, weight, out):
    acyclic = nx.is_directed_acyclic_graph(graph)
    out.write("acyclic %d\n" % int(acyclic))
    for v in graph.nodes:
        # The program lists a vertex among its own ancestors and descendants when it lies
        # on a cycle; networkx never does.
        below = nx.descendants(graph, v)
        own = {v} if any(s == v or v in nx.descendants(graph, s) for s in graph.successors(v)) else set()
        out.write("ancestors %d %s\n" % (v, " ".join(map(str, sorted(nx.ancestors(graph, v) | own)))))
        out.write("descendants %d %s\n" % (v, " ".join(map(str, sorted(below | own)))))
    if not acyclic:
        return
    out.write("order %s\n" % " ".join(map(str, nx.dfs_postorder_nodes(graph))))
    for v in graph.nodes:
        if v in imports:
            m = imports[v]
        else:
            m = path_sum(graph, v, imports, weight, True)
            if m == 0:
                m = path_sum(graph, v, imports, weight, False)
        out.write("multiplicity %d %d\n" % (v, m))


def main():
    with open(sys.argv[1]) as inp, open(sys.argv[2], "w") as out:
        graph = None
        for line in inp:
            words = line.split()
            if not words:
                continue
            if words[0] == "graph":
                graph, imports, weight = nx.DiGraph(), {}, {}
                graph.add_nodes_from(range(int(words[1])))
            elif words[0] == "vertex":
                if words[2] == "1":
                    imports[int(words[1])] = int(words[3])
            elif words[0] == "arc":
                u, v, w = map(int, words[1:])
                graph.add_edge(u, v)
                weight[(u, v)] = w
            elif words[0] == "end":
                answer(graph, imports, weight, out)
                out.write("end\n")


if __name__ == "__main__":
    main()
