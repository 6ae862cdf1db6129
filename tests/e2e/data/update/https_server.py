#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for the update check's end-to-end run.

Usage: https_server.py DOCROOT CERT KEY PORTFILE REQUESTLOG
Serves the files of DOCROOT; /to-http answers a redirect to the http form of
/install.bin. The port it listens on is written to PORTFILE, every request
path is appended to REQUESTLOG.
"""
import http.server
import ssl
import sys

docroot, cert, key, port_file, request_log = sys.argv[1:6]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=docroot, **kwargs)

    def do_GET(self):
        with open(request_log, "a") as log:
            log.write(self.path + "\n")
        if self.path == "/to-http":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/install.bin" % self.server.server_port)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file, "w") as f:
    f.write(str(server.server_port))
server.serve_forever()
