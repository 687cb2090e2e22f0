"""Checks the run cuts of the cut order search against a transcription of its generator
(xoroshiro128+), its uniform draw (multiply and reject on the 128-bit product) and its
shuffle (two swaps per draw) written here.

Usage: ruinsequencecheck.py CASES. The file holds cases, each a line "case S0 S1 N" and
then, per cut from one generator, a line "kept ..." (the sequence 0..N-1 after the cut)
and a line "removed ..." (the run, shuffled). Prints "ok CASES" (exit 0) or the
mismatches (exit 1).
"""

import sys

MASK = (1 << 64) - 1


class Generator:
    def __init__(self, s0, s1):
        self.s0, self.s1 = s0, s1

    def next(self):
        s0, s1 = self.s0, self.s1
        result = (s0 + s1) & MASK
        t = s0 ^ s1
        self.s0 = (((s0 << 55) | (s0 >> 9)) & MASK) ^ t ^ ((t << 14) & MASK)
        self.s1 = ((t << 36) | (t >> 28)) & MASK
        return result

    def uniform(self, a, b):
        if b - a == MASK:
            return a + self.next()
        span = b - a + 1
        product = self.next() * span
        low = product & MASK
        if low < span:
            threshold = ((1 << 64) - span) % span
            while low < threshold:
                product = self.next() * span
                low = product & MASK
        return a + (product >> 64)


def shuffle(v, g):
    m = len(v)
    if m == 0:
        return
    i = 1
    if m % 2 == 0:
        j = g.uniform(0, 1)
        v[1], v[j] = v[j], v[1]
        i = 2
    while i < m:
        k = i + 2
        x = g.uniform(0, (i + 1) * k - 1)
        a, b = x // k, x % k
        v[i], v[a] = v[a], v[i]
        v[i + 1], v[b] = v[b], v[i + 1]
        i += 2


def ruin(g, s):
    n = len(s)
    i = g.next() % n
    j = g.next() % n + 1
    if j >= i:
        removed, kept = s[i:j], s[:i] + s[j:]
    else:
        removed, kept = s[i:] + s[:j], s[j:i]
    shuffle(removed, g)
    return kept, removed


def main():
    with open(sys.argv[1]) as f:
        lines = [line.split() for line in f if line.strip()]
    failures, cases, k = [], 0, 0
    while k < len(lines):
        _, s0, s1, n = lines[k]
        k += 1
        cases += 1
        g, n = Generator(int(s0), int(s1)), int(n)
        while k < len(lines) and lines[k][0] == "kept":
            kept, removed = ruin(g, list(range(n)))
            got_kept, got_removed = [int(v) for v in lines[k][1:]], [int(v) for v in lines[k + 1][1:]]
            if (kept, removed) != (got_kept, got_removed):
                failures.append(f"case {cases}: expected {kept} / {removed}, got {got_kept} / {got_removed}")
            k += 2
    if failures:
        print("\n".join(failures[:20]))
        sys.exit(1)
    print(f"ok {cases}")


if __name__ == "__main__":
    main()
