#!/usr/bin/env python3
"""zorv.io.net.http through the program against a local peer: every answer carries its
HTTP status (a redirect is no 200), and an endless body, a body announced beyond the
limit and an answer that trickles in end the request with a script error within the
limits that the script set.

Usage: httplimits.py ZORVCLI HTTPPEER
"""

import os
import subprocess
import sys
import tempfile

from fsscript import Checks, run_module

MODULE = r"""
function attempt(f) {
    try { return f(); } catch (e) { return {error: e.message}; }
}
export function run() {
    const http = zorv.io.net.http;
    const base = "BASE";
    const codes = ["ok", "redirect", "missing"].map(p => {
        const r = http.get(base + "/" + p);
        return [r.errorCode, r.status];
    });
    http.setMaxBodySize(100000);
    http.setTimeout(2);
    return {codes: codes,
            endless: attempt(() => http.get(base + "/endless")),
            huge: attempt(() => http.get(base + "/huge")),
            trickle: attempt(() => http.get(base + "/trickle")),
            after: http.get(base + "/ok").status};
}
"""


def main():
    zorvcli, peer_script = sys.argv[1], sys.argv[2]
    check = Checks()
    peer = subprocess.Popen([sys.executable, peer_script], stdout=subprocess.PIPE)
    try:
        port = int(peer.stdout.readline())
        with tempfile.TemporaryDirectory() as home:
            work = os.path.join(home, "work")
            os.makedirs(work)
            out, _ = run_module(zorvcli, home, work, MODULE.replace("BASE", f"http://127.0.0.1:{port}"))
    finally:
        peer.kill()
        peer.wait()
    check("status of 200, 302 and 404", out["codes"], [[0, 200], [0, 302], [203, 404]])
    check("endless body", out["endless"], {"error": "io.net.http.get(): body exceeds 100000 bytes"})
    check("body announced beyond the limit", out["huge"], {"error": "io.net.http.get(): body exceeds 100000 bytes"})
    check("trickle", out["trickle"], {"error": "io.net.http.get(): no complete answer within 2 s"})
    check("a request afterwards", out["after"], 200)
    check.finish("zorv.io.net.http keeps its limits and gives the status")


if __name__ == "__main__":
    main()
