#!/usr/bin/python3
"""A gateway of the tests' own between the program and the stand-in store, as a proxy or
load balancer in front of a store is: HTTPS on 127.0.0.1 with the stand-in's certificate.
It passes every request on to the store and the answer back, except that a request that
matches a rule is answered by the gateway itself when the store has not answered it in
time, while the store goes on with it (and may apply a write late).

  gatewayproxy.py FOLDER STORE_PORT

FOLDER is the stand-in's folder (cert.pem, key.pem). In it:
  gateway.json   [{method?, path?, after, status?, close?, times?}]: after that many seconds
                 without the store's answer, answer with the status (504 unless given) and
                 a page of the gateway's, or with close, close the connection unanswered
  gateway.log    one JSON line per request the gateway got: method, path, "did" (passed,
                 answered, closed)
Prints its port on the first line of standard output, then serves until SIGTERM.
"""

import http.client
import http.server
import json
import os
import signal
import socketserver
import ssl
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tableserver import Faults, close_unanswered  # noqa: E402  (the same rules and "times")

HOP_HEADERS = {"host", "connection", "content-length", "transfer-encoding", "keep-alive"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self, did):
        line = {"method": self.command, "path": self.path.split("?")[0], "did": did}
        with self.server.log_lock, open(os.path.join(self.server.folder, "gateway.log"), "a") as out:
            out.write(json.dumps(line) + "\n")

    def forward(self, body, result, done):
        try:
            store = http.client.HTTPSConnection("127.0.0.1", self.server.store_port, context=self.server.client_tls,
                                                timeout=300)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
            store.request(self.command, self.path, body=body, headers=headers)
            answer = store.getresponse()
            result.update(status=answer.status, reason=answer.reason, headers=answer.getheaders(), body=answer.read())
            store.close()
        except (OSError, http.client.HTTPException) as e:
            result["error"] = str(e)
        done.set()

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        rule = self.server.rules.match(self.command, self.path.split("?")[0], None)
        result = {}
        done = threading.Event()
        threading.Thread(target=self.forward, args=(body, result, done), daemon=True).start()
        done.wait(float(rule["after"]) if rule else None)
        if done.is_set() and "status" in result:
            self.note("passed")
            self.send_response(result["status"], result["reason"])
            for name, value in result["headers"]:
                if name.lower() not in HOP_HEADERS:
                    self.send_header(name, value)
            self.send_header("Content-Length", str(len(result["body"])))
            self.end_headers()
            self.wfile.write(result["body"])
            return
        if rule and rule.get("close"):
            self.note("closed")
            close_unanswered(self)
            return
        status = int(rule.get("status", 504)) if rule else 502
        page = b"<html><body><h1>%d</h1>The gateway got no answer in time.</body></html>" % status
        self.note("answered")
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    do_GET = do_PUT = do_POST = do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder, store_port = argv[0], int(argv[1])
    server = Server(("127.0.0.1", 0), Handler)
    server.folder = folder
    server.store_port = store_port
    server.rules = Faults(folder)
    server.rules.path = os.path.join(folder, "gateway.json")
    server.log_lock = threading.Lock()
    server.client_tls = ssl.create_default_context(cafile=os.path.join(folder, "cert.pem"))
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
    tls.set_alpn_protocols(["http/1.1"])
    server.socket = tls.wrap_socket(server.socket, server_side=True)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown, daemon=True).start())
    print(server.server_address[1], flush=True)
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
