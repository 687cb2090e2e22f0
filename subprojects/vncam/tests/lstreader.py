"""A reader of LST job text of its own, for the tests: the framing ("BD", the unit line,
"ED"), CR LF after every line, the sections of each block from "BEGIN_" to "ENDE_", the
"MM" column lines with their fixed columns, the "DA" lines with their continuation lines
after every tenth separator, and the NC program between "START_TEXT" and "STOP_TEXT",
back into blocks. Anything out of form raises LstError naming the line.

As a module: read(text) gives a Job, nc_lines(text) the numbered lines of a row's NC
program. As a program: lstreader.py FILE prints the dump of
the job (dump()), or the error and exit status 1.
"""

import re
import sys


class LstError(Exception):
    pass


class Identifier:
    def __init__(self, number, name, unit, type_):
        self.number, self.name, self.unit, self.type = number, name, unit, type_


class Row:
    def __init__(self, values, text):
        # values: a list of (kind, value, literal), kind "s", "i" or "d"
        self.values, self.text = values, text


class Section:
    def __init__(self, name):
        self.name, self.identifiers, self.rows = name, [], []


class Job:
    def __init__(self, metric):
        self.metric, self.sections = metric, []

    def blocks(self):
        """Sections by block name, in file order."""
        result = {}
        for s in self.sections:
            result.setdefault(s.name, []).append(s)
        return result


MM_LINE = re.compile(r"MM,AT,1,( *)(\d+),1,1,,('[^']*')( *),,'([^']*)',(.)")
INTEGER = re.compile(r"-?\d+")
REAL = re.compile(r"-?(\d+\.\d+|nan|inf)")


def split_lines(text):
    if not text.endswith("\r\n"):
        raise LstError("the text does not end with CR LF")
    lines = text[:-2].split("\r\n")
    for i, line in enumerate(lines):
        if "\r" in line or "\n" in line:
            raise LstError(f"line {i + 1}: a CR or LF that is not a line end")
    return lines


def parse_identifier(line, where):
    m = MM_LINE.fullmatch(line)
    if not m:
        raise LstError(f"{where}: not an MM line: {line!r}")
    blanks, digits, quoted, padding, unit, type_ = m.groups()
    if len(blanks) + len(digits) != max(4, len(digits)):
        raise LstError(f"{where}: the number is not right-aligned in 4 columns")
    if len(quoted) + len(padding) != max(50, len(quoted)):
        raise LstError(f"{where}: the name is not left-aligned in 50 columns")
    return Identifier(int(digits), quoted[1:-1], unit, type_)


def parse_value(token, where):
    if token.startswith("'"):
        if len(token) < 2 or not token.endswith("'") or "'" in token[1:-1]:
            raise LstError(f"{where}: bad text value {token!r}")
        return ("s", token[1:-1], token)
    if INTEGER.fullmatch(token):
        return ("i", int(token), token)
    if REAL.fullmatch(token):
        return ("d", float(token), token)
    raise LstError(f"{where}: bad value {token!r}")


def split_values(data, where):
    """The tokens of a data line between the commas; a text may hold commas."""
    tokens, i = [], 0
    while True:
        if i < len(data) and data[i] == "'":
            end = data.find("'", i + 1)
            if end < 0:
                raise LstError(f"{where}: unterminated text")
            end += 1
        else:
            end = data.find(",", i)
            end = len(data) if end < 0 else end
        tokens.append(data[i:end])
        if end == len(data):
            return tokens
        if data[end] != ",":
            raise LstError(f"{where}: no comma after a value")
        i = end + 1


class Reader:
    def __init__(self, text):
        self.lines = split_lines(text)
        self.at = 0

    def where(self):
        return f"line {self.at + 1}"

    def take(self):
        if self.at >= len(self.lines):
            raise LstError("the text ends early")
        self.at += 1
        return self.lines[self.at - 1]

    def expect(self, line):
        got = self.take()
        if got != line:
            raise LstError(f"line {self.at}: {got!r} where {line!r} belongs")

    def count(self, label):
        line = self.take()
        if not line.startswith(label) or not line[len(label):].isdigit():
            raise LstError(f"line {self.at}: {line!r} is not a {label} count")
        return int(line[len(label):])

    def data_line(self):
        """One row's values: "DA," and its continuation lines ("*  "), ten values a line."""
        line = self.take()
        if not line.startswith("DA,"):
            raise LstError(f"line {self.at}: {line!r} is not a DA line")
        pieces = [line[3:]]
        while pieces[-1].endswith(",") and self.at < len(self.lines) and self.lines[self.at].startswith("*  "):
            pieces.append(self.take()[3:])
        values = []
        for k, piece in enumerate(pieces):
            last = k == len(pieces) - 1
            body = piece if last else piece[:-1]
            tokens = split_values(body, f"line {self.at - len(pieces) + k + 1}")
            if not last and len(tokens) != 10:
                raise LstError(f"line {self.at - len(pieces) + k + 1}: {len(tokens)} values before a continuation")
            values += [parse_value(t, self.where()) for t in tokens]
        return values

    def program_text(self):
        if self.at >= len(self.lines) or self.lines[self.at] != "START_TEXT":
            return None
        self.take()
        body = []
        while True:
            line = self.take()
            if line == "STOP_TEXT":
                return "".join(b + "\n" for b in body)
            body.append(line)

    def section(self):
        name_line = self.take()
        if not name_line.startswith("BEGIN_"):
            raise LstError(f"line {self.at}: {name_line!r} does not begin a block")
        section = Section(name_line[len("BEGIN_"):])
        self.expect("C")
        for _ in range(self.count("ZA,MM,")):
            section.identifiers.append(parse_identifier(self.take(), f"line {self.at}"))
        numbers = [i.number for i in section.identifiers]
        if numbers != sorted(set(numbers)):
            raise LstError(f"block {section.name}: identifiers not in ascending order")
        self.expect("C")
        for _ in range(self.count("ZA,DA,")):
            values = self.data_line()
            section.rows.append(Row(values, self.program_text()))
        self.expect("ENDE_" + section.name)
        return section


def read(text):
    r = Reader(text)
    r.expect("BD")
    unit = r.take()
    if unit not in ("SET_METRIC", "SET_INCH"):
        raise LstError(f"line 2: {unit!r} is no unit line")
    job = Job(unit == "SET_METRIC")
    while r.at < len(r.lines) and r.lines[r.at] == "C":
        r.take()
        job.sections.append(r.section())
    r.expect("ED")
    if r.at != len(r.lines):
        raise LstError(f"line {r.at + 1}: text after ED")
    return job


NC_LINE = re.compile(r"N(\d+)(?: (.*))?")


def nc_lines(text):
    """The lines of an NC program text ("N10 ...", "N20 ...", each number 10 more than the
    one before) as (number, words) pairs; the words split at single blanks."""
    lines = []
    for k, line in enumerate(text.split("\n")[:-1]):
        m = NC_LINE.fullmatch(line)
        if not m or int(m.group(1)) != 10 * (k + 1):
            raise LstError(f"NC line {k + 1}: {line!r} is not numbered N{10 * (k + 1)}")
        lines.append((int(m.group(1)), m.group(2).split(" ") if m.group(2) else []))
    return lines


def escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


def dump(job):
    """One line per item: "metric 0|1", "block NAME", "identifier N|NAME|UNIT|T", "row",
    one "KIND|LITERAL" line per value (texts without their quotes), "text|..." with
    backslash and line feed escaped."""
    out = [f"metric {int(job.metric)}"]
    for s in job.sections:
        out.append(f"block {s.name}")
        out += [f"identifier {i.number}|{i.name}|{i.unit}|{i.type}" for i in s.identifiers]
        for row in s.rows:
            out.append("row")
            out += [f"{kind}|{value if kind == 's' else literal}" for kind, value, literal in row.values]
            if row.text is not None:
                out.append("text|" + escaped(row.text))
    return "\n".join(out) + "\n"


def main():
    with open(sys.argv[1], newline="", encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    sys.stdout.reconfigure(errors="surrogateescape", newline="\n")
    try:
        sys.stdout.write(dump(read(text)))
    except LstError as error:
        print(f"LstError: {error}")
        sys.exit(1)


if __name__ == "__main__":
    main()
