#!/usr/bin/env python3
"""A loopback HTTPS web service for the web id requester's tests.

Usage: web_id_service.py CERT KEY STATUS BODY [STATUS BODY ...]

Binds a free port on 127.0.0.1, prints "port N", then for each request the
lines "request METHOD PATH CONTENT-TYPE" and "body BYTES" (UTF-8, one line)
and answers it with the next scripted status and body (the last pair again
once all are used).
It ends when its standard input closes.
"""
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

OUTPUT = threading.Lock()
ANSWERS = []
NEXT = [0]


def say(line):
    with OUTPUT:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        with OUTPUT:
            sys.stdout.write("request %s %s %s\n" % (self.command, self.path,
                                                     self.headers.get("Content-Type", "-")))
            sys.stdout.write("body " + body.decode("utf-8", "replace").replace("\n", " ") + "\n")
            sys.stdout.flush()
        with OUTPUT:
            status, answer = ANSWERS[min(NEXT[0], len(ANSWERS) - 1)]
            NEXT[0] += 1
        data = answer.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    if len(sys.argv) < 5 or (len(sys.argv) - 3) % 2 != 0:
        sys.stderr.write(__doc__)
        return 2
    pairs = sys.argv[3:]
    for i in range(0, len(pairs), 2):
        ANSWERS.append((int(pairs[i]), pairs[i + 1]))
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    say("port %d" % server.server_address[1])
    sys.stdin.read()
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
