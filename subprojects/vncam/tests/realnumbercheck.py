"""Checks the number form of LST text against exact decimal arithmetic.

The text of a double is its magnitude rounded to thousandths, halves up, as Python's
decimal module rounds the double's exact binary value; trailing zeros are dropped but one
decimal is kept, no exponent, a minus only where the rounded value is not zero, and "nan"
and "inf" with the minus of the sign bit. The program takes the fraction times 1000 in
double arithmetic, which is off by at most 2^-43 from the exact product (below 1024):
within that distance of a half (a half itself excepted), either neighbour is accepted
and the case counted.

Usage: realnumbercheck.py INPUT: one line per double, its hexadecimal form (as printf's
%a writes it) and the text the program wrote, separated by a blank. Prints "ok N (M near
a half)" (exit 0) or the first mismatches (exit 1).
"""

import math
import sys
from decimal import ROUND_CEILING, ROUND_FLOOR, ROUND_HALF_UP, Decimal, localcontext

THOUSANDTH = Decimal("0.001")
# Half an ulp of the product below 1024, and half an ulp of the sum with 0.5.
NEAR = Decimal(2) ** -43


def text_of(negative, rounded):
    """The LST form of a magnitude already rounded to thousandths."""
    integral, _, decimals = format(rounded, "f").partition(".")
    decimals = decimals.rstrip("0") or "0"
    sign = "-" if negative and rounded != 0 else ""
    return f"{sign}{integral}.{decimals}"


def expected_texts(value):
    """The accepted texts of a double, and whether it lies near a half."""
    negative = math.copysign(1.0, value) < 0
    if math.isnan(value) or math.isinf(value):
        return {("-" if negative else "") + ("nan" if math.isnan(value) else "inf")}, False
    magnitude = abs(Decimal(value))  # exact: every double is a finite binary fraction
    scaled = magnitude * 1000
    offset = scaled - scaled.to_integral_value(rounding=ROUND_FLOOR) - Decimal("0.5")
    near = offset != 0 and abs(offset) <= NEAR
    roundings = (ROUND_FLOOR, ROUND_CEILING) if near else (ROUND_HALF_UP,)
    return {text_of(negative, magnitude.quantize(THOUSANDTH, rounding=r)) for r in roundings}, near


def main():
    count, near_half, wrong = 0, 0, []
    with localcontext() as context:
        # Enough digits for the exact value of any double (1074 fraction digits at most).
        context.prec = 2000
        with open(sys.argv[1]) as f:
            for line in f:
                hexadecimal, text = line.split()
                value = float.fromhex(hexadecimal)
                count += 1
                texts, near = expected_texts(value)
                near_half += near
                if text not in texts:
                    wrong.append(f"{hexadecimal} ({value!r}): program {text}, exact {' or '.join(sorted(texts))}")
    if wrong:
        print("\n".join(wrong[:20]))
        sys.exit(1)
    print(f"ok {count} ({near_half} near a half)")


if __name__ == "__main__":
    main()
