#!/usr/bin/env python3
"""A time service on 127.0.0.1 that answers /time/date.asp and /time/time.asp with one fault.

Usage: fault_server.py --fault NAME [--port N] [--ready FILE] [--log FILE] [--delay SECONDS]
The port defaults to 0 (a free one); the port in use is written to the ready file
once the server listens. Every request line is appended to the log file ("GET path"), and
so is the end of its answer ("END path": all sent, or the client went away). The fault
"late" gives the good answers, each after --delay seconds (9.3 by default).
"""

import argparse
import os
import socket
import socketserver
import sys
import threading
import time

DATE = b"2026-12-18"
TIME = b"12:34:56"
ERROR_PAGE = (
    "<html><head><title>出错了</title></head><body><h1>服务器内部错误</h1>"
    "<p>错误代码: 500, 时间: 12:00:00</p></body></html>"
).encode("gbk")


def answer(status, body, extra=(), length=None):
    """The whole answer; `length` announces more body than is given."""
    reason = {200: "OK", 302: "Found", 404: "Not Found", 500: "Internal Server Error"}[status]
    length = len(body) if length is None else length
    head = [f"HTTP/1.1 {status} {reason}", f"Content-Length: {length}",
            "Content-Type: text/html", "Connection: close", *extra]
    return ("\r\n".join(head) + "\r\n\r\n").encode("ascii") + body


def body_for(fault, path):
    """The status and body for the faults that are plain answers."""
    is_date = path == "/time/date.asp"
    plain = {
        "good": (200, DATE if is_date else TIME),
        "status404": (404, b"<html><body><h1>404 Not Found</h1></body></html>"),
        "status500": (500, b"<html><body><h1>500 Internal Server Error</h1></body></html>"),
        "empty": (200, b""),
        "blanks": (200, b"     "),
        "not_gbk": (200, b"\xff\xfe\x80\x80\xff2026-12-18"),
        "time_alone": (200, b"" if is_date else TIME),
        "html_200": (200, ERROR_PAGE),
    }
    return plain.get(fault)


FAULTS = ["good", "late", "blackhole", "reset", "status404", "status500", "empty", "blanks", "huge",
          "not_gbk", "redirect_loop", "redirect_file", "slow", "time_alone", "html_200"]


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return None
            data += chunk
            if len(data) > 65536:
                return None
        line = data.split(b"\r\n", 1)[0].decode("latin-1")
        parts = line.split(" ")
        return parts[1] if len(parts) >= 2 else "/"

    def handle(self):
        path = self.read_request()
        if path is None:
            return
        self.server.record(f"GET {path}")
        try:
            self.answer(path)
        finally:
            self.server.record(f"END {path}")

    def answer(self, path):
        fault = self.server.fault
        sock = self.request
        try:
            plain = body_for(fault, path)
            if fault == "late":
                time.sleep(self.server.delay)
                sock.sendall(answer(*body_for("good", path)))
            elif plain is not None:
                sock.sendall(answer(*plain))
            elif fault == "blackhole":
                # Accepted and read, never answered; wait until the client gives up.
                sock.settimeout(120)
                while sock.recv(4096):
                    pass
            elif fault == "reset":
                sock.sendall(answer(200, DATE, length=100))
                time.sleep(0.2)
                # A zero linger turns the close into a reset.
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\0\0\0\0\0\0\0")
                sock.close()
            elif fault == "huge":
                size = 10 * 1024 * 1024
                sock.sendall(answer(200, b"", length=size))
                block = (DATE + b"\n") * 5958  # about 64 KiB a block
                sent = 0
                while sent < size:
                    piece = block[: size - sent]
                    sock.sendall(piece)
                    sent += len(piece)
            elif fault == "redirect_loop":
                sock.sendall(answer(302, b"", [f"Location: {path}"]))
            elif fault == "redirect_file":
                sock.sendall(answer(302, b"", ["Location: file:///etc/passwd"]))
            elif fault == "slow":
                # One byte a second, far more bytes than a time-out allows.
                body = (DATE if path == "/time/date.asp" else TIME) + b" " * 50
                sock.sendall(answer(200, b"", length=len(body)))
                for byte in body:
                    sock.sendall(bytes([byte]))
                    time.sleep(1)
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            pass


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self, port, fault, log, delay):
        super().__init__(("127.0.0.1", port), Handler)
        self.fault = fault
        self.log = log
        self.delay = delay
        self.lock = threading.Lock()

    def record(self, line):
        if not self.log:
            return
        with self.lock, open(self.log, "a", encoding="utf-8") as out:
            out.write(f"{line}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--fault", required=True, choices=FAULTS)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--ready")
    parser.add_argument("--log")
    parser.add_argument("--delay", type=float, default=9.3)
    args = parser.parse_args()
    server = Server(args.port, args.fault, args.log, args.delay)
    if args.ready:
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
