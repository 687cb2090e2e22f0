"""Checks the number form of LST text against the Python writer's transcription.

Usage: realnumbercheck.py INPUT: one line per double, its hexadecimal form (as printf's
%a writes it) and the text the program wrote, separated by a blank. Prints "ok N" (exit
0) or the first mismatches (exit 1).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from lstwriter import real_text  # noqa: E402


def main():
    count, wrong = 0, []
    with open(sys.argv[1]) as f:
        for line in f:
            hexadecimal, text = line.split()
            value = float.fromhex(hexadecimal)
            count += 1
            if real_text(value) != text:
                wrong.append(f"{hexadecimal} ({value!r}): program {text}, transcription {real_text(value)}")
    if wrong:
        print("\n".join(wrong[:20]))
        sys.exit(1)
    print(f"ok {count}")


if __name__ == "__main__":
    main()
