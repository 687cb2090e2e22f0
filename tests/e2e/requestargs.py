#!/usr/bin/env python3
"""A request's arguments as the called function receives them, through the program's HTTP
server, against Python's own reading of the same JSON text.

The function describes what it got (the kind of every value, numbers and texts as they
are, the keys of objects in the order the script sees them); Python reads the request's
args with json.loads (the last of two members of a key counts) and describes them as the
program hands them over: null as undefined, numbers as numbers, the members of an object
set in the order of their keys (so that the script sees index keys first, in their
numeric order, then the others in the order of their UTF-16 code units). Bodies that the
server reads in its own single pass and bodies that only Qt's reader takes (a tab in a
text, a number such as "1.") must arrive alike; a large list arrives whole while a second
client is served beside it.

Usage: requestargs.py ZORVCLI
"""

import json
import sys
import tempfile
import threading

from fsscript import Checks
from hugevalues import posted
from runoutcomes import HttpServer, module_folder
from timelimits import time_limit

MODULE = r"""
function described(value) {
    if (value === undefined) return ["undefined"];
    if (value === null) return ["null"];
    if (typeof value === "number") return Object.is(value, -0) ? ["-0"] : ["number", value];
    if (typeof value === "string" || typeof value === "boolean") return [typeof value, value];
    if (Array.isArray(value)) {
        const items = [];
        for (let i = 0; i < value.length; ++i) items.push(i in value ? described(value[i]) : ["hole"]);
        return ["array", items];
    }
    return ["object", Object.keys(value).map(key => [key, described(value[key])])];
}
export function describe(...args) { return described(args); }
export function sum(numbers) { let s = 0; for (let i = 0; i < numbers.length; ++i) s += numbers[i]; return [numbers.length, s]; }
export function served() { return "served"; }
"""

MAX_INDEX = 2 ** 32 - 2


def is_index(key):
    return key.isdigit() and str(int(key)) == key and int(key) <= MAX_INDEX


def script_order(keys):
    indices = sorted((k for k in keys if is_index(k)), key=int)
    others = sorted((k for k in keys if not is_index(k)), key=lambda k: k.encode("utf-16-be"))
    return indices + others


def expected(value):
    """What the function describes of a value that json.loads read."""
    if value is None:
        return ["undefined"]
    if isinstance(value, bool):
        return ["boolean", value]
    if isinstance(value, (int, float)):
        return ["number", float(value)]
    if isinstance(value, str):
        return ["string", value]
    if isinstance(value, list):
        return ["array", [expected(v) for v in value]]
    return ["object", [[k, expected(value[k])] for k in script_order(value.keys())]]


def comparable(description):
    """A description with every number as a float, as Python reads the program's answer."""
    if isinstance(description, list):
        if len(description) == 2 and description[0] == "number":
            return ["number", float(description[1])]
        return [comparable(d) for d in description]
    return description


# name, the text of the args member, and where Python does not read that text, one it reads
# as the program does
ARGS = [
    ("scalars", '[1, "a", true, false, null]'),
    ("numbers", "[0, -0, -0.0, 3.0, 1e2, 1E+2, -1.5e-7, 0.1, 2147483648, -2147483649, 9007199254740993, "
                "12345678901234567890, 1.7976931348623157e308, 2.2250738585072014e-308, 5e-324, 1e-310]"),
    ("texts", r'["", "\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "é€😀", "\u0000x", "[1,{\"a\"", "\u2028"]'),
    ("objects", '[{"b": 1, "a": 2, "b": 3, "10": 4, "2": 5, "": 6, "B": 7, "é": 8, "z": {"y": {}, "x": []}}]'),
    ("nested", '[[[[[]]]], [{"a": [null, {"b": null}]}], {}]'),
    ("whitespace", ' \n [ 1 ,\t{ "a" :\r\n null } ] '),
    # What only Qt's reader takes: a tab inside a text, a number without digits after its point.
    ("tab in a text", '["a\tb", 1]'),
    ("number ending in a point", '[1., 2]', '[1, 2]'),
    ("a list of 4000", json.dumps(list(range(4000)))),
]


def body(args_text):
    return '{"modulePath": "args.js", "functionName": "describe", "args": ' + args_text + '}'


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        scripts = module_folder(home, "args.js", MODULE)
        with HttpServer(zorvcli, home, scripts) as server:
            for name, args_text, *read_as in ARGS:
                status, answer = posted(server, body(args_text))
                check(f"{name}: status", status, 200)
                check(f"{name}: type", (answer or {}).get("type"), "Success")
                check(f"{name}: arguments", comparable((answer or {}).get("return")),
                      expected(json.loads(read_as[0] if read_as else args_text, strict=False)))
            # Refusals stay as they were: a body that is no JSON object, args that are no list.
            status, answer = posted(server, '{"modulePath": "args.js", "functionName": "describe", "args": [1,]}')
            check("no JSON: status", status, 400)
            check("no JSON: error", (answer or {}).get("error"), "Body invalid; expecting JSON object")
            status, answer = posted(server, body('{"a": 1}'))
            check("args no list: status", status, 400)

            # 400,000 numbers, and a second client beside them.
            count = 400000
            numbers = [i * 0.25 - 7 for i in range(count)]
            large = '{"modulePath": "args.js", "functionName": "sum", "args": [' + json.dumps(numbers) + ']}'
            answers = {}
            first = threading.Thread(target=lambda: answers.update(large=posted(server, large)))
            first.start()
            answers["second"] = posted(server, '{"modulePath": "args.js", "functionName": "served"}')
            first.join(time_limit(90))
            status, answer = answers.get("large", (None, None))
            check("large list: status", status, 200)
            check("large list: length and sum", (answer or {}).get("return"), [count, sum(numbers)])
            check("second client", (answers["second"][0], (answers["second"][1] or {}).get("return")), (200, "served"))
            check("server still running", server.process.poll(), None)
    check.finish("request arguments: all checks passed")


if __name__ == "__main__":
    main()
