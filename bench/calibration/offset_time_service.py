#!/usr/bin/env python3
"""A time service whose clock runs a known offset from this machine's.

Answers GET /time/date.asp (YYYY-MM-DD) and /time/time.asp (HH:MM:SS) in local time of
now + offset + the simulated time that the benchmark has let pass (the first number of the
clock-shift file, nanoseconds). Every answer is logged as one line, "path instant", the
instant being the service's clock in seconds since the epoch with its fraction, so the
benchmark knows what the service's clock read when it answered.
"""
import argparse
import http.server
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--offset", type=float, required=True, help="seconds added to this machine's clock")
    parser.add_argument("--shift-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--rate-file", help="parts per million the service's clock runs fast (or slow, negative) over the simulated time")
    args = parser.parse_args()
    log = open(args.log, "a", buffering=1)

    def service_now():
        try:
            with open(args.shift_file) as f:
                shift_ns = int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            shift_ns = 0
        ppm = 0.0
        if args.rate_file:
            try:
                with open(args.rate_file) as f:
                    ppm = float(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                ppm = 0.0
        return time.time() + args.offset + shift_ns / 1e9 * (1 + ppm / 1e6)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            now = service_now()
            local = time.localtime(now)
            if self.path == "/time/date.asp":
                body = time.strftime("%Y-%m-%d", local)
            elif self.path == "/time/time.asp":
                body = time.strftime("%H:%M:%S", local)
            else:
                self.send_error(404)
                return
            data = body.encode("ascii")
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(data)
            log.write(f"{self.path} {now:.6f}\n")

        def log_message(self, *_):
            pass

    server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
