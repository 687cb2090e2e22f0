"""Reference answers of networkx for the graph tests: reads graphs, writes answers.

Input lines: "<n> <directed 0|1> u v u v ..." per graph. Output per graph, one line each:
connected components (undirected) or strong components (directed) as sorted vertex
lists joined by '|', then for directed graphs "dag 0|1", for undirected ones the vertices
of the 2-core, then the vertices and the edges of the cyclic core (the 2-core without its bridges).
"""
import sys
import networkx as nx


def main(inp, out):
    with open(inp) as f, open(out, "w") as o:
        for line in f:
            v = [int(x) for x in line.split()]
            n, directed, ends = v[0], v[1], v[2:]
            g = nx.DiGraph() if directed else nx.Graph()
            g.add_nodes_from(range(n))
            g.add_edges_from(zip(ends[0::2], ends[1::2]))
            comps = nx.strongly_connected_components(g) if directed else nx.connected_components(g)
            lists = sorted(sorted(c) for c in comps)
            o.write("|".join(" ".join(map(str, c)) for c in lists) + "\n")
            if directed:
                o.write("dag %d\n" % int(nx.is_directed_acyclic_graph(g)))
            else:
                core = nx.k_core(g, 2)
                o.write(" ".join(map(str, sorted(core.nodes()))) + "\n")
                bridges = set(frozenset(e) for e in nx.bridges(core))
                keep = sorted({x for e in core.edges() if frozenset(e) not in bridges for x in e})
                o.write(" ".join(map(str, keep)) + "\n")
                cycle = sorted(tuple(sorted(e)) for e in core.edges() if frozenset(e) not in bridges)
                o.write(" ".join("%d-%d" % e for e in cycle) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
