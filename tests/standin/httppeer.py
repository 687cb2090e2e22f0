"""A local HTTP peer for the script HTTP tests, on 127.0.0.1 at a free port.

  /ok        200 with the body "abc"
  /missing   404 with an error page
  /redirect  302 to /ok
  /echo      200, the request as JSON: method, Content-Type (null when absent), body in hex
  /silent    reads the request and never answers
  /endless   200 without a length, a body that never ends
  /huge      200 announcing a body of 2^40 bytes, then sending it
  /trickle   200 announcing 100000 bytes, one byte every 0.2 s
  /record    200 "stored", the body written to the file given with --record

With --tls CERT KEY the server speaks HTTPS with that certificate. Prints the port on
the first line of standard output, then serves until killed.
"""
import argparse
import http.server
import json
import socketserver
import ssl
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.path == "/ok":
            self.reply(200, b"abc")
        elif self.path == "/missing":
            self.reply(404, b"<html>no such page</html>", [("Content-Type", "text/html")])
        elif self.path == "/redirect":
            self.reply(302, b"moved", [("Location", "/ok")])
        elif self.path == "/echo":
            self.reply(200, json.dumps({
                "method": self.command,
                "contentType": self.headers.get("Content-Type"),
                "body": body.hex(),
            }).encode())
        elif self.path == "/record" and self.server.record:
            with open(self.server.record, "wb") as f:
                f.write(body)
            self.reply(200, b"stored")
        elif self.path == "/silent":
            time.sleep(30)
        elif self.path in ("/endless", "/huge"):
            self.send_response(200)
            if self.path == "/huge":
                self.send_header("Content-Length", str(1 << 40))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            self.stream(lambda: self.wfile.write(b"x" * 65536))
        elif self.path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.stream(lambda: (self.wfile.write(b"x"), self.wfile.flush(), time.sleep(0.2)))
        else:
            self.reply(500, b"unknown path")

    def stream(self, step):
        # Until the client goes away.
        try:
            while True:
                step()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--record")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.record = args.record
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*args.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
