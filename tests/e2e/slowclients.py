#!/usr/bin/env python3
"""Clients that send their requests slowly, through the program's HTTP server: while 1,000
connections, more than the server keeps open at once, each send one header line every
2 s, a complete request from another client is answered, and with the script's value.

Usage: slowclients.py ZORVCLI
"""

import resource
import socket
import sys
import tempfile
import threading

from fsscript import Checks
from runoutcomes import HttpServer, module_folder, request

SLOW = 1000
LINE_EVERY = 2.0  # seconds: never idle long enough to be cut off before the request deadline


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    # The test holds a descriptor for each slow connection.
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory() as home:
        scripts = module_folder(home, "served.js", "export function run(x) { return x + 1; }\n")
        with HttpServer(zorvcli, home, scripts) as server:
            slow = []
            for _ in range(SLOW):
                client = socket.create_connection(("127.0.0.1", server.port), timeout=10)
                client.sendall(b"POST / HTTP/1.1\r\nHost: x\r\n")
                slow.append(client)
            stop = threading.Event()

            def trickle():
                line = 0
                while not stop.wait(LINE_EVERY):
                    line += 1
                    for client in slow:
                        try:
                            client.sendall(b"X-Slow-%d: a\r\n" % line)
                        except OSError:
                            pass  # closed by the server

            trickler = threading.Thread(target=trickle, daemon=True)
            trickler.start()
            try:
                status, result = server.post(request("served.js", "run", [41]), timeout=15)
            except OSError as failed:  # no answer in time
                status, result = str(failed), None
            finally:
                stop.set()
                trickler.join()
                for client in slow:
                    client.close()
            check("a complete request beside the slow ones", (status, (result or {}).get("return")), (200, 42))
            check("the server still runs", server.process.poll(), None)
    check.finish("slow clients do not keep a complete request from being answered")


if __name__ == "__main__":
    main()
