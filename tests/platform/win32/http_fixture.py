"""A loopback HTTP server with fixed answers for the Windows request component's tests.

Prints its port on the first line of standard output, then serves until killed.
GET /seen answers with the request line and header names of the request before it.
GET /late answers after a second; GET /stall never answers (for half a minute).
"""

import http.server
import sys
import time

ANSWERS = {
    "/date": (200, b"2026-12-18", []),
    "/time/date.asp": (200, b"2026-12-18", []),
    "/time/time.asp": (200, b"09:05:07", []),
    "/time": (200, b"09:05:07", []),
    "/gbk": (200, "北京时间".encode("gbk"), [("Content-Type", "text/plain; charset=utf-8")]),
    "/crlf": (200, b"12:00:00\r\n", []),
    "/blank-end": (200, b"2026-12-18 ", []),
    "/empty": (200, b"", []),
    "/missing": (404, b"<html><body>404 Not Found</body></html>", []),
    "/broken": (500, b"<html><body>500</body></html>", []),
    "/no-content": (204, b"", []),
    "/moved": (302, b"", [("Location", "/date")]),
    "/big": (200, b"x" * 70000, []),
}

last_seen = b""
# Answers that say nothing about caching: each one a new text, as a clock's would be.
UNCACHED = {"/counter": [], "/counter-dated": [("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")]}
counter = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        global last_seen
        global counter
        if self.path == "/stall":
            time.sleep(30)
            return
        if self.path == "/late":
            time.sleep(1)
            status, body, headers = 200, b"2026-12-18", []
        elif self.path == "/seen":
            status, body, headers = 200, last_seen, []
        elif self.path in UNCACHED:
            counter += 1
            self.send_response(200)
            for name, value in UNCACHED[self.path]:
                self.send_header(name, value)
            body = str(counter).encode()
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        else:
            names = "\n".join(self.headers.keys())
            length = self.headers.get("Content-Length", "0")
            last_seen = f"{self.command} {self.path} {self.request_version}\nbody {length}\n{names}".encode()
            status, body, headers = ANSWERS.get(self.path, (404, b"not here", []))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status != 204:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if status != 204:
            self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
