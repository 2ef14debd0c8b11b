#!/usr/bin/python3
"""Loopback update server of the starter's tests and benchmarks.

Usage: update_server.py ROOT CONTROL LOG [CERT KEY]

Serves the files below ROOT (the URL path is the path below ROOT; names are matched without
regard to case where the exact name is missing, as the Windows server did) on 127.0.0.1, on a
free port that it prints as "PORT <n>" once it listens. With CERT and KEY (PEM) it speaks HTTPS.
Ends when its standard input closes, so it never outlives the test that started it.

Every request appends one line to LOG: the request line, then each header as "Name: value",
separated by tabs.

CONTROL is a JSON file, read again for every request (a missing file means {}):

  {
    "answer": "FILE",            body of every path ending in "/updater.php" (FILE relative to
                                 ROOT or absolute); without it such a path is served as a file
    "rules": {
      "/update/APPS/X/Bin/x.exe": {       the URL path, without the query, exactly
        "body": "FILE",          serve this file instead (relative to ROOT or absolute)
        "status": 404,           answer with this status and a small page ("Error 404")
        "short": 2,              the first 2 requests get a complete reply that is "shortBy"
        "shortBy": 1,            bytes (default 1) shorter than the file
        "cut": 2,                the first 2 requests announce the whole length, send half and
                                 close the connection
        "nolength": true,        no Content-Length: the body, then the connection closes
        "zip": "stored",         reply "ZIP!" and a stored QuickLZ block of the body
        "zip": "block",          reply "ZIP!" and the bytes of the file "block" (a ready block)
        "block": "FILE",
        "stall": true,           announce the length, send 10 bytes, then nothing more
        "failFirst": 2,          the first 2 requests close the connection without an answer
        "redirect": "URL"        answer "302 Found" with Location: URL
      }
    }
  }

Counters of "short", "cut" and "failFirst" count requests to that path since the start.
"""
import http.server
import json
import os
import ssl
import struct
import sys
import threading
import time
import urllib.parse

ROOT = os.path.realpath(sys.argv[1])
CONTROL = sys.argv[2]
LOG = sys.argv[3]
LOCK = threading.Lock()
COUNTS = {}
STOP = threading.Event()


def control():
    try:
        with open(CONTROL, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except FileNotFoundError:
        return {}


def below_root(name):
    """The file that a path names below ROOT, or None; never anything outside ROOT."""
    parts = [p for p in name.split("/") if p != ""]
    if any(p in (".", "..") or "\\" in p or "\0" in p for p in parts):
        return None
    here = ROOT
    for part in parts:
        exact = os.path.join(here, part)
        if not os.path.lexists(exact):
            try:
                matches = [e for e in sorted(os.listdir(here)) if e.lower() == part.lower()]
            except OSError:
                return None
            if not matches:
                return None
            exact = os.path.join(here, matches[0])
        here = exact
    real = os.path.realpath(here)
    if not (real == ROOT or real.startswith(ROOT + os.sep)) or not os.path.isfile(real):
        return None
    return real


def named_file(name):
    return name if os.path.isabs(name) else os.path.join(ROOT, name)


def stored_block(data):
    # 9-byte header, stored body, level 1: flags 0x46, block size, unpacked size.
    return struct.pack("<BII", 0x46, 9 + len(data), len(data)) + data


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self):
        fields = [self.requestline] + ["%s: %s" % (k, v) for k, v in self.headers.items()]
        with LOCK:
            with open(LOG, "a", encoding="utf-8", errors="replace") as f:
                f.write("\t".join(fields) + "\n")

    def count(self, path):
        with LOCK:
            COUNTS[path] = COUNTS.get(path, 0) + 1
            return COUNTS[path]

    def send_body(self, code, body, length=None, close=False):
        self.send_response(code)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        view = memoryview(body)
        for start in range(0, len(view), 1 << 20):
            self.wfile.write(view[start:start + (1 << 20)])

    def send_file(self, source):
        # Straight from the file (the kernel's sendfile where the socket is plain), so large
        # files start at once and the server keeps up with the client.
        with open(source, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.flush()
            self.connection.sendfile(f)

    def do_GET(self):
        self.note()
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, errors="replace")
        settings = control()
        rule = settings.get("rules", {}).get(path, {})
        number = self.count(path)

        if number <= rule.get("failFirst", 0):
            self.close_connection = True
            return
        if "redirect" in rule:
            self.send_response(302)
            self.send_header("Location", rule["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if "status" in rule:
            code = int(rule["status"])
            page = b"<html><body>Error %d</body></html>" % code
            return self.send_body(code, page, len(page))

        if "body" in rule:
            source = named_file(rule["body"])
        elif path.endswith("/updater.php") and "answer" in settings:
            source = named_file(settings["answer"])
        else:
            source = below_root(path)
        if source is None or not os.path.isfile(source):
            page = b"<html><body>Error 404 - not found</body></html>"
            return self.send_body(404, page, len(page))
        zip_kind = rule.get("zip")
        if not zip_kind and not any(k in rule for k in ("stall", "cut", "short", "nolength")):
            return self.send_file(source)
        with open(source, "rb") as f:
            body = f.read()

        if zip_kind == "stored":
            body = b"ZIP!" + stored_block(body)
        elif zip_kind == "block":
            with open(named_file(rule["block"]), "rb") as f:
                body = b"ZIP!" + f.read()

        if rule.get("stall"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:10])
            self.wfile.flush()
            STOP.wait(3600)
            self.close_connection = True
            return
        if number <= rule.get("cut", 0):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if number <= rule.get("short", 0):
            body = body[: max(0, len(body) - int(rule.get("shortBy", 1)))]
        if rule.get("nolength"):
            return self.send_body(200, body, None, close=True)
        return self.send_body(200, body, len(body))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that hang up early (an aborted or timed-out transfer) are part of the tests.
        error = sys.exc_info()[1]
        if not isinstance(error, (BrokenPipeError, ConnectionResetError, ssl.SSLError)):
            super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 5:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # the test closes it (or dies)
    STOP.set()
    os._exit(0)


main()
