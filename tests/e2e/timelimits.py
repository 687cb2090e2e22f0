"""How long a test script waits for one run of the program, or for one answer of it.

A build with the sanitizers runs the program several times slower; its tests carry the
factor by which their times grow there in ZORV_TEST_TIME_SCALE (1 elsewhere), and each
wait of a script grows by it, as ctest's limit of the whole test does.
"""

import os


def scale():
    text = os.environ.get("ZORV_TEST_TIME_SCALE", "1")
    try:
        factor = float(text)
    except ValueError:
        factor = 0.0
    if not factor >= 1:
        raise SystemExit(f"ZORV_TEST_TIME_SCALE must be a number of at least 1, not {text!r}")
    return factor


def time_limit(seconds):
    """The seconds a wait of `seconds` in a plain build may take in this build."""
    return seconds * scale()
