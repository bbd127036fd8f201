#!/usr/bin/env python3
"""A loopback HTTP(S) server for the network client's tests.

Usage: http_test_server.py [--bind ADDRESS] [--tls CERT KEY]

Binds a free port, prints "port N", then one line "request {json}" for each
request it has read whole: method, path, headers (name and value pairs in
the order received) and body (length, md5, and the bytes as Latin-1 text when
short). It ends when its standard input closes.

Paths:
  /status/N        answers status N
  /bytes/N         answers N bytes of a fixed pattern
  /think/MS        answers after MS milliseconds
  /stall           sends its headers, then nothing until the client goes
  /headers         answers raw header lines: Via a, Date x, Via b, a value
                   with colons, Latin-1 and UTF-8 values
  anything else    answers 200 "hello"
"""
import hashlib
import json
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

OUTPUT = threading.Lock()
PATTERN = bytes(range(256)) * 256


def say(line):
    with OUTPUT:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _read_body(self):
        length = self.headers.get("Content-Length")
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        if length is not None:
            try:
                return self.rfile.read(int(length))
            except ValueError:
                return b""
        return b""

    def _record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "length": len(body),
            "md5": hashlib.md5(body).hexdigest(),
            "body": body.decode("latin-1") if len(body) <= 4096 else "",
        }
        say("request " + json.dumps(entry))

    def _answer(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _handle(self):
        body = self._read_body()
        self._record(body)
        path = self.path.split("?")[0]
        try:
            if path.startswith("/status/"):
                self._answer(int(path[8:]), b"status")
            elif path.startswith("/bytes/"):
                self._send_bytes(int(path[7:]))
            elif path.startswith("/think/"):
                time.sleep(int(path[7:]) / 1000.0)
                self._answer(200, b"thought")
            elif path == "/stall":
                self._stall()
            elif path == "/headers":
                self._raw_headers()
            else:
                self._answer(200, b"hello")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def _send_bytes(self, count):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(count))
        self.end_headers()
        sent = 0
        while sent < count:
            piece = PATTERN[: min(len(PATTERN), count - sent)]
            self.wfile.write(piece)
            sent += len(piece)

    def _stall(self):
        self.send_response(200)
        self.send_header("Content-Length", "100")
        self.end_headers()
        self.wfile.flush()
        # Nothing more: wait until the client gives up (or a minute passes).
        self.connection.settimeout(60)
        try:
            self.connection.recv(1)
        except (OSError, socket.timeout):
            pass
        self.close_connection = True

    def _raw_headers(self):
        body = b"headers"
        lines = [
            b"HTTP/1.1 200 OK",
            b"Via: a",
            b"Date: x",
            b"Via: b",
            b"X-Colon: one:two: three",
            b"X-Latin: caf\xe9",
            "X-Utf8: caf\u00e9".encode("utf-8"),
            b"Content-Type: text/plain; charset=utf-8",
            b"Content-Length: " + str(len(body)).encode(),
        ]
        self.wfile.write(b"\r\n".join(lines) + b"\r\n\r\n" + body)

    do_GET = _handle
    do_POST = _handle
    do_PUT = _handle
    do_DELETE = _handle
    do_HEAD = _handle
    do_PATCH = _handle


class Server(ThreadingHTTPServer):
    daemon_threads = True
    tls = None

    def get_request(self):
        connection, address = super().get_request()
        if self.tls is not None:
            # The handshake runs on the request's own thread (Handler.setup).
            connection = self.tls.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address

    def handle_error(self, request, client_address):
        pass


class TlsHandler(Handler):
    def setup(self):
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError):
            self.request.close()
            raise
        super().setup()


class Server6(Server):
    address_family = socket.AF_INET6


def main():
    arguments = sys.argv[1:]
    address = "127.0.0.1"
    tls = None
    while arguments:
        option = arguments.pop(0)
        if option == "--bind":
            address = arguments.pop(0)
        elif option == "--tls":
            cert, key = arguments.pop(0), arguments.pop(0)
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(cert, key)
    server_class = Server6 if ":" in address else Server
    server = server_class((address, 0), TlsHandler if tls else Handler)
    server.tls = tls
    threading.Thread(target=server.serve_forever, daemon=True).start()
    say("port %d" % server.server_address[1])
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
