#!/usr/bin/env python3
"""The tests' and benchmarks' time service on 127.0.0.1, in one of several modes.

Usage: test_time_service.py --mode MODE [--port N] [--ready FILE|-] [--log FILE] [options]

padded      /time/date.asp answers "2026-12-18" and --returns CR bytes (65,000 unless told),
            /time/time.asp "12:34:56".
offset      date.asp (YYYY-MM-DD) and time.asp (HH:MM:SS) in Beijing time (UTC+8, whatever
            the zone of this machine) of this machine's clock + --offset - --edge + the
            simulated time the benchmark has let pass (the first number of --shift-file,
            nanoseconds, run fast by the parts per million of --rate-file). With a whole
            --offset, the served second turns at the fraction --edge of this machine's second.
            Each answer is logged as "path instant", the service's clock in seconds when it
            read it. --request-delay waits that long before the clock is read (the request's
            way in), --answer-delay after it (the answer's way out), for every path;
            --date-delay and --time-delay hold that path's answer back that much more;
            --time-form writes the time on the 12-hour clock ("pm": 03:45:48 PM, "zh":
            下午 3:45:48); --line-end follows each body with CR LF.
fixture     fixed answers for the Windows request component's tests, kept alive (HTTP/1.1).
            /seen answers with the request line and header names of the request before it;
            /late answers after a second; /stall never answers (for half a minute).
fault-NAME  date.asp and time.asp (any path) with one fault; the good answers are Beijing's
            date of the day the service started and 12:34:56. Every request line is logged
            ("GET path"), and so is the end of its answer ("END path": all sent, or the client
            went away). fault-late gives the good answers, each after --delay seconds;
            fault-gzip_bomb and fault-deflate_bomb 1 GiB of "7" compressed into about 1 MB.

The port is a free one unless told. Once the server listens, the port in use goes to the
ready file (whole, through a rename), or to standard output for "--ready -". Stopped by a
signal. Standard library only: it runs with whichever python3 the caller has.
"""

import argparse
import functools
import http.server
import os
import socket
import struct
import sys
import threading
import time
import zlib

DATE = b"2026-12-18"
TIME = b"12:34:56"
HTML = ("Content-Type", "text/html")
NO_STORE = ("Cache-Control", "no-store")


def length(size):
    return ("Content-Length", str(size))


def padded(req):
    bodies = {"/time/date.asp": DATE + b"\r" * req.server.options.returns, "/time/time.asp": TIME}
    body = bodies.get(req.path)
    if body is None:
        req.send_error(404)
        return
    req.send(200, [HTML, length(len(body))], body)


def first_number(path, kind):
    """The first number of a file the benchmark rewrites; none (yet, or readable) is 0."""
    if not path:
        return kind(0)
    try:
        with open(path, encoding="ascii") as numbers:
            return kind(numbers.read().split()[0])
    except (OSError, ValueError, IndexError):
        return kind(0)


BEIJING = 8 * 3600


def served_time(fields, form):
    """The time of day of Beijing time's fields in one of the forms a service may write."""
    if form == "24h":
        return time.strftime("%H:%M:%S", fields)
    hour = fields.tm_hour % 12 or 12
    if form == "pm":
        return f"{hour:02d}:{fields.tm_min:02d}:{fields.tm_sec:02d} " + (
            "PM" if fields.tm_hour >= 12 else "AM")
    return ("下午" if fields.tm_hour >= 12 else "上午") + f" {hour}:{fields.tm_min:02d}:{fields.tm_sec:02d}"


def offset(req):
    options = req.server.options
    if req.path not in ("/time/date.asp", "/time/time.asp"):
        req.send_error(404)
        return
    if options.request_delay:
        time.sleep(options.request_delay)
    shift_ns = first_number(options.shift_file, int)
    ppm = first_number(options.rate_file, float)
    now = time.time() + options.offset - options.edge + shift_ns / 1e9 * (1 + ppm / 1e6)
    fields = time.gmtime(now + BEIJING)
    if req.path == "/time/date.asp":
        text, delay = time.strftime("%Y-%m-%d", fields), options.date_delay
    else:
        text, delay = served_time(fields, options.time_form), options.time_delay
    delay += options.answer_delay
    body = (text + ("\r\n" if options.line_end else "")).encode("gbk")
    if delay:
        time.sleep(delay)
    req.send(200, [HTML, length(len(body)), NO_STORE], body)
    # Logged once sent; the instant is the one the answer carried.
    req.server.record(f"{req.path} {now:.6f}")


FIXTURE = {
    "/date": (200, DATE, []),
    "/time/date.asp": (200, DATE, []),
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
# Answers that say nothing about caching: each one a new text, as a clock's would be.
COUNTERS = {"/counter": [], "/counter-dated": [("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")]}


def fixture(req):
    server = req.server
    if req.path == "/stall":
        time.sleep(30)
        return
    if req.path in COUNTERS:
        with server.lock:
            server.counter += 1
            body = str(server.counter).encode()
        req.send(200, [*COUNTERS[req.path], length(len(body))], body)
        return
    if req.path == "/late":
        time.sleep(1)
        status, body, headers = 200, DATE, []
    elif req.path == "/seen":
        status, body, headers = 200, server.last_seen, []
    else:
        names = "\n".join(req.headers.keys())
        size = req.headers.get("Content-Length", "0")
        line = f"{req.command} {req.path} {req.request_version}"
        server.last_seen = f"{line}\nbody {size}\n{names}".encode()
        status, body, headers = FIXTURE.get(req.path, (404, b"not here", []))
    sized = [] if status == 204 else [length(len(body))]
    req.send(status, [*headers, *sized, NO_STORE], body)


ERROR_PAGE = (
    "<html><head><title>出错了</title></head><body><h1>服务器内部错误</h1>"
    "<p>错误代码: 500, 时间: 12:00:00</p></body></html>"
).encode("gbk")


def bare(status, body, size=None, extra=()):
    """A bare server's whole answer, for one write; `size` announces more body than is given."""
    reason = http.server.BaseHTTPRequestHandler.responses[status][0]
    head = [f"HTTP/1.1 {status} {reason}", f"Content-Length: {len(body) if size is None else size}",
            "Content-Type: text/html", "Connection: close", *extra]
    return ("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body


def plain(status, date, other=None):
    """A fault that is a plain answer: this body for date.asp, `other` (if any) for other paths."""

    def answer(req):
        body = other if other is not None and req.path != "/time/date.asp" else date
        req.wfile.write(bare(status, body))

    return answer


# Beijing's date today, so a calibration from the good answers is never a correction of more
# than a day (which the program would ask about first).
TODAY = time.strftime("%Y-%m-%d", time.gmtime(time.time() + 8 * 3600)).encode("ascii")
good = plain(200, TODAY, TIME)


def late(req):
    time.sleep(req.server.options.delay)
    good(req)


def blackhole(req):
    # Accepted and read, never answered, until the client gives up (or the idle time is up).
    while req.connection.recv(4096):
        pass


def reset(req):
    req.wfile.write(bare(200, DATE, size=100))
    time.sleep(0.2)
    # A zero linger turns the close into a reset; the reader keeps the socket open until it closes.
    req.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    req.rfile.close()
    req.connection.close()


def huge(req):
    size = 10 * 1024 * 1024
    req.wfile.write(bare(200, b"", size=size))
    block = (DATE + b"\n") * 5958  # about 64 KiB a block
    sent = 0
    while sent < size:
        piece = block[: size - sent]
        req.wfile.write(piece)
        sent += len(piece)


def redirect_loop(req):
    req.wfile.write(bare(302, b"", extra=[f"Location: {req.path}"]))


def redirect_file(req):
    req.wfile.write(bare(302, b"", extra=["Location: file:///etc/passwd"]))


def slow(req):
    # One byte a second, far more bytes than a time-out allows.
    body = (DATE if req.path == "/time/date.asp" else TIME) + b" " * 50
    req.wfile.write(bare(200, b"", size=len(body)))
    for byte in body:
        req.wfile.write(bytes([byte]))
        time.sleep(1)


@functools.lru_cache(maxsize=None)
def compressed_sevens(encoding):
    """1 GiB of "7" as gzip or as HTTP's deflate (a zlib stream): 1 MiB deflated once, repeated."""
    piece = b"7" * (1 << 20)
    pieces = 1 << 10
    once = zlib.compressobj(9, zlib.DEFLATED, -15)
    # A full flush leaves nothing for the next piece to refer back to, so the pieces repeat.
    deflated = (once.compress(piece) + once.flush(zlib.Z_FULL_FLUSH)) * pieces
    deflated += zlib.compressobj(9, zlib.DEFLATED, -15).flush(zlib.Z_FINISH)
    check = 0 if encoding == "gzip" else 1
    for _ in range(pieces):
        check = zlib.crc32(piece, check) if encoding == "gzip" else zlib.adler32(piece, check)
    if encoding == "gzip":
        return b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff" + deflated + struct.pack(
            "<II", check, (len(piece) * pieces) & 0xFFFFFFFF)
    return b"\x78\xda" + deflated + struct.pack(">I", check)


def bomb(encoding):
    def answer(req):
        req.wfile.write(bare(200, compressed_sevens(encoding),
                             extra=[f"Content-Encoding: {encoding}"]))

    return answer


FAULTS = {
    "good": good,
    "late": late,
    "blackhole": blackhole,
    "reset": reset,
    "status404": plain(404, b"<html><body><h1>404 Not Found</h1></body></html>"),
    "status500": plain(500, b"<html><body><h1>500 Internal Server Error</h1></body></html>"),
    "empty": plain(200, b""),
    "blanks": plain(200, b"     "),
    "huge": huge,
    "not_gbk": plain(200, b"\xff\xfe\x80\x80\xff2026-12-18"),
    "redirect_loop": redirect_loop,
    "redirect_file": redirect_file,
    "slow": slow,
    "time_alone": plain(200, b"", TIME),
    "html_200": plain(200, ERROR_PAGE),
    "gzip_bomb": bomb("gzip"),
    "deflate_bomb": bomb("deflate"),
}


def fault(name):
    """The answer with one fault, its request and its end logged."""

    def answer(req):
        req.server.record(f"GET {req.path}")
        try:
            FAULTS[name](req)
        finally:
            req.server.record(f"END {req.path}")

    return answer


# Each mode: how it answers a GET, and the protocol it speaks (HTTP/1.0 ends every connection
# after one answer).
MODES = {
    "padded": (padded, "HTTP/1.0"),
    "offset": (offset, "HTTP/1.0"),
    "fixture": (fixture, "HTTP/1.1"),
    **{f"fault-{name}": (fault(name), "HTTP/1.0") for name in FAULTS},
}


class Handler(http.server.BaseHTTPRequestHandler):
    # A client that goes quiet mid-request, or never sends one, is let go.
    timeout = 120

    def setup(self):
        super().setup()
        self.protocol_version = self.server.protocol

    def send(self, status, headers, body):
        """A stock server's answer: the status line, Server and Date, the headers, the body."""
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        try:
            self.server.answer(self)
        except (ConnectionError, TimeoutError):
            self.close_connection = True

    def log_message(self, *args):
        pass


class Service(http.server.ThreadingHTTPServer):
    def __init__(self, options):
        self.options = options
        self.answer, self.protocol = MODES[options.mode]
        self.lock = threading.Lock()
        self.last_seen = b""
        self.counter = 0
        super().__init__(("127.0.0.1", options.port), Handler)
        if options.log:
            open(options.log, "a", encoding="utf-8").close()

    def record(self, line):
        """Appends a line to the log; opened each time, so a caller may empty it meanwhile."""
        if not self.options.log:
            return
        with self.lock, open(self.options.log, "a", encoding="utf-8") as out:
            out.write(f"{line}\n")


def announce(port, ready):
    if ready == "-":
        print(port, flush=True)
    elif ready:
        with open(ready + ".tmp", "w", encoding="ascii") as out:
            out.write(f"{port}\n")
        os.replace(ready + ".tmp", ready)


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mode", required=True, choices=MODES, metavar="MODE")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--ready", help="a file for the port, or - for standard output")
    parser.add_argument("--log")
    parser.add_argument("--returns", type=int, default=65000, help="padded: CRs after the date")
    parser.add_argument("--delay", type=float, default=9.3, help="fault-late: seconds to an answer")
    parser.add_argument("--offset", type=float, default=0.0,
                        help="offset: seconds added to this machine's clock")
    parser.add_argument("--edge", type=float, default=0.0,
                        help="offset: the fraction of this machine's second the served one turns at")
    parser.add_argument("--request-delay", type=float, default=0.0,
                        help="offset: seconds from taking a request to reading the clock")
    parser.add_argument("--answer-delay", type=float, default=0.0,
                        help="offset: seconds from reading the clock to any answer")
    parser.add_argument("--date-delay", type=float, default=0.0,
                        help="offset: seconds from reading the clock to the date's answer")
    parser.add_argument("--time-delay", type=float, default=0.0,
                        help="offset: seconds from reading the clock to the time's answer")
    parser.add_argument("--time-form", choices=("24h", "pm", "zh"), default="24h",
                        help="offset: how the time of day is written")
    parser.add_argument("--line-end", action="store_true", help="offset: CR LF after each body")
    parser.add_argument("--shift-file", help="offset: nanoseconds of simulated time passed")
    parser.add_argument("--rate-file",
                        help="offset: parts per million the clock runs fast (or slow, negative)")
    options = parser.parse_args()
    if not 0 <= options.edge < 1:
        parser.error("--edge is a fraction of a second, from 0 up to 1")
    server = Service(options)
    announce(server.server_address[1], options.ready)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
