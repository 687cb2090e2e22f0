"""Outside reference for the graph traversals: ancestors, descendants and weakly
connected components of directed graphs, computed by networkx.

Input: per graph "graph N", its arcs as lines "U V", then "probe V1 V2 ...".
Output: per probed vertex "ancestors ..." and "descendants ..." (sorted), then one line
"component ..." (sorted) per weakly connected component, in any order, then "end".
"""
import sys

import networkx as nx


def main(source, target):
    with open(source) as inp, open(target, "w") as out:
        graph = None
        for line in inp:
            words = line.split()
            if words[0] == "graph":
                graph = nx.DiGraph()
                graph.add_nodes_from(range(int(words[1])))
            elif words[0] == "probe":
                for v in map(int, words[1:]):
                    out.write("ancestors%s\n" % "".join(" %d" % x for x in sorted(nx.ancestors(graph, v))))
                    out.write("descendants%s\n" % "".join(" %d" % x for x in sorted(nx.descendants(graph, v))))
                for component in nx.weakly_connected_components(graph):
                    out.write("component%s\n" % "".join(" %d" % x for x in sorted(component)))
                out.write("end\n")
            else:
                graph.add_edge(int(words[0]), int(words[1]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
