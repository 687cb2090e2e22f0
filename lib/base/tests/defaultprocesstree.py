"""Checks that the default process table, as dumped by the tests, is a tree.

Rows are arrays of cells in column order: identifier, parentIdentifier, type, name,
costCenter, active, childrenActive, description. The identifiers are unique, every parent
is an earlier row, exactly the two rows manufacturingId and semiManufacturedId are roots,
and exactly rows 1-4, 6-9, 11-13, 22 and 25 (counted from 1) are inactive. Prints every
problem and exits with 1 when there is one.
"""

import json
import sys

INACTIVE = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 22, 25}


def problems(rows):
    found = []
    if len(rows) != 57:
        found.append(f"{len(rows)} rows, not 57")
    seen = set()
    roots = []
    for number, row in enumerate(rows, start=1):
        identifier, parent, active, children_active = row[0], row[1], row[5], row[6]
        if identifier in seen:
            found.append(f"row {number}: identifier {identifier} repeated")
        if parent == "":
            roots.append(identifier)
        elif parent not in seen:
            found.append(f"row {number}: parent {parent} is no earlier row")
        seen.add(identifier)
        if active != (number not in INACTIVE):
            found.append(f"row {number}: active is {active}")
        if children_active is not True:
            found.append(f"row {number}: childrenActive is {children_active}")
        if row[4] != "" or row[7] != "":
            found.append(f"row {number}: cost center or description not empty")
    if roots != ["manufacturingId", "semiManufacturedId"]:
        found.append(f"roots {roots}")
    return found


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        rows = json.load(file)
    found = problems(rows)
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
