"""The peer of the motion-time benchmark: the model of tests/e2e/camlaser.py, in plain
Python, on the same segments.

Usage: motiontime.py --rounds R INPUT OUTPUT. INPUT holds "vMax aMax" and then one segment
a line: "type fx fy tx ty cx cy radius length" (type 1 line, 2 and 3 arcs). The segments
are read once, outside the timing; OUTPUT gets the fastest of R rounds in seconds and then
the time the model computed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "e2e"))
import camlaser  # noqa: E402


def main():
    rounds = int(sys.argv[2])
    with open(sys.argv[3]) as f:
        v_max, a_max = (float(v) for v in f.readline().split())
        segments = []
        for line in f:
            fields = line.split()
            segments.append((int(fields[0]),) + tuple(float(v) for v in fields[1:]))
    limits = (v_max, v_max, a_max, a_max)
    best, result = float("inf"), 0.0
    for _ in range(rounds):
        start = time.perf_counter()
        result = camlaser.segments_time(segments, limits, v_max, a_max)
        best = min(best, time.perf_counter() - start)
    with open(sys.argv[4], "w") as f:
        f.write("%.9f\n%.17g\n" % (best, result))


if __name__ == "__main__":
    main()
