#!/usr/bin/env python3
"""The network client's loopback test server, serving an update site.

Usage: update_site_server.py WEBCLIENT_TESTS ROOT [--tls CERT KEY]

Adds to the paths of http_test_server.py (found in WEBCLIENT_TESTS):
  /site/REL        the file ROOT/REL, 404 when missing or asked with a query
  /stallsite/REL   headers only, then nothing until the client goes
Every request is reported as "request {json}" like the base server does.
"""
import os
import socket
import ssl
import sys
import threading

sys.path.insert(0, sys.argv[1])
import http_test_server as base  # noqa: E402

ROOT = os.path.realpath(sys.argv[2])


class SiteHandler(base.Handler):
    def _handle(self):
        if not (self.path.startswith("/site/") or self.path.startswith("/stallsite/")):
            return base.Handler._handle(self)
        self._record(self._read_body())
        try:
            if self.path.startswith("/stallsite/"):
                self._stall()
                return
            relative = self.path[len("/site/"):]
            path = os.path.realpath(os.path.join(ROOT, relative))
            if "?" in self.path or "#" in self.path or not path.startswith(ROOT + os.sep) \
                    or not os.path.isfile(path):
                self._answer(404, b"missing")
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(os.path.getsize(path)))
            self.end_headers()
            with open(path, "rb") as source:
                while True:
                    block = source.read(1 << 20)
                    if not block:
                        break
                    self.wfile.write(block)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    do_GET = _handle
    do_HEAD = _handle


class SiteTlsHandler(SiteHandler):
    def setup(self):
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError):
            self.request.close()
            raise
        super().setup()


def main():
    arguments = sys.argv[3:]
    tls = None
    if arguments[:1] == ["--tls"]:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(arguments[1], arguments[2])
    server = base.Server(("127.0.0.1", 0), SiteTlsHandler if tls else SiteHandler)
    server.tls = tls
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base.say("port %d" % server.server_address[1])
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
