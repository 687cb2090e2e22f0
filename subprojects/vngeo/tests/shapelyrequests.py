"""The request and answer files of the shapely scripts of the geometry tests, which run as
`script REQUESTS ANSWERS` (subprojects/vngeo/tests/shapelyrun.hpp): one request a line,
the answers written one a line in the order of their requests."""

import sys


def request_words():
    """The words of each request line that holds any, from the request file."""
    with open(sys.argv[1]) as requests:
        for line in requests:
            words = line.split()
            if words:
                yield words


def write_answers(answers):
    """The answer lines, to the answer file."""
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(answers) + "\n")
