"""A writer of LST job text of its own, in plain Python: the peer of the LST text
benchmark.

Usage: lstwriter.py --rounds R INPUT OUTPUT TEXT. INPUT is a job as JSON:
{"metric": bool, "blocks": [{"name": N, "tables": [{"identifiers": [[number, name, unit,
type], ...], "rows": [{"values": [[kind, value], ...], "text": T}, ...]}]}]} with kind "s",
"i" or "d" and the values in identifier order. The job is read once, outside the timing;
OUTPUT gets the fastest of R rounds in seconds, TEXT the LST text of the last round.
"""

import json
import math
import sys
import time


def real_text(value):
    """At most three decimals, half up on the magnitude, trailing zeros dropped but one
    kept, no exponent; "nan" and "inf" with the sign bit's minus; no minus on a value
    that rounds to zero."""
    negative = math.copysign(1.0, value) < 0
    if math.isnan(value) or math.isinf(value):
        return ("-" if negative else "") + ("nan" if math.isnan(value) else "inf")
    fraction, integral = math.modf(abs(value))
    thousandths = math.floor(fraction * 1000.0 + 0.5)
    if thousandths >= 1000:
        integral += 1.0
        thousandths -= 1000
    sign = "-" if negative and (integral != 0 or thousandths != 0) else ""
    decimals = "0" if thousandths == 0 else ("%03d" % thousandths).rstrip("0")
    return sign + str(int(integral)) + "." + decimals


def value_text(kind, value):
    if kind == "s":
        return "'" + value + "'"
    if kind == "i":
        return str(value)
    return real_text(value)


def block_key(name):
    return (name == "PROGRAMM", name.encode())


def write(job):
    out = ["BD\r\n", "SET_METRIC\r\n" if job["metric"] else "SET_INCH\r\n"]
    for block in sorted(job["blocks"], key=lambda b: block_key(b["name"])):
        name = block["name"]
        for table in block["tables"]:
            identifiers = sorted(table["identifiers"])
            out.append("C\r\nBEGIN_%s\r\nC\r\nZA,MM,%d\r\n" % (name, len(identifiers)))
            for number, column, unit, kind in identifiers:
                out.append("MM,AT,1,%4d,1,1,,%-50s,,'%s',%s\r\n" % (number, "'" + column + "'", unit, kind))
            out.append("C\r\nZA,DA,%d\r\n" % len(table["rows"]))
            for row in table["rows"]:
                texts = [value_text(kind, value) for kind, value in row["values"]]
                lines = [",".join(texts[k:k + 10]) for k in range(0, len(texts), 10)]
                out.append("DA," + ",\r\n*  ".join(lines) + "\r\n")
                text = row.get("text", "")
                if text:
                    if not text.endswith("\n"):
                        text += "\n"
                    out.append("START_TEXT\r\n" + text.replace("\n", "\r\n") + "STOP_TEXT\r\n")
            out.append("ENDE_%s\r\n" % name)
    out.append("ED\r\n")
    return "".join(out)


def main():
    rounds = int(sys.argv[2])
    with open(sys.argv[3]) as f:
        job = json.load(f)
    best, text = float("inf"), ""
    for _ in range(rounds):
        start = time.perf_counter()
        text = write(job)
        best = min(best, time.perf_counter() - start)
    with open(sys.argv[5], "w", newline="") as f:
        f.write(text)
    with open(sys.argv[4], "w") as f:
        f.write("%.9f\n" % best)


if __name__ == "__main__":
    main()
