#!/usr/bin/python3
"""Time to answer a POST while slow clients trickle their requests.

  slowclients.py PORT BODY OUT [CLIENTS] [LINE_EVERY] [POSTS]

Opens CLIENTS connections (default 1000) that each send a request line and then one header
line every LINE_EVERY seconds (default 5) without ever ending the header; a connection that
the server closes is opened again at its next line, so that CLIENTS slow clients press on
the server all the time. Once all have sent a first line and one more round has gone by,
POSTS requests (default 20) with BODY are sent, one every half second so that they sample
the whole time of the slow clients' pressure, each on a connection of its own, and each
timed from the connect to the end of its answer (30 s at most). Writes to OUT the JSON
{"clients", "posts", "answered", "median_ms", "worst_ms"}; a request without an answer
counts as 30 s.
"""

import json
import resource
import socket
import statistics
import sys
import threading
import time

ANSWER_TIMEOUT = 30.0


def post(port, body):
    """The seconds until the whole answer of one POST arrived, or None."""
    request = (f"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
               f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode() + body
    start = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=ANSWER_TIMEOUT) as client:
            client.sendall(request)
            answer = b""
            while True:
                chunk = client.recv(65536)
                if not chunk:
                    break
                answer += chunk
    except OSError:
        return None
    if not answer.startswith(b"HTTP/1.1 200"):
        return None
    return time.perf_counter() - start


class Tricklers:
    """The slow clients, each one socket, served by one thread in rounds."""

    def __init__(self, port, count, every):
        self.port, self.every = port, every
        self.sockets = [None] * count
        self.stop = threading.Event()
        self.round = 0
        for i in range(count):
            self.sockets[i] = self.open()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def open(self):
        try:
            client = socket.create_connection(("127.0.0.1", self.port), timeout=5)
            client.sendall(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            return client
        except OSError:
            return None

    def run(self):
        while not self.stop.wait(self.every):
            self.round += 1
            for i, client in enumerate(self.sockets):
                if self.stop.is_set():
                    return
                try:
                    if client is None:
                        raise OSError
                    client.sendall(b"X-Slow-%d: a\r\n" % self.round)
                except OSError:
                    if client is not None:
                        client.close()
                    self.sockets[i] = self.open()

    def close(self):
        self.stop.set()
        self.thread.join()
        for client in self.sockets:
            if client is not None:
                client.close()


def main():
    port, body, out = int(sys.argv[1]), sys.argv[2].encode(), sys.argv[3]
    clients = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    every = float(sys.argv[5]) if len(sys.argv) > 5 else 5.0
    posts = int(sys.argv[6]) if len(sys.argv) > 6 else 20
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    tricklers = Tricklers(port, clients, every)
    try:
        # One round of header lines has reached the server before the first request.
        while tricklers.round < 1:
            time.sleep(0.05)
        times = [None] * posts

        def timed(i):
            times[i] = post(port, body)

        senders = [threading.Timer(0.5 * i, timed, args=(i,)) for i in range(posts)]
        for sender in senders:
            sender.start()
        for sender in senders:
            sender.join()
    finally:
        tricklers.close()
    answered = [t for t in times if t is not None]
    counted = [t if t is not None else ANSWER_TIMEOUT for t in times]
    with open(out, "w") as f:
        json.dump({"clients": clients, "every_s": every, "posts": posts, "answered": len(answered),
                   "median_ms": statistics.median(counted) * 1000, "worst_ms": max(counted) * 1000}, f)


if __name__ == "__main__":
    main()
