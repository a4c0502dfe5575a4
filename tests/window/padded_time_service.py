#!/usr/bin/env python3
"""A time service on 127.0.0.1 whose date answer is padded with carriage returns.

Usage: padded_time_service.py --port N --ready FILE [--returns COUNT]
/time/date.asp answers "2026-12-18" followed by COUNT CR bytes (65,000 unless told),
/time/time.asp "12:34:56"; the ready file names the port once the server listens.
"""

import argparse
import http.server
import os
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        bodies = {
            "/time/date.asp": b"2026-12-18" + b"\r" * self.server.returns,
            "/time/time.asp": b"12:34:56",
        }
        body = bodies.get(self.path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--returns", type=int, default=65000)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.returns = args.returns
    with open(args.ready + ".tmp", "w", encoding="ascii") as out:
        out.write(f"{server.server_address[1]}\n")
    os.replace(args.ready + ".tmp", args.ready)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
