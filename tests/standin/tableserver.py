#!/usr/bin/python3
"""A local stand-in for the maker's table server and key-value store, over HTTPS on
127.0.0.1, serving both protocols from one folder.

  tableserver.py setup DIR            certificate, accounts and the program's account.json
  tableserver.py serve DIR [--port N] serve until SIGTERM (0 = a free port, the default)

Folder:
  cert.pem, key.pem          self-signed certificate for IP 127.0.0.1
  accounts.json              {credential: [{kvStoreUserUuid, kvStoreUserName, isReadOnly}]}
  account.json               the program's account file (mode 0600)
  stores/<uuid>/<key>        one file per entry; its stamp is the file's st_mtime_ns
  legacy/users.json          {user: {password, uuid}} for the table server below /db/release
  legacy/<uuid>/root.json, key_value_storage.json, versioned_user_table.json
  faults.json                [{method?, path?, key?, status?, body?, stall?, drop?, endless?, trickle?,
                               touch?, times?}]
                             stall: that many seconds before the request is handled (a write is
                             then applied late, whatever became of its connection meanwhile);
                             endless: "length" announces 2^40 bytes and sends them, "stream" sends
                             without a length until the client goes; trickle: one byte of a
                             1000-byte body every that many seconds
  requests.log               one JSON line per request
  port                       the port while serving

Secrets stay out of the log: the credential query value and the password of the
Authorization header are logged as "***".
"""

import base64
import http.server
import json
import os
import re
import secrets
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
import uuid

CREDENTIAL_KEY = "credential"
BASE = "/db/release"
KEY_PATTERN = re.compile(r"^[A-Za-z0-9][A-Za-z0-9_.-]*$")


def write_json(path, value, mode=None):
    tmp = path + ".tmp"
    with open(tmp, "w") as out:
        json.dump(value, out, indent=2)
    if mode is not None:
        os.chmod(tmp, mode)
    os.replace(tmp, path)


def setup(folder):
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "365",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", os.path.join(folder, "key.pem"), "-out", os.path.join(folder, "cert.pem")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    credential = secrets.token_hex(16)
    store = str(uuid.uuid4())
    write_json(os.path.join(folder, "accounts.json"),
               {credential: [{"kvStoreUserUuid": store, "kvStoreUserName": "local", "isReadOnly": False}]})
    os.makedirs(os.path.join(folder, "stores", store), exist_ok=True)
    os.makedirs(os.path.join(folder, "legacy"), exist_ok=True)
    if not os.path.exists(os.path.join(folder, "legacy", "users.json")):
        write_json(os.path.join(folder, "legacy", "users.json"), {})
    write_json(os.path.join(folder, "account.json"), {
        "tableServer": {"host": "127.0.0.1"},
        "kvStore": {"endpoints": ["https://127.0.0.1"], "credentialKey": CREDENTIAL_KEY},
        "makerCertificate": "cert.pem",
        "requestTimeoutSeconds": 30,
        "accountCredential": credential,
        "databases": [{"uuid": store, "name": "local", "isReadOnly": False}],
        "minVersion": "1.0.0",
        "maxVersion": "1.16.3",
        "permissions": {"read": True, "write": True},
    }, 0o600)


def parse_query(text):
    # Values are taken as sent: "+" stays "+" (base64 in query items), only %XX is decoded.
    items = []
    for part in text.split("&") if text else []:
        name, _, value = part.partition("=")
        items.append([urllib.parse.unquote(name), urllib.parse.unquote(value)])
    return items


def close_unanswered(handler):
    """Ends a request handler's connection without an answer."""
    handler.close_connection = True
    try:
        handler.connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


class Faults:
    def __init__(self, folder):
        self.path = os.path.join(folder, "faults.json")
        self.used = {}
        self.lock = threading.Lock()

    def match(self, method, path, key):
        try:
            with open(self.path) as f:
                rules = json.load(f)
            stamp = os.stat(self.path).st_mtime_ns
        except (OSError, ValueError):
            return None
        # A rewritten fault file starts its "times" afresh.
        with self.lock:
            if getattr(self, "stamp", None) != stamp:
                self.stamp = stamp
                self.used = {}
        for index, rule in enumerate(rules):
            if "method" in rule and rule["method"] != method:
                continue
            if "path" in rule and not path.startswith(rule["path"]):
                continue
            if "key" in rule and rule["key"] != key:
                continue
            tag = (index, json.dumps(rule, sort_keys=True))
            with self.lock:
                if "times" in rule and self.used.get(tag, 0) >= rule["times"]:
                    continue
                self.used[tag] = self.used.get(tag, 0) + 1
            return rule
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "tableserver"

    def log_message(self, *args):
        pass

    # --- plumbing -------------------------------------------------------------------
    def folder(self, *parts):
        return os.path.join(self.server.folder, *parts)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def log_request_line(self, status):
        auth = self.headers.get("Authorization")
        if auth and auth.startswith("Basic "):
            try:
                user = base64.b64decode(auth[6:]).decode("utf-8", "replace").partition(":")[0]
            except ValueError:
                user = "?"
            auth = "Basic " + user + ":***"
        query = [[n, "***" if n == CREDENTIAL_KEY else v] for n, v in self.query]
        line = {"method": self.command, "path": self.path_only, "query": query,
                "headers": {"User-Agent": self.headers.get("User-Agent"),
                            "Content-Type": self.headers.get("Content-Type"),
                            "Authorization": auth},
                "bodyBytes": len(self.body), "status": status}
        with self.server.log_lock, open(self.folder("requests.log"), "a") as out:
            out.write(json.dumps(line) + "\n")

    def answer(self, status, body=b"", content_type="application/json", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.log_request_line(status)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def answer_json(self, status, value):
        self.answer(status, json.dumps(value))

    # --- dispatch -------------------------------------------------------------------
    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        self.path_only = url.path
        self.query = parse_query(url.query)
        self.body = self.read_body()
        self.params = {}
        for n, v in self.query:
            self.params.setdefault(n, v)
        rule = self.server.faults.match(self.command, self.path_only, self.params.get("kv_store_key"))
        if rule:
            if rule.get("stall"):
                time.sleep(float(rule["stall"]))
            if rule.get("drop"):
                self.log_request_line(0)
                close_unanswered(self)
                return
            if rule.get("endless") or rule.get("trickle"):
                self.log_request_line(200)
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                if rule.get("endless") == "length":
                    self.send_header("Content-Length", str(1 << 40))
                elif rule.get("trickle"):
                    self.send_header("Content-Length", "1000")
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                chunk = b"x" * (1 << 20)
                try:
                    while True:
                        if rule.get("trickle"):
                            self.wfile.write(b"x")
                            self.wfile.flush()
                            time.sleep(float(rule["trickle"]))
                        else:
                            self.wfile.write(chunk)
                except (OSError, ssl.SSLError):
                    pass
                return
            if "status" in rule or "body" in rule:
                body = rule.get("body", "")
                if not isinstance(body, str):
                    body = json.dumps(body)
                self.answer(int(rule.get("status", 200)), body)
                self.after(rule)
                return
        try:
            if self.path_only.startswith("/kv_store/"):
                self.kv_store()
            elif self.path_only == BASE or self.path_only.startswith(BASE + "/"):
                self.table_server()
            else:
                self.answer(404, "{}")
        except (OSError, ValueError) as e:
            self.answer(500, json.dumps({"error": str(e)}))
        if rule:
            self.after(rule)

    def after(self, rule):
        key = rule.get("touch")
        if key:
            for store in self.stores_of(self.params.get(CREDENTIAL_KEY)):
                path = self.folder("stores", store["kvStoreUserUuid"], key)
                if os.path.exists(path):
                    stamp = max(time.time_ns(), os.stat(path).st_mtime_ns + 1000)
                    os.utime(path, ns=(stamp, stamp))

    do_GET = handle_any
    do_PUT = handle_any
    do_POST = handle_any
    do_DELETE = handle_any

    # --- key-value store --------------------------------------------------------------
    def stores_of(self, credential):
        try:
            with open(self.folder("accounts.json")) as f:
                accounts = json.load(f)
        except (OSError, ValueError):
            return []
        return accounts.get(credential, []) if credential is not None else []

    def kv_store(self):
        stores = self.stores_of(self.params.get(CREDENTIAL_KEY))
        if not stores:
            return self.answer(403, "{}")
        if self.path_only == "/kv_store/accesses" and self.command == "GET":
            return self.answer_json(200, stores)
        store = next((s for s in stores if s["kvStoreUserUuid"] == self.params.get("kv_store_user_uuid")), None)
        if store is None:
            return self.answer(403, "{}")
        folder = self.folder("stores", store["kvStoreUserUuid"])
        if self.path_only == "/kv_store/state" and self.command == "GET":
            entries = {}
            if os.path.isdir(folder):
                for name in sorted(os.listdir(folder)):
                    path = os.path.join(folder, name)
                    if KEY_PATTERN.match(name) and os.path.isfile(path):
                        entries[name] = {"updatedAt": str(os.stat(path).st_mtime_ns)}
            return self.answer_json(200, {"entryStateMap": entries})
        if self.path_only == "/kv_store/entry":
            key = self.params.get("kv_store_key", "")
            if not KEY_PATTERN.match(key):
                return self.answer(400, "{}")
            path = os.path.join(folder, key)
            if self.command == "GET":
                if not os.path.isfile(path):
                    return self.answer(404, "{}")
                with open(path, "rb") as f:
                    return self.answer(200, f.read(), "application/octet-stream")
            if self.command == "PUT":
                if store.get("isReadOnly"):
                    return self.answer(403, "{}")
                self.store_entries(folder, {key: self.body})
                return self.answer(200, "{}")
        if self.path_only == "/kv_store/entries" and self.command == "PUT":
            if store.get("isReadOnly"):
                return self.answer(403, "{}")
            try:
                members = json.loads(self.body or b"null")
            except ValueError:
                return self.answer(400, "{}")
            if not isinstance(members, dict) or not all(
                    KEY_PATTERN.match(k) and isinstance(v, str) for k, v in members.items()):
                return self.answer(400, "{}")
            self.store_entries(folder, {k: base64.b64decode(v, validate=True) for k, v in members.items()})
            return self.answer(200, "{}")
        return self.answer(404, "{}")

    def store_entries(self, folder, entries):
        os.makedirs(folder, exist_ok=True)
        for key, value in entries.items():
            path = os.path.join(folder, key)
            tmp = path + ".tmp-" + secrets.token_hex(4)
            with open(tmp, "wb") as out:
                out.write(value)
            os.replace(tmp, path)

    # --- table server -----------------------------------------------------------------
    def legacy_user(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Basic "):
            return None
        try:
            user, _, password = base64.b64decode(auth[6:]).decode("utf-8").partition(":")
        except ValueError:
            return None
        try:
            with open(self.folder("legacy", "users.json")) as f:
                users = json.load(f)
        except (OSError, ValueError):
            return None
        entry = users.get(user)
        if not entry or not secrets.compare_digest(str(entry.get("password", "")), password):
            return None
        return entry

    def legacy_file(self, entry, name):
        with open(self.folder("legacy", entry["uuid"], name)) as f:
            return json.load(f)

    def table_server(self):
        entry = self.legacy_user()
        if entry is None:
            return self.answer(401, "{}", headers=[("WWW-Authenticate", 'Basic realm="tableserver"')])
        rest = self.path_only[len(BASE):]
        try:
            if rest == "/":
                return self.answer_json(200, {"rootInformation": self.legacy_file(entry, "root.json")})
            if rest == "/key_value_storage_v0":
                return self.answer_json(200, {"getReply": {"type": "keyValueStorageEntries", "dbRevNumber": 1,
                                                           "data": self.legacy_file(entry, "key_value_storage.json")}})
            if rest == "/versioned_user_table":
                return self.answer_json(200, {"getReply": self.legacy_file(entry, "versioned_user_table.json")})
        except FileNotFoundError:
            return self.answer(404, "{}")
        return self.answer(404, "{}")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(folder, port):
    server = Server(("127.0.0.1", port), Handler)
    server.folder = folder
    server.faults = Faults(folder)
    server.log_lock = threading.Lock()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
    context.set_alpn_protocols(["http/1.1"])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    actual = server.server_address[1]
    account_path = os.path.join(folder, "account.json")
    if os.path.exists(account_path):
        with open(account_path) as f:
            account = json.load(f)
        account.setdefault("tableServer", {})["port"] = actual
        endpoints = account.setdefault("kvStore", {}).setdefault("endpoints", [])
        primary = f"https://127.0.0.1:{actual}"
        if endpoints:
            endpoints[0] = primary
        else:
            endpoints.append(primary)
        write_json(account_path, account, 0o600)
    with open(os.path.join(folder, "port.tmp"), "w") as out:
        out.write(str(actual))
    os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever()
    server.server_close()


def main(argv):
    if len(argv) >= 2 and argv[0] == "setup":
        setup(argv[1])
        return 0
    if len(argv) >= 2 and argv[0] == "serve":
        port = 0
        if len(argv) == 4 and argv[2] == "--port":
            port = int(argv[3])
        serve(argv[1], port)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
