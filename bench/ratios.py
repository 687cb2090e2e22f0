#!/usr/bin/python3
"""Rows of the benchmarks' table of ratios, and the table itself.

  ratios.py hyperfine ROWS JSON WHAT INPUT   one row from a hyperfine export of two
                                             commands: the program first, its peer second
  ratios.py hyperfine-bound ROWS JSON WHAT INPUT
                                             one row from a hyperfine export of three
                                             commands: the program, its peer (the same work
                                             on fewer threads), and the longest piece of the
                                             work alone, whose median over the peer's is
                                             the bound of the speed-up
  ratios.py hyperfine-net ROWS JSON WHAT INPUT [NOTE]
                                             one row from a hyperfine export of three
                                             commands: the program, its peer, and the
                                             program running an empty module, whose
                                             median is taken off the program's
  ratios.py wrk ROWS WHAT INPUT NAME OUT NAME OUT
                                             one row from the wrk outputs of two servers
                                             (wrk.lua's lines, one a round)
  ratios.py latency ROWS WHAT INPUT NAME OUT NAME OUT
                                             one row from the slowclients.py outputs of two
                                             servers: the median time to answer a POST
  ratios.py gbench ROWS JSON                 rows from a Google Benchmark JSON output: every
                                             peer benchmark labelled
                                             "compare|PROGRAM|WHAT|INPUT" against the
                                             benchmark PROGRAM with the same arguments;
                                             the row's input is INPUT and "n = " the last
                                             argument, or with a fifth field
                                             "...|INPUT|ROW" INPUT and ROW (the row's own
                                             input and size, where the last argument is
                                             no size);
                                             one labelled "compare-peak|..." compares the
                                             counters peakMB of both (peak memory)
  ratios.py nesting ROWS JSONL [OPTIMA]      rows from the JSON lines of nesting_tracks runs:
                                             density on the strip track, sheets on B1 and B2,
                                             bins on B3 (against the optimum of the CSV
                                             OPTIMA), ours beside libnest2d; a failed run of
                                             ours is a failure row without a ratio
  ratios.py table ROWS [README]              prints the table, and writes it to README in
                                             place of the table there; the notes from the
                                             heading "## Notes on the rows" on are kept

Every ratio is the program's speed over the peer's: above 1 the program is faster. A row
whose program or peer failed (a benchmark that skipped with an error, or a peer label
without its program benchmark) shows that instead of a ratio.
"""

import datetime
import json
import os
import platform
import sys


def append(rows, row):
    with open(rows, "a") as out:
        out.write(json.dumps(row) + "\n")


def hyperfine_figure(r):
    return (f"median {r['median'] * 1000:.1f} ms (mean {r['mean'] * 1000:.1f} ± "
            f"{r['stddev'] * 1000:.1f} ms, {len(r['times'])} runs)")


def from_hyperfine(rows, export, what, source):
    program, peer = json.load(open(export))["results"][:2]
    append(rows, {"what": what, "input": source,
                  "program": program["command"], "program_figure": hyperfine_figure(program),
                  "peer": peer["command"], "peer_figure": hyperfine_figure(peer),
                  "ratio": peer["median"] / program["median"]})


def from_hyperfine_bound(rows, export, what, source):
    """The speed-up of the program over its peer (the same work on fewer threads) beside the
    bound that the third command sets, the longest piece of the work alone: the peer's median
    over the third's."""
    program, peer, longest = json.load(open(export))["results"][:3]
    speedup = peer["median"] / program["median"]
    bound = peer["median"] / longest["median"]
    append(rows, {"what": what, "input": source,
                  "program": program["command"],
                  "program_figure": (f"{hyperfine_figure(program)}; {longest['command']}: median "
                                     f"{longest['median'] * 1000:.1f} ms, a bound of {bound:.2f}x, "
                                     f"{100 * speedup / bound:.0f} % of it reached"),
                  "peer": peer["command"], "peer_figure": hyperfine_figure(peer),
                  "ratio": speedup})


def from_hyperfine_net(rows, export, what, source, note=""):
    program, peer, empty = json.load(open(export))["results"][:3]
    net = program["median"] - empty["median"]
    append(rows, {"what": what, "input": source,
                  "program": program["command"],
                  "program_figure": (f"median {program['median'] * 1000:.1f} ms less the empty module's "
                                     f"{empty['median'] * 1000:.1f} ms: {net * 1000:.1f} ms "
                                     f"({len(program['times'])} runs{'; ' + note if note else ''})"),
                  "peer": peer["command"],
                  "peer_figure": f"median {peer['median'] * 1000:.1f} ms ({len(peer['times'])} runs)",
                  "ratio": peer["median"] / net if net > 0 else float("inf")})


def wrk_figures(path):
    """The rounds of one server together: requests over the whole time, the errors of all
    rounds, and the worst round's p99 latency (the rounds' histograms are not kept)."""
    rounds = [json.loads(line[len("figures "):]) for line in open(path) if line.startswith("figures ")]
    if not rounds:
        raise SystemExit(f"no figures in the wrk output {path}")
    f = {key: sum(r[key] for r in rounds) for key in rounds[0]}
    f["p99_us"] = max(r["p99_us"] for r in rounds)
    f["rate"] = f["requests"] / (f["duration_us"] / 1e6)
    f["socket"] = f["connect"] + f["read"] + f["write"] + f["timeout"]
    return f


def from_wrk(rows, what, source, program, program_out, peer, peer_out):
    def figure(f):
        kinds = ", ".join(f"{kind} {f[kind]}" for kind in ("connect", "read", "write", "timeout") if f[kind])
        return (f"{f['rate']:,.0f} req/s, p99 {f['p99_us'] / 1000:.1f} ms (worst round), "
                f"{f['non2xx']} non-2xx, {f['socket']} socket errors" + (f" ({kinds})" if kinds else ""))

    p, q = wrk_figures(program_out), wrk_figures(peer_out)
    append(rows, {"what": what, "input": source,
                  "program": program, "program_figure": figure(p),
                  "peer": peer, "peer_figure": figure(q),
                  "ratio": p["rate"] / q["rate"]})


def from_latency(rows, what, source, program, program_out, peer, peer_out):
    def figure(f):
        return (f"median {f['median_ms']:.1f} ms, worst {f['worst_ms']:.1f} ms, "
                f"{f['answered']} of {f['posts']} answered")

    p, q = json.load(open(program_out)), json.load(open(peer_out))
    append(rows, {"what": what, "input": source,
                  "program": program, "program_figure": figure(p),
                  "peer": peer, "peer_figure": figure(q),
                  "ratio": q["median_ms"] / p["median_ms"] if p["median_ms"] > 0 else float("inf")})


UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def benchmark_arguments(name):
    """The arguments of a benchmark name: what follows its function name, without the
    run options that Google Benchmark appends."""
    parts = name.split("/")[1:]
    options = ("iterations:", "manual_time", "real_time", "min_time:", "repeats:", "threads:")
    return "/".join(p for p in parts if not p.startswith(options))


def from_gbench(rows, export):
    runs = [b for b in json.load(open(export)).get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"]
    key = lambda b: b["name"].split("/")[0] + "/" + benchmark_arguments(b["name"])
    seconds = {key(b): b["real_time"] * UNITS[b.get("time_unit", "ns")] for b in runs if "error_occurred" not in b}
    # A program benchmark that failed (its error says how) is a failure row, never a ratio.
    failures = {key(b): b.get("error_message", "failed") for b in runs if "error_occurred" in b}
    peaks = {key(b): b["peakMB"] for b in runs if "error_occurred" not in b and "peakMB" in b}
    for b in runs:
        label = b.get("label", "")
        if not label.startswith(("compare|", "compare-peak|")):
            continue
        kind, program, what, source = label.split("|", 3)
        # A fifth field names the row's own input and size in place of the last argument.
        source, _, own = source.partition("|")
        arguments = benchmark_arguments(b["name"])
        # A peer with a captured name part may stand beside a program benchmark without one.
        numeric = "/".join(p for p in arguments.split("/") if p.lstrip("-").isdigit())
        # PROGRAM may also name the program benchmark in full (function and arguments).
        keys = [program] if "/" in program else [program + "/" + arguments, program + "/" + numeric]
        mine = next((seconds[k] for k in keys if k in seconds), None)
        failed = next((failures[k] for k in keys if k in failures), None)
        size = arguments.split("/")[-1]
        row = {"what": what, "input": f"{source}: {own}" if own else
                                     f"{source}, n = {size}" if size.lstrip("-").isdigit() else source,
               "program": program,
               "peer": b["name"] if "/" in program else
                       b["name"].split("/")[0] + ("/" + arguments.split("/")[0] if numeric != arguments else "")}
        if kind == "compare-peak":
            # Peak memory: the peer's peak over the program's; above 1 the program takes less.
            mine_peak = next((peaks[k] for k in keys if k in peaks), None)
            peer_peak = b.get("peakMB")
            row["program_figure"] = (f"peak {mine_peak:.0f} MB" if mine_peak else
                                     f"failed: {failed}" if failed else "no result in this run")
            row["peer_figure"] = (f"peak {peer_peak:.0f} MB" if peer_peak and "error_occurred" not in b else
                                  f"failed: {b.get('error_message', 'failed')}")
            row["ratio"] = peer_peak / mine_peak if mine_peak and peer_peak and "error_occurred" not in b else None
            append(rows, row)
            continue
        if "error_occurred" in b or mine is None:
            # One side failed or is missing: the row says so and carries no ratio.
            row["program_figure"] = (f"{mine * 1000:.3f} ms" if mine is not None
                                     else f"failed: {failed}" if failed else "no result in this run")
            row["peer_figure"] = (f"failed: {b.get('error_message', 'failed')}" if "error_occurred" in b
                                  else f"{b['real_time'] * UNITS[b.get('time_unit', 'ns')] * 1000:.3f} ms")
            row["ratio"] = None
            append(rows, row)
            continue
        peer = b["real_time"] * UNITS[b.get("time_unit", "ns")]
        row.update({"program_figure": f"{mine * 1000:.3f} ms", "peer_figure": f"{peer * 1000:.3f} ms",
                    "ratio": peer / mine})
        append(rows, row)


def nesting_rows(rows, export, optima=None):
    runs = [json.loads(line) for line in open(export) if line.strip().startswith("{")]
    optimum = {}
    if optima and os.path.exists(optima):
        import csv
        for r in csv.DictReader(open(optima)):
            if r["optimum_bins"]:
                optimum["Op" + r["instance"]] = int(r["optimum_bins"])
    peers = {"S": "libnest2d-1.0-bisection", "B1": "libnest2d-1.0", "B2": "libnest2d-1.0", "B3": "libnest2d-1.0"}
    for at, ours in ((k, r) for k, r in enumerate(runs) if r.get("who") == "ours"):
        track, name = ours["track"], ours["instance"]
        # The peer of the same run: the first row of its kind after ours.
        peer = next((r for r in runs[at:] if r.get("instance") == name and r.get("track") == track
                     and r.get("who") == peers[track]), None)
        seconds = ours["seconds"]
        problems = []
        if ours["placed"] + ours.get("unplaceable", 0) != ours["parts"] or ours["unplaced"]:
            problems.append(f"{ours['unplaced']} of {ours['parts']} parts not placed")
        if ours.get("overrun"):
            problems.append(f"{ours['wall_s']:.1f} s for a limit of {seconds:g} s")
        if ours["faults"]:
            problems.append(f"{ours['faults']} layout faults")

        def sheets(r):
            return f"{r['sheets']} sheets (K_frac {r['K_frac']:.3f}), {r['wall_s']:.1f} s"

        if track == "S":
            what = f"strip packing at {seconds:g} s, density (item area over width times used length)"
            mine = (f"density {100 * ours['density']:.2f} % (length {ours.get('length', 0):.4g}), "
                    f"{ours['wall_s']:.1f} s, {ours.get('cpu_s', 0):.1f} CPU-s on {ours.get('threads', 0)} threads")
            if "sparrow_1200s_median" in ours:
                mine += f"; sparrow's 1200 s median {100 * ours['sparrow_1200s_median']:.2f} %"
            if "published_best" in ours:
                mine += f"; published best {100 * ours['published_best']:.2f} %"
            theirs = (f"density {100 * peer['density']:.2f} % (length {peer.get('length', 0):.4g}, "
                      f"{peer.get('runs', 1)} runs), {peer['wall_s']:.1f} s, {peer.get('cpu_s', 0):.1f} CPU-s") \
                if peer and "density" in peer else None
            ratio = ours["density"] / peer["density"] if peer and peer.get("density", 0) > 0 else None
        elif track == "B3":
            best = optimum.get(name)
            what = f"bin packing at {seconds:g} s, bins used" + (f" (optimum {best})" if best else "")
            mine = f"{ours['sheets']} bins" + (f", {ours['sheets'] / best:.2f} x the optimum" if best else "") + \
                f", {ours['wall_s']:.1f} s"
            theirs = f"{peer['sheets']} bins, {peer['wall_s']:.1f} s" if peer and "sheets" in peer else None
            ratio = peer["sheets"] / ours["sheets"] if peer and ours["sheets"] else None
        else:
            what = f"fixed sheets of the {track} length at {seconds:g} s, sheets used"
            mine = sheets(ours)
            theirs = sheets(peer) if peer and "sheets" in peer else None
            ratio = peer["K_frac"] / ours["K_frac"] if peer and ours.get("K_frac", 0) > 0 else None
        row = {"what": what + " (program: nesting_tracks, the nesting entry; peer: libnest2d 5.0)",
               "input": name, "program": "ours", "program_figure": mine,
               "peer": "libnest2d, accuracy 1.0" + (", its own bisection" if track == "S" else ""),
               "peer_figure": theirs or (peer or {}).get("error", "no run"),
               "ratio": ratio if ratio is not None else 0.0}
        if peer and peer.get("placed", 0) < peer.get("parts", 0):
            row["peer_figure"] += f"; placed only {peer['placed']} of {peer['parts']} parts"
        if problems:
            row["program_figure"] += "; FAILED: " + ", ".join(problems)
            row["ratio_text"] = "failed"
        elif ratio is None:
            row["ratio_text"] = "no peer"
        elif peer.get("placed", 0) < peer.get("parts", 0):
            # Fewer sheets for fewer parts is no figure to compare.
            row["ratio_text"] = "peer failed"
        append(rows, row)


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), platform.machine())
    load = ", ".join(f"{value:.1f}" for value in os.getloadavg())
    return (f"{model}, {os.cpu_count()} logical cores, {platform.system()} {platform.release()}, "
            f"load average at the end {load} over 1, 5 and 15 min")


def ratio_text(ratio):
    """The ratio cell; a row without a ratio (one side failed) says so."""
    return "no ratio (a side failed)" if ratio is None else f"{ratio:.2f}×"


# The heading of the hand-written part of bench/README.md, which follows the table.
NOTES_HEADING = "## Notes on the rows"


def table(rows, readme=None):
    entries = [json.loads(line) for line in open(rows) if line.strip()]
    cell = lambda text: text.replace("|", "\\|")
    lines = ["| compared | input | program | peer | ratio |", "|---|---|---|---|---|"]
    for e in entries:
        lines.append(f"| {cell(e['what'])} | {cell(e['input'])} "
                     f"| {cell(e['program'])}: {cell(e['program_figure'])} "
                     f"| {cell(e['peer'])}: {cell(e['peer_figure'])} | "
                     f"{e['ratio_text'] if 'ratio_text' in e else ratio_text(e['ratio'])} |")
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    text = "\n".join([
        "# Benchmarks: the latest table of ratios",
        "",
        f"Written by `make bench` ({stamp}; {machine()}). "
        "The program and its peers ran on the same machine in the same run. "
        "Ratio: the program's speed over the peer's (requests per second, or the peer's "
        "median time over the program's); above 1 the program is faster. Rows of peak memory give the "
        "peer's peak over the program's; above 1 the program takes less. A row where one side failed or "
        "is missing shows that in place of a ratio.",
        "",
        *lines,
        "",
    ])
    if readme:
        # What the developers wrote below the table (why a ratio stands, rows measured
        # later) is kept: a run replaces the table only.
        notes = ""
        if os.path.exists(readme):
            kept = open(readme).read()
            at = kept.find(NOTES_HEADING)
            if at >= 0:
                notes = "\n" + kept[at:]
        with open(readme, "w") as out:
            out.write(text + notes)
    print("\n".join(lines))


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "hyperfine":
        from_hyperfine(*args)
    elif command == "hyperfine-bound":
        from_hyperfine_bound(*args)
    elif command == "hyperfine-net":
        from_hyperfine_net(*args)
    elif command == "wrk":
        from_wrk(*args)
    elif command == "latency":
        from_latency(*args)
    elif command == "gbench":
        from_gbench(*args)
    elif command == "nesting":
        nesting_rows(*args)
    elif command == "table":
        table(*args)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
