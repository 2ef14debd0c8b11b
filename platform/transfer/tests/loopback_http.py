#!/usr/bin/python3
"""Loopback HTTP server of the transfer tests and the benchmark.

Usage: loopback_http.py FOLDER [CERT KEY]
With CERT and KEY (PEM files) it speaks HTTPS. Listens on 127.0.0.1 on a free port and prints "PORT <n>" once it listens. Ends when its
standard input closes, so it never outlives the test that started it.

  /files/NAME          the file NAME of FOLDER (a plain name only)
  /status/CODE         that status with a small error page
  /redirect?to=URL     302 to URL
  /hops?n=N            a chain of N redirects (302 to /hops?n=N-1), then "arrived"
  /bytes?size=N        N bytes of every value 0..255 in turn (chunked when &chunked=1)
  /stall?size=N        announces N bytes, sends 10 and then nothing more
"""
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

FOLDER = sys.argv[1]
BLOCK = bytes(range(256)) * 4096  # 1 MiB


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body, kind="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        if path.startswith("/files/"):
            name = urllib.parse.unquote(path[len("/files/"):])
            full = os.path.join(FOLDER, name)
            if "/" in name or name in ("", ".", "..") or not os.path.isfile(full):
                return self.answer(404, b"<html>not found</html>", "text/html")
            with open(full, "rb") as f:
                return self.answer(200, f.read())
        if path.startswith("/status/"):
            return self.answer(int(path[len("/status/"):]), b"<html>error page</html>", "text/html")
        if path == "/redirect":
            self.send_response(302)
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/hops":
            left = int(query["n"][0])
            if left <= 0:
                return self.answer(200, b"arrived", "text/plain")
            self.send_response(302)
            self.send_header("Location", "/hops?n=%d" % (left - 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/bytes":
            size = int(query["size"][0])
            chunked = query.get("chunked") == ["1"]
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(size))
            self.end_headers()
            view = memoryview(BLOCK)
            while size > 0:
                piece = view[: min(size, len(BLOCK))]
                if chunked:
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                else:
                    self.wfile.write(piece)
                size -= len(piece)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
            return
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", query["size"][0])
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(3600)
            return
        self.answer(404, b"<html>not found</html>", "text/html")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up early (a capped or cancelled transfer) is part of the tests.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # the test closes it (or dies)
    os._exit(0)


main()
