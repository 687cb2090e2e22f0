"""Peer of the CSV benchmark: Python's csv.reader on the same text, into lists of rows.

Usage: csvpeer.py --rounds R INPUT OUTPUT SEPARATOR. The text is read once, outside the
timing; a round builds the rows and frees them again, as a round of the program does. The
output holds the fastest round in seconds and then the number of rows.
"""
import csv
import io
import sys
import time


def main():
    rounds = int(sys.argv[2])
    with open(sys.argv[3], encoding="utf-8", newline="") as inp:
        text = inp.read()
    separator = sys.argv[5]
    best, count = float("inf"), 0
    for _ in range(rounds):
        start = time.perf_counter()
        rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=separator))
        count = len(rows)
        del rows
        best = min(best, time.perf_counter() - start)
    with open(sys.argv[4], "w") as out:
        out.write("%.9f %d\n" % (best, count))


if __name__ == "__main__":
    main()
