"""Compares the JSON a program printed (first line of the file given first) with the
expected JSON (second argument); prints both, key-sorted, when they differ."""
import json
import sys

with open(sys.argv[1]) as printed:
    actual = json.loads(printed.readline())
expected = json.loads(sys.argv[2])
if actual != expected:
    print("actual:   " + json.dumps(actual, sort_keys=True))
    print("expected: " + json.dumps(expected, sort_keys=True))
    sys.exit(1)
