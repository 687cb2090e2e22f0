"""ezdxf's reading of a DXF file, the peer of the DXF import benchmark: the seconds of
ezdxf.readfile (the fastest of the given rounds) and the peak memory in megabytes.

Usage: dxfreadbench.py INPUT ANSWER ROUNDS"""

import resource
import sys
import time

import ezdxf


def main(source, answer, rounds):
    best = None
    for _ in range(rounds):
        start = time.perf_counter()
        doc = ezdxf.readfile(source)
        seconds = time.perf_counter() - start
        del doc
        best = seconds if best is None else min(best, seconds)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    with open(answer, 'w') as out:
        out.write('%.6f %.1f\n' % (best, peak))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
